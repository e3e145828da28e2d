// The workstation as the navigator runs it: the real chart core on a program folder
// holding the bundled Chesapeake Bay chart, the own ship fed over UDP, the timers
// driven tick by tick. What is checked is what the navigator sees or relies on: the
// chart follows the ship at its chart's scale, the settings reach the alarms and the
// charts, the ship goes on by dead reckoning when the fixes stop, an alarm is heard, the
// ship's position is kept over a restart and the charts are drawn for today.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QUdpSocket>

#include "AppTestSupport.h"
#include "RunningWorkstation.h"
#include "ToolPagesAndDaylight.h"
#include "alarms/AlarmManager.h"
#include "alarms/TAlarmList.h"
#include "chartdisplay/OverlayColors.h"
#include "chartview/MapView.h"
#include "frame/app/AppWindows.h"
#include "frame/app/ChartCoreAdapter.h"
#include "frame/app/ChartLayers.h"
#include "frame/app/ColourSchemes.h"
#include "frame/app/MainLoop.h"
#include "frame/core/AlarmState.h"
#include "frame/core/SettingsRecord.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/sound/FakeSoundDevice.h"
#include "sensors/OwnShipPosition.h"
#include "sensors/OwnShipState.h"
#include "sensors/SensorConfig.h"
#include "sensors/TSetupPort.h"
#include "tests/support/BundledChartFolder.h"
#include "tests/support/KeyboardChoice.h"
#include "tests/support/VisibleClick.h"

using namespace std::chrono_literals;

