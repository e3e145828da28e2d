// Great circle and rhumb line, direct and inverse, checked against GeographicLib's
// own command-line tools (GeodSolve, RhumbSolve) and against published WGS 84 values.
#include "platform/geodesy/Geodesy.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace geodesy;

namespace {

// A millionth of a nautical mile is just under 2 mm; 1e-7 degrees is about 11 mm of latitude.
constexpr double kNmTolerance = 1e-6;
constexpr double kDegTolerance = 1e-7;

// Difference of two angles (degrees) the short way round the circle.
double AngleDiff(double a, double b) { return std::abs(std::remainder(a - b, 360.0)); }

// Without a precision, to_chars writes the shortest text that reads back as the same double, so
// the tools compute on exactly the inputs our functions get. It adds no terminator, hence the end
// pointer in the return.
std::string Num(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Runs `tool args` on one input line and returns the numbers it printed. Fails the
// test with a clear message when the tool is not installed or does not answer.
std::vector<double> RunTool(const std::string& tool, const std::string& args, const std::string& input) {
    const std::string probe = "command -v " + tool + " >/dev/null 2>&1";
    if (std::system(probe.c_str()) != 0) {
        // ADD_FAILURE records the failure without leaving the function, which a fatal assertion
        // could not do here because a value is returned. The empty result then stops the caller at
        // its size check.
        ADD_FAILURE() << tool << " not found on PATH: install the package geographiclib-tools "
                      << "(scripts/install-deps does)";
        return {};
    }
    // The input holds only numbers that we formatted ourselves.
    const std::string command = tool + " " + args + " -p 9 --input-string '" + input + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot start: " << command;
        return {};
    }
    std::string out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, pipe) != nullptr) out += buf;
    // The output is read to its end first, so the tool is not cut off while still writing. The
    // result is a wait status, and its exit code has a meaning only once WIFEXITED holds.
    const int status = pclose(pipe);
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << command << " failed: " << out;
        return {};
    }
    std::vector<double> values;
    const char* p = out.data();
    const char* end = out.data() + out.size();
    while (p < end) {
        // from_chars does not skip white space, so it is stepped over here. The cast matters
        // because isspace is undefined for negative char values.
        if (std::isspace(static_cast<unsigned char>(*p))) {
            ++p;
            continue;
        }
        double v = 0.0;
        // Independent of the locale's decimal point, and it accepts "nan", which the rhumb direct
        // test relies on.
        const auto r = std::from_chars(p, end, v);
        if (r.ec != std::errc()) {
            ADD_FAILURE() << command << " printed something unexpected: " << out;
            return {};
        }
        values.push_back(v);
        // A successful parse consumes at least one character, so the loop always moves on.
        p = r.ptr;
    }
    return values;
}

struct PairCase {
    const char* name;
    LatLon from;
    LatLon to;
};

// Used for both the great circle and the rhumb line. The 180th meridian appears as 180 and as
// -180, which must count as the same line.
const PairCase kPairs[] = {
    {"ordinary, across the channel", {50.0, -1.5}, {51.2, 2.3}},
    {"ordinary, transatlantic", {40.64, -73.78}, {51.47, -0.45}},
    {"across 180 eastward", {10.0, 179.5}, {12.0, -179.2}},
    {"across 180 westward", {-20.0, -178.0}, {-18.0, 177.0}},
    {"along the 180th meridian", {0.0, 180.0}, {5.0, -180.0}},
    {"near north pole, over the pole", {89.9, 0.0}, {89.9, 180.0}},
    {"near south pole", {-89.5, 45.0}, {-89.7, -100.0}},
    {"from the north pole", {90.0, 0.0}, {60.0, 30.0}},
    {"to the south pole", {-60.0, 10.0}, {-90.0, 0.0}},
    {"equatorial east", {0.0, 10.0}, {0.0, 20.0}},
    {"equatorial west across 180", {0.0, -175.0}, {0.0, 170.0}},
    {"nearly antipodal on the equator", {0.0, 0.0}, {0.5, 179.7}},
    {"due south along a meridian", {60.0, 5.0}, {30.0, 5.0}},
    {"due west along a parallel", {45.0, 10.0}, {45.0, -20.0}},
    {"short, 10 metres north", {54.0, 10.0}, {54.00009, 10.0}},
    {"short, across 180 at high latitude", {70.0, -179.9999}, {70.0001, 179.9999}},
    {"long, cape to japan", {-33.9, 18.4}, {35.7, 139.7}},
    {"long, south atlantic to north pacific", {-50.0, -40.0}, {45.0, 160.0}},
};

struct DirectCase {
    const char* name;
    LatLon from;
    double courseDeg;
    double distanceNm;
};

