// The S-57 import run: the catalogue manager on a worker thread, its events turned into
// log lines, progress lines and error-report questions, and the end taken up by the
// chart manager on the GUI thread.
#include <QDateTime>
#include <QLocale>
#include <QMetaObject>
#include <fstream>

#include "chartmaint/ChartCatalog.h"
#include "chartmaint/S57Importer.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/S57Import.h"
#include "platform/win/AtomicFile.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/TextCodec.h"

namespace chartmaint {

namespace fs = std::filesystem;

namespace {

// The rule drawn above and below each block of messages in the import log and the dataset logs.
const std::string kDashes(44, '-');

// Kept inside functions, the lock and the hook are built on first use and do not depend on the
// order in which other statics are set up.
std::mutex& HookLock() {
    static std::mutex lock;
    return lock;
}
std::function<void()>& CellStartHook() {
    static std::function<void()> hook;
    return hook;
}

// The local date and time in the system's short format, as each log line begins.
std::string Now() {
    return QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat).toStdString();
}

// A file that cannot be opened gives no lines, so a first run simply starts a new log. A trailing
// '\r' is dropped, so logs with Windows line ends read the same.
std::vector<std::string> ReadLines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

// Log files are written whole (a failure is ignored: the run goes on).
void SaveLines(const fs::path& file, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    platform::WriteFileAtomically(file, text);
}

// Reads the whole log and writes it back, since SaveLines replaces the file rather than extending
// it.
void AppendLines(const fs::path& file, const std::vector<std::string>& more) {
    std::vector<std::string> lines = ReadLines(file);
    lines.insert(lines.end(), more.begin(), more.end());
    SaveLines(file, lines);
}

// "a\r\n\r\nb" gives "a", "" and "b": blank lines inside the text stay, but a final line end adds
// no empty line. Empty text gives no lines.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace

// The order of the tests decides: a negative result is an error whatever bits it has, and a result
// with both the warning and the unchanged bit reads as a warning. A positive result with neither
// bit gives an empty text.
std::string DatasetStatusText(std::int32_t result) {
    if (result == 0) return "OK";
    if (result < 0) return "ERROR see LOG";
    if (result & chartengine::kDatasetWarnings) return "WARNING see LOG";
    if (result & chartengine::kDatasetUnchanged) return "OK";
    return {};
}

// Each text starts with a blank because OnDatasetImported puts it straight after the time.
std::string DatasetCompletionText(std::int32_t result) {
    if (result == 0 ||
        (result > 0 && (result & chartengine::kDatasetWarnings) == 0 && (result & chartengine::kDatasetUnchanged)))
        return " Import completed successfully";
    if (result < 0) return " Errors encountered in import";
    if (result & chartengine::kDatasetWarnings) return " Import completed with warnings";
    return {};
}

std::string ImportErrorText(HRESULT result) {
    // HRESULT is signed, so failure codes are negative; the cast lets them match the unsigned case
    // labels.
    switch (static_cast<std::uint32_t>(result)) {
        case 0x80070057u:
            return "Import cancelled due to critical errors in the S57 data.";
        case 0x800704C7u:
            return "The operation was cancelled by the user.";
        case 0x800703F4u:
            return "The configuration registry key could not be read.";
        default:
            return "Internal error.";
    }
}

// "ENC_ROOT\\gb5x01sw.000" is cut to "GB5X01SW" before the cell name check. Both kinds of slash
// count as separators, and the extension goes before the cut to 8 characters.
std::string DatasetNameOfFile(const std::string& fileName) {
    const std::size_t slash = fileName.find_last_of("/\\");
    std::string name = platform::ToUpperAscii(slash == std::string::npos ? fileName : fileName.substr(slash + 1));
    const std::size_t dot = name.find('.');
    if (dot != std::string::npos) name.resize(dot);
    if (name.size() > 8) name.resize(8);
    return chartengine::IsValidCellName(name) ? name : std::string();
}

fs::path S57Importer::ImportLogFile() { return platform::ProgramFolder() / "S57Import.log"; }
fs::path S57Importer::VerifierLogFile() { return platform::ProgramFolder() / "Log" / "s573ver.log"; }
fs::path S57Importer::CompilerLogFile() { return platform::ProgramFolder() / "Log" / "kv933cmp.log"; }

// Waits while a hook is running, because OnFileEvent holds the same lock during the call. A
// blocked hook must therefore be released by other means than replacing it, and must not call this
// itself.
void S57Importer::SetCellStartHookForTests(std::function<void()> hook) {
    std::lock_guard lock(HookLock());
    CellStartHook() = std::move(hook);
}

// The catalogue manager's events, on the worker thread: logs are written here, lines and
// questions go to the GUI thread.
class S57Importer::Events : public chartengine::ImportEvents {
public:
    Events(S57Importer& importer, fs::path databaseFolder, fs::path source)
        : importer_(importer), databaseFolder_(std::move(databaseFolder)), source_(std::move(source)) {}

