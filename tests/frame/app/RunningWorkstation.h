#pragma once
// The workstation as the navigator runs it, for the tests that need it: the real chart
// core on a program folder holding the bundled Chesapeake Bay chart, the own ship fed
// over UDP (positions, course and speed, heading), the timers driven tick by tick.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QUdpSocket>

#include "AppTestSupport.h"
#include "chartdisplay/DisplayGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/ChartCoreAdapter.h"
#include "frame/app/MainLoop.h"
#include "frame/app/TForm1.h"
#include "frame/core/SettingsRecord.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/sound/FakeSoundDevice.h"
#include "sensors/OwnShipPosition.h"
#include "sensors/OwnShipState.h"
#include "tests/support/BundledChartFolder.h"
#include "tests/support/VisibleClick.h"

namespace runningworkstation {

// "ddmm.mmm,N,dddmm.mmm,W" of a position in degrees.
inline std::string NmeaLatLon(double lat, double lon) {
    char text[64];
    const double alat = std::fabs(lat), alon = std::fabs(lon);
    std::snprintf(text, sizeof text, "%02d%06.3f,%c,%03d%06.3f,%c", static_cast<int>(alat),
                  (alat - std::floor(alat)) * 60.0, lat < 0 ? 'S' : 'N', static_cast<int>(alon),
                  (alon - std::floor(alon)) * 60.0, lon < 0 ? 'W' : 'E');
    return text;
}

inline double DistanceNm(double lat1, double lon1, double lat2, double lon2) {
    return geodesy::RhumbInverse({lat1, lon1}, {lat2, lon2}).distanceNm;
}

// In the Chesapeake Bay channel east of Annapolis: deep water, well inside the cell.
constexpr double kStartLat = 38.9500;
constexpr double kStartLon = -76.4000;

}  // namespace runningworkstation

