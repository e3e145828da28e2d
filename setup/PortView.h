#pragma once
// The rules of the "Nmea Data" and "Track Control" pages apart from their widgets: port
// names, the colours and enabled states of the port view, the network input store, and
// the track-control box rules.
#include <array>
#include <string>

#include "frame/core/SettingsRecord.h"

namespace setup {

constexpr int kSensorRows = 15;
constexpr int kComPorts = 12;
constexpr int kMaxPort = 16;  // 13..16: network inputs 1..4

// Record slots (0-based) of the control ports.
constexpr int kCameraSlot = 26;    // sensor_port_27
constexpr int kKeyboardSlot = 27;  // sensor_port_28
constexpr int kTrackSlot = 28;     // sensor_port_29
constexpr int kMonitorSlot = 29;   // sensor_port_30

// "- -", " COM 1" .. " COM 9", "COM 10" .. "COM 12", " IP 1" .. " IP 4"; "" outside 0..16.
std::string FormatPortName(int port);

// The sentence boxes of the rows that have one: row, base code and item texts.
struct SentenceRow {
    int row;
    int slot;  // sensor_id slot (0-based)
    int base;
    std::array<const char*, 5> items;
    int itemCount;
};
const std::array<SentenceRow, 8>& SentenceRows();

// The five control ports, in the order they are compared.
enum ControlPort { kMonitorControl, kTrackControl, kKeyboardControl, kCameraControl, kAlarmControl, kControlCount };

struct PortView {
    std::array<std::string, kSensorRows> portNames;
    std::array<bool, kSensorRows> rowSelected{};
    std::array<bool, kSensorRows> rowRed{};
    std::array<bool, kControlCount> controlRed{};
    std::array<bool, kComPorts> outputsEnabled{};  // APB, RMB, RMC, RTE of COM n
    bool networkRow = false;                       // the selected row is on 13..16
};

// The COM number of each control port (0 none; the alarm port converted from its index).
std::array<int, kControlCount> ControlPorts(const SettingsRecordData& record);
PortView ComputePortView(const SettingsRecordData& record, int selectedRow);

// The network input of the selected row from the boxes' texts: the leading number of
// `portText` (0 when none); a pair of address and port already held by another input
// gives port 0 (and `*portReset`); the address is cut to 15 characters with ',' made
// '.'. Stored only when the row is on a network input. Returns the port used.
int StoreIpInput(SettingsRecordData& record, int selectedRow, const std::string& portText, const std::string& address,
                 bool* portReset);

// Lowest default turn radius (0.1 NM) for a minimum turn radius (0.01 NM): r / 10
// rounded up.
int TurnRadiusLowerBound(int minimumTurnRadius);
// "240 °/min." for position 24.
std::string RateOfTurnText(int position);
// The value a spin box shows and stores for a stored value: the nearest bound outside.
int ClampToBox(int value, int low, int high);

}  // namespace setup

namespace setup {

// The network test's error codes (the socket library's numbering) for a system errno;
// 0 for an errno without one.
int SocketErrorCode(int systemErrno);
// "Error 10061 - Connection refused"; a code without a description gives "Error N".
std::string SocketErrorText(int code);

}  // namespace setup
