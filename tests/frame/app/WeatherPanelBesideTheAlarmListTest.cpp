// The weather panel on the bridge screens with the alarm list open and the chart
// following the ship: opened with the Weather button (brought back with the pointer where
// the tool bar hides itself) and each page with its button where the officer sees it, the
// panel lies whole on the chart, clear of the side panel, the banner and the alarm list,
// leaves the own ship's drawn position in sight, and shows every control and word whole.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include "BundledChartWindowTest.h"
#include "TwoDayForecast.h"
#include "alarms/TAlarmList.h"
#include "frame/app/AppWindows.h"
#include "tests/platform/weatherengine/GribFixtures.h"
#include "tests/support/OffscreenScreen.h"
#include "tests/support/ScrollIntoSight.h"
#include "tests/support/VisibleClick.h"
#include "tests/support/WholeTexts.h"
#include "weather/WeatherManager2.h"
#include "weather/panel/TWeatherDlg2.h"

namespace {

QRect GlobalRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

std::string Describe(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

class WeatherPanelBesideTheAlarmListTest : public BundledChartWindowTest, public ::testing::WithParamInterface<QSize> {
protected:
    void SetUp() override {
        if (!testsupport::UseOffscreenScreen(GetParam()))
            GTEST_SKIP() << "needs a screen of its own size: run it alone (ctest does)";
        BundledChartWindowTest::SetUp();
    }

    void StartOnTheScreen() {
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_TRUE(WaitUntilMainWindowShown(*form));
        ASSERT_TRUE(WaitFor([&] { return form->width() == GetParam().width() && form->MainPanel->isVisible(); }));
    }

    // The Weather button clicked where it is seen; a tool bar that hid itself is brought
    // back first by the pointer at the chart's top edge.
    void ClickWeatherButton() {
        if (!form->ToolBar1->isVisible()) {
            QTest::mouseMove(form->MapBox, QPoint(form->MapBox->width() / 3, 1));
            ASSERT_TRUE(WaitFor([&] { return form->ToolBar1->isVisible(); })) << "the tool bar stays hidden";
        }
        ASSERT_TRUE(testsupport::ClickVisible(form->ToolButton(QStringLiteral("WeatherBtn"))));
    }

    // The panel whole on the chart, clear of the side panel, the banner and the alarm list,
    // the ship's drawn position outside it, its controls where they are seen and its words
    // whole.
    void PanelFitsTheRoom(bool clearOfShip = true) {
        QApplication::processEvents();
        const QRect panel = WeatherDlg2->frameGeometry();
        const QRect chart = GlobalRect(form->MapPanel);
        EXPECT_TRUE(chart.contains(panel)) << "panel " << Describe(panel) << " chart " << Describe(chart);
        for (const QWidget* kept :
             {static_cast<const QWidget*>(form->MainPanel), static_cast<const QWidget*>(form->Notice),
              static_cast<const QWidget*>(AlarmList)}) {
            if (!kept->isVisible()) continue;
            const QRect k = kept->isWindow() ? kept->frameGeometry() : GlobalRect(kept);
            EXPECT_FALSE(panel.intersects(k))
                << "panel " << Describe(panel) << " over " << kept->objectName().toStdString() << " " << Describe(k);
        }
        const QPoint ship = ShipOnScreen().center();
        if (clearOfShip)
            EXPECT_FALSE(panel.contains(ship))
                << "panel " << Describe(panel) << " over the ship at " << ship.x() << "," << ship.y();
        for (QWidget* control : WeatherDlg2->findChildren<QWidget*>()) {
            if (!control->isVisible() || control->window() != WeatherDlg2 ||
                control->objectName().startsWith(QStringLiteral("qt_")) ||
                (DataScroll() != nullptr && DataScroll()->widget()->isAncestorOf(control)))
                continue;
            if (qobject_cast<QAbstractButton*>(control) == nullptr && qobject_cast<QComboBox*>(control) == nullptr &&
                qobject_cast<QLineEdit*>(control) == nullptr)
                continue;
            const QRect seen = control->visibleRegion().boundingRect();
            EXPECT_FALSE(seen.isEmpty()) << control->objectName().toStdString() << " has no visible part";
            if (!seen.isEmpty()) EXPECT_TRUE(testsupport::SeenAt(control, seen.center()));
        }
        const std::vector<std::string> cut = testsupport::TextFindings(WeatherDlg2);
        EXPECT_TRUE(cut.empty()) << testsupport::Joined(cut);
        // Outside the scrolled Data pages every text and picture lies whole in sight, the
        // legend's picture and the words over it among them.
        for (const QLabel* label : WeatherDlg2->findChildren<QLabel*>()) {
            if (!label->isVisible() || label->window() != WeatherDlg2 ||
                (DataScroll() != nullptr && DataScroll()->isAncestorOf(label)) ||
                (label->text().isEmpty() && label->pixmap().isNull()))
                continue;
            EXPECT_EQ(Describe(label->visibleRegion().boundingRect()), Describe(label->rect()))
                << label->objectName().toStdString() << " is cut";
        }
        // A legend narrowed to the room keeps its proportions and its words readable on it.
        if (WeatherDlg2->TabSheetLegend->isVisible()) {
            const QLabel* picture = WeatherDlg2->ImageLegend;
            EXPECT_NEAR(picture->width() * 158.0 / 459.0, picture->height(), 1.0)
                << "legend " << Describe(picture->geometry());
            for (const QLabel* words : picture->findChildren<QLabel*>()) {
                if (!words->isVisible()) continue;
                EXPECT_TRUE(picture->rect().contains(words->geometry()))
                    << words->objectName().toStdString() << " off the picture";
                EXPECT_GE(words->font().pixelSize(), 9) << words->objectName().toStdString() << " too small to read";
            }
        }
        if (WeatherDlg2->TabSheetData->isVisible()) DataPageReachable();
        // A text that wraps shows each word whole, its lines within the label.
        for (const QLabel* label : WeatherDlg2->findChildren<QLabel*>()) {
            if (!label->isVisible() || !label->wordWrap() || label->text().isEmpty()) continue;
            const QFontMetrics metrics(label->font());
            const QRect room = label->contentsRect();
            for (const QString& word : label->text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
                EXPECT_LE(metrics.horizontalAdvance(word), room.width())
                    << label->objectName().toStdString() << ": \"" << word.toStdString() << "\" cut";
            EXPECT_LE(
                metrics.boundingRect(QRect(0, 0, room.width(), 1 << 16), Qt::TextWordWrap, label->text()).height(),
                room.height())
                << label->objectName().toStdString() << ": lines cut";
        }
    }

    static QScrollArea* DataScroll() { return WeatherDlg2->findChild<QScrollArea*>(QStringLiteral("DataScroll")); }

    static bool Whole(const QWidget* w) { return testsupport::InSightIn(DataScroll(), w); }
    static void ScrollIntoSight(QWidget* control) { testsupport::ScrollIntoSight(DataScroll(), control); }

    // Every control and text of the Data page shown is brought whole into sight by clicks
    // on the scroll bars' arrows, where the panel is smaller than the page.
    void DataPageReachable() {
        QScrollArea* scroll = DataScroll();
        QWidget* page = WeatherDlg2->PageControlData->currentWidget();
        SCOPED_TRACE(page->objectName().toStdString());
        const auto whole = Whole;
        for (QWidget* control : page->findChildren<QWidget*>()) {
            if (!control->isVisible() || control->objectName().startsWith(QStringLiteral("qt_"))) continue;
            const auto* label = qobject_cast<QLabel*>(control);
            if (qobject_cast<QAbstractButton*>(control) == nullptr && qobject_cast<QComboBox*>(control) == nullptr &&
                qobject_cast<QLineEdit*>(control) == nullptr && (label == nullptr || label->text().isEmpty()))
                continue;
            SCOPED_TRACE(control->objectName().toStdString());
            if (scroll == nullptr) {
                EXPECT_TRUE(whole(control))
                    << "cut with no scroll bar: " << Describe(control->visibleRegion().boundingRect()) << " of "
                    << Describe(control->rect());
                continue;
            }
            ASSERT_NO_FATAL_FAILURE(ScrollIntoSight(control));
            EXPECT_TRUE(whole(control)) << "never whole in sight: " << Describe(control->visibleRegion().boundingRect())
                                        << " of " << Describe(control->rect());
            EXPECT_TRUE(testsupport::SeenAt(control, control->rect().center()));
        }
    }
};

// Each page opened by its button with the alarm list opened before the panel, opened over
// the open page, or closed: the page lies on the chart beside or above the list, clear of
// the side panel (counted from where the panel stands), and off the ship where the chart
// has room; on the 1024 x 600 chart, which has none for the tall pages, over as little of
// the ship as it can, its drawn position in sight.
TEST_P(WeatherPanelBesideTheAlarmListTest, ThePagesOpenWholeBesideTheAlarmListAndTheShip) {
    ASSERT_NO_FATAL_FAILURE(StartOnTheScreen());
    ASSERT_NE(g_WeatherManager, nullptr);
    weathertest::TempDir dir;
    ASSERT_TRUE(LoadTwoDayForecast(dir));
    ASSERT_NO_FATAL_FAILURE(FollowTheShip());
    ASSERT_NE(TheAlarmManager, nullptr);
    TheAlarmManager->RaiseAlarm(1263, 263, "Position 1 lost");
    const auto toggleAlarmList = [&](bool shown) {
        ASSERT_TRUE(testsupport::ClickVisible(form->btnAlert));
        ASSERT_TRUE(WaitFor([&] { return AlarmList->isVisible() == shown; }));
    };
    enum class List { First, OverThePage, Closed };
    for (const List list : {List::First, List::OverThePage, List::Closed}) {
        SCOPED_TRACE(list == List::First         ? "alarm list opened first"
                     : list == List::OverThePage ? "alarm list opened over the page"
                                                 : "alarm list closed");
        for (QToolButton* page :
             {WeatherDlg2->sbtData, WeatherDlg2->sbtAlarms, WeatherDlg2->sbtLegend, WeatherDlg2->sbtUnits}) {
            SCOPED_TRACE(page->objectName().toStdString());
            if (list == List::First) ASSERT_NO_FATAL_FAILURE(toggleAlarmList(true));
            ASSERT_NO_FATAL_FAILURE(ClickWeatherButton());
            ASSERT_TRUE(WaitFor([] { return WeatherDlg2->isVisible(); }));
            {
                SCOPED_TRACE("compact");
                PanelFitsTheRoom();
            }
            ASSERT_TRUE(testsupport::ClickVisible(page));
            ASSERT_TRUE(page->isChecked());
            if (list == List::OverThePage) ASSERT_NO_FATAL_FAILURE(toggleAlarmList(true));
            PanelFitsTheRoom();
            if (page == WeatherDlg2->sbtData) {
                EXPECT_TRUE(WeatherDlg2->WDLlblNoFiles->isVisible());
                // The request page and its connection settings, the tallest of the Data pages.
                for (QAbstractButton* next : {static_cast<QAbstractButton*>(WeatherDlg2->WDLbtnDownload),
                                              static_cast<QAbstractButton*>(WeatherDlg2->WDSbtnConfig)}) {
                    SCOPED_TRACE(next->objectName().toStdString());
                    ASSERT_NO_FATAL_FAILURE(ScrollIntoSight(next));
                    ASSERT_TRUE(testsupport::ClickVisible(next));
                    PanelFitsTheRoom();
                }
                ASSERT_EQ(WeatherDlg2->PageControlData->currentWidget(), WeatherDlg2->TabDataConfig);
            }
            ASSERT_TRUE(testsupport::ClickVisible(page));
            WeatherDlg2->close();
            ASSERT_TRUE(WaitFor([] { return !WeatherDlg2->isVisible(); }));
            if (AlarmList->isVisible()) ASSERT_NO_FATAL_FAILURE(toggleAlarmList(false));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, WeatherPanelBesideTheAlarmListTest,
                         ::testing::Values(QSize(1024, 600), QSize(1280, 1024)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

}  // namespace
