/*
 * Reduces six alive counters to at most one message per unbroken run of failures. The counters are
 * copied from the global table into a plain struct, the first one at or below zero picks the text,
 * and Check counts consecutive failing calls. That count is the only state kept.
 */
#include "sensors/TrackControlCheck.h"

#include <climits>

#include "sensors/SensorCounters.h"

std::optional<std::string> FirstFailingTrackControlSource(const TrackControlSources& s) {
    struct Source {
        int alive;
        const char* text;
    };
    const Source order[] = {{s.position1Alive, "Position1 error"},
                            {s.position2Alive, "Position2 error"},
                            {s.heading1Alive, "Heading1 error"},
                            {s.heading2Alive, "Heading2 error"},
                            {s.routeSentencesAlive, "Route sentences error"},
                            {s.monitorAlive, "Monitor error"}};
    for (const Source& source : order)
        if (source.alive <= 0) return std::string(source.text);
    return std::nullopt;
}

std::optional<std::string> TrackControlCheck::Check(bool steering, const TrackControlSources& sources) {
    // Without steering nothing counts as failing, so switching it off restarts the count.
    std::optional<std::string> failing = steering ? FirstFailingTrackControlSource(sources) : std::nullopt;
    if (!failing) {
        errorTicks_ = 0;
        return std::nullopt;
    }
    // Only the tenth failing check in a row returns the text; the ninth and eleventh return
    // nothing. Stopping at INT_MAX avoids signed overflow.
    if (errorTicks_ < INT_MAX) ++errorTicks_;
    if (errorTicks_ != kTellAfter) return std::nullopt;
    return failing;
}

TrackControlSources TrackControlSourcesFromGlobals() {
    TrackControlSources s;
    s.position1Alive = SensorTimeouts[kCounterPosition1];
    s.position2Alive = SensorTimeouts[kCounterPosition2];
    s.heading1Alive = SensorTimeouts[kCounterHeading1];
    s.heading2Alive = SensorTimeouts[kCounterHeading2];
    s.routeSentencesAlive = SensorTimeouts[kCounterRoute];
    s.monitorAlive = SensorTimeouts[kCounterMonitorPort];
    return s;
}
