// Dataset removal: the question, the store transaction with the dataset's manual updates
// (whichever key their table uses), and only the dataset's own kept files deleted; the
// chart library's tree read again without it. The question and the messages come in the
// message window over the library's right-hand pages, or in a box of their own without it.
#include "chartmaint/S57Importer.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeView>
#include <fstream>

#include "chartmaint/ChartCatalogue.h"
#include "chartmaint/MUDialogs.h"
#include "chartmaint/MUFormMU.h"
#include "chartmaint/ManualUpdateManager.h"
#include "chartmaint/TFormCC.h"
#include "platform/chartengine/ChartStore.h"
#include "tests/support/ModalScript.h"
#include "tests/support/TwoDatasetChart.h"
#include "tests/support/VisibleClick.h"
#include "tests/support/WidgetApplication.h"

using namespace chartmaint;
namespace fs = std::filesystem;
using testsupport::ClickVisible;
using testsupport::ModalScript;

namespace {

// One name serves three purposes: the database passed to the importer, the stem of the .db file,
// and the folder of kept files beside it. It must keep its "(S57 " form, since a name such as
// "World" is refused before any question.
constexpr const char* kDatabase = "(S57 TEST)";

class Host : public IChartLibraryHost {
public:
    explicit Host(fs::path charts) : charts_(std::move(charts)) {}
    bool Ready() const override { return true; }
    std::vector<std::string> DatabaseNames() override { return {kDatabase}; }
    // Opens the file anew on each call, so a catalogue asked for after a removal reads what the
    // file holds by then. A file that will not open gives null.
    chartengine::EngineObjectPtr Catalogue(const std::string& name) override {
        auto store = std::make_shared<chartengine::ChartStore>();
        if (!store->Open(DatabaseFile(name), false)) return nullptr;
        return std::make_shared<DatasetDirectoryObject>(std::make_shared<StoreDatasetDirectory>(store, name));
    }
    std::shared_ptr<CXChartCatalogue> Overlay() override { return nullptr; }
    void RedrawChart() override {}
    bool ShowDataset(const std::string&, const std::string&) override { return true; }
    fs::path ChartsFolder() const override { return charts_; }
    // SetUp builds the same path into db, so the importer, Stored and Exec all work on one file.
    fs::path DatabaseFile(const std::string& name) const override { return charts_ / (name + ".db"); }
    bool ImportAvailable() const override { return true; }
    // Keeps just the last value passed. A false after the call therefore means that the database
    // was not left offline, whether or not it was taken offline on the way.
    void SetDatabaseOffline(const std::string&, bool offline) override { offlineNow = offline; }

    bool offlineNow = false;

private:
    fs::path charts_;
};

constexpr const char* kQuestion =
    "WARNING: This will remove the dataset ZZ5DEMO1 and all associated updates! Do you want to do this?";

// Without the chart library the importer asks in a box of its own: its button is clicked
// where it is seen.
void Answer(ModalScript& script, QMessageBox::StandardButton button) {
    // The step runs later, when a modal box is up. A failed ASSERT in it returns from this lambda
    // alone: the box stays unclicked while the test itself goes on.
    script.Then([button](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr) << testsupport::WidgetName(w).toStdString();
        EXPECT_EQ(box->windowTitle(), QStringLiteral("S57 Importer"));
        EXPECT_TRUE(ClickVisible(box->button(button)));
    });
}

// Compared whole with script.messages, so the number and order of the messages are checked as well
// as their words.
QStringList Texts(std::initializer_list<const char*> texts) {
    QStringList list;
    for (const char* t : texts) list << QString::fromLatin1(t);
    return list;
}

// The parent folders come first because ofstream does not create them. The content does not
// matter, as the tests ask just whether a file exists.
void Touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

