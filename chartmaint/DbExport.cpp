/*
 * Builds a text report on the chart databases in a folder and writes it to disk while a small wait
 * window is shown. StartExport shows the window and runs ExportDatabaseStatus on a worker thread,
 * which composes the whole report in memory before writing it. The result returns through a queued
 * call to Finish on the GUI thread, which joins the worker, hides the window and reports.
 * threadLock_ guards the thread object, while running_ belongs to the GUI thread alone.
 */
#include "chartmaint/DbExport.h"

#include <sqlite3.h>

#include <QLabel>
#include <QMetaObject>
#include <QVBoxLayout>
#include <algorithm>
#include <ctime>
#include <map>
#include <sstream>

#include "platform/chartengine/ChartStore.h"
#include "platform/win/AtomicFile.h"
#include "platform/win/ProgramFolder.h"

namespace chartmaint {

namespace fs = std::filesystem;

namespace {

// Manual updates per dataset, by cell name; empty when the store has none.
std::map<std::string, int> ManualUpdateCounts(const fs::path& file,
                                              const std::vector<chartengine::DatasetInfo>& datasets) {
    std::map<std::string, int> counts;
    sqlite3* db = nullptr;
    // SQLite normally hands back a handle even when opening fails, so it is closed on this path
    // too; closing null does nothing.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return counts;
    }
    // A missing table yields no rows here, so both flags stay false, no query is chosen and the
    // map stays empty.
    bool byGuid = false, byName = false;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA table_info(manual_updates)", -1, &s, nullptr) == SQLITE_OK)
        while (sqlite3_step(s) == SQLITE_ROW) {
            const char* column = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
            const std::string c = column ? column : "";
            byGuid = byGuid || c == "dataset_guid";
            byName = byName || c == "dataset_name";
        }
    sqlite3_finalize(s);
    // The name column wins when both exist. The binding below must follow the same choice, because
    // names are bound as text and GUIDs as a blob.
    const char* sql = byName   ? "SELECT count(*) FROM manual_updates WHERE dataset_name=?1"
                      : byGuid ? "SELECT count(*) FROM manual_updates WHERE dataset_guid=?1"
                               : nullptr;
    if (sql && sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK) {
        for (const chartengine::DatasetInfo& d : datasets) {
            // A statement that has been stepped must be reset before it accepts a new binding.
            sqlite3_reset(s);
            if (byName)
                sqlite3_bind_text(s, 1, d.header.cellName.c_str(), -1, SQLITE_TRANSIENT);
            else
                sqlite3_bind_blob(s, 1, d.guid.data(), static_cast<int>(d.guid.size()), SQLITE_TRANSIENT);
            // count(*) gives a row even without matches, so such a dataset is stored with 0.
            if (sqlite3_step(s) == SQLITE_ROW) counts[d.header.cellName] = sqlite3_column_int(s, 0);
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return counts;
}

}  // namespace

std::string DatabaseStatusText(const fs::path& chartsFolder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(chartsFolder, ec))
        if (e.is_regular_file(ec) && e.path().extension() == ".db") files.push_back(e.path());
    // Directory order is unspecified; sorting keeps the sections in the same order from run to
    // run.
    std::sort(files.begin(), files.end());
    std::ostringstream out;
    char stamp[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    out << "; DBstatus.dix, chart database status of " << stamp << "\n";
    for (const fs::path& file : files) {
        out << "[" << file.stem().string() << "]\n";
        chartengine::ChartStore store;
        std::string error;
        // A store that fails to open still gets its section, with an Error line, and the remaining
        // databases are reported.
        if (!store.Open(file, false, &error)) {
            out << "Error=" << (error.empty() ? "cannot be read" : error) << "\n";
            continue;
        }
        // The list is held locally, so the store can be closed before ManualUpdateCounts opens the
        // same file on its own connection.
        const std::vector<chartengine::DatasetInfo> datasets = store.Datasets();
        store.Close();
        const std::map<std::string, int> updates = ManualUpdateCounts(file, datasets);
        out << "Datasets=" << datasets.size() << "\n";
        for (const chartengine::DatasetInfo& d : datasets) {
            const chartengine::DatasetHeader& h = d.header;
            auto it = updates.find(h.cellName);
            out << h.cellName << "=" << h.edition << "," << h.update << "," << h.updateDate << "," << h.issueDate << ","
                << h.compilationScale << "," << h.producingAgency << "," << (it == updates.end() ? 0 : it->second)
                << "\n";
        }
    }
    return out.str();
}

// E_FAIL means only that the report was not written; unreadable databases appear inside the text
// and still give S_OK.
HRESULT ExportDatabaseStatus(const fs::path& chartsFolder, const fs::path& file) {
    return platform::WriteFileAtomically(file, DatabaseStatusText(chartsFolder)) ? S_OK : E_FAIL;
}

fs::path DatabaseStatusFile() { return platform::ProgramFolder() / "Data" / "DBstatus.dix"; }

}  // namespace chartmaint

TdlgDBexport::TdlgDBexport(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("TdlgDBexport"));
    setWindowTitle(QStringLiteral("Ruruza"));
    setFixedSize(254, 57);
    auto* layout = new QVBoxLayout(this);
    auto* first = new QLabel(QStringLiteral("Export of Database Status in Progress"), this);
    first->setObjectName(QStringLiteral("Label1"));
    auto* second = new QLabel(QStringLiteral("Please Wait..."), this);
    second->setObjectName(QStringLiteral("Label2"));
    for (QLabel* label : {first, second}) {
        label->setTextFormat(Qt::PlainText);
        layout->addWidget(label);
    }
}

