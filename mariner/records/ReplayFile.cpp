/*
 * Records the voyage minute by minute into one file per day and plays it back into the own-ship
 * state and the target table. Append writes a group of fixed-size records that share a minute
 * value. For playback, Seek finds the first record of the wanted minute or later and holds it;
 * Step then applies the held record and its followers until the minute changes. The record read
 * last waits for the next Step, so a Seek must succeed before Step can do anything.
 */
#include "mariner/records/ReplayFile.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

#include "frame/core/GlobalTables.h"
#include "frame/core/OwnShipState.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/win/Trace.h"
#include "sensors/AisInput.h"
#include "sensors/TargetUpdate.h"

namespace fs = std::filesystem;

namespace {

// Each factor divides 60, so ReplaySecondsPerMinute is exact: position 6 gives factor 10 and 6
// seconds.
constexpr std::array<int, 11> kFactors{1, 2, 3, 4, 5, 6, 10, 15, 20, 30, 60};

// Tenths, truncated toward zero, held within the field.
std::uint16_t Tenths(double value) {
    // 12.37 becomes 123, a negative value 0, and anything above 6553.5 is stored as 65535.
    if (!std::isfinite(value)) return 0;
    const double t = std::trunc(value * 10.0);
    return static_cast<std::uint16_t>(std::clamp(t, 0.0, 65535.0));
}

}  // namespace

fs::path ReplayFilePath(const fs::path& replayFolder, QDate day) {
    char name[32];
    std::snprintf(name, sizeof name, "%02d%02d%02d.rpl", day.year() % 100, day.month(), day.day());
    return replayFolder / name;
}

int ReplayFactor(int position) { return kFactors[static_cast<std::size_t>(std::clamp(position, 0, 10))]; }

int ReplaySecondsPerMinute(int position) { return 60 / ReplayFactor(position); }

bool ReplayRecorder::Due(const std::tm& local) const {
    return local.tm_hour * 60 + local.tm_min != lastMinute_ && OwnShipState.position1Lat != 0.0;
}

bool ReplayRecorder::Append(const fs::path& replayFolder, const std::tm& local, const ReplayChartState& chart) {
    if (!Due(local)) return false;
    const int minute = local.tm_hour * 60 + local.tm_min;
    std::vector<ReplayRecord> records;
    const auto m = static_cast<std::uint16_t>(minute);
    ReplayRecord own{m,
                     kReplayOwnShip,
                     geodesy::LonToUnits(OwnShipState.position1Lon),
                     geodesy::LatToUnits(OwnShipState.position1Lat),
                     Tenths(OwnShipState.sog1),
                     Tenths(OwnShipState.cog1),
                     Tenths(OwnShipState.heading1)};
    // Own ship goes first, so playback has updated OwnShipState before the targets of the minute
    // arrive.
    records.push_back(own);
    const auto step = static_cast<std::uint16_t>(std::max(chart.scaleStep, 0));
    records.push_back(ReplayRecord{m, kReplayChartState, chart.centre.lon, chart.centre.lat, step, chart.flags, 0});
    if ((chart.flags & kReplayOffsetShown) != 0)
        records.push_back(ReplayRecord{m, kReplayOffset, chart.offset.lon, chart.offset.lat, step, chart.flags, 0});
    for (int slot = 0; slot < kTargetSlotCount; ++slot) {
        const Arpa_typ& t = TargetTable[slot];
        // Slots with key -1 are not recorded; the key of the others becomes the record's kind, by
        // which playback picks AIS or radar.
        if (t.key == -1) continue;
        records.push_back(ReplayRecord{m, t.key, t.pos.lon, t.pos.lat, Tenths(t.sog), Tenths(t.cog), t.ais.heading});
    }
    std::error_code ec;
    fs::create_directories(replayFolder, ec);
    const fs::path file = ReplayFilePath(replayFolder, QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday));
    // Appending keeps the earlier minutes of the day, also after a restart, and the order Seek
    // relies on.
    std::ofstream out(file, std::ios::binary | std::ios::app);
    if (!out) {
        platform::Trace("<AppendReplayRecords> The replay file cannot be opened: " + file.string());
        return false;
    }
    // The minute counts as recorded only once its file took it.
    lastMinute_ = minute;
    out.write(reinterpret_cast<const char*>(records.data()),
              static_cast<std::streamsize>(records.size() * sizeof(ReplayRecord)));
    return static_cast<bool>(out);
}

