// MapView: the draw queries of a pass or a search, chart coverage at a position and
// the scale levels.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "chartview/MapView.h"
#include "chartview/MapViewHelpers.h"

using namespace chartengine;
using geodesy::UnitPoint;

namespace {

// The comparison is exact and case-sensitive, so a database with one of these names in other
// letter case counts as ordinary chart data in each leaveOutWorld test here.
bool IsWorldName(const std::string& name) { return name == "World" || name == "Professional+"; }

// GeoRect takes south, west, north, east, while UnitPoint takes longitude first. The result is a
// rectangle without extent, used as the cover of a point query.
geodesy::GeoRect PointRect(UnitPoint p) { return {p.lat, p.lon, p.lat, p.lon}; }

// The crossing counts of all rings of a polygon are added before the parity test, so holes work: a
// point inside the outer ring and inside a hole, counting one each, gives 2 and is not covered. A
// dataset without coverage polygons covers nothing.
bool InDatasetCoverage(UnitPoint p, const Dataset& dataset) {
    const mapview::DatasetRecord record = mapview::RecordOf(dataset);
    if (record.setNumber != 0 && record.setNumber != 189) return false;
    // Tested in engine units: the same answer as in view pixels, without a projection,
    // so the drawing thread can ask too.
    const QPoint point(p.lon, p.lat);
    for (const Polygon& polygon : dataset.coverage) {
        int total = 0;
        for (const auto& ring : polygon.rings) {
            std::vector<QPoint> pts;
            pts.reserve(ring.size());
            for (const UnitPoint& u : ring) pts.emplace_back(u.lon, u.lat);
            total += mapview::WindingCrossing(point, pts);
        }
        // Parity is taken for each polygon on its own. Summed over the dataset, two overlapping
        // polygons would cancel each other.
        if (total % 2 == 1) return true;
    }
    return false;
}

}  // namespace

// Returns three band codes, of which PrepareStateQuery uses the last two as the range. Up to
// 1000000 the range starts one band lower: 50000 with band 4 gives {4, 3, 4}, while 2000000 with
// band 2 gives {2, 2, 2}. The test for more than 1 keeps the code from falling to 0.
std::array<std::uint32_t, 3> MapView::QueryBandRange(std::uint32_t second, std::uint32_t band) {
    const std::uint32_t middle = second <= 1000000u && band > 1u ? band - 1u : band;
    return {band, middle, band};
}

HRESULT MapView::createQueries(MapViewState& state, TMapViewQueries& list, const QRect& logical,
                               MapDrawContext& context, int kind, bool* mixedScales, std::string* failure) {
    if (!context.projection) return E_NOINTERFACE;
    // Other kinds work with the scale levels already in the state. They leave the cached levels
    // alone and never write mixedScales.
    if (kind != 0)
        return CreateStateQueries(state, list, logical, context.projection->Projection(), kind, this, nullptr, failure);
    // A pass finds the scale levels at the centre (or at the own ship when it is in the
    // area) first: the queries' lower scale limit depends on them.
    const GeoProjection& projection = context.projection->Projection();
    // QRect's right and bottom name the last pixel inside, so one is added to reach the far edge:
    // left 0 and right 99 make an area 100 wide.
    const QRectF area(QPointF(logical.left(), logical.top()), QPointF(logical.right() + 1, logical.bottom() + 1));
    const geodesy::GeoRect cover = projection.LogicalRectToGeoRect(area.normalized());
    const TGeoProjectionInit parameters = projection.Parameters();
    UnitPoint at{parameters.centreLon, parameters.centreLat};
    if (state.ownShipKnown && RectContains(cover, state.ownShip)) at = state.ownShip;
    std::vector<TMapViewScaleLevel> levels;
    // Computed before the lock is taken, so sceneLock_ is held only for the copy. The queries run
    // on the databases of the state, not on the view's own list.
    if (state.ready) ComputeScaleLevels(state.databases, &levels, false, at);
    {
        // The flags describe what the cached levels stand for, world included and no position
        // given, and GetScaleLevels compares them before it reuses the levels. They must change
        // together with the levels, under the same lock.
        std::lock_guard lock(sceneLock_);
        scaleLevels_ = levels;
        scaleLevelsValid_ = true;
        scaleLevelsLeaveOutWorld_ = false;
        scaleLevelsAtPosition_ = false;
    }
    // Must come before CreateStateQueries, which takes its lower scale limit from the levels in
    // the state.
    state.scaleLevels = std::move(levels);
    HRESULT hr = CreateStateQueries(state, list, logical, projection, kind, this, mixedScales, failure);
    // Only the main view's picture shows the weather, and only at small scales.
    if (viewId_ == 27 && state.weatherLayer && parameters.scale >= kWeatherLayerMinScale) {
        chartengine::Guid guid{};
        chartengine::QueryDrawCallback draw;
        if (state.weatherLayer->TakeLayer(&guid, &draw) && draw) {
            auto query = std::make_shared<ChartQuery>(nullptr);
            query->SetDrawCallback(std::move(draw));
            list.AddWithGuid(guid, std::move(query));
            // A pass with only the weather to draw still succeeds, even when no chart query could
            // be made.
            hr = S_OK;
        }
    }
    return hr;
}

