/*
 * Reduces the points, lines, areas and soundings of a chart object to what lies in the rectangles
 * of a cover, as projected integers ready for drawing. Edges are projected, split where their box
 * wraps at the 180th meridian, and sent through ClipSegment (lines) or a chain of four edge stages
 * (rings). Surviving points collect in the caller's scratch buffer while two lists count the
 * points of each piece and of each source edge. FillMetricsFromChains builds the polys once those
 * counts agree. Clip resets this shared state first, so one clipper can serve many calls, one
 * after another.
 */
#include "chartmaint/GeoClipper.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace IntGeoObject {

namespace {
// The split limits end the two half boxes of a wrapped box. The fix values lie one unit further
// out, so a point moved there is beyond the half box it left.
constexpr std::int32_t kSplitMax = 0x7FFFFFFE;
constexpr std::int32_t kSplitMin = static_cast<std::int32_t>(0x80000002u);
constexpr std::int32_t kFixMax = 0x7FFFFFFF;
constexpr std::int32_t kFixMin = static_cast<std::int32_t>(0x80000001u);

// Width eastward from west to east. The unsigned subtraction wraps, so a rectangle from 0x7FFFFFF0
// to 0x80000010 is 0x20 wide. The whole circle needs its own case because equal borders would
// otherwise give a width of 0.
std::uint64_t LonSpan(const GeoRect& r) {
    if (r.west == kWholeCircle && r.east == kWholeCircle) return 0xFFFFFFFFull;
    return static_cast<std::uint32_t>(r.east) - static_cast<std::uint32_t>(r.west);
}
// Distance eastward from west to lon, from 0 to 0xFFFFFFFF. A longitude just west of the border
// gives a huge offset, which is how the callers see that it is outside.
std::uint64_t LonOffset(std::int32_t lon, std::int32_t west) {
    return static_cast<std::uint32_t>(lon) - static_cast<std::uint32_t>(west);
}

// Saturates because converting an out-of-range double to an integer is undefined; NaN becomes 0.
// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3.
std::int32_t RoundToInt(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(std::llround(v));
}

// x at y = boundary on the line through a and b, and y at x = boundary.
std::int32_t XAtY(const ProjPoint& a, const ProjPoint& b, std::int32_t y) {
    // The differences are taken in double because two 32-bit coordinates can lie further apart
    // than an int32 holds. For a = (0,0), b = (10,20) and y = 5 the result is 2.5, rounded to 3. A
    // horizontal line has no single crossing and yields a.x.
    const double dy = static_cast<double>(b.y) - a.y;
    if (dy == 0) return a.x;
    return RoundToInt(a.x + (static_cast<double>(y) - a.y) * (static_cast<double>(b.x) - a.x) / dy);
}
std::int32_t YAtX(const ProjPoint& a, const ProjPoint& b, std::int32_t x) {
    const double dx = static_cast<double>(b.x) - a.x;
    if (dx == 0) return a.y;
    return RoundToInt(a.y + (static_cast<double>(x) - a.x) * (static_cast<double>(b.y) - a.y) / dx);
}

// Borders count, so a part that only touches the clip rectangle is kept.
bool BoxesOverlap(const ProjRect& part, const ProjRect& clip) {
    return part.xmin <= clip.xmax && part.xmax >= clip.xmin && part.ymin <= clip.ymax && part.ymax >= clip.ymin;
}
}  // namespace

// Two arcs on a circle meet exactly when one of them starts within the other, so testing both west
// borders is enough, also across the 180th meridian. Shared borders count as overlap.
bool RectsOverlap(const GeoRect& a, const GeoRect& b) {
    if (a.south > b.north || b.south > a.north) return false;
    return LonOffset(a.west, b.west) <= LonSpan(b) || LonOffset(b.west, a.west) <= LonSpan(a);
}

bool RectInside(const GeoRect& inner, const GeoRect& outer) {
    if (inner.south < outer.south || inner.north > outer.north) return false;
    const std::uint64_t outerSpan = LonSpan(outer);
    if (outerSpan == 0xFFFFFFFFull) return true;
    // The sum must stay in 64 bits. With outer 100 to 200 and inner 99 to 150 the offset is
    // 0xFFFFFFFF; adding 51 in 32 bits would wrap to 50 and pass as inside.
    return LonOffset(inner.west, outer.west) + LonSpan(inner) <= outerSpan;
}

