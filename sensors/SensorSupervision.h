#pragma once
// The one-second supervision of the sensors, called by the main window's 1-s timer on the
// GUI thread: counts the alive counters and freshness values down, raises the
// sensor-lost alarms, and builds a received route when its countdown runs out.
#include <functional>

// What the supervision does beyond alarms when a counter runs out. Unset hooks are skipped.
struct SensorSupervisionHooks {
    std::function<void()> radarCursorLost;     // counters 9, 10: clear the radar cursor range
    std::function<void()> windLost;            // counter 13: wind readout "---"
    std::function<void()> lineSetsLost;        // counters 17, 19: clear the survey line sets
    std::function<void()> sendAlarmSentences;  // counter 20
};
extern SensorSupervisionHooks SensorHooks;
// Set by the AIS handling when own AIS data arrived; the AIS warning needs it.
extern bool OwnAisDataSeen;

void TickSensorSupervision();
