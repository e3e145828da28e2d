// The real chart core under the main window (demo database in a temporary program
// folder) and the main loop: picture hand-over, sensor alarms, banner, acknowledge,
// target ageing, the transfer-network rules and the screen shot.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <thread>

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QUdpSocket>

#include "AppTestSupport.h"
#include "DemoChartWindowTest.h"
#include "alarms/AlarmManager.h"
#include "alarms/LookAheadWorker.h"
#include "alarms/TAlarmList.h"
#include "chartdata/MapManager.h"
#include "chartdisplay/OverlayColors.h"
#include "chartdisplay/ReadableColours.h"
#include "chartview/MapView.h"
#include "frame/app/AppWindows.h"
#include "frame/app/ChartCoreAdapter.h"
#include "frame/app/MainLoop.h"
#include "frame/core/AlarmState.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/SettingsFile.h"
#include "frame/core/SettingsRecord.h"
#include "platform/chartengine/ColourTokens.h"
#include "sensors/NetworkInput.h"
#include "sensors/OwnShipState.h"
#include "sensors/SensorConfig.h"

using namespace std::chrono_literals;

namespace {

class MainLoopTest : public DemoChartWindowTest {
protected:
    TForm1& MakeForm(const std::function<void(SettingsRecordData&)>& settings = {}) {
        EXPECT_TRUE(WriteStartSettings(folder.Path(), settings));
        return OpenMainWindow(form);
    }

