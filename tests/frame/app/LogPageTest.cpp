// The Log page and the side panel's recording controls: old log files, replay entry and
// exit, the own track and the own-depth recording lock, driven by object name with fake
// voyage records and a store in memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "AppTestSupport.h"
#include "FakeMarinerStore.h"
#include "FakeVoyageRecords.h"
#include "alarms/AlarmCode.h"
#include "alarms/AlarmManager.h"
#include "chartdisplay/ChartToolState.h"
#include "frame/app/MainLoop.h"
#include "frame/core/DisplayStateRecord.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/SettingsRecord.h"
#include "sensors/OwnShipState.h"

namespace fs = std::filesystem;

namespace {

// Each test presses the real controls of a TForm1 and reads the outcome from four places: the
// controls' own state, the global records, the files in a temporary program folder and the call
// lists of the fakes. SetUp brings the globals to a known start before it builds the form, because
// they outlive a single test. The helpers then find controls by name and create or look up files
// relative to that folder. TearDown takes down the windows and the form before it withdraws the
// fakes.
class LogPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        ResetAppGlobals();
        ResetDisplayGlobals();
        ResetMainLoopState();
        ResetChartToolState();
        ResetOwnShipState();
        ResetVoyageRecordsState();
        SettingsRecord = SettingsRecordData{};
        DisplayStateRecord = DisplayStateRecordData{};
        // The fakes go in before the form is built, so whatever the windows ask for while they are
        // created already reaches them.
        records = InstallFakeVoyageRecords();
        store = InstallFakeMarinerStore();
        form = std::make_unique<TForm1>();
        CreateAppWindows(form.get());
        FormsReady = true;
        // Touch cannot create a missing folder, so the folders the tests write to have to exist
        // beforehand.
        for (const char* name : {"Log", "Replay", "Screens", "Data_A", "Data_F"}) {
            fs::create_directories(folder.Path() / name);
        }
    }
    // The clock hook is static and would carry a fixed date into the next test. The fakes are
    // withdrawn only after the form is gone, so closing windows can still call them.
    void TearDown() override {
        TForm1::LogClockHook = {};
        DestroyAppWindows();
        form.reset();
        SetVoyageRecords(nullptr);
        SetMarinerStore(nullptr);
        ResetVoyageRecordsState();
        ResetOwnShipState();
        ResetAppGlobals();
    }

    template <typename T>
    T* Find(const char* name) {
        return FindControl<T>(form.get(), name);
    }
    void Click(const char* name) { ClickControl(form.get(), name); }
    void Touch(const char* relative) { std::ofstream(folder.Path() / relative) << "x"; }
    // symlink_status looks at the link itself, so a link counts as present whether or not its
    // target still exists.
    bool Exists(const char* relative) { return fs::exists(fs::symlink_status(folder.Path() / relative)); }
    // The states come back in the order A to F, so a test can compare all six buttons with one
    // vector.
    std::vector<bool> FolderButtonsEnabled() {
        std::vector<bool> enabled;
        for (const char* name : {"ckDbA", "ckDbB", "ckDbC", "ckDbD", "ckDbE", "ckDbF"}) {
            enabled.push_back(Find<QRadioButton>(name)->isEnabled());
        }
        return enabled;
    }

    // Declared first and therefore destroyed last, the folder outlasts the form and its windows.
    TempProgramFolder folder;
    FakeVoyageRecords* records = nullptr;
    FakeMarinerStore* store = nullptr;
    std::unique_ptr<TForm1> form;
};

