#include "platform/chartengine/Simplify.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace chartengine {

namespace {

// Products of coordinates below this stay exact in a double, so the straight-run
// test on whole pixels is exact; geometry farther out keeps its points.
constexpr double kExactLimit = 16777216.0;  // 2^24 pixels

// Unrounded coordinates below this round to pixels below kExactLimit.
constexpr double kNearLimit = kExactLimit - 1.0;

bool Exact(double x, double y) { return std::fabs(x) < kExactLimit && std::fabs(y) < kExactLimit; }

// Nearest whole pixel, inline (std::nearbyint is a library call per coordinate).
// Far-off values are held to a range a 64-bit integer keeps.
double Round(double v) {
    v = std::clamp(v, -1e15, 1e15);
    return static_cast<double>(static_cast<std::int64_t>(v >= 0.0 ? v + 0.5 : v - 0.5));
}

}  // namespace

QRectF SnapToPixels(const ViewTransform& view, const QPointF* mercator, std::size_t count, double shiftX,
                    std::vector<QPointF>& out) {
    out.clear();
    if (count == 0) return {};
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (std::size_t k = 0; k < count; ++k) {
        const QPointF w = view.MercatorToWindow(mercator[k].x() + shiftX, mercator[k].y());
        double x, y;
        bool exact;
        if (std::fabs(w.x()) < kNearLimit && std::fabs(w.y()) < kNearLimit) {
            // The usual case, a point near the window: no clamping, and its pixel is
            // within the exact range.
            x = static_cast<double>(static_cast<std::int32_t>(w.x() >= 0.0 ? w.x() + 0.5 : w.x() - 0.5));
            y = static_cast<double>(static_cast<std::int32_t>(w.y() >= 0.0 ? w.y() + 0.5 : w.y() - 0.5));
            exact = true;
        } else {
            x = Round(w.x()), y = Round(w.y());
            exact = Exact(x, y);
        }
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
        const std::size_t n = out.size();
        if (n > 0 && out[n - 1].x() == x && out[n - 1].y() == y) continue;
        if (n >= 2 && exact && Exact(out[n - 2].x(), out[n - 2].y())) {
            const double ax = out[n - 2].x(), ay = out[n - 2].y(), bx = out[n - 1].x(), by = out[n - 1].y();
            const double ux = bx - ax, uy = by - ay, vx = x - bx, vy = y - by;
            // On the run from a through b and onwards (not turning back): b adds nothing.
            if (ux * vy - uy * vx == 0.0 && ux * vx + uy * vy > 0.0) {
                out[n - 1] = QPointF(x, y);
                continue;
            }
        }
        out.emplace_back(x, y);
    }
    return QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
}

namespace {

// Whether points[from + 1 .. to - 1] all lie within `tolerance` of segment from-to.
bool WithinSleeve(const std::vector<QPointF>& points, std::size_t from, std::size_t to, double tolerance) {
    const QPointF a = points[from], b = points[to];
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double length2 = dx * dx + dy * dy;
    for (std::size_t k = from + 1; k < to; ++k) {
        const double px = points[k].x() - a.x(), py = points[k].y() - a.y();
        double d2;
        const double t = length2 > 0.0 ? (px * dx + py * dy) / length2 : 0.0;
        if (t <= 0.0)
            d2 = px * px + py * py;
        else if (t >= 1.0)
            d2 = (points[k].x() - b.x()) * (points[k].x() - b.x()) + (points[k].y() - b.y()) * (points[k].y() - b.y());
        else {
            const double cross = px * dy - py * dx;
            d2 = cross * cross / length2;
        }
        if (d2 > tolerance * tolerance) return false;
    }
    return true;
}

}  // namespace

void ThinPolyline(std::vector<QPointF>& points, double tolerance) {
    const std::size_t n = points.size();
    if (n <= 2) return;
    // Greedy: stretch each segment as far as the points it skips allow, looking at
    // most kReach points ahead so that the cost stays linear.
    constexpr std::size_t kReach = 24;
    std::size_t kept = 1, anchor = 0;
    std::size_t i = 1;
    while (i < n - 1) {
        std::size_t end = i + 1;
        while (end < n && end - anchor <= kReach && WithinSleeve(points, anchor, end, tolerance)) ++end;
        // points[end - 1] is the farthest reachable point from the anchor.
        const std::size_t next = std::max(end - 1, i);
        points[kept++] = points[next];
        anchor = next;
        i = next + 1;
    }
    if (anchor != n - 1) points[kept++] = points[n - 1];
    points.resize(kept);
}

}  // namespace chartengine