// Works in two ways. With count it prepares one statement and returns the first column of its
// first row; without it sqlite3_exec runs a whole script of statements separated by semicolons and
// the result is 0. A script passed with count would stop after its first statement.
int Exec(const fs::path& db, const std::string& sql, bool count = false) {
    sqlite3* handle = nullptr;
    EXPECT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
    int result = 0;
    if (count) {
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(handle, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(handle);
        if (sqlite3_step(s) == SQLITE_ROW) result = sqlite3_column_int(s, 0);
        // Must come before sqlite3_close, which returns SQLITE_BUSY and leaves the connection open
        // while a statement is not finalised.
        sqlite3_finalize(s);
    } else {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        // The message is allocated by SQLite and so must go back through sqlite3_free, which
        // accepts the null left by a successful call.
        sqlite3_free(error);
    }
    sqlite3_close(handle);
    return result;
}

class S57ImporterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testsupport::EnsureWidgetApplication());
        // The process id and the test name keep tests that run at the same time in folders of
        // their own. The folder is cleared first in case an earlier run with the same id left one
        // behind.
        dir = fs::temp_directory_path() / ("s57importer_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        charts = dir / "Charts";
        fs::create_directories(charts);
        db = charts / (std::string(kDatabase) + ".db");
        std::string error;
        ASSERT_TRUE(testsupport::BuildTwoDatasetChart(db, &error)) << error;
        const fs::path folder = charts / kDatabase;
        // The first four files belong to ZZ5DEMO1, one of them in lower case. The other four are
        // near misses that must stay: two of another dataset, a .TXT under the dataset's own name,
        // and ZZ5DEMO12, which merely begins with ZZ5DEMO1.
        for (const char* name :
             {"ZZ5DEMO1.000", "zz5demo1.lll", "Updates/Registered/ZZ5DEMO1.001", "Updates/Registered/ZZ5DEMO1.002",
              "ZZ5DEMO2.000", "Updates/Registered/ZZ5DEMO2.001", "Updates/Registered/ZZ5DEMO1.TXT", "ZZ5DEMO12.000"})
            Touch(folder / name);
    }
    // GoogleTest calls this even when an ASSERT in SetUp failed, so a half-built folder is removed
    // too.
    void TearDown() override { fs::remove_all(dir); }
    bool Kept(const char* name) const { return fs::exists(charts / kDatabase / name); }
    // Opens a store of its own, so the answer comes from the file and not from anything the
    // importer still holds. False also covers a store that did not open, which is why a check that
    // the other dataset is still there is a useful companion.
    bool Stored(const char* cell) const {
        chartengine::ChartStore store;
        return store.Open(db, false) && store.FindDataset(cell).has_value();
    }

    fs::path dir, charts, db;
};

}  // namespace

TEST_F(S57ImporterTest, NoChangesNothing) {
    Host host(charts);
    ModalScript script;
    Answer(script, QMessageBox::No);
    EXPECT_EQ(S57Importer(host).RemoveDataset(kDatabase, "ZZ5DEMO1"), RemovalResult::Declined);
    EXPECT_TRUE(script.Done());
    // One message in the list means that No ends the matter: no closing message follows the
    // question.
    EXPECT_EQ(script.messages, Texts({kQuestion}));
    EXPECT_FALSE(host.offlineNow);
    EXPECT_TRUE(Stored("ZZ5DEMO1"));
    EXPECT_TRUE(Kept("ZZ5DEMO1.000"));
    EXPECT_TRUE(Kept("Updates/Registered/ZZ5DEMO1.001"));
}

