// The transponder link: text goes to the port the transponder's VDO came in on, a serial
// port (a socat pseudo-terminal standing for the transponder) or a network input's TCP
// connection (a loopback server); a failed send closes that connection; an unknown or
// unusable port gets nothing.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "frame/core/SettingsRecord.h"
#include "platform/serial/SerialPort.h"
#include "platform/serial/SerialPortMap.h"
#include "sensors/AisRadarHandlers.h"
#include "sensors/AisTransponder.h"
#include "sensors/NetworkInput.h"
#include "sensors/NmeaChecksum.h"
#include "sensors/NmeaParser.h"
#include "sensors/SensorConfig.h"
#include "sensors/SerialInput.h"
#include "tests/platform/serial/SocatPty.h"

namespace {

// Reads what arrives on `fd` until it holds `wanted` or 5 s passed.
std::string ReadUntil(int fd, const std::string& wanted) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got.find(wanted) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        char buffer[512];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, std::size_t(n));
    }
    return got;
}

class AisTransponderTest : public ::testing::Test {
protected:
    SettingsRecordData saved{};
    void SetUp() override {
        std::memcpy(&saved, &SettingsRecord, sizeof SettingsRecord);
        std::memset(SettingsRecord.port_active, 0, sizeof SettingsRecord.port_active);
        AisTransponderPort = -1;
    }
    void TearDown() override {
        CloseComPorts();
        MakeSerialPort = [](int) -> std::unique_ptr<platform::SerialPort> {
            return std::make_unique<platform::TermiosSerialPort>();
        };
        platform::ResetSerialPortMap();
        AisTransponderPort = -1;
        std::memcpy(&SettingsRecord, &saved, sizeof SettingsRecord);
    }
};

TEST_F(AisTransponderTest, FinishedSentencesGoOutTogether) {
    EXPECT_EQ(FinishTransponderSentences("$AIACK,2"), "$AIACK,2*5F\r\n");
    EXPECT_EQ(FinishTransponderSentences("!AIBBM,2,1,0,0,14,A,0\n!AIBBM,2,2,0,,,B,0\n"),
              "!AIBBM,2,1,0,0,14,A,0*1E\r\n!AIBBM,2,2,0,,,B,0*2B\r\n");
    EXPECT_EQ(FinishTransponderSentences(""), "");
}

TEST_F(AisTransponderTest, SerialTransponderOnAPseudoTerminal) {
    SocatPty pty;
    ASSERT_TRUE(pty.ok()) << pty.error();
    ASSERT_TRUE(platform::SetSerialDevicePath(3, pty.end1()));
    SettingsRecord.port_baud[2] = 2;
    ASSERT_TRUE(OpenComPort(2));
    platform::TermiosSerialPort far;
    ASSERT_TRUE(far.Open(pty.end2(), 9600));

    const std::string text = FinishTransponderSentences("$AIACK,7");
    EXPECT_FALSE(SendToAisTransponder(text, nullptr)) << "the port is not known yet";
    AisTransponderPort = 2;
    EXPECT_TRUE(SendToAisTransponder(text, nullptr));
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got.find("\r\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        char buffer[128];
        const long n = far.Read(buffer, sizeof buffer);
        if (n > 0)
            got.append(buffer, std::size_t(n));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(got, text);

    // A known port that is closed, a UDP-only channel and the radar peers get nothing.
    for (int port : {5, 16, 17, 40}) {
        AisTransponderPort = port;
        EXPECT_FALSE(SendToAisTransponder(text, nullptr)) << port;
    }
}

TEST_F(AisTransponderTest, NetworkTransponderAndAFailedSendClosesTheSocket) {
    const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(server, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(server, 1), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(server, reinterpret_cast<sockaddr*>(&address), &length), 0);

    SettingsRecord.port_active[13] = 1;  // network input 2: channel 13
    std::snprintf(SettingsRecord.tcp_adr[1], sizeof SettingsRecord.tcp_adr[1], "127.0.0.1");
    SettingsRecord.tcp_port[1] = ntohs(address.sin_port);
    NetworkInputs inputs;
    std::string error;
    inputs.onSocketError = [&](int, const std::string& e) { error = e; };
    inputs.ConnectNetworkInputs();
    pollfd p{server, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1);
    const int peer = accept(server, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (inputs.State(2) != platform::SocketState::Connected && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(inputs.State(2), platform::SocketState::Connected);

    const std::string text = FinishTransponderSentences("$AIACK,3");
    AisTransponderPort = 12;  // input 1: not connected
    EXPECT_FALSE(SendToAisTransponder(text, &inputs));
    AisTransponderPort = 13;
    EXPECT_FALSE(SendToAisTransponder(text, nullptr)) << "no sockets given";
    ASSERT_TRUE(SendToAisTransponder(text, &inputs));
    EXPECT_NE(ReadUntil(peer, text).find(text), std::string::npos);

    // The transponder's end goes away: a send fails and the input's socket is closed.
    close(peer);
    bool failed = false;
    for (int i = 0; i < 200 && !failed; ++i) {
        failed = !SendToAisTransponder(text, &inputs);
        if (!failed) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(inputs.State(2), platform::SocketState::Closed);
    EXPECT_FALSE(error.empty());
    close(server);
}

// The transponder's report that an addressed message was not acknowledged ("$AIABK",
// a '$' sentence of talker AI) reaches the window's hook; type 0 (acknowledged) and
// other talkers do not.
TEST_F(AisTransponderTest, FailedDeliveryReportOfTheTransponderIsSeen) {
    const SensorSlotEntry savedSlot = SensorSlot[kSlotAis];
    SensorSlot[kSlotAis].port = 2;  // COM2: channel 1
    std::vector<std::int32_t> failed;
    AisRadarHooks.addressedMessageFailed = [&](std::int32_t mmsi) { failed.push_back(mmsi); };
    for (const char* body : {"$AIABK,244000001,A,6,1,1", "$AIABK,244000002,A,6,1,0", "$GPABK,244000003,A,6,1,1"}) {
        const std::string s = WithNmeaChecksum(body);
        ParseNmeaChannel(1, s.data(), s.size());
    }
    const std::string other = WithNmeaChecksum("$AIABK,244000004,A,6,1,2");
    ParseNmeaChannel(4, other.data(), other.size());  // not the AIS port
    EXPECT_EQ(failed, (std::vector<std::int32_t>{244000001}));
    AisRadarHooks = AisRadarLinks{};
    SensorSlot[kSlotAis] = savedSlot;
}

}  // namespace
