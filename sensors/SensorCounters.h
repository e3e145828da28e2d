#pragma once
// The sensors' alive counters: which sensor each counter watches, what a report of that
// sensor reloads it to, which alarm its loss raises and what else its loss does. One table
// (SensorCounterTable) drives both the reload in the sentence handlers and the one-second
// supervision that counts the counters down. GUI thread only.
#include <array>
#include <cstdint>

// Index into SensorTimeouts.
enum SensorCounter : int {
    kCounterPosition1 = 0,
    kCounterPosition2 = 1,
    kCounterCourse1 = 2,  // COG/SOG 1
    kCounterCourse2 = 3,  // COG/SOG 2
    kCounterHeading1 = 4,
    kCounterHeading2 = 5,
    kCounterWaterSpeed = 6,
    kCounterRadar1Targets = 7,  // ARPA targets of radar 1
    kCounterRadar2Targets = 8,
    kCounterRadar1Cursor = 9,
    kCounterRadar2Cursor = 10,
    kCounterAis = 11,
    kCounterDepth = 12,
    kCounterWind = 13,
    kCounterRoute = 14,               // received waypoints and routes (WPL, RTE)
    kCounterUtcTime = 15,             // ZDA time and date
    kCounterUnassigned = 16,          // watches no sensor; kept so that the indices stay put
    kCounterSurveyLines = 17,         // survey line sets
    kCounterMonitorPort = 18,         // any character on the monitor-control port
    kCounterSurveyPolygons = 19,      // survey polygons
    kCounterAlarmSentences = 20,      // timing of the alarm sentences sent to the alarm port
    kCounterOutsideAlarmSystem = 21,  // an outside alarm system reports itself: no alarm sound
    kSensorCounterCount = 22,
};

// Alive counters in seconds; negative means lost (or never heard). 0 means the counter
// ran out on this supervision tick.
constexpr int kSensorTimeoutCount = kSensorCounterCount;
extern std::array<std::int32_t, kSensorTimeoutCount> SensorTimeouts;

struct SensorCounterEntry {
    SensorCounter counter;
    int reloadSeconds;  // what a report of the sensor sets the counter to (0: set elsewhere)
    int alarmCode;      // sensor-lost alarm (key 1000 + code) raised when the counter runs out; 0 none
    void (*lost)();     // what else running out does; null for nothing
};
// One entry per counter, in counter order.
extern const std::array<SensorCounterEntry, kSensorCounterCount> SensorCounterTable;

// A report of the counter's sensor: sets the counter to its reload seconds.
void ReloadSensorCounter(SensorCounter counter);
// As ReloadSensorCounter, and a counter that had run out (0 or negative) clears its
// sensor-lost alarm first, so that the alarm goes away when the source delivers again.
void ReviveSensorCounter(SensorCounter counter);

// The counters at program start: every sensor lost except the survey inputs (1 s) and the
// alarm-sentence timing (10 s). The outside-alarm-system counter keeps its value.
void StartSensorCounters();

// One second of supervision of every counter: counts those not lost down by one; a
// counter reaching exactly 0 raises its alarm and runs its lost hook once, the next tick
// makes it negative.
void CountDownSensorCounters();
