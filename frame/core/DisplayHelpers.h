#pragma once
// Display bookkeeping of the main window that needs no window: the red/blue byte
// exchange, the depth coverage grid of the 3D
// clip export and the item list of the supplementary chart list. GUI thread only;
// the globals are not locked.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Exchanges the lowest and third bytes of a colour and clears the highest byte.
std::uint32_t SwapRedBlue(std::uint32_t colour);

// One byte per cell of 10 x 10 screen pixels, 160 columns by 120 rows, stored column by
// column: cell (col, row) at col * 120 + row. 0 no depth, 1 next to a depth point,
// 2 holds a depth point.
constexpr int kCoverageColumns = 160;
constexpr int kCoverageRows = 120;
extern std::array<std::uint8_t, kCoverageColumns * kCoverageRows> DepthCoverageGrid;

// Marks the cell of pixel (x, y) with 2 and its neighbours with 1 (all but the cell
// up and to the left).
void MarkCoverageGrid(int x, int y);

#include "frame/core/ChartListItems.h"
