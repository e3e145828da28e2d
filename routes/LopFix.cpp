/*
 * Computes a position fix from up to three bearing lines (slots 0..2) and three range circles
 * (slots 3..5). Crossing bearings are tried first, then a single bearing with a circle, and
 * otherwise a pair of circles. Where a line or circle pair cuts twice, the cut nearer own ship is
 * taken. The ticks are copied into the result, and range ticks are cleared there while the input
 * stays unchanged.
 */
#include "routes/LopFix.h"

#include <cmath>
#include <cstdlib>

namespace {

int ManhattanDistance(const IntPoint& a, const IntPoint& b) { return std::abs(a.x - b.x) + std::abs(a.y - b.y); }

// Needs a non-empty list, which the callers check first. On equal distances the earlier point
// stays.
IntPoint Nearer(const IntPointList& points, const IntPoint& ship) {
    IntPoint best = points.front();
    for (const IntPoint& p : points)
        if (ManhattanDistance(p, ship) < ManhattanDistance(best, ship)) best = p;
    return best;
}

// For a range slot, `first` is the circle's centre and `second` a point on it.
double Radius(const LopFixInput& in, int slot) {
    const IntPoint& a = in.first[static_cast<std::size_t>(slot)];
    const IntPoint& b = in.second[static_cast<std::size_t>(slot)];
    return std::hypot(static_cast<double>(b.x - a.x), static_cast<double>(b.y - a.y));
}

bool Cross(const LopFixInput& in, int i, int j, IntPoint* at) {
    const auto& a1 = in.first[static_cast<std::size_t>(i)];
    const auto& a2 = in.second[static_cast<std::size_t>(i)];
    const auto& b1 = in.first[static_cast<std::size_t>(j)];
    const auto& b2 = in.second[static_cast<std::size_t>(j)];
    return IntersectSegments(a1.x, a1.y, a2.x, a2.y, b1.x, b1.y, b2.x, b2.y, at) == 1;
}

}  // namespace

LopFixResult ComputeLopFix(const LopFixInput& in) {
    LopFixResult r;
    r.ticked = in.ticked;
    int bearings[3] = {};
    int bearingCount = 0;
    // Packs the ticked slots to the front: ticks on 0 and 2 give bearings {0, 2} and a count of 2.
    for (int i = 0; i < 3; ++i)
        if (in.ticked[static_cast<std::size_t>(i)]) bearings[bearingCount++] = i;

    bool rangeFix = false;
    if (bearingCount == 3) {
        long long sx = 0, sy = 0;
        int used = 0;
        const int pairs[3][2] = {{0, 1}, {1, 2}, {2, 0}};
        for (const auto& p : pairs) {
            IntPoint at;
            if (!Cross(in, p[0], p[1], &at)) continue;
            sx += at.x;
            sy += at.y;
            ++used;
        }
        // Three bearings without a single crossing end the search here; the ranges are not tried.
        if (used == 0) return r;
        r.found = true;
        // The fix is the mean of the crossings found, with division truncating toward zero.
        // Crossings (10,10), (13,10) and (12,14) sum to (35,34) and give (11,11) with measure 3.
        r.fix = {static_cast<std::int32_t>(sx / used), static_cast<std::int32_t>(sy / used)};
        r.measure = used;
    } else if (bearingCount == 2) {
        IntPoint at;
        // If the two bearings do not cross, nothing is found yet and control goes on to the circle
        // pair below.
        if (Cross(in, bearings[0], bearings[1], &at)) {
            r.found = true;
            r.fix = at;
            r.measure = 1;
        }
    }

    if (!r.found && bearingCount == 1) {
        int range = -1;
        // The lowest ticked range is used and later ones lose their tick: with 4 and 5 ticked, 4
        // is kept.
        for (int k = 3; k < 6; ++k) {
            if (!r.ticked[static_cast<std::size_t>(k)]) continue;
            if (range < 0)
                range = k;
            else
                r.ticked[static_cast<std::size_t>(k)] = false;
        }
        if (range < 0) return r;
        const auto& a = in.first[static_cast<std::size_t>(bearings[0])];
        const auto& b = in.second[static_cast<std::size_t>(bearings[0])];
        const auto& c = in.first[static_cast<std::size_t>(range)];
        IntPointList cuts;
        if (!IntersectLineCircle(a.x, a.y, b.x, b.y, c.x, c.y, Radius(in, range), kLopLineCircleTolerance, cuts, false,
                                 false) ||
            cuts.empty())
            return r;
        r.found = true;
        r.fix = Nearer(cuts, in.ownShip);
        rangeFix = true;
    } else if (!r.found) {
        int first = -1, second = -1;
        // The order sets the priority: with all three ranges ticked, 3 and 4 are used and 5 is
        // cleared.
        const int choices[3][2] = {{3, 4}, {3, 5}, {4, 5}};
        for (const auto& c : choices) {
            if (r.ticked[static_cast<std::size_t>(c[0])] && r.ticked[static_cast<std::size_t>(c[1])]) {
                first = c[0];
                second = c[1];
                break;
            }
        }
        if (first < 0) return r;
        for (int k = 3; k < 6; ++k)
            if (k != first && k != second) r.ticked[static_cast<std::size_t>(k)] = false;
        const auto& a = in.first[static_cast<std::size_t>(first)];
        const auto& b = in.first[static_cast<std::size_t>(second)];
        IntPointList cuts;
        if (!IntersectCircles(a.x, a.y, Radius(in, first), b.x, b.y, Radius(in, second), kLopCirclesTolerance, cuts) ||
            cuts.empty())
            return r;
        r.found = true;
        r.fix = Nearer(cuts, in.ownShip);
        rangeFix = true;
    }
    // For a fix with a range, measure is the distance |dx| + |dy| from own ship; for a bearing fix
    // it stays the number of crossings, 1 to 3.
    if (rangeFix) r.measure = ManhattanDistance(r.fix, in.ownShip);
    if (r.measure < 4)
        for (int k = 3; k < 6; ++k) r.ticked[static_cast<std::size_t>(k)] = false;
    return r;
}
