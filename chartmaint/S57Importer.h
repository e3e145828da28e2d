#pragma once
// The chart library's S-57 importer: imports an exchange set into an "(S57 ...)" chart
// database on a worker thread, writing "S57Import.log" in the program folder and a log per
// dataset beside the database, and asking the navigator through the error report at
// each faulty file; and dataset removal from such a database (the dataset and its manual
// updates leave the store in one transaction, then its kept files are deleted).
//
// Threads: every public call is made on the GUI thread. The import runs on its own
// worker; its lines, questions and end reach the GUI thread queued through the hooks,
// and the error report's answer goes back to the waiting worker. Stop ends the run at
// once; the destructor stops and joins a running import. Its messages and questions
// are laid over the chart library's right-hand pages in the manual updates' message
// window; without that window or the library they come in an ordinary box.
#include <QObject>
#include <QPointer>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "chartmaint/ChartLibraryHost.h"
#include "platform/win/ResultCodes.h"

class QWidget;
class TFormMUMessage;

namespace chartengine {
class S57CatalogueManager;
}

namespace chartmaint {

// The files kept of a dataset with a cell code in a database's folder
// (<charts folder>/<database>/): the cell <CODE>.000, its import log <CODE>.LLL and its
// registered updates Updates/Registered/<CODE>.001 ... Only existing files are listed,
// matched by exact name (any case), never by pattern.
std::vector<std::filesystem::path> KeptDatasetFiles(const std::filesystem::path& chartsFolder,
                                                    const std::string& database, const std::string& code);

// A name typed for a new database: 1..32 letters, digits, blanks, '-' or '_'.
bool IsValidNewDatabaseName(const std::string& typed);
// The status the progress memo shows for a dataset's import result (may be empty) and
// the completion text its log gets (may be empty).
std::string DatasetStatusText(std::int32_t result);
std::string DatasetCompletionText(std::int32_t result);
// The error text of a failed import's result.
std::string ImportErrorText(HRESULT result);
// The dataset name of a file an import event names: the first 8 characters of its last
// path part, upper case; empty when that is no cell name (so no log path is made of it).
std::string DatasetNameOfFile(const std::string& fileName);

enum class RemovalResult {
    Removed,   // the transaction committed; the kept files are gone
    Declined,  // the navigator answered No
    Refused,   // not allowed now (an import runs) or names that cannot be a database or cell
    Failed,    // the store refused; nothing changed
};

class S57Importer {
public:
    explicit S57Importer(IChartLibraryHost& host);
    ~S57Importer();  // stops and joins a running import
    S57Importer(const S57Importer&) = delete;
    S57Importer& operator=(const S57Importer&) = delete;

    // Target and source
    // The target "Import S57" chooses: "(S57)" new when no installed database has an
    // S-57 name; the chosen database when it has one; else "(S57)".
    void ChooseTarget(bool noS57Database, const std::string& chosenDatabase);
    // A new database "(S57 <TYPED IN CAPITALS>)"; false (nothing changes) for a name
    // IsValidNewDatabaseName refuses. listedNames: the databases the combo lists.
    bool ChooseNewDatabase(const std::string& typed, const std::vector<std::string>& listedNames);
    const std::string& TargetName() const { return targetName_; }
    bool TargetIsNew() const { return targetIsNew_; }
    bool TargetIsListed() const { return targetIsListed_; }
    // The text naming the target, in the language in use: "... to the Database <name>"
    // or "... to the NEW Database <name>".
    std::string TargetLabel() const;
    // The catalogue CATALOG.030/.031 in the folder or its ENC_ROOT: true when found, and
    // the folder (which may gain ENC_ROOT) becomes the source.
    bool FindCatalogue(std::filesystem::path& folder);
    const std::filesystem::path& SourceFolder() const { return sourceFolder_; }

    struct Hooks {
        // A line for the progress memo.
        std::function<void(const std::string&)> progressLine;
        // Shows the error report with the messages; Continue and Skip offered or not.
        // 1 Continue, 2 Skip, anything else Stop. Without it the answer is 1.
        std::function<int(const std::string& messages, bool continueAndSkip)> errorReport;
        // The run has ended (after its logs are saved and the database is taken up).
        std::function<void(bool ok)> finished;
    };
    void SetHooks(Hooks hooks) { hooks_ = std::move(hooks); }
    // "Disable error report": file events are answered without asking.
    void SetErrorReportDisabled(bool disabled) { errorReportDisabled_ = disabled; }
    // Starts the import of the source into the target on the worker. False, with the
    // message shown, when it cannot start.
    bool Run();
    // Stop: ends the run at once (the cell being read is not stored).
    void Cancel();
    // Waits for the worker (used when quitting, after Cancel).
    void Join();
    bool Importing() const { return importing_; }
    // The import log file, "S57Import.log" in the program folder.
    static std::filesystem::path ImportLogFile();
    // The last run's checks of the exchange set and its files (the catalogue check) and
    // the reader's messages, in the program folder's Log folder; rewritten by each run.
    static std::filesystem::path VerifierLogFile();
    static std::filesystem::path CompilerLogFile();

    // Messages and questions to the navigator (GUI thread, modal). The message window
    // (not owned) is laid over `pages`, the chart library's right-hand page control,
    // while that is shown; otherwise a box captioned "S57 Importer" asks. Without any
    // screen to ask on a message is dropped and a question is No.
    void SetMessageWindow(TFormMUMessage* window, QWidget* pages);
    void ShowMessage(const std::string& text);
    bool Confirm(const std::string& text);

    // Tests: called on the worker before each cell is read; may block to hold the run.
    static void SetCellStartHookForTests(std::function<void()> hook);

    // Removal
    // Removes the dataset with a cell code from a database after asking the navigator.
    // Succeeds when the store's transaction commits (the dataset's manual updates go in
    // it); a missing kept file (older imports keep none) is no error.
    RemovalResult RemoveDataset(const std::string& database, const std::string& code);

private:
    class Events;
    friend class Events;
    void Finish(HRESULT result);
    // Shows the text with the buttons of a message kind; the modal result.
    int Ask(const std::string& text, int kind);
    // Worker side: a line to the progress memo (queued) and a question to the GUI thread.
    void PostLine(const std::string& line);
    int AskErrorReport(const std::string& messages, bool continueAndSkip);

    IChartLibraryHost& host_;
    Hooks hooks_;
    QPointer<TFormMUMessage> messageWindow_;
    QPointer<QWidget> pages_;
    // Queued calls from the worker are made on this object; it goes with the importer,
    // and with it any call still queued.
    std::unique_ptr<QObject> gui_;
    std::string targetName_ = "(S57)";
    bool targetLabelNew_ = false;
    bool targetIsNew_ = false;
    bool targetIsListed_ = false;
    std::filesystem::path sourceFolder_;

    std::atomic<bool> importing_{false};
    std::atomic<bool> cancel_{false};
    std::atomic<bool> errorReportDisabled_{false};
    std::atomic<HRESULT> workerResult_{S_OK};  // the last run's result, set before its end is queued
    std::thread worker_;
    std::mutex runLock_;  // guards manager_ and the answer below
    std::condition_variable answered_;
    chartengine::S57CatalogueManager* manager_ = nullptr;  // of the running import
    // The import log's lines during a run: the worker's while it runs, then the GUI's.
    std::vector<std::string> importLog_;
};

}  // namespace chartmaint
