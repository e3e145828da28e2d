// The target window and the simulated target window, offscreen and found by object name:
// the AIS page's texts, closing on a target to be removed, the voyage data sentence, the
// speed arrows, and a simulated target made, moved and deleted. The last tests run them
// inside the started workstation, where the alarm list and the chart reach them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "AppTestSupport.h"
#include "DemoChartWindowTest.h"
#include "alarms/AlarmManager.h"
#include "chartdisplay/DisplayGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/ChartCoreAdapter.h"
#include "frame/app/MainLoop.h"
#include "frame/core/DisplayStateRecord.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/LanguageTexts.h"
#include "frame/core/SettingsRecord.h"
#include "platform/chartengine/DemoChart.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/widgets/OnScreenKeyboard.h"
#include "platform/win/IniFile.h"
#include "sensors/SensorSupervision.h"
#include "sensors/TArpaDlg.h"
#include "sensors/TSimDlg.h"
#include "sensors/TargetUpdate.h"
#include "tests/support/VisibleClick.h"
#include "tests/support/WholeTexts.h"

namespace {

QString Text(const QObject* window, const char* name) {
    const auto* label = window->findChild<QLabel*>(QString::fromLatin1(name));
    EXPECT_NE(label, nullptr) << name;
    return label != nullptr ? label->text() : QString();
}

// An AIS vessel with static data in `slot`.
Arpa_typ& PutVessel(int slot, int mmsi) {
    Arpa_typ& t = TargetTable[slot];
    std::memset(&t, 0, sizeof t);
    t.key = mmsi;
    t.kind = kTargetAisVessel;
    t.status = 'T';
    t.ais.mmsi = mmsi;
    t.ais.heading = 511;
    t.ais.rot = -128;
    std::strcpy(t.ais.stat.callSign, "PBXY");
    std::strcpy(t.ais.stat.destination, "<ROTTERDAM>");
    t.ais.stat.imo = 9123456;
    return t;
}

class TargetWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        // The windows here speak English: no language file stays chosen from a test before.
        SetAlarmTextFile({});
        ClearTargetTable();
        TargetWindowHooks = {};
        SimulatedTargetHooks = {};
        TargetWindowHooks.clearAlarm = [this](int key, int code) { cleared.push_back({key, code}); };
        TargetWindowHooks.sendToTransponder = [this](const std::string& s) {
            sent.push_back(s);
            return true;
        };
        SimulatedTargetHooks.now = [this] { return now; };
        SimulatedTargetHooks.chartCentre = [](EnginePosition& p) {
            p = EnginePosition{0, 477218588};  // 40 N, 0 E
            return true;
        };
        window = std::make_unique<TArpaDlg>();
        sim = std::make_unique<TSimDlg>(nullptr, window.get());
        TargetWindowHooks.hideSimulatedTargetWindow = [this] { sim->hide(); };
    }
    void TearDown() override {
        sim.reset();
        window.reset();
        TargetWindowHooks = {};
        SimulatedTargetHooks = {};
        ClearTargetTable();
    }
    void Show(int slot) {
        SelectedTargetSlot = slot;
        window->btnAis->setChecked(true);
        window->ShowTarget();
    }

    struct Cleared {
        int key, code;
        bool operator==(const Cleared&) const = default;
    };
    std::vector<Cleared> cleared;
    std::vector<std::string> sent;
    std::int32_t now = 1'800'000'000;
    std::unique_ptr<TArpaDlg> window;
    std::unique_ptr<TSimDlg> sim;
};

