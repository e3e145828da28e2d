#include "platform/chartengine/S57Import.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/S57CellFiles.h"
#include "platform/chartengine/S57Dictionary.h"
#include "platform/chartengine/S57ImportCatalogue.h"
#include "platform/chartengine/S57ReaderProcess.h"
#include "platform/win/TextCodec.h"
#include "platform/win/Trace.h"

namespace chartengine {

namespace fs = std::filesystem;

namespace {

std::string Hex8(std::uint32_t v) {
    char text[12];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

std::string UpdateFileName(const fs::path& base, int number) {
    char ext[16];
    std::snprintf(ext, sizeof ext, ".%03d", number);
    return base.stem().string() + ext;
}

// Reads a cell in the reader program. When the reader dies and the operator asked for
// the updates before a failed one, finds the most updates it reads, taking a reader that
// dies with n updates to die with more too.
CellRead ReadInReader(S57ReaderSession& reader, const fs::path& file, const CellReadOptions& options,
                      std::chrono::milliseconds timeLimit, const std::function<bool()>& cancelled) {
    auto readUpTo = [&](int lastUpdate) {
        CellReadOptions limited = options;
        limited.lastUpdate = lastUpdate;
        return reader.Read(file, limited, timeLimit, cancelled);
    };
    CellRead read = readUpTo(options.lastUpdate);
    const auto updates = FindUpdateFiles(file);
    const int highest = updates.empty() ? 0 : std::min(updates.back().first, options.lastUpdate);
    if (!read.readerFailed || read.cancelled || !options.keepUpdatesBeforeFailure || highest <= 0) return read;
    const std::string died = read.errors.empty() ? std::string() : read.errors.front();
    int good = -1, lo = 0, hi = highest - 1;
    CellRead best;
    while (lo <= hi && !cancelled()) {
        const int mid = (lo + hi + 1) / 2;
        CellRead attempt = readUpTo(mid);
        if (attempt.cancelled) break;
        if (!attempt.readerFailed) {
            best = std::move(attempt);
            good = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    if (good < 0 || !best.ok || !best.errors.empty()) return read;
    if (best.failedUpdateFile.empty()) {
        best.failedUpdateFile = UpdateFileName(file, good + 1);
        best.updateFailure = died;
    }
    return best;
}

}  // namespace

// One cell as a worker hands it to the import thread: read, and its object rows
// encoded for the store, so that the import thread only inserts them.
struct PreparedCell {
    CellRead read;
    std::optional<EncodedObjects> rows;
};

namespace {
char DictionaryValueType(std::uint16_t code) { return S57Dictionary::Instance().ValueType(code); }
}  // namespace

// Reads the cells of one import ahead of the import thread, on worker threads that each
// keep one reader process (taken from, and given back to, the readers kept between
// imports): the import thread stores cell after cell in their order
// while the next ones are being read. Each worker reads at most one cell beyond the one
// being stored, and one more is kept ready: a decoded cell takes tens of megabytes, and
// storing, not reading, sets the pace of a large set.
class CellReadAhead {
public:
    using Prepare =
        std::function<PreparedCell(std::size_t index, S57ReaderSession* reader, const std::function<bool()>& stop)>;

    CellReadAhead(std::size_t count, std::size_t workers, const std::optional<fs::path>& program, Prepare prepare,
                  const std::atomic<bool>& cancel)
        : prepare_(std::move(prepare)),
          cancel_(cancel),
          program_(program),
          done_(count),
          dropped_(count, 0),
          window_(workers + 1) {
        for (std::size_t w = 0; w < workers; ++w) {
            try {
                threads_.emplace_back([this] {
                    try {
                        std::unique_ptr<S57ReaderSession> reader;
                        if (program_) reader = TakeReaderSession(*program_);
                        Work(reader.get());
                        KeepReaderSession(std::move(reader));
                    } catch (const std::exception& e) {
                        platform::Trace(std::string("<S57CatalogueManager::Import> Caught in a cell reader thread: ") +
                                        e.what());
                    }
                });
            } catch (const std::system_error& e) {
                // No more threads to be had: the ones started do the reading (or Take does).
                platform::Trace(std::string("<S57CatalogueManager::Import> No reader thread: ") + e.what());
                break;
            }
        }
    }
    ~CellReadAhead() {
        stopping_ = true;
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
        KeepReaderSession(std::move(ownReader_));
    }
    CellReadAhead(const CellReadAhead&) = delete;
    CellReadAhead& operator=(const CellReadAhead&) = delete;

    // The read of cell `index`, waiting for it; cells are taken in order.
    PreparedCell Take(std::size_t index) {
        if (threads_.empty()) {
            // No worker could be started: read here, one cell after another.
            if (!ownReader_ && program_) ownReader_ = TakeReaderSession(*program_);
            return prepare_(index, ownReader_.get(), [this] { return cancel_.load(); });
        }
        std::unique_lock lock(mutex_);
        taken_ = index + 1;
        wake_.notify_all();
        ready_.wait(lock, [&] { return done_[index].has_value(); });
        PreparedCell cell = std::move(*done_[index]);
        done_[index].reset();
        return cell;
    }
    // Cell `index` is not needed: not read when it has not begun, let go when it has.
    void Drop(std::size_t index) {
        std::lock_guard lock(mutex_);
        taken_ = index + 1;
        dropped_[index] = 1;
        done_[index].reset();
        wake_.notify_all();
    }

private:
    void Work(S57ReaderSession* reader) {
        const std::function<bool()> stop = [this] { return cancel_.load() || stopping_.load(); };
        for (;;) {
            std::size_t index = 0;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stop_ || (next_ < done_.size() && next_ < taken_ + window_); });
                if (stop_ || next_ >= done_.size()) return;
                index = next_++;
                if (dropped_[index]) continue;
            }
            PreparedCell cell;
            try {
                cell = prepare_(index, reader, stop);
            } catch (const std::exception& e) {
                platform::Trace(std::string("<S57CatalogueManager::Import> Caught in a cell reader: ") + e.what());
                cell = PreparedCell{};
                cell.read.errors.push_back("the cell could not be read (" + std::string(e.what()) + ")");
            }
            {
                std::lock_guard lock(mutex_);
                if (!dropped_[index]) done_[index] = std::move(cell);
            }
            ready_.notify_all();
            wake_.notify_all();
        }
    }

