// The supplementary data window over a real chart manager: which ticked databases it
// lists, the data sets of the chosen one, switching a set with its record in
// Supplementary.ini, S-52 mode, closing, and the database name of a chart list entry.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QApplication>
#include <QComboBox>
#include <QListWidget>

#include "chartdata/MapManager.h"
#include "chartdata/windows/ChartWindowHost.h"
#include "chartdata/windows/TSupplementaryDlg.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/DemoChart.h"
#include "platform/win/IniFile.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"
#include "tests/support/TempProgramFolder.h"

namespace {

// Creates the process's one QApplication on first use; later calls find the instance and do
// nothing. Qt cannot construct a widget before it exists, so SetUp calls this ahead of everything
// else.
void EnsureWidgetApplication() {
    if (QApplication::instance() == nullptr) {
        // The arguments are static because QApplication keeps a reference to argc and the argv
        // pointers for its whole life, which goes on after this function returns.
        static int argc = 1;
        static char name[] = "chartdata_windows_tests";
        static char* argv[] = {name, nullptr};
        // Never destroyed: tearing Qt's GUI down among the exit handlers crashes.
        new QApplication(argc, argv);
    }
}

// The main window as the window sees it: a chart list, a manager, a place and a button.
struct FakeHost : IChartWindowHost {
    // A null manager stands for a program without charts; one case in the empty-list test sets it
    // so.
    MapManager* manager = nullptr;
    std::vector<std::string> ticked;
    // Button names in the order they were released, so a test can check both that a release
    // happened and which button it was for.
    std::vector<std::string> released;
    // Starts at -1, a value no test expects, so finding 2 later proves that the window made the
    // call.
    int delay = -1;

    MapManager* Manager() const override { return manager; }
    // Together with the panel width of 700 this fixes the expected place of the window: its right
    // edge at 700 and its bottom at 800.
    QRect MainWindowRect() const override { return {0, 0, 1000, 800}; }
    int ChartPanelWidth() const override { return 700; }
    void ReleaseButton(const char* name) override { released.emplace_back(name); }
    std::vector<std::string> TickedChartSets() const override { return ticked; }
    void SetDisplaySettingsDelay(int seconds) override { delay = seconds; }
};

// Each test gets three databases: Demo without supplementary sets, Extra with sets 7 and 12, and
// Professional+ with sets 183 and 185. The manager is real and only the host is a fake, so a
// switch made in the window can be checked down to the database.
class TSupplementaryDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureWidgetApplication();
        platform::SetTraceToStderr(false);
        std::string error;
        // Demo.db has to be built first, because Install makes the other databases by copying it.
        ASSERT_TRUE(chartengine::BuildDemoChart(chartengine::ChartsFolder() / "Demo.db", &error)) << error;
        Install("Extra", {{7, "Routing data", false}, {12, "Ports", true}});
        Install("Professional+", {{183, "Tide information", true}, {185, "Presentation", true}});
        // The databases are complete before the manager opens them, so the tests start from the
        // sets exactly as installed.
        ASSERT_TRUE(manager_.Init("Demo"));
        ASSERT_TRUE(manager_.AddBase("Extra"));
        ASSERT_TRUE(manager_.AddBase("Professional+"));
        auto host = std::make_unique<FakeHost>();
        // Ownership moves to SetChartWindowHost below, so this plain pointer is kept for the tests
        // to change the host's answers and read what it recorded. It must not be used after
        // TearDown replaces the host.
        host_ = host.get();
        host_->manager = &manager_;
        SetChartWindowHost(std::move(host));
        window_ = std::make_unique<TSupplementaryDlg>();
    }
    void TearDown() override {
        // The window goes first, while the host and manager it works with still exist. The host
        // goes next, since it points to the manager, and the store cache is purged once the
        // manager has let go of its databases.
        window_.reset();
        SetChartWindowHost(nullptr);
        manager_.UnInit();
        chartengine::ChartStore::PurgeCache();
        platform::SetTraceToStderr(true);
    }

    // A copy of the demo database with these supplementary data sets.
    static void Install(const std::string& name, const std::vector<chartengine::SupplementaryDataSet>& sets) {
        // The ASSERT macros used below return without a value, so this helper has to be void.
        const auto file = chartengine::ChartsFolder() / (name + ".db");
        std::filesystem::copy_file(chartengine::ChartsFolder() / "Demo.db", file);
        chartengine::ChartStore store;
        ASSERT_TRUE(store.Open(file, false));
        for (const auto& set : sets) ASSERT_TRUE(store.PutSupplementary(set));
    }

    std::vector<std::string> Databases() const {
        std::vector<std::string> texts;
        for (int i = 0; i < window_->cmbDatabase->count(); ++i)
            texts.push_back(window_->cmbDatabase->itemText(i).toStdString());
        return texts;
    }
    // Gives null when no item has exactly this text, so the tests assert the result before they
    // use it. They look the item up again after each switch instead of keeping a pointer, and so
    // do not depend on the list keeping its items.
    QListWidgetItem* Item(const std::string& text) const {
        const auto found = window_->cklSuppData->findItems(QString::fromStdString(text), Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.front();
    }
    static std::string Stored(const std::string& section, const std::string& key) {
        // The file is opened anew at each call, so the answer is what was saved. The default
        // "none" tells a missing record from a stored "0".
        return platform::IniFile(platform::ProgramFolder() / "Supplementary.ini").ReadString(section, key, "none");
    }

    // Declared first and so destroyed last: the folder outlives the manager and the window that
    // use files in it.
    testsupport::TempProgramFolder folder_{"zavivu-supplementary"};
    MapManager manager_;
    FakeHost* host_ = nullptr;
    std::unique_ptr<TSupplementaryDlg> window_;
};

