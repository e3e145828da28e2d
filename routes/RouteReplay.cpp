/*
 * Runs a log through the NMEA parser line by line; whenever a line writes a primary position, the
 * display ticks up to that fix's time are run. Each tick carries out a pending activation,
 * monitors, publishes the snapshot, then compares the active waypoint and the route alarms with
 * the tick before, and the differences become the returned text. The host supplies the panel flag
 * and the clock. The run works on the program's globals and overwrites both routes, the settings
 * and the sensor slots; only the alarm manager and the route receiver are put back.
 */
#include "routes/RouteReplay.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include "alarms/AlarmManager.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/SettingsRecord.h"
#include "routes/ReceivedRouteActivation.h"
#include "routes/RouteActivation.h"
#include "routes/RouteMonitor.h"
#include "routes/RouteState.h"
#include "sensors/NmeaParser.h"
#include "sensors/OwnShipState.h"
#include "sensors/ReceivedRoute.h"
#include "sensors/SensorConfig.h"
#include "sensors/SensorSupervision.h"

namespace {

// Showing the panel only sets a flag, but that flag decides whether a tick monitors and checks for
// a new active waypoint.
class ReplayHost : public IRouteHost {
public:
    explicit ReplayHost(const RouteReplayOptions& options) : options_(options) {}
    bool WpPanelShown() const override { return panelShown; }
    void ShowWpPanel() override { panelShown = true; }
    void HideWpPanel() override { panelShown = false; }
    void ShowReadouts(const MonitorReadouts& readouts) override {
        if (options_.readouts) options_.readouts(readouts);
    }
    std::optional<geodesy::UnitPoint> PlainWheelOverPoint() const override {
        return FinalLegWheelOverPoint(PrimaryRoute, ActiveWaypoint, SettingsRecord.wp_wol);
    }
    RouteShipInputs Ship() const override {
        RouteShipInputs s = IRouteHost::Ship();
        // Ship data counts as arrived once the position counter is above 0.
        s.dataArrived = PrimaryPositionWrites > 0;
        return s;
    }
    // Carries the time of day without a date, its fraction cut off: 45296.7 gives 45296.
    std::time_t Now() const override { return static_cast<std::time_t>(clock); }

    bool panelShown = false;
    double clock = 0.0;  // UTC seconds of the day

private:
    // Held by reference: the options must outlive the host.
    const RouteReplayOptions& options_;
};

std::string Clock(double seconds) {
    // Floored first so that lround cannot round up: 3661.9 gives 01:01:01.
    const long s = std::lround(std::floor(seconds));
    char text[16];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", (s / 3600) % 24, (s / 60) % 60, s % 60);
    return text;
}

bool RouteAlarm(AlarmCode code) {
    return code == 260 || code == 261 || code == 262 || code == 271 || code == 540 || code == 541;
}

// The route alarms active in the list, by key and code, with their listing number (a
// raise of an event already listed lists it anew).
std::map<std::pair<std::int32_t, AlarmCode>, std::uint64_t> ActiveRouteAlarms(const AlarmManager& manager) {
    std::map<std::pair<std::int32_t, AlarmCode>, std::uint64_t> active;
    for (const TAlarm& a : manager.List()) {
        // An event counts as listed even when its active flag is off.
        if (RouteAlarm(a.code) && (a.active || a.isEvent)) active[{a.key, a.code}] = a.listing;
    }
    return active;
}

}  // namespace

