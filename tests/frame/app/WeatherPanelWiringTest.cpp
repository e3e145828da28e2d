// The weather panel in the started workstation: the weather tool button shows it at the
// bottom left with the loaded forecast's status and the overlay on, hides it again, and
// the panel's close box raises the button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QPushButton>
#include <QToolButton>

#include "FakeDisplayViews.h"
#include "frame/app/AppWindows.h"
#include "tests/platform/weatherengine/GribFixtures.h"
#include "tests/support/KeyboardChoice.h"
#include "weather/WeatherManager2.h"

namespace {

class WeatherPanelWiringTest : public RecordingViewsFixture {};

TEST_F(WeatherPanelWiringTest, WeatherButtonShowsAndHidesThePanel) {
    ASSERT_NE(g_WeatherManager, nullptr);
    ASSERT_NE(WeatherDlg2, nullptr);
    weathertest::TempDir dir;
    weathertest::GribField t;
    t.values.assign(9, 290.0);
    weathertest::GribField later = t;
    later.date = 20260102;
    ASSERT_TRUE(weathertest::WriteGrib(dir / "f.grib2", {t, later}));
    ASSERT_EQ(g_WeatherManager->LoadGribFile((dir / "f.grib2").string()), S_OK);

    QToolButton* weatherBtn = ShownButton("WeatherBtn");
    weatherBtn->click();
    ASSERT_TRUE(WeatherDlg2->isVisible());
    EXPECT_EQ(WeatherDlg2->size(), QSize(481, 255));
    EXPECT_EQ(WeatherDlg2->pos(), QPoint(0, form->ScreenH() - 255));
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
    EXPECT_EQ(WeatherDlg2->frameGeometry().right() + 1, sidePanelLeft);

    weatherBtn->click();
    EXPECT_FALSE(WeatherDlg2->isVisible());
    EXPECT_FALSE(g_WeatherManager->IsOverlayShown());

    weatherBtn->click();
    ASSERT_TRUE(WeatherDlg2->isVisible());
    WeatherDlg2->close();
    EXPECT_FALSE(weatherBtn->isChecked()) << "the close box raises the weather button";
}

// The colour of a button's picture as it is shown: the first fully opaque pixel.
QColor PictureColour(const QAbstractButton* button) {
    const QImage picture = button->icon()
                               .pixmap(button->iconSize(), button->isEnabled() ? QIcon::Normal : QIcon::Disabled)
                               .toImage()
                               .convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) == 255) return QColor(picture.pixel(x, y));
    return QColor();
}

// Night chosen on the Daylight box as the officer does: the time arrows and the layer
// pictures are drawn in the night's button text (dimmed on a disabled button), not in a
// black lost on the dark faces.
TEST_F(WeatherPanelWiringTest, AtNightThePanelsPicturesTakeTheNightsButtonText) {
    ASSERT_NE(WeatherDlg2, nullptr);
    weathertest::TempDir dir;
    weathertest::GribField t;
    t.values.assign(9, 290.0);
    weathertest::GribField later = t;
    later.date = 20260102;
    ASSERT_TRUE(weathertest::WriteGrib(dir / "f.grib2", {t, later}));
    ASSERT_EQ(g_WeatherManager->LoadGribFile((dir / "f.grib2").string()), S_OK);
    ShownButton("WeatherBtn")->click();
    ASSERT_TRUE(WeatherDlg2->isVisible());

    const QAbstractButton* pictured[] = {WeatherDlg2->WbtnTimeStepPrevDay, WeatherDlg2->WbtnTimeStepNext,
                                         WeatherDlg2->sbtEasyTemp, WeatherDlg2->sbtEasyWind};
    ASSERT_TRUE(WeatherDlg2->sbtEasyTemp->isEnabled()) << "the forecast's temperature";
    ASSERT_FALSE(WeatherDlg2->sbtEasyWind->isEnabled()) << "no wind in the forecast";
    const QColor dayText = QApplication::palette().color(QPalette::ButtonText);
    for (const QAbstractButton* b : pictured) {
        SCOPED_TRACE(b->objectName().toStdString());
        ASSERT_FALSE(b->icon().isNull()) << "every one has its picture";
        if (b->isEnabled()) EXPECT_EQ(PictureColour(b), dayText);
    }

    ASSERT_TRUE(testsupport::ChooseByKeys(form->Daylight, QStringLiteral("Night")));
    ASSERT_TRUE([&] {
        for (int i = 0; i < 50 && (DayMode != 2 || form->PaletteRefreshPending); ++i) form->iTimers1Timer1();
        return DayMode == 2;
    }());
    const QPalette night = QApplication::palette();
    ASSERT_NE(night.color(QPalette::ButtonText), dayText);
    for (const QAbstractButton* b : pictured) {
        SCOPED_TRACE(b->objectName().toStdString());
        const QColor expected =
            night.color(b->isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
        EXPECT_EQ(PictureColour(b), expected);
    }
}

}  // namespace
