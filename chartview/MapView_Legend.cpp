// MapView: the legend information of the datasets in view and the display of one
// dataset.
#include <cmath>
#include <exception>
#include <limits>
#include <optional>

#include <QDate>

#include "chartdata/GeoObjectLookup.h"
#include "chartdata/MapManager.h"
#include "chartview/MapView.h"
#include "chartview/MapViewHelpers.h"
#include "chartview/MapViewPropertyCodes.h"
#include "chartview/MapViewSearches.h"
#include "chartview/TMapLegendData.h"

using namespace chartengine;
using geodesy::UnitPoint;

namespace {

constexpr std::uint16_t kCoverageClass = 302, kCoverageClassOther = 53355, kQualityClass = 308, kCatzoc = 72;
constexpr std::uint16_t kMagneticVariationClass = 81, kValmag = 176, kValacm = 173, kRyrmgv = 130;

// Indexed by the CATZOC value less one: 1 gives A1, 3 gives B, 6 gives U.
const char* const kZoneNames[6] = {"A1", "A2", "B", "C", "D", "U (data not assessed)"};

// An empty value gives 0.0 with `present` false, so callers must look at `present` before they
// take 0 as a setting.
double ToDouble(const MapViewValue& v, bool* present) {
    *present = !std::holds_alternative<std::monostate>(v);
    return std::visit(
        [](auto x) -> double {
            if constexpr (std::is_same_v<decltype(x), std::monostate>)
                return 0.0;
            else
                return static_cast<double>(x);
        },
        v);
}

// Whether an area object covers a position (engine units, even-odd over its rings).
bool AreaCovers(const ChartObject& o, UnitPoint p) {
    // The bounds test comes first because it rejects most positions without building the rings.
    if (o.primitive != Primitive::Area || !RectContains(o.bounds, p)) return false;
    std::vector<std::vector<QPoint>> rings;
    // An object that reports no parts is still read as one ring, hence at least one turn; the
    // inner loop also stops at the vertex count.
    for (std::size_t k = 0; k < std::max<std::size_t>(1, o.PartCount()); ++k) {
        const auto [from, to] = o.PartRange(k);
        std::vector<QPoint> ring;
        for (std::size_t v = from; v < to && v < o.vertices.size(); ++v)
            ring.emplace_back(o.vertices[v].lon, o.vertices[v].lat);
        rings.push_back(std::move(ring));
    }
    // Crossings are summed over all rings so that holes work: inside a hole the outer ring and the
    // hole count 1 each, and the even total of 2 means not covered.
    int total = 0;
    for (const auto& ring : rings) total += mapview::WindingCrossing(QPoint(p.lon, p.lat), ring);
    return total % 2 == 1;
}

// The magnetic variation at a position from the dataset's magnetic variation objects
// (degrees, east positive): the area that covers the position, else the nearest point
// or line, carried from its reference year to `year` by the annual change (minutes).
std::optional<double> MagneticVariationAt(const Dataset& dataset, UnitPoint p, int year) {
    // The first covering area in dataset order ends the search, even after a nearer point was
    // found. Areas that do not cover the position are passed over. Lines are measured to their
    // vertices and not to the stretches between them, in plain engine units, and at equal distance
    // the earlier object stays.
    const ChartObject* best = nullptr;
    double bestDistance = std::numeric_limits<double>::max();
    for (const ChartObject& o : dataset.objects) {
        if (o.classCode != kMagneticVariationClass || !AttributeDouble(o, kValmag)) continue;
        if (AreaCovers(o, p)) {
            best = &o;
            break;
        }
        if (o.primitive == Primitive::Area) continue;
        for (const UnitPoint& v : o.vertices) {
            const double d = std::hypot(static_cast<double>(v.lon) - p.lon, static_cast<double>(v.lat) - p.lat);
            if (d < bestDistance) bestDistance = d, best = &o;
        }
    }
    if (!best) return std::nullopt;
    double degrees = *AttributeDouble(*best, kValmag);
    const std::optional<int> since = AttributeInt(*best, kRyrmgv);
    const std::optional<double> change = AttributeDouble(*best, kValacm);
    // A variation of 2.5 degrees for 2015 with a change of 6 minutes a year becomes 2.5 + 6 / 60 *
    // 10 = 3.5 in 2025. Without a reference year or annual change, or with a reference year not
    // yet past, the charted value is used as it stands.
    if (since && change && *since > 0 && year > *since) degrees += *change / 60.0 * (year - *since);
    return degrees;
}

}  // namespace