namespace {

using namespace runningworkstation;

class RunningWorkstationTest : public RunningWorkstationFixture {
protected:
    // Exit, and the program ends and starts again on the records it saved.
    void ExitAndStartAgain() {
        form->ExitExecute(nullptr);
        ASSERT_GE(traces.IndexOf("<TForm1::ExitExecute> Settings saved"), 0);
        form.reset();
        chartengine::ChartStore::PurgeCache();
        ResetAppGlobals();
        ResetDisplayGlobals();
        ResetOwnShipState();
        SensorSettings = SensorSettingsValues{};
        SettingsRecord = SettingsRecordData{};
        ASSERT_TRUE(OpenAndStartMainWindow(form));
    }
    // The texts of the alarm list's rows, the list opened with its button where it is seen.
    std::vector<std::string> AlarmListRows() {
        std::vector<std::string> rows;
        if (!AlarmList->isVisible()) {
            EXPECT_TRUE(testsupport::ClickVisible(form->btnAlert));
            EXPECT_TRUE(WaitFor([] { return AlarmList->isVisible(); }));
        }
        for (int r = 1; r < AlarmList->RowCount(); ++r)
            if (AlarmList->AlarmOfRow(r) != nullptr)
                rows.push_back(AlarmList->Grid->item(r - 1, 1)->text().toStdString());
        return rows;
    }
    // Started with a second GPS receiver on network input 2, whose GGA fixes are the second
    // position; `port` is the free local port it listens on.
    TForm1& StartWithASecondReceiver(quint16& port) {
        QUdpSocket probe;
        EXPECT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
        port = probe.localPort();
        probe.close();
        return Start([port](SettingsRecordData& s) {
            s.port_active[13] = 1;  // network input 2
            std::snprintf(s.tcp_adr[1], sizeof s.tcp_adr[1], "0.0.0.0");
            s.tcp_port[1] = port;
            s.sensor_port[1] = 14;
            s.sensor_id[1] = 1;  // position 2: GGA
        });
    }
};

TEST_F(RunningWorkstationTest, TheChartFollowsTheShipAtItsChartsScale) {
    TForm1& f = Start();
    EXPECT_FALSE(boxes.Saw("D5ODER.DLL missing")) << "no modal box on a new installation";
    ASSERT_EQ(f.cklDataSet->count(), 1);
    EXPECT_EQ(f.cklDataSet->item(0)->text(), QStringLiteral("US4MD81M"));
    EXPECT_EQ(f.Scale.scaleStep, kInitialScaleStep);

    ASSERT_TRUE(FirstFix(kStartLat, kStartLon));
    // The first position of a new installation zooms to the chart's scale level there,
    // and start-up has pressed Auto.
    ASSERT_TRUE(NextPicture());
    EXPECT_TRUE(AutoBtn()->isChecked());
    EXPECT_LT(f.Scale.scaleStep, 13) << "zoomed from 1:10 000 000 to the approach chart";
    EXPECT_NE(f.ZoomPanel->text(), QString());
    std::int32_t lon0 = 0, lat0 = 0;
    ASSERT_TRUE(f.Chart()->ViewCentre(ChartViewId::Main, lon0, lat0));
    EXPECT_LT(DistanceNm(geodesy::UnitsToDegrees(lat0), geodesy::UnitsToDegrees(lon0), kStartLat, kStartLon), 0.5);

    // The ship sails east across the view: the chart keeps it in view.
    const double width =
        DistanceNm(kStartLat, geodesy::UnitsToDegrees(f.Frame().ownShip.position1.lon), kStartLat, kStartLon) + 6.0;
    geodesy::LatLon ship{kStartLat, kStartLon};
    for (int i = 0; i < 8; ++i) {
        ship = geodesy::RhumbDirect(ship, 90.0, width / 8.0);
        ASSERT_TRUE(Fix(ship.lat, ship.lon));
        ASSERT_TRUE(CurrentPicture());
    }
    std::int32_t lon1 = 0, lat1 = 0;
    ASSERT_TRUE(f.Chart()->ViewCentre(ChartViewId::Main, lon1, lat1));
    EXPECT_GT(geodesy::UnitsToDegrees(lon1), geodesy::UnitsToDegrees(lon0) + 0.05) << "the centre moved east";
    EXPECT_TRUE(f.Frame().clientRect.contains(OwnShipPixel.x, OwnShipPixel.y)) << "the ship is in view";
}

TEST_F(RunningWorkstationTest, ChangedSettingsReachTheAlarmManagerAndTheCharts) {
    TForm1& f = Start([](SettingsRecordData& s) {
        s.alarm_posdanger = 0;
        s.user_safe = 8;  // 10 m
    });
    ASSERT_NE(TheAlarmManager, nullptr);
    EXPECT_FALSE(TheAlarmManager->PossibleDangerAudible());
    EXPECT_TRUE(TheAlarmManager->AntigroundingEnabled());
    MapViewValue contour;
    ASSERT_EQ(Core().View(ChartViewId::Main)->GetProperty(1, &contour), S_OK);
    EXPECT_FLOAT_EQ(std::get<float>(contour), 10.0f);

    // The navigator's changes (the tool pages write the record) are applied by the
    // hourly refresh: a deeper safety contour, raised to the ship's draught, and the
    // possible-danger alarms made audible.
    SettingsRecord.alarm_posdanger = 1;
    SettingsRecord.user_safe = 8;
    SettingsRecord.draught = 13;
    ViewIdleSeconds = -1;
    HourTicks = 360;
    f.iTimers1Timer4();
    EXPECT_TRUE(TheAlarmManager->PossibleDangerAudible());
    EXPECT_EQ(std::int16_t{SettingsRecord.safety}, 13);
    for (ChartViewId id : {ChartViewId::Main, ChartViewId::Mini}) {
        ASSERT_EQ(Core().View(id)->GetProperty(1, &contour), S_OK);
        EXPECT_FLOAT_EQ(std::get<float>(contour), 16.0f) << "13 m draught: the 16 m contour";
    }

    // Night: the charts and the overlay colours change palette with the next picture.
    const auto dayTable = Core().View(ChartViewId::Main)->ColourTable();
    const TColor dayOverlay = OverlayColors[38];
    f.Daylight->setCurrentIndex(2);
    EXPECT_EQ(+DayMode, 2);
    ASSERT_TRUE(NextPicture());
    EXPECT_NE(Core().View(ChartViewId::Main)->ColourTable(), dayTable);
    EXPECT_NE(OverlayColors[38], dayOverlay) << "the chart black of the overlays follows the night palette";
    EXPECT_FALSE(f.PaletteRefreshPending);
}

TEST_F(RunningWorkstationTest, WithoutFixesTheShipGoesOnByDeadReckoningUntilAFixReturns) {
    TForm1& f = Start();
    ASSERT_TRUE(FirstFix(kStartLat, kStartLon));
    ASSERT_TRUE(Fix(kStartLat, kStartLon, 90.0, 8.0));
    const double lat0 = OwnShipState.position1Lat, lon0 = OwnShipState.position1Lon;

    // The feed stops. Thirty seconds of supervision and display ticks.
    for (int second = 0; second < 30; ++second) {
        f.iTimers1Timer3();
        f.iTimers1Timer1();
    }
    const double run = DistanceNm(lat0, lon0, OwnShipState.position1Lat, OwnShipState.position1Lon);
    EXPECT_GT(run, 8.0 * 25 / 3600.0) << "about 30 s at 8 kn";
    EXPECT_LT(run, 8.0 * 31 / 3600.0);
    EXPECT_GT(OwnShipState.position1Lon, lon0) << "on course 090";
    EXPECT_EQ(OwnShipState.positionSource, kPositionSourceDeadReckoning);
    EXPECT_EQ(ReadOwnShipSnapshot().state.positionSource, kPositionSourceDeadReckoning) << "the outputs see DR";
    EXPECT_EQ(f.txGPS->text(), QStringLiteral("D.R."));
    EXPECT_TRUE(f.pnDR->isVisible() || !f.isVisible());
    ASSERT_NE(TheAlarmManager, nullptr);
    auto listed = [](AlarmCode code) {
        for (const TAlarm& a : TheAlarmManager->List()) {
            if (a.code == code && a.active) return true;
        }
        return false;
    };
    EXPECT_TRUE(listed(263)) << "position lost stays listed while the ship moves by DR";
    // The chart's own ship moved with it.
    EXPECT_GT(f.DrawnPosition().lon, lon0);

    // The fix returns: the sensors' position stands again.
    const geodesy::LatLon back = geodesy::RhumbDirect({kStartLat, kStartLon}, 90.0, 0.1);
    ASSERT_TRUE(FirstFix(back.lat, back.lon));
    EXPECT_NEAR(OwnShipState.position1Lat, back.lat, 1e-5);
    EXPECT_NEAR(OwnShipState.position1Lon, back.lon, 1e-5);
    EXPECT_EQ(OwnShipState.positionSource, 1);
    EXPECT_FALSE(listed(263));
    EXPECT_FALSE(f.pnDR->isVisible());
    // A fix is never carried on by dead reckoning: more display ticks leave it alone.
    for (int i = 0; i < 5; ++i) f.iTimers1Timer1();
    EXPECT_NEAR(OwnShipState.position1Lon, back.lon, 1e-5);
}

TEST_F(RunningWorkstationTest, AnAudibleAlarmPlaysAlarmWavAndAMissingFileStillShowsIt) {
    TForm1& f = Start();
    ASSERT_TRUE(std::filesystem::exists(folder.Path() / "alarm.wav")) << "seeded from the assets";
    ASSERT_NE(TheAlarmManager, nullptr);
    TheAlarmManager->RaiseAlarm(1263, 263, "", true);
    ASSERT_EQ(BannerState, 3);
    // On an S-52 chart the banner is readable: not black, its text another colour.
    const QColor banner = f.Notice->palette().color(QPalette::Window);
    EXPECT_NE(banner, QColor(Qt::black));
    EXPECT_NE(banner, f.Notice->palette().color(QPalette::WindowText));
    // The banner's blink asks for the sound; the display tick plays it.
    for (int i = 0; i < 4 && sound.Sessions().empty(); ++i) {
        f.iThreadTimers1Timer2();
        f.iTimers1Timer1();
        sound.WaitUntil([](const std::vector<platform::FakeSoundSession>& s) { return !s.empty(); }, 2000ms);
    }
    ASSERT_FALSE(sound.Sessions().empty()) << "alarm.wav reached the sound device";
    EXPECT_EQ(sound.Sessions().front().format.sampleRate, 22050);
    EXPECT_TRUE(sound.WaitUntil(
        [](const std::vector<platform::FakeSoundSession>& s) { return !s.empty() && s.front().FramesWritten() > 0; },
        5000ms));

    // Without the file the alarm is still shown and listed; nothing breaks.
    std::filesystem::remove(folder.Path() / "alarm.wav");
    const int requested = f.AlarmSoundsRequested;
    // One blink cycle (12 ticks) asks for the sound once.
    for (int i = 0; i < 12; ++i) {
        f.iThreadTimers1Timer2();
        f.iTimers1Timer1();
    }
    EXPECT_GT(f.AlarmSoundsRequested, requested);
    EXPECT_EQ(BannerState, 3);
    EXPECT_EQ(f.txAlarms->text(), QStringLiteral("1"));
    EXPECT_TRUE(f.txAlarms->font().bold()) << "thin digits on the red read as orange";
}

TEST_F(RunningWorkstationTest, TheSavedPositionIsTheShipsNotTheChartCentre) {
    TForm1& f = Start();
    ASSERT_TRUE(FirstFix(kStartLat, kStartLon));
    // The navigator looks elsewhere: the chart centre is not the ship.
    AutoBtn()->setChecked(false);
    f.AutoExecute();
    const geodesy::LatLon elsewhere = geodesy::RhumbDirect({kStartLat, kStartLon}, 0.0, 3.0);
    f.Chart()->CentreOn(ChartViewId::Main, geodesy::LonToUnits(elsewhere.lon), geodesy::LatToUnits(elsewhere.lat));
    f.ExitExecute(nullptr);

    SettingsRecordData stored{};
    std::ifstream(folder.Path() / "dta4.res", std::ios::binary).read(reinterpret_cast<char*>(&stored), sizeof stored);
    const PastTrackPoint& slot = stored.PastTrackRing[static_cast<std::size_t>(stored.PastTrackIndex)];
    EXPECT_LT(DistanceNm(geodesy::UnitsToDegrees(slot.lat), geodesy::UnitsToDegrees(slot.lon), kStartLat, kStartLon),
              0.01);
}

TEST_F(RunningWorkstationTest, TheChartsAreDrawnForTodaySoABuoyOutOfSeasonIsNotShown) {
    TForm1& f = Start();
    // Start-up gave both views today's date.
    const QDateTime now = QDateTime::currentDateTime();
    const double today = QDate(1899, 12, 30).daysTo(now.date()) + now.time().msecsSinceStartOfDay() / 86400000.0;
    MapView* view = Core().View(ChartViewId::Main);
    EXPECT_NEAR(view->DisplayDate().first, today, 0.1);
    EXPECT_NEAR(Core().View(ChartViewId::Mini)->DisplayDate().first, today, 0.1);
    // The chart page's display settings (time-limited objects not all shown) gave both
    // views a date window of the present moment.
    for (ChartViewId id : {ChartViewId::Main, ChartViewId::Mini}) {
        MapViewValue windowStart, windowEnd;
        ASSERT_EQ(Core().View(id)->GetProperty(51, &windowStart), S_OK);
        ASSERT_EQ(Core().View(id)->GetProperty(52, &windowEnd), S_OK);
        EXPECT_NEAR(std::get<double>(windowStart), today, 0.1);
        EXPECT_NEAR(std::get<double>(windowEnd), today, 0.1);
    }

    // Marshy Creek Buoy 1 is laid from 1 April to 1 December.
    const geodesy::UnitPoint buoy = geodesy::ToUnits({38.9603872, -76.2374556});
    IChartViewForDisplay* display = f.Chart()->DisplayView(ChartViewId::Main);
    display->BeginUpdate();
    f.Chart()->CentreOn(ChartViewId::Main, buoy.lon, buoy.lat);
    display->SetScale(20000, 0);
    display->EndUpdate(false);
    ASSERT_TRUE(NextPicture());
    auto objectsAtBuoy = [&](int year, int month, int day) {
        const QDateTime date(QDate(year, month, day), QTime(12, 0));
        f.Chart()->SetDisplayDate(ChartViewId::Main, date, date.toUTC());
        // On that day the chart page's date window is that moment.
        TMapViewDisplaySettings settings = f.Chart()->DefaultDisplaySettings();
        const double moment = QDate(1899, 12, 30).daysTo(date.date()) + 0.5;
        SetDisplayProperty(settings, 51, moment);
        SetDisplayProperty(settings, 52, moment);
        f.Chart()->SetDisplaySettings(ChartViewId::Main, settings);
        NextPicture();
        std::vector<goGUID> picked;
        view->SearchObjects(buoy, 6, &picked, nullptr);
        return picked.size();
    };
    const std::size_t summer = objectsAtBuoy(2026, 7, 1);
    const std::size_t winter = objectsAtBuoy(2026, 12, 15);
    EXPECT_GT(summer, 0u);
    EXPECT_LT(winter, summer) << "the buoy is not shown outside its season";
    EXPECT_EQ(objectsAtBuoy(2027, 4, 2), summer);
}

TEST_F(RunningWorkstationTest, TheWindowShowsWithItsFirstPictureAtTheFirstFix) {
    TForm1& f = Open();
    f.iTimers1Timer3();
    ASSERT_TRUE(WaitFor([] { return ChartReady.load() || FatalErrorShown; }));
    f.iTimers1Timer3();  // settings applied, the inputs open
    ASSERT_TRUE(StartupComplete);
    StopLoopTimers(f);
    // The feed's first fix comes while the program starts.
    ASSERT_TRUE(FirstFix(kStartLat, kStartLon));
    f.iTimers1Timer3();  // laid out at the screen's size
    EXPECT_FALSE(MainWindowOnScreen(f)) << "no window before its first picture";
    ASSERT_TRUE(WaitUntilShown());

    // The first picture seen is centred on the ship, within a tenth of its width.
    std::int32_t lon = 0, lat = 0;
    ASSERT_TRUE(f.Chart()->ViewCentre(ChartViewId::Main, lon, lat));
    ASSERT_GT(PixelsPerMile, 0.0f);
    const double widthNm = f.MapBox->width() / PixelsPerMile;
    EXPECT_LT(DistanceNm(geodesy::UnitsToDegrees(lat), geodesy::UnitsToDegrees(lon), kStartLat, kStartLon),
              0.1 * widthNm);
    EXPECT_LT(traces.IndexOf("Boundary Drawing FAILED"), 0);
    // No pointer has been on the chart: nothing to measure to.
    EXPECT_EQ(f.txCursEBL->text(), QStringLiteral("---"));
    EXPECT_EQ(f.txCursVRM->text(), QStringLiteral("---"));
    // The pointer comes over the chart: bearing and range to it.
    QTest::mouseMove(f.MapBox, QPoint(f.MapBox->width() / 4, f.MapBox->height() / 3));
    EXPECT_TRUE(WaitFor([&] { return f.txCursEBL->text() != QStringLiteral("---"); }, 10000));
    EXPECT_NE(f.txCursVRM->text(), QStringLiteral("---"));
}

// The log holds each line of the chart manager and the chart views once.
TEST_F(RunningWorkstationTest, TheChartManagerAndViewsWriteEachLogLineOnce) {
    Start();
    ASSERT_TRUE(FirstFix(kStartLat, kStartLon));
    ASSERT_TRUE(WaitUntilShown());
    const auto lines = traces.Lines();
    const auto count = [&](const std::string& text) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    EXPECT_EQ(count("<MapManager::Init> Starting"), 1);
    EXPECT_EQ(count("<MapManager::Init> Completed successfully"), 1);
    // Each of the attached views starts once: the main chart, the mini map, the server view.
    EXPECT_EQ(count("<MapView::Init> Starting"), 3);
}

TEST_F(RunningWorkstationTest, ThePacedStartRunsItsStagesInOrderAndShowsTheFirstPictureAtTheFirstFix) {
    TForm1& f = Open();
    // No 1 s tick at all: the paced start alone brings the stages and the window.
    f.MessageTimer(3)->stop();
    f.PaceStartUp();
    ASSERT_TRUE(WaitFor([] { return StartupComplete || FatalErrorShown; }));
    ASSERT_FALSE(FatalErrorShown);
    f.MessageTimer(3)->stop();
    EXPECT_FALSE(MainWindowOnScreen(f)) << "a new installation waits for its first fix";
    ASSERT_TRUE(FirstFix(kStartLat, kStartLon));
    ASSERT_TRUE(WaitUntilShown());

    const int stages[] = {traces.IndexOf("<TForm1::StartUp> Starting"),
                          traces.IndexOf("<TForm1::OnMainChartEvent> First chart picture"),
                          traces.IndexOf("Settings applied, timers started"),
                          traces.IndexOf("Start-up complete"),
                          traces.IndexOf("Main window maximised"),
                          traces.IndexOf("Main window shown"),
                          traces.IndexOf("First chart picture shown")};
    for (std::size_t i = 0; i < std::size(stages); ++i) {
        EXPECT_GE(stages[i], 0) << i;
        if (i > 0) EXPECT_GT(stages[i], stages[i - 1]) << i;
    }
    std::int32_t lon = 0, lat = 0;
    ASSERT_TRUE(f.Chart()->ViewCentre(ChartViewId::Main, lon, lat));
    ASSERT_GT(PixelsPerMile, 0.0f);
    EXPECT_LT(DistanceNm(geodesy::UnitsToDegrees(lat), geodesy::UnitsToDegrees(lon), kStartLat, kStartLon),
              0.1 * f.MapBox->width() / PixelsPerMile)
        << "the first picture seen is at the ship";
    EXPECT_LT(traces.IndexOf("No chart picture yet"), 0);
}

TEST_F(RunningWorkstationTest, WithoutPositionsTheFirstPictureIsTheChartNotTheOpenSea) {
    TForm1& f = Start();
    EXPECT_FALSE(MainWindowOnScreen(f)) << "a new installation waits a few seconds for its first fix";
    // No fix comes: the supervision's seconds pass and the window shows the chart.
    for (int second = 0; second < 20 && !MainWindowOnScreen(f); ++second) {
        f.iTimers1Timer3();
        WaitFor(
            [&] {
                f.iTimers1Timer1();
                return MainWindowOnScreen(f);
            },
            2000);
    }
    ASSERT_TRUE(MainWindowOnScreen(f));
    std::int32_t lon = 0, lat = 0;
    ASSERT_TRUE(f.Chart()->ViewCentre(ChartViewId::Main, lon, lat));
    // The bundled cell's area of the Chesapeake Bay, not an ocean far away.
    EXPECT_NEAR(geodesy::UnitsToDegrees(lat), 39.0, 0.5);
    EXPECT_NEAR(geodesy::UnitsToDegrees(lon), -76.4, 0.5);
    EXPECT_LT(traces.IndexOf("Boundary Drawing FAILED"), 0);
    EXPECT_EQ(f.txCursEBL->text(), QStringLiteral("---")) << "no own position and no pointer yet";
}

TEST_F(RunningWorkstationTest, TheTripLogIsKeptOverSavingAndARestart) {
    TForm1& f = Start();
    ASSERT_TRUE(FirstFix(kStartLat, kStartLon));
    ASSERT_TRUE(NextPicture());
    geodesy::LatLon ship{kStartLat, kStartLon};
    for (int i = 0; i < 8; ++i) {
        ship = geodesy::RhumbDirect(ship, 90.0, 0.5);
        ASSERT_TRUE(Fix(ship.lat, ship.lon, 90.0, 8.0));
        f.iTimers1Timer1();
    }
    const float trip = SettingsRecord.TripDistance;
    const std::uint16_t points = SettingsRecord.TripPointCount;
    ASSERT_GT(trip, 1.0f) << "the ship sailed 4 NM";
    ASSERT_GT(points, 0);
    // The exit saves everything (SaveAll) before the program ends.
    ASSERT_NO_FATAL_FAILURE(ExitAndStartAgain());
    EXPECT_FLOAT_EQ(float{SettingsRecord.TripDistance}, trip);
    EXPECT_EQ(std::uint16_t{SettingsRecord.TripPointCount}, points);
}

// What the Ais page's switches leave out of the picture is said in the alarm list from the
// start, as the switches' clicks said it before the exit: hidden sleeping class B vessels
// and the range limit.
TEST_F(RunningWorkstationTest, TheAisFilterIndicationsStandAgainAfterARestart) {
    TForm1& f = Start();
    ASSERT_TRUE(FirstFix(kStartLat, kStartLon));
    ASSERT_TRUE(NextPicture());
    ASSERT_TRUE(WaitUntilShown());
    const auto listed = [this](const std::string& text) {
        const std::vector<std::string> rows = AlarmListRows();
        return std::find(rows.begin(), rows.end(), text) != rows.end();
    };
    const std::string classB = "Sleeping Ais class B vessels are hidden";
    const std::string range = "Ais range is limited";
    auto* classBBox = FindControl<QCheckBox>(&f, "ckAisClassB");
    ASSERT_TRUE(classBBox != nullptr);
    EXPECT_FALSE(listed(classB)) << "a new installation shows every class";

    ASSERT_NO_FATAL_FAILURE(OpenToolPage(f, TForm1::kPageAis));
    // A box is ticked on its square.
    const auto tick = [](QCheckBox* box) {
        return testsupport::ClickVisibleAt(box, QPoint(box->height() / 2, box->height() / 2));
    };
    ASSERT_TRUE(tick(classBBox));
    ASSERT_TRUE(classBBox->isChecked());
    ASSERT_TRUE(testsupport::ChooseByKeys(FindControl<QComboBox>(&f, "cmbAisRange"), QStringLiteral("3 NM")));
    ASSERT_TRUE(CurrentPicture());
    EXPECT_TRUE(listed(classB));
    const bool rangeBefore = listed(range);

    ASSERT_NO_FATAL_FAILURE(ExitAndStartAgain());
    ASSERT_TRUE(FirstFix(kStartLat, kStartLon));
    ASSERT_TRUE(NextPicture());
    ASSERT_TRUE(WaitUntilShown());
    EXPECT_TRUE(FindControl<QCheckBox>(form.get(), "ckAisClassB")->isChecked());
    EXPECT_TRUE(listed(classB)) << "hidden class B vessels after the restart";
    EXPECT_TRUE(rangeBefore);
    EXPECT_TRUE(listed(range)) << "3 NM at the ship's chart scale";
}

}  // namespace

