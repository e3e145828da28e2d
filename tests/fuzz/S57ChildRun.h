#pragma once
// Runs the reading of one fuzz input in a forked child, so that a crash inside GDAL's
// S-57 reader is told apart from a fault of ours:
//  - the child reads the files and ends with 0;
//  - when it dies, its sanitizer report (or the signal) is judged (S57Findings.h): a
//    finding of GDAL or another outside library is kept and fuzzing goes on; a fault in
//    our code ends this process, so the fuzzer keeps the input as a crash of ours;
//  - a child that runs past the time limit is stopped with SIGABRT for its stack and
//    judged the same way, as a hang.
// The child's coverage counters are copied back, so the fuzzer sees the paths our reading
// took. Without the fuzzer (seed replay) any death of the child fails the run.
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "tests/fuzz/S57Findings.h"

#ifdef ZAVIVU_FUZZING
#include "tests/fuzz/CoverageCounters.h"
#endif

#ifdef ZAVIVU_FUZZING
// A child stopped for running too long prints its stack on SIGABRT.
extern "C" const char* __asan_default_options() { return "handle_abort=1:detect_leaks=0"; }
#endif

namespace fuzz {

// How long one read may take before it counts as a hang (seconds).
inline int ChildTimeLimit() {
    const char* text = std::getenv("ZAVIVU_FUZZ_CHILD_SECONDS");
    const int seconds = text ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : 25;
}

// Runs `work` in a child and judges how it ended (see above). `data` is the input, kept
// when the child found a fault outside our code.
inline void RunInChild(const std::uint8_t* data, std::size_t size, const std::function<void()>& work) {
#ifdef ZAVIVU_FUZZING
    std::uint8_t* const counterStart = CoverageCountersBegin();
    const std::size_t counters = std::size_t(CoverageCountersEnd() - counterStart);
    static std::uint8_t* shared = counters ? static_cast<std::uint8_t*>(mmap(nullptr, counters, PROT_READ | PROT_WRITE,
                                                                             MAP_SHARED | MAP_ANONYMOUS, -1, 0))
                                           : nullptr;
    if (shared == MAP_FAILED) shared = nullptr;
#endif
    const std::filesystem::path log = ScratchFolder() / "child.log";
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("s57 fuzz: fork");
        std::abort();
    }
    if (pid == 0) {
        // GDAL's messages go to the log, not the fuzzer's output.
        if (std::freopen(log.c_str(), "w", stderr) == nullptr) _exit(3);
        work();
#ifdef ZAVIVU_FUZZING
        if (shared) std::memcpy(shared, counterStart, counters);
#endif
        std::fflush(nullptr);
        _exit(0);
    }

    int status = 0;
    bool hung = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(ChildTimeLimit());
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) {
            std::perror("s57 fuzz: waitpid");
            std::abort();
        }
        if (!hung && std::chrono::steady_clock::now() > deadline) {
            hung = true;
            kill(pid, SIGABRT);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!hung && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
#ifdef ZAVIVU_FUZZING
        if (shared)
            for (std::size_t i = 0; i < counters; ++i) counterStart[i] = std::max(counterStart[i], shared[i]);
#endif
        return;
    }

    std::string report = ReadText(log);
    const std::string what = hung ? "hang" : "crash";
    std::string culprit = Culprit(report);
    if (WIFSIGNALED(status))
        report += "\nchild ended by signal " + std::to_string(WTERMSIG(status)) + "\n";
    else
        report += "\nchild exit code " + std::to_string(WEXITSTATUS(status)) + "\n";
#ifdef ZAVIVU_FUZZING
    if (culprit == "GDAL" || culprit == "outside") {
        KeepOutsideFinding(culprit, what, data, size, report);
        return;
    }
#else
    (void)data;
    (void)size;
#endif
    std::fprintf(stderr, "s57 fuzz: %s of the import child (%s)\n%s\n", what.c_str(),
                 culprit.empty() ? "no stack" : culprit.c_str(), report.c_str());
    std::abort();
}

}  // namespace fuzz
