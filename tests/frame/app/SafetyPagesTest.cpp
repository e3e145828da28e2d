// The Boat, Safe and Ais tool pages, driven by their controls' object names on a main
// window over a scripted chart core, with an alarm manager of the test's own.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>

#include "AppTestSupport.h"
#include "alarms/AlarmManager.h"
#include "alarms/TAlarmList.h"
#include "chartdisplay/ScaleSteps.h"
#include "frame/app/MainLoop.h"
#include "frame/app/TUpDown.h"
#include "frame/core/AlarmState.h"
#include "frame/core/DisplayStateRecord.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/SettingsRecord.h"

using namespace std::chrono_literals;

namespace {

// Runs the real main window against a fake chart core and checks what a click or a new combo entry
// leaves behind in the settings records, the alarm manager and the window. The fixture builds the
// window once for each test. The helpers find a control by name and force a change on it, and the
// tests then read the globals those controls write to. These globals outlive a test, so they are
// reset both before and after it. Many tests are tables of cases that run on one window, so a case
// starts from the state the previous one left.
class SafetyPagesTest : public ::testing::Test {
protected:
    // The order matters: the globals are reset before anything is built on them, and the chart
    // core factory and the alarm manager are in place before the window is created.
    void SetUp() override {
        EnsureTestApplication();
        ResetAppGlobals();
        SettingsRecord = SettingsRecordData{};
        DisplayStateRecord = DisplayStateRecordData{};
        PrimaryRoute.checkPending = 0;
        SecondaryRoute.checkPending = 0;
        DisplaySettingsDelay = 0;
        // The factory reads the script member through this each time it is called, so it holds a
        // pointer to the fixture and must be removed before the fixture goes.
        SetChartCoreFactory([this] { return std::make_unique<FakeChartCore>(script); });
        TheAlarmManager = new AlarmManager();
        form = std::make_unique<TForm1>();
        CreateAppWindows(form.get());
        form->ExitWait = 0ms;
        FormsReady = true;
    }
    // The window goes first, while the alarm manager its controls work with still exists. Clearing
    // the factory afterwards drops the lambda that points at this fixture.
    void TearDown() override {
        form.reset();
        delete TheAlarmManager;
        TheAlarmManager = nullptr;
        SetChartCoreFactory({});
        ResetAppGlobals();
        // The target table is global and the test for all active targets sets these flags, so they
        // are cleared here to keep them out of the next test.
        for (Arpa_typ& t : TargetTable) t.activated = 0;
        SettingsRecord = SettingsRecordData{};
        DisplayStateRecord = DisplayStateRecordData{};
    }

    template <typename T>
    T* Find(const char* name) {
        return FindControl<T>(form.get(), name);
    }
    QCheckBox* Check(const char* name) { return Find<QCheckBox>(name); }
    QComboBox* Combo(const char* name) { return Find<QComboBox>(name); }
    // The box ticked (true) or unticked by a click, whatever it showed before.
    void SetTicked(const char* name, bool ticked) {
        QCheckBox* box = Check(name);
        ASSERT_NE(box, nullptr);
        // A box already in the wanted state is first clicked out of it, so the last click is
        // always a real change into that state and its handler runs. A disabled box ignores
        // clicks, so asking it for a change fails the check below.
        if (box->isChecked() == ticked) box->click();
        box->click();
        ASSERT_EQ(box->isChecked(), ticked) << name;
    }
    // The final index is not checked here because a handler may move the box on: with a draught of
    // 13 m, choosing entry 8 of cbSafety ends on entry 10.
    void Choose(const char* name, int index) {
        QComboBox* box = Combo(name);
        ASSERT_NE(box, nullptr);
        // Setting a combo box to the index it already shows emits no change signal, so another
        // entry is selected first: entry 1 when 0 is wanted, otherwise entry 0. The box therefore
        // needs at least two entries, and the handler may run for the detour too.
        if (box->currentIndex() == index) box->setCurrentIndex(index == 0 ? 1 : 0);
        box->setCurrentIndex(index);
    }
    // The entry with this key and code is listed and still active.
    static bool Listed(std::int32_t key, AlarmCode code) {
        for (const TAlarm& a : TheAlarmManager->List()) {
            if (a.key == key && a.code == code && a.active) return true;
        }
        return false;
    }