TEST_F(TargetWindowsTest, AisPageTexts) {
    struct Case {
        const char* name;
        int shipType, rot, navStatus;
        const char* type;
        const char* cargo;
        const char* rotText;
        const char* status;
    } cases[] = {
        {"tanker with cargo B", 82, -128, 0, "80  Tanker", "Hazard or pollutant cat. B", "---",
         "Under way using engine"},
        {"military has no cargo", 35, 64, 1, "35  Military operations", "---", "183 °/m.", "At anchor"},
        {"slow turn one decimal", 70, 10, 8, "70  Cargo ship", "---", "4.5 °/m.", "Under way sailing"},
        {"turning port", 60, -10, 5, "60  Passenger ship", "---", "-4.5 °/m.", "Moored"},
        {"type below 20", 19, 0, 10, "---", "---", "-- 0 --", "---"},
        {"reserved status 15", 99, 127, 15, "90  Other type of ship", "---", "---->", "---"},
        {"distress", 52, -127, 14, "52  Tug", "---", "<----", "!! DISTRESS !!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arpa_typ& t = PutVessel(7, 244000001);
        t.ais.stat.shipType = static_cast<std::uint8_t>(c.shipType);
        t.ais.rot = static_cast<std::int8_t>(c.rot);
        t.ais.navStatus = static_cast<std::uint8_t>(c.navStatus);
        Show(7);
        EXPECT_EQ(Text(window.get(), "txType"), QString::fromUtf8(c.type));
        EXPECT_EQ(Text(window.get(), "txCargo"), QString::fromUtf8(c.cargo));
        EXPECT_EQ(Text(window.get(), "txRot"), QString::fromUtf8(c.rotText));
        EXPECT_EQ(Text(window.get(), "txStatus"), QString::fromUtf8(c.status));
    }
    EXPECT_STREQ(TargetTable[7].name, "SART-DISTRESS");
    // Texts from other ships are shown as they are, never as markup.
    EXPECT_EQ(Text(window.get(), "txDest"), QStringLiteral("<ROTTERDAM>"));
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("txDest"))->textFormat(), Qt::PlainText);
    EXPECT_EQ(Text(window.get(), "txImo"), QStringLiteral("009123456"));
    EXPECT_EQ(Text(window.get(), "txHdg"), QStringLiteral("---"));
    EXPECT_GE(window->height(), TArpaDlg::kMediumHeight);
}

TEST_F(TargetWindowsTest, SizeAndEta) {
    Arpa_typ& t = PutVessel(3, 244000002);
    t.ais.stat.draught = 255;  // class B: none
    t.ais.stat.dimBow = 80;
    t.ais.stat.dimStern = 20;
    t.ais.stat.dimPort = 5;
    t.ais.stat.dimStarboard = 7;
    t.ais.stat.etaDay = 31;
    t.ais.stat.etaMonth = 0;
    t.ais.stat.etaHour = 24;
    t.ais.stat.etaMinute = 5;
    Show(3);
    EXPECT_EQ(Text(window.get(), "txSize"), QStringLiteral("L:100   B:12 m"));
    EXPECT_EQ(t.ais.stat.draught, 0);
    EXPECT_EQ(Text(window.get(), "txEta"), QStringLiteral("31/-- --:05"));
    t.ais.stat.draught = 64;
    window->Update();
    EXPECT_EQ(Text(window.get(), "txSize"), QStringLiteral("L:100   B:12   D:6.4 m"));
    EXPECT_EQ(EtaText(0, 0, 0, 0), "---");
}

