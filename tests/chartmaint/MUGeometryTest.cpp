// Position texts of the geometry grid, ring orientation and the metrics blob of a
// manual update.
#include <gtest/gtest.h>

#include <cmath>

#include "chartmaint/MUGeometry.h"
#include "platform/chartengine/MetricsBlob.h"

using namespace manupdate;

namespace {
// Takes longitude first, as x and y, while the geodesy type is filled latitude first; the swap
// happens here.
GeoPoint P(double lon, double lat) { return geodesy::ToUnits({lat, lon}); }
const QString kDeg = QString(QChar(0x00B0));
// The degrees are passed already padded to three characters, as in " 45" or "  5", because the
// texts have a fixed width.
QString T(const char* degrees, const char* rest) {
    return QString::fromLatin1(degrees) + kDeg + QString::fromLatin1(rest);
}
}  // namespace

TEST(MUGeometry, PositionTextsParseAndShowAgain) {
    struct Case {
        const char* name;
        bool latitude;
        QString text;
        double degrees;  // expected value; NaN: refused (0)
        bool roundTrips;
    };
    const double nan = std::nan("");
    // The value is degrees + minutes / 60 + thousandths / 60000 plus an allowance of 8e-6, and the
    // sign applies to the whole sum: 45 30.500 S is -(45.508333 + 0.000008). At 90 degrees the
    // thousandths and the allowance are dropped, and 180 E becomes -180. Whole minutes at 90
    // degrees, 60 minutes, a wrong letter or a blank digit are refused.
    const Case cases[] = {
        {"south latitude", true, T(" 45", " 30.500' S"), -(45 + 30 / 60.0 + 500 / 60000.0 + 8e-6), true},
        {"north latitude", true, T("  5", " 07.250' N"), 5 + 7 / 60.0 + 250 / 60000.0 + 8e-6, true},
        {"90 degrees with minutes", true, T(" 90", " 30.000' N"), nan, false},
        {"60 minutes", true, T(" 12", " 60.000' N"), nan, false},
        {"90 degrees and thousandths", true, T(" 90", " 00.500' N"), 90.0, false},
        {"zero entry gives the allowance", true, T("  0", " 00.000' N"), 8e-6, false},
        {"wrong letter", true, T(" 45", " 30.500' E"), nan, false},
        {"too short", true, T(" 45", " 30.500'"), nan, false},
        {"blank minutes", true, T(" 45", " 3 .500' S"), nan, false},
        {"west longitude", false, T("  5", " 30.000' W"), -(5.5 + 8e-6), true},
        {"east longitude", false, T("120", " 00.001' E"), 120 + 1 / 60000.0 + 8e-6, true},
        {"181 degrees", false, T("181", " 00.000' E"), nan, false},
        {"180 degrees is west without allowance", false, T("180", " 00.000' E"), -180.0, false},
    };
    for (const Case& c : cases) {
        const std::int32_t v = c.latitude ? ParseLatitude(c.text) : ParseLongitude(c.text);
        if (std::isnan(c.degrees)) {
            // Zero can mean "refused" because a typed zero never gives it: the allowance makes
            // that 95 units.
            EXPECT_EQ(v, 0) << c.name;
            continue;
        }
        const std::int32_t expected = c.latitude ? geodesy::LatToUnits(c.degrees) : geodesy::LonToUnits(c.degrees);
        EXPECT_EQ(v, expected) << c.name;
        if (c.roundTrips) EXPECT_EQ(c.latitude ? FormatLatitude(v) : FormatLongitude(v), c.text) << c.name;
    }
    // A typed zero is 95 units: an empty point, and the zero entry of the grid.
    EXPECT_EQ(ParseLatitude(T("  0", " 00.000' N")), 95);
    EXPECT_TRUE(IsEmptyPoint({95, 95}));
    EXPECT_TRUE(IsEmptyPoint({0, 0}));
    // Both coordinates must be 0 or both 95; a mixture of the two does not count as empty.
    EXPECT_FALSE(IsEmptyPoint({0, 95}));
    EXPECT_TRUE(IsZeroEntry(T("  0", " 00.000' N")));
    EXPECT_FALSE(IsZeroEntry(T("  1", " 00.000' N")));
}