TEST_F(LogPageTest, OldFileDeletionTakesOnlyDatedFilesOfAYearAgo) {
    // With the clock at 1 March 2027 the limit falls on 1 March 2026: 260228 is too old, while
    // 260301, exactly one year old, stays.
    TForm1::LogClockHook = [] { return QDateTime(QDate(2027, 3, 1), QTime(12, 0)); };
    const fs::path outside = folder.Path() / "outside.rpl";
    std::ofstream(outside) << "x";
    for (const char* name : {"Replay/260228.rpl", "Replay/260301.rpl", "Replay/260302.rpl", "Replay/250101.RPL",
                             "Replay/250101.txt", "Log/2602281200.enc", "Log/2603011200.enc", "Log/DR250101.txt",
                             "Screens/260228101010.jpg", "Screens/Shot.jpg", "Screens/1.jpg"}) {
        Touch(name);
    }
    // A directory with an old dated name, a dated file in a subfolder and a link to a file outside
    // must all survive: the deletion takes plain files directly in the folder and follows no link.
    fs::create_directory(folder.Path() / "Replay" / "250102.rpl");
    fs::create_directory(folder.Path() / "Replay" / "old");
    Touch("Replay/old/240101.rpl");
    fs::create_symlink(outside, folder.Path() / "Replay" / "250103.rpl");

    {
        // The recorder answers the question with No inside this block only; the file checked after
        // it is one that Yes removes below.
        BoxRecorder no(BoxAnswer::No);
        Click("btnLogDelete");
        ASSERT_EQ(no.boxes.size(), 1u);
        EXPECT_EQ(no.boxes[0].text, "Do You REALLY want to do this ?");
        EXPECT_EQ(no.boxes[0].caption, "Delete log files older than one year");
    }
    EXPECT_TRUE(Exists("Replay/260228.rpl"));

    BoxRecorder yes(BoxAnswer::Yes);
    Click("btnLogDelete");
    struct Case {
        const char* file;
        bool stays;
    };
    // The extension matches in either case (250101.RPL goes), but a foreign extension or a letter
    // prefix such as DR protects a file. 1.jpg goes although its name is no full date.
    const Case cases[] = {
        {"Replay/260228.rpl", false},    {"Replay/260301.rpl", true}, {"Replay/260302.rpl", true},
        {"Replay/250101.RPL", false},    {"Replay/250101.txt", true}, {"Log/2602281200.enc", false},
        {"Log/2603011200.enc", true},    {"Log/DR250101.txt", true},  {"Screens/260228101010.jpg", false},
        {"Screens/Shot.jpg", true},      {"Screens/1.jpg", false},    {"Replay/250102.rpl", true},
        {"Replay/old/240101.rpl", true}, {"Replay/250103.rpl", true}, {"outside.rpl", true},
    };
    for (const Case& c : cases) EXPECT_EQ(Exists(c.file), c.stays) << c.file;
}

TEST_F(LogPageTest, LogDateEnablesTheDaysReports) {
    Touch("Log/DR270301.txt");
    Touch("Replay/270228.rpl");
    struct Case {
        QDate day;
        bool drFix, reports;
    };
    // The two files act separately: DR270301.txt enables only the fix button for 1 March, and
    // 270228.rpl only the three reports for 28 February.
    const Case cases[] = {
        {QDate(2027, 3, 1), true, false},
        {QDate(2027, 2, 28), false, true},
        {QDate(2027, 1, 1), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day.toString().toStdString());
        Find<QDateEdit>("dtLogDate")->setDate(c.day);
        EXPECT_EQ(Find<QPushButton>("btnDRfix")->isEnabled(), c.drFix);
        for (const char* name : {"btnLogLog", "btnLogNoon", "btnLogDetail"}) {
            EXPECT_EQ(Find<QPushButton>(name)->isEnabled(), c.reports) << name;
        }
    }
}

// A replay file recorded after the date was picked enables the reports when the page is
// shown again.
TEST_F(LogPageTest, ShowingThePageTakesTheFilesRecordedSince) {
    Find<QDateEdit>("dtLogDate")->setDate(QDate(2027, 2, 27));
    ASSERT_FALSE(Find<QPushButton>("btnLogDetail")->isEnabled());
    Touch("Replay/270227.rpl");
    // The date is not touched again; leaving the page and returning must be enough to look at the
    // files anew.
    form->ToolDlg->setCurrentWidget(form->TabChart);
    form->ToolDlg->setCurrentWidget(form->TabLog);
    for (const char* name : {"btnLogLog", "btnLogNoon", "btnLogDetail"})
        EXPECT_TRUE(Find<QPushButton>(name)->isEnabled()) << name;
}

