#pragma once
// What the look-ahead and the route check share: the chart engine's danger query and
// danger filter behind one small interface (so that a worker can be given a failing
// engine in tests), the filter settings read from a chart view, and the turning of
// found chart objects into TDangerObject records.
//
// Threads: an IDangerSearch belongs to one worker thread. The found objects point
// into datasets held shared by the hits, so they stay valid while the hits are kept.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "alarms/TDangerObject.h"
#include "platform/chartengine/DangerQuery.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/win/ResultCodes.h"

class MapView;

// The values the danger filter decides with. Depths and heights in metres.
struct DangerFilterSettings {
    double safetyContour = 30.0;  // view property 1
    double safetyDepth = 30.0;    // view property 7
    double shipHeight = 0.0;      // metres above the waterline
    double dateFrom = 0.0;        // view property 51 (date-time), 0 when not set
    double dateTo = 0.0;          // view property 52
    std::int32_t property50 = 0;  // view property 50
};

// Reads the filter settings of a view (any thread: the view's properties are locked).
// A property the view does not hold keeps its default. Returns the number of reads
// that failed (each a failed search step).
int ReadDangerFilterSettings(const MapView& view, double shipHeight, DangerFilterSettings* settings);

// The danger query and danger filter of one worker thread.
class IDangerSearch {
public:
    virtual ~IDangerSearch() = default;
    // S_OK, or a failure (the search then runs with the filter's previous values).
    virtual HRESULT SetFilterSettings(const DangerFilterSettings& settings) = 0;
    // The search polygon in engine units (closed or not). S_OK, or E_INVALIDARG when the
    // engine refuses it (fewer than three corners, a corner that is not a position).
    virtual HRESULT SetSearchArea(const std::vector<geodesy::UnitPoint>& polygon) = 0;
    virtual void SetReferencePosition(const geodesy::UnitPoint& position) = 0;
    // Objects of one database inside the area that the filter lets through. S_OK;
    // E_NOINTERFACE for a database without data (passed over); anything else failed.
    virtual HRESULT Search(const chartengine::ChartDatabasePtr& database,
                           std::vector<chartengine::DangerHit>& hits) = 0;
    // End of one wake-up of the worker.
    virtual void EndPass() = 0;
};

// Creates the engine objects of a worker; null when they cannot be created.
using DangerSearchFactory = std::function<std::unique_ptr<IDangerSearch>()>;

// The chart engine's danger query and filter.
std::unique_ptr<IDangerSearch> CreateChartEngineDangerSearch();

// One chart database of a view as a search sees it.
struct SearchDatabase {
    chartengine::ChartDatabasePtr view;
    std::string name;  // as the database reports it
};

// The databases of a view to search, in the view's order; "World" and
// "Professional+" are left out when skipNonEnc is set.
std::vector<SearchDatabase> SearchDatabasesOf(const MapView& view, bool skipNonEnc);

// One found object as the highlight drawing keeps it: the dataset (held shared) and
// the object inside it.
struct DangerHighlight {
    chartengine::DatasetPtr dataset;
    const chartengine::ChartObject* object = nullptr;
    ObjectKey key{};
};

// One object a search found, with the name of the database that holds it.
struct FoundObject {
    chartengine::DangerHit hit;
    std::string databaseName;
};

// The key of a found object within its database (cell name and S-57 long name).
ObjectKey DangerObjectKey(const chartengine::DangerHit& hit);

// A record for a found object, with its depth text and validity against now.
TDangerObject MakeDangerObject(const FoundObject& found, bool danger, double now);

// Splits the hits of one database into dangers and cautions (caution-area classes),
// each appended in the order lines, points, areas.
void SortDangerHits(std::vector<chartengine::DangerHit>& hits, const std::string& databaseName,
                    std::vector<FoundObject>& dangers, std::vector<FoundObject>& cautions);