// TakePassState copies the pointer under the same lock, so a pass already under way keeps the
// layer it began with.
void MapView::SetWeatherLayer(std::shared_ptr<IWeatherLayer> layer) {
    std::lock_guard lock(sceneLock_);
    weatherLayer_ = std::move(layer);
}

// Derives the scale limits, then makes a query for each database. A single database goes straight
// into the list; with several, most are executed once to be ordered against each other and then
// prepared again for their real purpose. A query that fails to prepare is left out, and the others
// go on.
HRESULT CreateStateQueries(const MapViewState& state, TMapViewQueries& list, const QRect& logical,
                           const GeoProjection& projection, int kind, QueryFilter* filter, bool* mixedScales,
                           std::string* failure) {
    const QRectF area(QPointF(logical.left(), logical.top()), QPointF(logical.right() + 1, logical.bottom() + 1));
    const geodesy::GeoRect cover = projection.LogicalRectToGeoRect(area.normalized());
    const TGeoProjectionInit parameters = projection.Parameters();
    const std::uint32_t S = parameters.scale;

    // A second scale replaces the view's scale in the limits and selects a band search. Without
    // one, w stays -1, which PrepareStateQuery reads as a search by scale range.
    const std::uint32_t second = state.secondScale;
    std::uint32_t d = S, k = 0;
    std::int64_t w = -1;
    if (second != 0) {
        d = second;
        w = second;
        k = ScaleBandCode(second);
    }
    // The default lower limit is five sixths of the display scale, cut to a whole number: 50000
    // gives 41666.
    std::uint32_t f = static_cast<std::uint32_t>(d * 0.83333333333333337);

    std::uint32_t m = std::numeric_limits<std::int32_t>::max();
    if (!state.scaleLevels.empty()) {
        double smallest = std::numeric_limits<double>::max(), upper = std::numeric_limits<double>::infinity();
        // Starting at 1 keeps the division below defined when no level is more detailed than the
        // view, or when a dataset has a compilation scale of 0.
        double lower = 1.0;
        for (const TMapViewScaleLevel& l : state.scaleLevels) {
            const double s = l.compilationScale;
            smallest = std::min(smallest, s);
            if (s >= S)
                upper = std::min(upper, s);
            else
                lower = std::max(lower, s);
        }
        if (S > 0) {
            // The lower limit moves to the next more detailed level if that is nearer than the
            // next coarser one and less than 2.5 times away. At 50000 with levels 45000 and 90000
            // the ratios are 1.11 and 1.8, so f becomes about 45000. With 22000 instead of 45000
            // the ratio is 2.27, and f stays 41666. Without a coarser level, upper is infinite and
            // only the 2.5 limit counts.
            const double below = S / lower, above = upper / S;
            if (below < above && below < 2.5) f = static_cast<std::uint32_t>(d / below);
        }
        // Half the most detailed compilation scale at the position: levels 22000 and 90000 give
        // 11000. Only the shuffle uses it.
        m = static_cast<std::uint32_t>(smallest / 2);
    }

    // An odd value tells PrepareStateQuery not to execute. Queries of the other kinds thus enter
    // the list pending, and ForEachSymbolizedQueries can execute them on request.
    const int flags = kind == 0 ? 0 : 1;
    const bool lights = kind == 3, threeD = kind == 2;
    auto prepare = [&](ChartQuery& query, int e, bool l, bool t) {
        return PrepareStateQuery(state, filter, query, cover, f, d, w, k, e, l, t);
    };
    const std::vector<TMapViewDatabase>& databases = state.databases;
    if (databases.size() == 1) {
        const TMapViewDatabase& entry = databases.front();
        auto query = std::make_shared<ChartQuery>(entry.database->View());
        if (SUCCEEDED(prepare(*query, flags, lights, threeD))) {
            if (kind == 0 && mixedScales) {
                // Scales count as mixed when at least two datasets were found, their scales
                // differ, and one with value44 of 0 has exactly the display scale. At 50000,
                // datasets of 50000 and 90000 can qualify; 45000 and 90000 do not.
                bool hasDisplay = false, differ = false;
                const auto& sets = query->Datasets();
                for (const DatasetPtr& ds : sets) {
                    const mapview::DatasetRecord r = mapview::RecordOf(*ds);
                    hasDisplay = hasDisplay || (r.compilationScale == d && r.value44 == 0);
                    differ = differ || r.compilationScale != mapview::RecordOf(*sets.front()).compilationScale;
                }
                *mixedScales = hasDisplay && differ && sets.size() >= 2;
            }
            list.AddWithGuid(entry.database->DatabaseGuid(), std::move(query));
        }
    } else if (!databases.empty()) {
        std::vector<ChartQueryPtr> collected;
        std::vector<std::pair<const ChartDatabaseView*, Guid>> guidOf;
        for (const TMapViewDatabase& entry : databases) {
            auto query = std::make_shared<ChartQuery>(entry.database->View());
            // Recorded before the query is moved away. The shuffle may return new queries, and the
            // database view is then the only link back to the GUID. The pointer is only compared,
            // never followed.
            guidOf.emplace_back(query->Database().get(), entry.database->DatabaseGuid());
            // These databases take no part in the shuffle and are prepared without the lights or
            // safety index, whatever the kind.
            if (entry.info && entry.info->Property(3) != 0) {
                if (SUCCEEDED(prepare(*query, flags, false, false)))
                    list.AddWithGuid(entry.database->DatabaseGuid(), std::move(query));
            } else if (SUCCEEDED(prepare(*query, 8, false, false))) {
                // Executed here whatever the kind, because 8 is even, and without a priority
                // index. This run only gives the shuffle datasets to order; the drawing setup
                // follows below.
                collected.push_back(std::move(query));
            }
        }
        if (!collected.empty()) {
            bool differ = false;
            std::vector<ChartQueryPtr> ordered;
            const HRESULT hr = KV93v3_QueriesShuffle(collected, &ordered, m, kind == 0 ? &differ : nullptr, d, S);
            if (kind == 0 && mixedScales) *mixedScales = differ;
            // Without reordering the output holds the collected queries themselves: close
            // only those that were replaced, before the output moves into the list, or the
            // drawn queries lose their datasets.
            for (ChartQueryPtr& q : collected)
                if (std::find(ordered.begin(), ordered.end(), q) == ordered.end()) q->Close();
            if (FAILED(hr)) {
                char buf[32];
                std::snprintf(buf, sizeof buf, "%8x", static_cast<unsigned>(hr));
                std::string text = "<MapView::createQueries> KV93v3_QueriesShuffle FAILED (cQueries=" +
                                   std::to_string(collected.size()) + " Result=0x" + buf + ")";
                // With a failure string the caller reports the text itself, at a moment it
                // chooses; otherwise it goes to the host from here. Queries listed before the
                // shuffle stay, so the function can still return S_OK.
                if (failure)
                    *failure = std::move(text);
                else
                    TraceToHost(state, text, 2);
            } else {
                for (ChartQueryPtr& q : ordered) {
                    // PrepareStateQuery leaves the index as it is when the state has none that
                    // applies, so an index left from the ordering must be removed first.
                    q->SetPriorityIndex(nullptr);
                    if (FAILED(prepare(*q, flags, lights, threeD))) continue;
                    Guid guid{};
                    for (const auto& [view, g] : guidOf)
                        if (view == q->Database().get()) guid = g;
                    list.AddWithGuid(guid, std::move(q));
                }
            }
        }
    }
    return list.Empty() ? E_NOINTERFACE : S_OK;
}