TEST_F(S57ImporterTest, YesRemovesTheDatasetItsManualUpdatesAndOnlyItsOwnFiles) {
    int reference = 0;
    // ZZ5DEMO1 gets reference x'01' and ZZ5DEMO2 gets x'02'. The other inserted values are the
    // same in both rows, so a removal that matched on object_guid, for instance, would take both.
    for (const char* cell : {"ZZ5DEMO1", "ZZ5DEMO2"})
        Exec(db,
             "INSERT INTO manual_updates(dataset_name, reference, object_guid, operation, class_code, primitive, "
             "update_date, created_at) VALUES ('" +
                 std::string(cell) + "', x'0" + std::to_string(++reference) + "', x'01', 1, 17, 1, 46000.0, 'now')");
    Host host(charts);
    ModalScript script;
    // The answers are queued in the order the boxes appear: first the question, then the closing
    // message.
    Answer(script, QMessageBox::Yes);
    Answer(script, QMessageBox::Ok);
    EXPECT_EQ(S57Importer(host).RemoveDataset(kDatabase, "ZZ5DEMO1"), RemovalResult::Removed);
    EXPECT_TRUE(script.Done());
    EXPECT_FALSE(host.offlineNow);
    EXPECT_EQ(script.messages, Texts({kQuestion, "The dataset ZZ5DEMO1 was successfully removed."}));
    EXPECT_FALSE(Stored("ZZ5DEMO1"));
    EXPECT_TRUE(Stored("ZZ5DEMO2"));
    EXPECT_EQ(Exec(db, "SELECT count(*) FROM manual_updates WHERE dataset_name='ZZ5DEMO1'", true), 0);
    // The row of the other dataset shows that the delete was narrowed to one dataset and did not
    // empty the table.
    EXPECT_EQ(Exec(db, "SELECT count(*) FROM manual_updates WHERE dataset_name='ZZ5DEMO2'", true), 1);
    for (const char* gone :
         {"ZZ5DEMO1.000", "zz5demo1.lll", "Updates/Registered/ZZ5DEMO1.001", "Updates/Registered/ZZ5DEMO1.002"})
        EXPECT_FALSE(Kept(gone)) << gone;
    for (const char* stays :
         {"ZZ5DEMO2.000", "Updates/Registered/ZZ5DEMO2.001", "Updates/Registered/ZZ5DEMO1.TXT", "ZZ5DEMO12.000"})
        EXPECT_TRUE(Kept(stays)) << stays;
}

// With the Manual Update window about, its manager rejects the removed dataset's updates
// too (by the dataset's reference, all of them), once the store has removed the dataset;
// a removal declined or failed leaves them.
TEST_F(S57ImporterTest, TheManualUpdateWindowRejectsTheRemovedDatasetsUpdates) {
    if (!testsupport::EnsureWidgetApplication()) GTEST_SKIP() << "no widget application";
    // Stands in for a database's manual updates and notes the calls without changing anything.
    // S_FALSE is a success code, so the manager is not told of a failure.
    struct Recorder : chartengine::ManualUpdate {
        std::vector<std::pair<chartengine::Guid, int>> rejected;
        HRESULT Reject(const chartengine::Guid& reference, int mode) override {
            rejected.emplace_back(reference, mode);
            return S_FALSE;
        }
    };
    auto recorder = std::make_shared<Recorder>();
    TFormMU window;
    ASSERT_NE(manupdate::g_ManualUpdateManager, nullptr);
    // The lookup ignores the database name, so a rejection is recorded whichever database it is
    // meant for. The captured shared pointer keeps the recorder alive as long as the lookup is.
    manupdate::g_ManualUpdateManager->SetStoreLookup([recorder](const std::string&) { return recorder; });
    Host host(charts);
    ModalScript script;
    // Five answers serve three removals in turn: No declines the first, Yes and OK go through the
    // failure for ZZ5NONE, and the last Yes and OK go with the real removal.
    Answer(script, QMessageBox::No);
    Answer(script, QMessageBox::Yes);
    Answer(script, QMessageBox::Ok);
    Answer(script, QMessageBox::Yes);
    Answer(script, QMessageBox::Ok);
    EXPECT_EQ(S57Importer(host).RemoveDataset(kDatabase, "ZZ5DEMO1"), RemovalResult::Declined);
    EXPECT_EQ(S57Importer(host).RemoveDataset(kDatabase, "ZZ5NONE"), RemovalResult::Failed);
    // Checked before the third removal, as a rejection made too early could not be told from the
    // right one afterwards.
    EXPECT_TRUE(recorder->rejected.empty());
    EXPECT_EQ(S57Importer(host).RemoveDataset(kDatabase, "ZZ5DEMO1"), RemovalResult::Removed);
    EXPECT_TRUE(script.Done());
    ASSERT_EQ(recorder->rejected.size(), 1u);
    EXPECT_EQ(recorder->rejected[0].first, manupdate::DatasetReference("ZZ5DEMO1"));
    EXPECT_EQ(recorder->rejected[0].second, 0) << "all updates of the dataset";
}