    TempProgramFolder folder;
    FakeChartCore::Script script;
    TraceCapture traces;
    BoxRecorder boxes;
    std::unique_ptr<TForm1> form;
};

// The stored depth and the shown entry can differ. With a draught of 13 m, entry 8 means 10 m,
// which is too shallow, so 13 is stored while the box moves to entry 10, 16 m, the first one not
// below the draught. A draught of 12 m has an entry of its own, so there both agree.
TEST_F(SafetyPagesTest, SafetyContourIsNeverShallowerThanTheDraught) {
    struct Case {
        const char* name;
        int draught;
        int chosen;  // entry of cbSafety
        int safety;  // metres stored
        int entry;   // the box's entry and user_safe afterwards
    };
    // Entries: 2 3 4 5 6 7 8 9 10 12 16 20 25 30 40 50 100 200 metres.
    const Case cases[] = {
        {"deeper than the draught keeps the entry", 5, 8, 10, 8},
        {"equal to the draught keeps the entry", 10, 8, 10, 8},
        {"below the draught stores the draught", 13, 8, 13, 10},
        {"the draught on an entry selects it", 12, 0, 12, 9},
        {"the first entry without a draught", 0, 0, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsRecord.draught = static_cast<std::int16_t>(c.draught);
        // All three flags are cleared for each case, so a 1 found afterwards comes from this
        // choice and not from the case before.
        PrimaryRoute.checkPending = SecondaryRoute.checkPending = 0;
        DisplaySettingsDelay = 0;
        Choose("cbSafety", c.chosen);
        EXPECT_EQ(int{SettingsRecord.safety}, c.safety);
        EXPECT_EQ(int{SettingsRecord.user_safe}, c.entry);
        EXPECT_EQ(Combo("cbSafety")->currentIndex(), c.entry);
        EXPECT_EQ(PrimaryRoute.checkPending, 1) << "the routes are checked again";
        EXPECT_EQ(SecondaryRoute.checkPending, 1);
        EXPECT_EQ(DisplaySettingsDelay, 1);
    }
}

TEST_F(SafetyPagesTest, CautionAreasIncludeTheRestrictedOnes) {
    QCheckBox* restricted = Check("ckResareAlarm");
    ASSERT_NE(restricted, nullptr);
    // The restricted box starts unticked, so finding it ticked afterwards shows that the caution
    // box did it.
    SetTicked("ckResareAlarm", false);
    SetTicked("ckCautionAlarm", true);
    EXPECT_TRUE(restricted->isChecked());
    EXPECT_FALSE(restricted->isEnabled()) << "cannot be unticked while caution areas sound";
    // The unary plus promotes a narrow field to int, so a failure prints a number even where the
    // field is a character type.
    EXPECT_EQ(+SettingsRecord.alarm_caution, 1);
    EXPECT_EQ(+SettingsRecord.alarm_resare, 1);
    EXPECT_TRUE(TheAlarmManager->CautionAreaAudible());
    EXPECT_TRUE(TheAlarmManager->RestrictedAreaAudible());

    SetTicked("ckCautionAlarm", false);
    EXPECT_TRUE(restricted->isEnabled());
    EXPECT_TRUE(restricted->isChecked()) << "unticking caution areas leaves restricted ones as they are";
    EXPECT_FALSE(TheAlarmManager->CautionAreaAudible());
    // This click only works because the box was enabled again above.
    SetTicked("ckResareAlarm", false);
    EXPECT_FALSE(TheAlarmManager->RestrictedAreaAudible());
}

// The two indications have opposite senses: unticking ckLostAlarm raises 1030, while ticking
// ckAisClassB raises 1029. The remaining rows expect an alarm that is already standing to be
// withdrawn, for ckLaneAlarm whichever way the box is clicked.
TEST_F(SafetyPagesTest, SwitchesRaiseAndClearTheirAlarmsAndIndications) {
    struct Case {
        const char* box;
        bool ticked;
        std::int32_t key;
        AlarmCode code;
        bool listed;  // afterwards
    };
    // In each row the key is the code plus 1000, as in 1257 for code 257.
    const Case cases[] = {
        {"ckLostAlarm", false, 2030, 1030, true}, {"ckLostAlarm", true, 2030, 1030, false},
        {"ckAisClassB", true, 2029, 1029, true},  {"ckAisClassB", false, 2029, 1029, false},
        {"ckAGAlarm", false, 1257, 257, false},   {"ckLaneAlarm", true, 1261, 261, false},
        {"ckLaneAlarm", false, 1261, 261, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + (c.ticked ? " ticked" : " unticked"));
        // An alarm that the switch must clear is raised first.
        if (!c.listed) TheAlarmManager->RaiseAlarm(c.key, c.code, "");
        SetTicked(c.box, c.ticked);
        EXPECT_EQ(Listed(c.key, c.code), c.listed);
    }
    SetTicked("ckAGAlarm", true);
    EXPECT_TRUE(TheAlarmManager->AntigroundingEnabled());
    EXPECT_EQ(+SettingsRecord.alarm_ag, 1);
    SetTicked("ckAGAlarm", false);
    EXPECT_FALSE(TheAlarmManager->AntigroundingEnabled());
    EXPECT_FALSE(TheAlarmManager->AntigroundingAudible());
}

// An indication whose banner runs over two lines is one line in the alarm list, its words
// apart where the banner breaks the line.
TEST_F(SafetyPagesTest, TwoLineIndicationsAreListedWithTheirWordsApart) {
    struct Case {
        const char* box;
        bool ticked;  // the click that raises the indication
        AlarmCode code;
        const char* row;
    };
    const Case cases[] = {
        {"ckAisClassB", true, 1029, "Sleeping Ais class B vessels are hidden"},
        {"ckLostAlarm", false, 1030, "No alarm raised for lost close targets"},
    };
    ASSERT_NE(AlarmList, nullptr);
    AlarmList->show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        SetTicked(c.box, c.ticked);
        AlarmList->RefreshGrid();
        // The placeholder keeps an alarm that is missing from the list apart from one listed with
        // an empty text.
        std::string listed = "(not listed)";
        // List rows count from 1 while the grid's items count from 0, so the alarm of row r has
        // its text in grid row r - 1, column 1.
        for (int r = 1; r < AlarmList->RowCount(); ++r)
            if (const TAlarm* a = AlarmList->AlarmOfRow(r); a != nullptr && a->code == c.code)
                listed = AlarmList->Grid->item(r - 1, 1)->text().toStdString();
        EXPECT_EQ(listed, c.row);
    }
    AlarmList->hide();
}

// The indication depends on range, scale and following together. At 1:50 000 without following, 20
// NM raises it and 30 NM does not. A 12 NM range raises it up to step 12 and no longer at step 13.
// Following lowers the range needed: 12 NM is then enough at 1:50 000, but 6 NM is not.
TEST_F(SafetyPagesTest, AisRangeIndicationFollowsTheRangeAndTheChartScale) {
    auto* autoBtn = form->ToolButton(QStringLiteral("AutoBtn"));
    ASSERT_NE(autoBtn, nullptr);
    // A button that is not checkable ignores setChecked, and the rows with following would then
    // test nothing.
    autoBtn->setCheckable(true);
    struct Case {
        const char* name;
        int entry;  // cmbAisRange: 3 6 12 20 30 40 50 NM, no limit
        int step;   // 8 is 1:50 000
        bool following;
        bool raised;
    };
    const Case cases[] = {
        {"12 NM at 1:50 000 without following", 2, 8, false, true},
        {"50 NM at 1:50 000", 6, 8, false, false},
        {"20 NM at 1:50 000", 3, 8, false, true},
        {"30 NM", 4, 8, false, false},
        {"no limit", 7, 8, false, false},
        {"12 NM at 1:1 000 000", 2, 14, false, false},
        {"12 NM at 1:500 000 (step 13)", 2, 13, false, false},
        {"12 NM at 1:300 000 (step 12)", 2, 12, false, true},
        {"12 NM following at 1:50 000 covers the chart", 2, 8, true, false},
        {"6 NM following at 1:50 000 does not", 1, 8, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Scale and following are set before the range is chosen, because the choice is what makes
        // the page judge them. Several rows in a row use entry 2, where Choose leaves the entry
        // and returns to it so that the new scale is taken into account.
        form->Scale.scaleStep = c.step;
        form->Scale.scaleDenominator = static_cast<float>(ScaleSteps[static_cast<std::size_t>(c.step)]);
        autoBtn->setChecked(c.following);
        DisplaySettingsDelay = 0;
        Choose("cmbAisRange", c.entry);
        EXPECT_EQ(Listed(2028, 1028), c.raised);
        EXPECT_EQ(DisplaySettingsDelay, 1);
    }
}

TEST_F(SafetyPagesTest, AllTargetsActiveReachesEveryTargetAndNoLimitSwitchesItOff) {
    QCheckBox* active = Check("ckAisActive");
    QCheckBox* classB = Check("ckAisClassB");
    ASSERT_TRUE(active != nullptr && classB != nullptr);
    // A limited range comes first, since the box for all targets is disabled while the range has
    // no limit.
    Choose("cmbAisRange", 2);
    SetTicked("ckAisActive", true);
    EXPECT_EQ(+SettingsRecord.ais_active, 1);
    for (int slot : {0, 1234, 1999}) EXPECT_EQ(TargetTable[slot].activated, 1) << slot;
    EXPECT_EQ(TargetTable[OwnAisSlot].activated, 0) << "the own AIS slot is no target";
    EXPECT_FALSE(classB->isEnabled());

    // Entry 7 has no limit and is stored as 9999. It also unticks and disables ckAisActive, takes
    // the activation back from the targets and releases the class B box.
    Choose("cmbAisRange", 7);
    EXPECT_EQ(int{SettingsRecord.AisRangeLimit}, 9999);
    EXPECT_FALSE(active->isChecked());
    EXPECT_FALSE(active->isEnabled());
    EXPECT_EQ(+SettingsRecord.ais_active, 0);
    EXPECT_EQ(TargetTable[1234].activated, 0);
    EXPECT_TRUE(classB->isEnabled());
    Choose("cmbAisRange", 6);
    EXPECT_TRUE(active->isEnabled());
    EXPECT_EQ(int{SettingsRecord.AisRangeLimit}, 50);
}

// The trail length in minutes is points times (skip + 1). The 4 h entry keeps 120 points and skips
// 1, so 120 * 2 = 240 minutes, and the 24 h entry gives 120 * 12 = 1440. From 2 h upwards
// aisTrackMinutes stays at 120 and only the skip grows, so the field alone does not tell the
// length.
TEST_F(SafetyPagesTest, TargetTrailPointsAndSpacing) {
    struct Case {
        int entry;
        const char* text;
        int points;
        int skip;
    };
    const Case cases[] = {
        {0, "      3 min.", 3, 0},  {8, "2 h.  (1m)", 120, 0}, {9, "4 h.  (2m)", 120, 1},
        {10, "6 h.  (3m)", 120, 2}, {11, "12 h.(6m)", 120, 5}, {12, "24 h.(12m)", 120, 11},
    };
    QComboBox* track = Combo("cmbAisTrack");
    ASSERT_NE(track, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DisplaySettingsDelay = 0;
        Choose("cmbAisTrack", c.entry);
        EXPECT_EQ(track->currentText(), QString::fromUtf8(c.text));
        EXPECT_EQ(int{SettingsRecord.ais_track}, c.entry);
        EXPECT_EQ(int{SettingsRecord.aisTrackMinutes}, c.points);
        EXPECT_EQ(int{SettingsRecord.ais_track_del}, c.skip);
        EXPECT_EQ(DisplaySettingsDelay, 1);
    }
}

TEST_F(SafetyPagesTest, ChangingACpaLimitAcknowledgesNoAlarm) {
    ASSERT_NE(AlarmList, nullptr);
    // The list is hidden first, so finding it shown later proves that the changed limit brought it
    // up.
    AlarmList->hide();
    // The navigator has not seen this alarm yet.
    TheAlarmManager->RaiseAlarm(1263, 263, "", true);
    ASSERT_TRUE(TheAlarmManager->HasUnacknowledged(263));

    Choose("cbCpaTime", 6);
    EXPECT_TRUE(TheAlarmManager->HasUnacknowledged(263)) << "a setting acknowledges nothing";
    EXPECT_FALSE(AlarmList->isHidden()) << "the alarm list shows what waits";
    EXPECT_EQ(int{SettingsRecord.cpa_time}, 6);
    EXPECT_FLOAT_EQ(form->CpaTimeLimitMinutes, 10.0f);

    Choose("cbCpaDist", 0);
    EXPECT_TRUE(TheAlarmManager->HasUnacknowledged(263));
    EXPECT_EQ(int{SettingsRecord.cpa_dist}, 0);
    // 0.0135 NM is about 25 m, at 1852 m to the mile.
    EXPECT_FLOAT_EQ(form->CpaDistanceLimitNm, 0.0135f);

    // With nothing waiting the list stays as it was.
    ASSERT_TRUE(TheAlarmManager->AcknowledgeByKey(1263));
    // The earlier choices had opened the list, so it must be hidden again before the case with
    // nothing waiting.
    AlarmList->hide();
    Choose("cbCpaDist", 9);
    EXPECT_TRUE(AlarmList->isHidden());
    EXPECT_FLOAT_EQ(form->CpaDistanceLimitNm, 2.0f);
}

TEST_F(SafetyPagesTest, EverySectorEntryShowsTheDegreesItStores) {
    struct Case {
        const char* text;
        int degrees;
    };
    const Case cases[] = {
        {" \u00b1 1 \u00b0", 1},   {" \u00b1 2 \u00b0", 2},   {" \u00b1 5 \u00b0", 5},   {" \u00b1 10 \u00b0", 10},
        {" \u00b1 15 \u00b0", 15}, {" \u00b1 20 \u00b0", 20}, {" \u00b1 25 \u00b0", 25}, {" \u00b1 30 \u00b0", 30},
        {" \u00b1 35 \u00b0", 35}, {" \u00b1 40 \u00b0", 40}, {" \u00b1 45 \u00b0", 45},
    };
    QComboBox* sector = Combo("cbSector");
    ASSERT_NE(sector, nullptr);
    // The table is indexed by the box's own entry number, so the count must match before the loop.
    // From entry 2 on the degrees are 5 * (i - 1), for example 45 at entry 10; the first two
    // entries are 1 and 2.
    ASSERT_EQ(sector->count(), 11);
    for (int i = 0; i < 11; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.text);
        Choose("cbSector", i);
        EXPECT_EQ(sector->itemText(i), QString::fromUtf8(c.text));
        EXPECT_EQ(int{SettingsRecord.safe_sector}, i) << "stored indexes keep their meaning";
        EXPECT_EQ(int{SettingsRecord.lookAheadHalfAngle}, c.degrees);
    }
}

// Positions are hundredths of a nautical mile, so 50 reads 0.5 NM. The value -1 means not set and
// is the lower end of the range, one step below a real 0, and maximumWheelOver is the upper end.
TEST_F(SafetyPagesTest, WheeloverStaysWithinItsRangeAndShowsNotSet) {
    SettingsRecord.maximumWheelOver = 50;
    auto* upDown = Find<TUpDown>("udWheelover");
    QLineEdit* edit = Find<QLineEdit>("edWheelover");
    ASSERT_TRUE(upDown != nullptr && edit != nullptr);
    struct Case {
        const char* name;
        int from;
        int step;
        int position;
        const char* text;
    };
    const Case cases[] = {
        {"up from not set", -1, 1, 0, "0 NM"},
        {"down to not set", 0, -1, -1, "------"},
        {"never below not set", -1, -1, -1, "------"},
        {"up to the maximum", 49, 1, 50, "0.5 NM"},
        {"never above the maximum", 50, 1, 50, "0.5 NM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        upDown->SetPosition(c.from);
        // Calling the handler by hand brings the record and the text to the starting value, so a
        // step refused at either end is checked against this row's own start.
        form->udWheeloverChangingEx(c.from);
        upDown->Step(c.step);
        EXPECT_EQ(upDown->Position(), c.position);
        EXPECT_EQ(int{SettingsRecord.wp_wol}, c.position);
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.text));
    }
}

