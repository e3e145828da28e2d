#include "mariner/TrackToRoute.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "frame/core/LanguageTexts.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/win/Trace.h"

namespace {

// Splits nested deeper than this are not made (a pathological track would otherwise
// keep splitting one point at a time).
constexpr int kMaxSplitDepth = 32000;
constexpr int kRefinementSteps = 10;
// 1/600000 degree per degree: the store's position unit.
constexpr std::int32_t kStoreUnitsPerDegree = 600000;

double Cross(const PlanePoint& o, const PlanePoint& a, const PlanePoint& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

double Length(double x, double y) { return std::sqrt(x * x + y * y); }

int Sign(double v) { return v > 0.0 ? 1 : (v < 0.0 ? -1 : 0); }

// The simplification's working state: the points (kept corners may move), their keep
// flags and the segments still to be split.
class Simplifier {
public:
    Simplifier(const std::vector<PlanePoint>& points, double tolerance)
        : p_(points), keep_(points.size(), false), n_(points.size()), tolerance_(tolerance) {}

    std::vector<PlanePoint> Run() {
        if (n_ < 3) return p_;
        std::size_t lowest = 0, highest = 0;
        for (std::size_t i = 1; i < n_; ++i) {
            if (p_[i].y < p_[lowest].y) lowest = i;
            if (p_[i].y > p_[highest].y) highest = i;
        }
        const bool closed = p_.front().x == p_.back().x && p_.front().y == p_.back().y;
        if (!closed) {
            keep_[0] = keep_[n_ - 1] = true;
            Split(0, n_ - 1, 0);
            std::vector<PlanePoint> out;
            for (std::size_t i = 0; i < n_; ++i)
                if (keep_[i]) out.push_back(p_[i]);
            return out;
        }
        // A loop: from its lowest point to its highest and round again.
        keep_[lowest] = keep_[highest] = true;
        Split(lowest, highest, 0);
        if (highest != lowest) Split(highest, lowest, 0);
        std::vector<PlanePoint> out;
        std::size_t i = lowest;
        do {
            if (keep_[i]) out.push_back(p_[i]);
            i = (i + 1) % n_;
        } while (i != lowest);
        out.push_back(p_[lowest]);
        return out;
    }

private:
    // Calls f(i) for the indices strictly between a and b going up, wrapping at n; for
    // a == b every other index.
    template <class F>
    void ForBetween(std::size_t a, std::size_t b, F f) const {
        for (std::size_t i = (a + 1) % n_; i != b; i = (i + 1) % n_) f(i);
    }

    double MaxDeviation(std::size_t a, std::size_t b) const {
        double worst = 0.0;
        ForBetween(a, b, [&](std::size_t i) { worst = std::max(worst, SegmentPointDistance(p_[i], p_[a], p_[b])); });
        return worst;
    }

    // The point of segment a-b farthest beyond the tolerance; -1 when none is.
    long Farthest(std::size_t a, std::size_t b) const {
        long found = -1;
        double worst = tolerance_;
        ForBetween(a, b, [&](std::size_t i) {
            const double d = SegmentPointDistance(p_[i], p_[a], p_[b]);
            if (d > worst) {
                worst = d;
                found = static_cast<long>(i);
            }
        });
        return found;
    }

    // The farthest deviation from line from-to of the points between them, positive
    // when that point lies on the side of the line away from `other` (outside the
    // corner), negative on the side of `other`; 0 when `other` lies on the line.
    double SignedDeviation(std::size_t from, std::size_t to, const PlanePoint& other) const {
        const int otherSide = Sign(Cross(p_[from], p_[to], other));
        if (otherSide == 0) return 0.0;
        double worst = 0.0;
        int side = 0;
        ForBetween(from, to, [&](std::size_t i) {
            const double d = SegmentPointDistance(p_[i], p_[from], p_[to]);
            if (d > worst) {
                worst = d;
                side = Sign(Cross(p_[from], p_[to], p_[i]));
            }
        });
        return side == otherSide ? -worst : (side == 0 ? 0.0 : worst);
    }

    // Moves the new corner e of segment a-b sideways when both legs a-e and e-b then
    // lie within the tolerance. Moving e along the line of one leg turns the other leg
    // about its far end without changing the first leg's direction.
    void MoveSplitPoint(std::size_t e, std::size_t a, std::size_t b) {
        const PlanePoint A = p_[a], B = p_[b], start = p_[e];
        const double s1 = SignedDeviation(a, e, B);
        const double s2 = SignedDeviation(e, b, A);
        if (s1 == 0.0 && s2 == 0.0) return;
        const double l1 = Length(start.x - A.x, start.y - A.y);
        const double l2 = Length(start.x - B.x, start.y - B.y);
        if (l1 <= 0.0 || l2 <= 0.0) return;
        const PlanePoint u1{(start.x - A.x) / l1, (start.y - A.y) / l1};
        const PlanePoint u2{(start.x - B.x) / l2, (start.y - B.y) / l2};
        PlanePoint dir{s1 * u2.x + s2 * u1.x, s1 * u2.y + s2 * u1.y};
        const double norm = Length(dir.x, dir.y);
        if (!(norm > 0.0)) return;
        dir.x /= norm;
        dir.y /= norm;
        // The track point the corner leaves must stay within the tolerance of a leg as
        // well, or a long step would carry the route away from it.
        const auto within = [&](double step) {
            p_[e] = PlanePoint{start.x + step * dir.x, start.y + step * dir.y};
            const double left = std::min(SegmentPointDistance(start, A, p_[e]), SegmentPointDistance(start, p_[e], B));
            return left < tolerance_ && MaxDeviation(a, e) < tolerance_ && MaxDeviation(e, b) < tolerance_;
        };
        double step = tolerance_;
        bool ok = within(step);
        for (int k = 0; k < kRefinementSteps; ++k) {
            step = ok ? step * 1.5 : step * 0.5;
            ok = within(step);
        }
        if (!ok) p_[e] = start;
    }

    // Splits segment a-b (both kept) until every point between lies within the
    // tolerance. An explicit stack: a long track must not exhaust the call stack.
    void Split(std::size_t a, std::size_t b, int depth) {
        struct Work {
            std::size_t a, b;
            int depth;
        };
        std::vector<Work> work{{a, b, depth}};
        while (!work.empty()) {
            const Work w = work.back();
            work.pop_back();
            if (w.depth >= kMaxSplitDepth) continue;
            const long found = Farthest(w.a, w.b);
            if (found < 0) continue;
            const auto e = static_cast<std::size_t>(found);
            MoveSplitPoint(e, w.a, w.b);
            keep_[e] = true;
            work.push_back({e, w.b, w.depth + 1});
            work.push_back({w.a, e, w.depth + 1});
        }
    }

    std::vector<PlanePoint> p_;
    std::vector<bool> keep_;
    std::size_t n_;
    double tolerance_;
};

}  // namespace

double SegmentPointDistance(const PlanePoint& p, const PlanePoint& a, const PlanePoint& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double lengthSq = dx * dx + dy * dy;
    if (lengthSq <= 0.0) return Length(p.x - a.x, p.y - a.y);
    const double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSq;
    if (t <= 0.0) return Length(p.x - a.x, p.y - a.y);
    if (t >= 1.0) return Length(p.x - b.x, p.y - b.y);
    return std::fabs(dx * (p.y - a.y) - dy * (p.x - a.x)) / std::sqrt(lengthSq);
}

std::vector<PlanePoint> SimplifyPolyline(const std::vector<PlanePoint>& points, double tolerance) {
    return Simplifier(points, tolerance).Run();
}

TrackToRouteResult MakeRouteFromTrack(const MarinerObjectHeader& track, const std::vector<MarinerObjectPoint>& points,
                                      int maxDeviation, std::uint32_t now, IMarinerStore& store) {
    TrackToRouteResult result;
    if (points.size() < 2) {
        result.message = LanguageFileText("TrackDlg", "r1", "The track has too few points for a route");
        return result;
    }
    // Whole degrees of the start latitude, kept off the pole so that the way back
    // (a division by the cosine) stays finite.
    const int phi0 = std::clamp(track.startLat / kStoreUnitsPerDegree, -89, 89);
    // Multiplied, not divided: x must shrink with the meridians, or the east-west
    // tolerance would shrink by cos² and far too many points would be kept.
    const double c = std::cos(geodesy::DegreesToRadians(phi0));
    std::vector<PlanePoint> plane;
    plane.reserve(points.size());
    for (const MarinerObjectPoint& p : points) plane.push_back({p.lon * c, static_cast<double>(p.lat)});

    // 0.01 NM is 100 units of 1/600000 degree.
    const std::vector<PlanePoint> kept = SimplifyPolyline(plane, std::max(0, maxDeviation) * 100.0);
    result.keptPoints = kept.size();
    const auto storeLon = [c](double x) { return static_cast<std::int32_t>(std::lround(x / c)); };
    const auto storeLat = [](double y) { return static_cast<std::int32_t>(std::lround(y)); };

    const std::uint32_t id = store.AllocateObjectId(kObjectRoute);
    if (id == 0) {
        result.message = LanguageFileText("TrackDlg", "r2", "No free route id: the route was not stored");
        platform::Trace("<MakeRouteFromTrack> No free route id: the route was not stored");
        return result;
    }
    MarinerObjectHeader header{};
    header.type = kObjectRoute;
    header.id = id;
    header.startLat = storeLat(kept.front().y);
    header.startLon = storeLon(kept.front().x);
    header.time = now;
    header.colour = kRouteFromTrackColour;
    IMarinerStore::AddResult added = store.AddHeader(header);
    // Another route starting at the same position holds the key: nudge east a bounded
    // number of times, so that a store answering "exists" for ever cannot hang us.
    for (int tries = 0; added == IMarinerStore::AddResult::KeyExists && tries < kRouteStartNudgeTries; ++tries) {
        ++header.startLon;
        added = store.AddHeader(header);
    }
    if (added != IMarinerStore::AddResult::Added) {
        const bool taken = added == IMarinerStore::AddResult::KeyExists;
        result.message = taken
                             ? LanguageFileText("TrackDlg", "r3",
                                                "The route was not stored: its start position is taken after 100 tries")
                             : LanguageFileText("TrackDlg", "r4", "The route was not stored");
        platform::Trace(taken ? "<MakeRouteFromTrack> The route was not stored: its start position is taken"
                              : "<MakeRouteFromTrack> The route was not stored");
        return result;
    }
    result.routeId = id;

    const std::size_t count = std::min(kept.size(), kRouteFromTrackMaxPoints);
    for (std::size_t i = 0; i < count; ++i) {
        MarinerObjectPoint point{};
        point.id = id;
        point.number = static_cast<std::uint16_t>(i + 1);
        point.lat = storeLat(kept[i].y);
        point.lon = storeLon(kept[i].x);
        point.time = now;
        if (store.WritePoint(point)) ++result.writtenPoints;
    }
    if (kept.size() > kRouteFromTrackMaxPoints) {
        result.cutAt500 = true;
        result.message = LanguageFileText("TrackDlg", "r5", "The route was cut to its first 500 points");
        platform::Trace("<MakeRouteFromTrack> The route was cut to its first 500 points (" +
                        std::to_string(kept.size()) + " kept)");
    }
    return result;
}