TEST_F(S57ImporterTest, ManualUpdatesKeyedByCellNameGoInTheSameTransaction) {
    // The new table has no reference column, so the dataset's rows can be found by dataset_name
    // alone. The three statements go through Exec in one call.
    Exec(db,
         "DROP TABLE manual_updates; CREATE TABLE manual_updates(id INTEGER PRIMARY KEY, dataset_name TEXT NOT "
         "NULL); INSERT INTO manual_updates(dataset_name) VALUES ('ZZ5DEMO1'), ('ZZ5DEMO2');");
    Host host(charts);
    ModalScript script;
    Answer(script, QMessageBox::Yes);
    Answer(script, QMessageBox::Ok);
    EXPECT_EQ(S57Importer(host).RemoveDataset(kDatabase, "ZZ5DEMO1"), RemovalResult::Removed);
    EXPECT_EQ(Exec(db, "SELECT count(*) FROM manual_updates WHERE dataset_name='ZZ5DEMO1'", true), 0);
    EXPECT_EQ(Exec(db, "SELECT count(*) FROM manual_updates WHERE dataset_name='ZZ5DEMO2'", true), 1);
}

TEST_F(S57ImporterTest, RefusalsAndFailures) {
    struct Case {
        const char* name;
        std::string database, code;
        RemovalResult result;
    } cases[] = {
        {"not an S-57 database", "World", "ZZ5DEMO1", RemovalResult::Refused},
        {"code with a path", kDatabase, "../ZZ5DEMO1", RemovalResult::Refused},
        {"code with a wildcard", kDatabase, "ZZ5DEMO*", RemovalResult::Refused},
        {"database name with ..", "(S57 ..)", "ZZ5DEMO1", RemovalResult::Refused},
        {"unknown dataset", kDatabase, "ZZ5DEMO9", RemovalResult::Failed},
    };
    for (const Case& c : cases) {
        // A fresh host and script for each case keep the offline flag and the messages of one case
        // out of the next.
        Host host(charts);
        ModalScript script;
        // Only a removal that may go ahead asks; only a failed one tells.
        if (c.result == RemovalResult::Failed) {
            Answer(script, QMessageBox::Yes);
            Answer(script, QMessageBox::Ok);
        }
        EXPECT_EQ(S57Importer(host).RemoveDataset(c.database, c.code), c.result) << c.name;
        EXPECT_TRUE(script.Done()) << c.name;
        // The question is message 0 and the failure notice message 1. QStringList::value returns
        // an empty string past the end, so a missing notice fails the comparison instead of
        // reading outside the list.
        if (c.result == RemovalResult::Failed)
            EXPECT_EQ(script.messages.value(1),
                      QStringLiteral("An error occurred while trying to remove the dataset."));
        else
            EXPECT_TRUE(script.messages.isEmpty()) << c.name;
        EXPECT_FALSE(host.offlineNow) << c.name;
    }
    // Checked after all the cases, because "../ZZ5DEMO1" and "ZZ5DEMO*" could both reach this
    // dataset's files if they were used as given.
    EXPECT_TRUE(Stored("ZZ5DEMO1"));
    EXPECT_TRUE(Kept("ZZ5DEMO1.000"));
}

TEST_F(S57ImporterTest, MissingKeptFilesAreNoError) {
    // Takes away the whole folder, Updates/Registered included. The database file lies beside the
    // folder, not in it, so the store is still there to remove from.
    fs::remove_all(charts / kDatabase);
    Host host(charts);
    ModalScript script;
    Answer(script, QMessageBox::Yes);
    Answer(script, QMessageBox::Ok);
    EXPECT_EQ(S57Importer(host).RemoveDataset(kDatabase, "ZZ5DEMO2"), RemovalResult::Removed);
    EXPECT_FALSE(Stored("ZZ5DEMO2"));
}