TEST_F(LogPageTest, ReportsAreWrittenThenShown) {
    // The chosen index reappears as the 5 in the expected WriteEcdisLog call.
    Find<QComboBox>("cbLogHr")->setCurrentIndex(5);
    struct Case {
        const char* button;
        const char* written;
        int headingLines;
        bool archive;
    };
    const Case cases[] = {
        {"btnLogLog", "Write20MinLog log20min.txt", 3, false},
        {"btnLogNoon", "WriteNoonReport logNoon.txt", 3, false},
        {"btnLogDetail", "WriteEcdisLog 5 logDetail.txt", 5, false},
        {"btn12hENC", "WriteEncUsageReport ENCused.txt", 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        records->calls.clear();
        // No log files exist here, and a disabled button ignores clicks, so the button is enabled
        // by hand.
        Find<QPushButton>(c.button)->setEnabled(true);
        Click(c.button);
        // The whole list is compared, so the order counts: the old text window closes before the
        // file is written, and the new one opens after it.
        EXPECT_EQ(records->calls, (std::vector<std::string>{"HideTextWindow", c.written, "ShowTextWindow"}));
        const TextWindowRequest& w = records->windows.back();
        EXPECT_EQ(w.width, 550);
        EXPECT_EQ(w.height, 400);
        EXPECT_TRUE(w.readOnly);
        EXPECT_EQ(w.headingLines, c.headingLines);
        EXPECT_EQ(w.archiveEncUsage, c.archive);
        EXPECT_EQ(w.file.parent_path(), folder.Path() / "Log");
    }
}

TEST_F(LogPageTest, EnteringReplayStopsTheTrackRecording) {
    AlarmManager alarms;
    TheAlarmManager = &alarms;
    // Slot 5 holds a live target with an active alarm, so that entering replay has something to
    // clear.
    TargetTable[5].key = 12;
    TargetTable[5].state = 2;
    alarms.RaiseAlarm(alarmkey::Target(5), alarmcode::kTargetCpa, "CPA");
    OwnPositionKnown = true;
    OwnShipState.position1Lat = 59.5;
    OwnShipState.sog1 = 12.3f;

    Click("btnTrack");
    ASSERT_EQ(+SettingsRecord.RecordingTrackId, 77u);
    EXPECT_TRUE(Find<QToolButton>("btnTrack")->isChecked());
    EXPECT_EQ(FolderButtonsEnabled(), std::vector<bool>(6, false));

    Click("btnReplay");
    EXPECT_TRUE(alarms.IsSuspended());
    EXPECT_TRUE(ReplayDlg->isVisible());
    EXPECT_EQ(+TargetTable[5].key, -1);
    EXPECT_EQ(+TargetTable[5].state, 0);
    std::vector<TAlarm> listed;
    alarms.CopyAlarms(&listed);
    // The alarm may remain in the list, but no longer as active.
    for (const TAlarm& a : listed) EXPECT_FALSE(a.key == alarmkey::Target(5) && a.active) << static_cast<int>(a.code);
    // The recording stopped with one last point at the own position.
    EXPECT_EQ(+SettingsRecord.RecordingTrackId, 0u);
    EXPECT_TRUE(records->Called("CloseOwnTrack"));
    const auto points = store->PointsOf(77);
    ASSERT_EQ(points.size(), 1u);
    // Latitude is stored in 1/600000 degree, 59.5 x 600000 = 35700000, and speed in tenths, 12.3
    // becoming 123.
    EXPECT_EQ(+points[0].lat, 35700000);
    EXPECT_EQ(+points[0].values[0], 123);
    EXPECT_FALSE(Find<QToolButton>("btnTrack")->isChecked());
    EXPECT_EQ(FolderButtonsEnabled(), std::vector<bool>(6, true));

    // The same button leaves replay: the second click resumes the alarms, hides the dialog and
    // stops the replay.
    Click("btnReplay");
    EXPECT_FALSE(alarms.IsSuspended());
    EXPECT_FALSE(ReplayDlg->isVisible());
    EXPECT_TRUE(records->Called("StopReplay"));
    // The manager is local to this test, while TearDown still has windows to destroy, so the
    // global pointer is cleared first.
    TheAlarmManager = nullptr;
}

TEST_F(LogPageTest, TrackNeedsAnOwnPosition) {
    OwnPositionKnown = false;
    Click("btnTrack");
    EXPECT_FALSE(records->Called("StartOwnTrack"));
    // A checkable button checks itself when clicked, so a refused start has to uncheck it again.
    EXPECT_FALSE(Find<QToolButton>("btnTrack")->isChecked());
    EXPECT_EQ(+SettingsRecord.RecordingTrackId, 0u);
}

TEST_F(LogPageTest, DepthRecordingLocksTheFolderChoice) {
    struct Case {
        const char* name;
        const char* active;
        int mode;
        std::vector<bool> enabled;  // A .. F
    };
    const Case cases[] = {
        {"F active: A..E locked", "ckDbF", 1, {0, 0, 0, 0, 0, 1}},
        {"A active: F locked", "ckDbA", 2, {1, 1, 1, 1, 1, 0}},
        {"off: all free", "ckDbA", 0, {1, 1, 1, 1, 1, 1}},
    };
    auto* box = Find<QComboBox>("cmbDepthSave");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Recording is switched off first, because the lock left by the previous case would
        // swallow the click: after the F case, ckDbA is disabled.
        box->setCurrentIndex(0);
        // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
        // test emits it itself.
        emit box->activated(0);
        Click(c.active);
        box->setCurrentIndex(c.mode);
        emit box->activated(c.mode);
        EXPECT_EQ(+DisplayStateRecord.DepthSaveMode, c.mode);
        EXPECT_EQ(DepthRecordingOn, c.mode != 0);
        EXPECT_EQ(FolderButtonsEnabled(), c.enabled);
    }
}

}  // namespace