bool PointInRect(const GeoPoint& p, const GeoRect& rect) {
    return p.lat >= rect.south && p.lat <= rect.north && LonOffset(p.lon, rect.west) <= LonSpan(rect);
}

GeoRect FromGeodesy(const geodesy::GeoRect& rect) {
    GeoRect r;
    r.west = rect.west;
    r.south = rect.south;
    r.east = rect.east;
    r.north = rect.north;
    return r;
}

HRESULT ChartProjection::PointsToProjected(const GeoPoint* points, ProjPoint* out, std::uint32_t count) {
    if (!points || !out) return E_POINTER;
    for (std::uint32_t i = 0; i < count; ++i) {
        const QPointF p = projection_.PositionToLogical(points[i]);
        out[i] = {RoundToInt(p.x()), RoundToInt(p.y())};
    }
    return S_OK;
}

// Only the south-west and north-east corners are projected, and their order is left alone. A
// rectangle across the 180th meridian can therefore come out with xmax below xmin, which PartsOf
// relies on to find the split.
HRESULT ChartProjection::RectToProjected(const GeoRect& rect, ProjRect* out) {
    if (!out) return E_POINTER;
    const QPointF sw = projection_.PositionToLogical({rect.west, rect.south});
    const QPointF ne = projection_.PositionToLogical({rect.east, rect.north});
    *out = {RoundToInt(sw.x()), RoundToInt(sw.y()), RoundToInt(ne.x()), RoundToInt(ne.y())};
    return S_OK;
}

void TMapMetrics::Clear() { *this = TMapMetrics(); }

void TMapMetrics::CalcCover() {
    cover = ProjRect{};
    bool any = false;
    auto take = [&](const ProjPoint& p) {
        // The first point must replace the cover, because the default rectangle holds -1 and is
        // not empty: a single point (5,7) would otherwise give -1,-1,5,7. Without any points the
        // cover stays at -1.
        if (!any) {
            cover = {p.x, p.y, p.x, p.y};
            any = true;
            return;
        }
        cover.xmin = std::min(cover.xmin, p.x);
        cover.ymin = std::min(cover.ymin, p.y);
        cover.xmax = std::max(cover.xmax, p.x);
        cover.ymax = std::max(cover.ymax, p.y);
    };
    // For the other kinds the single point keeps its default (0,0) and would stretch the cover to
    // the origin.
    if (kind == 1) take(point);
    for (const ProjPoint& p : points) take(p);
    for (const TMap3DPoint& p : points3d) take(p.point);
}

// A projected point takes 8 bytes. A null buffer gets capacity 0, so the first Append reports
// overflow instead of writing. The upper limit keeps the capacity, and the count plus one, within
// an int.
CGeoClipper::CGeoClipper(ProjPoint* buffer, std::size_t bytes, std::uint32_t options, std::uint32_t tolerance)
    : options_(options),
      capacity_(buffer ? static_cast<int>(std::min<std::size_t>(bytes / 8, 0x7FFFFFF0)) : 0),
      buffer_(buffer),
      tolerance_(tolerance) {}

// Walks the geometry as the clip does, so an edge used by two rings is counted twice. One edge
// with both ends and 3 interior points has n = 5 + 2 = 7, which gives 112 bytes or room for 14
// points; n = 600 gives 7200 bytes or 900 points.
std::size_t CGeoClipper::ScratchSize(CMetrics& geometry) {
    std::int32_t kind = 0;
    if (FAILED(geometry.GetKind(&kind))) return 0;
    if (kind == 1) return 8;
    if (kind != 2 && kind != 3) return 0;
    std::uint64_t edges = 0, points = 0;
    auto countEdge = [&](CEdge* edge) {
        std::uint32_t interior = 0;
        edge->GetInteriorPointCount(&interior);
        GeoPoint first, last;
        const bool hasFirst = edge->GetFirstPoint(&first) == S_OK;
        const bool hasLast = edge->GetLastPoint(&last) == S_OK;
        ++edges;
        points += interior + (hasFirst ? 1 : 0) + (hasLast ? 1 : 0);
    };
    if (kind == 2) {
        CEdge* edge = nullptr;
        for (HRESULT hr = geometry.GetFirstEdge(&edge); hr == S_OK; hr = geometry.GetNextEdge(&edge)) countEdge(edge);
    } else {
        CFace* face = nullptr;
        for (HRESULT hf = geometry.GetFirstFace(&face); hf == S_OK; hf = geometry.GetNextFace(&face)) {
            CRing* ring = nullptr;
            for (HRESULT hr = face->GetFirstRing(&ring); hr == S_OK; hr = face->GetNextRing(&ring)) {
                CEdge* edge = nullptr;
                for (HRESULT he = ring->GetFirstEdge(&edge); he == S_OK; he = ring->GetNextEdge(&edge)) countEdge(edge);
            }
        }
    }
    const std::uint64_t n = points + 2 * edges;
    return static_cast<std::size_t>(n < 512 ? 16 * n : 12 * n);
}

