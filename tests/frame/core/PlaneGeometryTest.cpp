/*
 * Checks the plane geometry on integer pixel points: clamping, intersections of segments, lines
 * and circles, orientation, and whether a segment crosses the outline of a rectangle. Most tests
 * run a table of named cases through one function and compare both the result and the points it
 * delivers. Output variables are filled with marker values beforehand, so the tests also show when
 * a function clears its output or leaves it alone. Coordinates near the 32-bit limits check that
 * intermediate results do not overflow.
 */
#include "frame/core/PlaneGeometry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(PlaneGeometryTest, Clamp) {
    EXPECT_EQ(Clamp(5, 0, 10), 5);
    EXPECT_EQ(Clamp(-1, 0, 10), 0);
    EXPECT_EQ(Clamp(11, 0, 10), 10);
    // The result fits applying the lower bound first and the upper one last: 5 is raised to 10,
    // then cut to 3. Swapping the two steps would give 10.
    EXPECT_EQ(Clamp(5, 10, 3), 3) << "reversed bounds: the upper bound wins";
}

TEST(PlaneGeometryTest, IntersectSegments) {
    struct Case {
        const char* name;
        // The points A, B, C and D as x, y pairs; the first segment runs from A to B and the
        // second from C to D.
        std::int32_t s[8];
        int result;
        IntPoint at;  // checked for non-parallel results
    };
    // Result 1 means the point lies on both segments, end points included. Results 2 to 9 tell on
    // which side of which segment it lies, and the point is still delivered. In the d = 1 case the
    // directions (1, 0) and (1, 1) have the cross product 1; the second line reaches y = 0 five
    // steps before C, at x = -5, which is also before A, hence 9. In the far case the differences
    // are 4e9 and their product 1.6e19, too large even for a signed 64-bit integer.
    const Case cases[] = {
        {"crossing", {0, 0, 10, 0, 5, -5, 5, 5}, 1, {5, 0}},
        {"beyond B", {0, 0, 10, 0, 20, -5, 20, 5}, 2, {20, 0}},
        {"before A", {0, 0, 10, 0, -20, -5, -20, 5}, 3, {-20, 0}},
        {"beyond D", {0, 0, 10, 0, 5, -20, 5, -10}, 4, {5, 0}},
        {"before C", {0, 0, 10, 0, 5, 10, 5, 20}, 5, {5, 0}},
        {"beyond B and D", {0, 0, 10, 0, 20, -20, 20, -10}, 6, {20, 0}},
        {"beyond B, before C", {0, 0, 10, 0, 20, 10, 20, 20}, 7, {20, 0}},
        {"before A, beyond D", {0, 0, 10, 0, -20, -20, -20, -10}, 8, {-20, 0}},
        {"before A and C", {0, 0, 10, 0, -20, 10, -20, 20}, 9, {-20, 0}},
        {"touching at an end point", {0, 0, 10, 0, 10, 0, 10, 10}, 1, {10, 0}},
        {"parallel", {0, 0, 10, 0, 0, 5, 10, 5}, -1, {}},
        {"collinear, apart", {0, 0, 10, 0, 20, 0, 30, 0}, -2, {}},
        {"collinear, overlapping", {0, 0, 10, 0, 5, 0, 15, 0}, -2, {}},
        {"d = -1 counts as parallel", {0, 0, 1, 0, 0, 5, 1, 4}, -1, {}},
        {"d = 1 intersects", {0, 0, 1, 0, 0, 5, 1, 6}, 9, {-5, 0}},
        {"far off screen, no overflow", {-2000000000, 0, 2000000000, 0, 0, -2000000000, 0, 2000000000}, 1, {0, 0}},
    };
    for (const Case& c : cases) {
        // A value that no case expects, so an untouched point can be told from a computed one.
        IntPoint at{-7777, -7777};
        const auto& s = c.s;
        EXPECT_EQ(IntersectSegments(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], &at), c.result) << c.name;
        if (c.result > 0)
            EXPECT_EQ(at, c.at) << c.name;
        else
            EXPECT_EQ(at, (IntPoint{-7777, -7777})) << c.name << ": nothing written when parallel";
        // The point is optional; without it the result must be the same.
        EXPECT_EQ(IntersectSegments(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]), c.result) << c.name;
    }
}

