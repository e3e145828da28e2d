#pragma once
// The chart-boundary overlay: the outline and name of each dataset (chart cell) of one
// chart database that the chart library selects (datasets of chosen scale bands, a
// list of cell codes, or the datasets a route or area crosses).
//
// cChartCatalogue is the plain list with the selection rules and geometric tests;
// CXChartCatalogue is the view's overlay object (kind 15) around one list. Positions
// are engine units (2^30 = 90 degrees; longitudes read modulo 2^32).
//
// Threads: loads run on the chart library's threads, Draw on the view's drawing thread.
// A load builds a new list and swaps it in whole under the overlay's lock, so a frame
// draws either the old list or the new one, never a half-read one.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "chartview/IChartCatalogueOverlay.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/EngineObjects.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/win/ResultCodes.h"

namespace chartmaint {

// Scale band bits of the band mask (bit b for band b).
enum CatalogueBand : std::uint32_t {
    kBandOverview = 0x01,
    kBandWorld = 0x02,
    kBandGeneral = 0x04,
    kBandCoastal = 0x08,
    kBandCoastalApproach = 0x10,
    kBandApproach = 0x20,
    kBandHarbor = 0x40,
    kBandPlan = 0x80,
};
// The band (0..7) of a dataset: intended usage 1..6 give 0, 2, 3, 5, 6, 7; every dataset
// of the world base chart is band 1; an unknown usage is band 0.
int CatalogueBandOf(int intendedUsage, bool worldChart);

// The dataset information block: what the catalogue and the chart library read of a
// dataset. Box edges in engine units; the group is the producing agency code.
struct DatasetInformation {
    std::uint32_t west = 0;
    std::int32_t south = 0;
    std::uint32_t east = 0;
    std::int32_t north = 0;
    std::int32_t band = 0;
    std::int32_t group = 0;
    std::string name;         // the dataset (cell) name
    std::string groupName;    // the producing agency's name where known, else empty
    std::string code;         // 8-character cell code the dataset is addressed by
    chartengine::Guid key{};  // the store's dataset reference
    // The navigator's scale-independent dataset of manual updates (listed only while
    // it holds updates).
    bool manualUpdates = false;
};

// Where datasets come from: one chart database. Implementations must be safe to call
// from a loading thread while the GUI thread uses the same database.
class IDatasetDirectory {
public:
    virtual ~IDatasetDirectory() = default;
    // Every dataset, in the database's order; false when the database cannot be read.
    virtual bool ListDatasets(std::vector<DatasetInformation>* out) const = 0;
    // The datasets whose box may meet `cover` (more may come: callers test the boxes),
    // in the database's order; false when the database cannot be read. Every dataset
    // unless the directory has a spatial index.
    virtual bool ListDatasetsNear(const geodesy::GeoRect& /*cover*/, std::vector<DatasetInformation>* out) const {
        return ListDatasets(out);
    }
    // One dataset by its code; nullopt when unknown or unreadable.
    virtual std::optional<DatasetInformation> FindDataset(const std::string& code) const = 0;
    virtual std::string DatabaseName() const = 0;
    // The dataset's header fields as (name, value) pairs for the chart library.
    virtual std::vector<std::pair<std::string, std::string>> Describe(const std::string& /*code*/) const { return {}; }
};

// The directory of a chart store (an open database of the chart manager).
class StoreDatasetDirectory : public IDatasetDirectory {
public:
    StoreDatasetDirectory(std::shared_ptr<chartengine::ChartStore> store, std::string databaseName);
    bool ListDatasets(std::vector<DatasetInformation>* out) const override;
    // Through the store's index of dataset boxes.
    bool ListDatasetsNear(const geodesy::GeoRect& cover, std::vector<DatasetInformation>* out) const override;
    std::optional<DatasetInformation> FindDataset(const std::string& code) const override;
    std::string DatabaseName() const override { return name_; }
    std::vector<std::pair<std::string, std::string>> Describe(const std::string& code) const override;
    static DatasetInformation FromInfo(const chartengine::DatasetInfo& info, bool worldChart);

private:
    std::shared_ptr<chartengine::ChartStore> store_;
    std::string name_;
};

// A directory as an engine object, so that it can be handed where the overlay takes a
// database object (tests, tools).
class DatasetDirectoryObject : public chartengine::EngineObject {
public:
    explicit DatasetDirectoryObject(std::shared_ptr<IDatasetDirectory> directory) : directory_(std::move(directory)) {}
    const std::shared_ptr<IDatasetDirectory>& Directory() const { return directory_; }

private:
    std::shared_ptr<IDatasetDirectory> directory_;
};

// The directory of a database object: a chart manager database (GeoDatabase) or a
// DatasetDirectoryObject; null when the object has neither.
std::shared_ptr<IDatasetDirectory> DirectoryOf(const chartengine::EngineObjectPtr& database);

// One entry of the list.
struct CatalogueDataset {
    std::uint32_t west = 0;
    std::int32_t south = 0;
    std::uint32_t east = 0;
    std::int32_t north = 0;
    std::string code;
    std::string name;
    chartengine::Guid key{};
};

// The route bounding rectangle, aware of longitude wrap-around: a route that crosses
// the 180th meridian eastward gives west > east in signed terms.
geodesy::GeoRect RouteBoundingRect(const std::vector<geodesy::UnitPoint>& points);
// Whether a route (open polyline) or area (closed: more than 2 points, last == first)
// touches or, when closed, encloses a dataset box. Coordinates compared as signed.
bool RouteCrossesBox(const std::vector<geodesy::UnitPoint>& points, bool closed, std::int32_t west, std::int32_t south,
                     std::int32_t east, std::int32_t north);
// Box (W, S, E, N) against rectangle (w, s, e, n), longitudes unsigned modulo 2^32.
bool BoxOverlaps(std::uint32_t W, std::int32_t S, std::uint32_t E, std::int32_t N, std::uint32_t w, std::int32_t s,
                 std::uint32_t e, std::int32_t n);

class cChartCatalogue {
public:
    virtual ~cChartCatalogue() = default;

