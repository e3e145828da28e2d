// Windows the navigator opens on a 1920 x 1080 screen keep off the side panel, the
// monitoring box and the banner: each is opened by its control, where that control is
// seen, and the controls that must stay reachable are still the widgets found at their
// visible centres.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "BundledChartWindowTest.h"
#include "alarms/AlarmManager.h"
#include "alarms/TAlarmList.h"
#include "frame/app/AppWindows.h"
#include "mariner/TDlgFileEdit.h"
#include "mariner/TTrackDlg.h"
#include "sensors/TAisDbDlg.h"
#include "sensors/TSimDlg.h"
#include "tests/platform/weatherengine/GribFixtures.h"
#include "weather/WeatherManager2.h"
#include "weather/panel/TWeatherDlg2.h"

namespace {

QRect GlobalRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

// The control is seen at its centre on the 1920 x 1080 window, which reaches beyond the
// test platform's own screen (where QApplication::widgetAt finds nothing): no other shown
// window but the control window's owners lies over that spot, and the widget there in
// the control's own window is it.
::testing::AssertionResult Seen(QWidget* control) {
    if (control == nullptr) return ::testing::AssertionFailure() << "no control";
    if (!control->isVisible()) return ::testing::AssertionFailure() << control->objectName().toStdString() << " hidden";
    const QPoint centre = control->mapToGlobal(control->rect().center());
    QWidget* own = control->window();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == own || !top->isVisible() || top->testAttribute(Qt::WA_TransparentForMouseEvents)) continue;
        // A window's owner lies under it.
        bool owner = false;
        for (QWidget* p = own->parentWidget(); p != nullptr && !owner; p = p->parentWidget()) owner = p == top;
        if (owner) continue;
        if (top->frameGeometry().contains(centre))
            return ::testing::AssertionFailure() << control->objectName().toStdString() << " is covered by window "
                                                 << top->objectName().toStdString();
    }
    QWidget* there = own->childAt(own->mapFromGlobal(centre));
    if (there != control && !control->isAncestorOf(there))
        return ::testing::AssertionFailure() << control->objectName().toStdString() << " is covered by "
                                             << (there ? there->objectName().toStdString() : "nothing");
    return ::testing::AssertionSuccess();
}

// Clicks the control at its centre where it is seen.
::testing::AssertionResult ClickSeen(QWidget* control) {
    ::testing::AssertionResult seen = Seen(control);
    if (seen) QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
    return seen;
}

class CoveringWindowsTest : public BundledChartWindowTest {
protected:
    // The workstation as on a 1920 x 1080 screen, its window maximised there.
    void StartFullHd() {
        Start();
        form->SetScreenSize(1920, 1080);
        form->FitToolBarToScreen();
        ASSERT_TRUE(WaitUntilMainWindowShown(*form));
        form->showNormal();
        form->setGeometry(0, 0, 1920, 1080);
        ASSERT_TRUE(WaitFor([&] { return form->width() == 1920 && form->MainPanel->isVisible(); }));
    }
    // A tab clicked where it is seen: its bar is seen at the tab's centre.
    static void ClickTab(QTabBar* tabs, int page) {
        const QPoint at = tabs->tabRect(page).center();
        QWidget* own = tabs->window();
        ASSERT_EQ(own->childAt(own->mapFromGlobal(tabs->mapToGlobal(at))), tabs);
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, at);
    }
    void OpenToolPage(int page) {
        if (!form->ToolDlg->isVisible()) ASSERT_TRUE(ClickSeen(form->ToolButton(QStringLiteral("ToolBtn"))));
        ASSERT_TRUE(form->ToolDlg->isVisible());
        QTabBar* tabs = form->ToolDlg->tabBar();
        ASSERT_NO_FATAL_FAILURE(ClickTab(tabs, page));
    }
};

}  // namespace

