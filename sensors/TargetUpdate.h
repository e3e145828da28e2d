#pragma once
// Filling the target table (TargetTable of frame/core/GlobalTables.h): one target at a
// time is handed over in TargetInput (and AisInput for AIS kinds) and UpdateTargetTable
// finds or allocates its slot and copies the data in. The 1 s supervision adds history
// points and moves simulated targets. GUI thread only.
#include <cstdint>
#include <ctime>
#include <functional>

#include "frame/core/Arpa_typ.h"
#include "sensors/AisInput.h"

// Kinds passed to UpdateTargetTable; all but kAisStatic are stored in `kind`.
enum TargetKind : int {
    kTargetRadar = 0,
    kTargetSimulatedKind = 3,
    kTargetAisVessel = 4,
    kTargetAisStatic = 5,  // static data of a known AIS target; never stored as a kind
    kTargetOwnAis = 6,
    kTargetAisFixedStation = 7,
    kTargetStreamer = 8,
};

// Alarm codes of the table (keys 1000 + code).
namespace targetalarm {
constexpr int kBufferNearlyFull = 548;  // "Target buffer use > 95%"
constexpr int kBufferFull = 549;        // "Target buffer full!"
}  // namespace targetalarm

constexpr int kTargetSlotCount = 2000;
constexpr int kOwnAisSlot = 2000;
constexpr int kNearlyFullSlot = 1900;

// The stored AIS station records (the station file, sensors/AisStationFile.h). Unset:
// nothing is found and nothing is written.
class IAisStationStore {
public:
    virtual ~IAisStationStore() = default;
    virtual bool Find(std::int32_t mmsi, AisStaticRecord& out) = 0;
    // Rewrites the record of its MMSI, or adds it.
    virtual void Write(const AisStaticRecord& record) = 0;
};

// What the table needs of the main window and the target window; the main window sets
// these at start-up, tests set what they use.
struct TargetTableLinks {
    // The main window knows the own position; unset: not known, nothing is stored.
    std::function<bool()> ownPositionKnown;
    // Reference point of radar targets when `conning_radar` is off (engine units); the
    // main window computes it every display tick. Unset: the own-ship position.
    bool radarAntennaKnown = false;
    EnginePosition radarAntenna{};
    std::function<PixelPoint(const EnginePosition&)> positionToPixel;  // main chart view
    // The target window shows `slot` and is visible: it refreshes its contents.
    std::function<void(int slot)> refreshTargetWindow;
    IAisStationStore* stations = nullptr;
};
extern TargetTableLinks TargetLinks;

// The slot the target window shows, -1 none. A new target taking that slot clears it.
extern int SelectedTargetSlot;
// Set when target data arrived since the last history step (polls, replay, decoder).
extern bool TargetDataArrived;

// The own ship's position in engine units (from OwnShipState's Position 1).
EnginePosition OwnShipEnginePosition();

// Rhumb-line distance (NM) and bearing (degrees, (0, 360], due north 360) from
// `observer` to `target`, as BearingDistance gives them; positions within a degree of
// each other take a fast local solution.
void TargetBearingDistance(double& distanceNm, double& bearingDeg, const EnginePosition& target,
                           const EnginePosition& observer);

// Finds or allocates the slot of TargetInput.key and copies the data in. kind as
// TargetKind. For kind 8 the streamer's position is given in degrees. Returns 0 when
// nothing was stored or only static data were taken, 2 when a target was created or its
// dynamic data were updated.
int UpdateTargetTable(int kind, double streamerLatDeg = 0.0, double streamerLonDeg = 0.0);

// The slot whose target matches `key` (for AIS kinds its MMSI, also in a freed slot),
// -1 when none; the first match in slot order.
int FindTargetSlot(int kind, std::int32_t key);

// A slot was taken outside UpdateTargetTable (the simulated target window): its key and
// MMSI join the index.
void NoteTargetSlotTaken(int slot);

// Frees every slot, forgets the key index and the data-arrived mark (program start,
// replay start, tests).
void ClearTargetTable();

// One history step of the 1 s supervision: when the minute has changed and target data
// arrived since the last step, every occupied slot gets its pixel refreshed and, by the
// per-minute rule (`ais_track_del` minutes apart, or after the hour wrapped), a history
// point. `now` is ClockSeconds; `minute` the local minute of the hour.
void AddTargetHistoryPoints(std::int32_t now, int minute, int& lastMinute);

// Refreshes `pixel` of every occupied slot from its position (the main view moved).
void RefreshTargetPixels();

// One second of the simulated targets (kind 3): each moves on by its course and speed
// from its start position and start time (element 120 of the track arrays).
void MoveSimulatedTargets(std::int32_t now);
