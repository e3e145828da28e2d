#pragma once
// S-57 import: reads ENC cells (a single cell with its update files, or every cell of an
// exchange set) through GDAL's S-57 driver with the updates applied, and writes each
// dataset into a chart store in one transaction.
//
// S57CatalogueManager is the catalogue manager that the chart library's S-57 import
// and dataset removal drive: target database, import with events (progress, messages,
// per-dataset results, per-file errors answered with continue, skip or stop), cancel,
// and removal of a dataset from a database's catalogue. Events are called on the thread
// that runs Import(); Cancel() may be called from any thread or from an event handler.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/chartengine/ChartModel.h"
#include "platform/chartengine/S57CellRead.h"
#include "platform/win/ResultCodes.h"

namespace chartengine {

class CellReadAhead;
class ChartStore;
class ExchangeCatalogue;
class S57ReaderSession;
struct PreparedCell;

// Answers to a file event (the action in/out argument).
enum FileAction : int { kFileContinue = 0, kFileSkip = 1, kFileStop = 2 };
// Kinds of file events.
enum FileEventKind : int { kFileStarting = 1, kFileErrors = 2, kFileWarnings = 8 };

// Import() results besides S_OK: E_INVALIDARG when the import was stopped for errors in
// the data (or found nothing to import), this one when it was cancelled, E_FAIL when the
// target database could not be opened.
constexpr HRESULT kImportCancelled = static_cast<HRESULT>(0x800704C7u);
// Per-dataset results (OnDatasetImported): 0 imported, negative failed, these bits set:
constexpr std::int32_t kDatasetWarnings = 0x40000000;   // imported, with warnings
constexpr std::int32_t kDatasetUnchanged = 0x20000000;  // the store already had this or a newer edition/update
// imported with only the updates before a failed one (the operator allowed it): the
// messages name the update it holds and the file that failed
constexpr std::int32_t kDatasetPartial = 0x10000000;

class ImportEvents {
public:
    virtual ~ImportEvents() = default;
    // A dataset is about to change in the target database (text: the cell name).
    virtual void OnChanging(const std::string& /*text*/) {}
    // A dataset was handled: text (the cell name), path (the dataset's log path without
    // ".LLL"), result (see above).
    virtual void OnDatasetImported(const std::string& /*text*/, const std::string& /*path*/, std::int32_t /*result*/) {}
    // A dataset has changed in the target database.
    virtual void OnChanged(const std::string& /*text*/) {}
    // A progress or information line.
    virtual void OnMessage(const std::string& /*text*/) {}
    // kind 1: a file is starting (messages empty); kind 2: errors (the file could not be
    // read completely; nothing of it is stored); kind 8: warnings. action comes in with
    // the proposed answer (FileAction) and goes out with the chosen one; with a proposed
    // kFileStop only kFileStop is accepted.
    virtual void OnFileEvent(int /*kind*/, const std::string& /*fileName*/, const std::string& /*messages*/,
                             int& /*action*/) {}
    // Overall progress 0..100 with the file being read.
    virtual void OnProgress(int /*percent*/, const std::string& /*fileName*/) {}
};

// The exchange-set catalogue: folder/CATALOG.030, folder/CATALOG.031, then the same in
// folder/ENC_ROOT. Returns the folder that holds it.
std::optional<std::filesystem::path> FindCatalogue(const std::filesystem::path& folder);
// Base cells (*.000, any case) to import from a source: the file itself, or every base
// cell below a folder (an exchange set's ENC_ROOT when it has a catalogue), sorted.
std::vector<std::filesystem::path> FindBaseCells(const std::filesystem::path& source);

class S57CatalogueManager {
public:
    S57CatalogueManager();
    ~S57CatalogueManager();

