// Geographic rectangles and covers, with and without the 180th meridian inside.
#include "platform/geodesy/Geodesy.h"

#include <gtest/gtest.h>

#include <limits>

using namespace geodesy;

namespace {

// A half circle is 2^31 units, one more than a signed 32-bit integer can hold, so the 180th
// meridian is stored as the smallest value. One unit east of kMax is therefore kMin.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();  // 180 degrees
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Rectangle from degrees: south, west, north, east.
GeoRect Rect(double s, double w, double n, double e) {
    // The order is that of GeoRect's fields. An east edge of exactly 180 becomes kMin and so ends
    // up below the west edge, which is how a crossing looks: 170 to -170 has west greater than
    // east.
    return {LatToUnits(s), LonToUnits(w), LatToUnits(n), LonToUnits(e)};
}

// LatLon starts with latitude but UnitPoint with longitude, so the points written out in raw units
// below are {lon, lat}.
UnitPoint Pt(double lat, double lon) { return ToUnits({lat, lon}); }

}  // namespace

// Edges and corners belong to a rectangle, and one unit beyond them is outside.
TEST(GeoRect, Contains) {
    const GeoRect ordinary = Rect(50.0, -5.0, 55.0, 10.0);
    const GeoRect across = Rect(-20.0, 170.0, 10.0, -170.0);  // across the 180th meridian
    // West is the smallest integer and east the largest, so this covers each longitude as an
    // ordinary rectangle, without counting as a crossing.
    const GeoRect world{-static_cast<std::int32_t>(kUnitsPer90Degrees), kMin,
                        static_cast<std::int32_t>(kUnitsPer90Degrees), kMax};
    const GeoRect empty = GeoRect::Empty();
    ASSERT_FALSE(ordinary.CrossesAntimeridian());
    ASSERT_TRUE(across.CrossesAntimeridian());

    struct Case {
        const char* name;
        const GeoRect& rect;
        UnitPoint p;
        bool inside;
    };
    // The "just north" and "just west" points are offset in whole units, the smallest step there
    // is (about 9 mm of latitude), so a wrong comparison at an edge cannot hide behind rounding.
    const Case cases[] = {
        {"ordinary, inside", ordinary, Pt(52.0, 0.0), true},
        {"ordinary, south-west corner", ordinary, Pt(50.0, -5.0), true},
        {"ordinary, north-east corner", ordinary, Pt(55.0, 10.0), true},
        {"ordinary, just north", ordinary, {LonToUnits(0.0), LatToUnits(55.0) + 1}, false},
        {"ordinary, just west", ordinary, {LonToUnits(-5.0) - 1, LatToUnits(52.0)}, false},
        {"ordinary, on the 180th meridian", ordinary, Pt(52.0, 180.0), false},
        {"across, east of 180", across, Pt(0.0, -175.0), true},
        {"across, west of 180", across, Pt(0.0, 175.0), true},
        {"across, on the 180th meridian", across, {kMin, 0}, true},
        {"across, largest unit below 180", across, {kMax, 0}, true},
        {"across, west edge", across, Pt(0.0, 170.0), true},
        {"across, east edge", across, Pt(0.0, -170.0), true},
        {"across, in the gap east of the rect", across, Pt(0.0, -169.0), false},
        {"across, in the gap near Greenwich", across, Pt(0.0, 0.0), false},
        {"across, south of it", across, Pt(-21.0, 180.0), false},
        {"world, the 180th meridian", world, {kMin, 0}, true},
        {"world, north pole", world, Pt(90.0, 33.0), true},
        {"empty", empty, Pt(0.0, 0.0), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.rect.Contains(c.p), c.inside) << c.name;
}

TEST(GeoRect, Intersects) {
    const GeoRect across = Rect(-20.0, 170.0, 10.0, -170.0);
    struct Case {
        const char* name;
        GeoRect a;
        GeoRect b;
        bool meet;
    };
    // Touching counts as meeting: the pair sharing an edge has just the corner 10, 10 in common.
    // The gap of `across` runs from -170 east to 170, so a rectangle from -169 to 169 misses it by
    // one degree at both ends. Two crossing rectangles both hold the 180th meridian, so latitude
    // alone can keep them apart, as 20 to 30 does against -20 to 10.
    const Case cases[] = {
        {"ordinary, overlapping", Rect(0, 0, 10, 10), Rect(5, 5, 15, 15), true},
        {"ordinary, one inside the other", Rect(0, 0, 10, 10), Rect(2, 2, 3, 3), true},
        {"ordinary, sharing an edge", Rect(0, 0, 10, 10), Rect(10, 10, 20, 20), true},
        {"ordinary, apart in longitude", Rect(0, 0, 10, 10), Rect(0, 11, 10, 20), false},
        {"ordinary, apart in latitude", Rect(0, 0, 10, 10), Rect(11, 0, 20, 10), false},
        {"across and ordinary east of 180", across, Rect(0, -175, 5, -160), true},
        {"across and ordinary west of 180", across, Rect(0, 160, 5, 175), true},
        {"across and ordinary in the gap", across, Rect(0, -160, 5, 160), false},
        {"across and ordinary spanning the gap", across, Rect(0, -169, 5, 169), false},
        {"across and ordinary up to the largest unit",
         across,
         {LatToUnits(0), LonToUnits(100), LatToUnits(5), kMax},
         true},
        {"across and across, other latitudes", across, Rect(20, 179, 30, -179), false},
        {"across and across, always share 180", across, Rect(0, 179, 5, -179), true},
        {"across and across, wide", across, Rect(0, 10, 5, -10), true},
        {"empty and anything", GeoRect::Empty(), across, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.Intersects(c.b), c.meet) << c.name;
        // The two sides may take different branches when one crosses and the other does not, so
        // both orders must give the same answer.
        EXPECT_EQ(c.b.Intersects(c.a), c.meet) << c.name << " (reversed)";
    }
}

TEST(GeoRect, IncludeGrowsWithoutCreatingACrossing) {
    GeoRect r = GeoRect::Empty();
    EXPECT_TRUE(r.IsEmpty());
    r.Include(Pt(10.0, 20.0));
    EXPECT_FALSE(r.IsEmpty());
    EXPECT_TRUE(r.Contains(Pt(10.0, 20.0)));
    // The first point replaces all four edges of the empty rectangle, leaving one of zero size
    // that still contains its point.
    EXPECT_EQ(r.west, r.east);
    EXPECT_EQ(r.south, r.north);

    r.Include(Pt(-5.0, 179.0));
    r.Include(Pt(12.0, -179.0));
    // Plain min/max: the rectangle spans the long way round, it never wraps by itself.
    EXPECT_FALSE(r.CrossesAntimeridian());
    // Longitudes 20, 179 and -179 give 358 degrees of width, although the last two are 2 degrees
    // apart across 180.
    EXPECT_EQ(r.west, LonToUnits(-179.0));
    EXPECT_EQ(r.east, LonToUnits(179.0));
    EXPECT_EQ(r.south, LatToUnits(-5.0));
    EXPECT_EQ(r.north, LatToUnits(12.0));
}

TEST(GeoRect, IncludeKeepsAnExistingCrossingAndClosesTheNearerSide) {
    GeoRect r = Rect(0.0, 170.0, 5.0, -170.0);
    r.Include(Pt(1.0, 175.0));  // already inside
    EXPECT_EQ(r.west, LonToUnits(170.0));
    EXPECT_EQ(r.east, LonToUnits(-170.0));

    // -160 is 10 degrees beyond the east edge at -170 but 30 degrees from the west edge at 170, so
    // the east edge moves.
    r.Include(Pt(2.0, -160.0));  // nearer the east side
    EXPECT_TRUE(r.CrossesAntimeridian());
    EXPECT_EQ(r.west, LonToUnits(170.0));
    EXPECT_EQ(r.east, LonToUnits(-160.0));

    // 150 is 20 degrees from the west edge and 50 from the east edge, now at -160. Latitude grows
    // independently, here down to -3.
    r.Include(Pt(-3.0, 150.0));  // nearer the west side
    EXPECT_TRUE(r.CrossesAntimeridian());
    EXPECT_EQ(r.west, LonToUnits(150.0));
    EXPECT_EQ(r.east, LonToUnits(-160.0));
    EXPECT_EQ(r.south, LatToUnits(-3.0));
    EXPECT_TRUE(r.Contains(Pt(0.0, 180.0)));
}

TEST(GeoCover, UnionOfRectanglesEitherSideOf180) {
    // A cover split at the 180th meridian, as a chart across it is stored.
    GeoCover cover;
    // 1e-7 degrees is about 1.2 units, so this edge rounds to the largest unit below 180. With
    // 180.0 it would wrap to the smallest and turn the part into a crossing rectangle.
    cover.rects.push_back(Rect(-10.0, 175.0, 0.0, 180.0 - 1e-7));
    cover.rects.push_back(Rect(-10.0, -180.0, 0.0, -175.0));
    cover.rects.push_back(Rect(40.0, 0.0, 50.0, 10.0));

    EXPECT_TRUE(cover.Contains(Pt(-5.0, 177.0)));
    EXPECT_TRUE(cover.Contains(Pt(-5.0, -177.0)));
    // 180 is stored as -180, so it is the west edge of the second part that holds it; the first
    // part ends one unit short.
    EXPECT_TRUE(cover.Contains(Pt(-5.0, 180.0)));
    EXPECT_TRUE(cover.Contains(Pt(45.0, 5.0)));
    EXPECT_FALSE(cover.Contains(Pt(-5.0, 170.0)));
    EXPECT_FALSE(cover.Contains(Pt(20.0, 177.0)));

    EXPECT_TRUE(cover.Intersects(Rect(-2.0, 179.0, 2.0, -179.0)));  // query across 180
    EXPECT_TRUE(cover.Intersects(Rect(-2.0, -176.0, 2.0, -170.0)));
    EXPECT_FALSE(cover.Intersects(Rect(-2.0, 170.0, 2.0, 174.0)));
    // The longitudes fit the two parts at 180, but latitudes 1 to 39 fall between their north edge
    // at 0 and the third part at 40.
    EXPECT_FALSE(cover.Intersects(Rect(1.0, 179.0, 39.0, -179.0)));
    EXPECT_FALSE(cover.Intersects(GeoRect::Empty()));

    const GeoCover none;
    EXPECT_FALSE(none.Contains(Pt(0.0, 0.0)));
    // The query stops at 179 because an east edge of 180 would equal the west edge at -180 and
    // leave no width.
    EXPECT_FALSE(none.Intersects(Rect(-90.0, -180.0, 90.0, 179.0)));
}