TEST_F(CoveringWindowsTest, WindowsOpenedByTheirControlsLeaveTheSidePanelBannerAndCountersInSight) {
    ASSERT_NO_FATAL_FAILURE(StartFullHd());
    TForm1& f = *form;
    struct Case {
        const char* window;
        std::function<void()> open;
        std::function<QWidget*()> shown;
        std::function<void()> close;
    } cases[] = {
        {"report window (route printout)",
         [&] {
             ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("RouteBtn"))));
             ASSERT_TRUE(ClickSeen(f.BarButton(QStringLiteral("btnPrintRt"))));
         },
         [] { return static_cast<QWidget*>(DlgFileEdit); },
         [&] {
             DlgFileEdit->hide();
             f.RtOkExecute(nullptr);
         }},
        {"simulated-target window",
         [&] {
             ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("TrackBtn"))));
             ASSERT_TRUE(WaitFor([] { return TrackDlg->isVisible(); }));
             ASSERT_TRUE(ClickSeen(TrackDlg->btnSimTarget));
         },
         [] { return static_cast<QWidget*>(SimDlg); },
         [] {
             SimDlg->hide();
             TrackDlg->hide();
         }},
        {"AIS data window",
         [&] {
             ASSERT_NO_FATAL_FAILURE(OpenToolPage(TForm1::kPageLog));
             ASSERT_TRUE(ClickSeen(f.btnAisDb));
         },
         [] { return static_cast<QWidget*>(AisDbDlg); },
         [&] {
             AisDbDlg->hide();
             f.ToolDlg->hide();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        ASSERT_NO_FATAL_FAILURE(c.open());
        QWidget* window = c.shown();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(WaitFor([&] { return window->isVisible(); }));
        const QRect frame = window->frameGeometry();
        for (QWidget* kept :
             {static_cast<QWidget*>(f.MainPanel), static_cast<QWidget*>(f.Notice), static_cast<QWidget*>(f.WpPanel)}) {
            if (kept == nullptr || !kept->isVisible()) continue;
            EXPECT_FALSE(frame.intersects(GlobalRect(kept)))
                << kept->objectName().toStdString() << " at " << GlobalRect(kept).x() << "," << GlobalRect(kept).y()
                << " is covered: window " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                << frame.height();
        }
        EXPECT_TRUE(f.rect().contains(QRect(f.mapFromGlobal(frame.topLeft()), frame.size())))
            << "the window leaves the screen";
        // The counters and the alarm button, unless the tool pages (the side panel's own
        // pages, opened to reach the window) lie over them.
        if (!f.ToolDlg->isVisible())
            for (QWidget* control : {static_cast<QWidget*>(f.txAlarms), static_cast<QWidget*>(f.txCautions),
                                     static_cast<QWidget*>(f.txMessages), static_cast<QWidget*>(f.btnAlert)})
                EXPECT_TRUE(Seen(control));
        c.close();
    }

    // The other station's request indicator, while it shows, leaves "Auto" in sight.
    ASSERT_NE(f.IpRqPanel, nullptr) << "the station link starts with the window";
    f.IpRqPanel->show();
    QToolButton* autoBtn = f.ToolButton(QStringLiteral("AutoBtn"));
    ASSERT_NE(autoBtn, nullptr);
    EXPECT_TRUE(Seen(autoBtn));
    EXPECT_TRUE(Seen(f.IpRqPanel));
    f.IpRqPanel->hide();
}

// The conning display, then the radar correction window, both at the bottom-left corner:
// the later one stands on the earlier one, and the conning display's controls stay seen.
TEST_F(CoveringWindowsTest, ALaterBottomLeftWindowStandsOnTheEarlierOne) {
    ASSERT_NO_FATAL_FAILURE(StartFullHd());
    TForm1& f = *form;
    QToolButton* conningBtn = f.ToolButton(QStringLiteral("ConningBtn"));
    ASSERT_NE(conningBtn, nullptr);
    if (!f.ToolBarItemShown(conningBtn)) {
        f.ShowToolBarItem(conningBtn, true);
        ++f.ToolButtonCount;
        f.FitToolBarToScreen();
    }
    ASSERT_TRUE(WaitFor([&] { return conningBtn->isVisible(); }));
    ASSERT_TRUE(ClickSeen(conningBtn));
    ASSERT_NE(DockingForm, nullptr);
    ASSERT_TRUE(WaitFor([] { return DockingForm->isVisible(); }));
    ASSERT_NE(RadarDlg, nullptr);
    f.RadarCorrectionClick();
    ASSERT_TRUE(WaitFor([] { return RadarDlg->isVisible(); }));
    const QRect conning = DockingForm->frameGeometry();
    const QRect correction = RadarDlg->frameGeometry();
    EXPECT_FALSE(correction.intersects(conning))
        << "correction " << correction.x() << "," << correction.y() << " " << correction.width() << "x"
        << correction.height() << " conning " << conning.x() << "," << conning.y() << " " << conning.width() << "x"
        << conning.height();
    EXPECT_LE(correction.bottom(), conning.top());
    f.RadarCorrectionClick();
}

