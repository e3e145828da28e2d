#pragma once
// Draw queries: which datasets of a chart database are drawn or searched for a
// geographic cover and a scale, with the per-object filter; the engine scene that
// records what a pass drew; attribute and legend helpers.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QPoint>
#include <QRegion>

class QPainter;

#include "platform/chartengine/ChartModel.h"
#include "platform/chartengine/DisplaySettings.h"
#include "platform/chartengine/ScaleBands.h"
#include "platform/win/ResultCodes.h"

namespace chartengine {

class SpatialIndex;

// Indexes over a view's datasets (their bounds, their GUIDs), made on first use so that
// a view touches only the datasets near a cover, however many are installed. Copies
// start without them. Safe to use from several threads.
class DatasetIndexes {
public:
    DatasetIndexes() = default;
    DatasetIndexes(const DatasetIndexes&) {}
    DatasetIndexes& operator=(const DatasetIndexes&);

    struct Built {
        const DatasetPtr* data = nullptr;  // the vector they were made for
        std::size_t size = 0;
        std::shared_ptr<const SpatialIndex> bounds;
        std::vector<std::pair<Guid, std::size_t>> byGuid;  // sorted; equal GUIDs in order
    };
    // The indexes for `datasets`, made anew when it is not the vector they were made
    // for (other storage or length).
    std::shared_ptr<const Built> For(const std::vector<DatasetPtr>& datasets) const;

private:
    mutable std::mutex mutex_;
    mutable std::shared_ptr<const Built> built_;
};

// Datasets a view lists without reading them: the World shorelines' finer tiles, hundreds
// of them, of which a picture needs the few in view at its scale. Each is read on first
// use (through the store's shared cache) and kept from then on. Safe from several threads.
class DeferredDatasets {
public:
    using Reader = std::function<DatasetPtr(const Guid&)>;
    // `listed`: each dataset's header, band and bounds, without objects.
    DeferredDatasets(std::vector<DatasetPtr> listed, Reader read);

    const std::vector<DatasetPtr>& Listed() const { return listed_; }
    // Whether `d` is one of the listed, unread copies.
    bool IsListed(const DatasetPtr& d) const;
    // The read dataset with this GUID; none when no listed dataset has it or it cannot
    // be read. A dataset is read once however many threads ask.
    DatasetPtr Read(const Guid& guid) const;
    // The read datasets of those listed that meet `cover`.
    std::vector<DatasetPtr> ReadMeeting(const GeoRect& cover) const;

private:
    std::vector<DatasetPtr> listed_;
    std::vector<std::pair<Guid, std::size_t>> byGuid_;  // sorted
    Reader read_;
    mutable std::mutex mutex_;
    mutable std::vector<DatasetPtr> copies_;  // by the index in `listed_`
};

// The datasets of one chart database as drawing and searching see them. The chart
// store fills it; queries and passes hold it shared, so a database that is dropped
// while a pass runs stays alive until the pass ends. `datasets` is not changed once
// the view is shared (a changed database gives a new view).
struct ChartDatabaseView {
    Guid guid{};       // the database's own GUID
    std::string name;  // e.g. "World"
    std::vector<DatasetPtr> datasets;
    std::vector<LevelDescription> bands;  // empty: the built-in table applies
    std::vector<int> supplementaryOff;    // supplementary data sets switched off
    // Datasets read only when a query needs them (none: every dataset is in `datasets`).
    // Queries, danger searches and the look-ups by GUID below see them; `datasets` does not.
    std::shared_ptr<const DeferredDatasets> deferred;

    // Whether a dataset is drawn and searched: chart data always, a supplementary
    // dataset while its data set is on.
    bool Shows(const Dataset& dataset) const;