// The list's entries form the outer loop, so queries are visited in list order. An entry without a
// symbolization for its database is skipped, and one with several is visited once for each. The
// pointers handed to the visitor are borrowed from the list and must not outlive its queries.
void ForEachSymbolizedQueries(const TMapViewQueries& list, const std::vector<TMapViewSymb>& symbolizations,
                              bool executePending, const SymbolizedQueriesVisitor& visit) {
    for (const auto& entry : list.Entries()) {
        for (const TMapViewSymb& symb : symbolizations) {
            if (symb.databaseGuid != entry->databaseGuid) continue;
            // Empty datasets are taken to mean not yet executed, so a query that found nothing
            // runs again at the next matching symbolization.
            if (executePending)
                for (const ChartQueryPtr& q : entry->queries)
                    if (q && q->Datasets().empty()) q->Execute();
            std::vector<const ChartQuery*> queries;
            queries.reserve(entry->queries.size());
            for (const ChartQueryPtr& q : entry->queries) queries.push_back(q.get());
            // Only the first query is checked for null; the visitor has to test the others itself.
            if (!symb.symbolization || queries.empty() || !queries.front()) continue;
            // A visitor returning false ends the whole walk, not just the current database.
            if (!visit(symb, queries)) return;
        }
    }
}

// Index, filter, cover and range are all set before the query may execute. Bit 1 of e holds the
// execution back and bit 8 clears the priority index. Adding 2 or 16 disturbs neither: 1 + 16 + 2
// is 19, still odd.
HRESULT PrepareStateQuery(const MapViewState& state, QueryFilter* filter, ChartQuery& q, const geodesy::GeoRect& cover,
                          std::uint32_t f, std::uint32_t d, std::int64_t w, std::uint32_t k, int e, bool lights,
                          bool threeD) {
    if (!q.Database()) return E_FAIL;
    if (state.coverageQueries) e += 16;
    if (lights && state.lightsIndex) {
        q.SetPriorityIndex(state.lightsIndex);
        e += 2;
    } else if (threeD && state.safetyIndex) {
        q.SetPriorityIndex(state.safetyIndex);
        e += 2;
    } else if (e & 8) {
        q.SetPriorityIndex(nullptr);
    } else if (state.categoryIndex) {
        q.SetPriorityIndex(state.categoryIndex);  // every database here is of the S-57 type
    }
    q.SetFilter(filter);
    q.SetCover(cover);
    if (w < 0) {
        q.SetScaleRange(f, d, w);
    } else if (state.dataSet189 && w > 7200001) {
        q.SetScaleRange(f, static_cast<std::uint32_t>(w), w);
    } else {
        // Only the second and third values are used: a second scale of 50000 in band 4 searches
        // bands 3 to 4.
        const auto range = MapView::QueryBandRange(static_cast<std::uint32_t>(w), k);
        q.SetBandRange(range[1], range[2]);
    }
    HRESULT hr = S_OK;
    if (!(e & 1)) hr = q.Execute();
    // A failed query is closed here, so callers only need to skip it. A query held back returns
    // S_OK without having run.
    if (FAILED(hr)) q.Close();
    return hr;
}