// The chart library asks in the message window laid over its right-hand pages, and
// tells the end there too; the buttons are clicked where the navigator sees them.
TEST_F(S57ImporterTest, ChartLibraryAsksOverItsPagesRemovesTheFocusedDatasetAndReloads) {
    Host host(charts);
    TFormCC form;
    TFormMUMessage message(&form);
    form.SetMessageWindow(&message);
    form.SetHost(&host);
    // Events have to be processed while waiting, since nothing else turns the event loop here.
    // Both flags are needed: not busy alone would also be true before a load has begun. The limit
    // of 30 seconds turns a hang into a failure.
    auto waitLoaded = [&] {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            if (!form.Model()->loadingBusy && form.Model()->loaded) return true;
        }
        return false;
    };
    form.show();
    ASSERT_TRUE(waitLoaded());
    auto* pages = form.findChild<QStackedWidget*>("PagesCCRight");
    auto* tree = form.findChild<QTreeView*>("VirtualTreeDatasets");
    const QModelIndex group = tree->model()->index(0, 0);
    ASSERT_EQ(tree->model()->rowCount(group), 2);
    // Remove works on the tree's current row, so the dataset has to be made current first; the
    // group row above it would not do. Row 0 is ZZ5DEMO1, the dataset named in kQuestion.
    tree->setCurrentIndex(tree->model()->index(0, 0, group));
    auto* remove = form.findChild<QPushButton*>("BtnCCRemoveDataset");
    ASSERT_TRUE(remove->isEnabled());
    // Each answer is clicked in the message window, which lies exactly over the pages.
    auto answer = [&](ModalScript& script, QPushButton* button) {
        // The step runs after this helper has returned, so button is captured by value: a
        // reference to the parameter would be dead by then.
        script.Then([&message, pages, button](QWidget* w) {
            ASSERT_EQ(w, &message) << testsupport::WidgetName(w).toStdString();
            // The message window's geometry is in screen coordinates, while the pages know their
            // place just within their parent, hence mapToGlobal.
            EXPECT_EQ(message.geometry(), QRect(pages->mapToGlobal(QPoint(0, 0)), pages->size()));
            EXPECT_TRUE(ClickVisible(button));
        });
    };

    // No: nothing changes.
    {
        ModalScript script;
        answer(script, message.BtnNo);
        // The answer is queued before this click, because the click leads straight into the modal
        // question.
        ASSERT_TRUE(ClickVisible(remove));
        EXPECT_TRUE(script.Done());
        EXPECT_EQ(script.messages, Texts({kQuestion}));
        EXPECT_FALSE(message.BtnYes->isVisible() || message.BtnOk1->isVisible());
    }
    EXPECT_TRUE(Stored("ZZ5DEMO1"));
    EXPECT_TRUE(Kept("ZZ5DEMO1.000"));

    // Yes, then OK on the end.
    {
        ModalScript script;
        answer(script, message.BtnYes);
        answer(script, message.BtnOk1);
        ASSERT_TRUE(ClickVisible(remove));
        EXPECT_TRUE(script.Done());
        EXPECT_EQ(script.messages, Texts({kQuestion, "The dataset ZZ5DEMO1 was successfully removed."}));
    }
    EXPECT_FALSE(Stored("ZZ5DEMO1"));
    ASSERT_TRUE(waitLoaded());
    // Fetched again after the reload, since the earlier group index does not outlive a change of
    // the model.
    const QModelIndex after = tree->model()->index(0, 0);
    ASSERT_EQ(tree->model()->rowCount(after), 1);
    EXPECT_EQ(tree->model()->index(0, 0, after).data().toString(), "ZZ5DEMO2    ZZ5DEMO2");
}
