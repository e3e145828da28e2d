/*
 * Checks how a ship's fixes become the position that is drawn. DeadReckon moves a point along a
 * rhumb line, ComputeDrawnOwnPosition carries both antenna fixes over their latency and then
 * shifts them to the conning position, and ManualPositionOffset adds a fixed correction to
 * position 1. Dimensions pass through CalcSensorOffsets first, and its result goes into
 * ComputeDrawnOwnPosition together with a state record and a heading. Moved points are measured
 * back with geodesy::RhumbInverse, in nautical miles and degrees, while points that must stay put
 * are compared exactly. ManualPositionOffset remembers something between calls, so the order of
 * its steps matters.
 */
#include "sensors/OwnShipPosition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "frame/core/NavigationMath.h"
#include "platform/geodesy/Geodesy.h"

namespace {

// NaN compares false with everything, so a guard written as "speed <= 0" would let it through. The
// rows using it pin that such input leaves the position alone.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Distances compared in nautical miles: a millimetre is 5e-7 NM.
constexpr double kNmTolerance = 1e-6;

geodesy::LatLon At(double lat, double lon) { return geodesy::LatLon{lat, lon}; }

// Difference of two courses in degrees, 0..180 (north is both 0 and 360).
double CourseDifference(double a, double b) {
    // fmod drops whole turns and the next line takes the shorter way round: 359.995 and 0.002 give
    // 359.993, then 0.007, which passes the 0.01 limit below.
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

// Expects `to` to lie `distanceNm` from `from` on the rhumb line of `courseDeg`.
void ExpectRhumbOffset(const geodesy::LatLon& from, const geodesy::LatLon& to, double distanceNm, double courseDeg,
                       const char* what) {
    const geodesy::Inverse inv = geodesy::RhumbInverse(from, to);
    EXPECT_NEAR(inv.distanceNm, distanceNm, kNmTolerance) << what;
    // Over 10 m (0.0054 NM) an error of 0.01 degrees is about 9e-7 NM sideways, close to the
    // distance tolerance. Two coinciding points have no meaningful course, so callers that expect
    // no movement must not come through here.
    EXPECT_LT(CourseDifference(inv.courseDeg, courseDeg), 0.01) << what << ": course " << inv.courseDeg;
}

TEST(DeadReckonTest, MovesAlongTheRhumbLineOrNotAtAll) {
    struct Case {
        const char* name;
        double lat, lon;
        double courseDeg, speedKn, seconds;
        // False means the call has to leave both coordinates exactly as they were.
        bool moves;
    };
    const Case cases[] = {
        {"due east, 8 kn for an hour", 54.0, 10.0, 90.0, 8.0, 3600.0, true},
        {"due north, 8 kn for an hour", 54.0, 10.0, 0.0, 8.0, 3600.0, true},
        {"south-west in the southern hemisphere", -33.9, 18.4, 225.0, 12.0, 600.0, true},
        {"eastward across 180 degrees", 10.0, 179.95, 90.0, 8.0, 3600.0, true},
        {"westward across 180 degrees", -10.0, -179.95, 270.0, 8.0, 3600.0, true},
        {"speed 0", 54.0, 10.0, 90.0, 0.0, 3600.0, false},
        {"negative speed", 54.0, 10.0, 90.0, -8.0, 3600.0, false},
        {"NaN speed", 54.0, 10.0, 90.0, kNaN, 3600.0, false},
        {"0 seconds", 54.0, 10.0, 90.0, 8.0, 0.0, false},
        {"negative seconds", 54.0, 10.0, 90.0, 8.0, -60.0, false},
        {"NaN course", 54.0, 10.0, kNaN, 8.0, 3600.0, false},
        {"infinite course", 54.0, 10.0, std::numeric_limits<double>::infinity(), 8.0, 3600.0, false},
    };
    for (const Case& c : cases) {
        double lon = c.lon, lat = c.lat;
        // DeadReckon takes longitude before latitude and changes both in place, whereas At takes
        // latitude first. All are doubles, so swapped arguments would still compile.
        DeadReckon(lon, lat, c.courseDeg, c.speedKn, c.seconds);
        if (!c.moves) {
            // Exact equality is wanted here: the position is untouched, not merely close. A NaN
            // written into it would fail too, since NaN equals nothing.
            EXPECT_EQ(lon, c.lon) << c.name;
            EXPECT_EQ(lat, c.lat) << c.name;
            continue;
        }
        // The range is half open, so 180 itself has to come out as -180. Going 8 NM east from
        // 179.95 at latitude 10 adds about 0.135 degrees and must end near -179.915, not at
        // 180.085.
        EXPECT_GE(lon, -180.0) << c.name;
        EXPECT_LT(lon, 180.0) << c.name;
        // Knots times hours gives the miles run: 12 kn for 600 s is 2 NM.
        ExpectRhumbOffset(At(c.lat, c.lon), At(lat, lon), c.speedKn * c.seconds / 3600.0, c.courseDeg, c.name);
    }
}

// A 100 m ship, 20 m wide: antenna 1 50 m and antenna 2 60 m aft of the bow on the
// centre line, the conning position 20 m aft of the bow.
ShipDimensions Ship() {
    ShipDimensions d;
    d.boat_length = 100;
    d.boat_width = 20;
    // Lengths count from the bow, so the conning position lies 50 - 20 = 30 m ahead of antenna 1
    // and 60 - 20 = 40 m ahead of antenna 2. The distances expected further down are these two.
    d.conn_bow = 20;
    d.gps_bow1 = 50;
    d.gps_bow2 = 60;
    return d;
}

// Fills position 1 with its speed and course only; tests that need antenna 2 or a manual offset
// set those themselves. With the default speed of 0 the latency moves nothing, which leaves the
// offsets to be checked alone.
OwnShipStateRecord StateAt(double lat, double lon, float sog = 0.0f, float cog = 0.0f) {
    OwnShipStateRecord s;
    s.position1Lat = lat;
    s.position1Lon = lon;
    s.sog1 = sog;
    s.cog1 = cog;
    return s;
}

TEST(ComputeDrawnOwnPositionTest, WithoutOffsetsOrSpeedTheAntennaPositionIsDrawn) {
    struct Case {
        const char* name;
        float sog;
    };
    // 1 kn and below is no way on: the fix is drawn as it came.
    const Case cases[] = {{"stopped", 0.0f}, {"half a knot", 0.5f}, {"exactly 1 kn", 1.0f}, {"astern", -5.0f}};
    for (const Case& c : cases) {
        OwnShipStateRecord s = StateAt(54.1, 10.2, c.sog, 90.0f);
        s.position2Lat = 54.2;
        s.position2Lon = 10.3;
        const DrawnOwnPosition p = ComputeDrawnOwnPosition(s, ShipOffsets{}, true, true, 45.0);
        // The long latency was requested, so a ship with way on would have been carried for 1.5 s.
        // Exact equality shows that the speed limit alone keeps the fix in place.
        EXPECT_EQ(p.lat, 54.1) << c.name;
        EXPECT_EQ(p.lon, 10.2) << c.name;
        EXPECT_EQ(p.lat2, 54.2) << c.name;
        EXPECT_EQ(p.lon2, 10.3) << c.name;
    }
}

TEST(ComputeDrawnOwnPositionTest, UnderWayTheFixIsCarriedAheadOverItsLatency) {
    struct Case {
        const char* name;
        float sog, cog;
        bool latencyLong;
        double seconds;
    };
    const Case cases[] = {
        {"12 kn east, short latency", 12.0f, 90.0f, false, 0.5},
        {"12 kn east, long latency", 12.0f, 90.0f, true, 1.5},
        {"just above 1 kn", 1.5f, 200.0f, false, 0.5},
        {"20 kn north-west, long latency", 20.0f, 315.0f, true, 1.5},
    };
    for (const Case& c : cases) {
        OwnShipStateRecord s = StateAt(54.1, 10.2, c.sog, c.cog);
        s.position2Lat = 54.2;
        s.position2Lon = 10.3;
        // The heading does not matter without offsets: the fix moves along COG.
        const DrawnOwnPosition p = ComputeDrawnOwnPosition(s, ShipOffsets{}, true, c.latencyLong, 0.0);
        // The latency is 0.5 s or, with latencyLong, 1.5 s. At 12 kn that is 0.00167 NM or 0.005
        // NM.
        const double nm = c.sog * c.seconds / 3600.0;
        ExpectRhumbOffset(At(54.1, 10.2), At(p.lat, p.lon), nm, c.cog, c.name);
        // Only sog1 and cog1 are filled in, and the second antenna is expected to move by the same
        // speed and course as the first.
        ExpectRhumbOffset(At(54.2, 10.3), At(p.lat2, p.lon2), nm, c.cog, c.name);
    }
}

TEST(ComputeDrawnOwnPositionTest, TheConningPositionIsDrawnWhereItLiesFromTheAntenna) {
    struct Case {
        const char* name;
        ShipDimensions ship;
        double headingDeg;
        double distanceM;
        double bearingDeg;  // true bearing from antenna 1 to the conning position
    };
    ShipDimensions starboard = Ship();
    starboard.conn_bow = 50;   // abeam of antenna 1 ...
    starboard.conn_stbd = 10;  // ... 10 m to starboard
    ShipDimensions port = starboard;
    // A negative conn_stbd means port. At heading 30 the bearing is 30 - 90 = -60, that is 300,
    // where starboard gives 30 + 90 = 120.
    port.conn_stbd = -10;
    ShipDimensions same = Ship();
    same.conn_bow = 50;
    const Case cases[] = {
        {"30 m ahead, heading north", Ship(), 0.0, 30.0, 0.0},
        {"30 m ahead, heading 135", Ship(), 135.0, 30.0, 135.0},
        {"30 m ahead, heading 350", Ship(), 350.0, 30.0, 350.0},
        {"10 m to starboard, heading 30", starboard, 30.0, 10.0, 120.0},
        {"10 m to port, heading 30", port, 30.0, 10.0, 300.0},
        {"conning at the antenna", same, 80.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        const ShipOffsets offsets = CalcSensorOffsets(c.ship, true);
        const OwnShipStateRecord s = StateAt(54.1, 10.2);
        const DrawnOwnPosition p = ComputeDrawnOwnPosition(s, offsets, true, false, c.headingDeg);
        // With no offset there is no course to compare, so the coordinates must equal the fix
        // exactly.
        if (c.distanceM == 0.0) {
            EXPECT_EQ(p.lat, 54.1) << c.name;
            EXPECT_EQ(p.lon, 10.2) << c.name;
            continue;
        }
        // The factor 0.00054 NM per metre cannot be exchanged for 1/1852 here: over 30 m the two
        // differ by 1.3e-6 NM, more than kNmTolerance.
        ExpectRhumbOffset(At(54.1, 10.2), At(p.lat, p.lon), c.distanceM * 0.00054, c.bearingDeg, c.name);
    }
}

TEST(ComputeDrawnOwnPositionTest, LatencyAndConningOffsetAddUp) {
    const ShipOffsets offsets = CalcSensorOffsets(Ship(), true);
    const OwnShipStateRecord s = StateAt(54.1, 10.2, 12.0f, 90.0f);
    const DrawnOwnPosition p = ComputeDrawnOwnPosition(s, offsets, true, false, 0.0);
    // Carried 0.5 s east at 12 kn, then 30 m north to the conning position.
    const geodesy::LatLon carried = geodesy::RhumbDirect(At(54.1, 10.2), 90.0, 12.0 * 0.5 / 3600.0);
    // Measuring from the carried fix leaves one plain leg of 30 m due north. From the raw fix the
    // 3 m run to the east would be mixed into both distance and course.
    ExpectRhumbOffset(carried, At(p.lat, p.lon), 30.0 * 0.00054, 0.0, "conning from the carried fix");
}

TEST(ComputeDrawnOwnPositionTest, BothAntennasOfOneShipAreDrawnAtItsConningPosition) {
    // Heading 60: antenna 2 lies 10 m astern of antenna 1, i.e. on bearing 240.
    const double heading = 60.0;
    const geodesy::LatLon antenna1 = At(54.1, 10.2);
    const geodesy::LatLon antenna2 = geodesy::RhumbDirect(antenna1, 240.0, 10.0 * 0.00054);
    OwnShipStateRecord s = StateAt(antenna1.lat, antenna1.lon);
    s.position2Lat = antenna2.lat;
    s.position2Lon = antenna2.lon;
    const DrawnOwnPosition p = ComputeDrawnOwnPosition(s, CalcSensorOffsets(Ship(), true), true, false, heading);
    ExpectRhumbOffset(antenna1, At(p.lat, p.lon), 30.0 * 0.00054, heading, "antenna 1 to the conning position");
    // Only the distance is checked, because two points that should coincide have no usable course
    // between them.
    EXPECT_NEAR(geodesy::RhumbInverse(At(p.lat, p.lon), At(p.lat2, p.lon2)).distanceNm, 0.0, kNmTolerance)
        << "antenna 2 drawn elsewhere";
}

// Radar targets are placed from the radar antenna: 30 m ahead of the position antenna here.
TEST(ComputeDrawnOwnPositionTest, TheRadarAntennaLiesWhereItsOffsetsPutIt) {
    ShipDimensions ship = Ship();
    // The radar antenna is 20 m from the bow and antenna 1 is 50 m from it, which gives the 30 m
    // ahead.
    ship.radar_bow1 = 20;
    const geodesy::LatLon antenna1 = At(54.1, 10.2);
    const DrawnOwnPosition p =
        ComputeDrawnOwnPosition(StateAt(antenna1.lat, antenna1.lon), CalcSensorOffsets(ship, true), true, false, 60.0);
    ExpectRhumbOffset(antenna1, At(p.radarLat, p.radarLon), 30.0 * 0.00054, 60.0, "radar antenna from antenna 1");

    const DrawnOwnPosition none =
        ComputeDrawnOwnPosition(StateAt(0.0, 10.2), CalcSensorOffsets(ship, true), true, false, 60.0);
    // Latitude 0 counts as no position, so the radar offset must not be added to it either;
    // otherwise targets would be placed around a point that was never fixed.
    EXPECT_EQ(none.radarLat, 0.0);
}

TEST(ComputeDrawnOwnPositionTest, WithPosition1InactiveAntenna2StandsForBoth) {
    const double heading = 200.0;
    // Passing false refers the offsets to antenna 2, hence 60 - 20 = 40 m instead of 30 m. The
    // same flag goes to ComputeDrawnOwnPosition below so that offsets and reference fix belong
    // together.
    const ShipOffsets offsets = CalcSensorOffsets(Ship(), false);  // antenna 2 is 40 m aft of the conning position
    struct Case {
        const char* name;
        double lat2, lon2;
        geodesy::LatLon reference;
    };
    const Case cases[] = {
        {"antenna 2 has a fix", 54.3, 10.4, At(54.3, 10.4)},
        {"antenna 2 has none: position 1 is used", 0.0, 0.0, At(54.1, 10.2)},
    };
    for (const Case& c : cases) {
        OwnShipStateRecord s = StateAt(54.1, 10.2);
        s.position2Lat = c.lat2;
        s.position2Lon = c.lon2;
        const DrawnOwnPosition p = ComputeDrawnOwnPosition(s, offsets, false, false, heading);
        // The fallback row also expects 40 m: only the reference fix changes to position 1, while
        // the offsets stay those calculated for antenna 2.
        ExpectRhumbOffset(c.reference, At(p.lat, p.lon), 40.0 * 0.00054, heading, c.name);
        EXPECT_NEAR(geodesy::RhumbInverse(At(p.lat, p.lon), At(p.lat2, p.lon2)).distanceNm, 0.0, kNmTolerance)
            << c.name;
    }
}

TEST(ComputeDrawnOwnPositionTest, LatitudeZeroIsNoPositionAndIsNotMoved) {
    const ShipOffsets offsets = CalcSensorOffsets(Ship(), true);
    struct Case {
        const char* name;
        OwnShipStateRecord state;
        bool position1Active;
    };
    OwnShipStateRecord noFix = StateAt(0.0, 0.0, 12.0f, 90.0f);
    // The longitude is a real one here, which shows that latitude alone decides whether a position
    // exists.
    OwnShipStateRecord onEquator = StateAt(0.0, 10.2, 12.0f, 90.0f);
    const Case cases[] = {
        {"no fix at all", noFix, true},
        {"latitude exactly 0", onEquator, true},
        {"antenna 2 without a fix falls back to latitude 0", onEquator, false},
    };
    for (const Case& c : cases) {
        const DrawnOwnPosition p = ComputeDrawnOwnPosition(c.state, offsets, c.position1Active, true, 0.0);
        EXPECT_EQ(p.lat, 0.0) << c.name;
        // Speed, long latency and conning offset would all move a valid fix, so an unchanged
        // longitude shows that none of them was applied.
        EXPECT_EQ(p.lon, c.state.position1Lon) << c.name;
    }
}

TEST(ManualPositionOffsetTest, AddedOncePerNewFix) {
    struct Step {
        const char* name;
        std::uint64_t fixCount;
        bool newFix;  // the sensor input wrote a fresh position before the call
        bool panelShown;
        double lat, lon;  // expected position 1 afterwards
    };
    // The raw fix is always (54.0, 10.0); the offset is 0.01 N, 0.02 E.
    const Step steps[] = {
        {"first fix", 1, true, true, 54.01, 10.02},
        {"same fix again", 1, false, true, 54.01, 10.02},
        {"next fix", 2, true, true, 54.01, 10.02},
        {"dead reckoned in between", 2, false, true, 54.01, 10.02},
        {"panel hidden", 3, true, false, 54.0, 10.0},
        {"panel shown for the consumed fix", 3, false, true, 54.0, 10.0},
        {"panel shown at the next fix", 4, true, true, 54.01, 10.02},
        {"a fix count that skips ahead", 9, true, true, 54.01, 10.02},
    };
    // One object serves all steps because it has to remember which fix count it has already
    // handled. Count 3 is used up while the panel is hidden, so showing the panel afterwards adds
    // nothing until count 4 arrives.
    ManualPositionOffset offset;
    OwnShipStateRecord s;
    s.manualOffsetLat = 0.01;
    s.manualOffsetLon = 0.02;
    for (const Step& step : steps) {
        // Without a new fix the position still contains the offset from the step before; adding it
        // again would give 54.02 instead of 54.01.
        if (step.newFix) {
            s.position1Lat = 54.0;
            s.position1Lon = 10.0;
        }
        offset.Apply(s, step.fixCount, step.panelShown);
        EXPECT_NEAR(s.position1Lat, step.lat, 1e-12) << step.name;
        EXPECT_NEAR(s.position1Lon, step.lon, 1e-12) << step.name;
    }
}

TEST(ManualPositionOffsetTest, OffsetAcross180DegreesStaysNormalised) {
    ManualPositionOffset offset;
    OwnShipStateRecord s = StateAt(-20.0, 179.99);
    s.manualOffsetLat = -0.005;
    s.manualOffsetLon = 0.02;
    offset.Apply(s, 1, true);
    // 179.99 + 0.02 is 180.01, which has to wrap to -179.99.
    EXPECT_NEAR(s.position1Lon, -179.99, 1e-9);
    EXPECT_NEAR(s.position1Lat, -20.005, 1e-12);
}

}  // namespace