// Used for both kinds of line, which can end differently: from 89.8 north, 20 miles on course 045
// gain about 14 miles of latitude, more than the 12 left, so the rhumb line runs into the pole
// while the great circle passes beside it.
const DirectCase kDirect[] = {
    {"north", {50.0, -1.5}, 0.0, 100.0},
    {"north along the 180th meridian", {0.0, 180.0}, 0.0, 100.0},
    {"east across 180", {0.0, 179.5}, 90.0, 60.0},
    {"west across 180", {-30.0, -179.0}, 270.0, 300.0},
    {"south", {10.0, 20.0}, 180.0, 1234.5},
    {"course just below 360", {30.0, 30.0}, 359.9, 500.0},
    {"near the north pole", {89.8, 100.0}, 45.0, 20.0},
    {"near the south pole", {-89.8, -100.0}, 200.0, 5.0},
    {"from the north pole", {90.0, 0.0}, 135.0, 600.0},
    {"along the equator", {0.0, -10.0}, 90.0, 3000.0},
    {"short", {54.0, 10.0}, 33.3, 0.01},
    {"long", {-33.9, 18.4}, 60.0, 8000.0},
};

}  // namespace

TEST(GreatCircle, InverseAgreesWithGeodSolve) {
    for (const PairCase& c : kPairs) {
        const auto tool = RunTool("GeodSolve", "-i",
                                  Num(c.from.lat) + " " + Num(c.from.lon) + " " + Num(c.to.lat) + " " + Num(c.to.lon));
        // A fatal check, since the indexing below needs three values. It also ends the test at the
        // first tool failure instead of repeating it for each case.
        ASSERT_EQ(tool.size(), 3u) << c.name;  // azi1 azi2 s12
        const Inverse inv = GreatCircleInverse(c.from, c.to);
        EXPECT_NEAR(inv.distanceNm, tool[2] / kMetresPerNauticalMile, kNmTolerance) << c.name;
        // GeodSolve gives azimuths from -180 to 180 while our courses run from 0 to 360, so 270
        // and -90 have to compare as equal.
        EXPECT_LE(AngleDiff(inv.courseDeg, tool[0]), kDegTolerance) << c.name;
        EXPECT_LE(AngleDiff(inv.finalCourseDeg, tool[1]), kDegTolerance) << c.name;
        // AngleDiff would also accept -90 or 360, so the range is checked separately.
        for (double course : {inv.courseDeg, inv.finalCourseDeg}) {
            EXPECT_GE(course, 0.0) << c.name;
            EXPECT_LT(course, 360.0) << c.name;
        }
    }
}

TEST(GreatCircle, DirectAgreesWithGeodSolve) {
    for (const DirectCase& c : kDirect) {
        // With no -i the tool solves the direct problem, taking position, azimuth and a distance
        // in metres.
        const auto tool = RunTool("GeodSolve", "",
                                  Num(c.from.lat) + " " + Num(c.from.lon) + " " + Num(c.courseDeg) + " " +
                                      Num(c.distanceNm * kMetresPerNauticalMile));
        ASSERT_EQ(tool.size(), 3u) << c.name;  // lat2 lon2 azi2
        const LatLon to = GreatCircleDirect(c.from, c.courseDeg, c.distanceNm);
        EXPECT_NEAR(to.lat, tool[0], kDegTolerance) << c.name;
        // A longitude just below 180 and one at -180 are close neighbours, which a plain
        // difference would miss.
        EXPECT_LE(AngleDiff(to.lon, tool[1]), kDegTolerance) << c.name;
        EXPECT_GE(to.lon, -180.0) << c.name;
        EXPECT_LT(to.lon, 180.0) << c.name;
    }
}

TEST(RhumbLine, InverseAgreesWithRhumbSolve) {
    for (const PairCase& c : kPairs) {
        const auto tool = RunTool("RhumbSolve", "-i",
                                  Num(c.from.lat) + " " + Num(c.from.lon) + " " + Num(c.to.lat) + " " + Num(c.to.lon));
        // The distance is the second value here, not the third as with GeodSolve.
        ASSERT_EQ(tool.size(), 3u) << c.name;  // azi12 s12 S12
        const Inverse inv = RhumbInverse(c.from, c.to);
        EXPECT_NEAR(inv.distanceNm, tool[1] / kMetresPerNauticalMile, kNmTolerance) << c.name;
        EXPECT_LE(AngleDiff(inv.courseDeg, tool[0]), kDegTolerance) << c.name;
        // A rhumb line keeps its course, so both must be the same number, not merely close.
        EXPECT_EQ(inv.finalCourseDeg, inv.courseDeg) << c.name;
        EXPECT_GE(inv.courseDeg, 0.0) << c.name;
        EXPECT_LT(inv.courseDeg, 360.0) << c.name;
    }
}

