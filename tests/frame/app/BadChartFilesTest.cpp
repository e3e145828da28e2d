// Files in Charts/ that are not chart databases the workstation can open: each is left
// out with a trace and one start-up notice in the alarm list naming them all (no box
// before the first picture), the workstation starts with the others, and the files stay
// as they were. Only when no database at all can be opened does start-up stop with its
// fatal message, after a box naming them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include <QListWidget>

#include <sqlite3.h>

#include "AppTestSupport.h"
#include "alarms/AlarmCode.h"
#include "alarms/AlarmManager.h"
#include "chartdata/MapManager.h"
#include "chartdisplay/ChartViewForDisplay.h"
#include "chartview/MapView.h"
#include "frame/app/AppPalette.h"
#include "frame/app/AppWindows.h"
#include "frame/app/ChartCoreAdapter.h"
#include "frame/core/SettingsRecord.h"
#include "languages/LanguageMessages.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/geodesy/Geodesy.h"
#include "tests/support/BundledChartFolder.h"

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> SideFiles(const fs::path& file) {
    std::vector<std::string> found;
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        if (fs::exists(file.string() + suffix)) found.push_back(file.filename().string() + suffix);
    return found;
}

// The message boxes whose text contains `part`.
std::vector<std::string> BoxesWith(const BoxRecorder& boxes, const std::string& part) {
    std::vector<std::string> found;
    for (const MessageBoxRequest& b : boxes.boxes)
        if (b.text.find(part) != std::string::npos) found.push_back(b.text);
    return found;
}

constexpr const char* kLeftOutBox = "cannot be opened and are left out";

// The start-up notices listed whose text contains `part`.
std::vector<std::string> NoticesWith(const std::string& part) {
    std::vector<std::string> found;
    if (TheAlarmManager == nullptr) return found;
    for (const TAlarm& a : TheAlarmManager->List())
        if (a.code == alarmcode::kStartUpNotice && a.text.find(part) != std::string::npos) found.push_back(a.text);
    return found;
}

// In the Chesapeake Bay channel east of Annapolis, well inside the bundled cell.
constexpr double kInCellLat = 38.9500;
constexpr double kInCellLon = -76.4000;

class BadChartFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        ResetAppGlobals();
        ResetDisplayGlobals();
        std::string error;
        ASSERT_TRUE(testsupport::InstallBundledChart(folder.Path(), &error)) << error;
        SetChartCoreFactory([] { return std::make_unique<ChartCoreAdapter>(); });
    }
    void TearDown() override {
        form.reset();
        // The desktop colours the start-up changed, as the program's exit gives them back.
        RestoreAppPalette();
        SetChartCoreFactory({});
        chartengine::ChartStore::PurgeCache();
        ResetAppGlobals();
    }

    fs::path Charts() const { return folder.Path() / "Charts"; }

    // Starts the main window with the chart set flags given by list place; true when
    // start-up completed.
    bool Start(std::initializer_list<int> ticked) {
        SettingsRecord = SettingsRecordData{};
        SettingsRecord.mmsi = 211000000;
        for (int k : ticked) SettingsRecord.chartset[k] = 1;
        EXPECT_TRUE(WriteSettingsRecord(folder.Path() / "dta4.res"));
        return OpenAndStartMainWindow(form);
    }

    TempProgramFolder folder;
    TraceCapture traces;
    BoxRecorder boxes;
    std::unique_ptr<TForm1> form;
};

