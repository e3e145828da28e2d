/*
 * Works out port conflicts, network input values and display texts as plain functions of their
 * arguments. ControlPorts brings the control ports to one numbering in which 0 means none, and
 * ComputePortView uses it to find clashes with the sensor rows and among the controls themselves.
 * StoreIpInput is the one function here that changes the settings record. The two error functions
 * work as a pair: an errno becomes a code, and the code becomes a text.
 */
#include "setup/PortView.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "setup/SetupSettings.h"

namespace setup {

std::string FormatPortName(int port) {
    if (port == 0) return "- -";
    if (port >= 1 && port <= 9) return " COM " + std::to_string(port);
    if (port >= 10 && port <= 12) return "COM " + std::to_string(port);
    if (port >= 13 && port <= 16) return " IP " + std::to_string(port - 12);
    return "";
}

// Built once on the first call, and the reference stays valid until the program ends. itemCount
// must match the filled entries of items; nullptr pads the rest.
const std::array<SentenceRow, 8>& SentenceRows() {
    static const std::array<SentenceRow, 8> rows = {{
        {0, 0, 0, {"GNS", "GGA", "GLL", "RMC", nullptr}, 4},
        {1, 1, 0, {"GNS", "GGA", "GLL", "RMC", "VDO"}, 5},
        {2, 2, 10, {"VTG", "RMC", "OSD", "VDO", nullptr}, 4},
        {3, 3, 10, {"VTG", "RMC", "OSD", "VDO", nullptr}, 4},
        {4, 4, 20, {"HDT", "OSD", "VHW", "VDO", "THS"}, 5},
        {5, 5, 20, {"HDT", "OSD", "VHW", "VDO", "THS"}, 5},
        {6, 6, 40, {"VHW", "OSD", "VBW", nullptr, nullptr}, 3},
        {12, 12, 30, {"DPT", "DBT", nullptr, nullptr, nullptr}, 2},
    }};
    return rows;
}

std::array<int, kControlCount> ControlPorts(const SettingsRecordData& r) {
    std::array<int, kControlCount> ports{};
    ports[kMonitorControl] = r.sensor_port[kMonitorSlot];
    ports[kTrackControl] = r.sensor_port[kTrackSlot];
    ports[kKeyboardControl] = r.sensor_port[kKeyboardSlot];
    ports[kCameraControl] = r.sensor_port[kCameraSlot];
    // port_alarm counts from 0 and the sensor ports from 1, so 0 becomes COM 1; 255 stands for no
    // alarm port and becomes 0.
    ports[kAlarmControl] = r.port_alarm == 255 ? 0 : r.port_alarm + 1;
    return ports;
}

PortView ComputePortView(const SettingsRecordData& r, int selectedRow) {
    PortView view;
    const auto control = ControlPorts(r);
    for (int row = 0; row < kSensorRows; ++row) {
        const int p = r.sensor_port[row];
        view.portNames[row] = FormatPortName(p);
        view.rowSelected[row] = row == selectedRow;
        // Without this an unused row would match each unset control port, since both are 0.
        if (p == 0) continue;
        if (p == control[kAlarmControl]) {
            view.rowRed[row] = true;
            view.controlRed[kAlarmControl] = true;
        }
        if (p == control[kMonitorControl]) {
            view.rowRed[row] = true;
            view.controlRed[kMonitorControl] = true;
        }
        // The keyboard port clashes only within COM 1..12; a row on a network input is not marked
        // for it.
        if (p == control[kKeyboardControl] && p < 13) {
            view.rowRed[row] = true;
            view.controlRed[kKeyboardControl] = true;
        }
    }
    for (int a = 0; a < kControlCount; ++a) {
        for (int b = a + 1; b < kControlCount; ++b) {
            if (control[a] == control[b]) view.controlRed[a] = view.controlRed[b] = true;
        }
    }
    // Two unset controls are both 0 and were marked as equal above, so this must follow the pair
    // loop: monitor 0 and track 0 end plain, while monitor 3 and camera 3 stay red.
    for (int c = 0; c < kControlCount; ++c) {
        if (control[c] == 0) view.controlRed[c] = false;
    }
    for (int n = 1; n <= kComPorts; ++n) {
        view.outputsEnabled[n - 1] = std::find(control.begin(), control.end(), n) == control.end();
    }
    if (selectedRow >= 0 && selectedRow < kSensorRows) {
        const int p = r.sensor_port[selectedRow];
        view.networkRow = p >= 13 && p <= 16;
    }
    return view;
}

int StoreIpInput(SettingsRecordData& r, int selectedRow, const std::string& portText, const std::string& address,
                 bool* portReset) {
    if (portReset) *portReset = false;
    long long p = 0;
    std::size_t i = 0;
    while (i < portText.size() && portText[i] == ' ') ++i;
    // The limit is tested before each digit is added, so p cannot overflow a long long. "10110 x"
    // gives 10110; "99999999999" stops after ten digits at 9999999999, which the next test turns
    // into 0.
    while (i < portText.size() && std::isdigit(static_cast<unsigned char>(portText[i])) && p <= 0x7fffffff) {
        p = p * 10 + (portText[i++] - '0');
    }
    if (p > 0x7fffffff) p = 0;
    const int rowPort = (selectedRow >= 0 && selectedRow < kSensorRows) ? r.sensor_port[selectedRow] : 0;
    for (int input = 1; input <= 4; ++input) {
        // The row's own input is skipped, so storing the same pair again is not taken for a
        // duplicate.
        if (rowPort == 12 + input) continue;
        if (r.tcp_port[input - 1] == p && RecordText(r.tcp_adr[input - 1], sizeof r.tcp_adr[0]) == address) {
            p = 0;
            if (portReset) *portReset = true;
        }
    }
    // The slot keeps at most 15 bytes, cut at a character boundary.
    std::string a = address;
    std::replace(a.begin(), a.end(), ',', '.');
    // Ports 13..16 map to slots 0..3. For a row on another port nothing is stored, yet the number
    // is still returned.
    if (rowPort >= 13 && rowPort <= 16) {
        SetRecordText(r.tcp_adr[rowPort - 13], sizeof r.tcp_adr[0], a);
        r.tcp_port[rowPort - 13] = static_cast<std::int32_t>(p);
    }
    return static_cast<int>(p);
}

// Adding 9 before the integer division rounds up: 25 gives 34 / 10 = 3, 30 gives 3 and 31 gives 4.
int TurnRadiusLowerBound(int minimumTurnRadius) { return (minimumTurnRadius + 9) / 10; }

std::string RateOfTurnText(int position) { return std::to_string(position * 10) + " \u00b0/min."; }

// std::clamp requires low <= high; with crossed bounds the behaviour is undefined.
int ClampToBox(int value, int low, int high) { return std::clamp(value, low, high); }

}  // namespace setup

