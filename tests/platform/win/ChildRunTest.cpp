// Runs of helper programs: the output comes back whole through the pipe, and a helper
// that writes too much, runs too long or is cancelled is killed without the caller
// waiting on it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "platform/win/ChildRun.h"

using platform::ChildRunRequest;
using platform::ChildRunResult;
using End = ChildRunResult::End;

TEST(ChildRun, EndsAndOutput) {
    std::atomic<int> polls{0};
    struct Case {
        const char* name;
        const char* script;
        std::size_t outputLimit;
        bool cancel;
        End end;
        int exitCode;
        int signal;
        std::size_t outputSize;
    };
    const Case cases[] = {
        // 3 MB: more than a pipe holds, so the helper blocks unless we read while waiting.
        {"large output read while waiting", "head -c 3000000 /dev/zero", 4000000, false, End::Exited, 0, 0, 3000000},
        {"exit code", "echo partial; exit 7", 1000, false, End::Exited, 7, 0, 8},
        {"crash", "kill -SEGV $$", 1000, false, End::Signalled, -1, 11, 0},
        {"too much output", "exec yes", 1 << 20, false, End::OutputTooLarge, -1, 0, 0},
        {"too long", "exec sleep 60", 1000, false, End::TimedOut, -1, 0, 0},
        {"cancelled", "exec sleep 60", 1000, true, End::Cancelled, -1, 0, 0},
    };
    for (const auto& c : cases) {
        ChildRunRequest request;
        request.program = "/bin/sh";
        request.arguments = {"-c", c.script};
        request.captureOutput = true;
        request.outputLimit = c.outputLimit;
        request.timeLimit = std::chrono::seconds(c.cancel ? 60 : 2);
        if (c.cancel) request.cancelled = [&] { return ++polls > 5; };
        const auto start = std::chrono::steady_clock::now();
        const ChildRunResult run = platform::RunChild(request);
        EXPECT_EQ(run.end, c.end) << c.name;
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(run.signal, c.signal) << c.name;
        EXPECT_EQ(run.output.size(), c.outputSize) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << c.name;
    }
    ChildRunRequest missing;
    missing.program = "/nonexistent/helper";
    EXPECT_EQ(platform::RunChild(missing).end, End::NotStarted);
}