TEST_F(TargetWindowsTest, ClosingOnTargetToBeRemovedFreesItAndClearsItsAlarms) {
    struct Case {
        const char* name;
        char status;
        int state;
        bool freed;
        std::vector<Cleared> alarms;
    } cases[] = {
        {"to be removed", 'X', 0, true, {{3012, 259}, {3012, 542}, {3012, 281}}},
        {"in CPA alarm", 'T', 2, true, {{3012, 259}, {3012, 542}, {3012, 281}}},
        {"lost: freed as the window hides", 'L', 0, true, {{3012, 259}, {3012, 542}}},
        {"tracked: only hidden", 'T', 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cleared.clear();
        Arpa_typ& t = PutVessel(12, 244000003);
        t.status = c.status;
        t.state = static_cast<std::int8_t>(c.state);
        Show(12);
        ASSERT_TRUE(window->isVisible());
        window->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(+t.key, c.freed ? -1 : 244000003);
        EXPECT_EQ(t.state, 0);
        EXPECT_EQ(cleared, c.alarms);
    }
    cleared.clear();

    // The table gave the shown slot to a newcomer (selection cleared): closing leaves it.
    Arpa_typ& shown = PutVessel(14, 244000005);
    Show(14);
    PutVessel(14, 244000006).status = 'X';
    SelectedTargetSlot = -1;
    window->btnOK->click();
    EXPECT_EQ(+shown.key, 244000006);
    EXPECT_TRUE(cleared.empty());
}

TEST_F(TargetWindowsTest, VoyageDataSentence) {
    Arpa_typ& own = TargetTable[kOwnAisSlot];
    std::memset(&own, 0, sizeof own);
    own.kind = kTargetOwnAis;
    own.ais.mmsi = 244000000;
    own.ais.stat.shipType = 82;
    own.ais.stat.draught = 64;
    std::strcpy(own.ais.stat.destination, "HAMBURG");
    Show(kOwnAisSlot);
    window->btnOwn->click();
    EXPECT_TRUE(window->Editing());
    EXPECT_GE(window->height(), TArpaDlg::kFullHeight);
    EXPECT_FALSE(window->btnSet->isEnabled());
    EXPECT_EQ(window->cmbType->currentIndex(), 20);
    EXPECT_EQ(window->cmbCargo->currentIndex(), 2);

    struct Case {
        const char* name;
        const char* eta;
        const char* dest;
        const char* persons;
        const char* expected;
    } cases[] = {
        {"hour past 24 sends 24:60", "31/12  25:00", "KIEL", "12", "$AIVSD,82,6.4,12,KIEL,246000,31,12,0,"},
        {"empty destination is a blank", "01/02  03:04", "", "9000", "$AIVSD,82,6.4,8191, ,030400,1,2,0,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sent.clear();
        window->btnOwnClick();
        window->edEta->setText(QString::fromLatin1(c.eta));
        window->cmbDest->setEditText(QString::fromLatin1(c.dest));
        window->edPersons->setText(QString::fromLatin1(c.persons));
        window->edPersonsChange();
        EXPECT_TRUE(window->btnSet->isEnabled());
        window->btnSet->click();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], c.expected);
        EXPECT_FALSE(window->Editing());
    }
    EXPECT_STREQ(SettingsRecord.aisDestinations[0], " ");
    EXPECT_STREQ(SettingsRecord.aisDestinations[1], "KIEL");
    EXPECT_EQ(+SettingsRecord.ais_persons, 8191);
}

TEST_F(TargetWindowsTest, ShipTypeCodesBothWays) {
    // Every item with a code sends that code; the "---" item sends 0, "not available".
    for (int item = 0; item < 22; ++item) {
        const int code = ItemsToShipType(item, 0);
        EXPECT_EQ(ShipTypeToItems(code).typeItem, item) << item;
    }
    EXPECT_EQ(ItemsToShipType(20, 2), 82);
    EXPECT_EQ(ItemsToShipType(6, 2), 35);  // no cargo digit for military operations
    EXPECT_EQ(ItemsToShipType(22, 0), 0);
}

