// The query server with answers made later, as the station link makes them on another
// thread: a real client on loopback, the server polled here.
#include "platform/net/QueryServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TcpClientProbe.h"

namespace {

using Clock = std::chrono::steady_clock;

// Polls `server` until `done` holds or 10 s pass.
template <class Done>
bool PollUntil(platform::QueryServer& server, Done done) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!done() && Clock::now() < deadline) {
        server.Poll();
        ::poll(nullptr, 0, 2);
    }
    return done();
}

TEST(QueryServerTest, AnAnswerGivenLaterReachesItsClientAndNoOther) {
    platform::QueryServer::Options options;
    options.allowedClients = {"127.0.0.1"};
    platform::QueryServer server(options);
    ASSERT_TRUE(server.Listen("127.0.0.1", 0));
    std::vector<std::pair<std::uint64_t, std::string>> asked;
    server.onRequest = [&](std::uint64_t client, const std::string&, const std::string& request) {
        asked.emplace_back(client, request);
        return std::optional<std::string>();  // answered later
    };

    TcpClientProbe first, second;
    ASSERT_TRUE(first.Connect(server.Port()));
    ASSERT_TRUE(second.Connect(server.Port()));
    ASSERT_TRUE(first.Send("first\r\n"));
    ASSERT_TRUE(second.Send("second\r\n"));
    ASSERT_TRUE(PollUntil(server, [&] { return asked.size() == 2; }));
    ASSERT_NE(asked[0].first, asked[1].first) << "each connection has its own number";

    // The second client's answer: sent, then its connection closed; the first waits on.
    const std::uint64_t firstId = asked[0].second == "first" ? asked[0].first : asked[1].first;
    const std::uint64_t secondId = asked[0].second == "second" ? asked[0].first : asked[1].first;
    ASSERT_TRUE(server.Answer(secondId, "answer\r\n"));
    EXPECT_FALSE(server.Answer(secondId, "again\r\n")) << "answered once";
    ASSERT_TRUE(PollUntil(server, [&] { return server.ClientCount() == 1; }));
    EXPECT_EQ(second.ReadUntil("\r\n", 2000), "answer\r\n");
    EXPECT_TRUE(second.WaitClosed(2000));
    EXPECT_EQ(first.ReadUntil("\r\n", 200), "");

    // An answer for a client that left is refused.
    first.Close();
    ASSERT_TRUE(PollUntil(server, [&] { return server.ClientCount() == 0; }));
    EXPECT_FALSE(server.Answer(firstId, "late\r\n"));
}

// A client whose connection breaks with a socket error is dropped and reported with the
// error's text; one that closes in order is dropped without a report.
TEST(QueryServerTest, AConnectionBrokenByTheClientIsReported) {
    platform::QueryServer::Options options;
    options.allowedClients = {"127.0.0.1"};
    platform::QueryServer server(options);
    ASSERT_TRUE(server.Listen("127.0.0.1", 0));
    std::vector<std::pair<std::string, std::string>> failures;
    server.onClientError = [&](const std::string& address, const std::string& error) {
        failures.emplace_back(address, error);
    };

    TcpClientProbe orderly, broken;
    ASSERT_TRUE(orderly.Connect(server.Port()));
    ASSERT_TRUE(broken.Connect(server.Port()));
    ASSERT_TRUE(broken.Send("$PZNQ"));  // a request under way
    ASSERT_TRUE(PollUntil(server, [&] { return server.ClientCount() == 2; }));
    orderly.Close();
    ASSERT_TRUE(PollUntil(server, [&] { return server.ClientCount() == 1; }));
    EXPECT_TRUE(failures.empty()) << failures.front().second;

    broken.Reset();
    ASSERT_TRUE(PollUntil(server, [&] { return server.ClientCount() == 0; }));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].first, "127.0.0.1");
    EXPECT_FALSE(failures[0].second.empty());
}

}  // namespace
