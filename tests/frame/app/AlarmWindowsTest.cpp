// The alarm windows in the program: over the demo harbour, the ship heading for the wreck
// gets the possible-danger alarm in the alarm list; its row opens the alerts window with
// the wreck, whose row selects the wreck on the main chart. A route checked across the
// wreck is listed by the next 1 s tick and gives the route-danger button its danger
// picture. The volume objects stay inactive on a machine without a sound card.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <thread>

#include <QMouseEvent>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include "AppTestSupport.h"
#include "alarms/AlarmManager.h"
#include "alarms/ObjectClassNames.h"
#include "chartdisplay/ChartToolState.h"
#include "chartview/MapView.h"
#include "frame/app/AppWindows.h"
#include "frame/app/ChartCoreAdapter.h"
#include "frame/app/MainLoop.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/SettingsRecord.h"
#include "platform/chartengine/DemoChart.h"
#include "platform/sound/AlsaMixer.h"
#include "sensors/OwnShipState.h"
#include "tests/alarms/FakeMixer.h"

using namespace std::chrono_literals;

namespace {

constexpr double kWreckLat = -40.530, kWreckLon = -20.040;  // the demo wreck, 8.5 m
constexpr std::int32_t kWreckClass = 159;

void PressCell(QTableWidget* grid, int row, int column) {
    const QPointF at = grid->visualRect(grid->model()->index(row, column)).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &press);
}

class AlarmWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        ResetAppGlobals();
        ResetDisplayGlobals();
        static const R_typ empty{};
        PrimaryRoute = empty;
        SecondaryRoute = empty;
        CurrentRoute = &PrimaryRoute;
        std::string error;
        if (!chartengine::EnsureDemoChart(&error)) GTEST_SKIP() << "no demo chart: " << error;
        SetChartCoreFactory([] { return std::make_unique<ChartCoreAdapter>(); });
    }
    void TearDown() override {
        form.reset();
        SetChartCoreFactory({});
        static const R_typ empty{};
        PrimaryRoute = empty;
        SecondaryRoute = empty;
        ResetAppGlobals();
        TForm1::VolumeMixerFactory = platform::CreateAlsaMixer;
    }

    TForm1& StartForm() {
        SettingsRecord = SettingsRecordData{};
        SettingsRecord.mmsi = 0;
        SettingsRecord.chartset[0] = 1;
        SettingsRecord.user_safe = 8;  // a 10 m safety contour: the wreck is a danger
        SettingsRecord.alarm_ag = 1;
        SettingsRecord.alarm_posdanger = 1;
        SettingsRecord.safe_fwd = 9;     // 600 s ahead
        SettingsRecord.safe_sector = 3;  // +-10 degrees
        SettingsRecord.boat_height = 10;
        SettingsRecord.boat_length = 30;
        SettingsRecord.boat_width = 8;
        EXPECT_TRUE(WriteSettingsRecord(folder.Path() / "dta4.res"));
        TForm1& f = OpenMainWindow(form);
        f.iTimers1Timer3();
        EXPECT_TRUE(WaitFor([] { return ChartReady.load() || FatalErrorShown; }));
        f.iTimers1Timer3();
        f.iTimers1Timer3();
        EXPECT_TRUE(StartupComplete && !FatalErrorShown);
        // The test alone runs the ticks.
        for (int n = 1; n <= 5; ++n)
            if (QTimer* t = f.MessageTimer(n)) t->stop();
        for (int n = 1; n <= 2; ++n)
            if (QTimer* t = f.ThreadTimer(n)) t->stop();
        f.AutoPressPending = false;
        return f;
    }

    TempProgramFolder folder;
    TraceCapture traces;
    FakeMixerState mixer;  // outlives the window, whose volume manager uses it
    std::unique_ptr<TForm1> form;

    // The alerts window's row of the wreck; -1 when it lists none.
    static int WreckRow() {
        for (int r = 1; r < AlarmDlg->RowCount(); ++r) {
            const TDangerObject* o = AlarmDlg->ObjectOfRow(r);
            if (o != nullptr && o->classCode == kWreckClass) return r;
        }
        return -1;
    }

    // The ship sailed at the wreck until 538 is listed, then its row picked in the alarm
    // list, which opens the alerts window.
    void OpenAlertsOnTheWreck(TForm1& f, geodesy::LatLon& ship) {
        ASSERT_TRUE(SailUntil(f, ship, 90.0, [] {
            return TheAlarmManager->HasUnacknowledged(alarmcode::kPossibleDanger);
        })) << "no possible-danger alarm within the bound";
        ASSERT_NE(AlarmList, nullptr);
        AlarmList->show();
        int alarmRow = -1;
        for (int r = 1; r < AlarmList->RowCount(); ++r)
            if (AlarmList->AlarmOfRow(r)->code == alarmcode::kPossibleDanger) alarmRow = r - 1;
        ASSERT_GE(alarmRow, 0) << "538 is listed";
        PressCell(AlarmList->Grid, alarmRow, 1);
        ASSERT_TRUE(AlarmDlg->isVisible());
        EXPECT_EQ(AlarmDlg->AlertsWindowMode, TAlarmDlg::kLookAheadMode);
    }
};

