// Drawing and picking of stored objects over a real store and a linear fake view: closed
// lines hatched or outlined, the pick reach, route lengths written after the pass, short
// objects kept, and a stored route loaded into the route buffer.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "MarinerStoreTestSupport.h"
#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/OverlayColors.h"
#include "chartdisplay/OverlayPainter.h"
#include "frame/core/GlobalTables.h"
#include "mariner/MarinerDrawing.h"
#include "mariner/StoredRoutes.h"
#include "platform/geodesy/Geodesy.h"
#include "tests/chartdisplay/TestApp.h"

namespace {

// 600 pixels per degree around 10 N 20 E, which lies at pixel (500, 500).
constexpr double kLat0 = 10.0, kLon0 = 20.0, kPixelsPerDegree = 600.0;

// A straight-line projection without a chart: x grows with longitude and y falls with latitude,
// 600 pixels to the degree both ways, so expected pixels can be worked out by hand. A position at
// 10.5 N 20.5 E lands at (800, 200).
class LinearView : public ProjectionOnlyView {
public:
    // Gives a pixel for positions far outside the 1000 by 1000 picture too. Rounding to the
    // nearest pixel makes one stored through LatAt and LonAt come back as itself.
    bool PositionToPixel(const geodesy::UnitPoint& p, IntPoint& pixel) const override {
        pixel.x = static_cast<int>(std::lround(500.0 + (geodesy::UnitsToDegrees(p.lon) - kLon0) * kPixelsPerDegree));
        pixel.y = static_cast<int>(std::lround(500.0 - (geodesy::UnitsToDegrees(p.lat) - kLat0) * kPixelsPerDegree));
        return true;
    }
    float GetScale() const override { return 50000.0f; }
    // Half the picture is 500 / 600 = 0.8333 degree, so the extent runs from 9.1667 N to 10.8333 N
    // and from 19.1667 E to 20.8333 E. It has to agree with PositionToPixel.
    bool ScreenRectToGeo(ViewExtent& e) const override {
        e.westLon = geodesy::LonToUnits(kLon0 - 500.0 / kPixelsPerDegree);
        e.eastLon = geodesy::LonToUnits(kLon0 + 500.0 / kPixelsPerDegree);
        e.southLat = geodesy::LatToUnits(kLat0 - 500.0 / kPixelsPerDegree);
        e.northLat = geodesy::LatToUnits(kLat0 + 500.0 / kPixelsPerDegree);
        return true;
    }
};

// Store position (1/600000 degree) of a pixel of the view.
std::int32_t LatAt(int y) {
    // One pixel is 600000 / 600 = 1000 store units, a whole number: y = 300 gives 10 + 200 / 600
    // degrees, which is 6200000 units.
    return static_cast<std::int32_t>(std::lround((kLat0 + (500.0 - y) / kPixelsPerDegree) * 600000.0));
}
std::int32_t LonAt(int x) {
    return static_cast<std::int32_t>(std::lround((kLon0 + (x - 500.0) / kPixelsPerDegree) * 600000.0));
}

// Couples the store to a picture in memory. The scene given to a pass, the image it draws on and
// the messages it raises are members, so a test changes the scene, draws, and then reads pixels or
// stored headers back.
class MarinerDrawingTest : public MarinerStoreFixture {
protected:
    void SetUp() override {
        MarinerStoreFixture::SetUp();
        SetInitialOverlayColours();
        ResetChartToolState();
        // The route buffer is global and outlives a test, so it is emptied here and again in
        // TearDown; a load left pending could otherwise reach the next test.
        PrimaryRoute = R_typ{};
        CurrentRoute = &PrimaryRoute;
        scene.view = &view;
        scene.clientRect = QRect(0, 0, 1000, 1000);
        // A copy, not a link to the view: a test that sets scene.scale to 0 leaves view.GetScale()
        // at 50000.
        scene.scale = view.GetScale();
        scene.scaleStep = 10;
        // The scene is copied out when the store asks for it, so a change to the member between
        // two passes needs no new hook.
        store.drawScene = [this](MarinerDrawScene& s) {
            s = scene;
            return true;
        };
        store.showMessage = [this](const std::string& text) { messages.push_back(text); };
        image = QImage(1000, 1000, QImage::Format_ARGB32);
        image.fill(Qt::white);
    }
    void TearDown() override {
        PrimaryRoute = R_typ{};
        MarinerStoreFixture::TearDown();
    }

