// The output thread: signals and passes, the last pass at shutdown, and the network
// outputs it feeds: the NMEA server's conning feed to two clients (with the GUI thread
// publishing and sending headings meanwhile), a client that stops reading, and the UDP
// route broadcast read by socat.
#include "sensors/ComOutThread.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <thread>
#include <vector>

#include "tests/platform/net/LoopbackPeer.h"
#include "tests/platform/net/TcpClientProbe.h"
#include "tests/sensors/ChildProcess.h"
#include "tests/sensors/OutputTestSupport.h"
#include "tests/support/LoopbackConnection.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kBound = std::chrono::seconds(30);

template <typename Done>
bool WaitUntil(Done done, Clock::duration bound = kBound) {
    const auto deadline = Clock::now() + bound;
    while (!done()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A port whose writes wait at a gate the test opens: holds a pass in the middle.
class GatedPort : public platform::MemorySerialPort {
public:
    std::atomic<int> writes{0};
    std::atomic<int> waiting{0};
    long Write(const void* data, std::size_t length, int timeoutMs) override {
        {
            std::unique_lock<std::mutex> lock(gateMutex_);
            ++waiting;
            gate_.wait(lock, [this] { return open_; });
            --waiting;
        }
        ++writes;
        return MemorySerialPort::Write(data, length, timeoutMs);
    }
    void Open() {
        std::lock_guard<std::mutex> lock(gateMutex_);
        open_ = true;
        gate_.notify_all();
    }

private:
    std::mutex gateMutex_;
    std::condition_variable gate_;
    bool open_ = false;
};

class ComOutThreadTest : public OutputTest {};

TEST_F(ComOutThreadTest, EachSignalRunsAPassAndSignalsDuringAPassCollapseIntoOne) {
    GatedPort* gated = nullptr;
    MakeSerialPort = [&](int) -> std::unique_ptr<platform::SerialPort> {
        auto port = std::make_unique<GatedPort>();
        gated = port.get();
        return port;
    };
    ASSERT_TRUE(OpenComPort(0));
    ShipUnderWay();
    OutputGuiValues gui;
    gui.portXmit[0] = kXmitRmc;  // one write per pass
    PublishOutputGuiValues(gui);
    ASSERT_EQ(StartComOutThread(), 1);
    EXPECT_EQ(StartComOutThread(), 0) << "one output thread";

    SignalComOut();
    ASSERT_TRUE(WaitUntil([&] { return gated->waiting.load() == 1; })) << "the first pass writes";
    for (int i = 0; i < 5; ++i) SignalComOut();
    gated->Open();
    ASSERT_TRUE(WaitUntil([&] { return ComOutPasses() == 2; }));
    SignalComOut();
    ASSERT_TRUE(WaitUntil([&] { return ComOutPasses() == 3; }));
    StopComOutThread(false);
    EXPECT_EQ(ComOutPasses(), 3u) << "five signals during a pass made one more pass";
    EXPECT_EQ(gated->writes.load(), 3);
}

TEST_F(ComOutThreadTest, StopRunsTheLastPassFirstAndNoPassFollows) {
    ShipUnderWay();
    OutputGuiValues gui;
    Port(0, kXmitRouteBatch, gui);
    PublishOutputGuiValues(gui);
    PublishRouteOutput(MonitoredRoute(4, 1));
    ASSERT_EQ(StartComOutThread(), 1);
    // Shutdown: the route is gone, the countdown asks for a batch, the thread stops.
    PublishRouteOutput(RouteOutputSnapshot{});
    RouteSentenceCountdown = 0;
    StopComOutThread(true);
    EXPECT_FALSE(ComOutThreadRunning());
    const std::uint64_t passes = ComOutPasses();
    EXPECT_EQ(passes, 1u);
    const std::vector<std::string> sent = SplitSentences(Written(0));
    ASSERT_EQ(sent.size(), 8u);
    EXPECT_EQ(sent[0], Nmea("$EIRTE,1,1,w,,"));
    EXPECT_EQ(sent[7], Nmea("$PAESC,,,,,,,,,N"));
    // Nothing runs after the stop.
    ClearWritten(0);
    RouteSentenceCountdown = 0;
    SignalComOut();
    EXPECT_EQ(ComOutPasses(), passes);
    EXPECT_EQ(Written(0), "");
}

// Two conning clients get the feed of every pass and the GUI thread's headings; the
// GUI thread polls the server and publishes new values meanwhile.
TEST_F(ComOutThreadTest, ConningFeedReachesTwoClientsAndRefusesAThird) {
    NmeaServerPort = FreeTcpPort();
    ASSERT_TRUE(OpenNmeaServer(true, "127.0.0.1", {}));
    TcpClientProbe a, b, c;
    ASSERT_TRUE(a.Connect(NmeaServerPort));
    ASSERT_TRUE(b.Connect(NmeaServerPort));
    ASSERT_TRUE(WaitUntil([] {
        PollNmeaServer();
        return NmeaServerClientCount() == 2;
    }));
    EXPECT_TRUE(NmeaServerClientsPresent());
    ASSERT_TRUE(c.Connect(NmeaServerPort));
    ASSERT_TRUE(WaitUntil([&] {
        PollNmeaServer();
        return c.WaitClosed(5);
    }));
    EXPECT_EQ(c.Received(), "Sorry, too many clients\r\n");

    ShipUnderWay();
    OwnShipState.depth = 12.5f;
    PublishOwnShipState();
    RouteOutputSnapshot route = MonitoredRoute(3, 1);
    PublishRouteOutput(route);
    OutputGuiValues gui;
    gui.draught = 6;
    PublishOutputGuiValues(gui);
    ASSERT_EQ(StartComOutThread(), 1);
    auto fed = [](TcpClientProbe& client) {
        const std::string& text = client.ReadUntil("$PZNQW", 20);
        return text.find("$EIHDT") != std::string::npos && text.find("$PZNQW") != std::string::npos;
    };
    float heading = 0.0f;
    ASSERT_TRUE(WaitUntil([&] {
        // The GUI thread's share of a display tick.
        OwnShipState.heading1 = heading = std::fmod(heading + 1.0f, 360.0f);
        PublishOwnShipState();
        PublishRouteOutput(route);
        PollNmeaServer();
        SendHeadingToNetClients(OwnShipState.heading1);
        SignalComOut();
        return fed(a) && fed(b);
    }));
    for (TcpClientProbe* client : {&a, &b}) {
        const std::string& text = client->Received();
        EXPECT_EQ(text.rfind("Welcome to TcpSrv\r\n", 0), 0u);
        const std::size_t rmc = text.find("$EIRMC,123456,A,5400.000,N,01000.000,E,6.0,45.0,");
        ASSERT_NE(rmc, std::string::npos);
        const std::size_t znqc = text.find("$PZNQC,", rmc);
        ASSERT_NE(znqc, std::string::npos);
        EXPECT_EQ(text.substr(znqc, text.find('*', znqc) - znqc),
                  "$PZNQC,0,0,0.0,12.5,0.0,0.0,0.0,0.0,6,0.0,0.0,0.0,0.0,0.0");
        EXPECT_NE(text.find("$PZNQW,"), std::string::npos);
    }
    // Without the waypoint panel no waypoint values follow.
    route.waypointPanelShown = false;
    PublishRouteOutput(route);
    const std::uint64_t before = ComOutPasses();
    SignalComOut();
    ASSERT_TRUE(WaitUntil([&] { return ComOutPasses() > before; }));
    a.Forget();
    ASSERT_TRUE(WaitUntil([&] {
        SignalComOut();
        return a.ReadUntil("$PZNQC", 20).find("$PZNQC") != std::string::npos;
    }));
    a.ReadUntil("\r\n", 200);
    EXPECT_EQ(a.Received().find("$PZNQW"), std::string::npos);

    // The last client leaving clears the flag.
    a.Close();
    b.Close();
    ASSERT_TRUE(WaitUntil([] {
        PollNmeaServer();
        SignalComOut();
        return NmeaServerClientCount() == 0;
    }));
    EXPECT_FALSE(NmeaServerClientsPresent());
}

// A repeater that stops reading is dropped once its socket is full; the passes go on at
// their pace and the reading client keeps its feed.
TEST_F(ComOutThreadTest, AClientThatNeverReadsIsDroppedAndNeverDelaysAPass) {
    NmeaServerClientSendBuffer = 4096;
    NmeaServerPort = FreeTcpPort();
    ASSERT_TRUE(OpenNmeaServer(true, "127.0.0.1", {}));
    NmeaServerClientSendBuffer = 64 * 1024;
    TcpClientProbe stalled, reading;
    ASSERT_TRUE(stalled.Connect(NmeaServerPort, 4096));
    ASSERT_TRUE(reading.Connect(NmeaServerPort));
    ASSERT_TRUE(WaitUntil([] {
        PollNmeaServer();
        return NmeaServerClientCount() == 2;
    }));
    ShipUnderWay();
    RouteOutputSnapshot route = MonitoredRoute(3, 1);
    PublishRouteOutput(route);
    ASSERT_EQ(StartComOutThread(), 1);
    int passes = 0;
    while (NmeaServerClientCount() == 2 && passes < 20000) {
        const std::uint64_t before = ComOutPasses();
        SignalComOut();
        // Each pass ends within the bound even while the stalled client's socket is full.
        ASSERT_TRUE(WaitUntil([&] { return ComOutPasses() > before; }, std::chrono::seconds(5))) << passes;
        ++passes;
        reading.ReadUntil("never", 0);
        PollNmeaServer();
    }
    EXPECT_EQ(NmeaServerClientCount(), 1) << "after " << passes << " passes";
    EXPECT_TRUE(NmeaServerClientsPresent());
    reading.Forget();
    ASSERT_TRUE(WaitUntil([&] {
        SignalComOut();
        return reading.ReadUntil("$PZNQC", 20).find("$PZNQC") != std::string::npos;
    }));
}

// One connection of a host that wants the feed's places: it takes the first line it is
// answered; with a place (the banner) it either holds it without reading a byte or leaves
// at once; refused, or dropped, it comes back at once.
void FillTheLine(int port, bool holdPlaces, const std::atomic<bool>& stop) {
    while (!stop) {
        const int fd = testsupport::ConnectFrom(port, "127.0.0.5");
        if (fd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        std::string first;
        char c;
        while (!stop && first.find('\n') == std::string::npos) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            if (::recv(fd, &c, 1, 0) != 1) break;
            first += c;
        }
        if (holdPlaces && first.rfind(kNmeaServerBanner, 0) == 0) {
            // Held until the server drops it; what the feed sends stays unread.
            pollfd p{fd, POLLRDHUP, 0};
            while (!stop && ::poll(&p, 1, 20) == 0) p.revents = 0;
        }
        ::close(fd);
    }
}

// Ten connections of one host that wait in the line of newcomers and come back at once
// keep no reader of another host off the feed: a host waits in one place of the line, and
// one that holds both places gives one to the other host's reader. With and without the
// list of admitted addresses.
TEST_F(ComOutThreadTest, AReaderOfAnotherHostGetsInBesideTenConnectionsThatFillTheLine) {
    struct Case {
        const char* name;
        std::vector<std::string> admitted;  // conning_clients
        bool holdPlaces;
    };
    const Case cases[] = {
        {"any address, places held unread", {}, true},
        {"both hosts listed, places left at once", {"127.0.0.5", "127.0.0.6"}, false},
    };
    const std::string sentence = "$EIHDT,90.0,T*00\r\n";
    for (const Case& c : cases) {
        NmeaServerPort = FreeTcpPort();
        ASSERT_TRUE(OpenNmeaServer(true, "127.0.0.1", c.admitted)) << c.name;
        std::atomic<bool> stop{false};
        std::vector<std::thread> threads;
        // The display tick's share: the feed and the server's poll.
        threads.emplace_back([&] {
            while (!stop) {
                SendToNmeaClients(sentence);
                for (int i = 0; i < 40 && !stop; ++i) {
                    PollNmeaServer();
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            }
        });
        for (int i = 0; i < 10; ++i) threads.emplace_back([&] { FillTheLine(NmeaServerPort, c.holdPlaces, stop); });
        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the places and the line are taken
        for (int k = 1; k <= 5; ++k) {
            const int fd = testsupport::ConnectFrom(NmeaServerPort, "127.0.0.6");
            EXPECT_GE(fd, 0) << c.name << ": reader " << k << ": " << std::strerror(errno);
            if (fd < 0) continue;
            std::string first;
            const auto asked = Clock::now();
            char ch;
            pollfd p{fd, POLLIN, 0};
            while (first.find('\n') == std::string::npos && Clock::now() - asked < std::chrono::seconds(20)) {
                if (::poll(&p, 1, 20) <= 0) continue;
                if (::recv(fd, &ch, 1, 0) != 1) break;
                first += ch;
            }
            ::close(fd);
            EXPECT_EQ(first, std::string(kNmeaServerBanner) + "\r\n") << c.name << ": reader " << k;
        }
        stop = true;
        for (std::thread& t : threads) t.join();
        CloseNetworkOutputs();
    }
}

// The six $PAESW of a monitored route reach a UDP receiver (socat) on 127.0.0.1.
TEST_F(ComOutThreadTest, RouteBroadcastReachesAUdpReceiver) {
    const int port = FreeUdpPort();
    ChildProcess socat;
    ASSERT_TRUE(socat.Start({"socat", "-u", "UDP-RECV:" + std::to_string(port) + ",bind=127.0.0.1", "-"}))
        << "socat is not installed (scripts/install-deps installs it)";
    ASSERT_TRUE(ConnectRouteBroadcast("127.0.0.1:" + std::to_string(port)));
    ShipUnderWay();
    PublishRouteOutput(MonitoredRoute(3, 1));
    ASSERT_EQ(StartComOutThread(), 1);
    // socat binds a moment after it starts: passes go on until a whole set arrived.
    ASSERT_TRUE(WaitUntil([&] {
        SignalComOut();
        socat.Read(50);
        return socat.Output().find("$PAESW,,,,,,6,,,V") != std::string::npos;
    })) << socat.Output();
    const std::string& text = socat.Output();
    const std::size_t first = text.find("$PAESW,5400.000,N,01000.000,E,1,1,");
    ASSERT_NE(first, std::string::npos) << text;
    const std::vector<std::string> set = SplitSentences(text.substr(first));
    ASSERT_GE(set.size(), 6u);
    EXPECT_EQ(Field(set[0], 9), "A");
    EXPECT_EQ(Field(set[2], 9), "L") << "the third waypoint is the route's last";
    for (int line = 4; line <= 6; ++line)
        EXPECT_EQ(set[std::size_t(line - 1)], Nmea("$PAESW,,,,,," + std::to_string(line) + ",,,V"));
    EXPECT_TRUE(RouteBroadcastConnected());
}

}  // namespace