// With keep set, the list only lets go of its queries without calling ReleaseAll, for queries
// still in use elsewhere.
void MapView::ReleaseQueries(TMapViewQueries& list, bool keep) {
    std::lock_guard lock(sceneLock_);
    if (!keep)
        list.ReleaseAll();
    else
        list = TMapViewQueries();
}

// ---------------------------------------------------------------------------------
// Chart coverage and scale levels.

HRESULT MapView::GetDatasetAt(UnitPoint position, ChartDatabasePtr* database, Guid* dataset) const {
    // The answer comes from what was drawn into the front picture, so a position outside it fails
    // even where a chart exists. Both outputs are written only on success.
    if (!database || !dataset) return E_INVALIDARG;
    // The record's pixels are those of its own picture, which may be newer than the one shown.
    std::shared_ptr<EngineSceneObject> scene;
    const MapViewCanvas canvas = FrontCanvas(&scene);
    if (!scene) return E_NOINTERFACE;
    QPoint pixel;
    if (!canvas.PositionToPixel(position, &pixel)) return E_NOINTERFACE;
    const std::optional<EngineScene::DrawnDataset> drawn = scene->Scene().DrawnAt(pixel);
    if (!drawn) return E_NOINTERFACE;
    for (const TMapViewDatabase& entry : Databases()) {
        ChartDatabasePtr view = entry.database ? entry.database->View() : nullptr;
        if (view && view->FindDataset(drawn->dataset)) {
            *database = view;
            *dataset = drawn->dataset;
            return S_OK;
        }
    }
    return E_NOINTERFACE;
}