// Turns yyyyMMdd text into an OLE date, the days since 30 December 1899: "19000101" gives 2. Text
// of another length or an impossible date such as "20230230" gives 0.0, so 0.0 serves as no date.
double OleDateFromText(const std::string& t) {
    if (t.size() != 8) return 0.0;
    const QDate d = QDate::fromString(QString::fromStdString(t), QStringLiteral("yyyyMMdd"));
    if (!d.isValid()) return 0.0;
    return static_cast<double>(QDate(1899, 12, 30).daysTo(d));
}

namespace {

// A drawing property of the state; none when it was never set.
std::optional<MapViewValue> PropertyOf(const MapViewState& state, std::int32_t number) {
    for (const auto& [n, v] : state.properties)
        if (n == number) return v;
    return std::nullopt;
}

}  // namespace

// Fills the record in layers: first the legend's own values, then what the view's properties and
// the dataset's objects add, and last what the front picture tells. The picture is optional;
// without it the record is still returned, with no safety contour.
std::optional<TMapLegendData> LegendTextsIn(const MapViewState& state, const ChartLegend& legend,
                                            const Dataset& dataset, const UnitPoint* position) {
    if (!state.ready) return std::nullopt;
    const LegendValues values = legend.Values(dataset);
    TMapLegendData record;
    record.dataset = dataset.guid;
    record.depthUnits = values.depthUnits;
    record.heightUnits = values.heightUnits;
    record.soundingDatum = values.soundingDatum;
    record.verticalDatum = values.verticalDatum;
    record.horizontalDatum = values.horizontalDatum;
    record.soundingDatumCode = values.soundingDatumCode;
    record.verticalDatumCode = values.verticalDatumCode;
    record.horizontalDatumCode = values.horizontalDatumCode;
    record.editionDate = OleDateFromText(values.editionDate);
    record.updateDate = OleDateFromText(values.updateDate);
    record.editionNumber = values.editionNumber;
    record.updateNumber = values.updateNumber;
    record.datasetName = values.datasetName;
    record.producer = values.producer;
    record.agencyCode = values.producingAgency;
    record.compilationScale = values.compilationScale;
    record.projection = values.projection;
    // One position serves the variation, the zone of confidence and the test for the drawn
    // dataset, so these always speak of the same place.
    const UnitPoint at = position ? *position : UnitPoint{state.projection.centreLon, state.projection.centreLat};
    if (const std::optional<double> variation = MagneticVariationAt(dataset, at, QDate::currentDate().year()))
        record.magneticVariation = *variation;
    if (const std::optional<MapViewValue> units = PropertyOf(state, drawprop::kDepthUnits)) {
        bool present = false;
        const double u = ToDouble(*units, &present);
        // The view's depth unit replaces the dataset's own: 0 is metres, 1 feet, and any other
        // number fathoms. An empty value keeps what the legend gave.
        if (present) record.depthUnits = u == 0 ? "Metres" : u == 1 ? "Feet" : "Fathoms";
    }
    const mapview::DatasetRecord r = mapview::RecordOf(dataset);
    record.recordValue52 = r.value52;
    record.recordValue20 = static_cast<std::int32_t>(r.scaleLevel);
    record.recordValue572 = 0;

    // Zone of confidence: at the position (own ship), else at the view centre, else
    // anywhere in the uncovered part of the window.
    geodesy::GeoRect visible;
    const bool haveVisible = state.canvas.VisibleGeoRect(&visible);
    bool haveCoverage = false, haveZone = !record.quality.empty();
    for (const ChartObject& o : dataset.objects) {
        // Each of the two is taken once, so the walk can end as soon as both are found.
        if (haveCoverage && haveZone) break;
        if (!haveCoverage && (o.classCode == kCoverageClass || o.classCode == kCoverageClassOther)) {
            record.coverageReference = chartdata::ObjectReference(dataset, o);
            haveCoverage = true;
        } else if (!haveZone && o.classCode == kQualityClass) {
            const std::optional<int> zone = AttributeInt(o, kCatzoc);
            // Guards the index into kZoneNames; an object without a usable zone is passed over and
            // a later one may still supply it.
            if (!zone || *zone < 1 || *zone > 6) continue;
            const std::string name = kZoneNames[*zone - 1];
            if (AreaCovers(o, at)) {
                record.quality =
                    (position ? "Vessel in zone of confidence " : "Map centered in zone of confidence ") + name;
                haveZone = true;
            } else if (haveVisible && RectsIntersect(o.bounds, visible)) {
                record.quality = "zone of confidence " + name;
                haveZone = true;
            }
        }
    }
    record.official = mapview::IsOfficial(r);
    const std::shared_ptr<EngineSceneObject>& scene = state.frontScene;
    QPoint pixel;
    if (scene && state.canvas.PositionToPixel(at, &pixel)) {
        // The canvas follows the shown picture, so its pixel fits the front scene's record. Only
        // the dataset drawn at that pixel is marked; without a scene or a pixel the field keeps
        // its initial value.
        const std::optional<EngineScene::DrawnDataset> drawn = scene->Scene().DrawnAt(pixel);
        record.atPosition = drawn && drawn->dataset == dataset.guid;
    }
    const std::optional<double> contour = scene ? scene->Scene().SafetyContourUsed() : std::nullopt;
    // The largest double stands for no contour in the scene's answer, and the legend shows that as
    // -1.0, the same as when there is no scene. The safety depth below follows the same rule.
    record.safetyContour = contour && *contour != std::numeric_limits<double>::max() ? *contour : -1.0;
    if (const std::optional<MapViewValue> depth = PropertyOf(state, drawprop::kSafetyDepth)) {
        bool present = false;
        const double d = ToDouble(*depth, &present);
        record.safetyDepth = present && d != std::numeric_limits<double>::max() ? d : -1.0;
    }
    return record;
}

