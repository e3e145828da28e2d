/*
 * Checks target symbols, vectors and trails by recording what the painter is asked to draw instead
 * of looking at pixels. A paint device hands QPainter an engine that stores the primitives with
 * the pen in force; a test fills slots of the shared target table, draws through the fixture and
 * filters the recorded calls by kind and colour. Fixture setup has to run first, because it clears
 * the table and sets the palette entries those colour filters match. The scanline functions write
 * raw image rows and bypass the painter, so their tests compare real images.
 */
#include "chartdisplay/TargetDrawing.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>

#include <gtest/gtest.h>

#include "FakeChartView.h"
#include "TestApp.h"
#include "chartdisplay/ChartFrame.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/OverlayPainter.h"

namespace {

// What the painter was asked to draw, with the pen it drew with.
struct DrawCall {
    enum Kind { kLine, kPolyline, kPolygon, kEllipse, kRect, kText, kPath } kind;
    QColor colour;
    int width = 0;
    Qt::PenStyle style = Qt::SolidLine;
    // Lines, polylines, polygons and texts fill the points; ellipses and rectangles fill the rect
    // instead. A path is recorded with neither.
    std::vector<QPoint> points;
    QRect rect;
    QString text;
};

class RecordingEngine : public QPaintEngine {
public:
    // Claiming every feature makes QPainter pass shapes on as they are, rather than emulating what
    // the engine lacks.
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    // Qt reports changed state before the next primitive, and the pen in it is valid only when its
    // dirty flag is set. It is kept for the calls that follow; brushes are not, so fill colours
    // cannot be checked.
    void updateState(const QPaintEngineState& state) override {
        if (state.state() & QPaintEngine::DirtyPen) pen_ = state.pen();
    }
    // One batch from Qt becomes one record per line, so the counts in the tests are numbers of
    // lines and do not depend on batching. The integer overload does the same, as the painter may
    // use either.
    void drawLines(const QLineF* lines, int count) override {
        for (int i = 0; i < count; ++i) Add(DrawCall::kLine, {lines[i].p1().toPoint(), lines[i].p2().toPoint()});
    }
    void drawLines(const QLine* lines, int count) override {
        for (int i = 0; i < count; ++i) Add(DrawCall::kLine, {lines[i].p1(), lines[i].p2()});
    }
    // QPainter sends polylines through this function too, and the mode alone tells an open outline
    // from a polygon.
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
        std::vector<QPoint> p;
        for (int i = 0; i < count; ++i) p.push_back(points[i].toPoint());
        Add(mode == PolylineMode ? DrawCall::kPolyline : DrawCall::kPolygon, p);
    }
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override {
        Add(mode == PolylineMode ? DrawCall::kPolyline : DrawCall::kPolygon,
            std::vector<QPoint>(points, points + count));
    }
    void drawEllipse(const QRectF& r) override { AddRect(DrawCall::kEllipse, r.toRect()); }
    void drawEllipse(const QRect& r) override { AddRect(DrawCall::kEllipse, r); }
    void drawRects(const QRectF* rects, int count) override {
        for (int i = 0; i < count; ++i) AddRect(DrawCall::kRect, rects[i].toRect());
    }
    void drawRects(const QRect* rects, int count) override {
        for (int i = 0; i < count; ++i) AddRect(DrawCall::kRect, rects[i]);
    }
    void drawPath(const QPainterPath&) override { Add(DrawCall::kPath, {}); }
    void drawTextItem(const QPointF& p, const QTextItem& item) override {
        Add(DrawCall::kText, {p.toPoint()});
        // Add has just appended the record, so the last one is the text's own. The stored point is
        // the baseline start.
        calls.back().text = item.text();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    Type type() const override { return QPaintEngine::User; }

    std::vector<DrawCall> calls;

private:
    void Add(DrawCall::Kind kind, std::vector<QPoint> points) {
        // Fields are given by position, so this list must follow the declaration order of
        // DrawCall.
        DrawCall c{kind, pen_.color(), pen_.width(), pen_.style(), std::move(points), {}, {}};
        calls.push_back(std::move(c));
    }
    void AddRect(DrawCall::Kind kind, const QRect& r) {
        Add(kind, {});
        calls.back().rect = r;
    }
    QPen pen_;
};

class RecordingDevice : public QPaintDevice {
public:
    // The override is const but has to return a modifiable engine, hence the mutable member.
    QPaintEngine* paintEngine() const override { return &engine; }
    mutable RecordingEngine engine;

protected:
    // The sizes agree with each other: at 96 dpi 800 px is 800 / 96 * 25.4, about 211.7 mm, and
    // 600 px is 158.75 mm, given here as 211 and 159.
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth:
                return 800;
            case PdmHeight:
                return 600;
            case PdmWidthMM:
                return 211;
            case PdmHeightMM:
                return 159;
            case PdmNumColors:
                return INT_MAX;
            case PdmDepth:
                return 32;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 96;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return static_cast<int>(devicePixelRatioFScale());
            default:
                return QPaintDevice::metric(m);
        }
    }
};