    // An object with points at the given pixels; header count and length as given.
    void StoreObject(std::uint16_t type, std::uint32_t id, std::uint16_t colour, const std::vector<QPoint>& pixels,
                     std::uint16_t count, std::uint16_t length, bool closed = false) {
        MarinerObjectHeader h = Header(type, id, LatAt(pixels.front().y()), LonAt(pixels.front().x()));
        h.colour = colour;
        // Taken as given and not counted from the pixels, so that a test can store a header which
        // does not match its points.
        h.count = count;
        h.length = length;
        h.time = 1700000000u;
        ASSERT_EQ(store.AddHeader(h), IMarinerStore::AddResult::Added);
        std::uint16_t n = 1;
        for (const QPoint& p : pixels) {
            MarinerObjectPoint point{};
            point.id = id;
            point.number = n++;
            point.lat = LatAt(p.y());
            point.lon = LonAt(p.x());
            // n has already been raised past this point, so 2 means the point numbered 1: the
            // closed mark stands on the first point only.
            if (closed && n == 2) point.values[kLineClosedValue] = kLineClosedMark;
            ASSERT_TRUE(store.WritePoint(point));
        }
    }

    // Compares the exact colour, so pixels blended by smoothing are not counted. QRect's bottom()
    // and right() are the last row and column inside, so the loops include them.
    int CountColour(const QRect& area, const QColor& colour) const {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (image.pixelColor(x, y).rgb() == colour.rgb()) ++n;
        return n;
    }

    LinearView view;
    MarinerDrawScene scene;
    QImage image;
    std::vector<std::string> messages;
};

TEST_F(MarinerDrawingTest, ClosedLinesAreHatchedOrOutlinedByTheirColourCode) {
    struct Case {
        const char* name;
        std::uint16_t colour;
        bool hatched;
    };
    const Case cases[] = {{"code 13: hatched area", 13, true}, {"code 23: outline only", 23, false}};
    std::uint32_t id = 10001;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        image.fill(Qt::white);
        StoreObject(kObjectLine, id, c.colour, {{300, 300}, {700, 300}, {700, 700}, {300, 700}}, 4, 100, true);
        {
            // The painter has its own block because it must end before the image's pixels are
            // read.
            QPainter painter(&image);
            store.DrawObjectsOfType(&painter, kDrawFiltered + kObjectLine);
        }
        const QColor colour = OverlayColour(3);
        // The outline at the middle of each side.
        for (const QPoint probe : {QPoint(500, 300), QPoint(700, 500), QPoint(500, 700), QPoint(300, 500)})
            EXPECT_GT(CountColour(QRect(probe.x() - 1, probe.y() - 1, 3, 3), colour), 0)
                << "side at " << probe.x() << "," << probe.y();
        // Fifty pixels clear of each side, so the outline cannot count as filling. Of the 300 *
        // 300 = 90000 pixels a hatching must colour more than 1000 and fewer than 45000.
        const QRect inside(350, 350, 300, 300);
        const int filled = CountColour(inside, colour);
        if (c.hatched) {
            EXPECT_GT(filled, 1000) << "no hatching inside";
            EXPECT_LT(filled, inside.width() * inside.height() / 2) << "filled solid, not hatched";
        } else {
            EXPECT_EQ(filled, 0) << "an outline is not filled";
        }
        store.DeleteObject(kObjectLine, id++);
    }
}

