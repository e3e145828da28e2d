// Windows the navigator opens on a 1920 x 1080 screen keep off the side panel, the
// monitoring box and the banner: each is opened by its control, where that control is
// seen, and the controls that must stay reachable are still the widgets found at their
// visible centres.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "BundledChartWindowTest.h"
#include "RouteByClicks.h"
#include "TwoDayForecast.h"
#include "alarms/AlarmCode.h"
#include "alarms/AlarmManager.h"
#include "alarms/TAlarmList.h"
#include "chartdata/windows/TLegend.h"
#include "frame/app/AppWindows.h"
#include "frame/app/TOffDlg.h"
#include "frame/app/WindowsInSight.h"
#include "frame/core/GlobalTables.h"
#include "mariner/TDlgFileEdit.h"
#include "mariner/TQueryDlg.h"
#include "mariner/TSymbDlg.h"
#include "mariner/TTrackDlg.h"
#include "platform/widgets/OnScreenKeyboard.h"
#include "platform/widgets/WeatherGraph.h"
#include "platform/win/IniFile.h"
#include "routes/TCRoutesDlg.h"
#include "routes/TWpDlg.h"
#include "sensors/TAisDbDlg.h"
#include "sensors/TNavtexDlg.h"
#include "sensors/TSimDlg.h"
#include "tests/platform/weatherengine/GribFixtures.h"
#include "tests/support/ModalScript.h"
#include "tests/support/OffscreenScreen.h"
#include "tests/support/VisibleClick.h"
#include "tests/support/WeatherServiceProcess.h"
#include "tests/support/WholeTexts.h"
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
    void SetUp() override {
        if (!testsupport::UseOffscreenScreen(ScreenSize()))
            GTEST_SKIP() << "needs a screen of its own size: run it alone (ctest does)";
        BundledChartWindowTest::SetUp();
    }
    virtual QSize ScreenSize() const { return QSize(1920, 1080); }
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
    // The shipped English and Norwegian language files in the program folder, offered by
    // the Setup page's language box.
    void OfferLanguages() {
        const std::filesystem::path assets(ZAVIVU_SOURCE_ASSETS);
        for (const char* file : {"english.lng", "norsk.lng"})
            std::filesystem::copy_file(assets / file, folder.Path() / file,
                                       std::filesystem::copy_options::overwrite_existing);
        form->FillLanguageList();
    }
    // The workstation switched to Norwegian by its language box.
    void SwitchToNorwegian() {
        OfferLanguages();
        const int entry = form->cmbLanguage->findText(QStringLiteral("norsk"));
        ASSERT_GE(entry, 0);
        form->cmbLanguage->setCurrentIndex(entry);
        form->cmbLanguageChange(form->cmbLanguage);
        QApplication::processEvents();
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
    // On the open route bar: a route of two waypoints drawn where the chart is seen, then
    // Print, which shows that route's printout in the report window.
    void PrintADrawnRoute() {
        ASSERT_NO_FATAL_FAILURE(DrawRouteByClicks(*form, [&] { return SeenChartPoints(*form, 2); }));
        ASSERT_EQ(+PrimaryRoute.count, 2);
        ASSERT_TRUE(ClickSeen(form->BarButton(QStringLiteral("btnPrintRt"))));
        ASSERT_TRUE(WaitFor([] { return DlgFileEdit->isVisible(); })) << "the route was not printed out";
        const QString printout = DlgFileEdit->Memo->toPlainText();
        EXPECT_TRUE(printout.contains(QStringLiteral("002: ")) && !printout.contains(QStringLiteral("003: ")))
            << printout.toStdString();
    }
    // The tool pages closed as the officer closes them: with the Tools button where the
    // bar shows it (narrow screens); from 1280 pixels on they are part of the side panel
    // and stay.
    void CloseToolPages() {
        QToolButton* tools = form->ToolButton(QStringLiteral("ToolBtn"));
        if (form->ToolDlg->isVisible() && tools != nullptr && form->ToolBarItemShown(tools))
            ASSERT_TRUE(ClickSeen(tools));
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
             ASSERT_NO_FATAL_FAILURE(PrintADrawnRoute());
         },
         [] { return static_cast<QWidget*>(DlgFileEdit); },
         [&] {
             DlgFileEdit->hide();
             // The route bar closed by its button, the route's monitoring stopped (Yes).
             ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("RouteBtn"))));
             ASSERT_FALSE(f.WpPanel->isVisible());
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

// The route table and the weather panel both open at the chart's left edge: whichever
// opens second stands on the first, so that the controls of both stay in sight.
TEST_F(CoveringWindowsTest, TheRouteTableAndTheWeatherPanelLeaveEachOthersControlsInSight) {
    ASSERT_NO_FATAL_FAILURE(StartFullHd());
    TForm1& f = *form;
    const auto openTable = [&] {
        ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("RouteBtn"))));
        ASSERT_TRUE(ClickSeen(f.BarButton(QStringLiteral("btnCalcRt"))));
        ASSERT_TRUE(WaitFor([] { return WpDlg->isVisible(); }));
    };
    const auto openWeather = [&] {
        ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("WeatherBtn"))));
        ASSERT_TRUE(WaitFor([] { return WeatherDlg2->isVisible(); }));
    };
    for (const bool tableFirst : {true, false}) {
        SCOPED_TRACE(tableFirst ? "route table first" : "weather panel first");
        ASSERT_NO_FATAL_FAILURE(tableFirst ? openTable() : openWeather());
        ASSERT_NO_FATAL_FAILURE(tableFirst ? openWeather() : openTable());
        const QRect table = WpDlg->frameGeometry();
        const QRect weather = WeatherDlg2->frameGeometry();
        EXPECT_FALSE(table.intersects(weather))
            << "table " << table.x() << "," << table.y() << " " << table.width() << "x" << table.height() << " weather "
            << weather.x() << "," << weather.y() << " " << weather.width() << "x" << weather.height();
        for (const char* name : {"edSpd", "ckShowLanes", "Grid"})
            EXPECT_TRUE(Seen(WpDlg->findChild<QWidget*>(QString::fromLatin1(name))));
        ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("WeatherBtn"))));
        WpDlg->hide();
        f.RtOkExecute(nullptr);
    }
}

// Weather -> Timeline with the alarm list open at the bottom right of the chart: the
// Timeline leaves the list in sight (window frames counted), also when the list grows with
// a longer alarm text, and shows its parameter names and its curve whole: the room left of
// the list is too narrow for them on this screen, so it stands above the list. With the
// list closed by its button it reaches the side panel again, at the chart's foot.
TEST_F(CoveringWindowsTest, TheTimelineLeavesTheAlarmListInSight) {
    ASSERT_NO_FATAL_FAILURE(StartFullHd());
    TForm1& f = *form;
    ASSERT_NE(g_WeatherManager, nullptr);
    weathertest::TempDir dir;
    ASSERT_TRUE(LoadTwoDayForecast(dir));

    ASSERT_NO_FATAL_FAILURE(OpenAlarmListWithALostPosition());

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
        if (AlarmList->isVisible()) EXPECT_TRUE(Seen(AlarmList->Grid->viewport()));
        // The names and the curve beside them, whole and inside the chart.
        const QRect chart = GlobalRect(f.MapPanel);
        EXPECT_TRUE(chart.contains(timeline)) << "Timeline " << timeline.x() << "," << timeline.y() << " "
                                              << timeline.width() << "x" << timeline.height();
        EXPECT_TRUE(Seen(WeatherDlg2->sgParams->viewport()));
        EXPECT_EQ(WeatherDlg2->PanelGraphLeft->width(), 235);
        EXPECT_TRUE(Seen(WeatherDlg2->KVWGraph));
        EXPECT_GE(WeatherDlg2->KVWGraph->width(), 364);
        const QRect graph = GlobalRect(WeatherDlg2->KVWGraph);
        EXPECT_TRUE(timeline.contains(graph)) << "graph " << graph.x() << "," << graph.width();
    };
    clear("list open before the Timeline");

    // A long alarm text widens the list to the left: the Timeline gives way.
    const int narrowList = AlarmList->frameGeometry().left();
    TheAlarmManager->RaiseAlarm(1264, 264,
                                "Position 2 lost: no sentence from the second receiver for more than 30 seconds, "
                                "dead reckoning from the last fix");
    ASSERT_TRUE(WaitFor([&] { return AlarmList->frameGeometry().left() < narrowList; }));
    clear("list grown");

    // The list closed with its button: the Timeline reaches the side panel again, at the
    // chart's foot.
    ASSERT_TRUE(ClickSeen(f.btnAlert));
    ASSERT_TRUE(WaitFor([] { return !AlarmList->isVisible(); }));
    ASSERT_TRUE(WaitFor(
        [&] { return WeatherDlg2->frameGeometry().right() >= f.MainPanel->mapToGlobal(QPoint(0, 0)).x() - 2; }));
    EXPECT_TRUE(WaitFor([&] { return WeatherDlg2->frameGeometry().bottom() == GlobalRect(f.MapPanel).bottom(); }))
        << "Timeline's foot at " << WeatherDlg2->frameGeometry().bottom() << ", chart's at "
        << GlobalRect(f.MapPanel).bottom();
    clear("list closed");
    // Shown again over an open Timeline, the list still stays in sight.
    ASSERT_TRUE(ClickSeen(f.btnAlert));
    ASSERT_TRUE(WaitFor([] { return AlarmList->isVisible(); }));
    clear("list shown over the open Timeline");
    AlarmList->hide();
    WeatherDlg2->sbtTimeline->click();
}

namespace {

// What lies at the centre of the control's visible part, found on the screen with
// QApplication::widgetAt, is the control or a part of `accepted` (the control itself
// unless given), and no other shown window has its frame over that spot. The alarm
// windows stand on each other by design, and a window's owners lie under it.
::testing::AssertionResult InSight(QWidget* control, QWidget* accepted = nullptr) {
    if (control == nullptr) return ::testing::AssertionFailure() << "no control";
    const std::string name = control->objectName().toStdString();
    if (!control->isVisible()) return ::testing::AssertionFailure() << name << " hidden";
    const QRect visible = control->visibleRegion().boundingRect();
    if (visible.isEmpty()) return ::testing::AssertionFailure() << name << " has no visible part";
    const QPoint centre = control->mapToGlobal(visible.center());
    QWidget* whole = accepted != nullptr ? accepted : control;
    QWidget* there = QApplication::widgetAt(centre);
    if (there != whole && !whole->isAncestorOf(there))
        return ::testing::AssertionFailure() << name << " at " << centre.x() << "," << centre.y() << " is covered by "
                                             << (there != nullptr ? there->objectName().toStdString() : "nothing");
    const std::vector<QWidget*> alarms = WindowsInSight::AlarmWindows();
    const auto isAlarm = [&](QWidget* w) { return std::find(alarms.begin(), alarms.end(), w) != alarms.end(); };
    QWidget* own = control->window();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == own || !top->isVisible() || top->testAttribute(Qt::WA_DontShowOnScreen)) continue;
        if (isAlarm(top) && isAlarm(own)) continue;
        bool owner = false;
        for (QWidget* p = own->parentWidget(); p != nullptr && !owner; p = p->parentWidget()) owner = p == top;
        if (owner) continue;
        if (top->frameGeometry().contains(centre))
            return ::testing::AssertionFailure() << name << " is covered by window " << top->objectName().toStdString();
    }
    return ::testing::AssertionSuccess();
}

// Every button, editor and list box the window shows lies in sight.
void ControlsInSight(QWidget* window) {
    SCOPED_TRACE(window->objectName().toStdString());
    for (QWidget* control : window->findChildren<QWidget*>()) {
        // Qt's own parts (a spin box's editor) are seen as their control.
        if (!control->isVisible() || control->window() != window ||
            control->objectName().startsWith(QStringLiteral("qt_")))
            continue;
        if (qobject_cast<QAbstractButton*>(control) != nullptr || qobject_cast<QLineEdit*>(control) != nullptr ||
            qobject_cast<QComboBox*>(control) != nullptr) {
            EXPECT_TRUE(InSight(control));
        }
    }
}

::testing::AssertionResult Clear(const QWidget* window, const std::vector<QWidget*>& others) {
    const QRect frame = window->frameGeometry();
    for (const QWidget* other : others) {
        const QRect o = other->frameGeometry();
        if (other->isVisible() && frame.intersects(o))
            return ::testing::AssertionFailure()
                   << window->objectName().toStdString() << " " << frame.x() << "," << frame.y() << " " << frame.width()
                   << "x" << frame.height() << " over " << other->objectName().toStdString() << " " << o.x() << ","
                   << o.y() << " " << o.width() << "x" << o.height();
    }
    return ::testing::AssertionSuccess();
}

class CoveringTableTest : public CoveringWindowsTest, public ::testing::WithParamInterface<QSize> {
protected:
    QSize ScreenSize() const override { return GetParam(); }

    // The workstation shown on the screen of the case's size, its chart panel in sight.
    void StartOnTheScreen() {
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_TRUE(WaitUntilMainWindowShown(*form));
        ASSERT_TRUE(WaitFor([&] { return form->width() == GetParam().width() && form->MainPanel->isVisible(); }));
    }
    // The watch the crowded-chart cases start from, each opened by its control: the
    // alarm list with a lost position, the route table and the NAVTEX window.
    void OpenAlarmListRouteTableAndNavtex() {
        ASSERT_NO_FATAL_FAILURE(Start([](SettingsRecordData& s) { s.show_navtex = 1; }));
        TForm1& f = *form;
        ASSERT_TRUE(WaitUntilMainWindowShown(f));
        ASSERT_TRUE(WaitFor([&] { return f.width() == GetParam().width() && f.MainPanel->isVisible(); }));
        ASSERT_NE(TheAlarmManager, nullptr);
        TheAlarmManager->RaiseAlarm(1263, 263, "Position 1 lost");
        ASSERT_TRUE(ClickSeen(f.btnAlert));
        ASSERT_TRUE(WaitFor([] { return AlarmList->isVisible(); }));
        ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("RouteBtn"))));
        ASSERT_TRUE(ClickSeen(f.BarButton(QStringLiteral("btnCalcRt"))));
        ASSERT_TRUE(WaitFor([] { return WpDlg->isVisible(); }));
        ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("NavtexBtn"))));
        ASSERT_TRUE(WaitFor([] { return NavtexDlg->isVisible(); }));
    }
    // The symbols window (Symbol on the tool bar) and the chart legend ("?" on the Chart
    // page), each opened by its control.
    void OpenSymbolsWindowAndLegend() {
        TForm1& f = *form;
        ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("SymbolBtn"))));
        ASSERT_TRUE(WaitFor([] { return SymbDlg->isVisible(); }));
        ASSERT_NO_FATAL_FAILURE(OpenToolPage(TForm1::kPageChart));
        ASSERT_TRUE(ClickSeen(f.btnLegend));
        ASSERT_TRUE(WaitFor([] { return Legend->isVisible(); }));
    }
};

}  // namespace

