// Route monitoring: lane hysteresis, the start question, passing rules, the wrong-way
// skip, the steering course's 5 degree steps, closed routes and critical points.
#include <gtest/gtest.h>

#include <map>

#include "RouteTestSupport.h"
#include "frame/core/TextFormat.h"
#include "routes/RouteActivation.h"
#include "routes/RouteMonitor.h"

using namespace routetest;

namespace {

// East 3 NM, north 3 NM, east 3 NM, north 3 NM.
const std::vector<std::pair<double, double>> kRoute = {
    {10.01, 5.01}, {10.01, 5.06}, {10.06, 5.06}, {10.06, 5.11}, {10.11, 5.11}};

struct Monitored {
    RouteWorld world;
    FakeHost host;

    explicit Monitored(const std::vector<std::pair<double, double>>& points = kRoute,
                       std::uint32_t id = TemporaryRouteId) {
        MakeRoute(points, id);
    }
    void Ship(const geodesy::UnitPoint& p, double cog, double sog = 10.0, double heading = -1.0) {
        host.ship.position = p;
        host.ship.cog = cog;
        host.ship.sog = sog;
        host.ship.heading = heading < 0.0 ? cog : heading;
        host.ship.dataArrived = true;
        host.ship.validFix = true;
    }
    void Activate() { ActivateRoute(host); }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) MonitorRoute(host);
    }
    // A point on the first leg `along` NM from waypoint 0, `port` NM to port (north).
    // (Sideways in minutes of latitude: one a mile, as the monitor measures.)
    static geodesy::UnitPoint OnFirstLeg(double along, double port) {
        return Offset(At(10.01 + port / 60.0, 5.01), 90.0, along);
    }
};

}  // namespace

TEST(RouteMonitor, OffTrackSwitchesOnAboveAndOffBelowTheLaneBand) {
    Monitored m;
    m.Ship(Monitored::OnFirstLeg(1.0, 0.0), 90.0);
    m.Activate();
    m.Ticks(6);  // the off-track hold of 5 ticks runs out
    struct Step {
        double port;
        bool offTrack;
    } steps[] = {{0.1015, false}, {0.1025, true}, {0.0985, true}, {0.0975, false}, {-0.1025, true}, {0.0, false}};
    for (const Step& s : steps) {
        m.Ship(Monitored::OnFirstLeg(1.0, s.port), 90.0);
        m.Ticks(1);
        EXPECT_EQ(RouteMonitor.offTrackOn, s.offTrack)
            << "cross track " << s.port << " measured " << RouteMonitor.crossTrack;
        EXPECT_EQ(m.world.Active(1261, 261), s.offTrack) << "cross track " << s.port;
    }
    EXPECT_NEAR(RouteMonitor.crossTrack, 0.0, 1e-3);
}

TEST(RouteMonitor, StartQuestionComesTwoTicksAfterActivationOnlyFarOff) {
    struct Case {
        double port;
        bool ok;
    } cases[] = {{0.300, true}, {0.306, true}, {0.306, false}};
    for (const auto& [port, ok] : cases) {
        Monitored m;
        m.Ship(Monitored::OnFirstLeg(1.0, port), 90.0);
        m.Activate();
        m.Ticks(2);
        EXPECT_TRUE(m.host.asked.empty());
        m.Ticks(1);  // start ticks 1: two ticks after activation
        const bool asked = port > 0.303;
        EXPECT_EQ(!m.host.asked.empty(), asked) << port;
        EXPECT_EQ(m.host.panel, !asked) << "the panel goes before the question";
        if (asked && !ok) {
            // Cancel: the route stays loaded in mode 1 and is not monitored; a click on
            // one of its waypoints may restart it from the ship.
            m.host.Answer(false);
            EXPECT_TRUE(RouteRestartPending);
            EXPECT_FALSE(RouteActivationPending);
            EXPECT_FALSE(m.host.panel);
            EXPECT_EQ(+PrimaryRoute.mode, 1);
            EXPECT_EQ(+PrimaryRoute.id, TemporaryRouteId);
        }
        if (asked && ok) {
            // OK: the next activation shows the panel again.
            m.host.Answer(true);
            EXPECT_FALSE(RouteRestartPending);
            EXPECT_TRUE(RouteMonitor.panelReshowRequest);
            EXPECT_TRUE(RouteActivationPending);
            RouteActivationPending = false;
            m.Activate();
            EXPECT_TRUE(m.host.panel);
            EXPECT_FALSE(RouteMonitor.panelReshowRequest);
            // Confirmed once: the run goes on without a second question.
            m.Ticks(4);
            EXPECT_EQ(m.host.asked.size(), 1u);
            EXPECT_TRUE(m.host.panel);
        }
    }
}