    // The first stage, the first picture of the real view, the second and third stage.
    bool StartUp(TForm1& f) {
        {
            HeldDrawing held;  // see OpenAndStartMainWindow
            f.iTimers1Timer3();
        }
        if (!WaitFor([] { return ChartReady.load() || FatalErrorShown; })) return false;
        f.iTimers1Timer3();
        f.iTimers1Timer3();
        return StartupComplete && !FatalErrorShown;
    }
};

TEST_F(MainLoopTest, StartupWithTheDemoDatabaseReportsThePictureAppliesSettingsAndStartsTimers) {
    TForm1& f = MakeForm();
    ASSERT_TRUE(StartUp(f));
    const int settings = traces.IndexOf("<TForm1::StartUp> Settings read");
    const int inputs = traces.IndexOf("<TForm1::OpenNetworkInputs> Network inputs open");
    const int managers = traces.IndexOf("<TForm1::CreateManagers> Managers and chart views created");
    const int picture = traces.IndexOf("<TForm1::OnMainChartEvent> First chart picture");
    const int applied = traces.IndexOf("<TForm1::ApplyStartSettings> Settings applied, timers started");
    const int complete = traces.IndexOf("<TForm1::iTimers1Timer3> Start-up complete");
    ASSERT_GE(settings, 0);
    // The inputs open as soon as the settings name them, before the charts load.
    EXPECT_LT(settings, inputs);
    EXPECT_LT(inputs, managers);
    EXPECT_LT(managers, picture);
    EXPECT_LT(picture, applied);
    EXPECT_LT(applied, complete);
    for (int n : {1, 2, 3, 4, 5}) EXPECT_TRUE(f.MessageTimer(n)->isActive()) << n;
    EXPECT_NE(g_MapManager, nullptr);
    EXPECT_FALSE(boxes.Saw("Check chartset selection!"));

    // The third stage ends the views' update brackets: the next picture reaches the frame.
    // (The window's maximising resizes the frame, which is blank until the picture of
    // the new size arrives: wait for that one.)
    const QImage* frame = nullptr;
    auto varied = [&] {
        f.iTimers1Timer1();
        frame = &f.Frame().FrameBitmap();
        if (frame->isNull()) return false;
        // Not one flat colour: the demo harbour's depth areas are drawn.
        const QRgb first = frame->pixel(frame->width() / 2, 5);
        for (int y = 0; y < frame->height(); y += 7) {
            for (int x = 0; x < frame->width(); x += 7) {
                if (frame->pixel(x, y) != first) return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(WaitFor(varied));
    EXPECT_GT(f.Frame().scaleDenominator, 0.0f);
}

TEST_F(MainLoopTest, APictureReportedBeforeStartupCompletesIsTakenOnTheFirstTickAfter) {
    TForm1& f = MakeForm();
    // The 1 s start-up tick would run the second stage inside the wait on a slow machine.
    StopMessageTimers(f);
    // The drawing is held until the first stage is over: a first picture drawn while the
    // stage still runs (a busy machine) lets that stage go on to the second at once.
    HeldDrawing held;
    f.iTimers1Timer3();
    ASSERT_FALSE(ChartReady.load());
    held.Release();
    ASSERT_TRUE(WaitFor([] { return ChartReady.load(); }));
    // A second picture arrives while the start-up still waits for its next tick.
    OnMainChartEvent(1, 1, 0, 0, {});
    f.iTimers1Timer1();  // FormsReady, but start-up incomplete: the picture waits
    EXPECT_TRUE(ChartPictureReady);
    EXPECT_EQ(f.Frame().scaleDenominator, 0.0f);
    f.iTimers1Timer3();
    ASSERT_TRUE(StartupComplete);
    f.iTimers1Timer1();
    EXPECT_FALSE(ChartPictureReady);
    EXPECT_GT(f.Frame().scaleDenominator, 0.0f);
}

// The workstation erases the main view's window before each picture; the background
// drawing has filled the picture already, so the frame still takes the view's picture
// itself rather than a copy composed for it. Over the 3D viewer's underlay it does not.
TEST_F(MainLoopTest, TheMainViewHandsItsPictureToTheFrameWithoutACopy) {
    TForm1& f = MakeForm();
    ASSERT_TRUE(StartUp(f));
    auto* adapter = dynamic_cast<ChartCoreAdapter*>(f.Chart());
    ASSERT_NE(adapter, nullptr);
    MapView* view = adapter->View(ChartViewId::Main);
    IChartViewForDisplay* display = adapter->DisplayView(ChartViewId::Main);
    ASSERT_TRUE(view != nullptr && display != nullptr);
    // The start-up applies the chart display settings (with the erase) a moment later.
    ASSERT_TRUE(WaitFor([&] {
        f.iTimers1Timer3();
        return view->GetParameter(viewparam::kEraseWindow) != 0;
    }));
    QImage shared;
    ASSERT_TRUE(WaitFor([&] {
        f.iTimers1Timer1();
        return view->FrontPictureIsCurrent() && !view->IsBackgroundBusy() && display->SharedPicture(shared);
    }));
    EXPECT_EQ(shared.constBits(), view->FrontPicture().constBits());

    QImage underlay(view->FrontPicture().size(), QImage::Format_RGB32);
    underlay.fill(Qt::darkGreen);
    ASSERT_TRUE(view->SetUnderlayBitmap(true, underlay));
    EXPECT_FALSE(display->SharedPicture(shared));
    view->SetUnderlayBitmap(false, QImage());
}

// Once the display tick has taken a picture, the main view's drawing thread copies each
// new picture for the frame: the tick takes that copy over as its chart bitmap (the view's
// own picture stays untouched) instead of copying the picture itself.
TEST_F(MainLoopTest, TheDisplayTickTakesOverTheCopyTheDrawingThreadMadeForIt) {
    TForm1& f = MakeForm();
    ASSERT_TRUE(StartUp(f));
    // The test runs the ticks itself: the program's own tick, due inside a wait, would take
    // the picture's report before the wait has seen it.
    StopLoopTimers(f);
    auto* adapter = dynamic_cast<ChartCoreAdapter*>(f.Chart());
    ASSERT_NE(adapter, nullptr);
    MapView* view = adapter->View(ChartViewId::Main);
    ASSERT_NE(view, nullptr);
    // Ticks until the view is idle with every picture it reported taken over (a take-over
    // may ask for another picture).
    const auto newPictureTakenOver = [&] {
        MainPictureReported = false;
        view->Refresh();
        return WaitFor([] { return MainPictureReported.load(); }) && WaitFor([&] {
                   f.iTimers1Timer1();
                   return !view->IsBackgroundBusy() && !MainPictureReported && !ChartPictureReady;
               });
    };
    ASSERT_TRUE(newPictureTakenOver());
    ASSERT_TRUE(newPictureTakenOver());
    QImage left;
    EXPECT_FALSE(view->TakeHostPicture(left)) << "the tick took the copy over";
    EXPECT_NE(f.Frame().ChartBitmap().constBits(), view->FrontPicture().constBits());

    // A picture the tick has not seen yet still holds its copy.
    MainPictureReported = false;
    view->Refresh();
    ASSERT_TRUE(WaitFor([] { return MainPictureReported.load(); }));
    ASSERT_TRUE(view->TakeHostPicture(left));
    EXPECT_TRUE(left == view->FrontPicture());
}

TEST_F(MainLoopTest, ViewNoticesFromWorkersRunOnTheGuiThreadInOrder) {
    TForm1& f = MakeForm();
    ASSERT_TRUE(StartUp(f));
    StopLoopTimers(f);
    QCoreApplication::processEvents();
    MarinerDangerCheckPending = false;
    DisplaySettingsDelay = 0;
    std::thread worker([] {
        OnMiniChartEvent(4, 2, 1, 0, {});
        OnMainChartEvent(5, 0, 0, 0, {});
        OnMiniChartEvent(4, 0, 0, 0, {});
    });
    worker.join();
    EXPECT_FALSE(MarinerDangerCheckPending) << "nothing runs on the worker";
    EXPECT_FALSE(RouteCheckResultsPending);
    QCoreApplication::processEvents();
    EXPECT_TRUE(RouteCheckResultsPending);
    // In order: 2 dangers, then none. Dangers appeared and vanished: the display settings
    // are applied again.
    EXPECT_EQ(AlarmState.lastDangerCount, 0);
    EXPECT_EQ(DisplaySettingsDelay, 1);
    EXPECT_TRUE(MarinerDangerCheckPending);
}

TEST_F(MainLoopTest, ASensorCounterSetToOneAlarmsOnTheNextTickAndTheBannerShowsIt) {
    TForm1& f = MakeForm();
    ASSERT_TRUE(StartUp(f));
    EXPECT_EQ(f.Notice->text(), QStringLiteral(" Zavivu ECS"));
    EXPECT_EQ(BannerState, 0);

    SensorTimeouts[kCounterHeading1] = 1;   // heading 1, not refreshed
    SensorTimeouts[kCounterHeading2] = -1;  // heading 2 absent: raises nothing
    f.iTimers1Timer3();
    ASSERT_NE(TheAlarmManager, nullptr);
    EXPECT_TRUE(TheAlarmManager->HasUnacknowledged(274));
    EXPECT_FALSE(TheAlarmManager->HasUnacknowledged(275));
    EXPECT_EQ(AlarmState.unacknowledgedCount, 1);
    EXPECT_NE(BannerState, 0);
    EXPECT_NE(f.Notice->text(), QStringLiteral(" Zavivu ECS"));

    // The banner's field blinks: a shade for 5 ticks of 200 ms, the kind's colour for 7;
    // its words read 4.5:1 in both phases.
    const QColor field = f.Notice->palette().color(QPalette::Window);
    std::vector<QColor> fields;
    for (int t = 0; t < 13; ++t) {
        f.iThreadTimers1Timer2();
        const QPalette p = f.Notice->palette();
        fields.push_back(p.color(QPalette::Window));
        EXPECT_GE(ContrastRatio(p.color(QPalette::WindowText), p.color(QPalette::Window), 0.05), 4.5) << t;
    }
    for (int t = 0; t < 5; ++t) EXPECT_NE(fields[static_cast<std::size_t>(t)], field) << t;
    for (int t = 5; t < 12; ++t) EXPECT_EQ(fields[static_cast<std::size_t>(t)], field) << t;
    EXPECT_NE(fields[12], field);

    // The space bar acknowledges: the blink stops; the idle caption returns when the
    // condition is gone too.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(&f, &space);
    EXPECT_FALSE(TheAlarmManager->HasUnacknowledged(274));
    EXPECT_EQ(BannerState, 0);
    TheAlarmManager->ClearAlarm(1274, 274);
    EXPECT_EQ(f.Notice->text(), QStringLiteral(" Zavivu ECS"));
    // At 28 points, or smaller where the banner is too narrow to hold the whole caption.
    EXPECT_LE(f.Notice->font().pointSize(), 28);
    EXPECT_LE(QFontMetrics(f.Notice->font()).horizontalAdvance(f.Notice->text()), f.Notice->contentsRect().width());
}

TEST_F(MainLoopTest, KeyboardAcknowledgeTakesTheOldestUnacknowledgedAlarm) {
    TForm1& f = MakeForm();
    ASSERT_TRUE(StartUp(f));
    TheAlarmManager->RaiseAlarm(1263, 263, "");  // position 1 lost (alarm)
    TheAlarmManager->RaiseAlarm(1274, 274, "");  // heading 1 lost
    ASSERT_EQ(AlarmState.unacknowledgedCount, 2);
    EXPECT_TRUE(f.AcknowledgeAlarm(false, false, 0));
    EXPECT_FALSE(TheAlarmManager->HasUnacknowledged(263));
    EXPECT_TRUE(TheAlarmManager->HasUnacknowledged(274));
    // With two or more waiting, the mini-map path shows the list and acknowledges nothing.
    TheAlarmManager->RaiseAlarm(1264, 264, "");
    ASSERT_EQ(AlarmState.unacknowledgedCount, 2);
    AlarmList->hide();
    EXPECT_TRUE(f.AcknowledgeAlarm(true, false, 0));
    EXPECT_TRUE(AlarmList->isVisible());
    EXPECT_EQ(AlarmState.unacknowledgedCount, 2);
    AlarmList->hide();
}

TEST_F(MainLoopTest, LostAisTargetOfALowSlotIsFreedAtOnceByTheAcknowledge) {
    TForm1& f = MakeForm();
    ASSERT_TRUE(StartUp(f));
    TargetTable[12].key = 777;
    TargetTable[12].state = 2;
    TheAlarmManager->RaiseAlarm(3012, 281, "Lost AIS");
    ASSERT_EQ(AlarmState.unacknowledgedCount, 1);
    EXPECT_TRUE(f.AcknowledgeAlarm(false, false, 0));
    EXPECT_EQ(std::int32_t{TargetTable[12].key}, -1);
    EXPECT_EQ(TargetTable[12].state, 0);
}

TEST_F(MainLoopTest, CtrlPrintScreenWritesAJpegNamedByTheTime) {
    TForm1& f = MakeForm();
    ASSERT_TRUE(StartUp(f));
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Print, Qt::ControlModifier);
    QCoreApplication::sendEvent(&f, &key);
    std::vector<std::filesystem::path> shots;
    for (const auto& e : std::filesystem::directory_iterator(folder.Path() / "Screens")) shots.push_back(e.path());
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].extension(), ".jpg");
    EXPECT_EQ(shots[0].stem().string().size(), 12u);
    std::ifstream in(shots[0], std::ios::binary);
    unsigned char magic[3] = {};
    in.read(reinterpret_cast<char*>(magic), 3);
    EXPECT_EQ(magic[0], 0xFF);
    EXPECT_EQ(magic[1], 0xD8);
    EXPECT_EQ(magic[2], 0xFF);
}

TEST_F(MainLoopTest, FeedOverUdpMovesTheOwnShip) {
    TForm1& f = MakeForm();
    // Network input 1 listens on a free loopback port; position and course from it.
    const int port = FreeInputPort();
    ASSERT_NE(port, 0);
    ASSERT_TRUE(WriteStartSettings(folder.Path(), [&](SettingsRecordData& s) {
        FeedFromNetworkInput1(s, port, {{kSlotPosition1, kCodeGGA}, {kSlotCourse1, kCodeCourseRMC}});
    }));
    ASSERT_TRUE(StartUp(f));

    QUdpSocket sender;
    auto send = [&](const std::string& text) {
        sender.writeDatagram(QByteArray::fromStdString(text), QHostAddress::LocalHost, static_cast<quint16>(port));
    };
    // The first fix sets the fix quality; the position is written from the next one on.
    const std::string first = Sentence("GPGGA,120000,4030.000,S,02001.000,W,1,08,0.9,12.0,M,0.0,M,,") +
                              Sentence("GPRMC,120000,A,4030.000,S,02001.000,W,6.0,090.0,121226,,,A");
    send(first);
    send(first);
    ASSERT_TRUE(WaitFor(
        [&] {
            f.iTimers1Timer1();
            return OwnPositionKnown && OwnShipState.position1Lon < -20.0;
        },
        kEventBoundMs));
    const double firstLon = OwnShipState.position1Lon;
    EXPECT_NEAR(OwnShipState.position1Lat, -40.5, 0.01);
    send(Sentence("GPGGA,120010,4030.000,S,02000.800,W,1,08,0.9,12.0,M,0.0,M,,"));
    ASSERT_TRUE(WaitFor(
        [&] {
            f.iTimers1Timer1();
            return OwnShipState.position1Lon > firstLon + 0.002;
        },
        kEventBoundMs));
    // The frame draws the position the display tick worked out from the fix.
    EXPECT_EQ(f.Frame().ownShip.position1.lon, geodesy::LonToUnits(f.DrawnPosition().lon));
    EXPECT_FALSE(f.txLat->text().startsWith(QStringLiteral("---")));
}

// A fix that arrives while the charts still load (before the first picture, so before the
// second stage) waits in the socket and is taken by the first display ticks.
class FixWhileChartsLoadTest : public MainLoopTest {
protected:
    // No fix quality left from an earlier test: the program starts without one.
    void SetUp() override {
        MainLoopTest::SetUp();
        ResetOwnShipState();
    }
    // Starts with network input 1 as the position source, sends `fix` between the first
    // stage and the first picture, and completes the start-up.
    TForm1& StartWithFixDuringLoad(const std::string& fix, const std::function<void(SettingsRecordData&)>& more) {
        port_ = FreeInputPort();
        EXPECT_NE(port_, 0);
        TForm1& f = MakeForm([&](SettingsRecordData& s) {
            FeedFromNetworkInput1(s, port_, {{kSlotPosition1, kCodeGGA}});
            if (more) more(s);
        });
        StopMessageTimers(f);
        {
            HeldDrawing held;
            f.iTimers1Timer3();
            EXPECT_FALSE(ChartReady.load());
            Send(fix);
        }
        EXPECT_TRUE(WaitFor([] { return ChartReady.load() || FatalErrorShown; }));
        f.iTimers1Timer3();
        f.iTimers1Timer3();
        EXPECT_TRUE(StartupComplete && !FatalErrorShown);
        // The fix is parsed: it primed the fix quality at least.
        EXPECT_TRUE(WaitFor([&] {
            f.iTimers1Timer1();
            return OwnShipState.fixQuality > 0;
        }));
        return f;
    }
    void Send(const std::string& text) {
        sender_.writeDatagram(QByteArray::fromStdString(text), QHostAddress::LocalHost, static_cast<quint16>(port_));
    }

