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

// The connected alarm manager, or null.
extern ISensorAlarms* SensorAlarmSink;

// Sensor alarms are keyed 1000 + code. Nothing happens while no alarm manager is connected.
inline void RaiseSensorAlarm(int code, const std::string& text = std::string()) {
    if (SensorAlarmSink != nullptr) SensorAlarmSink->RaiseAlarm(1000 + code, code, text);
}
inline void ClearSensorAlarm(int code) {
    if (SensorAlarmSink != nullptr) SensorAlarmSink->ClearAlarm(1000 + code, code);
}
