// The radar libraries' substitute against a scripted radar on the loopback address.
#include "platform/radar/SimulatorRadarLibrary.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/radar/RadarProtocol.h"
#include "tests/platform/net/LoopbackPeer.h"

using namespace platform::radar;

namespace {

constexpr auto kWait = std::chrono::seconds(30);

// The library's callbacks are plain functions: they report here.
struct Heard {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> events;
    std::vector<EchoLine> echoes;  // sample pointers cleared: they are valid only in the call
    std::vector<std::uint8_t> firstSamples;

    void Clear() {
        std::lock_guard<std::mutex> lock(mutex);
        events.clear();
        echoes.clear();
        firstSamples.clear();
    }
    template <class Predicate>
    bool WaitFor(Predicate predicate) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kWait, predicate);
    }
};

Heard heard;

void OnEvent(std::int16_t event) {
    std::lock_guard<std::mutex> lock(heard.mutex);
    heard.events.push_back(event);
    heard.changed.notify_all();
}

void OnEcho(const EchoLine& line) {
    std::lock_guard<std::mutex> lock(heard.mutex);
    EchoLine copy = line;
    heard.firstSamples.push_back(line.sampleCount > 0 ? line.samples[0] : 0);
    copy.samples = copy.secondSamples = nullptr;
    heard.echoes.push_back(copy);
    heard.changed.notify_all();
}

std::string Bytes(const Message& m) { return std::string(reinterpret_cast<const char*>(m.data()), m.size()); }

Message Sweep(std::uint16_t angle, std::uint16_t count, std::uint8_t first) {
    std::vector<std::uint8_t> samples(kMaxSamples, first);
    EchoLine line;
    line.samples = samples.data();
    line.sampleCount = count;
    line.angle = angle;
    line.rangeIndex = 8;
    return EncodeSweep(line);
}

// One message from the peer's side of the connection, gathered over several receives.
std::string ReceiveMessage(LoopbackTcpServer& server) {
    std::string text;
    const auto end = std::chrono::steady_clock::now() + kWait;
    while (text.size() < kMessageSize && std::chrono::steady_clock::now() < end) text += server.Receive(1000);
    return text;
}

class SimulatorRadarLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { heard.Clear(); }
    const std::uint8_t options_[2] = {1, 0};
};

}  // namespace

TEST_F(SimulatorRadarLibraryTest, WithoutARadarTheNetworkInitialisationFails) {
    LoopbackTcpServer server;
    const int port = server.port();
    server.Stop();  // nobody listens there now
    SimulatorRadarLibrary library;
    library.SetRadarAddress("127.0.0.1", std::to_string(port));
    EXPECT_EQ(library.InitRivlinkFunc("PCRADAR", options_), -1);
    std::int32_t value = 7;
    EXPECT_EQ(library.RivlinkGetImoConnect(value), 0);
    EXPECT_EQ(value, 0);
    EXPECT_NE(library.RivlinkGetImoTxStby(value), 0);
    EXPECT_NE(library.RivlinkPutImoTxStby(1, 2), 0);
    // Not an address or not a port: the same.
    for (const auto& [address, portText] : std::vector<std::pair<std::string, std::string>>{
             {"radar.local", "4567"}, {"127.0.0.1", "45x"}, {"127.0.0.1", "0"}, {"127.0.0.1", "70000"}}) {
        library.SetRadarAddress(address, portText);
        EXPECT_EQ(library.InitRivlinkFunc("PCRADAR", options_), -1) << address << ":" << portText;
    }
}

