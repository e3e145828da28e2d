// The route table's computations on small routes: rates of turn, great-circle legs
// against GeographicLib, ETAs with stops, the zone and the monitor's distance to go, the
// rows and caption; and the route timing of the weather panel.
#include "routes/RouteCalculation.h"

#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/Rhumb.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "chartdisplay/ChartToolState.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/SettingsRecord.h"
#include "frame/core/TextFormat.h"

namespace {

// GeographicLib returns metres, and the route holds nautical miles.
constexpr double kNm = 1852.0;

// 2026-06-01 00:00:00 UTC.
constexpr std::time_t kMidnight = 1780272000;

geodesy::UnitPoint At(double lat, double lon) { return geodesy::ToUnits({lat, lon}); }

// Rhumb-line point `nm` NM from (lat, lon) on `course`.
geodesy::UnitPoint Along(double lat, double lon, double course, double nm) {
    // Points are placed along rhumb lines, so a default leg between two of them measures the given
    // miles.
    return geodesy::ToUnits(geodesy::RhumbDirect({lat, lon}, course, nm));
}

namespace routes_test {
// snprintf cuts a text that is too long for the buffer, so an absurdly large value cannot overrun
// it.
std::string Fixed1(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}
}  // namespace routes_test

// Works from engine units, so it measures between the positions as stored, including their
// rounding.
double DistanceNm(const geodesy::UnitPoint& a, const geodesy::UnitPoint& b) {
    return geodesy::RhumbInverse(geodesy::FromUnits(a), geodesy::FromUnits(b)).distanceNm;
}

// Stands in for the panel: its answers come from public fields a test can set, and its actions are
// counted. SetGraphSource keeps the value, so the calculation later sees which route the graph
// already shows.
class FakeWeatherPanel : public IRouteWeatherPanel {
public:
    bool IsShown() const override { return shown; }
    bool MeteogramMode() const override { return meteogram; }
    double PanelDateTime() const override { return time; }
    void UpdateRouteTimes() override { ++routeTimes; }
    void RefreshRouteAlarms() override { ++alarms; }
    int GraphSource() const override { return source; }
    void SetGraphSource(int item) override { source = item; }
    void RebuildGraph() override { ++rebuilds; }

    bool shown = true, meteogram = true;
    double time = 0.0;
    int routeTimes = 0, alarms = 0, source = 0, rebuilds = 0;
};

// Runs RouteCalculation without an application around it. The hooks read fixture members at the
// time of the call, so a test changes the clock, the monitoring state or the distance to go by
// assigning a member. gtest builds a new fixture for every test, but the routes and settings are
// global and are therefore reset in SetUp and TearDown.
class RouteCalculationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Local time is made equal to UTC so that the expected clock texts do not depend on the
        // machine. tzset is needed for the C library to take up the changed variable.
        setenv("TZ", "UTC", 1);
        tzset();
        Clear(PrimaryRoute);
        Clear(SecondaryRoute);
        CurrentRoute = &PrimaryRoute;
        ActiveWaypoint = 0;
        // The two settings are separate: wp_t_eta shifts the displayed ETAs by hours, while
        // time_zone shifts the departures used by the route timing.
        SettingsRecord.wp_t_eta = 0;
        SettingsRecord.time_zone = 0;
        now = kMidnight + 10 * 3600;  // 10:00 UTC
        calc.clock = [this] { return now; };
        calc.routeMonitored = [this] { return monitored; };
        calc.distanceToGo = [this] { return togo; };
        calc.composeFrame = [this] { ++frames; };
        calc.showTurnWarning = [this] { ++turnWarnings; };
        // The progress marks are global too, and a mark left valid by an earlier test would hide
        // one that was not computed.
        RouteProgressValid[0] = RouteProgressValid[1] = false;
    }
    // gtest runs this even after a failed ASSERT, so a broken test does not leave its route
    // behind.
    void TearDown() override {
        Clear(PrimaryRoute);
        Clear(SecondaryRoute);
        CurrentRoute = &PrimaryRoute;
        ActiveWaypoint = 0;
        SettingsRecord.wp_t_eta = 0;
    }
    // Resets all waypoints, not just those in use, so that stops, bits and texts beyond the new
    // count cannot come back with a longer route.
    static void Clear(R_typ& route) {
        for (WP_typ& wp : route.wp) wp = WP_typ{};
        route.id = 0;
        route.name[0] = route.secondName[0] = 0;
        route.count = 0;
        route.mode = 0;
        route.extraCount = 0;
        route.startPointInserted = 0;
        // Speeds are tenths of a knot, lanes and radii hundredths of a mile: 10.0 kn, 0.10 NM and
        // 0.20 NM.
        route.defaultSpeed = 100;
        route.defaultLane = 10;
        route.defaultTurnRadius = 20;
    }
    // A complete stored route through the given points.
    static void MakeRoute(R_typ& route, std::initializer_list<geodesy::UnitPoint> points) {
        // Everything not given by the points falls back to the defaults, so tests set speeds,
        // stops and leg types after this call. An empty list leaves a route with count 0.
        Clear(route);
        int i = 0;
        for (const geodesy::UnitPoint& p : points) {
            route.wp[i].lon = p.lon;
            route.wp[i].lat = p.lat;
            ++i;
        }
        route.count = i;
        // Both a nonzero id and a nonzero mode are needed, as RecalculateRoute refuses a route
        // that lacks either.
        route.id = 17;
        route.mode = 1;
    }
    // Gives the date and time as a number of days, so differences are compared in fractions such
    // as 1.5 / 86400 for a second and a half.
    static double Time(int hour, int minute) {
        return RouteCalculation::LocalDateTime(kMidnight + hour * 3600 + minute * 60);
    }
    // Row 0 is the header, so row n belongs to wp[n - 1]. at() throws on a missing row or column
    // where plain indexing would read past the end.
    std::string Cell(int row, int column) const {
        return calc.Rows().at(static_cast<std::size_t>(row)).cells.at(static_cast<std::size_t>(column));
    }

    RouteCalculation calc;
    std::time_t now = 0;
    bool monitored = false;
    double togo = 0.0;
    int frames = 0, turnWarnings = 0;
};

