/*
 * Keeps the list of datasets chosen for a chart overlay and draws their outlines and names. A load
 * turns the database object into an IDatasetDirectory, fills a new cChartCatalogue by band, by
 * code or along a route, and publishes it under the lock. Readers and Draw take a snapshot of the
 * published list, so a load may replace it while they work. Longitudes are 32-bit values that wrap
 * once per turn; the overlap test subtracts them unsigned, so a box across the 180th meridian
 * needs no special case there.
 */
#include "chartmaint/ChartCatalogue.h"

#include <QFont>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPolygonF>
#include <QString>
#include <algorithm>
#include <cmath>

#include "chartmaint/GeoClipper.h"
#include "chartmaint/GeoObjectEntries.h"

namespace chartmaint {

using chartengine::EngineObjectPtr;
using geodesy::GeoRect;
using geodesy::UnitPoint;

namespace {

bool SameText(const std::string& a, const char* b) {
    return QString::fromStdString(a).compare(b, Qt::CaseInsensitive) == 0;
}

// Cuts to 8 characters first and then at a dot within them: "AB5CDEFG.000" gives "AB5CDEFG",
// "AB12.000" gives "AB12". An empty name gives an empty code.
std::string CodeOf(const std::string& cellName) {
    std::string code = cellName.substr(0, std::min<std::size_t>(8, cellName.size()));
    const std::size_t dot = code.find('.');
    if (dot != std::string::npos) code.resize(dot);
    return code;
}

// Copies just what listing, searching and drawing need; GetInformation fetches the remaining
// fields from the database again.
CatalogueDataset EntryOf(const DatasetInformation& information) {
    CatalogueDataset entry;
    entry.west = information.west;
    entry.south = information.south;
    entry.east = information.east;
    entry.north = information.north;
    entry.code = information.code;
    entry.name = information.name;
    entry.key = information.key;
    return entry;
}

// Bit n of the mask admits band n, so mask 0x0C admits bands 2 and 3. Masking the band with 31
// keeps the shift within the width of the type, as a larger shift would be undefined.
bool InMask(std::int32_t band, std::uint32_t mask) { return (mask >> (static_cast<std::uint32_t>(band) & 31u)) & 1u; }

}  // namespace

// Usages 1 to 6 go through the table, so usage 4 gives band 5; band 4 never results. Other usages
// give 0, and a world chart is band 1 whatever its usage.
int CatalogueBandOf(int intendedUsage, bool worldChart) {
    if (worldChart) return 1;
    static constexpr int kBandOfUsage[7] = {0, 0, 2, 3, 5, 6, 7};
    return intendedUsage >= 1 && intendedUsage <= 6 ? kBandOfUsage[intendedUsage] : 0;
}

// ---------------------------------------------------------------------------------
// Directories.

StoreDatasetDirectory::StoreDatasetDirectory(std::shared_ptr<chartengine::ChartStore> store, std::string databaseName)
    : store_(std::move(store)), name_(std::move(databaseName)) {}

DatasetInformation StoreDatasetDirectory::FromInfo(const chartengine::DatasetInfo& info, bool worldChart) {
    DatasetInformation d;
    // An empty box (nothing read) is kept as a point at the origin: it draws nothing.
    if (!info.bounds.IsEmpty()) {
        // The unsigned form keeps the bits of the signed longitude, so east - west is the width
        // even across the 180th meridian: -10 to 10 gives 20.
        d.west = static_cast<std::uint32_t>(info.bounds.west);
        d.south = info.bounds.south;
        d.east = static_cast<std::uint32_t>(info.bounds.east);
        d.north = info.bounds.north;
    }
    // A header without an intended usage falls back on the scale band, which goes through the same
    // table.
    d.band = CatalogueBandOf(info.header.intendedUsage ? info.header.intendedUsage : info.scaleBand, worldChart);
    d.group = info.header.producingAgency;
    d.groupName = info.header.producerName;
    d.name = info.header.cellName;
    d.code = CodeOf(info.header.cellName);
    d.key = info.guid;
    d.manualUpdates = info.header.cellName == chartengine::kExtraScaleCell;
    return d;
}

// A false result means that the store could not be read, and out is then left as it was; an open
// store without datasets gives true and an empty list.
bool StoreDatasetDirectory::ListDatasets(std::vector<DatasetInformation>* out) const {
    if (!out || !store_ || !store_->IsOpen()) return false;
    const bool world = SameText(name_, "World");
    out->clear();
    for (const chartengine::DatasetInfo& info : store_->Datasets()) {
        DatasetInformation d = FromInfo(info, world);
        // The manual updates' dataset is listed only while it holds updates.
        if (d.manualUpdates && store_->ManualUpdates(chartengine::kExtraScaleCell).empty()) continue;
        out->push_back(std::move(d));
    }
    return true;
}

// Takes the candidates the store finds for the rectangle and applies the same rules as
// ListDatasets. LoadAlongRoute still tests each candidate's box itself.
bool StoreDatasetDirectory::ListDatasetsNear(const geodesy::GeoRect& cover,
                                             std::vector<DatasetInformation>* out) const {
    if (!out || !store_ || !store_->IsOpen()) return false;
    const bool world = SameText(name_, "World");
    out->clear();
    for (const chartengine::Guid& guid : store_->DatasetsIn(cover)) {
        const std::optional<chartengine::DatasetInfo> info = store_->FindDataset(guid);
        // An identifier that no longer resolves to a dataset is passed over and does not fail the
        // whole list.
        if (!info) continue;
        DatasetInformation d = FromInfo(*info, world);
        if (d.manualUpdates && store_->ManualUpdates(chartengine::kExtraScaleCell).empty()) continue;
        out->push_back(std::move(d));
    }
    // The database's order, as ListDatasets gives it.
    std::sort(out->begin(), out->end(),
              [](const DatasetInformation& a, const DatasetInformation& b) { return a.name < b.name; });
    return true;
}

// Looks up a single dataset by code. Unlike the two lists, it also returns the manual updates'
// dataset when that holds no updates.
std::optional<DatasetInformation> StoreDatasetDirectory::FindDataset(const std::string& code) const {
    if (!store_ || !store_->IsOpen() || code.empty()) return std::nullopt;
    const std::optional<chartengine::DatasetInfo> info = store_->FindDataset(code);
    if (!info) return std::nullopt;
    return FromInfo(*info, SameText(name_, "World"));
}

// Builds label and value pairs in the order they are added here. An unknown code or a closed store
// gives no pairs; the import time and the comment are left out when empty.
std::vector<std::pair<std::string, std::string>> StoreDatasetDirectory::Describe(const std::string& code) const {
    std::vector<std::pair<std::string, std::string>> out;
    if (!store_ || !store_->IsOpen() || code.empty()) return out;
    const std::optional<chartengine::DatasetInfo> info = store_->FindDataset(code);
    if (!info) return out;
    const chartengine::DatasetHeader& h = info->header;
    // Eight characters are split as YYYY-MM-DD; text of another length is passed on unchanged.
    auto date = [](const std::string& d) {
        return d.size() == 8 ? d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2) : d;
    };
    out.emplace_back("Dataset", h.fileName.empty() ? h.cellName : h.fileName);
    out.emplace_back("Edition", std::to_string(h.edition));
    out.emplace_back("Update", std::to_string(h.update));
    out.emplace_back("Issue date", date(h.issueDate));
    out.emplace_back("Update date", date(h.updateDate));
    out.emplace_back("Producing agency", h.producerName.empty()
                                             ? std::to_string(h.producingAgency)
                                             : h.producerName + " (" + std::to_string(h.producingAgency) + ")");
    out.emplace_back("Intended usage", std::to_string(h.intendedUsage));
    out.emplace_back("Compilation scale", "1:" + std::to_string(h.compilationScale));
    out.emplace_back("Objects", std::to_string(info->objectCount));
    if (!info->importedAt.empty()) out.emplace_back("Imported", info->importedAt);
    if (!h.comment.empty()) out.emplace_back("Comment", h.comment);
    return out;
}