    Prepare prepare_;
    const std::atomic<bool>& cancel_;
    const std::optional<fs::path> program_;
    std::unique_ptr<S57ReaderSession> ownReader_;  // Take's own, when no worker runs
    std::atomic<bool> stopping_{false};            // the import ended: running reads stop
    std::mutex mutex_;
    std::condition_variable wake_, ready_;
    std::vector<std::optional<PreparedCell>> done_;
    std::vector<char> dropped_;
    std::size_t window_;
    std::size_t next_ = 0, taken_ = 0;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

std::optional<fs::path> FindCatalogue(const fs::path& folder) {
    std::error_code ec;
    for (const fs::path& dir : {folder, folder / "ENC_ROOT"})
        for (const char* name : {"CATALOG.030", "CATALOG.031"})
            if (fs::is_regular_file(dir / name, ec)) return dir;
    return std::nullopt;
}

std::vector<fs::path> FindBaseCells(const fs::path& source) {
    std::vector<fs::path> cells;
    std::error_code ec;
    if (fs::is_regular_file(source, ec)) {
        cells.push_back(source);
        return cells;
    }
    if (!fs::is_directory(source, ec)) return cells;
    const fs::path root = FindCatalogue(source).value_or(source);
    // Links are not followed: an exchange set never needs them and a loop would hang.
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        // A linked file may lie outside the exchange set: it is not read.
        if (it->is_symlink(ec)) continue;
        if (it->is_regular_file(ec) && platform::ToUpperAscii(it->path().extension().string()) == ".000")
            cells.push_back(it->path());
    }
    std::sort(cells.begin(), cells.end());
    return cells;
}

// ---------------------------------------------------------------- catalogue manager

S57CatalogueManager::S57CatalogueManager() : readerTimeLimit_(kReaderTimeLimit) {}
// Out of line: ExchangeCatalogue is complete here only.
S57CatalogueManager::~S57CatalogueManager() = default;

bool S57CatalogueManager::SetTargetDatabase(const std::string& name) {
    auto path = DatabasePath(name);
    if (!path) return false;
    target_ = *path;
    targetName_ = name;
    return true;
}

void S57CatalogueManager::SetTargetFile(const fs::path& file) {
    target_ = file;
    targetName_ = file.stem().string();
}

void S57CatalogueManager::SetOption(int, int) {}

fs::path S57CatalogueManager::DatasetLogPath(const std::string& cell) const {
    // The per-dataset logs live in a folder named after the database, beside its file.
    return DatabaseFolder() / cell;
}

namespace {

// Closes the store of a new database that holds no dataset and removes its working files.
void DropWorkingFile(ChartStore& store, std::filesystem::path& working) {
    if (working.empty()) return;
    store.Close();
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(working.string() + suffix, ec);
    working.clear();
}

bool IsNumberedUpdate(const std::string& listedKey) {
    const std::size_t dot = listedKey.rfind('.');
    if (dot == std::string::npos || listedKey.size() - dot != 4) return false;
    const std::string ext = listedKey.substr(dot + 1);
    return std::all_of(ext.begin(), ext.end(), [](char c) { return c >= '0' && c <= '9'; }) && ext != "000";
}

// Copies a file through a temporary name, so that a kept file is whole or absent.
bool CopyWhole(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    const fs::path part = to.string() + ".part";
    fs::copy_file(from, part, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(part, to, ec);
    if (ec) fs::remove(part, ec);
    return !ec;
}

}  // namespace

bool S57CatalogueManager::CheckListedFiles(ImportEvents& ev) {
    if (!exchange_) return true;
    // What the set holds, by upper-case relative name: the listed names are compared
    // without regard to case, as the catalogue's writers spell them.
    std::set<std::string> present;
    std::error_code ec;
    const fs::path root = exchange_->Folder();
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        if (it->is_symlink(ec) || !it->is_regular_file(ec)) continue;
        present.insert(platform::ToUpperAscii(fs::relative(it->path(), root, ec).generic_string()));
    }
    for (const auto& [key, entry] : exchange_->Entries()) {
        std::string problem;
        if (!IsSafeCatalogueName(entry.file))
            problem = entry.file + " lies outside the exchange set; it is not read";
        else if (!present.count(key) && !IsNumberedUpdate(key))
            problem = entry.file + " is listed in the catalogue but missing";
        if (problem.empty()) continue;
        int answer = kFileSkip;
        ev.OnFileEvent(kFileErrors, entry.file, problem + "\n", answer);
        if (answer == kFileStop) return false;
    }
    return true;
}

bool S57CatalogueManager::PublishNewDatabase(ChartStore& store, std::string* error) {
    const bool published = store.Publish(target_, error, targetName_);
    // Once the file has its name it is the database, also when it cannot be opened again.
    std::error_code ec;
    if (published || !fs::exists(working_, ec)) working_.clear();
    if (!published) return false;
    if (bulkWriting_) store.SetBulkWriting(true);
    return true;
}

void S57CatalogueManager::KeepCellFiles(const fs::path& base, const std::string& cell, int heldUpdate) {
    if (!keepCellFiles_ || !IsValidCellName(cell)) return;
    const fs::path folder = DatabaseFolder();
    const fs::path registered = folder / "Updates" / "Registered";
    std::error_code ec;
    fs::create_directories(registered, ec);
    // Updates kept from an earlier import of this cell (perhaps of another edition) go
    // first; only this cell's own names are touched.
    for (fs::directory_iterator it(registered, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = platform::ToUpperAscii(it->path().filename().string());
        if (name.size() == cell.size() + 4 && name.compare(0, cell.size(), cell) == 0 &&
            IsNumberedUpdate(name.substr(cell.size()))) {
            std::error_code re;
            fs::remove(it->path(), re);
        }
    }
    if (!CopyWhole(base, folder / (cell + ".000")))
        platform::Trace("<S57CatalogueManager::Import> cannot keep a copy of " + base.filename().string());
    for (const auto& [n, path] : FindUpdateFiles(base)) {
        if (n > heldUpdate) break;
        char ext[16];
        std::snprintf(ext, sizeof ext, ".%03d", n);
        if (!CopyWhole(path, registered / (cell + ext)))
            platform::Trace("<S57CatalogueManager::Import> cannot keep a copy of " + path.filename().string());
    }
}

HRESULT S57CatalogueManager::Import(const fs::path& source) {
    ImportEvents& ev = events_ ? *events_ : noEvents_;
    cancel_ = false;
    if (target_.empty()) {
        ev.OnMessage("No target database");
        return E_FAIL;
    }
    const std::vector<fs::path> cells = FindBaseCells(source);
    if (cells.empty()) {
        ev.OnMessage("No S-57 cells found in " + source.string());
        return E_INVALIDARG;
    }
    ChartStore store;
    std::string error;
    std::error_code ec;
    // A new database is built under a working name until its first dataset is in.
    working_ = fs::exists(target_, ec) ? fs::path() : ImportingPath(target_);
    bulkWriting_ = false;
    const bool opened = working_.empty() ? store.Open(target_, true, &error, targetName_)
                                         : store.OpenWorking(working_, &error, targetName_);
    if (!opened) {
        ev.OnMessage("Cannot open the chart database: " + error);
        DropWorkingFile(store, working_);
        return E_FAIL;
    }
    // The per-dataset logs go there from the first cell on, also while the database is new.
    fs::create_directories(DatabaseFolder(), ec);
    bool stop = false;
    exchange_.reset();
    if (fs::is_directory(source, ec))
        if (auto folder = FindCatalogue(source)) {
            auto catalogue = std::make_unique<ExchangeCatalogue>();
            std::string why;
            if (catalogue->Load(*folder, &why)) {
                exchange_ = std::move(catalogue);
                if (!CheckListedFiles(ev)) stop = true;
            } else {
                // Without it the files' checksums cannot be checked; their own record counts still are.
                int answer = kFileContinue;
                const std::string name = fs::exists(*folder / "CATALOG.031", ec) ? "CATALOG.031" : "CATALOG.030";
                ev.OnFileEvent(kFileWarnings, name, why + "; the files' checksums are not checked\n", answer);
                if (answer == kFileStop) {
                    DropWorkingFile(store, working_);
                    return E_INVALIDARG;
                }
            }
        }
    if (!stop) {
        // Each worker keeps a reader process for the whole set; one per core, as reading
        // is the slow part and the store takes cell after cell on this thread.
        const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
        const std::size_t workers = std::min({cells.size(), cores, kMaxReaders});
        // With several cells the store sets the pace, so the workers encode the rows
        // beside it; a single cell's rows are encoded as they are stored, without
        // holding them all in memory once more.
        const bool encodeRows = cells.size() > 1;
        CellReadAhead ahead(
            cells.size(), workers, S57ReaderProgram(),
            [this, &cells, encodeRows](std::size_t index, S57ReaderSession* reader,
                                       const std::function<bool()>& stopRead) {
                return PrepareCell(cells[index], reader, stopRead, encodeRows);
            },
            cancel_);
        bulkWriting_ = cells.size() > 1;
        if (bulkWriting_) store.SetBulkWriting(true);
        for (std::size_t i = 0; i < cells.size() && !stop; ++i) {
            if (cancel_) break;
            ev.OnProgress(static_cast<int>(i * 100 / cells.size()), cells[i].filename().string());
            ImportCell(store, cells[i], stop, ahead, i);
            if (stop) break;
        }
    }
    exchange_.reset();
    // No dataset made it in: the new database is not made at all.
    DropWorkingFile(store, working_);
    if (cancel_) {
        ev.OnMessage("Import cancelled");
        return kImportCancelled;
    }
    if (stop) return E_INVALIDARG;
    ev.OnProgress(100, {});
    return S_OK;
}

PreparedCell S57CatalogueManager::PrepareCell(const fs::path& file, S57ReaderSession* reader,
                                              const std::function<bool()>& stop, bool encodeRows) const {
    PreparedCell cell;
    CellReadOptions options;
    options.keepUpdatesBeforeFailure = keepUpdatesBeforeFailure_;
    std::string failedFile, failure;
    if (!CheckCatalogue(file, options, failedFile, failure)) {
        cell.read.errors.push_back(failure);
    } else if (reader) {
        // In the reader program: GDAL's reader crashes on some damaged files, which must
        // end that process, not this one.
        cell.read = ReadInReader(*reader, file, options, readerTimeLimit_, stop);
        // An update the catalogue refused ends the updates unless the reader stopped earlier.
        if (!failure.empty() && cell.read.failedUpdateFile.empty()) {
            cell.read.failedUpdateFile = failedFile;
            cell.read.updateFailure = failure;
        }
    } else {
        cell.read.errors.push_back("the S-57 reader program (s57reader) is not installed: " + file.filename().string() +
                                   " is not read");
    }
    if (encodeRows && cell.read.ok && cell.read.errors.empty() && !stop())
        cell.rows = ChartStore::EncodeObjects(cell.read.dataset, DictionaryValueType);
    return cell;
}

std::int32_t S57CatalogueManager::ImportCell(ChartStore& store, const fs::path& file, bool& stop, CellReadAhead& ahead,
                                             std::size_t index) {
    ImportEvents& ev = events_ ? *events_ : noEvents_;
    const std::string fileName = file.filename().string();
    int action = kFileContinue;
    ev.OnFileEvent(kFileStarting, fileName, {}, action);
    if (action == kFileSkip || action == kFileStop) {
        ahead.Drop(index);
        if (action == kFileStop) stop = true;
        return 0;
    }
    PreparedCell prepared = ahead.Take(index);
    CellRead& read = prepared.read;
    if (read.cancelled || cancel_) return 0;
    const std::string cell = read.ok ? read.dataset.header.cellName : platform::ToUpperAscii(file.stem().string());
    const std::string logPath = DatasetLogPath(cell).string();
    if (!read.updateFiles.empty()) {
        std::string list;
        for (const auto& u : read.updateFiles) list += (list.empty() ? "" : ", ") + u;
        ev.OnMessage(fileName + ": updates " + list);
    }
    auto join = [](const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& l : lines) text += l + "\n";
        return text;
    };
    if (!read.ok || !read.errors.empty()) {
        // An incomplete read is never stored: a chart with objects missing is worse than none.
        std::vector<std::string> lines = read.errors;
        if (lines.empty()) lines.push_back("the cell could not be read");
        int answer = kFileSkip;
        ev.OnFileEvent(kFileErrors, fileName, join(lines), answer);
        if (answer == kFileStop) stop = true;
        ev.OnDatasetImported(cell, logPath, static_cast<std::int32_t>(E_FAIL));
        return static_cast<std::int32_t>(E_FAIL);
    }
    if (!IsValidCellName(cell)) {
        int answer = kFileSkip;
        ev.OnFileEvent(kFileErrors, fileName, "invalid cell name '" + cell + "'\n", answer);
        if (answer == kFileStop) stop = true;
        ev.OnDatasetImported(cell, logPath, static_cast<std::int32_t>(E_FAIL));
        return static_cast<std::int32_t>(E_FAIL);
    }
    std::int32_t result = 0;
    if (!read.warnings.empty()) {
        int answer = kFileContinue;
        ev.OnFileEvent(kFileWarnings, fileName, join(read.warnings), answer);
        if (answer == kFileStop) {
            stop = true;
            return 0;
        }
        if (answer == kFileSkip) return 0;
        result = kDatasetWarnings;
    }
    if (!read.failedUpdateFile.empty()) {
        // The operator asked for the updates before a failed one: say which it holds.
        int answer = kFileContinue;
        ev.OnFileEvent(kFileErrors, read.failedUpdateFile, read.updateFailure + "\n", answer);
        if (answer == kFileStop) {
            stop = true;
            return 0;
        }
        if (answer == kFileSkip) return 0;
        // Stored without all its updates: never a plain success.
        result |= kDatasetPartial | kDatasetWarnings;
        const int held = read.dataset.header.update;
        // Name every update that is not applied: the failed one and each one after it.
        std::string notApplied = read.failedUpdateFile;
        for (const auto& [n, path] : FindUpdateFiles(file))
            if (n > held &&
                platform::ToUpperAscii(path.filename().string()) != platform::ToUpperAscii(read.failedUpdateFile))
                notApplied += ", " + path.filename().string();
        ev.OnMessage(cell + ": " +
                     (held > 0 ? "holds update " + std::to_string(held) + " only" : std::string("holds no update")) +
                     "; not applied: " + notApplied + " (" + read.updateFailure + ")");
    }
    // Only a newer edition or update replaces what is stored.
    if (auto stored = store.FindDataset(cell)) {
        const auto& h = read.dataset.header;
        if (std::pair(stored->header.edition, stored->header.update) >= std::pair(h.edition, h.update)) {
            ev.OnMessage(cell + ": edition " + std::to_string(stored->header.edition) + " update " +
                         std::to_string(stored->header.update) + " is already in the database");
            ev.OnDatasetImported(cell, logPath, kDatasetUnchanged | (result & kDatasetPartial));
            return kDatasetUnchanged | (result & kDatasetPartial);
        }
    }
    ev.OnChanging(cell);
    std::string error;
    if (!store.WriteDataset(
            read.dataset, [this] { return cancel_.load(); }, &error, DictionaryValueType,
            prepared.rows ? &*prepared.rows : nullptr)) {
        if (cancel_) return 0;
        int answer = kFileSkip;
        ev.OnFileEvent(kFileErrors, fileName, "cannot store the dataset: " + error + "\n", answer);
        if (answer == kFileStop) stop = true;
        ev.OnDatasetImported(cell, logPath, static_cast<std::int32_t>(E_FAIL));
        return static_cast<std::int32_t>(E_FAIL);
    }
    if (!working_.empty() && !PublishNewDatabase(store, &error)) {
        ev.OnMessage("Cannot name the chart database " + target_.filename().string() + ": " + error);
        stop = true;
        ev.OnDatasetImported(cell, logPath, static_cast<std::int32_t>(E_FAIL));
        return static_cast<std::int32_t>(E_FAIL);
    }
    KeepCellFiles(file, cell, read.dataset.header.update);
    ev.OnChanged(cell);
    ev.OnMessage(cell + ": " + std::to_string(read.dataset.objects.size()) + " objects, edition " +
                 std::to_string(read.dataset.header.edition) + " update " + std::to_string(read.dataset.header.update));
    ev.OnDatasetImported(cell, logPath, result);
    return result;
}

bool S57CatalogueManager::CheckCatalogue(const fs::path& file, CellReadOptions& options, std::string& failedFile,
                                         std::string& failure) const {
    if (!exchange_) return true;
    // A wrong checksum: the file was damaged or changed after the exchange set was made.
    auto crcProblem = [this](const fs::path& f) -> std::string {
        const CatalogueEntry* entry = exchange_->Find(f);
        if (!entry || !entry->crc) return {};
        const auto crc = FileCrc32(f);
        if (!crc) return f.filename().string() + " cannot be read";
        if (*crc == *entry->crc) return {};
        return f.filename().string() + " does not match its checksum in the catalogue (CRC " + Hex8(*crc) +
               ", listed " + Hex8(*entry->crc) + ")";
    };
    failure = crcProblem(file);
    if (!failure.empty()) return false;

    const auto present = FindUpdateFiles(file);
    int bad = 0;
    std::string why;
    for (int n : exchange_->ListedUpdates(file)) {
        const bool there = std::any_of(present.begin(), present.end(), [n](const auto& u) { return u.first == n; });
        if (!there && (bad == 0 || n < bad)) {
            bad = n;
            why = UpdateFileName(file, n) + " is listed in the catalogue but missing";
        }
    }
    for (const auto& [n, path] : present) {
        if (bad != 0 && n >= bad) break;
        std::string problem = crcProblem(path);
        if (!problem.empty()) {
            bad = n;
            why = std::move(problem);
            break;
        }
    }
    if (bad == 0) return true;
    if (!options.keepUpdatesBeforeFailure) {
        failure = why;
        return false;
    }
    options.lastUpdate = std::min(options.lastUpdate, bad - 1);
    failedFile = UpdateFileName(file, bad);
    failure = why;
    return true;
}

HRESULT S57CatalogueManager::OpenCatalogue(const std::string& databaseOrFile) {
    fs::path file;
    if (auto named = DatabasePath(databaseOrFile))
        file = *named;
    else if (fs::path(databaseOrFile).extension() == ".db")
        file = databaseOrFile;
    else
        return E_INVALIDARG;
    auto store = std::make_unique<ChartStore>();
    if (!store->Open(file, false)) return E_FAIL;
    catalogue_ = std::move(store);
    pendingRemovals_.clear();
    return S_OK;
}

HRESULT S57CatalogueManager::RemoveDataset(const std::string& datasetFile, int) {
    if (!catalogue_) return E_FAIL;
    const std::string cell = platform::ToUpperAscii(fs::path(datasetFile).stem().string());
    if (!IsValidCellName(cell) || !catalogue_->FindDataset(cell)) return E_INVALIDARG;
    pendingRemovals_.push_back(cell);
    return S_OK;
}

HRESULT S57CatalogueManager::StoreCatalogue() {
    if (!catalogue_) return E_FAIL;
    HRESULT hr = S_OK;
    for (const std::string& cell : pendingRemovals_)
        if (!catalogue_->RemoveDataset(cell)) hr = E_FAIL;
    pendingRemovals_.clear();
    return hr;
}

HRESULT S57CatalogueManager::CloseDatabase(const std::string&) {
    catalogue_.reset();
    pendingRemovals_.clear();
    return S_OK;
}

}  // namespace chartengine
