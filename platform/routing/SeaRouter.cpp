/*
 * Finds a way for a ship between two positions by searching a grid laid over the charts and then
 * straightening the result. SetCharts turns chart objects into features in degrees; Compute
 * projects those near the leg to metres, drops what the ship's options allow, marks blocked cells
 * and runs A* over the free ones. Where charts overlap, the most detailed one decides cell by
 * cell. Shapes that no finer chart overlaps are also checked exactly against the straightened
 * legs, while the others count through the grid alone. If the first search rectangle holds no way,
 * a wider one is tried.
 */
#include "platform/routing/SeaRouter.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>
#include <tuple>

#include "platform/chartengine/Presentation.h"
#include "platform/chartengine/WorldChart.h"

namespace routing {

namespace {

constexpr double kMetresPerDegree = 111195.08;  // mean earth radius 6371008.8 m
// The grid keeps more distance from dangers (5 % extra) than the exact check asks for (2 % extra),
// so that a line through free cells is not refused for rounding. Keep the grid value the larger
// one.
constexpr double kExactClearance = kDangerClearance * 1.02;
constexpr double kGridClearance = kDangerClearance * 1.05;

enum class Kind : std::uint8_t { Land, Depth, River, Danger };

// Grid cell bits.
constexpr std::uint8_t kBlocked = 1;
// Shallow cells stay passable and only cost more in the search.
constexpr std::uint8_t kShallow = 2;
// Only the inshore band reads this bit; what stops the ship is kBlocked.
constexpr std::uint8_t kLand = 4;
// Bits of the shapes of one rank while they are rasterised, before the coverage decides
// whether they count in a cell.
constexpr std::uint8_t kRankBlocked = 8;
constexpr std::uint8_t kRankShallow = 16;
constexpr std::uint8_t kRankLand = 32;
// These bits are scratch: they must be zero again before the next rank is drawn.
constexpr std::uint8_t kRankBits = kRankBlocked | kRankShallow | kRankLand;

// Ranks of the datasets' detail: the base shorelines lowest, then the scale bands
// (1 overview .. 6 berthing), then what holds everywhere (the navigator's restrictions
// and closed passages, the scale-independent dataset).
constexpr int kBaseRank = 0;
// Must fit a byte, as the best rank of each cell is stored in one.
constexpr int kTopRank = 255;

struct XY {
    double x = 0.0;
    double y = 0.0;
};

// A flat local projection around a reference position (metres east and north).
struct Frame {
    // The longitude scale shrinks with the cosine of the reference latitude: at 60 degrees one
    // degree is about 55,598 m wide instead of 111,195 m. Distances are therefore truest near that
    // latitude.
    double lat0 = 0.0;
    double lon0 = 0.0;
    double kx = kMetresPerDegree;
    double ky = kMetresPerDegree;

    Frame(double refLat, double refLon) : lat0(refLat), lon0(refLon) {
        // The floor of 0.01 keeps kx away from zero near the poles, where Unproject would divide
        // by it.
        kx = kMetresPerDegree * std::max(0.01, std::cos(geodesy::DegreesToRadians(refLat)));
    }
    XY Project(const LatLon& p) const { return {geodesy::NormalizeLon(p.lon - lon0) * kx, (p.lat - lat0) * ky}; }
    LatLon Unproject(const XY& p) const { return {lat0 + p.y / ky, geodesy::NormalizeLon(lon0 + p.x / kx)}; }
};

double Dist(const XY& a, const XY& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Projects p on the line and clamps the foot to the segment. For a = (0,0), b = (10,0), p =
// (13,4), t is 1.3, clamped to 1, and the distance is 5. When a and b are the same point, t is 0
// and the distance to that point results.
double SegmentPointDistance(const XY& a, const XY& b, const XY& p) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return Dist(p, {a.x + t * dx, a.y + t * dy});
}

// Positive when b lies to the left of the direction from o to a, negative to the right, zero on
// the line.
double Cross(const XY& o, const XY& a, const XY& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Tests only the box around the segment, so it holds only for a point already known to lie on its
// line.
bool OnSegment(const XY& a, const XY& b, const XY& p) {
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
}

// True when the closed segments meet (touching counts).
bool SegmentsMeet(const XY& a, const XY& b, const XY& c, const XY& d) {
    const double d1 = Cross(c, d, a), d2 = Cross(c, d, b), d3 = Cross(a, b, c), d4 = Cross(a, b, d);
    // A true crossing: each segment has its ends strictly on both sides of the other. The tests
    // after it catch touching ends and segments on one line.
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    if (d1 == 0 && OnSegment(c, d, a)) return true;
    if (d2 == 0 && OnSegment(c, d, b)) return true;
    if (d3 == 0 && OnSegment(a, b, c)) return true;
    if (d4 == 0 && OnSegment(a, b, d)) return true;
    return false;
}

// Segments that do not meet are closest at an end of one of them, so four point distances are
// enough.
double SegmentSegmentDistance(const XY& a, const XY& b, const XY& c, const XY& d) {
    if (SegmentsMeet(a, b, c, d)) return 0.0;
    return std::min({SegmentPointDistance(a, b, c), SegmentPointDistance(a, b, d), SegmentPointDistance(c, d, a),
                     SegmentPointDistance(c, d, b)});
}

// Even-odd point in rings.
bool InsideRings(const std::vector<std::vector<XY>>& rings, const XY& p) {
    bool inside = false;
    for (const auto& ring : rings) {
        const std::size_t n = ring.size();
        // One flag runs through all rings, so a point in a hole is flipped twice and counts as
        // outside.
        for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
            const XY& a = ring[i];
            const XY& b = ring[j];
            // Comparing with > on both ends counts a vertex at the height of p for one of its two
            // edges only, and skips horizontal edges, so the division never has a zero divisor.
            if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
        }
    }
    return inside;
}

// How a projected feature blocks a leg.
enum class Block : std::uint8_t { Area, Line, Clearance };

// One obstacle in projected metres. The bounds have to be computed after the parts are filled,
// since Intersects uses them to leave out shapes.
struct Shape {
    Block block = Block::Area;
    int rank = kTopRank;
    // Checked exactly: no chart of more detail covers any part of it. A shape that such
    // a chart covers somewhere counts only in the grid cells where it is the most
    // detailed, so it is left to the grid there.
    bool exact = true;
    bool shallowOnly = false;  // not blocking; only marks cells shallow (deep water preferred)
    bool area = true;          // rings (else lines or points)
    bool land = false;         // a land area (the inshore band is measured from it)
    std::vector<std::vector<XY>> parts;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;

