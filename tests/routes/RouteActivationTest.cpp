// Route activation: the active waypoint, the next stop, the questions that never block
// the tick, and an activation before any own-ship data.
#include <gtest/gtest.h>

#include "RouteTestSupport.h"
#include "frame/core/OwnShipState.h"
#include "frame/core/StaticLayerGlobals.h"
#include "routes/RouteActivation.h"
#include "routes/RouteMonitor.h"
#include "sensors/OwnShipState.h"

using namespace routetest;

namespace {

const std::vector<std::pair<double, double>> kRoute = {{10.01, 5.01}, {10.01, 5.06}, {10.06, 5.06}, {10.06, 5.11}};

// Heading equals course. With fix false the data still counts as arrived, which keeps "no valid
// fix" apart from "no data yet".
RouteShipInputs ShipAt(const geodesy::UnitPoint& p, double cog, double sog = 10.0, bool fix = true) {
    RouteShipInputs s;
    s.position = p;
    s.cog = cog;
    s.heading = cog;
    s.sog = sog;
    s.dataArrived = true;
    s.validFix = fix;
    return s;
}

}  // namespace

// Expected values are waypoint indices from 0. On the first leg of 2.95 NM, a ship 1.0 NM along is
// nearer to index 0 and one 2.0 NM along is nearer to index 1.
TEST(RouteActivation, ChoosesNearestWaypointWithinNinetyDegreesOfCourse) {
    RouteWorld world;
    MakeRoute(kRoute);
    // This spot is 0.3 NM south of waypoint 2, on the northbound leg. The same spot serves three
    // cases, so only course and fix decide between them.
    const geodesy::UnitPoint nearWp2 = Offset(At(10.06, 5.06), 180.0, 0.3);
    struct Case {
        const char* what;
        RouteShipInputs ship;
        int expected;
    } cases[] = {
        {"on the first leg, nearer its start", ShipAt(Offset(At(10.01, 5.01), 90.0, 1.0), 90.0), 0},
        {"on the first leg, nearer its end", ShipAt(Offset(At(10.01, 5.01), 90.0, 2.0), 90.0), 1},
        {"near waypoint 2 heading north", ShipAt(nearWp2, 0.0), 2},
        // Every incoming leg points 90 degrees or more away: only waypoint 0 remains.
        {"near waypoint 2 heading south", ShipAt(nearWp2, 180.0), 0},
        {"no valid fix", ShipAt(nearWp2, 0.0, 10.0, false), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ChooseActiveWaypoint(PrimaryRoute, c.ship), c.expected) << c.what;

    // Two waypoints on one spot at the same distance: the lower index wins.
    PrimaryRoute.wp[2].lon = PrimaryRoute.wp[1].lon;
    PrimaryRoute.wp[2].lat = PrimaryRoute.wp[1].lat;
    // Waypoint 2 now lies on waypoint 1, so the leg between them has no direction of its own.
    // Setting its course to 90 keeps both waypoints within the course limit and leaves the tie to
    // the index.
    PrimaryRoute.wp[1].legCourse = 90.0f;
    EXPECT_EQ(ChooseActiveWaypoint(PrimaryRoute, ShipAt(Offset(At(10.01, 5.06), 270.0, 0.2), 90.0)), 1);
}

// With a valid fix this position and course would select waypoint 2, as the table above shows.
// Without one the activation ignores them and makes waypoint 1, the end of the first leg, active.
TEST(RouteActivation, WithoutFixTheShipIsOnTheFirstLeg) {
    RouteWorld world;
    MakeRoute(kRoute, TemporaryRouteId);
    FakeHost host;
    host.ship = ShipAt(Offset(At(10.06, 5.06), 180.0, 0.3), 0.0, 10.0, false);
    ActivateRoute(host);
    EXPECT_TRUE(host.panel);
    EXPECT_EQ(ActiveWaypoint, 1);
    EXPECT_EQ(RouteMonitor.startTicks, 3);
    EXPECT_EQ(RouteMonitor.offTrackHold, 5);
}

TEST(RouteActivation, NextStopClampsTheIndexAndKeepsTheRoute) {
    RouteWorld world;
    std::vector<std::pair<double, double>> points;
    // The route is filled to its limit, so index 499 is the last waypoint.
    for (int i = 0; i < MaxWaypoints; ++i) points.push_back({10.01 + 0.001 * i, 5.01});
    MakeRoute(points);
    struct Case {
        int active;
        int stopAt;  // waypoint with a stop time, -1 none
        int expected;
    } cases[] = {{1, -1, 499}, {1, 7, 7}, {7, 7, 7}, {8, 7, 499}, {650, -1, 499}, {-3, 0, 0}};
    // A stop counts from the active waypoint onwards: active 7 finds the stop at 7, active 8 has
    // passed it and gets the last waypoint. Index 650 is brought down to 499, and -3 up to 0,
    // where the stop at 0 is found.
    for (const Case& c : cases) {
        // The cases share one route, so the stop of the previous case has to be removed first.
        for (int i = 0; i < MaxWaypoints; ++i) PrimaryRoute.wp[i].stopTime = 0;
        if (c.stopAt >= 0) PrimaryRoute.wp[c.stopAt].stopTime = 30;
        ActiveWaypoint = c.active;
        EXPECT_EQ(FindNextStopWaypoint(), c.expected) << "active " << c.active;
        EXPECT_EQ(+PrimaryRoute.count, MaxWaypoints) << "the 500th waypoint stays";
        EXPECT_GE(ActiveWaypoint, 0);
        EXPECT_LE(ActiveWaypoint, MaxWaypoints - 1);
    }
}

// Activation of a stored route only asks, and the work is done when the answer arrives. Both
// answers are tried, each with a fresh host so that the list of questions starts empty.
TEST(RouteActivation, QuestionIsAskedWithoutBlockingAndDecidesLater) {
    RouteWorld world;
    for (bool yes : {true, false}) {
        // Id 100 marks a stored route here, in contrast to TemporaryRouteId, which is activated at
        // once below.
        MakeRoute(kRoute, 100);
        FakeHost host;
        host.ship = ShipAt(Offset(At(10.01, 5.01), 90.0, 0.5), 90.0);
        ActivateRoute(host);
        ASSERT_EQ(host.asked, std::vector<RouteQuestion>{RouteQuestion::Activate});
        EXPECT_FALSE(host.panel) << "nothing is monitored before the answer";
        EXPECT_EQ(+PrimaryRoute.mode, 1);
        // A second request while the question is open stacks no second box.
        ActivateRoute(host);
        EXPECT_EQ(host.asked.size(), 1u);
        host.Answer(yes);
        EXPECT_EQ(host.panel, yes);
        // The nearest waypoint is index 0, where the leg starts, but the activated route steers
        // for the end of that leg, index 1.
        EXPECT_EQ(ActiveWaypoint, yes ? 1 : 0);
        EXPECT_EQ(+PrimaryRoute.mode, 1) << "the route stays loaded";
    }
    // A temporary route is activated without a question.
    MakeRoute(kRoute, TemporaryRouteId);
    FakeHost host;
    host.ship = ShipAt(Offset(At(10.01, 5.01), 90.0, 0.5), 90.0);
    ActivateRoute(host);
    EXPECT_TRUE(host.asked.empty());
    EXPECT_TRUE(host.panel);
}

TEST(RouteActivation, BeforeAnyOwnShipDataThePlacedShipIsNoFix) {
    RouteWorld world;
    // The ship data and the notice flag are global, so they are put into the "nothing received"
    // state before the activation.
    OwnShipState = OwnShipStateRecord{};
    ChartNoticeShown = false;
    MakeRoute(kRoute, TemporaryRouteId);
    FakeHost host;
    host.ship.dataArrived = false;
    ActivateRoute(host);
    // The ship is compared with the position converted back from engine units, because the
    // conversion to units may already have rounded the typed coordinates.
    const geodesy::LatLon at = geodesy::FromUnits({PrimaryRoute.wp[0].lon, PrimaryRoute.wp[0].lat});
    EXPECT_NEAR(OwnShipState.position1Lat, at.lat, 1e-9);
    EXPECT_NEAR(OwnShipState.position1Lon, at.lon, 1e-9);
    EXPECT_EQ(OwnShipState.sog1, 0.0f);
    EXPECT_EQ(OwnShipState.fixQuality, 0) << "no fix is made up: its sentences carry status V";
    EXPECT_EQ(ReadOwnShipSnapshot().state.fixQuality, 0);
    EXPECT_TRUE(ChartNoticeShown) << "the placed ship shows as simulated";
    EXPECT_TRUE(PlacedShipWithoutFix);
    EXPECT_EQ(ActiveWaypoint, 1);
    // The first sensor fix replaces it.
    OwnShipState.fixQuality = 1;
    host.ship = ShipAt(At(10.01, 5.02), 90.0);
    MonitorRoute(host);
    EXPECT_FALSE(ChartNoticeShown);
    EXPECT_FALSE(PlacedShipWithoutFix);
    OwnShipState = OwnShipStateRecord{};
}

// Activation works on the route that CurrentRoute points to. For the secondary route it only sets
// mode 1: no panel opens, and the primary route's mode 3 is left alone.
TEST(RouteActivation, SecondaryRouteBecomesCompleteAndThePrimaryKeepsItsMode) {
    RouteWorld world;
    MakeRoute(kRoute);
    PrimaryRoute.mode = 3;
    SecondaryRoute.mode = 2;
    CurrentRoute = &SecondaryRoute;
    FakeHost host;
    ActivateRoute(host);
    EXPECT_EQ(+PrimaryRoute.mode, 3) << "the primary route is still being edited";
    EXPECT_EQ(+SecondaryRoute.mode, 1);
    EXPECT_FALSE(host.panel);
    // The pointer is global and has to be put back for the code that runs after this test.
    CurrentRoute = &PrimaryRoute;
}

TEST(RouteActivation, ReleaseForEditClearsTheOffTrackAlarm) {
    RouteWorld world;
    MakeRoute(kRoute);
    // The same pair of numbers identifies the alarm when it is looked up at the end.
    world.alarms.RaiseAlarm(1261, 261, "Vessel OFF TRACK");
    FakeHost host;
    host.panel = true;
    // Releasing the route clears its id and mode together and sets the next stop to -1, which
    // means none.
    EXPECT_TRUE(DeactivateRouteForEdit(host));
    EXPECT_EQ(+PrimaryRoute.id, 0u);
    EXPECT_EQ(+PrimaryRoute.mode, 0);
    EXPECT_EQ(NextStopWaypoint, -1);
    EXPECT_FALSE(world.Active(1261, 261));
}
