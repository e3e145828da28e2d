/*
 * Finds where lines, segments and circles meet, as points or as a plain yes or no. The functions
 * that give points compute in double and pass their results through TruncateToInt32, so a meeting
 * point far off the screen saturates. The crossing tests rest on Orientation, which stays in exact
 * integers: SegmentCrossesRect projects four corners and hands each edge to SegmentsCross, which
 * compares orientation signs. No state is kept between calls.
 */
#include "frame/core/PlaneGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Casting NaN or an out-of-range double to an integer is undefined in C++, so those cases are
// settled before the cast. -2.7 gives -2.
std::int32_t TruncateToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

int Clamp(int value, int lower, int upper) {
    if (value > upper) return upper;
    if (value < lower) return lower;
    return value;
}

int IntersectSegments(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t x3,
                      std::int32_t y3, std::int32_t x4, std::int32_t y4, IntPoint* at) {
    // 128-bit products: differences of 32-bit coordinates far off the screen already
    // need 33 bits, and their products overflow 64 bits.
    using Wide = __int128;
    const Wide dx21 = Wide{x2} - x1, dy21 = Wide{y2} - y1;
    const Wide dx43 = Wide{x4} - x3, dy43 = Wide{y4} - y3;
    const Wide dx13 = Wide{x1} - x3, dy13 = Wide{y1} - y3;
    const double na = static_cast<double>(dy13 * dx43 - dx13 * dy43);
    const double nb = static_cast<double>(dy13 * dx21 - dx13 * dy21);
    const double d = static_cast<double>(dx21 * dy43 - dy21 * dx43);

    if (d >= -1.0 && d < 1.0) return (na >= -1.0 && na < 1.0) ? -2 : -1;

    // Cramer's rule for the two line equations. With A (0,0), B (10,0), C (5,-5) and D (5,5), na
    // and nb are 50 and d is 100, so ua and ub are 0.5, the point is (5,0) and the code is 1.
    const double ua = na / d;
    const double ub = nb / d;
    if (at != nullptr) {
        at->x = TruncateToInt32(x1 + static_cast<double>(dx21) * ua);
        at->y = TruncateToInt32(y1 + static_cast<double>(dy21) * ua);
    }
    // 0 inside 0..1, 1 above, 2 below.
    const auto where = [](double u) { return u > 1.0 ? 1 : (u < 0.0 ? 2 : 0); };
    static constexpr int kCode[3][3] = {
        // ub: inside, above, below
        {1, 4, 5},  // ua inside
        {2, 6, 7},  // ua above
        {3, 8, 9},  // ua below
    };
    return kCode[where(ua)][where(ub)];
}

bool IntersectLineCircle(double x1, double y1, double x2, double y2, double cx, double cy, double r, double tolerance,
                         IntPointList& points, bool extendBeforeStart, bool extendPastEnd) {
    points.clear();
    if ((x2 == x1 && y2 == y1) || r == 0.0) return false;

    const double length = std::hypot(x2 - x1, y2 - y1);
    const double ux = (x2 - x1) / length;
    const double uy = (y2 - y1) / length;
    // Signed distance from A along the line to the foot of the perpendicular from the centre; R
    // below is the length of that perpendicular.
    const double s = ux * (cx - x1) + uy * (cy - y1);
    const double fx = x1 + s * ux;
    const double fy = y1 + s * uy;
    const double R = std::hypot(cx - fx, cy - fy);

    if (R > r) return false;
    if (R >= r - tolerance) {
        points.push_back({TruncateToInt32(fx), TruncateToInt32(fy)});
        return true;
    }

    // Half the chord, by Pythagoras. For A (0,0), B (20,0), centre (10,3) and r = 5, s is 10, R is
    // 3 and k is 4, so the line meets the circle at x = 6 and x = 14.
    const double k = std::sqrt(r * r - R * R);
    for (const double along : {s - k, s + k}) {
        const double px = x1 + along * ux;
        const double py = y1 + along * uy;
        const bool afterStart = ux * (px - x1) + uy * (py - y1) > 0.0;
        const bool beforeEnd = ux * (px - x2) + uy * (py - y2) < 0.0;
        // Each extension flag drops the test at its own end only. A point exactly on A fails
        // afterStart, so it is kept only with extendBeforeStart.
        if ((afterStart && beforeEnd) || (extendPastEnd && afterStart) || (extendBeforeStart && beforeEnd))
            points.push_back({TruncateToInt32(px), TruncateToInt32(py)});
    }
    return !points.empty();
}

