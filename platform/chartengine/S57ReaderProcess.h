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
// run side by side. Between imports the sessions wait in a pool of the process
// (TakeReaderSession, KeepReaderSession), so that the imports after the first pay no
// reader start either.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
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
    // The reader is running and took its last answer whole (it may serve another cell).
    bool Running() const { return pid_ > 0 && socket_ >= 0; }
    pid_t ReaderPid() const { return pid_; }
    const std::filesystem::path& Program() const { return program_; }

private:
    bool Start(std::string& why);
    // A reader waiting for its next request has written nothing and is alive; one that
    // died or wrote while idle is let go before a cell is sent to it, so that its end is
    // never taken for the fault of that cell.
    void DropIfNotIdle();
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

// How many reader processes an import runs side by side at most.
constexpr std::size_t kMaxReaders = 16;

// How long a reader kept between imports waits for the next before it is stopped.
constexpr std::chrono::seconds kIdleReaderLimit{60};

// A session for `program` with a reader kept from an earlier import when one waits,
// else a new one (its reader starts with its first cell).
std::unique_ptr<S57ReaderSession> TakeReaderSession(const std::filesystem::path& program);
// Gives a session back after an import: kept, with its reader, while that reader runs
// (a reader that failed, crashed or was stopped has already ended and is not kept), at
// most kIdleReaderLimit and as many as one import runs side by side.
void KeepReaderSession(std::unique_ptr<S57ReaderSession> session);
// Stops every kept reader (their private folders go with them).
void StopIdleReaders();
// The pids of the kept readers (tests).
std::vector<pid_t> IdleReaderPids();

// One cell in one reader process (tools and tests).
CellRead ReadS57CellInReader(const std::filesystem::path& program, const std::filesystem::path& cell,
                             const CellReadOptions& options, std::chrono::milliseconds timeLimit = kReaderTimeLimit,
                             const std::function<bool()>& cancelled = {});

}  // namespace chartengine
