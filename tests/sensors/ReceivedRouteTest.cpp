/*
 * Feeds waypoint and route sentences to the sensor code and checks what reaches a fake route
 * receiver, then checks the true wind calculation by itself. The route tests share one path: the
 * fixture stores twelve waypoints, a test feeds a route sentence, and supervision ticks let the
 * five seconds pass before the route is built. A built route is first only offered and stays
 * pending; activation needs a separate confirmation, and the receiver's route mode can block both.
 * The wind test goes through globals: inputs are set, the function is called and the own ship
 * state is read back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "SensorTestSupport.h"
#include "sensors/TrueWind.h"

namespace {

// Keeps a copy of each route handed over, so a test can check the number of calls as well as the
// contents. A test sets `mode` to play a navigator who already has a route in use.
class FakeRouteReceiver : public IRouteReceiver {
public:
    int mode = 0;
    std::vector<ReceivedRouteData> offered;
    std::vector<ReceivedRouteData> activated;
    int PrimaryRouteMode() const override { return mode; }
    void OfferReceivedRoute(const ReceivedRouteData& r) override { offered.push_back(r); }
    void ActivateReceivedRoute(const ReceivedRouteData& r) override { activated.push_back(r); }
};

class ReceivedRouteTest : public SensorTest {
protected:
    FakeRouteReceiver routes;
    // The table tests call this again for each case, so it also has to empty the records of the
    // case before. Waypoint n lies at 54 degrees n minutes north on one meridian: n = 7 gives
    // "5407.000" and id "007". Neighbours are therefore one minute of latitude, about 1 NM, apart.
    void SetUp() override {
        SensorTest::SetUp();
        Slot(kSlotRoute, 3);  // COM3
        routes = FakeRouteReceiver{};
        ReceivedRouteSink = &routes;
        for (int n = 1; n <= 12; ++n) {
            char body[80];
            std::snprintf(body, sizeof body, "$GPWPL,54%02d.000,N,01000.000,E,%03d", n, n);
            FeedBody(body, 2);
        }
    }
    // One tick counts as one second of supervision, so no real time passes.
    void RunSeconds(int n) {
        for (int i = 0; i < n; ++i) TickSensorSupervision();
    }
    // Keeps the route's order, so comparing the result also checks the sequence.
    static std::vector<int> Numbers(const ReceivedRouteData& r) {
        std::vector<int> out;
        for (const auto& w : r.waypoints) out.push_back(w.number);
        return out;
    }
};

TEST_F(ReceivedRouteTest, BuildsFromRteAfterFiveSeconds) {
    struct Case {
        const char* name;
        std::vector<std::string> rte;
        std::vector<int> route;  // empty: nothing offered
    };
    // Only waypoints 1 to 12 exist, so 44 is unknown, and it costs the whole route rather than
    // just that point. A 0 ends the list instead: 5,0,7 gives only 5.
    const Case cases[] = {
        {"reverse order", {"$GPRTE,1,1,c,R1,3,2,1"}, {3, 2, 1}},
        {"stops at 0", {"$GPRTE,1,1,c,R1,5,0,7"}, {5}},
        {"two sentences assembled",
         {"$GPRTE,2,1,c,R2,1,2,3,4,5,6,7,8,9,10", "$GPRTE,2,2,c,R2,11,12"},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"second part missing", {"$GPRTE,2,1,c,R2,1,2,3"}, {}},
        {"part out of order", {"$GPRTE,3,1,c,R3,1", "$GPRTE,3,3,c,R3,3"}, {}},
        {"unknown waypoint refuses the route", {"$GPRTE,1,1,c,R4,1,44,2"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a fresh start the route offered in the first case would still be recorded when
        // the next one expects none after four ticks.
        SetUp();
        for (const std::string& s : c.rte) FeedBody(s, 2);
        RunSeconds(4);
        EXPECT_TRUE(routes.offered.empty());
        RunSeconds(1);
        if (c.route.empty()) {
            EXPECT_TRUE(routes.offered.empty());
            continue;
        }
        ASSERT_EQ(routes.offered.size(), 1u);
        EXPECT_EQ(Numbers(routes.offered[0]), c.route);
        // Never activated without the navigator's confirmation.
        EXPECT_TRUE(routes.activated.empty());
    }
}

TEST_F(ReceivedRouteTest, ARefusedRouteIsToldOnceWithItsNameAndReason) {
    struct Case {
        const char* name;
        std::string rte;
        std::string told;  // in the indication's text
    };
    // The text names the first id that fails: WP1 although WP2 is no number either, and 500
    // because 1 before it is good.
    const Case cases[] = {
        {"waypoints named, not numbered", "$GPRTE,1,1,c,NAMED,WP1,WP2", "\"NAMED\" refused: waypoint id \"WP1\""},
        {"a number beyond 499", "$GPRTE,1,1,c,FAR,1,500", "\"FAR\" refused: waypoint id \"500\""},
        {"a waypoint never received", "$GPRTE,1,1,c,R4,1,44,2", "\"R4\" refused: waypoint 44 was never received"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        alarms.calls.clear();
        // A waypoint sent under the name WP1 does not help: the route that refers to it is still
        // refused.
        FeedBody("$GPWPL,5401.000,N,01000.000,E,WP1", 2);
        // Other equipment repeats its route: the navigator is told once.
        for (int repeat = 0; repeat < 3; ++repeat) {
            FeedBody(c.rte, 2);
            // Six ticks are one more than a build needs, so each repeat is judged before the next
            // arrives.
            RunSeconds(6);
        }
        EXPECT_TRUE(routes.offered.empty());
        int told = 0;
        for (const FakeAlarms::Call& call : alarms.calls) {
            if (!call.raise || call.code != sensoralarm::kReceivedRouteRefused) continue;
            ++told;
            EXPECT_NE(call.text.find(c.told), std::string::npos) << call.text;
        }
        EXPECT_EQ(told, 1);
    }
    // A route taken afterwards ends the indication.
    alarms.calls.clear();
    // No SetUp before this: the refusal of R4 from the last case must still stand, or there would
    // be nothing to end.
    FeedBody("$GPRTE,1,1,c,GOOD,1,2", 2);
    RunSeconds(5);
    ASSERT_EQ(routes.offered.size(), 1u);
    EXPECT_TRUE(alarms.Cleared(sensoralarm::kReceivedRouteRefused));
}

TEST_F(ReceivedRouteTest, LegsAndConfirmation) {
    FeedBody("$GPRTE,1,1,c,R1,1,2", 2);
    RunSeconds(5);
    ASSERT_NE(PendingReceivedRoute(), nullptr);
    // Read `r` only before the confirmation, which leaves no pending route behind.
    const ReceivedRouteData& r = *PendingReceivedRoute();
    ASSERT_EQ(r.waypoints.size(), 2u);
    EXPECT_NEAR(r.waypoints[0].lat, 54.016667, 1e-6);
    EXPECT_NEAR(r.waypoints[0].legCourseDeg, 0.0, 1e-9);
    EXPECT_NEAR(r.waypoints[0].legDistanceNm, 1.0, 0.01);  // one minute of latitude
    // A leg is stored with the waypoint it starts from, so the last waypoint has none.
    EXPECT_EQ(r.waypoints[1].legDistanceNm, 0.0);
    EXPECT_TRUE(ConfirmReceivedRoute());
    ASSERT_EQ(routes.activated.size(), 1u);
    EXPECT_EQ(routes.activated[0].name, "R1");
    EXPECT_EQ(PendingReceivedRoute(), nullptr);
    EXPECT_FALSE(ConfirmReceivedRoute());
}

TEST_F(ReceivedRouteTest, NothingTakenWhileARouteIsInUse) {
    routes.mode = 1;
    FeedBody("$GPRTE,1,1,c,R1,1,2", 2);
    RunSeconds(6);
    EXPECT_TRUE(routes.offered.empty());
    // Route mode rising between the RTE and the build also drops the build.
    routes.mode = 0;
    FeedBody("$GPRTE,1,1,c,R1,1,2", 2);
    // The sentence arrived in mode 0, so only the check at build time can stop this route.
    routes.mode = 3;
    RunSeconds(6);
    EXPECT_TRUE(routes.offered.empty());
    // ... and a confirmation after the navigator started his own route activates nothing.
    routes.mode = 0;
    FeedBody("$GPRTE,1,1,c,R1,1,2", 2);
    RunSeconds(5);
    routes.mode = 1;
    EXPECT_FALSE(ConfirmReceivedRoute());
    EXPECT_TRUE(routes.activated.empty());
}

TEST_F(ReceivedRouteTest, WaypointChecks) {
    struct Case {
        const char* name;
        const char* body;
        bool stored;
    };
    const Case cases[] = {
        {"plain", "$GPWPL,5430.000,N,01000.000,W,100", true},
        {"latitude 0", "$GPWPL,0000.000,N,01000.000,E,101", false},
        {"latitude 85.5", "$GPWPL,8530.000,N,01000.000,E,102", false},
        {"bad longitude letter", "$GPWPL,5430.000,N,01000.000,X,103", false},
        {"number 500", "$GPWPL,5430.000,N,01000.000,E,500", false},
        {"minutes 60", "$GPWPL,5460.000,N,01000.000,E,104", false},
        {"other channel", "$GPWPL,5430.000,N,01000.000,E,105", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sentence for 105 is well formed, so the channel alone keeps it out.
        const int channel = std::string(c.name) == "other channel" ? 0 : 2;
        FeedBody(c.body, channel);
    }
    EXPECT_TRUE(ReceivedWaypoints[100].valid);
    // West longitudes are stored as negative degrees.
    EXPECT_NEAR(ReceivedWaypoints[100].lon, -10.0, 1e-9);
    for (int n : {101, 102, 103, 104, 105}) EXPECT_FALSE(ReceivedWaypoints[std::size_t(n)].valid) << n;
}

TEST(TrueWindTest, Conversion) {
    struct Case {
        const char* name;
        bool relative;
        float angle, speed, courseUsed, sog;
        float trueDirection, trueSpeed, relativeAngle, relativeSpeed;
    };
    // The last case gives the speed over ground in knots: 10 / 0.5144 is about 19.44 kn, or 10
    // m/s. Heading north into 20 m/s from ahead leaves a true wind of 20 - 10 = 10 m/s from 0.
    // With no wind and no speed the direction still has a defined result, 30 + 180 = 210.
    const Case cases[] = {
        {"true wind passes through", false, 200.0f, 7.0f, 90.0f, 10.0f, 200.0f, 7.0f, 0.0f, 0.0f},
        {"relative 90 at 10, ship still", true, 90.0f, 10.0f, 0.0f, 0.0f, 90.0f, 10.0f, 90.0f, 10.0f},
        {"degenerate: no wind, ship still", true, 30.0f, 0.0f, 0.0f, 0.0f, 210.0f, 0.0f, 30.0f, 0.0f},
        {"relative 0 at 20, ship north at 10", true, 0.0f, 20.0f, 0.0f, 10.0f / 0.5144f, 0.0f, 10.0f, 0.0f, 20.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before `sog1` is set, as both act on the same state; it also keeps one case's
        // results from satisfying the next.
        ResetOwnShipState();
        WindAngle = c.angle;
        WindSpeedMs = c.speed;
        CourseUsed = c.courseUsed;
        OwnShipState.sog1 = c.sog;
        ComputeTrueWind(c.relative);
        EXPECT_NEAR(OwnShipState.trueWindDirection, c.trueDirection, 1e-3);
        EXPECT_NEAR(OwnShipState.trueWindSpeed, c.trueSpeed, 1e-3);
        EXPECT_NEAR(OwnShipState.relativeWindAngle, c.relativeAngle, 1e-6);
        EXPECT_NEAR(OwnShipState.relativeWindSpeed, c.relativeSpeed, 1e-6);
    }
}

}  // namespace
