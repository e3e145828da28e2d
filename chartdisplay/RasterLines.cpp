#include "chartdisplay/RasterLines.h"

#include <algorithm>
#include <array>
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
    QPaintDevice* device = painter.device();
    if (device == nullptr || device->devType() != QInternal::Image) return nullptr;
    auto* image = static_cast<QImage*>(device);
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
          last_(first_ + std::clamp(width, 1, 4) - 1) {
        reach_ = std::max(-first_, last_);
        for (const QPoint& d : brush_) reach_ = std::max({reach_, std::abs(d.x()), std::abs(d.y())});
    }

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
        // Most segments lie inside the picture with their brush: no pixel needs its own
        // bounds check then.
        if (std::min(x, xe) >= reach_ && std::min(y, ye) >= reach_ && std::max(x, xe) < w_ - reach_ &&
            std::max(y, ye) < h_ - reach_ && stride_ % static_cast<qsizetype>(sizeof(QRgb)) == 0) {
            WalkInside(x, y, xe, ye);
        } else {
            Walk<true>(x, y, xe, ye);
        }
    }

    template <bool kChecked>
    void Walk(int x, int y, int xe, int ye) {
        const int dx = std::abs(xe - x), dy = -std::abs(ye - y);
        const int sx = x < xe ? 1 : -1, sy = y < ye ? 1 : -1;
        // A wide line's other pixels lie across the line's main direction.
        const int ox = dx >= -dy ? 0 : 1, oy = dx >= -dy ? 1 : 0;
        int err = dx + dy;
        for (;;) {
            if (brush_.empty()) {
                for (int k = first_; k <= last_; ++k) Plot<kChecked>(x + k * ox, y + k * oy);
            } else {
                for (const QPoint& d : brush_) Plot<kChecked>(x + d.x(), y + d.y());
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

    // Walk<false> with the pixel's address stepped along, and after each step only the
    // pen's pixels that the pen at the step before did not cover: the same pixels in the
    // same colour, with fewer writes. The step itself is free of branches: which way it
    // goes depends on the line's slope, which the processor cannot foresee.
    void WalkInside(int x, int y, int xe, int ye) {
        const int dx = std::abs(xe - x), dy = -std::abs(ye - y);
        const int sx = x < xe ? 1 : -1, sy = y < ye ? 1 : -1;
        const bool alongX = dx >= -dy;
        // With one pen, a line's offsets depend on its direction only: the dashes of a
        // vector, all in one direction, look them up once.
        const int direction = (sx > 0 ? 1 : 0) | (sy > 0 ? 2 : 0) | (alongX ? 4 : 0);
        if (direction != direction_) {
            PenKey key;
            key.row = stride_ / static_cast<qsizetype>(sizeof(QRgb));
            key.sx = sx;
            key.sy = sy;
            if (brush_.empty()) {
                for (int k = first_; k <= last_; ++k) key.pen[key.count++] = alongX ? QPoint(0, k) : QPoint(k, 0);
            } else {
                if (brush_.size() > key.pen.size()) return Walk<false>(x, y, xe, ye);
                for (const QPoint& d : brush_) key.pen[key.count++] = d;
            }
            offsets_ = OffsetsFor(key);
            direction_ = direction;
        }
        const PenOffsets& offsets = offsets_;
        QRgb* pixel = reinterpret_cast<QRgb*>(bits_ + static_cast<std::ptrdiff_t>(y) * stride_) + x;
        const qsizetype stepY = sy * (stride_ / static_cast<qsizetype>(sizeof(QRgb)));
        const qsizetype* at = offsets.at[0].data();
        std::size_t count = offsets.count[0];
        const QRgb value = value_;  // a local: the pixel writes could alias the member
        int err = dx + dy;
        for (;;) {
            for (std::size_t i = 0; i < count; ++i) pixel[at[i]] = value;
            if (x == xe && y == ye) break;
            const int e2 = 2 * err;
            const bool movesX = e2 >= dy, movesY = e2 <= dx;
            if (movesX) {
                err += dy;
                x += sx;
                pixel += sx;
            }
            if (movesY) {
                err += dx;
                y += sy;
                pixel += stepY;
            }
            const int step = (movesX ? 1 : 0) | (movesY ? 2 : 0);
            at = offsets.at[static_cast<std::size_t>(step)].data();
            count = offsets.count[static_cast<std::size_t>(step)];
        }
    }

    // A pen walked in one direction over rows `row` pixels apart.
    struct PenKey {
        qsizetype row = 0;
        int sx = 0, sy = 0;
        std::size_t count = 0;
        std::array<QPoint, 8> pen{};
        bool operator==(const PenKey&) const = default;
    };
    // The pen's pixels as address offsets: all of them [0], and those new after a step
    // along x [1], along y [2] and along both [3].
    struct PenOffsets {
        std::array<std::array<qsizetype, 8>, 4> at{};
        std::array<std::size_t, 4> count{};
    };

    // The offsets of a pen, worked out once and kept: a frame walks thousands of short
    // lines with a few pens in a few directions. Per thread, so no lock is needed.
    static const PenOffsets& OffsetsFor(const PenKey& key) {
        struct Entry {
            bool used = false;
            PenKey key;
            PenOffsets offsets;
        };
        thread_local std::array<Entry, 64> cache;
        std::size_t hash = key.count * 31u + (key.sx > 0 ? 7u : 0u) + (key.sy > 0 ? 17u : 0u);
        for (std::size_t i = 0; i < key.count; ++i)
            hash = hash * 131u + static_cast<std::size_t>(key.pen[i].x() * 5 + key.pen[i].y() * 11 + 64);
        Entry& e = cache[hash % cache.size()];
        if (e.used && e.key == key) return e.offsets;
        e.used = true;
        e.key = key;
        const std::array<QPoint, 4> steps = {QPoint(0, 0), QPoint(key.sx, 0), QPoint(0, key.sy),
                                             QPoint(key.sx, key.sy)};
        for (std::size_t s = 0; s < steps.size(); ++s) {
            std::size_t n = 0;
            for (std::size_t i = 0; i < key.count; ++i) {
                bool covered = false;
                for (std::size_t j = 0; j < key.count && s != 0; ++j)
                    covered = covered || key.pen[i] + steps[s] == key.pen[j];
                if (!covered) e.offsets.at[s][n++] = key.pen[i].y() * key.row + key.pen[i].x();
            }
            e.offsets.count[s] = n;
        }
        return e.offsets;
    }

    template <bool kChecked>
    void Plot(int x, int y) {
        if (kChecked && (static_cast<unsigned>(x) >= static_cast<unsigned>(w_) ||
                         static_cast<unsigned>(y) >= static_cast<unsigned>(h_)))
            return;
        reinterpret_cast<QRgb*>(bits_ + static_cast<std::ptrdiff_t>(y) * stride_)[x] = value_;
    }

    std::span<const QPoint> brush_;
    uchar* bits_;
    qsizetype stride_;
    int w_, h_;
    QRgb value_;
    int first_, last_;    // offsets across the line: 0..0, 0..1, -1..1 or -1..2
    int reach_ = 0;       // pixels the line or brush reaches off the line's own pixels
    int direction_ = -1;  // of offsets_, which are the pen's for lines in that direction
    PenOffsets offsets_;
};

}  // namespace

// Fills the rectangle around one segment, pixel centre by pixel centre, row by row. The
// rectangle is the intersection of two bands, along the segment (0 <= t <= length) and
// across it (|s| <= half width); on a row each band bounds x between two lines in y.
class WideSegmentFiller {
public:
    WideSegmentFiller(QImage& image, QRgb value, double halfWidth)
        : bits_(image.bits()),
          stride_(image.bytesPerLine()),
          w_(image.width()),
          h_(image.height()),
          value_(value),
          half_(halfWidth) {}

    void Segment(const QLineF& segment) {
        const double ax = segment.x1(), ay = segment.y1();
        const double dx = segment.x2() - ax, dy = segment.y2() - ay;
        const double length = std::sqrt(dx * dx + dy * dy);
        if (!(length > 0.0) || !std::isfinite(length)) return;
        const double ux = dx / length, uy = dy / length;
        // The rectangle's extent (corners at the ends, half a width to either side).
        const double spreadX = std::abs(uy) * half_, spreadY = std::abs(ux) * half_;
        const double minX = std::min(ax, ax + dx) - spreadX, maxX = std::max(ax, ax + dx) + spreadX;
        double minY = std::min(ay, ay + dy) - spreadY, maxY = std::max(ay, ay + dy) + spreadY;
        if (maxX < 0.0 || maxY < 0.0 || minX > w_ || minY > h_) return;

        // With y relative to the start: x from the start lies within
        // [slope1 y + left1, slope1 y + right1] (along) and [slope2 y + left2, ... right2]
        // (across). A band parallel to the rows limits the rows instead.
        double slope1 = 0.0, left1 = -kFar, right1 = kFar;
        double slope2 = 0.0, left2 = -kFar, right2 = kFar;
        if (std::abs(ux) > kFlat) {
            slope1 = -uy / ux;
            left1 = 0.0;
            right1 = length / ux;
            if (right1 < left1) std::swap(left1, right1);
        } else {
            // Vertical: 0 <= uy y <= length.
            minY = std::max(minY, ay + std::min(0.0, uy * length));
            maxY = std::min(maxY, ay + std::max(0.0, uy * length));
        }
        if (std::abs(uy) > kFlat) {
            slope2 = ux / uy;
            left2 = -half_ / uy;
            right2 = half_ / uy;
            if (right2 < left2) std::swap(left2, right2);
        } else {
            // Horizontal: |ux y| <= half width.
            minY = std::max(minY, ay - half_);
            maxY = std::min(maxY, ay + half_);
        }
        // Rows whose centre lies within [minY, maxY].
        const int firstRow = std::max(0, CeilInt(std::clamp(minY - 0.5, -1.0, static_cast<double>(h_))));
        const int lastRow = std::min(h_ - 1, FloorInt(std::clamp(maxY - 0.5, -1.0, static_cast<double>(h_))));
        const double limit = w_ + 1.0;
        for (int row = firstRow; row <= lastRow; ++row) {
            const double y = row + 0.5 - ay;
            const double left = std::max(slope1 * y + left1, slope2 * y + left2) + ax - 0.5;
            const double right = std::min(slope1 * y + right1, slope2 * y + right2) + ax - 0.5;
            if (!(left <= right)) continue;
            // Pixel i is filled when left <= i < right (centres at i + 0.5).
            const int i0 = std::max(0, CeilInt(std::clamp(left, -1.0, limit)));
            const int i1 = std::min(w_ - 1, CeilInt(std::clamp(right, -1.0, limit)) - 1);
            QRgb* line = reinterpret_cast<QRgb*>(bits_ + static_cast<std::ptrdiff_t>(row) * stride_);
            for (int i = i0; i <= i1; ++i) line[i] = value_;
        }
    }

private:
    static constexpr double kFar = 1e9;
    static constexpr double kFlat = 1e-12;

    // The smallest whole number not below v, the largest not above (|v| well within int).
    static int CeilInt(double v) {
        const int i = static_cast<int>(v);
        return i + (v > i ? 1 : 0);
    }
    static int FloorInt(double v) {
        const int i = static_cast<int>(v);
        return i - (v < i ? 1 : 0);
    }

    uchar* bits_;
    qsizetype stride_;
    int w_, h_;
    QRgb value_;
    double half_;
};

bool TryRasterPolyline(QPainter& painter, const QPolygon& points, const QColor& colour, int width) {
    return TryRasterPolyline(painter, std::span<const QPoint>(points.constData(), points.size()), colour, width);
}

bool TryRasterPolyline(QPainter& painter, std::span<const QPoint> points, const QColor& colour, int width) {
    QImage* image = width >= 1 && width <= 4 && colour.alpha() == 255 ? DirectImage(painter) : nullptr;
    if (image == nullptr) return false;
    Rasterizer raster(*image, colour.rgb() | 0xFF000000u, width);
    for (std::size_t i = 1; i < points.size(); ++i) raster.Segment(points[i - 1], points[i]);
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

bool DrawRasterWideSegments(QPainter& painter, const QLineF* segments, qsizetype count, const QColor& colour,
                            double width) {
    const QPainter::CompositionMode mode = painter.compositionMode();
    if (mode != QPainter::CompositionMode_SourceOver && mode != QPainter::CompositionMode_Source) return false;
    QImage* image = colour.alpha() == 255 && width > 0.0 ? DirectImage(painter) : nullptr;
    if (image == nullptr) return false;
    WideSegmentFiller filler(*image, colour.rgb() | 0xFF000000u, width * 0.5);
    for (qsizetype i = 0; i < count; ++i) filler.Segment(segments[i]);
    return true;
}