// Two GPS receivers, each on its own network input. With "Position 2" chosen in the sensor
// status window only the second receiver moves the own ship while the first one's fixes
// are kept as the second position; "Position 1" chosen again gives the ship back to the
// first receiver. Either way the ship never jumps between the receivers.
TEST_F(RunningWorkstationTest, OnlyThePrimaryReceiverMovesTheShipWhicheverPositionIsChosen) {
    // Positions go out with thousandths of a minute.
    constexpr double kNmeaResolution = 2e-5;
    quint16 port2 = 0;
    TForm1& f = StartWithASecondReceiver(port2);
    QUdpSocket second;
    // Receiver 2 sends a GGA at (lat, lon); true once the workstation has it as Position 2 or
    // as the own ship.
    auto fromReceiver2 = [&](double lat, double lon, bool moveShip) {
        const std::string gga = Sentence("GPGGA,120000," + NmeaLatLon(lat, lon) + ",1,08,0.9,12.0,M,0.0,M,,");
        QElapsedTimer since;
        since.start();
        second.writeDatagram(QByteArray::fromStdString(gga), QHostAddress::LocalHost, port2);
        return WaitFor(
            [&] {
                f.iTimers1Timer1();
                if (since.elapsed() > 500) {
                    second.writeDatagram(QByteArray::fromStdString(gga), QHostAddress::LocalHost, port2);
                    since.restart();
                }
                const double shownLat = moveShip ? OwnShipState.position1Lat : OwnShipState.position2Lat;
                const double shownLon = moveShip ? OwnShipState.position1Lon : OwnShipState.position2Lon;
                return std::fabs(shownLat - lat) < kNmeaResolution && std::fabs(shownLon - lon) < kNmeaResolution;
            },
            10000);
    };
    // Receiver 1 sends a GGA at (lat, lon); true once it is kept as the second position.
    auto fromReceiver1AsSecond = [&](double lat, double lon) {
        const std::string gga = Sentence("GPGGA,120000," + NmeaLatLon(lat, lon) + ",1,08,0.9,12.0,M,0.0,M,,");
        Send(gga);
        QElapsedTimer since;
        since.start();
        return WaitFor(
            [&] {
                f.iTimers1Timer1();
                if (since.elapsed() > 500) {
                    Send(gga);
                    since.restart();
                }
                return std::fabs(OwnShipState.position2Lat - lat) < kNmeaResolution &&
                       std::fabs(OwnShipState.position2Lon - lon) < kNmeaResolution;
            },
            10000);
    };

    // Both receivers alive, about a mile apart; receiver 1 is the own ship.
    const geodesy::LatLon east = geodesy::RhumbDirect({kStartLat, kStartLon}, 90.0, 1.0);
    ASSERT_TRUE(FirstFix(kStartLat, kStartLon));
    ASSERT_TRUE(fromReceiver2(east.lat, east.lon, false));
    f.iTimers1Timer3();

    // The officer chooses "Position 2" in the sensor status window.
    ASSERT_TRUE(WaitUntilShown());
    ASSERT_TRUE(testsupport::ClickVisible(f.ToolButton(QStringLiteral("ToolBtn"))));
    QTabBar* tabs = f.ToolDlg->tabBar();
    ASSERT_TRUE(testsupport::ClickVisibleAt(tabs, tabs->tabRect(TForm1::kPageSetup).center()));
    ASSERT_TRUE(testsupport::ClickVisible(f.btnNmeaData));
    ASSERT_TRUE(SetupPort->isVisible());
    auto* cbPos = FindControl<QComboBox>(SetupPort, "cbPos");
    ASSERT_TRUE(cbPos->isEnabled());
    ASSERT_EQ(cbPos->currentText(), QStringLiteral("Position 1"));
    // The box opened with a click and the row taken in its list with the arrow keys.
    auto choose = [&](int row) {
        ASSERT_TRUE(testsupport::ClickVisible(cbPos));
        QAbstractItemView* list = cbPos->view();
        ASSERT_TRUE(WaitFor([list] { return list->isVisible(); }));
        while (list->currentIndex().row() < row) QTest::keyClick(list, Qt::Key_Down);
        while (list->currentIndex().row() > row) QTest::keyClick(list, Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Return);
        ASSERT_TRUE(WaitFor([list] { return !list->isVisible(); }));
    };
    ASSERT_NO_FATAL_FAILURE(choose(1));
    ASSERT_EQ(cbPos->currentText(), QStringLiteral("Position 2"));

    // Both receivers go on sending, the ship sailing east: the ship is where receiver 2
    // says, every second, and receiver 1's fixes only update the second position.
    for (int second = 1; second <= 4; ++second) {
        const geodesy::LatLon p1 = geodesy::RhumbDirect({kStartLat, kStartLon}, 90.0, 0.01 * second);
        const geodesy::LatLon p2 = geodesy::RhumbDirect({east.lat, east.lon}, 90.0, 0.01 * second);
        ASSERT_TRUE(fromReceiver2(p2.lat, p2.lon, true)) << second;
        ASSERT_TRUE(fromReceiver1AsSecond(p1.lat, p1.lon)) << second;
        for (int i = 0; i < 3; ++i) f.iTimers1Timer1();
        EXPECT_NEAR(OwnShipState.position1Lat, p2.lat, kNmeaResolution) << second;
        EXPECT_NEAR(OwnShipState.position1Lon, p2.lon, kNmeaResolution) << second;
        EXPECT_LT(DistanceNm(ReadOwnShipSnapshot().state.position1Lat, ReadOwnShipSnapshot().state.position1Lon, p2.lat,
                             p2.lon),
                  0.001)
            << "the outputs see receiver 2 at second " << second;
        f.iTimers1Timer3();
    }

    // "Position 1" chosen again: receiver 1 moves the ship, receiver 2 is the second position.
    ASSERT_TRUE(cbPos->isEnabled());
    ASSERT_NO_FATAL_FAILURE(choose(0));
    ASSERT_EQ(cbPos->currentText(), QStringLiteral("Position 1"));
    for (int second = 5; second <= 7; ++second) {
        const geodesy::LatLon p1 = geodesy::RhumbDirect({kStartLat, kStartLon}, 90.0, 0.01 * second);
        const geodesy::LatLon p2 = geodesy::RhumbDirect({east.lat, east.lon}, 90.0, 0.01 * second);
        ASSERT_TRUE(Fix(p1.lat, p1.lon)) << second;
        ASSERT_TRUE(fromReceiver2(p2.lat, p2.lon, false)) << second;
        for (int i = 0; i < 3; ++i) f.iTimers1Timer1();
        EXPECT_NEAR(OwnShipState.position1Lat, p1.lat, kNmeaResolution) << second;
        EXPECT_NEAR(OwnShipState.position1Lon, p1.lon, kNmeaResolution) << second;
        f.iTimers1Timer3();
    }
}