// Each round moves one outside end onto a border and classifies it again. With a clip rectangle of
// 0 to 10 on both axes, (-4,2)-(12,10) first becomes (0,4)-(12,10), then (0,4)-(10,9). When the
// result is false the coordinates may already have been changed, so pass copies if the originals
// are still needed.
bool CGeoClipper::ClipSegment(std::int32_t& x1, std::int32_t& y1, std::int32_t& x2, std::int32_t& y2) const {
    auto code = [&](std::int32_t x, std::int32_t y) {
        int c = 0;
        if (x < clip_.xmin)
            c |= 1;
        else if (x > clip_.xmax)
            c |= 2;
        if (y < clip_.ymin)
            c |= 8;
        else if (y > clip_.ymax)
            c |= 4;
        return c;
    };
    int c1 = code(x1, y1), c2 = code(x2, y2);
    // An end needs at most a move in x and one in y; the fixed limit ends the loop whatever
    // rounding does to the moved points.
    for (int round = 0; round < 8; ++round) {
        if ((c1 | c2) == 0) return true;
        // Both ends lie beyond the same border, so no part of the segment can reach the rectangle.
        if (c1 & c2) return false;
        const bool moveFirst = c1 != 0;
        const int c = moveFirst ? c1 : c2;
        const ProjPoint a{x1, y1}, b{x2, y2};
        ProjPoint moved;
        if (c & 1)
            moved = {clip_.xmin, YAtX(a, b, clip_.xmin)};
        else if (c & 2)
            moved = {clip_.xmax, YAtX(a, b, clip_.xmax)};
        else if (c & 8)
            moved = {XAtY(a, b, clip_.ymin), clip_.ymin};
        else
            moved = {XAtY(a, b, clip_.ymax), clip_.ymax};
        if (moveFirst) {
            x1 = moved.x;
            y1 = moved.y;
            c1 = code(x1, y1);
        } else {
            x2 = moved.x;
            y2 = moved.y;
            c2 = code(x2, y2);
        }
    }
    return (c1 | c2) == 0;
}

// Keeps a point only if it is further than the tolerance from the last kept one, not from its
// direct neighbour, so many small steps still add up. With tolerance 2, (0,0) (1,1) (2,1) (9,9)
// loses only (1,1), whose distance is exactly 2. Tolerance 0 removes just the repeats. Writing in
// place works because the write position never passes the read position.
std::uint32_t CGeoClipper::SimplifyPoints(ProjPoint* points, std::uint32_t count, std::uint32_t tolerance) {
    if (count <= 2) return count;
    std::uint32_t kept = 1;
    for (std::uint32_t i = 1; i + 1 < count; ++i) {
        const ProjPoint& last = points[kept - 1];
        const std::uint64_t d = static_cast<std::uint64_t>(std::llabs(static_cast<long long>(points[i].x) - last.x)) +
                                static_cast<std::uint64_t>(std::llabs(static_cast<long long>(points[i].y) - last.y));
        if (d > tolerance) points[kept++] = points[i];
    }
    points[kept++] = points[count - 1];  // the last point is always kept
    return kept;
}

// One slot stays free, so a capacity of 14 takes 13 points. The overflow flag sticks until the
// next Clip, which lets the loops above test it late without a further write happening.
bool CGeoClipper::Append(const ProjPoint& p) {
    if (overflow_ || count_ + 1 >= capacity_) {
        overflow_ = true;
        return false;
    }
    buffer_[count_++] = p;
    return true;
}