// The stored value is usually not the entry number: entry 12 of cbBoatVector stores 30 minutes and
// entry 12 of cbFwd stores 1800 seconds. Some choices must also reach the chart frame or the mini
// map scale without a further call.
TEST_F(SafetyPagesTest, ControlsStoreIntoTheirFields) {
    SetTicked("ckNoAisHdg", true);
    EXPECT_EQ(+DisplayStateRecord.ais_hideHDG, 1);
    SetTicked("ckRouteLane", true);
    EXPECT_EQ(+DisplayStateRecord.routeLanesDrawn, 1);
    SetTicked("ckShipoutline", true);
    EXPECT_EQ(+SettingsRecord.shipoutline, 1);
    EXPECT_TRUE(form->Frame().items.shipOutline) << "reaches the chart frame at once";
    Choose("cbBoatVector", 12);
    EXPECT_EQ(int{SettingsRecord.vectorTime}, 30);
    EXPECT_FLOAT_EQ(form->Frame().items.vectorTimeMinutes, 30.0f);
    Choose("cmbAisLost", 5);
    EXPECT_EQ(int{SettingsRecord.aisLostRangeNm}, 10);
    Choose("cbShallowCont", 3);
    EXPECT_EQ(+SettingsRecord.shallowContourDepth, 5);
    Choose("cbDeepCont", 8);
    EXPECT_EQ(+SettingsRecord.deepContourDepth, 200);
    Choose("cbFwd", 12);
    EXPECT_EQ(int{SettingsRecord.lookAheadSeconds}, 1800);
    EXPECT_EQ(form->Scale.miniMapScaleStep, 12) << "a longer check time shows a wider mini map";
    Choose("cmbSafeHazards", 2);
    EXPECT_EQ(+SettingsRecord.auto_safe_haz, 2);
    SetTicked("ckWorldCheck", false);
    EXPECT_EQ(+SettingsRecord.ag_world, 0);
}

}  // namespace

