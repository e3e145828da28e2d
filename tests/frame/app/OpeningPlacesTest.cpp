// Where windows come up when the officer opens them on a 1920 x 1080 and a 1280 x 1024
// screen, each by its control: over none of what the officer needs (the own ship, the side
// panel, the tool bar, the alarm list, the windows already open) where the chart has room.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "BundledChartWindowTest.h"
#include "ToolPagesAndDaylight.h"
#include "alarms/AlarmManager.h"
#include "alarms/TAlarmList.h"
#include "chartdata/TideStationDatabase.h"
#include "chartdisplay/IMarinerStore.h"
#include "frame/app/AppWindows.h"
#include "frame/app/MarinerStoreHost.h"
#include "frame/app/VoyageRecords.h"
#include "mariner/MarinerStoreAccess.h"
#include "platform/tide/TideDatabase.h"
#include "sensors/SensorConfig.h"
#include "tests/support/KeyboardChoice.h"
#include "tests/support/OffscreenScreen.h"
#include "tests/support/VisibleClick.h"

namespace {

QRect GlobalRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

std::string Describe(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// The controls of `window` (buttons, editors, choice lists, tab bars, check lists, sliders)
// that a window of `others` lies over, by name with the window over it.
std::vector<std::string> CoveredControls(QWidget* window, const std::vector<QWidget*>& others) {
    std::vector<std::string> covered;
    for (QWidget* c : window->findChildren<QWidget*>()) {
        if (!c->isVisible() || c->objectName().startsWith(QStringLiteral("qt_"))) continue;
        if (qobject_cast<QAbstractButton*>(c) == nullptr && qobject_cast<QLineEdit*>(c) == nullptr &&
            qobject_cast<QComboBox*>(c) == nullptr && qobject_cast<QAbstractSpinBox*>(c) == nullptr &&
            qobject_cast<QTabBar*>(c) == nullptr && qobject_cast<QListWidget*>(c) == nullptr &&
            qobject_cast<QAbstractSlider*>(c) == nullptr)
            continue;
        if (qobject_cast<QAbstractSpinBox*>(c->parentWidget()) != nullptr ||
            qobject_cast<QComboBox*>(c->parentWidget()) != nullptr)
            continue;
        const QRect at = GlobalRect(c);
        for (QWidget* other : others) {
            if (other == c->window() || !other->isVisible() || !other->frameGeometry().intersects(at)) continue;
            covered.push_back(window->objectName().toStdString() + "." + c->objectName().toStdString() + " " +
                              Describe(at) + " under " + other->objectName().toStdString() + " " +
                              Describe(other->frameGeometry()));
        }
    }
    return covered;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    return all;
}

class OpeningPlacesTest : public BundledChartWindowTest, public ::testing::WithParamInterface<QSize> {
protected:
    void SetUp() override {
        if (!testsupport::UseOffscreenScreen(GetParam()))
            GTEST_SKIP() << "needs a screen of its own size: run it alone (ctest does)";
        BundledChartWindowTest::SetUp();
    }

    // The workstation on the screen of the case's size, with the settings `adjust` makes.
    void StartOnTheScreen(const std::function<void(SettingsRecordData&)>& adjust = {}) {
        ASSERT_NO_FATAL_FAILURE(Start(adjust));
        ASSERT_TRUE(WaitUntilMainWindowShown(*form));
        ASSERT_TRUE(WaitFor([&] { return form->width() == GetParam().width() && form->MainPanel->isVisible(); }));
    }
};

}  // namespace

// A stored symbol, changed on board after the backup that holds it was written: reading
// the backup in on the Data page asks "Replace ?" about it. The question comes up whole in
// the chart where the other questions do: clear of the own ship, the side panel, the
// alarm list and the tool bar (Auto, Zoom, Query), and its No is where it is seen.
TEST_P(OpeningPlacesTest, TheReplaceQuestionOfADataCopyComesUpWhereTheQuestionsDo) {
    ASSERT_NO_FATAL_FAILURE(StartOnTheScreen());
    TForm1& f = *form;
    ASSERT_NO_FATAL_FAILURE(FollowTheShip());
    ASSERT_NO_FATAL_FAILURE(OpenAlarmListWithALostPosition());

    MarinerObjectHeader h{};
    h.type = kObjectSymbol;
    h.id = ObjectStore().AllocateObjectId(kObjectSymbol);
    h.startLat = 35700000;
    h.startLon = 6300000;
    h.time = 1700000000;
    h.colour = 2;
    std::strcpy(h.name, "Buoy");
    ASSERT_EQ(MarinerStore().AddHeader(h), IMarinerStore::AddResult::Added);
    const std::filesystem::path backup = folder.Path() / "Data" / "backup.zip";
    MarinerDataTransfer out;
    out.file = backup;
    out.exportData = true;
    out.symbols = true;
    ASSERT_TRUE(VoyageRecords().BackupRestoreMarinerData(out));
    ASSERT_TRUE(MarinerStore().ReadHeader(h.id, h));
    h.time = 1700000100;
    ASSERT_TRUE(MarinerStore().RewriteHeader(h));

    ASSERT_NO_FATAL_FAILURE(OpenToolPage(*form, TForm1::kPageData));
    ASSERT_TRUE(testsupport::ClickVisible(f.rbDataIn));
    QListWidgetItem* symbols = f.cklDataCopy->item(2);
    ASSERT_EQ(symbols->text(), QStringLiteral("Symbols"));
    if (symbols->checkState() != Qt::Checked) {
        QStyleOptionViewItem option;
        option.initFrom(f.cklDataCopy->viewport());
        option.rect = f.cklDataCopy->visualItemRect(symbols);
        option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        option.text = symbols->text();
        const QRect box =
            f.cklDataCopy->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, f.cklDataCopy);
        ASSERT_TRUE(testsupport::ClickVisibleAt(f.cklDataCopy->viewport(), box.center()));
    }
    ASSERT_EQ(symbols->checkState(), Qt::Checked);

