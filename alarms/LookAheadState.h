#pragma once
// The look-ahead of one chart view: the own-ship values and parameters the worker
// searches with, the geometry of the guard area ahead of the ship, and the results
// the worker publishes (guard polygon, highlighted objects, danger and caution lists).
//
// Threads: the GUI thread writes the own ship and the parameters; the worker reads
// them as one snapshot under the state lock, never field by field. The results are
// published under the look-ahead list lock and read as copies.
#include <cstdint>
#include <mutex>
#include <vector>

#include "alarms/DangerListHandOver.h"
#include "alarms/DangerSearch.h"
#include "platform/geodesy/Geodesy.h"

// The own ship as the frame hands it over on every display tick.
struct LookAheadOwnShip {
    geodesy::UnitPoint position{};  // engine units
    double course = 0.0;            // degrees true (course over ground, or heading when turning)
    double speed = 0.0;             // knots
    double turnWidening = 0.0;      // degrees: below 0 widens the port edge, above 0 the starboard edge
    bool follow = false;            // the chart follows the ship
    bool valid = false;             // set by the first hand-over, then for the life of the view
};

// The look-ahead settings (view parameters 8, 9, 21, 46, 47, 48 and the stored values).
struct LookAheadParameters {
    double lookAheadTime = 300.0;               // seconds (parameter 8)
    std::int32_t wakePeriod = 1000;             // milliseconds; -1 paused (parameter 9)
    std::int32_t corridorWidth = 500;           // metres; 0: the sector half-angle applies (parameter 21)
    std::int32_t shipHeight = 10;               // metres above the waterline (parameter 46)
    double sectorHalfAngle = 10.0;              // degrees (parameter 47)
    double minimumSpeed = 1.0;                  // knots; no search below it
    bool skipNonEnc = false;                    // leave "World" and "Professional+" out of the search
    bool highlightOn = false;                   // parameter 48
    bool highlightWithoutOwnLookAhead = false;  // the view draws highlights another view found
};

// The closed guard polygon: own position, the port corner, the point dead ahead, the
// starboard corner, own position again; the far points lie at speed x look-ahead time
// along great circles.
std::vector<geodesy::UnitPoint> BuildGuardPolygon(const LookAheadOwnShip& ship, const LookAheadParameters& p);
// Half the opening of the guard area (radians): from the corridor width at the
// look-ahead distance, or the sector half-angle when the width is 0.
double GuardHalfAngle(const LookAheadParameters& p, double distanceNm);

class LookAheadState {
public:
    void SetOwnShip(const LookAheadOwnShip& ship);
    LookAheadOwnShip OwnShip() const;
    LookAheadParameters Parameters() const;
    template <typename F>
    void UpdateParameters(F&& change) {
        std::lock_guard lock(stateLock_);
        change(parameters_);
    }

    // Worker thread: the result of one pass. The polygon and highlights are replaced,
    // the lists wait in the hand-over for the GUI thread.
    void Publish(std::vector<geodesy::UnitPoint> polygon, std::vector<DangerHighlight> highlights, DangerList dangers,
                 DangerList cautions);

    std::vector<geodesy::UnitPoint> GuardPolygon() const;
    // Replaces the polygon by a copy (empty: no change).
    void SetGuardPolygon(const std::vector<geodesy::UnitPoint>& polygon);
    std::vector<DangerHighlight> Highlights() const;
    void SetHighlights(std::vector<DangerHighlight> highlights);
    void ClearHighlights();

    // GUI thread: takes the lists waiting (see DangerListHandOver::Take) and keeps the
    // highlights of the pass that found them, whatever has cleared or replaced the view's
    // own highlights since. False when nothing was published since the last take.
    bool TakeLists(DangerList& dangers, DangerList& cautions);
    // The highlights of the pass whose lists were taken last.
    std::vector<DangerHighlight> TakenHighlights() const;

private:
    mutable std::mutex stateLock_;  // own ship and parameters
    LookAheadOwnShip ownShip_;
    LookAheadParameters parameters_;

    mutable std::mutex listLock_;  // polygon, highlights and a pass's lists with its highlights
    std::vector<geodesy::UnitPoint> guardPolygon_;
    std::vector<DangerHighlight> highlights_;
    std::vector<DangerHighlight> passHighlights_;   // of the pass whose lists wait
    std::vector<DangerHighlight> takenHighlights_;  // of the pass whose lists were taken
    DangerListHandOver lists_;
};