    const Dataset* FindDataset(const Guid& datasetGuid) const;
    // The datasets whose bounds meet `cover` (RectsIntersect), in the order of `datasets`.
    std::vector<DatasetPtr> DatasetsMeeting(const GeoRect& cover) const;
    // The datasets with these GUIDs, in the order given (a GUID held by several
    // datasets gives each of them, in the order of `datasets`), deferred ones read.
    std::vector<DatasetPtr> DatasetsWith(const std::vector<Guid>& guids) const;
    // How many datasets the database holds, deferred ones counted.
    std::size_t DatasetCount() const { return datasets.size() + (deferred ? deferred->Listed().size() : 0); }

    DatasetIndexes indexes;
};
using ChartDatabasePtr = std::shared_ptr<const ChartDatabaseView>;

class ChartStore;
// The drawing view of an open chart store: every dataset loaded (through the store's
// shared cache) but the World shorelines' tiles, which are deferred and read through a
// connection of the view's own to the same file. None when the store is not open.
ChartDatabasePtr LoadDatabaseView(const ChartStore& store);

// The answer of a query filter for one object.
enum class FilterAnswer : int { Draw = 0, Skip = 1, Stop = 2 };

// Asked for every object a query is about to draw or return, on the thread that
// runs the query; must be cheap. Stop abandons the whole query promptly.
class QueryFilter {
public:
    virtual ~QueryFilter() = default;
    virtual FilterAnswer Filter(const Dataset& dataset, const ChartObject& object) = 0;
};

// A filter from a function, for tools and tests.
class FunctionFilter : public QueryFilter {
public:
    using Function = std::function<FilterAnswer(const Dataset&, const ChartObject&)>;
    explicit FunctionFilter(Function f) : f_(std::move(f)) {}
    FilterAnswer Filter(const Dataset& dataset, const ChartObject& object) override { return f_(dataset, object); }

private:
    Function f_;
};

class ViewTransform;
// Draws a layer that does not come from chart datasets (the weather layer): called on
// the drawing thread with the pass's painter, the pass's projection and rotation, and
// the pass's stop flag (may be none). Returns false when it stopped early.
using QueryDrawCallback =
    std::function<bool(QPainter& painter, const ViewTransform& view, const std::atomic<bool>* stop)>;

// One query on one database: cover, scale range or band range, priority index,
// filter and, optionally, an explicit selection of datasets. Execute() selects the
// datasets; drawing and searching then walk them in the order given:
// most detailed first (the order in which they claim the picture).
// A query is used by one thread at a time.
class ChartQuery {
public:
    explicit ChartQuery(ChartDatabasePtr database);

    const ChartDatabasePtr& Database() const { return database_; }

    void SetCover(const GeoRect& cover) {
        cover_ = cover;
        coverSet_ = true;
    }
    // Scale range: lower (1:n, more detailed end, informative) and display scale d;
    // datasets are selected whose zoom-out limit is at least d. `second` is the
    // view's second scale value or -1.
    void SetScaleRange(std::uint32_t lower, std::uint32_t display, std::int64_t second = -1);
    // Band range (band codes 1..6): datasets of band `to` and every less detailed
    // band are selected (`from` is informative): less detailed data only shows where
    // nothing better is drawn.
    void SetBandRange(std::uint32_t from, std::uint32_t to);
    void SetPriorityIndex(PriorityIndexPtr index) { priority_ = std::move(index); }
    const PriorityIndexPtr& Priority() const { return priority_; }
    // Not owned; must outlive the query's use. None draws every object.
    void SetFilter(QueryFilter* filter) { filter_ = filter; }
    QueryFilter* Filter() const { return filter_; }
    // Restricts the query to these datasets, in this order (empty: no restriction).
    void SelectDatasets(std::vector<Guid> datasets) { selection_ = std::move(datasets); }

    // A callback query: drawn by the callback instead of from datasets (it may have no
    // database; Execute then selects nothing and succeeds).
    void SetDrawCallback(QueryDrawCallback draw) { draw_ = std::move(draw); }
    const QueryDrawCallback& DrawCallback() const { return draw_; }
    bool IsCallbackQuery() const { return static_cast<bool>(draw_); }