// Starts from what the front picture drew and looks each dataset up again in its database. The
// result follows the database list, then the scene's order. Databases without a view and datasets
// no longer found are left out. A state that is not ready gives an empty list, as LegendTextsIn
// then returns nothing.
std::optional<std::vector<TMapLegendData>> LegendDataIn(const MapViewState& state, const ChartLegend& legend,
                                                        const UnitPoint* position) {
    if (!state.frontScene) return std::nullopt;
    std::vector<TMapLegendData> list;
    for (const TMapViewDatabase& entry : state.databases) {
        const ChartDatabasePtr view = entry.database ? entry.database->View() : nullptr;
        if (!view) continue;
        for (const Guid& guid : state.frontScene->Scene().DatasetsDrawn(view->guid)) {
            const DatasetPtr dataset = chartdata::FindDatasetPtr(view, guid);
            if (!dataset) continue;
            const std::int32_t set = mapview::RecordOf(*dataset).setNumber;
            if (set != 0 && set != 189) continue;
            if (std::optional<TMapLegendData> record = LegendTextsIn(state, legend, *dataset, position))
                list.push_back(std::move(*record));
        }
    }
    return list;
}

// Returns 0, with the list untouched, when there is no front picture. After that the result is 1
// even when no legend exists or an exception emptied the list, so callers must read the list
// itself.
int MapView::GetLegendData(std::vector<TMapLegendData>* list, const UnitPoint* position) {
    if (!list) return 0;
    const MapViewState state = TakeState();
    if (!state.frontScene) return 0;
    list->clear();
    // The shared pointer is held for the whole search, so the legend outlives it even if the
    // manager lets go of its own.
    const std::shared_ptr<ChartLegend> legend = manager_ ? manager_->Legend() : nullptr;
    if (!legend) return 1;
    try {
        if (std::optional<std::vector<TMapLegendData>> found = LegendDataIn(state, *legend, position))
            *list = std::move(*found);
    } catch (const std::exception& e) {
        // Called by the host: nothing the legend throws leaves here.
        Log(std::string("<MapView::GetLegendData> Exception: ") + e.what());
        list->clear();
    } catch (...) {
        Log("<MapView::GetLegendData> Exception");
        list->clear();
    }
    return 1;
}

