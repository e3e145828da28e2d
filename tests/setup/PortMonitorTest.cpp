// The port monitor against pseudo-terminal pairs made by socat: one end is COM n through
// the [SerialPorts] map, the test writes and reads the other end.
#include "setup/PortMonitor.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include <QProcess>

#include "../support/TempProgramFolder.h"
#include "platform/serial/SerialPortMap.h"

namespace setup {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A socat pseudo-terminal pair: `Device()` for the program, `Peer()` for the test.
class PtyPair {
public:
    PtyPair(const fs::path& folder, const std::string& name)
        : device_(folder / (name + "-dev")), peer_(folder / (name + "-peer")) {
        process_.start("socat", {"pty,raw,echo=0,link=" + QString::fromStdString(device_.string()),
                                 "pty,raw,echo=0,link=" + QString::fromStdString(peer_.string())});
        started_ = process_.waitForStarted(10000);
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (started_ && !(fs::exists(device_) && fs::exists(peer_)) && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (Ready()) fd_ = ::open(peer_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        // socat links an end before it makes it raw: a busy machine let a line written in
        // between go out with its newline as CR LF. The test's end is made raw here.
        termios raw{};
        if (fd_ >= 0 && tcgetattr(fd_, &raw) == 0) {
            cfmakeraw(&raw);
            tcsetattr(fd_, TCSANOW, &raw);
        }
    }
    ~PtyPair() {
        if (fd_ >= 0) ::close(fd_);
        process_.terminate();
        process_.waitForFinished(10000);
    }
    bool Ready() const { return started_ && fs::exists(device_) && fs::exists(peer_); }
    std::string Device() const { return device_.string(); }
    void Write(const std::string& bytes) {
        ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    std::string Read() {
        char buffer[4096];
        std::string text;
        ssize_t n;
        while ((n = ::read(fd_, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
        return text;
    }

private:
    fs::path device_, peer_;
    QProcess process_;
    bool started_ = false;
    int fd_ = -1;
};

class PortMonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&SettingsRecord, 0, sizeof SettingsRecord);
        SettingsRecord.port_alarm = 255;
        for (int n = 1; n <= 12; ++n)
            platform::SetSerialDevicePath(n, (folder.Path() / ("none" + std::to_string(n))).string());
    }
    void TearDown() override { platform::ResetSerialPortMap(); }

    // Ticks (with a short pause for the bytes to pass socat) until `done`, within a bound.
    template <typename Done>
    bool TickUntil(PortMonitor& monitor, Done done) {
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (Clock::now() < deadline) {
            monitor.Tick();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    testsupport::TempProgramFolder folder{"port-monitor"};
};

TEST_F(PortMonitorTest, SentenceLightsItsRowAndPortForAWhile) {
    PtyPair com1(folder.Path(), "com1");
    ASSERT_TRUE(com1.Ready()) << "socat is needed (scripts/install-deps)";
    platform::SetSerialDevicePath(1, com1.Device());
    SettingsRecord.sensor_port[0] = 1;   // Position 1 on COM 1
    SettingsRecord.sensor_id[0] = 1;     // GGA
    SettingsRecord.sensor_port[27] = 4;  // the keyboard's port is left alone
    PortMonitor monitor;
    monitor.Tick();
    EXPECT_TRUE(monitor.IsOpen(0));
    EXPECT_EQ(monitor.Light(1), PortMonitor::PortLight::Failed);  // no device
    EXPECT_EQ(monitor.Light(3), PortMonitor::PortLight::Failed);  // the keyboard's
    EXPECT_FALSE(monitor.OpenedByMonitor(3));

    // A read without a line end leaves the light off; the rest completes the sentence.
    com1.Write("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47");
    ASSERT_TRUE(TickUntil(
        monitor, [&] { return monitor.Light(0) == PortMonitor::PortLight::Idle && monitor.parser.lights[0] < 0; }));
    com1.Write("\r\n");
    ASSERT_TRUE(TickUntil(monitor, [&] { return monitor.parser.lights[0] > 0; }));
    EXPECT_EQ(monitor.Light(0), PortMonitor::PortLight::Active);
    // Lit on the reading tick, then 13 more; dark on the 14th after it.
    int litTicks = 1;
    while (litTicks < 40) {
        monitor.Tick();
        if (monitor.parser.lights[0] <= 0) break;
        ++litTicks;
    }
    EXPECT_EQ(litTicks, 14);
    EXPECT_EQ(monitor.Light(0), PortMonitor::PortLight::Idle);
}

TEST_F(PortMonitorTest, KeepAliveReachesTheMonitorLineOnceASecond) {
    PtyPair com2(folder.Path(), "com2");
    ASSERT_TRUE(com2.Ready()) << "socat is needed (scripts/install-deps)";
    platform::SetSerialDevicePath(2, com2.Device());
    PortMonitor monitor;
    // Without a monitor-control port nothing is written.
    for (int i = 0; i < 12; ++i) monitor.Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(com2.Read(), "");
    SettingsRecord.sensor_port[29] = 2;
    for (int i = 0; i < 20; ++i) monitor.Tick();
    std::string received;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (received.size() < 14 && Clock::now() < deadline) {
        received += com2.Read();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::string frame("\x07\xFF\x4D\x41\x4E\x00\x1D", 7);
    EXPECT_EQ(received, frame + frame);
}

TEST_F(PortMonitorTest, DataLogHoldsTheRawBytesAndNothingLights) {
    PtyPair com1(folder.Path(), "com1");
    ASSERT_TRUE(com1.Ready()) << "socat is needed (scripts/install-deps)";
    platform::SetSerialDevicePath(1, com1.Device());
    SettingsRecord.sensor_port[4] = 1;
    SettingsRecord.sensor_id[4] = 20;  // HDT
    PortMonitor monitor;
    monitor.SetSelectedChannel(0);
    monitor.Tick();
    const fs::path log = folder.Path() / "log.zip";
    ASSERT_TRUE(monitor.StartLog(log, "\nRuruza/Zavivu,  COM 1\r\n"));
    const std::string raw = std::string("$HEHDT,274.07,T*19\r\n\x01\x02 tail", 27);
    com1.Write(raw);
    ASSERT_TRUE(TickUntil(monitor, [&] {
        std::ifstream in(log, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        return text.size() >= 23 + raw.size();
    }));
    monitor.StopLog();
    std::ifstream in(log, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "\nRuruza/Zavivu,  COM 1\r\n" + raw);
    EXPECT_LT(monitor.parser.lights[4], 1);
    EXPECT_NE(monitor.Light(0), PortMonitor::PortLight::Active);
}

TEST_F(PortMonitorTest, AlarmPortLightsOnAnyInput) {
    PtyPair com3(folder.Path(), "com3");
    ASSERT_TRUE(com3.Ready()) << "socat is needed (scripts/install-deps)";
    platform::SetSerialDevicePath(3, com3.Device());
    SettingsRecord.port_alarm = 2;  // COM 3
    PortMonitor monitor;
    monitor.Tick();
    com3.Write("x");
    ASSERT_TRUE(TickUntil(monitor, [&] { return monitor.parser.lights[kAlarmLight] > 0; }));
}

TEST_F(PortMonitorTest, NetworkTextRules) {
    SettingsRecord.sensor_port[4] = 13;
    SettingsRecord.sensor_id[4] = 20;
    PortMonitor monitor;
    monitor.SetSelectedChannel(12);
    EXPECT_FALSE(monitor.ReceiveNetwork("$HEHDT,1", 8));  // 8 bytes: dropped
    EXPECT_FALSE(monitor.ReceiveNetwork("no start mark here", 18));
    const std::string hdt = "xx$HEHDT,274.07,T*19\r\n";
    EXPECT_TRUE(monitor.ReceiveNetwork(hdt.data(), hdt.size()));
    monitor.Tick();
    EXPECT_GT(monitor.parser.lights[4], 0);
    // Text arriving while the selected row is not on a network input is dropped.
    monitor.SetSelectedChannel(0);
    monitor.parser.lights.fill(-1);
    EXPECT_TRUE(monitor.ReceiveNetwork(hdt.data(), hdt.size()));
    monitor.Tick();
    monitor.SetSelectedChannel(12);
    monitor.Tick();
    EXPECT_LT(monitor.parser.lights[4], 1);
}

}  // namespace
}  // namespace setup