// The cut is at the square bracket and blanks around the name are dropped: "Demo  [Disk 2]" gives
// "Demo", while "Sea Charts (2024) [x]" keeps its round brackets. Empty and blank entries give an
// empty name.
TEST(SupplementaryDatabaseName, IsTheTextBeforeTheBracketOrTheWholeText) {
    struct Case {
        const char* entry;
        const char* name;
    } cases[] = {{"Demo [2]", "Demo"},
                 {"Demo  [Disk 2]", "Demo"},
                 {"Professional+", "Professional+"},
                 {"  World  ", "World"},
                 {"Sea Charts (2024) [x]", "Sea Charts (2024)"},
                 {"", ""},
                 {"   ", ""}};
    for (const Case& c : cases) EXPECT_EQ(SupplementaryDatabaseName(c.entry), c.name) << '"' << c.entry << '"';
}

TEST_F(TSupplementaryDlgTest, ListsOnlyTickedDatabasesWithDataSets) {
    // Demo has no data sets; "Extra [2]" is the repeated-name form of Extra.
    host_->ticked = {"Demo", "Extra [2]", "Professional+"};
    // Showing the window is what fills the lists, so the ticked entries have to be set before it.
    window_->show();
    // The box keeps the entry's full text with "[2]", although the sets are looked up under
    // "Extra".
    EXPECT_EQ(Databases(), (std::vector<std::string>{"Extra [2]", "Professional+"}));
    EXPECT_EQ(window_->cmbDatabase->currentIndex(), 0);
    // At the bottom right of the chart panel, frame included.
    const QRect frame = window_->frameGeometry();
    // For example, a frame of 200 x 300 would have its top left at (500, 500).
    EXPECT_EQ(frame.topLeft(), QPoint(700 - frame.width(), 800 - frame.height()));

    // The first database's sets in the database's order, ticked as they are.
    ASSERT_EQ(window_->cklSuppData->count(), 2);
    EXPECT_EQ(window_->cklSuppData->item(0)->text(), "Routing data");
    EXPECT_EQ(window_->cklSuppData->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(window_->cklSuppData->item(1)->text(), "Ports");
    EXPECT_EQ(window_->cklSuppData->item(1)->checkState(), Qt::Checked);

    // A plain entry names its database: the tide information set of "Professional+".
    window_->cmbDatabase->setCurrentIndex(1);
    ASSERT_NE(Item("Tide information"), nullptr);
    EXPECT_EQ(Item("Tide information")->checkState(), Qt::Checked);
    // DataSets follows the choice in the box: 183 belongs to Professional+, while Extra would give
    // 7 here.
    EXPECT_EQ(window_->DataSets().front().number, 183u);
}

TEST_F(TSupplementaryDlgTest, NoDatabaseOrNoManagerGivesEmptyLists) {
    struct Case {
        const char* name;
        std::vector<std::string> ticked;
        bool manager;
    } cases[] = {{"only a database without sets", {"Demo"}, true},
                 {"a database not added", {"Missing [1]"}, true},
                 {"an empty entry after one with sets", {"Extra", " "}, true},
                 {"no chart manager", {"Extra"}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host_->ticked = c.ticked;
        host_->manager = c.manager ? &manager_ : nullptr;
        window_->show();
        // Only the third case passes both conditions: Extra is listed with its two sets, and the
        // blank entry after it adds no database and does not clear them. The last case also starts
        // with Extra but has no manager, so it expects nothing.
        const int expected = c.ticked.front() == "Extra" && c.manager ? 1 : 0;
        EXPECT_EQ(window_->cmbDatabase->count(), expected);
        EXPECT_EQ(window_->cklSuppData->count(), expected == 1 ? 2 : 0);
        // Qt ignores show() on a visible window, so without hiding it the next case would see the
        // lists of this one.
        window_->hide();
    }
}

TEST_F(TSupplementaryDlgTest, ClickSwitchesTheSetAndRecordsTheChoice) {
    host_->ticked = {"Extra"};
    window_->show();
    ASSERT_NE(Item("Ports"), nullptr);

    Item("Ports")->setCheckState(Qt::Unchecked);  // what a click on the box does
    EXPECT_EQ(Stored("Extra", "12"), "0");
    // Switching a set also asks the host for a display settings delay of 2 seconds.
    EXPECT_EQ(host_->delay, 2);
    EXPECT_EQ(Item("Ports")->checkState(), Qt::Unchecked);

    Item("Routing data")->setCheckState(Qt::Checked);
    EXPECT_EQ(Stored("Extra", "7"), "1");
    EXPECT_EQ(Item("Routing data")->checkState(), Qt::Checked);
    std::vector<TMapSupplementaryData> sets;
    // Asks the manager instead of the list, which proves that the sets themselves changed. Set 7
    // comes first and is now on, set 12 second and off: the reverse of what SetUp installed.
    manager_.GetSupplementaryData("Extra", &sets);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_TRUE(sets[0].on);
    EXPECT_FALSE(sets[1].on);
}

TEST_F(TSupplementaryDlgTest, SetTheDatabaseRefusesStaysUnticked) {
    {
        // The database ignores every attempt to switch set 7 on.
        sqlite3* db = nullptr;
        // A connection of the test's own adds the trigger to the file. RAISE(IGNORE) in a BEFORE
        // trigger skips the row without an error, so the update looks successful and only reading
        // the set back shows that it is still off.
        ASSERT_EQ(sqlite3_open((chartengine::ChartsFolder() / "Extra.db").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TRIGGER keep_off BEFORE UPDATE ON supplementary "
                               "WHEN NEW.number = 7 AND NEW.enabled = 1 BEGIN SELECT RAISE(IGNORE); END",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    host_->ticked = {"Extra"};
    window_->show();
    ASSERT_NE(Item("Routing data"), nullptr);
    Item("Routing data")->setCheckState(Qt::Checked);
    // The tick set one line above has been taken back, so the box shows the state of the database.
    EXPECT_EQ(Item("Routing data")->checkState(), Qt::Unchecked);
    EXPECT_FALSE(window_->DataSets()[0].on);
    EXPECT_EQ(Stored("Extra", "7"), "0");  // what the database did, not what was asked

    // Nor can a set be switched once its database is gone.
    ASSERT_TRUE(manager_.RemoveBase("Extra"));
    // Ports starts ticked, so it is cleared first to make the next line a real change. That
    // attempt to tick it must not last, because its database is no longer there.
    Item("Ports")->setCheckState(Qt::Unchecked);
    Item("Ports")->setCheckState(Qt::Checked);
    EXPECT_EQ(Item("Ports")->checkState(), Qt::Unchecked);
}

TEST_F(TSupplementaryDlgTest, S52ModeDisablesThePresentationSet) {
    struct Case {
        bool s52;
        bool presentationEnabled;
    } cases[] = {{true, false}, {false, true}};
    host_->ticked = {"Professional+"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s52 ? "S-52" : "INT 1");
        // The mode is set while the window is hidden and takes effect in the list filled at the
        // next show. The second case switches it back in the same window, which proves that the
        // set becomes available again.
        window_->SetS52Mode(c.s52);
        window_->show();
        ASSERT_NE(Item("Presentation"), nullptr);
        EXPECT_EQ(Item("Presentation")->flags().testFlag(Qt::ItemIsEnabled), c.presentationEnabled);
        // The other set of the same database stays available in both modes, so the mode acts on
        // the one set and not on the whole list.
        EXPECT_TRUE(Item("Tide information")->flags().testFlag(Qt::ItemIsEnabled));
        window_->hide();
    }
}

TEST_F(TSupplementaryDlgTest, ClosingReleasesTheButtonAndForgetsTheSets) {
    host_->ticked = {"Extra"};
    window_->show();
    ASSERT_EQ(window_->DataSets().size(), 2u);
    window_->close();
    // Comparing the whole list checks that closing releases the button exactly once.
    EXPECT_EQ(host_->released, std::vector<std::string>{"btnSupData"});
    EXPECT_TRUE(window_->DataSets().empty());
    EXPECT_EQ(window_->cklSuppData->count(), 0);

    // Escape hides the window the same way.
    host_->released.clear();
    window_->show();
    // QDialog calls reject() for the Escape key, and that hides the dialog without going through
    // close(), so this path needs its own check.
    window_->reject();
    EXPECT_FALSE(window_->isVisible());
    EXPECT_FALSE(host_->released.empty());
    EXPECT_TRUE(window_->DataSets().empty());
}

}  // namespace
