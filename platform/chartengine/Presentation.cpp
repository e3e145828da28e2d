/*
 * Turns datasets into projected, layered form and answers the questions of presentation: layer,
 * rank, colour, text and display category. Prepare projects all vertices into one flat Mercator
 * array, sorts the objects into layers and keeps the result in a locked cache shared between
 * threads. Coarser copies of the geometry are built on demand, behind a lock of their own. The
 * clipping and intersection helpers work on plain points and keep no state.
 */
#include "platform/chartengine/Presentation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <future>
#include <iterator>
#include <list>
#include <mutex>
#include <unordered_map>

#include "platform/chartengine/ChartQuery.h"
#include "platform/chartengine/Projection.h"

namespace chartengine {

using namespace s57;

namespace {

// Positions count 2^30 units to a quarter turn, so 536870912 units become pi/4, or 45 degrees.
constexpr double kRadiansPerUnit = 3.14159265358979323846 / 2.0 / 1073741824.0;

// Area classes not named here are not filled: LayerOf puts them in AreaBoundary.
bool IsFillClass(std::uint16_t c) {
    switch (c) {
        case DEPARE:
        case DRGARE:
        case LNDARE:
        case UNSARE:
        case BUAARE:
        case LAKARE:
        case RIVERS:
        case CANALS:
        case DOCARE:
        case SLCONS:
        case PONTON:
        case HULKES:
        case BRIDGE:
        case CAUSWY:
            return true;
        default:
            return false;
    }
}

// Order within a layer (lower first, so higher ranks lie on top).
int RankOf(const ChartObject& o, Layer layer) {
    const std::uint16_t c = o.classCode;
    switch (layer) {
        case Layer::AreaFill:
            switch (c) {
                case UNSARE:
                    return 0;
                case DEPARE:
                    return 1;
                case DRGARE:
                    return 2;
                case LAKARE:
                case RIVERS:
                case CANALS:
                case DOCARE:
                    return 3;
                case LNDARE:
                    return 4;
                case BUAARE:
                    return 5;
                // The fill classes left over (SLCONS, PONTON, HULKES, BRIDGE and CAUSWY) lie over
                // land and built-up areas.
                default:
                    return 6;
            }
        case Layer::Line:
            switch (c) {
                case DEPCNT:
                    return 0;
                case CBLSUB:
                case CBLOHD:
                case PIPSOL:
                case PIPOHD:
                    return 1;
                case NAVLNE:
                case RECTRC:
                    return 2;
                case COALNE:
                case SLCONS:
                    return 4;
                // Unnamed line classes lie over cables and navigation lines but under the
                // coastline.
                default:
                    return 3;
            }
        case Layer::Symbol:
            switch (c) {
                case LIGHTS:
                    return 6;
                case BOYLAT:
                case BOYCAR:
                case BOYISD:
                case BOYSAW:
                case BOYSPP:
                case BOYINB:
                    return 5;
                case BCNLAT:
                case BCNCAR:
                case BCNISD:
                case BCNSAW:
                case BCNSPP:
                    return 4;
                case UWTROC:
                case WRECKS:
                case OBSTRN:
                    return 3;
                default:
                    return 1;
            }
        // Objects of the other layers share one rank and so keep their dataset order, except
        // soundings, for which Build replaces this 0 with a rank by depth.
        default:
            return 0;
    }
}

}  // namespace

// Layer::None takes an object out of every byLayer list and out of picking.
Layer LayerOf(const ChartObject& o) {
    const std::uint16_t c = o.classCode;
    if (o.primitive == Primitive::None || o.vertices.empty()) return Layer::None;
    if ((c >= 300 && c <= 312) || (c >= 400 && c <= 402) || c == TOPMAR) return Layer::None;
    // Decided before the primitive is looked at, so these two classes are text or nothing, whether
    // point, line or area, and are never filled.
    if (c == SEAARE || c == LNDRGN) return o.FindAttribute(OBJNAM) ? Layer::Text : Layer::None;
    switch (o.primitive) {
        case Primitive::Point:
            return c == SOUNDG ? Layer::Sounding : Layer::Symbol;
        case Primitive::Line:
            return Layer::Line;
        case Primitive::Area:
            return IsFillClass(c) ? Layer::AreaFill : Layer::AreaBoundary;
        default:
            return Layer::None;
    }
}

ColourToken DepthAreaColour(double d1, double d2, double shallow, double safety, double deep, bool twoShades) {
    // A missing DRVAL1 reads as the shallow end being unknown: take DRVAL2, else 0.
    if (std::isnan(d1)) d1 = std::isnan(d2) ? 0.0 : std::min(d2, 0.0);
    // The small step lets an area with only DRVAL1 pass the strict tests on d2: with d1 = 10 and a
    // safety depth of 10, d2 = 10.01 gives DEPMD.
    if (std::isnan(d2)) d2 = d1 + 0.01;
    if (d1 < 0.0 && d2 <= 0.0) return DEPIT;
    if (twoShades) return (d1 >= safety && d2 > safety) ? DEPDW : DEPVS;
    // Each later test overrides the earlier ones, and both ends of the range must pass. With
    // limits 5, 10 and 30, an area of 10 to 20 becomes DEPMD, while 5 to 20 stays DEPMS because
    // its shallow end fails the safety test.
    ColourToken colour = DEPVS;
    if (d1 >= shallow && d2 > shallow) colour = DEPMS;
    if (d1 >= safety && d2 > safety) colour = DEPMD;
    // The last condition stops a deep limit below the safety depth from overriding a failed safety
    // test: with limits 5, 10 and 8, an area of 8 to 9 stays DEPMS.
    if (d1 >= deep && d2 > deep && deep >= safety) colour = DEPDW;
    return colour;
}

// Picks the shallowest charted depth not below the request, else the deepest charted one, else the
// request itself. Charted 5, 10 and 20 give 10 for a request of 8, and 20 for a request of 30. The
// input needs no order and may hold duplicates or NaN.
double SelectSafetyContour(const std::vector<double>& charted, double requested) {
    double best = std::nan(""), deepest = std::nan("");
    for (double v : charted) {
        if (std::isnan(v)) continue;
        if (v >= requested && (std::isnan(best) || v < best)) best = v;
        if (std::isnan(deepest) || v > deepest) deepest = v;
    }
    if (!std::isnan(best)) return best;
    if (!std::isnan(deepest)) return deepest;
    return requested;
}

ColourToken MarkColourToken(int c) {
    switch (c) {
        case 1:
            return CHWHT;
        case 2:
            return CHBLK;
        case 3:
            return CHRED;
        case 4:
            return CHGRN;
        case 5:
            return RESBL;
        case 6:
        case 9:
        case 11:
            return CHYLW;
        case 7:
            return CHGRD;
        case 8:
            return CHBRN;
        case 10:
        case 12:
            return CHMGD;
        case 13:
            return CHRED;
        // An unlisted number still gets a colour, the same one as 10 and 12.
        default:
            return CHMGD;
    }
}

// Red or green wins over white wherever it stands in the list: {1, 3} gives LITRD. Between red and
// green the first listed decides. That is why the white and yellow numbers wait for a second loop.
ColourToken LightColourToken(const std::vector<int>& colours) {
    for (int c : colours) {
        if (c == 3) return LITRD;
        if (c == 4) return LITGN;
    }
    for (int c : colours)
        if (c == 1 || c == 6 || c == 9 || c == 11) return LITYW;
    // No colour at all reads like white; colours without a light token of their own give CHMGD.
    return colours.empty() ? LITYW : CHMGD;
}

// PartRange counts from the object's own first vertex, so firstVertex moves it into the shared
// array. The pointer stays valid only while this prepared dataset lives.
std::pair<const QPointF*, std::size_t> PreparedDataset::Part(std::uint32_t index, std::size_t part) const {
    const ChartObject& o = dataset->objects[index];
    const auto [begin, end] = o.PartRange(part);
    return {mercator.data() + firstVertex[index] + begin, end - begin};
}

// The binary search relies on Build adding the entries in rising object index. NaN means either
// that the object is no danger point or that no depth area lies under it.
double PreparedDataset::DepthAreaUnder(std::uint32_t index) const {
    const auto it = std::lower_bound(dangerAreaDepths.begin(), dangerAreaDepths.end(), index,
                                     [](const auto& entry, std::uint32_t i) { return entry.first < i; });
    return it != dangerAreaDepths.end() && it->first == index ? it->second : std::nan("");
}

namespace {

// Snaps every vertex to a grid of `cell`, then drops repeated points and the middle points of
// straight runs. firstPart leads from an object to its first entry in partStart, which in turn
// leads to the part's first point.
CoarseGeometryPtr BuildCoarse(const PreparedDataset& p, double cell) {
    auto g = std::make_shared<CoarseGeometry>();
    g->cell = cell;
    const std::vector<ChartObject>& objects = p.dataset->objects;
    g->firstPart.reserve(objects.size());
    // At most every vertex is kept (at a fine cell nearly all are): one allocation, no
    // growth copies.
    g->points.reserve(p.mercator.size());
    // With a cell of 4, 9 becomes 8 and 11 becomes 12. The cells are powers of two, which keeps
    // this scaling free of rounding error.
    auto snap = [cell](double v) { return std::round(v / cell) * cell; };
    for (std::uint32_t i = 0; i < objects.size(); ++i) {
        // Must be noted before the object's parts are added, while partStart still ends at the
        // previous object.
        g->firstPart.push_back(static_cast<std::uint32_t>(g->partStart.size()));
        const std::size_t parts = std::max<std::size_t>(1, objects[i].PartCount());
        for (std::size_t k = 0; k < parts; ++k) {
            g->partStart.push_back(static_cast<std::uint32_t>(g->points.size()));
            const auto [pts, n] = p.Part(i, k);
            const std::size_t begin = g->points.size();
            for (std::size_t v = 0; v < n; ++v) {
                const QPointF q(snap(pts[v].x()), snap(pts[v].y()));
                // Counts the points of this part only, so neither test below reaches back into the
                // previous part.
                const std::size_t m = g->points.size() - begin;
                if (m > 0 && g->points.back() == q) continue;
                if (m >= 2) {
                    // Straight-run test in whole cells, exact for any chart extent.
                    const QPointF a = g->points[g->points.size() - 2], b = g->points.back();
                    const double ux = (b.x() - a.x()) / cell, uy = (b.y() - a.y()) / cell;
                    const double vx = (q.x() - b.x()) / cell, vy = (q.y() - b.y()) / cell;
                    // A zero cross product means the same line, a positive dot product the same
                    // direction. In cells, (0,0), (1,0), (3,0) shrinks to its ends, while the turn
                    // back in (0,0), (3,0), (1,0) is kept.
                    if (ux * vy - uy * vx == 0.0 && ux * vx + uy * vy > 0.0) {
                        g->points.back() = q;
                        continue;
                    }
                }
                g->points.push_back(q);
            }
        }
    }
    // One entry past the last part, so that every part ends where the next entry begins.
    g->partStart.push_back(static_cast<std::uint32_t>(g->points.size()));
    // Coarse cells drop most vertices: give the room back then, not for a few.
    if (g->points.size() < g->points.capacity() / 4 * 3) g->points.shrink_to_fit();
    return g;
}

}  // namespace

CoarseGeometryPtr PreparedDataset::Coarse(double maxCell) const {
    // Written as a negation so that NaN also gives null. Null means there is no coarse form for so
    // fine a cell.
    if (!(maxCell >= 1.0)) return nullptr;
    // Takes the largest power of two not above maxCell, up to the last level: 10 has a log2 of
    // about 3.3, giving level 3 and a cell of 8.
    const int level = std::min(kCoarseLevels - 1, static_cast<int>(std::floor(std::log2(maxCell))));
    // Built under the lock: two passes wanting the same level wait for one build
    // rather than both doing it.
    std::lock_guard lock(coarseMutex);
    if (!coarse[level]) coarse[level] = BuildCoarse(*this, std::ldexp(1.0, level));
    return coarse[level];
}

namespace {

bool IsDangerPoint(const ChartObject& o) {
    return o.primitive == Primitive::Point && (o.classCode == UWTROC || o.classCode == WRECKS || o.classCode == OBSTRN);
}

// DRVAL1 of the first depth area in drawing order containing `m` (0 without
// DRVAL1); NaN when none does.
double DepthAreaAt(const PreparedDataset& p, QPointF m) {
    // The layer is sorted by rank, so DEPARE objects are asked before DRGARE ones.
    for (std::uint32_t k : p.byLayer[static_cast<int>(Layer::AreaFill)]) {
        const ChartObject& a = p.dataset->objects[k];
        if (a.classCode != DEPARE && a.classCode != DRGARE) continue;
        if (!p.mercatorBounds[k].contains(m)) continue;
        bool inside = false;
        for (std::size_t part = 0; part < std::max<std::size_t>(1, a.PartCount()); ++part) {
            const auto [pts, n] = p.Part(k, part);
            // Flipping on every ring that contains the point leaves a point in a hole outside.
            if (PointInRing(pts, n, m)) inside = !inside;
        }
        if (inside) return AttributeDouble(a, DRVAL1).value_or(0.0);
    }
    return std::nan("");
}

// Projects the vertices, sorts objects into layers and collects depths in one pass, then does what
// needs the finished layers. firstVertex, mercatorBounds, layer and keys stay parallel to the
// dataset's objects, so objects that are not drawn get entries too.
std::shared_ptr<PreparedDataset> Build(const DatasetPtr& dataset) {
    auto p = std::make_shared<PreparedDataset>();
    p->dataset = dataset;
    const std::size_t n = dataset->objects.size();
    p->firstVertex.resize(n);
    p->mercatorBounds.resize(n);
    p->layer.resize(n);
    p->keys.reserve(n);
    std::size_t total = 0;
    for (const ChartObject& o : dataset->objects) total += o.vertices.size();
    p->mercator.reserve(total);
    std::vector<double> depths;
    std::array<std::vector<std::pair<int, std::uint32_t>>, kLayerCount> ranked;
    for (std::uint32_t i = 0; i < n; ++i) {
        const ChartObject& o = dataset->objects[i];
        // Taken before the object's vertices are appended, so it is the index of the first of
        // them.
        p->firstVertex[i] = static_cast<std::uint32_t>(p->mercator.size());
        double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
        double prevX = 0.0;
        for (std::size_t v = 0; v < o.vertices.size(); ++v) {
            double x = MercatorX(o.vertices[v].lon * kRadiansPerUnit);
            // Keep a line or ring continuous across the 180th meridian.
            if (v > 0 && x - prevX > kWgs84A * 3.14159265358979323846) x -= 2.0 * 3.14159265358979323846 * kWgs84A;
            // From 179 to -179 degrees x falls by 358 degrees' worth, more than half a turn, so
            // the vertex moves to 181 degrees and the bounds stay 2 degrees wide.
            if (v > 0 && prevX - x > kWgs84A * 3.14159265358979323846) x += 2.0 * 3.14159265358979323846 * kWgs84A;
            // Keeps the shifted value, so the vertices after a crossing follow to the same side.
            prevX = x;
            const double y = MercatorY(o.vertices[v].lat * kRadiansPerUnit);
            p->mercator.emplace_back(x, y);
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
        p->mercatorBounds[i] = o.vertices.empty() ? QRectF() : QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
        const Layer layer = LayerOf(o);
        p->layer[i] = layer;
        p->keys.push_back(KeysOf(o));
        if (layer != Layer::None) {
            int rank = RankOf(o, layer);
            // Soundings sort by depth in hundredths, 4.5 giving 450, with the shallowest first.
            // The clamp keeps the product within the range of int.
            if (layer == Layer::Sounding) rank = static_cast<int>(std::clamp(o.depth, -1000.0, 20000.0) * 100.0);
            ranked[static_cast<int>(layer)].emplace_back(rank, i);
        }
        const ObjectKeys& keys = p->keys.back();
        // Only depth areas, dredged areas and depth contours supply charted depths, the candidates
        // for the safety contour.
        if (o.classCode == DEPARE || o.classCode == DRGARE) {
            if (keys.drval1) depths.push_back(*keys.drval1);
            if (keys.drval2) depths.push_back(*keys.drval2);
        } else if (o.classCode == DEPCNT) {
            if (keys.depth) depths.push_back(*keys.depth);
        }
    }
    for (int l = 0; l < kLayerCount; ++l) {
        // Stable, so objects of equal rank keep their dataset order.
        std::stable_sort(ranked[l].begin(), ranked[l].end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        p->byLayer[l].reserve(ranked[l].size());
        for (const auto& [rank, index] : ranked[l]) p->byLayer[l].push_back(index);
    }
    // A second pass, because DepthAreaAt reads the finished AreaFill list. Objects without
    // vertices are left out: their firstVertex would point at a vertex of a later object or past
    // the end.
    for (std::uint32_t i = 0; i < n; ++i) {
        const ChartObject& o = dataset->objects[i];
        if (o.updateFlags != 0 && !o.vertices.empty()) p->updated.push_back(i);
        if (IsDangerPoint(o) && !o.vertices.empty())
            p->dangerAreaDepths.emplace_back(i, DepthAreaAt(*p, p->mercator[p->firstVertex[i]]));
    }
    // unique removes only neighbouring duplicates and therefore needs the sort.
    std::sort(depths.begin(), depths.end());
    depths.erase(std::unique(depths.begin(), depths.end()), depths.end());
    p->chartedDepths = std::move(depths);

    auto addRing = [&p](const std::vector<UnitPoint>& ring) {
        std::vector<QPointF> m;
        m.reserve(ring.size());
        for (const UnitPoint& u : ring)
            m.emplace_back(MercatorX(u.lon * kRadiansPerUnit), MercatorY(u.lat * kRadiansPerUnit));
        if (m.size() >= 3) p->coverage.push_back(std::move(m));
    };
    for (const Polygon& poly : dataset->coverage)
        for (const auto& ring : poly.rings) addRing(ring);
    // Also taken when every coverage ring had fewer than three points. The bounding box then
    // serves as coverage, as a ring that repeats its first corner.
    if (p->coverage.empty() && !dataset->bounds.IsEmpty()) {
        const GeoRect& b = dataset->bounds;
        addRing({{b.west, b.south}, {b.east, b.south}, {b.east, b.north}, {b.west, b.north}, {b.west, b.south}});
    }
    QRectF cb;
    for (const auto& ring : p->coverage)
        for (const QPointF& q : ring)
            cb = cb.isNull() ? QRectF(q, QSizeF(1e-9, 1e-9)) : cb.united(QRectF(q, QSizeF(1e-9, 1e-9)));
    p->coverageBounds = cb;
    return p;
}

}  // namespace

// Reads an object's attributes once into plain fields. The field depth has two sources: VALDCO for
// depth contours and VALSOU for every other class.
ObjectKeys KeysOf(const ChartObject& o) {
    ObjectKeys k;
    for (const Attribute& a : o.attributes) {
        switch (a.code) {
            case SCAMIN:
                // A zero, negative or unreadable value leaves scamin as if the attribute were
                // absent.
                if (const auto v = AttributeInt(o, SCAMIN); v && *v > 0) k.scamin = *v;
                break;
            case VALDCO:
                if (o.classCode == DEPCNT) k.depth = AttributeDouble(o, VALDCO);
                break;
            case VALSOU:
                if (o.classCode != DEPCNT) k.depth = AttributeDouble(o, VALSOU);
                break;
            case DRVAL1:
                k.drval1 = AttributeDouble(o, DRVAL1);
                break;
            case DRVAL2:
                k.drval2 = AttributeDouble(o, DRVAL2);
                break;
            case CATWRK:
                if (o.classCode == WRECKS) k.wreckCategory = AttributeInt(o, CATWRK);
                break;
            default:
                break;
        }
    }
    return k;
}

PreparedDatasetPtr Prepare(const DatasetPtr& dataset) {
    if (!dataset) return nullptr;
    // Recently used datasets, most recent first, found by their dataset in one look-up
    // (a picture of hundreds of datasets asks from several threads at once). An entry
    // holds its dataset, so no other dataset can share its address while it is kept.
    // Entries whose dataset nobody else holds any more are dropped, so a replaced
    // dataset does not linger.
    using Entries = std::list<std::shared_ptr<PreparedDataset>>;
    using Pending = std::shared_future<std::shared_ptr<PreparedDataset>>;
    static std::mutex mutex;
    static Entries cache;
    static std::unordered_map<const Dataset*, Entries::iterator> byDataset;
    // Datasets being prepared: the views of one start (main chart, mini map, ...) want the
    // same chart at once, and each preparing it for itself would multiply the start's work.
    static std::unordered_map<const Dataset*, Pending> building;
    constexpr std::size_t kMaxEntries = 512;
    auto drop = [](Entries::iterator it) {
        // The map entry goes first, since its key is read from the list entry erased next.
        byDataset.erase((*it)->dataset.get());
        return cache.erase(it);
    };
    std::promise<std::shared_ptr<PreparedDataset>> promise;
    Pending other;
    {
        std::lock_guard lock(mutex);
        if (const auto found = byDataset.find(dataset.get()); found != byDataset.end()) {
            // splice moves the entry without invalidating its iterator, so byDataset needs no
            // change.
            cache.splice(cache.begin(), cache, found->second);
            return cache.front();
        }
        // The first thread to ask registers its promise and builds; later ones take the shared
        // future.
        if (const auto b = building.find(dataset.get()); b != building.end())
            other = b->second;
        else
            building.emplace(dataset.get(), promise.get_future().share());
    }
    // Waits without holding the mutex, which the building thread needs to publish its result.
    if (other.valid()) return other.get();  // the other thread's result, or what it threw
    std::shared_ptr<PreparedDataset> built;
    try {
        built = Build(dataset);  // outside the lock: other threads keep drawing
    } catch (...) {
        std::lock_guard lock(mutex);
        // Removed on failure too, so that a later call tries again. Threads already waiting get
        // the same exception.
        building.erase(dataset.get());
        promise.set_exception(std::current_exception());
        throw;
    }
    std::lock_guard lock(mutex);
    // Leaving `building` and entering the cache happen under one lock; a thread looking in between
    // would find neither and build again.
    building.erase(dataset.get());
    promise.set_value(built);
    // This sweep runs only after a build; a cache hit leaves unused entries where they are.
    for (auto it = cache.begin(); it != cache.end();) {
        if ((*it)->dataset.use_count() == 1)
            it = drop(it);  // only the cache holds it
        else
            ++it;
    }
    cache.push_front(built);
    byDataset[dataset.get()] = cache.begin();
    while (cache.size() > kMaxEntries) drop(std::prev(cache.end()));
    return built;
}

SoundingDigits FormatSounding(double depth, int units) {
    SoundingDigits s;
    // The sign is carried by this flag alone; the digits come from the absolute value.
    s.drying = depth < 0.0;
    double v = std::fabs(depth);
    if (units == 1)
        v /= 0.3048;  // feet
    else if (units == 2)
        v /= 1.8288;  // fathoms
    if (units == 0 && v < 31.0) {
        // Cuts rather than rounds, so a positive depth is not shown deeper than it is: 7.46 gives
        // 74 tenths, written as 7 and 4. The small addend saves a value that binary rounding left
        // just under a full tenth.
        const long tenthsTotal = std::lround(std::floor(v * 10.0 + 1e-6));
        s.whole = std::to_string(tenthsTotal / 10);
        // Stays empty for a whole number, so 5.0 is written without a tenth.
        if (tenthsTotal % 10 != 0) s.tenths = std::to_string(tenthsTotal % 10);
    } else {
        // Feet, fathoms and depths from 31 metres up have no tenths: 31.7 metres gives 31, and 10
        // metres in feet gives 32.
        s.whole = std::to_string(static_cast<long>(std::floor(v + 1e-6)));
    }
    return s;
}

// Joins character, group, colours and period: LITCHR 2, SIGGRP "(3)", COLOUR 3 and SIGPER 10 give
// "Fl(3) R 10s". Without a character that the table can name the result is empty, whatever else is
// known.
std::string LightDescription(const ChartObject& light) {
    static const char* const kCharacters[] = {"",     "F",     "Fl",     "LFl",    "Q",     "VQ",    "UQ",     "Iso",
                                              "Oc",   "IQ",    "IVQ",    "IUQ",    "Mo",    "FFl",   "Fl+LFl", "Oc+Fl",
                                              "FLFl", "Al.Oc", "Al.LFl", "Al.Fl",  "Al.Gr", "",      "",       "",
                                              "",     "Q+LFl", "VQ+LFl", "UQ+LFl", "Al",    "Al.FFl"};
    static const char* const kColours[] = {"", "W", "Bk", "R", "G", "Bu", "Y", "Gy", "Br", "Am", "Vi", "Or", "M", "Pk"};
    const auto character = AttributeInt(light, LITCHR);
    // The range tests must come before the table is indexed. Gaps in the table are empty strings
    // and count as unknown.
    if (!character || *character <= 0 || *character >= static_cast<int>(std::size(kCharacters)) ||
        kCharacters[*character][0] == '\0')
        return {};
    std::string text = kCharacters[*character];
    // A single flash or an empty group is not written out.
    if (const auto group = AttributeText(light, SIGGRP); group && !group->empty() && *group != "()" && *group != "(1)")
        text += *group;
    std::string colours;
    // Several colours run together, 1 and 3 giving "WR"; numbers outside the table are left out.
    for (int c : AttributeList(light, COLOUR))
        if (c > 0 && c < static_cast<int>(std::size(kColours))) colours += kColours[c];
    if (!colours.empty()) text += ' ' + colours;
    if (const auto period = AttributeDouble(light, SIGPER); period && *period > 0.0) {
        char buf[24];
        // %g writes no needless zeros: 10.0 becomes "10s" and 2.5 becomes "2.5s".
        std::snprintf(buf, sizeof buf, " %gs", *period);
        text += buf;
    }
    return text;
}

// Writes the natures in order, separated by dots: natures 4 and 1 with the single quality 1 give
// "fS.M". With `qualities` false the same object gives "S.M".
std::string SeabedText(const ChartObject& seabed, bool qualities) {
    static const char* const kNatures[] = {"", "M",  "Cy", "Si", "S",  "St", "G", "P",  "Cb", "R",
                                           "", "Lv", "",   "",   "Co", "",   "",  "Sh", "Bo"};
    static const char* const kQualities[] = {"", "f", "m", "c", "bk", "sy", "so", "sf", "v", "ca", "h"};
    const std::vector<int> natures = AttributeList(seabed, NATSUR);
    const std::vector<int> quals = qualities ? AttributeList(seabed, NATQUA) : std::vector<int>{};
    std::string text;
    for (std::size_t k = 0; k < natures.size(); ++k) {
        const int n = natures[k];
        // A skipped nature still uses up its place k, so later natures keep their own qualities.
        // The dot is added after this test and never stands for a skipped one.
        if (n <= 0 || n >= static_cast<int>(std::size(kNatures)) || kNatures[n][0] == '\0') continue;
        if (!text.empty()) text += '.';
        // Qualities pair with the natures in order, as the cell lists them.
        if (k < quals.size() && quals[k] > 0 && quals[k] < static_cast<int>(std::size(kQualities)))
            text += kQualities[quals[k]];
        text += kNatures[n];
    }
    return text;
}

}  // namespace chartengine

namespace chartengine {

// Clips against one side after another, each pass working on the result of the one before. The
// ring may be open or closed. Pieces of a concave ring that leaves and re-enters the rectangle
// stay one ring, joined along the side.
std::vector<QPointF> ClipRingToRect(const QPointF* points, std::size_t count, const QRectF& rect) {
    std::vector<QPointF> in(points, points + count), out;
    auto clipEdge = [&](auto inside, auto intersect) {
        out.clear();
        // An earlier side may have removed everything, and back() must not be called on an empty
        // vector.
        if (in.empty()) return;
        // Starting from the last point brings in the edge that closes the ring.
        QPointF prev = in.back();
        bool prevIn = inside(prev);
        for (const QPointF& cur : in) {
            const bool curIn = inside(cur);
            // The crossing goes in before the current point, which keeps the order of the ring.
            if (curIn != prevIn) out.push_back(intersect(prev, cur));
            if (curIn) out.push_back(cur);
            prev = cur;
            prevIn = curIn;
        }
        in.swap(out);
    };
    const double l = rect.left(), r = rect.right(), t = rect.top(), b = rect.bottom();
    auto atX = [](QPointF a, QPointF c, double x) {
        // Called only for ends on different sides of x, so the divisor is not 0. From (-10, 0) to
        // (10, 20) at x = 0, k is 0.5 and y is 10.
        const double k = (x - a.x()) / (c.x() - a.x());
        return QPointF(x, a.y() + k * (c.y() - a.y()));
    };
    auto atY = [](QPointF a, QPointF c, double y) {
        const double k = (y - a.y()) / (c.y() - a.y());
        return QPointF(a.x() + k * (c.x() - a.x()), y);
    };
    clipEdge([l](QPointF p) { return p.x() >= l; }, [&](QPointF a, QPointF c) { return atX(a, c, l); });
    clipEdge([r](QPointF p) { return p.x() <= r; }, [&](QPointF a, QPointF c) { return atX(a, c, r); });
    clipEdge([t](QPointF p) { return p.y() >= t; }, [&](QPointF a, QPointF c) { return atY(a, c, t); });
    clipEdge([b](QPointF p) { return p.y() <= b; }, [&](QPointF a, QPointF c) { return atY(a, c, b); });
    return in;
}

namespace {
// Liang-Barsky: the part of segment a-b inside the rectangle, as parameters t0..t1.
bool ClipSegment(QPointF a, QPointF b, const QRectF& r, double& t0, double& t1) {
    // Starts with the whole segment, and each side then narrows it. From (-10, 5) to (30, 5) with
    // sides at 0 and 20, t0 becomes 0.25 and t1 becomes 0.75. After a false return both values are
    // meaningless.
    t0 = 0.0, t1 = 1.0;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this side: the segment is rejected only when it lies beyond it, and lying on
        // the side counts as inside. A segment of zero length takes this branch four times and
        // becomes a point test.
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
        } else {
            const double t = q[i] / p[i];
            // A negative p means the segment enters across this side, a positive one that it
            // leaves.
            if (p[i] < 0.0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
            // Equal values pass, so touching a side or corner at a single point counts as a hit.
            if (t0 > t1) return false;
        }
    }
    return true;
}
}  // namespace

// Appends to `runs` without clearing it. With sides at 0 and 20, the line (-10, 5), (10, 5), (30,
// 5) gives one run of (0, 5), (10, 5), (20, 5).
void ClipPolylineToRect(const QPointF* points, std::size_t count, const QRectF& rect,
                        std::vector<std::vector<QPointF>>& runs) {
    std::vector<QPointF> run;
    for (std::size_t i = 1; i < count; ++i) {
        double t0, t1;
        const QPointF a = points[i - 1], b = points[i];
        if (!ClipSegment(a, b, rect, t0, t1)) {
            if (run.size() >= 2) runs.push_back(std::move(run));
            // A moved-from vector has no specified content, so it is cleared before further use.
            run.clear();
            continue;
        }
        const QPointF p0 = a + (b - a) * t0, p1 = a + (b - a) * t1;
        // With t0 above 0 the segment comes in from outside, so it cannot continue the previous
        // run.
        if (run.empty() || t0 > 0.0) {
            if (run.size() >= 2) runs.push_back(std::move(run));
            run.clear();
            run.push_back(p0);
        }
        run.push_back(p1);
        // The segment leaves the rectangle, which ends the run. It holds at least two points here,
        // though they may be equal where a segment only touches a corner.
        if (t1 < 1.0) {
            runs.push_back(std::move(run));
            run.clear();
        }
    }
    if (run.size() >= 2) runs.push_back(std::move(run));
}

// Counts the edges crossed by a ray towards larger x; an odd count means inside. The edge from the
// last point to the first is included, so the ring need not repeat its first point.
bool PointInRing(const QPointF* pts, std::size_t n, QPointF p) {
    bool inside = false;
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const QPointF& a = pts[i];
        const QPointF& b = pts[j];
        // Strict on both sides, so a vertex at exactly p's height counts for only one side of the
        // ray. Horizontal edges never pass, which keeps the division below from dividing by zero.
        if ((a.y() > p.y()) != (b.y() > p.y())) {
            const double x = a.x() + (p.y() - a.y()) * (b.x() - a.x()) / (b.y() - a.y());
            if (p.x() < x) inside = !inside;
        }
    }
    return n >= 3 && inside;
}

// True also for a segment lying wholly inside or just touching the rectangle.
bool SegmentIntersectsRect(QPointF a, QPointF b, const QRectF& rect) {
    double t0, t1;
    return ClipSegment(a, b, rect, t0, t1);
}

bool SegmentsIntersect(QPointF a, QPointF b, QPointF c, QPointF d) {
    auto cross = [](QPointF o, QPointF p, QPointF q) {
        return (p.x() - o.x()) * (q.y() - o.y()) - (p.y() - o.y()) * (q.x() - o.x());
    };
    const double d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
    // A true crossing: each segment has its ends strictly on opposite sides of the other.
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    // Only a bounding box test, which is enough because it is asked only for points already on the
    // segment's line.
    auto onSegment = [](QPointF p, QPointF q, QPointF r) {
        return std::min(p.x(), q.x()) <= r.x() && r.x() <= std::max(p.x(), q.x()) && std::min(p.y(), q.y()) <= r.y() &&
               r.y() <= std::max(p.y(), q.y());
    };
    // Catches touching ends and overlaps on one line: (0, 0)-(10, 0) and (5, 0)-(5, 5) meet
    // because d3 is 0 and (5, 0) lies in the first segment's box.
    return (d1 == 0 && onSegment(c, d, a)) || (d2 == 0 && onSegment(c, d, b)) || (d3 == 0 && onSegment(a, b, c)) ||
           (d4 == 0 && onSegment(a, b, d));
}

}  // namespace chartengine

namespace chartengine {

// Asks the deciders in order, the first that applies settling the matter: supplementary set,
// priority index, then display category.
bool ShownInCategory(const PriorityIndex* index, const DrawProperties& props, const Dataset& dataset,
                     const ChartObject& o, double safetyContourUsed) {
    if (dataset.supplementarySet != 0) return true;
    // When an index is given, props.category is not looked at.
    if (index) return index->PriorityOf(o.classCode, GeometryMaskOf(o)).has_value();
    const DisplayCategory c = DefaultCategoryOf(o.classCode);
    // Base shows a single depth contour, the one at the safety depth in use. That is the value
    // SelectSafetyContour chose, not the one requested: for 8 requested and 5 and 10 charted, the
    // 10 contour is shown. A contour without VALDCO stays hidden.
    if (props.category == DisplayCategory::Base && o.classCode == s57::DEPCNT) {
        const auto v = AttributeDouble(o, s57::VALDCO);
        return v && std::fabs(*v - safetyContourUsed) < 1e-6;
    }
    // Relies on the numeric order of the categories: each one includes those with lower values.
    return static_cast<int>(c) <= static_cast<int>(props.category);
}

}  // namespace chartengine
