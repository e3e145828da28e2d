#pragma once
// The replay files: one a day ("<program folder>/Replay/YYMMDD.rpl", local date), a flat
// sequence of 20-byte records written minute by minute: the own ship, the chart state,
// the offset position when shown, and every target of the target table. The recorder
// appends them; the player seeks a minute and applies the records minute by minute to the
// own-ship state and the target table. GUI thread only.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <QDate>

#include "frame/core/Arpa_typ.h"

#pragma pack(push, 1)
struct ReplayRecord {
    std::uint16_t minute;  // of the local day: hour * 60 + minute
    std::int32_t kind;     // kReplayOwnShip, kReplayChartState, kReplayOffset, else a target's key
    std::int32_t lon;      // engine units
    std::int32_t lat;
    std::uint16_t speed;    // own ship, targets: knots * 10; chart state, offset: scale step
    std::uint16_t course;   // own ship, targets: degrees * 10; chart state, offset: flags
    std::uint16_t heading;  // own ship: degrees * 10; targets: their heading value; else 0
};
#pragma pack(pop)
static_assert(sizeof(ReplayRecord) == 20);

constexpr std::int32_t kReplayOwnShip = 27071947;
constexpr std::int32_t kReplayChartState = 27071948;
constexpr std::int32_t kReplayOffset = 27071949;
// Keys above this are AIS targets (MMSI); the others radar target numbers.
constexpr std::int32_t kReplayAisKeyAbove = 99999998;

// Chart-state flags.
enum ReplayChartFlag : std::uint16_t {
    kReplayOffsetShown = 1 << 0,
    kReplayAutoFollow = 1 << 1,
    kReplayS52 = 1 << 2,
    kReplayCovered = 1 << 3,
    kReplayPositionFix = 1 << 4,
    kReplayPrimarySensor = 1 << 5,
};

// The day's file in `replayFolder`.
std::filesystem::path ReplayFilePath(const std::filesystem::path& replayFolder, QDate day);

// What a minute records of the chart window.
struct ReplayChartState {
    EnginePosition centre{};
    int scaleStep = 0;
    std::uint16_t flags = 0;  // kReplayOffsetShown: `offset` is recorded too
    EnginePosition offset{};
};

class ReplayRecorder {
public:
    // Appends the minute of `local` once: the own ship (OwnShipState), the chart state,
    // the offset when shown, and every target slot in use (TargetTable). Nothing when the
    // minute was recorded already, the own ship has no position, or the file cannot be
    // opened (the next call tries again). True when records were written.
    bool Append(const std::filesystem::path& replayFolder, const std::tm& local, const ReplayChartState& chart);
    // True when Append would record the minute of `local` (the chart state need not be
    // gathered otherwise).
    bool Due(const std::tm& local) const;
    void Reset() { lastMinute_ = -1; }

private:
    int lastMinute_ = -1;
};

// Speed factors and seconds per recorded minute of the speed bar's 11 positions.
int ReplayFactor(int position);
int ReplaySecondsPerMinute(int position);

// What a replay step asks of the program.
struct ReplayHooks {
    // The time of the minute being applied (minute of the day).
    std::function<void(int minute)> showMinute;
    // Runs the display tick once after each record.
    std::function<void()> displayTick;
    // The AIS target the navigator follows (MMSI), 0 none; cleared and centred on when met.
    std::function<std::int32_t()> followedTarget;
    std::function<void(const EnginePosition&)> centreOnFollowed;
    // Own-ship data changed (the display tick redraws).
    std::function<void()> ownShipChanged;
};

class ReplayPlayer {
public:
    // Opens `file` and reads up to the first record at or after `minute`; true when one
    // was found (it is held for the next Step). Stops a running replay first.
    bool Seek(const std::filesystem::path& file, int minute);
    // Applies every record of the held minute; false at the end of the file or when no
    // file is open.
    bool Step(const ReplayHooks& hooks);
    // Closes the file and stops the run.
    void Stop();
    bool IsOpen() const { return file_.is_open(); }
    const ReplayRecord& Held() const { return held_; }

    // The pacing state of the 1 s supervision (the replay window counts).
    bool running = false;
    int intervalSeconds = 60;
    int counter = 0;

private:
    bool ReadNext();
    std::ifstream file_;
    ReplayRecord held_{};
};

// Applies one record to the own-ship state or the target table.
void ApplyReplayRecord(const ReplayRecord& record, const ReplayHooks& hooks);

// Reads whole records from the start of a replay file; a short last record ends it.
class ReplayReader {
public:
    explicit ReplayReader(const std::filesystem::path& file) : in_(file, std::ios::binary) {}
    bool IsOpen() const { return in_.is_open(); }
    bool Next(ReplayRecord& record) {
        return static_cast<bool>(in_.read(reinterpret_cast<char*>(&record), sizeof record));
    }

private:
    std::ifstream in_;
};
