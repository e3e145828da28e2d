#pragma once
// Replays a sentence log through the sensor input with route activation and monitoring,
// as the workstation runs them: every sensor slot (the route slot too) on the one port of
// the log, a fresh settings record with the waypoint and lane alarms on, received routes
// confirmed at once, and the 1 s supervision and the route steps of the display tick (ten
// ticks a second) run on the clock of the log's RMC sentences. Used by tools/routereplay
// and the tests. GUI thread (the caller's thread) only.
#include <functional>
#include <string>
#include <string_view>

#include "routes/RouteHost.h"

struct RouteReplayOptions {
    // Called after each display tick with the replay's clock (UTC seconds of the day);
    // tests read the monitor and the panel here.
    std::function<void(double)> afterTick;
    // The readouts of each monitoring tick go here when set (a panel of the tests).
    std::function<void(const MonitorReadouts&)> readouts;
};

// The replay's lines: "hh:mm:ss active N" when the waypoint shown as active changes,
// "hh:mm:ss raise CODE KEY" and "hh:mm:ss clear CODE KEY" for each change of a route
// alarm (260, 261, 262, 271). Every line ends with '\n'.
std::string ReplayRouteLog(std::string_view logText, const RouteReplayOptions& options = {});