TEST_F(RouteCalculationTest, RateOfTurnIsStoredInTenthsAndShownRounded) {
    struct Case {
        const char* name;
        std::uint16_t speed, radius;
        std::int16_t defaultRadius;
        // The stored value is tenths of a degree a minute with the rest cut off. At 10 kn and 0.2
        // NM the ship turns 50 radians an hour, which is 47.746 degrees a minute: stored as 477,
        // shown as 48. At 0.5 NM it is 19.099, stored as 190.
        std::int32_t stored;
        const char* shown;
    } cases[] = {
        {"10 kn, 0.2 NM", 100, 20, 20, 477, "48\u00B0/min"},
        {"default radius 0.5 NM", 100, 0, 50, 190, "19\u00B0/min"},
        {"no radius at all", 100, 0, 0, 10000, "---"},
        {"a rate of 1000 degrees a minute is no rate", 1000, 1, 20, 95492, "---"},
    };
    // Radius 0 at the waypoint selects the route's default. With no default either, 10000 is
    // stored, which is 1000.0 degrees a minute, and the table shows dashes from that rate on.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeRoute(PrimaryRoute, {At(10, 0), Along(10, 0, 90, 5), Along(10, 0, 80, 10)});
        PrimaryRoute.defaultTurnRadius = c.defaultRadius;
        PrimaryRoute.wp[1].speed = c.speed;
        PrimaryRoute.wp[1].turnRadius = c.radius;
        ASSERT_TRUE(calc.RecalculateRoute(true));
        EXPECT_EQ(+PrimaryRoute.wp[1].rateOfTurn, c.stored);
        // The turn is at wp[1], the second waypoint, and so in row 2.
        EXPECT_EQ(Cell(2, kColRateOfTurn), c.shown);
        EXPECT_EQ(Cell(1, kColRateOfTurn), "---") << "no turn at the start";
    }
}