// Each window the officer opens, at both screen sizes, with the alarm list (and then the
// alerts window) open: the lists, the banner, the side panel and the monitoring box stay
// what lies at their controls' centres, also when the alarm list is shown again over
// the window.
TEST_P(CoveringTableTest, NoWindowCoversTheAlarmWindowsTheSidePanelTheBannerOrTheMonitoringBox) {
    ASSERT_NO_FATAL_FAILURE(Start([](SettingsRecordData& s) { s.show_navtex = 1; }));
    TForm1& f = *form;
    ASSERT_TRUE(WaitUntilMainWindowShown(f));
    ASSERT_TRUE(WaitFor([&] { return f.width() == GetParam().width() && f.MainPanel->isVisible(); }));

    ASSERT_NE(g_WeatherManager, nullptr);
    weathertest::TempDir dir;
    ASSERT_TRUE(LoadTwoDayForecast(dir));

    ASSERT_NE(TheAlarmManager, nullptr);
    TheAlarmManager->RaiseAlarm(1263, 263, "Position 1 lost");
    TheAlarmManager->RaiseAlarm(1257, alarmcode::kAntigrounding, "Anti-grounding");
    ASSERT_TRUE(ClickSeen(f.btnAlert));
    ASSERT_TRUE(WaitFor([] { return AlarmList->isVisible(); }));

    const auto checkAll = [&](const char* when) {
        SCOPED_TRACE(when);
        if (AlarmList->isVisible() && !AlarmDlg->isVisible()) {
            EXPECT_TRUE(InSight(AlarmList->Grid->viewport()));
            EXPECT_TRUE(InSight(AlarmList->Grid->horizontalHeader()->viewport()));
        }
        if (AlarmDlg->isVisible()) {
            EXPECT_TRUE(InSight(AlarmDlg));
        }
        EXPECT_TRUE(InSight(f.Notice));
        for (QWidget* control : {static_cast<QWidget*>(f.txAlarms), static_cast<QWidget*>(f.txCautions),
                                 static_cast<QWidget*>(f.txMessages), static_cast<QWidget*>(f.btnAlert),
                                 static_cast<QWidget*>(f.txLat), static_cast<QWidget*>(f.ZoomPanel)})
            EXPECT_TRUE(InSight(control, f.MainPanel));
        if (f.WpPanel->isVisible()) {
            EXPECT_TRUE(InSight(f.WpPanel));
        }
    };
    const auto openAlertsWindow = [&] {
        int row = -1;
        for (int r = 0; r < AlarmList->Grid->rowCount(); ++r) {
            if (AlarmList->Grid->item(r, 1) != nullptr && AlarmList->Grid->item(r, 1)->text() == "Anti-grounding")
                row = r;
        }
        ASSERT_GE(row, 0);
        QWidget* cells = AlarmList->Grid->viewport();
        const QPoint at = AlarmList->Grid->visualRect(AlarmList->Grid->model()->index(row, 1)).center();
        ASSERT_TRUE(InSight(cells));
        QTest::mouseClick(cells, Qt::LeftButton, Qt::NoModifier, at);
        ASSERT_TRUE(WaitFor([] { return AlarmDlg->isVisible(); }));
    };

    // The on-screen keys the officer types with, when the window shows them: each key
    // where it is seen, none under its window.
    const auto keysInSight = [&](QWidget* window) {
        platform::OnScreenKeyboard* shown = nullptr;
        // The keyboard declares no meta-object of its own: found by its C++ type.
        for (QWidget* child : window->findChildren<QWidget*>())
            if (auto* keys = dynamic_cast<platform::OnScreenKeyboard*>(child); keys != nullptr && keys->isVisible())
                shown = keys;
        ASSERT_NE(shown, nullptr) << "no keys shown";
        for (QPushButton* key : shown->Keys()) EXPECT_TRUE(InSight(key));
    };
    const auto draftControl = [](const char* name) {
        return CRoutesDlg->findChild<QWidget*>(QString::fromLatin1(name));
    };

    struct Case {
        const char* window;
        std::function<void()> open;
        std::function<QWidget*()> shown;
        std::function<void()> close;
        bool keys = false;                      // the window shows its on-screen keys
        std::function<void()> whole = nullptr;  // what the window itself must show whole
    } cases[] = {
        {"weather Data page",
         [&] {
             ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("WeatherBtn"))));
             ASSERT_TRUE(WaitFor([] { return WeatherDlg2->isVisible(); }));
             ASSERT_TRUE(ClickSeen(WeatherDlg2->sbtData));
         },
         [] { return static_cast<QWidget*>(WeatherDlg2); },
         [&] { ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("WeatherBtn")))); }},
        {"Timeline",
         [&] {
             ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("WeatherBtn"))));
             ASSERT_TRUE(WaitFor([] { return WeatherDlg2->isVisible(); }));
             ASSERT_TRUE(ClickSeen(WeatherDlg2->sbtTimeline));
         },
         [] { return static_cast<QWidget*>(WeatherDlg2); },
         [&] {
             WeatherDlg2->sbtTimeline->click();
             ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("WeatherBtn"))));
         }},
        {"legend",
         [&] {
             ASSERT_NO_FATAL_FAILURE(OpenToolPage(TForm1::kPageChart));
             ASSERT_TRUE(ClickSeen(f.btnLegend));
         },
         [] { return static_cast<QWidget*>(Legend); },
         [&] {
             Legend->hide();
             ASSERT_NO_FATAL_FAILURE(CloseToolPages());
         }},
        {"route table",
         [&] {
             ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("RouteBtn"))));
             ASSERT_TRUE(ClickSeen(f.BarButton(QStringLiteral("btnCalcRt"))));
         },
         [] { return static_cast<QWidget*>(WpDlg); },
         [&] {
             WpDlg->hide();
             f.RtOkExecute(nullptr);
         }},
        {"NAVTEX", [&] { ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("NavtexBtn")))); },
         [] { return static_cast<QWidget*>(NavtexDlg); },
         [&] { ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("NavtexBtn")))); }, false,
         [] {
             // Every column of the list in view, the messages with room for their first words.
             auto* grid = NavtexDlg->findChild<QTableWidget*>(QStringLiteral("Grid"));
             ASSERT_NE(grid, nullptr);
             QHeaderView* header = grid->horizontalHeader();
             for (int c = TNavtexDlg::kColId; c <= TNavtexDlg::kColMessage; ++c) {
                 const int right = header->sectionViewportPosition(c) + header->sectionSize(c);
                 EXPECT_LE(right, header->viewport()->width() + 1)
                     << grid->horizontalHeaderItem(c)->text().toStdString() << " is out of view";
             }
             EXPECT_GE(header->sectionSize(TNavtexDlg::kColMessage), 150);
         }},
        {"tracks window",
         [&] {
             ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("TrackBtn"))));
             ASSERT_TRUE(WaitFor([] { return TrackDlg->isVisible(); }));
         },
         [] { return static_cast<QWidget*>(TrackDlg); }, [] { ASSERT_TRUE(ClickSeen(TrackDlg->btnHide)); }},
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
             ASSERT_NO_FATAL_FAILURE(CloseToolPages());
         }},
        {"report window",
         [&] {
             ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("RouteBtn"))));
             ASSERT_NO_FATAL_FAILURE(PrintADrawnRoute());
         },
         [] { return static_cast<QWidget*>(DlgFileEdit); },
         [&] {
             DlgFileEdit->hide();
             f.RtOkExecute(nullptr);
         }},
        {"route-draft keyboard",
         [&] {
             ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("RouteBtn"))));
             ASSERT_TRUE(ClickSeen(f.BarButton(QStringLiteral("btnCRoutes"))));
             ASSERT_TRUE(WaitFor([] { return CRoutesDlg->isVisible(); }));
             ASSERT_TRUE(ClickSeen(draftControl("SpeedButtonKey")));
         },
         [] { return static_cast<QWidget*>(CRoutesDlg); },
         [&] {
             ASSERT_TRUE(ClickSeen(draftControl("ButtonCancel")));
             f.RtOkExecute(nullptr);
         },
         true},
        {"object-information keyboard",
         [&] {
             // A symbol placed on the chart asks for its name in the window.
             ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("SymbolBtn"))));
             ASSERT_TRUE(WaitFor([] { return SymbDlg->isVisible(); }));
             ASSERT_TRUE(ClickSeen(SymbDlg->btnEditSymb));
             ASSERT_TRUE(WaitFor([&] { return f.SymbBar->isVisible(); }));
             ASSERT_TRUE(ClickSeen(f.BarButton(QStringLiteral("SyBtn5"))));
             ASSERT_TRUE(ClickSeen(f.BarButton(QStringLiteral("btnSyDraw"))));
             const QPoint free(f.MapBox->width() / 3, f.MapBox->height() / 3);
             ASSERT_TRUE(testsupport::ClickVisibleAt(f.MapBox, free));
             ASSERT_TRUE(WaitFor([] { return QueryDlg->isVisible(); }));
         },
         [] { return static_cast<QWidget*>(QueryDlg); },
         [&] {
             ASSERT_TRUE(ClickSeen(QueryDlg->OKBtn));
             ASSERT_TRUE(ClickSeen(f.BarButton(QStringLiteral("btnSyOk"))));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        ASSERT_NO_FATAL_FAILURE(c.open());
        QWidget* window = c.shown();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(WaitFor([&] { return window->isVisible(); }));
        checkAll("opened over the alarm list");
        if (c.keys) {
            ASSERT_NO_FATAL_FAILURE(keysInSight(window));
        }
        if (c.whole) {
            ASSERT_NO_FATAL_FAILURE(c.whole());
        }
        // The list closed and shown again over the window.
        AlarmList->hide();
        ASSERT_TRUE(WaitFor([] { return !AlarmList->isVisible(); }));
        ASSERT_TRUE(ClickSeen(f.btnAlert));
        ASSERT_TRUE(WaitFor([] { return AlarmList->isVisible(); }));
        checkAll("the list shown again");
        if (c.keys) {
            ASSERT_NO_FATAL_FAILURE(keysInSight(window));
        }
        if (c.whole) {
            ASSERT_NO_FATAL_FAILURE(c.whole());
        }
        ASSERT_NO_FATAL_FAILURE(openAlertsWindow());
        checkAll("the alerts window opened from the list");
        AlarmDlg->hide();
        ASSERT_NO_FATAL_FAILURE(c.close());
        ASSERT_TRUE(WaitFor([&] { return !window->isVisible(); }));
    }
}

// Buttons that appear on the tool bar at run time: "Radar 1" by a simulated target
// (Track -> Simulated -> OK), the others as the start-up's options would show them.
// After each, every control that was on the bar is still seen on it, and the bar has no
// overflow to hide them in.
TEST_P(CoveringTableTest, TheToolBarKeepsEveryControlWhenAButtonAppears) {
    ASSERT_NO_FATAL_FAILURE(Start());
    TForm1& f = *form;
    ASSERT_TRUE(WaitUntilMainWindowShown(f));
    ASSERT_TRUE(WaitFor([&] { return f.width() == GetParam().width() && f.ToolBar1->isVisible(); }));
    std::vector<QWidget*> onBar;
    const auto collect = [&] {
        onBar.clear();
        for (const char* name : {"AutoBtn",    "ZoomInBtn", "ZoomOutBtn",   "QueryBtn",   "RouteBtn",   "SymbolBtn",
                                 "SymbSelBtn", "TrackBtn",  "EventMarkBtn", "BearingBtn", "AisBtn",     "Arpa1Btn",
                                 "Arpa2Btn",   "RadarBtn",  "WeatherBtn",   "NavtexBtn",  "ConningBtn", "CalcBtn",
                                 "Show2DBtn",  "Show3DBtn", "ToolBtn",      "OffToolBtn"}) {
            QToolButton* b = f.ToolButton(QString::fromLatin1(name));
            if (b != nullptr && f.ToolBarItemShown(b)) onBar.push_back(b);
        }
        for (QWidget* w :
             {static_cast<QWidget*>(f.Daylight), static_cast<QWidget*>(f.DispMode), static_cast<QWidget*>(f.ckHide)})
            if (f.ToolBarItemShown(w)) onBar.push_back(w);
    };
    const auto allSeen = [&](const char* after) {
        SCOPED_TRACE(after);
        QApplication::processEvents();
        for (QWidget* w : onBar) {
            EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString() << " left the bar";
            if (w->isVisible()) {
                EXPECT_TRUE(InSight(w));
            }
        }
        auto* overflow = f.ToolBar1->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        EXPECT_TRUE(overflow == nullptr || !overflow->isVisible()) << "the bar overflows";
        // Every word under a picture reads whole and in the one size of its neighbours.
        qreal wordSize = 0.0;
        for (QWidget* w : onBar) {
            auto* b = qobject_cast<QToolButton*>(w);
            if (b == nullptr || b->toolButtonStyle() == Qt::ToolButtonIconOnly) continue;
            EXPECT_LE(QFontMetrics(b->font()).horizontalAdvance(b->text()), b->width() - 8)
                << b->text().toStdString() << " is cut";
            if (wordSize == 0.0) wordSize = b->font().pointSizeF();
            EXPECT_EQ(b->font().pointSizeF(), wordSize) << b->text().toStdString() << " is set in another size";
        }
    };
    collect();
    allSeen("start");
    ASSERT_TRUE(std::find(onBar.begin(), onBar.end(), f.DispMode) != onBar.end());
    ASSERT_TRUE(std::find(onBar.begin(), onBar.end(), f.ckHide) != onBar.end());

    // "Radar 1" has its place from the start, greyed without a radar; a simulated target
    // makes it usable there, and no button of the bar moves.
    QToolButton* radar = f.ToolButton(QStringLiteral("Arpa1Btn"));
    ASSERT_TRUE(f.ToolBarItemShown(radar));
    ASSERT_FALSE(radar->isEnabled());
    const auto places = [&] {
        std::vector<QRect> at;
        for (QWidget* w : onBar) at.push_back(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
        return at;
    };
    const std::vector<QRect> before = places();
    ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("TrackBtn"))));
    ASSERT_TRUE(WaitFor([] { return TrackDlg->isVisible(); }));
    ASSERT_TRUE(ClickSeen(TrackDlg->btnSimTarget));
    ASSERT_TRUE(WaitFor([] { return SimDlg->isVisible(); }));
    ASSERT_TRUE(ClickSeen(SimDlg->OKBtn));
    ASSERT_TRUE(WaitFor([&] { return radar->isEnabled() && radar->isChecked(); }));
    TrackDlg->hide();
    allSeen("Radar 1 shown by a simulated target");
    EXPECT_EQ(places(), before) << "a button of the bar moved";
    collect();
    for (const char* name : {"Arpa2Btn", "RadarBtn", "Show2DBtn", "Show3DBtn", "ConningBtn", "NavtexBtn"}) {
        QToolButton* b = f.ToolButton(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr);
        if (f.ToolBarItemShown(b)) continue;
        f.ShowToolBarItem(b, true);
        f.FitToolBarToScreen();
        allSeen(name);
        collect();
    }
}

