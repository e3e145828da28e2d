#pragma once
// The radar picture's 8-bit echo raster and what draws into it: one echo strength per
// pixel of the chart window, row by row from the top (index = y * width + x).
#include <cstdint>
#include <vector>

struct EchoRaster {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> values;  // width * height strengths, 0 = no echo

    void Reset(int w, int h);
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    std::uint8_t At(int x, int y) const { return values[static_cast<std::size_t>(y) * width + x]; }
};

// Strengths of 240 and more are written as 255: they take the echo colour unblended.
inline std::uint8_t RasterStrength(std::uint8_t strength) { return strength >= 240 ? 255 : strength; }

// A one-pixel line (Bresenham) from (x0, y0) to (x1, y1), both ends included; points
// outside the raster are skipped.
void DrawEchoLine(EchoRaster& raster, int x0, int y0, int x1, int y1, std::uint8_t strength);
// A line `width` pixels wide (Murphy's method: parallel one-pixel lines stepped across
// the line); width 1 or less is DrawEchoLine.
void DrawThickEchoLine(EchoRaster& raster, int x0, int y0, int x1, int y1, int width, std::uint8_t strength);
// Whether the segment lies in or crosses the rectangle (edges included).
bool SegmentIntersectsRect(int x0, int y0, int x1, int y1, int left, int top, int right, int bottom);
// Every pixel off the outer rows and columns whose 3 x 3 block (itself included) holds
// more than four 255s becomes 255; in index order and in place, so a filled pixel counts
// for the blocks after it.
void FillEchoGaps(EchoRaster& raster);