class RunningWorkstationFixture : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        ResetAppGlobals();
        ResetDisplayGlobals();
        ResetOwnShipState();
        std::string error;
        ASSERT_TRUE(testsupport::InstallBundledChart(folder.Path(), &error)) << error;
        SetChartCoreFactory([] { return std::make_unique<ChartCoreAdapter>(); });
        TForm1::AlarmSoundFactory = sound.Factory();
        // A free UDP port for network input 1.
        QUdpSocket probe;
        ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
        port = probe.localPort();
        probe.close();
    }
    void TearDown() override {
        form.reset();
        TForm1::AlarmSoundFactory = {};
        SetChartCoreFactory({});
        chartengine::ChartStore::PurgeCache();
        ResetAppGlobals();
    }

    // The settings of a new installation with the bundled chart and the UDP feed, as
    // run.sh seeds them; `settings` changes them further.
    static void FeedSettings(SettingsRecordData& s, quint16 port) {
        s.mmsi = 0;
        s.chartset[0] = 1;
        s.port_active[12] = 1;  // network input 1
        std::snprintf(s.tcp_adr[0], sizeof s.tcp_adr[0], "0.0.0.0");
        s.tcp_port[0] = port;
        s.sensor_port[0] = 13;
        s.sensor_id[0] = 1;  // position 1: GGA
        s.sensor_port[2] = 13;
        s.sensor_id[2] = 11;  // course and speed: RMC
        s.alarm_ag = 1;
        s.boat_length = 30;
        s.boat_width = 8;
    }
    // A gyro on the same input: heading 1 from HDT.
    static void WithHeadingSensor(SettingsRecordData& s) {
        s.sensor_port[4] = 13;
        s.sensor_id[4] = 20;
    }
    // Opens the main window on that folder, the start-up stages not yet run.
    TForm1& Open(const std::function<void(SettingsRecordData&)>& settings = {}) {
        SettingsRecord = SettingsRecordData{};
        FeedSettings(SettingsRecord, port);
        if (settings) settings(SettingsRecord);
        EXPECT_TRUE(WriteSettingsRecord(folder.Path() / "dta4.res"));
        return OpenMainWindow(form);
    }
    TForm1& Start(const std::function<void(SettingsRecordData&)>& settings = {}) {
        TForm1& f = Open(settings);
        f.iTimers1Timer3();
        EXPECT_TRUE(WaitFor([] { return ChartReady.load() || FatalErrorShown; }));
        f.iTimers1Timer3();
        f.iTimers1Timer3();
        EXPECT_TRUE(StartupComplete && !FatalErrorShown);
        // From here the test drives the ticks itself: a slow machine must not have the
        // real 1 s supervision time the feed out between two test steps.
        for (int n = 1; n <= 5; ++n) f.MessageTimer(n)->stop();
        for (int n = 1; n <= 2; ++n) f.ThreadTimer(n)->stop();
        return f;
    }
    // Display ticks until the main window is on the screen with its first picture.
    bool WaitUntilShown() { return WaitUntilMainWindowShown(*form); }

    void Send(const std::string& text) {
        sender.writeDatagram(QByteArray::fromStdString(text), QHostAddress::LocalHost, port);
    }
    // A fix at (lat, lon) with course and speed (and the heading when one is given); the
    // display tick runs until the own ship has taken it.
    bool Fix(double lat, double lon, double course = 90.0, double speed = 8.0, double heading = -1.0) {
        const std::uint64_t before = PrimaryPositionWrites;
        char rmc[160];
        std::snprintf(rmc, sizeof rmc, "GPRMC,120000,A,%s,%.1f,%.1f,121226,,,A",
                      runningworkstation::NmeaLatLon(lat, lon).c_str(), speed, course);
        std::string text;
        if (heading >= 0.0) {
            char hdt[40];
            std::snprintf(hdt, sizeof hdt, "HEHDT,%.1f,T", heading);
            text += Sentence(hdt);
        }
        text += Sentence("GPGGA,120000," + runningworkstation::NmeaLatLon(lat, lon) + ",1,08,0.9,12.0,M,0.0,M,,") +
                Sentence(rmc);
        Send(text);
        return WaitFor(
            [&] {
                form->iTimers1Timer1();
                return PrimaryPositionWrites > before && !NewPositionData;
            },
            10000);
    }
    // The first fix only sets the fix quality; the next one places the ship.
    bool FirstFix(double lat, double lon) {
        Send(Sentence("GPGGA,120000," + runningworkstation::NmeaLatLon(lat, lon) + ",1,08,0.9,12.0,M,0.0,M,,"));
        return WaitFor(
                   [&] {
                       form->iTimers1Timer1();
                       return OwnShipState.fixQuality > 0;
                   },
                   10000) &&
               Fix(lat, lon);
    }
    // Waits for the main view's next picture and takes it over.
    bool NextPicture() {
        const bool ok = WaitFor([] { return MainPictureReported.load() || ChartPictureReady; });
        form->iTimers1Timer1();
        return ok;
    }
    // Waits until the main view's picture is the one of its present centre and scale (at
    // once when the view did not move) and lets a display tick take it.
    bool CurrentPicture() {
        IChartViewForDisplay* display = form->Chart()->DisplayView(ChartViewId::Main);
        const bool ok = display != nullptr && WaitFor([display] { return display->PictureIsCurrent(); });
        form->iTimers1Timer1();
        return ok;
    }
    // The Log page shown by the Tools button and its tab, clicked where they are seen.
    void OpenLogPage() {
        if (!form->ToolDlg->isVisible()) {
            ASSERT_TRUE(testsupport::ClickVisible(form->ToolButton(QStringLiteral("ToolBtn"))));
        }
        QTabBar* tabs = form->ToolDlg->tabBar();
        const QPoint at = tabs->tabRect(TForm1::kPageLog).center();
        ASSERT_TRUE(testsupport::SeenAt(tabs, at));
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, at);
        ASSERT_EQ(form->ToolDlg->currentWidget(), form->TabLog);
    }
    // The shipped English and Norwegian language files put in the program folder, as the
    // setup program installs them, before the workstation starts.
    void InstallLanguageFiles() {
        const std::filesystem::path assets(ZAVIVU_SOURCE_ASSETS);
        for (const char* file : {"english.lng", "norsk.lng"})
            std::filesystem::copy_file(assets / file, folder.Path() / file,
                                       std::filesystem::copy_options::overwrite_existing);
    }
    ChartCoreAdapter& Core() { return *dynamic_cast<ChartCoreAdapter*>(form->Chart()); }
    QToolButton* AutoBtn() { return form->ToolButton(QStringLiteral("AutoBtn")); }

    TempProgramFolder folder;
    TraceCapture traces;
    BoxRecorder boxes;
    platform::FakeSoundDevice sound;
    QUdpSocket sender;
    quint16 port = 0;
    std::unique_ptr<TForm1> form;
};