TEST(MUGeometry, RingOrientationBySignedArea) {
    struct Case {
        const char* name;
        std::vector<GeoPoint> ring;  // closed
        int expected;
    };
    // The result is 1 for clockwise, 0 for anticlockwise and 2 when no area can be found. In the
    // ring across the 180th meridian, the step from 179 to -179 has to count as 2 degrees east.
    // Taken as 358 degrees west it would turn the answer round.
    const Case cases[] = {
        {"clockwise square", {P(0, 1), P(1, 1), P(1, 0), P(0, 0), P(0, 1)}, 1},
        {"anticlockwise square", {P(0, 1), P(0, 0), P(1, 0), P(1, 1), P(0, 1)}, 0},
        // The top's next point lies east, yet the ring runs anticlockwise: a rule that
        // looks only at the top's neighbour judges it clockwise.
        {"top with both neighbours on one side", {P(0, 10), P(1, 9), P(-10, 0), P(0, -10), P(0, 10)}, 0},
        {"across the 180th meridian", {P(179, 10), P(-179, 9), P(-179, -9), P(179, -9), P(179, 10)}, 1},
        {"no area", {P(0, 1), P(0, 2), P(0, 3), P(0, 1)}, 2},
        {"too few points", {P(0, 1), P(0, 1)}, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(RingOrientation(c.ring), c.expected) << c.name;
}

TEST(MUGeometry, MetricsOfTheGridsPointList) {
    // Uses EXPECT_TRUE because the fatal ASSERT macros cannot be used in a function that returns a
    // value.
    auto decode = [](const BuiltMetrics& b) {
        chartengine::MetricsBlob m;
        EXPECT_TRUE(chartengine::DecodeMetrics(b.blob.data(), b.blob.size(), &m));
        return m;
    };
    // A 4-point area becomes a closed, clockwise 5-point ring; the list stays as typed,
    // so saving twice writes the same ring.
    const std::vector<GeoPoint> area = {P(0, 1), P(1, 1), P(1, 0), P(0, 0)};
    for (int save = 0; save < 2; ++save) {
        // The second argument is the object type, 0 point, 1 line, 2 area, and differs from the
        // kind in the result: an area gives 3 and a point gives 1.
        const BuiltMetrics b = BuildMetrics(area, 2);
        ASSERT_TRUE(b.ok);
        EXPECT_EQ(b.kind, 3);
        const auto m = decode(b);
        ASSERT_EQ(m.faces.size(), 1u);
        const auto& pts = m.faces[0].rings[0].edges[0].points;
        ASSERT_EQ(pts.size(), 5u) << save;
        EXPECT_EQ(pts.front().lon, pts.back().lon);
        EXPECT_EQ(pts.front().lat, pts.back().lat);
        EXPECT_EQ(m.faces[0].rings[0].edges[0].flags, 24u);
    }
    EXPECT_EQ(area.size(), 4u);

    // Drawn westward from the top: stored reversed, running east from the top.
    const BuiltMetrics west = BuildMetrics({P(0, 10), P(-10, 0), P(0, -10), P(10, 0)}, 2);
    ASSERT_TRUE(west.ok);
    // Copies the points rather than binding a reference, since decode returns a temporary that is
    // gone after this statement.
    const auto wp = decode(west).faces[0].rings[0].edges[0].points;
    EXPECT_EQ(RingOrientation(wp), 1);
    // The typed order goes from the top to (-10, 0). Reversed with the top kept first, the ring
    // continues at (10, 0), the last point typed.
    EXPECT_EQ(wp[1].lon, P(10, 0).lon);

    // A point object takes the first point only.
    const BuiltMetrics point = BuildMetrics({P(3, 4), P(5, 6), P(7, 8)}, 0);
    ASSERT_TRUE(point.ok);
    EXPECT_EQ(point.kind, 1);
    EXPECT_EQ(decode(point).node.lon, P(3, 4).lon);
    EXPECT_EQ(decode(point).node.lat, P(3, 4).lat);

    const BuiltMetrics line = BuildMetrics({P(3, 4), P(5, 6)}, 1);
    ASSERT_TRUE(line.ok);
    EXPECT_EQ(decode(line).edges.at(0).flags, 8u);

    struct Refused {
        std::vector<GeoPoint> points;
        int kind;
        const char* message;
    };
    // Each list is one point short of what its type needs: 1 for a point, 2 for a line, 3 for an
    // area.
    const Refused refused[] = {
        {{}, 0, "Sorry, but it's impossible to save object without coordinates"},
        {{P(1, 1)}, 1, "Sorry, but it's impossible to save line object with less than two coordinates"},
        {{P(1, 1), P(2, 2)}, 2, "Sorry, but it's impossible to save area object with less than three coordinates"},
    };
    for (const Refused& r : refused) {
        const BuiltMetrics b = BuildMetrics(r.points, r.kind);
        EXPECT_FALSE(b.ok);
        EXPECT_EQ(b.message, QString::fromLatin1(r.message));
    }
}
