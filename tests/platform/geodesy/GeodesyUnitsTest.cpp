// Engine units, longitude and course normalisation.
#include "platform/geodesy/Geodesy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

using namespace geodesy;

namespace {

// A quarter circle is 2^30 units and still fits; 180 degrees would need 2^31 and so becomes kMin.
constexpr std::int32_t k90 = static_cast<std::int32_t>(kUnitsPer90Degrees);
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();  // 180 degrees
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
// Dividing by a power of two is exact in a double, so the tests can compare multiples of this with
// plain equality.
constexpr double kUnitDeg = 90.0 / static_cast<double>(std::int64_t{1} << 30);  // one unit in degrees
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace

TEST(GeodesyUnits, LongitudeToUnits) {
    struct Case {
        const char* name;
        double degrees;
        std::int32_t units;
    };
    // 1e-9 degrees is about 0.012 unit, so "just below 180" rounds to 2^31 and wraps to kMin,
    // while a whole unit below stays at kMax. One unit past 180 comes out one unit east of -180.
    const Case cases[] = {
        {"zero", 0.0, 0},
        {"ninety east", 90.0, k90},
        {"ninety west", -90.0, -k90},
        {"plus 180 is -2^31", 180.0, kMin},
        {"minus 180 is -2^31", -180.0, kMin},
        {"540 wraps to 180", 540.0, kMin},
        {"190 wraps to -170", 190.0, LonToUnits(-170.0)},
        {"-190 wraps to 170", -190.0, LonToUnits(170.0)},
        {"just below 180 rounds up and wraps", 180.0 - 1e-9, kMin},
        {"largest unit below 180", 180.0 - kUnitDeg, kMax},
        {"0.4 unit rounds down", 0.4 * kUnitDeg, 0},
        {"0.6 unit rounds up", 0.6 * kUnitDeg, 1},
        {"-0.6 unit rounds to -1", -0.6 * kUnitDeg, -1},
        {"one unit west of 180 east", 180.0 + kUnitDeg, kMin + 1},
        {"NaN is not a position", kNaN, 0},
        {"infinity is not a position", kInf, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(LonToUnits(c.degrees), c.units) << c.name;
}

TEST(GeodesyUnits, LatitudeToUnits) {
    struct Case {
        const char* name;
        double degrees;
        std::int32_t units;
    };
    // Latitude clamps at the poles where longitude wraps, so an infinite latitude becomes a pole
    // while an infinite longitude gives 0. NaN gives 0 in both.
    const Case cases[] = {
        {"equator", 0.0, 0},
        {"north pole", 90.0, k90},
        {"south pole", -90.0, -k90},
        {"beyond north pole clamps", 91.5, k90},
        {"beyond south pole clamps", -100.0, -k90},
        {"minus infinity clamps", -kInf, -k90},
        {"45 degrees", 45.0, k90 / 2},
        {"0.6 unit south", -0.6 * kUnitDeg, -1},
        {"NaN is not a position", kNaN, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(LatToUnits(c.degrees), c.units) << c.name;
}

TEST(GeodesyUnits, UnitsToDegreesEdgeValues) {
    // The shared meridian comes back as -180, not as 180.
    EXPECT_EQ(UnitsToDegrees(kMin), -180.0);
    EXPECT_EQ(UnitsToDegrees(k90), 90.0);
    EXPECT_EQ(UnitsToDegrees(-k90), -90.0);
    EXPECT_EQ(UnitsToDegrees(0), 0.0);
    EXPECT_EQ(UnitsToDegrees(kMax), 180.0 - kUnitDeg);
    EXPECT_EQ(UnitsToDegrees(1), kUnitDeg);
}

TEST(GeodesyUnits, UnitsRoundTripExactly) {
    // A 32-bit unit times 90 needs at most 38 bits, well within a double's 53, so the degrees are
    // exact and no unit may shift.
    const std::int32_t lons[] = {kMin, kMin + 1, -k90 - 1, -1, 0, 1, 123456789, k90, kMax - 1, kMax};
    for (std::int32_t u : lons) EXPECT_EQ(LonToUnits(UnitsToDegrees(u)), u) << "longitude units " << u;
    // These stay within a quarter circle, because anything beyond would be clamped and could not
    // come back.
    const std::int32_t lats[] = {-k90, -k90 + 1, -7, 0, 7, 987654321, k90 - 1, k90};
    for (std::int32_t u : lats) EXPECT_EQ(LatToUnits(UnitsToDegrees(u)), u) << "latitude units " << u;

    // About -167.6 degrees of longitude and -83.8 of latitude. Swapped fields would show, as the
    // longitude's units are beyond the latitude range and would clamp.
    const UnitPoint p{-2000000000, -1000000000};
    const UnitPoint q = ToUnits(FromUnits(p));
    EXPECT_EQ(q.lon, p.lon);
    EXPECT_EQ(q.lat, p.lat);
}

TEST(GeodesyUnits, DegreesRoundTripWithinHalfUnit) {
    const double lons[] = {-179.99999999, -123.456789, -0.000001, 12.3456789, 179.9999, 359.5, -720.25};
    for (double d : lons) {
        const double back = UnitsToDegrees(LonToUnits(d));
        // 359.5 comes back as -0.5 and -720.25 as -0.25, so whole turns are removed before
        // measuring. Rounding to the nearest unit errs by half a unit at most, about 5 mm at the
        // equator.
        EXPECT_LE(std::abs(std::remainder(back - d, 360.0)), 0.5 * kUnitDeg) << "longitude " << d;
    }
    const double lats[] = {-89.9999999, -45.5, 0.123456789, 60.0, 89.99999999};
    for (double d : lats) EXPECT_LE(std::abs(UnitsToDegrees(LatToUnits(d)) - d), 0.5 * kUnitDeg) << "latitude " << d;
}

TEST(GeodesyUnits, NormalizeLonAndCourse) {
    struct Case {
        const char* name;
        double in;
        double lon;     // NormalizeLon, [-180, 180)
        double course;  // NormalizeCourse, [0, 360)
    };
    const Case cases[] = {
        {"zero", 0.0, 0.0, 0.0},
        {"negative zero", -0.0, 0.0, 0.0},
        {"180", 180.0, -180.0, 180.0},
        {"-180", -180.0, -180.0, 180.0},
        {"360", 360.0, 0.0, 0.0},
        {"-90", -90.0, -90.0, 270.0},
        {"541", 541.0, -179.0, 181.0},
        {"-181", -181.0, 179.0, 179.0},
        {"720.5", 720.5, 0.5, 0.5},
        {"359.999", 359.999, 359.999 - 360.0, 359.999},
        // A tiny negative course must not come out as 360.
        {"tiny negative", -1e-17, -1e-17, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(NormalizeLon(c.in), c.lon) << c.name;
        // EXPECT_DOUBLE_EQ treats -0.0 and 0.0 as equal, so the sign of a zero needs its own
        // check. The result -1e-17 is negative but not zero and passes.
        EXPECT_FALSE(std::signbit(NormalizeLon(c.in)) && NormalizeLon(c.in) == 0.0) << c.name;
        EXPECT_DOUBLE_EQ(NormalizeCourse(c.in), c.course) << c.name;
        EXPECT_GE(NormalizeCourse(c.in), 0.0) << c.name;
        // Adding 360 to -1e-17 rounds to exactly 360.0 in a double, which lies outside the
        // half-open range.
        EXPECT_LT(NormalizeCourse(c.in), 360.0) << c.name;
    }
}