// The reach is a box and not a circle: an offset of 10, 10 is about 14 pixels away and hits, while
// 11 in x alone misses.
TEST_F(MarinerDrawingTest, APickReachesTenPixelsInXAndYAndNotEleven) {
    StoreObject(kObjectTrack, 1001, 1, {{300, 300}, {400, 300}, {500, 300}}, 3, 17);
    MarinerObjectHeader symbol = Header(kObjectSymbol, 20001, LatAt(600), LonAt(600));
    symbol.colour = 2;
    symbol.count = 5;
    ASSERT_EQ(store.AddHeader(symbol), IMarinerStore::AddResult::Added);

    // The last three fields are compared for hits only. pointIndex counts from 0, one below the
    // stored point number. For a leg it is the vertex where the leg starts: x = 450 lies between
    // 400 and 500 and gives 1.
    struct Case {
        const char* name;
        int code;
        int x, y;
        bool hit;
        std::uint32_t id;
        int pointIndex;
        bool legHit;
    };
    const Case cases[] = {
        {"vertex at 10, 10", kPickObject + kObjectTrack, 290, 290, true, 1001, 0, false},
        {"vertex at 11, 11", kPickObject + kObjectTrack, 289, 289, false, 0, -1, false},
        {"second vertex at -10, +10", kPickObject + kObjectTrack, 390, 310, true, 1001, 1, false},
        {"on the second leg", kPickObject + kObjectTrack, 450, 306, true, 1001, 1, true},
        {"beyond the last vertex", kPickObject + kObjectTrack, 520, 300, false, 0, -1, false},
        {"symbol at 10, 10", kPickObject + kObjectSymbol, 610, 610, true, 20001, 0, false},
        {"symbol at 11, 0", kPickObject + kObjectSymbol, 611, 600, false, 0, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarinerPickPlace place;
        place.x = c.x;
        place.y = c.y;
        const MarinerPick pick = store.PickAt(c.code, place);
        EXPECT_EQ(pick.hit, c.hit);
        if (!c.hit) continue;
        EXPECT_EQ(pick.header.id, +c.id);
        EXPECT_EQ(pick.pointIndex, c.pointIndex);
        EXPECT_EQ(pick.legHit, c.legHit);
    }

    // A delete pick deletes what it hits and nothing else; a hover deletes nothing.
    MarinerPickPlace place;
    place.x = 611;
    place.y = 600;
    EXPECT_FALSE(store.PickAt(kPickDelete + kObjectSymbol, place).hit);
    MarinerObjectHeader h;
    EXPECT_TRUE(store.ReadHeader(20001, h));
    place.x = 610;
    // A hover reports the hit but must not act on it, although the code asks for a delete. The
    // same place with hoverOnly off then removes the mark.
    place.hoverOnly = true;
    EXPECT_TRUE(store.PickAt(kPickDelete + kObjectSymbol, place).hit);
    EXPECT_TRUE(store.ReadHeader(20001, h));
    place.hoverOnly = false;
    EXPECT_TRUE(store.PickAt(kPickDelete + kObjectSymbol, place).hit);
    EXPECT_FALSE(store.ReadHeader(20001, h));
    EXPECT_TRUE(store.ReadHeader(1001, h));
}

// Points kept from one pass must not hide writes that went past the store's own operations. The
// test leaves the header's count at 2 throughout, so the new points have to come from the point
// file.
TEST_F(MarinerDrawingTest, PointsWrittenAfterAPassAreSeenByTheNextOne) {
    StoreObject(kObjectTrack, 1001, 1, {{300, 300}, {400, 300}}, 2, 17);
    const auto pickAt = [this](int x) {
        MarinerPickPlace place;
        place.x = x;
        place.y = 300;
        return store.PickAt(kPickObject + kObjectTrack, place);
    };
    ASSERT_FALSE(pickAt(500).hit);  // the pass keeps the track's two points

    // Written past the store's operations, through the point file itself.
    MarinerObjectPoint p{};
    p.id = 1001;
    p.number = 3;
    p.lat = LatAt(300);
    p.lon = LonAt(500);
    ASSERT_EQ(store.PointFile().Add(&p, sizeof p), ctree::kOk);
    MarinerPick pick = pickAt(500);
    ASSERT_TRUE(pick.hit);
    EXPECT_EQ(pick.pointIndex, 2);

    // Written by another connection (another process recording the track).
    ctree::KeyedFile other;
    ASSERT_EQ(other.Open(MarinerPointFileSet(Folders().dataFolder)), ctree::kOk);
    p.number = 4;
    p.lon = LonAt(600);
    ASSERT_EQ(other.Add(&p, sizeof p), ctree::kOk);
    other.Close();
    pick = pickAt(600);
    ASSERT_TRUE(pick.hit);
    EXPECT_EQ(pick.pointIndex, 3);
}

TEST_F(MarinerDrawingTest, ObjectsAndTextsWrittenAfterAPassAreSeenByTheNextOne) {
    EnsureTestApplication();  // the labels need fonts
    StoreObject(kObjectTrack, 1001, 1, {{300, 300}, {400, 300}}, 2, 17);
    const auto pickAt = [this](int x, int y) {
        MarinerPickPlace place;
        place.x = x;
        place.y = y;
        return store.PickAt(kPickObject + kObjectTrack, place);
    };
    ASSERT_FALSE(pickAt(300, 600).hit);
    // A track added by another connection after the pass above.
    {
        ctree::KeyedFile other;
        ASSERT_EQ(other.Open(MarinerIdFileSet(Folders().dataFolder)), ctree::kOk);
        MarinerObjectHeader h = Header(kObjectTrack, 1002, LatAt(600), LonAt(300));
        h.count = 2;
        h.length = 17;
        h.colour = 2;
        ASSERT_EQ(other.Add(&h, sizeof h), ctree::kOk);
        ctree::KeyedFile points;
        ASSERT_EQ(points.Open(MarinerPointFileSet(Folders().dataFolder)), ctree::kOk);
        for (std::uint16_t n = 1; n <= 2; ++n) {
            MarinerObjectPoint p{};
            p.id = 1002;
            p.number = n;
            p.lat = LatAt(600);
            p.lon = LonAt(300 + 100 * (n - 1));
            ASSERT_EQ(points.Add(&p, sizeof p), ctree::kOk);
        }
    }
    const MarinerPick pick = pickAt(300, 600);
    ASSERT_TRUE(pick.hit);
    EXPECT_EQ(pick.header.id, 1002u);

    // A text written after a picture marks the label of the next one.
    scene.showTrackNames = true;
    // Above the track's start, clear of its line and start circle; the text is smoothed,
    // so any pixel not white counts.
    const QRect label(306, 260, 80, 30);
    // Draws the picture anew and returns how many pixels of the label area are not white: 80 * 30
    // = 2400 less the white ones. The painter must end before the count.
    const auto labelPixels = [&] {
        image.fill(Qt::white);
        QPainter painter(&image);
        store.DrawObjectsOfType(&painter, kObjectTrack);
        painter.end();
        return label.width() * label.height() - CountColour(label, QColor(Qt::white));
    };
    EXPECT_EQ(labelPixels(), 0);
    // Text number 0 belongs to the object as a whole; higher numbers belong to its points.
    ASSERT_EQ(store.WriteText(1001, 0, "buoy laid"), ctree::kOk);
    EXPECT_GT(labelPixels(), 0) << "no \"(!)\" after the text was written";
}

// The fast strokes (segments filled straight into the image, marks copied from an image
// drawn once) leave the picture the painter's own polyline, circle and squares give.
TEST_F(MarinerDrawingTest, APassDrawsThePicturePlainPaintingGives) {
    // A curve of 120 points 7 pixels apart. Each round of 20 turns 10 * 0.15 = 1.5 radians one way
    // and 10 * 0.4 = 4 back, so short segments in many directions are compared.
    std::vector<QPoint> meander;
    double x = 200, y = 200, course = 0.3;
    for (int n = 0; n < 120; ++n) {
        meander.emplace_back(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
        x += 7.0 * std::sin(course);
        y += 7.0 * std::cos(course);
        course += n % 20 < 10 ? 0.15 : -0.4;
    }
    StoreObject(kObjectTrack, 1001, 2, meander, 120, 300);
    const std::vector<QPoint> legs{{600, 200}, {800, 260}, {700, 500}, {850, 800}};
    StoreObject(kObjectRoute, 7, kRouteColourOrdinary, legs, 4, 300);
    {
        QPainter painter(&image);
        // Route first and track second, as in the reference below: where they cross, the later one
        // covers the earlier.
        store.DrawObjectsOfType(&painter, kObjectRoute);
        store.DrawObjectsOfType(&painter, kObjectTrack);
    }

    QImage reference(image.size(), image.format());
    reference.fill(Qt::white);
    {
        QPainter p(&reference);
        OverlayContext ctx;
        ctx.clientRect = scene.clientRect;
        OverlayPainter op(p, ctx);
        p.setPen(QPen(OverlayColour(28), 2));
        for (std::size_t i = 0; i < legs.size(); ++i) {
            const QPoint b = legs[i];
            // A 6 by 6 square stands around each waypoint, and arrow heads at the middle of each
            // leg, turned to its direction in pixels, where y grows downwards. The first leg,
            // (600, 200) to (800, 260), has them at (700, 230).
            p.drawRect(b.x() - 3, b.y() - 3, 6, 6);
            if (i > 0) {
                const QPoint a = legs[i - 1];
                op.DrawArrowHeads(9, std::atan2(b.y() - a.y(), b.x() - a.x()), (a.x() + b.x()) / 2,
                                  (a.y() + b.y()) / 2);
            }
        }
        p.drawPolyline(QPolygon(QList<QPoint>(legs.begin(), legs.end())));
        p.setPen(QPen(OverlayColour(2), 2));
        p.drawEllipse(meander.front(), 3, 3);
        p.drawPolyline(QPolygon(QList<QPoint>(meander.begin(), meander.end())));
    }
    long drawn = 0, differing = 0;
    for (int py = 0; py < image.height(); ++py)
        for (int px = 0; px < image.width(); ++px) {
            const QRgb a = reference.pixel(px, py), b = image.pixel(px, py);
            drawn += a != qRgb(255, 255, 255) ? 1 : 0;
            differing += a != b ? 1 : 0;
        }
    // Guards the next check against a nearly empty reference. That check allows less than one
    // differing pixel in a hundred drawn, so 3000 drawn pixels permit at most 29.
    EXPECT_GT(drawn, 2000);
    EXPECT_LT(differing * 100, drawn) << differing << " of " << drawn << " pixels differ";
}

// The length field has 16 bits and ends at 65535. 4000 NM fit as 40000 tenths, but 7000 NM would
// be 70000, so they are stored as whole miles together with kLongRouteColour.
TEST_F(MarinerDrawingTest, RouteLengthsAreWrittenAfterTheDrawing) {
    struct Case {
        const char* name;
        double nm;
        std::uint16_t length;
        std::uint16_t colour;
    };
    const Case cases[] = {
        {"4000 NM in tenths", 4000.0, 40000, kRouteColourOrdinary},
        {"7000 NM in whole miles, colour 30", 7000.0, 7000, kLongRouteColour},
    };
    std::uint32_t id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 10 N 60 W in store units; adding the id keeps the two routes from sharing one start
        // position.
        MarinerObjectHeader h = Header(kObjectRoute, id, 6000000, -36000000 + static_cast<std::int32_t>(id));
        h.colour = kRouteColourOrdinary;
        ASSERT_EQ(store.AddHeader(h), IMarinerStore::AddResult::Added);
        const geodesy::LatLon start{10.0, -60.0};
        // Legs of 100 NM due east: 40 legs with 41 points, then 70 with 71. A rhumb line stays on
        // the parallel, so the leg lengths add up to the wanted total.
        const int legs = static_cast<int>(c.nm / 100.0);
        for (int k = 0; k <= legs; ++k) {
            const geodesy::LatLon at = geodesy::RhumbDirect(start, 90.0, 100.0 * k);
            MarinerObjectPoint p{};
            p.id = id;
            p.number = static_cast<std::uint16_t>(k + 1);
            p.lat = StoreUnitsFromDegrees(at.lat);
            p.lon = StoreUnitsFromDegrees(at.lon);
            ASSERT_TRUE(store.WritePoint(p));
        }
        {
            QPainter painter(&image);
            store.DrawObjectsOfType(&painter, kObjectRoute);
        }
        ASSERT_TRUE(store.ReadHeader(id, h));
        EXPECT_NEAR(h.length, c.length, 1);
        // The unary plus hands the macro a value instead of a reference to the field, and widens a
        // 16-bit field to int.
        EXPECT_EQ(+h.colour, +c.colour);
        EXPECT_EQ(+h.count, legs + 1);
        ++id;
    }
}

// A draw pass also writes missing counts, lengths and start positions back into the headers.
// Objects too short for that must stay as they are and not be removed.
TEST_F(MarinerDrawingTest, DrawingRepairsHeadersAndKeepsShortObjects) {
    struct Case {
        const char* name;
        std::uint32_t id;
        std::vector<QPoint> pixels;
        std::uint16_t count, length;
        std::uint16_t countAfter;
        int lengthAfter;  // -1: as stored
    };
    // 600 px per degree: 10 px of latitude are exactly 1 NM.
    const std::vector<Case> cases = {
        {"one point, no count: kept", 1001, {{300, 300}}, 0, 0, 0, 0},
        {"two points 0.1 NM apart: kept", 1002, {{300, 400}, {300, 400 - 1}}, 0, 0, 0, 0},
        {"three points over 1 NM: count and length", 1003, {{600, 300}, {600, 295}, {600, 290}}, 0, 0, 3, 10},
        {"complete header untouched", 1004, {{700, 300}, {700, 290}}, 2, 33, 2, 33},
    };
    // The fourth track is 10 pixels long, which is 1 NM or 10 tenths, yet its header says 33:
    // keeping 33 shows that a length already there is not worked out again.
    for (const Case& c : cases) StoreObject(kObjectTrack, c.id, 2, c.pixels, c.count, c.length);
    // A line header without its start position takes the first point's (tracks are
    // placed in the view by their start, so only a line is drawn without one).
    MarinerObjectHeader h = Header(kObjectLine, 10005, 0, 0);
    h.colour = 2;
    h.count = 2;
    h.length = 10;
    ASSERT_EQ(store.AddHeader(h), IMarinerStore::AddResult::Added);
    for (std::uint16_t n = 1; n <= 2; ++n) {
        MarinerObjectPoint p{};
        p.id = 10005;
        p.number = n;
        p.lat = LatAt(800 - 10 * n);
        p.lon = LonAt(800);
        ASSERT_TRUE(store.WritePoint(p));
    }
    // Drawn twice, so the second pass meets the headers the first one has written and must leave
    // them alone.
    for (int pass = 0; pass < 2; ++pass) {
        QPainter painter(&image);
        store.DrawObjectsOfType(&painter, kDrawFiltered + kObjectTrack);
        store.DrawObjectsOfType(&painter, kDrawFiltered + kObjectLine);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(store.ReadHeader(c.id, h)) << "deleted by drawing";
        EXPECT_EQ(store.ReadPoints(c.id).size(), c.pixels.size());
        EXPECT_EQ(+h.count, c.countAfter);
        EXPECT_EQ(+h.length, c.lengthAfter);
    }
    ASSERT_TRUE(store.ReadHeader(10005, h));
    EXPECT_EQ(+h.startLat, LatAt(790));
    EXPECT_EQ(+h.startLon, LonAt(800));
    // Nothing drawn when the chart has no scale: no repairs either.
    StoreObject(kObjectTrack, 1006, 2, {{650, 300}, {650, 290}}, 0, 0);
    scene.scale = 0.0f;
    {
        QPainter painter(&image);
        store.DrawObjectsOfType(&painter, kDrawFiltered + kObjectTrack);
    }
    ASSERT_TRUE(store.ReadHeader(1006, h));
    EXPECT_EQ(+h.count, 0);
}

// The filtered pass leaves its totals in globals: lengths of 10 and 20 tenths add up to 30, which
// is 3.0 NM over 2 tracks.
TEST_F(MarinerDrawingTest, FilteredTrackPassCountsTheTracksAndTheirLength) {
    StoreObject(kObjectTrack, 1001, 1, {{300, 300}, {300, 290}}, 2, 10);
    StoreObject(kObjectTrack, 1002, 2, {{400, 300}, {400, 280}}, 2, 20);
    scene.trackButton = true;
    {
        QPainter painter(&image);
        store.DrawObjectsOfType(&painter, kDrawFiltered + kObjectTrack);
    }
    EXPECT_EQ(ShownTrackCount, 2);
    EXPECT_FLOAT_EQ(ShownTrackLength, 3.0f);
    // The area holds the whole track with two pixels on either side: 11 rows from y = 290 reach y
    // = 300, where it starts.
    EXPECT_GT(CountColour(QRect(298, 290, 5, 11), OverlayColour(1)), 0) << "track 1001 not drawn";
    EXPECT_GT(CountColour(QRect(398, 280, 5, 21), OverlayColour(2)), 0) << "track 1002 not drawn";

    // With the Track button up no stored track is drawn.
    image.fill(Qt::white);
    scene.trackButton = false;
    {
        QPainter painter(&image);
        store.DrawObjectsOfType(&painter, kDrawFiltered + kObjectTrack);
    }
    EXPECT_EQ(CountColour(QRect(298, 290, 5, 11), OverlayColour(1)), 0);
}

// Loading goes through DrawObject: with loadPending set for the route in the buffer, it turns the
// stored points, speeds and texts into waypoints and clears the flag.
TEST_F(MarinerDrawingTest, ARouteStoredWithItsPointsIsLoadedIntoTheCurrentRoute) {
    StoreObject(kObjectRoute, 7, kRouteColourOrdinary, {{300, 300}, {400, 350}, {500, 300}}, 3, 20);
    for (std::uint16_t n = 1; n <= 3; ++n) {
        MarinerObjectPoint p{};
        ASSERT_TRUE(store.ReadPoint(7, n, p));
        p.values[kRouteSpeed] = static_cast<std::uint16_t>(100 + n);
        ASSERT_TRUE(store.WritePoint(p));
    }
    // Points count from 1 and waypoints from 0, so the text of point 2 must appear at wp[1].
    ASSERT_EQ(store.WriteText(7, 2, "second waypoint"), ctree::kOk);
    PrimaryRoute.id = 7;
    PrimaryRoute.mode = kRouteReady;
    PrimaryRoute.loadPending = 1;
    // With a null painter the route is loaded without a picture to draw on.
    store.DrawObject(nullptr, kDrawRouteAndLoad, 7);
    EXPECT_EQ(+PrimaryRoute.loadPending, 0);
    ASSERT_EQ(+PrimaryRoute.count, 3);
    const int pixels[3][2] = {{300, 300}, {400, 350}, {500, 300}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(+PrimaryRoute.wp[i].screenX, pixels[i][0]) << i;
        EXPECT_EQ(+PrimaryRoute.wp[i].screenY, pixels[i][1]) << i;
        EXPECT_EQ(+PrimaryRoute.wp[i].speed, 101 + i);
        EXPECT_EQ(+PrimaryRoute.wp[i].storeId, 7u);
    }
    EXPECT_EQ(PrimaryRoute.wp[1].text.Str(), "second waypoint");
    // The distance of a leg is kept with the waypoint where the leg begins.
    EXPECT_GT(+PrimaryRoute.wp[0].legDistance, 0.0f);
    EXPECT_TRUE(messages.empty());

    // A route whose great-circle legs give more than 500 waypoints is cut and says so:
    // 300 points, each leg 400 NM on the great circle (two pieces each).
    MarinerObjectHeader h = Header(kObjectRoute, 8, LatAt(100), LonAt(100));
    ASSERT_EQ(store.AddHeader(h), IMarinerStore::AddResult::Added);
    // 299 legs of two pieces each give 598 pieces and 599 waypoints, 99 more than the buffer
    // takes.
    geodesy::LatLon at{10.0, 0.0};
    for (int n = 1; n <= 300; ++n) {
        MarinerObjectPoint p{};
        p.id = 8;
        p.number = static_cast<std::uint16_t>(n);
        p.lat = StoreUnitsFromDegrees(at.lat);
        // At 400 NM a leg the route goes round the earth several times, so the longitude is
        // brought back into its normal range before it is stored.
        p.lon = StoreUnitsFromDegrees(geodesy::NormalizeLon(at.lon));
        p.values[kRouteLegType] = kLegGreatCircle;
        ASSERT_TRUE(store.WritePoint(p));
        // Courses of 100 and 80 degrees in turn lead south and north of east alternately, which
        // keeps the route in low latitudes.
        at = geodesy::GreatCircleDirect(at, n % 2 == 0 ? 80.0 : 100.0, 400.0);
    }
    PrimaryRoute.id = 8;
    PrimaryRoute.count = 0;
    PrimaryRoute.loadPending = 1;
    store.DrawObject(nullptr, kDrawRouteAndLoad, 8);
    EXPECT_EQ(+PrimaryRoute.count, MaxWaypoints);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages.front().find("500"), std::string::npos);
}

