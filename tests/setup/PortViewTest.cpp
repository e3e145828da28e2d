/*
 * Checks, on plain settings records and without opening a window, the rules that turn stored port
 * numbers into names, conflict marks and enabled output columns. Each record test starts from a
 * blank record, writes ports straight into its fields and passes it to ComputePortView or
 * StoreIpInput. ComputePortView hands back a separate view, while StoreIpInput changes the record,
 * so the steps of its test build on each other and their order matters. The remaining tests cover
 * small conversions for port names, track control limits and socket errors.
 */
#include "setup/PortView.h"

#include <gtest/gtest.h>

#include <cstring>

#include "setup/SetupSettings.h"

namespace setup {
namespace {

// The alarm port is stored counting from 0, so a zeroed field would mean COM 1; 255 stands for no
// alarm port.
SettingsRecordData Blank() {
    SettingsRecordData r;
    std::memset(&r, 0, sizeof r);
    r.port_alarm = 255;
    return r;
}

TEST(PortViewTest, PortNames) {
    const struct {
        int port;
        // Ports 1 to 12 are serial, with a leading blank before one-digit numbers; from 13 on the
        // name counts network inputs, so 16 gives 16 - 12 = 4.
        const char* name;
    } cases[] = {{0, "- -"},     {1, " COM 1"}, {9, " COM 9"}, {10, "COM 10"},
                 {12, "COM 12"}, {13, " IP 1"}, {16, " IP 4"}};
    for (const auto& c : cases) EXPECT_EQ(FormatPortName(c.port), c.name) << c.port;
}

// Which rows and control boxes turn red, and which output columns stay enabled.
TEST(PortViewTest, ConflictsAndOutputColumns) {
    struct Case {
        const char* what;
        int rowPort;  // row 0's port
        int alarm;    // alarm control COM (0 none)
        int monitor, keyboard, camera, track;
        // A row turns red when it shares a COM port with the alarm or keyboard control, but not
        // with the camera; a shared network port such as 14 marks neither side.
        bool rowRed;
        std::array<bool, kControlCount> controlRed;  // monitor, track, keyboard, camera, alarm
    } cases[] = {
        {"row and alarm on COM 3", 3, 3, 0, 0, 0, 0, true, {false, false, false, false, true}},
        {"alarm none", 3, 0, 0, 0, 0, 0, false, {false, false, false, false, false}},
        {"keyboard 14 and row on IP 2", 14, 0, 0, 14, 0, 0, false, {false, false, false, false, false}},
        {"keyboard and row on COM 4", 4, 0, 0, 4, 0, 0, true, {false, false, true, false, false}},
        {"monitor and camera on COM 7", 0, 0, 7, 0, 7, 0, false, {true, false, false, true, false}},
        {"camera and track shared with a row", 5, 0, 0, 0, 5, 6, false, {false, false, false, false, false}},
        {"autopilot on the monitor's port", 0, 0, 8, 0, 0, 8, false, {true, true, false, false, false}},
    };
    for (const Case& c : cases) {
        SettingsRecordData r = Blank();
        r.sensor_port[0] = static_cast<std::uint8_t>(c.rowPort);
        // Only the alarm is shifted on storing: COM 3 becomes 2, while the other controls keep
        // their number as it is.
        r.port_alarm = static_cast<std::uint8_t>(c.alarm == 0 ? 255 : c.alarm - 1);
        r.sensor_port[kMonitorSlot] = static_cast<std::uint8_t>(c.monitor);
        r.sensor_port[kKeyboardSlot] = static_cast<std::uint8_t>(c.keyboard);
        r.sensor_port[kCameraSlot] = static_cast<std::uint8_t>(c.camera);
        r.sensor_port[kTrackSlot] = static_cast<std::uint8_t>(c.track);
        const PortView view = ComputePortView(r, 0);
        EXPECT_EQ(view.rowRed[0], c.rowRed) << c.what;
        EXPECT_EQ(view.controlRed, c.controlRed) << c.what;
        // Column n sits at index n - 1. A control blocks its column even without a conflict,
        // whereas a row's port alone does not; keyboard port 14 lies outside the 12 columns and
        // blocks none.
        for (int n = 1; n <= 12; ++n) {
            const bool control = n == c.alarm || n == c.monitor || n == c.keyboard || n == c.camera || n == c.track;
            EXPECT_EQ(view.outputsEnabled[static_cast<std::size_t>(n - 1)], !control) << c.what << " COM " << n;
        }
    }
}

TEST(PortViewTest, NetworkRowAndSelection) {
    SettingsRecordData r = Blank();
    r.sensor_port[1] = 13;
    const PortView view = ComputePortView(r, 1);
    EXPECT_EQ(view.portNames[1], " IP 1");
    EXPECT_TRUE(view.networkRow);
    EXPECT_TRUE(view.rowSelected[1]);
    EXPECT_FALSE(view.rowSelected[0]);
    // The flag follows the selected row: row 0 has port 0, although row 1 is still on a network
    // input.
    EXPECT_FALSE(ComputePortView(r, 0).networkRow);
}

TEST(PortViewTest, StoreIpInput) {
    SettingsRecordData r = Blank();
    r.sensor_port[0] = 13;  // row 0 on network input 1
    r.sensor_port[1] = 14;  // row 1 on network input 2
    bool reset = false;
    // Commas in the typed address are stored as dots, and the return value is the port number as
    // stored.
    EXPECT_EQ(StoreIpInput(r, 0, "10110", "192,168,1,20", &reset), 10110);
    EXPECT_FALSE(reset);
    EXPECT_STREQ(r.tcp_adr[0], "192.168.1.20");
    EXPECT_EQ(+r.tcp_port[0], 10110);

    // Input 2 with input 1's address and port: port reset to 0.
    EXPECT_EQ(StoreIpInput(r, 1, "10110", "192.168.1.20", &reset), 0);
    EXPECT_TRUE(reset);
    EXPECT_EQ(+r.tcp_port[1], 0);
    // Its own stored pair is no conflict.
    EXPECT_EQ(StoreIpInput(r, 0, "10110", "192.168.1.20", &reset), 10110);
    // The flag was still true from the call before, so StoreIpInput must also clear it, not just
    // set it.
    EXPECT_FALSE(reset);

    // 20 characters are stored cut to 15; the leading number of the port box counts.
    StoreIpInput(r, 0, "  2000abc", "12345678901234567890", &reset);
    EXPECT_STREQ(r.tcp_adr[0], "123456789012345");
    EXPECT_EQ(+r.tcp_port[0], 2000);
    // UDP marker; a row on a COM port stores nothing.
    StoreIpInput(r, 0, "x", "0.0.0.0", &reset);
    EXPECT_STREQ(r.tcp_adr[0], "0.0.0.0");
    // Text without a leading number counts as port 0.
    EXPECT_EQ(+r.tcp_port[0], 0);
    r.sensor_port[2] = 3;
    const SettingsRecordData before = r;
    StoreIpInput(r, 2, "9999", "1.2.3.4", &reset);
    EXPECT_EQ(std::memcmp(&before, &r, sizeof r), 0);
}

TEST(PortViewTest, TrackControlRules) {
    // The bound is a tenth of the radius rounded up: 35 gives 4, and 91 gives 10.
    const struct { int radius, bound; } bounds[] = {{1, 1}, {10, 1}, {11, 2}, {35, 4}, {91, 10}, {100, 10}};
    for (const auto& b : bounds) EXPECT_EQ(TurnRadiusLowerBound(b.radius), b.bound) << b.radius;
    // The setting counts tens of degrees per minute, so 24 reads as 240.
    EXPECT_EQ(RateOfTurnText(24), "240 \u00b0/min.");
    EXPECT_EQ(RateOfTurnText(2), "20 \u00b0/min.");
}

TEST(PortViewTest, SocketErrorTexts) {
    // The system's own errno value is translated to the Winsock number before the text is looked
    // up.
    EXPECT_EQ(SocketErrorText(SocketErrorCode(ECONNREFUSED)), "Error 10061 - Connection refused");
    EXPECT_EQ(SocketErrorText(SocketErrorCode(EADDRINUSE)), "Error 10048 - Address already in use");
    // A code with no known text shows its number alone.
    EXPECT_EQ(SocketErrorText(10099), "Error 10099");
}

}  // namespace
}  // namespace setup