    void OnChanging(const std::string& text) override {
        importer_.importLog_.push_back(Now() + " " + text + " changing");
        importer_.PostLine(text + " changing");
    }
    void OnChanged(const std::string& text) override {
        importer_.importLog_.push_back(Now() + " " + text + " changed");
        importer_.PostLine(text + " changed");
    }
    // Kept twice: in the reader's own log, which is saved when the run ends, and in the import
    // log.
    void OnMessage(const std::string& text) override {
        compilerLog.push_back(Now() + " " + text);
        importer_.PostLine(text);
        importer_.importLog_.push_back(Now() + " " + text);
    }
    void OnDatasetImported(const std::string&, const std::string& path, std::int32_t result) override {
        const std::string status = DatasetStatusText(result);
        importer_.PostLine(path + " - " + status);
        const std::string completion = DatasetCompletionText(result);
        // The path in the event gets ".LLL" added to name the dataset's log; the two empty lines
        // set this import apart from the next one.
        AppendLines(path + ".LLL", {Now() + completion, "", ""});
        importer_.importLog_.push_back(Now() + " (" + path + ") " + completion);
    }
    // The action comes in as the reader's proposal and goes out as the decision. A starting file
    // only gets its log line; errors and warnings are logged, put to the navigator unless the
    // report is disabled, and closed with the outcome.
    void OnFileEvent(int kind, const std::string& fileName, const std::string& messages, int& action) override {
        const std::string dataset = DatasetNameOfFile(fileName);
        // A name that is no cell name (a listed file outside the set) gets no log of its own.
        const fs::path datasetLog = dataset.empty() ? fs::path() : databaseFolder_ / (dataset + ".LLL");
        const std::string shown = dataset.empty() ? fileName : dataset;
        if (kind == chartengine::kFileStarting) {
            {
                std::lock_guard lock(HookLock());
                if (CellStartHook()) CellStartHook()();
            }
            const std::string line = Now() + " Starting Import for (" + shown + ") from \"" + source_.string() + "\"";
            importer_.importLog_.push_back(line);
            if (!datasetLog.empty()) AppendLines(datasetLog, {line});
            return;
        }
        // Other kinds of event, and events without messages, leave the proposed action as it came.
        if ((kind != chartengine::kFileErrors && kind != chartengine::kFileWarnings) || messages.empty()) return;
        const std::vector<std::string> lines = SplitLines(messages);
        verifierLog.push_back(Now() + " " + fileName + ":");
        verifierLog.insert(verifierLog.end(), lines.begin(), lines.end());
        std::vector<std::string>& log = importer_.importLog_;
        log.push_back(Now() + " (" + shown + ") Errors/Warnings:");
        log.push_back(kDashes);
        log.insert(log.end(), lines.begin(), lines.end());
        // The dataset's log is built up in memory while the question waits and saved once, after
        // the outcome is known. Without a dataset name the path is empty, so nothing is read here
        // and nothing is saved below.
        std::vector<std::string> own = ReadLines(datasetLog);
        own.push_back(Now() + " Import Errors/Warnings:");
        own.push_back(kDashes);
        own.insert(own.end(), lines.begin(), lines.end());
        importer_.PostLine(fileName + ": " + (lines.empty() ? std::string() : lines.front()));

        if (!importer_.errorReportDisabled_) {
            // Continue and Skip are offered unless the reader itself proposes to stop.
            const int answer = importer_.AskErrorReport(messages, action != chartengine::kFileStop);
            // 1 continues and 2 skips; any other answer stops, including the 3 that AskErrorReport
            // returns for a cancelled run.
            action = answer == 1 ? chartengine::kFileContinue
                                 : (answer == 2 ? chartengine::kFileSkip : chartengine::kFileStop);
        } else if (action != chartengine::kFileSkip) {
            // Without the report a proposed skip stays a skip; anything else continues.
            action = chartengine::kFileContinue;
        }
        const char* outcome = action == chartengine::kFileContinue ? "(Import of file continued)"
                              : action == chartengine::kFileSkip   ? "(Import of file was skipped)"
                                                                   : "(Import was stopped)";
        log.push_back(outcome);
        log.push_back(kDashes);
        own.push_back(outcome);
        own.push_back(kDashes);
        if (!datasetLog.empty()) SaveLines(datasetLog, own);
        importer_.PostLine(fileName + " " + outcome);
    }