#include <cerrno>

namespace setup {

// errno values differ between systems, so they are matched by name, while the returned codes are
// fixed numbers.
int SocketErrorCode(int e) {
    switch (e) {
        case EACCES:
        case EPERM:
            return 10013;
        case EFAULT:
            return 10014;
        case EADDRINUSE:
            return 10048;
        case EADDRNOTAVAIL:
            return 10049;
        case ENETDOWN:
            return 10050;
        case ENETUNREACH:
            return 10051;
        case ECONNABORTED:
            return 10053;
        case ETIMEDOUT:
            return 10060;
        case ECONNREFUSED:
            return 10061;
        case EHOSTDOWN:
            return 10064;
        case EHOSTUNREACH:
            return 10065;
        default:
            return 0;
    }
}

// The table covers the nonzero codes SocketErrorCode returns; a code added there needs a row here
// to get a description.
std::string SocketErrorText(int code) {
    static constexpr struct {
        int code;
        const char* text;
    } kTexts[] = {{10013, " - Permission denied"},
                  {10014, " - Bad address"},
                  {10048, " - Address already in use"},
                  {10049, " - Cannot assign requested address"},
                  {10050, " - Network is down"},
                  {10051, " - Network is unreachable"},
                  {10053, " - Software caused connection abort"},
                  {10060, " - Connection timed out"},
                  {10061, " - Connection refused"},
                  {10064, " - Host is down"},
                  {10065, " - No route to host"}};
    std::string text = "Error " + std::to_string(code);
    for (const auto& t : kTexts) {
        if (t.code == code) text += t.text;
    }
    return text;
}

}  // namespace setup
