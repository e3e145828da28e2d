// MapView: the depth-bearing objects in view as 3D points, and the object filters of
// the lights and 3D searches.
#include <cmath>
#include <set>

#include "chartview/MapView.h"
#include "chartview/MapViewFilters.h"
#include "chartview/MapViewSearches.h"

using namespace chartengine;
using geodesy::UnitPoint;

namespace {

// S-57 object classes and attributes read here.
constexpr std::uint16_t kCOALNE = 30, kDEPCNT = 43, kLIGHTS = 75, kOBSTRN = 86, kSOUNDG = 129, kUWTROC = 153,
                        kWRECKS = 159;
constexpr std::uint16_t kCATOBS = 42, kVALDCO = 174, kVALSOU = 179, kWATLEV = 187;

// The depth value of an object (metres, negative below the datum); none when the
// object gives no point of the 3D picture.
std::optional<double> DepthValue(const ChartObject& o, double obstructionDepth) {
    // VALSOU grows downward and z grows upward, so the sign is turned: a sounding of 3.2 gives
    // -3.2, a drying height stored as -1.5 gives 1.5.
    const std::optional<double> valsou = AttributeDouble(o, kVALSOU);
    switch (o.classCode) {
        case kOBSTRN:
            if (valsou) return -*valsou;
            // The caller's obstructionDepth is a positive depth: 5 becomes -5 here and a z of -10
            // with a depthFactor of 2. In this search the case concerns points and lines, as
            // MapView3DFilter skips obstruction areas.
            if (AttributeInt(o, kCATOBS) == 6) return -obstructionDepth;  // foul area
            return std::nullopt;
        case kUWTROC: {
            if (valsou) return -*valsou;
            const std::optional<int> watlev = AttributeInt(o, kWATLEV);
            if (watlev && (*watlev == 1 || *watlev == 2 || *watlev == 4 || *watlev == 5)) return -0.5;
            return std::nullopt;
        }
        case kWRECKS:
            if (valsou) return -*valsou;
            return std::nullopt;
        case kDEPCNT: {
            const std::optional<double> valdco = AttributeDouble(o, kVALDCO);
            if (!valdco) return std::nullopt;
            // A zero contour is lowered to -0.5, which keeps it below the coastline's 0.0; a
            // contour of 10 gives -10.
            return *valdco == 0.0 ? -0.5 : -*valdco;
        }
        case kCOALNE:
            return 0.0;
        default:
            return 10.0;  // soundings carry their own depths
    }
}

}  // namespace

FilterAnswer MapViewLightsFilter::Filter(const Dataset&, const ChartObject& object) {
    return object.classCode == kLIGHTS ? FilterAnswer::Draw : FilterAnswer::Skip;
}

// Decides by class alone, except that obstructions and wrecks must not be areas. Find3DPointsIn
// handles each class accepted here, so a new class also needs its depth rule in DepthValue, whose
// default would place it at 10.0.
FilterAnswer MapView3DFilter::Filter(const Dataset&, const ChartObject& object) {
    switch (object.classCode) {
        case kSOUNDG:
        case kDEPCNT:
        case kCOALNE:
        case kUWTROC:
            return FilterAnswer::Draw;
        case kOBSTRN:
        case kWRECKS:
            return object.primitive != Primitive::Area ? FilterAnswer::Draw : FilterAnswer::Skip;
        default:
            return FilterAnswer::Skip;
    }
}