TEST_F(AlarmWindowsTest, WreckAheadIsListedAndOpensTheAlertsWindow) {
    TForm1& f = StartForm();
    ASSERT_FALSE(HasFatalFailure());
    geodesy::LatLon ship{kWreckLat, -20.060};
    ASSERT_NO_FATAL_FAILURE(OpenAlertsOnTheWreck(f, ship));
    const int wreckRow = WreckRow();
    ASSERT_GE(wreckRow, 1) << "the alerts window lists the wreck";
    const TDangerObject wreck = *AlarmDlg->ObjectOfRow(wreckRow);
    EXPECT_EQ(AlarmDlg->Cell(0, wreckRow).toStdString(), GetObjectClassName(kWreckClass));
    EXPECT_FALSE(wreck.depthText.empty());
    EXPECT_EQ(AlarmDlg->Cell(1, wreckRow).toStdString(), wreck.depthText);
    EXPECT_FALSE(wreck.databaseName.empty());
    EXPECT_EQ(AlarmDlg->Cell(2, wreckRow).toStdString(), wreck.databaseName);

    AlarmDlg->SelectRow(wreckRow);
    auto* core = dynamic_cast<ChartCoreAdapter*>(f.Chart());
    ASSERT_NE(core, nullptr);
    chartengine::Guid key{};
    std::memcpy(key.data(), wreck.key.data(), key.size());
    EXPECT_EQ(core->View(ChartViewId::Main)->ActiveDataset(), key) << "the wreck is selected on the main chart";

    // The object behind the row is found again in the views by name and key.
    TMapObjectInfo info;
    EXPECT_TRUE(core->View(ChartViewId::Main)->GetDangerObjectInfo(wreck.databaseName, key, &info));
    EXPECT_EQ(info.key, key);
    EXPECT_FALSE(core->View(ChartViewId::Main)->GetDangerObjectInfo("No such chart", key, &info));
    chartengine::Guid other = key;
    other[15] ^= 0xFF;
    EXPECT_FALSE(core->View(ChartViewId::Main)->GetDangerObjectInfo(wreck.databaseName, other, &info));

    AlarmDlg->hide();
    EXPECT_EQ(core->View(ChartViewId::Main)->ActiveDataset(), chartengine::Guid{}) << "hiding clears the selection";
    AlarmList->hide();
}

// The alerts window left open while the ship turns away from the wreck: when the
// look-ahead no longer finds it, the window no longer lists it.
TEST_F(AlarmWindowsTest, AnOpenAlertsWindowFollowsTheLookAhead) {
    TForm1& f = StartForm();
    ASSERT_FALSE(HasFatalFailure());
    geodesy::LatLon ship{kWreckLat, -20.060};
    ASSERT_NO_FATAL_FAILURE(OpenAlertsOnTheWreck(f, ship));
    ASSERT_GE(WreckRow(), 1) << "the alerts window lists the wreck";

    const auto wreckFound = [&f] {
        return std::any_of(f.LookAheadDangers.begin(), f.LookAheadDangers.end(),
                           [](const TDangerObject& o) { return o.classCode == kWreckClass; });
    };
    ASSERT_TRUE(SailUntil(f, ship, 270.0, [&] { return !wreckFound(); })) << "the look-ahead still finds the wreck";
    ASSERT_TRUE(AlarmDlg->isVisible());
    EXPECT_EQ(WreckRow(), -1) << "the open window still lists the wreck the look-ahead no longer finds";
    AlarmDlg->hide();
    AlarmList->hide();
}

TEST_F(AlarmWindowsTest, RouteCheckedAcrossTheWreckIsListedByTheNextTick) {
    TForm1& f = StartForm();
    ASSERT_FALSE(HasFatalFailure());
    // Six waypoints along the wreck's parallel; the leg from index 2 to 3 runs over it.
    R_typ& route = PrimaryRoute;
    route.id = TemporaryRouteId;
    route.mode = kRouteReady;
    route.count = 6;
    route.defaultLane = 20;
    route.defaultTurnRadius = 30;
    route.defaultSpeed = 100;
    const double lons[6] = {-20.080, -20.065, -20.050, -20.030, -20.015, -20.000};
    for (int i = 0; i < 6; ++i) {
        const geodesy::UnitPoint u = geodesy::ToUnits({kWreckLat, lons[i]});
        route.wp[i].lon = u.lon;
        route.wp[i].lat = u.lat;
    }
    for (int i = 0; i < 6; ++i) {
        if (i < 5) {
            const geodesy::Inverse leg = geodesy::RhumbInverse({kWreckLat, lons[i]}, {kWreckLat, lons[i + 1]});
            route.wp[i].legCourse = static_cast<float>(leg.courseDeg);
            route.wp[i].legDistance = static_cast<float>(leg.distanceNm);
        }
    }
    f.CheckRoute();
    ASSERT_TRUE(WaitFor([] { return RouteCheckResultsPending; })) << "no route-check report";
    f.iTimers1Timer3();
    EXPECT_EQ(AlarmDlg->AlertsWindowMode, TAlarmDlg::kPrimaryRouteMode);
    ASSERT_GT(AlarmDlg->Route1ResultRows, 0);
    bool wreckListed = false;
    for (int r = 1; r < AlarmDlg->RowCount(); ++r) {
        const TDangerObject* o = AlarmDlg->ObjectOfRow(r);
        if (o != nullptr && o->classCode == kWreckClass) {
            wreckListed = true;
            EXPECT_EQ(AlarmDlg->Cell(0, r).toStdString(), "4 =  " + GetObjectClassName(kWreckClass));
            EXPECT_TRUE(PrimaryRoute.wp[2].checkBits & 0x01) << "the leg from waypoint 2 is marked";
        }
    }
    EXPECT_TRUE(wreckListed);
    EXPECT_EQ(f.RouteDangerImage, 4);
    auto* button = f.findChild<QToolButton*>(QStringLiteral("btnRtDng"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->property("image").toInt(), 4);

    // Without a route the results are forgotten and the button asks for a check again.
    route.id = 0;
    route.count = 0;
    f.iTimers1Timer3();
    EXPECT_EQ(AlarmDlg->Route1ResultRows, 0);
    EXPECT_EQ(button->property("image").toInt(), 15);
}

TEST_F(AlarmWindowsTest, VolumeObjectsAndTheAlarmVolumeSlider) {
    TForm1::VolumeMixerFactory = FakeMixerFactory(mixer);
    TForm1& f = StartForm();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(f.Volume, nullptr);
    EXPECT_TRUE(f.Volume->IsControlAdopted());
    // Start-up put the wave line in the middle; the slider sets the master line.
    ASSERT_FALSE(mixer.written.empty());
    EXPECT_EQ(mixer.written.front(), 32767);
    SettingsRecord.AlarmSoundOutput = 0;
    f.tbAlarmVolume->setValue(f.tbAlarmVolume->minimum() == 20000 ? 20001 : 20000);
    EXPECT_EQ(mixer.written.back(), f.tbAlarmVolume->value());
}

TEST_F(AlarmWindowsTest, WithoutSoundCardTheWorkstationStartsAndTheVolumeIsInactive) {
    platform::AlsaMixer probe;
    if (probe.DevicePresent()) GTEST_SKIP() << "this machine has a sound card";
    TForm1& f = StartForm();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(f.Volume, nullptr);
    EXPECT_FALSE(f.Volume->IsOpened());
    EXPECT_EQ(f.Volume->GetVolume(), -1);
    f.tbAlarmVolume->setValue(f.tbAlarmVolume->maximum());  // does nothing, breaks nothing
}

}  // namespace