// The stages must forget the previous ring, or its last point would be joined to the first point
// of the next one. Points before start stay in the buffer untouched.
void CGeoClipper::BeginRing(int start) {
    for (Stage& s : stages_) s = Stage();
    count_ = start;
    ringStart_ = start;
}

// start is the number of points kept from earlier rectangles. If the projection fails, the callers
// return start unchanged and the rectangle adds nothing.
bool CGeoClipper::SetUpRect(IGeoProjection& projection, const GeoRect& rect, int start) {
    ProjRect r;
    if (FAILED(projection.RectToProjected(rect, &r))) return false;
    clip_ = r;
    BeginRing(start);
    return true;
}

// Stages 0 to 3 test the lower, right, upper and left border in turn, and stage 4 writes to the
// buffer. Each stage passes on only what is inside its own border, so a point written has passed
// all four.
void CGeoClipper::Feed(int stage, const ProjPoint& p) {
    if (stage == 4) {
        // Neighbouring edges share an end point, which arrives twice; the second copy is dropped
        // here. The comparison stops at the ring start so that a ring may begin on the point where
        // the last one ended.
        if (count_ > ringStart_ && buffer_[count_ - 1] == p) return;
        Append(p);
        return;
    }
    Stage& s = stages_[stage];
    auto outside = [&](const ProjPoint& q) {
        switch (stage) {
            case 0:
                return q.y < clip_.ymin;
            case 1:
                return q.x > clip_.xmax;
            case 2:
                return q.y > clip_.ymax;
            default:
                return q.x < clip_.xmin;
        }
    };
    if (s.first) {
        s.first = false;
        s.firstPoint = p;
    } else if (outside(s.previous) != outside(p)) {
        ProjPoint cross;
        switch (stage) {
            case 0:
                cross = {XAtY(s.previous, p, clip_.ymin), clip_.ymin};
                break;
            case 1:
                cross = {clip_.xmax, YAtX(s.previous, p, clip_.xmax)};
                break;
            case 2:
                cross = {XAtY(s.previous, p, clip_.ymax), clip_.ymax};
                break;
            default:
                cross = {clip_.xmin, YAtX(s.previous, p, clip_.xmin)};
                break;
        }
        Feed(stage + 1, cross);
    }
    // An outside point is remembered too, since the next crossing is computed from where the line
    // really came from.
    s.previous = p;
    if (!outside(p)) Feed(stage + 1, p);
}

// Handles the side from the last point this stage saw back to its first one. A stage that received
// nothing has no such side, but the later stages are still closed.
void CGeoClipper::CloseStage(int stage) {
    if (stage == 4) return;
    Stage& s = stages_[stage];
    if (!s.first) {
        // The closing edge: its crossing goes on, the first point itself does not.
        const ProjPoint first = s.firstPoint;
        const bool prevOut = [&] {
            switch (stage) {
                case 0:
                    return s.previous.y < clip_.ymin;
                case 1:
                    return s.previous.x > clip_.xmax;
                case 2:
                    return s.previous.y > clip_.ymax;
                default:
                    return s.previous.x < clip_.xmin;
            }
        }();
        const bool firstOut = [&] {
            switch (stage) {
                case 0:
                    return first.y < clip_.ymin;
                case 1:
                    return first.x > clip_.xmax;
                case 2:
                    return first.y > clip_.ymax;
                default:
                    return first.x < clip_.xmin;
            }
        }();
        if (prevOut != firstOut) {
            ProjPoint cross;
            switch (stage) {
                case 0:
                    cross = {XAtY(s.previous, first, clip_.ymin), clip_.ymin};
                    break;
                case 1:
                    cross = {clip_.xmax, YAtX(s.previous, first, clip_.xmax)};
                    break;
                case 2:
                    cross = {XAtY(s.previous, first, clip_.ymax), clip_.ymax};
                    break;
                default:
                    cross = {clip_.xmin, YAtX(s.previous, first, clip_.xmin)};
                    break;
            }
            Feed(stage + 1, cross);
        }
    }
    s.closing = true;
    // The next stage may close only now, because the crossing just fed is still part of its input.
    CloseStage(stage + 1);
}

void CGeoClipper::CloseRing() {
    // All ring points enter through stage 0, so if it saw none there is nothing to close further
    // on.
    if (!stages_[0].first) CloseStage(0);
}

