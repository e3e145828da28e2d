#pragma once
// Reading a cell in the reader program (tools/s57reader), a child process: GDAL's S-57
// reader may crash or hang on a damaged file, and that must end the child, not the
// importing program. The child reads one cell with its updates (ReadS57Cell) and hands
// the result back through a file in a private temporary folder.
//
// Blocking; call it on the thread that runs the import. Thread-safe.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

#include "platform/chartengine/S57CellRead.h"

namespace chartengine {

// Exit codes of the reader besides 0 (the answer is written).
constexpr int kReaderUsageExit = 2;  // wrong arguments
constexpr int kReaderWriteExit = 3;  // the answer cannot be written

// How long one cell may take to read before the reader is stopped.
constexpr std::chrono::seconds kReaderTimeLimit{180};

// The reader program by absolute path: beside the running program, else the one of the
// build tree this library was built in. Never looked up on PATH.
std::optional<std::filesystem::path> S57ReaderProgram();

// Reads `cell` (a base cell, with the updates beside it) in `program`. A reader that
// cannot start, dies, ends with an error or runs past `timeLimit` gives a CellRead with
// an error naming the cell; `cancelled` (polled while waiting) stops the reader and
// gives a cancelled CellRead.
CellRead ReadS57CellInReader(const std::filesystem::path& program, const std::filesystem::path& cell,
                             const CellReadOptions& options, std::chrono::milliseconds timeLimit = kReaderTimeLimit,
                             const std::function<bool()>& cancelled = {});

}  // namespace chartengine