    // Public so that the worker in Run can save them once the import has returned.
    std::vector<std::string> verifierLog, compilerLog;

private:
    S57Importer& importer_;
    fs::path databaseFolder_;
    fs::path source_;  // a copy: the navigator may pick another folder meanwhile
};

// gui_ belongs to the thread that builds the importer, and calls queued on it run there; the
// importer must therefore be created on the GUI thread.
S57Importer::S57Importer(IChartLibraryHost& host) : host_(host), gui_(std::make_unique<QObject>()) {}

S57Importer::~S57Importer() {
    // Cancel must come before Join: a worker waiting for an answer from this thread would
    // otherwise never wake, and the join would never return.
    Cancel();
    Join();
    // gui_ goes now: calls the worker queued and that have not run are dropped with it.
}

// The line is captured by value, as the worker has moved on by the time the call runs. The hook is
// looked up only then, on the GUI thread.
void S57Importer::PostLine(const std::string& line) {
    QMetaObject::invokeMethod(
        gui_.get(),
        [this, line] {
            if (hooks_.progressLine) hooks_.progressLine(line);
        },
        Qt::QueuedConnection);
}

int S57Importer::AskErrorReport(const std::string& messages, bool continueAndSkip) {
    struct Question {
        bool done = false;
        int answer = 3;
    };
    // Shared by both sides, because after a Stop the worker can leave before the queued call runs,
    // and that call still writes its answer here.
    auto question = std::make_shared<Question>();
    QMetaObject::invokeMethod(
        gui_.get(),
        [this, question, messages, continueAndSkip] {
            // A stopped run asks nothing more.
            int answer = 3;
            // The report is shown without holding runLock_, so Cancel can take that lock while the
            // report is open.
            if (!cancel_) answer = hooks_.errorReport ? hooks_.errorReport(messages, continueAndSkip) : 1;
            {
                std::lock_guard lock(runLock_);
                question->answer = answer;
                question->done = true;
            }
            answered_.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(runLock_);
    // Stop (or quitting) ends the wait: an unanswered question is a stop.
    answered_.wait(lock, [&] { return question->done || cancel_; });
    // A Stop outranks an answer already given: if Continue was chosen and the run was cancelled
    // before the worker woke, the result is still 3.
    return question->done && !cancel_ ? question->answer : 3;
}

// Checks the target, takes a listed database off-line and starts the worker. True means only that
// the run has begun; its result comes through Finish.
bool S57Importer::Run() {
    if (importing_) return false;
    if (!host_.Ready()) {
        ShowMessage("ERROR: S57 Import components are not correctly installed.");
        return false;
    }
    if (targetName_.empty()) {
        ShowMessage("ERROR: No database name was provided to S57 Import components.");
        return false;
    }
    const fs::path file = host_.DatabaseFile(targetName_);
    // Names are checked before any path is made of them.
    if (!IsS57DatabaseName(targetName_) || !chartengine::IsValidDatabaseName(targetName_) || file.empty()) {
        ShowMessage("ERROR: No database name was provided to S57 Import components.");
        return false;
    }
    // Assigning to a std::thread that is still joinable would terminate the program.
    if (worker_.joinable()) worker_.join();
    // Finish brings the database back on-line under the same flag.
    if (targetIsListed_) host_.SetDatabaseOffline(targetName_, true);
    importing_ = true;
    cancel_ = false;
    workerResult_ = chartengine::kImportCancelled;
    // The earlier log is loaded first and saved back with the new lines at the end of the run, so
    // it keeps growing, unlike the two logs in the Log folder.
    importLog_ = ReadLines(ImportLogFile());
    importLog_.push_back(Now() + " Starting Import from \"" + sourceFolder_.string() + "\"");
    const fs::path source = sourceFolder_;
    worker_ = std::thread([this, file, source] {
        chartengine::S57CatalogueManager manager;
        manager.SetTargetFile(file);
        manager.SetImportDate(Now());
        manager.SetIdentification("ID");
        // The operator answers an update that cannot be applied: Continue keeps the
        // updates before it, Skip stores nothing of the cell.
        manager.SetKeepUpdatesBeforeFailure(true);
        Events events(*this, manager.DatabaseFolder(), source);
        manager.SetEvents(&events);
        {
            // Publishing the manager under the lock and testing cancel_ afterwards leaves no gap:
            // a Stop before this point is seen by the test below, and a later one reaches the
            // manager itself.
            std::lock_guard lock(runLock_);
            manager_ = &manager;
        }
        HRESULT result = cancel_ ? chartengine::kImportCancelled : manager.Import(source);
        {
            // Cleared before the manager goes out of scope, so that Cancel cannot call one that no
            // longer exists.
            std::lock_guard lock(runLock_);
            manager_ = nullptr;
        }
        // A Stop that comes after the last cell was read still makes the run a cancelled one; a
        // failure keeps its own code.
        if (cancel_ && SUCCEEDED(result)) result = chartengine::kImportCancelled;
        // Stored before the end is queued, so that Join can finish the run with it if the queued
        // call has not been delivered.
        workerResult_ = result;
        std::error_code ec;
        fs::create_directories(VerifierLogFile().parent_path(), ec);
        SaveLines(VerifierLogFile(), events.verifierLog);
        SaveLines(CompilerLogFile(), events.compilerLog);
        QMetaObject::invokeMethod(
            gui_.get(), [this, result] { Finish(result); }, Qt::QueuedConnection);
    });
    return true;
}

// Does nothing when no import runs. It does not wait for the worker; Join does that.
void S57Importer::Cancel() {
    {
        std::lock_guard lock(runLock_);
        if (!importing_) return;
        // Set under the lock the waiting worker uses; otherwise the worker could test the flag,
        // miss this change and then sleep through the notification.
        cancel_ = true;
        if (manager_) manager_->Cancel();
    }
    answered_.notify_all();
}

void S57Importer::Join() {
    if (worker_.joinable()) worker_.join();
    // A run whose end is still queued ends here, so that the database is taken up (or
    // brought back on-line) and the log saved also when the window goes first.
    if (importing_) Finish(workerResult_);
}

void S57Importer::Finish(HRESULT result) {
    // Queuing this call is the worker's last step, so the wait is short. After the join the import
    // log belongs to this thread.
    if (worker_.joinable()) worker_.join();
    // When Join has already ended the run, a queued call arriving later stops here, so the end is
    // not taken up twice.
    if (!importing_) return;
    importing_ = false;
    // Only a database that opens counts: an import that leaves it unopenable failed.
    const fs::path file = host_.DatabaseFile(targetName_);
    // The block ends the store's life before the file may be deleted or reloaded below.
    bool opened = false;
    {
        std::error_code ec;
        chartengine::ChartStore store;
        opened = fs::exists(file, ec) && store.Open(file, false);
    }
    // Applies only to a target that was new for this run; the file of an existing database stays
    // even if it does not open.
    if (!opened && targetIsNew_) {
        // A new database the import left unopenable goes again.
        std::error_code ec;
        fs::remove(file, ec);
    }
    // From now on the target counts as existing, even after an aborted import, so a later failed
    // run does not delete it.
    if (opened) targetIsNew_ = false;
    // On-line again whatever the result, but reloaded only if the file opens.
    if (targetIsListed_) {
        host_.SetDatabaseOffline(targetName_, false);
        if (opened) host_.ReloadDatabase(targetName_);
    }
    bool ok = false;
    if (SUCCEEDED(result) && opened) {
        importLog_.push_back(Now() + " Completed successful import");
        importLog_.push_back("");
        importLog_.push_back("");
        SaveLines(ImportLogFile(), importLog_);
        importLog_.clear();
        if (!targetIsListed_) {
            // If the library does not take the database, the flag stays false and the next
            // successful run tries to add it again.
            if (host_.AddDatabase(targetName_)) targetIsListed_ = true;
        }
        targetLabelNew_ = false;
        ok = true;
    } else {
        // A run that reported success but left a database that does not open is given E_FAIL,
        // which ImportErrorText turns into "Internal error."
        const std::string text = ImportErrorText(SUCCEEDED(result) ? E_FAIL : result);
        importLog_.push_back(Now() + " Import aborted, error message: " + text);
        importLog_.push_back("");
        importLog_.push_back("");
        SaveLines(ImportLogFile(), importLog_);
        importLog_.clear();
        // Called directly rather than through PostLine, because this already runs on the GUI
        // thread.
        if (hooks_.progressLine) hooks_.progressLine(text);
    }
    // Comes last, when importing_ is false and the target's flags are settled, so the handler sees
    // the final state.
    if (hooks_.finished) hooks_.finished(ok);
}

}  // namespace chartmaint