    int port_ = 0;
    QUdpSocket sender_;
};

const std::string kFixDuringLoad = Sentence("GPGGA,120000,4030.000,S,02001.000,W,1,08,0.9,12.0,M,0.0,M,,");
const std::string kNextFix = Sentence("GPGGA,120001,4030.000,S,02000.500,W,1,08,0.9,12.0,M,0.0,M,,");

TEST_F(FixWhileChartsLoadTest, OnANewInstallationTheFirstFixPlacesTheShipAndTheChartShowsIt) {
    TForm1& f = StartWithFixDuringLoad(kFixDuringLoad, {});
    EXPECT_TRUE(OwnPositionKnown);
    EXPECT_NEAR(OwnShipState.position1Lat, -40.5, 1e-6);
    EXPECT_NEAR(OwnShipState.position1Lon, -(20.0 + 1.0 / 60.0), 1e-6);
    // The views go to the ship: the next picture is the first one at the own ship.
    EXPECT_TRUE(WaitFor([&] {
        f.iTimers1Timer1();
        return traces.IndexOf("First chart picture at the own ship") >= 0;
    }));
    EXPECT_EQ(f.Frame().ownShip.position1.lon, geodesy::LonToUnits(f.DrawnPosition().lon));
}

TEST_F(FixWhileChartsLoadTest, AStoredPositionIsMovedOnlyFromTheSecondFixOn) {
    // The last run stored the ship a mile and a half east of the fix.
    const double storedLon = -20.0 + 1.0 / 60.0, storedLat = -40.5;
    TForm1& f = StartWithFixDuringLoad(kFixDuringLoad, [&](SettingsRecordData& s) {
        s.PastTrackIndex = 3;
        s.PastTrackRing[3].lon = geodesy::LonToUnits(storedLon);
        s.PastTrackRing[3].lat = geodesy::LatToUnits(storedLat);
    });
    EXPECT_NEAR(OwnShipState.position1Lon, storedLon, 1e-6);
    EXPECT_NEAR(OwnShipState.position1Lat, storedLat, 1e-6);
    Send(kNextFix);
    EXPECT_TRUE(WaitFor([&] {
        f.iTimers1Timer1();
        return std::fabs(OwnShipState.position1Lon - -(20.0 + 0.5 / 60.0)) < 1e-6;
    }));
}

// The wind over the real UDP input: none before a wind sentence, "---" from the time-out
// on, also past the next minute's work, and the wind back with the next sentence.
TEST_F(MainLoopTest, ALostWindStaysLostUntilAWindSentenceComes) {
    const int port = FreeInputPort();
    ASSERT_NE(port, 0);
    TForm1& f = MakeForm([&](SettingsRecordData& s) { FeedFromNetworkInput1(s, port, {{kSlotWind, 0}}); });
    ASSERT_TRUE(StartUp(f));
    StopMessageTimers(f);
    f.iTimers1Timer3();
    EXPECT_EQ(f.txWndSpd->text(), QStringLiteral("---"));

    QUdpSocket sender;
    auto send = [&](const std::string& body) {
        sender.writeDatagram(QByteArray::fromStdString(Sentence(body)), QHostAddress::LocalHost,
                             static_cast<quint16>(port));
    };
    auto showsWind = [&](const char* speed) {
        return WaitFor([&] {
            f.iTimers1Timer1();
            f.iTimers1Timer3();
            return f.txWndSpd->text() == QString::fromLatin1(speed);
        });
    };
    send("WIMWV,045.0,R,12.5,M,A");
    ASSERT_TRUE(showsWind("12.5"));

    // The wind sensor falls silent: its time-out writes "---" (the supervision's seconds,
    // run by the test) ...
    for (int second = 0; second < 40 && WindValid; ++second) f.iTimers1Timer3();
    EXPECT_FALSE(WindValid);
    EXPECT_EQ(f.txWndSpd->text(), QStringLiteral("---"));
    EXPECT_EQ(f.txWndDir->text(), QStringLiteral("---"));
    // ... and the next minute's work does not bring the old wind back.
    TimeMarker = -1;  // as if the minute had turned: the per-minute work runs
    f.iTimers1Timer3();
    f.iTimers1Timer3();
    EXPECT_EQ(f.txWndSpd->text(), QStringLiteral("---"));

    send("WIMWV,090.0,R,8.0,M,A");
    ASSERT_TRUE(showsWind("8.0"));
}

// Position, COG/SOG and wind over the real UDP input fall silent and come back: in the
// alarm list opened with the Alarms button each lost sensor's row says it is still lost
// while it is, and that the loss is over once the sensor reports again, alike for every
// sensor.
TEST_F(MainLoopTest, EveryLostSensorsRowSaysWhetherTheSensorIsStillLost) {
    const int port = FreeInputPort();
    ASSERT_NE(port, 0);
    TForm1& f = MakeForm([&](SettingsRecordData& s) {
        FeedFromNetworkInput1(s, port, {{kSlotPosition1, kCodeGGA}, {kSlotCourse1, kCodeCourseRMC}, {kSlotWind, 0}});
    });
    ASSERT_TRUE(StartUp(f));
    StopMessageTimers(f);
    QUdpSocket sender;
    const auto feed = [&] {
        for (const char* body :
             {"GPGGA,120000,4030.000,S,02001.000,W,1,08,0.9,12.0,M,0.0,M,,",
              "GPRMC,120000,A,4030.000,S,02001.000,W,6.0,090.0,121226,,,A", "WIMWV,045.0,R,12.5,M,A"})
            sender.writeDatagram(QByteArray::fromStdString(Sentence(body)), QHostAddress::LocalHost,
                                 static_cast<quint16>(port));
        return WaitFor([&] {
            f.iTimers1Timer1();
            return SensorTimeouts[kCounterPosition1] > 0 && SensorTimeouts[kCounterCourse1] > 0 &&
                   SensorTimeouts[kCounterWind] > 0;
        });
    };
    ASSERT_TRUE(feed()) << "the sensors never reported";
    if (!AlarmList->isVisible()) f.btnAlert->click();
    ASSERT_TRUE(AlarmList->isVisible());
    // The status shown on the row of each sensor's loss.
    const auto statuses = [&] {
        std::map<AlarmCode, QString> shown;
        for (int row = 1; row < AlarmList->RowCount(); ++row) {
            const TAlarm* alarm = AlarmList->AlarmOfRow(row);
            if (alarm != nullptr && (alarm->code == 263 || alarm->code == 525 || alarm->code == 536))
                shown[alarm->code] = AlarmList->Grid->item(row - 1, 2)->text();
        }
        return shown;
    };
    const auto all = [](const QString& status) {
        return std::map<AlarmCode, QString>{{263, status}, {525, status}, {536, status}};
    };
    // Silent past the wind's 30 s.
    for (int second = 0; second < 32; ++second) f.iTimers1Timer3();
    EXPECT_EQ(statuses(), all(QStringLiteral("Active")));
    ASSERT_TRUE(feed());
    f.iTimers1Timer3();
    EXPECT_EQ(statuses(), all(QStringLiteral("Rectified")));
    AlarmList->hide();
}

// The look-ahead of the real mini-map view, fed by the display tick, raises the danger
// alarm through the main window's own GUI-thread handler; the main chart hatches the
// danger; turning away clears the alarm.
TEST_F(MainLoopTest, WreckAheadRaisesTheDangerAlarmAndTurningAwayClearsIt) {
    constexpr double kWreckLat = -40.530, kWreckLon = -20.040;  // the demo wreck, 8.5 m
    TForm1& f = MakeForm([](SettingsRecordData& s) {
        s.user_safe = 8;  // a 10 m safety contour: the 10-20 m water west of the harbour is clear, the wreck is not
        s.alarm_ag = 1;   // anti-grounding and possible-danger alarms on
        s.alarm_posdanger = 1;
        s.safe_fwd = 9;     // 600 s ahead: 1 NM at 6 kn
        s.safe_sector = 3;  // +-10 degrees
        s.boat_height = 10;
    });
    ASSERT_TRUE(StartUp(f));
    // The chart stays where it is (Auto is not pressed): the hatching is looked for at
    // the wreck's pixel of this picture.
    f.AutoPressPending = false;
    EXPECT_EQ(std::int16_t{SettingsRecord.lookAheadSeconds}, 600);
    EXPECT_EQ(std::int16_t{SettingsRecord.lookAheadHalfAngle}, 10);
    auto* core = dynamic_cast<ChartCoreAdapter*>(f.Chart());
    ASSERT_NE(core, nullptr);
    ASSERT_TRUE(core->LookAhead(ChartViewId::Mini)->IsRunning());
    EXPECT_FALSE(core->LookAhead(ChartViewId::Main)->IsRunning()) << "only the mini map searches";

    IChartViewForDisplay* main = f.Chart()->DisplayView(ChartViewId::Main);
    ASSERT_NE(main, nullptr);

    // 0.9 NM west of the wreck, heading for it at 6 kn; one display tick per 100 ms.
    geodesy::LatLon ship{kWreckLat, -20.060};
    double course = 90.0;
    auto sail = [&](const std::function<bool()>& done) { return SailUntil(f, ship, course, done); };
    auto active = [](AlarmCode code) {
        for (const TAlarm& a : TheAlarmManager->List()) {
            if (a.code == code && a.active) return true;
        }
        return false;
    };

    ASSERT_TRUE(sail([&] { return active(alarmcode::kPossibleDanger); })) << "no danger alarm within the bound";
    EXPECT_FALSE(active(alarmcode::kAntigrounding));
    EXPECT_TRUE(std::any_of(f.LookAheadDangers.begin(), f.LookAheadDangers.end(),
                            [](const TDangerObject& o) { return o.classCode == 159; }));
    EXPECT_GE(AlarmState.lastDangerCount, 1);
    EXPECT_TRUE(std::none_of(f.LookAheadCautions.begin(), f.LookAheadCautions.end(), [](const TDangerObject& o) {
        return o.IsFailureMarker();
    })) << "every search step worked";
    EXPECT_TRUE(f.Frame().items.lookAheadReported);
    EXPECT_TRUE(f.Chart()->HasDangerHighlights(ChartViewId::Main)) << "the main chart got the mini map's finds";

    // A change of the mini map's look-ahead settings (the minute's chart coverage check)
    // empties its own highlights. Made between a pass and the handling of its notice, the
    // main chart still gets the highlights of the pass whose dangers raised the alarm.
    LookAheadWorker* mini = core->LookAhead(ChartViewId::Mini);
    const std::uint64_t searches = mini->SearchCount();
    ship = geodesy::RhumbDirect(ship, course, 6.0 * 0.1 / 3600.0);
    OwnShipState.position1Lat = ship.lat;
    OwnShipState.position1Lon = ship.lon;
    NewPositionData = true;
    f.iTimers1Timer1();
    // The next pass, its notice left waiting (no events handled).
    QElapsedTimer waited;
    waited.start();
    while (mini->SearchCount() == searches && waited.elapsed() < kEventBoundMs) std::this_thread::sleep_for(10ms);
    ASSERT_GT(mini->SearchCount(), searches) << "no pass after the ship moved";
    f.Chart()->SetLookAheadParameters(ChartViewId::Mini, SettingsRecord.boat_height, SettingsRecord.lookAheadSeconds,
                                      SettingsRecord.lookAheadHalfAngle, false);
    ASSERT_TRUE(mini->DangerObjectRefs().empty()) << "the settings' change empties the mini map's highlights";
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.Chart()->HasDangerHighlights(ChartViewId::Main))
        << "the main chart lost the highlights of the pass that raised the alarm";

