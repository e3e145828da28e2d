#pragma once
// Display bookkeeping of the main window that needs no window: the redraw rectangle
// of a composed frame, the red/blue byte exchange, the depth coverage grid of the 3D
// clip export and the item list of the supplementary chart list. GUI thread only;
// the globals are not locked.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct RedrawRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;  // screen pixels
};
// The rectangle drawn in the current frame; valid while RedrawBoundsValid is set.
extern RedrawRect RedrawBounds;
extern bool RedrawBoundsValid;

// Grows RedrawBounds by an item's rectangle. The first item of a frame is taken as it
// is (not clipped); later ones clip the union to the screen (0..screenWidth,
// 0..screenHeight).
void ExtendRedrawBounds(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                        std::int32_t screenWidth, std::int32_t screenHeight);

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