TEST_F(BadChartFilesTest, TheWorkstationStartsWithTheGoodChartAndNamesTheBadFiles) {
    // All three sort before the bundled chart, which is fourth in the list: its flag is
    // chartset_4 whatever the others are.
    std::ofstream(Charts() / "Chartlist.db") << "US4MD81M Annapolis\nUS5MD1AM Severn River\n";
    std::ofstream(Charts() / "Empty.db");
    const fs::path foreign = Charts() / "Foreign.db";
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(foreign.c_str(), &db), SQLITE_OK);
        const int rc = sqlite3_exec(db,
                                    "CREATE TABLE waypoints(name, lat, lon); "
                                    "INSERT INTO waypoints VALUES('Thomas Point', 38.899, -76.436);",
                                    nullptr, nullptr, nullptr);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK);
    }
    const std::string textBytes = ReadBytes(Charts() / "Chartlist.db");
    const std::string foreignBytes = ReadBytes(foreign);

    ASSERT_TRUE(Start({3}));
    TForm1& f = *form;

    // Only the good chart is listed, ticked by its own flag.
    ASSERT_EQ(f.cklDataSet->count(), 1);
    EXPECT_EQ(f.cklDataSet->item(0)->text(), QStringLiteral("US4MD81M"));
    EXPECT_EQ(f.cklDataSet->item(0)->checkState(), Qt::Checked);
    EXPECT_FALSE(boxes.Saw("Check chartset selection!")) << "the bad files moved the chart set flags";
    ASSERT_NE(g_MapManager, nullptr);
    EXPECT_EQ(g_MapManager->GetDatabaseList(), "US4MD81M;");

    // One notice in the alarm list names the three bad files, no box; each has its trace.
    EXPECT_TRUE(BoxesWith(boxes, kLeftOutBox).empty()) << "a box before the first picture";
    const std::vector<std::string> named = NoticesWith(kLeftOutBox);
    ASSERT_EQ(named.size(), 1u);
    for (const char* bad : {"Chartlist", "Empty", "Foreign"}) {
        EXPECT_NE(named.front().find(bad), std::string::npos) << bad;
        EXPECT_GE(traces.IndexOf(std::string("Chart database ") + bad + " left out"), 0) << bad;
    }
    EXPECT_EQ(named.front().find("US4MD81M"), std::string::npos);

    // The main view shows the chart where the ship sails. The test moves the view
    // itself: the window's own ticks must not move it back meanwhile.
    for (int n = 1; n <= 5; ++n) f.MessageTimer(n)->stop();
    for (int n = 1; n <= 2; ++n) f.ThreadTimer(n)->stop();
    auto* core = dynamic_cast<ChartCoreAdapter*>(f.Chart());
    ASSERT_NE(core, nullptr);
    const geodesy::UnitPoint inCell = geodesy::ToUnits({kInCellLat, kInCellLon});
    IChartViewForDisplay* display = f.Chart()->DisplayView(ChartViewId::Main);
    ASSERT_NE(display, nullptr);
    display->BeginUpdate();
    f.Chart()->CentreOn(ChartViewId::Main, inCell.lon, inCell.lat);
    display->SetScale(20000, 0);
    display->EndUpdate(false);
    const chartengine::Guid cell = chartengine::DatasetGuid("US4MD81M");
    EXPECT_TRUE(WaitFor([&] {
        chartengine::ChartDatabasePtr database;
        chartengine::Guid drawn{};
        return core->View(ChartViewId::Main)->GetDatasetAt(inCell, &database, &drawn) == S_OK && drawn == cell;
    })) << "the bundled chart is drawn";
    form.reset();
    // Left exactly as they were, also after the exit.
    EXPECT_TRUE(ReadBytes(foreign) == foreignBytes) << "the foreign file changed";
    EXPECT_EQ(ReadBytes(Charts() / "Chartlist.db"), textBytes);
    EXPECT_EQ(fs::file_size(Charts() / "Empty.db"), 0u);
    for (const char* name : {"Chartlist.db", "Empty.db", "Foreign.db"})
        EXPECT_EQ(SideFiles(Charts() / name), std::vector<std::string>{}) << name;
}

TEST_F(BadChartFilesTest, NoDatabaseThatOpensStopsStartUpAfterNamingThem) {
    fs::remove(Charts() / (std::string(testsupport::kBundledChartName) + ".db"));
    std::ofstream(Charts() / "Notes.db") << "no charts here\n";
    std::ofstream(Charts() / "Empty.db");

    EXPECT_FALSE(Start({0}));
    EXPECT_TRUE(FatalErrorShown);
    EXPECT_TRUE(boxes.Saw(languages::LanguageMessageText("Kovire", 104)));
    const std::vector<std::string> named = BoxesWith(boxes, kLeftOutBox);
    ASSERT_EQ(named.size(), 1u);
    EXPECT_NE(named.front().find("Notes"), std::string::npos);
    EXPECT_NE(named.front().find("Empty"), std::string::npos);
    EXPECT_EQ(ReadBytes(Charts() / "Notes.db"), "no charts here\n");
    EXPECT_EQ(fs::file_size(Charts() / "Empty.db"), 0u);
}

// A scripted chart core that cannot open, start with or add the databases it is told.
class RefusingChartCore : public FakeChartCore {
public:
    struct Refusals {
        std::set<std::string> unopenable, initFails, addFails;
    };
    RefusingChartCore(Script& script, const Refusals& refusals) : FakeChartCore(script), refusals_(refusals) {}
    bool CanOpenDatabase(const std::string& name, std::string& why) override {
        if (refusals_.unopenable.count(name) == 0) return true;
        why = "damaged";
        return false;
    }
    HRESULT Init(const std::string& name) override {
        FakeChartCore::Init(name);
        return refusals_.initFails.count(name) ? E_FAIL : S_OK;
    }
    HRESULT AddBase(const std::string& name) override {
        FakeChartCore::AddBase(name);
        return refusals_.addFails.count(name) ? E_FAIL : S_OK;
    }

private:
    const Refusals& refusals_;
};

