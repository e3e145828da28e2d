#pragma once
// The route check of one chart view (the main chart view): the route painter queues
// one TRouteCheckLeg per leg corridor and per turning area, then starts the check; a
// worker thread (the view's route-check CThreadData) searches the view's chart
// databases inside each queued polygon and, once the batch is done, appends the dangers
// and cautions found, each with its leg index, to the results. The host is told with callback code 5
// (dangers, cautions waiting) after each batch, on the worker thread; the alerts window
// takes the results on the GUI thread (CopyRouteCheckResults).
//
// A leg that could not be checked (polygon refused, no chart to search, a failed
// search, engine objects missing) is reported as a failed check (class -27000 with
// the leg's index), never left looking clear.
//
// Threads: everything but the worker body runs on the GUI thread. Create the worker
// after its view and destroy it before the view.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "alarms/DangerListHandOver.h"
#include "alarms/DangerSearch.h"
#include "chartview/CThreadData.h"

class MapView;

class RouteCheckWorker {
public:
    explicit RouteCheckWorker(MapView& view, DangerSearchFactory factory = CreateChartEngineDangerSearch);
    ~RouteCheckWorker();
    RouteCheckWorker(const RouteCheckWorker&) = delete;
    RouteCheckWorker& operator=(const RouteCheckWorker&) = delete;

    // The ship's height above the waterline (metres) and whether "World" and
    // "Professional+" are left out: the same values the view's look-ahead gets.
    void SetShipHeight(std::int32_t metres);
    void SetSkipNonEnc(bool on);

    // Empties the queue. 0; 1 while the view is not initialised.
    int ClearRouteCheckLegs();
    // Queues a copy of the leg (leg index in `value`, on-waypoint in `flag`, the first
    // `count` points). 0; 1 for a null leg or an uninitialised view.
    int AddRouteCheckLeg(const TRouteCheckLeg* leg);
    // Starts the worker unless it runs, then wakes it. 1 when a thread was created,
    // else 0.
    int StartRouteCheck();
    // Moves the accumulated results (whole batches) into the two lists (emptied first);
    // the view's results start empty. True when a batch ended since the last copy, also
    // one that found nothing; false (lists empty) when nothing is new. Nothing for a null
    // list.
    bool CopyRouteCheckResults(DangerList* dangers, DangerList* cautions);

    bool IsRunning() const;
    // Batches finished so far.
    std::uint64_t BatchCount() const;

    // Checks one leg: its polygon in every database. Reported dangers (clearance and
    // end date applied) and cautions carry the leg index and on-waypoint flag; a leg
    // that could not be checked gets failure markers. engine may be null (not created).
    static void CheckLeg(IDangerSearch* engine, const std::vector<SearchDatabase>& databases, double shipHeight,
                         const TRouteCheckLeg& leg, double now, DangerList& dangers, DangerList& cautions);

private:
    struct Core;
    static void Run(const std::shared_ptr<CThreadControl>& control, const std::shared_ptr<Core>& core);

    MapView& view_;
    std::shared_ptr<Core> core_;
};