    void SetEvents(ImportEvents* events) { events_ = events; }
    // Target: a named database in the chart databases folder. False for a name that
    // cannot be a database name.
    bool SetTargetDatabase(const std::string& name);
    // Target: an explicit database file (tools and tests).
    void SetTargetFile(const std::filesystem::path& file);
    const std::filesystem::path& TargetFile() const { return target_; }
    // Kept for the log; they do not change the import.
    void SetImportDate(const std::string& date) { importDate_ = date; }
    void SetIdentification(const std::string& text) { identification_ = text; }
    void SetOption(int option, int value);
    // When an update of a cell cannot be applied (missing, empty, damaged, out of order,
    // wrong checksum), store the cell with the updates before it (result
    // kDatasetPartial) instead of refusing the cell. Off by default: the operator asks.
    void SetKeepUpdatesBeforeFailure(bool keep) { keepUpdatesBeforeFailure_ = keep; }
    // Keep a copy of each stored cell and its applied updates in the database's folder
    // (<database folder>/<CELL>.000, Updates/Registered/<CELL>.001 ...), so that later
    // updates can be applied over them. On by default.
    void SetKeepCellFiles(bool keep) { keepCellFiles_ = keep; }
    // How long one cell may be read before its reader is stopped and the cell refused.
    void SetReaderTimeLimit(std::chrono::milliseconds limit) { readerTimeLimit_ = limit; }
    // The folder of a database's kept files and logs: beside its file, named after it.
    std::filesystem::path DatabaseFolder() const { return target_.parent_path() / target_.stem(); }

    // Imports a cell file, a folder of cells or an exchange set. S_OK, or see above.
    // Each cell is read by the reader program (S57ReaderProcess.h), so that a reader
    // crash or hang on one cell is an error of that cell; the others still import.
    // The files an exchange set's catalogue lists with a checksum are checked first.
    HRESULT Import(const std::filesystem::path& source);
    // Ends a running import after the dataset being read (nothing of it is stored).
    void Cancel() { cancel_ = true; }

    // Dataset removal: open the catalogue of a database (a database name or a .db file),
    // take datasets out (by file name "CELL.000" or cell name; flags kept for callers),
    // store the catalogue (the removals happen here, in one transaction each), close.
    HRESULT OpenCatalogue(const std::string& databaseOrFile);
    HRESULT RemoveDataset(const std::string& datasetFile, int flags);
    HRESULT StoreCatalogue();
    HRESULT CloseDatabase(const std::string& name);

private:
    // Reads one cell for the import (on a worker thread: reads only what does not change
    // during the import); with encodeRows its object rows are encoded here as well.
    PreparedCell PrepareCell(const std::filesystem::path& file, S57ReaderSession* reader,
                             const std::function<bool()>& stop, bool encodeRows) const;
    std::int32_t ImportCell(ChartStore& store, const std::filesystem::path& file, bool& stop, CellReadAhead& ahead,
                            std::size_t index);
    // Checks a cell's files against the exchange-set catalogue: false with the reason
    // when the base cell fails; an update that fails limits `options` and is returned
    // in failedFile/failure.
    bool CheckCatalogue(const std::filesystem::path& file, CellReadOptions& options, std::string& failedFile,
                        std::string& failure) const;
    std::filesystem::path DatasetLogPath(const std::string& cell) const;
    // Faults of the exchange set itself: listed names outside the set and listed files
    // that are not there (numbered updates aside: their cell's sequence check tells them).
    // False when the operator stopped the import.
    bool CheckListedFiles(ImportEvents& ev);
    void KeepCellFiles(const std::filesystem::path& base, const std::string& cell, int heldUpdate);
    // A new database holds its first dataset: the store is closed, given its name and
    // opened again under it. False when the name cannot be given.
    bool PublishNewDatabase(ChartStore& store, std::string* error);

    ImportEvents* events_ = nullptr;
    ImportEvents noEvents_;
    std::filesystem::path target_;
    std::string targetName_;
    // While a new database holds no dataset: its working file (see ImportingPath).
    std::filesystem::path working_;
    bool bulkWriting_ = false;
    std::string importDate_, identification_;
    std::atomic<bool> cancel_{false};
    bool keepUpdatesBeforeFailure_ = false;
    bool keepCellFiles_ = true;
    std::chrono::milliseconds readerTimeLimit_;
    std::unique_ptr<ExchangeCatalogue> exchange_;  // of the running import, when it has one
    std::unique_ptr<ChartStore> catalogue_;
    std::vector<std::string> pendingRemovals_;
};

}  // namespace chartengine