    // The officer types the backup's name into the file dialog, then answers the question
    // with its No where it is seen.
    bool typed = false, asked = false, answered = false;
    QRect question;
    QTimer officer;
    officer.setInterval(50);
    QObject::connect(&officer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (typed || edit == nullptr || !edit->isVisible() || !edit->hasFocus()) return;
            typed = true;
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromStdString(backup.string()));
            QWidget* list = QApplication::activePopupWidget();
            QTest::keyClick(list != nullptr ? list : edit, Qt::Key_Return);
            return;
        }
        if (modal == nullptr || modal != static_cast<QWidget*>(DlgCopy) || asked) return;
        asked = true;
        question = DlgCopy->frameGeometry();
        answered = testsupport::ClickVisible(DlgCopy->btnNo);
        if (!answered) DlgCopy->reject();
    });
    officer.start();
    ASSERT_TRUE(testsupport::ClickVisible(f.btnDataExecute));
    EXPECT_TRUE(WaitFor([&] { return asked && !DlgCopy->isVisible(); })) << (typed ? "no question" : "no file dialog");
    officer.stop();
    ASSERT_TRUE(asked);

    EXPECT_TRUE(answered) << "its No is not where it is seen";
    EXPECT_TRUE(GlobalRect(f.MapPanel).contains(question))
        << "question " << Describe(question) << " chart " << Describe(GlobalRect(f.MapPanel));
    // The ship with the start of its vectors: 60 pixels around its symbol's centre.
    const QRect ship = ShipOnScreen().adjusted(-40, -40, 40, 40);
    EXPECT_FALSE(question.intersects(ship)) << "question " << Describe(question) << " over the ship " << Describe(ship);
    for (const QRect& kept : {GlobalRect(f.MainPanel), AlarmList->frameGeometry(), GlobalRect(f.ToolBar1)})
        EXPECT_FALSE(question.intersects(kept)) << "question " << Describe(question) << " over " << Describe(kept);
    // No kept the stored symbol.
    ASSERT_TRUE(MarinerStore().ReadHeader(h.id, h));
    EXPECT_EQ(+h.time, 1700000100u);
    AlarmList->hide();
}

