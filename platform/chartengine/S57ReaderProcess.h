#pragma once
// Reading cells in the reader program (tools/s57reader), a child process: GDAL's S-57
// reader may crash or hang on a damaged file, and that must end the child, not the
// importing program.
//
// One reader process serves cell after cell (ReadS57Cell in the child): the request and
// the answer travel over a socket pair that is the child's standard input and output,
// so a set of cells pays the reader's start (loading GDAL) once. A reader that dies,
// hangs or is cancelled is stopped and its cell gets the error; the next cell starts a
// fresh reader. A reader whose cell gave errors is retired as well, so that a damaged
// file never shares a process with the cells after it.
//
// A S57ReaderSession is used by one thread at a time; sessions on different threads
// run side by side.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/chartengine/S57CellRead.h"

namespace chartengine {

// Exit codes of the reader besides 0 (its input ended).
constexpr int kReaderUsageExit = 2;  // wrong arguments or a request it cannot take
constexpr int kReaderWriteExit = 3;  // an answer cannot be written

// How long one cell may take to read before the reader is stopped.
constexpr std::chrono::seconds kReaderTimeLimit{180};

// The reader program by absolute path: beside the running program, else the one of the
// build tree this library was built in. Never looked up on PATH.
std::optional<std::filesystem::path> S57ReaderProgram();

class S57ReaderSession {
public:
    explicit S57ReaderSession(std::filesystem::path program);
    ~S57ReaderSession();
    S57ReaderSession(const S57ReaderSession&) = delete;
    S57ReaderSession& operator=(const S57ReaderSession&) = delete;

    // Reads `cell` (a base cell, with the updates beside it). A reader that cannot
    // start, dies, ends with an error or runs past `timeLimit` gives a CellRead with an
    // error naming the cell (readerFailed set); `cancelled` (polled while waiting) stops
    // the reader and gives a cancelled CellRead.
    CellRead Read(const std::filesystem::path& cell, const CellReadOptions& options,
                  std::chrono::milliseconds timeLimit = kReaderTimeLimit, const std::function<bool()>& cancelled = {});

    // Readers started so far (tests see that one serves many cells).
    int Starts() const { return starts_; }

private:
    bool Start(std::string& why);
    // Ends the child: closes its input, and kills it when it does not end at once.
    void Stop();
    // The child's end once it closed its side: waits for it and describes how it ended.
    std::string Ending(const std::string& name, bool& chosenExit, int& exitCode);

    std::filesystem::path program_;
    std::filesystem::path folder_;  // private (0700): the child's TMPDIR and its error output
    pid_t pid_ = -1;
    int socket_ = -1;
    int starts_ = 0;
    // Kept from cell to cell: an answer runs to megabytes, and fresh buffers for each
    // would be mapped and faulted in anew every time.
    std::string answer_;
    std::vector<char> chunk_;
};

// One cell in one reader process (tools and tests).
CellRead ReadS57CellInReader(const std::filesystem::path& program, const std::filesystem::path& cell,
                             const CellReadOptions& options, std::chrono::milliseconds timeLimit = kReaderTimeLimit,
                             const std::function<bool()>& cancelled = {});

}  // namespace chartengine
