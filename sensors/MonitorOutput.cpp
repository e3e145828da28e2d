/*
 * Builds and sends the byte frames that control the monitor. SendMonitorCommand takes the port
 * from the sensor slot and the levels from SettingsRecord, lets BuildMonitorFrame assemble the
 * frame and writes it in one call. CommandBytes is the table behind this; a number it does not
 * know becomes an empty frame, which stops the send.
 */
#include "sensors/MonitorOutput.h"

#include <cstdio>
#include <optional>

#include "frame/core/SettingsRecord.h"
#include "sensors/PortWrites.h"
#include "sensors/SensorConfig.h"
#include "sensors/SerialInput.h"

namespace {

// Two lower-case hexadecimal digits of a byte, as the monitor takes its levels.
std::string Hex(std::uint8_t value) {
    char text[3];
    std::snprintf(text, sizeof text, "%02x", static_cast<unsigned>(value));
    return std::string(text, 2);
}

// The check byte of a header or of the data: 0xFF minus the byte sum, modulo 256.
std::uint8_t Check(const std::string& bytes) {
    unsigned sum = 0;
    for (char c : bytes) sum += static_cast<unsigned char>(c);
    // For the buzzer-on header 07 FF 42 5A 5A 01 the sum is 509, which is 253 modulo 256, so the
    // check byte is 02.
    return static_cast<std::uint8_t>(0xFF - (sum & 0xFF));
}

// Built by count and not from a C string, so that a zero byte is kept as a character.
std::string Byte(unsigned value) { return std::string(1, static_cast<char>(value & 0xFF)); }

// The command letters and data bytes of a command number; none outside the table.
struct MonitorCommandBytes {
    const char* letters;
    std::string data;
};
std::optional<MonitorCommandBytes> CommandBytes(int number, const MonitorValues& v) {
    switch (number) {
        case kMonitorBuzzerOn:
            return MonitorCommandBytes{"BZZ", Byte(0xFF)};
        case kMonitorBuzzerOff:
            // The zero is real data: N is 1 and a data check follows it.
            return MonitorCommandBytes{"BZZ", Byte(0x00)};
        case kMonitorBacklightDay:
            return MonitorCommandBytes{"BRT", Byte(v.backDay)};
        case kMonitorBacklightDusk:
            return MonitorCommandBytes{"BRT", Byte(v.backDusk)};
        case kMonitorBacklightNight:
            return MonitorCommandBytes{"BRT", Byte(v.backNight)};
        case kMonitorBrightness:
            // The level travels as text: brightness 128 becomes the byte 0x81 followed by the
            // characters "80".
            return MonitorCommandBytes{"MCC", Byte(0x81) + Hex(v.brightness)};
        case kMonitorContrast:
            return MonitorCommandBytes{"MCC", Byte(0x82) + "A" + Hex(v.contrast)};
        case kMonitorColourTemperature:
            // One character, a digit only for values 0 to 9: the value 1 is sent as '1'.
            return MonitorCommandBytes{"MCC", Byte(0xB3) + Byte('0' + unsigned{v.colourTemperature})};
        case kMonitorRedLevel:
            return MonitorCommandBytes{"MCC", Byte(0xB4) + Hex(v.redLevel)};
        case kMonitorGreenLevel:
            return MonitorCommandBytes{"MCC", Byte(0xB5) + Hex(v.greenLevel)};
        case kMonitorBlueLevel:
            return MonitorCommandBytes{"MCC", Byte(0xB6) + Hex(v.blueLevel)};
        case kMonitorCalibrationEnd:
            return MonitorCommandBytes{"MCC", Byte(0xD7)};
        case kMonitorKeepAlive:
            return MonitorCommandBytes{"MAN", std::string()};
        default:
            return std::nullopt;
    }
}

}  // namespace

MonitorValues MonitorValues::FromSettings() {
    const SettingsRecordData& s = SettingsRecord;
    MonitorValues v;
    v.backDay = s.BackDay;
    v.backDusk = s.BackDusk;
    v.backNight = s.BackNight;
    v.brightness = s.Brightness;
    v.contrast = s.Contrast;
    v.colourTemperature = s.Coltemp;
    v.redLevel = s.RedLevel;
    v.greenLevel = s.GreenLevel;
    v.blueLevel = s.BlueLevel;
    return v;
}

std::string BuildMonitorFrame(int number, const MonitorValues& v) {
    const std::optional<MonitorCommandBytes> c = CommandBytes(number, v);
    if (!c) return std::string();
    std::string frame = Byte(0x07) + Byte(0xFF) + c->letters + Byte(static_cast<unsigned>(c->data.size()));
    // Taken while the string holds exactly the six header bytes; anything appended earlier would
    // enter the sum.
    frame += static_cast<char>(Check(frame));
    // This check covers the data alone: for the single byte 0xFF it is 0x00. Without data the
    // frame ends at 7 bytes.
    if (!c->data.empty()) frame += c->data + static_cast<char>(Check(c->data));
    return frame;
}

void SendMonitorCommand(int number) {
    const int com = SensorSlot[kSlotMonitorControl].port;
    if (com < 1 || com > kComPortCount) return;  // none, or a network input
    // The settings are read for each command, so a changed level goes out with the next one.
    const std::string frame = BuildMonitorFrame(number, MonitorValues::FromSettings());
    if (frame.empty()) return;
    // Slot ports count from 1 and this index from 0: port 3 is index 2.
    WriteComPort(com - 1, frame);
}