    // Selects the datasets. S_OK with at least one dataset; S_FALSE when none
    // intersects the cover at this scale; E_FAIL without database.
    HRESULT Execute();
    const std::vector<DatasetPtr>& Datasets() const { return selected_; }
    // Drops the selection (the query's finishing call).
    void Close() { selected_.clear(); }

private:
    ChartDatabasePtr database_;
    GeoRect cover_ = GeoRect::Empty();
    bool coverSet_ = false;
    std::uint32_t display_ = 0;
    std::uint32_t bandTo_ = 0;  // 0: no band range
    PriorityIndexPtr priority_;
    QueryFilter* filter_ = nullptr;
    std::vector<Guid> selection_;
    std::vector<DatasetPtr> selected_;
    QueryDrawCallback draw_;
};

// Whether two geographic rectangles meet (west > east crosses the 180th meridian).
bool RectsIntersect(const GeoRect& a, const GeoRect& b);
bool RectContains(const GeoRect& r, const UnitPoint& p);

// What one pass drew: the databases and datasets in drawing order, the part of the
// picture each dataset claimed (window pixels) and the safety contour used.
// Written by the pass, read afterwards from any thread (internally locked).
class EngineScene {
public:
    struct DrawnDataset {
        Guid database{};
        Guid dataset{};
        std::string name;
        int compilationScale = 0;
        QRegion region;  // window pixels the dataset was drawn into
    };

    void Clear();
    void AddDataset(DrawnDataset drawn);
    void SetSafetyContourUsed(double metres);

    // Databases with at least one dataset drawn, in drawing order.
    std::vector<Guid> DatabasesDrawn() const;
    // Datasets drawn from a database, in drawing order.
    std::vector<Guid> DatasetsDrawn(const Guid& database) const;
    std::vector<DrawnDataset> AllDrawn() const;
    // The dataset of the database drawn at a window pixel; none when no dataset of
    // that database claimed it.
    std::optional<Guid> DatasetAt(const Guid& database, QPoint pixel) const;
    // The dataset (with its database) drawn at a pixel, whatever its database.
    std::optional<DrawnDataset> DrawnAt(QPoint pixel) const;
    // The region of a drawn dataset; empty when it was not drawn.
    QRegion DrawnRegion(const Guid& dataset) const;
    // The safety contour the pass used (metres); none before a pass with depth data.
    std::optional<double> SafetyContourUsed() const;

private:
    mutable std::mutex mutex_;
    std::vector<DrawnDataset> drawn_;
    std::optional<double> safetyContour_;
};

// Attribute values of an object by S-57 attribute code.
std::optional<std::string> AttributeText(const ChartObject& object, std::uint16_t code);
std::optional<double> AttributeDouble(const ChartObject& object, std::uint16_t code);
std::optional<int> AttributeInt(const ChartObject& object, std::uint16_t code);
// A list attribute ("3,1,3") as integers; empty when absent or unreadable.
std::vector<int> AttributeList(const ChartObject& object, std::uint16_t code);

// Legend values from a dataset's header, as texts a legend shows.
struct LegendValues {
    std::string datasetName;  // file name, e.g. "US4MD81M.000"
    std::string producer;
    int producingAgency = 0;  // the agency code of the dataset header; 0 unknown
    int compilationScale = 0;
    std::string depthUnits;     // "Metres", "Fathoms and feet", "Feet", "Fathoms and fractions"
    std::string heightUnits;    // "Metres", "Feet"
    std::string soundingDatum;  // the S-57 dictionary's name of the datum; empty when not given
    std::string verticalDatum;
    std::string horizontalDatum;
    int soundingDatumCode = 0;  // the datum codes of the dataset header (VERDAT, HORDAT); 0 not given
    int verticalDatumCode = 0;
    int horizontalDatumCode = 0;
    std::string editionDate;  // YYYYMMDD
    int editionNumber = 0;
    std::string updateDate;
    int updateNumber = 0;
    std::string projection;  // "Mercator"
};
LegendValues LegendFor(const Dataset& dataset);

}  // namespace chartengine
