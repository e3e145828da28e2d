#include "sensors/RadarEchoRaster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

void EchoRaster::Reset(int w, int h) {
    width = std::max(0, w);
    height = std::max(0, h);
    values.assign(static_cast<std::size_t>(width) * height, 0);
}

void DrawEchoLine(EchoRaster& raster, int x0, int y0, int x1, int y1, std::uint8_t strength) {
    const std::uint8_t value = RasterStrength(strength);
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    // A line wholly left, right, above or below the raster writes nothing.
    if (std::max(x0, x1) < 0 || std::min(x0, x1) >= raster.width || std::max(y0, y1) < 0 ||
        std::min(y0, y1) >= raster.height)
        return;
    for (;;) {
        if (raster.Inside(x0, y0)) raster.values[static_cast<std::size_t>(y0) * raster.width + x0] = value;
        if (x0 == x1 && y0 == y1) break;
        const int e2 = 2 * error;
        if (e2 >= dy) {
            error += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            error += dx;
            y0 += sy;
        }
    }
}

void DrawThickEchoLine(EchoRaster& raster, int x0, int y0, int x1, int y1, int width, std::uint8_t strength) {
    if (width <= 1) {
        DrawEchoLine(raster, x0, y0, x1, y1, strength);
        return;
    }
    const int dx = x1 - x0, dy = y1 - y0;
    const double length = std::hypot(static_cast<double>(dx), static_cast<double>(dy));
    if (length == 0.0) {
        DrawEchoLine(raster, x0, y0, x1, y1, strength);
        return;
    }
    // Unit vector across the line; the start walks from one side of the line to the
    // other, half the width each way, and a parallel line is drawn from every step.
    const double ux = -dy / length, uy = dx / length;
    const int offset = static_cast<int>(std::lround(width / 2.0));
    int ax = x0 - static_cast<int>(std::lround(ux * offset));
    int ay = y0 - static_cast<int>(std::lround(uy * offset));
    const int bx = x0 + static_cast<int>(std::lround(ux * offset));
    const int by = y0 + static_cast<int>(std::lround(uy * offset));
    const int wdx = std::abs(bx - ax), wsx = ax < bx ? 1 : -1;
    const int wdy = -std::abs(by - ay), wsy = ay < by ? 1 : -1;
    int error = wdx + wdy;
    for (;;) {
        DrawEchoLine(raster, ax, ay, ax + dx, ay + dy, strength);
        if (ax == bx && ay == by) break;
        const int e2 = 2 * error;
        const bool stepX = e2 >= wdy, stepY = e2 <= wdx;
        if (stepX && stepY) {
            // A diagonal step across the line would leave holes between the two
            // parallel lines: one more line through the corner between them.
            DrawEchoLine(raster, ax + wsx, ay, ax + wsx + dx, ay + dy, strength);
        }
        if (stepX) {
            error += wdy;
            ax += wsx;
        }
        if (stepY) {
            error += wdx;
            ay += wsy;
        }
    }
}

namespace {

// Sign of the cross product (b - a) x (c - a).
int Orientation(long long ax, long long ay, long long bx, long long by, long long cx, long long cy) {
    const long long v = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    return (v > 0) - (v < 0);
}

bool OnSegment(long long ax, long long ay, long long bx, long long by, long long px, long long py) {
    return std::min(ax, bx) <= px && px <= std::max(ax, bx) && std::min(ay, by) <= py && py <= std::max(ay, by);
}

bool SegmentsCross(long long ax, long long ay, long long bx, long long by, long long cx, long long cy, long long dx,
                   long long dy) {
    const int o1 = Orientation(ax, ay, bx, by, cx, cy), o2 = Orientation(ax, ay, bx, by, dx, dy);
    const int o3 = Orientation(cx, cy, dx, dy, ax, ay), o4 = Orientation(cx, cy, dx, dy, bx, by);
    if (o1 != o2 && o3 != o4) return true;
    if (o1 == 0 && OnSegment(ax, ay, bx, by, cx, cy)) return true;
    if (o2 == 0 && OnSegment(ax, ay, bx, by, dx, dy)) return true;
    if (o3 == 0 && OnSegment(cx, cy, dx, dy, ax, ay)) return true;
    if (o4 == 0 && OnSegment(cx, cy, dx, dy, bx, by)) return true;
    return false;
}

}  // namespace

bool SegmentIntersectsRect(int x0, int y0, int x1, int y1, int left, int top, int right, int bottom) {
    if (std::max(x0, x1) < left || std::min(x0, x1) > right || std::max(y0, y1) < top || std::min(y0, y1) > bottom)
        return false;
    const auto inside = [&](int x, int y) { return x >= left && x <= right && y >= top && y <= bottom; };
    if (inside(x0, y0) || inside(x1, y1)) return true;
    return SegmentsCross(x0, y0, x1, y1, left, top, right, bottom) ||
           SegmentsCross(x0, y0, x1, y1, left, bottom, right, top);
}

void FillEchoGaps(EchoRaster& raster) {
    const int w = raster.width, h = raster.height;
    if (w < 3 || h < 3) return;
    std::uint8_t* v = raster.values.data();
    // Count of 255s per column over the three rows of the block; a pixel filled in this
    // row adds to its column at once, so it counts for the pixels after it.
    std::vector<int> columns(static_cast<std::size_t>(w));
    for (int y = 1; y < h - 1; ++y) {
        const std::uint8_t* above = v + static_cast<std::size_t>(y - 1) * w;
        std::uint8_t* row = v + static_cast<std::size_t>(y) * w;
        const std::uint8_t* below = v + static_cast<std::size_t>(y + 1) * w;
        bool any = false;
        for (int x = 0; x < w; ++x) {
            const int n = (above[x] == 255) + (row[x] == 255) + (below[x] == 255);
            columns[x] = n;
            any = any || n != 0;
        }
        if (!any) continue;
        for (int x = 1; x < w - 1; ++x) {
            if (row[x] == 255) continue;
            if (columns[x - 1] + columns[x] + columns[x + 1] > 4) {
                row[x] = 255;
                ++columns[x];
            }
        }
    }
}