// "Position 2" chosen as the primary position in the sensor status window is kept over
// Exit and a new start: the window shows it again, and the second receiver moves the ship
// while the first one's fixes are the second position.
TEST_F(RunningWorkstationTest, TheChosenPrimaryReceiverIsKeptOverARestart) {
    // Positions go out with thousandths of a minute.
    constexpr double kNmeaResolution = 2e-5;
    quint16 port2 = 0;
    TForm1* f = &StartWithASecondReceiver(port2);
    QUdpSocket second;
    const auto gga = [](const geodesy::LatLon& p) {
        return Sentence("GPGGA,120000," + NmeaLatLon(p.lat, p.lon) + ",1,08,0.9,12.0,M,0.0,M,,");
    };
    const auto at = [&](double lat, double lon, const geodesy::LatLon& p) {
        return std::fabs(lat - p.lat) < kNmeaResolution && std::fabs(lon - p.lon) < kNmeaResolution;
    };
    // Both receivers send, twice a second, until the ship stands at `ship` and the second
    // position at `other`; then the 1 s supervision runs.
    const auto bothSend = [&](const geodesy::LatLon& p1, const geodesy::LatLon& p2, bool shipOnReceiver2) {
        const geodesy::LatLon& ship = shipOnReceiver2 ? p2 : p1;
        const geodesy::LatLon& other = shipOnReceiver2 ? p1 : p2;
        QElapsedTimer since;
        bool sent = false;
        const bool placed = WaitFor(
            [&] {
                if (!sent || since.elapsed() > 500) {
                    Send(gga(p1));
                    second.writeDatagram(QByteArray::fromStdString(gga(p2)), QHostAddress::LocalHost, port2);
                    since.start();
                    sent = true;
                }
                f->iTimers1Timer1();
                return at(OwnShipState.position1Lat, OwnShipState.position1Lon, ship) &&
                       at(OwnShipState.position2Lat, OwnShipState.position2Lon, other);
            },
            10000);
        f->iTimers1Timer3();
        return placed;
    };
    // The sensor status window opened from the Setup page, as the officer opens it.
    const auto openSensorWindow = [&]() -> QComboBox* {
        if (!WaitUntilShown()) return nullptr;
        if (!f->ToolDlg->isVisible() && !testsupport::ClickVisible(f->ToolButton(QStringLiteral("ToolBtn"))))
            return nullptr;
        QTabBar* tabs = f->ToolDlg->tabBar();
        if (!testsupport::ClickVisibleAt(tabs, tabs->tabRect(TForm1::kPageSetup).center())) return nullptr;
        if (!testsupport::ClickVisible(f->btnNmeaData) || !SetupPort->isVisible()) return nullptr;
        return FindControl<QComboBox>(SetupPort, "cbPos");
    };

    const geodesy::LatLon one{kStartLat, kStartLon};
    const geodesy::LatLon two = geodesy::RhumbDirect(one, 90.0, 1.0);
    ASSERT_TRUE(FirstFix(one.lat, one.lon));
    ASSERT_TRUE(bothSend(one, two, false));
    QComboBox* cbPos = openSensorWindow();
    ASSERT_NE(cbPos, nullptr);
    ASSERT_TRUE(cbPos->isEnabled());
    ASSERT_EQ(cbPos->currentText(), QStringLiteral("Position 1"));
    // The box opened with a click and "Position 2" taken in its list with the arrow key.
    ASSERT_TRUE(testsupport::ClickVisible(cbPos));
    ASSERT_TRUE(WaitFor([cbPos] { return cbPos->view()->isVisible(); }));
    while (cbPos->view()->currentIndex().row() < 1) QTest::keyClick(cbPos->view(), Qt::Key_Down);
    QTest::keyClick(cbPos->view(), Qt::Key_Return);
    ASSERT_EQ(cbPos->currentText(), QStringLiteral("Position 2"));
    ASSERT_TRUE(bothSend(one, two, true)) << "receiver 2 moves the ship";

    // Exit, and the program starts again on what it saved.
    ASSERT_NO_FATAL_FAILURE(ExitAndStartAgain());
    f = form.get();
    for (int n = 1; n <= 5; ++n) f->MessageTimer(n)->stop();
    for (int n = 1; n <= 2; ++n) f->ThreadTimer(n)->stop();

    // Receiver 2 is not heard yet: receiver 1 stands in, and the window says so.
    const geodesy::LatLon one2 = geodesy::RhumbDirect(one, 90.0, 0.05);
    ASSERT_TRUE(FirstFix(one2.lat, one2.lon));
    f->iTimers1Timer3();
    cbPos = openSensorWindow();
    ASSERT_NE(cbPos, nullptr);
    EXPECT_FALSE(cbPos->isEnabled());
    EXPECT_EQ(cbPos->currentText(), QStringLiteral("Position 1"));

    // Receiver 2 comes in, both sail on east: receiver 2 moves the ship again, and the open
    // window shows the choice that does it.
    const geodesy::LatLon one3 = geodesy::RhumbDirect(one, 90.0, 0.1);
    const geodesy::LatLon two3 = geodesy::RhumbDirect(two, 90.0, 0.1);
    ASSERT_TRUE(bothSend(one3, two3, true)) << "after the restart receiver 2 no longer moves the ship";
    EXPECT_TRUE(cbPos->isEnabled());
    EXPECT_EQ(cbPos->currentText(), QStringLiteral("Position 2"));
}
