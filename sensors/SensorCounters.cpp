#include "sensors/SensorCounters.h"

#include "sensors/OwnShipState.h"
#include "sensors/SensorAlarms.h"
#include "sensors/SensorConfig.h"
#include "sensors/SensorSupervision.h"

std::array<std::int32_t, kSensorTimeoutCount> SensorTimeouts{};

namespace {

void Run(const std::function<void()>& hook) {
    if (hook) hook();
}

void RadarCursorLost() {
    OwnShipState.radarCursorRange100 = 0;
    Run(SensorHooks.radarCursorLost);
}

// The AIS warning has its own key. The counter only runs once AIS data of any kind came
// on the AIS port (other vessels' reports too, not just the own transponder's), so its end
// is a feed that stopped.
void AisLost() {
    if (SensorAlarmSink != nullptr) SensorAlarmSink->RaiseAlarm(sensoralarm::kAisLostKey, sensoralarm::kAisLost, "");
}

void WindLost() { Run(SensorHooks.windLost); }
void SurveyLost() { Run(SensorHooks.lineSetsLost); }

void MonitorLost() {
    if (SensorSettings.monitorAlarm) RaiseSensorAlarm(sensoralarm::kMonitorLost);
}

void AlarmSentencesDue() { Run(SensorHooks.sendAlarmSentences); }

constexpr bool InCounterOrder(const std::array<SensorCounterEntry, kSensorCounterCount>& table) {
    for (int i = 0; i < kSensorCounterCount; ++i)
        if (table[std::size_t(i)].counter != i) return false;
    return true;
}

}  // namespace

// Which sensor each counter watches, what a report reloads it to, and what its loss does.
constexpr std::array<SensorCounterEntry, kSensorCounterCount> kCounterTable = {{
    {kCounterPosition1, 10, sensoralarm::kPosition1Lost, nullptr},
    {kCounterPosition2, 10, sensoralarm::kPosition2Lost, nullptr},
    {kCounterCourse1, 10, sensoralarm::kCourse1Lost, nullptr},
    {kCounterCourse2, 10, sensoralarm::kCourse2Lost, nullptr},
    {kCounterHeading1, 10, sensoralarm::kHeading1Lost, nullptr},
    {kCounterHeading2, 10, sensoralarm::kHeading2Lost, nullptr},
    {kCounterWaterSpeed, 10, sensoralarm::kWaterSpeedLost, nullptr},
    {kCounterRadar1Targets, 0, 0, nullptr},
    {kCounterRadar2Targets, 0, 0, nullptr},
    {kCounterRadar1Cursor, 0, 0, RadarCursorLost},
    {kCounterRadar2Cursor, 0, 0, RadarCursorLost},
    {kCounterAis, 0, 0, AisLost},
    {kCounterDepth, 30, 0, nullptr},
    {kCounterWind, 30, sensoralarm::kWindLost, WindLost},
    {kCounterRoute, 10, 0, nullptr},
    {kCounterUtcTime, 10, 0, nullptr},
    {kCounterUnassigned, 0, 0, nullptr},
    {kCounterSurveyLines, 0, 0, SurveyLost},
    {kCounterMonitorPort, 15, 0, MonitorLost},
    {kCounterSurveyPolygons, 0, 0, SurveyLost},
    {kCounterAlarmSentences, 1, 0, AlarmSentencesDue},
    {kCounterOutsideAlarmSystem, 0, 0, nullptr},
}};
static_assert(InCounterOrder(kCounterTable), "SensorCounterTable must list the counters in order");

const std::array<SensorCounterEntry, kSensorCounterCount> SensorCounterTable = kCounterTable;

void ReloadSensorCounter(SensorCounter counter) { SensorTimeouts[counter] = SensorCounterTable[counter].reloadSeconds; }

void ReviveSensorCounter(SensorCounter counter) {
    const SensorCounterEntry& e = SensorCounterTable[counter];
    if (e.alarmCode != 0 && SensorTimeouts[counter] <= 0) ClearSensorAlarm(e.alarmCode);
    SensorTimeouts[counter] = e.reloadSeconds;
}

void StartSensorCounters() {
    for (int i = 0; i < kSensorCounterCount; ++i)
        if (i != kCounterOutsideAlarmSystem) SensorTimeouts[std::size_t(i)] = -1;
    SensorTimeouts[kCounterSurveyLines] = 1;
    SensorTimeouts[kCounterSurveyPolygons] = 1;
    SensorTimeouts[kCounterAlarmSentences] = 10;
}

void CountDownSensorCounters() {
    for (const SensorCounterEntry& e : SensorCounterTable) {
        std::int32_t& value = SensorTimeouts[e.counter];
        if (value < 0) continue;
        // Reaching 0 acts once; the next tick makes the counter negative: lost.
        if (--value != 0) continue;
        if (e.alarmCode != 0) RaiseSensorAlarm(e.alarmCode);
        if (e.lost != nullptr) e.lost();
    }
}