// The record is written only on success; each false return leaves it as the caller passed it.
bool MapView::GetLegendTexts(TMapLegendData* record, const Dataset& dataset, const UnitPoint* position) {
    if (!record) return false;
    try {
        const std::shared_ptr<ChartLegend> legend = manager_ ? manager_->Legend() : nullptr;
        if (!legend) return false;
        const std::optional<TMapLegendData> found = LegendTextsIn(TakeState(), *legend, dataset, position);
        if (!found) return false;
        *record = *found;
        return true;
    } catch (const std::exception& e) {
        // Called by the host: nothing the legend throws leaves here.
        Log(std::string("<MapView::GetLegendTexts> Exception: ") + e.what());
    } catch (...) {
        Log("<MapView::GetLegendTexts> Exception");
    }
    return false;
}

// Centres the view on a dataset and takes over its compilation scale. Unreadable or empty GUID
// text gives E_INVALIDARG and a missing database or dataset an error, while 1, which SUCCEEDED
// accepts, means that nothing was moved: the manager is not ready or the dataset has no area.
HRESULT MapView::ShowDataset(const std::string& databaseName, const std::string& datasetGuidText) {
    const std::optional<Guid> guid = datasetGuidText.empty() ? std::nullopt : GuidFromString(datasetGuidText);
    if (!guid) return E_INVALIDARG;
    if (!manager_ || !manager_->IsReady()) return 1;
    GeoDatabasePtr database;
    const HRESULT found = manager_->GetCatalogue(databaseName, &database);
    if (FAILED(found)) return found;
    if (!database || !database->View()) return E_FAIL;
    const DatasetPtr dataset = chartdata::FindDatasetPtr(database->View(), *guid);
    if (!dataset) return E_FAIL;
    // The first area with vertices stands for the whole dataset, whatever its class; further areas
    // do not widen the rectangle.
    const ChartObject* area = nullptr;
    for (const ChartObject& o : dataset->objects)
        if (o.primitive == Primitive::Area && !o.vertices.empty()) {
            area = &o;
            break;
        }
    if (!area) return 1;
    const GeoRect& e = area->bounds;
    // The sum is formed in 64 bits: edges of 1500000000 and 1600000000 add up to 3100000000,
    // beyond 32 bits, while the middle, 1550000000, fits again.
    const UnitPoint middle{static_cast<std::int32_t>((static_cast<std::int64_t>(e.west) + e.east) / 2),
                           static_cast<std::int32_t>((static_cast<std::int64_t>(e.south) + e.north) / 2)};
    const std::uint32_t s = mapview::RecordOf(*dataset).compilationScale;
    const UnitPoint centre = VisibleCentre(middle);
    BeginUpdate();
    {
        // Centre and scale change under one lock so that a reader holding it cannot see the new
        // centre with the old scale.
        std::lock_guard lock(stateLock_);
        centreLon = centre.lon;
        centreLat = centre.lat;
        // A dataset without a compilation scale moves the view but keeps the current scale.
        if (s != 0) {
            scale = s;
            scaleDouble_ = s;
        }
    }
    // Must follow the assignments above, and runs after stateLock_ has been released.
    UpdateProjection(false);
    EndUpdate(false);
    return S_OK;
}