TEST_F(SimulatorRadarLibraryTest, ReportsConnectionStatusAndEchoesOfTheRadar) {
    LoopbackTcpServer server;
    SimulatorRadarLibrary library;
    library.SetRadarAddress("127.0.0.1", std::to_string(server.port()));
    ASSERT_EQ(library.InitRivlinkFunc("PCRADAR", options_), 0);
    ASSERT_TRUE(server.Accept());
    std::int32_t value = 0;
    EXPECT_EQ(library.RivlinkGetImoConnect(value), 0);
    EXPECT_EQ(value, 1);
    // Connected again while connected: nothing new.
    EXPECT_EQ(library.InitRivlinkFunc("PCRADAR", options_), 0);

    // The connection is reported once there is someone to report to.
    ASSERT_EQ(library.InitRadarFunc("RADAR1", &OnEvent), 0);
    ASSERT_TRUE(heard.WaitFor([] { return heard.events.size() == 1; }));
    EXPECT_EQ(heard.events[0], kRadarEventConnect);

    // No transmit state before the radar said one. A sweep before the status message
    // reaches nobody: echo lines were not asked for yet.
    EXPECT_NE(library.RivlinkGetImoTxStby(value), 0);
    ASSERT_TRUE(server.Send(Bytes(Sweep(10, 1024, 1)) + Bytes(EncodeStatus(1))));
    ASSERT_TRUE(heard.WaitFor([] { return heard.events.size() == 2; }));
    EXPECT_EQ(heard.events[1], kRadarEventTransmitStandby);
    ASSERT_EQ(library.RivlinkGetImoTxStby(value), 0);
    EXPECT_EQ(value, 1);

    // Bad sweeps are dropped.
    ASSERT_EQ(library.InitRadarEchoFunc(&OnEcho), 0);
    ASSERT_TRUE(server.Send(Bytes(Sweep(20, 1025, 2)) + Bytes(Sweep(8193, 512, 3)) + Bytes(Sweep(30, 512, 4))));
    ASSERT_TRUE(heard.WaitFor([] { return !heard.echoes.empty(); }));
    ASSERT_EQ(heard.echoes.size(), 1u);
    EXPECT_EQ(heard.echoes[0].angle, 30);
    EXPECT_EQ(heard.echoes[0].sampleCount, 512);
    EXPECT_EQ(heard.echoes[0].rangeIndex, 8);
    EXPECT_EQ(heard.firstSamples[0], 4);
    EXPECT_EQ(library.DroppedMessages(), 2u);

    // The transmit request goes to the radar as a type 3 message.
    ASSERT_EQ(library.RivlinkPutImoTxStby(1, 2), 0);
    const std::string request = ReceiveMessage(server);
    ASSERT_EQ(request.size(), kMessageSize);
    EXPECT_EQ(request.substr(0, 4), std::string("\x03\x00\x02\x01", 4));
}

TEST_F(SimulatorRadarLibraryTest, ALostRadarIsConnectedAgainAndReportedAgain) {
    LoopbackTcpServer server;
    const int port = server.port();
    SimulatorRadarLibrary library;
    library.SetRadarAddress("127.0.0.1", std::to_string(port));
    ASSERT_EQ(library.InitRivlinkFunc("PCRADAR", options_), 0);
    ASSERT_TRUE(server.Accept());
    ASSERT_EQ(library.InitRadarFunc("RADAR1", &OnEvent), 0);
    ASSERT_TRUE(heard.WaitFor([] { return heard.events.size() == 1; }));

    server.Stop();
    std::int32_t value = 1;
    const auto end = std::chrono::steady_clock::now() + kWait;
    while (std::chrono::steady_clock::now() < end && (library.RivlinkGetImoConnect(value), value != 0))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(value, 0);
    ASSERT_TRUE(server.Start(port));
    ASSERT_TRUE(server.Accept(30000));
    ASSERT_TRUE(heard.WaitFor([] { return heard.events.size() == 2; }));
    EXPECT_EQ(heard.events[1], kRadarEventConnect);
    // A new listener hears of the connection too.
    ASSERT_EQ(library.InitRadarFunc("RADAR2", &OnEvent), 0);
    ASSERT_TRUE(heard.WaitFor([] { return heard.events.size() == 3; }));
}