// The dataset drawn at the position comes first; leaveOutWorld affects only the search made when
// the picture has none. Returns 0 while the view is not ready.
std::uint32_t MapView::CompilationScaleAt(const UnitPoint* position, bool leaveOutWorld) const {
    const std::uint32_t viewScale = scale;
    if (!Ready()) return 0;
    const UnitPoint p = position ? *position : UnitPoint{centreLon, centreLat};
    ChartDatabasePtr used;
    Guid guid{};
    if (FAILED(GetDatasetAt(p, &used, &guid))) {
        for (const TMapViewDatabase& entry : Databases()) {
            if (leaveOutWorld && IsWorldName(entry.name)) continue;
            used = entry.database ? entry.database->View() : nullptr;
            if (!used) continue;
            ChartQuery q(used);
            q.SetCover(PointRect(p));
            q.SetScaleRange(0, 0);
            if (FAILED(q.Execute())) continue;
            if (q.Datasets().empty()) return viewScale;
            guid = q.Datasets().front()->guid;
        }
    }
    if (guid != Guid{} && used)
        if (const Dataset* ds = used->FindDataset(guid)) return mapview::RecordOf(*ds).compilationScale;
    return viewScale;
}

// Returns 1 when the chart's scale number is above the reference, so the chart is coarser, and -1
// when it is below. A result of 0 means equal, but also that no scale was available.
int MapView::CompareScaleWithChartAt(const UnitPoint* position) const {
    const std::uint32_t a = CompilationScaleAt(position, false);
    if (a == 0) return 0;
    const double x = scale / referenceX_;
    return a > x ? 1 : (a == x ? 0 : -1);
}

int MapView::CompareScaleWithVisibleData() const {
    const std::shared_ptr<EngineSceneObject> scene = FrontEngineScene();
    if (!scene) return 1;
    const double x = scale * referenceX_;
    // One coarser dataset decides the result at once; a more detailed one only counts if no
    // coarser one follows. Against 50000, datasets of 22000 and 90000 give 1, 22000 and 50000 give
    // -1, and 50000 alone gives 0.
    int result = 0;
    for (const EngineScene::DrawnDataset& drawn : scene->Scene().AllDrawn()) {
        if (drawn.compilationScale > x) return 1;
        if (drawn.compilationScale < x) result = -1;
    }
    return result;
}

bool MapView::IsPositionCovered(const UnitPoint* position) const {
    const UnitPoint p = position ? *position : UnitPoint{centreLon, centreLat};
    ChartDatabasePtr db;
    Guid guid{};
    if (FAILED(GetDatasetAt(p, &db, &guid))) return false;
    const Dataset* ds = db->FindDataset(guid);
    // Being drawn is not enough: the dataset must also have value44 of 0.
    return ds && mapview::RecordOf(*ds).value44 == 0;
}

bool MapView::IsPositionInDatasetCoverage(UnitPoint p, const Dataset& dataset) const {
    return InDatasetCoverage(p, dataset);
}