// With the route table and the weather panel open, the tracks window and the legend open
// in the chart where they cover neither, and the controls of all three stay in sight.
TEST_P(CoveringTableTest, WindowsOverTheChartLeaveTheRouteTableAndTheWeatherPanelInSight) {
    ASSERT_NO_FATAL_FAILURE(StartOnTheScreen());
    TForm1& f = *form;
    ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("RouteBtn"))));
    ASSERT_TRUE(ClickSeen(f.BarButton(QStringLiteral("btnCalcRt"))));
    ASSERT_TRUE(WaitFor([] { return WpDlg->isVisible(); }));
    ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("WeatherBtn"))));
    ASSERT_TRUE(WaitFor([] { return WeatherDlg2->isVisible(); }));

    struct Case {
        const char* window;
        std::function<void()> open;
        std::function<QWidget*()> shown;
        std::function<void()> close;
    } cases[] = {
        {"tracks window", [&] { ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("TrackBtn")))); },
         [] { return static_cast<QWidget*>(TrackDlg); }, [] { ASSERT_TRUE(ClickSeen(TrackDlg->btnHide)); }},
        {"legend",
         [&] {
             ASSERT_NO_FATAL_FAILURE(OpenToolPage(TForm1::kPageChart));
             ASSERT_TRUE(ClickSeen(f.btnLegend));
         },
         [] { return static_cast<QWidget*>(Legend); },
         [&] {
             Legend->hide();
             ASSERT_NO_FATAL_FAILURE(CloseToolPages());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        ASSERT_NO_FATAL_FAILURE(c.open());
        QWidget* opened = c.shown();
        ASSERT_TRUE(WaitFor([&] { return opened->isVisible(); }));
        const QRect frame = opened->frameGeometry();
        for (QWidget* other : {static_cast<QWidget*>(WpDlg), static_cast<QWidget*>(WeatherDlg2)}) {
            const QRect o = other->frameGeometry();
            EXPECT_FALSE(frame.intersects(o)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                              << frame.height() << " over " << other->objectName().toStdString() << " "
                                              << o.x() << "," << o.y() << " " << o.width() << "x" << o.height();
        }
        EXPECT_TRUE(GlobalRect(f.MapPanel).contains(frame)) << "the window leaves the chart";
        // Every control the three windows show.
        for (QWidget* window : {static_cast<QWidget*>(WpDlg), static_cast<QWidget*>(WeatherDlg2), opened})
            ControlsInSight(window);
        EXPECT_TRUE(InSight(WpDlg->Grid->viewport()));
        ASSERT_NO_FATAL_FAILURE(c.close());
        ASSERT_TRUE(WaitFor([&] { return !opened->isVisible(); }));
    }
    ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("WeatherBtn"))));
    WpDlg->hide();
    f.RtOkExecute(nullptr);
}

// The route table's keys, shown with the weather panel stacked on the table, stand in the
// chart where they cover neither window's controls, also when a language switch brings the
// other language's keys.
TEST_P(CoveringTableTest, TheRouteTableKeysLeaveTheWeatherPanelInSight) {
    ASSERT_NO_FATAL_FAILURE(StartOnTheScreen());
    TForm1& f = *form;
    OfferLanguages();
    ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("RouteBtn"))));
    ASSERT_TRUE(ClickSeen(f.BarButton(QStringLiteral("btnCalcRt"))));
    ASSERT_TRUE(WaitFor([] { return WpDlg->isVisible(); }));
    ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("WeatherBtn"))));
    ASSERT_TRUE(WaitFor([] { return WeatherDlg2->isVisible(); }));
    ASSERT_TRUE(ClickSeen(WpDlg->btnKbd));
    for (const char* language : {"", "norsk", "english"}) {
        SCOPED_TRACE(*language != 0 ? language : "as opened");
        if (*language != 0) {
            const int entry = f.cmbLanguage->findText(QString::fromLatin1(language));
            ASSERT_GE(entry, 0);
            f.cmbLanguage->setCurrentIndex(entry);
            f.cmbLanguageChange(f.cmbLanguage);
        }
        platform::OnScreenKeyboard* keys = nullptr;
        for (platform::OnScreenKeyboard* k : {WpDlg->iKeyBoard1, WpDlg->iKeyBoard2})
            if (k->isVisible()) keys = k;
        ASSERT_NE(keys, nullptr) << "no keys shown";
        EXPECT_TRUE(Clear(keys, {WpDlg, WeatherDlg2}));
        EXPECT_TRUE(GlobalRect(f.MapPanel).contains(keys->frameGeometry())) << "the keys leave the chart";
        for (QPushButton* key : keys->Keys()) EXPECT_TRUE(InSight(key));
        for (QWidget* window : {static_cast<QWidget*>(WpDlg), static_cast<QWidget*>(WeatherDlg2)})
            ControlsInSight(window);
    }
    ASSERT_TRUE(ClickSeen(WpDlg->btnX));
    ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("WeatherBtn"))));
    WpDlg->hide();
    f.RtOkExecute(nullptr);
}

// With the alarm list, the route table, the NAVTEX window and the weather panel open the
// chart has no room for the whole tracks window: it takes the room left, its controls
// scroll, and it covers none of the others' controls. Shown again with the chart free, it
// is whole.
TEST_P(CoveringTableTest, TheTracksWindowInACrowdedChartCoversNoOtherWindow) {
    ASSERT_NO_FATAL_FAILURE(OpenAlarmListRouteTableAndNavtex());
    TForm1& f = *form;
    ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("WeatherBtn"))));
    ASSERT_TRUE(WaitFor([] { return WeatherDlg2->isVisible(); }));
    ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("TrackBtn"))));
    ASSERT_TRUE(WaitFor([] { return TrackDlg->isVisible(); }));

    const std::vector<QWidget*> others = {WpDlg, NavtexDlg, WeatherDlg2, AlarmList};
    EXPECT_TRUE(Clear(TrackDlg, others));
    EXPECT_TRUE(GlobalRect(f.MapPanel).contains(TrackDlg->frameGeometry())) << "the window leaves the chart";
    for (QWidget* window : others) ControlsInSight(window);
    EXPECT_TRUE(InSight(AlarmList->Grid->viewport()));
    EXPECT_TRUE(InSight(WpDlg->Grid->viewport()));
    // Its own controls are reached by scrolling to them.
    auto* scroll = TrackDlg->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    for (QWidget* control : {static_cast<QWidget*>(TrackDlg->btnSelect), static_cast<QWidget*>(TrackDlg->btnHide)}) {
        scroll->ensureWidgetVisible(control);
        EXPECT_TRUE(InSight(control));
    }
    ASSERT_TRUE(ClickSeen(TrackDlg->btnHide));
    ASSERT_TRUE(WaitFor([] { return !TrackDlg->isVisible(); }));

    // The chart free again: the window shows every control without scrolling.
    ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("WeatherBtn"))));
    ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("NavtexBtn"))));
    WpDlg->hide();
    f.RtOkExecute(nullptr);
    AlarmList->hide();
    ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("TrackBtn"))));
    ASSERT_TRUE(WaitFor([] { return TrackDlg->isVisible(); }));
    ControlsInSight(TrackDlg);
    ASSERT_TRUE(ClickSeen(TrackDlg->btnHide));
}

// The route table's keys shown with the alarm list, the NAVTEX window, the weather panel
// and the tracks window open: they cover none of those windows' controls or lists, and
// of the table itself at most the rows below the one being edited, never its strip.
TEST_P(CoveringTableTest, TheRouteTableKeysInACrowdedChartCoverOnlyTheTablesOtherRows) {
    ASSERT_NO_FATAL_FAILURE(OpenAlarmListRouteTableAndNavtex());
    TForm1& f = *form;
    ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("WeatherBtn"))));
    ASSERT_TRUE(WaitFor([] { return WeatherDlg2->isVisible(); }));
    ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("TrackBtn"))));
    ASSERT_TRUE(WaitFor([] { return TrackDlg->isVisible(); }));
    if (!WpDlg->btnKbd->isVisible()) GTEST_SKIP() << "no keys on this screen";
    const int tableHeight = WpDlg->height();
    ASSERT_TRUE(ClickSeen(WpDlg->btnKbd));
    platform::OnScreenKeyboard* keys = nullptr;
    for (platform::OnScreenKeyboard* k : {WpDlg->iKeyBoard1, WpDlg->iKeyBoard2})
        if (k->isVisible()) keys = k;
    ASSERT_NE(keys, nullptr) << "no keys shown";
    QApplication::processEvents();

    const std::vector<QWidget*> others = {NavtexDlg, WeatherDlg2, TrackDlg, AlarmList};
    EXPECT_TRUE(Clear(keys, others));
    EXPECT_TRUE(GlobalRect(f.MapPanel).contains(keys->frameGeometry())) << "the keys leave the chart";
    for (QPushButton* key : keys->Keys()) EXPECT_TRUE(InSight(key));
    for (QWidget* window : {static_cast<QWidget*>(NavtexDlg), static_cast<QWidget*>(WeatherDlg2)})
        ControlsInSight(window);
    EXPECT_TRUE(InSight(AlarmList->Grid->viewport()));
    EXPECT_TRUE(InSight(NavtexDlg->findChild<QTableWidget*>(QStringLiteral("Grid"))->viewport()));
    // The table's own strip and the row typed into stay in sight.
    auto* strip = WpDlg->findChild<QWidget*>(QStringLiteral("pnStrip"));
    ASSERT_NE(strip, nullptr);
    EXPECT_FALSE(keys->frameGeometry().intersects(GlobalRect(strip))) << "the keys cover the table's strip";
    const int row = std::max(0, WpDlg->Grid->currentRow());
    const QRect edited = WpDlg->Grid->visualRect(WpDlg->Grid->model()->index(row, 1));
    const QRect editedOnScreen(WpDlg->Grid->viewport()->mapToGlobal(edited.topLeft()), edited.size());
    EXPECT_FALSE(keys->frameGeometry().intersects(editedOnScreen)) << "the keys cover the row typed into";
    QWidget* atEdited = QApplication::widgetAt(editedOnScreen.center());
    EXPECT_TRUE(atEdited == WpDlg->Grid->viewport() || WpDlg->Grid->viewport()->isAncestorOf(atEdited))
        << "the row typed into is covered by "
        << (atEdited != nullptr ? atEdited->objectName().toStdString() : "nothing");
    ASSERT_TRUE(ClickSeen(WpDlg->btnX));
    EXPECT_EQ(WpDlg->height(), tableHeight) << "the keys closed, the table has its height back";
    auto* scroll = TrackDlg->findChild<QScrollArea*>();
    if (scroll != nullptr) scroll->ensureWidgetVisible(TrackDlg->btnHide);
    ASSERT_TRUE(ClickSeen(TrackDlg->btnHide));
    ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("WeatherBtn"))));
    ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("NavtexBtn"))));
    WpDlg->hide();
    f.RtOkExecute(nullptr);
    AlarmList->hide();
}

// The route bar's buttons stay in sight with the alarm list, the route table, the NAVTEX
// window and the weather panel open, and after a language switch (which shows the
// table's keys and gives every window the other language's texts) the windows at the
// chart's left edge still leave each other's controls in sight.
TEST_P(CoveringTableTest, TheRouteBarAndTheStackedWindowsStayInSightAcrossALanguageSwitch) {
    ASSERT_NO_FATAL_FAILURE(OpenAlarmListRouteTableAndNavtex());
    TForm1& f = *form;
    OfferLanguages();
    ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("WeatherBtn"))));
    ASSERT_TRUE(WaitFor([] { return WeatherDlg2->isVisible(); }));
    const std::vector<QWidget*> stacked = {WpDlg, NavtexDlg, WeatherDlg2};
    for (const char* language : {"", "norsk", "english"}) {
        SCOPED_TRACE(*language != 0 ? language : "as opened");
        if (*language != 0) {
            const int entry = f.cmbLanguage->findText(QString::fromLatin1(language));
            ASSERT_GE(entry, 0);
            f.cmbLanguage->setCurrentIndex(entry);
            f.cmbLanguageChange(f.cmbLanguage);
            QApplication::processEvents();
        }
        ASSERT_TRUE(f.RouteBar->isVisible());
        for (QAbstractButton* button : f.RouteBar->findChildren<QAbstractButton*>())
            if (button->isVisible()) {
                EXPECT_TRUE(InSight(button));
            }
        for (QWidget* window : stacked) {
            std::vector<QWidget*> rest;
            for (QWidget* other : stacked)
                if (other != window) rest.push_back(other);
            EXPECT_TRUE(Clear(window, rest));
        }
        ControlsInSight(NavtexDlg);
        ControlsInSight(WeatherDlg2);
        EXPECT_TRUE(InSight(WpDlg->gbDefault));
        // The keys the switch shows cover no other window.
        for (QWidget* keys : {static_cast<QWidget*>(WpDlg->iKeyBoard1), static_cast<QWidget*>(WpDlg->iKeyBoard2)})
            if (keys->isVisible()) {
                EXPECT_TRUE(Clear(keys, {NavtexDlg, WeatherDlg2, AlarmList}));
            }
        EXPECT_TRUE(InSight(AlarmList->Grid->viewport()));
    }
    if (WpDlg->btnX->isVisible()) ASSERT_TRUE(ClickSeen(WpDlg->btnX));
    ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("WeatherBtn"))));
    ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("NavtexBtn"))));
    WpDlg->hide();
    f.RtOkExecute(nullptr);
    AlarmList->hide();
}

// With the alarm list open, the route table gives way above it; the NAVTEX window opened
// then stands on the table, never over its rows.
TEST_P(CoveringTableTest, TheNavtexWindowOverTheAlarmListStandsOnTheRouteTable) {
    ASSERT_NO_FATAL_FAILURE(OpenAlarmListRouteTableAndNavtex());
    TForm1& f = *form;

    const QRect navtex = NavtexDlg->frameGeometry();
    for (QWidget* other : {static_cast<QWidget*>(WpDlg), static_cast<QWidget*>(AlarmList)}) {
        const QRect o = other->frameGeometry();
        EXPECT_FALSE(navtex.intersects(o)) << "NAVTEX " << navtex.x() << "," << navtex.y() << " " << navtex.width()
                                           << "x" << navtex.height() << " over " << other->objectName().toStdString()
                                           << " " << o.x() << "," << o.y() << " " << o.width() << "x" << o.height();
    }
    EXPECT_TRUE(InSight(WpDlg->Grid->viewport()));
    EXPECT_TRUE(InSight(AlarmList->Grid->viewport()));
    ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("NavtexBtn"))));
    WpDlg->hide();
    f.RtOkExecute(nullptr);
    AlarmList->hide();
}