std::vector<CGeoClipper::Part> CGeoClipper::PartsOf(IGeoProjection& projection, const GeoRect& bounds) const {
    ProjRect box;
    std::vector<Part> parts;
    if (FAILED(projection.RectToProjected(bounds, &box))) return parts;
    // A wrapped box from x = 2000 to x = -2000 becomes 2000 to kSplitMax and kSplitMin to -2000.
    // Each half is then tested against the clip rectangle, so one or both may drop out.
    if (box.xmax < box.xmin) {
        parts.push_back({{box.xmin, box.ymin, kSplitMax, box.ymax}, 1});
        parts.push_back({{kSplitMin, box.ymin, box.xmax, box.ymax}, 2});
    } else {
        parts.push_back({box, 0});
    }
    std::vector<Part> kept;
    for (const Part& p : parts)
        if (BoxesOverlap(p.box, clip_)) kept.push_back(p);
    return kept;
}

// With endsOnly just the first and last points are delivered, unthinned. Returns 0 when the edge
// has no first point, and the callers then skip it. The result is valid until the next call, as
// gather_ is shared.
std::uint32_t CGeoClipper::Gather(IGeoProjection& projection, CEdge& edge, const Part& part, bool endsOnly) {
    std::uint32_t interior = 0;
    if (!endsOnly) edge.GetInteriorPointCount(&interior);
    std::vector<GeoPoint> geo;
    geo.reserve(interior + 2);
    GeoPoint p;
    if (edge.GetFirstPoint(&p) != S_OK) return 0;
    geo.push_back(p);
    const GeoPoint* inner = nullptr;
    if (interior && edge.GetInteriorPoints(&inner) == S_OK && inner) geo.insert(geo.end(), inner, inner + interior);
    if (edge.GetLastPoint(&p) == S_OK) geo.push_back(p);
    std::uint32_t n = static_cast<std::uint32_t>(geo.size());
    // The gathering buffer grows in steps of 256 points.
    const std::size_t wanted = (static_cast<std::size_t>(n) + 256) / 256 * 256;
    // For 100 points this gives 256 entries and for 256 points 512. The buffer never shrinks, so
    // entries from n onward may be left over from an earlier edge.
    if (gather_.size() < wanted) gather_.resize(wanted);
    projection.PointsToProjected(geo.data(), gather_.data(), n);
    if (!edge.IsForward()) std::reverse(gather_.begin(), gather_.begin() + n);
    if (!endsOnly && !(options_ & 0x10)) n = SimplifyPoints(gather_.data(), n, tolerance_);
    // Points on the far side of the meridian are pushed past the open end of this half. In the
    // half starting at x = 2000, a point at x = -2100 moves to kFixMax, so the line runs off to
    // the right rather than sweeping back across the whole plane. The other half mirrors this.
    if (part.side == 1) {
        for (std::uint32_t i = 0; i < n; ++i)
            if (gather_[i].x < part.box.xmin) gather_[i].x = kFixMax;
    } else if (part.side == 2) {
        for (std::uint32_t i = 0; i < n; ++i)
            if (gather_[i].x > part.box.xmax) gather_[i].x = kFixMin;
    }
    return n;
}

namespace {
// The edge's bit tests answer true for a clear bit, hence the negations.
std::uint32_t EdgeFlags(CEdge& edge) {
    std::uint32_t flags = 0;
    if (!edge.IsForward()) flags |= kChainBackward;
    if (!edge.IsBit2Clear()) flags |= kChainOutside;
    if (!edge.IsBit3Clear()) flags |= kChainBit3;
    return flags;
}
// A null edge marks points added by the clip; such a chain keeps the default id and zero extra
// bytes. Extra bytes are zeroed as well when the edge does not deliver them, so a partial result
// is not kept.
CGeoClipper::ChainInfo MakeChain(CEdge* edge, std::int32_t count, std::uint32_t flags) {
    CGeoClipper::ChainInfo c;
    c.pointCount = count;
    c.flags = flags;
    if (edge) {
        edge->GetId(&c.id);
        if (edge->GetExtra(c.extra, 8) != S_OK) std::memset(c.extra, 0, 8);
    }
    return c;
}
}  // namespace

