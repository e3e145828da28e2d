#pragma once
// The one-second supervision of the sensors, called by the main window's 1-s timer on the
// GUI thread: counts the alive counters and freshness values down, raises the
// sensor-lost alarms, and builds a received route when its countdown runs out.
#include <functional>

// What the supervision does beyond alarms when a counter runs out. Unset hooks are skipped.
struct SensorSupervisionHooks {
    std::function<void()> radarCursorLost;     // kCounterRadar1Cursor, kCounterRadar2Cursor: clear the range
    std::function<void()> windLost;            // kCounterWind: wind readout "---"
    std::function<void()> lineSetsLost;        // kCounterSurveyLines, kCounterSurveyPolygons: clear the sets
    std::function<void()> sendAlarmSentences;  // kCounterAlarmSentences
};
extern SensorSupervisionHooks SensorHooks;
// Set by the AIS handling when own AIS data arrived; the AIS warning needs it.
extern bool OwnAisDataSeen;

void TickSensorSupervision();