// One table serves all the tests here that draw targets, so what a test writes lasts until SetUp
// clears it.
Arpa_typ Table[2000];

// These must equal the palette entries SetUp assigns, since calls are picked by exact colour.
const QColor kTrail(0, 0, 200);   // code 3
const QColor kDanger(255, 0, 0);  // code 29
const QColor kLost(90, 90, 90);   // code 6
const QColor kSurvey(0, 150, 0);  // code 5
const QColor kCpa(200, 100, 0);   // code 25

class TargetDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        ResetDisplayGlobals();
        SetInitialOverlayColours();
        OverlayColors[3] = RgbToTColor(0, 0, 200);
        OverlayColors[5] = RgbToTColor(0, 150, 0);
        OverlayColors[6] = RgbToTColor(90, 90, 90);
        OverlayColors[25] = RgbToTColor(200, 100, 0);
        OverlayColors[29] = RgbToTColor(255, 0, 0);
        ScreenWidth = 800;
        ScreenHeight = 600;
        PixelsPerMile = 100.0f;
        CursorPixel = {-5000, -5000};
        OwnShipPixel = {400, 400};
        std::memset(static_cast<void*>(Table), 0, sizeof Table);
        // Zeroing leaves key 0, so the key is set separately afterwards; slots a test does not
        // fill keep -1.
        for (Arpa_typ& t : Table) t.key = -1;
        ctx.view = &view;
        ctx.options.vectorTimeMinutes = 6.0f;
    }

    // An AIS vessel at pixel (400, 300) steering 090 at 10 kn, no heading, no rate of turn.
    Arpa_typ& Ais(int slot) {
        // The slot is changed in place and returned by reference for the test to adjust. Fields
        // not assigned here, such as state, activated or the dimensions, keep what an earlier call
        // left in them.
        Arpa_typ& t = Table[slot];
        t.key = 211000000 + slot;
        t.kind = targetkind::kAisVessel;
        t.status = 'T';
        t.pos = {0, 0};
        t.pixel = {400, 300};
        t.trackColour = 3;
        t.cog = 90.0f;
        t.sog = 10.0f;
        t.distance = 1.0f;
        // 511 and -128 are the AIS values for no heading and no turn information; cogRaw is in
        // tenths of a degree, so 900 agrees with cog.
        t.ais.heading = 511;
        t.ais.cogRaw = 900;
        t.ais.rot = -128;
        return t;
    }

    std::vector<DrawCall> Draw(int slot, bool danger) {
        RecordingDevice device;
        {
            // The painter goes out of scope before the calls are copied, and the device outlives
            // it.
            QPainter painter(&device);
            OverlayContext oc;
            oc.view = &view;
            OverlayPainter op(painter, oc);
            // ctx is the fixture's, so options set for one drawing stay in force for the next
            // unless the test resets them.
            DrawTarget(op, ctx, Table, slot, danger);
        }
        return device.engine.calls;
    }

    static std::vector<DrawCall> Of(const std::vector<DrawCall>& calls, DrawCall::Kind kind, const QColor& colour) {
        std::vector<DrawCall> out;
        for (const DrawCall& c : calls) {
            // Both must match, so a call in the wrong colour looks the same as no call. The order
            // of drawing is kept.
            if (c.kind == kind && c.colour == colour) out.push_back(c);
        }
        return out;
    }
    // Course vectors are dash pieces of parallel 1-px (cosmetic, width 0) lines.
    static int VectorPieces(const std::vector<DrawCall>& calls, const QColor& colour) {
        int n = 0;
        // Asking for width 0 leaves out thicker strokes, such as those of the lost cross, which
        // are 3 or 1 wide. The comparison adds 0 or 1.
        for (const DrawCall& c : Of(calls, DrawCall::kLine, colour)) n += c.width == 0;
        return n;
    }
    // The parallel lines of the first dash: as many as the vector is thick (1, 3, 5, 7
    // for widths 1..4).
    static int VectorLinesAt(const std::vector<DrawCall>& calls, const QColor& colour, QPoint start) {
        int n = 0;
        for (const DrawCall& c : Of(calls, DrawCall::kLine, colour)) {
            const QPoint d = c.points[0] - start;
            // Starts may be off by one pixel in either axis: with (400, 300) a piece from (401,
            // 299) counts and one from (402, 300) does not.
            n += c.width == 0 && std::abs(d.x()) <= 1 && std::abs(d.y()) <= 1;
        }
        return n;
    }

    FakeChartView view;
    TargetDrawContext ctx;
};