// The points come in the order from A to B, so reversing the segment reverses them. Each flag
// lifts the limit at one end: a circle around y = 20 with radius 2 is missed by a segment ending
// at 10, but gives 18 and 22 once extended past B.
TEST(PlaneGeometryTest, IntersectLineCircle) {
    struct Case {
        const char* name;
        double seg[4];
        double cx, cy, r, tolerance;
        bool extendBefore, extendPast;
        bool result;
        std::vector<IntPoint> points;
    };
    // In the tolerance case the centre is 2.05 from the line and the radius is 2.1. The difference
    // of 0.05 is within 0.1, so the two close points become one, the foot of the perpendicular at
    // (0, 5). Such a touching point is delivered even beyond the segment with both flags off, as
    // (0, 50) shows.
    const Case cases[] = {
        {"through the circle, in order", {0, 0, 0, 10}, 0, 5, 2, 0.001, false, false, true, {{0, 3}, {0, 7}}},
        {"reversed segment, nearer A first", {0, 10, 0, 0}, 0, 5, 2, 0.001, false, false, true, {{0, 7}, {0, 3}}},
        {"circle beyond B", {0, 0, 0, 10}, 0, 20, 2, 0.001, false, false, false, {}},
        {"circle beyond B, extended", {0, 0, 0, 10}, 0, 20, 2, 0.001, false, true, true, {{0, 18}, {0, 22}}},
        {"circle before A, extended", {0, 0, 0, 10}, 0, -20, 2, 0.001, true, false, true, {{0, -22}, {0, -18}}},
        {"one point inside the segment", {0, 0, 0, 10}, 0, 10, 2, 0.001, false, false, true, {{0, 8}}},
        {"line misses", {0, 0, 0, 10}, 5, 5, 2, 0.001, false, false, false, {}},
        {"touching within tolerance", {0, 0, 0, 10}, 2.05, 5, 2.1, 0.1, false, false, true, {{0, 5}}},
        {"touching beyond the segment", {0, 0, 0, 10}, 2, 50, 2, 0.001, false, false, true, {{0, 50}}},
        {"zero-length segment", {3, 3, 3, 3}, 3, 3, 2, 0.001, true, true, false, {}},
        {"zero radius", {0, 0, 0, 10}, 0, 5, 0, 0.001, true, true, false, {}},
    };
    for (const Case& c : cases) {
        // The list starts with a stray point, so the cases that expect no points also show that it
        // is emptied when the function returns false.
        IntPointList points{{99, 99}};
        EXPECT_EQ(IntersectLineCircle(c.seg[0], c.seg[1], c.seg[2], c.seg[3], c.cx, c.cy, c.r, c.tolerance, points,
                                      c.extendBefore, c.extendPast),
                  c.result)
            << c.name;
        EXPECT_EQ(points, c.points) << c.name;
    }
}