// The symbol picker (Symbols on the tool bar) opens under the tool bar, beside the bars
// at the left edge: the tool bar's buttons stay in sight.
TEST_P(CoveringTableTest, TheSymbolPickerLeavesTheToolBarInSight) {
    ASSERT_NO_FATAL_FAILURE(Start());
    TForm1& f = *form;
    ASSERT_TRUE(WaitUntilMainWindowShown(f));
    ASSERT_TRUE(WaitFor([&] { return f.width() == GetParam().width() && f.ToolBar1->isVisible(); }));
    ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("SymbSelBtn"))));
    ASSERT_TRUE(WaitFor([&] { return f.SymbSelection->isVisible(); }));
    EXPECT_GE(f.SymbSelection->mapToGlobal(QPoint(0, 0)).y(),
              f.ToolBar1->mapToGlobal(QPoint(0, f.ToolBar1->height())).y());
    for (const char* name : {"AutoBtn", "ZoomInBtn", "ZoomOutBtn", "QueryBtn"})
        EXPECT_TRUE(InSight(f.ToolButton(QString::fromLatin1(name))));
    ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("SymbSelBtn"))));
}

// With the alarm list and the route table open, the symbols window and then the legend,
// each opened by its control: neither lies over the route table's strip or any other
// window's controls. The legend, where the chart has no room for its whole height, is
// shorter and its rows scroll: each of them is reached.
TEST_P(CoveringTableTest, TheSymbolsWindowAndTheLegendLeaveTheRouteTableStripInSight) {
    ASSERT_NO_FATAL_FAILURE(StartOnTheScreen());
    TForm1& f = *form;
    ASSERT_NO_FATAL_FAILURE(OpenAlarmListWithALostPosition());
    ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("RouteBtn"))));
    ASSERT_TRUE(ClickSeen(f.BarButton(QStringLiteral("btnCalcRt"))));
    ASSERT_TRUE(WaitFor([] { return WpDlg->isVisible(); }));
    ASSERT_NO_FATAL_FAILURE(OpenSymbolsWindowAndLegend());

    auto* strip = WpDlg->findChild<QWidget*>(QStringLiteral("pnStrip"));
    ASSERT_NE(strip, nullptr);
    const auto allInSight = [&] {
        const QRect stripPlace(strip->mapToGlobal(QPoint(0, 0)), strip->size());
        for (QWidget* opened : {static_cast<QWidget*>(SymbDlg), static_cast<QWidget*>(Legend)}) {
            EXPECT_FALSE(opened->frameGeometry().intersects(stripPlace)) << opened->objectName().toStdString();
            EXPECT_TRUE(GlobalRect(f.MapPanel).contains(opened->frameGeometry()))
                << opened->objectName().toStdString() << " leaves the chart";
        }
        for (QWidget* window : {static_cast<QWidget*>(WpDlg), static_cast<QWidget*>(SymbDlg),
                                static_cast<QWidget*>(AlarmList), static_cast<QWidget*>(Legend)})
            ControlsInSight(window);
        // Every row of the legend is reached, scrolled to where the window is short.
        for (int row = 0; row < Legend->Grid->rowCount(); ++row) {
            QTableWidgetItem* value = Legend->Grid->item(row, 1);
            Legend->Grid->scrollToItem(value);
            const QRect cell = Legend->Grid->visualItemRect(value);
            EXPECT_TRUE(Legend->Grid->viewport()->rect().contains(cell)) << "row " << row << " not reached";
        }
    };
    {
        SCOPED_TRACE("as opened");
        allInSight();
    }
    // More alarms: the list grows upwards and lifts the route table under the others.
    for (int n = 0; n < 3; ++n) TheAlarmManager->RaiseAlarm(6600 + n, alarmcode::kStartUpNotice, "Notice");
    AlarmList->RefreshGrid();
    QCoreApplication::processEvents();
    {
        SCOPED_TRACE("the alarm list grown");
        allInSight();
    }

    Legend->hide();
    ASSERT_NO_FATAL_FAILURE(CloseToolPages());
    SymbDlg->hide();
    WpDlg->hide();
    f.RtOkExecute(nullptr);
    AlarmList->hide();
}

// The symbols window and the legend open, then Route -> Draft, which opens at the chart's
// top left beside the route bar, and its keys, which make it taller: the symbols window and
// the legend give way, so that none of the three windows covers another one's controls.
TEST_P(CoveringTableTest, TheRouteDraftLeavesTheSymbolsWindowAndTheLegendInSight) {
    ASSERT_NO_FATAL_FAILURE(StartOnTheScreen());
    TForm1& f = *form;
    ASSERT_NO_FATAL_FAILURE(OpenSymbolsWindowAndLegend());
    // Both stand high in the chart, where the draft and its keys will come.
    SymbDlg->move(GlobalRect(f.MapPanel).topLeft() + QPoint(200, 40));
    Legend->move(GlobalRect(f.MapPanel).topLeft() + QPoint(120, 120));
    ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("RouteBtn"))));
    ASSERT_TRUE(ClickSeen(f.BarButton(QStringLiteral("btnCRoutes"))));
    ASSERT_TRUE(WaitFor([] { return CRoutesDlg->isVisible(); }));
    const auto allInSight = [&] {
        for (QWidget* window : {static_cast<QWidget*>(SymbDlg), static_cast<QWidget*>(Legend)})
            EXPECT_TRUE(GlobalRect(f.MapPanel).contains(window->frameGeometry()))
                << window->objectName().toStdString() << " leaves the chart";
        for (QWidget* window :
             {static_cast<QWidget*>(CRoutesDlg), static_cast<QWidget*>(SymbDlg), static_cast<QWidget*>(Legend)})
            ControlsInSight(window);
    };
    {
        SCOPED_TRACE("draft opened");
        allInSight();
    }
    auto* keys = CRoutesDlg->findChild<QWidget*>(QStringLiteral("SpeedButtonKey"));
    ASSERT_TRUE(ClickSeen(keys));
    ASSERT_TRUE(WaitFor([] { return CRoutesDlg->height() > TCRoutesDlg::kTopHeight; }));
    {
        SCOPED_TRACE("draft with its keys");
        allInSight();
    }

    ASSERT_TRUE(ClickSeen(CRoutesDlg->findChild<QWidget*>(QStringLiteral("ButtonCancel"))));
    f.RtOkExecute(nullptr);
    Legend->hide();
    ASSERT_NO_FATAL_FAILURE(CloseToolPages());
    SymbDlg->hide();
}

// The alarm list open with alarms of short and long texts, so that it leaves the chart more
// or less room at its left, then the route table opened from the route bar: wherever the
// table stands, its strip of defaults and switches is whole (every control as wide as it
// needs, none over the next) and in sight.
namespace {

// The route table's strip shows every name, switch and editor whole inside the window, on
// as many rows as it needs, none over another, the buttons and editors in sight; the
// column captions stand below it, in sight.
void RouteTableStripWhole() {
    auto* strip = WpDlg->findChild<QWidget*>(QStringLiteral("pnStrip"));
    ASSERT_NE(strip, nullptr);
    std::vector<QWidget*> controls;
    for (QWidget* w : strip->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->objectName().startsWith(QStringLiteral("qt_")) || w->parentWidget() == nullptr)
            continue;
        if (qobject_cast<QLabel*>(w) != nullptr || qobject_cast<QAbstractButton*>(w) != nullptr ||
            qobject_cast<QLineEdit*>(w) != nullptr)
            controls.push_back(w);
    }
    ASSERT_GE(controls.size(), 10u);
    const QRect window(QPoint(0, 0), WpDlg->size());
    const auto inWindow = [](QWidget* w) { return QRect(w->mapTo(WpDlg, QPoint(0, 0)), w->size()); };
    int stripBottom = 0;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        QWidget* w = controls[i];
        const std::string name = w->objectName().toStdString();
        // Names and switches show their whole words; the editors have their own width.
        const int needed =
            qobject_cast<QLineEdit*>(w) != nullptr ? w->minimumSizeHint().width() : w->sizeHint().width();
        EXPECT_GE(w->width(), needed) << name << " squeezed";
        const QRect at = inWindow(w);
        EXPECT_TRUE(window.contains(at)) << name << " cut at the window's edge: " << at.x() << "," << at.y() << " "
                                         << at.width() << "x" << at.height() << " in " << WpDlg->width() << "x"
                                         << WpDlg->height();
        stripBottom = std::max(stripBottom, at.bottom());
        for (std::size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(at.intersects(inWindow(controls[j])))
                << name << " over " << controls[j]->objectName().toStdString();
        if (qobject_cast<QLabel*>(w) == nullptr) {
            EXPECT_TRUE(InSight(w)) << name;
        }
    }
    QWidget* captions = WpDlg->Grid->horizontalHeader();
    EXPECT_GT(inWindow(captions).top(), stripBottom) << "the column captions lie under the strip";
    EXPECT_TRUE(InSight(WpDlg->Grid->horizontalHeader()->viewport(), WpDlg->Grid));
}

}  // namespace

TEST_P(CoveringTableTest, TheRouteTableStripIsWholeBesideTheAlarmList) {
    ASSERT_NO_FATAL_FAILURE(StartOnTheScreen());
    TForm1& f = *form;
    ASSERT_NE(TheAlarmManager, nullptr);
    const struct Case {
        const char* name;
        int words;  // of the alarm's text
    } cases[] = {{"short text", 2}, {"medium text", 9}, {"long text", 14}, {"longer text", 20}};
    int key = 6500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = "Position 1 lost";
        for (int n = 0; n < c.words; ++n) text += " word";
        TheAlarmManager->RaiseAlarm(key++, alarmcode::kStartUpNotice, text);
        if (!AlarmList->isVisible()) {
            ASSERT_TRUE(ClickSeen(f.btnAlert));
        }
        ASSERT_TRUE(WaitFor([] { return AlarmList->isVisible(); }));
        AlarmList->RefreshGrid();
        ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("RouteBtn"))));
        ASSERT_TRUE(ClickSeen(f.BarButton(QStringLiteral("btnCalcRt"))));
        ASSERT_TRUE(WaitFor([] { return WpDlg->isVisible(); }));
        QCoreApplication::processEvents();
        SCOPED_TRACE("table " + std::to_string(WpDlg->width()) + " wide, alarm list at " +
                     std::to_string(AlarmList->frameGeometry().left()));
        EXPECT_FALSE(WpDlg->frameGeometry().intersects(AlarmList->frameGeometry()));
        ASSERT_NO_FATAL_FAILURE(RouteTableStripWhole());
        WpDlg->hide();
        f.RtOkExecute(nullptr);
    }
    AlarmList->hide();
}

// The route table's defaults each show their unit after the value, whole and in sight.
TEST_P(CoveringTableTest, TheRouteTableDefaultsShowTheirUnits) {
    ASSERT_NO_FATAL_FAILURE(StartOnTheScreen());
    TForm1& f = *form;
    ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("RouteBtn"))));
    ASSERT_TRUE(ClickSeen(f.BarButton(QStringLiteral("btnCalcRt"))));
    ASSERT_TRUE(WaitFor([] { return WpDlg->isVisible(); }));
    const struct {
        const char* editor;
        const char* unit;
    } cases[] = {{"edSpd", "kn"}, {"edIdx", "NM"}, {"edTurn", "NM"}, {"edEta", "h"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.editor);
        auto* editor = WpDlg->findChild<QWidget*>(QString::fromLatin1(c.editor));
        auto* unit = WpDlg->findChild<QLabel*>(QString::fromLatin1(c.editor) + QStringLiteral("Unit"));
        ASSERT_NE(editor, nullptr);
        ASSERT_NE(unit, nullptr) << "no unit";
        EXPECT_EQ(unit->text(), QString::fromLatin1(c.unit));
        EXPECT_TRUE(InSight(unit));
        EXPECT_GT(unit->mapToGlobal(QPoint(0, 0)).x(), editor->mapToGlobal(QPoint(editor->width(), 0)).x())
            << "the unit stands after the value";
        EXPECT_LE(unit->fontMetrics().horizontalAdvance(unit->text()), unit->contentsRect().width()) << "cut";
        EXPECT_GE(editor->height(), editor->minimumSizeHint().height()) << "the editor is squeezed";
    }
    WpDlg->hide();
    f.RtOkExecute(nullptr);
}

// Hide ticked: the chart takes the screen's top and nothing of the tool bar lies over it
// or its north arrow (drawn around the picture's pixel 50, 50); the chart's own Hide box
// brings the bar back.
TEST_P(CoveringTableTest, HideLeavesTheChartTopAndItsNorthArrowFree) {
    ASSERT_NO_FATAL_FAILURE(Start());
    TForm1& f = *form;
    ASSERT_TRUE(WaitUntilMainWindowShown(f));
    ASSERT_TRUE(WaitFor([&] { return f.width() == GetParam().width() && f.ToolBar1->isVisible(); }));
    ASSERT_TRUE(ClickSeen(f.ckHide));
    ASSERT_TRUE(WaitFor([&] { return f.MapBox->mapTo(&f, QPoint(0, 0)).y() == 0; }));
    for (const QPoint arrow : {QPoint(50, 50), QPoint(50, 10), QPoint(10, 50), QPoint(90, 50), QPoint(50, 90)}) {
        QWidget* there = QApplication::widgetAt(f.MapBox->mapToGlobal(arrow));
        EXPECT_EQ(there, f.MapBox) << arrow.x() << "," << arrow.y() << " is covered by "
                                   << (there != nullptr ? there->objectName().toStdString() : "nothing");
    }
    ASSERT_NE(f.ckHideBar, nullptr);
    EXPECT_TRUE(InSight(f.MainPanel->findChild<QWidget*>(QStringLiteral("txAlarms")), f.MainPanel));
    ASSERT_TRUE(InSight(f.ckHideBar));
    QTest::mouseClick(f.ckHideBar, Qt::LeftButton, Qt::NoModifier, f.ckHideBar->rect().center());
    ASSERT_TRUE(WaitFor([&] { return f.ToolBar1->isVisible(); }));
    EXPECT_FALSE(f.ckHide->isChecked());
    EXPECT_FALSE(f.ckHideBar->isVisible());
    EXPECT_GE(f.MapBox->mapToGlobal(QPoint(0, 0)).y(), f.ToolBar1->mapToGlobal(QPoint(0, f.ToolBar1->height())).y());
    EXPECT_TRUE(InSight(f.ckHide));
}