TEST(RhumbLine, DirectAgreesWithRhumbSolve) {
    for (const DirectCase& c : kDirect) {
        const auto tool = RunTool("RhumbSolve", "",
                                  Num(c.from.lat) + " " + Num(c.from.lon) + " " + Num(c.courseDeg) + " " +
                                      Num(c.distanceNm * kMetresPerNauticalMile));
        ASSERT_EQ(tool.size(), 3u) << c.name;  // lat2 lon2 S12
        const LatLon to = RhumbDirect(c.from, c.courseDeg, c.distanceNm);
        // This must come before the comparisons, because any comparison with NaN fails.
        if (std::isnan(tool[1])) {
            // Past the pole the tool gives no longitude; the line ends at the pole.
            EXPECT_EQ(std::abs(to.lat), 90.0) << c.name;
            // The starting longitude is handed back untouched, so exact equality holds.
            EXPECT_EQ(to.lon, c.from.lon) << c.name;
            continue;
        }
        EXPECT_NEAR(to.lat, tool[0], kDegTolerance) << c.name;
        EXPECT_LE(AngleDiff(to.lon, tool[1]), kDegTolerance) << c.name;
        EXPECT_GE(to.lon, -180.0) << c.name;
        EXPECT_LT(to.lon, 180.0) << c.name;
    }
}

TEST(Geodesy, PublishedWgs84Distances) {
    // Quarter meridian 10 001 965.729 m; one degree of the equator a x pi / 180.
    EXPECT_NEAR(GreatCircleInverse({0.0, 0.0}, {90.0, 0.0}).distanceNm, 10001965.7293 / 1852.0, 1e-6);
    // The equator is both a geodesic and a rhumb line, so this and the next check expect the same
    // arc of radius a, about 60.108 miles.
    EXPECT_NEAR(GreatCircleInverse({0.0, 0.0}, {0.0, 1.0}).distanceNm, 6378137.0 * kPi / 180.0 / 1852.0, 1e-6);
    EXPECT_NEAR(RhumbInverse({0.0, 0.0}, {0.0, 1.0}).distanceNm, 6378137.0 * kPi / 180.0 / 1852.0, 1e-6);
}

// Between identical points no course is defined; the convention is exactly 0 for both courses. The
// pair 180 and -180 must not be taken for a full turn.
TEST(Geodesy, IdenticalPointsGiveZeroDistanceAndCourse) {
    const PairCase cases[] = {
        {"ordinary", {54.3, 10.1}, {54.3, 10.1}},
        {"180 east and west are one meridian", {10.0, 180.0}, {10.0, -180.0}},
        {"equator origin", {0.0, 0.0}, {0.0, 0.0}},
        {"south pole", {-90.0, 0.0}, {-90.0, 0.0}},
    };
    for (const PairCase& c : cases) {
        for (const Inverse& inv : {GreatCircleInverse(c.from, c.to), RhumbInverse(c.from, c.to)}) {
            EXPECT_EQ(inv.distanceNm, 0.0) << c.name;
            EXPECT_EQ(inv.courseDeg, 0.0) << c.name;
            EXPECT_EQ(inv.finalCourseDeg, 0.0) << c.name;
        }
    }
}

TEST(RhumbLine, InverseTakesTheShorterWayRoundInLongitude) {
    // The plain difference is -359 degrees; the short way is 1 degree east, roughly 59 miles at
    // latitude 10. The long way would give course 270 and fail both checks.
    const Inverse east = RhumbInverse({10.0, 179.5}, {10.0, -179.5});
    EXPECT_NEAR(east.courseDeg, 90.0, 1e-9);
    EXPECT_LT(east.distanceNm, 60.0);
    const Inverse west = RhumbInverse({10.0, -179.5}, {10.0, 179.5});
    EXPECT_NEAR(west.courseDeg, 270.0, 1e-9);
    EXPECT_NEAR(west.distanceNm, east.distanceNm, 1e-9);
}

// The longitude stays that of the start, as the meridians meet at the pole.
TEST(RhumbLine, DirectPastThePoleStopsAtThePole) {
    struct Case {
        const char* name;
        LatLon from;
        double courseDeg;
        double distanceNm;
        LatLon expected;
    };
    // From 89 north about 60 miles remain, and 270 miles on course 010 would gain some 266. In the
    // last case the negative distance reverses course 000, so the line runs south from -89.5.
    const Case cases[] = {
        {"north-east past the north pole", {89.0, 20.0}, 10.0, 270.0, {90.0, 20.0}},
        {"south-west past the south pole", {-89.0, -30.0}, 200.0, 160.0, {-90.0, -30.0}},
        {"leaving the north pole northward", {90.0, 0.0}, 10.0, 0.5, {90.0, 0.0}},
        {"backwards past the south pole", {-89.5, 0.0}, 0.0, -60.0, {-90.0, 0.0}},
    };
    for (const Case& c : cases) {
        const LatLon to = RhumbDirect(c.from, c.courseDeg, c.distanceNm);
        EXPECT_EQ(to.lat, c.expected.lat) << c.name;
        EXPECT_EQ(to.lon, c.expected.lon) << c.name;
    }
    // Short of the pole the line goes on as usual.
    const LatLon shortOf = RhumbDirect({89.0, 20.0}, 0.0, 30.0);
    // 30 miles are about half a degree; the wide tolerance allows for a degree of latitude near
    // the pole being slightly longer than 60 miles.
    EXPECT_NEAR(shortOf.lat, 89.5, 0.01);
    EXPECT_EQ(shortOf.lon, 20.0);
}
