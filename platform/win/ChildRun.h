#pragma once
// One blocking run of a helper program that reads an untrusted file for us (the S-57
// reader, the GRIB reader): a crash, an abort or a hang of the library it uses ends the
// helper, never the calling program. The helper's standard output comes back through a
// pipe (bounded), its error output goes to a file the caller names, and a helper that
// runs past its time limit or is cancelled is killed.
//
// Blocking; call it on a worker thread. Thread-safe.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A helper program by absolute path: `name` beside the running program, else
// `builtPath` (the one of the build tree, for tests and tools run from it) when it is
// an absolute path to an executable. Never looked up on PATH.
std::optional<std::filesystem::path> HelperProgram(std::string_view name, const char* builtPath);

struct ChildRunRequest {
    std::filesystem::path program;  // absolute
    std::vector<std::string> arguments;
    // Where the helper's error output goes; /dev/null when empty.
    std::filesystem::path errorFile;
    // When set, the helper's TMPDIR (its temporary files die with this folder).
    std::filesystem::path temporaryFolder;
    // Standard output is read through a pipe when true (else /dev/null); more than
    // outputLimit bytes kill the helper.
    bool captureOutput = false;
    std::size_t outputLimit = std::size_t{1} << 30;
    std::chrono::milliseconds timeLimit{180000};
    std::function<bool()> cancelled;  // polled while waiting; may be empty
};

struct ChildRunResult {
    enum class End {
        Exited,          // exitCode holds the code
        Signalled,       // signal holds the signal (a crash or an abort)
        TimedOut,        // killed after timeLimit
        Cancelled,       // killed because cancelled() said so
        OutputTooLarge,  // killed after writing more than outputLimit
        NotStarted,      // startError says why
        Lost,            // someone else reaped it
    };
    End end = End::NotStarted;
    int exitCode = -1;
    int signal = 0;
    std::string output;      // standard output, when captured
    std::string startError;  // why it did not start
};

ChildRunResult RunChild(const ChildRunRequest& request);

// How a helper is started (RunChild, and helpers kept running between requests).
struct ChildSpawn {
    std::filesystem::path program;  // absolute
    std::vector<std::string> arguments;
    // Descriptors the helper gets as its standard input and output; /dev/null for -1.
    int input = -1;
    int output = -1;
    // Where its error output goes (/dev/null when empty), appended when `appendErrors`.
    std::filesystem::path errorFile;
    bool appendErrors = false;
    // Variables set for the helper ("NAME=value"), in place of ours of the same name.
    std::vector<std::string> environment;
};

// Starts the helper with none of our other files open and no signal blocked. Returns
// its pid, or -1 with `error` the errno of the failed start.
int SpawnChild(const ChildSpawn& spawn, int& error);

// The line of a helper's error output that says most: a sanitizer's summary when there
// is one, else the last line (at most 300 bytes).
std::string ChildErrorSummary(const std::filesystem::path& errorFile);

// "signal 11, Segmentation fault" and the like, for error texts.
std::string DescribeSignal(int signal);

}  // namespace platform
