// The NAVTEX window and the sensor status window inside the started workstation,
// offscreen and found by object name: opened by their buttons, the list and its filters,
// a message opened, kept and shown on the chart, a message arriving while the list is
// shown; the sensor slots' ports, sentences and status, the primary position choice, the
// one-second refresh and the keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include "FakeDisplayViews.h"
#include "frame/core/SettingsRecord.h"
#include "sensors/NmeaParser.h"
#include "sensors/OwnShipState.h"
#include "sensors/SensorConfig.h"
#include "tests/sensors/NavtexTestSupport.h"

namespace {

class NavtexWindowsTest : public RecordingViewsFixture {
protected:
    void SetUp() override {
        RecordingViewsFixture::SetUp();
        if (HasFatalFailure()) return;
        navtextest::ResetMessages();
        navtextest::SetUpStations();
        SettingsRecord.navtexTypeBits = 1;         // Nav.
        SettingsRecord.navtexTransmitterBits = 2;  // 518
        SettingsRecord.navtexShowAll = 0;
        SettingsRecord.time_zone = 0;
    }
    void TearDown() override {
        if (NavtexDlg != nullptr) NavtexDlg->hide();
        if (SetupPort != nullptr) SetupPort->hide();
        navtextest::ResetMessages();
        SettingsRecord.show_navtex = 0;
        RecordingViewsFixture::TearDown();
    }

