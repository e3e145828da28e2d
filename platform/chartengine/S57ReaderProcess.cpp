#include "platform/chartengine/S57ReaderProcess.h"

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/chartengine/S57CellFiles.h"
#include "platform/chartengine/S57CellTransfer.h"
#include "platform/win/AtomicFile.h"
#include "platform/win/ChildRun.h"

namespace chartengine {

namespace fs = std::filesystem;

namespace {

constexpr const char* kReaderName = "s57reader";

// The file's bytes, or nothing when it cannot be read.
std::string ReadFile(const fs::path& file) {
    std::string bytes;
    if (!platform::ReadWholeFile(file, bytes)) bytes.clear();
    return bytes;
}

// A private folder (mode 0700) for one read, removed with everything in it.
class PrivateFolder {
public:
    PrivateFolder() {
        std::string pattern = (fs::temp_directory_path() / "zavivu-s57read-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~PrivateFolder() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

CellRead Failed(std::string text) {
    CellRead read;
    read.errors.push_back(std::move(text));
    read.readerFailed = true;
    return read;
}

}  // namespace

std::optional<fs::path> S57ReaderProgram() {
#ifdef ZAVIVU_S57READER_BUILD_PATH
    return platform::HelperProgram(kReaderName, ZAVIVU_S57READER_BUILD_PATH);
#else
    return platform::HelperProgram(kReaderName, nullptr);
#endif
}

CellRead ReadS57CellInReader(const fs::path& program, const fs::path& cell, const CellReadOptions& options,
                             std::chrono::milliseconds timeLimit, const std::function<bool()>& cancelled) {
    // Named with the updates it reads, as any of them may be the one that stops the reader.
    std::string name = cell.filename().string();
    std::string updates;
    for (const auto& [n, path] : FindUpdateFiles(cell))
        if (n <= options.lastUpdate) updates += (updates.empty() ? "" : ", ") + path.filename().string();
    if (!updates.empty()) name += " with " + updates;
    if (!program.is_absolute() || ::access(program.c_str(), X_OK) != 0)
        return Failed("the S-57 reader program is not there (" + program.string() + "): " + name + " is not read");
    std::error_code ec;
    const fs::path source = fs::absolute(cell, ec);
    PrivateFolder folder;
    if (folder.Path().empty()) return Failed("cannot make a temporary folder to read " + cell.filename().string());
    const fs::path answer = folder.Path() / "cell.read";
    platform::ChildRunRequest request;
    request.program = program;
    request.arguments = {"--out", answer.string()};
    if (options.keepUpdatesBeforeFailure) request.arguments.push_back("--keep-updates-before-failure");
    if (options.lastUpdate < 999) {
        request.arguments.push_back("--last-update");
        request.arguments.push_back(std::to_string(options.lastUpdate));
    }
    request.arguments.push_back("--");
    request.arguments.push_back(source.string());
    request.errorFile = folder.Path() / "stderr.txt";
    // The reader's temporary files go into our private folder, so that a reader that
    // dies leaves nothing behind once we remove it.
    request.temporaryFolder = folder.Path();
    request.timeLimit = timeLimit;
    request.cancelled = cancelled;
    const platform::ChildRunResult run = platform::RunChild(request);
    using End = platform::ChildRunResult::End;
    switch (run.end) {
        case End::NotStarted:
            return Failed("the S-57 reader cannot be started (" + run.startError + "): " + name + " is not read");
        case End::Lost:
            return Failed("the S-57 reader was lost while reading " + name);
        case End::Cancelled: {
            CellRead read;
            read.cancelled = true;
            return read;
        }
        case End::TimedOut:
            return Failed("the S-57 reader ran past its time limit (" +
                          std::to_string(std::chrono::duration_cast<std::chrono::seconds>(timeLimit).count()) +
                          " s) reading " + name + " and was stopped");
        case End::Signalled:
        case End::OutputTooLarge:
            return Failed("the S-57 reader crashed reading " + name + " (" + platform::DescribeSignal(run.signal) +
                          ")");
        case End::Exited:
            break;
    }
    if (run.exitCode != 0) {
        // The reader ends with its own codes for wrong arguments and an answer it cannot
        // write; any other code is a death it did not choose (a sanitizer's report).
        const int code = run.exitCode;
        const bool chosen = code == kReaderUsageExit || code == kReaderWriteExit;
        const std::string last = platform::ChildErrorSummary(request.errorFile);
        return Failed(std::string("the S-57 reader ") + (chosen ? "failed" : "crashed") + " reading " + name +
                      " (exit code " + std::to_string(code) + ")" + (last.empty() ? std::string() : ": " + last));
    }
    CellRead read;
    std::string why;
    if (!DecodeCellRead(ReadFile(answer), read, &why)) return Failed(why + " (" + name + ")");
    return read;
}

}  // namespace chartengine