    // The chart picture carries the hatching round the wreck (inside the guard area), and
    // only while the main chart's highlighting is on.
    IntPoint wreck;
    ASSERT_TRUE(main->PositionToPixel(geodesy::ToUnits({kWreckLat, kWreckLon}), wreck));
    const QRgb highlight =
        chartengine::TokenColour(core->View(ChartViewId::Main)->ColourTable(), chartengine::DNGHL).rgb() | 0xFF000000u;
    auto hatchedPixels = [&] {
        OverlayRedrawPending = true;
        f.iTimers1Timer1();
        const QImage& chart = f.Frame().ChartBitmap();
        int n = 0;
        for (int y = wreck.y - 12; y <= wreck.y + 12; ++y) {
            for (int x = wreck.x - 12; x <= wreck.x + 12; ++x) {
                if (chart.rect().contains(x, y) && (chart.pixel(x, y) | 0xFF000000u) == highlight) ++n;
            }
        }
        return n;
    };
    ASSERT_TRUE(f.Frame().ChartBitmap().rect().contains(wreck.x, wreck.y));
    // The view draws on its own thread: each picture is waited for, not taken at once.
    EXPECT_TRUE(WaitFor([&] { return hatchedPixels() > 0; }, kEventBoundMs)) << "the wreck's highlight frame is drawn";
    f.Chart()->SetDangerHighlight(ChartViewId::Main, false, true);
    EXPECT_TRUE(WaitFor([&] { return hatchedPixels() == 0; }, kEventBoundMs))
        << "the highlight stays after switching it off";
    f.Chart()->SetDangerHighlight(ChartViewId::Main, true, true);

