// The past tracks window driven by its controls' names over a real store in a temporary
// program folder: "Save all", Hide, the period list down to the tracks a filtered pass
// draws, the settings it shows and takes back, the chart modes it arms and the
// track-to-route option.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "MarinerStoreTestSupport.h"
#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/OverlayColors.h"
#include "chartdisplay/PastTrack.h"
#include "chartdisplay/StaticLayerItems.h"
#include "frame/core/DisplayStateRecord.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/TextFormat.h"
#include "mariner/ObjectFilterControls.h"
#include "mariner/TTrackDlg.h"
#include "platform/geodesy/Geodesy.h"
#include "tests/support/WidgetApplication.h"

namespace {

// Every pixel one step east and north of the last: the whole world is in view.
class FlatView : public ProjectionOnlyView {
public:
    // Each position lands on pixel 100, 100, the middle of the 200 by 200 image used below, and
    // true reports it as in view. Where a track lies therefore cannot decide whether it is drawn,
    // which leaves the decision to the time filter.
    bool PositionToPixel(const geodesy::UnitPoint&, IntPoint& pixel) const override {
        pixel = {100, 100};
        return true;
    }
    // The same scale as the scene that uses this view is given, so both agree.
    float GetScale() const override { return 50000.0f; }
};

// Each test drives a new dialog over the fixture's real store. The hooks write short texts to
// calls, and the track button is a plain flag that the dialog can both set and read back, so a
// test can arrange its state and check it afterwards.
class TTrackDlgTest : public MarinerStoreFixture {
protected:
    void SetUp() override {
        // The application object must exist before TTrackDlg is constructed, as for any Qt widget.
        ASSERT_TRUE(testsupport::EnsureWidgetApplication());
        MarinerStoreFixture::SetUp();
        window = std::make_unique<TTrackDlg>();
        SetInitialOverlayColours();
        ResetChartToolState();
        SettingsRecord = SettingsRecordData{};
        DisplayStateRecord = DisplayStateRecordData{};
        // The past track globals are not part of the window or the records, so they need their own
        // reset between tests.
        PastTrackMode = 1;
        PastTrackRestartPending = false;
        for (Arpa_typ& t : TargetTable) {
            std::memset(&t, 0, sizeof t);
            // A key of -1 marks a free slot. The memset alone would leave 0, which the code below
            // counts as occupied, so the key has to be set after it.
            t.key = -1;
        }
        dlg().store = &store;
        // Stores the state as well as recording the call, because the dialog asks for it again
        // through trackButtonDown, for example when Delete flips the button.
        dlg().hooks.setTrackButton = [this](bool down) {
            trackButton = down;
            calls.push_back(down ? "track down" : "track up");
        };
        dlg().hooks.trackButtonDown = [this] { return trackButton; };
        dlg().hooks.redrawIn = [this](int s) { calls.push_back("redraw in " + std::to_string(s)); };
        dlg().hooks.overlayRedraw = [this] { calls.push_back("overlay"); };
        dlg().hooks.showTrackSelection = [this] { calls.push_back("selection window"); };
        dlg().hooks.showTargetSimulation = [this] { calls.push_back("simulation window"); };
        dlg().hooks.refreshLanguage = [this] { calls.push_back("language"); };
    }
    void TearDown() override {
        // The dialog points at the store, so it is destroyed before the base fixture takes the
        // store down.
        window.reset();
        // The target table is global; freeing the slots keeps this test's targets away from
        // whatever runs next.
        for (Arpa_typ& t : TargetTable) t.key = -1;
        MarinerStoreFixture::TearDown();
    }