    void ComputeBounds() {
        // A shape without points keeps min above max and so meets no rectangle.
        minX = minY = std::numeric_limits<double>::max();
        maxX = maxY = std::numeric_limits<double>::lowest();
        for (const auto& part : parts)
            for (const XY& p : part) {
                minX = std::min(minX, p.x);
                minY = std::min(minY, p.y);
                maxX = std::max(maxX, p.x);
                maxY = std::max(maxY, p.y);
            }
    }
};

std::vector<std::vector<XY>> ProjectParts(const Frame& f, const std::vector<std::vector<LatLon>>& parts) {
    std::vector<std::vector<XY>> out;
    out.reserve(parts.size());
    for (const auto& part : parts) {
        std::vector<XY> p;
        p.reserve(part.size());
        for (const LatLon& q : part) p.push_back(f.Project(q));
        out.push_back(std::move(p));
    }
    return out;
}

// The grid over the search rectangle: cell (c, r) spans [ox + c*cell, ox + (c+1)*cell).
struct Grid {
    // The bits lie row by row: with w = 4, cell (1, 2) has index 9, and 9 % 4 and 9 / 4 give the
    // column and row back.
    double ox = 0.0, oy = 0.0, cell = 1.0;
    int w = 0, h = 0;
    std::vector<std::uint8_t> bits;

    std::size_t Index(int c, int r) const { return static_cast<std::size_t>(r) * w + c; }
    XY Centre(int c, int r) const { return {ox + (c + 0.5) * cell, oy + (r + 0.5) * cell}; }
    XY Centre(std::size_t i) const { return Centre(static_cast<int>(i % w), static_cast<int>(i / w)); }
    double GX(double x) const { return (x - ox) / cell; }
    double GY(double y) const { return (y - oy) / cell; }
    // *c and *r are written even when the point lies outside. floor is needed because a plain cast
    // would turn -0.5 into column 0.
    bool CellOf(const XY& p, int* c, int* r) const {
        *c = static_cast<int>(std::floor(GX(p.x)));
        *r = static_cast<int>(std::floor(GY(p.y)));
        return *c >= 0 && *r >= 0 && *c < w && *r < h;
    }

    // Visits every cell the segment touches (grid units); stops when visit returns false.
    template <typename Visit>
    bool Supercover(XY a, XY b, Visit&& visit) const {
        // Goes column by column: the segment is cut to each column, and the rows between its
        // heights at both sides are visited. From (0.5, 0.5) to (2.5, 1.5) the slope is 0.5, so
        // column 0 gives row 0, column 1 (0.75 to 1.25) rows 0 and 1, column 2 row 1. Cells
        // outside the grid are left out without stopping the walk.
        const double x0 = GX(a.x), y0 = GY(a.y), x1 = GX(b.x), y1 = GY(b.y);
        const auto column = [&](int c, double ya, double yb) {
            if (c < 0 || c >= w) return true;
            int r0 = static_cast<int>(std::floor(std::min(ya, yb)));
            int r1 = static_cast<int>(std::floor(std::max(ya, yb)));
            r0 = std::max(r0, 0);
            r1 = std::min(r1, h - 1);
            for (int r = r0; r <= r1; ++r)
                if (!visit(c, r)) return false;
            return true;
        };
        // A vertical segment or a single point stays in one column, and the slope would divide by
        // zero.
        if (std::fabs(x1 - x0) < 1e-12) return column(static_cast<int>(std::floor(x0)), y0, y1);
        const double minx = std::min(x0, x1), maxx = std::max(x0, x1);
        const double slope = (y1 - y0) / (x1 - x0);
        const int c0 = std::max(static_cast<int>(std::floor(minx)), 0);
        const int c1 = std::min(static_cast<int>(std::floor(maxx)), w - 1);
        for (int c = c0; c <= c1; ++c) {
            const double xa = std::max(minx, static_cast<double>(c)), xb = std::min(maxx, static_cast<double>(c + 1));
            if (!column(c, y0 + (xa - x0) * slope, y0 + (xb - x0) * slope)) return false;
        }
        return true;
    }

    // Marks the cells an outline passes through, because Fill looks at centres only and would lose
    // an islet or a narrow spit that covers no centre. A part of one point marks its own cell.
    void MarkEdges(const std::vector<std::vector<XY>>& parts, std::uint8_t bit, bool closed) {
        for (const auto& part : parts) {
            if (part.size() == 1) {
                int c, r;
                if (CellOf(part[0], &c, &r)) bits[Index(c, r)] |= bit;
            }
            for (std::size_t i = 0; i + 1 < part.size(); ++i)
                Supercover(part[i], part[i + 1], [&](int c, int r) {
                    bits[Index(c, r)] |= bit;
                    return true;
                });
            if (closed && part.size() > 2)
                Supercover(part.back(), part.front(), [&](int c, int r) {
                    bits[Index(c, r)] |= bit;
                    return true;
                });
        }
    }