    course = 270.0;
    ASSERT_TRUE(sail([&] { return !active(alarmcode::kPossibleDanger); })) << "turning away did not clear it";
    EXPECT_FALSE(active(alarmcode::kAntigrounding));
    EXPECT_EQ(AlarmState.lastDangerCount, 0);
}

// The route check of the main chart view: legs queued by the main window, results taken
// over by the 1 s supervision after the view's code 5.
TEST_F(MainLoopTest, RouteCheckResultsAreTakenAfterTheViewReportsThem) {
    TForm1& f = MakeForm([](SettingsRecordData& s) { s.user_safe = 8; });  // 10 m safety contour
    ASSERT_TRUE(StartUp(f));
    StopLoopTimers(f);
    // A leg corridor across the wreck.
    TRouteCheckLeg leg;
    leg.value = 3;
    leg.flag = 0;
    const geodesy::LatLon corners[4] = {{-40.529, -20.045}, {-40.529, -20.035}, {-40.531, -20.035}, {-40.531, -20.045}};
    for (int i = 0; i < 4; ++i) {
        const geodesy::UnitPoint u = geodesy::ToUnits(corners[i]);
        leg.points[i][0] = u.lon;
        leg.points[i][1] = u.lat;
    }
    leg.count = 4;
    f.StartRouteCheck({leg});
    ASSERT_TRUE(WaitFor([] { return RouteCheckResultsPending; }, kEventBoundMs));
    f.iTimers1Timer3();  // the 1 s supervision takes them
    EXPECT_FALSE(RouteCheckResultsPending);
    ASSERT_FALSE(f.RouteCheckDangers.empty());
    EXPECT_TRUE(std::all_of(f.RouteCheckDangers.begin(), f.RouteCheckDangers.end(),
                            [](const TDangerObject& o) { return o.legIndex == 3; }));
    EXPECT_TRUE(std::any_of(f.RouteCheckDangers.begin(), f.RouteCheckDangers.end(),
                            [](const TDangerObject& o) { return o.classCode == 159; }));
}

