#include "frame/core/DisplayHelpers.h"

#include <algorithm>

std::array<std::uint8_t, kCoverageColumns * kCoverageRows> DepthCoverageGrid{};

std::uint32_t SwapRedBlue(std::uint32_t colour) {
    return (colour & 0x0000FF00u) | ((colour >> 16) & 0xFFu) | ((colour & 0xFFu) << 16);
}

namespace {

void SetCell(int col, int row, std::uint8_t value) {
    DepthCoverageGrid[static_cast<std::size_t>(col * kCoverageRows + row)] = value;
}

}  // namespace

void MarkCoverageGrid(int x, int y) {
    // col + 1 and row + 1 must stay in the grid.
    const int col = std::min(std::max(x / 10, 0), kCoverageColumns - 2);
    const int row = std::min(std::max(y / 10, 0), kCoverageRows - 2);
    SetCell(col, row, 2);
    if (row > 0) {
        SetCell(col, row - 1, 1);
        SetCell(col + 1, row - 1, 1);
    }
    if (col > 0) {
        SetCell(col - 1, row, 1);
        SetCell(col - 1, row + 1, 1);
    }
    SetCell(col + 1, row, 1);
    SetCell(col, row + 1, 1);
    SetCell(col + 1, row + 1, 1);
}