// The autopilot panel and the alarm list open, then the conning display, the NAVTEX window
// and the sensor status window, each by its control: each comes up where it covers
// neither the own ship nor the windows already open where the chart has room for that,
// else over none of their controls.
TEST_P(OpeningPlacesTest, TheConningNavtexAndSensorWindowsOpenClearOfTheWindowsOpen) {
    ASSERT_NO_FATAL_FAILURE(StartOnTheScreen([](SettingsRecordData& s) {
        s.show_navtex = 1;
        s.sensor_port[kSlotTrackControl] = 1;  // an autopilot: the AP button
    }));
    TForm1& f = *form;
    ASSERT_NO_FATAL_FAILURE(FollowTheShip());
    ASSERT_NO_FATAL_FAILURE(OpenAlarmListWithALostPosition());
    ASSERT_TRUE(testsupport::ClickVisible(f.btnAutopilot));
    ASSERT_TRUE(WaitFor([] { return APForm->isVisible(); }));

    std::vector<QWidget*> open = {APForm};
    // `room`: the chart has room for the window clear of the others; without it, it lies
    // over none of their controls.
    const auto opened = [&](QWidget* window, bool room) {
        SCOPED_TRACE(window->objectName().toStdString());
        ASSERT_TRUE(WaitFor([&] { return window->isVisible(); }));
        QApplication::processEvents();
        const QRect frame = window->frameGeometry();
        const QRect ship = ShipOnScreen();
        EXPECT_FALSE(frame.intersects(ship)) << Describe(frame) << " over the ship " << Describe(ship);
        EXPECT_TRUE(GlobalRect(f.MapPanel).contains(frame)) << Describe(frame);
        for (const QRect& kept : {AlarmList->frameGeometry(), GlobalRect(f.MainPanel)})
            EXPECT_FALSE(frame.intersects(kept)) << Describe(frame) << " over " << Describe(kept);
        for (QWidget* other : open) {
            if (room) {
                EXPECT_FALSE(frame.intersects(other->frameGeometry()))
                    << Describe(frame) << " over " << other->objectName().toStdString() << " "
                    << Describe(other->frameGeometry());
            }
            const std::vector<std::string> covered = CoveredControls(other, {window});
            EXPECT_TRUE(covered.empty()) << Joined(covered);
        }
        open.push_back(window);
    };
    ASSERT_TRUE(testsupport::ClickVisible(f.ToolButton(QStringLiteral("ConningBtn"))));
    ASSERT_NO_FATAL_FAILURE(opened(DockingForm, true));
    ASSERT_TRUE(testsupport::ClickVisible(f.ToolButton(QStringLiteral("NavtexBtn"))));
    ASSERT_NO_FATAL_FAILURE(opened(NavtexDlg, true));
    // On the 1280 x 1024 screen the conning display, the NAVTEX window, the autopilot
    // panel, the alarm list and the ship leave no room for the sensor status window whole.
    ASSERT_NO_FATAL_FAILURE(OpenToolPage(*form, TForm1::kPageSetup));
    ASSERT_TRUE(testsupport::ClickVisible(f.btnNmeaData));
    ASSERT_NO_FATAL_FAILURE(opened(SetupPort, GetParam().height() >= 1080));
    AlarmList->hide();
}

// The tide window (Tide in the side panel), the supplementary data ("Layers") and the
// legend ("?") of the Chart page, the INT-1 Dictionary from the Setup page's list, the
// legend dragged to the chart's left edge, then Route on the tool bar: none of the windows
// lies over another one's controls or over the route bar's buttons.
TEST_P(OpeningPlacesTest, TheChartWindowsLeaveEachOthersControlsAndTheRouteBarInSight) {
    // The tide stations of the harmonics file in the Professional+ database, ticked.
    const auto tcd = tide::TideDatabase::FindDefaultFile();
    if (tcd.empty()) GTEST_SKIP() << "xtide-data is not installed";
    const auto harmonics = tide::TideDatabase::Open(tcd);
    ASSERT_TRUE(harmonics);
    std::string error;
    ASSERT_TRUE(chartdata::BuildTideStationDatabase(*harmonics, folder.Path() / "Charts" / "Professional+.db",
                                                    "Professional+", 1.7e9, &error))
        << error;
    ASSERT_NO_FATAL_FAILURE(StartOnTheScreen([](SettingsRecordData& s) { s.chartset[1] = 1; }));
    TForm1& f = *form;
    // The display ticking as in the running program: the floating windows are laid out.
    f.MessageTimer(1)->start();
    ASSERT_TRUE(ShowChartAt(38.60, -76.40, 100000));
    ASSERT_TRUE(testsupport::ClickVisible(f.btnTide));
    ASSERT_TRUE(WaitFor([] { return TideWin->isVisible(); }));
    ASSERT_NO_FATAL_FAILURE(OpenToolPage(*form, TForm1::kPageChart));
    ASSERT_TRUE(testsupport::ClickVisible(f.btnSupData));
    ASSERT_TRUE(WaitFor([] { return SupplementaryDlg->isVisible(); }));
    ASSERT_TRUE(testsupport::ClickVisible(f.btnLegend));
    ASSERT_TRUE(WaitFor([] { return Legend->isVisible(); }));
    ASSERT_NO_FATAL_FAILURE(OpenToolPage(*form, TForm1::kPageSetup));
    // The list goes back to its heading once an entry is taken.
    testsupport::ChooseByKeys(f.cmbSetup, QStringLiteral("INT 1 symbols"));
    ASSERT_TRUE(WaitFor([] { return Int1Dic->isVisible(); }));
    // The officer drags the legend to the chart's left edge, then opens Route.
    Legend->move(GlobalRect(f.MapPanel).topLeft() + QPoint(10, 120));
    QApplication::processEvents();
    ASSERT_TRUE(testsupport::ClickVisible(f.ToolButton(QStringLiteral("RouteBtn"))));
    ASSERT_TRUE(WaitFor([&] { return f.RouteBar->isVisible(); }));
    QApplication::processEvents();

    const std::vector<QWidget*> windows = {TideWin, SupplementaryDlg, Legend, Int1Dic};
    std::vector<std::string> covered = CoveredControls(f.RouteBar, windows);
    for (QWidget* w : windows) {
        const std::vector<std::string> under = CoveredControls(w, windows);
        covered.insert(covered.end(), under.begin(), under.end());
    }
    EXPECT_TRUE(covered.empty()) << Joined(covered);
}