// --- rules of the timers, without a window ------------------------------------------------

TEST(MainLoopRules, TargetAgeingLimitsByKindStatusAndSpeed) {
    struct Case {
        const char* name;
        std::int8_t kind;
        std::uint8_t navStatus;
        float sog;
        int lost, removed;
    } cases[] = {
        {"radar target", 1, 0, 10.0f, 60, 90},         {"AIS station", 7, 0, 0.0f, 4500, 5400},
        {"AIS at anchor, 2 kn", 4, 1, 2.0f, 420, 600}, {"AIS moored, 3 kn", 5, 5, 3.0f, 420, 600},
        {"AIS at anchor, 4 kn", 4, 1, 4.0f, 120, 180}, {"AIS under way", 4, 0, 0.0f, 120, 180},
    };
    for (const Case& c : cases) {
        Arpa_typ t{};
        t.kind = c.kind;
        t.ais.navStatus = c.navStatus;
        t.sog = c.sog;
        const LostLimits l = TargetLostLimits(t);
        EXPECT_EQ(l.lostAfter, c.lost) << c.name;
        EXPECT_EQ(l.removeAfter, c.removed) << c.name;
    }
}

TEST(MainLoopRules, MooredAisTargetAgesToLostThenRemoved) {
    Arpa_typ t{};
    t.key = 5;
    t.kind = 4;
    t.ais.navStatus = 5;
    t.sog = 0.5f;
    t.status = 'T';
    t.activated = 1;  // marked: stays "L" until the removal age
    t.state = 0;
    t.distance = 1.0f;
    for (int s = 0; s < 420; ++s) AgeTarget(t, false, 10);
    EXPECT_EQ(t.status, 'T');
    AgeTarget(t, false, 10);
    EXPECT_EQ(t.status, 'L');
    for (int s = 421; s < 600; ++s) AgeTarget(t, false, 10);
    EXPECT_EQ(t.status, 'L');
    AgeTarget(t, false, 10);
    EXPECT_EQ(t.status, 'X');
    // An unmarked target is removed as soon as it is lost.
    Arpa_typ u{};
    u.kind = 4;
    u.status = 'T';
    u.age = 120;
    AgeTarget(u, false, 10);
    EXPECT_EQ(u.status, 'X');
}