TEST_F(TargetWindowsTest, SpeedArrows) {
    struct Case {
        const char* name;
        double from;
        bool up;
        double to;
    } cases[] = {
        {"20 up", 20.0, true, 21.0},      {"150 up", 150.0, true, 160.0},    {"499 up stays", 499.0, true, 499.0},
        {"10 down", 10.0, false, 9.8},    {"0 down stays", 0.0, false, 0.0}, {"4.9 up", 4.9, true, 5.0},
        {"101 down", 101.0, false, 91.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim->show();
        sim->edSpeed->setText(QString::number(c.from, 'f', 1));
        emit sim->edSpeed->textEdited(sim->edSpeed->text());
        c.up ? sim->udSpeed->stepUp() : sim->udSpeed->stepDown();
        EXPECT_EQ(sim->edSpeed->text(), QString::number(c.to, 'f', 1));
        sim->hide();
    }
}

TEST_F(TargetWindowsTest, SimulatedTargetMovesEachSecondAndDeleteFreesIt) {
    // An AIS vessel was here before: its MMSI must not claim the new target's slot.
    PutVessel(0, 244000005);
    TargetTable[0].key = -1;
    sim->show();
    EXPECT_EQ(sim->CancelBtn->text(), QStringLiteral("Cancel"));
    sim->edCourse->setText(QStringLiteral("90"));
    sim->edSpeed->setText(QStringLiteral("12.0"));
    sim->edHour->setText(QStringLiteral("1"));
    sim->edMin->setText(QStringLiteral("30"));
    sim->OKBtn->click();
    EXPECT_FALSE(sim->isVisible());
    const Arpa_typ& t = TargetTable[0];
    EXPECT_EQ(+t.key, SimulatedTargetKey(0));
    EXPECT_EQ(t.kind, kTargetSimulatedKind);
    EXPECT_STREQ(t.name, "SIM. TARGET");
    EXPECT_EQ(+t.ais.mmsi, 0);
    EXPECT_EQ(+t.trackTime[120], now - 5400);
    EXPECT_EQ(FindTargetSlot(kTargetSimulatedKind, SimulatedTargetKey(0)), 0);
    EXPECT_EQ(FindTargetSlot(kTargetAisVessel, 244000005), -1);
    EXPECT_GT(+t.pos.lon, +t.trackPos[120].lon);  // 18 NM east already

    std::int32_t lon = t.pos.lon;
    for (int second = 1; second <= 3; ++second) {
        MoveSimulatedTargets(now + second);
        EXPECT_GT(+t.pos.lon, lon) << second;
        lon = t.pos.lon;
    }

    Show(0);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Simulated target"));
    EXPECT_EQ(Text(window.get(), "txArpaId"), QStringLiteral("s5000"));
    sim->show();
    EXPECT_EQ(sim->txTop->text(), QStringLiteral("From start"));
    EXPECT_EQ(sim->edHour->text(), QStringLiteral("1"));
    EXPECT_EQ(sim->edMin->text(), QStringLiteral("30"));
    ASSERT_EQ(sim->CancelBtn->text(), QStringLiteral("Delete"));
    sim->CancelBtn->click();
    EXPECT_EQ(+t.key, -1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(sim->isVisible());
}

// In the started workstation: the alarm list's target alarm opens the target window,
// which takes that alarm as seen; closing on a target to be removed clears its alarms in
// the alarm manager; a new simulated target starts at the chart centre.
class TargetWindowsWiringTest : public DemoChartWindowTest {
protected:
    void SetUp() override {
        ClearTargetTable();
        DemoChartWindowTest::SetUp();
    }
    void TearDown() override {
        DemoChartWindowTest::TearDown();
        ClearTargetTable();
        ResetOwnShipState();
    }
    // The workstation started on the demo chart with its message timers stopped; false
    // when start-up failed.
    bool Start() {
        SettingsRecord = SettingsRecordData{};
        SettingsRecord.mmsi = 0;
        SettingsRecord.chartset[0] = 1;
        SettingsRecord.language = language;
        if (!WriteSettingsRecord(folder.Path() / "dta4.res") || !OpenAndStartMainWindow(form)) return false;
        for (int n = 1; n <= 5; ++n)
            if (QTimer* t = form->MessageTimer(n)) t->stop();
        return TheAlarmManager != nullptr && ArpaDlg != nullptr;
    }
    // Started and shown, the own ship at the chart centre taken as the sensors' fix:
    // targets are picked only within the display range around it.
    void StartWithTheShipAtTheCentre() {
        ASSERT_TRUE(Start());
        ASSERT_TRUE(WaitUntilMainWindowShown(*form));
        std::int32_t lon = 0, lat = 0;
        ASSERT_TRUE(form->Chart()->ViewCentre(ChartViewId::Main, lon, lat));
        const geodesy::LatLon ship = geodesy::FromUnits({lon, lat});
        ASSERT_TRUE(TakeFix(*form, ship.lat, ship.lon)) << "the fix was not taken";
    }
    // The shipped language files in the program folder, the language chosen at the start
    // by its place in the sorted list (0 english, 1 norsk).
    void UseShippedLanguages(int chosen) {
        const std::filesystem::path assets(ZAVIVU_SOURCE_ASSETS);
        for (const char* name : {"english.lng", "norsk.lng"})
            std::filesystem::copy_file(assets / name, folder.Path() / name,
                                       std::filesystem::copy_options::overwrite_existing);
        language = chosen;
    }

    std::int32_t language = 0;
};

TEST_F(TargetWindowsWiringTest, AlarmListTargetAndSimulatedTarget) {
    ASSERT_TRUE(Start());
    TForm1& f = *form;

    Arpa_typ& t = PutVessel(21, 244000006);
    t.status = 'X';
    for (AlarmCode code : {259, 542, 281}) TheAlarmManager->RaiseAlarm(3021, code, "target");
    f.OpenTargetWindow(21);
    EXPECT_TRUE(ArpaDlg->isVisible());
    EXPECT_EQ(SelectedTargetSlot, 21);
    EXPECT_EQ(f.SelectedTargetId, 244000006);
    ArpaDlg->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    EXPECT_EQ(+t.key, -1);
    for (const TAlarm& a : TheAlarmManager->List()) {
        EXPECT_FALSE(a.key == 3021 && a.active) << a.code;
    }
    // The one acknowledged when the window opened is gone.
    EXPECT_EQ(std::count_if(TheAlarmManager->List().begin(), TheAlarmManager->List().end(),
                            [](const TAlarm& a) { return a.key == 3021; }),
              2);

    ASSERT_NE(SimDlg, nullptr);
    SimDlg->show();
    SimDlg->findChild<QPushButton*>(QStringLiteral("OKBtn"))->click();
    const int slot = FindTargetSlot(kTargetSimulatedKind, SimulatedTargetKey(0));
    ASSERT_EQ(slot, 0);
    std::int32_t lon = 0, lat = 0;
    ASSERT_TRUE(f.Chart()->ViewCentre(ChartViewId::Main, lon, lat));
    EXPECT_EQ(+TargetTable[0].trackPos[120].lon, lon);
    EXPECT_EQ(+TargetTable[0].trackPos[120].lat, lat);
}

// The officer's way to a simulated target: "Track", "Simulated", course and speed typed,
// OK; the target at the chart centre under a pressed ARPA button that the 10 s check keeps,
// and a click on it opens the window whose "Delete" frees it.
TEST_F(TargetWindowsWiringTest, ASimulatedTargetIsShownPickedAndDeleted) {
    ASSERT_NO_FATAL_FAILURE(StartWithTheShipAtTheCentre());
    TForm1& f = *form;
    QToolButton* arpa = f.ToolButton(QStringLiteral("Arpa1Btn"));
    ASSERT_NE(arpa, nullptr);
    ASSERT_TRUE(f.ToolBarItemShown(arpa)) << "the ARPA button keeps its place on the bar";
    ASSERT_FALSE(arpa->isEnabled()) << "no radar ports: the ARPA button starts greyed";
    const auto clickSeen = [](QWidget* w) { ASSERT_TRUE(testsupport::ClickVisible(w)); };

    clickSeen(f.ToolButton(QStringLiteral("TrackBtn")));
    ASSERT_NE(TrackDlg, nullptr);
    ASSERT_TRUE(WaitFor([] { return TrackDlg->isVisible(); }));
    clickSeen(TrackDlg->btnSimTarget);
    ASSERT_NE(SimDlg, nullptr);
    ASSERT_TRUE(WaitFor([] { return SimDlg->isVisible(); }));
    auto* sim = static_cast<TSimDlg*>(SimDlg);
    for (auto [edit, text] : {std::pair{sim->edCourse, "45"}, std::pair{sim->edSpeed, "10"}}) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(text));
    }
    clickSeen(sim->OKBtn);
    const int slot = FindTargetSlot(kTargetSimulatedKind, SimulatedTargetKey(0));
    ASSERT_GE(slot, 0);
    EXPECT_FLOAT_EQ(TargetTable[slot].cog, 45.0f);
    EXPECT_FLOAT_EQ(TargetTable[slot].sog, 10.0f);

    // The ARPA button is shown and pressed, and stays so through the 10 s check: the tool
    // bar lays it out when the events are run.
    EXPECT_TRUE(f.ToolBarItemShown(arpa));
    f.iTimers1Timer4();
    EXPECT_TRUE(WaitFor([&] { return arpa->isVisible(); }));
    EXPECT_TRUE(testsupport::SeenAt(arpa, arpa->rect().center()));
    EXPECT_TRUE(arpa->isEnabled());
    EXPECT_TRUE(arpa->isChecked());

    // Drawn at the chart centre (the centre of the box the window shows, laid out with
    // the window): the display ticks and the 1 s supervision run as the program runs them.
    Arpa_typ& t = TargetTable[slot];
    const QPoint centre = f.MapBox->rect().center();
    EXPECT_TRUE(WaitFor([&] {
        f.iTimers1Timer1();
        f.iTimers1Timer3();
        return std::abs(t.pixel.x - centre.x()) <= 3 && std::abs(t.pixel.y - centre.y()) <= 3;
    })) << "drawn at "
        << +t.pixel.x << ", " << +t.pixel.y << ", the centre is " << centre.x() << ", " << centre.y();

    // A click on it opens the target window and the simulated target's window with "Delete".
    ASSERT_TRUE(testsupport::ClickVisibleAt(f.MapBox, QPoint(t.pixel.x, t.pixel.y)));
    ASSERT_TRUE(WaitFor([&] {
        f.iTimers1Timer1();
        return ArpaDlg->isVisible() && ArpaDlg->ShownSlot() == slot;
    }));
    ASSERT_TRUE(WaitFor([] { return SimDlg->isVisible(); }));
    EXPECT_EQ(sim->CancelBtn->text(), QStringLiteral("Delete"));
    // Its CPA alarm stands in the alarm list; deleting the target ends it.
    TheAlarmManager->RaiseAlarm(3000 + slot, 259, "Danger CPA: SIM. TARGET");
    clickSeen(sim->CancelBtn);
    EXPECT_EQ(+TargetTable[slot].key, -1);
    for (const TAlarm& a : TheAlarmManager->List()) EXPECT_FALSE(a.key == 3000 + slot && a.active) << a.code;
}

// The own ship's page of the target window with no own transponder: the ship's heading
// sensor gives 092.9, yet the page has no AIS heading or rate of turn to show, and the ship
// has no closest approach to itself.
TEST_F(TargetWindowsWiringTest, TheOwnShipPageShowsNoValuesItHasNot) {
    OwnAisDataSeen = false;  // no own transponder has spoken in this run
    ASSERT_NO_FATAL_FAILURE(StartWithTheShipAtTheCentre());
    TForm1& f = *form;
    OwnShipState.heading1 = 92.9f;
    QToolButton* ais = f.ToolButton(QStringLiteral("AisBtn"));
    ASSERT_NE(ais, nullptr);
    if (!ais->isChecked()) ASSERT_TRUE(testsupport::ClickVisible(ais));
    ASSERT_TRUE(testsupport::ClickVisibleAt(f.MapBox, QPoint(OwnShipPixel.x, OwnShipPixel.y)));
    ASSERT_TRUE(WaitFor([&] { return ArpaDlg->isVisible() && SelectedTargetSlot == kOwnAisSlot; }));
    TArpaDlg& w = *ArpaDlg;
    if (!w.btnAis->isChecked()) ASSERT_TRUE(testsupport::ClickVisible(w.btnAis));
    for (const char* name : {"txHdg", "txRot", "txCpa", "txTcpa"})
        EXPECT_EQ(Text(&w, name), QStringLiteral("---")) << name;
    EXPECT_TRUE(testsupport::SeenAt(w.txHdg, w.txHdg->rect().center()));

    // The transponder's report gives the page its heading; the approach stays empty.
    OwnAisDataSeen = true;
    TargetTable[kOwnAisSlot].ais.mmsi = 244000007;
    TargetTable[kOwnAisSlot].ais.heading = 93;
    w.Update();
    EXPECT_EQ(Text(&w, "txHdg"), QStringLiteral("93 °"));
    EXPECT_EQ(Text(&w, "txCpa"), QStringLiteral("---"));
    EXPECT_EQ(Text(&w, "txTcpa"), QStringLiteral("---"));
    OwnAisDataSeen = false;
}

// The target window's on-screen keyboard is one of its own controls: the own ship's AIS
// data opened by a click on the own ship with the AIS button down, and "Change", the keys
// stand inside the window, under its pages, where they cover neither the target's name,
// the voyage fields nor the tool bar, and they type into the destination.
TEST_F(TargetWindowsWiringTest, TheKeyboardStandsInsideTheTargetWindow) {
    ASSERT_NO_FATAL_FAILURE(StartWithTheShipAtTheCentre());
    TForm1& f = *form;

    QToolButton* ais = f.ToolButton(QStringLiteral("AisBtn"));
    ASSERT_NE(ais, nullptr);
    if (!ais->isChecked()) {
        ASSERT_TRUE(testsupport::ClickVisible(ais));
    }
    ASSERT_TRUE(f.MapBox->rect().contains(QPoint(OwnShipPixel.x, OwnShipPixel.y)));
    ASSERT_TRUE(testsupport::ClickVisibleAt(f.MapBox, QPoint(OwnShipPixel.x, OwnShipPixel.y)));
    ASSERT_TRUE(WaitFor([&] { return ArpaDlg->isVisible() && SelectedTargetSlot == kOwnAisSlot; }));

    TArpaDlg& w = *ArpaDlg;
    const int withoutKeys = w.height();
    ASSERT_TRUE(testsupport::ClickVisible(w.btnOwn));
    ASSERT_TRUE(WaitFor([&] { return w.iKeyBoard1->isVisible(); }));
    EXPECT_EQ(w.iKeyBoard1->Target(), w.cmbDest->lineEdit());

    EXPECT_FALSE(w.iKeyBoard1->isWindow()) << "a floating panel of its own";
    EXPECT_EQ(w.iKeyBoard1->window(), &w);
    const QRect keys(w.iKeyBoard1->mapTo(&w, QPoint(0, 0)), w.iKeyBoard1->size());
    EXPECT_TRUE(w.rect().contains(keys)) << "the keys stand outside the window";
    EXPECT_GE(keys.top(), w.pages->geometry().bottom()) << "the keys stand over the page";
    for (QWidget* kept :
         {static_cast<QWidget*>(w.edArpaId), static_cast<QWidget*>(w.cmbDest), static_cast<QWidget*>(w.edPersons),
          static_cast<QWidget*>(w.btnSet), static_cast<QWidget*>(f.ToolButton(QStringLiteral("AisBtn")))})
        EXPECT_TRUE(testsupport::SeenAt(kept, kept->rect().center()));

    // The voyage page with its keys: every text whole, no internal name.
    EXPECT_TRUE(testsupport::TextFindings(&w).empty()) << testsupport::Joined(testsupport::TextFindings(&w));

    w.cmbDest->lineEdit()->clear();
    QPushButton* key = w.findChild<QPushButton*>(QStringLiteral("key_Q"));
    ASSERT_NE(key, nullptr);
    ASSERT_TRUE(testsupport::ClickVisible(key));
    EXPECT_TRUE(WaitFor([&] { return w.cmbDest->currentText() == QStringLiteral("Q"); }));

    // "Cancel": the keyboard goes and the window shrinks back.
    const int withKeys = w.height();
    EXPECT_GT(withKeys, withoutKeys);
    ASSERT_TRUE(testsupport::ClickVisible(w.btnCancel));
    EXPECT_FALSE(w.iKeyBoard1->isVisible());
    EXPECT_LT(w.height(), withKeys);
}

