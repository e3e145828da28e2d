/*
 * Tests the serial port class over a pair of joined pseudo terminals, and the table that turns
 * port numbers into device paths. The fixture opens one end as a and the other as b, so what one
 * writes the other reads. Delivery takes time and Read doesn't wait, so the tests let WaitForBytes
 * see the full count before they read or purge. The port table is shared by the whole process and
 * is reset before it is tested.
 */
#include "platform/serial/SerialPort.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/serial/SerialPortMap.h"
#include "platform/win/IniFile.h"
#include "tests/platform/serial/SocatPty.h"

using platform::TermiosSerialPort;

namespace {

// Waits until `count` bytes are queued on the port (or 3 s passed).
std::size_t WaitForBytes(platform::SerialPort& port, std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    std::size_t waiting = 0;
    // The queue is read before the clock, so it is looked at even when the deadline has passed. A
    // timeout returns the smaller count, which callers must compare with the one they wanted.
    while ((waiting = port.BytesWaiting()) < count && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return waiting;
}

class SocatSerialTest : public ::testing::Test {
protected:
    // Declared before the ports and therefore destroyed after them: both ports let go of their
    // devices while the terminals still exist.
    SocatPty pty;
    TermiosSerialPort a, b;
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on two
        // open ports.
        ASSERT_TRUE(pty.ok()) << pty.error();
        ASSERT_TRUE(a.Open(pty.end1(), 4800)) << a.LastError();
        ASSERT_TRUE(b.Open(pty.end2(), 4800)) << b.LastError();
    }
};

}  // namespace

// Port n maps to /dev/ttyS(n - 1) for 1 to 12, so 12 gives ttyS11; outside that range the path is
// empty and can't be set.
TEST(SerialPortMapTest, DefaultsSettingsAndRejectedEntries) {
    platform::ResetSerialPortMap();
    EXPECT_EQ(platform::SerialDevicePath(1), "/dev/ttyS0");
    EXPECT_EQ(platform::SerialDevicePath(12), "/dev/ttyS11");
    EXPECT_EQ(platform::SerialDevicePath(0), "");
    EXPECT_EQ(platform::SerialDevicePath(13), "");
    EXPECT_FALSE(platform::SetSerialDevicePath(13, "/dev/ttyUSB0"));
    EXPECT_FALSE(platform::SetSerialDevicePath(1, "ttyUSB0"));

    platform::IniFile ini{std::filesystem::path()};
    // The text is loaded from memory. COM3 and COM4 show that a relative or an empty entry leaves
    // that port's default without disturbing the valid entry for COM2.
    ini.LoadFromText("[serialports]\ncom2=/dev/ttyUSB0\nCOM3=relative/path\nCOM4=\n");
    platform::LoadSerialPortMap(ini);
    EXPECT_EQ(platform::SerialDevicePath(2), "/dev/ttyUSB0");  // section and key case-insensitive
    EXPECT_EQ(platform::SerialDevicePath(3), "/dev/ttyS2");    // not absolute: default kept
    EXPECT_EQ(platform::SerialDevicePath(4), "/dev/ttyS3");
    // An empty path is accepted and brings back the default, whereas a relative one is refused.
    EXPECT_TRUE(platform::SetSerialDevicePath(2, ""));
    EXPECT_EQ(platform::SerialDevicePath(2), "/dev/ttyS1");
}

TEST(SerialPortTest, OpenRefusesWhatIsNoSerialPort) {
    // The process id in the name keeps test runs at the same time from sharing the file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("serialnet-not-a-port-" + std::to_string(::getpid()) + ".txt");
    // The unnamed stream closes at the end of this statement, so the text is in the file before a
    // port tries to open it.
    std::ofstream(file) << "data that must stay\n";
    struct Case {
        const char* name;
        std::string path;
        int baud;
    };
    const Case cases[] = {
        {"missing device", "/dev/does-not-exist-serialnet", 4800},
        {"regular file", file.string(), 4800},
        {"directory", "/tmp", 4800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TermiosSerialPort port;
        EXPECT_FALSE(port.Open(c.path, c.baud));
        EXPECT_FALSE(port.IsOpen());
        EXPECT_FALSE(port.LastError().empty());
        char buffer[4];
        EXPECT_EQ(port.Read(buffer, sizeof buffer), -1);
        EXPECT_EQ(port.BytesWaiting(), 0u);
    }
    // The refused open must not have emptied the file or written to it.
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "data that must stay");
    std::filesystem::remove(file);
}