    template <typename T>
    T* Control(const char* name) {
        // Searches the dialog's children at any depth by name and type. A miss is reported but
        // still returned as null.
        T* c = dlg().findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    void Click(const char* name) {
        if (auto* b = Control<QAbstractButton>(name)) b->click();
    }
    bool Called(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }

    // Occupies a slot with a target whose history has the given number of positions. Zero is
    // allowed and gives an occupied slot without history; the number must not exceed the size of
    // the position and time arrays, as nothing here checks it.
    void GiveHistory(int slot, int positions) {
        Arpa_typ& t = TargetTable[slot];
        // Gives each slot a different key that is never -1, such as 2099 for slot 1999.
        t.key = 100 + slot;
        t.state = 2;
        t.trackColour = 3;
        t.trackCount = static_cast<std::int16_t>(positions);
        for (int i = 0; i < positions; ++i) {
            // Longitude comes first and latitude second. Position 2 is 6001200 and 32400120 in
            // store units before the conversion, and the times rise by 1 with each position.
            t.trackPos[i] = {EngineUnitsFromStore(6000000 + i * 600), EngineUnitsFromStore(32400000 + i * 60)};
            t.trackTime[i] = 1000 + i;
        }
    }

    std::unique_ptr<TTrackDlg> window;
    TTrackDlg& dlg() { return *window; }
    bool trackButton = false;
    std::vector<std::string> calls;
};

TEST_F(TTrackDlgTest, SaveAllStoresLongHistoriesAndFreesEverySlot) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> histories;  // slot, positions
        std::size_t tracksStored;
    };
    // A history is stored from 5 positions on: 4 is refused in the second row and 5 accepted in
    // the third. In the first row only slot 0 with 6 positions qualifies, so one track is stored
    // although three slots were in use.
    const Case cases[] = {
        {"one long history among short ones", {{0, 6}, {7, 3}, {1999, 0}}, 1},
        {"no target with more than 4 positions", {{0, 4}, {12, 1}, {1999, 2}}, 0},
        {"two long histories, the last slot included", {{5, 5}, {1999, 12}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The store has to be closed before its folder is deleted and opened again afterwards.
        // Each row then starts with no tracks, and the count below is that row's own.
        store.CloseStore();
        std::filesystem::remove_all(folder.Path() / "Data_A");
        ASSERT_TRUE(store.OpenStore(Folders()));
        for (const auto& [slot, positions] : c.histories) GiveHistory(slot, positions);
        TargetTable[OwnAisSlot].key = 7;  // the own AIS data is no target
        dlg().show();
        Click("btnSaveArpa");
        EXPECT_EQ(store.IdFile().Count(), c.tracksStored);
        int occupied = 0;
        // Short histories are not stored but their slots are freed all the same, so no slot below
        // the own AIS one may stay occupied.
        for (int slot = 0; slot < OwnAisSlot; ++slot) occupied += TargetTable[slot].key != -1 ? 1 : 0;
        EXPECT_EQ(occupied, 0);
        EXPECT_EQ(+TargetTable[OwnAisSlot].key, 7);
        EXPECT_FALSE(dlg().isVisible());
    }
}

TEST_F(TTrackDlgTest, HideClearsTheHighlightedTracksAndReleasesTheTrackButton) {
    // The button and the Escape key must have the same effect, so both run through one set of
    // checks.
    for (const char* how : {"btnHide", "Escape"}) {
        SCOPED_TRACE(how);
        store.AddToSelection(1001);
        store.AddToSelection(1002);
        trackButton = true;
        dlg().show();
        if (std::string(how) == "Escape") {
            // The event goes straight to the dialog and is handled before sendEvent returns, so
            // the window needs no keyboard focus and the event can live on the stack.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&dlg(), &escape);
        } else {
            Click(how);
        }
        EXPECT_FALSE(store.IsSelected(1001));
        EXPECT_FALSE(store.IsSelected(1002));
        EXPECT_FALSE(trackButton);
        EXPECT_FALSE(dlg().isVisible());
    }
    // Show keeps the highlight and presses the button.
    store.AddToSelection(1003);
    dlg().show();
    Click("btnShow");
    EXPECT_TRUE(store.IsSelected(1003));
    EXPECT_TRUE(trackButton);
    EXPECT_FALSE(dlg().isVisible());
}

TEST_F(TTrackDlgTest, PeriodListSetsTheTrackFilter) {
    struct Case {
        const char* text;
        int index;
        bool selectionOn;
    };
    // Index 8 is the one entry that turns the date and colour filter on; the fixed periods and "
    // all " leave it off.
    const Case cases[] = {{" today.", 0, false},
                          {" 1 week", 4, false},
                          {" 3 months", 7, false},
                          {" selected above", 8, true},
                          {" all ", 9, false}};
    dlg().show();
    auto* list = Control<QComboBox>("cbTimeLast");
    // Fatal, because the rows below use indexes up to 9.
    ASSERT_EQ(list->count(), 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        calls.clear();
        EXPECT_EQ(list->itemText(c.index), QString::fromLatin1(c.text));
        // Setting the index already current emits no change signal. The list is moved to another
        // entry first, to 1 for the row with index 0 and to 0 for the others, so the next line is
        // a real change.
        list->setCurrentIndex(c.index == 0 ? 1 : 0);
        list->setCurrentIndex(c.index);
        EXPECT_EQ(+SettingsRecord.trackFilterLastPeriod, c.index);
        EXPECT_EQ(SettingsRecord.trackFilterLastOn != 0, c.selectionOn);
        // The filter controls can be edited just when " selected above" is chosen, so their
        // enabled state has to equal the setting.
        for (const char* name : {"txFrom", "txTo", "txAfter", "TimeFrom", "TimeTo", "TimeAfter", "cklSelTrkColor"})
            EXPECT_EQ(Control<QWidget>(name)->isEnabled(), c.selectionOn) << name;
        EXPECT_TRUE(Called("overlay"));
    }
}

// " 1 week": the tracks from 00:00:01 local time seven days before today on, as the
// filtered pass counts them.
TEST_F(TTrackDlgTest, OneWeekShowsTheTracksFromSevenDaysBeforeToday) {
    // Needs a variable of its own because the conversion below takes the address of the date
    // value.
    double weekAgo = DateValueOf(QDate::currentDate().addDays(-7));
    const auto boundary = static_cast<std::uint32_t>(DateToUnixTime(&weekAgo));
    struct Track {
        std::uint32_t id;
        std::uint32_t time;
        bool shown;
    };
    // The limit itself belongs to the period: a track at the boundary counts and one a second
    // older does not. With the one from a day later inside and the one eight days older outside,
    // two of the four are shown.
    const Track tracks[] = {{1001, boundary, true},
                            {1002, boundary - 1, false},
                            {1003, boundary + 86400, true},
                            {1004, boundary - 8 * 86400, false}};
    for (const Track& t : tracks) {
        // Each its own start: the type index keeps one header per place.
        MarinerObjectHeader h = Header(kObjectTrack, t.id, 32400000 + static_cast<std::int32_t>(t.id), 6000000);
        h.time = t.time;
        h.colour = 1;
        // Matches the two points written for each track below.
        h.count = 2;
        h.length = 10;
        ASSERT_EQ(store.AddHeader(h), IMarinerStore::AddResult::Added);
        for (std::uint16_t n = 1; n <= 2; ++n) {
            MarinerObjectPoint p{};
            p.id = t.id;
            p.number = n;
            p.lat = 32400000 + n * 600;
            p.lon = 6000000;
            ASSERT_TRUE(store.WritePoint(p));
        }
    }
    dlg().show();
    Control<QComboBox>("cbTimeLast")->setCurrentIndex(4);

    // What the main window's static layer does before the pass.
    StoreSelectionDates dates;
    // The two settings just written by the period list are carried into the time window, so the
    // test covers the way from the list to the drawing and not the list alone.
    dates.trackLastIndex = SettingsRecord.trackFilterLastPeriod;
    dates.trackFixed = SettingsRecord.trackFilterLastOn != 0;
    TrackTimeWindow = TrackWindowOf(dates, DateValueOf(QDate::currentDate()));
    // Checks the lower limit by itself, so a wrong count further down can be told apart from a
    // wrong time window.
    EXPECT_EQ(TrackTimeWindow.after, static_cast<std::int64_t>(boundary));
    FlatView view;
    // The store asks this callback for the scene when it draws. The view is captured by reference
    // and its address handed on, so it has to live until the drawing below is done.
    store.drawScene = [&view](MarinerDrawScene& s) {
        s.view = &view;
        s.clientRect = QRect(0, 0, 200, 200);
        s.scale = 50000.0f;
        s.scaleStep = 20;
        s.trackTimeChoice = SettingsRecord.trackFilterLastPeriod;
        s.trackUseSelection = SettingsRecord.trackFilterLastOn != 0;
        return true;
    };
    QImage image(200, 200, QImage::Format_ARGB32);
    {
        // The inner block ends the painter while its image still exists, as Qt requires.
        QPainter painter(&image);
        // The filtered flag is added to the object type, which makes this the pass that applies
        // the time window. The pixels are not examined; the result is read from ShownTrackCount.
        store.DrawObjectsOfType(&painter, kDrawFiltered + kObjectTrack);
    }
    int expected = 0;
    for (const Track& t : tracks) expected += t.shown ? 1 : 0;
    EXPECT_EQ(ShownTrackCount, expected);
}

// A fresh folder's "no limit" dates are shown as such, never as a day of 1980, and kept.
TEST_F(TTrackDlgTest, UnsetDatesShowNoLimitAndStaySo) {
    SettingsRecord.trk_sel_from = kNoLimitDateValue;
    SettingsRecord.trk_sel_to = kNoLimitDateValue;
    // A real date in the third field shows that "no limit" depends on the value of each field and
    // is not shown throughout.
    SettingsRecord.trk_sel_after = DateValueFromDate(2024, 3, 1);
    dlg().show();
    EXPECT_EQ(Control<QDateEdit>("TimeFrom")->text(), QStringLiteral("no limit"));
    EXPECT_EQ(Control<QDateEdit>("TimeTo")->text(), QStringLiteral("no limit"));
    EXPECT_NE(Control<QDateEdit>("TimeAfter")->text(), QStringLiteral("no limit"));
    dlg().hide();
    // Showing and hiding without an edit must give back exactly the same value, not the day the
    // date field happens to hold.
    EXPECT_EQ(+SettingsRecord.trk_sel_from, kNoLimitDateValue);
    EXPECT_EQ(+SettingsRecord.trk_sel_to, kNoLimitDateValue);
}

TEST_F(TTrackDlgTest, ShowTakesTheSettingsAndHideGivesTheStylesBack) {
    SettingsRecord.TrackColour = 5;
    SettingsRecord.trackFilterLastPeriod = 4;
    SettingsRecord.trk_sel_from = DateValueFromDate(2024, 3, 1);
    SettingsRecord.trk_sel_to = DateValueFromDate(2024, 4, 2);
    SettingsRecord.trk_sel_after = std::nan("");  // a broken value from the settings file
    SettingsRecord.trackToRouteOn = 1;
    // The setting counts hundredths of a mile, so 25 is shown as " 0.25 Nm".
    SettingsRecord.trackToRouteSetting = 25;
    // Bits 0, 2 and 5 are set, so items 0, 2 and 5 of the list must be ticked and the others not.
    DisplayStateRecord.trackColourBits = 0b100101;
    DisplayStateRecord.trackLabelNames = 1;
    DisplayStateRecord.trackDialogSwitches[0] = 1;
    PastTrackMode = 2;
    ShownTrackCount = 3;
    ShownTrackLength = 12.5f;
    dlg().show();

    EXPECT_TRUE(Control<QRadioButton>("ckTrackDpt")->isChecked());
    EXPECT_TRUE(Control<QRadioButton>("ckSelThin")->isChecked());
    EXPECT_EQ(Control<QComboBox>("cbTimeLast")->currentIndex(), 4);
    EXPECT_EQ(Control<QDateEdit>("TimeFrom")->date(), QDate(2024, 3, 1));
    EXPECT_EQ(Control<QDateEdit>("TimeTo")->date(), QDate(2024, 4, 2));
    // The NaN cannot be turned into a day, so the field falls back to today.
    EXPECT_EQ(Control<QDateEdit>("TimeAfter")->date(), QDate::currentDate());
    auto* colours = Control<QListWidget>("cklSelTrkColor");
    EXPECT_EQ(ColourMaskOf(colours), 0b100101u);
    EXPECT_EQ(colours->item(5)->text(), QStringLiteral("black"));
    EXPECT_TRUE(Control<QCheckBox>("ckShowName")->isChecked());
    EXPECT_TRUE(Control<QCheckBox>("ckShowMark")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>("ckShowDate")->isChecked());
    EXPECT_TRUE(Control<QCheckBox>("ckTrack2Route")->isChecked());
    EXPECT_EQ(Control<QLineEdit>("edTrackConv")->text(), QStringLiteral(" 0.25 Nm"));
    EXPECT_EQ(Control<QLabel>("pnTotal")->text(), QStringLiteral("3 tracks 12.5 NM"));
    // The sample takes the colour from TrackColour, here 5, while pBlue keeps its fixed colour 2
    // whatever the setting is.
    EXPECT_EQ(Control<QLabel>("pTrackW")->palette().color(QPalette::Window), OverlayColour(5));
    EXPECT_EQ(Control<QLabel>("pBlue")->palette().color(QPalette::Window), OverlayColour(2));
    // Showing changed nothing the navigator did not choose.
    EXPECT_EQ(+SettingsRecord.trackFilterLastPeriod, 4);
    EXPECT_EQ(+SettingsRecord.trk_sel_from, DateValueFromDate(2024, 3, 1));
    // Filling the controls makes them emit change signals too. Those must not be taken for edits,
    // or the settings would be rewritten and a redraw requested each time the window opens.
    EXPECT_FALSE(Called("redraw in 3"));

    // The style choices are checked after hide, which is when PastTrackMode and the stored styles
    // must have taken them over.
    Control<QRadioButton>("ckTrackWide")->setChecked(true);
    Control<QRadioButton>("ckSelDpt")->setChecked(true);
    Control<QCheckBox>("ckLostArpa")->setChecked(true);
    calls.clear();
    dlg().hide();
    EXPECT_EQ(PastTrackMode, 3);
    EXPECT_EQ(dlg().HighlightStyle(), 2);
    // Both styles are kept for the next run.
    EXPECT_EQ(+DisplayStateRecord.pastTrackStyle, 4);
    EXPECT_EQ(+DisplayStateRecord.trackHighlightStyle, 2);
    EXPECT_EQ(+DisplayStateRecord.trackDialogSwitches[1], 1);
    EXPECT_TRUE(Called("redraw in 1"));
    dlg().show();
    // Off is the lowest mode, so it checks that a chosen 0 is stored as 1 and replaces the 4 from
    // before.
    Control<QRadioButton>("ckTrackOff")->setChecked(true);
    dlg().hide();
    EXPECT_EQ(PastTrackMode, 0);
    EXPECT_EQ(+DisplayStateRecord.pastTrackStyle, 1);

    // A period outside the list shows " selected above".
    SettingsRecord.trackFilterLastPeriod = 77;
    dlg().show();
    EXPECT_EQ(Control<QComboBox>("cbTimeLast")->currentIndex(), kTrackPeriodSelectedAbove);
    EXPECT_EQ(+SettingsRecord.trackFilterLastPeriod, kTrackPeriodSelectedAbove);
}

TEST_F(TTrackDlgTest, ColoursDatesAndLabelsEditTheSettings) {
    dlg().show();
    calls.clear();
    // The order matters: the panel at place n sets colour n + 1, so pRed gives 1 and pBlack gives
    // 6.
    const char* const panels[] = {"pRed", "pBlue", "pGreen", "pYellow", "pMagenta", "pBlack"};
    for (int colour = 1; colour <= 6; ++colour) {
        SCOPED_TRACE(panels[colour - 1]);
        QLabel* panel = Control<QLabel>(panels[colour - 1]);
        // A QLabel has no click method, so a left button press is built by hand. No release
        // follows, which means the colour has to change on the press.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), panel->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(panel, &press);
        EXPECT_EQ(+SettingsRecord.TrackColour, colour);
        // The sample label must follow at once, without the window being closed and shown again.
        EXPECT_EQ(Control<QLabel>("pTrackN")->palette().color(QPalette::Window), OverlayColour(colour));
    }
    EXPECT_TRUE(Called("overlay"));

    calls.clear();
    auto* colours = Control<QListWidget>("cklSelTrkColor");
    colours->item(1)->setCheckState(Qt::Checked);
    colours->item(4)->setCheckState(Qt::Checked);
    // List items count from 0, unlike the colour numbers above. Items 1 and 4 give 0b000010 and
    // 0b010000, together 0b010010, starting from a mask with nothing ticked.
    EXPECT_EQ(+DisplayStateRecord.trackColourBits, 0b010010);
    EXPECT_TRUE(Called("redraw in 3"));

    calls.clear();
    // Each field gets a different day, so a date written to the wrong setting would be noticed.
    Control<QDateEdit>("TimeFrom")->setDate(QDate(2025, 1, 31));
    Control<QDateEdit>("TimeTo")->setDate(QDate(2025, 2, 1));
    Control<QDateEdit>("TimeAfter")->setDate(QDate(2025, 2, 2));
    EXPECT_EQ(+SettingsRecord.trk_sel_from, DateValueFromDate(2025, 1, 31));
    EXPECT_EQ(+SettingsRecord.trk_sel_to, DateValueFromDate(2025, 2, 1));
    EXPECT_EQ(+SettingsRecord.trk_sel_after, DateValueFromDate(2025, 2, 2));
    EXPECT_TRUE(Called("redraw in 3"));

    Click("ckShowName");
    Click("ckShowMark");
    Click("ckShowDate");
    // Names and dates have fields of their own, while the mark option is kept in the first of the
    // dialog switches.
    EXPECT_EQ(+DisplayStateRecord.trackLabelNames, 1);
    EXPECT_EQ(+DisplayStateRecord.trackDialogSwitches[0], 1);
    EXPECT_EQ(+DisplayStateRecord.trackLabelDates, 1);
    Click("ckShowDate");
    EXPECT_EQ(+DisplayStateRecord.trackLabelDates, 0);
}

TEST_F(TTrackDlgTest, ChartButtonsArmOneModeEachAndHide) {
    struct Case {
        const char* button;
        int deleteMode;
        bool cut;
        bool colour;
        int selectMode;
    };
    // The first three rows arm one mode each and expect the others off; the last arms no editing
    // mode but the track selection.
    const Case cases[] = {{"btnDel", kDeleteTrack, false, false, kSelectNone},
                          {"btnCut", kDeleteNone, true, false, kSelectNone},
                          {"btnColor", kDeleteNone, false, true, kSelectNone},
                          {"btnSelect", kDeleteNone, false, false, kSelectTrack}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        ResetChartToolState();
        // A mode armed before does not stay armed beside the new one.
        ObjectDeleteMode = c.deleteMode == kDeleteTrack ? kDeleteNone : kDeleteTrack;
        trackButton = false;
        calls.clear();
        dlg().show();
        Click(c.button);
        if (c.selectMode == kSelectNone) {
            EXPECT_EQ(ObjectDeleteMode, c.deleteMode);
            EXPECT_EQ(TrackCutMode, c.cut);
            // The plus turns the bool into an int, as the colour mode is compared as a number.
            EXPECT_EQ(TrackColourMode, +c.colour);
        } else {
            EXPECT_EQ(ObjectSelectMode, c.selectMode);
            // Both variables must name the track kind, just as the selection window is asked for.
            EXPECT_EQ(StoreSelectKind, c.selectMode);
            EXPECT_TRUE(Called("selection window"));
        }
        EXPECT_TRUE(trackButton);
        EXPECT_FALSE(dlg().isVisible());
    }
    dlg().show();
    Click("btnSimTarget");
    EXPECT_TRUE(Called("simulation window"));
    EXPECT_FALSE(dlg().isVisible());
}

TEST_F(TTrackDlgTest, SaveAsksForTheRingAndDeleteEmptiesIt) {
    // Each slot gets a latitude other than 0, so counting the nonzero ones later shows whether the
    // whole ring was emptied.
    for (int s = 0; s < PastTrackSlots; ++s) DisplayStateRecord.pastTrackLat[s] = 50.0 + s / 1000.0;
    SettingsRecord.PastTrackIndex = 300;
    SettingsRecord.recordedTrackLength = 77;
    dlg().show();
    Click("btnSave");
    // Save just leaves a request behind. The index stays at 300 because the ring is not touched by
    // the click itself.
    EXPECT_TRUE(PastTrackRestartPending);
    EXPECT_TRUE(trackButton);
    EXPECT_EQ(+SettingsRecord.PastTrackIndex, 300) << "the display tick stores the ring";

    // Delete flips the track button instead of setting it, so it is tried from both states: down
    // becomes up and up becomes down.
    for (bool downBefore : {true, false}) {
        SCOPED_TRACE(downBefore ? "button was down" : "button was up");
        trackButton = downBefore;
        // The first pass empties the ring, so one slot is filled again to give the second pass
        // something to clear.
        DisplayStateRecord.pastTrackLat[5] = 51.0;
        dlg().show();
        Click("btnDelete");
        EXPECT_EQ(trackButton, !downBefore);
        EXPECT_EQ(+SettingsRecord.PastTrackIndex, 0);
        EXPECT_EQ(+SettingsRecord.recordedTrackLength, 0);
        int left = 0;
        for (double lat : DisplayStateRecord.pastTrackLat) left += lat != 0.0 ? 1 : 0;
        EXPECT_EQ(left, 0);
        EXPECT_FALSE(dlg().isVisible());
    }
}

TEST_F(TTrackDlgTest, TrackToRouteOptionAndItsDeviation) {
    // One below the largest value, so the first click up reaches 500 and the second would pass it.
    SettingsRecord.trackToRouteSetting = 499;
    dlg().show();
    Click("ckTrack2Route");
    EXPECT_EQ(+SettingsRecord.trackToRouteOn, 1);
    EXPECT_TRUE(Called("language"));
    Click("ckTrack2Route");
    EXPECT_EQ(+SettingsRecord.trackToRouteOn, 0);

    // The names "up" and "down" are looked up inside udTrackConv, which ties them to this pair of
    // arrows.
    auto* up = dlg().findChild<QWidget*>(QStringLiteral("udTrackConv"))->findChild<QToolButton*>(QStringLiteral("up"));
    auto* down =
        dlg().findChild<QWidget*>(QStringLiteral("udTrackConv"))->findChild<QToolButton*>(QStringLiteral("down"));
    ASSERT_NE(up, nullptr);
    ASSERT_NE(down, nullptr);
    up->click();
    EXPECT_EQ(+SettingsRecord.trackToRouteSetting, 500);
    EXPECT_EQ(Control<QLineEdit>("edTrackConv")->text(), QStringLiteral(" 5.00 Nm"));
    up->click();  // past the largest deviation: refused
    EXPECT_EQ(+SettingsRecord.trackToRouteSetting, 500);
    // The handler returns whether a proposed value is allowed: 0 lies below the smallest
    // deviation, 1 is the smallest.
    EXPECT_FALSE(dlg().udTrackConvChangingEx(0));
    EXPECT_TRUE(dlg().udTrackConvChangingEx(1));
    // The value 1 was accepted just before, so a further step down would propose 0 and is refused.
    // The setting stays at 1, shown as " 0.01 Nm".
    down->click();
    EXPECT_EQ(+SettingsRecord.trackToRouteSetting, 1);
    EXPECT_EQ(Control<QLineEdit>("edTrackConv")->text(), QStringLiteral(" 0.01 Nm"));
}

}  // namespace