TEST(BadChartDatabasesTest, ADatabaseLeftOutKeepsItsPlaceAndTheOthersStart) {
    struct Case {
        const char* name;
        std::vector<std::string> databases;
        RefusingChartCore::Refusals refusals;
        std::vector<int> ticked;          // chart set flags by list place
        std::vector<std::string> calls;   // the chart core's calls, in order
        std::vector<std::string> listed;  // ticked ones marked with '+'
        std::vector<std::string> named;   // the databases the notice names
        bool noneSelected;                // the alarm list says none was selected
    };
    const Case cases[] = {
        {"a bad one between keeps the place of the next",
         {"Alpha", "Bad", "Charlie"},
         {{"Bad"}, {}, {}},
         {0, 2},
         {"Init Alpha", "AddBase Charlie"},
         {"+Alpha", "+Charlie"},
         {"Bad"},
         false},
        {"a bad one first keeps the place of the next",
         {"Bad", "Bravo", "Charlie"},
         {{"Bad"}, {}, {}},
         {2},
         {"Init Charlie"},
         {"Bravo", "+Charlie"},
         {"Bad"},
         false},
        {"the chart manager cannot start with the first: the next ticked starts it",
         {"Alpha", "Bravo"},
         {{}, {"Alpha"}, {}},
         {0, 1},
         {"Init Alpha", "Init Bravo"},
         {"+Bravo"},
         {"Alpha"},
         false},
        {"one that cannot be added is left out",
         {"Alpha", "Bravo", "Charlie"},
         {{}, {}, {"Bravo"}},
         {0, 1, 2},
         {"Init Alpha", "AddBase Bravo", "AddBase Charlie"},
         {"+Alpha", "+Charlie"},
         {"Bravo"},
         false},
        {"none ticked: all are shown, and one that fails is left out",
         {"Alpha", "Bravo", "Charlie"},
         {{}, {"Alpha"}, {}},
         {},
         {"Init Alpha", "Init Bravo", "AddBase Charlie"},
         {"+Bravo", "+Charlie"},
         {"Alpha"},
         true},
        {"no bad database: no notice", {"Alpha", "Bravo"}, {}, {1}, {"Init Bravo"}, {"Alpha", "+Bravo"}, {}, false},
    };
    EnsureTestApplication();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetAppGlobals();
        ResetDisplayGlobals();
        TempProgramFolder folder;
        TraceCapture traces;
        BoxRecorder boxes;
        FakeChartCore::Script script;
        script.databases = c.databases;
        SetChartCoreFactory([&] { return std::make_unique<RefusingChartCore>(script, c.refusals); });
        SettingsRecord = SettingsRecordData{};
        SettingsRecord.mmsi = 211000000;
        for (int k : c.ticked) SettingsRecord.chartset[k] = 1;
        ASSERT_TRUE(WriteSettingsRecord(folder.Path() / "dta4.res"));
        std::unique_ptr<TForm1> form;
        OpenMainWindow(form);
        EXPECT_TRUE(RunStartup(*form));

        std::vector<std::string> calls;
        for (const std::string& call : script.calls)
            if (call.rfind("Init ", 0) == 0 || call.rfind("AddBase ", 0) == 0) calls.push_back(call);
        EXPECT_EQ(calls, c.calls);
        std::vector<std::string> listed;
        for (int i = 0; i < form->cklDataSet->count(); ++i) {
            const QListWidgetItem* item = form->cklDataSet->item(i);
            listed.push_back((item->checkState() == Qt::Checked ? "+" : "") + item->text().toStdString());
        }
        EXPECT_EQ(listed, c.listed);
        EXPECT_TRUE(BoxesWith(boxes, kLeftOutBox).empty()) << "a box before the first picture";
        const std::vector<std::string> notices = NoticesWith(kLeftOutBox);
        ASSERT_EQ(notices.size(), c.named.empty() ? 0u : 1u);
        for (const std::string& name : c.named) EXPECT_NE(notices.front().find(name), std::string::npos) << name;
        EXPECT_FALSE(boxes.Saw("Check chartset selection!"));
        EXPECT_EQ(!NoticesWith("No chart selected").empty(), c.noneSelected);
        form.reset();
        RestoreAppPalette();
        SetChartCoreFactory({});
        ResetAppGlobals();
    }
}

}  // namespace