// Every visible piece of an edge becomes one link with exactly one chain of the same length. An
// edge that leaves the rectangle and returns therefore yields several pieces with the same id.
int CGeoClipper::ClipLines(IGeoProjection& projection, const GeoRect& rect, CMetrics& geometry, int start) {
    if (!SetUpRect(projection, rect, start)) return start;
    CEdge* edge = nullptr;
    for (HRESULT hr = geometry.GetFirstEdge(&edge); hr == S_OK && !overflow_; hr = geometry.GetNextEdge(&edge)) {
        GeoRect bounds;
        if (edge->GetBounds(&bounds) != S_OK || !RectsOverlap(bounds, rect)) continue;
        const std::vector<Part> parts = PartsOf(projection, bounds);
        const std::uint32_t flags = EdgeFlags(*edge);
        for (const Part& part : parts) {
            const std::uint32_t n = Gather(projection, *edge, part, false);
            if (n == 0) continue;
            const int pieceStart = count_;
            auto finishPiece = [&](int begin) {
                const int k = count_ - begin;
                if (k <= 0 || overflow_) return;
                links_.push_back(k);
                chains_.push_back(MakeChain(edge, k, flags));
            };
            // An unsplit edge wholly inside needs no cutting and is copied as it is. Split edges
            // cannot take this path, because Gather may have moved some of their points.
            if (part.side == 0 && RectInside(bounds, rect)) {
                for (std::uint32_t i = 0; i < n && !overflow_; ++i) Append(gather_[i]);
                finishPiece(pieceStart);
                continue;
            }
            int begin = count_;
            for (std::uint32_t i = 1; i < n && !overflow_; ++i) {
                std::int32_t x1 = gather_[i - 1].x, y1 = gather_[i - 1].y, x2 = gather_[i].x, y2 = gather_[i].y;
                if (!ClipSegment(x1, y1, x2, y2)) continue;
                // Only the start of a visible segment is stored, since its end is the start of the
                // next one. The end is added when the line leaves the rectangle or stops. With a
                // clip of 0 to 10, (-5,5) (5,5) (8,5) (15,5) gives one piece of four points: (0,5)
                // (5,5) (8,5) (10,5).
                Append({x1, y1});
                const bool leaves = x2 != gather_[i].x || y2 != gather_[i].y;
                if (i + 1 == n || leaves) {
                    Append({x2, y2});
                    finishPiece(begin);
                    begin = count_;
                }
            }
        }
    }
    return count_;
}

