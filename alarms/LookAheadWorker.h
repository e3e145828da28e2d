#pragma once
// The anti-grounding look-ahead of one chart view: every wake-up period a worker
// thread (the view's look-ahead CThreadData) searches the view's chart databases
// inside the guard area ahead of the moving ship, sorts what it finds into dangers
// and cautions and publishes them. It never calls the alarm manager or a window:
// the GUI thread takes the lists (TakeDangerLists) and evaluates them
// (AlarmManager::EvaluateChartDangers). The view's host is told with callback code 4
// (dangers, cautions) on the worker thread; its handler must only hand over to the
// GUI thread.
//
// A worker whose engine objects cannot be created, or whose search fails, publishes a
// failure marker among the cautions (the "not working" alarm), says so by IsWorking()
// and tries again at the next wake-up.
//
// Threads: everything but the worker body runs on the GUI thread. Create the worker
// after its view and destroy it before the view.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <QPainter>
#include <QRect>

#include "alarms/DangerSearch.h"
#include "alarms/LookAheadState.h"
#include "chartview/CThreadData.h"
#include "platform/win/ResultCodes.h"

class MapView;

// What one look-ahead search found.
struct LookAheadPass {
    std::vector<geodesy::UnitPoint> guardPolygon;
    DangerList dangers;                       // reported dangers (dates and clearance applied)
    DangerList cautions;                      // reported cautions, then one failure marker per failed step
    std::vector<DangerHighlight> highlights;  // the reported dangers, for drawing
    int failedSteps = 0;
    bool abandoned = false;  // the worker was stopped during the search
};

class LookAheadWorker {
public:
    explicit LookAheadWorker(MapView& view, DangerSearchFactory factory = CreateChartEngineDangerSearch);
    ~LookAheadWorker();
    LookAheadWorker(const LookAheadWorker&) = delete;
    LookAheadWorker& operator=(const LookAheadWorker&) = delete;

    // The own ship on every display tick: position (engine units), course (degrees),
    // speed (knots), chart follow, turn widening (degrees). 0; 1 without effect while
    // the view is not initialised or is stopping. Does not wake the worker.
    int SetOwnShipState(geodesy::UnitPoint position, double course, double speed, bool follow, double turnWidening);
    // Corridor width 0 (the sector applies), the wake-up period (milliseconds), then
    // the worker started. The first failing result, else 0.
    HRESULT StartLookAhead(std::int32_t periodMs);
    // Pauses the worker (period -1); the thread stays alive.
    HRESULT StopLookAhead();
    // Ship height (metres), look-ahead time (seconds), sector half-angle (degrees, cut
    // to whole degrees), minimum speed (knots), skip the non-ENC databases.
    HRESULT SetLookAheadParameters(std::int32_t shipHeight, double lookAheadTime, double sectorHalfAngle,
                                   double minimumSpeed, bool skipNonEnc);
    // Highlighting on or off; withoutOwnLookAhead: the view draws what another view's
    // look-ahead found (the main chart view).
    HRESULT SetDangerHighlight(bool on, bool withoutOwnLookAhead);
    // View parameters 7 (start/stop the worker), 8 (look-ahead time, 0 keeps it),
    // 9 (period, -1 pauses, 0 ignored), 21 (corridor width, metres), 46 (ship height),
    // 47 (sector half-angle 0..359, else E_INVALIDARG), 48 (highlight). Every one but
    // 46 empties the highlights. 1 while the view is not initialised.
    HRESULT SetParameter(std::int8_t number, std::int32_t value);

    // GUI thread: moves the latest result into the two lists (emptied first). True when
    // a pass was published since the last take.
    bool TakeDangerLists(DangerList& dangers, DangerList& cautions);
    // The published guard polygon (closed; empty before the first search).
    std::vector<geodesy::UnitPoint> GetGuardPolygon() const;
    // Replaces it by a copy (the main view gets the mini map's); empty: no change.
    void SetGuardPolygon(const std::vector<geodesy::UnitPoint>& polygon);
    // The highlighted dangers (a copy), and their replacement by another view's.
    std::vector<DangerHighlight> DangerObjectRefs() const;
    void SetDangerObjectRefs(std::vector<DangerHighlight> highlights);
    // The highlighted dangers of the pass whose lists were taken last: what another view
    // draws beside the alarms those lists raised (a parameter change since empties only
    // this view's own highlights).
    std::vector<DangerHighlight> TakenDangerObjectRefs() const;

    // Draws the highlighted dangers inside the guard area: points as 20-pixel square
    // frames, lines with a 2-pixel pen, areas cross-hatched, in the danger highlight
    // colour. Works on a copy of the highlights taken under the list lock. Paints
    // nothing when highlighting is off, when this view's own look-ahead is not running,
    // and below 2 kn (then the highlights are emptied).
    void DrawDangerHighlights(QPainter& painter, const QRect& clip);

    // The worker thread exists.
    bool IsRunning() const;
    // The engine objects exist and the last search had no failed step.
    bool IsWorking() const;
    // Searches run so far (each over every database), counted as their results are published.
    std::uint64_t SearchCount() const;
    const LookAheadState& State() const;

    // One search as the worker runs it: guard polygon, every database, records with
    // dates and clearance applied. running, when given, abandons the search once clear.
    static LookAheadPass Search(IDangerSearch& engine, const std::vector<SearchDatabase>& databases,
                                const DangerFilterSettings& settings, const LookAheadOwnShip& ship,
                                const LookAheadParameters& parameters, double now,
                                const std::atomic<bool>* running = nullptr);

private:
    struct Core;
    static void Run(const std::shared_ptr<CThreadControl>& control, const std::shared_ptr<Core>& core);

    MapView& view_;
    std::shared_ptr<Core> core_;
};
