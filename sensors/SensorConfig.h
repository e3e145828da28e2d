#pragma once
// Which port and sentence feed each kind of sensor value, and the settings values the
// sentence handlers read. Loaded from the settings by the main window at start-up and
// changed only through the settings; read on the GUI thread.
#include <array>
#include <cstdint>

// Sentence codes of the sensor slots.
enum SentenceCode : std::uint8_t {
    kCodeGNS = 0,
    kCodeGGA = 1,
    kCodeGLL = 2,
    kCodeRMC = 3,
    kCodePositionVDO = 4,
    kCodeCourseVTG = 10,
    kCodeCourseRMC = 11,
    kCodeCourseOSD = 12,
    kCodeCourseVDO = 13,
    kCodeHeadingHDT = 20,
    kCodeHeadingOSD = 21,
    kCodeHeadingVHW = 22,
    kCodeHeadingVDO = 23,
    kCodeHeadingTHS = 24,
    kCodeDepthDPT = 30,
    kCodeDepthDBT = 31,
    kCodeWaterVHW = 40,
    kCodeWaterOSD = 41,
    kCodeWaterVBW = 42,
};

// Slot roles (index into SensorSlot).
enum SensorSlotIndex : int {
    kSlotPosition1 = 0,
    kSlotPosition2 = 1,
    kSlotCourse1 = 2,
    kSlotCourse2 = 3,
    kSlotHeading1 = 4,
    kSlotHeading2 = 5,
    kSlotWaterSpeed = 6,
    kSlotRadar1Targets = 7,
    kSlotRadar2Targets = 8,
    kSlotRadar1Cursor = 9,
    kSlotRadar2Cursor = 10,
    kSlotAis = 11,
    kSlotDepth = 12,
    kSlotWind = 13,
    kSlotRoute = 14,
    kSlotCamera = 26,
    kSlotControlKeyboard = 27,
    kSlotTrackControl = 28,
    kSlotMonitorControl = 29,
};
constexpr int kSensorSlotCount = 30;

struct SensorSlotEntry {
    std::uint8_t port = 0;  // 0 none; 1..12 COM1..COM12; 13..16 network input 1..4
    std::uint8_t code = 0;  // SentenceCode feeding the slot
    char description[21] = {};

    // Input channel of the slot (port - 1), -1 when the slot has no port.
    int Channel() const { return port == 0 ? -1 : int(port) - 1; }
};

// The sensor slots ("sensor_port_%d", "sensor_id_%d", "sensor_txt_%d" of section "NmeaPort").
extern std::array<SensorSlotEntry, kSensorSlotCount> SensorSlot;

// True when a sentence on `channel` with sentence code `code` feeds `slot`.
inline bool FeedsSlot(int slot, int channel, int code) {
    const SensorSlotEntry& s = SensorSlot[slot];
    return s.port != 0 && s.Channel() == channel && s.code == code;
}
// True when `channel` is the channel of `slot` (slots fed by port only).
inline bool IsSlotChannel(int slot, int channel) {
    return SensorSlot[slot].port != 0 && SensorSlot[slot].Channel() == channel;
}

// Settings values read by the sensor handling.
struct SensorSettingsValues {
    bool backward = false;        // "backward": heading sensor mounted backwards (turn by 180)
    float boatTransducer = 0.0f;  // "boat_transducer": transducer depth below surface (m)
    float draught = 0.0f;         // "draught": ship's draught (m)
    bool shipPosSwap = false;     // "ship_pos_swap": exchange Position 1 and 2
    bool monitorAlarm = false;    // raise the monitor alarm when the monitor port falls silent
    // Setting the computer clock from received positions. Only a configured serial port
    // may set it, and only when this is on; otherwise the offset is only recorded.
    bool clockSetEnabled = false;
    std::uint8_t clockSourcePort = 0;  // COM number 1..12 of the clock source, 0 none
};
extern SensorSettingsValues SensorSettings;
