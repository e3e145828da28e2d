/*
 * Drives the main window through start-up, layout and exit against a temporary program folder, a
 * scripted chart core and a power-off service that only counts. A test lays down settings files,
 * opens the window with MakeForm and mostly runs RunStartup, then reads back traces, message
 * boxes, alarms, chart calls and the files on disk. The application keeps much of its state in
 * globals such as SettingsRecord, Exiting and FatalErrorShown, so the fixture resets them around
 * each test, and loops that open several windows destroy one before opening the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

#include <QCheckBox>
#include <QCursor>
#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>

#include "AppTestSupport.h"
#include "alarms/AlarmManager.h"
#include "frame/app/AppWindows.h"
#include "frame/app/TOffDlg.h"
#include "frame/core/DisplayStateRecord.h"
#include "frame/core/Navtex.h"
#include "frame/core/SettingsRecord.h"
#include "languages/LanguageMessages.h"
#include "platform/win/AtomicFile.h"
#include "platform/win/PowerOff.h"
#include "platform/win/Registry.h"

namespace {

// Stands in for the real power-off and reports success. The service is handed over as a
// unique_ptr, so the count lives outside it, in the fixture, where a test can still read it; that
// int must outlive the service.
class FakePowerOff : public platform::PowerOffService {
public:
    explicit FakePowerOff(int& calls) : calls_(calls) {}
    bool PowerOff() override {
        ++calls_;
        return true;
    }

private:
    int& calls_;
};

// The read's return value is dropped: callers judge the outcome by the text they get back.
std::string ReadText(const std::filesystem::path& file) {
    std::string bytes;
    platform::ReadWholeFile(file, bytes);
    return bytes;
}

class MainWindowTest : public ::testing::Test {
protected:
    // Globals are cleared before the fakes go in, so a test starts from the same state whatever
    // ran before it. What the fake chart core records ends up in script, which is why tests can
    // read the calls even after the window is gone.
    void SetUp() override {
        EnsureTestApplication();
        ResetAppGlobals();
        ResetDisplayGlobals();
        SetChartCoreFactory([this] { return std::make_unique<FakeChartCore>(script); });
        platform::SetPowerOffService(std::make_unique<FakePowerOff>(powerOffs));
    }
    // The window goes first, while the chart core factory and the power-off fake are still
    // installed, because its destructor still closes devices and tears down views.
    // ApplySettingsFaultHook is static and would otherwise throw in the next test's start-up.
    void TearDown() override {
        form.reset();
        SetChartCoreFactory({});
        platform::SetPowerOffService(nullptr);
        TForm1::ApplySettingsFaultHook = nullptr;
        ResetAppGlobals();
    }

    // A settings record that counts as loaded (a real MMSI), with NAVTEX on.
    void WriteSettings(std::int32_t mmsi) {
        // Starts from a zeroed record, so only the fields set below differ from zero. An ASSERT in
        // a helper leaves the helper, not the calling test: after a failed write the test is
        // marked failed but runs on.
        SettingsRecord = SettingsRecordData{};
        SettingsRecord.mmsi = mmsi;
        SettingsRecord.show_navtex = 1;
        SettingsRecord.chartset[0] = 1;
        ASSERT_TRUE(WriteSettingsRecord(folder.Path() / "dta4.res"));
        std::ofstream(folder.Path() / "NavtexStations.txt") << "Station list\n";
    }

    TForm1& MakeForm() { return OpenMainWindow(form); }

    // Members are destroyed in reverse order: form is last here, so it goes before the script, the
    // boxes and the folder it works with, even if TearDown did not reset it.
    TempProgramFolder folder;
    TraceCapture traces;
    BoxRecorder boxes;
    FakeChartCore::Script script;
    int powerOffs = 0;
    std::unique_ptr<TForm1> form;
};

TEST_F(MainWindowTest, StartupRunsItsStagesInOrderAndStartsTheTimers) {
    TForm1& f = MakeForm();
    // Before start-up only message timer 3 runs; the start-up traces checked below show that its
    // handler is the one that finishes the start.
    EXPECT_TRUE(f.MessageTimer(3)->isActive());
    for (int n : {1, 2, 4, 5}) EXPECT_FALSE(f.MessageTimer(n)->isActive()) << n;

    ASSERT_TRUE(RunStartup(f));
    const int startUp = traces.IndexOf("<TForm1::StartUp> Starting");
    const int managers = traces.IndexOf("<TForm1::CreateManagers> Managers and chart views created");
    const int picture = traces.IndexOf("<TForm1::OnMainChartEvent> First chart picture");
    const int applied = traces.IndexOf("<TForm1::ApplyStartSettings> Settings applied, timers started");
    const int complete = traces.IndexOf("<TForm1::iTimers1Timer3> Start-up complete");
    const int maximised = traces.IndexOf("<TForm1::iTimers1Timer3> Main window maximised");
    // Only the first index needs a check of its own. Each later one must exceed the one before, so
    // a negative index for an absent trace would break the chain.
    ASSERT_GE(startUp, 0);
    EXPECT_LT(startUp, managers);
    EXPECT_LT(managers, picture);
    EXPECT_LT(picture, applied);
    EXPECT_LT(applied, complete);
    EXPECT_LT(complete, maximised);

    for (int n : {1, 2, 3, 4, 5}) EXPECT_TRUE(f.MessageTimer(n)->isActive()) << n;
    EXPECT_TRUE(f.ThreadTimer(2)->isActive());
    EXPECT_FALSE(f.ThreadTimer(1)->isActive()) << "no control keyboard";
    EXPECT_TRUE(FormsReady);
    EXPECT_EQ(SettingsApplyMarker, -1);
    // Working folders and the windows created once each.
    for (const char* name : {"Log", "Temp", "Screens", "Replay", "Data_A", "Data_F"}) {
        EXPECT_TRUE(std::filesystem::is_directory(folder.Path() / name)) << name;
    }
    // Looks the dialogs up by object name among the window's descendants; a second creation would
    // give 2 and a lost parent 0.
    EXPECT_EQ(f.findChildren<QDialog*>(QStringLiteral("TDptEdit")).size(), 1);
    EXPECT_EQ(f.findChildren<QDialog*>(QStringLiteral("TOffDlg")).size(), 1);
    EXPECT_FALSE(DptEdit->isVisible());
}

TEST_F(MainWindowTest, NoChartSetChosenShowsAllAndListsIt) {
    script.databases = {"ChartletsBase", "Demo", "World"};
    TForm1& f = MakeForm();
    ASSERT_TRUE(RunStartup(f));
    // The text after << is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
    std::vector<std::string> opened;
    // The trailing blank in "Init " and "AddBase " keeps just the calls that open a database, and
    // rfind with position 0 matches only at the start: "UnInitView 27" is left out.
    for (const std::string& call : script.calls)
        if (call.rfind("Init ", 0) == 0 || call.rfind("AddBase ", 0) == 0) opened.push_back(call);
    // With no set chosen, the first listed database is opened with Init and the following one is
    // added to it. ChartletsBase, though first in the script, takes no part.
    EXPECT_EQ(opened, (std::vector<std::string>{"Init Demo", "AddBase World"}));
    // An ASSERT, because the loop below dereferences items 0 and 1.
    ASSERT_EQ(f.cklDataSet->count(), 2) << "ChartletsBase is never listed";
    for (int i = 0; i < 2; ++i) EXPECT_EQ(f.cklDataSet->item(i)->checkState(), Qt::Checked) << i;
    bool listed = false;
    for (const TAlarm& a : TheAlarmManager->List())
        listed = listed || (a.code == alarmcode::kStartUpNotice && a.text.find("No chart selected") == 0);
    EXPECT_TRUE(listed);
}

TEST_F(MainWindowTest, WorldIsDroppedWhenProfessionalChartsAreOpen) {
    script.databases = {"World", "Professional+"};
    SettingsRecord = SettingsRecordData{};
    SettingsRecord.mmsi = 211000000;
    // Both entries are switched on, index 0 for World and index 1 for Professional+, following the
    // order of script.databases.
    SettingsRecord.chartset[0] = 1;
    SettingsRecord.chartset[1] = 1;
    ASSERT_TRUE(WriteSettingsRecord(folder.Path() / "dta4.res"));
    TForm1& f = MakeForm();
    ASSERT_TRUE(RunStartup(f));
    // The whole call list is compared, so order and extra calls count. World is opened first and
    // removed only after Professional+ has been added, so a base is open throughout; its row then
    // loses its check mark.
    EXPECT_EQ(script.calls, (std::vector<std::string>{"Init World", "AddBase Professional+", "RemoveBase World"}));
    EXPECT_EQ(f.cklDataSet->item(0)->checkState(), Qt::Unchecked);
}

// Two ways to end up without a usable chart: nothing installed gives message 102, while databases
// that exist but are all hidden give message 115. Either way start-up returns false, the exit has
// run and message timer 1 is not running.
TEST_F(MainWindowTest, FatalChartErrorsStopStartupAndRunTheExit) {
    struct Case {
        const char* name;
        std::vector<std::string> databases;
        int number;  // of section "Kovire"
    } cases[] = {
        {"no database installed", {}, 102},
        {"only hidden databases", {"ChartletsBase", "TestBase"}, 115},
    };
    for (const Case& c : cases) {
        // The previous case left Exiting and FatalErrorShown set and a box recorded. Without these
        // resets the second case could pass on the first one's results.
        ResetAppGlobals();
        boxes.boxes.clear();
        script.databases = c.databases;
        TForm1& f = MakeForm();
        EXPECT_FALSE(RunStartup(f)) << c.name;
        EXPECT_TRUE(FatalErrorShown) << c.name;
        EXPECT_TRUE(boxes.Saw(languages::LanguageMessageText("Kovire", c.number))) << c.name;
        EXPECT_TRUE(Exiting) << c.name;
        EXPECT_FALSE(f.MessageTimer(1)->isActive()) << c.name;
        // Destroys the window before the next pass resets the globals it works with.
        form.reset();
    }
}

// The symbol picture cannot be read: the start stops at a box that says so in the
// language chosen and names the file.
TEST_F(MainWindowTest, AnUnreadableSymbolPictureStopsTheStartNamingItsFile) {
    struct Case {
        const char* name;
        std::int32_t language;  // entry of the language list: english, norsk
        const char* before;
        const char* after;
    } cases[] = {
        {"English", 0, "The symbol picture ", " cannot be read: the chart workstation stops."},
        {"Norwegian", 1, "Symbolbildet ", " kan ikke leses: kartarbeidsstasjonen stopper."},
    };
    const std::filesystem::path symbols = folder.Path() / "symbols4.bmp";
    // The temporary stream closes at the end of the statement, so the bytes are on disk before
    // start-up reads them. The file stays in place for both languages.
    std::ofstream(symbols) << "not a bitmap";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetAppGlobals();
        boxes.boxes.clear();
        SettingsRecord = SettingsRecordData{};
        SettingsRecord.mmsi = 211000000;
        SettingsRecord.chartset[0] = 1;
        // The language has to be in the record file before the window starts, since the error text
        // is expected in it already at this early stop.
        SettingsRecord.language = c.language;
        ASSERT_TRUE(WriteSettingsRecord(folder.Path() / "dta4.res"));
        TForm1& f = MakeForm();
        EXPECT_FALSE(RunStartup(f));
        EXPECT_TRUE(FatalErrorShown);
        ASSERT_FALSE(boxes.boxes.empty());
        // The last box is the one that ended the start. Its text is the first half, the full path
        // and the second half, as in "Symbolbildet <path> kan ikke leses: ...". The caption is
        // "Critical" in both languages.
        EXPECT_EQ(boxes.boxes.back().text, c.before + symbols.string() + c.after);
        EXPECT_EQ(boxes.boxes.back().caption, "Critical");
        EXPECT_TRUE(Exiting);
        form.reset();
    }
}

TEST_F(MainWindowTest, FitToolBarToScreenReservesByScreenSize) {
    // Each row gives a screen size, the pixels kept free of buttons, and which items survive. The
    // rows show both dimensions matter: 1024x768 keeps the Hide box, while 1024x600 loses it and
    // reserves less.
    struct Case {
        int w, h;
        int reserve;
        bool conningShown;
        bool hideBoxShown;
    } cases[] = {
        {1280, 1024, 259, true, true},
        {1024, 768, 233, false, true},
        {1024, 600, 176, false, false},
    };
    for (const Case& c : cases) {
        TForm1& f = MakeForm();
        f.SetScreenSize(c.w, c.h);
        // A stale count is counted again: the bar's own buttons are what it shares.
        f.ToolButtonCount = 29;
        // Counted before the fit, so the expected number does not come from the code under test.
        // The parent check leaves out tool buttons that sit on other panels.
        int shown = 0;
        for (QToolButton* b : f.findChildren<QToolButton*>())
            if (b->parentWidget() == f.ToolBar1 && f.ToolBarItemShown(b)) ++shown;
        f.FitToolBarToScreen();
        // On the narrow screens ConningBtn and EventMarkBtn disappear, which is the 2 taken off;
        // the remaining buttons share the width.
        const int visible = shown - (c.conningShown ? 0 : 2);
        EXPECT_EQ(f.ToolBarReserve, c.reserve) << c.w << "x" << c.h;
        EXPECT_EQ(f.ToolButtonCount, visible);
        // The reserve, or what the boxes and Hide really take when that is more.
        const int need = std::max(c.reserve, f.ToolBarFixedWidth());
        // Integer division leaves a remainder for the separator. With 20 buttons and a need of 259
        // on 1280 pixels, each gets 1021 / 20 = 51; the check below then reads 1020 + 258 +
        // separator <= 1280, so the separator may be at most 2 wide.
        EXPECT_EQ(f.ToolButtonWidth, (c.w - need) / visible);
        EXPECT_LE(f.ToolButtonWidth * visible + need - 1 + f.tbSeparator->width(), c.w) << "the bar overflows";
        EXPECT_EQ(f.ToolBarItemShown(f.ToolButton("ConningBtn")), c.conningShown);
        EXPECT_EQ(f.ToolBarItemShown(f.ToolButton("EventMarkBtn")), c.conningShown);
        EXPECT_EQ(f.ToolBarItemShown(f.ckHide), c.hideBoxShown);
        EXPECT_GE(f.tbSeparator->width(), 1);
        form.reset();
    }
}

TEST_F(MainWindowTest, FloatingPanelsFollowTheScreenAndTheToolBar) {
    TForm1& f = MakeForm();
    f.SetScreenSize(1280, 1024);
    // Before the settings are applied the layout changes nothing.
    const QRect before = f.MainPanel->geometry();
    // RunStartup has not been called yet, so this call must leave the panel where it is and
    // PanelsChanged false.
    f.ArrangeFloatingPanels();
    EXPECT_EQ(f.MainPanel->geometry(), before);
    EXPECT_FALSE(f.PanelsChanged);

    ASSERT_TRUE(RunStartup(f));
    f.show();
    f.SymbBar->show();
    QueryDlg->show();
    struct Case {
        int w, h;
        // Expected left edge of QueryDlg: at 1280 it begins where the route bar ends, at 1600 it
        // begins at 0. The bar's width is read after start-up, when the array is built.
        int wideLeft;
    } cases[] = {{1280, 1024, f.RouteBar->width()}, {1600, 1200, 0}};
    for (const Case& c : cases) {
        f.SetScreenSize(c.w, c.h);
        // The main window fills its screen, as it does at start.
        f.resize(c.w, c.h);
        f.ArrangeFloatingPanels();
        EXPECT_EQ(QueryDlg->x(), c.wideLeft) << c.w;
        // QRect::right() is left + width - 1, so 1 is added to get the first pixel past the frame:
        // left 0 and width 1000 give 999 + 1 = 1000. mapToGlobal puts the panel's corner in screen
        // coordinates for the comparison.
        EXPECT_EQ(QueryDlg->frameGeometry().right() + 1, f.MainPanel->mapToGlobal(QPoint(0, 0)).x())
            << c.w << ": ends at the side panel";
        EXPECT_EQ(f.MainPanel->height(), c.h - f.ToolBar1->height()) << c.w;
    }
    f.ToolBar1->hide();
    f.ArrangeFloatingPanels();
    // The size is still 1600x1200 from the last case. With the tool bar hidden, the side panel
    // moves up to 0 and takes the full 1200.
    EXPECT_EQ(f.MainPanel->y(), 0);
    EXPECT_EQ(f.MainPanel->height(), 1200);
    QueryDlg->hide();
}

TEST_F(MainWindowTest, ExitToDesktopSavesTheFourFilesOnce) {
    WriteSettings(211000000);
    TForm1& f = MakeForm();
    ASSERT_TRUE(RunStartup(f));
    NavtexMessages[0] = navtexmsgtyp{};
    NavtexMessages[0].id[0] = 'A';
    NavtexMessages[0].text = "GALE WARNING";
    NavtexRingPosition = 0;
    // dta4.res is not in this list because WriteSettings has already created it. The other three
    // must be absent now, so finding them later proves the exit wrote them.
    for (const char* name : {"dta42.res", "Zavivu.ini", "Navtex.txt"}) {
        ASSERT_FALSE(std::filesystem::exists(folder.Path() / name)) << name;
    }

    // The sender decides what happens: the tool-bar button only shows the dialog, while a null
    // sender, used further down, goes straight into the exit.
    f.ExitExecute(f.ToolButton("OffToolBtn"));
    EXPECT_TRUE(OffDlg->isVisible()) << "the tool-bar button only opens the dialog";
    EXPECT_FALSE(Exiting);
    OffDlg->ExitBtnClick();
    EXPECT_TRUE(Exiting);
    for (int n = 1; n <= 5; ++n) EXPECT_FALSE(f.MessageTimer(n)->isActive()) << n;
    EXPECT_EQ(std::filesystem::file_size(folder.Path() / "dta4.res"), SettingsRecordSize);
    EXPECT_EQ(std::filesystem::file_size(folder.Path() / "dta42.res"), DisplayStateRecordSize);
    EXPECT_NE(ReadText(folder.Path() / "Zavivu.ini").find("[NmeaPort]"), std::string::npos);
    EXPECT_NE(ReadText(folder.Path() / "Navtex.txt").find("GALE WARNING"), std::string::npos);
    EXPECT_EQ(powerOffs, 0);

    // A second exit request does nothing.
    SettingsRecord.mmsi = 999;
    f.ExitExecute(nullptr);
    SettingsRecordData stored{};
    std::ifstream(folder.Path() / "dta4.res", std::ios::binary).read(reinterpret_cast<char*>(&stored), sizeof stored);
    // The unary plus makes a temporary copy, so EXPECT_EQ, which takes its arguments by reference,
    // does not bind to the record's field itself. The braced std::int32_t{...} elsewhere does the
    // same.
    EXPECT_EQ(+stored.mmsi, 211000000);
}

TEST_F(MainWindowTest, AFailedWriteAtExitKeepsTheOldFileAndWritesTheOthers) {
    WriteSettings(211000000);
    TForm1& f = MakeForm();
    ASSERT_TRUE(RunStartup(f));
    const std::string before = ReadText(folder.Path() / "dta4.res");
    // Changes the record in memory, so that a write that did go through would show up as a
    // difference in the file.
    SettingsRecord.mmsi = 244000000;
    // Returning false makes the write fail, here for dta4.res only. The hook is global and
    // TearDown does not clear it, so it is removed right after the exit.
    platform::SetAtomicWriteFaultHook(
        [](const std::filesystem::path& path, std::size_t) { return path.filename() != "dta4.res"; });
    f.ExitExecute(nullptr);
    platform::SetAtomicWriteFaultHook({});
    EXPECT_EQ(ReadText(folder.Path() / "dta4.res"), before);
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "dta42.res"));
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "Zavivu.ini"));
    // A failed write must also clean up its temporary file; no name in the folder may contain
    // ".tmp".
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << "left behind: " << name;
    }
}

TEST_F(MainWindowTest, NothingIsSavedBeforeStartupCompleted) {
    WriteSettings(211000000);
    TForm1& f = MakeForm();
    // RunStartup was not called, so the exit has no applied settings to save. Zavivu.ini is the
    // file to look for, because dta4.res was already written by the test itself.
    f.ExitExecute(nullptr);
    EXPECT_TRUE(Exiting);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "Zavivu.ini"));
}

TEST_F(MainWindowTest, ShutDownAsksAndPowersOffOnlyOnYes) {
    WriteSettings(211000000);
    TForm1& f = MakeForm();
    ASSERT_TRUE(RunStartup(f));

    boxes.answer_ = BoxAnswer::No;
    OffDlg->show();
    OffDlg->OffBtnClick();
    EXPECT_TRUE(boxes.Saw("Do you really want to switch off Zavivu computer ?"));
    // The question came up with the pointer 25 pixels left of and 60 below the screen's
    // centre (half its width and height).
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // On a 1920x1080 screen at origin 0,0 the pointer is expected at 960 - 25 = 935 and 540 +
        // 60 = 600. The screen's own origin is added for desktops where it is not 0,0.
        const QRect area = screen->geometry();
        EXPECT_EQ(QCursor::pos(), QPoint(area.x() + area.width() / 2 - 25, area.y() + area.height() / 2 + 60));
    }
    // Answering No still closes the dialog, but it neither exits nor powers off.
    EXPECT_FALSE(OffDlg->isVisible());
    EXPECT_FALSE(Exiting);
    EXPECT_EQ(powerOffs, 0);

    boxes.answer_ = BoxAnswer::Yes;
    OffDlg->OffBtnClick();
    EXPECT_TRUE(Exiting);
    // Separates this way out from the exit to the desktop: both set Exiting, but only here is the
    // power-off service called.
    EXPECT_FALSE(ExitToDesktop);
    EXPECT_EQ(powerOffs, 1);
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "Zavivu.ini")) << "settings saved before power-off";
    EXPECT_EQ(f.DevicesClosedCount, 1);
    // The destructor closes the devices again: nothing more happens.
    form.reset();
    EXPECT_EQ(powerOffs, 1);
}

TEST_F(MainWindowTest, TimersStopBeforeTheViewsAreTornDown) {
    TForm1& f = MakeForm();
    ASSERT_TRUE(RunStartup(f));
    // Makes sure a timer was running, so the teardown check below cannot pass merely because none
    // had been started.
    ASSERT_TRUE(f.MessageTimer(1)->isActive());
    form.reset();
    // The flag and the calls are kept in script, not in the window, so they can be read after the
    // reset. The timers must be off by then, or a tick could reach a view already taken down.
    EXPECT_FALSE(script.timersActiveAtTeardown);
    const auto& calls = script.calls;
    EXPECT_NE(std::find(calls.begin(), calls.end(), "UnInitView 27"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "DeleteView 27"), calls.end());
}

TEST_F(MainWindowTest, CorruptSettingsAreSetAsideAndDefaultsUsedNextStart) {
    WriteSettings(211000000);
    std::ofstream(folder.Path() / "Zavivu.ini") << "[ShipData]\nboat_length=75\n";
    // The exception is raised while the settings are applied, so the files themselves can be well
    // formed; this takes the path for settings that load but cannot be used.
    TForm1::ApplySettingsFaultHook = [] { throw std::runtime_error("bad value"); };
    TForm1& f = MakeForm();
    EXPECT_FALSE(RunStartup(f));
    EXPECT_TRUE(boxes.Saw("Loading defaut. RESTART Zavivu ECS !"));
    EXPECT_TRUE(Exiting);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "dta4.res"));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "Zavivu.ini"));
    // The names carry a suffix after ".corrupt-", so the files are counted by that part instead of
    // by full name.
    int setAside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        if (entry.path().filename().string().find(".corrupt-") != std::string::npos) ++setAside;
    }
    EXPECT_EQ(setAside, 2) << "dta4.res and Zavivu.ini kept under a new name";
    // The next start reads no record: the defaults.
    EXPECT_FALSE(LoadSettingsRecord());
    EXPECT_EQ(std::int32_t{SettingsRecord.mmsi}, MmsiNotLoadedMarker);
}

// A fixed seed gives the same bytes on each run, so a failure can be repeated. The mask keeps the
// low 8 bits of each 32-bit draw.
std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

// A program folder seeded without the weather subscription: start-up goes on to the
// chart, the navigator reads why in the alarm list, and no box waits for a click.
TEST_F(MainWindowTest, StartupWithoutWeatherSystemIdGoesOnAndListsIt) {
    // The first settings as the seeding writes them: the chart set chosen, no MMSI yet.
    std::ofstream(folder.Path() / "Zavivu.ini") << "[MenuSetup]\nchartset_1=1\n[ShipData]\nmmsi=0\n";
    TForm1& f = MakeForm();
    // Removed once the window exists but before RunStartup, so it is the start-up that finds the
    // value absent.
    platform::Registry().DeleteValue(platform::RegistryRoot::LocalMachine, "SOFTWARE\\Kovire\\KV93v3\\Enum",
                                     "SystemID");
    ASSERT_TRUE(RunStartup(f)) << "start-up completes without the subscription";
    // Reports each box with its caption and text, which says more than a bare check that the list
    // is empty.
    for (const auto& b : boxes.boxes) ADD_FAILURE() << "a box held start-up: " << b.caption << ": " << b.text;
    ASSERT_NE(TheAlarmManager, nullptr);
    std::vector<TAlarm> alarms;
    TheAlarmManager->CopyAlarms(&alarms);
    bool listed = false;
    for (const TAlarm& a : alarms)
        listed |= a.code == alarmcode::kWeatherServiceUnavailable &&
                  a.text.find("System ID could not be located!") != std::string::npos;
    EXPECT_TRUE(listed);
}

// Matches the start of the name only. The dot in "dta4.res.corrupt-" keeps it apart from
// "dta42.res.corrupt-", so the two records are counted separately.
std::vector<std::filesystem::path> FilesSetAside(const std::filesystem::path& folder, const std::string& name) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind(name + ".corrupt-", 0) == 0) found.push_back(entry.path());
    }
    return found;
}

TEST_F(MainWindowTest, RandomRecordFilesAreSetAsideWithOneMessageAndTheProgramRunsOnDefaults) {
    const std::string settingsBytes = RandomBytes(SettingsRecordSize, 7);
    const std::string displayBytes = RandomBytes(DisplayStateRecordSize, 8);
    std::ofstream(folder.Path() / "dta4.res", std::ios::binary) << settingsBytes;
    std::ofstream(folder.Path() / "dta42.res", std::ios::binary) << displayBytes;
    // A sound settings file next to two damaged records: it supplies the MMSI and the chart set,
    // which the test later finds laid over the defaults.
    std::ofstream(folder.Path() / "Zavivu.ini") << "[ShipData]\nmmsi=211000000\n[MenuSetup]\nchartset_1=1\n";
    TForm1& f = MakeForm();
    ASSERT_TRUE(RunStartup(f)) << "the workstation starts on the defaults";

    // Told once, in the alarm list: a box would hold up an unattended restart.
    for (const auto& b : boxes.boxes) EXPECT_NE(b.caption, "Corrupted setup parameters") << "no box";
    ASSERT_NE(TheAlarmManager, nullptr);
    std::vector<TAlarm> alarms;
    TheAlarmManager->CopyAlarms(&alarms);
    int damaged = 0;
    // Both files must be named in a single alarm; one alarm per file would make the count 2.
    for (const TAlarm& a : alarms) {
        if (a.code != alarmcode::kSettingsSetAside) continue;
        ++damaged;
        EXPECT_NE(a.text.find("damaged settings (dta4.res, dta42.res) kept aside. Defaults loaded."), std::string::npos)
            << a.text;
    }
    EXPECT_EQ(damaged, 1) << "the navigator is told once";
    for (const auto& [name, bytes] : {std::pair{"dta4.res", settingsBytes}, std::pair{"dta42.res", displayBytes}}) {
        const auto aside = FilesSetAside(folder.Path(), name);
        // An ASSERT, because aside[0] is read next.
        ASSERT_EQ(aside.size(), 1u) << name;
        EXPECT_EQ(ReadText(aside[0]), bytes) << name << " kept byte for byte";
    }
    // The record defaults with the settings file laid over them.
    EXPECT_EQ(std::int16_t{SettingsRecord.boat_width}, 25);
    EXPECT_EQ(std::int32_t{SettingsRecord.mmsi}, 211000000);
    EXPECT_EQ(std::int32_t{DisplayStateRecord.ActiveDataFolderBit}, 1);
    EXPECT_FALSE(Exiting);

    // Saved on the way out, the records load cleanly at the next start.
    f.ExitOnSignal(SIGTERM);
    EXPECT_TRUE(LoadSettingsRecord());
    EXPECT_TRUE(LoadDisplayStateRecord());
    // Still one copy: the load of the freshly saved record did not set another aside.
    EXPECT_EQ(FilesSetAside(folder.Path(), "dta4.res").size(), 1u);
}

TEST_F(MainWindowTest, SignalSavesClosesTheDevicesAndNeverPowersOff) {
    WriteSettings(211000000);
    TForm1& f = MakeForm();
    ASSERT_TRUE(RunStartup(f));
    // Called directly as a function; no signal is raised in the test process. It takes the same
    // saving exit as the dialog but leaves the power on.
    f.ExitOnSignal(SIGTERM);
    EXPECT_TRUE(Exiting);
    EXPECT_EQ(f.DevicesClosedCount, 1);
    EXPECT_FALSE(f.MessageTimer(1)->isActive());
    EXPECT_FALSE(f.ThreadTimer(2)->isActive());
    EXPECT_EQ(powerOffs, 0);
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "Zavivu.ini"));
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "dta42.res"));
    // A second request while the exit runs changes nothing.
    f.ExitOnSignal(SIGINT);
    EXPECT_EQ(f.DevicesClosedCount, 1);
    // The destructor runs after an exit that has already closed the devices and must not lead to a
    // power-off either.
    form.reset();
    EXPECT_EQ(powerOffs, 0);
}

}  // namespace
