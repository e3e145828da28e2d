/*
 * Checks the navigation geometry: bearing and distance, closest approach, the warning test for a
 * route segment near a position, sensor offsets on the hull, and turns at waypoints. Positions are
 * entered in degrees and turned into integer units, the form the functions take. Most functions
 * are pure, so their tests are tables of input and expected result. The last test works on the
 * global current route and settings instead, where each turn depends on the one calculated before
 * it, and puts the globals back at its end.
 */
#include "frame/core/NavigationMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "frame/core/GlobalTables.h"
#include "frame/core/SettingsRecord.h"

namespace {

using geodesy::LatLon;
using geodesy::UnitPoint;

UnitPoint At(double lat, double lon) { return geodesy::ToUnits(LatLon{lat, lon}); }

TEST(NavigationMathTest, BearingDistance) {
    // Distances: rhumb lines on WGS 84 (RhumbSolve), in NM of 1852 m.
    struct Case {
        const char* name;
        LatLon observer, target;
        double bearing, distance;
        double bearingTolerance;
    };
    // North is given as 360, not 0, so that 0 is left for equal positions. The pairs across 180
    // degrees must take the short way: from 179.5 to -179.5 is one degree east, not 359 west.
    const Case cases[] = {
        {"due east on the equator", {0, 0}, {0, 1}, 90.0, 60.107716, 1e-9},
        {"due north gives 360", {0, 0}, {1, 0}, 360.0, 59.705393, 1e-9},
        {"due south", {0, 0}, {-1, 0}, 180.0, 59.705393, 1e-9},
        {"due west", {0, 1}, {0, 0}, 270.0, 60.107716, 1e-9},
        {"east across 180", {0, 179.5}, {0, -179.5}, 90.0, 60.107716, 1e-9},
        {"west across 180", {10, -179.5}, {10.5, 179.5}, 296.935536, 66.264657, 1e-5},
        {"mid latitudes", {50, -1}, {51, 1}, 51.830286, 97.353048, 1e-5},
        {"along a parallel at 60 N", {60, 10}, {60, 11}, 90.0, 30.129590, 1e-9},
        {"equal positions", {12, 34}, {12, 34}, 0.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        // Neither value is a possible result, so the case with equal positions shows that both
        // outputs are really written as zero.
        double distance = -1, bearing = -1;
        // The target comes before the observer in the call, the reverse of the table's order;
        // swapping them would turn the bearing round.
        BearingDistance(distance, bearing, At(c.target.lat, c.target.lon), At(c.observer.lat, c.observer.lon));
        EXPECT_NEAR(bearing, c.bearing, c.bearingTolerance) << c.name;
        EXPECT_NEAR(distance, c.distance, 1e-4) << c.name;
    }
}

// Times are in minutes and distances in NM: a stopped target 1 NM ahead is reached at 10 knots in
// about 6 minutes. A negative time means that the closest point is already past.
TEST(NavigationMathTest, CalcCpaTcpa) {
    struct Case {
        const char* name;
        LatLon own;
        float ownCourse, ownSpeed;
        LatLon target;
        float targetCourse, targetSpeed;
        float tcpa, cpa;
        float tcpaTolerance, cpaTolerance;
    };
    // One degree of latitude is 59.705393 NM here, so its inverse puts the target 1 NM north.
    const double oneNmNorth = 1.0 / 59.705393;  // degrees of latitude at the equator
    const Case cases[] = {
        {"same course and speed", {0, 0}, 45, 12, {oneNmNorth, 0}, 45, 12, 0.0f, 1.0f, 0.0f, 1e-4f},
        {"stopped target dead ahead", {0, 0}, 0, 10, {oneNmNorth, 0}, 0, 0, 5.995f, 0.0f, 0.01f, 1e-4f},
        {"both stopped", {0, 0}, 0, 0, {oneNmNorth, 0}, 0, 0, 0.0f, 1.0f, 0.0f, 1e-4f},
        {"separating gives negative time", {0, 0}, 180, 10, {oneNmNorth, 0}, 0, 0, -5.995f, 0.0f, 0.01f, 1e-3f},
        {"crossing abeam", {0, 0}, 0, 10, {oneNmNorth, 0}, 90, 10, 2.998f, 0.7071f, 0.01f, 1e-3f},
    };
    for (const Case& c : cases) {
        float tcpa = 99, cpa = 99;
        CalcCpaTcpa(At(c.own.lat, c.own.lon), c.ownCourse, c.ownSpeed, At(c.target.lat, c.target.lon), c.targetCourse,
                    c.targetSpeed, tcpa, cpa);
        EXPECT_NEAR(tcpa, c.tcpa, c.tcpaTolerance) << c.name;
        EXPECT_NEAR(cpa, c.cpa, c.cpaTolerance) << c.name;
    }
}

// The result is true when exactly one of the two, own ship or segment, lies within the given
// distance of the position. Both inside or both outside gives false.
TEST(NavigationMathTest, SegmentNearPosition) {
    // One pixel = 0.001 degree of latitude (about 0.06 NM), north up.
    const PixelToPositionFn toPosition = [](const IntPoint& p) { return At(-p.y * 0.001, p.x * 0.001); };
    const UnitPoint ownFar = At(-0.5, 0);    // about 30 NM south of P
    const UnitPoint ownNear = At(0, 0.001);  // about 0.06 NM from P
    const IntPoint p{0, 0};
    // Segment 0.6 NM east of P (10 pixels), 3 NM long.
    EXPECT_TRUE(SegmentNearPosition({10, -25}, {10, 25}, p, 1.0, toPosition, ownFar)) << "segment inside, ship outside";
    // The ship is about 30 NM away, so a limit of 31 NM takes in ship and segment alike.
    EXPECT_FALSE(SegmentNearPosition({10, -25}, {10, 25}, p, 31.0, toPosition, ownFar)) << "both inside";
    EXPECT_FALSE(SegmentNearPosition({10, -25}, {10, 25}, p, 0.5, toPosition, ownFar)) << "both outside";
    // The segment is 100 pixels, about 6 NM, from the position, while the ship is at 0.06 NM.
    EXPECT_TRUE(SegmentNearPosition({100, -25}, {100, 25}, p, 1.0, toPosition, ownNear))
        << "ship inside, segment outside";
    // The nearest point of the segment is its end, not the foot on the line.
    EXPECT_FALSE(SegmentNearPosition({10, 40}, {10, 80}, p, 1.0, toPosition, ownFar)) << "clamped to the end point";
    // Both ends are the same pixel, so there is no direction to project on. The point is about
    // 0.67 NM away and counts as inside.
    EXPECT_TRUE(SegmentNearPosition({10, 5}, {10, 5}, p, 1.0, toPosition, ownFar)) << "zero-length segment";
}

// Offsets are measured from the reference antenna, forward and to starboard in metres, then given
// as NM and as an angle from ahead.
TEST(NavigationMathTest, CalcSensorOffsets) {
    ShipDimensions ship;
    ship.boat_length = 101;  // L/2 = 50 (truncated)
    ship.boat_width = 20;    // W = 10
    ship.gps_bow1 = 30;
    ship.gps_stbd1 = 2;
    ship.gps_bow2 = 35;
    ship.gps_stbd2 = -3;
    ship.conn_bow = 20;
    ship.conn_stbd = 0;
    ship.dpt_bow = 30;  // transducer right under antenna 1 when gs = 0
    ship.radar_bow1 = 25;
    ship.radar_stbd1 = -1;

    // The flag chooses antenna 1 as the reference. The antenna is 30 m from the bow of a 101 m
    // ship, which leaves 71 m to the stern, and 2 m to starboard of the centre line, which leaves
    // 10 - 2 = 8 m and 10 + 2 = 12 m to the sides.
    const ShipOffsets o = CalcSensorOffsets(ship, true);
    EXPECT_FLOAT_EQ(o.antennaToBowM, 30);
    EXPECT_FLOAT_EQ(o.antennaToSternM, 71);
    EXPECT_FLOAT_EQ(o.antennaToStarboardM, 8);
    EXPECT_FLOAT_EQ(o.antennaToPortM, 12);
    EXPECT_FLOAT_EQ(o.bowNm, 30 * 0.00054f);
    // Bow ahead and slightly to port of an antenna 2 m to starboard.
    EXPECT_FLOAT_EQ(o.bowAngle, std::atan2(-2.0f, 30.0f));
    EXPECT_FLOAT_EQ(o.starboardShoulderNm, static_cast<float>(std::hypot(8.0, 10.0) * 0.00054));
    // Positive angles are to starboard and negative ones to port; beyond a quarter turn, about
    // 1.5707, the point lies abaft the antenna.
    EXPECT_GT(o.starboardShoulderAngle, 0);
    EXPECT_LT(o.portShoulderAngle, 0);
    EXPECT_GT(o.starboardQuarterAngle, 1.5707f);
    EXPECT_LT(o.portQuarterAngle, -1.5707f);
    EXPECT_FLOAT_EQ(o.transducerNm, static_cast<float>(2 * 0.00054));
    // The conning position is 20 m from the bow and the antenna 30 m, so it lies 10 m ahead and 2
    // m to port.
    EXPECT_FLOAT_EQ(o.conningNm, static_cast<float>(std::hypot(10.0, 2.0) * 0.00054));
    EXPECT_FLOAT_EQ(o.conningAngle, std::atan2(2.0f, 10.0f)) << "stored with the opposite sign";
    // From antenna 2 the conning position is 35 - 20 = 15 m ahead and 3 m to starboard, and this
    // angle too is stored with its sign reversed.
    EXPECT_FLOAT_EQ(o.antenna2ToConningAngle, std::atan2(-3.0f, 15.0f));
    // The radar angle keeps the usual sign: 30 - 25 = 5 m ahead and -1 - 2 = -3, that is 3 m to
    // port.
    EXPECT_FLOAT_EQ(o.radarAngle, std::atan2(-3.0f, 5.0f));
    // Half the length is 50 m from the bow, so the centre is 20 m abaft the antenna. Its angle is
    // again stored with the sign reversed.
    EXPECT_FLOAT_EQ(o.centreNm, static_cast<float>(std::hypot(-20.0, 2.0) * 0.00054));
    EXPECT_FLOAT_EQ(o.centreAngle, std::atan2(2.0f, -20.0f));

    // With no sideways offset left the antenna stands exactly over the transducer, where no
    // direction exists, and the angle must be a plain 0.
    ship.gps_stbd1 = 0;
    EXPECT_EQ(CalcSensorOffsets(ship, true).transducerAngle, 0.0f) << "antenna over the transducer";

    const ShipOffsets o2 = CalcSensorOffsets(ship, false);
    EXPECT_FLOAT_EQ(o2.antennaToBowM, 35) << "antenna 2 is the reference";
    EXPECT_FLOAT_EQ(o2.antennaToStarboardM, 13);
    // This angle always starts from antenna 2, so the choice of reference must not change it.
    EXPECT_FLOAT_EQ(o2.antenna2ToConningAngle, o.antenna2ToConningAngle);
}

// Turn geometry around a waypoint on the equator at 1 degree east.
class WaypointTurnTest : public ::testing::Test {
protected:
    static LatLon Deg(const UnitPoint& p) { return geodesy::FromUnits(p); }
    static UnitPoint From(const UnitPoint& p, double course, double nm) {
        return geodesy::ToUnits(geodesy::GreatCircleDirect(Deg(p), course, nm));
    }
    // Distance (NM) and course from the waypoint to p.
    void ExpectAt(const UnitPoint& p, double course, double nm, const char* what) const {
        const geodesy::Inverse inv = geodesy::GreatCircleInverse(Deg(wp), Deg(p));
        EXPECT_NEAR(inv.distanceNm, nm, 1e-4) << what;
        // At zero distance the course has no meaning, so only the distance is checked.
        if (nm > 0) {
            // Compares courses around the circle: 359.995 against 0 gives 359.995, and the smaller
            // of that and 360 minus it is 0.005.
            const double diff = std::fmod(inv.courseDeg - course + 720.0, 360.0);
            EXPECT_NEAR(std::min(diff, 360.0 - diff), 0.0, 0.01) << what;
        }
    }
    // Builds a turn from course a to course b that fits. Radii are in hundredths of a NM, so 50
    // means 0.5 NM, and the previous turn ends 5 NM back on the incoming leg, which leaves ample
    // room.
    WaypointTurnInput Input(float a, float b) const {
        WaypointTurnInput in;
        in.position = wp;
        in.previousLegCourse = a;
        in.legCourse = b;
        in.turnRadius = 50;
        in.defaultTurnRadius = 30;
        in.previousTurnEnd = From(wp, a + 180.0, 5.0);
        return in;
    }
    UnitPoint wp = geodesy::ToUnits(LatLon{0.0, 1.0});
};

TEST_F(WaypointTurnTest, StraightContinuation) {
    const WaypointTurnResult r = CalcWaypointTurnGeometry(Input(0, 0));
    EXPECT_FALSE(r.invalidTurn);
    EXPECT_TRUE(r.validBeforeMinRadius);
    ExpectAt(r.turnStart, 0, 0.0, "turn start on the waypoint");
    ExpectAt(r.turnEnd, 0, 0.0, "turn end on the waypoint");
    // With no change of course the arc has no length, yet its centre is still placed one radius
    // abeam.
    ExpectAt(r.arcCentre, 270, 0.5, "arc centre abeam to port");
}

// For a 90 degree turn the arc begins and ends radius * tan 45 = 0.5 NM from the waypoint. The
// centre is 0.5 * 1.41421 = 0.70711 NM away, on course 135, midway between back along the first
// leg (180) and out along the second (90).
TEST_F(WaypointTurnTest, NinetyDegreesToStarboard) {
    const WaypointTurnResult r = CalcWaypointTurnGeometry(Input(0, 90));
    EXPECT_FALSE(r.invalidTurn);
    ExpectAt(r.turnStart, 180, 0.5, "turn start back along the incoming leg");
    ExpectAt(r.turnEnd, 90, 0.5, "turn end along the outgoing leg");
    ExpectAt(r.arcCentre, 135, 0.70711, "arc centre on the bisector");
}

TEST_F(WaypointTurnTest, DefaultRadiusWhenTheWaypointHasNone) {
    WaypointTurnInput in = Input(0, 90);
    in.turnRadius = 0;
    const WaypointTurnResult r = CalcWaypointTurnGeometry(in);
    ExpectAt(r.turnEnd, 90, 0.3, "route default radius 0.3 NM");
}

TEST_F(WaypointTurnTest, InvalidTurnsPutAllPointsOnTheWaypoint) {
    struct Case {
        const char* name;
        // A plain function pointer, which the lambdas below can become because they capture
        // nothing; the waypoint is therefore passed in.
        void (*change)(WaypointTurnInput&, const UnitPoint& wp);
        bool fitCheckFailed;
    };
    // Only the last two cases fail the fit check. In the second the previous turn ends 0.2 NM
    // before the waypoint, but this one would have to start 0.5 NM before it.
    const Case cases[] = {
        {"stop at the waypoint", [](WaypointTurnInput& in, const UnitPoint&) { in.stopTime = 5; }, false},
        {"previous turn end beyond this turn start",
         [](WaypointTurnInput& in, const UnitPoint& wp) { in.previousTurnEnd = From(wp, 180, 0.2); }, true},
        {"next turn start off the outgoing leg",
         [](WaypointTurnInput& in, const UnitPoint& wp) { in.nextTurnStart = From(wp, 45, 3.0); }, true},
    };
    for (const Case& c : cases) {
        WaypointTurnInput in = Input(0, 90);
        c.change(in, wp);
        const WaypointTurnResult r = CalcWaypointTurnGeometry(in);
        EXPECT_TRUE(r.invalidTurn) << c.name;
        EXPECT_FALSE(r.validBeforeMinRadius) << c.name;
        EXPECT_EQ(r.fitCheckFailed, c.fitCheckFailed) << c.name;
        EXPECT_EQ(r.turnStart.lon, wp.lon) << c.name;
        EXPECT_EQ(r.turnEnd.lat, wp.lat) << c.name;
        EXPECT_EQ(r.arcCentre.lon, wp.lon) << c.name;
    }
}

TEST_F(WaypointTurnTest, NextTurnStartOnTheOutgoingLegFits) {
    WaypointTurnInput in = Input(0, 90);
    in.nextTurnStart = From(wp, 90, 3.0);
    EXPECT_FALSE(CalcWaypointTurnGeometry(in).invalidTurn);
}

TEST_F(WaypointTurnTest, RadiusBelowTheMinimumIsInvalidButKeepsThePoints) {
    WaypointTurnInput in = Input(0, 90);
    // The smallest radius allowed is 0.6 NM and the turn has 0.5. Unlike a turn that does not fit,
    // this one keeps its calculated points and is only marked invalid.
    in.minimumTurnRadius = 60;
    const WaypointTurnResult r = CalcWaypointTurnGeometry(in);
    EXPECT_TRUE(r.invalidTurn);
    EXPECT_FALSE(r.fitCheckFailed);
    ExpectAt(r.turnEnd, 90, 0.5, "points stay");
}

TEST_F(WaypointTurnTest, LastWaypointOfACompleteRouteHasNoTurn) {
    WaypointTurnInput in = Input(0, 90);
    // With no outgoing leg there is nothing to turn into, so the points fall on the waypoint
    // without the turn counting as invalid.
    in.lastAndNotDrawing = true;
    const WaypointTurnResult r = CalcWaypointTurnGeometry(in);
    EXPECT_FALSE(r.invalidTurn);
    EXPECT_EQ(r.turnEnd.lon, wp.lon);
    EXPECT_EQ(r.arcCentre.lat, wp.lat);
}

TEST_F(WaypointTurnTest, CalcWaypointTurnOnTheCurrentRoute) {
    auto route = std::make_unique<R_typ>();
    // The function reads and writes globals. They are saved here and restored at the end, which is
    // reached even after a failed check because EXPECT does not leave the test.
    R_typ* const savedRoute = CurrentRoute;
    const std::uint8_t savedMinimum = SettingsRecord.minimumTurnRadius;
    CurrentRoute = route.get();
    SettingsRecord.minimumTurnRadius = 0;
    InvalidTurnFlag = false;

    route->count = 3;
    route->mode = 1;
    route->defaultTurnRadius = 50;
    const UnitPoint points[3] = {From(wp, 180, 10), wp, From(wp, 90, 10)};
    const float courses[3] = {0, 90, 90};
    for (int i = 0; i < 3; ++i) {
        route->wp[i].lon = points[i].lon;
        route->wp[i].lat = points[i].lat;
        route->wp[i].legCourse = courses[i];
    }
    // The first waypoint goes first: its turn end is put on the waypoint itself, and the turn at
    // waypoint 1 reads it as the previous turn end.
    CalcWaypointTurn(0, {});
    EXPECT_EQ(+route->wp[0].turnEndLon, points[0].lon);
    EXPECT_EQ(+route->wp[0].turnEndLat, points[0].lat);

    // The waypoint has no radius set here, so the route's default of 50 applies and the turn ends
    // 0.5 NM out.
    EXPECT_TRUE(CalcWaypointTurn(1, {}));
    EXPECT_EQ(route->wp[1].invalidTurn, 0);
    ExpectAt({route->wp[1].turnEndLon, route->wp[1].turnEndLat}, 90, 0.5, "turn end written");
    EXPECT_FALSE(InvalidTurnFlag);

    // Moves the stored end of the previous turn to 0.2 NM before waypoint 1, where its turn,
    // starting at 0.5 NM, no longer fits. The failure shows in the return value, in the waypoint
    // and in the global flag.
    route->wp[0].turnEndLon = From(wp, 180, 0.2).lon;  // previous turn end past this turn start
    route->wp[0].turnEndLat = From(wp, 180, 0.2).lat;
    EXPECT_FALSE(CalcWaypointTurn(1, {}));
    EXPECT_EQ(route->wp[1].invalidTurn, 1);
    EXPECT_TRUE(InvalidTurnFlag);

    const UnitPoint edit = At(1, 2);
    // Index 3 equals the count, one past the last waypoint: it stands for the point being placed,
    // and its position comes from the second argument.
    CalcWaypointTurn(3, edit);
    EXPECT_EQ(+route->wp[3].turnStartLon, edit.lon) << "the point being placed";
    EXPECT_EQ(+route->wp[3].turnStartLat, edit.lat);

    CalcWaypointTurn(-1, {});  // nothing happens
    CurrentRoute = savedRoute;
    SettingsRecord.minimumTurnRadius = savedMinimum;
    InvalidTurnFlag = false;
}

}  // namespace