TEST(MainLoopRules, TransferNetworkComparesLeadingOctets) {
    struct Case {
        const char* name;
        std::string address;
        std::vector<std::string> host;
        int score;
    } cases[] = {
        {"inside", "192.168.1.10", {"192.168.7.2"}, 1},
        {"loopback only", "192.168.1.10", {"127.0.0.1"}, -1},
        {"outside", "192.168.1.10", {"10.0.0.5"}, 0},
        {"inside beside loopback", "192.168.1.10", {"127.0.0.1", "192.168.7.2"}, 0},
        {"prefix inside another address", "10.1.0.9", {"110.1.2.3", "192.10.1.5"}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TransferNetworkScore(TransferNetworkPrefix(c.address), c.host), c.score) << c.name;
    }
    EXPECT_EQ(TransferNetworkPrefix("192.168.1.10"), "192.168.");
    EXPECT_EQ(TransferNetworkPrefix("10"), "");
    EXPECT_EQ(TransferNetworkPrefix(""), "");
}

TEST(MainLoopRules, NoonTransferOncePerDayWhateverTheHourlyCycle) {
    std::tm t{};
    t.tm_yday = 100;
    t.tm_hour = 12;
    t.tm_min = 59;
    EXPECT_TRUE(NoonTransferDue(t, -1));
    EXPECT_FALSE(NoonTransferDue(t, 100));
    t.tm_hour = 13;
    EXPECT_FALSE(NoonTransferDue(t, -1));
}