std::optional<std::list<TMap3DPoint>> Find3DPointsIn(const MapViewState& state, float obstructionDepth,
                                                     float depthFactor, bool absolutePositions) {
    if (!state.canvas.windowed || !state.canvas.projected) return std::nullopt;
    geodesy::GeoRect visible;
    if (!state.canvas.VisibleGeoRect(&visible)) return std::nullopt;
    std::list<TMap3DPoint> points;
    const QRect logical = MapView::ClientCentreRect(QRect(QPoint(0, 0), state.canvas.client), nullptr);
    GeoProjection projection;
    // The canvas parameters describe the shown picture, so the queries cover the same area as the
    // rectangle and pixels taken from the canvas.
    projection.SetParameters(state.canvas.parameters);
    MapViewStateFilter stateFilter(state);
    TMapViewQueries list;
    // The result is not checked: without a query the loops below find nothing, and the caller gets
    // an empty list rather than none.
    CreateStateQueries(state, list, logical, projection, 2, &stateFilter, nullptr);

    const Guid vendor = *GuidFromString(kS57ProductFamilyGuid);
    // Used for relative x only. At a south latitude of 60 degrees the cosine is 0.5, so a point
    // 1000 units east of the west edge gets x 500.
    const double cosSouth = std::cos(geodesy::UnitsToDegrees(visible.south) * M_PI / 180.0);
    MapView3DFilter filter;
    // An object seen through two overlapping queries or datasets counts once.
    std::set<std::pair<const Dataset*, std::uint32_t>> seen;

    // Tests each vertex by itself, so a contour that leaves the view still gives its vertices
    // inside it.
    auto add = [&](UnitPoint p, double z) {
        if (!RectContains(visible, p)) return;
        TMap3DPoint point;
        if (absolutePositions) {
            point.x = p.lon;
            point.y = p.lat;
        } else {
            // The differences are formed in double and in 64 bits, because two 32-bit coordinates
            // can lie further apart than 32 bits hold.
            point.x = static_cast<std::int32_t>((static_cast<double>(p.lon) - visible.west) * cosSouth);
            point.y = static_cast<std::int32_t>(static_cast<std::int64_t>(p.lat) - visible.south);
        }
        point.z = z;
        QPoint pixel;
        if (state.canvas.PositionToPixel(p, &pixel)) {
            point.pixelX = pixel.x();
            point.pixelY = pixel.y();
        }
        points.push_back(point);
    };

    bool hasSymbolization = false;
    for (const TMapViewSymb& s : state.symbolizations) hasSymbolization |= s.databaseGuid == vendor && s.symbolization;
    for (const auto& entry : list.Entries()) {
        if (entry->databaseGuid != vendor || !hasSymbolization) continue;
        for (const ChartQueryPtr& q : entry->queries) {
            if (!q) continue;
            // Replaces the state's filter, so the display setting and the viewing groups do not
            // decide which objects become points.
            q->SetFilter(&filter);
            // Queries may arrive unexecuted; one that already has datasets is not run again, and a
            // failure loses only that query.
            if (q->Datasets().empty() && FAILED(q->Execute())) continue;
            for (const DatasetPtr& dataset : q->Datasets()) {
                if (!dataset) continue;
                for (std::uint32_t index : dataset->ObjectsIn(visible)) {
                    const ChartObject& o = dataset->objects[index];
                    // ObjectsIn asks the dataset and not the query, so the class filter has to be
                    // applied here as well.
                    if (filter.Filter(*dataset, o) != FilterAnswer::Draw) continue;
                    // The id is paired with its dataset, so equal ids in two datasets stay
                    // separate objects.
                    if (!seen.insert({dataset.get(), o.id}).second) continue;
                    if (o.classCode == kSOUNDG) {
                        if (!std::isnan(o.depth) && !o.vertices.empty())
                            add(o.vertices.front(), -o.depth * depthFactor);
                        continue;
                    }
                    const std::optional<double> depth = DepthValue(o, obstructionDepth);
                    if (!depth) continue;
                    const double z = *depth * depthFactor;
                    if (o.primitive == Primitive::Point) {
                        if (!o.vertices.empty()) add(o.vertices.front(), z);
                    } else {
                        for (const UnitPoint& p : o.vertices) add(p, z);
                    }
                }
            }
        }
    }
    // The queries were given pointers to the local filters. `filter` is declared after `list` and
    // would be destroyed before it, so the queries are released here first.
    list.ReleaseAll();
    return points;
}

int MapView::Get3DPoints(float obstructionDepth, float depthFactor, std::list<TMap3DPoint>* points,
                         bool absolutePositions) {
    if (!points) return 0;
    points->clear();
    try {
        // The search works on a temporary copy of the state that lives until this statement ends.
        // The caller's list is replaced only by a complete result and is otherwise left empty.
        std::optional<std::list<TMap3DPoint>> found =
            Find3DPointsIn(TakeState(), obstructionDepth, depthFactor, absolutePositions);
        if (!found) return 0;
        *points = std::move(*found);
        Record3DKey();
        return 1;
    } catch (const std::exception& e) {
        // Called by the host: nothing the search throws leaves here.
        Log(std::string("<MapView::Get3DPoints> Exception: ") + e.what());
        points->clear();
        return 0;
    }
}
