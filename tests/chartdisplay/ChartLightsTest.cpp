// The chart lights: labels, sectors, picking, the visibility circle, the flash phases and
// their drawing, and the banner blink of the 200 ms tick.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "FakeChartView.h"
#include "TestApp.h"
#include "chartdisplay/ChartLights.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/OverlayColors.h"

namespace {

// Fills only the four fields a label is built from. A group or period of 255 means that none is
// given.
ChartLight Light(std::uint8_t character, std::uint8_t group, std::uint8_t colour, std::uint8_t period) {
    ChartLight l;
    l.character = character;
    l.group = group;
    l.colour = colour;
    l.period = period;
    return l;
}

// Derives the position from the pixel at 1000 units per pixel, so a test can tell the lights apart
// by longitude: x 300 gives 300000. A lon or lat of 0 selects this default, so an explicit 0 is
// replaced too.
ChartLight At(int x, int y, std::int32_t lon = 0, std::int32_t lat = 0) {
    ChartLight l;
    l.pixel = {x, y};
    l.position = {lon == 0 ? x * 1000 : lon, lat == 0 ? y * 1000 : lat};
    return l;
}

TEST(ChartLightsTest, LabelsAbbreviateCharacterGroupColourAndPeriod) {
    const struct Case {
        const char* name;
        ChartLight light;
        const char* label;
    } cases[] = {
        {"flashing group red", Light(2, 3, 1, 10), "Fl(3) R 10s"},
        {"morse with period", Light(12, 255, 0, 8), "Mo(A)8s"},
        {"morse without period", Light(12, 255, 0, 255), "Mo(U)"},
        {"no group or colour from code 25", Light(25, 6, 4, 10), "Q(6)10s"},
        {"group of one is not written", Light(2, 1, 4, 5), "Fl W 5s"},
        {"green isophase", Light(7, 255, 3, 4), "Iso G 4s"},
        {"unknown code keeps colour and period", Light(14, 2, 1, 6), "(2) R 6s"},
        {"nothing known", Light(255, 255, 0, 255), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(LightLabelText(c.light), c.label) << c.name;

    // The label gives the period as charted, not the whole seconds the flashing uses.
    for (const auto& [tenths, label] : {std::pair{25, "Fl R 2.5s"}, {100, "Fl R 10s"}, {5, "Fl R 0.5s"}}) {
        // The whole seconds lose the fraction: 25 tenths become 2 and 5 tenths become 0. A label
        // made from them would read 2s, so the expected 2.5s shows that a given periodTenths takes
        // precedence.
        ChartLight l = Light(2, 255, 1, static_cast<std::uint8_t>(tenths / 10));
        l.periodTenths = static_cast<std::uint16_t>(tenths);
        EXPECT_EQ(LightLabelText(l), label) << tenths;
    }
}

// Bearings are in tenths of a degree. With the start inside and the end outside, two adjoining
// sectors never both hold their common limit. A start greater than the end means that the sector
// runs through north: 3500 to 100 holds 3550, 0 and 50.
TEST(ChartLightsTest, SectorsHoldTheirStartNotTheirEnd) {
    const struct Case {
        std::int32_t start, end, bearing;
        bool inside;
    } cases[] = {
        {3500, 100, 3550, true}, {3500, 100, 50, true},    {3500, 100, 0, true},  {3500, 100, 3500, true},
        {3500, 100, 100, false}, {3500, 100, 3499, false}, {100, 200, 100, true}, {100, 200, 200, false},
        {100, 200, 150, true},   {100, 200, 3550, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SectorHoldsBearing(c.start, c.end, c.bearing), c.inside)
            << c.start << "-" << c.end << " at " << c.bearing;
}

// The width is taken clockwise from start to end: 100 to 300 is 200 tenths and narrow, 100 to 301
// is not. The sector 300 to 100 passes north and is 3600 - 200 = 3400 wide, just narrow again.
// Equal limits do not count as narrow, although their difference is 0.
TEST(ChartLightsTest, NarrowSectorsAreAtMostTwentyDegreesOrAtLeast340) {
    const struct Case {
        std::int32_t start, end;
        bool narrow;
    } cases[] = {
        {100, 300, true}, {100, 301, false}, {0, 3400, true}, {0, 3399, false}, {500, 500, false}, {300, 100, true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsNarrowSector(c.start, c.end), c.narrow) << c.start << "-" << c.end;
}

// Screen y grows downwards, so the point at y 50 is above the light and has bearing 0. The
// rotation is given in degrees and the result in tenths, brought back into one turn: -10 degrees
// gives -100 + 3600 = 3500.
TEST(ChartLightsTest, ScreenBearingRunsClockwiseFromTheTopPlusTheRotation) {
    const IntPoint light{100, 100};
    EXPECT_EQ(ScreenBearingTenths(light, {100, 50}, 0.0), 0);
    EXPECT_EQ(ScreenBearingTenths(light, {150, 100}, 0.0), 900);
    EXPECT_EQ(ScreenBearingTenths(light, {100, 150}, 0.0), 1800);
    EXPECT_EQ(ScreenBearingTenths(light, {50, 100}, 0.0), 2700);
    EXPECT_EQ(ScreenBearingTenths(light, {100, 50}, 10.0), 100);
    EXPECT_EQ(ScreenBearingTenths(light, {100, 50}, -10.0), 3500);
}

TEST(ChartLightsTest, VisibilityRadiusIsTheGeographicRangeInPixels) {
    // Eye 9 m, light 16 m: 2.08 x (3 + 4) = 14.56 NM.
    EXPECT_EQ(VisibilityRadiusPixels(1.0, 9.0, 16.0), 14);
    EXPECT_EQ(VisibilityRadiusPixels(100.0, 9.0, 16.0), 1456);
    // Bad heights count as sea level rather than giving a broken circle.
    EXPECT_EQ(VisibilityRadiusPixels(100.0, -4.0, 16.0), 832);
}

class ChartLightsPickTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDisplayGlobals();
        std::vector<ChartLight> lights;
        for (int k = 0; k < 5; ++k) lights.push_back(At(100 + 100 * k, 100));
        lights.push_back(At(100, 100));  // a second sector of the first light
        lights.back().colour = 1;
        lights.push_back(At(600, 300));  // a far light for a sixth pick
        lights.push_back(At(800, 300));
        lights.push_back(At(800, 400));
        lights.push_back(At(800, 500));
        lights[0].height = 160;
        lights.push_back(At(700, 300));
        ChartLights_.SetLights(lights, {}, {});
    }
    // Positions of the active selections, oldest first.
    std::vector<std::int32_t> Active() const {
        // Selections fill the slots from the end, so the newest is in slot 2 and free slots come
        // first; reading in index order gives the oldest first.
        std::vector<std::int32_t> lon;
        for (const LightSelection& s : ChartLights_.LightSelections)
            if (s.active) lon.push_back(s.position.lon);
        return lon;
    }
    ChartLights ChartLights_;
};

// The limit holds for each axis alone and not for the straight distance: (119, 119) is 19 px off
// both ways, about 27 px away, and still picks the light. A difference of exactly 20 px in one
// axis is already too far.
TEST_F(ChartLightsPickTest, AClickPicksALightCloserThanTwentyPixels) {
    EXPECT_TRUE(ChartLights_.SelectLightAt(0, 119, 119, 10, false));
    EXPECT_TRUE(OverlayRedrawPending);
    ChartLights_.ClearSelections();
    EXPECT_FALSE(ChartLights_.SelectLightAt(0, 120, 119, 10, false));
    EXPECT_FALSE(ChartLights_.SelectLightAt(0, 119, 80, 10, false));
    EXPECT_TRUE(ChartLights_.SelectLightAt(0, 81, 81, 10, false));
    // Not at the coarse levels, nor while the bearing tool is down.
    ChartLights_.ClearSelections();
    EXPECT_FALSE(ChartLights_.SelectLightAt(0, 100, 100, 13, false));
    EXPECT_FALSE(ChartLights_.SelectLightAt(0, 100, 100, 10, true));
    EXPECT_TRUE(Active().empty());
}

TEST_F(ChartLightsPickTest, AFourthPickDropsTheOldestAndTheSameButtonReleases) {
    for (int x : {100, 200, 300}) ASSERT_TRUE(ChartLights_.SelectLightAt(0, x, 100, 10, false));
    EXPECT_EQ(Active(), (std::vector<std::int32_t>{100000, 200000, 300000}));
    ASSERT_TRUE(ChartLights_.SelectLightAt(0, 400, 100, 10, false));
    EXPECT_EQ(Active(), (std::vector<std::int32_t>{200000, 300000, 400000}));
    // The middle one released: the older one moves up.
    ASSERT_TRUE(ChartLights_.SelectLightAt(0, 300, 100, 10, false));
    // Slots 0 to 2 held 200, 300 and 400; with 300 gone, 200 moves from slot 0 to slot 1 and 400
    // keeps slot 2, the slot read below.
    EXPECT_EQ(Active(), (std::vector<std::int32_t>{200000, 400000}));
    // The other button switches a selection to all sectors without releasing it.
    ASSERT_TRUE(ChartLights_.SelectLightAt(1, 400, 100, 10, false));
    EXPECT_EQ(Active(), (std::vector<std::int32_t>{200000, 400000}));
    EXPECT_EQ(ChartLights_.LightSelections[2].button, 1);
    // The selection now carries button 1, so this second press counts as the same button and
    // releases it.
    ASSERT_TRUE(ChartLights_.SelectLightAt(1, 400, 100, 10, false));
    EXPECT_EQ(Active(), (std::vector<std::int32_t>{200000}));
}

TEST_F(ChartLightsPickTest, ASelectionCopiesTheLightsSectorsFromTheValidRecordsOnly) {
    ASSERT_TRUE(ChartLights_.SelectLightAt(0, 100, 100, 10, false));
    const LightSelection& s = ChartLights_.LightSelections[2];
    EXPECT_EQ(s.height, 160);
    int inUse = 0;
    // In a selection's copies lit marks the entries in use, so the sum is the number of sectors
    // copied.
    for (const ChartLight& c : s.sectors) inUse += c.lit;
    EXPECT_EQ(inUse, 2) << "both sectors at the light's pixel";

    // Records beyond LightCount are left from an earlier, larger set: never copied.
    ChartLights_.ClearSelections();
    // Lowering the count by hand leaves the other records in the array, among them the second
    // sector and the light at 200; both must be ignored from here on.
    ChartLights_.LightCount = 1;
    ASSERT_TRUE(ChartLights_.SelectLightAt(0, 100, 100, 10, false));
    inUse = 0;
    for (const ChartLight& c : ChartLights_.LightSelections[2].sectors) inUse += c.lit;
    EXPECT_EQ(inUse, 1);
    // Nor picked.
    EXPECT_FALSE(ChartLights_.SelectLightAt(0, 200, 100, 10, false));
}

TEST(ChartLightsPhaseTest, CountersWrapAtTheirCycleAndPatternsNeedTheMask) {
    LightPhaseCounters phases;
    for (int t = 0; t < 10; ++t) phases.Advance();
    EXPECT_EQ(phases.phase[0], 0) << "class 0 has 10 phases";
    EXPECT_EQ(phases.phase[8], 10);
    for (int t = 0; t < 65; ++t) phases.Advance();
    EXPECT_EQ(phases.phase[8], 0) << "class 8 has 75 phases";

    ChartLight l;
    l.rhythmClass = 0;
    l.mask = 0x08;
    // Mask 0x08 is dark at phase 0 and lit at phase 1, while 0x04 is dark at phase 1: the phase
    // selects which bit of the mask is tested.
    phases.phase[0] = 0;
    EXPECT_FALSE(phases.PatternLit(l));
    phases.phase[0] = 1;
    EXPECT_TRUE(phases.PatternLit(l));
    l.mask = 0x04;
    EXPECT_FALSE(phases.PatternLit(l));
    l.rhythmClass = 9;
    l.mask = 0xFF;
    EXPECT_FALSE(phases.PatternLit(l)) << "class 9 never flashes";
}

// Keeps two pictures that start out equal: chart is the plain background and frame is what gets
// drawn on. A flash that goes dark is erased from chart, so a test finds drawn pixels by their
// colour in frame and erased ones by the grey (200, 200, 200).
class ChartLightsDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        ResetDisplayGlobals();
        SetInitialOverlayColours();
        OverlayColors[30] = RgbToTColor(255, 255, 0);
        OverlayColors[31] = RgbToTColor(255, 0, 0);
        chart = QImage(800, 600, QImage::Format_ARGB32_Premultiplied);
        chart.fill(QColor(200, 200, 200));
        frame = chart.copy();
        lights.view = &view;
        lights.clientRect = QRect(0, 0, 800, 600);
        lights.testPoint = {400, 300};
    }
    QRgb FramePixel(const IntPoint& p, int dx = 0, int dy = 0) const { return frame.pixel(p.x + dx, p.y + dy); }
    QRegion Animate() {
        QPainter painter(&frame);
        return lights.AnimateFlashingLights(painter, chart);
    }

    FakeChartView view;
    ChartLights lights;
    QImage chart, frame;
};

// The flashing layer is left off, so the phases play no part and a light with an animated class is
// lit whatever its pattern. The sector light has the same class, but stays dark because the
// observer is outside its sector.
TEST_F(ChartLightsDrawTest, WithoutFlashingEveryAnimatedAllRoundLightShowsSteadilyLit) {
    ChartLight allRound = At(100, 100);
    allRound.rhythmClass = 3;
    allRound.mask = 0x01;
    allRound.colour = 4;
    ChartLight notAnimated = At(300, 100);
    notAnimated.rhythmClass = 9;
    ChartLight sector = At(500, 100);
    sector.rhythmClass = 3;
    sector.sectorStart = 100;
    sector.sectorEnd = 200;  // the observer is not inside
    lights.SetLights({allRound, notAnimated, sector}, {}, {});
    lights.layers.sectors = true;

    const QRegion changed = Animate();
    EXPECT_TRUE(lights.FLightFlashDrawn);
    EXPECT_EQ(lights.FLights[0].lit, 1);
    EXPECT_EQ(lights.FLights[1].lit, 0);
    EXPECT_EQ(lights.FLights[2].lit, 0);
    // The ring in white's colour around the light, nothing at the others.
    EXPECT_EQ(QColor(FramePixel(allRound.pixel, 4, 0)), QColor(255, 255, 0));
    EXPECT_EQ(QColor(FramePixel(notAnimated.pixel, 4, 0)), QColor(200, 200, 200));
    EXPECT_EQ(QColor(FramePixel(sector.pixel, 4, 0)), QColor(200, 200, 200));
    // From 93 to 107 across and 92 to 106 down: 7 px to either side of the light at (100, 100), 8
    // px above and 6 px below.
    EXPECT_EQ(changed.boundingRect(), QRect(93, 92, 15, 15));
}

TEST_F(ChartLightsDrawTest, AFlashingLightFollowsItsPatternAndDarkRestoresTheChart) {
    ChartLight l = At(100, 100);
    l.rhythmClass = 0;
    l.mask = 0x08;  // class 0: lit at phase 1 only among the first three
    l.colour = 1;
    lights.SetLights({l}, {}, {});
    lights.layers.flashing = true;
    lights.Phases.phase[0] = 0;
    EXPECT_TRUE(Animate().isEmpty());
    lights.Phases.phase[0] = 1;
    EXPECT_FALSE(Animate().isEmpty());
    EXPECT_EQ(QColor(FramePixel(l.pixel, 4, 0)), QColor(255, 0, 0));
    lights.Phases.phase[0] = 2;
    // Going dark is a change as well, so the rectangle put back from the chart is reported just
    // like the one drawn.
    EXPECT_EQ(Animate().boundingRect(), QRect(93, 92, 15, 15));
    EXPECT_EQ(lights.FLights[0].lit, 0);
    for (int dy = -8; dy <= 6; ++dy)
        for (int dx = -7; dx <= 7; ++dx) ASSERT_EQ(QColor(FramePixel(l.pixel, dx, dy)), QColor(200, 200, 200));
}

TEST_F(ChartLightsDrawTest, ALightOutsideTheClientRectangleIsNotDrawn) {
    ChartLight l = At(900, 100);
    lights.SetLights({l}, {}, {});
    QPainter painter(&frame);
    EXPECT_TRUE(lights.DrawLightFlash(painter, chart, true, lights.clientRect, 0).isNull());
    EXPECT_EQ(lights.FLights[0].lit, 0);
    EXPECT_TRUE(lights.DrawLightFlash(painter, chart, true, lights.clientRect, 7).isNull()) << "no such light";
}

// The returned value and the field are separate: observerInSector is updated even for a wide
// sector or with the sector item off, but those cases return false, as nothing drawn changes.
TEST_F(ChartLightsDrawTest, TheObserverEnteringANarrowWhiteSectorAsksForARedraw) {
    // The light at pixel (400, 100); the observer straight below it (bearing 180 from
    // the light on an unrotated chart).
    ChartLight narrow = At(400, 100);
    narrow.colour = 4;
    narrow.sectorStart = 1700;
    narrow.sectorEnd = 1900;
    ChartLight wide = narrow;
    wide.sectorStart = 1000;
    wide.sectorEnd = 2000;
    ChartLight allRound = At(400, 100);
    // Starts at 1 so that the 0 expected below proves that the update cleared it.
    allRound.observerInSector = 1;
    lights.layers.sectors = true;
    lights.observer = {0, -100000};  // pixel (400, 400) in the fake view

    lights.SetLights({wide, allRound}, {}, {});
    EXPECT_FALSE(lights.UpdateLightSectorVisibility()) << "a wide sector is not drawn";
    EXPECT_EQ(lights.FLights[0].observerInSector, 1);
    EXPECT_EQ(lights.FLights[1].observerInSector, 0) << "no sector: never inside";

    lights.SetLights({narrow}, {}, {});
    EXPECT_TRUE(lights.UpdateLightSectorVisibility());
    EXPECT_EQ(lights.FLights[0].observerInSector, 1);
    EXPECT_FALSE(lights.UpdateLightSectorVisibility()) << "no change, no redraw";
    // Out of the sector again: redraw, and the light is no longer lit.
    lights.FLights[0].lit = 1;
    // The bearing becomes 1800 + 300 = 2100, past the sector's end at 1900.
    lights.chartRotation = 30.0f;
    EXPECT_TRUE(lights.UpdateLightSectorVisibility());
    EXPECT_EQ(lights.FLights[0].observerInSector, 0);
    EXPECT_EQ(lights.FLights[0].lit, 0);
    // Without the sector item nothing is redrawn.
    lights.chartRotation = 0.0f;
    lights.layers.sectors = false;
    EXPECT_FALSE(lights.UpdateLightSectorVisibility());
    EXPECT_EQ(lights.FLights[0].observerInSector, 1);
}

TEST_F(ChartLightsDrawTest, LabelsAreDrawnBesideTheLight) {
    ChartLight l = Light(2, 3, 1, 10);
    l.pixel = {200, 200};
    l.position = {5, 5};
    lights.SetLights({l}, {"<b>Point</b>"}, {{5, 5}});
    {
        // The inner scope ends the painter before frame is compared with chart.
        QPainter painter(&frame);
        EXPECT_GT(lights.DrawLightLabel(painter, 0, false), 0);
    }
    EXPECT_NE(frame, chart) << "the label was drawn";
    // Hover labels only with the labels item; the name counts when it is wider.
    QPainter painter(&frame);
    EXPECT_EQ(lights.DrawLightLabel(painter, 0, true), 0);
    lights.layers.labels = true;
    EXPECT_GT(lights.DrawLightLabel(painter, 0, true), 0);
    EXPECT_EQ(lights.DrawLightLabel(painter, 3, true), 0) << "no such light";
}

TEST_F(ChartLightsDrawTest, SelectedLightsShowSectorsAndTheirVisibilityCircle) {
    ChartLight white = At(400, 300);
    white.colour = 4;
    white.sectorStart = 900;
    white.sectorEnd = 1800;
    white.range = 100;
    // In tenths of a metre: 16 m, which with the eye at 9 m gives the 14.56 NM of the circle
    // below.
    white.height = 160;
    view.centre = {400000, 300000};
    lights.SetLights({white}, {}, {});
    lights.pixelsPerMile = 10.0;
    lights.eyeHeightM = 9.0;
    ASSERT_TRUE(lights.SelectLightAt(0, 400, 300, 10, false));
    {
        QPainter painter(&frame);
        lights.DrawSelectedLightSectors(painter);
        // The circles are dashed, so this checks that the caller's pen is back to a solid line.
        EXPECT_EQ(painter.pen().style(), Qt::SolidLine);
    }
    // The circle of 145 px (14.56 NM at 10 px/NM) in colour 30, the black one 2 px out
    // (both dashed): looked for across the top of the circles.
    bool circle = false, outer = false;
    // A dashed circle has gaps, so one pixel could miss it. The scan covers 41 columns at the top,
    // where the circle is almost flat, and one row either way: rows 154 to 156 and 152 to 154.
    for (int x = 380; x <= 420; ++x)
        for (int dy = -1; dy <= 1; ++dy) {
            circle = circle || QColor(frame.pixel(x, 300 - 145 + dy)) == QColor(255, 255, 0);
            outer = outer || QColor(frame.pixel(x, 300 - 147 + dy)) == QColor(Qt::black);
        }
    // The white sector's limits run east and south of the light.
    EXPECT_EQ(QColor(frame.pixel(400, 320)), QColor(Qt::black));
    EXPECT_TRUE(circle);
    EXPECT_TRUE(outer);
}

// A letter stands for a tick that sets a colour and a dot for one that keeps it. The cycle is 12
// ticks: black at tick 0, the alarm colour at tick 5, black again at tick 12. So 25 ticks just
// reach the third cycle. Sound request 0 comes with black and 1 with the alarm colour.
TEST(BannerBlinkTest, BlackForFiveTicksAndTheAlarmColourForSeven) {
    BannerBlink blink;
    std::string shown;
    std::vector<int> sound;
    for (int t = 0; t < 25; ++t) {
        const BannerBlink::Step s = blink.Tick(true, false, true);
        shown += s.colour == BannerBlink::Colour::Black ? 'B' : s.colour == BannerBlink::Colour::Alarm ? 'A' : '.';
        if (s.soundRequest >= 0) sound.push_back(s.soundRequest);
    }
    EXPECT_EQ(shown, "B....A......B....A......B");
    EXPECT_EQ(sound, (std::vector<int>{0, 1, 0, 1, 0}));

    // Acknowledged after the black phase began: the cycle runs out without the colour.
    BannerBlink acked;
    // Starts the cycle with its black tick; 11 of the 12 ticks remain, so the 14 below are enough
    // for the counter to run out and return to -1.
    acked.Tick(true, false, false);
    shown.clear();
    for (int t = 0; t < 14; ++t)
        shown += acked.Tick(false, true, false).colour == BannerBlink::Colour::Keep ? '.' : 'x';
    EXPECT_EQ(shown, "..............");
    EXPECT_EQ(acked.counter, -1);
    // No sound without the sound condition.
    BannerBlink silent;
    EXPECT_EQ(silent.Tick(true, false, false).soundRequest, -1);
    // The no-alarm flag keeps the banner still.
    BannerBlink idle;
    EXPECT_EQ(idle.Tick(true, true, true).colour, BannerBlink::Colour::Keep);
    // -1 is the resting value: with the flag set the cycle was not even started.
    EXPECT_EQ(idle.counter, -1);
}

}  // namespace
