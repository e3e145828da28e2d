// The notice at the top of the chart on the workstation as the navigator runs it: the
// replay's "REPLAY" while "Replay situation" is down, and gone with it; "Larger scale ENC
// data available" while the bay's cell lies under a chart zoomed out beyond it; "No chart
// data at this scale" where no chart of any scale lies under the ship.
#include <gtest/gtest.h>

#include <string>

#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "RunningWorkstation.h"
#include "frame/app/AppWindows.h"
#include "frame/app/TickTargets.h"
#include "platform/chartengine/WorldChart.h"
#include "tests/support/KeyboardChoice.h"
#include "tests/support/VisibleClick.h"

namespace {

using namespace runningworkstation;

class ChartNoticesTest : public RunningWorkstationFixture {
protected:
    // Display ticks until the chart shows `notice` at its top.
    bool NoticeShown(const QString& notice) {
        return WaitFor(
            [&] {
                form->iTimers1Timer1();
                return DrawnChartNotice() == notice;
            },
            10000);
    }
    // Clicks "Zoom out" or "Zoom in" where it is seen, picture by picture, until the scale
    // panel reads `scale`, the scale of step `step`.
    ::testing::AssertionResult ZoomTo(int step, const QString& scale) {
        for (int click = 0; click <= kMaxScaleStep && form->Scale.scaleStep != step; ++click) {
            const bool out = form->Scale.scaleStep < step;
            ::testing::AssertionResult clicked = testsupport::ClickVisible(
                form->ToolButton(out ? QStringLiteral("ZoomOutBtn") : QStringLiteral("ZoomInBtn")));
            if (!clicked) return clicked;
            if (!CurrentPicture()) return ::testing::AssertionFailure() << "no picture after a zoom click";
        }
        if (form->ZoomPanel->text() != scale)
            return ::testing::AssertionFailure() << "the scale panel reads " << form->ZoomPanel->text().toStdString();
        return ::testing::AssertionSuccess();
    }
    static constexpr const char* kLargerScale = "Larger scale ENC data available";
    static constexpr const char* kNoChartData = "No chart data at this scale";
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

// Zoomed out, the bay's approach cell stays on the chart as long as it can be read (to
// about 1:2 800 000); beyond, the World shorelines are the chart at the ship, and the
// notice tells of the cell under them.
TEST_F(ChartNoticesTest, ZoomedOutBeyondTheBaysCellTheNoticeTellsOfIt) {
    std::string error;
    ASSERT_TRUE(chartengine::BuildWorldChart(folder.Path() / "Charts" / "World.db", &error)) << error;
    InstallLanguageFiles();
    Start([](SettingsRecordData& s) { s.chartset[1] = 1; });  // the World chart on beside the cell
    ASSERT_TRUE(FirstFix(kStartLat, kStartLon));
    ASSERT_TRUE(WaitUntilShown());
    ASSERT_TRUE(CurrentPicture());
    EXPECT_TRUE(NoticeShown(QString())) << "at the cell's scale the chart shows \"" << DrawnChartNotice().toStdString()
                                        << "\"";

    ASSERT_TRUE(ZoomTo(15, QStringLiteral("1:3M")));
    EXPECT_TRUE(NoticeShown(QString::fromLatin1(kLargerScale)))
        << "at 1:3 000 000 the chart shows \"" << DrawnChartNotice().toStdString() << "\"";

    // A language chosen on the Log page words the notice anew at once, the chart left as it is.
    ASSERT_NO_FATAL_FAILURE(OpenLogPage());
    ASSERT_TRUE(testsupport::ChooseByKeys(form->cmbLanguage, QStringLiteral("norsk")));
    EXPECT_TRUE(NoticeShown(QStringLiteral("ENC-data i større målestokk finnes")))
        << "in Norwegian the chart shows \"" << DrawnChartNotice().toStdString() << "\"";
    ASSERT_TRUE(testsupport::ChooseByKeys(form->cmbLanguage, QStringLiteral("english")));
    EXPECT_TRUE(NoticeShown(QString::fromLatin1(kLargerScale)))
        << "back in English the chart shows \"" << DrawnChartNotice().toStdString() << "\"";

    // At 1:1 000 000 the cell itself is the chart at the ship: nothing larger to tell of.
    ASSERT_TRUE(ZoomTo(14, QStringLiteral("1:1M")));
    EXPECT_TRUE(NoticeShown(QString())) << "over the cell the chart still shows \"" << DrawnChartNotice().toStdString()
                                        << "\"";
}

// Out at sea off the bay, with only the bay's cell installed (no World chart), no chart of
// any scale lies under the ship.
TEST_F(ChartNoticesTest, OutsideEveryChartTheNoticeSaysThereIsNoChartData) {
    constexpr double kOpenSeaLat = 37.50, kOpenSeaLon = -74.50;
    Start();
    ASSERT_TRUE(FirstFix(kOpenSeaLat, kOpenSeaLon));
    ASSERT_TRUE(WaitUntilShown());
    ASSERT_TRUE(CurrentPicture());
    ASSERT_TRUE(ZoomTo(14, QStringLiteral("1:1M")));
    EXPECT_TRUE(NoticeShown(QString::fromLatin1(kNoChartData)))
        << "the chart shows \"" << DrawnChartNotice().toStdString() << "\"";

    // The ship comes into the bay: the cell lies under it, and the notice goes.
    ASSERT_TRUE(Fix(kStartLat, kStartLon));
    EXPECT_TRUE(WaitFor(
        [&] {
            form->iTimers1Timer1();
            return DrawnChartNotice() != QString::fromLatin1(kNoChartData);
        },
        10000))
        << "in the bay the chart still shows \"" << DrawnChartNotice().toStdString() << "\"";
}

}  // namespace
