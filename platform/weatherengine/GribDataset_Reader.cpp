// The program-level GRIB load: the file is read in the GRIB reader (a child process),
// so that whatever ecCodes does with a crafted file ends there.
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/weatherengine/GribDataset.h"
#include "platform/win/ChildRun.h"
#include "platform/win/Trace.h"

namespace weatherengine {

namespace fs = std::filesystem;

namespace {

constexpr const char* kGribReaderName = "gribreader";

// A private folder (mode 0700) for the reader's error output, removed with it.
class ReaderFolder {
public:
    // mkdtemp writes the final name over the X characters in place, so the pattern has to be a
    // string that can be modified. The path is stored only when the folder was made. An empty
    // Path() therefore means there is no folder, and LoadWithReader then runs the reader without
    // an error file or a temporary folder.
    ReaderFolder() {
        std::string pattern = (fs::temp_directory_path() / "zavivu-gribread-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ReaderFolder() {
        // The overload with an error code reports failure without a filesystem exception, which
        // must not leave a destructor.
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    // A copy would remove the same folder a second time, while the first owner may still be using
    // it.
    ReaderFolder(const ReaderFolder&) = delete;
    ReaderFolder& operator=(const ReaderFolder&) = delete;
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

}  // namespace

// The result is empty when HelperProgram finds nothing, and Load turns that into
// WE_E_WRONG_FORMAT.
std::optional<fs::path> GribReaderProgram() {
#ifdef ZAVIVU_GRIBREADER_BUILD_PATH
    return platform::HelperProgram(kGribReaderName, ZAVIVU_GRIBREADER_BUILD_PATH);
#else
    return platform::HelperProgram(kGribReaderName, nullptr);
#endif
}

std::shared_ptr<const GribDataset> GribDataset::Load(const fs::path& path, HRESULT* result) {
    HRESULT dummy = S_OK;
    // The code below can set hr without testing for null, since it refers to the local dummy when
    // the caller wants no result.
    HRESULT& hr = result ? *result : dummy;
    std::error_code ec;
    // Existence is tested before access, because access() also fails for a missing path and would
    // report it as WE_E_NO_ACCESS.
    if (!fs::exists(path, ec)) {
        hr = WE_E_FILE_NOT_FOUND;
        return nullptr;
    }
    if (fs::is_directory(path, ec) || ::access(path.c_str(), R_OK) != 0) {
        hr = WE_E_NO_ACCESS;
        return nullptr;
    }
    const auto program = GribReaderProgram();
    if (!program) {
        platform::Trace("<GribDataset::Load> The GRIB reader program is not there: " + path.filename().string() +
                        " is not read");
        hr = WE_E_WRONG_FORMAT;
        return nullptr;
    }
    return LoadWithReader(*program, path, result);
}

std::shared_ptr<const GribDataset> GribDataset::LoadWithReader(const fs::path& reader, const fs::path& path,
                                                               HRESULT* result, std::chrono::milliseconds timeLimit) {
    HRESULT dummy = S_OK;
    HRESULT& hr = result ? *result : dummy;
    // Set before the run so that every early return below already reports this code.
    hr = WE_E_WRONG_FORMAT;
    std::error_code ec;
    // Must live until the function returns: the error text in it is read after the reader has
    // ended. Its destructor then clears up on every return path.
    ReaderFolder folder;
    platform::ChildRunRequest request;
    request.program = reader;
    request.arguments = {"--memory-limit", std::to_string(kGribReaderMemoryLimit), "--",
                         fs::absolute(path, ec).string()};
    if (!folder.Path().empty()) {
        request.errorFile = folder.Path() / "stderr.txt";
        request.temporaryFolder = folder.Path();
    }
    request.captureOutput = true;
    // The same number limits the reader's memory and the answer collected from it.
    request.outputLimit = static_cast<std::size_t>(kGribReaderMemoryLimit);
    request.timeLimit = timeLimit;
    const platform::ChildRunResult run = platform::RunChild(request);
    using End = platform::ChildRunResult::End;
    const std::string name = path.filename().string();
    // Only a reader that exited by itself goes on to the exit code check; the other ends are
    // traced and give null.
    switch (run.end) {
        case End::Exited:
            break;
        case End::Signalled:
            platform::Trace("<GribDataset::Load> The GRIB reader crashed reading " + name + " (" +
                            platform::DescribeSignal(run.signal) + ")");
            return nullptr;
        case End::TimedOut:
            platform::Trace("<GribDataset::Load> The GRIB reader ran past its time limit reading " + name +
                            " and was stopped");
            return nullptr;
        case End::OutputTooLarge:
            platform::Trace("<GribDataset::Load> The forecast in " + name + " is too large");
            return nullptr;
        case End::NotStarted:
            platform::Trace("<GribDataset::Load> The GRIB reader cannot be started (" + run.startError + ")");
            return nullptr;
        case End::Cancelled:
        case End::Lost:
            platform::Trace("<GribDataset::Load> The GRIB reader was lost reading " + name);
            return nullptr;
    }
    // With a nonzero exit code the output is dropped unread, even if some arrived. The last error
    // text is added only when there was a folder to catch it.
    if (run.exitCode != 0) {
        const std::string last =
            request.errorFile.empty() ? std::string() : platform::ChildErrorSummary(request.errorFile);
        platform::Trace("<GribDataset::Load> The GRIB reader failed reading " + name + " (exit code " +
                        std::to_string(run.exitCode) + ")" + (last.empty() ? std::string() : ": " + last));
        return nullptr;
    }
    // ReadAnswer can replace the code in hr. The trace is written only for an unreadable answer
    // longer than 12 bytes; a shorter one fails without this message.
    auto ds = ReadAnswer(run.output, &hr);
    if (!ds && hr == WE_E_WRONG_FORMAT && run.output.size() > 12)
        platform::Trace("<GribDataset::Load> The GRIB reader's answer for " + name + " is not readable");
    return ds;
}

}  // namespace weatherengine