TEST(RouteMonitor, NegativeWheelOverPassesOnlyAbeam) {
    // 0.1 NM before waypoint 1: past the turn start (0.2 NM before it), not yet abeam.
    for (const int wol : {-1, 0, 10}) {
        Monitored m;
        SettingsRecord.wp_wol = static_cast<std::int16_t>(wol);
        m.Ship(Monitored::OnFirstLeg(1.0, 0.0), 90.0);
        m.Activate();
        m.Ticks(4);
        ASSERT_EQ(ActiveWaypoint, 1);
        const double leg = PrimaryRoute.wp[0].legDistance;
        m.Ship(Monitored::OnFirstLeg(leg - 0.1, 0.0), 90.0);
        m.Ticks(1);
        EXPECT_EQ(ActiveWaypoint, wol < 0 ? 1 : 2) << "wp_wol " << wol;
        if (wol < 0) {
            m.Ship(Monitored::OnFirstLeg(leg + 0.01, 0.0), 90.0);
            m.Ticks(1);
            EXPECT_EQ(ActiveWaypoint, 2) << "abeam";
        }
        EXPECT_TRUE(m.world.Active(2, 262));
        EXPECT_TRUE(RouteMonitor.inTurn);
    }
}

// Sailing at 10 kn towards the first turn: the early warning comes when the wheel-over is
// two minutes ahead (the installation's warning class 1), the last warning at 30 s, each
// once for the waypoint.
TEST(RouteMonitor, TheCourseChangeAheadIsAnnouncedAtTheInstallationsTimes) {
    Monitored m;
    m.Ship(Monitored::OnFirstLeg(1.0, 0.0), 90.0);
    m.Activate();
    m.Ticks(4);
    ASSERT_EQ(ActiveWaypoint, 1);
    std::map<AlarmCode, double> announcedAt;  // seconds to the wheel-over when listed
    for (double along = 1.0; along < PrimaryRoute.wp[0].legDistance && ActiveWaypoint == 1; along += 0.002) {
        m.Ship(Monitored::OnFirstLeg(along, 0.0), 90.0);
        m.Ticks(1);
        for (const AlarmCode code : {540, 541})
            if (m.world.Active(1, code) && announcedAt.count(code) == 0)
                announcedAt[code] = RouteMonitor.distanceToGo / 10.0 * 3600.0;
        // Heard once: acknowledged at once, it does not come again for this waypoint.
        for (const AlarmCode code : {540, 541}) m.world.alarms.AcknowledgeAlarm(1, code);
    }
    ASSERT_EQ(announcedAt.size(), 2u);
    EXPECT_LE(announcedAt[540], 120.0);
    EXPECT_GT(announcedAt[540], 119.0);
    EXPECT_LE(announcedAt[541], 30.0);
    EXPECT_GT(announcedAt[541], 29.0);
    EXPECT_EQ(m.world.Listed(540) + m.world.Listed(541), 0) << "announced again after the acknowledge";
}

TEST(RouteMonitor, NoPassingWhileTheDistanceToGoExceedsTheLeg) {
    Monitored m;
    // Abaft waypoint 1 but far off to port: the distance to go is longer than the leg.
    m.Ship(Monitored::OnFirstLeg(1.0, 0.0), 90.0);
    m.Activate();
    m.Ticks(4);
    m.Ship(Monitored::OnFirstLeg(PrimaryRoute.wp[0].legDistance + 0.5, 3.5), 90.0);
    m.Ticks(1);
    EXPECT_EQ(ActiveWaypoint, 1);
}

TEST(RouteMonitor, WrongWaySkipsTheWaypointBehind) {
    Monitored m;
    // On the second leg (north), 1 NM from waypoint 1.
    const geodesy::UnitPoint onLeg = Offset(At(10.01, 5.06), 0.0, 1.0);
    m.Ship(onLeg, 0.0, 10.0);
    m.Activate();
    ASSERT_EQ(ActiveWaypoint, 2);
    m.Ticks(3);
    struct Case {
        double heading, sog;
        int expected;
    } cases[] = {{0.0, 10.0, 2}, {180.0, 2.9, 2}, {130.0, 10.0, 2}, {180.0, 10.0, 3}};
    for (const Case& c : cases) {
        ActiveWaypoint = 2;
        RouteMonitor.inTurn = false;
        m.Ship(onLeg, c.heading, c.sog, c.heading);
        m.Ticks(1);
        EXPECT_EQ(ActiveWaypoint, c.expected) << "heading " << c.heading << " at " << c.sog << " kn, deviation "
                                              << RouteMonitor.courseDeviation << " to go " << RouteMonitor.distanceToGo;
    }
}

TEST(RouteMonitor, SteeringCourseFollowsA30DegreeChangeInSixSteps) {
    Monitored m;
    const geodesy::UnitPoint start = Monitored::OnFirstLeg(1.0, 0.0);
    m.Ship(start, 90.0);
    m.Activate();
    m.Ticks(1);  // nothing sent yet: the course follows at once
    const double before = SteeringCourse;
    EXPECT_NEAR(before, 90.0, 0.5);
    ApbBearingSent = SteeringCourse;
    // Sideways so that the turn start of waypoint 1 lies 30 degrees further right.
    const geodesy::UnitPoint t{PrimaryRoute.wp[1].turnStartLon, PrimaryRoute.wp[1].turnStartLat};
    double d = 0, b = 0;
    BearingDistance(d, b, t, start);
    m.Ship(Offset(t, b + 180.0 + 30.0, d), 90.0);
    std::vector<double> courses;
    for (int i = 0; i < 7; ++i) {
        m.Ticks(1);
        courses.push_back(SteeringCourse);
        ApbBearingSent = SteeringCourse;  // the output sends what it finds
    }
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(courses[static_cast<std::size_t>(i)], before + 5.0 * (i + 1), 0.6) << i;
    EXPECT_NEAR(courses[6], before + 30.0, 0.6);
}

