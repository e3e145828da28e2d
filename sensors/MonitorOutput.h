#pragma once
// The control port of the bridge monitor (sensor slot 29): byte frames for the buzzer,
// the backlight of the day, dusk and night schemes, the colour calibration and the
// keep-alive. GUI thread only; the frame is written under the port's lock.
//
// Frame: 0x07 0xFF, three command letters, N (data bytes), header check (0xFF minus the
// sum of the six bytes before it, modulo 256), the N data bytes and, when N > 0, a data
// check (0xFF minus the sum of the data bytes, modulo 256).
#include <cstdint>
#include <string>

// Command numbers of SendMonitorCommand.
enum MonitorCommand : int {
    kMonitorBuzzerOn = 0,
    kMonitorBuzzerOff = 1,
    kMonitorBacklightDay = 2,  // 2 + display mode (0 day, 1 dusk, 2 night)
    kMonitorBacklightDusk = 3,
    kMonitorBacklightNight = 4,  // also at shutdown
    kMonitorBrightness = 12,     // 12 .. 18: the calibration sequence, sent 100 ms apart
    kMonitorContrast = 13,
    kMonitorColourTemperature = 14,
    kMonitorRedLevel = 15,
    kMonitorGreenLevel = 16,
    kMonitorBlueLevel = 17,
    kMonitorCalibrationEnd = 18,
    kMonitorKeepAlive = 19,
};

// The monitor values of the monitor colour file (section "Monitor"), each a byte.
struct MonitorValues {
    std::uint8_t backDay = 255;
    std::uint8_t backDusk = 240;
    std::uint8_t backNight = 85;
    std::uint8_t brightness = 128;
    std::uint8_t contrast = 82;
    std::uint8_t colourTemperature = 1;
    std::uint8_t redLevel = 128;
    std::uint8_t greenLevel = 128;
    std::uint8_t blueLevel = 128;

    // The values as start-up read them into SettingsRecord.
    static MonitorValues FromSettings();
};

// The frame of a command number (7 to 12 bytes); empty for a number outside the table.
std::string BuildMonitorFrame(int number, const MonitorValues& values);

// Writes the frame of `number`, with the values of SettingsRecord, to the port of sensor
// slot 29. Does nothing when the slot has no port, the port is not an opened COM port,
// or the number is outside the table.
void SendMonitorCommand(int number);
