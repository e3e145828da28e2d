// The names of delivered files that the download engine writes into our folders, and an
// exchange with a service that stops talking.
#include "platform/weatherdl/WeatherServiceLink.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

TEST(WeatherServiceLink, DeliveredNames) {
    struct Case {
        const char* name;
        std::string file;
        bool safe;
    };
    const Case cases[] = {
        {"forecast", "2026-12-13 10-00-00 GFS.prognosis.grb", true},
        {"subscription", "Subscription.xml", true},
        {"empty", "", false},
        {"parent", "..", false},
        {"parent inside", "a..b.grb", false},
        {"up and out", "../x.grb", false},
        {"slash", "a/b.grb", false},
        {"backslash", "a\\b.grb", false},
        {"line feed", "a\nb.grb", false},
        {"delete", "a\x7f.grb", false},
        {"absolute", "/etc/passwd", false},
    };
    for (const auto& c : cases) EXPECT_EQ(weatherdl::IsSafeDeliveredName(c.file), c.safe) << c.name;
}

// A service that takes the connection and then says nothing: the exchange ends once
// nothing has moved for the Connection Timeout, long before its own deadline of four
// timeouts.
TEST(WeatherServiceLink, AServiceThatSaysNothingEndsTheExchangeAfterTheTimeout) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 4), 0);  // connections complete, and nobody ever answers
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length), 0);
    const std::string server = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port));

    weatherdl::LinkSettings link;
    link.timeoutSeconds = 2;
    const weatherdl::Identity who{"{SYSTEM}", "test", "1"};
    std::string report;
    bool complete = true;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(weatherdl::PollService(server, link, who, "id", report, complete), weatherdl::WDL_E_TIMED_OUT);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_FALSE(complete);
    EXPECT_GE(seconds, link.timeoutSeconds - 0.1);
    EXPECT_LT(seconds, link.timeoutSeconds * weatherdl::kExchangeDeadlineTimeouts - 1.0) << "ended by its deadline";
    ::close(listener);
}

// A closed port and a service that hangs up at once are told apart, each by its own code.
TEST(WeatherServiceLink, ARefusedAndAClosedConnectionHaveTheirOwnResults) {
    const auto listenOnLoopback = [](int& fd) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0)
            return std::string();
        return "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port));
    };
    weatherdl::LinkSettings link;
    link.timeoutSeconds = 5;
    const weatherdl::Identity who{"{SYSTEM}", "test", "1"};
    std::string report;
    bool complete = false;

    int closedPort = -1;
    const std::string refused = listenOnLoopback(closedPort);
    ASSERT_FALSE(refused.empty());
    ::close(closedPort);  // nobody listens there any more
    EXPECT_EQ(weatherdl::PollService(refused, link, who, "id", report, complete), weatherdl::WDL_E_CONNECTION_REFUSED);

    int listener = -1;
    const std::string hangsUp = listenOnLoopback(listener);
    ASSERT_FALSE(hangsUp.empty());
    std::thread service([listener] {
        const int peer = ::accept(listener, nullptr, nullptr);
        if (peer >= 0) ::close(peer);
    });
    EXPECT_EQ(weatherdl::PollService(hangsUp, link, who, "id", report, complete), weatherdl::WDL_E_CONNECTION_CLOSED);
    service.join();
    ::close(listener);
}