    // Even-odd fill of the cells whose centres lie inside the rings.
    void Fill(const std::vector<std::vector<XY>>& rings, std::uint8_t bit) {
        double minY = std::numeric_limits<double>::max(), maxY = std::numeric_limits<double>::lowest();
        for (const auto& ring : rings)
            for (const XY& p : ring) {
                minY = std::min(minY, GY(p.y));
                maxY = std::max(maxY, GY(p.y));
            }
        // A row belongs to the rings when its centre r + 0.5 lies from minY up to but not
        // including maxY. For 1.2 to 3.5 that gives rows 1 and 2; the centre 3.5 is left out. The
        // same half-open rule per edge counts a shared vertex once, so each row gets an even
        // number of crossings.
        const int r0 = std::max(0, static_cast<int>(std::ceil(minY - 0.5)));
        const int r1 = std::min(h - 1, static_cast<int>(std::ceil(maxY - 0.5)) - 1);
        if (r0 > r1) return;
        std::vector<std::vector<double>> rows(static_cast<std::size_t>(r1 - r0 + 1));
        for (const auto& ring : rings) {
            const std::size_t n = ring.size();
            if (n < 3) continue;
            for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
                const double ya = GY(ring[j].y), yb = GY(ring[i].y);
                const double xa = GX(ring[j].x), xb = GX(ring[i].x);
                if (ya == yb) continue;
                const double lo = std::min(ya, yb), hi = std::max(ya, yb);
                const int ra = std::max(r0, static_cast<int>(std::ceil(lo - 0.5)));
                const int rb = std::min(r1, static_cast<int>(std::ceil(hi - 0.5)) - 1);
                for (int r = ra; r <= rb; ++r) {
                    const double yc = r + 0.5;
                    rows[static_cast<std::size_t>(r - r0)].push_back(xa + (yc - ya) * (xb - xa) / (yb - ya));
                }
            }
        }
        for (int r = r0; r <= r1; ++r) {
            auto& xs = rows[static_cast<std::size_t>(r - r0)];
            std::sort(xs.begin(), xs.end());
            // Sorted crossings pair up: inside from the first to the second, outside up to the
            // third. All rings share the rows, so holes stay open.
            for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
                const int c0 = std::max(0, static_cast<int>(std::ceil(xs[k] - 0.5)));
                const int c1 = std::min(w - 1, static_cast<int>(std::ceil(xs[k + 1] - 0.5)) - 1);
                for (int c = c0; c <= c1; ++c) bits[Index(c, r)] |= bit;
            }
        }
    }

    // Cells any point of which may lie within radius of the segment.
    void MarkNear(const XY& a, const XY& b, double radius, std::uint8_t bit) {
        // 0.7072 is just over half the diagonal of a unit cell. Testing the centre against radius
        // plus that much leaves a cell unmarked only if the whole of it lies farther than radius:
        // with a radius of 300 m and cells of 100 m, centres up to 370.72 m are marked.
        const double reach = radius + cell * 0.7072;
        const int c0 = std::max(0, static_cast<int>(std::floor(GX(std::min(a.x, b.x) - reach))));
        const int c1 = std::min(w - 1, static_cast<int>(std::floor(GX(std::max(a.x, b.x) + reach))));
        const int r0 = std::max(0, static_cast<int>(std::floor(GY(std::min(a.y, b.y) - reach))));
        const int r1 = std::min(h - 1, static_cast<int>(std::floor(GY(std::max(a.y, b.y) + reach))));
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                if (SegmentPointDistance(a, b, Centre(c, r)) <= reach) bits[Index(c, r)] |= bit;
    }
};

// A quick test of the bounds, widened by reach, before the costly geometry; bounds that just touch
// count as meeting.
bool Intersects(const Shape& s, double minX, double minY, double maxX, double maxY, double reach) {
    return s.maxX + reach >= minX && s.minX - reach <= maxX && s.maxY + reach >= minY && s.minY - reach <= maxY;
}

// The exact check of one leg against the projected shapes.
bool ShapesClear(const std::vector<Shape>& shapes, const XY& a, const XY& b) {
    // Walks the shapes until one blocks the leg, using the leg's box to leave out the distant
    // ones.
    const double minX = std::min(a.x, b.x), maxX = std::max(a.x, b.x);
    const double minY = std::min(a.y, b.y), maxY = std::max(a.y, b.y);
    for (const Shape& s : shapes) {
        // A shape overlapped by a finer chart is not tested here, so a true result does not speak
        // for it; the grid has to.
        if (s.shallowOnly || !s.exact) continue;
        const double reach = s.block == Block::Clearance ? kExactClearance : 0.0;
        if (!Intersects(s, minX, minY, maxX, maxY, reach)) continue;
        // A leg wholly inside an area crosses no edge, so the ends are tested as well.
        if (s.block == Block::Area && (InsideRings(s.parts, a) || InsideRings(s.parts, b))) return false;
        for (const auto& part : s.parts) {
            if (part.size() == 1) {
                if (SegmentPointDistance(a, b, part[0]) < (s.block == Block::Clearance ? kExactClearance : 1e-6))
                    return false;
                continue;
            }
            const std::size_t n = part.size();
            // An area also has the edge from its last point back to the first; a line does not.
            const std::size_t edges = s.area ? n : n - 1;
            for (std::size_t i = 0; i < edges; ++i) {
                const XY& c = part[i];
                const XY& d = part[(i + 1) % n];
                if (s.block == Block::Clearance) {
                    if (SegmentSegmentDistance(a, b, c, d) < kExactClearance) return false;
                } else if (SegmentsMeet(a, b, c, d)) {
                    return false;
                }
            }
        }
        // Testing one end is enough: a leg with only b inside crosses the outline and has already
        // failed with distance 0.
        if (s.block == Block::Clearance && s.area && InsideRings(s.parts, a)) return false;
    }
    return true;
}

// A missing, empty or unreadable value gives NaN, which callers must test for, as comparisons with
// it are false. stod reads a leading number and ignores what follows it.
double ValueOf(const chartengine::ChartObject& o, std::uint16_t code) {
    const chartengine::Attribute* a = o.FindAttribute(code);
    if (!a || a->value.empty()) return std::nan("");
    try {
        return std::stod(a->value);
    } catch (...) {
        return std::nan("");
    }
}

}  // namespace