// Each ring of each part becomes one link, and every point written for it must be counted in
// exactly one chain, or FillMetricsFromChains rejects the whole result.
int CGeoClipper::ClipAreas(IGeoProjection& projection, const GeoRect& rect, CMetrics& geometry, int start) {
    if (!SetUpRect(projection, rect, start)) return start;
    CFace* face = nullptr;
    for (HRESULT hf = geometry.GetFirstFace(&face); hf == S_OK && !overflow_; hf = geometry.GetNextFace(&face)) {
        GeoRect faceBounds;
        const HRESULT hb = face->GetBounds(&faceBounds);
        if (hb == S_FALSE || (hb == S_OK && faceBounds.north < faceBounds.south)) {
            // A face without bounds covers the whole rectangle.
            const ProjPoint corners[5] = {{clip_.xmin, clip_.ymin},
                                          {clip_.xmin, clip_.ymax},
                                          {clip_.xmax, clip_.ymax},
                                          {clip_.xmax, clip_.ymin},
                                          {clip_.xmin, clip_.ymin}};
            const int ringBegin = count_;
            for (const ProjPoint& p : corners) Append(p);
            if (overflow_) break;
            // 0x1C combines kChainOutside, kChainBit3 and kChainStartsRing. The ring is already
            // closed by its fifth corner and bypasses the stages.
            chains_.push_back(MakeChain(nullptr, 5, 0x1C));
            links_.push_back(count_ - ringBegin);
            BeginRing(count_);
            continue;
        }
        if (FAILED(hb) || !RectsOverlap(faceBounds, rect)) continue;
        for (const Part& part : PartsOf(projection, faceBounds)) {
            CRing* ring = nullptr;
            for (HRESULT hr = face->GetFirstRing(&ring); hr == S_OK && !overflow_; hr = face->GetNextRing(&ring)) {
                BeginRing(count_);
                const std::uint32_t ringFlag = ring->IsFirstEdgeBit1Clear() ? 0 : kChainRingBit1;
                CEdge* edge = nullptr;
                for (HRESULT he = ring->GetFirstEdge(&edge); he == S_OK && !overflow_; he = ring->GetNextEdge(&edge)) {
                    GeoRect bounds;
                    if (edge->GetBounds(&bounds) != S_OK) continue;
                    // An edge that misses the rectangle still feeds its two ends. If edges B-C and
                    // C-D both miss it, dropping them would join B directly to D and lose the
                    // corner C, which can change the area covered.
                    const bool meets = RectsOverlap(bounds, rect);
                    const bool inside = part.side == 0 && meets && RectInside(bounds, rect);
                    const int before = count_;
                    const std::uint32_t n = Gather(projection, *edge, part, !meets);
                    if (n == 0) continue;
                    if (inside && n > 2) {
                        Feed(0, gather_[0]);
                        // Interior points of an inside edge go straight to the buffer; the
                        // stages see the first and the last point only.
                        for (std::uint32_t i = 1; i + 1 < n && !overflow_; ++i) Append(gather_[i]);
                        Feed(0, gather_[n - 1]);
                    } else {
                        for (std::uint32_t i = 0; i < n && !overflow_; ++i) Feed(0, gather_[i]);
                    }
                    if (overflow_) break;
                    // The chain gets only the points this edge added. A square of four two-point
                    // edges inside the rectangle gives chains of 2, 1, 1 and 1, because each
                    // shared corner belongs to the edge before.
                    if (count_ > before) {
                        std::uint32_t flags = EdgeFlags(*edge) | ringFlag;
                        if (!meets) flags |= kChainOutside;
                        if (before == ringStart_) flags |= kChainStartsRing;
                        chains_.push_back(MakeChain(edge, count_ - before, flags));
                    }
                }
                if (overflow_) break;
                const int beforeClose = count_;
                CloseRing();
                if (overflow_) break;
                if (count_ > beforeClose)
                    chains_.push_back(MakeChain(nullptr, count_ - beforeClose, kChainOutside | ringFlag));
                const int ringCount = count_ - ringStart_;
                // A ring has to end on its starting point. If the stages did not bring it back
                // there, the first point is repeated as a chain of its own; a ring of a single
                // point is doubled the same way.
                if (ringCount > 0 && (ringCount < 2 || !(buffer_[count_ - 1] == buffer_[ringStart_]))) {
                    const int begin = ringStart_;
                    if (!Append(buffer_[begin])) break;
                    chains_.push_back(MakeChain(nullptr, 1, kChainOutside | ringFlag));
                }
                if (count_ > ringStart_) links_.push_back(count_ - ringStart_);
                BeginRing(count_);
            }
        }
    }
    return count_;
}

// Links and chains are matched purely by order: links 5 and 3 with chains 2, 1, 1, 1, 3 give a
// first poly of four chains and a second of one. The sums use a wider type so they cannot wrap
// before the comparison.
HRESULT CGeoClipper::FillMetricsFromChains(TMapMetrics* metrics, const ProjPoint* buffer, std::int32_t total,
                                           const std::vector<std::int32_t>& links,
                                           const std::vector<ChainInfo>& chains) {
    long long linkSum = 0, chainSum = 0;
    for (std::int32_t k : links) linkSum += k;
    for (const ChainInfo& c : chains) chainSum += c.pointCount;
    // Never copy more points than were kept.
    if (linkSum != total || chainSum != total || total < 0) return E_FAIL;
    metrics->polys.clear();
    metrics->points.assign(buffer, buffer + total);
    std::size_t chain = 0;
    for (std::int32_t k : links) {
        TMapPoly poly;
        poly.pointCount = k;
        std::int32_t covered = 0;
        while (covered < k && chain < chains.size()) {
            const ChainInfo& c = chains[chain++];
            if (c.pointCount == 0) continue;
            TMapChain out;
            out.pointCount = c.pointCount;
            out.flags = c.flags;
            out.id = c.id;
            std::memcpy(out.extra, c.extra, 8);
            poly.chains.push_back(out);
            covered += c.pointCount;
        }
        metrics->polys.push_back(std::move(poly));
    }
    metrics->CalcCover();
    return S_OK;
}