// The alarm list open, then the conning display, the NAVTEX window and the sensor status
// window, each by its control, as on a crowded watch: the sensor status window leaves the
// conning display's readouts and every control of the NAVTEX window (its filters, "Old")
// in sight, and the own ship, the alarm list and the side panel.
TEST_P(OpeningPlacesTest, TheSensorWindowLeavesTheConningReadoutsAndTheNavtexFiltersInSight) {
    ASSERT_NO_FATAL_FAILURE(StartOnTheScreen([](SettingsRecordData& s) { s.show_navtex = 1; }));
    TForm1& f = *form;
    ASSERT_NO_FATAL_FAILURE(FollowTheShip());
    ASSERT_NO_FATAL_FAILURE(OpenAlarmListWithALostPosition());
    ASSERT_TRUE(testsupport::ClickVisible(f.ToolButton(QStringLiteral("ConningBtn"))));
    ASSERT_TRUE(WaitFor([] { return DockingForm->isVisible(); }));
    ASSERT_TRUE(testsupport::ClickVisible(f.ToolButton(QStringLiteral("NavtexBtn"))));
    ASSERT_TRUE(WaitFor([] { return NavtexDlg->isVisible(); }));
    QApplication::processEvents();
    ASSERT_NO_FATAL_FAILURE(OpenToolPage(f, TForm1::kPageSetup));
    ASSERT_TRUE(testsupport::ClickVisible(f.btnNmeaData));
    ASSERT_TRUE(WaitFor([] { return SetupPort->isVisible(); }));
    QApplication::processEvents();

    const QRect sensor = SetupPort->frameGeometry();
    SCOPED_TRACE("sensor window " + Describe(sensor) + ", conning " + Describe(DockingForm->frameGeometry()) +
                 ", NAVTEX " + Describe(NavtexDlg->frameGeometry()) + ", alarm list " +
                 Describe(AlarmList->frameGeometry()));
    EXPECT_TRUE(GlobalRect(f.MapPanel).contains(sensor));
    for (const QRect& kept : {ShipOnScreen(), AlarmList->frameGeometry(), GlobalRect(f.MainPanel)})
        EXPECT_FALSE(sensor.intersects(kept)) << "over " << Describe(kept);
    const std::vector<std::string> covered = CoveredControls(NavtexDlg, {SetupPort});
    EXPECT_TRUE(covered.empty()) << Joined(covered);
    for (const char* name : {"iHdt", "iRot", "iSog", "iTransBow", "iTransStern", "iWind"}) {
        const auto* readout = DockingForm->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(readout, nullptr) << name;
        const QRect at = GlobalRect(readout);
        EXPECT_FALSE(sensor.intersects(at)) << name << " " << Describe(at);
    }
    // The sensor window's own controls are in sight.
    for (const char* name : {"cbPos", "ckBoth", "Button1"}) {
        auto* own = SetupPort->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(own, nullptr) << name;
        EXPECT_TRUE(testsupport::SeenAt(own, own->rect().center()));
    }
    AlarmList->hide();
}

INSTANTIATE_TEST_SUITE_P(Screens, OpeningPlacesTest, ::testing::Values(QSize(1920, 1080), QSize(1280, 1024)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });
