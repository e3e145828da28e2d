/*
 * Checks three kinds of display helper: swapping colour bytes, marking cells of the shared depth
 * coverage grid, and building and sizing the list of supplementary charts. The grid is a global
 * array, so its test empties it before each step and again at the end.
 */
#include "frame/core/DisplayHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Red and blue change places, green stays, and the top byte comes out as zero: 0xFF112233 gives
// 0x00332211.
TEST(DisplayHelpersTest, SwapRedBlue) {
    EXPECT_EQ(SwapRedBlue(0xFF112233u), 0x00332211u);
    EXPECT_EQ(SwapRedBlue(0x00332211u), 0x00112233u);
    EXPECT_EQ(SwapRedBlue(0x0000FF00u), 0x0000FF00u);
}

TEST(DisplayHelpersTest, MarkCoverageGrid) {
    // The grid is stored column by column, so a cell's index is its column times the number of
    // rows, plus its row.
    const auto cell = [](int col, int row) {
        return DepthCoverageGrid[static_cast<std::size_t>(col * kCoverageRows + row)];
    };
    const auto marked = [] {
        return std::count_if(DepthCoverageGrid.begin(), DepthCoverageGrid.end(), [](auto v) { return v != 0; });
    };

    DepthCoverageGrid.fill(0);
    // Cells are 10 pixels wide and high, so pixel 5, 5 falls in cell 0, 0. That cell gets 2, and
    // its neighbours inside the grid get 1.
    MarkCoverageGrid(5, 5);
    EXPECT_EQ(cell(0, 0), 2);
    EXPECT_EQ(cell(1, 0), 1);
    EXPECT_EQ(cell(0, 1), 1);
    EXPECT_EQ(cell(1, 1), 1);
    EXPECT_EQ(marked(), 4) << "nothing else is marked";

    DepthCoverageGrid.fill(0);
    // Far pixels are held to cell 158, 118, one short of the last column and row, so the right and
    // lower neighbours still lie in the grid.
    MarkCoverageGrid(2000, 2000);
    EXPECT_EQ(cell(158, 118), 2);
    EXPECT_EQ(cell(159, 119), 1);
    EXPECT_EQ(cell(157, 118), 1);
    EXPECT_EQ(cell(158, 117), 1);
    EXPECT_EQ(cell(157, 117), 0) << "up-left neighbour is not marked";

    DepthCoverageGrid.fill(0);
    MarkCoverageGrid(-50, -50);
    EXPECT_EQ(cell(0, 0), 2) << "negative pixels go to the first cell";

    DepthCoverageGrid.fill(0);
    MarkCoverageGrid(55, 55);
    // Pixel 65 marks column 6 with 2 and writes 1 to its left neighbour, column 5, which held 2
    // from the call before.
    MarkCoverageGrid(65, 55);
    EXPECT_EQ(cell(5, 5), 1) << "a neighbour write may overwrite an earlier 2";
    EXPECT_EQ(cell(6, 5), 2);
    DepthCoverageGrid.fill(0);
}

TEST(DisplayHelpersTest, SupplementaryChartItems) {
    const std::vector<ChartListItem> previous = {{"World", true}, {"Harbour", false}, {"Gone", false}};
    const std::vector<ChartDatabaseName> databases = {
        {"World", "World"},
        {"Harbour", "Harbour"},
        {"CHART SUPPLEMENTARY INFORMATION", "CHART SUPPLEMENTARY INFORMATION"},
        {"ChartletsBase", "ChartletsBase"},
        {"TestBase", "TestBase"},
        {"", ""},
        {"New", "New"},
    };
    // The result follows the database list: "Gone" drops out because it has no database, and the
    // supplementary, chartlet, test and empty names are left out.
    const std::vector<ChartListItem> items = BuildSupplementaryChartItems(previous, databases);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].text, "World");
    EXPECT_TRUE(items[0].ticked);
    EXPECT_EQ(items[1].text, "Harbour");
    EXPECT_FALSE(items[1].ticked) << "the navigator's untick survives";
    EXPECT_EQ(items[2].text, "New");
    EXPECT_TRUE(items[2].ticked) << "a new database comes ticked";

    // Whole rows of the height drawn, as many as the room takes, one at least.
    EXPECT_EQ(ChartListHeightForRows(5, {16, 3, 1000}), 86);
    // Height is rows times row height plus the border twice: 2 * 16 + 2 * 3 = 38. No rows count as
    // one, giving 22.
    EXPECT_EQ(ChartListHeightForRows(2, {16, 3, 1000}), 38);
    EXPECT_EQ(ChartListHeightForRows(0, {16, 3, 1000}), 22);
    // Five rows would need 5 * 20 + 4 = 104 pixels, more than 90, so four are shown: 4 * 20 + 4 =
    // 84.
    EXPECT_EQ(ChartListHeightForRows(5, {20, 2, 90}), 84) << "four rows of 20 px fit 90 px";
    EXPECT_EQ(ChartListHeightForRows(3, {20, 2, 10}), 24) << "one row even without room";
}

}  // namespace