void ApplyReplayRecord(const ReplayRecord& r, const ReplayHooks& hooks) {
    if (r.kind == kReplayOwnShip) {
        OwnShipState.position1Lon = geodesy::UnitsToDegrees(r.lon);
        OwnShipState.position1Lat = geodesy::UnitsToDegrees(r.lat);
        OwnShipState.sog1 = static_cast<float>(r.speed * 0.1);
        OwnShipState.cog1 = static_cast<float>(r.course * 0.1);
        OwnShipState.heading1 = static_cast<float>(r.heading * 0.1);
        return;
    }
    if (r.kind == kReplayChartState || r.kind == kReplayOffset) return;
    const EnginePosition pos{r.lon, r.lat};
    // Starts from a blank record so that no field of the previous target carries over.
    TargetInput = TargetInputRecord{};
    TargetInput.key = r.kind;
    if (r.kind > kReplayAisKeyAbove) {
        if (hooks.followedTarget && hooks.followedTarget() == r.kind && hooks.centreOnFollowed)
            hooks.centreOnFollowed(pos);
        AisInput = AisInputRecord{};
        AisTargetData& a = AisInput.target;
        a.mmsi = r.kind;
        a.aisPos = pos;
        // Raw AIS positions count 1/600000 degree, so the engine units are converted by way of
        // degrees: 59.5 degrees become 35700000.
        a.lonRaw = static_cast<std::int32_t>(std::lround(geodesy::UnitsToDegrees(r.lon) * 600000.0));
        a.latRaw = static_cast<std::int32_t>(std::lround(geodesy::UnitsToDegrees(r.lat) * 600000.0));
        a.sogRaw = r.speed;
        a.cogRaw = r.course;
        a.heading = r.heading;
        // Rate of turn is not recorded; -128 is the AIS value for not available.
        a.rot = -128;
        UpdateTargetTable(kTargetAisVessel);
    } else {
        // The record lacks range and bearing, so they are worked out from the own ship's position.
        double distance = 0.0, bearing = 0.0;
        TargetBearingDistance(distance, bearing, pos, OwnShipEnginePosition());
        TargetInput.distance = static_cast<float>(distance);
        TargetInput.bearing = static_cast<float>(bearing);
        TargetInput.speed = static_cast<float>(r.speed * 0.1);
        TargetInput.course = static_cast<float>(r.course * 0.1);
        TargetInput.bearingReference = 'T';
        TargetInput.courseReference = 'T';
        UpdateTargetTable(kTargetRadar);
    }
}

bool ReplayPlayer::ReadNext() {
    // A record cut short at the end of the file fails the read and counts as the end.
    return file_.is_open() && static_cast<bool>(file_.read(reinterpret_cast<char*>(&held_), sizeof held_));
}

bool ReplayPlayer::Seek(const fs::path& file, int minute) {
    Stop();
    file_.open(file, std::ios::binary);
    if (!file_.is_open()) return false;
    while (ReadNext()) {
        // With records for 598 and 603, a search for 600 stops at 603.
        if (held_.minute >= minute) return true;
    }
    file_.close();
    return false;
}

bool ReplayPlayer::Step(const ReplayHooks& hooks) {
    if (!file_.is_open()) return false;
    const std::uint16_t minute = held_.minute;
    if (hooks.showMinute) hooks.showMinute(minute);
    bool more = true;
    while (held_.minute == minute) {
        ApplyReplayRecord(held_, hooks);
        // At the end of the file the last minute has still been applied; Step then returns false
        // and the file stays open until Stop.
        if (!ReadNext()) {
            more = false;
            break;
        }
        if (hooks.displayTick) hooks.displayTick();
    }
    if (hooks.ownShipChanged) hooks.ownShipChanged();
    return more;
}

// Also drops the end-of-file state a finished run leaves. Since Seek calls this first, running and
// counter have to be set after Seek, not before.
void ReplayPlayer::Stop() {
    if (file_.is_open()) file_.close();
    file_.clear();
    running = false;
    counter = 0;
}
