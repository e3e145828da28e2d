// The weather panel in the started workstation: the weather tool button shows it at the
// bottom left with the loaded forecast's status and the overlay on, hides it again, and
// the panel's close box raises the button.
#include <gtest/gtest.h>

#include <QToolButton>

#include "FakeDisplayViews.h"
#include "TwoDayForecast.h"
#include "frame/app/AppWindows.h"
#include "tests/platform/weatherengine/GribFixtures.h"
#include "weather/WeatherManager2.h"

namespace {

class WeatherPanelWiringTest : public RecordingViewsFixture {};

TEST_F(WeatherPanelWiringTest, WeatherButtonShowsAndHidesThePanel) {
    ASSERT_NE(g_WeatherManager, nullptr);
    ASSERT_NE(WeatherDlg2, nullptr);
    weathertest::TempDir dir;
    ASSERT_TRUE(LoadTwoDayForecast(dir));

    QToolButton* weatherBtn = ShownButton("WeatherBtn");
    weatherBtn->click();
    ASSERT_TRUE(WeatherDlg2->isVisible());
    EXPECT_EQ(WeatherDlg2->size(), QSize(481, 255));
    // At the chart's bottom left, its frame's foot on the main window's.
    const QRect inside(form->mapToGlobal(QPoint(0, 0)), form->size());
    EXPECT_EQ(WeatherDlg2->frameGeometry().bottom(), inside.bottom());
    EXPECT_LE(WeatherDlg2->frameGeometry().left(), inside.left());
    EXPECT_TRUE(g_WeatherManager->IsOverlayShown());
    EXPECT_TRUE(WeatherDlg2->sbtTimeline->isEnabled());
    EXPECT_TRUE(WeatherDlg2->sbtData->isEnabled()) << "the download manager started with the window";

    // A page opens wider, up to the side panel: the Legend page's 954 pixels do not fit
    // left of it on the 800-pixel test screen. The main window's layout keeps the panel's
    // own width.
    const int sidePanelLeft = form->MainPanel->mapToGlobal(QPoint(0, 0)).x();
    ASSERT_LT(sidePanelLeft, 954);
    WeatherDlg2->sbtLegend->click();
    form->ArrangeFloatingPanels();
    EXPECT_GT(WeatherDlg2->width(), 481);
    // Up to the side panel and never over it (the room counted from the chart's left edge,
    // inside the main window's frame).
    EXPECT_LE(WeatherDlg2->frameGeometry().right() + 1, sidePanelLeft);
    EXPECT_GE(WeatherDlg2->frameGeometry().right() + 1, sidePanelLeft - 2);

    weatherBtn->click();
    EXPECT_FALSE(WeatherDlg2->isVisible());
    EXPECT_FALSE(g_WeatherManager->IsOverlayShown());

    weatherBtn->click();
    ASSERT_TRUE(WeatherDlg2->isVisible());
    WeatherDlg2->close();
    EXPECT_FALSE(weatherBtn->isChecked()) << "the close box raises the weather button";
}

}  // namespace