std::string ReplayRouteLog(std::string_view text, const RouteReplayOptions& options) {
    ResetSensorInput();
    ResetRouteState();
    SettingsRecord = SettingsRecordData{};
    SettingsRecord.alarm_wp = 1;
    SettingsRecord.alarm_lane = 1;
    for (R_typ* route : {&PrimaryRoute, &SecondaryRoute}) {
        for (WP_typ& w : route->wp) w.Clear();
        route->count = 0;
        route->extraCount = 0;
        route->id = 0;
        route->mode = 0;
        route->loadPending = 0;
    }
    CurrentRoute = &PrimaryRoute;
    // Must follow the fresh settings record, because values below 1 are replaced there and copied
    // to both route headers.
    ApplyRouteDefaults(SettingsRecord.wp_spd_std, SettingsRecord.wp_index_std, SettingsRecord.wp_turn_std);

    // Every slot reads the log's one port.
    SensorSlot.fill(SensorSlotEntry{});
    auto slot = [](int index, int code) {
        SensorSlot[static_cast<std::size_t>(index)].port = 1;
        SensorSlot[static_cast<std::size_t>(index)].code = static_cast<std::uint8_t>(code);
    };
    slot(kSlotPosition1, kFixRMC);
    slot(kSlotCourse1, kCodeCourseRMC);
    slot(kSlotHeading1, kCodeHeadingHDT);
    slot(kSlotRoute, 0);

    AlarmManager manager;
    AlarmManager* const previousManager = TheAlarmManager;
    TheAlarmManager = &manager;
    ReceivedRouteActivation receiver;
    IRouteReceiver* const previousReceiver = ReceivedRouteSink;
    ReceivedRouteSink = &receiver;

    ReplayHost host(options);
    std::string out;
    // -1 stands for a hidden panel, so showing it again repeats the line even for the same
    // waypoint.
    int shownActive = -1;
    auto alarms = ActiveRouteAlarms(manager);
    double lastClock = -1.0;
    int tick = 0;

    auto displayTick = [&] {
        if (RouteActivationPending && PrimaryRoute.loadPending == 0) {
            // Cleared before the call, so a request made during activation is kept for the next
            // tick.
            RouteActivationPending = false;
            ActivateRoute(host);
        }
        if (host.panelShown) MonitorRoute(host);
        PublishRouteMonitorSnapshot(host.panelShown, false, 0.0);
        if (++tick % 10 == 0) {
            TickSensorSupervision();
            BlinkCriticalPoint(host);
        }
        if (tick % 100 == 0) CheckCriticalPoints(host);
        // The index counts from 0: index 2 is shown as 3, but stays 2 when an inserted start point
        // takes up slot 0.
        const int active = host.panelShown ? ActiveWaypoint + (PrimaryRoute.startPointInserted != 0 ? 0 : 1) : -1;
        if (active != shownActive && active >= 0) out += Clock(host.clock) + " active " + std::to_string(active) + "\n";
        shownActive = active;
        const auto now = ActiveRouteAlarms(manager);
        for (const auto& [entry, listing] : now) {
            const auto before = alarms.find(entry);
            if (before == alarms.end() || before->second != listing)
                out += Clock(host.clock) + " raise " + std::to_string(entry.second) + " " +
                       std::to_string(entry.first) + "\n";
        }
        // Only 260 and 261 get a clear line; the other route alarms drop out of the list silently.
        for (const auto& [entry, listing] : alarms) {
            if (now.find(entry) == now.end() && RouteAlarm(entry.second) && entry.second != 262 &&
                entry.second != 271 && entry.second != 540 && entry.second != 541)
                out += Clock(host.clock) + " clear " + std::to_string(entry.second) + " " +
                       std::to_string(entry.first) + "\n";
        }
        alarms = now;
        if (options.afterTick) options.afterTick(host.clock);
    };

    std::string line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool lastLine = end == std::string_view::npos;
        if (lastLine) end = text.size();
        const std::string_view raw = text.substr(start, end - start);
        start = end + 1;
        if (raw.empty() || raw.front() == '#') continue;
        line.assign(raw);
        // Logs with LF or CRLF endings both reach the parser with exactly one CRLF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        line += "\r\n";
        // A changed counter shows that this line wrote a position; other sentences update their
        // data without advancing the clock.
        const std::uint64_t writes = PrimaryPositionWrites;
        ParseNmeaChannel(0, line.data(), line.size());
        if (PrimaryPositionWrites == writes) continue;
        // The log's RMC clock drives the ticks: ten display ticks for each second since
        // the last fix (a jump of more than an hour restarts the clock there).
        const double clock = OwnShipState.fixTime * 86400.0;
        // The first fix, or a clock stepping back as at midnight, gets a single tick instead of a
        // catch-up.
        if (lastClock < 0.0 || clock < lastClock || clock - lastClock > 3600.0) {
            lastClock = clock;
            host.clock = clock;
            displayTick();
            continue;
        }
        // Fixes 2 s apart give 20 ticks, equal times none. The new fix is already parsed, so all
        // these ticks see its position while the clock still runs up to it.
        const int ticks = static_cast<int>(std::lround((clock - lastClock) * 10.0));
        for (int i = 1; i <= ticks; ++i) {
            // Computed from the last fix each time, so rounding errors do not add up.
            host.clock = lastClock + i * 0.1;
            displayTick();
        }
        lastClock = clock;
    }
    // Both pointers lead to locals of this function and must be put back before it returns.
    TheAlarmManager = previousManager;
    ReceivedRouteSink = previousReceiver;
    return out;
}
