#pragma once
// What the sensor handling needs of the alarm manager. The main window connects the
// alarm manager at start-up; while none is connected, raising and clearing do nothing.
// Called on the GUI thread only.
#include <string>

class ISensorAlarms {
public:
    virtual ~ISensorAlarms() = default;
    // key: 1000 + code for sensor alarms (3534 for the AIS warning); code: alarm code.
    virtual void RaiseAlarm(int key, int code, const std::string& text) = 0;
    virtual void ClearAlarm(int key, int code) = 0;
};

// Alarm codes of the sensor handling. A sensor alarm's key is 1000 + its code.
namespace sensoralarm {
constexpr int kPosition1Lost = 263;
constexpr int kPosition2Lost = 264;
constexpr int kPosition1WrongDatum = 265;
constexpr int kPosition2WrongDatum = 266;
constexpr int kHeadingDifference = 268;
constexpr int kPositionDifference = 272;
constexpr int kMonitorLost = 273;
constexpr int kHeading1Lost = 274;
constexpr int kHeading2Lost = 275;
constexpr int kWaterSpeedLost = 276;
constexpr int kLowSpeed = 277;
constexpr int kCourse1Lost = 525;  // COG/SOG 1 (warning)
constexpr int kCourse2Lost = 526;  // COG/SOG 2 (warning)
constexpr int kAisLost = 534;      // keyed kAisLostKey, not 1000 + code
constexpr int kAisLostKey = 3534;
constexpr int kWindLost = 536;
// Indication (class bit 0x400): a route received from other equipment was refused for its
// waypoints, named in the text.
constexpr int kReceivedRouteRefused = 0x400 | 16;
}  // namespace sensoralarm

// The connected alarm manager, or null.
extern ISensorAlarms* SensorAlarmSink;

// Sensor alarms are keyed 1000 + code. Nothing happens while no alarm manager is connected.
inline void RaiseSensorAlarm(int code, const std::string& text = std::string()) {
    if (SensorAlarmSink != nullptr) SensorAlarmSink->RaiseAlarm(1000 + code, code, text);
}
inline void ClearSensorAlarm(int code) {
    if (SensorAlarmSink != nullptr) SensorAlarmSink->ClearAlarm(1000 + code, code);
}