    void Clear();
    bool Add(const DatasetInformation& information);
    // Every dataset whose band bit (band modulo 32) is in the mask and, unless group is
    // -1, whose group equals it.
    bool LoadByBand(std::shared_ptr<IDatasetDirectory> database, std::uint32_t bandMask, std::int32_t group);
    // Codes each ended by ";"; pieces of another length than 8 and text after the last
    // ";" are ignored; band and group are not tested.
    bool LoadByName(std::shared_ptr<IDatasetDirectory> database, const std::string& codes);
    // With points: the datasets the route or area crosses (see RouteCrossesBox); null
    // points list by band and group only. False when a dataset could not be read or
    // nothing was found; the datasets found stay listed.
    bool LoadAlongRoute(std::shared_ptr<IDatasetDirectory> database, const std::vector<std::int32_t>* points,
                        std::uint32_t bandMask, std::int32_t group);
    bool GetInformation(std::uint32_t index, DatasetInformation* out) const;
    // Index of the first entry at or after start whose box overlaps the rectangle, or -1.
    std::int32_t FindOverlapping(std::uint32_t start, const geodesy::GeoRect& rect) const;

    const std::vector<CatalogueDataset>& Entries() const { return entries_; }
    std::uint32_t Count() const { return static_cast<std::uint32_t>(entries_.size()); }
    const std::shared_ptr<IDatasetDirectory>& Database() const { return database_; }

private:
    std::vector<CatalogueDataset> entries_;
    std::shared_ptr<IDatasetDirectory> database_;
};

// Route positions as the overlay takes them: an array of 32-bit values (longitude,
// latitude pairs), possibly behind a reference; anything else is the wrong type.
struct RoutePositions;
using RoutePositionsRef = std::shared_ptr<RoutePositions>;
using RouteVariant = std::variant<std::monostate, std::vector<std::int32_t>, std::vector<double>, RoutePositionsRef>;
struct RoutePositions {
    RouteVariant value;
};

class CXChartCatalogue : public IChartCatalogueOverlay {
public:
    CXChartCatalogue();

    // Lifetime belongs to the owning view: Release never deletes.
    HRESULT QueryInterface(const chartengine::Guid& iid, void** out);
    std::int32_t AddRef();
    std::int32_t Release();

    HRESULT GetDatasetArray(std::uint32_t index, std::optional<DatasetInformation>* out) const;
    HRESULT GetCount(std::uint32_t* count) const;
    HRESULT GetDatabase(chartengine::EngineObjectPtr* database) const;
    HRESULT GetBandMask(std::int32_t* mask) const;
    HRESULT LoadAlongRoute(const chartengine::EngineObjectPtr& database, const RouteVariant& positions,
                           std::uint32_t bandMask, std::int32_t group);
    // A null code list (nullopt) fails.
    HRESULT LoadByName(const chartengine::EngineObjectPtr& database, const std::optional<std::u16string>& codes);
    HRESULT GetShowNames(std::int32_t* flag) const;
    HRESULT SetShowNames(std::int32_t flag);
    HRESULT Draw(QPainter& painter, const chartengine::ViewTransform& view, const QRect& scene, QRgb boundary,
                 QRgb second, QRgb label) override;
    HRESULT GetDatasetCode(std::uint32_t index, std::u16string* code) const;
    HRESULT GetDatasetName(std::uint32_t index, std::u16string* name) const;
    HRESULT GetDatasetBounds(std::uint32_t index, std::uint32_t* west, std::int32_t* north, std::uint32_t* east,
                             std::int32_t* south) const;
    HRESULT FindDataset(std::uint32_t start, std::uint32_t west, std::int32_t north, std::uint32_t east,
                        std::int32_t south, std::int32_t* index) const;
    // A null database object empties the overlay (S_OK).
    HRESULT LoadByBand(const chartengine::EngineObjectPtr& database, std::uint32_t bandMask, std::int32_t group);

    // The list as drawn now (a snapshot; loads replace it whole).
    std::shared_ptr<const cChartCatalogue> Snapshot() const;

private:
    void Publish(std::shared_ptr<const cChartCatalogue> list, std::uint32_t mask, chartengine::EngineObjectPtr db);
    bool ResolveForLoad(const chartengine::EngineObjectPtr& database, std::shared_ptr<IDatasetDirectory>* directory,
                        HRESULT* result);

    mutable std::mutex lock_;
    std::shared_ptr<const cChartCatalogue> list_;
    std::int32_t showNames_ = 1;
    std::int32_t bandMask_ = 0;
    chartengine::EngineObjectPtr database_;
    std::int32_t references_ = 0;
};

}  // namespace chartmaint
