// The side panel's position source and satellite texts follow the position feed on the
// workstation as the navigator runs it: the satellite count while the receiver sends;
// dead reckoning ("D.R.", no satellites) once position 1 has timed out; the receiver's
// texts again as soon as it is back, also after a replay.
#include <gtest/gtest.h>

#include <filesystem>

#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "RunningWorkstation.h"
#include "frame/app/AppWindows.h"
#include "mariner/records/ReplayFile.h"
#include "sensors/SensorCounters.h"
#include "tests/support/VisibleClick.h"

namespace {

using namespace runningworkstation;

class GnssStatusTextsTest : public RunningWorkstationFixture {
protected:
    // The side panel's position source and satellite texts after a display tick.
    std::string PanelTexts() {
        form->iTimers1Timer1();
        return (form->txGPS->text() + QStringLiteral(" | ") + form->txSats->text()).toStdString();
    }
    // The receiver falls silent: the supervision's seconds run until position 1 is lost.
    ::testing::AssertionResult FeedTimesOut() {
        for (int s = 0; s < 120 && SensorTimeouts[kCounterPosition1] >= 0; ++s) form->iTimers1Timer3();
        if (SensorTimeouts[kCounterPosition1] >= 0)
            return ::testing::AssertionFailure() << "position 1 never timed out";
        return ::testing::AssertionSuccess();
    }
    static constexpr const char* kReceiver = "GPS | 8 sats";
};

TEST_F(GnssStatusTextsTest, TheTextsFollowTheFeedThroughATimeOut) {
    TForm1& f = Start();
    ASSERT_TRUE(FirstFix(kStartLat, kStartLon));
    ASSERT_TRUE(WaitUntilShown());
    ASSERT_TRUE(Fix(kStartLat, kStartLon));
    EXPECT_EQ(PanelTexts(), kReceiver);

    // Without fixes the ship goes on by dead reckoning, and the panel says so.
    ASSERT_TRUE(FeedTimesOut());
    EXPECT_EQ(PanelTexts(), "D.R. | ");
    EXPECT_TRUE(f.pnDR->isVisible());

    // The same receiver is back with the same satellites and fix quality (its first fix
    // gives the quality again, the next places the ship).
    ASSERT_TRUE(FirstFix(kStartLat, kStartLon + 0.001));
    EXPECT_EQ(PanelTexts(), kReceiver) << "the panel did not take the receiver back";
    EXPECT_FALSE(f.pnDR->isVisible()) << "the fix did not end dead reckoning";
}

TEST_F(GnssStatusTextsTest, AfterAReplayTheTextsAreTheReceiversAgain) {
    TForm1& f = Start();
    ASSERT_TRUE(FirstFix(kStartLat, kStartLon));
    ASSERT_TRUE(WaitUntilShown());
    ASSERT_TRUE(Fix(kStartLat, kStartLon));
    ASSERT_EQ(PanelTexts(), kReceiver);
    // The supervision records the minute that the replay then shows.
    f.iTimers1Timer3();
    ASSERT_TRUE(std::filesystem::exists(ReplayFilePath(folder.Path() / "Replay", QDate::currentDate())));

    ASSERT_NO_FATAL_FAILURE(OpenLogPage());
    ASSERT_TRUE(testsupport::ClickVisible(f.btnReplay));
    ASSERT_TRUE(ReplayDlg->isVisible());
    ASSERT_TRUE(testsupport::ClickVisible(ReplayDlg->btnStart));
    for (int s = 0; s < 3; ++s) {
        f.iTimers1Timer3();
        f.iTimers1Timer1();
    }
    ASSERT_TRUE(testsupport::ClickVisible(f.btnReplay));
    ASSERT_FALSE(f.btnReplay->isChecked());

    ASSERT_TRUE(Fix(kStartLat, kStartLon + 0.001));
    EXPECT_EQ(PanelTexts(), kReceiver) << "after the replay";

    // A time-out after the replay is shown as before it.
    ASSERT_TRUE(FeedTimesOut());
    EXPECT_EQ(PanelTexts(), "D.R. | ");
    ASSERT_TRUE(FirstFix(kStartLat, kStartLon + 0.002));
    EXPECT_EQ(PanelTexts(), kReceiver) << "after the time-out that followed the replay";
}

}  // namespace
