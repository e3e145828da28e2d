#pragma once
// The minute check of track steering: while the navigator steers along the route through
// the autopilot, every source track steering needs must be alive. Run by the main
// window's per-minute work on the GUI thread.
#include <optional>
#include <string>

struct TrackControlSources {
    // Alive counters (SensorTimeouts; 0 = ran out now, negative = lost or absent).
    int position1Alive = -1;
    int position2Alive = -1;
    int heading1Alive = -1;
    int heading2Alive = -1;
    int routeSentencesAlive = -1;  // kCounterRoute
    int monitorAlive = -1;         // kCounterMonitorPort
};

// The first source that is not alive, in the order the box names them ("Position1 error",
// "Position2 error", "Heading1 error", "Heading2 error", "Route sentences error",
// "Monitor error"); none while all are alive.
std::optional<std::string> FirstFailingTrackControlSource(const TrackControlSources& sources);

class TrackControlCheck {
public:
    // Checks after which the navigator is told (TrackControlErrorTicks reaching it).
    static constexpr int kTellAfter = 10;

    // One check. `steering` is true while track steering is selected and running. Gives
    // the failing source's text on the one check at which the count reaches kTellAfter,
    // so the box is shown once however long the failure lasts.
    std::optional<std::string> Check(bool steering, const TrackControlSources& sources);

    int ErrorTicks() const { return errorTicks_; }  // TrackControlErrorTicks

private:
    int errorTicks_ = 0;
};

// The counters as the sensors keep them.
TrackControlSources TrackControlSourcesFromGlobals();