namespace {

TEST_F(SafetyPagesTest, StartUpPutsTheStoredValuesIntoThePages) {
    // The reference names the live global record, so these assignments change it directly as well
    // as preparing the file written below.
    SettingsRecordData& s = SettingsRecord;
    s = SettingsRecordData{};
    s.mmsi = 211000000;
    s.chartset[0] = 1;
    s.draught_max = 13;
    s.user_safe = 8;  // 10 m: below the draught
    s.safe_fwd = 5;
    s.safe_sector = 8;  // 35 degrees
    s.ais_range = 7;    // no limit
    s.ais_active = 1;
    s.ais_hideB = 1;
    s.ais_track = 12;
    s.alarm_caution = 1;
    s.cpa_time = 3;
    s.cpa_dist = 9;
    s.maximumWheelOver = 50;
    s.wp_wol = 20;
    s.shallow_cont = 2;
    // The file must be in the program folder before RunStartup is called.
    ASSERT_TRUE(WriteSettingsRecord(folder.Path() / "dta4.res"));
    ASSERT_TRUE(RunStartup(*form));

    EXPECT_EQ(Combo("cbSafety")->currentIndex(), 10) << "16 m: the first entry not below the 13 m draught";
    // This differs from a choice made by hand, which would store the draught itself, 13. Here the
    // depth of the selected entry is stored.
    EXPECT_EQ(int{SettingsRecord.safety}, 16) << "the entry the box kept, never shallower than the draught";
    EXPECT_EQ(Combo("cbFwd")->currentIndex(), 5);
    EXPECT_EQ(Combo("cbSector")->currentText(), QStringLiteral(" \u00b1 35 \u00b0"));
    EXPECT_EQ(int{SettingsRecord.lookAheadHalfAngle}, 35);
    EXPECT_EQ(Combo("cbShallowCont")->currentIndex(), 2);
    EXPECT_EQ(+SettingsRecord.shallowContourDepth, 2);
    EXPECT_EQ(Combo("cmbAisRange")->currentIndex(), 7);
    // The stored tick survives start-up although the range has no limit, whereas choosing that
    // range by hand unticks the box. Only the disabled state is the same.
    EXPECT_TRUE(Check("ckAisActive")->isChecked());
    EXPECT_FALSE(Check("ckAisActive")->isEnabled());
    EXPECT_TRUE(Check("ckAisClassB")->isChecked());
    EXPECT_FALSE(Check("ckAisClassB")->isEnabled());
    // Entry 12 is the 24 h trail, which skips 11 minutes between points.
    EXPECT_EQ(int{SettingsRecord.ais_track_del}, 11);
    EXPECT_TRUE(Check("ckCautionAlarm")->isChecked());
    // Only alarm_caution was set in the record; the restricted box is ticked and locked because of
    // it.
    EXPECT_TRUE(Check("ckResareAlarm")->isChecked());
    EXPECT_FALSE(Check("ckResareAlarm")->isEnabled());
    EXPECT_TRUE(Check("ckWorldCheck")->isChecked()) << "non-ENC dangers count from the start";
    EXPECT_FALSE(Check("ckFlir")->isEnabled()) << "no camera port";
    EXPECT_EQ(Combo("cbCpaTime")->currentIndex(), 3);
    EXPECT_FLOAT_EQ(form->CpaTimeLimitMinutes, 2.0f);
    EXPECT_FLOAT_EQ(form->CpaDistanceLimitNm, 2.0f);
    // The stored 20 is in hundredths of a mile.
    EXPECT_EQ(Find<QLineEdit>("edWheelover")->text(), QStringLiteral("0.2 NM"));
}

}  // namespace