// Leg type 1 is measured against an independent library, once where great circle and rhumb line
// coincide and once where they differ clearly. The second case would fail if the rhumb values were
// used by mistake.
TEST_F(RouteCalculationTest, GreatCircleLegsAgreeWithGeographicLib) {
    const GeographicLib::Geodesic& geodesic = GeographicLib::Geodesic::WGS84();
    const GeographicLib::Rhumb& rhumb = GeographicLib::Rhumb::WGS84();
    struct Case {
        const char* name;
        double lat1, lon1, lat2, lon2;
        bool shorterThanRhumb;
    } cases[] = {
        {"on a meridian", 10.0, 5.0, 40.0, 5.0, false},
        {"across the Atlantic", 40.5, -73.8, 50.0, -5.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeRoute(PrimaryRoute, {At(c.lat1, c.lon1), At(c.lat2, c.lon2)});
        PrimaryRoute.wp[0].legType = 1;
        ASSERT_TRUE(calc.RecalculateRoute(true));
        // The peer measures between the positions the route holds.
        const geodesy::LatLon a = geodesy::FromUnits({PrimaryRoute.wp[0].lon, PrimaryRoute.wp[0].lat});
        const geodesy::LatLon b = geodesy::FromUnits({PrimaryRoute.wp[1].lon, PrimaryRoute.wp[1].lat});
        double s12 = 0, azi1 = 0, azi2 = 0, rhumbS = 0, rhumbAzi = 0;
        geodesic.Inverse(a.lat, a.lon, b.lat, b.lon, s12, azi1, azi2);
        rhumb.Inverse(a.lat, a.lon, b.lat, b.lon, rhumbS, rhumbAzi);
        // GeographicLib gives azimuths from -180 to 180, the route stores courses from 0 to 360.
        if (azi1 < 0) azi1 += 360.0;
        EXPECT_NEAR(PrimaryRoute.wp[0].legDistance, s12 / kNm, 1e-3);
        EXPECT_NEAR(PrimaryRoute.wp[0].legCourse, azi1, 1e-4);
        if (c.shorterThanRhumb) {
            // The margin of 50 NM is far beyond rounding, so only a true great-circle distance
            // passes.
            EXPECT_LT(+PrimaryRoute.wp[0].legDistance, rhumbS / kNm - 50.0);
            EXPECT_GT(std::fabs(PrimaryRoute.wp[0].legCourse - rhumbAzi), 10.0) << "the initial course, not the rhumb";
        } else {
            EXPECT_NEAR(PrimaryRoute.wp[0].legDistance, rhumbS / kNm, 1e-3);
        }
        EXPECT_EQ(+PrimaryRoute.wp[0].legType, 1);
        EXPECT_EQ(calc.Rows()[1].code, 2) << "great circle in a complete route";

        // A waypoint moved while editing measures its leg the same way.
        PrimaryRoute.mode = 3;
        PrimaryRoute.wp[0].legDistance = 0;
        calc.RecalculateLeg(0);
        EXPECT_NEAR(PrimaryRoute.wp[0].legDistance, s12 / kNm, 1e-3);
        // Leg 1 would start at the last of the two waypoints and has no end, so its row must show
        // dashes instead of a stale or made-up distance.
        calc.RecalculateLeg(1);
        EXPECT_EQ(Cell(2, kColDistance), "---") << "the last waypoint of a route being edited";
    }
}

TEST_F(RouteCalculationTest, EtasIncludeStopsZoneAndTheMonitorsDistanceToGo) {
    // Four waypoints with 10 NM legs; 30 min stops at waypoints 2 and 3.
    MakeRoute(PrimaryRoute, {At(0, 0), Along(0, 0, 0, 10), Along(0, 0, 0, 20), Along(0, 0, 0, 30)});
    PrimaryRoute.wp[1].stopTime = 30;
    PrimaryRoute.wp[2].stopTime = 30;
    now = kMidnight + 12 * 3600;
    ASSERT_TRUE(calc.RecalculateRoute(true));
    double legs = 0;
    for (int i = 0; i < 3; ++i) legs += PrimaryRoute.wp[i].legDistance;
    EXPECT_NEAR(legs, 30.0, 0.01);
    // Offsets are seconds from the start of the calculation: 30 NM at 10 kn is 10800 s, and the
    // two stops add 3600 s. The stop at a waypoint counts for the waypoints after it.
    EXPECT_NEAR(PrimaryRoute.wp[3].etaOffset, legs / 10.0 * 3600 + 3600, 1.5) << "both stops in the ETA of 4";
    // The total is in hours, here 3 hours under way plus 1 hour of stops.
    EXPECT_NEAR(calc.totalTime, legs / 10.0 + 1.0, 1e-3) << "every stop in the total";
    EXPECT_NEAR(calc.totalDistance, legs, 1e-3);
    // Without monitoring the first row shows the present time, as day of the month, hour and
    // minute.
    EXPECT_EQ(Cell(1, kColEta), "01.  12:00");
    EXPECT_EQ(Cell(2, kColStop), "30 min");
    EXPECT_EQ(Cell(1, kColStop), "---");
    // The loop relies on the leg columns from distance to rate of turn being numbered without a
    // gap.
    for (int c = kColDistance; c <= kColRateOfTurn; ++c) EXPECT_EQ(Cell(4, c), "---") << "the last row has no leg";

    struct Case {
        const char* name;
        int zone;
        bool monitored;
        int active;
        double togo;
        const char* row1;
        const char* row3;
    } cases[] = {
        {"zone +2 shows 12:00 UTC as 10:00", 2, false, 0, 0, "01.  10:00", nullptr},
        {"zone -3", -3, false, 0, 0, "01.  15:00", nullptr},
        {"active waypoint 3 from 5 NM to go", 0, true, 2, 5.0, "---", "01.  12:30"},
    };
    // The zone is subtracted, so +2 turns 12:00 into 10:00 and -3 turns it into 15:00. In the
    // monitored case 5 NM at 10 kn take 30 minutes, so row 3 shows 12:30 with an offset of 1800 s,
    // and the rows already passed show dashes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsRecord.wp_t_eta = static_cast<std::int8_t>(c.zone);
        monitored = c.monitored;
        ActiveWaypoint = c.active;
        togo = c.togo;
        ASSERT_TRUE(calc.RecalculateRoute(true));
        EXPECT_EQ(Cell(1, kColEta), c.row1);
        // Only the monitored case names a third row. The zone cases leave it null and skip the
        // offset check.
        if (c.row3 != nullptr) {
            EXPECT_EQ(Cell(3, kColEta), c.row3);
            EXPECT_EQ(+PrimaryRoute.wp[2].etaOffset, 1800);
        }
    }
}