// The worker uses this object, and destroying a joinable std::thread ends the program, so
// destruction waits for the export.
TdlgDBexport::~TdlgDBexport() { Join(); }

void TdlgDBexport::Join() {
    std::lock_guard lock(threadLock_);
    if (thread_.joinable()) thread_.join();
}

// An empty path selects the default; both are read when an export starts, so a change affects the
// next one.
void TdlgDBexport::SetPaths(std::filesystem::path chartsFolder, std::filesystem::path file) {
    charts_ = std::move(chartsFolder);
    file_ = std::move(file);
}

void TdlgDBexport::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // With a parent at top 0 and 768 high, bottom() is 767, so this 57-high window goes to y =
    // 710.
    if (QWidget* main = parentWidget()) move(main->geometry().left(), main->geometry().bottom() - height());
}

void TdlgDBexport::StartExport() {
    // Two quick requests start one export: the flag is set and read on the GUI thread.
    if (running_ || isVisible()) return;
    running_ = true;
    show();
    std::lock_guard lock(threadLock_);
    // Assigning over a joinable thread would terminate the program.
    if (thread_.joinable()) thread_.join();
    // Paths are settled here and copied into the worker, so it never reads the members SetPaths
    // changes.
    const std::filesystem::path charts = charts_.empty() ? chartengine::ChartsFolder() : charts_;
    const std::filesystem::path file = file_.empty() ? chartmaint::DatabaseStatusFile() : file_;
    thread_ = std::thread([this, charts, file] {
        // Finish must not run on this thread, since its Join would then wait for itself.
        const HRESULT result = chartmaint::ExportDatabaseStatus(charts, file);
        // The window is hidden and the failure told on the GUI thread.
        QMetaObject::invokeMethod(
            this, [this, result] { Finish(result); }, Qt::QueuedConnection);
    });
}

void TdlgDBexport::Finish(HRESULT result) {
    Join();
    // Hiding and clearing the flag come before the callback and signal, so either may start
    // another export.
    hide();
    running_ = false;
    if (FAILED(result) && failure_) {
        char text[80];
        std::snprintf(text, sizeof text, "Database Status Export failed! (HR=0x%x)", static_cast<unsigned>(result));
        failure_(text, "Ruruza");
    }
    emit ExportFinished(result);
}