// Kept in degrees and free of ship options, so one SetCharts serves any number of routes;
// projection and options come in PrepareShapes.
struct SeaRouter::Feature {
    Kind kind = Kind::Land;
    chartengine::Primitive primitive = chartengine::Primitive::Area;  // None: a coverage polygon
    int rank = kBaseRank;                                             // detail of the dataset it comes from
    double value = std::nan("");                                      // DRVAL1 of depth areas, VALSOU of dangers
    std::vector<std::vector<LatLon>> parts;
    double south = 0, west = 0, north = 0, east = 0;  // degrees
};

namespace {

// The base shorelines (the database "World", or its dataset inside another database
// such as the tide-capable "Professional+") are the least detailed of all: wherever a
// chart covers the water, that chart's land decides, not the shorelines drawn for the
// whole earth.
int DatasetRank(const chartengine::ChartDatabaseView& db, const chartengine::Dataset& ds) {
    if (db.name == "World" || ds.header.cellName == chartengine::kWorldCellName) return kBaseRank;
    if (ds.scaleIndependent) return kTopRank;
    // The clamp keeps chart bands within 1 to 254, above the base shorelines and below what holds
    // everywhere.
    return std::clamp(ds.scaleBand, 1, kTopRank - 1);
}

}  // namespace

SeaRouter::SeaRouter() = default;
SeaRouter::~SeaRouter() = default;

void SeaRouter::SetCharts(const std::vector<chartengine::ChartDatabasePtr>& databases) {
    namespace s57 = chartengine::s57;
    // The list is built anew, so charts of an earlier call do not remain.
    features_.clear();
    for (const chartengine::ChartDatabasePtr& db : databases) {
        if (!db) continue;
        for (const chartengine::DatasetPtr& ds : db->datasets) {
            if (!ds) continue;
            // Of the shorelines' resolutions the router takes the crude one: the finer
            // ones draw the same coasts closer up and would only multiply its work.
            if (chartengine::IsWorldCell(ds->header.cellName) && ds->header.cellName != chartengine::kWorldCellName)
                continue;
            const int rank = DatasetRank(*db, *ds);
            // The base shorelines cover the whole earth: no coverage of their own needed.
            if (rank != kBaseRank)
                for (const chartengine::Polygon& cover : ds->coverage) {
                    // The chart's covered area travels in the same list as the objects, told apart
                    // by the primitive None; PrepareShapes sorts it out again.
                    Feature f;
                    f.primitive = chartengine::Primitive::None;
                    f.rank = rank;
                    for (const auto& ring : cover.rings) {
                        f.parts.emplace_back();
                        for (const auto& p : ring) f.parts.back().push_back(geodesy::FromUnits(p));
                    }
                    features_.push_back(std::move(f));
                }
            for (const chartengine::ChartObject& o : ds->objects) {
                Feature f;
                f.rank = rank;
                switch (o.classCode) {
                    case s57::LNDARE:
                        f.kind = Kind::Land;
                        break;
                    case s57::DEPARE:
                    case s57::DRGARE:
                        if (o.primitive != chartengine::Primitive::Area) continue;
                        f.kind = Kind::Depth;
                        f.value = ValueOf(o, s57::DRVAL1);
                        // A depth area without a readable DRVAL1 is dropped and so blocks nothing.
                        if (std::isnan(f.value)) continue;
                        break;
                    case s57::RIVERS:
                    case s57::CANALS:
                        if (o.primitive != chartengine::Primitive::Area) continue;
                        f.kind = Kind::River;
                        break;
                    case s57::UWTROC:
                    case s57::WRECKS:
                    case s57::OBSTRN:
                        f.kind = Kind::Danger;
                        // NaN is kept here, unlike for depth areas: a danger of unknown depth
                        // blocks the ship whatever its draught.
                        f.value = ValueOf(o, s57::VALSOU);
                        break;
                    default:
                        // This continue belongs to the loop over the objects, so other object
                        // classes never reach the list.
                        continue;
                }
                if (o.vertices.empty()) continue;
                f.primitive = o.primitive;
                // An object without a part table counts as one part made of all its vertices,
                // hence at least one turn.
                for (std::size_t i = 0; i < std::max<std::size_t>(1, o.PartCount()); ++i) {
                    std::size_t b = 0, e = o.vertices.size();
                    if (o.PartCount()) std::tie(b, e) = o.PartRange(i);
                    f.parts.emplace_back();
                    for (std::size_t k = b; k < e && k < o.vertices.size(); ++k)
                        f.parts.back().push_back(geodesy::FromUnits(o.vertices[k]));
                }
                features_.push_back(std::move(f));
            }
        }
    }
    // The bounds start reversed and close in on the points; PrepareShapes uses them to discard
    // distant features before projecting.
    for (Feature& f : features_) {
        f.south = f.west = 1e9;
        f.north = f.east = -1e9;
        for (const auto& part : f.parts)
            for (const LatLon& p : part) {
                f.south = std::min(f.south, p.lat);
                f.north = std::max(f.north, p.lat);
                f.west = std::min(f.west, p.lon);
                f.east = std::max(f.east, p.lon);
            }
    }
}