TEST_F(RouteCalculationTest, RequiredArrivalCountsTheEarlierRowsBack) {
    // Legs of 10.25 NM at 10 kn: 61.5 min each.
    MakeRoute(PrimaryRoute, {At(0, 0), Along(0, 0, 0, 10.25), Along(0, 0, 0, 20.5), Along(0, 0, 0, 30.75)});
    PrimaryRoute.wp[1].stopTime = 30;
    // The waypoint is counted from 1 as in the table: 3 means row 3 and wp[2], not wp[3].
    calc.requiredArrivalWaypoint = 3;
    calc.requiredArrivalTime = kMidnight + 18 * 3600;
    ASSERT_TRUE(calc.RecalculateRoute(true));
    EXPECT_EQ(Cell(3, kColEta), "01.  18:00");
    // One leg later is 19:01:30, and the table drops the seconds instead of rounding them up.
    EXPECT_EQ(Cell(4, kColEta), "01.  19:01");
    // Waypoint 2 must be reached before its 30 min stop and one leg before 18:00.
    EXPECT_EQ(Cell(2, kColEta), "01.  16:28");
    EXPECT_EQ(Cell(1, kColEta), "01.  15:27");
}

TEST_F(RouteCalculationTest, RowsCaptionAndWhatIsNotRecalculated) {
    MakeRoute(PrimaryRoute, {At(0, 0), Along(0, 0, 0, 10), Along(0, 0, 90, 10)});
    std::strcpy(PrimaryRoute.name, "Alpha");
    std::strcpy(PrimaryRoute.secondName, "Beta");
    // The bits set here and the leg type decide the row codes checked below, one different
    // combination for each waypoint.
    PrimaryRoute.wp[1].checkBits = 0x01;
    PrimaryRoute.wp[0].checkBits = 0x04 | 0x01;
    PrimaryRoute.wp[2].checkBits = 0x10;
    PrimaryRoute.wp[2].legType = 2;
    PrimaryRoute.wp[1].text.Assign("<b>pilot</b>");
    ASSERT_TRUE(calc.RecalculateRoute(true));
    EXPECT_EQ(calc.Rows().size(), 4u) << "header and one row a waypoint";
    // Bits 0x04 and 0x01 together give 48, and 0x01 alone gives 32. Bit 0x10 adds 16 to the 3 of
    // leg type 2, in line with the 2 that a great-circle leg of type 1 gives.
    EXPECT_EQ(calc.Rows()[1].code, 48);
    EXPECT_EQ(calc.Rows()[2].code, 32);
    EXPECT_EQ(calc.Rows()[3].code, 3 + 16);
    // The text reaches the cell with its markup characters unchanged, so whoever displays the rows
    // has to treat it as plain text.
    EXPECT_EQ(Cell(2, kColText), "<b>pilot</b>");
    // The waypoint has no speed or lane of its own, so both cells show the route's defaults.
    EXPECT_EQ(Cell(2, kColSpeed), "10.0 kn");
    EXPECT_EQ(Cell(2, kColLane), "0.10 NM");
    EXPECT_EQ(Cell(1, kColNumber), "1");
    const std::string caption = calc.Caption();
    // The expected caption is built from the calculated totals, so it checks the layout of the
    // text and not the distances again.
    EXPECT_EQ(caption, "Alpha /--/ Beta    3 wp     " + routes_test::Fixed1(calc.totalDistance) + " NM     " +
                           FormatDuration(calc.totalTime, 1.0f));

    // An inserted start point is numbered 0, and its row has no stop to show.
    PrimaryRoute.startPointInserted = 1;
    ASSERT_TRUE(calc.RecalculateRoute(true));
    EXPECT_EQ(Cell(1, kColNumber), "0");
    EXPECT_EQ(Cell(1, kColStop), "---");

    struct Case {
        const char* name;
        std::uint32_t id;
        std::int32_t mode;
        bool filling;
    } cases[] = {{"mode 0", 17, 0, false}, {"id 0", 0, 1, false}, {"filling from its own edit", 17, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrimaryRoute.id = c.id;
        PrimaryRoute.mode = c.mode;
        calc.fillingFromEdit = c.filling;
        // 99 NM is a marker: the real leg is 10 NM, so any recalculation would overwrite it.
        PrimaryRoute.wp[0].legDistance = 99.0f;
        const std::string before = calc.Caption();
        // The refusal must come before anything is written, neither the route nor the caption may
        // change.
        EXPECT_FALSE(calc.RecalculateRoute(true));
        EXPECT_EQ(+PrimaryRoute.wp[0].legDistance, 99.0f);
        EXPECT_EQ(calc.Caption(), before) << "the table keeps its contents";
        // Cleared inside the loop so that a later case is not refused because of this flag.
        calc.fillingFromEdit = false;
    }
}

TEST_F(RouteCalculationTest, SpeedlessRouteAndEmptyRouteGiveFiniteTimes) {
    MakeRoute(PrimaryRoute, {At(0, 0), Along(0, 0, 0, 10)});
    // Neither the waypoints nor the route now give a speed, so dividing distance by speed would
    // yield infinity.
    PrimaryRoute.defaultSpeed = 0;
    ASSERT_TRUE(calc.RecalculateRoute(true));
    EXPECT_TRUE(std::isfinite(calc.totalTime));
    EXPECT_NE(Cell(2, kColEta), "");

    MakeRoute(PrimaryRoute, {});
    // A route with no waypoints still counts as recalculated, and its total time is set to 1
    // instead of 0.
    ASSERT_TRUE(calc.RecalculateRoute(true));
    EXPECT_EQ(calc.totalTime, 1.0f) << "no reader divides by an empty route's time";
}

TEST_F(RouteCalculationTest, TurnWarningOnceForATurnThatCannotBeSailed) {
    MakeRoute(PrimaryRoute, {At(0, 0), Along(0, 0, 0, 10), Along(0, 0, 90, 10)});
    // The flag is set by hand and has to survive the recalculation for the warning to be given at
    // all.
    PrimaryRoute.wp[1].invalidTurn = 1;
    ASSERT_TRUE(calc.RecalculateRoute(true));
    // The second run finds the same state and stays silent, so a table that is refreshed often
    // does not repeat the warning.
    ASSERT_TRUE(calc.RecalculateRoute(true));
    EXPECT_EQ(turnWarnings, 1);
    PrimaryRoute.wp[1].stopTime = 5;  // a stop is turned at the waypoint itself
    // The run with the stop sees no turn to warn about and forgets the earlier warning. Without
    // this run in between, the last one would remain silent.
    ASSERT_TRUE(calc.RecalculateRoute(true));
    PrimaryRoute.wp[1].stopTime = 0;
    ASSERT_TRUE(calc.RecalculateRoute(true));
    EXPECT_EQ(turnWarnings, 2) << "given again after the state changed";
}

TEST_F(RouteCalculationTest, WeatherPanelFollowsTheRecalculatedRoute) {
    FakeWeatherPanel panel;
    panel.time = Time(12, 30);
    calc.weatherPanel = &panel;
    bool toolDown = true;
    // Captured by reference, so the variable must live as long as the calculation can call the
    // hook.
    calc.routeToolDown = [&] { return toolDown; };
    MakeRoute(PrimaryRoute, {At(0, 0), Along(0, 0, 0, 10)});
    MakeRoute(SecondaryRoute, {At(1, 0), Along(1, 0, 0, 10)});
    // Route 2 is made current, which corresponds to graph source 4. The panel starts at source 0,
    // so the first run has to switch it and rebuild the graph.
    CurrentRoute = &SecondaryRoute;
    ASSERT_TRUE(calc.RecalculateRoute(true));
    EXPECT_EQ(panel.routeTimes, 1);
    EXPECT_EQ(panel.alarms, 1);
    EXPECT_EQ(panel.source, 4);
    EXPECT_EQ(panel.rebuilds, 1);
    EXPECT_TRUE(RouteProgressValid[0]);
    EXPECT_TRUE(RouteProgressValid[1]);
    EXPECT_EQ(CurrentRoute, &SecondaryRoute) << "the timing gives the current route back";
    // The times are updated again in this run, but the source is already 4 and the graph is not
    // rebuilt.
    ASSERT_TRUE(calc.RecalculateRoute(true));
    EXPECT_EQ(panel.rebuilds, 1) << "already showing route 2";
    panel.shown = false;
    ASSERT_TRUE(calc.RecalculateRoute(true));
    // The count stands at 2 from the two runs with the panel shown. A hidden panel adds nothing.
    EXPECT_EQ(panel.routeTimes, 2);
}

// ---------------------------------------------------------------------------------------
// Route timing.

class RouteTimingTest : public RouteCalculationTest {
protected:
    // The base SetUp has to come first, because it clears both routes. The calculation then uses
    // the departures set here, with index 0 for route 1 and index 1 for route 2.
    void SetUp() override {
        RouteCalculationTest::SetUp();
        // Route 1: 10 NM due north at 10 kn, departing at 12:00.
        MakeRoute(PrimaryRoute, {start, Along(10, 0, 0, 10)});
        calc.departureTimesUsed = true;
        calc.departureTime[0] = Time(12, 0);
        calc.departureTime[1] = Time(12, 0);
    }
    // Initialised with the fixture object, so it is ready before SetUp builds the route from it.
    geodesy::UnitPoint start = At(10, 0);
};

// The result tells where the time falls: 1 before the departure with the mark at the start, 2
// under way, 3 after the arrival with the mark at the end. The departure itself already counts as
// under way.
TEST_F(RouteTimingTest, ProgressBeforeUnderWayAndAfter) {
    struct Case {
        const char* name;
        int hour, minute;
        int result;
        double alongNm;
    } cases[] = {
        {"12:30 halfway", 12, 30, 2, 5.0},
        {"11:59 before the departure", 11, 59, 1, 0.0},
        {"12:00 at the departure", 12, 0, 2, 0.0},
        {"13:01 after the arrival", 13, 1, 3, 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case, so that exactly one new frame is expected from each call.
        frames = 0;
        EXPECT_EQ(calc.GetRouteProgressAt(1, Time(c.hour, c.minute)), c.result);
        EXPECT_TRUE(RouteProgressValid[0]);
        EXPECT_FALSE(RouteProgressValid[1]);
        EXPECT_NEAR(DistanceNm(start, RouteProgressPosition[0]), c.alongNm, 0.01);
        EXPECT_EQ(frames, 1) << "the frame shows the new marks";
    }
    // Routes are asked for as 1, 2 or 3 for both. Any number outside that gives -1, and the marks
    // of the earlier calls are no longer valid afterwards.
    EXPECT_EQ(calc.GetRouteProgressAt(4, Time(12, 30)), -1);
    EXPECT_EQ(calc.GetRouteProgressAt(0, Time(12, 30)), -1);
    EXPECT_FALSE(RouteProgressValid[0]);

    // time_zone (tens of minutes) moves the departure: -6 puts it at 13:00.
    SettingsRecord.time_zone = -6;
    EXPECT_EQ(calc.GetRouteProgressAt(1, Time(12, 30)), 1);
    SettingsRecord.time_zone = 0;

    // Route 2 with no waypoints: route 1's result; route 1 not computable: 0 and the ship.
    EXPECT_EQ(calc.GetRouteProgressAt(3, Time(12, 30)), 2);
    calc.ownShipPosition = [] { return At(5, 5); };
    PrimaryRoute.id = 0;
    EXPECT_EQ(calc.GetRouteProgressAt(1, Time(12, 30)), 0);
    EXPECT_FALSE(RouteProgressValid[0]);
    // The mark is not valid, but its position is still filled with the ship's own, so a reader
    // finds a real place there.
    EXPECT_EQ(RouteProgressPosition[0].lat, At(5, 5).lat);
}

TEST_F(RouteTimingTest, TimeSpansOfTheComputableRoutes) {
    // These two hide the fixture's start point within this test. The value -1 is a marker to show
    // whether the call wrote to them.
    double start = -1, end = -1;
    ASSERT_TRUE(calc.GetRouteTimeSpans(start, end));
    // The tolerance is 1.5 seconds expressed in days, which leaves room for times kept in whole
    // seconds.
    EXPECT_NEAR(start, Time(12, 0), 1.5 / 86400);
    EXPECT_NEAR(end, Time(13, 0), 1.5 / 86400);

    // 30 NM at 10 kn from 11:00 ends at 14:00, so route 2 encloses route 1. The result is the
    // earliest start and the latest end of both.
    MakeRoute(SecondaryRoute, {At(0, 0), Along(0, 0, 0, 30)});
    calc.departureTime[1] = Time(11, 0);
    ASSERT_TRUE(calc.GetRouteTimeSpans(start, end));
    EXPECT_NEAR(start, Time(11, 0), 1.5 / 86400);
    EXPECT_NEAR(end, Time(14, 0), 1.5 / 86400);

    // Each route is made uncomputable in a different way, one by its mode and the other by its id.
    // The outputs must then stay untouched.
    PrimaryRoute.mode = 0;
    SecondaryRoute.id = 0;
    start = end = -1;
    EXPECT_FALSE(calc.GetRouteTimeSpans(start, end));
    EXPECT_EQ(start, -1);
    EXPECT_EQ(end, -1);
}

TEST_F(RouteTimingTest, WeatherPointsEveryQuarterHourWhileUnderWay) {
    // The vector starts with contents of its own, which the call has to replace and not extend.
    std::vector<TWRoutePoint> points(3);
    // A one-hour window around a route that departs halfway through it.
    calc.departureTime[0] = Time(12, 30);
    // The window ends at 13:00 and the route departs at 12:30, which leaves points at 12:30, 12:45
    // and 13:00. At 10 kn they lie 2.5 NM apart.
    ASSERT_EQ(calc.BuildRouteWeatherPoints(points, 1, Time(12, 0), Time(13, 0)), 1);
    ASSERT_EQ(points.size(), 3u);
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(points[i].time, Time(12, 30) + i * 900.0 / 86400, 1e-6);
        EXPECT_EQ(points[i].result, 0);
        // The remainder makes a course of 359.9999 count as north, just like 0.0001.
        EXPECT_NEAR(std::remainder(points[i].course, 360.0), 0.0, 1e-3) << "due north";
        EXPECT_NEAR(DistanceNm(start, {points[i].lon, points[i].lat}), 2.5 * i, 0.01);
        EXPECT_NEAR(points[i].speed, 10.0, 1e-9);
    }

    // A stop of 30 min at the middle waypoint: the ship waits there at speed 0.
    MakeRoute(PrimaryRoute, {start, Along(10, 0, 0, 5), Along(10, 0, 0, 11)});
    PrimaryRoute.wp[1].stopTime = 30;  // arrives 12:30, leaves 13:00, ends 13:36
    calc.departureTime[0] = Time(12, 0);
    ASSERT_EQ(calc.BuildRouteWeatherPoints(points, 1, Time(12, 0), Time(14, 0)), 1);
    // The last quarter hour before the arrival at 13:36 is 13:30, so the arrival itself gets no
    // point.
    ASSERT_EQ(points.size(), 7u) << "12:00 to 13:30";
    const double expected[] = {0.0, 2.5, 5.0, 5.0, 5.0, 7.5, 10.0};
    // The moment of arrival, 12:30, already counts as waiting with speed 0, while at 13:00 the
    // ship is leaving and has its speed again.
    const double speeds[] = {10, 10, 0, 0, 10, 10, 10};
    for (std::size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(DistanceNm(start, {points[i].lon, points[i].lat}), expected[i], 0.01);
        EXPECT_EQ(points[i].speed, speeds[i]);
    }

    // Points are built for one route at a time, so 3 is refused here although GetRouteProgressAt
    // accepts it. The vector is emptied so that no old points remain.
    EXPECT_EQ(calc.BuildRouteWeatherPoints(points, 3, Time(12, 0), Time(14, 0)), 0);
    EXPECT_TRUE(points.empty());
    EXPECT_EQ(calc.BuildRouteWeatherPoints(points, 2, Time(12, 0), Time(14, 0)), 0) << "route 2 has no waypoints";
    // A window of years gives the route's points only.
    ASSERT_EQ(calc.BuildRouteWeatherPoints(points, 1, Time(12, 0) - 3650, Time(12, 0) + 3650), 1);
    EXPECT_EQ(points.size(), 7u);
}

TEST_F(RouteTimingTest, TheMonitoredRouteSetsOutFromTheShipAtItsDeparture) {
    // Route 1 monitored with the ship 2.5 NM short of waypoint 1 (at 10 kn a quarter of
    // an hour) and the weather panel's departure at 12:00; route 2 the same route, also
    // departing at 12:00, from its first waypoint.
    MakeRoute(SecondaryRoute, {start, Along(10, 0, 0, 10)});
    // These three members feed the hooks: the route is monitored, the ship steers for waypoint 1
    // and has 2.5 NM to go, which puts it 7.5 NM from the start.
    monitored = true;
    ActiveWaypoint = 1;
    togo = 2.5;
    std::vector<TWRoutePoint> points;
    // The window opens well before the departure so that the points behind the ship are included.
    ASSERT_EQ(calc.BuildRouteWeatherPoints(points, 1, Time(10, 0), Time(14, 0)), 1);
    ASSERT_FALSE(points.empty());
    // The legs behind the ship are timed back from it: at 12:00 it is where it is now.
    bool atDeparture = false;
    for (const TWRoutePoint& p : points) {
        // Times are fractions of a day, so the point is found with a tolerance of about a tenth of
        // a second and not by equality.
        if (std::abs(p.time - Time(12, 0)) > 1e-6) continue;
        atDeparture = true;
        EXPECT_NEAR(DistanceNm(start, {p.lon, p.lat}), 7.5, 0.01) << "the ship sets out from where it is";
    }
    // Without this the loop could pass without having found a point at 12:00.
    EXPECT_TRUE(atDeparture);
    EXPECT_NEAR(points.back().time, Time(12, 15), 1e-6) << "and reaches the end a quarter later";
    ASSERT_EQ(calc.BuildRouteWeatherPoints(points, 2, Time(10, 0), Time(14, 0)), 1);
    EXPECT_NEAR(points.front().time, Time(12, 0), 1e-6) << "route 2 leaves its first waypoint then";

    struct Case {
        const char* name;
        int hour, minute, route, result;
        double alongNm;
    } cases[] = {
        {"route 1 at its departure", 12, 0, 1, 2, 7.5},
        {"route 1 after its end", 12, 20, 1, 3, 10.0},
        {"route 1 before it reaches the ship's place", 11, 45, 1, 2, 5.0},
        {"route 2 before its departure", 11, 45, 2, 1, 0.0},
    };
    // Route 1 is at 7.5 NM at 12:00, so a quarter of an hour earlier it was at 5 NM and counts as
    // under way, and by 12:20 it has arrived. Route 2 is not monitored and still waits at its
    // start at 11:45.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(calc.GetRouteProgressAt(c.route, Time(c.hour, c.minute)), c.result);
        EXPECT_NEAR(DistanceNm(start, RouteProgressPosition[c.route - 1]), c.alongNm, 0.01);
    }
    double first = 0.0, last = 0.0;
    ASSERT_TRUE(calc.GetRouteTimeSpans(first, last));
    // 7.5 NM at 10 kn take 45 minutes, so timing back from 12:00 gives 11:15. The end at 13:00
    // comes from route 2, as route 1 is finished at 12:15.
    EXPECT_NEAR(first, Time(11, 15), 1.5 / 86400) << "route 1 left waypoint 0 three quarters before";
    EXPECT_NEAR(last, Time(13, 0), 1.5 / 86400);
}

}  // namespace