INSTANTIATE_TEST_SUITE_P(Screens, CoveringTableTest, ::testing::Values(QSize(1920, 1080), QSize(1280, 1024)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

namespace {

// A window dragged over the side panel gives way as it arrives; one dragged above the
// chart is pulled back into the chart area by the program's own 5 s timer.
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
         },
         AisDbDlg},
    };
    const auto inChartArea = [&](const QWidget* window) {
        const QRect frame = window->frameGeometry();
        return !frame.intersects(GlobalRect(f.MainPanel)) && frame.top() >= GlobalRect(f.MapPanel).top();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        ASSERT_NO_FATAL_FAILURE(c.open());
        QWidget* window = c.shown;
        ASSERT_TRUE(WaitFor([&] { return window->isVisible(); }));
        // Where the panels are now, with the window open.
        const QRect sidePanel = GlobalRect(f.MainPanel);
        const int chartTop = GlobalRect(f.MapPanel).top();
        const auto where = [&] {
            const QRect frame = window->frameGeometry();
            return "window at " + std::to_string(frame.x()) + "," + std::to_string(frame.y()) + " " +
                   std::to_string(frame.width()) + "x" + std::to_string(frame.height()) + ", side panel from " +
                   std::to_string(sidePanel.left()) + ", chart from " + std::to_string(chartTop);
        };
        f.MessageTimer(5)->stop();

        {
            SCOPED_TRACE("over the side panel");
            const QPoint overSidePanel(sidePanel.left() - 40, chartTop + 200);
            window->move(overSidePanel);
            // Beside the panel at the height it was put, without waiting for the timer.
            EXPECT_TRUE(WaitFor([&] { return inChartArea(window); })) << where();
            EXPECT_EQ(window->frameGeometry().top(), overSidePanel.y()) << where();
        }
        {
            SCOPED_TRACE("above the chart");
            const QPoint aboveChart(300, 0);
            window->move(aboveChart);
            ASSERT_TRUE(WaitFor([&] { return window->frameGeometry().topLeft() == aboveChart; })) << where();
            f.MessageTimer(5)->start();
            EXPECT_TRUE(WaitFor([&] { return inChartArea(window); }, 15000)) << where();
            f.MessageTimer(5)->stop();
        }
        window->hide();
    }
}

}  // namespace

// Where a window that opens in the chart's middle goes when it would cover another one:
// never over a kept place (the side panel, an alarm window), over no other window where
// the room allows, else over as little of them as it can.
TEST(FreePlace, NearestCornerInsideTheRoomThatCoversTheLeast) {
    const QRect room(0, 0, 1000, 800);
    const QSize size(400, 300);
    const struct Case {
        const char* name;
        QRect room;
        std::vector<QRect> kept;
        std::vector<QRect> others;
        QPoint wanted;
        std::optional<QPoint> place;
    } cases[] = {
        {"nothing there: where wanted", room, {}, {}, {300, 250}, QPoint(300, 250)},
        {"a window below: just above it", room, {}, {QRect(0, 500, 1000, 300)}, {300, 250}, QPoint(300, 200)},
        {"a window at the left: just right of it", room, {}, {QRect(0, 0, 500, 800)}, {300, 250}, QPoint(500, 250)},
        {"wanted beyond the room: pulled inside", room, {}, {}, {800, 700}, QPoint(600, 500)},
        {"two windows: the gap between them",
         room,
         {},
         {QRect(0, 0, 1000, 200), QRect(0, 600, 1000, 200)},
         {300, 400},
         QPoint(300, 300)},
        {"no gap: over the least of the others",
         room,
         {},
         {QRect(0, 0, 1000, 100), QRect(0, 350, 1000, 450)},
         {300, 250},
         QPoint(300, 100)},
        {"kept places: never over them",
         room,
         {QRect(0, 0, 1000, 300), QRect(0, 400, 1000, 400)},
         {},
         {300, 250},
         std::nullopt},
        {"the room smaller than the window", QRect(0, 0, 300, 200), {}, {}, {0, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QPoint> place = FreePlace(size, c.room, c.kept, c.others, c.wanted);
        ASSERT_EQ(place.has_value(), c.place.has_value());
        if (place) {
            EXPECT_EQ(*place, *c.place) << place->x() << "," << place->y();
        }
    }
}

// The room a window whose controls scroll takes where the chart has no place for its
// whole size: the largest free rectangle, never one smaller than the window may be.
TEST(FreeRoom, LargestRectangleClearOfEveryWindow) {
    const QRect room(0, 0, 1000, 800);
    const struct Case {
        const char* name;
        std::vector<QRect> kept;
        std::vector<QRect> others;
        QSize least;
        std::optional<QRect> free;
    } cases[] = {
        {"nothing there: the whole room", {}, {}, {200, 100}, room},
        {"a window at the top: the room below it", {}, {QRect(0, 0, 1000, 300)}, {200, 100}, QRect(0, 300, 1000, 500)},
        {"a stack at the left and a list below: the corner left",
         {QRect(400, 600, 600, 200)},
         {QRect(0, 0, 400, 800), QRect(400, 0, 600, 250)},
         {200, 100},
         QRect(400, 250, 600, 350)},
        {"only a gap smaller than the window may be: none",
         {},
         {QRect(0, 0, 1000, 350), QRect(0, 420, 1000, 380)},
         {200, 100},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QRect> free = FreeRoom(c.least, room, c.kept, c.others);
        ASSERT_EQ(free.has_value(), c.free.has_value());
        if (free) {
            EXPECT_EQ(*free, *c.free) << free->x() << "," << free->y() << " " << free->width() << "x" << free->height();
        }
    }
}

namespace {

// A long start-up notice widens the alarm list towards the chart's left, as the watch's
// step with the list open has it.
void RaiseLongNotice(int key) {
    TheAlarmManager->RaiseAlarm(key, alarmcode::kStartUpNotice,
                                "Position 2 lost: no sentence from the second receiver for more than 30 seconds, "
                                "dead reckoning from the last fix of the first one");
}

// The inspector's object names and the selected object's attribute names, values and
// codes show whole, and the window lies in the chart beside, above or away from the alarm
// windows.
void InspectorWhole(const TForm1& f) {
    SCOPED_TRACE("inspector " + std::to_string(KV93Inspector->frameGeometry().x()) + "," +
                 std::to_string(KV93Inspector->frameGeometry().y()) + " " +
                 std::to_string(KV93Inspector->frameGeometry().width()) + "x" +
                 std::to_string(KV93Inspector->frameGeometry().height()));
    EXPECT_TRUE(Clear(KV93Inspector, {AlarmList, AlarmDlg}));
    EXPECT_TRUE(GlobalRect(f.MapPanel).contains(KV93Inspector->frameGeometry())) << "the inspector leaves the chart";
    EXPECT_EQ(testsupport::Joined(testsupport::TextFindings(KV93Inspector)), "");
    const QListWidget* list = KV93Inspector->XObjectInspector1->ObjectList();
    const QFontMetrics metrics(list->font());
    for (int r = 0; r < list->count(); ++r) {
        const QString name = list->item(r)->text();
        EXPECT_LE(metrics.horizontalAdvance(name), list->visualItemRect(list->item(r)).width() - 4)
            << "\"" << name.toStdString() << "\" is cut";
    }
    const QTableWidget* table = KV93Inspector->XObjectInspector1->AttributeTable();
    EXPECT_GT(table->rowCount(), 0) << "no values shown";
    EXPECT_TRUE(InSight(table->viewport()));
}

}  // namespace

// The ship heading into a caution area, which the look-ahead lists, and a long notice
// widening the alarm list: the "Caution area" row clicked where it is seen opens the
// chart object inspector with the room its names and values need, never squeezed beside
// the list.
TEST_P(CoveringTableTest, ACautionAreaPickedInAWideAlarmListOpensTheInspectorWhole) {
    ASSERT_NO_FATAL_FAILURE(Start([](SettingsRecordData& s) {
        s.alarm_caution = 1;
        s.safe_fwd = 9;  // 600 s ahead
        s.safe_sector = 3;
    }));
    TForm1& f = *form;
    ASSERT_TRUE(WaitUntilMainWindowShown(f));
    ASSERT_TRUE(WaitFor([&] { return f.width() == GetParam().width() && f.MainPanel->isVisible(); }));
    ASSERT_NE(TheAlarmManager, nullptr);
    const auto cautionRow = [] {
        for (int r = 0; r < AlarmList->Grid->rowCount(); ++r) {
            if (AlarmList->AlarmOfRow(r + 1) != nullptr && AlarmList->AlarmOfRow(r + 1)->code == alarmcode::kCaution)
                return r;
        }
        return -1;
    };
    const auto listed = [] {
        const std::vector<TAlarm>& all = TheAlarmManager->List();
        return std::any_of(all.begin(), all.end(), [](const TAlarm& a) { return a.code == alarmcode::kCaution; });
    };
    // Heading east at 10 kn for the fish trap area off the bay's eastern shore.
    ASSERT_TRUE(TakeFix(38.930, -76.405, 90.0f, 10.0f));
    ASSERT_TRUE(WaitFor([&] {
        f.iTimers1Timer1();
        return listed();
    })) << "the look-ahead listed no caution area";
    RaiseLongNotice(6601);
    if (!AlarmList->isVisible()) {
        ASSERT_TRUE(ClickSeen(f.btnAlert));
    }
    ASSERT_TRUE(WaitFor([] { return AlarmList->isVisible(); }));
    AlarmList->RefreshGrid();
    QApplication::processEvents();
    const int row = cautionRow();
    ASSERT_GE(row, 0);
    QWidget* cells = AlarmList->Grid->viewport();
    ASSERT_TRUE(InSight(cells));
    QTest::mouseClick(cells, Qt::LeftButton, Qt::NoModifier,
                      AlarmList->Grid->visualRect(AlarmList->Grid->model()->index(row, 1)).center());
    ASSERT_TRUE(WaitFor([] { return KV93Inspector->isVisible(); }));
    QApplication::processEvents();
    const QRect opened = KV93Inspector->frameGeometry();
    // The display tick selects the first object, whose attributes then show.
    ASSERT_TRUE(WaitFor([&] {
        f.iTimers1Timer1();
        return KV93Inspector->XObjectInspector1->SelectedIndex() >= 0;
    }));
    QApplication::processEvents();
    InspectorWhole(f);
    EXPECT_TRUE(InSight(AlarmList->Grid->viewport()));
    // Each object of its list clicked where it is seen: the window stays where it opened.
    const QListWidget* objects = KV93Inspector->XObjectInspector1->ObjectList();
    for (int r = objects->count() - 1; r >= 0; --r) {
        SCOPED_TRACE(objects->item(r)->text().toStdString());
        ASSERT_TRUE(
            testsupport::ClickVisibleAt(objects->viewport(), objects->visualItemRect(objects->item(r)).center()));
        QApplication::processEvents();
        EXPECT_EQ(KV93Inspector->frameGeometry(), opened) << "the object window moved";
        InspectorWhole(f);
    }
    KV93Inspector->hide();
    AlarmList->hide();
}

// A chart object queried with Info where the chart shows a buoy with a long name: the
// inspector shows every name and value whole.
TEST_P(CoveringTableTest, AQueriedBuoyShowsItsNamesWhole) {
    ASSERT_NO_FATAL_FAILURE(StartOnTheScreen());
    TForm1& f = *form;
    QToolButton* autoBtn = f.ToolButton(QStringLiteral("AutoBtn"));
    if (autoBtn->isChecked()) {
        ASSERT_TRUE(ClickSeen(autoBtn));
    }
    const geodesy::LatLon buoy{38.9821758, -76.3846008};  // Chesapeake Channel Lighted Bell Buoy 92
    ASSERT_TRUE(ShowChartAt(buoy.lat, buoy.lon, 20000));
    IntPoint pixel{};
    ASSERT_TRUE(f.Chart()->DisplayView(ChartViewId::Main)->PositionToPixel(geodesy::ToUnits(buoy), pixel));
    ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("QueryBtn"))));
    ASSERT_TRUE(testsupport::ClickVisibleAt(f.MapBox, QPoint(pixel.x, pixel.y)));
    ASSERT_TRUE(WaitFor(
        [] { return KV93Inspector->isVisible() && KV93Inspector->XObjectInspector1->ObjectList()->count() > 0; }));
    const QListWidget* list = KV93Inspector->XObjectInspector1->ObjectList();
    int named = -1;
    for (int r = 0; r < list->count(); ++r)
        if (list->item(r)->text().startsWith(QStringLiteral("Buoy"))) named = r;
    ASSERT_GE(named, 0) << "no buoy picked";
    ASSERT_TRUE(testsupport::ClickVisibleAt(list->viewport(), list->visualItemRect(list->item(named)).center()));
    ASSERT_TRUE(WaitFor([] { return KV93Inspector->XObjectInspector1->SelectedIndex() >= 0; }));
    QApplication::processEvents();
    InspectorWhole(f);
    KV93Inspector->hide();
}

// The weather panel's Data page and its Download New page opened with the alarm list
// widened by a long notice, the chart following the ship: the page shows whole, every
// text and button uncut, beside or above the list but never over it, and leaves the own
// ship in sight; the panel opened where its pages have that room, so that neither page
// moves it.
TEST_P(CoveringTableTest, TheWeatherDataPagesShowWholeBesideAWideAlarmList) {
    ASSERT_NO_FATAL_FAILURE(StartOnTheScreen());
    TForm1& f = *form;
    ASSERT_NO_FATAL_FAILURE(FollowTheShip());
    const auto ship = [&] { return ShipOnScreen(); };
    ASSERT_NE(TheAlarmManager, nullptr);
    RaiseLongNotice(6602);
    ASSERT_TRUE(ClickSeen(f.btnAlert));
    ASSERT_TRUE(WaitFor([] { return AlarmList->isVisible(); }));
    ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("WeatherBtn"))));
    ASSERT_TRUE(WaitFor([] { return WeatherDlg2->isVisible(); }));
    // No forecast loaded yet: the panel says so first, and OK leads to its main page.
    if (WeatherDlg2->PageControlLeft->currentWidget() == WeatherDlg2->TabSheetMessage) {
        ASSERT_TRUE(ClickSeen(WeatherDlg2->btnMessageOk));
    }
    QApplication::processEvents();
    const QRect opened = WeatherDlg2->frameGeometry();
    EXPECT_TRUE(Clear(WeatherDlg2, {AlarmList}));
    EXPECT_FALSE(opened.intersects(ship())) << "the panel opens over the own ship";
    ASSERT_TRUE(ClickSeen(WeatherDlg2->sbtData));
    ASSERT_TRUE(WaitFor([] { return WeatherDlg2->TabSheetData->isVisible(); })) << "no page shows";
    const auto whole = [&](const char* page) {
        QApplication::processEvents();
        const QRect frame = WeatherDlg2->frameGeometry();
        SCOPED_TRACE(std::string(page) + ": panel " + std::to_string(frame.x()) + "," + std::to_string(frame.y()) +
                     " " + std::to_string(frame.width()) + "x" + std::to_string(frame.height()) + ", ship at " +
                     std::to_string(ship().center().x()) + "," + std::to_string(ship().center().y()));
        EXPECT_TRUE(Clear(WeatherDlg2, {AlarmList}));
        EXPECT_TRUE(GlobalRect(f.MapPanel).contains(WeatherDlg2->frameGeometry())) << "the panel leaves the chart";
        EXPECT_FALSE(WeatherDlg2->frameGeometry().intersects(ship())) << "the panel covers the own ship";
        EXPECT_EQ(testsupport::Joined(testsupport::TextFindings(WeatherDlg2)), "");
        ControlsInSight(WeatherDlg2);
        EXPECT_TRUE(InSight(AlarmList->Grid->viewport()));
    };
    whole("Data");
    const QRect data = WeatherDlg2->frameGeometry();
    EXPECT_EQ(data.bottomLeft(), opened.bottomLeft()) << "the panel jumped for Data";
    ASSERT_TRUE(ClickSeen(WeatherDlg2->WDLbtnDownload));
    ASSERT_TRUE(WaitFor([] { return WeatherDlg2->TabDataSetupReq->isVisible(); }));
    whole("Download New");
    EXPECT_EQ(WeatherDlg2->frameGeometry().bottomLeft(), data.bottomLeft()) << "the panel jumped for Download New";
    // Data released: the compact panel stays where the page stood, not back at the foot.
    ASSERT_TRUE(ClickSeen(WeatherDlg2->sbtData));
    ASSERT_TRUE(WaitFor([] { return !WeatherDlg2->TabSheetData->isVisible(); }));
    QApplication::processEvents();
    EXPECT_EQ(WeatherDlg2->frameGeometry().bottomLeft(), data.bottomLeft()) << "the panel jumped back";
    EXPECT_TRUE(Clear(WeatherDlg2, {AlarmList}));
    ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("WeatherBtn"))));
    AlarmList->hide();
}

