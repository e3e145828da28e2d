// The Safe page's "Caution area" and "Restricted area" switches on the workstation as the
// navigator uses them: the caution areas the look-ahead finds ahead are listed either way
// (they are cautions of the chart), and the switches decide whether they sound.
#include <gtest/gtest.h>

#include <algorithm>

#include <QCheckBox>
#include <QTabBar>
#include <QTabWidget>

#include "RunningWorkstation.h"
#include "alarms/AlarmCode.h"
#include "alarms/AlarmManager.h"
#include "tests/support/OffscreenScreen.h"
#include "tests/support/VisibleClick.h"

namespace {

class AreaAlarmSwitches : public RunningWorkstationFixture {
protected:
    // The smaller bridge screen, where the tool pages stay in the side panel.
    void SetUp() override {
        if (!testsupport::UseOffscreenScreen(QSize(1280, 1024)))
            GTEST_SKIP() << "needs a screen of its own size: run it alone (ctest does)";
        RunningWorkstationFixture::SetUp();
    }
    // Started with the caution switch as stored; the look-ahead 600 s ahead.
    void StartWith(bool cautionTicked) {
        Start([cautionTicked](SettingsRecordData& s) {
            s.alarm_caution = cautionTicked ? 1 : 0;
            s.alarm_resare = cautionTicked ? 1 : 0;
            s.safe_fwd = 9;
            s.safe_sector = 3;
        });
        ASSERT_TRUE(FirstFix(runningworkstation::kStartLat, runningworkstation::kStartLon));
        ASSERT_TRUE(WaitUntilShown());
        if (!form->ToolDlg->isVisible()) {
            ASSERT_TRUE(testsupport::ClickVisible(form->ToolButton(QStringLiteral("ToolBtn"))));
        }
        QTabBar* pages = form->ToolDlg->tabBar();
        ASSERT_TRUE(testsupport::ClickVisibleAt(pages, pages->tabRect(TForm1::kPageSafety).center()));
        ASSERT_EQ(form->ToolDlg->currentIndex(), TForm1::kPageSafety);
    }
    // The box clicked where it is seen until it shows `ticked`.
    void SetBox(QCheckBox* box, bool ticked) {
        if (box->isChecked() != ticked) {
            ASSERT_TRUE(testsupport::ClickVisible(box));
        }
        ASSERT_EQ(box->isChecked(), ticked) << box->objectName().toStdString();
    }
    // The caution-area alarms listed once the ship heads east at 10 kn for the fish trap
    // area off the bay's eastern shore.
    std::vector<TAlarm> CautionAreasAhead() {
        EXPECT_TRUE(Fix(38.930, -76.405, 90.0, 10.0));
        std::vector<TAlarm> found;
        EXPECT_TRUE(WaitFor([&] {
            form->iTimers1Timer1();
            found.clear();
            for (const TAlarm& a : TheAlarmManager->List())
                if (a.code == alarmcode::kCaution) found.push_back(a);
            return !found.empty();
        })) << "the look-ahead listed no caution area";
        return found;
    }
};

TEST_F(AreaAlarmSwitches, UntickedTheCautionAreasAheadAreListedSilent) {
    ASSERT_NO_FATAL_FAILURE(StartWith(true));
    ASSERT_FALSE(form->ckResareAlarm->isEnabled()) << "restricted areas sound with the caution areas";
    ASSERT_NO_FATAL_FAILURE(SetBox(form->ckCautionAlarm, false));
    ASSERT_TRUE(form->ckResareAlarm->isEnabled());
    ASSERT_NO_FATAL_FAILURE(SetBox(form->ckResareAlarm, false));

    const std::vector<TAlarm> listed = CautionAreasAhead();
    for (const TAlarm& a : listed) EXPECT_FALSE(a.audible) << a.text << " sounds with its switch off";
}

TEST_F(AreaAlarmSwitches, TickedTheCautionAreasAheadSound) {
    ASSERT_NO_FATAL_FAILURE(StartWith(false));
    ASSERT_NO_FATAL_FAILURE(SetBox(form->ckCautionAlarm, true));
    EXPECT_TRUE(form->ckResareAlarm->isChecked());

    const std::vector<TAlarm> listed = CautionAreasAhead();
    for (const TAlarm& a : listed) EXPECT_TRUE(a.audible) << a.text << " is silent with its switch on";
}

}  // namespace
