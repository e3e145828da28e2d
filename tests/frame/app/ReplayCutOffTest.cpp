// The visual replay cut off from the live sensors: while "Replay situation" is down the
// live feed keeps arriving and is read, but moves nothing, no output leaves for the other
// equipment and dead reckoning stands still; the AIS button stays usable for replayed
// targets. Leaving the replay gives the ship back to the live feed. Also the Event button,
// usable only while the ship makes way.
#include <gtest/gtest.h>

#include <vector>

#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <fstream>

#include "RunningWorkstation.h"
#include "frame/app/AppWindows.h"
#include "frame/core/StaticLayerGlobals.h"
#include "sensors/NetworkOutputs.h"
#include "tests/platform/net/LoopbackAddress.h"
#include "tests/platform/net/TcpClientProbe.h"
#include "tests/support/VisibleClick.h"

namespace {

using runningworkstation::kStartLat;
using runningworkstation::kStartLon;

class ReplayCutOffTest : public RunningWorkstationFixture {
protected:
    void TearDown() override {
        RunningWorkstationFixture::TearDown();
        NmeaServerPort = 2000;
    }
    // A position sent on the live feed.
    void SendLive(double lat, double lon) {
        Send(Sentence("GPGGA,120000," + runningworkstation::NmeaLatLon(lat, lon) + ",1,08,0.9,12.0,M,0.0,M,,") +
             Sentence("GPRMC,120000,A," + runningworkstation::NmeaLatLon(lat, lon) + ",8.0,090.0,121226,,,A"));
    }
};

TEST_F(ReplayCutOffTest, DuringAReplayTheLiveFeedMovesNothingAndNothingIsSent) {
    NmeaServerPort = FreeTcpPort();
    std::ofstream(folder.Path() / "Zavivu.ini") << "[NmeaPort]\nconning_ip=1\nconning_listen=127.0.0.1\n";
    TForm1& f = Start();
    ASSERT_TRUE(FirstFix(kStartLat, kStartLon));
    f.iTimers1Timer3();  // laid out; the watchdog opens the conning server
    ASSERT_TRUE(WaitUntilShown());
    ASSERT_TRUE(NmeaServerListening());
    TcpClientProbe conning;
    ASSERT_TRUE(conning.Connect(NmeaServerPort));
    ASSERT_TRUE(WaitFor([&] {
        f.iTimers1Timer1();
        return NmeaServerClientCount() == 1;
    }));
    ASSERT_TRUE(Fix(kStartLat, kStartLon + 0.001));
    ASSERT_NE(conning.ReadUntil("$EIRMC,", 10000).find("$EIRMC,"), std::string::npos) << "the live feed is served";

    ASSERT_NO_FATAL_FAILURE(OpenLogPage());
    ASSERT_TRUE(testsupport::ClickVisible(f.btnReplay));
    ASSERT_TRUE(f.btnReplay->isChecked());
    ASSERT_TRUE(ReplayDlg->isVisible());
    const double lat = OwnShipState.position1Lat, lon = OwnShipState.position1Lon;
    // Replayed AIS targets are shown with the AIS button, though no live AIS comes in.
    f.iTimers1Timer4();
    EXPECT_TRUE(f.ToolButton(QStringLiteral("AisBtn"))->isEnabled());

    // The live feed goes on two miles north; display ticks and seconds pass. Outside a
    // replay the ship takes such a fix within a few ticks.
    conning.Forget();
    for (int second = 0; second < 3; ++second) {
        SendLive(kStartLat + 0.03, kStartLon);
        EXPECT_FALSE(WaitFor(
            [&] {
                f.iTimers1Timer1();
                return OwnShipState.position1Lat != lat || OwnShipState.position1Lon != lon;
            },
            1000))
            << "the ship moved during the replay, to " << OwnShipState.position1Lat << " " << OwnShipState.position1Lon;
        f.iTimers1Timer3();
    }
    EXPECT_EQ(OwnShipState.position1Lat, lat) << "a live position was taken during the replay";
    EXPECT_EQ(OwnShipState.position1Lon, lon) << "the ship moved on by dead reckoning during the replay";
    conning.ReadUntil("$", 500);
    EXPECT_EQ(conning.Received(), "") << "an output left during the replay";

    // Leaving the replay, the next live fix is the ship's again.
    ASSERT_TRUE(testsupport::ClickVisible(f.btnReplay));
    ASSERT_FALSE(f.btnReplay->isChecked());
    ASSERT_TRUE(Fix(kStartLat + 0.03, kStartLon));
    EXPECT_NEAR(OwnShipState.position1Lat, kStartLat + 0.03, 1e-6);
    EXPECT_NE(conning.ReadUntil("$EIRMC,", 10000).find("$EIRMC,"), std::string::npos);
}

TEST_F(ReplayCutOffTest, TheEventButtonIsUsableOnlyAboveOneKnot) {
    TForm1& f = Start();
    QToolButton* event = f.ToolButton(QStringLiteral("EventMarkBtn"));
    ASSERT_NE(event, nullptr);
    EXPECT_FALSE(event->isEnabled()) << "no ship under way before the first fix";
    ASSERT_TRUE(FirstFix(kStartLat, kStartLon));
    f.iTimers1Timer3();
    ASSERT_TRUE(WaitUntilShown());
    struct Case {
        double speed;
        bool enabled;
    };
    double lon = kStartLon;
    for (const Case c : {Case{0.5, false}, Case{1.0, false}, Case{1.1, true}, Case{6.0, true}, Case{0.0, false}}) {
        SCOPED_TRACE(c.speed);
        lon += 0.0005;
        ASSERT_TRUE(Fix(kStartLat, lon, 90.0, c.speed));
        EXPECT_EQ(event->isEnabled(), c.enabled);
    }
}

// The replay window shows its radar and AIS targets from the start: the radar target
// button, greyed on the bar where no radar is installed, becomes usable, both buttons are
// pressed and stay usable over the 10 s tick; the chart says "S" while the window shows.
// No button of the bar moves under the officer's hand, during the replay or after it.
TEST_F(ReplayCutOffTest, TheReplayWindowShowsAndPressesTheTargetButtons) {
    TForm1& f = Start();
    ASSERT_TRUE(FirstFix(kStartLat, kStartLon));
    f.iTimers1Timer3();
    ASSERT_TRUE(WaitUntilShown());
    QToolButton* radar = f.ToolButton(QStringLiteral("Arpa1Btn"));
    QToolButton* ais = f.ToolButton(QStringLiteral("AisBtn"));
    ASSERT_TRUE(f.ToolBarItemShown(radar)) << "the radar button keeps its place on the bar";
    f.iTimers1Timer4();
    ASSERT_FALSE(radar->isEnabled()) << "no radar installed: nothing to show yet";
    ASSERT_FALSE(ais->isChecked()) << "no live AIS";
    const char* const onBar[] = {"AisBtn", "Arpa1Btn", "WeatherBtn", "ConningBtn", "CalcBtn", "OffToolBtn"};
    const auto places = [&] {
        QCoreApplication::processEvents();
        std::vector<QRect> at;
        for (const char* name : onBar) {
            QToolButton* b = f.ToolButton(QString::fromLatin1(name));
            at.push_back(b != nullptr && f.ToolBarItemShown(b) ? QRect(b->mapToGlobal(QPoint(0, 0)), b->size())
                                                               : QRect());
        }
        return at;
    };
    const std::vector<QRect> before = places();

    ASSERT_NO_FATAL_FAILURE(OpenLogPage());
    ASSERT_TRUE(testsupport::ClickVisible(f.btnReplay));
    ASSERT_TRUE(ReplayDlg->isVisible());
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.ToolBarItemShown(radar));
    EXPECT_TRUE(testsupport::SeenAt(radar, radar->rect().center())) << "the bar was refitted";
    EXPECT_TRUE(radar->isChecked());
    EXPECT_TRUE(ais->isChecked());
    f.iTimers1Timer4();
    EXPECT_TRUE(radar->isEnabled() && radar->isChecked()) << "the 10 s tick released the radar targets";
    EXPECT_TRUE(ais->isEnabled() && ais->isChecked());
    f.iTimers1Timer3();
    EXPECT_TRUE(ChartNoticeShown);
    EXPECT_EQ(places(), before) << "a button moved when the replay began";

    // Leaving the replay ends the simulation flag; the radar button greys again in its place.
    ASSERT_TRUE(testsupport::ClickVisible(f.btnReplay));
    EXPECT_FALSE(ReplayDlg->isVisible());
    EXPECT_FALSE(ChartNoticeShown);
    f.iTimers1Timer4();
    EXPECT_FALSE(radar->isEnabled());
    EXPECT_EQ(places(), before) << "a button moved after the replay";
}

}  // namespace
