// The cursor readouts' values: the longitude label's shift, bearing and distance texts,
// the ETA at the cursor, the calculator's line-of-position values and which origin and
// target are measured.
#include "routes/CursorReadouts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

geodesy::UnitPoint At(double lat, double lon) { return geodesy::ToUnits({lat, lon}); }

TEST(LongitudeLabelShift, MovesOnceEachWayAndNotAtZero) {
    // One object serves all cases because it remembers which side it is on, so their order
    // matters. From east, -100 moves the label by 7; -5000 and exactly 0 then change nothing; 100
    // moves it back by -7. Zero keeps whichever side was last in force.
    LongitudeLabelShift shift;
    struct Case {
        const char* name;
        std::int32_t longitude;  // 1/600000 degree
        int moved;
    } cases[] = {
        {"0 00.010 E", 100, 0}, {"0 00.010 W", -100, 7}, {"further west", -5000, 0}, {"exactly 0", 0, 0},
        {"back east", 100, -7}, {"east again", 200, 0},  {"exactly 0 east", 0, 0},   {"west", -1, 7},
    };
    for (const Case& c : cases) EXPECT_EQ(shift.Update(c.longitude), c.moved) << c.name;
}

TEST(BearingReadout, TextsEtaAndCalculatorValues) {
    // The expected ETA is a clock time in the local zone. Fixing the zone to UTC makes "12:07"
    // hold on any machine, and tzset makes the C library take up the change.
    setenv("TZ", "UTC", 1);
    tzset();
    const geodesy::UnitPoint origin = At(0, 0);
    // The target is placed 1 NM from the origin on bearing 5.3, which gives the expected texts
    // "005.3", "1.00" and "1852".
    const geodesy::UnitPoint target = geodesy::ToUnits(geodesy::RhumbDirect({0, 0}, 5.3, 1.0));
    BearingReadoutInput in;
    in.origin = origin;
    in.target = target;
    in.now = 1780272000 + 12 * 3600;  // 12:00 UTC

    // At 8 kn, 1 NM takes 7.5 minutes, shown as 12:07. With a heading of 10 the relative bearing
    // is 5.3 - 10 = -4.7, wrapped to 355.3. Pick mode 11 sends the range to panel 5, and mode 7
    // sends the reverse bearing, 5.3 + 180 = 185.3, to panel 1. Mode 3, a first point, fills no
    // panel.
    struct Case {
        const char* name;
        bool relative;
        double heading;
        bool metric;
        double sog;
        bool etaPanel;
        int lopMode;
        const char* bearing;
        const char* unit;
        const char* eta;  // null: left as it is
        int panel;
        const char* calculator;
    } cases[] = {
        {"true bearing", false, 0, false, 8, true, 0, "005.3\u00B0", "NM", "12:07", 0, ""},
        {"relative to heading 10", true, 10.0, false, 8, true, 0, "355.3\u00B0", "NM", "12:07", 0, ""},
        {"0.9 kn leaves the ETA", false, 0, false, 0.9, true, 0, "005.3\u00B0", "NM", nullptr, 0, ""},
        {"hidden panel leaves the ETA", false, 0, false, 10, false, 0, "005.3\u00B0", "NM", nullptr, 0, ""},
        {"metres", false, 0, true, 10, false, 0, "005.3\u00B0", "m", nullptr, 0, ""},
        {"range 2 second point", false, 0, false, 0, false, 11, "005.3\u00B0", "NM", nullptr, 5, " 1.0 NM"},
        {"bearing 1 second point", false, 0, false, 0, false, 7, "005.3\u00B0", "NM", nullptr, 1, " 185.3 \u00B0"},
        {"first point of a line", false, 0, false, 0, false, 3, "005.3\u00B0", "NM", nullptr, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        in.relative = c.relative;
        in.headingDeg = c.heading;
        in.metric = c.metric;
        in.sogKn = c.sog;
        in.etaPanelShown = c.etaPanel;
        in.calculatorShown = true;
        in.lopPickMode = c.lopMode;
        const BearingReadout out = ComputeBearingReadout(in);
        EXPECT_EQ(out.bearingText, c.bearing);
        EXPECT_EQ(out.unit, c.unit);
        EXPECT_EQ(out.distanceText, c.metric ? "1852" : "1.00");
        // An ETA without a value means the shown text stays as it is, which differs from showing
        // an empty text.
        EXPECT_EQ(out.etaText.has_value(), c.eta != nullptr);
        if (c.eta != nullptr && out.etaText) {
            EXPECT_EQ(*out.etaText, c.eta);
        }
        EXPECT_EQ(out.calculatorPanel, c.panel);
        EXPECT_EQ(out.calculatorText, c.calculator);
    }
    // The input still holds the last case's values. Mode 11 filled panel 5 while the calculator
    // was shown, so a 0 here comes from hiding it.
    in.calculatorShown = false;
    in.lopPickMode = 11;
    EXPECT_EQ(ComputeBearingReadout(in).calculatorPanel, 0) << "the calculator is hidden";
}

TEST(BearingEnds, OriginAndTargetByTool) {
    // The four points lie on different latitudes, so comparing the latitude alone is enough to
    // tell which one was chosen.
    BearingEndsInput base;
    base.bearingOrigin = At(1, 1);
    base.bearingTarget = At(2, 2);
    base.cursor = At(3, 3);
    base.ownShip = At(4, 4);
    // Drawing usually measures from the last point placed, but a plain line measures from own
    // ship; line type 2, a zone, goes back to the last point. With the bearing tool down, origin
    // and target are settled separately: an offset origin moves the start, while a fixed target or
    // a line of position being picked replaces the cursor as the end.
    struct Case {
        const char* name;
        void (*set)(BearingEndsInput&);
        geodesy::UnitPoint origin, target;
    } cases[] = {
        {"nothing: own ship to cursor", [](BearingEndsInput&) {}, At(4, 4), At(3, 3)},
        {"route drawn: last waypoint placed", [](BearingEndsInput& i) { i.pointsPlaced = 2; }, At(1, 1), At(3, 3)},
        {"plain line drawn: own ship",
         [](BearingEndsInput& i) {
             i.pointsPlaced = 2;
             i.drawingLine = true;
         },
         At(4, 4), At(3, 3)},
        {"zone drawn: last point",
         [](BearingEndsInput& i) {
             i.pointsPlaced = 1;
             i.drawingLine = true;
             i.lineType = 2;
         },
         At(1, 1), At(3, 3)},
        {"symbol moved", [](BearingEndsInput& i) { i.movingSymbol = true; }, At(1, 1), At(3, 3)},
        {"bearing tool from the ship", [](BearingEndsInput& i) { i.bearingToolDown = true; }, At(4, 4), At(3, 3)},
        {"bearing tool, origin and target fixed",
         [](BearingEndsInput& i) {
             i.bearingToolDown = true;
             i.originOffset = true;
             i.targetFixed = true;
         },
         At(1, 1), At(2, 2)},
        {"bearing tool, line of position picked",
         [](BearingEndsInput& i) {
             i.bearingToolDown = true;
             i.lopPickMode = 8;
         },
         At(4, 4), At(2, 2)},
    };
    for (const Case& c : cases) {
        // Each case changes its own copy of the base input, so settings do not leak into the next
        // one.
        BearingEndsInput in = base;
        c.set(in);
        const BearingEnds ends = ChooseBearingEnds(in);
        EXPECT_EQ(ends.origin.lat, c.origin.lat) << c.name;
        EXPECT_EQ(ends.target.lat, c.target.lat) << c.name;
    }
}

}  // namespace