std::uint32_t MapView::ScaleLevelAt(const UnitPoint* position, bool leaveOutWorld) const {
    if (!Ready()) return 0;
    const UnitPoint p = position ? *position : UnitPoint{centreLon, centreLat};
    const bool visible = IsPositionVisible(p);
    bool have = false;
    std::uint32_t bestScale = 0, bestLevel = 0;
    std::int32_t bestF = 1;
    for (const TMapViewDatabase& entry : Databases()) {
        if (leaveOutWorld && IsWorldName(entry.name)) continue;
        for (const DatasetPtr& ds : DatasetsAtPosition(entry, p)) {
            // The exact coverage is tested only for a position in view; elsewhere the result of
            // the point query is accepted as it is.
            if (visible && !IsPositionInDatasetCoverage(p, *ds)) continue;
            const mapview::DatasetRecord r = mapview::RecordOf(*ds);
            if (r.setNumber != 0) continue;
            // A higher scale level wins, and at the same level a dataset with value44 of 0
            // replaces the one held. The next test overrides both: once a 50000 dataset with
            // value44 of 0 is held, a 90000 one of that sort cannot replace it, but a 45000 one at
            // the same level can.
            bool replace = !have || r.scaleLevel > bestLevel || (r.scaleLevel == bestLevel && r.value44 == 0);
            if (have && bestF == 0 && r.value44 == 0 && r.compilationScale != 0 && r.compilationScale > bestScale)
                replace = false;
            if (replace) {
                have = true;
                bestScale = r.compilationScale;
                bestLevel = r.scaleLevel;
                bestF = r.value44;
            }
        }
    }
    if (!have) return 0;
    // A dataset with value44 of 0 gives its own compilation scale; any other gives the limit of
    // its band.
    if (bestF == 0) return bestScale;
    return ScaleBandLimit(static_cast<int>(bestLevel), bestScale);
}

// The datasets are shared pointers, so they outlive the local query. A database without a view
// gives an empty list.
std::vector<DatasetPtr> MapView::DatasetsAtPosition(const TMapViewDatabase& entry, const UnitPoint& p) {
    ChartDatabasePtr view = entry.database ? entry.database->View() : nullptr;
    if (!view) return {};
    ChartQuery q(view);
    q.SetCover(PointRect(p));
    q.SetScaleRange(0, 0);
    q.Execute();
    return q.Datasets();
}

// Centre and rotation are kept. Returns 0 when there is nothing to change, else the scale read
// back after SetView rather than the target.
std::uint32_t MapView::ZoomToScale(std::uint32_t target) {
    double s = 0, r = 0;
    std::int32_t lon = 0, lat = 0;
    GetView(&s, &lon, &lat, &r, nullptr);
    if (target == 0 || target == scale) return 0;
    SetView(target, lon, lat, r, 0);
    return scale;
}

bool MapView::OfficialChartCentre(UnitPoint& centre) const {
    constexpr std::int32_t kQuarter = static_cast<std::int32_t>(geodesy::kUnitsPer90Degrees);
    // The whole world short of the antimeridian's last unit (180 degrees is out of range).
    const geodesy::GeoRect world{-kQuarter, std::numeric_limits<std::int32_t>::min(), kQuarter,
                                 std::numeric_limits<std::int32_t>::max()};
    std::optional<UnitPoint> other;  // the first chart that is not official, when no official one is
    for (const TMapViewDatabase& entry : Databases()) {
        if (IsWorldName(entry.name)) continue;
        ChartDatabasePtr view = entry.database ? entry.database->View() : nullptr;
        if (!view) continue;
        ChartQuery q(view);
        q.SetCover(world);
        q.SetScaleRange(0, 0);
        q.Execute();
        for (const DatasetPtr& ds : q.Datasets()) {
            // Bounds across the antimeridian are left out because their plain average is wrong:
            // 170 east and 170 west would give longitude 0.
            if (!ds || ds->scaleIndependent || ds->bounds.IsEmpty() || ds->bounds.CrossesAntimeridian()) continue;
            const mapview::DatasetRecord r = mapview::RecordOf(*ds);
            if (r.setNumber != 0) continue;
            // Added in 64 bits, since two eastern longitudes can exceed 32: 1500000000 +
            // 1600000000 overflows, while their half fits again.
            const UnitPoint middle{static_cast<std::int32_t>((std::int64_t{ds->bounds.west} + ds->bounds.east) / 2),
                                   static_cast<std::int32_t>((std::int64_t{ds->bounds.south} + ds->bounds.north) / 2)};
            // The first official dataset ends the search across all databases. Without any chart
            // the function returns false and leaves centre untouched.
            if (mapview::IsOfficial(r)) {
                centre = middle;
                return true;
            }
            if (!other) other = middle;
        }
    }
    if (other) centre = *other;
    return other.has_value();
}

// When no dataset is found, the lookup returns the view's own scale, which ZoomToScale treats as
// no change.
std::uint32_t MapView::ZoomToDatasetScale(bool leaveOutWorld, const UnitPoint* position) {
    return ZoomToScale(CompilationScaleAt(position, leaveOutWorld));
}