// An object that brings its own directory is asked first; otherwise an open GeoDatabase has its
// store wrapped in a new directory. A null pointer, a closed database or another type of object
// gives null, which the loads report as E_NOINTERFACE.
std::shared_ptr<IDatasetDirectory> DirectoryOf(const EngineObjectPtr& database) {
    if (auto object = std::dynamic_pointer_cast<DatasetDirectoryObject>(database)) return object->Directory();
    if (auto geo = std::dynamic_pointer_cast<chartengine::GeoDatabase>(database)) {
        if (!geo->IsOpen()) return nullptr;
        return std::make_shared<StoreDatasetDirectory>(geo->Store(), geo->Name());
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------
// Geometry.

GeoRect RouteBoundingRect(const std::vector<UnitPoint>& points) {
    // Grows the rectangle point by point from the first one. Longitudes are kept unsigned, and
    // width is the eastward distance from west to east modulo one turn, so a route across the
    // 180th meridian yields a narrow box whose signed west is greater than its east.
    GeoRect r;
    if (points.empty()) return GeoRect::Empty();
    std::uint32_t west = static_cast<std::uint32_t>(points[0].lon), east = west;
    std::int32_t south = points[0].lat, north = south;
    std::uint32_t width = 0;
    std::uint32_t px = west;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const std::uint32_t x = static_cast<std::uint32_t>(points[i].lon);
        const std::int32_t y = points[i].lat;
        if (y > north)
            north = y;
        else if (y < south)
            south = y;
        // True when x lies outside the arc that runs eastward from west. The step from the
        // previous point then tells which end to move. From 10 to -10 the step is 2^32 - 20, more
        // than half a turn, so west becomes -10 and the width 20.
        if (x - west > width) {
            if (x - px <= 0x80000000u)
                east = x;  // an eastward step of at most half a turn
            else
                west = x;
            width = east - west;
        }
        // Updated for points inside the arc too, since the direction is judged from the
        // neighbouring point and not from the last one that widened the box.
        px = x;
    }
    r.west = static_cast<std::int32_t>(west);
    r.east = static_cast<std::int32_t>(east);
    r.south = south;
    r.north = north;
    return r;
}

bool RouteCrossesBox(const std::vector<UnitPoint>& points, bool closed, std::int32_t W, std::int32_t S, std::int32_t E,
                     std::int32_t N) {
    enum Side { kInside, kNorth, kSouth, kWest, kEast };
    // North and south are tested before west and east, so a point beyond a corner counts as north
    // or south, and a west or east point has a latitude within the box. Points on the border are
    // inside.
    auto side = [&](const UnitPoint& p) {
        if (p.lat > N) return kNorth;
        if (p.lat < S) return kSouth;
        if (p.lon < W) return kWest;
        if (p.lon > E) return kEast;
        return kInside;
    };
    int crossings = 0;
    // Each edge in turn; interpolation in floating point.
    auto segment = [&](const UnitPoint& a, const UnitPoint& b) {
        const double x0 = a.lon, y0 = a.lat, x1 = b.lon, y1 = b.lat;
        // The half-open test counts a vertex lying exactly on N as below the line, so passing
        // through it counts once. It also ensures that y0 and y1 differ before the division.
        if ((N < y0 && N >= y1) || (N < y1 && N >= y0)) {
            const double x = (N - y0) * (x1 - x0) / (y1 - y0) + x0;
            if (W <= x && x <= E) return true;
            // Counts where a closed route cuts the line of the north edge to the west of the box.
            // An odd count means that the north-west corner lies within the route.
            if (closed && x < W) ++crossings;
        }
        // South, west and east are tested only in the inward direction: a leg that starts outside
        // has to enter the box through one of its edges, so testing its exit would add nothing.
        // The north test runs both ways because the count needs each cut.
        if (y0 < S && y1 >= S) {
            const double x = (S - y0) * (x1 - x0) / (y1 - y0) + x0;
            if (W <= x && x <= E) return true;
        }
        if (x0 < W && x1 >= W) {
            const double y = (W - x0) * (y1 - y0) / (x1 - x0) + y0;
            if (S <= y && y <= N) return true;
        }
        if (E < x0 && E >= x1) {
            const double y = (E - x0) * (y1 - y0) / (x1 - x0) + y0;
            if (S <= y && y <= N) return true;
        }
        return false;
    };
    std::size_t i = 0;
    const std::size_t n = points.size();
    while (i < n) {
        const Side s = side(points[i]);
        if (s == kInside) return true;
        // Follows the run of points on one side of the box. A leg with both ends on the same side
        // cannot touch the box, nor does it change the crossing count, so only the leg that leaves
        // the run is tested.
        std::size_t j = i;
        while (j + 1 < n && side(points[j + 1]) == s) {
            if (closed && (s == kWest || s == kEast) && (points[j + 1].lat > N || points[j + 1].lat < S)) break;
            ++j;
        }
        if (j + 1 >= n) break;
        if (segment(points[j], points[j + 1])) return true;
        i = j + 1;
    }
    // Reached when no point is inside and no tested leg meets the box, so a closed route either
    // surrounds the box or misses it. For a box from 0 to 10 and a square route from -100 to 100,
    // the west side alone is counted; 1 is odd, so the result is true.
    return closed && (crossings & 1) != 0;
}

bool BoxOverlaps(std::uint32_t W, std::int32_t S, std::uint32_t E, std::int32_t N, std::uint32_t w, std::int32_t s,
                 std::uint32_t e, std::int32_t n) {
    // Latitudes compare directly, and boxes that only touch count as overlapping.
    if (!(n >= S && N >= s)) return false;
    // Both widths are taken modulo one turn. The narrower box cannot contain the wider one, so an
    // overlap must put one of its ends inside the wider. For -10 to 10 against 5 to 6 the widths
    // are 20 and 1, and 5 - (-10) = 15 is within 20, so they overlap.
    const std::uint32_t B = E - W, R = e - w;
    if (B < R) return (W - w) <= R || (E - w) <= R;
    return (w - W) <= B || (e - W) <= B;
}

// ---------------------------------------------------------------------------------
// cChartCatalogue.

void cChartCatalogue::Clear() {
    entries_.clear();
    // clear() keeps the capacity; this asks for the memory of a large list to be given back.
    entries_.shrink_to_fit();
    database_.reset();
}

// Turns a failed allocation into false; the loads answer that by clearing the list, so no partly
// filled list is left.
bool cChartCatalogue::Add(const DatasetInformation& information) {
    try {
        // Grown in blocks so that a large database does not reallocate per dataset.
        if (entries_.size() == entries_.capacity()) entries_.reserve(entries_.capacity() + 1024);
        entries_.push_back(EntryOf(information));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// A group of -1 admits every group. A selection that matches nothing is still a success with an
// empty list, unlike LoadAlongRoute.
bool cChartCatalogue::LoadByBand(std::shared_ptr<IDatasetDirectory> database, std::uint32_t bandMask,
                                 std::int32_t group) {
    Clear();
    if (!database) return false;
    std::vector<DatasetInformation> all;
    if (!database->ListDatasets(&all)) return false;
    for (const DatasetInformation& d : all) {
        if (!InMask(d.band, bandMask)) continue;
        if (group != -1 && group != d.group) continue;
        if (!Add(d)) {
            Clear();
            return false;
        }
    }
    // Kept only after the list is filled; GetInformation refuses to answer while no database is
    // set.
    database_ = std::move(database);
    return true;
}

// Each code must be ended by ";": "AAAAAAAA;BBBBBBBB;" asks for two datasets, while without the
// last ";" the second piece is not read. Pieces that are not 8 characters long and codes the
// database does not know are skipped without failing the load.
bool cChartCatalogue::LoadByName(std::shared_ptr<IDatasetDirectory> database, const std::string& codes) {
    Clear();
    if (!database) return false;
    std::size_t start = 0;
    for (std::size_t end = codes.find(';'); end != std::string::npos; end = codes.find(';', start)) {
        const std::string piece = codes.substr(start, end - start);
        start = end + 1;
        if (piece.size() != 8) continue;
        const std::optional<DatasetInformation> d = database->FindDataset(piece);
        if (!d) continue;
        if (!Add(*d)) {
            Clear();
            return false;
        }
    }
    database_ = std::move(database);
    return true;
}

// Without values the route tests are dropped, and band and group alone select. The result is true
// only if at least one dataset was added, so a readable database with nothing on the route gives
// false.
bool cChartCatalogue::LoadAlongRoute(std::shared_ptr<IDatasetDirectory> database,
                                     const std::vector<std::int32_t>* values, std::uint32_t bandMask,
                                     std::int32_t group) {
    Clear();
    if (!database) return false;
    std::vector<UnitPoint> points;
    bool closed = false;
    GeoRect cover;
    if (values) {
        if (values->size() < 2) return false;
        // Values alternate longitude and latitude: {10, 50, 20, 55} gives the points (10, 50) and
        // (20, 55). A single value left at the end is ignored.
        for (std::size_t i = 0; i + 1 < values->size(); i += 2) points.push_back({(*values)[i], (*values)[i + 1]});
        // Only a route that returns exactly to its first point can surround a box; two equal
        // points alone do not count as closed.
        closed =
            points.size() > 2 && points.back().lon == points.front().lon && points.back().lat == points.front().lat;
        cover = RouteBoundingRect(points);
    }
    std::vector<DatasetInformation> all;
    if (!(values ? database->ListDatasetsNear(cover, &all) : database->ListDatasets(&all))) return false;
    bool added = false;
    for (const DatasetInformation& d : all) {
        // The cheap box test comes first, so the walk along all the legs is made only for datasets
        // near the route.
        if (values && !BoxOverlaps(d.west, d.south, d.east, d.north, static_cast<std::uint32_t>(cover.west),
                                   cover.south, static_cast<std::uint32_t>(cover.east), cover.north))
            continue;
        if (!InMask(d.band, bandMask)) continue;
        if (group != -1 && group != d.group) continue;
        if (values && !RouteCrossesBox(points, closed, static_cast<std::int32_t>(d.west), d.south,
                                       static_cast<std::int32_t>(d.east), d.north))
            continue;
        if (!Add(d)) {
            Clear();
            return false;
        }
        added = true;
    }
    database_ = std::move(database);
    return added;
}

// Looks the dataset up again by its stored code, so it can fail for a valid index if the database
// no longer finds it. The output is written only on success.
bool cChartCatalogue::GetInformation(std::uint32_t index, DatasetInformation* out) const {
    if (!database_ || !out || index >= entries_.size()) return false;
    const std::optional<DatasetInformation> d = database_->FindDataset(entries_[index].code);
    if (!d) return false;
    *out = *d;
    return true;
}

// Returns the first match at or after start. To go through all matches, call again with the last
// result plus 1 until -1 comes back.
std::int32_t cChartCatalogue::FindOverlapping(std::uint32_t start, const GeoRect& rect) const {
    for (std::size_t i = start; i < entries_.size(); ++i) {
        const CatalogueDataset& e = entries_[i];
        if (BoxOverlaps(e.west, e.south, e.east, e.north, static_cast<std::uint32_t>(rect.west), rect.south,
                        static_cast<std::uint32_t>(rect.east), rect.north))
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

// ---------------------------------------------------------------------------------
// CXChartCatalogue.

CXChartCatalogue::CXChartCatalogue() : list_(std::make_shared<cChartCatalogue>()) {}

HRESULT CXChartCatalogue::QueryInterface(const chartengine::Guid&, void**) { return E_NOINTERFACE; }

// The count is only reported: Release destroys nothing at zero, and shared pointers to the object
// decide how long it lives.
std::int32_t CXChartCatalogue::AddRef() {
    std::lock_guard lock(lock_);
    return ++references_;
}

std::int32_t CXChartCatalogue::Release() {
    std::lock_guard lock(lock_);
    return --references_;
}

// The lock covers just the copy of the pointer. The copy keeps its list alive and unchanged after
// a later Publish, so a caller that needs matching count and entries must take both from one
// snapshot.
std::shared_ptr<const cChartCatalogue> CXChartCatalogue::Snapshot() const {
    std::lock_guard lock(lock_);
    return list_;
}

// Replaces list, mask and database under a single lock, so they change together. The list must not
// be altered after this call, since readers use it without the lock.
void CXChartCatalogue::Publish(std::shared_ptr<const cChartCatalogue> list, std::uint32_t mask, EngineObjectPtr db) {
    std::lock_guard lock(lock_);
    list_ = std::move(list);
    bandMask_ = static_cast<std::int32_t>(mask);
    database_ = std::move(db);
}

// Returns true only with *directory set. Otherwise an empty list has been published and *result is
// the value to return: a null database is a request to clear and gives S_OK, an object without a
// directory gives E_NOINTERFACE.
bool CXChartCatalogue::ResolveForLoad(const EngineObjectPtr& database, std::shared_ptr<IDatasetDirectory>* directory,
                                      HRESULT* result) {
    if (!database) {
        Publish(std::make_shared<cChartCatalogue>(), 0, nullptr);
        *result = S_OK;
        return false;
    }
    *directory = DirectoryOf(database);
    if (!*directory) {
        Publish(std::make_shared<cChartCatalogue>(), 0, nullptr);
        *result = E_NOINTERFACE;
        return false;
    }
    return true;
}

HRESULT CXChartCatalogue::LoadByBand(const EngineObjectPtr& database, std::uint32_t bandMask, std::int32_t group) {
    std::shared_ptr<IDatasetDirectory> directory;
    HRESULT hr = S_OK;
    if (!ResolveForLoad(database, &directory, &hr)) return hr;
    // Filled before it is published and without holding the lock, so readers see the old list
    // during a slow load and never a half-filled one.
    auto list = std::make_shared<cChartCatalogue>();
    if (!list->LoadByBand(directory, bandMask, group)) {
        Publish(std::make_shared<cChartCatalogue>(), 0, nullptr);
        return E_FAIL;
    }
    Publish(std::move(list), bandMask, database);
    return S_OK;
}

HRESULT CXChartCatalogue::LoadByName(const EngineObjectPtr& database, const std::optional<std::u16string>& codes) {
    std::shared_ptr<IDatasetDirectory> directory;
    HRESULT hr = S_OK;
    if (!ResolveForLoad(database, &directory, &hr)) return hr;
    auto list = std::make_shared<cChartCatalogue>();
    if (!codes || !list->LoadByName(directory, QString::fromStdU16String(*codes).toLatin1().toStdString())) {
        Publish(std::make_shared<cChartCatalogue>(), 0, nullptr);
        return E_FAIL;
    }
    // The mask is 0 because the datasets were chosen by code, not by band.
    Publish(std::move(list), 0, database);
    return S_OK;
}

HRESULT CXChartCatalogue::LoadAlongRoute(const EngineObjectPtr& database, const RouteVariant& positions,
                                         std::uint32_t bandMask, std::int32_t group) {
    // Here a null database is an error, whereas the other two loads take it as a request to clear;
    // the list is emptied in both cases.
    if (!database) {
        Publish(std::make_shared<cChartCatalogue>(), 0, nullptr);
        return E_NOINTERFACE;
    }
    const RouteVariant* value = &positions;
    // Follows one level of reference to the positions. A null reference, or a value that is not an
    // array of 32-bit integers, ends in E_FAIL below, before the database object is examined.
    if (const auto* ref = std::get_if<RoutePositionsRef>(value)) value = *ref ? &(*ref)->value : nullptr;
    const auto* array = value ? std::get_if<std::vector<std::int32_t>>(value) : nullptr;
    if (!array) {
        Publish(std::make_shared<cChartCatalogue>(), 0, nullptr);
        return E_FAIL;
    }
    const std::shared_ptr<IDatasetDirectory> directory = DirectoryOf(database);
    if (!directory) {
        Publish(std::make_shared<cChartCatalogue>(), 0, nullptr);
        return E_NOINTERFACE;
    }
    auto list = std::make_shared<cChartCatalogue>();
    const bool ok = list->LoadAlongRoute(directory, array, bandMask, group);
    // What was found stays listed even when the load as a whole fails.
    Publish(std::move(list), ok ? bandMask : 0, ok ? database : nullptr);
    return ok ? S_OK : E_FAIL;
}

// S_FALSE reports an index out of range or a dataset the database no longer finds; out is then
// empty and not stale.
HRESULT CXChartCatalogue::GetDatasetArray(std::uint32_t index, std::optional<DatasetInformation>* out) const {
    if (!out) return E_POINTER;
    out->reset();
    DatasetInformation d;
    if (!Snapshot()->GetInformation(index, &d)) return S_FALSE;
    *out = d;
    return S_OK;
}

// The count belongs to the list of this moment. A load may replace the list before the next call,
// which is why the indexed getters check the index again.
HRESULT CXChartCatalogue::GetCount(std::uint32_t* count) const {
    if (!count) return E_POINTER;
    *count = Snapshot()->Count();
    return S_OK;
}

HRESULT CXChartCatalogue::GetDatabase(EngineObjectPtr* database) const {
    if (!database) return E_POINTER;
    std::lock_guard lock(lock_);
    *database = database_;
    return S_OK;
}

HRESULT CXChartCatalogue::GetBandMask(std::int32_t* mask) const {
    if (!mask) return E_POINTER;
    std::lock_guard lock(lock_);
    *mask = bandMask_;
    return S_OK;
}

HRESULT CXChartCatalogue::GetShowNames(std::int32_t* flag) const {
    if (!flag) return E_POINTER;
    std::lock_guard lock(lock_);
    *flag = showNames_;
    return S_OK;
}

HRESULT CXChartCatalogue::SetShowNames(std::int32_t flag) {
    std::lock_guard lock(lock_);
    showNames_ = flag;
    return S_OK;
}

HRESULT CXChartCatalogue::GetDatasetCode(std::uint32_t index, std::u16string* code) const {
    if (!code) return E_POINTER;
    code->clear();
    // One snapshot serves both the check and the read; with two, the list could shrink in between.
    const auto list = Snapshot();
    if (index >= list->Count()) return E_FAIL;
    *code = QString::fromLatin1(list->Entries()[index].code).toStdU16String();
    return S_OK;
}

// The name is converted from UTF-8, the code above from Latin-1. The output is emptied first, so a
// bad index leaves no old text.
HRESULT CXChartCatalogue::GetDatasetName(std::uint32_t index, std::u16string* name) const {
    if (!name) return E_POINTER;
    name->clear();
    const auto list = Snapshot();
    if (index >= list->Count()) return E_FAIL;
    *name = QString::fromStdString(list->Entries()[index].name).toStdU16String();
    return S_OK;
}

HRESULT CXChartCatalogue::GetDatasetBounds(std::uint32_t index, std::uint32_t* west, std::int32_t* north,
                                           std::uint32_t* east, std::int32_t* south) const {
    // All four outputs are required, and none is written when the index is out of range.
    if (!west || !north || !east || !south) return E_POINTER;
    const auto list = Snapshot();
    if (index >= list->Count()) return E_FAIL;
    const CatalogueDataset& e = list->Entries()[index];
    *west = e.west;
    *north = e.north;
    *east = e.east;
    *south = e.south;
    return S_OK;
}

HRESULT CXChartCatalogue::FindDataset(std::uint32_t start, std::uint32_t west, std::int32_t north, std::uint32_t east,
                                      std::int32_t south, std::int32_t* index) const {
    if (!index) return E_POINTER;
    GeoRect r;
    // The casts keep the bits, and FindOverlapping turns them back to unsigned, so a rectangle
    // across the 180th meridian passes through unharmed.
    r.west = static_cast<std::int32_t>(west);
    r.east = static_cast<std::int32_t>(east);
    r.north = north;
    r.south = south;
    *index = Snapshot()->FindOverlapping(start, r);
    // With S_FALSE, *index is -1 and must not be used as a position.
    return *index == -1 ? S_FALSE : S_OK;
}

HRESULT CXChartCatalogue::Draw(QPainter& painter, const chartengine::ViewTransform& view, const QRect& scene,
                               QRgb boundary, QRgb /*second*/, QRgb label) {
    // Works on one snapshot and one reading of the name flag, so a load or a changed flag during
    // drawing takes effect with the next picture.
    const std::shared_ptr<const cChartCatalogue> list = Snapshot();
    std::int32_t showNames = 0;
    GetShowNames(&showNames);
    if (list->Count() == 0) return S_OK;
    const int w = std::abs(scene.width()), h = std::abs(scene.height());
    if (w <= 0 || h <= 0) return S_OK;
    // The visible geographic rectangle of the picture (rotation included).
    const GeoRect visible = view.WindowRectToGeoRect(QRectF(0, 0, w, h));
    geodesy::GeoCover cover;
    cover.rects.push_back(visible);

    // From here every way out restores the painter; an exception becomes E_UNEXPECTED and does not
    // reach the caller.
    painter.save();
    try {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor::fromRgb(boundary), 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        QFont font;
        font.setStyleHint(QFont::SansSerif);
        font.setBold(true);
        font.setStretch(QFont::Condensed);
        const int dpi = painter.device() ? painter.device()->logicalDpiY() : 96;
        // Converts 10 points to pixels; adding 36, half of 72, rounds to the nearest. At 96 dpi,
        // 996 / 72 gives 13.
        const int fontHeight = std::max(1, (10 * dpi + 36) / 72);
        font.setPixelSize(fontHeight);
        const int ascent = QFontMetrics(font).ascent();
        if (showNames) painter.setFont(font);

        IntGeoObject::ChartProjection projection(view.Projection());
        const chartengine::MapViewport& viewport = view.Viewport();
        // Device coordinates start at the picture's centre with y upward, window coordinates at
        // the top left with y downward: in 800 x 600 pixels, (10, 20) becomes (410, 280).
        auto toWindow = [&](const IntGeoObject::ProjPoint& p) {
            const QPointF device = viewport.LogicalToDevice(QPointF(p.x, p.y));
            return QPointF(w / 2.0 + device.x(), h / 2.0 - device.y());
        };
        for (const CatalogueDataset& e : list->Entries()) {
            if (!BoxOverlaps(e.west, e.south, e.east, e.north, static_cast<std::uint32_t>(visible.west), visible.south,
                             static_cast<std::uint32_t>(visible.east), visible.north))
                continue;
            const std::int32_t west = static_cast<std::int32_t>(e.west), east = static_cast<std::int32_t>(e.east);
            // The first corner is repeated as the fifth point, because drawPolyline does not close
            // the outline itself.
            const IntGeoObject::GeoPoint outline[5] = {
                {west, e.south}, {west, e.north}, {east, e.north}, {east, e.south}, {west, e.south}};
            std::vector<QPolygonF> parts;
            // A box wholly inside the visible rectangle needs no clip: its corners are
            // projected directly (most boxes at small scales).
            const bool inside = !visible.CrossesAntimeridian() && west <= east && west >= visible.west &&
                                east <= visible.east && e.south >= visible.south && e.north <= visible.north;
            if (inside) {
                QPolygonF part;
                for (const IntGeoObject::GeoPoint& p : outline) part << view.PositionToWindow(p);
                parts.push_back(part);
            } else {
                IntGeoObject::CMetricsEntry metrics(2);
                metrics.edges.push_back(
                    std::make_unique<IntGeoObject::CEdgeEntry>(0, 5, outline, nullptr, nullptr, 512));
                IntGeoObject::TMapMetrics clipped;
                // A box that cannot be clipped is left out, and the remaining ones are still
                // drawn.
                if (FAILED(metrics.Clip(projection, cover, &clipped, 0)) || clipped.kind != 2) continue;
                // The chains share one point array and store only their lengths, so this position
                // runs on through all chains and polygons; resetting it per chain would draw the
                // first points again.
                std::size_t at = 0;
                for (const IntGeoObject::TMapPoly& poly : clipped.polys) {
                    for (const IntGeoObject::TMapChain& chain : poly.chains) {
                        QPolygonF part;
                        for (std::int32_t k = 0; k < chain.pointCount && at < clipped.points.size(); ++k)
                            part << toWindow(clipped.points[at++]);
                        if (part.size() > 1) parts.push_back(part);
                    }
                }
            }
            for (const QPolygonF& part : parts) painter.drawPolyline(part);
            // An outline clipped into several pieces, or reduced to a single line, gets no name.
            if (!showNames || parts.size() != 1 || parts[0].size() <= 2) continue;
            double minX = parts[0][0].x(), minY = parts[0][0].y(), maxX = minX;
            for (const QPointF& p : parts[0]) {
                minX = std::min(minX, p.x());
                minY = std::min(minY, p.y());
                maxX = std::max(maxX, p.x());
            }
            // The name sits at the upper left of the outline, but at least one font height inside
            // the scene, so a box that starts beyond the edge keeps its name in view.
            const double x = std::max(minX, static_cast<double>(scene.left() + fontHeight));
            const double y = std::max(minY, static_cast<double>(scene.top() + fontHeight));
            // Leaves the name out when too little of the box remains to its right. With a font
            // height of 13 and a scene starting at 0, a box from -40 to 25 has x = 13, and 25 is
            // not above 28.
            if (maxX > x + 15) {
                painter.setPen(QColor::fromRgb(label));
                // Names come from the chart: drawn as plain text.
                painter.drawText(QPointF(x + 2, y + fontHeight + 2 + ascent), QString::fromStdString(e.name));
                // The label's pen has replaced the outline's; without this the next box would be
                // drawn in the label's colour.
                painter.setPen(QPen(QColor::fromRgb(boundary), 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            }
        }
    } catch (...) {
        painter.restore();
        return E_UNEXPECTED;
    }
    painter.restore();
    return S_OK;
}

}  // namespace chartmaint
