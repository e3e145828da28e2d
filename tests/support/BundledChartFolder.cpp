#include "tests/support/BundledChartFolder.h"

#include <memory>
#include <mutex>
#include <optional>

#include "platform/chartengine/S57Import.h"

namespace testsupport {

namespace fs = std::filesystem;

namespace {

// Keeps what an import reports wrong.
class ImportProblems : public chartengine::ImportEvents {
public:
    void OnMessage(const std::string& text) override { messages += text + "\n"; }
    void OnFileEvent(int kind, const std::string& file, const std::string& text, int&) override {
        if (kind == chartengine::kFileErrors) errors += file + ": " + text;
    }
    void OnDatasetImported(const std::string& cell, const std::string&, std::int32_t result) override {
        if (result < 0) errors += cell + ": not imported\n";
    }
    std::string messages, errors;
};

// The database imported once for the process, or why it could not be.
struct ImportCache {
    std::mutex mutex;
    bool tried = false;
    std::unique_ptr<QTemporaryDir> dir;
    fs::path file;
    std::string error;
};

ImportCache& Cache() {
    static ImportCache cache;
    return cache;
}

std::string Import(const fs::path& file) {
    const fs::path cell = BundledChartCellFolder();
    std::error_code ec;
    if (!fs::is_regular_file(cell / "US4MD81M.000", ec)) return "the bundled cell is missing: " + cell.string();
    chartengine::S57CatalogueManager importer;
    ImportProblems problems;
    importer.SetEvents(&problems);
    importer.SetTargetFile(file);
    const HRESULT hr = importer.Import(cell);
    if (FAILED(hr) || !problems.errors.empty())
        return "importing " + cell.string() + " failed:\n" + problems.errors + problems.messages;
    {
        chartengine::ChartStore store;
        std::string error;
        if (!store.Open(file, false, &error)) return "the imported database cannot be opened: " + error;
        if (!store.FindDataset(kBundledChartName)) return "the imported database has no dataset US4MD81M";
    }
    // With its last connection closed the store has written everything into its one file,
    // which is what the installs copy.
    if (fs::exists(file.string() + "-wal", ec)) return "the imported database kept a write-ahead log";
    return {};
}

// The cached database file, importing it on the first call.
std::optional<fs::path> CachedDatabase(std::string& error) {
    ImportCache& cache = Cache();
    std::lock_guard lock(cache.mutex);
    if (!cache.tried) {
        cache.tried = true;
        cache.dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/zavivu-bundled-chart-XXXXXX");
        if (!cache.dir->isValid()) {
            cache.error = "cannot make a temporary folder: " + cache.dir->errorString().toStdString();
        } else {
            const fs::path file = fs::path(cache.dir->path().toStdString()) / (std::string(kBundledChartName) + ".db");
            cache.error = Import(file);
            if (cache.error.empty()) cache.file = file;
        }
    }
    if (cache.file.empty()) {
        error = cache.error;
        return std::nullopt;
    }
    return cache.file;
}

}  // namespace

fs::path BundledChartCellFolder() { return fs::path(ZAVIVU_SOURCE_ASSETS) / "charts" / kBundledChartName; }

bool InstallBundledChart(const fs::path& programFolder, std::string* error) {
    std::string why;
    const std::optional<fs::path> cached = CachedDatabase(why);
    if (!cached) {
        if (error) *error = why;
        return false;
    }
    // The chart databases folder as ChartsFolder() names it, but of the given program
    // folder rather than the process's.
    const fs::path charts = programFolder / "Charts";
    const std::string target = (charts / (std::string(kBundledChartName) + ".db")).string();
    std::error_code ec;
    fs::create_directories(charts, ec);
    // A write-ahead log left beside an older copy would be replayed into the new one.
    fs::remove(target + "-wal", ec);
    fs::remove(target + "-shm", ec);
    // Copied under another name and renamed, so that nobody opens half a database.
    const fs::path partial = target + ".partial";
    fs::copy_file(*cached, partial, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(partial, target, ec);
    if (ec) {
        if (error) *error = "cannot install " + target + ": " + ec.message();
        fs::remove(partial, ec);
        return false;
    }
    return true;
}

}  // namespace testsupport