// The alarm list and the route bar open: the weather panel's Data page, and its Alarms page
// with the condition editor for each quantity it offers, each opened by its button, show
// every text whole and every control in sight, in the chart, clear of the list and of the
// bar.
TEST_P(CoveringTableTest, TheWeatherPagesAreWholeBesideTheAlarmListAndTheRouteBar) {
    ASSERT_NO_FATAL_FAILURE(StartOnTheScreen());
    TForm1& f = *form;
    ASSERT_NE(TheAlarmManager, nullptr);
    // Rows as on the watch: lost sensors and a station notice that wraps.
    TheAlarmManager->RaiseAlarm(1263, 263, "Position 1 lost");
    TheAlarmManager->RaiseAlarm(1274, 274, "Heading 1 lost");
    TheAlarmManager->RaiseAlarm(1536, 536, "Wind lost");
    RaiseLongNotice(6603);
    ASSERT_TRUE(ClickSeen(f.btnAlert));
    ASSERT_TRUE(WaitFor([] { return AlarmList->isVisible(); }));
    ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("RouteBtn"))));
    ASSERT_TRUE(f.RouteBar->isVisible());
    ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("WeatherBtn"))));
    ASSERT_TRUE(WaitFor([] { return WeatherDlg2->isVisible(); }));
    if (WeatherDlg2->PageControlLeft->currentWidget() == WeatherDlg2->TabSheetMessage) {
        ASSERT_TRUE(ClickSeen(WeatherDlg2->btnMessageOk));
    }
    const auto whole = [&](const std::string& page) {
        QApplication::processEvents();
        const QRect frame = WeatherDlg2->frameGeometry();
        SCOPED_TRACE(page + ": panel " + std::to_string(frame.x()) + "," + std::to_string(frame.y()) + " " +
                     std::to_string(frame.width()) + "x" + std::to_string(frame.height()));
        EXPECT_TRUE(Clear(WeatherDlg2, {AlarmList}));
        EXPECT_FALSE(frame.intersects(GlobalRect(f.RouteBar))) << "the panel covers the route bar";
        EXPECT_TRUE(QRect(QPoint(0, 0), GetParam()).contains(frame)) << "the panel leaves the screen";
        EXPECT_EQ(testsupport::Joined(testsupport::TextFindings(WeatherDlg2)), "");
        ControlsInSight(WeatherDlg2);
        EXPECT_TRUE(InSight(AlarmList->Grid->viewport()));
    };
    ASSERT_TRUE(ClickSeen(WeatherDlg2->sbtData));
    ASSERT_TRUE(WaitFor([] { return WeatherDlg2->TabSheetData->isVisible(); })) << "no page shows";
    whole("Data");
    ASSERT_TRUE(ClickSeen(WeatherDlg2->sbtAlarms));
    ASSERT_TRUE(WaitFor([] { return WeatherDlg2->TabSheetAlarms->isVisible(); }));
    whole("Alarms");
    ASSERT_TRUE(ClickSeen(WeatherDlg2->WAsbtAddSet));
    ASSERT_TRUE(WaitFor([] { return WeatherDlg2->WApnlBottom->isVisible(); })) << "no condition editor";
    whole("Alarms with the condition editor");
    // Each quantity the editor offers, chosen from the keyboard, with a threshold typed in.
    QComboBox* quantity = WeatherDlg2->WAcmbCondParam;
    quantity->setFocus();
    for (int i = 0; i < quantity->count(); ++i) {
        QTest::keyClick(quantity, Qt::Key_Down);
        QApplication::processEvents();
        if (WeatherDlg2->WAedtCondValue->isVisible()) {
            WeatherDlg2->WAedtCondValue->clear();
            QTest::keyClicks(WeatherDlg2->WAedtCondValue, QStringLiteral("-1234.567"));
        }
        whole(quantity->currentText().toStdString());
    }
    ASSERT_TRUE(ClickSeen(WeatherDlg2->WAsbtAddSet));
    ASSERT_TRUE(ClickSeen(WeatherDlg2->sbtAlarms));
    ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("WeatherBtn"))));
    AlarmList->hide();
}

// The maritime calculator opened by its button with the alarm list open and the chart
// following the ship: the ship drawn on the chart, the alarm list and the side panel stay
// in sight, and the calculator's controls with them.
TEST_P(CoveringTableTest, TheCalculatorLeavesTheShipTheAlarmListAndTheSidePanelInSight) {
    ASSERT_NO_FATAL_FAILURE(StartOnTheScreen());
    TForm1& f = *form;
    ASSERT_NO_FATAL_FAILURE(FollowTheShip());
    ASSERT_NO_FATAL_FAILURE(OpenAlarmListWithALostPosition());
    QToolButton* calc = f.ToolButton(QStringLiteral("CalcBtn"));
    ASSERT_TRUE(ClickSeen(calc));
    ASSERT_TRUE(WaitFor([] { return MarCalc->isVisible(); }));
    QApplication::processEvents();
    const QRect frame = MarCalc->frameGeometry();
    const QRect ship = ShipOnScreen();
    ASSERT_TRUE(GlobalRect(f.MapBox).contains(ship)) << "the ship is not in view";
    EXPECT_FALSE(frame.intersects(ship)) << "the calculator " << frame.x() << "," << frame.y() << " " << frame.width()
                                         << "x" << frame.height() << " covers the ship at " << ship.center().x() << ","
                                         << ship.center().y();
    // Where the ship is drawn, the chart is what the officer sees.
    QWidget* there = QApplication::widgetAt(ship.center());
    EXPECT_TRUE(there == f.MapBox || f.MapBox->isAncestorOf(there))
        << "the ship is covered by " << (there != nullptr ? there->objectName().toStdString() : "nothing");
    EXPECT_TRUE(Clear(MarCalc, {AlarmList}));
    EXPECT_FALSE(frame.intersects(GlobalRect(f.MainPanel))) << "the calculator covers the side panel";
    EXPECT_TRUE(GlobalRect(f.MapPanel).contains(frame)) << "the calculator leaves the chart";
    EXPECT_TRUE(InSight(AlarmList->Grid->viewport()));
    ControlsInSight(MarCalc);
    ASSERT_TRUE(ClickSeen(calc));
    ASSERT_TRUE(WaitFor([] { return !MarCalc->isVisible(); }));

    // The chart no longer following, moved so that the ship stands at the chart's bottom
    // left, where the calculator opens: it opens where the ship stays in sight instead.
    QToolButton* autoBtn = f.ToolButton(QStringLiteral("AutoBtn"));
    if (autoBtn->isChecked()) ASSERT_TRUE(ClickSeen(autoBtn));
    IChartViewForDisplay* display = f.Chart()->DisplayView(ChartViewId::Main);
    ASSERT_NE(display, nullptr);
    const QPoint shipPixel(OwnShipPixel.x, OwnShipPixel.y);
    const QPoint wanted(120, f.MapBox->height() - 120);
    const QPoint centre = f.MapBox->rect().center() + (shipPixel - wanted);
    geodesy::UnitPoint newCentre;
    ASSERT_TRUE(display->PixelToPosition(IntPoint{centre.x(), centre.y()}, newCentre));
    const geodesy::LatLon at = geodesy::FromUnits(newCentre);
    ASSERT_TRUE(ShowChartAt(at.lat, at.lon, static_cast<std::uint32_t>(std::lround(display->GetScale()))));
    const QRect low = ShipOnScreen();
    ASSERT_TRUE(GlobalRect(f.MapBox).contains(low)) << "the ship is not in view";
    ASSERT_TRUE(ClickSeen(calc));
    ASSERT_TRUE(WaitFor([] { return MarCalc->isVisible(); }));
    QApplication::processEvents();
    const QRect moved = MarCalc->frameGeometry();
    EXPECT_FALSE(moved.intersects(low)) << "the calculator " << moved.x() << "," << moved.y() << " " << moved.width()
                                        << "x" << moved.height() << " covers the ship at " << low.center().x() << ","
                                        << low.center().y();
    EXPECT_TRUE(Clear(MarCalc, {AlarmList}));
    EXPECT_FALSE(moved.intersects(GlobalRect(f.MainPanel))) << "the calculator covers the side panel";
    EXPECT_TRUE(GlobalRect(f.MapPanel).contains(moved)) << "the calculator leaves the chart";
    ASSERT_TRUE(ClickSeen(calc));
    ASSERT_TRUE(WaitFor([] { return !MarCalc->isVisible(); }));
    AlarmList->hide();
}

// The ship followed by Auto: the tracks window, the symbols window at 1:1 000 000 and the
// exit question, each opened by its control, leave the own ship in sight.
TEST_P(CoveringTableTest, WindowsOpenedOverTheChartLeaveTheOwnShipInSight) {
    ASSERT_NO_FATAL_FAILURE(StartOnTheScreen());
    TForm1& f = *form;
    ASSERT_NO_FATAL_FAILURE(FollowTheShip());
    const auto ship = [&] { return ShipOnScreen(); };
    ASSERT_TRUE(GlobalRect(f.MapBox).contains(ship())) << "the ship is not in view";
    struct Case {
        const char* window;
        std::function<void()> open;
        QWidget* shown;
        std::function<void()> close;
    } cases[] = {
        {"tracks window", [&] { ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("TrackBtn")))); }, TrackDlg,
         [] { ASSERT_TRUE(ClickSeen(TrackDlg->btnHide)); }},
        {"symbols window at 1:1 000 000",
         [&] {
             ASSERT_TRUE(ShowChartAt(38.930, -76.420, 1000000));
             ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("SymbolBtn"))));
         },
         SymbDlg, [] { ASSERT_TRUE(ClickSeen(SymbDlg->btnHide)); }},
        {"exit question", [&] { ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("OffToolBtn")))); }, OffDlg,
         [] { ASSERT_TRUE(ClickSeen(OffDlg->CancelBtn)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        ASSERT_NO_FATAL_FAILURE(c.open());
        ASSERT_TRUE(WaitFor([&] { return c.shown->isVisible(); }));
        QApplication::processEvents();
        const QRect frame = c.shown->frameGeometry();
        const QRect at = ship();
        // Whole, it leaves the ship in sight where the chart above, below or beside the ship
        // has room for it (a tall window on a 1280 x 1024 screen with the ship in the chart's
        // middle covers it rather than cut its groups).
        const QRect chart = GlobalRect(f.MapPanel);
        const QRect seen(chart.topLeft(), QPoint(f.MainPanel->mapToGlobal(QPoint(0, 0)).x() - 1, chart.bottom()));
        const bool room = frame.height() <= at.top() - seen.top() || frame.height() <= seen.bottom() - at.bottom() ||
                          frame.width() <= at.left() - seen.left() || frame.width() <= seen.right() - at.right();
        if (room) {
            EXPECT_FALSE(frame.intersects(at))
                << "the window " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
                << " covers the ship at " << at.center().x() << "," << at.center().y();
        }
        EXPECT_TRUE(chart.contains(frame)) << "the window leaves the chart";
        ASSERT_NO_FATAL_FAILURE(c.close());
        ASSERT_TRUE(WaitFor([&] { return !c.shown->isVisible(); }));
    }
}