    QString Cell(QTableWidget* grid, int row, int column) {
        const QTableWidgetItem* item = grid->item(row, column);
        return item != nullptr ? item->text() : QStringLiteral("<none>");
    }
    void Receive(const navtextest::Nrx& n) {
        const std::string s = navtextest::Sentence(n);
        ParseNmeaChannel(0, s.data(), s.size());
    }
    static void Key(QWidget* to, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(to, &press);
    }
};

TEST_F(NavtexWindowsTest, NavtexListFiltersOpensKeepsAndCentres) {
    navtextest::Nrx nav;
    nav.code = "HA01";
    nav.text = "WRECK 59-20N 018-05E";
    Receive(nav);
    navtextest::Nrx met = nav;
    met.code = "HB02";
    met.id = 8;
    met.text = "GALE";
    Receive(met);
    navtextest::Nrx far = nav;
    far.code = "ZA03";
    far.id = 9;
    far.frequency = 3;  // 4209.5 kHz
    far.text = "<b>NOT BOLD</b>";
    Receive(far);
    ASSERT_EQ(NavtexRingPosition, 3);

    QToolButton* button = ShownButton("NavtexBtn");
    button->click();
    ASSERT_TRUE(NavtexDlg->isVisible());
    auto* grid = FindControl<QTableWidget>(NavtexDlg, "Grid");
    ASSERT_EQ(grid->rowCount(), 1) << "Nav. on 518 kHz only";
    EXPECT_EQ(Cell(grid, 0, TNavtexDlg::kColCode), "HA01");
    EXPECT_EQ(Cell(grid, 0, TNavtexDlg::kColCountry), "Sweden");
    EXPECT_EQ(Cell(grid, 0, TNavtexDlg::kColStation), "Stockholm");
    EXPECT_EQ(Cell(grid, 0, TNavtexDlg::kColTime), "27/06 13:56");
    EXPECT_EQ(Cell(grid, 0, TNavtexDlg::kColFreq), "518");
    EXPECT_TRUE(OverlayRedrawPending);

    // Unchecking the only type checks "Nav." again.
    auto* types = FindControl<QListWidget>(NavtexDlg, "cklSelType");
    types->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(types->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(+SettingsRecord.navtexTypeBits, 1);
    types->item(1)->setCheckState(Qt::Checked);  // Met.
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(Cell(grid, 0, TNavtexDlg::kColCode), "HB02") << "newest first";
    // 4209.5 kHz messages have no station but are listed when "4209" is checked.
    auto* frequencies = FindControl<QListWidget>(NavtexDlg, "cklSelXm");
    frequencies->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(frequencies->item(1)->checkState(), Qt::Checked) << "518 checked again";
    frequencies->item(2)->setCheckState(Qt::Checked);
    EXPECT_EQ(+SettingsRecord.navtexTransmitterBits, 6);
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(Cell(grid, 0, TNavtexDlg::kColFreq), "4209");
    EXPECT_EQ(Cell(grid, 0, TNavtexDlg::kColStation), "");
    EXPECT_EQ(Cell(grid, 0, TNavtexDlg::kColMessage), "<b>NOT BOLD</b>");

    // Opening a message shows it and marks it read; "Chart" centres the chart on it.
    auto* memo = FindControl<QPlainTextEdit>(NavtexDlg, "Memo1");
    auto* chart = FindControl<QPushButton>(NavtexDlg, "btnChart");
    auto* keep = FindControl<QPushButton>(NavtexDlg, "btnKeep");
    emit grid->cellPressed(2, 0);
    ASSERT_TRUE(memo->isVisible());
    EXPECT_EQ(memo->toPlainText(), "WRECK 59-20N 018-05E");
    EXPECT_EQ(NavtexMessages[1].listFlag2, 1);
    EXPECT_TRUE(chart->isEnabled());
    EXPECT_EQ(keep->text(), "Keep");
    ShownButton("AutoBtn")->setChecked(true);
    main.Clear();
    chart->click();
    ASSERT_EQ(main.centredOn.size(), 1u);
    EXPECT_EQ(main.centredOn[0].lat, NavtexMessages[1].coordinate2);
    EXPECT_FALSE(form->ToolButton(QStringLiteral("AutoBtn"))->isChecked());
    // Clicked again it closes; read and not kept, it leaves the list.
    emit grid->cellPressed(2, 0);
    EXPECT_FALSE(memo->isVisible());
    EXPECT_EQ(grid->rowCount(), 2);

    // A message without a position cannot be shown on the chart; "Keep" keeps it listed.
    emit grid->cellPressed(1, 0);  // HB02
    EXPECT_FALSE(chart->isEnabled());
    keep->click();
    EXPECT_EQ(keep->text(), "Hide");
    EXPECT_EQ(NavtexMessages[2].listFlag1, 1);
    EXPECT_EQ(NavtexDlg->OpenIndex(), -1);
    EXPECT_EQ(grid->rowCount(), 2);

    // The chart's marker opens the message with its code; an unknown code is refused.
    ASSERT_TRUE(form->OpenNavtexMessage);
    EXPECT_FALSE(form->OpenNavtexMessage("HA01")) << "read and no longer listed";
    EXPECT_TRUE(form->OpenNavtexMessage("ZA03"));
    EXPECT_EQ(NavtexDlg->OpenIndex(), 3);

    // A message arriving while the list is shown is listed at once.
    navtextest::Nrx fresh = nav;
    fresh.code = "HA04";
    fresh.id = 10;
    fresh.text = "NEW";
    Receive(fresh);
    EXPECT_EQ(Cell(grid, 0, TNavtexDlg::kColCode), "HA04");

    // Escape hides the window and the button goes up.
    Key(grid, Qt::Key_Escape);
    EXPECT_FALSE(NavtexDlg->isVisible());
    EXPECT_FALSE(button->isChecked());
}

TEST_F(NavtexWindowsTest, SensorStatusShowsSlotsAndRefreshesEverySecond) {
    SensorSlot[0] = {12, kCodeGGA, "Main GPS"};
    SensorSlot[1] = {13, kCodeGNS, "<b>DGPS</b>"};
    SensorSlot[2] = {0, kCodeCourseRMC, ""};
    SensorSlot[4] = {16, 3, "wrong code"};  // a position code in the heading slot
    SensorSlot[12] = {14, kCodeDepthDBT, "Echo"};
    SensorTimeouts.fill(-1);
    SensorTimeouts[kCounterPosition1] = 5;
    SensorTimeouts[kCounterPosition2] = 0;  // ran out this second
    SettingsRecord.ship_pos_swap = 1;

    form->btnNmeaData->click();
    ASSERT_TRUE(SetupPort->isVisible());
    auto* grid = FindControl<QTableWidget>(SetupPort, "SensorGrid");
    struct Case {
        int row;
        const char *sensor, *port, *id, *description, *status;
    } cases[] = {
        {0, "Position 1", "COM 12", "GGA", "Main GPS", "OK !"},
        {1, "Position 2", "IP 1", "GNS", "<b>DGPS</b>", "no data"},
        {2, "COG/SOG 1", " ---", "RMC", "", "no data"},
        {4, "Heading 1", "IP 4", "", "wrong code", "no data"},
        {7, "Rd. Arpa 1", " ---", "TTM", "", "no data"},
        {11, "AiS", " ---", "AIxx", "", "no data"},
        {12, "Depth", "IP 2", "DBT", "Echo", "no data"},
        {14, "Route", " ---", "RTE", "", "no data"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cell(grid, c.row, TSetupPort::kColSensor), c.sensor) << c.row;
        EXPECT_EQ(Cell(grid, c.row, TSetupPort::kColPort), c.port) << c.row;
        EXPECT_EQ(Cell(grid, c.row, TSetupPort::kColId), c.id) << c.row;
        EXPECT_EQ(Cell(grid, c.row, TSetupPort::kColDescription), c.description) << c.row;
        EXPECT_EQ(Cell(grid, c.row, TSetupPort::kColStatus), c.status) << c.row;
    }
    auto* cbPos = FindControl<QComboBox>(SetupPort, "cbPos");
    EXPECT_TRUE(cbPos->isEnabled()) << "both position counters 0 or more";
    EXPECT_EQ(cbPos->currentText(), "Position 2");

    // The one-second supervision counts Position 2 lost and refreshes the window.
    SensorTimeouts[kCounterDepth] = 10;
    form->iTimers1Timer3();
    EXPECT_LT(SensorTimeouts[kCounterPosition2], 0);
    EXPECT_EQ(Cell(grid, 12, TSetupPort::kColStatus), "OK !");
    EXPECT_FALSE(cbPos->isEnabled());

    // Opened again with Position 2 lost: the valid Position 1, else Position 2.
    struct Choice {
        bool position1Valid;
        const char* shown;
    } choices[] = {{true, "Position 1"}, {false, "Position 2"}};
    for (const Choice& c : choices) {
        SetupPort->hide();
        SensorFrame.position1Valid = c.position1Valid;
        form->btnNmeaData->click();
        EXPECT_EQ(cbPos->currentText(), c.shown);
    }

    // "Dead recon" clears the swap and nothing else.
    SensorTimeouts[kCounterPosition2] = 3;
    SetupPort->Update();
    cbPos->setCurrentIndex(0);
    EXPECT_EQ(SettingsRecord.ship_pos_swap, 0);
    cbPos->setCurrentIndex(1);
    EXPECT_EQ(SettingsRecord.ship_pos_swap, 1);
    EXPECT_TRUE(SensorSettings.shipPosSwap);
    const SettingsRecordData before = SettingsRecord;
    cbPos->setCurrentIndex(2);
    EXPECT_EQ(SettingsRecord.ship_pos_swap, 0);
    EXPECT_FALSE(SensorSettings.shipPosSwap);
    SettingsRecordData expected = before;
    expected.ship_pos_swap = 0;
    EXPECT_EQ(std::memcmp(&expected, &SettingsRecord, sizeof expected), 0);

    // "Display both positions": the chart shows Position 2; with the past track following
    // Position 2 the past track starts again.
    SettingsRecord.showBothPositions = 1;
    SettingsRecord.PastTrackIndex = 17;
    SettingsRecord.PastTrackRing[5].lat = 1234;
    auto* both = FindControl<QCheckBox>(SetupPort, "ckBoth");
    both->setChecked(false);
    both->click();
    EXPECT_EQ(SettingsRecord.ship_pos2_show, 1);
    EXPECT_TRUE(form->Frame().items.showBothPositions);
    EXPECT_EQ(+SettingsRecord.PastTrackIndex, 0);
    EXPECT_EQ(+SettingsRecord.PastTrackRing[5].lat, 0);

    // Keys other than Escape go to the main window; Escape hides and the button goes up.
    std::vector<int> passed;
    auto mainWindowKeys = SensorStatusHooks.passKey;
    SensorStatusHooks.passKey = [&](QKeyEvent* e) {
        passed.push_back(e->key());
        return mainWindowKeys(e);
    };
    Key(grid, Qt::Key_F5);
    Key(SetupPort, Qt::Key_Escape);
    SensorStatusHooks.passKey = mainWindowKeys;
    EXPECT_EQ(passed, std::vector<int>{Qt::Key_F5});
    EXPECT_FALSE(SetupPort->isVisible());
    EXPECT_FALSE(form->btnNmeaData->isChecked());
}

}  // namespace