namespace {

struct Coverage {
    int rank = kBaseRank;
    std::vector<std::vector<XY>> rings;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// Shapes and coverage have to come from the same frame, as both are drawn on one grid.
struct Prepared {
    std::vector<Shape> shapes;  // blocking (and shallow-marking) shapes
    std::vector<Coverage> coverage;
};

// What blocks a ship of `options` among the features whose bounds meet the latitude band
// south..north and the projected x range minX..maxX: projected, with their ranks and
// whether they are checked exactly.
Prepared PrepareShapes(const std::vector<SeaRouter::Feature>& features, const Frame& frame, double south, double north,
                       double minX, double maxX, const SeaRouteOptions& options,
                       const std::vector<std::vector<LatLon>>& restrictions,
                       const std::vector<std::vector<LatLon>>& closedAreas) {
    const double draught = std::max(0.0, options.draughtMetres);
    // Without a draught the limit is 0, so only areas with a negative DRVAL1, which fall dry,
    // block.
    const double depthLimit = draught > 0.0 ? draught + kUnderKeelMargin : 0.0;
    Prepared prep;
    for (const SeaRouter::Feature& f : features) {
        if (f.north < south || f.south > north) continue;
        const double west = geodesy::NormalizeLon(f.west - frame.lon0) * frame.kx;
        const double east = geodesy::NormalizeLon(f.east - frame.lon0) * frame.kx;
        // The 2000 m are slack around the range. If the east side comes out below the west side
        // after normalizing, the x range tells nothing and the feature is kept.
        if (east - west >= 0 && (east < minX - 2000 || west > maxX + 2000)) continue;
        if (f.primitive == chartengine::Primitive::None) {
            Shape bounds;
            bounds.parts = ProjectParts(frame, f.parts);
            bounds.ComputeBounds();
            prep.coverage.push_back(
                {f.rank, std::move(bounds.parts), bounds.minX, bounds.minY, bounds.maxX, bounds.maxY});
            continue;
        }
        Shape s;
        s.rank = f.rank;
        const bool area = f.primitive == chartengine::Primitive::Area;
        switch (f.kind) {
            case Kind::Land:
                s.block = area ? Block::Area : Block::Line;
                break;
            case Kind::Depth:
                // Depth areas fall in three groups. Below the limit they block; from there up to
                // twice the draught they only mark cells shallow, if deep water is preferred; the
                // rest are left out. With a draught of 10 m and that preference, an area of 20 m
                // is left out.
                if (!(f.value < depthLimit)) {
                    if (options.useDeepwater && draught > 0.0 && f.value < 2.0 * draught)
                        s.shallowOnly = true;
                    else
                        continue;
                }
                s.block = Block::Area;
                break;
            case Kind::River:
                if (options.useRivers) continue;
                s.block = Block::Area;
                break;
            case Kind::Danger:
                // A danger counts when its depth is unknown or less than the draught itself: for
                // 10 m, a wreck at 8 m blocks and one at 12 m does not. The under-keel margin is
                // not added here.
                if (!std::isnan(f.value) && f.value >= draught) continue;
                s.block = Block::Clearance;
                break;
        }
        s.area = area;
        s.land = f.kind == Kind::Land && area;
        s.parts = ProjectParts(frame, f.parts);
        s.ComputeBounds();
        prep.shapes.push_back(std::move(s));
    }
    for (const auto* polys : {&restrictions, &closedAreas})
        for (const auto& poly : *polys) {
            // Also takes the empty polygons that stand for unreadable geometry.
            if (poly.size() < 3) continue;
            Shape s;
            s.block = Block::Area;
            // No chart outranks this, so restrictions and closed areas stay exact and count in
            // each cell they touch.
            s.rank = kTopRank;
            s.parts = ProjectParts(frame, {poly});
            s.ComputeBounds();
            prep.shapes.push_back(std::move(s));
        }
    // Needs the complete coverage list, so it runs last. Overlapping bounds are enough to make a
    // shape inexact, even if the covered area itself misses it; the shape is then judged in the
    // grid, cell by cell.
    for (Shape& s : prep.shapes)
        for (const Coverage& c : prep.coverage)
            if (c.rank > s.rank && Intersects(s, c.minX, c.minY, c.maxX, c.maxY, kGridClearance)) {
                s.exact = false;
                break;
            }
    return prep;
}

}  // namespace

// Runs in this order: checks, grid, ranks, inshore band, A*, straightening, lane widths. Each
// failure leaves found unset and a message. The grid size in the result is that of the last
// rectangle tried.
SeaRouteResult SeaRouter::Compute(const LatLon& from, const LatLon& to) const {
    SeaRouteResult result;
    if (!std::isfinite(from.lat) || !std::isfinite(from.lon) || !std::isfinite(to.lat) || !std::isfinite(to.lon) ||
        std::fabs(from.lat) > 89.0 || std::fabs(to.lat) > 89.0) {
        result.message = "The positions are not valid";
        return result;
    }
    // The middle latitude spreads the scale error over both ends; taking from's longitude as
    // origin puts a at x = 0.
    const Frame frame((from.lat + to.lat) / 2.0, from.lon);
    const XY a = frame.Project(from), b = frame.Project(to);
    const double straight = Dist(a, b);
    if (straight < 1.0) {
        result.message = "The positions are the same";
        return result;
    }
    // 1852 m is a nautical mile, so the limit is 3000 miles or 5556 km; the flat projection and
    // the grid serve a single leg.
    if (straight > 3000.0 * 1852.0) {
        result.message = "The positions are too far apart for one leg";
        return result;
    }

    for (int attempt = 0; attempt < 2; ++attempt) {
        // A 20 km leg is searched with 10 km around it, then with 40 km. The fixed minimum matters
        // for short legs: 2 km gets 3 km, then 15 km.
        const double pad = attempt == 0 ? std::max(0.5 * straight, 3000.0) : std::max(2.0 * straight, 15000.0);
        const double minX = std::min(a.x, b.x) - pad, maxX = std::max(a.x, b.x) + pad;
        const double minY = std::min(a.y, b.y) - pad, maxY = std::max(a.y, b.y) + pad;
        Grid g;
        // The cell grows with the rectangle so that the count stays near kMaxCells: four times the
        // area gives cells twice as wide, unless kMinCellMetres is larger. The wider attempt is
        // thus never finer than the first.
        g.cell = std::max(kMinCellMetres, std::sqrt((maxX - minX) * (maxY - minY) / static_cast<double>(kMaxCells)));
        g.ox = minX;
        g.oy = minY;
        g.w = std::max(2, static_cast<int>(std::ceil((maxX - minX) / g.cell)));
        g.h = std::max(2, static_cast<int>(std::ceil((maxY - minY) / g.cell)));
        g.bits.assign(static_cast<std::size_t>(g.w) * g.h, 0);
        result.gridWidth = g.w;
        result.gridHeight = g.h;
        result.cellMetres = g.cell;

        // Shapes that meet the rectangle, projected.
        const LatLon sw = frame.Unproject({minX, minY}), ne = frame.Unproject({maxX, maxY});
        const double margin = 0.01;
        const Prepared prep = PrepareShapes(features_, frame, sw.lat - margin, ne.lat + margin, minX, maxX, options_,
                                            restrictions_, closedAreas_);

        // The most detailed chart covering each cell (by the cell's centre).
        std::vector<std::uint8_t> best(g.bits.size(), static_cast<std::uint8_t>(kBaseRank));
        // kRankBlocked serves as scratch for the coverage fill. It is cleared cell by cell before
        // the next polygon, or that one would claim the cells of this one. Overlapping charts
        // leave the highest rank.
        for (const Coverage& c : prep.coverage) {
            g.Fill(c.rings, kRankBlocked);
            for (std::size_t i = 0; i < g.bits.size(); ++i)
                if (g.bits[i] & kRankBlocked) {
                    best[i] = std::max<std::uint8_t>(best[i], static_cast<std::uint8_t>(c.rank));
                    g.bits[i] &= static_cast<std::uint8_t>(~kRankBlocked);
                }
        }
        // Rasterise rank by rank: a shape counts in the cells where no more detailed
        // chart covers it.
        std::vector<int> ranks;
        for (const Shape& s : prep.shapes) ranks.push_back(s.rank);
        // Equal ranks have to be neighbours, as unique removes only adjacent repeats.
        std::sort(ranks.begin(), ranks.end());
        ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());
        for (const int rank : ranks) {
            for (const Shape& s : prep.shapes) {
                // The reach includes a cell, so a shape just outside the rectangle still marks
                // border cells it comes close to.
                if (s.rank != rank || !Intersects(s, minX, minY, maxX, maxY, kGridClearance + g.cell)) continue;
                if (s.shallowOnly) {
                    g.Fill(s.parts, kRankShallow);
                    continue;
                }
                const std::uint8_t bit = s.land ? (kRankBlocked | kRankLand) : kRankBlocked;
                if (s.block == Block::Clearance) {
                    for (const auto& part : s.parts) {
                        // The same point twice makes a segment of length zero, so the mark becomes
                        // a disc.
                        if (part.size() == 1) g.MarkNear(part[0], part[0], kGridClearance, bit);
                        for (std::size_t i = 0; i + 1 < part.size(); ++i)
                            g.MarkNear(part[i], part[i + 1], kGridClearance, bit);
                        if (s.area && part.size() > 2) g.MarkNear(part.back(), part.front(), kGridClearance, bit);
                    }
                    // The edges mark a band only; the inside of a wide danger area needs the fill.
                    if (s.area) g.Fill(s.parts, bit);
                    continue;
                }
                g.MarkEdges(s.parts, bit, s.block == Block::Area);
                if (s.block == Block::Area) g.Fill(s.parts, bit);
            }
            for (std::size_t i = 0; i < g.bits.size(); ++i) {
                std::uint8_t& c = g.bits[i];
                if (!(c & kRankBits)) continue;
                // A shape counts where its rank is at least that of the best chart. Land of band 2
                // in a cell covered by a band 4 chart is dropped (2 >= 4 fails), while a
                // restriction with 255 counts there. The scratch bits go either way.
                if (rank >= best[i]) {
                    if (c & kRankBlocked) c |= kBlocked;
                    if (c & kRankShallow) c |= kShallow;
                    if (c & kRankLand) c |= kLand;
                }
                c &= static_cast<std::uint8_t>(~kRankBits);
            }
        }

        // The inshore band, kept free within kStopRadius of either end.
        if (!options_.useInshore) {
            const int reach = static_cast<int>(std::ceil(kInshoreBand / g.cell));
            std::vector<int> dist(g.bits.size(), std::numeric_limits<int>::max());
            // All land cells start in the queue with distance 0, so the wave spreads from every
            // coast at once and a cell first gets its smallest distance. Diagonal steps count 1
            // like straight ones, which makes the band square at corners.
            std::queue<std::size_t> q;
            for (std::size_t i = 0; i < g.bits.size(); ++i)
                if (g.bits[i] & kLand) {
                    dist[i] = 0;
                    q.push(i);
                }
            while (!q.empty()) {
                const std::size_t i = q.front();
                q.pop();
                // Cells at the band's edge are kept but not spread from, which limits the work to
                // the band.
                if (dist[i] >= reach) continue;
                const int c = static_cast<int>(i % g.w), r = static_cast<int>(i / g.w);
                for (auto [dc, dr] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}}) {
                    const int nc = c + dc, nr = r + dr;
                    if (nc < 0 || nr < 0 || nc >= g.w || nr >= g.h) continue;
                    const std::size_t n = g.Index(nc, nr);
                    if (dist[n] <= dist[i] + 1) continue;
                    dist[n] = dist[i] + 1;
                    q.push(n);
                }
            }
            for (std::size_t i = 0; i < g.bits.size(); ++i) {
                if (dist[i] == 0 || dist[i] > reach) continue;
                const XY p = g.Centre(i);
                // Only cells more than kStopRadius from both ends are closed, so a ship can leave
                // and reach a port on the coast.
                if (Dist(p, a) > kStopRadius && Dist(p, b) > kStopRadius) g.bits[i] |= kBlocked;
            }
        }

        const auto exact = [&](const XY& p, const XY& q) { return ShapesClear(prep.shapes, p, q); };

        // The cell each end leaves from: its own when free, else the nearest free cell
        // reached by a clear straight line.
        const auto entry = [&](const XY& p) -> long {
            int c, r;
            if (!g.CellOf(p, &c, &r)) return -1;
            if (!(g.bits[g.Index(c, r)] & kBlocked)) return static_cast<long>(g.Index(c, r));
            // Searches 600 m around the end, but at least 3 cells: 6 cells of 100 m, or 3 cells of
            // 300 m.
            const int radius = std::max(3, static_cast<int>(std::ceil(600.0 / g.cell)));
            std::vector<std::pair<double, std::size_t>> candidates;
            for (int rr = std::max(0, r - radius); rr <= std::min(g.h - 1, r + radius); ++rr)
                for (int cc = std::max(0, c - radius); cc <= std::min(g.w - 1, c + radius); ++cc) {
                    const std::size_t i = g.Index(cc, rr);
                    if (!(g.bits[i] & kBlocked)) candidates.push_back({Dist(p, g.Centre(i)), i});
                }
            std::sort(candidates.begin(), candidates.end());
            int tried = 0;
            for (const auto& [d, i] : candidates) {
                // Each try runs through the shapes, so only the 200 nearest free cells are tested.
                if (++tried > 200) break;
                // The line has to be clear as well, or an end could be joined to water across a
                // strip of land.
                if (exact(p, g.Centre(i))) return static_cast<long>(i);
            }
            return -1;
        };
        const long start = entry(a), goal = entry(b);
        // A blocked end finishes at once. The wider rectangle is for the case where both ends have
        // a cell but no way joins them.
        if (start < 0 || goal < 0) {
            result.message = start < 0 ? "The start position is blocked (land, shallow water or a danger)"
                                       : "The end position is blocked (land, shallow water or a danger)";
            return result;
        }

        // A* over free cells.
        const std::size_t n = g.bits.size();
        std::vector<float> cost(n, std::numeric_limits<float>::infinity());
        std::vector<std::int32_t> parent(n, -1);
        std::vector<std::uint8_t> done(n, 0);
        const int gc = static_cast<int>(goal % g.w), gr = static_cast<int>(goal / g.w);
        // The cost over open water, straight and diagonal steps mixed: 5 columns and 3 rows give 5
        // + 0.414 * 3 = 6.24. It must not exceed the true cost, or A* may miss the cheapest way;
        // that holds as long as kShallowPenalty is at least 1.
        const auto heuristic = [&](std::size_t i) {
            const int dc = std::abs(static_cast<int>(i % g.w) - gc), dr = std::abs(static_cast<int>(i / g.w) - gr);
            return static_cast<float>(std::max(dc, dr) + (std::sqrt(2.0) - 1.0) * std::min(dc, dr));
        };
        using Item = std::pair<float, std::size_t>;
        std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
        cost[static_cast<std::size_t>(start)] = 0.0f;
        open.push({heuristic(static_cast<std::size_t>(start)), static_cast<std::size_t>(start)});
        const auto freeCell = [&](int c, int r) {
            return c >= 0 && r >= 0 && c < g.w && r < g.h && !(g.bits[g.Index(c, r)] & kBlocked);
        };
        bool reached = false;
        while (!open.empty()) {
            const std::size_t i = open.top().second;
            open.pop();
            // A cell is pushed again whenever a cheaper way to it turns up; its cheapest entry
            // comes out first and the older ones are skipped here.
            if (done[i]) continue;
            done[i] = 1;
            if (static_cast<long>(i) == goal) {
                reached = true;
                break;
            }
            const int c = static_cast<int>(i % g.w), r = static_cast<int>(i / g.w);
            for (auto [dc, dr] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}}) {
                const int nc = c + dc, nr = r + dr;
                if (!freeCell(nc, nr)) continue;
                // A diagonal step needs both cells beside it free, or the track would slip between
                // two blocked cells that touch at a corner.
                if (dc && dr && (!freeCell(c + dc, r) || !freeCell(c, r + dr))) continue;
                const std::size_t ni = g.Index(nc, nr);
                if (done[ni]) continue;
                double step = (dc && dr) ? std::sqrt(2.0) : 1.0;
                if (g.bits[ni] & kShallow) step *= kShallowPenalty;
                const float next = cost[i] + static_cast<float>(step);
                if (next < cost[ni]) {
                    cost[ni] = next;
                    parent[ni] = static_cast<std::int32_t>(i);
                    open.push({next + heuristic(ni), ni});
                }
            }
        }
        if (!reached) {
            // Stays in the result only if the second attempt fails too; a success clears it.
            result.message = "No way clear of land, shallow water and dangers was found";
            continue;
        }
        std::vector<std::size_t> cells;
        // The parents lead from the goal back to the start, hence the reversal.
        for (long i = goal; i >= 0; i = parent[static_cast<std::size_t>(i)]) {
            cells.push_back(static_cast<std::size_t>(i));
            if (i == start) break;
        }
        std::reverse(cells.begin(), cells.end());

        // Line of sight over the grid: free cells only, and with deep water preferred,
        // no shallow cell unless an end of the stretch lies in one.
        const auto sight = [&](std::size_t i, std::size_t j) {
            // A stretch that begins or ends in shallow water cannot avoid it, so shallow cells are
            // allowed there; without this it would stay a chain of single cells.
            const bool shallowOk = (g.bits[i] & kShallow) || (g.bits[j] & kShallow);
            return g.Supercover(g.Centre(i), g.Centre(j), [&](int c, int r) {
                const std::uint8_t bits = g.bits[g.Index(c, r)];
                return !(bits & kBlocked) && (shallowOk || !(bits & kShallow));
            });
        };
        // Holds indexes into cells. From each anchor the stretch grows while the next cell is
        // still in sight: if cell 0 sees up to 4 but not 5, 4 is kept and becomes the anchor. At
        // least one cell is gained each time, so the loop ends.
        std::vector<std::size_t> keep{0};
        for (std::size_t anchor = 0; anchor + 1 < cells.size();) {
            std::size_t j = anchor + 1;
            while (j + 1 < cells.size() && sight(cells[anchor], cells[j + 1])) ++j;
            keep.push_back(j);
            anchor = j;
        }
        // Exact check of each leg; a failing stretch falls back to its grid cells.
        std::vector<XY> path{a};
        const std::function<void(std::size_t, std::size_t)> add = [&](std::size_t i, std::size_t j) {
            // A failing stretch is halved, 0..8 into 0..4 and 4..8, until a part is clear or joins
            // neighbouring cells. Those are taken without the check, since the grid search already
            // allowed that step, and this ends the recursion. Only the far end is pushed, so
            // joints appear once.
            if (j - i <= 1 || exact(g.Centre(cells[i]), g.Centre(cells[j]))) {
                path.push_back(g.Centre(cells[j]));
                return;
            }
            const std::size_t m = (i + j) / 2;
            add(i, m);
            add(m, j);
        };
        // The path now runs from the true position to the centre of its entry cell, which may be a
        // different cell from the one the position lies in.
        path.push_back(g.Centre(cells.front()));
        for (std::size_t k = 0; k + 1 < keep.size(); ++k) add(keep[k], keep[k + 1]);
        path.push_back(b);
        // Drop the ends' own cell centres when the ends see past them.
        const auto simplifyEnd = [&](bool front) {
            if (path.size() < 3) return;
            // Both tests are needed: the exact one knows the true outlines, the grid also knows
            // shapes overlapped by finer charts and the inshore band. An end in a blocked cell
            // keeps its entry point, as the line to the next point starts in that cell.
            if (front && exact(path[0], path[2]) &&
                g.Supercover(path[0], path[2], [&](int c, int r) { return !(g.bits[g.Index(c, r)] & kBlocked); }))
                path.erase(path.begin() + 1);
            if (!front && exact(path[path.size() - 3], path.back()) &&
                g.Supercover(path[path.size() - 3], path.back(),
                             [&](int c, int r) { return !(g.bits[g.Index(c, r)] & kBlocked); }))
                path.erase(path.end() - 2);
        };
        simplifyEnd(true);
        simplifyEnd(false);
        // Removes repeated points, such as an end that lies exactly on the centre of its cell; a
        // leg of length zero would have no direction.
        path.erase(std::unique(path.begin(), path.end(), [](const XY& p, const XY& q) { return Dist(p, q) < 1e-6; }),
                   path.end());

        // Lane widths: distance of free water from the blocked cells (chamfer 3-4).
        std::vector<std::uint32_t> free(n, 0);
        // Distances count in thirds of a cell. Water starts at a value beyond kMaxLane: if that is
        // 4.2 cells, far is 5 * 3 + 3 = 18, or 6 cells, and the lane is cut to the maximum later.
        const std::uint32_t far = static_cast<std::uint32_t>(std::ceil(kMaxLane / g.cell)) * 3 + 3;
        for (std::size_t i = 0; i < n; ++i) free[i] = (g.bits[i] & kBlocked) ? 0 : far;
        // The first pass carries distances from the left and from the row below in index, the
        // second from the opposite sides. Each uses neighbours it has already updated, so the
        // order of the loops matters. A straight step costs 3 and a diagonal one 4, close to 1 and
        // 1.41 cells. The grid's border does not count as an obstacle.
        for (int r = 0; r < g.h; ++r)
            for (int c = 0; c < g.w; ++c) {
                std::uint32_t& v = free[g.Index(c, r)];
                if (c > 0) v = std::min(v, free[g.Index(c - 1, r)] + 3);
                if (r > 0) v = std::min(v, free[g.Index(c, r - 1)] + 3);
                if (c > 0 && r > 0) v = std::min(v, free[g.Index(c - 1, r - 1)] + 4);
                if (c + 1 < g.w && r > 0) v = std::min(v, free[g.Index(c + 1, r - 1)] + 4);
            }
        for (int r = g.h - 1; r >= 0; --r)
            for (int c = g.w - 1; c >= 0; --c) {
                std::uint32_t& v = free[g.Index(c, r)];
                if (c + 1 < g.w) v = std::min(v, free[g.Index(c + 1, r)] + 3);
                if (r + 1 < g.h) v = std::min(v, free[g.Index(c, r + 1)] + 3);
                if (c + 1 < g.w && r + 1 < g.h) v = std::min(v, free[g.Index(c + 1, r + 1)] + 4);
                if (c > 0 && r + 1 < g.h) v = std::min(v, free[g.Index(c - 1, r + 1)] + 4);
            }
        // A shortened leg grazes the obstacles it bends around, so its least free water is
        // always about one cell: the lane is the lower quartile along the leg instead.
        const auto lane = [&](const XY& p, const XY& q) {
            std::vector<std::uint32_t> along;
            g.Supercover(p, q, [&](int c, int r) {
                const std::uint32_t v = free[g.Index(c, r)];
                if (v > 0) along.push_back(v);  // the ends may sit in blocked cells
                return true;
            });
            // No free cell under the leg means no lane to either side.
            if (along.empty()) return 0.0;
            // Of 12 values this is index 3, the fourth smallest; nth_element puts the right value
            // there without a full sort.
            const auto quartile = along.begin() + static_cast<long>(along.size() / 4);
            std::nth_element(along.begin(), quartile, along.end());
            // Back from thirds of a cell to metres: 9 with cells of 50 m gives 150 m.
            return std::min(kMaxLane, *quartile / 3.0 * g.cell);
        };

        for (std::size_t k = 0; k < path.size(); ++k) {
            SeaRoutePoint pt;
            // The ends take the positions as given, free of rounding from projecting there and
            // back.
            pt.position = k == 0 ? from : (k + 1 == path.size() ? to : frame.Unproject(path[k]));
            pt.isEnd = k == 0 || k + 1 == path.size();
            pt.laneMetres =
                lane(path[k == 0 ? 0 : k - 1], path[k == 0 ? std::min<std::size_t>(1, path.size() - 1) : k]);
            result.points.push_back(pt);
        }
        result.found = true;
        result.message.clear();
        return result;
    }
    return result;
}

// Uses the same shapes and options as Compute but builds no grid: shapes overlapped by a finer
// chart, shallow marks and the inshore band do not enter into the answer. The 0.01 degree margin
// keeps features beside a leg that runs due east or west.
bool SeaRouter::LegIsClear(const LatLon& from, const LatLon& to) const {
    const Frame frame((from.lat + to.lat) / 2.0, from.lon);
    const XY a = frame.Project(from), b = frame.Project(to);
    const Prepared prep =
        PrepareShapes(features_, frame, std::min(from.lat, to.lat) - 0.01, std::max(from.lat, to.lat) + 0.01,
                      std::min(a.x, b.x), std::max(a.x, b.x), options_, restrictions_, closedAreas_);
    return ShapesClear(prep.shapes, a, b);
}

}  // namespace routing