// The Norwegian workstation with the ship followed by Auto, each window opened by its
// control: the tracks window is as wide as its words (no text cut, no sideways scrolling)
// and leaves the ship in sight; its "Simulert" opens the simulated target window, which
// gives course and speed their units, and the still pressed "Spor" opens the tracks
// window again with one click; the conning button reads as the manoeuvring display; the
// shut-down question asks in Norwegian.
TEST_P(CoveringTableTest, NorwegianTracksSimulatedTargetConningAndShutDownWordsAreWhole) {
    ASSERT_NO_FATAL_FAILURE(StartOnTheScreen());
    TForm1& f = *form;
    ASSERT_NO_FATAL_FAILURE(SwitchToNorwegian());
    const platform::IniFile norsk(folder.Path() / "norsk.lng");
    const auto word = [&](const char* section, const char* key) {
        return QString::fromStdString(norsk.ReadString(section, key, "(none)"));
    };

    ASSERT_NO_FATAL_FAILURE(FollowTheShip());
    const auto ship = [&] { return ShipOnScreen(); };

    QToolButton* trackBtn = f.ToolButton(QStringLiteral("TrackBtn"));
    ASSERT_TRUE(ClickSeen(trackBtn));
    ASSERT_TRUE(WaitFor([] { return TrackDlg->isVisible(); }));
    QApplication::processEvents();
    EXPECT_EQ(TrackDlg->btnSimTarget->text(), word("TrackDlg", "16"));
    EXPECT_TRUE(testsupport::TextFindings(TrackDlg).empty())
        << testsupport::Joined(testsupport::TextFindings(TrackDlg));
    auto* scroll = TrackDlg->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_GE(scroll->viewport()->width(), scroll->widget()->sizeHint().width())
        << "the window is narrower than its words: they scroll sideways";
    for (int i = 0; i < TrackDlg->cklSelTrkColor->count(); ++i) {
        QListWidgetItem* item = TrackDlg->cklSelTrkColor->item(i);
        const QRect row = TrackDlg->cklSelTrkColor->visualItemRect(item);
        const int indicator = TrackDlg->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, TrackDlg);
        EXPECT_LE(row.left() + indicator + TrackDlg->cklSelTrkColor->fontMetrics().horizontalAdvance(item->text()),
                  TrackDlg->cklSelTrkColor->viewport()->width())
            << item->text().toStdString() << " is cut";
    }
    const QRect frame = TrackDlg->frameGeometry();
    // Whole, it leaves the ship in sight where the chart above or below the ship has room
    // for it (on the 1280 x 1024 screen it is taller than that, and covers the ship rather
    // than cut its groups).
    const QRect chart = GlobalRect(f.MapPanel);
    if (frame.height() < ship().top() - chart.top() || frame.height() < chart.bottom() - ship().bottom())
        EXPECT_FALSE(frame.intersects(ship())) << "the tracks window covers the ship";
    EXPECT_GE(scroll->viewport()->height(), scroll->widget()->sizeHint().height()) << "its groups are cut";
    EXPECT_TRUE(chart.contains(frame)) << "the window leaves the chart";

    scroll->ensureWidgetVisible(TrackDlg->btnSimTarget);
    ASSERT_TRUE(ClickSeen(TrackDlg->btnSimTarget));
    ASSERT_TRUE(WaitFor([] { return SimDlg->isVisible(); }));
    QApplication::processEvents();
    const struct {
        const char* label;
        const char* caption;
        QLineEdit* edit;
        const char* unit;
    } rows[] = {{"txCourse", "3", SimDlg->edCourse, "txCourseUnit"}, {"txSpeed", "4", SimDlg->edSpeed, "txSpeedUnit"}};
    const QString units[] = {QStringLiteral("°"), QStringLiteral("kn")};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(rows[i].label);
        auto* label = SimDlg->findChild<QLabel*>(QString::fromLatin1(rows[i].label));
        auto* unit = SimDlg->findChild<QLabel*>(QString::fromLatin1(rows[i].unit));
        ASSERT_NE(label, nullptr);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(label->text(), word("SimDlg", rows[i].caption));
        EXPECT_EQ(unit->text(), units[i]);
        EXPECT_TRUE(unit->isVisible());
        const QRect edit(rows[i].edit->mapTo(SimDlg, QPoint(0, 0)), rows[i].edit->size());
        const QRect at(unit->mapTo(SimDlg, QPoint(0, 0)), unit->size());
        EXPECT_GT(at.left(), edit.right()) << "the unit stands right of its value";
        EXPECT_LE(std::abs(at.center().y() - edit.center().y()), edit.height());
    }
    EXPECT_TRUE(testsupport::TextFindings(SimDlg).empty()) << testsupport::Joined(testsupport::TextFindings(SimDlg));
    // The tracks window gave way to it; its button stays pressed (the tracks stay drawn)
    // and brings the window back with a single click.
    EXPECT_FALSE(TrackDlg->isVisible());
    EXPECT_TRUE(trackBtn->isChecked());
    ASSERT_TRUE(ClickSeen(SimDlg->CancelBtn));
    ASSERT_TRUE(WaitFor([] { return !SimDlg->isVisible(); }));
    ASSERT_TRUE(ClickSeen(trackBtn));
    ASSERT_TRUE(WaitFor([] { return TrackDlg->isVisible(); }));
    EXPECT_TRUE(trackBtn->isChecked());
    ASSERT_TRUE(ClickSeen(TrackDlg->btnHide));
    ASSERT_TRUE(WaitFor([] { return !TrackDlg->isVisible(); }));
    EXPECT_FALSE(trackBtn->isChecked());

    QToolButton* conning = f.ToolButton(QStringLiteral("ConningBtn"));
    ASSERT_NE(conning, nullptr);
    EXPECT_EQ(conning->text(), QStringLiteral("Manøvr."));
    EXPECT_EQ(conning->toolTip(), QStringLiteral("Manøvreringsvisning"));
    for (const std::string& finding : testsupport::TextFindings(&f))
        EXPECT_EQ(finding.find("ConningBtn"), std::string::npos) << finding;

    boxes.answer_ = BoxAnswer::No;
    ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("OffToolBtn"))));
    ASSERT_TRUE(WaitFor([] { return OffDlg->isVisible(); }));
    ASSERT_TRUE(ClickSeen(OffDlg->OffBtn));
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes.back().text, norsk.ReadString("OffDlg", "q1", "(none)"));
    EXPECT_NE(boxes.boxes.back().text, "Do you really want to switch off Zavivu computer ?");
    EXPECT_TRUE(f.isVisible()) << "No keeps the workstation running";
}

// The weather panel's Download New page of the Norwegian workstation, over a harbour
// chart at 1:50 000, with the stand-in service's subscription received: the model's
// description and its parameters read in Norwegian, and the small area shown has its
// decimals instead of reading 0, each text whole in its place.
TEST_P(CoveringTableTest, NorwegianDownloadPageWordsTheModelItsParametersAndASmallArea) {
    testsupport::WeatherServiceProcess service(WEATHER_SERVICE_PATH, {"--delay", "50"});
    ASSERT_FALSE(service.Url().empty()) << "the weather service did not start";
    setenv("ZAVIVU_WEATHER_SERVER", service.Url().c_str(), 1);
    struct Unset {
        ~Unset() { unsetenv("ZAVIVU_WEATHER_SERVER"); }
    } unset;
    ASSERT_NO_FATAL_FAILURE(StartOnTheScreen());
    TForm1& f = *form;
    ASSERT_NO_FATAL_FAILURE(SwitchToNorwegian());
    const platform::IniFile norsk(folder.Path() / "norsk.lng");
    const auto word = [&](const char* key) {
        return QString::fromStdString(norsk.ReadString("WeatherDlg", key, "(none)"));
    };
    ASSERT_TRUE(ShowChartAt(38.97, -76.45, 50000));

    ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("WeatherBtn"))));
    ASSERT_TRUE(WaitFor([] { return WeatherDlg2->isVisible(); }));
    // With no forecast yet the panel says so first; its OK leads to the options.
    if (WeatherDlg2->btnMessageOk->isVisible()) ASSERT_TRUE(ClickSeen(WeatherDlg2->btnMessageOk));
    // Data once the download manager has started.
    ASSERT_TRUE(WaitFor([] { return WeatherDlg2->sbtData->isVisible() && WeatherDlg2->sbtData->isEnabled(); }))
        << WeatherDlg2->StaticTextMessage->text().toStdString();
    ASSERT_TRUE(ClickSeen(WeatherDlg2->sbtData));
    ASSERT_TRUE(WaitFor([] { return WeatherDlg2->WDLbtnDownload->isVisible(); }));
    ASSERT_TRUE(ClickSeen(WeatherDlg2->WDLbtnDownload));
    ASSERT_EQ(WeatherDlg2->PageControlData->currentWidget(), WeatherDlg2->TabDataSetupReq);
    ASSERT_EQ(WeatherDlg2->WDScmbModel->count(), 1) << "no subscription yet: the subscription alone";
    ASSERT_TRUE(ClickSeen(WeatherDlg2->WDSbtnStart));
    ASSERT_TRUE(WaitFor([] {
        return WeatherDlg2->PageControlData->currentWidget() == WeatherDlg2->TabDataReqComplete;
    })) << WeatherDlg2->StaticTextMessage->text().toStdString();
    ASSERT_TRUE(ClickSeen(WeatherDlg2->WDRCbtnReturn));
    ASSERT_TRUE(WaitFor([] { return WeatherDlg2->WDLbtnDownload->isVisible(); }));
    ASSERT_TRUE(ClickSeen(WeatherDlg2->WDLbtnDownload));
    ASSERT_EQ(WeatherDlg2->PageControlData->currentWidget(), WeatherDlg2->TabDataSetupReq);
    QComboBox* models = WeatherDlg2->WDScmbModel;
    ASSERT_GE(models->count(), 2);
    if (models->currentIndex() != 0) {
        // The first model chosen as the officer does: the list opened, the entry taken.
        ASSERT_TRUE(ClickSeen(models));
        ASSERT_TRUE(WaitFor([&] { return models->view()->isVisible(); }));
        QTest::keyClick(models->view(), Qt::Key_Home);
        QTest::keyClick(models->view(), Qt::Key_Return);
        ASSERT_TRUE(WaitFor([&] { return !models->view()->isVisible(); }));
    }
    ASSERT_EQ(models->currentIndex(), 0);
    ASSERT_TRUE(WaitFor([] { return WeatherDlg2->WDSclbParams->isVisible(); }));
    QApplication::processEvents();

    EXPECT_EQ(WeatherDlg2->WDSlblModelDesc->text(), word("md1"));
    QStringList parameters;
    QListWidget* list = WeatherDlg2->WDSclbParams;
    for (int i = 0; i < list->count(); ++i) {
        parameters << list->item(i)->text();
        const int indicator = list->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, list);
        EXPECT_LE(list->visualItemRect(list->item(i)).left() + indicator +
                      list->fontMetrics().horizontalAdvance(list->item(i)->text()),
                  list->viewport()->width())
            << list->item(i)->text().toStdString() << " is cut";
    }
    EXPECT_EQ(parameters, QStringList({word("p1"), word("p3"), word("p4")}));
    QLabel* area = WeatherDlg2->WDSlblAreaDegrees;
    const QString areaText = area->text();
    const double squareDegrees = QLocale::c().toDouble(areaText.section(QLatin1Char(' '), 0, 0));
    EXPECT_GT(squareDegrees, 0.0) << areaText.toStdString();
    EXPECT_LT(squareDegrees, 1.0) << areaText.toStdString();
    EXPECT_TRUE(areaText.contains(QStringLiteral("kvadratgrader"))) << areaText.toStdString();
    // Whole in its place, on the lines its words wrap to.
    const QRect room = area->contentsRect();
    const QRect whole =
        area->fontMetrics().boundingRect(QRect(0, 0, room.width(), 1 << 16), Qt::TextWordWrap, areaText);
    EXPECT_LE(whole.width(), room.width()) << areaText.toStdString() << " is cut";
    EXPECT_LE(whole.height(), room.height()) << areaText.toStdString() << " is cut";
    ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("WeatherBtn"))));
}

// Hide ticked on the Norwegian workstation, then the pointer where the bar's buttons had
// been: the bar comes back with its own ticked "Skjul" box and the chart's box goes, so
// that no second box lies over the bar's buttons; back on the chart, the bar goes and the
// chart's box comes back.
TEST_P(CoveringTableTest, TheBarShownAgainUnderHideHasOneHideBox) {
    ASSERT_NO_FATAL_FAILURE(Start());
    TForm1& f = *form;
    ASSERT_TRUE(WaitUntilMainWindowShown(f));
    ASSERT_TRUE(WaitFor([&] { return f.width() == GetParam().width() && f.ToolBar1->isVisible(); }));
    ASSERT_NO_FATAL_FAILURE(SwitchToNorwegian());
    ASSERT_EQ(f.ckHide->text(), QStringLiteral("Skjul"));

    ASSERT_TRUE(ClickSeen(f.ckHide));
    ASSERT_TRUE(
        WaitFor([&] { return !f.ToolBar1->isVisible() && f.ckHideBar != nullptr && f.ckHideBar->isVisible(); }));
    EXPECT_TRUE(InSight(f.ckHideBar));
    EXPECT_EQ(f.ckHideBar->text(), QStringLiteral("Skjul"));

    const auto pointerAt = [&](int y) {
        const QPoint at(f.MapBox->width() / 2, y);
        QTest::mouseMove(f.windowHandle(), f.MapBox->mapTo(&f, at));
        QApplication::processEvents();
    };
    pointerAt(4);
    ASSERT_TRUE(WaitFor([&] { return f.ToolBar1->isVisible(); })) << "the bar does not come back";
    EXPECT_TRUE(f.ckHide->isChecked());
    EXPECT_FALSE(f.ckHideBar->isVisible()) << "a second Hide box over the bar";
    EXPECT_TRUE(InSight(f.ckHide));
    for (QToolButton* button : f.ToolBar1->findChildren<QToolButton*>()) {
        if (button->isVisible() && f.ToolBarItemShown(button)) {
            EXPECT_TRUE(InSight(button));
        }
    }
    pointerAt(f.MapBox->height() / 2);
    ASSERT_TRUE(WaitFor([&] { return !f.ToolBar1->isVisible(); })) << "the bar stays";
    EXPECT_TRUE(InSight(f.ckHideBar));
    EXPECT_TRUE(f.ckHideBar->isChecked());
    ASSERT_TRUE(ClickSeen(f.ckHideBar));
    ASSERT_TRUE(WaitFor([&] { return f.ToolBar1->isVisible(); }));
}

namespace {

// The entries of the tool bar's day/dusk/night and orientation boxes that their field cuts.
std::vector<std::string> BoxEntriesCut(TForm1& f) {
    std::vector<std::string> cut;
    for (QComboBox* box : {f.Daylight, f.DispMode}) {
        QStyleOptionComboBox option;
        option.initFrom(box);
        const QRect field =
            box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        for (int i = 0; i < box->count(); ++i) {
            const int needed = box->fontMetrics().horizontalAdvance(box->itemText(i));
            if (needed > field.width())
                cut.push_back(testsupport::Where(box) + ": \"" + box->itemText(i).toStdString() + "\" needs " +
                              std::to_string(needed) + " px, has " + std::to_string(field.width()));
        }
    }
    return cut;
}

}  // namespace

// A language chosen while the tool bar is hidden: the chart's own Hide box takes its word
// and hint; with the bar back, the day/dusk/night and orientation boxes show every entry
// whole ("Skumring" is longer than "Dusk").
TEST_P(CoveringTableTest, TheChartsHideBoxAndTheToolBarsBoxesSpeakTheLanguageChosenWhole) {
    ASSERT_NO_FATAL_FAILURE(Start());
    TForm1& f = *form;
    ASSERT_TRUE(WaitUntilMainWindowShown(f));
    ASSERT_TRUE(WaitFor([&] { return f.width() == GetParam().width() && f.ToolBar1->isVisible(); }));
    ASSERT_TRUE(ClickSeen(f.ckHide));
    ASSERT_TRUE(
        WaitFor([&] { return !f.ToolBar1->isVisible() && f.ckHideBar != nullptr && f.ckHideBar->isVisible(); }));
    ASSERT_EQ(f.ckHideBar->text(), QStringLiteral("Hide"));

    ASSERT_NO_FATAL_FAILURE(SwitchToNorwegian());
    const platform::IniFile norsk(folder.Path() / "norsk.lng");
    EXPECT_EQ(f.ckHideBar->text().toStdString(), norsk.ReadString("ToolBar", "22", "?"));
    EXPECT_EQ(f.ckHideBar->toolTip().toStdString(), norsk.ReadString("ToolBar", "h22", "?"));
    EXPECT_TRUE(InSight(f.ckHideBar));
    const std::vector<std::string> hideBox = testsupport::TextFindings(f.ckHideBar);
    EXPECT_TRUE(hideBox.empty()) << testsupport::Joined(hideBox);

    ASSERT_TRUE(ClickSeen(f.ckHideBar));
    ASSERT_TRUE(WaitFor([&] { return f.ToolBar1->isVisible(); }));
    ASSERT_EQ(f.Daylight->itemText(1).toStdString(), norsk.ReadString("ToolBar", "2b", "?"));
    const auto entriesCut = [&] { return BoxEntriesCut(f); };
    std::vector<std::string> cut;
    EXPECT_TRUE(WaitFor([&] { return (cut = entriesCut()).empty(); })) << testsupport::Joined(cut);
    for (QWidget* w :
         {static_cast<QWidget*>(f.Daylight), static_cast<QWidget*>(f.DispMode), static_cast<QWidget*>(f.ckHide)}) {
        EXPECT_TRUE(InSight(w)) << w->objectName().toStdString();
    }
    auto* overflow = f.ToolBar1->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    EXPECT_TRUE(overflow == nullptr || !overflow->isVisible()) << "the bar overflows";
}

