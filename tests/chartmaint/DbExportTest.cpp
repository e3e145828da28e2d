// The database status export: the file's content for real databases, one export for two
// quick requests, and the failure message when the file cannot be written.
#include "chartmaint/DbExport.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <QElapsedTimer>
#include <fstream>
#include <sstream>

#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/DemoChart.h"
#include "tests/support/BundledChartFolder.h"
#include "tests/support/WidgetApplication.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened yields an empty string, so a missing export shows up as a failed
// search in the caller.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test gets its own chart folder with a freshly built demo database, and an empty Data folder
// to export into.
class DbExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time out of each
        // other's folders.
        dir = fs::temp_directory_path() / ("dbexport_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed may have left a folder of the same name, and its old databases
        // would be listed too.
        fs::remove_all(dir);
        fs::create_directories(dir / "Charts");
        fs::create_directories(dir / "Data");
        std::string error;
        ASSERT_TRUE(chartengine::BuildDemoChart(dir / "Charts" / "Demo.db", &error)) << error;
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// Runs the event loop in slices of up to 50 ms until the dialog stops running. It gives up after
// 30 seconds with false, so a stuck export fails the test instead of hanging it.
bool WaitIdle(TdlgDBexport& dialog) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (!dialog.Running()) return true;
    }
    return false;
}

}  // namespace

TEST_F(DbExportTest, ListsEveryDatabaseWithItsDatasets) {
    std::string error;
    ASSERT_TRUE(testsupport::InstallBundledChart(dir, &error)) << error;
    // Two manual updates of the demo cell.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir / "Charts" / "Demo.db").c_str(), &db), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db,
                                     "INSERT INTO manual_updates(dataset_name, reference, object_guid, operation, "
                                     "class_code, primitive, update_date, created_at) "
                                     "VALUES (?1, ?2, x'01', 1, 17, 1, 46000.0, 'now')",
                                     -1, &s, nullptr),
                  SQLITE_OK);
        for (int i = 0; i < 2; ++i) {
            // SQLite refuses new bindings on a statement that has been stepped until it is reset.
            // In the first round the reset does nothing.
            sqlite3_reset(s);
            sqlite3_bind_text(s, 1, chartengine::kDemoCellName, -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(s, 2, i + 1);
            ASSERT_EQ(sqlite3_step(s), SQLITE_DONE);
        }
        // The statement goes first, because sqlite3_close refuses to close a connection with open
        // statements.
        sqlite3_finalize(s);
        sqlite3_close(db);
    }
    const std::string text = chartmaint::DatabaseStatusText(dir / "Charts");
    EXPECT_NE(text.find("[Demo]\nDatasets=1\nZZ5DEMO1="), std::string::npos) << text;
    // The demo line must end in 2, the number of manual updates inserted above, and the next
    // section must follow directly.
    EXPECT_NE(text.find(",2\n[US4MD81M]"), std::string::npos) << text;
    EXPECT_NE(text.find("[US4MD81M]\nDatasets=1\nUS4MD81M=31,3,"), std::string::npos) << text;
    // A file that is no database is told, the others still listed.
    std::ofstream(dir / "Charts" / "Broken.db") << "not a database";
    const std::string withBroken = chartmaint::DatabaseStatusText(dir / "Charts");
    EXPECT_NE(withBroken.find("[Broken]\nError="), std::string::npos) << withBroken;
    EXPECT_NE(withBroken.find("[US4MD81M]"), std::string::npos);
}

TEST_F(DbExportTest, TwoQuickRequestsExportOnce) {
    ASSERT_TRUE(testsupport::EnsureWidgetApplication());
    TdlgDBexport dialog;
    const fs::path file = dir / "Data" / "DBstatus.dix";
    dialog.SetPaths(dir / "Charts", file);
    int finished = 0;
    QObject::connect(&dialog, &TdlgDBexport::ExportFinished, [&] { ++finished; });
    dialog.StartExport();
    dialog.StartExport();
    ASSERT_TRUE(WaitIdle(dialog));
    // One more turn of the event loop delivers whatever is still queued, so a late second finish
    // would be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_NE(ReadAll(file).find("[Demo]"), std::string::npos);
}

TEST_F(DbExportTest, RefusedWriteShowsTheFailure) {
    ASSERT_TRUE(testsupport::EnsureWidgetApplication());
    TdlgDBexport dialog;
    // Neither Missing nor Folder exists, so the write can only fail as long as the export does not
    // create parent folders.
    dialog.SetPaths(dir / "Charts", dir / "Missing" / "Folder" / "DBstatus.dix");
    std::vector<std::pair<std::string, std::string>> told;
    // Set before the export starts, so that the failure lands in the list as a text and caption
    // pair.
    dialog.SetFailureHandler(
        [&](const std::string& text, const std::string& caption) { told.emplace_back(text, caption); });
    dialog.StartExport();
    ASSERT_TRUE(WaitIdle(dialog));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].first, "Database Status Export failed! (HR=0x80004005)");
    EXPECT_EQ(told[0].second, "Ruruza");
}