// Weather -> Timeline with the alarm list open at the bottom right of the chart: the
// Timeline ends before the list (window frames counted), also when the list grows with a
// longer alarm text, and reaches the side panel again once the list is closed.
TEST_F(CoveringWindowsTest, TheTimelineLeavesTheAlarmListInSight) {
    ASSERT_NO_FATAL_FAILURE(StartFullHd());
    TForm1& f = *form;
    ASSERT_NE(g_WeatherManager, nullptr);
    weathertest::TempDir dir;
    weathertest::GribField t;
    t.values.assign(9, 290.0);
    weathertest::GribField later = t;
    later.date = 20260102;
    ASSERT_TRUE(weathertest::WriteGrib(dir / "f.grib2", {t, later}));
    ASSERT_EQ(g_WeatherManager->LoadGribFile((dir / "f.grib2").string()), S_OK);

    ASSERT_NE(TheAlarmManager, nullptr);
    TheAlarmManager->RaiseAlarm(1263, 263, "Position 1 lost");
    ASSERT_TRUE(ClickSeen(f.btnAlert));
    ASSERT_TRUE(WaitFor([] { return AlarmList->isVisible(); }));

    ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("WeatherBtn"))));
    ASSERT_TRUE(WaitFor([] { return WeatherDlg2->isVisible(); }));
    ASSERT_TRUE(ClickSeen(WeatherDlg2->sbtTimeline));
    ASSERT_TRUE(WeatherDlg2->FTimelineShown);

    const auto clear = [&](const char* when) {
        SCOPED_TRACE(when);
        const QRect timeline = WeatherDlg2->frameGeometry();
        for (QWidget* kept : {static_cast<QWidget*>(AlarmList), static_cast<QWidget*>(f.MainPanel),
                              static_cast<QWidget*>(f.Notice), static_cast<QWidget*>(f.WpPanel)}) {
            if (!kept->isVisible()) continue;
            const QRect k = kept->isWindow() ? kept->frameGeometry() : GlobalRect(kept);
            EXPECT_FALSE(timeline.intersects(k))
                << kept->objectName().toStdString() << " at " << k.x() << "," << k.y() << " " << k.width() << "x"
                << k.height() << " is covered: Timeline " << timeline.x() << "," << timeline.y() << " "
                << timeline.width() << "x" << timeline.height();
        }
        if (AlarmList->isVisible()) {
            EXPECT_TRUE(Seen(AlarmList->Grid->viewport()));
            // Beside the list, not shrunk further than it has to.
            EXPECT_GE(timeline.right(), AlarmList->frameGeometry().left() - 2);
        }
    };
    clear("list open before the Timeline");

    // A long alarm text widens the list to the left: the Timeline gives way.
    const int narrowList = AlarmList->frameGeometry().left();
    TheAlarmManager->RaiseAlarm(1264, 264,
                                "Position 2 lost: no sentence from the second receiver for more than 30 seconds, "
                                "dead reckoning from the last fix");
    ASSERT_TRUE(WaitFor([&] { return AlarmList->frameGeometry().left() < narrowList; }));
    clear("list grown");

    // The list closed: the Timeline reaches the side panel again.
    AlarmList->hide();
    ASSERT_TRUE(WaitFor(
        [&] { return WeatherDlg2->frameGeometry().right() >= f.MainPanel->mapToGlobal(QPoint(0, 0)).x() - 2; }));
    clear("list closed");
    // Shown again over an open Timeline, the list still stays in sight.
    ASSERT_TRUE(ClickSeen(f.btnAlert));
    ASSERT_TRUE(WaitFor([] { return AlarmList->isVisible(); }));
    clear("list shown over the open Timeline");
    AlarmList->hide();
    WeatherDlg2->sbtTimeline->click();
}

namespace {

// Windows dragged over the side panel or above the chart are pulled back into the chart
// area by the program's own 5 s timer.
TEST_F(CoveringWindowsTest, AWindowMovedOverTheSidePanelIsBackInTheChartAreaWithinFiveSeconds) {
    ASSERT_NO_FATAL_FAILURE(StartFullHd());
    TForm1& f = *form;
    struct Case {
        const char* window;
        std::function<void()> open;
        QWidget* shown;
    } cases[] = {
        {"AIS data window",
         [&] {
             ASSERT_NO_FATAL_FAILURE(OpenToolPage(TForm1::kPageLog));
             ASSERT_TRUE(ClickSeen(f.btnAisDb));
             f.ToolDlg->hide();
         },
         AisDbDlg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        ASSERT_NO_FATAL_FAILURE(c.open());
        QWidget* window = c.shown;
        ASSERT_TRUE(WaitFor([&] { return window->isVisible(); }));
        // Where the panels are now, with the window open.
        const QRect sidePanel = GlobalRect(f.MainPanel);
        const int chartTop = GlobalRect(f.MapPanel).top();
        struct Move {
            const char* where;
            QPoint to;
        };
        for (const Move& m : {Move{"over the side panel", QPoint(sidePanel.left() - 40, chartTop + 200)},
                              Move{"above the chart", QPoint(300, 0)}}) {
            SCOPED_TRACE(m.where);
            window->move(m.to);
            ASSERT_TRUE(WaitFor([&] { return window->frameGeometry().topLeft() == m.to; }));
            f.MessageTimer(5)->start();
            EXPECT_TRUE(WaitFor(
                [&] {
                    const QRect frame = window->frameGeometry();
                    return !frame.intersects(GlobalRect(f.MainPanel)) && frame.top() >= GlobalRect(f.MapPanel).top();
                },
                15000))
                << "window at " << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
                << window->frameGeometry().width() << "x" << window->frameGeometry().height() << ", side panel from "
                << sidePanel.left() << ", chart from " << chartTop;
            f.MessageTimer(5)->stop();
        }
        window->hide();
    }
}

}  // namespace