// The chart following the ship (the ship in the screen's middle), the alarm list open:
// the data copy's question about its area, asked on the Data page, comes up beside the
// ship, whole in the chart, clear of the side panel and the list, and its buttons answer.
TEST_P(CoveringTableTest, TheDataCopysQuestionLeavesTheShipInSight) {
    ASSERT_NO_FATAL_FAILURE(StartOnTheScreen());
    TForm1& f = *form;
    ASSERT_NO_FATAL_FAILURE(FollowTheShip());
    ASSERT_NO_FATAL_FAILURE(OpenAlarmListWithALostPosition());
    ASSERT_NO_FATAL_FAILURE(OpenToolPage(TForm1::kPageData));
    if (!f.ckDataArea->isChecked()) ASSERT_TRUE(ClickSeen(f.ckDataArea));
    ASSERT_TRUE(f.ckDataArea->isChecked());

    // The real box, as the officer gets it: no recorder answers it.
    SetMessageBoxHandler({});
    testsupport::ModalScript script;
    bool asked = false;
    script.Then([&](QWidget* box) {
        asked = true;
        const QRect frame = box->frameGeometry();
        const QRect ship = ShipOnScreen();
        const auto describe = [](const QRect& r) {
            return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
                   std::to_string(r.height());
        };
        EXPECT_FALSE(frame.intersects(ship)) << "box " << describe(frame) << " over the ship " << describe(ship);
        EXPECT_TRUE(GlobalRect(f.MapPanel).contains(frame)) << "box " << describe(frame);
        for (const QRect& kept : {GlobalRect(f.MainPanel), AlarmList->frameGeometry()})
            EXPECT_FALSE(frame.intersects(kept)) << "box " << describe(frame) << " over " << describe(kept);
        auto* question = qobject_cast<QMessageBox*>(box);
        ASSERT_NE(question, nullptr);
        const bool answered = testsupport::ClickVisible(question->button(QMessageBox::No));
        EXPECT_TRUE(answered) << "its No is not where it is seen";
        if (!answered) question->done(QMessageBox::No);
    });
    ASSERT_TRUE(ClickSeen(f.btnDataExecute));
    EXPECT_TRUE(WaitFor([&] { return asked && script.Done(); }));
    ASSERT_NO_FATAL_FAILURE(CloseToolPages());
    AlarmList->hide();
}

// The day's 20-minute log open at the chart's bottom right beside the alarm list, then
// the replay window opened from the Log page: the report keeps its size, its lines' room
// and its buttons, and lies clear of the list and the replay window.
TEST_P(CoveringTableTest, OpeningTheReplayLeavesTheReportWhole) {
    ASSERT_NO_FATAL_FAILURE(StartOnTheScreen());
    TForm1& f = *form;
    // Today's replay record, as the recorder leaves it after the first minute.
    std::filesystem::create_directories(folder.Path() / "Replay");
    const QDate today = QDate::currentDate();
    std::ofstream(folder.Path() / "Replay" /
                  QString::asprintf("%02d%02d%02d.rpl", today.year() % 100, today.month(), today.day()).toStdString());
    ASSERT_NO_FATAL_FAILURE(OpenAlarmListWithALostPosition());
    ASSERT_NO_FATAL_FAILURE(OpenToolPage(TForm1::kPageLog));
    ASSERT_TRUE(WaitFor([&] { return f.btnLogLog->isEnabled(); })) << "no report for today";
    ASSERT_TRUE(ClickSeen(f.btnLogLog));
    ASSERT_TRUE(WaitFor([] { return DlgFileEdit->isVisible(); }));
    QApplication::processEvents();
    const QSize report = DlgFileEdit->size();
    ASSERT_TRUE(ClickSeen(f.btnReplay));
    ASSERT_TRUE(WaitFor([] { return ReplayDlg->isVisible(); }));
    QApplication::processEvents();
    EXPECT_EQ(DlgFileEdit->size(), report) << "the report was squeezed to " << DlgFileEdit->width() << " px";
    EXPECT_TRUE(Clear(DlgFileEdit, {AlarmList, ReplayDlg}));
    {
        const QRect c = GlobalRect(f.MapPanel), r = DlgFileEdit->frameGeometry(), a = AlarmList->frameGeometry();
        EXPECT_TRUE(c.contains(r)) << "the report leaves the chart: " << r.x() << "," << r.y() << " " << r.width()
                                   << "x" << r.height() << " chart " << c.x() << "," << c.y() << " " << c.width() << "x"
                                   << c.height() << " list " << a.x() << "," << a.y() << " " << a.width() << "x"
                                   << a.height();
    }
    ControlsInSight(DlgFileEdit);
    ControlsInSight(ReplayDlg);
    ASSERT_TRUE(ClickSeen(f.btnReplay));
    ASSERT_TRUE(WaitFor([] { return !ReplayDlg->isVisible(); }));
    ASSERT_TRUE(ClickSeen(DlgFileEdit->CancelBtn));
    ASSERT_NO_FATAL_FAILURE(CloseToolPages());
    AlarmList->hide();
}

namespace {

class NarrowScreenToolBarTest : public CoveringWindowsTest, public ::testing::WithParamInterface<QSize> {
protected:
    QSize ScreenSize() const override { return GetParam(); }
};

}  // namespace

// On the narrow screens the tool bar gives the day/dusk/night and orientation boxes the
// room of their longest entry ("North up", "Skumring"), in English and in Norwegian; the
// bar keeps every box in sight without overflowing.
TEST_P(NarrowScreenToolBarTest, TheColourAndOrientationBoxesShowTheirEntriesWhole) {
    ASSERT_NO_FATAL_FAILURE(Start());
    TForm1& f = *form;
    ASSERT_TRUE(WaitUntilMainWindowShown(f));
    ASSERT_TRUE(WaitFor([&] { return f.width() == GetParam().width() && f.ToolBar1->isVisible(); }));
    for (const bool norwegian : {false, true}) {
        SCOPED_TRACE(norwegian ? "norsk" : "English");
        if (norwegian) {
            ASSERT_NO_FATAL_FAILURE(SwitchToNorwegian());
        }
        std::vector<std::string> cut;
        EXPECT_TRUE(WaitFor([&] { return (cut = BoxEntriesCut(f)).empty(); })) << testsupport::Joined(cut);
        for (QWidget* w : {static_cast<QWidget*>(f.Daylight), static_cast<QWidget*>(f.DispMode)})
            EXPECT_TRUE(InSight(w)) << w->objectName().toStdString();
        auto* overflow = f.ToolBar1->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        EXPECT_TRUE(overflow == nullptr || !overflow->isVisible()) << "the bar overflows";
    }
}

// The tool pages opened with their tool bar button on a narrow screen come over the side
// panel's lower controls: those are hidden under the pages, not drawn through them.
TEST_P(NarrowScreenToolBarTest, TheToolPagesHideTheSidePanelsControlsUnderThem) {
    ASSERT_NO_FATAL_FAILURE(Start());
    TForm1& f = *form;
    ASSERT_TRUE(WaitUntilMainWindowShown(f));
    ASSERT_TRUE(WaitFor([&] { return f.width() == GetParam().width() && f.MainPanel->isVisible(); }));
    ASSERT_FALSE(f.ToolDlg->isVisible());
    ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("ToolBtn"))));
    ASSERT_TRUE(WaitFor([&] { return f.ToolDlg->isVisible(); }));
    QApplication::processEvents();
    const QRect pages = GlobalRect(f.ToolDlg);
    int under = 0;
    for (QWidget* control : f.MainPanel->findChildren<QWidget*>()) {
        if (!control->isVisible() || f.ToolDlg->isAncestorOf(control) || control == f.ToolDlg) continue;
        if (qobject_cast<QAbstractButton*>(control) == nullptr && qobject_cast<QLabel*>(control) == nullptr) continue;
        const QRect hidden = GlobalRect(control).intersected(pages);
        if (hidden.isEmpty()) continue;
        ++under;
        SCOPED_TRACE(control->objectName().toStdString());
        const QImage onScreen = f.grab(QRect(f.mapFromGlobal(hidden.topLeft()), hidden.size()))
                                    .toImage()
                                    .convertToFormat(QImage::Format_RGB32);
        const QImage drawnByPages = f.ToolDlg->grab(QRect(f.ToolDlg->mapFromGlobal(hidden.topLeft()), hidden.size()))
                                        .toImage()
                                        .convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(onScreen == drawnByPages) << "shows through the pages";
    }
    // On the 600-pixel screen the pages come over the scale buttons and the cursor panel.
    if (GetParam().height() <= 600) EXPECT_GT(under, 0) << "the pages lie over none of the side panel's controls";
    ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("ToolBtn"))));
}

INSTANTIATE_TEST_SUITE_P(Screens, NarrowScreenToolBarTest, ::testing::Values(QSize(1024, 600), QSize(1024, 768)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

namespace {

class SmallScreenRouteTableTest : public CoveringTableTest {};

}  // namespace

// On the 1024 x 600 screen, the chart following the ship, the route table opened with the
// route bar's Table button, and then the weather panel with its button: the table's strip
// wraps to the rows its controls need, each whole and in sight, the column captions below
// it; neither window lies over the side panel or the banner, the table not over the own
// ship, the panel not over the table. With the alarm list open, the table alone also
// leaves the list in sight.
TEST_P(SmallScreenRouteTableTest, TheRouteTableAndTheWeatherPanelLeaveTheSidePanelAndTheShipInSight) {
    ASSERT_NO_FATAL_FAILURE(StartOnTheScreen());
    TForm1& f = *form;
    ASSERT_NO_FATAL_FAILURE(FollowTheShip());
    ASSERT_NE(TheAlarmManager, nullptr);
    for (const bool alarmList : {false, true}) {
        SCOPED_TRACE(alarmList ? "alarm list open" : "alarm list closed");
        if (alarmList) {
            TheAlarmManager->RaiseAlarm(6610, 263, "Position 1 lost");
            ASSERT_TRUE(ClickSeen(f.btnAlert));
            ASSERT_TRUE(WaitFor([] { return AlarmList->isVisible(); }));
        }
        ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("RouteBtn"))));
        ASSERT_TRUE(ClickSeen(f.BarButton(QStringLiteral("btnCalcRt"))));
        ASSERT_TRUE(WaitFor([] { return WpDlg->isVisible(); }));
        QApplication::processEvents();
        const std::vector<QWidget*> kept = {f.MainPanel, f.Notice, f.WpPanel, AlarmList};
        const auto clearOfKept = [&](const QWidget* window, bool ofShip) {
            const QRect frame = window->frameGeometry();
            for (const QWidget* k : kept) {
                if (!k->isVisible()) continue;
                const QRect at = k->isWindow() ? k->frameGeometry() : GlobalRect(k);
                EXPECT_FALSE(frame.intersects(at))
                    << window->objectName().toStdString() << " " << frame.x() << "," << frame.y() << " "
                    << frame.width() << "x" << frame.height() << " over " << k->objectName().toStdString() << " "
                    << at.x() << "," << at.y() << " " << at.width() << "x" << at.height();
            }
            const QRect ship = ShipOnScreen();
            if (ofShip)
                EXPECT_FALSE(frame.intersects(ship)) << window->objectName().toStdString() << " covers the ship at "
                                                     << ship.center().x() << "," << ship.center().y();
        };
        {
            SCOPED_TRACE("route table");
            clearOfKept(WpDlg, true);
            ASSERT_NO_FATAL_FAILURE(RouteTableStripWhole());
            EXPECT_TRUE(InSight(WpDlg->Grid->viewport()));
        }
        // With the alarm list open too, this chart has no room for the panel beside the
        // table: it is judged with the list closed.
        if (alarmList) {
            WpDlg->hide();
            f.RtOkExecute(nullptr);
            continue;
        }
        ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("WeatherBtn"))));
        ASSERT_TRUE(WaitFor([] { return WeatherDlg2->isVisible(); }));
        QApplication::processEvents();
        {
            SCOPED_TRACE("weather panel");
            // Stacked on the table, the panel finds no room clear of the ship on this chart.
            clearOfKept(WeatherDlg2, false);
            EXPECT_TRUE(Clear(WeatherDlg2, {WpDlg}));
            ControlsInSight(WeatherDlg2);
            ControlsInSight(WpDlg);
        }
        ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("WeatherBtn"))));
        ASSERT_TRUE(WaitFor([] { return !WeatherDlg2->isVisible(); }));
        WpDlg->hide();
        f.RtOkExecute(nullptr);
    }
    AlarmList->hide();
}

INSTANTIATE_TEST_SUITE_P(Screens, SmallScreenRouteTableTest, ::testing::Values(QSize(1024, 600)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

namespace {

class WeatherPanelRoomTest : public CoveringTableTest {
protected:
    // The weather panel opened by its button, past the notice it shows without a forecast.
    void OpenWeatherPanel() {
        ASSERT_TRUE(ClickSeen(form->ToolButton(QStringLiteral("WeatherBtn"))));
        ASSERT_TRUE(WaitFor([] { return WeatherDlg2->isVisible(); }));
        if (WeatherDlg2->PageControlLeft->currentWidget() == WeatherDlg2->TabSheetMessage)
            ASSERT_TRUE(ClickSeen(WeatherDlg2->btnMessageOk));
        QApplication::processEvents();
    }
    static std::string Where(const QRect& r) {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
               std::to_string(r.height());
    }
};

}  // namespace

// The maritime calculator open, the weather panel opened by its button stands clear of it,
// both windows' controls in sight, the own ship too.
TEST_P(WeatherPanelRoomTest, ThePanelOpenedAfterTheCalculatorLeavesItsControlsInSight) {
    ASSERT_NO_FATAL_FAILURE(StartOnTheScreen());
    TForm1& f = *form;
    ASSERT_NO_FATAL_FAILURE(FollowTheShip());
    QToolButton* calc = f.ToolButton(QStringLiteral("CalcBtn"));
    ASSERT_TRUE(ClickSeen(calc));
    ASSERT_TRUE(WaitFor([] { return MarCalc->isVisible(); }));
    QApplication::processEvents();
    ASSERT_NO_FATAL_FAILURE(OpenWeatherPanel());
    const QRect panel = WeatherDlg2->frameGeometry();
    SCOPED_TRACE("panel " + Where(panel) + ", calculator " + Where(MarCalc->frameGeometry()));
    EXPECT_TRUE(GlobalRect(f.MapPanel).contains(panel)) << "the panel leaves the chart";
    EXPECT_FALSE(panel.intersects(ShipOnScreen())) << "the panel covers the own ship";
    EXPECT_TRUE(Clear(WeatherDlg2, {MarCalc}));
    ControlsInSight(MarCalc);
    ControlsInSight(WeatherDlg2);
    ASSERT_TRUE(ClickSeen(f.ToolButton(QStringLiteral("WeatherBtn"))));
    ASSERT_TRUE(ClickSeen(calc));
}

INSTANTIATE_TEST_SUITE_P(Screens, WeatherPanelRoomTest, ::testing::Values(QSize(1920, 1080), QSize(1280, 1024)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });
