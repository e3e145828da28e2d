// Region outline tracing: rings of banded rectangles, and the segment test.
#include <gtest/gtest.h>

#include "chartview/RegionOutline.h"

namespace {

// Right and bottom are exclusive here, whereas a QRect built from two points includes both
// corners, hence the minus one: R(10, 10, 20, 20) covers pixels 10 to 19 both ways.
QRect R(int left, int top, int right, int bottom) { return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)); }

// Ring points lie on the exclusive edges, so the single rectangle's ring reaches 20, not 19. A
// ring repeats its first point at its end, which is how two rings in one list can be told apart.
TEST(RegionOutlineTest, TracesExactRings) {
    struct Case {
        const char* name;
        std::vector<QRect> rects;
        std::vector<QPoint> ring;
    } cases[] = {
        {"one rectangle", {R(10, 10, 20, 20)}, {{10, 20}, {20, 20}, {20, 10}, {10, 10}, {10, 20}}},
        {"L shape drops the collinear left vertex",
         {R(0, 0, 20, 10), R(0, 10, 10, 20)},
         {{0, 20}, {10, 20}, {10, 10}, {20, 10}, {20, 0}, {0, 0}, {0, 20}}},
        {"two rectangles in one band",
         {R(0, 0, 10, 10), R(20, 0, 30, 10)},
         {{0, 10}, {10, 10}, {10, 0}, {0, 0}, {0, 10}, {20, 10}, {30, 10}, {30, 0}, {20, 0}, {20, 10}}},
        {"frame with a hole: hole ring, then outer ring",
         {R(0, 0, 30, 10), R(0, 10, 10, 20), R(20, 10, 30, 20), R(0, 20, 30, 30)},
         {{20, 20}, {10, 20}, {10, 10}, {20, 10}, {20, 20}, {0, 30}, {30, 30}, {30, 0}, {0, 0}, {0, 30}}},
        // Bands with a gap between them are two rings, never joined across the gap.
        {"bands apart",
         {R(0, 0, 10, 10), R(0, 20, 10, 30)},
         {{0, 10}, {10, 10}, {10, 0}, {0, 0}, {0, 10}, {0, 30}, {10, 30}, {10, 20}, {0, 20}, {0, 30}}},
    };
    for (const Case& c : cases) {
        std::vector<QPoint> points;
        ASSERT_TRUE(RegionToPoints(c.rects, &points)) << c.name;
        EXPECT_EQ(points, c.ring) << c.name;
        // The region of the traced polygons is the region itself.
        QRegion region;
        // Adding a rectangle to a QRegion unites them, so this builds the expected region without
        // the tracing code.
        for (const QRect& r : c.rects) region += r;
        EXPECT_EQ(RegionToPolygonRegion(c.rects), region) << c.name;
    }
}

TEST(RegionOutlineTest, QRegionInputGivesTheSameRing) {
    std::vector<QPoint> points;
    // The same L shape as in the table above, but handed over as a QRegion.
    ASSERT_TRUE(RegionHandleToPoints(QRegion(R(0, 0, 20, 10)) + QRegion(R(0, 10, 10, 20)), &points));
    EXPECT_EQ(points, (std::vector<QPoint>{{0, 20}, {10, 20}, {10, 10}, {20, 10}, {20, 0}, {0, 0}, {0, 20}}));
}

TEST(RegionOutlineTest, BadInputGivesNoResult) {
    // Starts with a point in the list, so the check for empty proves that a refused call clears
    // old output.
    std::vector<QPoint> points{{1, 1}};
    EXPECT_FALSE(RegionToPoints({}, &points));
    EXPECT_TRUE(points.empty());
    // Touching runs in one row.
    EXPECT_FALSE(RegionToPoints({R(0, 0, 10, 10), R(10, 0, 20, 10)}, &points));
    EXPECT_TRUE(RegionToPolygonRegion({R(0, 0, 10, 10), R(10, 0, 20, 10)}).isEmpty());

    CRastrTool tool;
    // A run from 5 to 5 has no width and is refused.
    EXPECT_FALSE(tool.AddRun(0, 5, 5));
    EXPECT_TRUE(tool.AddRun(0, 0, 10));
    EXPECT_FALSE(tool.AddRun(0, 5, 15));  // overlaps the previous run of the row
    int count = 0;
    EXPECT_FALSE(tool.GetPolygons(&count, nullptr, nullptr, nullptr));  // one row only
}

TEST(RegionOutlineTest, ReversePointsAndSegmentTest) {
    std::vector<QPoint> p{{1, 1}, {2, 2}, {3, 3}};
    ReversePoints(p);
    EXPECT_EQ(p, (std::vector<QPoint>{{3, 3}, {2, 2}, {1, 1}}));

    // The rectangle spans 0 to 10 and its border counts as touched. The segment (8, -4) to (14, 2)
    // is at y = -2 when x reaches 10 and misses; (8, -2) to (12, 2) meets the corner (10, 0)
    // exactly and touches.
    struct Case {
        const char* name;
        QPoint a, b;
        bool touches;
    } cases[] = {
        {"inside", {5, 5}, {6, 6}, true},
        {"both left", {-5, 0}, {-1, 10}, false},
        {"vertical through", {5, -5}, {5, 15}, true},
        {"vertical above", {5, -5}, {5, -1}, false},
        {"ends on the right side", {15, 5}, {10, 5}, true},
        {"diagonal past a corner", {8, -4}, {14, 2}, false},
        {"diagonal through a corner region", {8, -2}, {12, 2}, true},
        {"crossing left to right", {-5, 5}, {15, 5}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(SegmentTouchesRect(0, 0, 10, 10, c.a, c.b), c.touches) << c.name;
}

}  // namespace
