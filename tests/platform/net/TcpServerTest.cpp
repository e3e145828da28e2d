// The TCP server of the conning feed and the UDP sender of the route broadcast, against
// plain loopback clients and a UDP listener.
#include "platform/net/TcpServer.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "TcpClientProbe.h"
#include "platform/net/UdpListener.h"
#include "platform/net/UdpSender.h"
#include "tests/support/LoopbackConnection.h"

namespace {

using Clock = std::chrono::steady_clock;

platform::TcpServer::Options FeedOptions() {
    platform::TcpServer::Options o;
    o.banner = "Welcome to TcpSrv";
    o.refusalBanner = "Sorry, too many clients";
    o.maxClients = 2;
    return o;
}

// Polls the server until `done` holds or `bound` passes.
template <typename Done>
bool PollUntil(platform::TcpServer& server, Done done, Clock::duration bound = std::chrono::seconds(10)) {
    const auto deadline = Clock::now() + bound;
    while (Clock::now() < deadline) {
        server.Poll();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

TEST(TcpServerTest, GreetsTwoClientsRefusesTheThirdAndFeedsBoth) {
    platform::TcpServer server(FeedOptions());
    const int port = FreeTcpPort();
    ASSERT_TRUE(server.Listen("127.0.0.1", port)) << server.LastError();
    int connects = 0;
    server.onClientConnect = [&](int) { ++connects; };

    TcpClientProbe a, b, c;
    ASSERT_TRUE(a.Connect(port));
    ASSERT_TRUE(PollUntil(server, [&] { return server.ClientCount() == 1; }));
    ASSERT_TRUE(b.Connect(port));
    ASSERT_TRUE(PollUntil(server, [&] { return server.ClientCount() == 2; }));
    EXPECT_EQ(a.ReadUntil("\r\n"), "Welcome to TcpSrv\r\n");
    EXPECT_EQ(b.ReadUntil("\r\n"), "Welcome to TcpSrv\r\n");

    // A third waits for a place; none frees, and after the stall time it is refused.
    ASSERT_TRUE(c.Connect(port));
    ASSERT_TRUE(PollUntil(
        server, [&] { return c.WaitClosed(10); }, std::chrono::seconds(40)));
    EXPECT_EQ(c.Received(), "Sorry, too many clients\r\n");
    EXPECT_EQ(server.ClientCount(), 2);
    EXPECT_EQ(connects, 2);

    // What clients send is read and dropped; the feed goes to both.
    EXPECT_TRUE(a.Send("$GPXXX,ignored\r\n"));
    server.Poll();
    EXPECT_EQ(server.SendToAll("$EIHDT,090.0,T*2D\r\n"), 2);
    EXPECT_NE(a.ReadUntil("*2D\r\n").find("$EIHDT,090.0,T*2D\r\n"), std::string::npos);
    EXPECT_NE(b.ReadUntil("*2D\r\n").find("$EIHDT,090.0,T*2D\r\n"), std::string::npos);

    // A client that leaves is noticed; a new one takes its place.
    int left = -1;
    server.onClientDisconnect = [&](int clients, const std::string&) { left = clients; };
    a.Close();
    ASSERT_TRUE(PollUntil(server, [&] { return server.ClientCount() == 1; }));
    EXPECT_EQ(left, 1);
    TcpClientProbe d;
    ASSERT_TRUE(d.Connect(port));
    ASSERT_TRUE(PollUntil(server, [&] { return server.ClientCount() == 2; }));
    EXPECT_EQ(d.ReadUntil("\r\n"), "Welcome to TcpSrv\r\n");
}

TEST(TcpServerTest, OnlyAllowedAddressesAreServed) {
    platform::TcpServer::Options o = FeedOptions();
    o.allowedClients = {"127.0.0.9"};
    platform::TcpServer server(o);
    const int port = FreeTcpPort();
    ASSERT_TRUE(server.Listen("127.0.0.1", port));
    TcpClientProbe a;
    ASSERT_TRUE(a.Connect(port));  // from 127.0.0.1, not on the list
    ASSERT_TRUE(PollUntil(server, [&] { return a.WaitClosed(10); }));
    EXPECT_EQ(a.Received(), "") << "a client not on the list gets no word";
    EXPECT_EQ(server.ClientCount(), 0);

    o.allowedClients = {"127.0.0.9", "127.0.0.1"};
    server.SetOptions(o);
    TcpClientProbe b;
    ASSERT_TRUE(b.Connect(port));
    ASSERT_TRUE(PollUntil(server, [&] { return server.ClientCount() == 1; }));
    EXPECT_EQ(b.ReadUntil("\r\n"), "Welcome to TcpSrv\r\n");
}

// A repeater that stopped reading fills its socket; the next send that cannot go whole
// drops it at once, and the reading client keeps its feed. No send waits.
TEST(TcpServerTest, AClientThatStopsReadingIsDroppedAloneWithoutBlocking) {
    platform::TcpServer::Options o = FeedOptions();
    o.clientSendBuffer = 4096;
    platform::TcpServer server(o);
    const int port = FreeTcpPort();
    ASSERT_TRUE(server.Listen("127.0.0.1", port));
    TcpClientProbe stalled, reading;
    ASSERT_TRUE(stalled.Connect(port, 4096));
    ASSERT_TRUE(PollUntil(server, [&] { return server.ClientCount() == 1; }));
    ASSERT_TRUE(reading.Connect(port));
    ASSERT_TRUE(PollUntil(server, [&] { return server.ClientCount() == 2; }));

    const std::string line(200, 'x');
    std::string reason;
    server.onClientDisconnect = [&](int, const std::string& why) { reason = why; };
    Clock::duration slowest{};
    int sends = 0;
    while (server.ClientCount() == 2 && sends < 100000) {
        const auto started = Clock::now();
        server.SendToAll(line + "\r\n");
        slowest = std::max(slowest, Clock::now() - started);
        ++sends;
        reading.ReadUntil("never", 0);  // the reading client keeps up
    }
    EXPECT_EQ(server.ClientCount(), 1) << "the stalled client is dropped";
    EXPECT_EQ(reason, "send failed or would block");
    EXPECT_LT(slowest, std::chrono::seconds(1)) << "a send never waits for a client";
    reading.Forget();
    EXPECT_EQ(server.SendToAll("$EIHDT,090.0,T*2D\r\n"), 1);
    EXPECT_NE(reading.ReadUntil("*2D\r\n").find("$EIHDT"), std::string::npos);
}

// A client that floods the server: each poll reads a few KB of it only, and it is
// dropped for sending more than a listener would; a quiet listener is kept and fed.
TEST(TcpServerTest, AFloodingClientIsReadInPiecesAndDropped) {
    platform::TcpServer server(FeedOptions());
    const int port = FreeTcpPort();
    ASSERT_TRUE(server.Listen("127.0.0.1", port));
    TcpClientProbe listener, flooder;
    ASSERT_TRUE(listener.Connect(port));
    ASSERT_TRUE(PollUntil(server, [&] { return server.ClientCount() == 1; }));
    ASSERT_TRUE(flooder.Connect(port));
    ASSERT_TRUE(PollUntil(server, [&] { return server.ClientCount() == 2; }));
    std::string reason;
    server.onClientDisconnect = [&](int, const std::string& why) { reason = why; };

    std::atomic<bool> stop{false};
    std::thread flood([&] {
        std::string junk(64 * 1024, '\0');
        for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 7919u) >> 3);
        while (!stop && flooder.Send(junk)) {
        }
    });
    Clock::duration slowest{};
    const bool dropped = PollUntil(server, [&] {
        const auto started = Clock::now();
        server.Poll();
        slowest = std::max(slowest, Clock::now() - started);
        return server.ClientCount() == 1;
    });
    stop = true;
    // A dropped client's blocked send fails; otherwise closing the server ends it.
    if (!dropped) server.Close();
    flood.join();
    flooder.Close();
    ASSERT_TRUE(dropped) << "the flooding client is dropped";
    EXPECT_EQ(reason, "sends more than a listener would");
    EXPECT_LT(slowest, std::chrono::seconds(1)) << "a poll never reads a client out";
    listener.ReadUntil("\r\n");
    listener.Forget();
    EXPECT_EQ(server.SendToAll("$EIHDT,090.0,T*2D\r\n"), 1);
    EXPECT_NE(listener.ReadUntil("*2D\r\n").find("$EIHDT"), std::string::npos);
}

// Two clients with 1 KB receive buffers that never read hold both places; under a feed
// of a real rate they are dropped before their send buffers fill (the default limits),
// and a third client is greeted.
TEST(TcpServerTest, ClientsThatNeverReadAreDroppedWhileTheFeedRuns) {
    platform::TcpServer server(FeedOptions());
    const int port = FreeTcpPort();
    ASSERT_TRUE(server.Listen("127.0.0.1", port));
    TcpClientProbe a, b;
    ASSERT_TRUE(a.Connect(port, 1024));
    ASSERT_TRUE(b.Connect(port, 1024));
    ASSERT_TRUE(PollUntil(server, [&] { return server.ClientCount() == 2; }));
    std::vector<std::string> reasons;
    server.onClientDisconnect = [&](int, const std::string& why) { reasons.push_back(why); };

    // About 1.2 KB/s: a few sentences every 100 ms, as the conning feed sends.
    const std::string sentences =
        "$GPRMC,120000.00,A,5400.000,N,01000.000,E,12.3,090.0,141226,,,A*00\r\n"
        "$HEHDT,090.0,T*2D\r\n$VDVBW,12.3,,A,,,V*00\r\n";
    const auto started = Clock::now();
    while (server.ClientCount() > 0 && Clock::now() - started < std::chrono::seconds(40)) {
        server.SendToAll(sentences);
        server.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(server.ClientCount(), 0);
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(30)) << "dropped within 30 s";
    for (const std::string& why : reasons) EXPECT_EQ(why.rfind("does not take the feed", 0), 0u) << why;

    TcpClientProbe c;
    ASSERT_TRUE(c.Connect(port));
    ASSERT_TRUE(PollUntil(server, [&] { return server.ClientCount() == 1; }));
    EXPECT_EQ(c.ReadUntil("\r\n"), "Welcome to TcpSrv\r\n");
}

// Two clients that never read hold both places; they would be dropped only after the stall
// time. A newcomer waits, and gets the place of the longest stalled one within a few
// seconds, well before its wait would end in a refusal.
TEST(TcpServerTest, ANewClientTakesThePlaceOfOneThatDoesNotTakeTheFeed) {
    platform::TcpServer server(FeedOptions());
    const int port = FreeTcpPort();
    ASSERT_TRUE(server.Listen("127.0.0.1", port));
    TcpClientProbe a, b;
    ASSERT_TRUE(a.Connect(port, 1024));
    ASSERT_TRUE(b.Connect(port, 1024));
    ASSERT_TRUE(PollUntil(server, [&] { return server.ClientCount() == 2; }));
    std::string reason;
    server.onClientDisconnect = [&](int, const std::string& why) { reason = why; };

    const std::string sentences =
        "$GPRMC,120000.00,A,5400.000,N,01000.000,E,12.3,090.0,141226,,,A*00\r\n"
        "$HEHDT,090.0,T*2D\r\n$VDVBW,12.3,,A,,,V*00\r\n";
    TcpClientProbe c;
    ASSERT_TRUE(c.Connect(port));
    const auto started = Clock::now();
    while (c.Received().find("\r\n") == std::string::npos && Clock::now() - started < std::chrono::seconds(30)) {
        server.SendToAll(sentences);
        server.Poll();
        c.ReadUntil("\r\n", 100);
    }
    EXPECT_EQ(c.Received().substr(0, c.Received().find("\r\n") + 2), "Welcome to TcpSrv\r\n");
    EXPECT_EQ(reason, "does not take the feed; its place went to a new client");
}

// Clients with the usual socket buffers that never read and reconnect every few seconds,
// under a feed of about 140 bytes a second: their kernels take the feed for minutes, so
// nothing on the wire tells them from readers. A newcomer waits in line and gets the
// place one of them gives up to reconnect; each reconnection queues behind it. Several
// readers in a row get in, and each keeps its place and its feed while the squatters go on.
TEST(TcpServerTest, ReadersGetInBesideSquattersThatReconnect) {
    platform::TcpServer server(FeedOptions());
    const int port = FreeTcpPort();
    ASSERT_TRUE(server.Listen("127.0.0.1", port));
    const std::string sentence =
        "$GPRMC,120000.00,A,5400.000,N,01000.000,E,12.3,090.0,141226,,,A*00\r\n$HEHDT,090.0,T*2D\r\n"
        "$VDVBW,12.3,,A,,,V*00\r\n";
    struct Squatter {
        TcpClientProbe socket;
        Clock::time_point since;
    };
    Squatter squatters[2];
    const auto start = Clock::now();
    ASSERT_TRUE(squatters[0].socket.Connect(port));
    squatters[0].since = start;
    ASSERT_TRUE(squatters[1].socket.Connect(port));
    squatters[1].since = start - std::chrono::milliseconds(1500);  // reconnects half a period later
    ASSERT_TRUE(PollUntil(server, [&] { return server.ClientCount() == 2; }));

    int reconnects = 0;
    Clock::time_point lastFeed{};
    const auto step = [&] {
        const auto now = Clock::now();
        if (now - lastFeed >= std::chrono::seconds(1)) {
            server.SendToAll(sentence);
            lastFeed = now;
        }
        server.Poll();
        for (Squatter& s : squatters) {
            if (now - s.since < std::chrono::seconds(3)) continue;
            ASSERT_TRUE(s.socket.Connect(port));  // closes its old connection first
            s.since = now;
            ++reconnects;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
    for (int k = 1; k <= 3; ++k) {
        TcpClientProbe reader;
        ASSERT_TRUE(reader.Connect(port));
        const auto asked = Clock::now();
        while (reader.Received().find("\r\n") == std::string::npos && Clock::now() - asked < std::chrono::seconds(30)) {
            step();
            if (reader.WaitClosed(10)) break;
        }
        const std::string first = reader.Received().substr(0, reader.Received().find("\r\n") + 2);
        EXPECT_EQ(first, "Welcome to TcpSrv\r\n") << "reader " << k;
        if (first != "Welcome to TcpSrv\r\n") continue;
        // It keeps its place and its feed while the squatters reconnect four times more.
        reader.Forget();
        const int before = reconnects;
        while (reconnects < before + 4) {
            step();
            if (reader.WaitClosed(10)) break;
        }
        EXPECT_NE(reader.Received().find("$HEHDT"), std::string::npos) << "reader " << k;
        EXPECT_FALSE(reader.WaitClosed(10)) << "reader " << k << " lost its place";
    }
}

// One host that cycles through 40 addresses (127.0.0.10 to .49): ten connections at a
// time that never read, each closed and opened again from the next address every second,
// or at once when the server turns it away. The line of newcomers is full of its
// addresses throughout; a reader of another address, which connects now and then, still
// takes a place in it before them, gets in, and keeps its place and its feed.
TEST(TcpServerTest, ReadersGetInBesideAHostCyclingThroughManyAddresses) {
    platform::TcpServer server(FeedOptions());
    const int port = FreeTcpPort();
    ASSERT_TRUE(server.Listen("127.0.0.1", port));
    const std::string sentence = "$HEHDT,090.0,T*2D\r\n";
    struct Squatter {
        int fd = -1;
        Clock::time_point since{};
    };
    std::vector<Squatter> squatters(10);
    int nextAddress = 0;
    int reconnects = 0;
    const auto reopen = [&](Squatter& q) {
        if (q.fd >= 0) ::close(q.fd);
        const std::string from = "127.0.0." + std::to_string(10 + nextAddress++ % 40);
        q.fd = testsupport::ConnectFrom(port, from.c_str());
        q.since = Clock::now();
        ++reconnects;
    };
    Clock::time_point lastFeed{};
    int feeds = 0;
    const auto step = [&] {
        const auto now = Clock::now();
        if (now - lastFeed >= std::chrono::milliseconds(200)) {
            server.SendToAll(sentence);
            lastFeed = now;
            ++feeds;
        }
        server.Poll();
        for (Squatter& q : squatters) {
            pollfd p{q.fd, POLLRDHUP, 0};
            const bool closed = q.fd < 0 || (::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)));
            if (closed || now - q.since >= std::chrono::seconds(1)) reopen(q);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    const auto started = Clock::now();
    while (Clock::now() - started < std::chrono::seconds(8)) step();  // every address came twice

    for (int k = 1; k <= 3; ++k) {
        TcpClientProbe reader;
        ASSERT_TRUE(reader.Connect(port));
        const auto asked = Clock::now();
        while (reader.Received().find("\r\n") == std::string::npos && Clock::now() - asked < std::chrono::seconds(30)) {
            step();
            if (reader.WaitClosed(10)) break;
        }
        const std::string first = reader.Received().substr(0, reader.Received().find("\r\n") + 2);
        EXPECT_EQ(first, "Welcome to TcpSrv\r\n") << "reader " << k;
        if (first != "Welcome to TcpSrv\r\n") continue;
        reader.Forget();
        // It keeps its place while the host reconnects 40 times more and the feed goes on.
        const int before = reconnects;
        const int fed = feeds;
        while (reconnects < before + 40 || feeds < fed + 5) {
            step();
            if (reader.WaitClosed(5)) break;  // reads what came
        }
        EXPECT_NE(reader.Received().find("$HEHDT"), std::string::npos) << "reader " << k;
        EXPECT_FALSE(reader.WaitClosed(10)) << "reader " << k << " lost its place";
    }
    for (Squatter& q : squatters)
        if (q.fd >= 0) ::close(q.fd);
}

TEST(TcpServerTest, ListenRefusesBadAddressesAndBusyPorts) {
    platform::TcpServer server(FeedOptions());
    EXPECT_FALSE(server.Listen("localhost", 2000)) << "no name look-ups";
    EXPECT_FALSE(server.Listen("127.0.0.1", 0));
    const int port = FreeTcpPort();
    ASSERT_TRUE(server.Listen("127.0.0.1", port));
    platform::TcpServer second(FeedOptions());
    EXPECT_FALSE(second.Listen("127.0.0.1", port));
    EXPECT_FALSE(second.LastError().empty());
}

TEST(UdpSenderTest, SendsDatagramsToTheConfiguredAddress) {
    platform::UdpListener listener;
    int port = 0;
    for (int candidate = 39300; candidate < 39400 && port == 0; ++candidate)
        if (listener.Listen("127.0.0.1", candidate)) port = candidate;
    ASSERT_NE(port, 0);
    platform::UdpSender sender;
    ASSERT_TRUE(sender.Connect("127.0.0.1", port)) << sender.LastError();
    ASSERT_TRUE(sender.Send("$PAESW,,,,,,1,,,V*7B\r\n"));
    std::string data;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!listener.ReceiveFrom(data, 1536) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(data, "$PAESW,,,,,,1,,,V*7B\r\n");
    // The limited broadcast address is accepted (the broadcast permission is set).
    platform::UdpSender broadcast;
    EXPECT_TRUE(broadcast.Connect("255.255.255.255", 15003)) << broadcast.LastError();
}

TEST(UdpSenderTest, AddressAndPortTexts) {
    struct Case {
        const char* name;
        const char* text;
        bool ok;
        const char* address;
        int port;
    } cases[] = {
        {"address and port", "127.0.0.1:15010", true, "127.0.0.1", 15010},
        {"address alone takes the default port", "255.255.255.255", true, "255.255.255.255", 15003},
        {"port zero", "127.0.0.1:0", false, "", 0},
        {"port too large", "127.0.0.1:70000", false, "", 0},
        {"not a number", "127.0.0.1:abc", false, "", 0},
        {"empty port", "127.0.0.1:", false, "", 0},
        {"host name", "bridge:15003", false, "", 0},
        {"empty", "", false, "", 0},
    };
    for (const Case& c : cases) {
        std::string address;
        int port = 0;
        EXPECT_EQ(platform::ParseIpv4AndPort(c.text, 15003, address, port), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(address, c.address) << c.name;
            EXPECT_EQ(port, c.port) << c.name;
        }
    }
}

}  // namespace
