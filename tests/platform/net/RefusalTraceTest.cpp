// Refusals in the trace: one line for the first refusal of an address, a few such lines a
// minute in all, and one line a minute with the count of the rest while refusals go on.
#include "platform/net/RefusalTrace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(RefusalTrace, AnAddressRefusedAgainAndAgainIsTracedOnceAMinuteWithItsCount) {
    std::vector<std::string> lines;
    platform::RefusalTrace refusals([&](const std::string& text) { lines.push_back(text); });
    const auto start = platform::RefusalTrace::Clock::now();
    const auto at = [&](std::chrono::milliseconds t) { return start + t; };

    // A host refused 600 times in its first minute, another once.
    for (int i = 0; i < 600; ++i) {
        refusals.Refused("127.0.0.5", "not the configured station", at(i * 100ms));
        refusals.Poll(at(i * 100ms));
    }
    refusals.Refused("127.0.0.6", "not the configured station", at(30s));
    refusals.Poll(at(59s));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "client 127.0.0.5 refused: not the configured station");
    EXPECT_EQ(lines[1], "client 127.0.0.6 refused: not the configured station");

    // The minute is over: its count, for the host that went on only.
    refusals.Poll(at(60s));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "refused 599 connections from 127.0.0.5 in the last minute: not the configured station");

    // The flood goes on: one line for the next minute.
    for (int i = 0; i < 300; ++i) refusals.Refused("127.0.0.5", "not the configured station", at(61s + i * 100ms));
    refusals.Poll(at(100s));
    EXPECT_EQ(lines.size(), 3u);
    refusals.Poll(at(120s));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], "refused 300 connections from 127.0.0.5 in the last minute: not the configured station");

    // A quiet minute forgets the host: its next refusal is traced at once.
    refusals.Poll(at(180s));
    EXPECT_EQ(lines.size(), 4u);
    refusals.Refused("127.0.0.5", "not the configured station", at(200s));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[4], "client 127.0.0.5 refused: not the configured station");

    // What is counted when the server closes is traced with the time it covers.
    refusals.Refused("127.0.0.5", "not the configured station", at(203s));
    refusals.Flush(at(210s));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[5], "refused 1 connection from 127.0.0.5 in the last 10 s: not the configured station");
}

// A sweep over 100 000 source addresses, about 1 700 a second for five minutes: a few
// addresses are traced at once in each minute and the rest go into one count line a
// minute, which says how many connections and addresses it covers.
TEST(RefusalTrace, ASweepOverManyAddressesWritesAFewLinesAMinute) {
    std::vector<std::string> lines;
    platform::RefusalTrace refusals([&](const std::string& text) { lines.push_back(text); });
    const auto start = platform::RefusalTrace::Clock::now();
    const auto address = [](int i) {
        return "10." + std::to_string(i / 65536 % 256) + "." + std::to_string(i / 256 % 256) + "." +
               std::to_string(i % 256);
    };
    std::vector<std::size_t> linesAtMinute;
    for (int i = 0; i < 100000; ++i) {
        const auto now = start + std::chrono::microseconds(i * 3000LL);
        refusals.Refused(address(i), "not the configured station", now);
        refusals.Poll(now);
        if (i % 20000 == 19999) linesAtMinute.push_back(lines.size());
    }
    refusals.Poll(start + 301s);
    ASSERT_EQ(linesAtMinute.size(), 5u);
    for (std::size_t m = 0; m < linesAtMinute.size(); ++m)
        EXPECT_LE(linesAtMinute[m], 4 * (m + 1)) << "minute " << m + 1;
    EXPECT_LE(lines.size(), 20u);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "client 10.0.0.0 refused: not the configured station");
    EXPECT_EQ(lines[3],
              "refused 19998 connections from more than 1024 addresses in the last minute (the last from "
              "10.0.78.32: not the configured station)");
}

}  // namespace
