/*
 * Tests the trace sink, a process-wide callback that receives each traced line, under threads,
 * re-entry and exceptions. Every test silences standard error, installs a lambda that captures its
 * locals by reference, and removes it before those locals go out of scope. That order matters,
 * because a sink left installed would refer to dead variables.
 */
#include "platform/win/Trace.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace platform;

TEST(TraceTest, SinkReceivesWholeLinesFromEveryThread) {
    SetTraceToStderr(false);
    std::mutex mutex;
    std::vector<std::string> lines;
    SetTraceSink([&](std::string_view text) {
        // All four workers reach this one vector, so the sink guards it with its own lock.
        std::lock_guard lock(mutex);
        lines.emplace_back(text);
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            // Numbers differ across threads, with 3049 the last from thread 3, so 4 x 50 lines
            // must give 200 distinct texts.
            for (int i = 0; i < 50; ++i) Trace("<Worker::Run> " + std::to_string(t * 1000 + i));
        });
    }
    for (auto& thread : threads) thread.join();
    SetTraceSink({});
    Trace("<after> not captured");
    SetTraceToStderr(true);

    std::set<std::string> unique(lines.begin(), lines.end());
    EXPECT_EQ(lines.size(), 200u);
    EXPECT_EQ(unique.size(), 200u);
    EXPECT_TRUE(unique.count("<Worker::Run> 3049"));
}

TEST(TraceTest, SinkThatTracesDoesNotRecurseAndSetReturnsThePrevious) {
    SetTraceToStderr(false);
    int calls = 0;
    SetTraceSink([&](std::string_view) {
        ++calls;
        // Without a guard against re-entry this call would enter the sink again without end; calls
        // staying at 1 proves it does not.
        Trace("<Sink> inner");  // reaches standard error only
    });
    Trace("<MapManager::Init> Starting");
    EXPECT_EQ(calls, 1);

    const TraceSink previous = SetTraceSink({});
    ASSERT_TRUE(previous);
    // Called directly, not through Trace, so the count rises to 2; the inner Trace finds no sink
    // installed.
    previous("direct");
    EXPECT_EQ(calls, 2);
    SetTraceToStderr(true);
}

TEST(TraceTest, SinkThatThrowsIsCaughtAndKeepsReceiving) {
    SetTraceToStderr(false);
    std::vector<std::string> lines;
    SetTraceSink([&](std::string_view text) {
        lines.emplace_back(text);
        if (text == "<Throw> std") throw std::runtime_error("sink failed");
        // An int does not derive from std::exception, so only a catch-all handler stops it.
        if (text == "<Throw> other") throw 42;
    });
    EXPECT_NO_THROW(Trace("<Throw> std"));
    EXPECT_NO_THROW(Trace("<Throw> other"));
    Trace("<After> still delivered");
    SetTraceSink({});
    SetTraceToStderr(true);
    EXPECT_EQ(lines, (std::vector<std::string>{"<Throw> std", "<Throw> other", "<After> still delivered"}));
}