TEST_F(TargetDrawingTest, UnacknowledgedDangerBlinksBetweenThinAndThickAndStaysMediumAfterwards) {
    // A thick vector is parallel 1-px lines: 3, 5 or 7 for widths 2, 3, 4.
    struct Case {
        const char* name;
        int kind;
        std::int8_t state;
        bool blink;
        int symbolWidth;
        int vectorLines;
    };
    // State 1 swings around the steady width of state 5: for AIS the symbol goes 4 and 2 against
    // 3, for radar 3 and 1 against 2. The vector takes 7 or 3 lines against 5 for both kinds.
    const Case cases[] = {
        {"AIS unacknowledged, phase off", targetkind::kAisVessel, 1, false, 4, 7},
        {"AIS unacknowledged, phase on", targetkind::kAisVessel, 1, true, 2, 3},
        {"AIS acknowledged, phase off", targetkind::kAisVessel, 5, false, 3, 5},
        {"AIS acknowledged, phase on", targetkind::kAisVessel, 5, true, 3, 5},
        {"radar unacknowledged, phase off", targetkind::kRadar, 1, false, 3, 7},
        {"radar unacknowledged, phase on", targetkind::kRadar, 1, true, 1, 3},
        {"radar acknowledged", targetkind::kRadar, 5, true, 2, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arpa_typ& t = Ais(7);
        t.kind = static_cast<std::int8_t>(c.kind);
        t.state = c.state;
        ctx.blinkPhase = c.blink;
        const std::vector<DrawCall> calls = Draw(7, true);
        if (c.kind == targetkind::kAisVessel) {
            const auto triangle = Of(calls, DrawCall::kPolyline, kDanger);
            ASSERT_EQ(triangle.size(), 1u);
            EXPECT_EQ(triangle[0].width, c.symbolWidth);
        } else {
            const auto circle = Of(calls, DrawCall::kEllipse, kDanger);
            ASSERT_EQ(circle.size(), 1u);
            EXPECT_EQ(circle[0].width, c.symbolWidth);
            EXPECT_EQ(circle[0].rect.width(), 24) << "a dangerous radar target has the large circle";
        }
        EXPECT_EQ(VectorLinesAt(calls, kDanger, QPoint(400, 300)), c.vectorLines);
    }
}

TEST_F(TargetDrawingTest, AisTriangleTurnsByHeadingElseCourseAndStaysUprightWithoutAnyDirection) {
    struct Case {
        const char* name;
        std::uint16_t heading;
        std::uint16_t cogRaw;
        float cog;
        float rotation;
        QPoint apex;
        bool dotted;
    };
    // With COG 90 the apex points right. Taking off a chart rotation of 30 leaves 60 degrees,
    // which lifts it to (410, 295). In the last case the rotation of 30 must have no effect, and
    // the apex stays straight above the target.
    const Case cases[] = {
        {"heading 511 turns by COG", 511, 900, 90.0f, 0.0f, QPoint(411, 300), false},
        {"a known heading wins over COG", 45, 900, 90.0f, 0.0f, QPoint(408, 293), false},
        {"chart rotation is taken off", 511, 900, 90.0f, 30.0f, QPoint(410, 295), false},
        {"no heading and no course ever: dotted, not rotated", 511, 4095, 0.0f, 30.0f, QPoint(400, 290), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arpa_typ& t = Ais(3);
        t.ais.heading = c.heading;
        t.ais.cogRaw = c.cogRaw;
        t.cog = c.cog;
        ctx.chartRotation = c.rotation;
        const std::vector<DrawCall> calls = Draw(3, false);
        const auto triangle = Of(calls, DrawCall::kPolyline, kTrail);
        if (c.dotted) {
            EXPECT_TRUE(triangle.empty());
            const auto lines = Of(calls, DrawCall::kLine, kTrail);
            // Three sides of five parallel lines each. The exact count also shows that no course
            // vector was drawn, as its pieces would be lines of the same colour.
            ASSERT_EQ(lines.size(), 15u) << "three dotted sides of width 3";
            EXPECT_NE(lines[0].style, Qt::SolidLine);
            EXPECT_EQ(lines[0].points[0], c.apex);
        } else {
            ASSERT_EQ(triangle.size(), 1u);
            ASSERT_EQ(triangle[0].points.size(), 4u);
            EXPECT_EQ(triangle[0].points[0], c.apex);
            EXPECT_EQ(triangle[0].points[3], c.apex) << "closed at the apex";
        }
    }
}

TEST_F(TargetDrawingTest, TurnFlagOnlyBeyondEightDegreesAndNeverWithoutRateOfTurn) {
    struct Case {
        std::int8_t rot;
        std::size_t solidLines;  // heading line, plus the turn flag
    };
    // The limit is exclusive and works on the magnitude: 8 and -8 give the heading line alone, 9
    // and -9 add the flag. -128 has the largest magnitude of all and still gives none, because it
    // means no data.
    const Case cases[] = {{9, 2}, {8, 1}, {-8, 1}, {-9, 2}, {0, 1}, {127, 2}, {-127, 2}, {-128, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.rot));
        Arpa_typ& t = Ais(4);
        t.activated = 1;      // emphasised
        t.ais.heading = 100;  // heading line
        t.ais.cogRaw = 3600;  // no vector
        t.ais.rot = c.rot;
        const auto lines = Of(Draw(4, false), DrawCall::kLine, kTrail);
        EXPECT_EQ(lines.size(), c.solidLines);
    }
    // The hidden heading vector takes the flag with it.
    ctx.options.hideAisHeading = true;
    Table[4].ais.rot = 30;
    EXPECT_TRUE(Of(Draw(4, false), DrawCall::kLine, kTrail).empty());
}

TEST_F(TargetDrawingTest, RelativeVectorOfEqualMotionIsNoLineAndAnotherIsMarkedR) {
    ctx.options.relativeVectors = true;
    ctx.ownCog = 90.0f;
    ctx.ownSog = 10.0f;
    Arpa_typ& t = Ais(9);
    t.activated = 1;
    const std::vector<DrawCall> same = Draw(9, false);
    // Own ship and target both make 10 kn on 090, so the difference is zero and no piece may
    // appear.
    EXPECT_EQ(VectorPieces(same, kTrail), 0);

    // At 15 kn the target gains 5 kn on the same course, so the vector has a length again.
    t.sog = 15.0f;
    const std::vector<DrawCall> faster = Draw(9, false);
    EXPECT_EQ(VectorLinesAt(faster, kTrail, QPoint(400, 300)), 5);
    EXPECT_GT(VectorPieces(faster, kTrail), 5) << "dashed: more than one piece";
    bool marked = false;
    for (const DrawCall& c : faster) marked = marked || (c.kind == DrawCall::kText && c.text == QStringLiteral("R"));
    EXPECT_TRUE(marked);
}

TEST_F(TargetDrawingTest, FiltersOfRangeClassBAndSurveyCategory) {
    struct Case {
        const char* name;
        float distance;
        std::uint8_t navStatus;
        bool hideClassB;
        int kind;
        int category;
        bool danger;
        bool drawn;
    };
    ctx.options.aisRangeLimitNm = 6.0f;
    // The limit of 6 NM is inclusive and gives way to danger. navStatus 9 hides the target
    // together with hideClassB, not by itself, and a survey target needs category 2.
    const Case cases[] = {
        {"exactly at the range limit", 6.0f, 0, false, targetkind::kAisVessel, 2, false, true},
        {"beyond the range limit", 6.5f, 0, false, targetkind::kAisVessel, 2, false, false},
        {"beyond the range limit but dangerous", 6.5f, 0, false, targetkind::kAisVessel, 2, true, true},
        {"hidden class B", 1.0f, 9, true, targetkind::kAisVessel, 2, false, false},
        {"class B shown", 1.0f, 9, false, targetkind::kAisVessel, 2, false, true},
        {"survey target in standard category", 1.0f, 0, false, targetkind::kSurvey, 1, false, false},
        {"survey target in full category", 1.0f, 0, false, targetkind::kSurvey, 2, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arpa_typ& t = Ais(2);
        t.distance = c.distance;
        t.ais.navStatus = c.navStatus;
        t.kind = static_cast<std::int8_t>(c.kind);
        ctx.options.hideClassB = c.hideClassB;
        ctx.displayCategory = c.category;
        EXPECT_EQ(!Draw(2, c.danger).empty(), c.drawn);
    }
    // Off screen.
    Ais(2).pixel = {8001, 300};
    // Danger overrides the range limit above, but not a pixel this far out.
    EXPECT_TRUE(Draw(2, true).empty());
}

TEST_F(TargetDrawingTest, SymbolBeyondItsHeadingLinesReachOfThePictureIsSkippedButItsVectorIsNot) {
    // The picture is 800 x 600; the heading line reaches 135 px ahead of the symbol.
    struct Case {
        const char* name;
        QPoint pixel;
        bool symbol;
    };
    // The distance beyond the edge decides: 100 px to the left or below is within the reach of
    // 135, 160 px is not.
    const Case cases[] = {
        {"left, heading line could reach in", {-100, 300}, true},
        {"far left", {-160, 300}, false},
        {"below, heading line could reach in", {400, 700}, true},
        {"far below", {400, 760}, false},
        {"far right", {960, 300}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arpa_typ& t = Ais(3);
        t.activated = 1;
        t.ais.heading = 90;
        t.pixel = {c.pixel.x(), c.pixel.y()};
        t.pos = {(c.pixel.x() - 400) * 1000, (300 - c.pixel.y()) * 1000};
        const std::vector<DrawCall> calls = Draw(3, false);
        EXPECT_EQ(Of(calls, DrawCall::kPolyline, kTrail).size(), c.symbol ? 1u : 0u) << "triangle";
        EXPECT_GT(VectorPieces(calls, kTrail), 0) << "the vector may still cross the picture";
    }
}

TEST_F(TargetDrawingTest, SurveyTargetIsNeverDangerousAndLostCrossBlinksWithTheAlarmOption) {
    Arpa_typ& t = Ais(5);
    t.kind = targetkind::kSurvey;
    t.ais.cogRaw = 3600;
    // The call passes danger as true, yet the triangle must come in the survey colour.
    const auto survey = Draw(5, true);
    EXPECT_TRUE(Of(survey, DrawCall::kPolyline, kDanger).empty());
    EXPECT_EQ(Of(survey, DrawCall::kPolyline, kSurvey).size(), 1u);

    Arpa_typ& lost = Ais(6);
    lost.status = 'L';
    lost.ais.cogRaw = 3600;
    EXPECT_EQ(Of(Draw(6, false), DrawCall::kLine, kLost).size(), 2u);
    ctx.options.lostAlarm = true;
    ctx.blinkPhase = false;
    // With the alarm option the cross changes to the danger colour although danger is passed as
    // false; it is 3 wide with the phase off and 1 with it on.
    const auto cross = Of(Draw(6, false), DrawCall::kLine, kDanger);
    ASSERT_EQ(cross.size(), 2u);
    EXPECT_EQ(cross[0].width, 3);
    ctx.blinkPhase = true;
    EXPECT_EQ(Of(Draw(6, false), DrawCall::kLine, kDanger)[0].width, 1);
}

TEST_F(TargetDrawingTest, DangerCpaPointsAndCameraAim) {
    ctx.options.showDangerCpa = true;
    ctx.ownPosition = {0, -100000};  // pixel (400, 400)
    ctx.ownCog = 0.0f;
    ctx.ownSog = 10.0f;
    Arpa_typ& t = Ais(8);
    // The target heads south towards own ship, which heads north at the same speed. In three
    // minutes each covers 0.5 NM.
    t.cog = 180.0f;
    t.tcpa = 3.0f;
    t.state = 5;
    geodesy::UnitPoint aim{};
    IntPoint aimPixel{};
    ctx.cameraTargetSlot = 8;
    // Drawing writes through these pointers for the slot named above, so the locals must live
    // until the last Draw of this test.
    ctx.cameraAimPos = &aim;
    ctx.cameraAimPixel = &aimPixel;
    const auto calls = Draw(8, true);
    EXPECT_EQ(Of(calls, DrawCall::kEllipse, kCpa).size(), 1u) << "own CPA point";
    EXPECT_EQ(Of(calls, DrawCall::kRect, kCpa).size(), 1u) << "target CPA point";
    EXPECT_EQ(aimPixel, (IntPoint{400, 300}));

    ctx.options.showDangerCpa = false;
    EXPECT_TRUE(Of(Draw(8, true), DrawCall::kEllipse, kCpa).empty());
}

TEST_F(TargetDrawingTest, TrueScaleOutlineKeepsTheSternAsternWithTheReferenceOnTheStarboardSide) {
    ctx.options.shipOutline = true;
    ctx.scaleStep = 10;
    Arpa_typ& t = Ais(13);
    t.activated = 1;
    t.ais.heading = 0;
    t.ais.cogRaw = 3600;
    t.ais.stat.dimBow = 300;  // 500 m at 100 px/NM: longer than 24 px
    t.ais.stat.dimStern = 200;
    t.ais.stat.dimPort = 20;
    t.ais.stat.dimStarboard = 0;  // the reference point on the starboard side
    std::vector<DrawCall> outline;
    for (const DrawCall& c : Of(Draw(13, false), DrawCall::kPolyline, kTrail)) {
        // The six points are five corners and the first again, which sets the outline apart from
        // the four-point triangle.
        if (c.points.size() == 6) outline.push_back(c);
    }
    ASSERT_EQ(outline.size(), 1u);
    EXPECT_EQ(outline[0].width, 2);
    EXPECT_EQ(outline[0].points.front(), outline[0].points.back()) << "closed at the bow";
    // Point 0 is the bow, 2 and 3 are the stern corners; y grows downwards, so astern of heading 0
    // means a larger y.
    EXPECT_LT(outline[0].points[0].y(), 300 - 20) << "bow ahead";
    EXPECT_GT(outline[0].points[2].y(), 300 + 10) << "starboard stern astern";
    EXPECT_GT(outline[0].points[3].y(), 300 + 10) << "port stern astern";

    ctx.scaleStep = 16;  // too coarse for the outline
    for (const DrawCall& c : Of(Draw(13, false), DrawCall::kPolyline, kTrail)) EXPECT_NE(c.points.size(), 6u);
}

TEST(PutScanlinePixel, WritesTwentyFourAndThirtyTwoBitRowsOnly) {
    const TColor colour = RgbToTColor(10, 20, 30);
    struct Case {
        QImage::Format format;
        bool written;
    };
    // RGB888 and BGR888 hold red and blue in opposite order, so reading the same colour back from
    // both shows the format is respected. The 16-bit and 8-bit formats must stay untouched.
    const Case cases[] = {{QImage::Format_RGB888, true}, {QImage::Format_BGR888, true},
                          {QImage::Format_RGB32, true},  {QImage::Format_ARGB32, true},
                          {QImage::Format_RGB16, false}, {QImage::Format_Grayscale8, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        QImage image(4, 2, c.format);
        image.fill(Qt::white);
        PutScanlinePixel(c.format, image.scanLine(1), 2, colour);
        EXPECT_EQ(image.pixelColor(2, 1) == QColor(10, 20, 30), c.written);
        EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::white)) << "neighbours untouched";
    }
    QImage alpha(2, 1, QImage::Format_ARGB32);
    alpha.fill(QColor(0, 0, 0, 0x80));
    PutScanlinePixel(alpha.format(), alpha.scanLine(0), 0, colour);
    EXPECT_EQ(qAlpha(alpha.pixel(0, 0)), 0x80) << "the fourth byte stays";
    PutScanlinePixel(QImage::Format_RGB32, nullptr, 0, colour);  // no row: nothing
}

TEST(PutScanlinePixel, CurvedVectorOnlyOnTwentyFourAndThirtyTwoBitBitmaps) {
    for (const QImage::Format format : {QImage::Format_RGB888, QImage::Format_RGB16, QImage::Format_Indexed8}) {
        QImage image(200, 200, format);
        if (format == QImage::Format_Indexed8) image.setColorCount(2);
        image.fill(0);
        // copy() is deep, so the arc cannot reach the image it is compared with.
        const QImage before = image.copy();
        DrawArcOnScanlines(image, 100, 150, false, 2, qRgb(255, 0, 0), 270, 0, 50);
        EXPECT_EQ(image != before, format == QImage::Format_RGB888) << static_cast<int>(format);
    }
}

class TargetTrailsTest : public TargetDrawingTest {
protected:
    // Trail point i at pixel (100 + 10 i, 500).
    Arpa_typ& Trailed(int slot, int points) {
        Arpa_typ& t = Ais(slot);
        t.activated = 1;
        t.trackCount = static_cast<std::int16_t>(points);
        // Positions are filled in but trackPixel is not, so the drawing has to convert them. Point
        // 4 is at (140, 500).
        for (int i = 0; i < points; ++i) t.trackPos[i] = {(100 + 10 * i - 400) * 1000, (300 - 500) * 1000};
        return t;
    }
    std::vector<DrawCall> Trails(const TargetTrailOptions& options) {
        RecordingDevice device;
        QPainter painter(&device);
        DrawTargetTrails(painter, view, Table, 2000, options);
        // The painter is still in scope at the return, so it is ended by hand before the calls are
        // read.
        painter.end();
        return device.engine.calls;
    }
};

TEST_F(TargetTrailsTest, LineCallsStopAtTheLimitAndNeverJoinTheOldestPoint) {
    struct Case {
        const char* name;
        int points;
        int limit;
        std::vector<int> reached;  // trail indices the polyline goes through
    };
    // Drawing starts at the highest index. A limit of 3 with 5 points takes 4, 3 and 2; a limit
    // above the count ends at 1, never at 0, the oldest point.
    const Case cases[] = {
        {"5 points, limit 3: newest three only", 5, 3, {4, 3, 2}},
        {"5 points, limit 120: down to index 1", 5, 120, {4, 3, 2, 1}},
        {"1 point: no visible trail", 1, 120, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left, including trackShown and trackPixel, which the
        // checks below rely on.
        std::memset(static_cast<void*>(Table), 0, sizeof Table);
        for (Arpa_typ& t : Table) t.key = -1;
        Trailed(11, c.points);
        TargetTrailOptions options;
        options.trailPointLimit = c.limit;
        options.aisShown = true;
        const auto lines = Of(Trails(options), DrawCall::kPolyline, kTrail);
        if (c.reached.size() < 2) {
            EXPECT_TRUE(lines.empty());
        } else {
            ASSERT_EQ(lines.size(), 1u);
            std::vector<QPoint> expected;
            for (int i : c.reached) expected.emplace_back(100 + 10 * i, 500);
            EXPECT_EQ(lines[0].points, expected);
            EXPECT_EQ(lines[0].width, 2);
        }
        // Point 0 is converted although no line reaches it, and the next check wants trackShown
        // set even for a single point with no visible trail.
        EXPECT_EQ(+Table[11].trackPixel[0].x, 100) << "pixels refreshed from the positions";
        EXPECT_EQ(Table[11].trackShown, 1);
    }
}

TEST_F(TargetTrailsTest, RadarKeysFollowTheirRadarButtonAndAisNeedsActivation) {
    struct Case {
        const char* name;
        int kind;
        int key;
        bool activated;
        bool arpa1, arpa2, ais;
        float distance;
        bool shown;
    };
    // A radar target needs its own radar's switch and no activation; an AIS target needs the AIS
    // switch, activation and a distance within 6 NM.
    const Case cases[] = {
        {"key 2500 with Arpa1", targetkind::kRadar, 2500, false, true, false, false, 1.0f, true},
        {"key 2500 with Arpa2 only", targetkind::kRadar, 2500, false, false, true, false, 1.0f, false},
        {"key 3500 with Arpa2", targetkind::kRadar, 3500, false, false, true, false, 1.0f, true},
        {"key 3500 with Arpa1 only", targetkind::kRadar, 3500, false, true, false, false, 1.0f, false},
        {"activated AIS with Ais", targetkind::kAisVessel, 211000001, true, false, false, true, 1.0f, true},
        {"AIS not activated", targetkind::kAisVessel, 211000001, false, false, false, true, 1.0f, false},
        {"AIS beyond the range", targetkind::kAisVessel, 211000001, true, false, false, true, 7.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arpa_typ& t = Trailed(12, 4);
        t.kind = static_cast<std::int8_t>(c.kind);
        t.key = c.key;
        t.activated = c.activated ? 1 : 0;
        t.distance = c.distance;
        // Drawn cases set this flag, so without the reset a hidden case after a drawn one could
        // still see it.
        t.trackShown = 0;
        TargetTrailOptions options;
        options.aisRangeLimitNm = 6.0f;
        options.arpa1Shown = c.arpa1;
        options.arpa2Shown = c.arpa2;
        options.aisShown = c.ais;
        const auto lines = Of(Trails(options), DrawCall::kPolyline, kTrail);
        EXPECT_EQ(lines.size(), c.shown ? 1u : 0u);
        EXPECT_EQ(Table[12].trackShown != 0, c.shown);
    }
}

}  // namespace