TEST_F(MarinerDrawingTest, MarkNamesAreDrawnAsTheUtf8TheStoreKeeps) {
    EnsureTestApplication();  // the labels need fonts
    scene.showSymbols = true;
    const QPoint mark(300, 400);
    // The label area of a mark at `mark` whose name field holds `stored`, as the store's
    // draw pass leaves it (the mark itself lies outside the area).
    std::uint32_t id = 2001;
    // Stores one mark with the given name bytes, draws it and returns its label area. Each call
    // takes a fresh id and first deletes the mark of the call before, so two labels never overlap;
    // on the first call this test has stored nothing to delete.
    const auto labelOf = [&](const std::string& stored) {
        store.DeleteObject(kObjectSymbol, id - 1);
        MarinerObjectHeader h = Header(kObjectSymbol, id, LatAt(mark.y()), LonAt(mark.x()));
        ++id;
        h.count = 10;  // a mark whose label stands to the upper right
        h.colour = 1;
        h.time = 1700000000u;
        // Copied as raw bytes and cut at the field's size: a name that fills the field has no
        // ending zero.
        std::memcpy(h.name, stored.data(), std::min(stored.size(), sizeof h.name));
        // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda returns an
        // image.
        EXPECT_EQ(store.AddHeader(h), IMarinerStore::AddResult::Added);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            store.DrawObjectsOfType(&painter, kDrawFiltered + kObjectSymbol);
        }
        // copy() makes an image of its own, so a label stays as it is when the next call wipes the
        // picture.
        return image.copy(QRect(mark.x() + 9, mark.y() - 40, 600, 34));
    };
    // The columns holding ink, first to last.
    const auto inkWidth = [](const QImage& label) {
        // A column counts from its first pixel that is not white, and gaps between letters are
        // part of the width. A label without ink gives 0, where the plain formula would give 1.
        int first = -1, last = -1;
        for (int x = 0; x < label.width(); ++x)
            for (int y = 0; y < label.height(); ++y)
                if (label.pixel(x, y) != QColor(Qt::white).rgb()) {
                    if (first < 0) first = x;
                    last = x;
                    break;
                }
        return first < 0 ? 0 : last - first + 1;
    };

    // Four letters, as wide as their plain spelling: not the six signs of a Latin-1 reading.
    const QImage buoy = labelOf("B\xC3\xB8ye");
    const QImage plain = labelOf("Boye");
    ASSERT_GT(inkWidth(plain), 0);
    EXPECT_NEAR(inkWidth(buoy), inkWidth(plain), 1);
    EXPECT_NE(buoy, plain) << "the o is drawn with its stroke";
    // A name the field's end cut inside its last character shows the whole characters
    // before it, without a replacement sign.
    EXPECT_EQ(labelOf(std::string(29, 'A') + "\xC3"), labelOf(std::string(29, 'A')));
}

}  // namespace
