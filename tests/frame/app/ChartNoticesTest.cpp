// The notice at the top of the chart on the workstation as the navigator runs it: the
// replay's "REPLAY" while "Replay situation" is down, and gone with it.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "RunningWorkstation.h"
#include "frame/app/AppWindows.h"
#include "frame/app/TickTargets.h"
#include "tests/support/VisibleClick.h"

namespace {

using namespace runningworkstation;

class ChartNoticesTest : public RunningWorkstationFixture {
protected:
    // The Log page shown by the Tools button and its tab, clicked where they are seen.
    void OpenLogPage() {
        if (!form->ToolDlg->isVisible()) {
            ASSERT_TRUE(testsupport::ClickVisible(form->ToolButton(QStringLiteral("ToolBtn"))));
        }
        QTabBar* tabs = form->ToolDlg->tabBar();
        const QPoint at = tabs->tabRect(TForm1::kPageLog).center();
        ASSERT_TRUE(testsupport::SeenAt(tabs, at));
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, at);
        ASSERT_EQ(form->ToolDlg->currentWidget(), form->TabLog);
    }
    // Display ticks until the chart shows `notice` at its top.
    bool NoticeShown(const QString& notice) {
        return WaitFor(
            [&] {
                form->iTimers1Timer1();
                return DrawnChartNotice() == notice;
            },
            10000);
    }
};

TEST_F(ChartNoticesTest, TheReplayNoticeGoesWithTheReplay) {
    TForm1& f = Start();
    ASSERT_TRUE(FirstFix(kStartLat, kStartLon));
    ASSERT_TRUE(WaitUntilShown());
    ASSERT_TRUE(CurrentPicture());
    const QString live = DrawnChartNotice();

    ASSERT_NO_FATAL_FAILURE(OpenLogPage());
    ASSERT_TRUE(testsupport::ClickVisible(f.btnReplay));
    ASSERT_TRUE(ReplayDlg->isVisible());
    // "Show positions" with no replay file for the day stops the replay at once.
    ASSERT_TRUE(testsupport::ClickVisible(ReplayDlg->btnStart));
    EXPECT_TRUE(NoticeShown(QStringLiteral("REPLAY"))) << "shows \"" << DrawnChartNotice().toStdString() << "\"";

    ASSERT_TRUE(testsupport::ClickVisible(f.btnReplay));
    ASSERT_FALSE(f.btnReplay->isChecked());
    EXPECT_TRUE(NoticeShown(live)) << "the live chart still shows \"" << DrawnChartNotice().toStdString() << "\"";
    EXPECT_NE(DrawnChartNotice(), QStringLiteral("REPLAY"));
}

}  // namespace