TEST(SerialPortTest, OnlyNmeaSpeeds) {
    for (int baud : {4800, 9600, 19200, 38400}) EXPECT_TRUE(platform::IsSupportedBaudRate(baud)) << baud;
    for (int baud : {0, 1200, 57600, 115200, -4800}) EXPECT_FALSE(platform::IsSupportedBaudRate(baud)) << baud;
}

TEST_F(SocatSerialTest, UnsupportedSpeedLeavesPortClosed) {
    TermiosSerialPort port;
    EXPECT_FALSE(port.Open(pty.end1(), 115200));
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(SocatSerialTest, BytesTravelBothWaysAndReadsNeverBlock) {
    char buffer[64];
    // Read tells two cases apart: 0 means open with nothing waiting, -1 means the port is not
    // open.
    EXPECT_EQ(a.Read(buffer, sizeof buffer), 0) << "nothing waiting must not block";

    const std::string sentence = "$GPHDT,123.4,T*31\r\n";
    ASSERT_EQ(b.Write(sentence.data(), sentence.size()), long(sentence.size()));
    ASSERT_EQ(WaitForBytes(a, sentence.size()), sentence.size());
    platform::SerialLineStatus status;
    ASSERT_TRUE(a.ClearErrors(status));
    EXPECT_EQ(status.bytesWaiting, sentence.size());
    EXPECT_FALSE(status.AnyError());

    // A read smaller than what waits leaves the rest queued.
    EXPECT_EQ(a.Read(buffer, 6), 6);
    EXPECT_EQ(std::string(buffer, 6), "$GPHDT");
    EXPECT_EQ(a.BytesWaiting(), sentence.size() - 6);
    const long rest = a.Read(buffer, sizeof buffer);
    // The sentence has 19 bytes, so 13 remain after the first 6. They include the closing \r\n, so
    // a terminal that translated line ends would be caught here.
    EXPECT_EQ(std::string(buffer, std::size_t(rest)), sentence.substr(6));

    const std::string reply = "$PXXX,1*00\r\n";
    ASSERT_EQ(a.Write(reply.data(), reply.size()), long(reply.size()));
    ASSERT_EQ(WaitForBytes(b, reply.size()), reply.size());
    EXPECT_EQ(b.Read(buffer, sizeof buffer), long(reply.size()));
}

TEST_F(SocatSerialTest, PurgeDropsWaitingInput) {
    const std::string noise(200, 'x');
    ASSERT_EQ(b.Write(noise.data(), noise.size()), long(noise.size()));
    // All 200 bytes must have arrived first; any still on their way could land after the purge and
    // spoil the count of 0.
    ASSERT_EQ(WaitForBytes(a, noise.size()), noise.size());
    EXPECT_TRUE(a.Purge(true, true));
    EXPECT_EQ(a.BytesWaiting(), 0u);
    char buffer[8];
    EXPECT_EQ(a.Read(buffer, sizeof buffer), 0);
}

TEST_F(SocatSerialTest, ClosedPortRefusesEverything) {
    // Only a is closed. The terminals and b stay up, so the refusals come from the state of a
    // itself.
    a.Close();
    platform::SerialLineStatus status;
    EXPECT_FALSE(a.ClearErrors(status));
    EXPECT_FALSE(a.Purge(true, true));
    EXPECT_FALSE(a.SetBreak(true));
    EXPECT_FALSE(a.SetDtr(false));
    EXPECT_EQ(a.Write("x", 1), -1);
    // Reopening after a close works (the device was released).
    EXPECT_TRUE(a.Open(pty.end1(), 38400)) << a.LastError();
}

// For root too, whom the terminal's exclusive mode does not bind; free again once closed.
TEST_F(SocatSerialTest, SecondOpenOfAPortInUseFails) {
    TermiosSerialPort again;
    EXPECT_FALSE(again.Open(pty.end1(), 4800));
    EXPECT_FALSE(again.IsOpen());
    EXPECT_FALSE(again.LastError().empty());
    char buffer[4];
    // A result of 0 rather than -1 shows that the failed attempt did not close the device under
    // its holder.
    EXPECT_EQ(a.Read(buffer, sizeof buffer), 0) << "the holder's port stays usable";
    a.Close();
    EXPECT_TRUE(again.Open(pty.end1(), 4800)) << again.LastError();
}