// "? for lost target" of the past tracks window: a marked target that is lost shows its
// data in the target window, and its lost alarm stays for the navigator; with the option
// off, for a target not kept when lost, or over a window in use, nothing opens. A removed
// target's window closes.
TEST_F(TargetWindowsWiringTest, LostTargetShowsItsData) {
    ASSERT_TRUE(Start());
    TForm1& f = *form;
    SettingsRecord.ais_lost = 4;  // 5 NM
    const QPoint inside = f.MapBox->rect().center();
    auto vessel = [&](int slot, int mmsi, bool marked) -> Arpa_typ& {
        Arpa_typ& t = PutVessel(slot, mmsi);
        t.activated = marked ? 1 : 0;
        t.age = 120;  // lost at the next second
        t.distance = 1.0f;
        t.pixel = {inside.x(), inside.y()};
        return t;
    };
    auto lostAlarmOpen = [](int key) {
        for (const TAlarm& a : TheAlarmManager->List())
            if (a.key == key && !a.acknowledged) return true;
        return false;
    };

    DisplayStateRecord.trackDialogSwitches[1] = 0;
    vessel(30, 244000030, true);
    f.AgeTargets();
    EXPECT_EQ(TargetTable[30].status, 'L');
    EXPECT_FALSE(ArpaDlg->isVisible()) << "option off";

    DisplayStateRecord.trackDialogSwitches[1] = 1;
    vessel(31, 244000031, false);
    f.AgeTargets();
    EXPECT_FALSE(ArpaDlg->isVisible()) << "an unmarked target is not kept when lost";

    vessel(32, 244000032, true);
    TheAlarmManager->RaiseAlarm(3032, alarmcode::kTargetLost, "lost");
    f.AgeTargets();
    ASSERT_TRUE(ArpaDlg->isVisible());
    EXPECT_EQ(ArpaDlg->ShownSlot(), 32);
    EXPECT_EQ(SelectedTargetSlot, 32);
    EXPECT_EQ(+TargetTable[32].key, 244000032) << "kept while its data is shown";
    EXPECT_TRUE(lostAlarmOpen(3032)) << "the alarm is the navigator's to acknowledge";

    // Another target lost while the window is in use leaves it on the first.
    vessel(33, 244000033, true);
    f.AgeTargets();
    EXPECT_EQ(ArpaDlg->ShownSlot(), 32);

    // Removed (beyond the lost range): the window showing it closes.
    TargetTable[32].status = 'X';
    TargetTable[32].distance = 9.0f;
    f.AgeTargets();
    EXPECT_EQ(+TargetTable[32].key, -1);
    EXPECT_FALSE(ArpaDlg->isVisible());
}

}  // namespace