TEST(PlaneGeometryTest, IntersectCircles) {
    struct Case {
        const char* name;
        double x1, y1, r1, x2, y2, r2, tolerance;
        bool result;
        std::vector<IntPoint> points;
    };
    // In the first case the centres are 8 apart with equal radii, so the points lie 4 along and
    // sqrt(25 - 16) = 3 to either side. In the last case the circles meet halfway, at 9.99 / 2 =
    // 4.995, and 4 is expected: the fraction is cut, not rounded.
    const Case cases[] = {
        {"two points", 0, 0, 5, 8, 0, 5, 0.5, true, {{4, 3}, {4, -3}}},
        {"same centre", 0, 0, 5, 0, 0, 5, 0.5, false, {}},
        {"apart", 0, 0, 5, 20, 0, 5, 0.5, false, {}},
        {"one inside the other", 0, 0, 10, 1, 0, 2, 0.5, false, {}},
        {"touching outside", 0, 0, 5, 10, 0, 5, 0.5, true, {{5, 0}}},
        {"touching inside", 0, 0, 10, 5, 0, 5, 0.5, true, {{10, 0}}},
        {"nearly touching, within tolerance", 0, 0, 5, 9.99, 0, 5, 1.0, true, {{4, 0}}},
    };
    for (const Case& c : cases) {
        IntPointList points{{99, 99}};
        EXPECT_EQ(IntersectCircles(c.x1, c.y1, c.r1, c.x2, c.y2, c.r2, c.tolerance, points), c.result) << c.name;
        EXPECT_EQ(points, c.points) << c.name;
    }
}

TEST(PlaneGeometryTest, OrientationAndSegmentsCross) {
    // The sign is that of the cross product of the steps from the first point to the second and to
    // the third: here 10 * 10 - 0 * 0 = 100, so 1. Swapping the last two points flips it.
    EXPECT_EQ(Orientation({0, 0}, {10, 0}, {0, 10}), 1);
    EXPECT_EQ(Orientation({0, 0}, {0, 10}, {10, 0}), -1);
    EXPECT_EQ(Orientation({0, 0}, {5, 5}, {10, 10}), 0);
    EXPECT_EQ(Orientation({-2000000000, -2000000000}, {2000000000, 2000000000}, {2000000000, -2000000000}), -1)
        << "no overflow far off screen";

    struct Case {
        const char* name;
        IntPoint p, q, a, b;
        bool cross;
    };
    // A shared point counts as a crossing when the directions differ. Segments on one line do not
    // cross, even where they overlap.
    const Case cases[] = {
        {"crossing", {0, 0}, {10, 10}, {0, 10}, {10, 0}, true},
        {"touching at an end point", {0, 0}, {10, 0}, {10, 0}, {10, 10}, true},
        {"T junction", {0, 0}, {10, 0}, {5, 0}, {5, 10}, true},
        {"apart", {0, 0}, {10, 0}, {20, -5}, {20, 5}, false},
        {"parallel", {0, 0}, {10, 0}, {0, 5}, {10, 5}, false},
        {"collinear overlapping", {0, 0}, {10, 0}, {5, 0}, {15, 0}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(SegmentsCross(c.p, c.q, c.a, c.b), c.cross) << c.name;
}

// The segment is given in pixels and the corners as positions, which the view function converts.
// Only crossing the outline counts, so a segment wholly inside gives false.
TEST(PlaneGeometryTest, SegmentCrossesRect) {
    // A plain view: one pixel per engine unit, y down.
    const PositionToPixelFn toPixel = [](const geodesy::UnitPoint& p) { return IntPoint{p.lon, -p.lat}; };
    const geodesy::UnitPoint c1{0, 0}, c2{100, 100};  // pixels x 0..100, y -100..0
    EXPECT_TRUE(SegmentCrossesRect({50, -50}, {150, -50}, c1, c2, toPixel)) << "leaves through the east edge";
    EXPECT_TRUE(SegmentCrossesRect({-10, -50}, {110, -50}, c1, c2, toPixel)) << "passes through";
    EXPECT_FALSE(SegmentCrossesRect({20, -20}, {80, -80}, c1, c2, toPixel)) << "wholly inside";
    EXPECT_FALSE(SegmentCrossesRect({200, 0}, {300, -100}, c1, c2, toPixel)) << "wholly outside";
    EXPECT_TRUE(SegmentCrossesRect({50, -50}, {50, 50}, c2, c1, toPixel)) << "corners in either order";
    // The same segment crossed the east edge above. Without a function the corners cannot be
    // converted, and the answer is false.
    EXPECT_FALSE(SegmentCrossesRect({50, -50}, {150, -50}, c1, c2, PositionToPixelFn{})) << "no view";
}

}  // namespace
