// The past tracks and mariner objects windows in the program: every language row of the
// two windows finds its control, the track-to-route option switches the route pick hint
// while the language switch leaves the period list's handler alone, the Track and Symbol
// buttons' windows acting on the main window, the delayed overlay redraw, the Dialogs
// keys read back from the settings file, the drawing taking the windows' choices, and the
// recolour mode giving a clicked track the current track colour.
#include <gtest/gtest.h>

#include <fstream>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

#include "AppTestSupport.h"
#include "FakeMarinerStore.h"
#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/PastTrack.h"
#include "frame/app/AppWindows.h"
#include "frame/app/TrackSymbolWiring.h"
#include "frame/core/DisplayStateRecord.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/SettingsFile.h"
#include "frame/core/SettingsRecord.h"
#include "frame/core/TextFormat.h"
#include "languages/LanguageSwitch.h"
#include "languages/WidgetTexts.h"
#include "mariner/MarinerDrawing.h"
#include "platform/win/IniFile.h"

using namespace std::chrono_literals;

namespace {

// A store whose pick always hits track 77 at its third point.
class PickingStore : public FakeMarinerStore {
public:
    // The place is ignored, so a click anywhere counts as a hit. The header is taken from the
    // store at the moment of the pick, so a test has to put its track under 77 first. pointIndex
    // counts from zero.
    MarinerPick PickAt(int code, const MarinerPickPlace&) override {
        calls.push_back("PickAt " + std::to_string(code));
        MarinerPick pick;
        pick.hit = true;
        pick.header = headers[77];
        pick.pointIndex = 2;
        return pick;
    }
};

class TrackSymbolWindowsTest : public ::testing::Test {
protected:
    // The globals are cleared and the chart core factory installed before the main window is
    // built, and the other windows are created on top of it. Only the test of the track styles
    // runs the real startup, so FormsReady is raised by hand here.
    void SetUp() override {
        EnsureTestApplication();
        ResetAppGlobals();
        ResetDisplayGlobals();
        ResetChartToolState();
        SettingsRecord = SettingsRecordData{};
        DisplayStateRecord = DisplayStateRecordData{};
        DelayedOverlayRedrawSeconds = 0;
        // The factory reads the script when it is called and keeps a pointer to this fixture,
        // which is why TearDown has to clear it.
        SetChartCoreFactory([this] { return std::make_unique<FakeChartCore>(script); });
        form = std::make_unique<TForm1>();
        CreateAppWindows(form.get());
        form->ExitWait = 0ms;
        FormsReady = true;
    }
    // Takes down in the reverse order of SetUp: the windows go before the main window they were
    // created with, and the factory and the store are released after both. LanguageTexts is shared
    // by the whole process, so texts filled from one test's language file would otherwise show up
    // in the next test.
    void TearDown() override {
        DestroyAppWindows();
        form.reset();
        SetChartCoreFactory({});
        SetMarinerStore(nullptr);
        ResetChartToolState();
        ResetAppGlobals();
        for (auto& text : LanguageTexts) text.clear();
    }
    // Searches all descendants of the window by type and object name. The check is not fatal: a
    // missing control is named in the failure and the caller gets null.
    template <typename T>
    T* In(QWidget* window, const char* name) {
        T* c = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    // Members are destroyed in reverse order, so a form still alive would go before the script its
    // chart cores are made from and before the program folder.
    TempProgramFolder folder;
    FakeChartCore::Script script;
    std::unique_ptr<TForm1> form;
};

TEST_F(TrackSymbolWindowsTest, EveryLanguageRowOfBothWindowsFindsItsControl) {
    std::vector<std::string> ours;
    // rfind with position 0 matches only at the start of the string, so rows missing in other
    // windows do not count here.
    for (const std::string& missing : languages::MissingTargets(form->LanguageWindowsNow()))
        if (missing.rfind("TrackDlg", 0) == 0 || missing.rfind("SymbDlg", 0) == 0) ours.push_back(missing);
    EXPECT_TRUE(ours.empty()) << ::testing::PrintToString(ours);
}

TEST_F(TrackSymbolWindowsTest, TrackToRouteSwitchesThePickHintAndTheSwitchLeavesThePeriodHandlerAlone) {
    // A letter after the row number picks a variant or a list entry counted from a: 23e is entry 4
    // of the period list, 14a entry 0 of the colour list. Row 23b is left out on purpose, and its
    // entry then reads "!". Row 11b is the hint used while track-to-route is on.
    std::ofstream(folder.Path() / "test.lng")
        << "[BtnHint]\n11=Pick a route\n11b=Pick a route or a track\n"
        << "[TrackDlg]\n1=Spor\n23a=i dag\n23e=1 uke\n23i=valgt periode\n28=Tillatt, maks\n"
        << "[SymbolDlg]\n2=Utvalg\n14a=rod\n";
    // The file must be in the program folder before the list is filled; the box then stands on the
    // language named after it.
    form->FillLanguageList();
    ASSERT_EQ(form->cmbLanguage->currentText(), "test");
    auto* pickRoute = qobject_cast<QWidget*>(languages::FindControl(form.get(), QStringLiteral("btnPickRt")));
    ASSERT_NE(pickRoute, nullptr);
    EXPECT_EQ(pickRoute->toolTip(), "Pick a route");

    TrackDlg->show();
    auto* periods = In<QComboBox>(TrackDlg, "cbTimeLast");
    periods->setCurrentIndex(4);
    // The list's handler has written the chosen index. The unary plus hands the macro a copy of
    // the record's field instead of a reference to it.
    EXPECT_EQ(+SettingsRecord.trackFilterLastPeriod, 4);
    // Were the switch to run the list's handler, this would be overwritten.
    SettingsRecord.trackFilterLastPeriod = 6;

    // One click changes the option and puts the language texts in again. That rewrites the entries
    // of the period list, so the checks below look for the marker 6 in the record and the index 4
    // in the list, both unchanged.
    In<QCheckBox>(TrackDlg, "ckTrack2Route")->click();
    EXPECT_EQ(SettingsRecord.trackToRouteOn, 1);
    EXPECT_EQ(pickRoute->toolTip(), "Pick a route or a track");
    EXPECT_EQ(+SettingsRecord.trackFilterLastPeriod, 6);
    EXPECT_EQ(periods->currentIndex(), 4);
    EXPECT_EQ(periods->itemText(4), "1 uke");
    EXPECT_EQ(periods->itemText(1), "!");
    EXPECT_EQ(TrackDlg->windowTitle(), "Spor");
    EXPECT_EQ(In<QCheckBox>(TrackDlg, "ckTrack2Route")->text(), "Tillatt, maks");
    // Borrowed from the mariner objects window's section.
    EXPECT_EQ(In<QListWidget>(TrackDlg, "cklSelTrkColor")->item(0)->text(), "rod");
    EXPECT_EQ(In<QListWidget>(SymbDlg, "cklSelObjColor")->item(0)->text(), "rod");

    In<QCheckBox>(TrackDlg, "ckTrack2Route")->click();
    EXPECT_EQ(SettingsRecord.trackToRouteOn, 0);
    EXPECT_EQ(pickRoute->toolTip(), "Pick a route");
}

TEST_F(TrackSymbolWindowsTest, WindowsActOnTheMainWindowsButtonsAndBars) {
    InstallFakeMarinerStore();
    // Qt reports a child widget as visible only while its window is shown, so the main window has
    // to be up before the bars are checked.
    form->show();
    QToolButton* track = form->ToolButton(QStringLiteral("TrackBtn"));
    ASSERT_NE(track, nullptr);
    track->click();
    ASSERT_TRUE(TrackDlg->isVisible());
    In<QPushButton>(TrackDlg, "btnHide")->click();
    EXPECT_FALSE(track->isChecked());
    EXPECT_FALSE(TrackDlg->isVisible());
    // Arming the cut leaves the button down, where Hide released it; the button stays down for as
    // long as the mode waits for a click on the chart.
    track->click();
    In<QPushButton>(TrackDlg, "btnCut")->click();
    EXPECT_TRUE(track->isChecked());
    EXPECT_TRUE(TrackCutMode);
    // The track button again ends the armed mode.
    track->click();
    EXPECT_FALSE(TrackCutMode);
    // click() also works on a button whose window is hidden, so TrackDlg need not be opened again
    // first.
    In<QPushButton>(TrackDlg, "btnSelect")->click();
    EXPECT_EQ(ObjectSelectMode, kSelectTrack);
    EXPECT_TRUE(DbObj->isVisible());
    EXPECT_FALSE(DbObj->property("retourEnabled").toBool());
    // The selection is ended by hand, so that the symbol steps start with no selection under way.
    DbObj->hide();
    ObjectSelectMode = kSelectNone;

    QToolButton* symbol = form->ToolButton(QStringLiteral("SymbolBtn"));
    ASSERT_NE(symbol, nullptr);
    symbol->click();
    ASSERT_TRUE(SymbDlg->isVisible());
    In<QPushButton>(SymbDlg, "btnEditSymb")->click();
    EXPECT_TRUE(form->SymbBar->isVisible());
    EXPECT_FALSE(SymbDlg->isVisible());
    // Choosing a bar hides SymbDlg, so the symbol button is pressed again before each further
    // choice. The two bars exclude each other: opening the line bar closes the symbol bar.
    symbol->click();
    In<QPushButton>(SymbDlg, "btnEditLine")->click();
    EXPECT_TRUE(form->LineBar->isVisible());
    EXPECT_FALSE(form->SymbBar->isVisible());
    symbol->click();
    In<QPushButton>(SymbDlg, "btnHide")->click();
    EXPECT_FALSE(form->LineBar->isVisible());
    EXPECT_FALSE(form->SymbBar->isVisible());
    EXPECT_FALSE(symbol->isChecked());
    // SetUp set the countdown to 0, so the 1 comes from the clicks above.
    EXPECT_EQ(DelayedOverlayRedrawSeconds, 1);
}

TEST_F(TrackSymbolWindowsTest, DelayedRedrawComesAfterItsSeconds) {
    // With 1 the inner loop does not run and the first tick raises the flag. With 3, ticks 1 and 2
    // leave it down, tick 3 raises it, and tick 4 must not raise it again after the test has
    // lowered it.
    for (const int seconds : {1, 3}) {
        SCOPED_TRACE(seconds);
        OverlayRedrawPending = false;
        RequestOverlayRedrawIn(seconds);
        for (int s = 1; s < seconds; ++s) {
            DelayedOverlayRedrawSecond();
            EXPECT_FALSE(OverlayRedrawPending) << "after " << s << " s";
        }
        DelayedOverlayRedrawSecond();
        EXPECT_TRUE(OverlayRedrawPending);
        OverlayRedrawPending = false;
        DelayedOverlayRedrawSecond();
        EXPECT_FALSE(OverlayRedrawPending) << "once only";
    }
}

TEST_F(TrackSymbolWindowsTest, DialogsKeysOfBothWindowsAreReadBack) {
    TrackDlg->show();
    // Six different dates, so that a swapped key or a mix-up of the two windows shows in the
    // values read back.
    In<QDateEdit>(TrackDlg, "TimeFrom")->setDate(QDate(2024, 5, 6));
    In<QDateEdit>(TrackDlg, "TimeTo")->setDate(QDate(2024, 5, 7));
    In<QDateEdit>(TrackDlg, "TimeAfter")->setDate(QDate(2024, 5, 8));
    TrackDlg->hide();
    SymbDlg->show();
    In<QDateEdit>(SymbDlg, "TimeFrom")->setDate(QDate(2023, 1, 2));
    In<QDateEdit>(SymbDlg, "TimeTo")->setDate(QDate(2023, 1, 3));
    In<QDateEdit>(SymbDlg, "TimeAfter")->setDate(QDate(2023, 1, 4));
    In<QCheckBox>(SymbDlg, "ckAll")->click();  // shown with the filter off: now filtered
    In<QCheckBox>(SymbDlg, "ckSymbols")->click();
    SymbDlg->hide();
    EXPECT_EQ(SettingsRecord.obj_sel_fixed, 1);
    EXPECT_EQ(SettingsRecord.symb_show, 0);
    EXPECT_EQ(SettingsRecord.line_show, 1);

    platform::IniFile ini(folder.Path() / "Zavivu.ini");
    WriteSettingsFile(ini);
    // The second IniFile below reads from disk, so the save has to come first.
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(ini.ReadString("Dialogs", "trk_sel_from", ""), "2024-05-06 00:00:00");
    EXPECT_EQ(ini.ReadString("Dialogs", "obj_sel_after", ""), "2023-01-04 00:00:00");
    EXPECT_EQ(ini.ReadString("Dialogs", "symb_show", ""), "0");

    // The record is emptied so that the values checked next can only come from the file.
    SettingsRecord = SettingsRecordData{};
    ReadSettingsFile(platform::IniFile(folder.Path() / "Zavivu.ini"));
    EXPECT_EQ(+SettingsRecord.trk_sel_from, DateValueFromDate(2024, 5, 6));
    EXPECT_EQ(+SettingsRecord.trk_sel_to, DateValueFromDate(2024, 5, 7));
    EXPECT_EQ(+SettingsRecord.trk_sel_after, DateValueFromDate(2024, 5, 8));
    EXPECT_EQ(+SettingsRecord.obj_sel_from, DateValueFromDate(2023, 1, 2));
    EXPECT_EQ(+SettingsRecord.obj_sel_to, DateValueFromDate(2023, 1, 3));
    EXPECT_EQ(+SettingsRecord.obj_sel_after, DateValueFromDate(2023, 1, 4));
    EXPECT_EQ(SettingsRecord.obj_sel_fixed, 1);
    EXPECT_EQ(SettingsRecord.symb_show, 0);
    EXPECT_EQ(SettingsRecord.line_show, 1);
    // The windows show what was read.
    TrackDlg->show();
    EXPECT_EQ(In<QDateEdit>(TrackDlg, "TimeAfter")->date(), QDate(2024, 5, 8));
    SymbDlg->show();
    EXPECT_FALSE(In<QCheckBox>(SymbDlg, "ckSymbols")->isChecked());
    EXPECT_TRUE(In<QCheckBox>(SymbDlg, "ckLines")->isChecked());
}

TEST_F(TrackSymbolWindowsTest, DrawingTakesTheWindowsChoices) {
    TrackDlg->show();
    // Each ticked colour sets the bit of its list index: item 2 gives 1 << 2, which is 0b100.
    In<QListWidget>(TrackDlg, "cklSelTrkColor")->item(2)->setCheckState(Qt::Checked);
    In<QCheckBox>(TrackDlg, "ckShowDate")->click();
    In<QCheckBox>(TrackDlg, "ckShowMark")->click();
    // The choice is found as a plain QWidget and set through its "checked" property, so the test
    // does not depend on the class of the control.
    TrackDlg->findChild<QWidget*>(QStringLiteral("ckTrackWide"))->setProperty("checked", true);
    TrackDlg->findChild<QWidget*>(QStringLiteral("ckSelDpt"))->setProperty("checked", true);
    TrackDlg->hide();
    SettingsRecord.symb_show = 1;
    SettingsRecord.line_show = 0;
    DisplayStateRecord.objectLabelDates = 1;

    MarinerDrawScene scene;
    // The scene is filled with TrackDlg already hidden: the choices have to hold after the window
    // closes.
    FillTrackAndSymbolScene(scene);
    EXPECT_EQ(scene.trackColourMask, 0b100u);
    EXPECT_TRUE(scene.showTrackTimes);
    EXPECT_TRUE(scene.showFlags);
    EXPECT_FALSE(scene.showTrackNames);
    EXPECT_EQ(scene.recordingTrackStyle, 3);
    EXPECT_EQ(scene.highlightStyle, 2);
    EXPECT_TRUE(scene.showSymbols);
    EXPECT_FALSE(scene.showLines);
    EXPECT_TRUE(scene.showSymbolTimes);
    // Both kinds off (a record the window never saw) draws both.
    SettingsRecord.symb_show = 0;
    FillTrackAndSymbolScene(scene);
    EXPECT_TRUE(scene.showSymbols);
    EXPECT_TRUE(scene.showLines);
    // PastTrackMode is a global that outlives the fixture, so it is left at a fixed value for
    // whatever runs next.
    PastTrackMode = 1;
}

TEST_F(TrackSymbolWindowsTest, TrackStylesComeBackAtTheNextStart) {
    TrackDlg->show();
    TrackDlg->findChild<QWidget*>(QStringLiteral("ckTrackOff"))->setProperty("checked", true);
    TrackDlg->findChild<QWidget*>(QStringLiteral("ckSelWide"))->setProperty("checked", true);
    TrackDlg->hide();
    ASSERT_TRUE(WriteDisplayStateRecord(RecordFilePath(DisplayStateRecordFileName)));

    // Both places that hold the styles in memory are overwritten after the record is written. The
    // 0 and the 3 checked below can then only have come from the file, by way of the startup.
    PastTrackMode = 1;
    DisplayStateRecord = DisplayStateRecordData{};
    BoxRecorder boxes;
    TraceCapture traces;
    ASSERT_TRUE(RunStartup(*form));
    EXPECT_EQ(PastTrackMode, 0);
    MarinerDrawScene scene;
    FillTrackAndSymbolScene(scene);
    EXPECT_EQ(scene.highlightStyle, 3);
    TrackDlg->show();
    EXPECT_TRUE(TrackDlg->findChild<QWidget*>(QStringLiteral("ckTrackOff"))->property("checked").toBool());
    EXPECT_TRUE(TrackDlg->findChild<QWidget*>(QStringLiteral("ckSelWide"))->property("checked").toBool());
    TrackDlg->hide();
    PastTrackMode = 1;
}

TEST_F(TrackSymbolWindowsTest, RecolourModeGivesTheClickedTrackTheCurrentTrackColour) {
    auto picking = std::make_unique<PickingStore>();
    // The store passes to SetMarinerStore, which leaves the unique_ptr empty. The plain pointer is
    // kept for looking into the store and is good until TearDown sets the store to null.
    PickingStore* store = picking.get();
    SetMarinerStore(std::move(picking));
    MarinerObjectHeader track{};
    track.type = kObjectTrack;
    track.id = 77;
    track.colour = 1;
    store->headers[77] = track;
    // Three different colours tell the cases apart: 1 would mean the track was left alone, 3 that
    // the line colour was used, and 5 is the track colour wanted.
    SettingsRecord.TrackColour = 5;
    SettingsRecord.LineColour = 3;
    TrackDlg->show();
    In<QPushButton>(TrackDlg, "btnColor")->click();
    ASSERT_TRUE(TrackColourMode);
    // An empty click is enough, since PickingStore hits track 77 wherever the click falls.
    form->TrackCutOrColourClick(TForm1::ChartClick{});
    EXPECT_EQ(+store->headers[77].colour, 5);
}

}  // namespace
