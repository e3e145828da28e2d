/*
 * Finds the chart objects that touch a search area and that a filter lets through. Search turns
 * the area into a Mercator polygon, takes candidates from each dataset by bounding box, asks the
 * filter about each and only then runs the costlier geometric test. DangerFilter decides from an
 * object's class and attributes, comparing depths and clearances with its limits, so these must be
 * in place before Search runs.
 */
#include "platform/chartengine/DangerQuery.h"

#include <algorithm>
#include <cmath>

#include "platform/chartengine/Presentation.h"
#include "platform/chartengine/Projection.h"

namespace chartengine {

using namespace s57;

bool IsCautionAreaClass(std::uint16_t c) {
    static constexpr std::uint16_t kClasses[] = {4,   20,  23,  25,  27,  41,  46,  48,  51,  56,
                                                 66,  67,  68,  82,  83,  88,  92,  96,  109, 110,
                                                 112, 120, 133, 145, 146, 147, 148, 149, 150, 152};
    return std::find(std::begin(kClasses), std::end(kClasses), c) != std::end(kClasses);
}

void DangerFilter::SetFilterProperty(int number, double value) {
    // A NaN or infinite value leaves the old depth in force; with NaN every comparison below would
    // be false.
    if (number == 2 && std::isfinite(value)) safetyDepth_ = value;
}

FilterAnswer DangerFilter::Filter(const Dataset&, const ChartObject& o) {
    // Tested before the switch, so a listed class is drawn whatever its attributes say.
    if (IsCautionAreaClass(o.classCode)) return FilterAnswer::Draw;
    switch (o.classCode) {
        case LNDARE:
        case COALNE:
        case SLCONS:
        case UNSARE:
        case PONTON:
        case HULKES:
        case CAUSWY:
            return FilterAnswer::Draw;
        case DEPARE:
        case DRGARE: {
            const auto d1 = AttributeDouble(o, DRVAL1);
            return (!d1 || *d1 < safetyContour_) ? FilterAnswer::Draw : FilterAnswer::Skip;
        }
        case DEPCNT: {
            // A contour without a value is skipped, and one exactly at the safety contour is too:
            // with a limit of 10, 9.9 draws and 10 does not.
            const auto v = AttributeDouble(o, VALDCO);
            return (v && *v < safetyContour_) ? FilterAnswer::Draw : FilterAnswer::Skip;
        }
        case SOUNDG: {
            // NaN marks a sounding without its own depth; VALSOU then stands in, and a missing
            // VALSOU counts as 0.
            const double d = std::isnan(o.depth) ? AttributeDouble(o, VALSOU).value_or(0.0) : o.depth;
            return d < safetyDepth_ ? FilterAnswer::Draw : FilterAnswer::Skip;
        }
        case UWTROC:
        case WRECKS:
        case OBSTRN: {
            // An unknown depth counts as dangerous here.
            const auto v = AttributeDouble(o, VALSOU);
            return (!v || *v < safetyDepth_) ? FilterAnswer::Draw : FilterAnswer::Skip;
        }
        case BRIDGE:
        case CBLOHD:
        case PIPOHD: {
            // Vertical clearance: VERCLR, VERCSA (184), VERCCL (182), VERCOP (183).
            for (std::uint16_t code : {std::uint16_t{181}, std::uint16_t{184}, std::uint16_t{182}, std::uint16_t{183}})
                if (const auto v = AttributeDouble(o, code))
                    return *v < shipHeight_ ? FilterAnswer::Draw : FilterAnswer::Skip;
            return FilterAnswer::Skip;
        }
        default:
            return FilterAnswer::Skip;
    }
}

namespace {
// 2^30 units make a quarter turn, so 536870912 units are 45 degrees.
constexpr double kRadiansPerUnit = 3.14159265358979323846 / 2.0 / 1073741824.0;
QPointF ToMercator(const UnitPoint& u) {
    return {MercatorX(u.lon * kRadiansPerUnit), MercatorY(u.lat * kRadiansPerUnit)};
}
}  // namespace

HRESULT DangerQuery::Search(std::vector<DangerHit>& hits) const {
    if (!database_) return E_NOINTERFACE;
    std::vector<UnitPoint> ring = area_;
    // A repeated closing point would add a zero-length edge and let A, B, A pass as three corners.
    if (ring.size() >= 2 && ring.front().lon == ring.back().lon && ring.front().lat == ring.back().lat) ring.pop_back();
    if (ring.size() < 3) return E_INVALIDARG;
    GeoRect box = GeoRect::Empty();
    for (const UnitPoint& p : ring) box.Include(p);
    std::vector<QPointF> poly;
    for (const UnitPoint& p : ring) poly.push_back(ToMercator(p));
    const std::size_t np = poly.size();
    // Vertices alone are not enough: a long line can cross the area with no vertex inside it,
    // hence the edge test.
    auto crossesArea = [&](const QPointF* pts, std::size_t n, bool closed) {
        for (std::size_t v = 0; v < n; ++v)
            if (PointInRing(poly.data(), np, pts[v])) return true;
        // The check for n = 0 keeps n - 1 from wrapping around. Four points give four segments
        // when closed, three when open.
        const std::size_t segs = closed ? n : (n ? n - 1 : 0);
        for (std::size_t v = 0; v < segs; ++v) {
            const QPointF a = pts[v], b = pts[(v + 1) % n];
            for (std::size_t e = 0; e < np; ++e)
                if (SegmentsIntersect(a, b, poly[e], poly[(e + 1) % np])) return true;
        }
        return false;
    };
    const std::vector<DatasetPtr> deferred =
        database_->deferred ? database_->deferred->ReadMeeting(box) : std::vector<DatasetPtr>{};
    for (const std::vector<DatasetPtr>* list : {&database_->datasets, &deferred})
        for (const DatasetPtr& d : *list) {
            if (!d || !RectsIntersect(d->bounds, box)) continue;
            const PreparedDatasetPtr p = Prepare(d);
            for (std::uint32_t i : d->ObjectsIn(box)) {
                if (i >= d->objects.size()) continue;
                const ChartObject& o = d->objects[i];
                if (o.vertices.empty() || o.primitive == Primitive::None) continue;
                if (filter_) {
                    const FilterAnswer a = filter_->Filter(*d, o);
                    // Hits found before the stop remain in the caller's vector.
                    if (a == FilterAnswer::Stop) return E_ABORT;
                    if (a == FilterAnswer::Skip) continue;
                }
                bool hit = false;
                const std::size_t parts = std::max<std::size_t>(1, o.PartCount());
                // Toggled per ring, so an area lying in a hole is inside two rings and ends up
                // false. One corner is enough, since without a crossing the whole polygon lies on
                // one side of each ring.
                bool inside = false;
                for (std::size_t k = 0; k < parts && !hit; ++k) {
                    const auto [pts, n] = p->Part(i, k);
                    hit = crossesArea(pts, n, o.primitive == Primitive::Area);
                    // The search area lying wholly inside an area object.
                    if (o.primitive == Primitive::Area && PointInRing(pts, n, poly[0])) inside = !inside;
                }
                // The hit carries the dataset pointer because &o points into that dataset's object
                // list.
                if (hit || inside) hits.push_back({database_->guid, d, &o});
            }
        }
    return S_OK;
}

}  // namespace chartengine