std::uint32_t MapView::ZoomToScaleLevel(bool leaveOutWorld, const UnitPoint* position) {
    return ZoomToScale(ScaleLevelAt(position, leaveOutWorld));
}

// Appends to out without clearing it and takes no lock itself, so GetScaleLevels can call it while
// holding sceneLock_.
void MapView::ComputeScaleLevels(const std::vector<TMapViewDatabase>& databases, std::vector<TMapViewScaleLevel>* out,
                                 bool leaveOutWorld, const UnitPoint& p) {
    std::vector<TMapViewScaleLevel> entries;
    for (const TMapViewDatabase& entry : databases) {
        if (leaveOutWorld && IsWorldName(entry.name)) continue;
        for (const DatasetPtr& ds : DatasetsAtPosition(entry, p)) {
            if (!InDatasetCoverage(p, *ds)) continue;
            const mapview::DatasetRecord r = mapview::RecordOf(*ds);
            if (r.setNumber != 0 && r.setNumber != 189) continue;
            TMapViewScaleLevel level;
            level.level = static_cast<std::int32_t>(r.scaleLevel);
            level.compilationScale = r.compilationScale;
            level.official = mapview::IsOfficial(r);
            level.worldDatabase = IsWorldName(entry.name);
            level.renc = entry.name == "KovireRENC";
            entries.push_back(level);
        }
    }
    // A level keeps only its best dataset: official before other data, then the most
    // detailed compilation scale.
    for (TMapViewScaleLevel& i : entries)
        for (const TMapViewScaleLevel& j : entries) {
            // A hidden entry cannot hide another. Entries equal in level, official state and scale
            // do not hide each other, so a level can appear twice.
            if (&i == &j || j.hidden || j.level != i.level) continue;
            if (j.official && !i.official)
                i.hidden = true;
            else if ((!i.official || j.official) && j.compilationScale < i.compilationScale)
                i.hidden = true;
        }
    // Ascending by level, then by scale number; on a tie, official data and then renc entries come
    // last.
    std::sort(entries.begin(), entries.end(), [](const TMapViewScaleLevel& a, const TMapViewScaleLevel& b) {
        if (a.level != b.level) return a.level < b.level;
        if (a.compilationScale != b.compilationScale) return a.compilationScale < b.compilationScale;
        if (a.official != b.official) return !a.official;
        return !a.renc && b.renc;
    });
    for (const TMapViewScaleLevel& e : entries)
        if (!e.hidden) out->push_back(e);
}

// Appends to the caller's list and returns 1 only when there were levels to add. The lock is held
// throughout, as the cache, its flags and databases_ must belong together.
int MapView::GetScaleLevels(std::vector<TMapViewScaleLevel>* list, bool leaveOutWorld, const UnitPoint* position) {
    if (!list) return 0;
    std::lock_guard lock(sceneLock_);
    const bool samePosition = position ? scaleLevelsAtPosition_ && scaleLevelsPosition_.lon == position->lon &&
                                             scaleLevelsPosition_.lat == position->lat
                                       : !scaleLevelsAtPosition_;
    // An empty result is never served from the cache, so a position without charts is searched
    // again at each call.
    if (scaleLevelsValid_ && !scaleLevels_.empty() && scaleLevelsLeaveOutWorld_ == leaveOutWorld && samePosition) {
        list->insert(list->end(), scaleLevels_.begin(), scaleLevels_.end());
        return 1;
    }
    scaleLevelsLeaveOutWorld_ = leaveOutWorld;
    scaleLevelsAtPosition_ = position != nullptr;
    scaleLevelsPosition_ = position ? *position : UnitPoint{};
    scaleLevels_.clear();
    // Cleared before the Ready test, so a call on a view that is not ready leaves no old levels
    // marked valid under the new flags.
    scaleLevelsValid_ = false;
    if (!Ready()) return 0;
    ComputeScaleLevels(databases_, &scaleLevels_, leaveOutWorld,
                       position ? *position : UnitPoint{centreLon, centreLat});
    scaleLevelsValid_ = true;
    list->insert(list->end(), scaleLevels_.begin(), scaleLevels_.end());
    return scaleLevels_.empty() ? 0 : 1;
}