TEST(MainLoopRules, ScreenShotNameAndLineOfPositionAge) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 2;
    t.tm_hour = 3;
    t.tm_min = 4;
    t.tm_sec = 5;
    EXPECT_EQ(ScreenShotFileName(t), "260102030405.jpg");
    // Elapsed time, not a count of updates: two updates a second still age one second.
    EXPECT_EQ(LineOfPositionAge(1000, 1001), 1);
    EXPECT_EQ(LineOfPositionAge(1000, 1000 + 86401), kLineOfPositionLifetime);
    EXPECT_EQ(LineOfPositionAge(1000, 900), 0);
}

// In service mode a network input whose socket cannot open says why in a box; outside
// it the watchdog retries quietly.
TEST_F(MainLoopTest, ServiceModeShowsTheErrorOfAFailingNetworkInput) {
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress));
    const int port = holder.localPort();
    TForm1& f = MakeForm([&](SettingsRecordData& s) { FeedFromNetworkInput1(s, port, {{kSlotPosition1, kCodeGGA}}); });
    ASSERT_TRUE(StartUp(f));
    StopMessageTimers(f);
    const auto inputBoxes = [&] {
        std::vector<MessageBoxRequest> found;
        for (const MessageBoxRequest& b : boxes.boxes)
            if (b.caption == "Network input 1") found.push_back(b);
        return found;
    };
    f.iTimers1Timer3();
    EXPECT_TRUE(inputBoxes().empty()) << "shown outside service mode";

    ServiceMode = true;
    f.iTimers1Timer3();
    ServiceMode = false;
    const std::vector<MessageBoxRequest> shown = inputBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].icon, BoxIcon::Warning);
    EXPECT_NE(shown[0].text.find("in use"), std::string::npos) << shown[0].text;
}

}  // namespace