HRESULT CGeoClipper::Clip(IGeoProjection& projection, const geodesy::GeoCover& cover, CMetrics& geometry,
                          TMapMetrics* out) {
    if (!out) return E_POINTER;
    out->Clear();
    std::int32_t kind = 0;
    if (FAILED(geometry.GetKind(&kind))) return E_FAIL;
    out->kind = kind;
    // Leftovers of an earlier clip, above all a set overflow flag, would spoil this one.
    links_.clear();
    chains_.clear();
    overflow_ = false;
    count_ = ringStart_ = 0;
    std::vector<GeoRect> rects;
    for (const geodesy::GeoRect& r : cover.rects) rects.push_back(FromGeodesy(r));

    // Points and soundings are only tested against the rectangles, so they need neither cutting
    // nor the scratch buffer. A node without a position counts as not visible.
    if (kind == 1) {
        CNode* node = nullptr;
        GeoPoint position;
        if (geometry.GetNode(&node) != S_OK || !node || node->GetPosition(&position) != S_OK) return S_FALSE;
        const bool inside =
            std::any_of(rects.begin(), rects.end(), [&](const GeoRect& r) { return PointInRect(position, r); });
        if (!inside) return S_FALSE;
        const HRESULT hr = projection.PointsToProjected(&position, &out->point, 1);
        if (FAILED(hr)) return hr;
        node->GetExtra(out->extra, 8);
        out->CalcCover();
        return S_OK;
    }
    if (kind == 6) {
        std::uint32_t n = 0;
        HRESULT hr = geometry.Get3DPointCount(&n);
        if (FAILED(hr)) return hr;
        GeoPoint p;
        std::uint8_t extra[8];
        for (hr = geometry.GetFirst3DPoint(&p, extra); hr == S_OK && out->points3d.size() < n;
             hr = geometry.GetNext3DPoint(&p, extra)) {
            if (!std::any_of(rects.begin(), rects.end(), [&](const GeoRect& r) { return PointInRect(p, r); })) continue;
            TMap3DPoint q;
            projection.PointsToProjected(&p, &q.point, 1);
            std::memcpy(q.extra, extra, 8);
            out->points3d.push_back(q);
        }
        if (out->points3d.empty()) return S_FALSE;
        out->CalcCover();
        return S_OK;
    }
    if (kind != 2 && kind != 3) return E_UNEXPECTED;
    if (rects.empty()) return S_FALSE;

    // Several rectangles are clipped one by one into one container.
    int kept = 0;
    // Each pass continues behind the points of the previous one. An object that reaches into two
    // rectangles contributes separate polys for each.
    for (const GeoRect& r : rects) {
        kept = kind == 2 ? ClipLines(projection, r, geometry, kept) : ClipAreas(projection, r, geometry, kept);
        if (overflow_) break;
    }
    HRESULT result;
    // Overflow is checked first because the recorded counts may then be incomplete; the container
    // keeps only its kind.
    if (overflow_)
        result = E_OUTOFMEMORY;
    else if (kept == 0)
        result = S_FALSE;
    else
        result = FillMetricsFromChains(out, buffer_, kept, links_, chains_);
    links_.clear();
    chains_.clear();
    return result;
}

// Uses the given clipper with that clipper's own options, so option matters only when a temporary
// one is built here. Kind 0 succeeds with an empty container.
HRESULT CMetricsEntry::Clip(IGeoProjection& projection, const geodesy::GeoCover& cover, TMapMetrics* target,
                            std::uint32_t option, CGeoClipper* clipper) {
    if (!target) return E_POINTER;
    target->Clear();
    target->kind = kind;
    if (kind == 0) return 0;
    if (clipper) return clipper->Clip(projection, cover, *this, target);
    const std::size_t size = CGeoClipper::ScratchSize(*this);
    if (size == 0) return E_UNEXPECTED;
    std::vector<ProjPoint> scratch;
    try {
        // The extra element covers sizes that are not a multiple of 8: 6156 bytes make 769 whole
        // points and a half. The clipper itself counts only the 769.
        scratch.resize(size / 8 + 1);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    CGeoClipper own(scratch.data(), size, option, 0);
    return own.Clip(projection, cover, *this, target);
}

}  // namespace IntGeoObject