// In Norwegian the target window showing the simulated target is titled in Norwegian, as
// the simulated target's own window is.
TEST_F(TargetWindowsWiringTest, ASimulatedTargetsWindowsAreTitledInTheLanguageInUse) {
    const std::string norwegian =
        platform::IniFile(std::filesystem::path(ZAVIVU_SOURCE_ASSETS) / "norsk.lng").ReadString("SimDlg", "1", "");
    ASSERT_FALSE(norwegian.empty());
    ASSERT_NE(norwegian, "Simulated target");
    UseShippedLanguages(1);
    ASSERT_NO_FATAL_FAILURE(StartWithTheShipAtTheCentre());
    TForm1& f = *form;
    ASSERT_EQ(f.cmbLanguage->currentText(), QStringLiteral("norsk"));

    ASSERT_TRUE(testsupport::ClickVisible(f.ToolButton(QStringLiteral("TrackBtn"))));
    ASSERT_TRUE(WaitFor([] { return TrackDlg->isVisible(); }));
    ASSERT_TRUE(testsupport::ClickVisible(TrackDlg->btnSimTarget));
    ASSERT_TRUE(WaitFor([] { return SimDlg->isVisible(); }));
    auto* sim = static_cast<TSimDlg*>(SimDlg);
    EXPECT_EQ(sim->windowTitle().toStdString(), norwegian);
    sim->edSpeed->setFocus();
    sim->edSpeed->selectAll();
    QTest::keyClicks(sim->edSpeed, QStringLiteral("10"));
    ASSERT_TRUE(testsupport::ClickVisible(sim->OKBtn));
    const int slot = FindTargetSlot(kTargetSimulatedKind, SimulatedTargetKey(0));
    ASSERT_GE(slot, 0);

    // Picked on the chart where it is drawn, as the officer picks it.
    const Arpa_typ& t = TargetTable[slot];
    const QPoint centre = f.MapBox->rect().center();
    ASSERT_TRUE(WaitFor([&] {
        f.iTimers1Timer1();
        f.iTimers1Timer3();
        return std::abs(t.pixel.x - centre.x()) <= 3 && std::abs(t.pixel.y - centre.y()) <= 3;
    }));
    ASSERT_TRUE(testsupport::ClickVisibleAt(f.MapBox, QPoint(t.pixel.x, t.pixel.y)));
    ASSERT_TRUE(WaitFor([&] {
        f.iTimers1Timer1();
        return ArpaDlg->isVisible() && ArpaDlg->ShownSlot() == slot;
    }));
    EXPECT_EQ(ArpaDlg->windowTitle().toStdString(), norwegian);
}