bool IntersectCircles(double x1, double y1, double r1, double x2, double y2, double r2, double tolerance,
                      IntPointList& points) {
    points.clear();
    const double d = std::hypot(x2 - x1, y2 - y1);
    // Touching circles pass, as both comparisons are strict. The d == 0 test also catches equal
    // circles on one centre, which would otherwise divide by zero below.
    if (r1 + r2 < d || std::fabs(r1 - r2) > d || d == 0.0) return false;

    // Distance from centre 1 to the common chord along the line of centres; h is half that chord.
    // Two circles of radius 5 with centres (0,0) and (6,0) give a = 3 and h = 4, so they meet at
    // (3,4) and (3,-4).
    const double a = (r1 * r1 - r2 * r2 + d * d) / (2.0 * d);
    // Rounding can make r1^2 - a^2 slightly negative for touching circles.
    const double h = std::sqrt(std::max(0.0, r1 * r1 - a * a));
    const double px = x1 + a * (x2 - x1) / d;
    const double py = y1 + a * (y2 - y1) / d;
    const double q1x = px - h * (y2 - y1) / d, q1y = py + h * (x2 - x1) / d;
    const double q2x = px + h * (y2 - y1) / d, q2y = py - h * (x2 - x1) / d;

    if (std::hypot(q1x - q2x, q1y - q2y) >= tolerance) {
        points.push_back({TruncateToInt32(q1x), TruncateToInt32(q1y)});
        points.push_back({TruncateToInt32(q2x), TruncateToInt32(q2y)});
    } else {
        points.push_back({TruncateToInt32((q1x + q2x) * 0.5), TruncateToInt32((q1y + q2y) * 0.5)});
    }
    return true;
}

int Orientation(const IntPoint& o, const IntPoint& a, const IntPoint& b) {
    using Wide = __int128;  // the products of 33-bit differences need more than 64 bits
    const Wide v = (Wide{a.x} - o.x) * (Wide{b.y} - o.y) - (Wide{b.x} - o.x) * (Wide{a.y} - o.y);
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

bool SegmentsCross(const IntPoint& p, const IntPoint& q, const IntPoint& a, const IntPoint& b) {
    const int o1 = Orientation(p, q, a);
    const int o2 = Orientation(p, q, b);
    const int o3 = Orientation(a, b, p);
    const int o4 = Orientation(a, b, q);
    // Each segment's ends must have different signs against the other's line. Zero differs from 1
    // and -1, which is why touching counts, while collinear points give four zeros and fail.
    return o1 != o2 && o3 != o4;
}

bool SegmentCrossesRect(const IntPoint& p, const IntPoint& q, const geodesy::UnitPoint& corner1,
                        const geodesy::UnitPoint& corner2, const PositionToPixelFn& toPixel) {
    // Calling an empty std::function throws, so a missing converter is answered as no crossing.
    if (!toPixel) return false;
    // The corners are taken in order round the rectangle, so neighbours share an edge. Only
    // corners are converted, and the edges are tested as straight pixel lines between them.
    const IntPoint c1 = toPixel({corner1.lon, corner1.lat});
    const IntPoint c2 = toPixel({corner2.lon, corner1.lat});
    const IntPoint c3 = toPixel({corner2.lon, corner2.lat});
    const IntPoint c4 = toPixel({corner1.lon, corner2.lat});
    return SegmentsCross(p, q, c1, c2) || SegmentsCross(p, q, c2, c3) || SegmentsCross(p, q, c3, c4) ||
           SegmentsCross(p, q, c4, c1);
}