TEST(RouteMonitor, FinalWaypointAlarmOnceUnlessTheRouteIsClosed) {
    const std::vector<std::pair<double, double>> closed = {
        {10.01, 5.01}, {10.01, 5.06}, {10.06, 5.06}, {10.06, 5.01}, {10.01, 5.0101}};
    for (const bool isClosed : {false, true}) {
        Monitored m(isClosed ? closed : kRoute);
        const int last = PrimaryRoute.count - 1;
        const WP_typ& end = PrimaryRoute.wp[last];
        const double course = PrimaryRoute.wp[last - 1].legCourse;
        m.Ship(Offset({end.lon, end.lat}, course + 180.0, 1.0), course);
        m.Activate();
        ASSERT_EQ(ActiveWaypoint, last);
        m.Ticks(4);
        m.Ship(Offset({end.lon, end.lat}, course, 0.05), course);
        m.Ticks(3);
        EXPECT_EQ(m.world.Listed(271), isClosed ? 0 : 1);
        EXPECT_EQ(ActiveWaypoint, isClosed ? 1 : last);
    }
}

TEST(RouteMonitor, CriticalPointInMinutesWarnsAtTheDistanceOfItsTime) {
    Monitored m;
    WP_typ& w = PrimaryRoute.wp[2];
    w.cpUnit = 1;
    w.cpValue = 6;  // minutes: 1 NM at 10 kn
    for (const double nm : {1.05, 0.95}) {
        m.Ship(Offset({w.lon, w.lat}, 180.0, nm), 0.0, 10.0);
        CheckCriticalPoint(m.host, 2, true);
        EXPECT_EQ(m.world.Active(2, 260), nm < 1.0) << nm;
    }
    EXPECT_EQ(w.cpAcknowledged, 1);
    EXPECT_EQ(RouteMonitor.lastWarnedCriticalPoint, 2);
    EXPECT_EQ(m.host.infoShown, 1);
    ASSERT_FALSE(m.world.alarms.List().empty());
    EXPECT_EQ(m.world.alarms.List().back().text, "Critical point at WP 3");
}

TEST(RouteMonitor, ReadoutsGiveCourseTimeToGoAndEtaOfTheNextStop) {
    Monitored m;
    m.Ship(Monitored::OnFirstLeg(1.0, 0.0), 90.0, 10.0);
    m.Activate();
    m.Ticks(1);
    // No stop: the ETA button names the route end, the next course is the second leg's.
    EXPECT_EQ(m.host.readouts.etaButton, "end");
    EXPECT_EQ(m.host.readouts.ctsBox, "To WOP 2");
    EXPECT_EQ(m.host.readouts.cts2, "000.0 \u00b0");
    EXPECT_EQ(m.host.readouts.ttg, FormatDuration(RouteMonitor.distanceToGo, 10.0f));

    // A 30 minute stop at waypoint 3 counts when the ETA target lies behind it.
    PrimaryRoute.wp[2].stopTime = 30;
    NextStopWaypoint = 3;
    m.Ticks(1);
    EXPECT_EQ(m.host.readouts.etaButton, "wp 4");
    const double hours = RouteMonitor.distanceToGo / 10.0 + PrimaryRoute.wp[1].legDistance / 10.0 + 0.5 +
                         PrimaryRoute.wp[2].legDistance / 10.0;
    const std::time_t eta = m.host.now + static_cast<std::time_t>(hours * 3600.0);
    std::tm utc{};
    gmtime_r(&eta, &utc);
    char expected[32];
    std::snprintf(expected, sizeof expected, "%02d.  %02d:%02d", utc.tm_mday, utc.tm_hour, utc.tm_min);
    EXPECT_EQ(m.host.readouts.eta, expected);
    const double toTarget = RouteMonitor.distanceToGo + PrimaryRoute.wp[1].legDistance + PrimaryRoute.wp[2].legDistance;
    EXPECT_NEAR(RouteMonitor.distanceToTarget, toTarget, 1e-4);
    EXPECT_EQ(m.host.readouts.dtgEnd, [&] {
        char text[16];
        std::snprintf(text, sizeof text, "%0.2f", toTarget);
        return std::string(text);
    }());

    // Without speed over ground and with the ETA on the current speed: no times at all.
    SettingsRecord.wp_eta_curr = 1;
    m.Ship(Monitored::OnFirstLeg(1.0, 0.0), 90.0, 0.0);
    m.Ticks(1);
    EXPECT_EQ(m.host.readouts.ttg, " .................. ");
    EXPECT_EQ(m.host.readouts.eta, " .................. ");
    EXPECT_EQ(RouteMonitor.timeToGoHours, -1.0);
}
