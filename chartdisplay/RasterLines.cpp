#include "chartdisplay/RasterLines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>

#include <QImage>
#include <QPainter>
#include <QPen>

namespace {

// Whether the painter paints untransformed and unclipped onto a 32-bit image: then its
// pixels can be written directly.
QImage* DirectImage(QPainter& painter) {
    if (!painter.isActive() || painter.hasClipping() || !painter.transform().isIdentity()) return nullptr;
    auto* image = dynamic_cast<QImage*>(painter.device());
    if (image == nullptr) return nullptr;
    switch (image->format()) {
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied:
            return image;
        default:
            return nullptr;
    }
}

// Clips the segment to the rectangle [minX, maxX] x [minY, maxY] (Liang-Barsky);
// false when nothing of it is inside.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, double minX, double minY, double maxX, double maxY) {
    double t0 = 0.0, t1 = 1.0;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - minX, maxX - x0, y0 - minY, maxY - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) {
            if (t > t1) return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0) return false;
            t1 = std::min(t1, t);
        }
    }
    const double ax = x0 + t0 * dx, ay = y0 + t0 * dy;
    x1 = x0 + t1 * dx;
    y1 = y0 + t1 * dy;
    x0 = ax;
    y0 = ay;
    return true;
}

class Rasterizer {
public:
    Rasterizer(QImage& image, QRgb value, int width, std::span<const QPoint> brush = {})
        : brush_(brush),
          bits_(image.bits()),
          stride_(image.bytesPerLine()),
          w_(image.width()),
          h_(image.height()),
          value_(value),
          first_(-(std::clamp(width, 1, 4) - 1) / 2),
          last_(first_ + std::clamp(width, 1, 4) - 1) {}

    void Segment(QPoint a, QPoint b) {
        if (Inside(a) && Inside(b)) {
            Bresenham(a.x(), a.y(), b.x(), b.y());
            return;
        }
        double x0 = a.x(), y0 = a.y(), x1 = b.x(), y1 = b.y();
        // Keep a margin of a few pixels so that the clipped line keeps its slope.
        if (!ClipSegment(x0, y0, x1, y1, -4.0, -4.0, w_ + 3.0, h_ + 3.0)) return;
        Bresenham(static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)),
                  static_cast<int>(std::lround(x1)), static_cast<int>(std::lround(y1)));
    }

private:
    bool Inside(QPoint p) const {
        return static_cast<unsigned>(p.x()) < static_cast<unsigned>(w_) &&
               static_cast<unsigned>(p.y()) < static_cast<unsigned>(h_);
    }

    void Bresenham(int x, int y, int xe, int ye) {
        const int dx = std::abs(xe - x), dy = -std::abs(ye - y);
        const int sx = x < xe ? 1 : -1, sy = y < ye ? 1 : -1;
        // A wide line's other pixels lie across the line's main direction.
        const int ox = dx >= -dy ? 0 : 1, oy = dx >= -dy ? 1 : 0;
        int err = dx + dy;
        for (;;) {
            if (brush_.empty()) {
                for (int k = first_; k <= last_; ++k) Plot(x + k * ox, y + k * oy);
            } else {
                for (const QPoint& d : brush_) Plot(x + d.x(), y + d.y());
            }
            if (x == xe && y == ye) break;
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y += sy;
            }
        }
    }

    void Plot(int x, int y) {
        if (static_cast<unsigned>(x) >= static_cast<unsigned>(w_) ||
            static_cast<unsigned>(y) >= static_cast<unsigned>(h_))
            return;
        reinterpret_cast<QRgb*>(bits_ + static_cast<std::ptrdiff_t>(y) * stride_)[x] = value_;
    }

    std::span<const QPoint> brush_;
    uchar* bits_;
    qsizetype stride_;
    int w_, h_;
    QRgb value_;
    int first_, last_;  // offsets across the line: 0..0, 0..1, -1..1 or -1..2
};

}  // namespace

bool TryRasterPolyline(QPainter& painter, const QPolygon& points, const QColor& colour, int width) {
    QImage* image = width >= 1 && width <= 4 && colour.alpha() == 255 ? DirectImage(painter) : nullptr;
    if (image == nullptr) return false;
    Rasterizer raster(*image, colour.rgb() | 0xFF000000u, width);
    for (qsizetype i = 1; i < points.size(); ++i) raster.Segment(points[i - 1], points[i]);
    return true;
}

void DrawRasterPolyline(QPainter& painter, const QPolygon& points, const QColor& colour, int width) {
    if (points.size() < 2) return;
    if (TryRasterPolyline(painter, points, colour, width)) return;
    painter.setPen(QPen(colour, std::max(1, width)));
    painter.drawPolyline(points);
}

bool DrawRasterLines(QPainter& painter, const QLine* lines, qsizetype count, const QColor& colour,
                     std::span<const QPoint> brush) {
    QImage* image = colour.alpha() == 255 ? DirectImage(painter) : nullptr;
    if (image == nullptr) return false;
    Rasterizer raster(*image, colour.rgb() | 0xFF000000u, 1, brush);
    for (qsizetype i = 0; i < count; ++i) raster.Segment(lines[i].p1(), lines[i].p2());
    return true;
}
