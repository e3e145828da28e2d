// The echo raster's drawing helpers: strengths, clipping, thick lines, the segment and
// rectangle test and the 3 x 3 fill.
#include <gtest/gtest.h>

#include <cmath>

#include "sensors/RadarEchoRaster.h"

namespace {

// Counts over the whole raster, so a test that draws several lines on one raster needs a different
// strength for each line it counts.
int CountValue(const EchoRaster& r, std::uint8_t v) {
    int n = 0;
    for (std::uint8_t x : r.values) n += x == v;
    return n;
}

TEST(RadarEchoRasterTest, LinesWriteTheStrengthAndStrong240AndAboveAs255SkippingOutsidePoints) {
    EchoRaster r;
    r.Reset(10, 10);
    DrawEchoLine(r, 0, 0, 9, 0, 100);
    EXPECT_EQ(CountValue(r, 100), 10);
    // Columns -5 to 20 of row 5 are 26 points, and the 10 with x from 0 to 9 land on the raster.
    // Strength 240 is stored as 255, so the count looks for 255.
    DrawEchoLine(r, -5, 5, 20, 5, 240);
    EXPECT_EQ(CountValue(r, 255), 10);
    // Start and end are the same point, which still draws one pixel. 239 is just below the limit
    // and is stored unchanged.
    DrawEchoLine(r, 0, 9, 0, 9, 239);
    EXPECT_EQ(r.At(0, 9), 239);
    DrawEchoLine(r, 20, 20, 30, 30, 50);  // wholly outside: nothing
    EXPECT_EQ(CountValue(r, 50), 0);
}

TEST(RadarEchoRasterTest, AThickLineCoversItsWidthWithoutHoles) {
    struct Case {
        const char* name;
        int x0, y0, x1, y1, width;
    } cases[] = {
        {"horizontal", 10, 30, 50, 30, 5},
        {"vertical", 30, 10, 30, 50, 4},
        {"diagonal", 10, 10, 50, 50, 6},
        {"shallow", 5, 20, 55, 35, 3},
    };
    for (const Case& c : cases) {
        EchoRaster r;
        r.Reset(60, 60);
        DrawThickEchoLine(r, c.x0, c.y0, c.x1, c.y1, c.width, 200);
        // Every pixel whose centre is within (width / 2 - 1) of the middle line is covered.
        const double dx = c.x1 - c.x0, dy = c.y1 - c.y0, len = std::hypot(dx, dy);
        int missing = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x) {
                // Projects the pixel onto the middle line: t is 0 at the start point and 1 at the
                // end point.
                const double t = ((x - c.x0) * dx + (y - c.y0) * dy) / (len * len);
                // Leaves out the outer 5 percent at both ends, so the test does not fix how the
                // ends of a thick line are shaped.
                if (t < 0.05 || t > 0.95) continue;
                const double d = std::fabs((x - c.x0) * dy - (y - c.y0) * dx) / len;
                // For the horizontal case of width 5 the limit is 5 / 2 - 1 = 1.5, so rows 29, 30
                // and 31 must be covered. The one pixel of slack leaves the rounding at the rim
                // open.
                if (d <= c.width / 2.0 - 1.0 && r.At(x, y) != 200) ++missing;
            }
        EXPECT_EQ(missing, 0) << c.name;
        EXPECT_GT(CountValue(r, 200), 0) << c.name;
    }
}

TEST(RadarEchoRasterTest, SegmentAndRectangle) {
    struct Case {
        const char* name;
        int x0, y0, x1, y1;
        bool expected;
    } cases[] = {
        {"inside", 2, 2, 5, 5, true},
        {"one end inside", -5, 5, 5, 5, true},
        {"crossing through", -5, 5, 15, 5, true},
        {"crossing a corner diagonally", -2, 3, 3, -2, true},
        {"boxes apart", 20, 20, 30, 30, false},
        {"boxes overlap but the segment passes the corner", -6, 4, 4, -6, false},
        {"on the edge", 0, -5, 0, 15, true},
    };
    // The two diagonals differ in their sum: x + y = 1 cuts the corner of the rectangle through
    // (0, 1) and (1, 0), while x + y = -2 passes outside it although the bounding boxes overlap.
    for (const Case& c : cases)
        EXPECT_EQ(SegmentIntersectsRect(c.x0, c.y0, c.x1, c.y1, 0, 0, 10, 10), c.expected) << c.name;
}

TEST(RadarEchoRasterTest, FiveStrongValuesInAThreeByThreeBlockFillItsCentreFourDoNot) {
    const auto run = [](std::initializer_list<std::pair<int, int>> strong) {
        EchoRaster r;
        r.Reset(7, 7);
        for (auto [x, y] : strong) r.values[y * 7 + x] = 255;
        FillEchoGaps(r);
        return r.At(3, 3);
    };
    EXPECT_EQ(run({{2, 2}, {3, 2}, {4, 2}, {2, 4}, {4, 4}}), 255);
    EXPECT_EQ(run({{2, 2}, {4, 2}, {2, 4}, {4, 4}}), 0);
    // Outer rows and columns are never filled.
    EchoRaster edge;
    edge.Reset(3, 3);
    // In a raster 3 wide these indices are the top row and both sides of the middle row, five
    // strong values around the centre at index 4.
    for (int i : {0, 1, 2, 3, 5}) edge.values[i] = 255;
    FillEchoGaps(edge);
    EXPECT_EQ(edge.At(1, 1), 255);
    EXPECT_EQ(edge.At(0, 2), 0);
}

}  // namespace
