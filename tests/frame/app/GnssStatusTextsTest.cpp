// The side panel's position source and satellite texts follow the position feed on the
// workstation as the navigator runs it: the satellite count while the receiver sends;
// dead reckoning ("D.R.", no satellites) once position 1 has timed out; the receiver's
// texts again as soon as it is back, also after a replay.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <set>
#include <string>

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "RunningWorkstation.h"
#include "frame/app/AppWindows.h"
#include "mariner/records/ReplayFile.h"
#include "sensors/SensorCounters.h"
#include "tests/support/VisibleClick.h"

namespace {

using namespace runningworkstation;

class GnssStatusTextsTest : public RunningWorkstationFixture {
protected:
    // The side panel's position source and satellite texts after a display tick.
    std::string PanelTexts() {
        form->iTimers1Timer1();
        return (form->txGPS->text() + QStringLiteral(" | ") + form->txSats->text()).toStdString();
    }
    // The receiver falls silent: the supervision's seconds run until position 1 is lost.
    ::testing::AssertionResult FeedTimesOut() {
        for (int s = 0; s < 120 && SensorTimeouts[kCounterPosition1] >= 0; ++s) form->iTimers1Timer3();
        if (SensorTimeouts[kCounterPosition1] >= 0)
            return ::testing::AssertionFailure() << "position 1 never timed out";
        return ::testing::AssertionSuccess();
    }
    static constexpr const char* kReceiver = "GPS | 8 sats";
};

// The workstation with its own timers running (display tick, 1 s supervision) and a
// receiver on network input 1 that sends once a second, as a real one does.
class GnssStatusSpellTest : public RunningWorkstationFixture {
protected:
    enum class Receiving { Nothing, NoFix, Fix };

    void TearDown() override {
        receiver.stop();
        RunningWorkstationFixture::TearDown();
    }
    // Start-up as the program runs it: its 1 s timer runs the stages, which start the rest.
    bool StartRunning() {
        Open();
        receiver.setInterval(1000);
        QObject::connect(&receiver, &QTimer::timeout, [this] { SendSecond(); });
        receiver.start();
        return WaitFor([] { return StartupComplete || FatalErrorShown; }) && !FatalErrorShown;
    }
    // One second of the receiver: GGA and RMC with its fix, GGA of quality 0 while it has
    // none, or silence. The seconds planned come first, then it goes on as `receiving`.
    void SendSecond() {
        Receiving now = receiving;
        if (!planned.empty()) {
            now = planned.front();
            planned.pop_front();
        }
        if (now == Receiving::Nothing) return;
        lon += 0.0001;
        const std::string where = runningworkstation::NmeaLatLon(runningworkstation::kStartLat, lon);
        if (now == Receiving::NoFix) {
            Send(Sentence("GPGGA,120000," + where + ",0,00,,,M,,M,,"));
            return;
        }
        Send(Sentence("GPGGA,120000," + where + "," + std::to_string(quality) + ",08,0.9,12.0,M,0.0,M,,") +
             Sentence("GPRMC,120000,A," + where + ",8.0,90.0,121226,,,A"));
    }
    // The side panel's position source and satellite texts as they are shown.
    std::string Panel() const {
        return (form->txGPS->text() + QStringLiteral(" | ") + form->txSats->text()).toStdString();
    }
    bool PanelReads(const std::string& texts, int boundMs = 30000) {
        return WaitFor([&] { return Panel() == texts; }, boundMs);
    }
    // Every text the panel showed while the program ran for `ms`.
    std::set<std::string> PanelDuring(int ms) {
        std::set<std::string> seen;
        QElapsedTimer t;
        t.start();
        WaitFor(
            [&] {
                seen.insert(Panel());
                return t.elapsed() > ms;
            },
            ms + 5000);
        return seen;
    }

    static constexpr const char* kReceiverTexts = "GPS | 8 sats";
    QTimer receiver;
    Receiving receiving = Receiving::Fix;
    std::deque<Receiving> planned;
    int quality = 1;
    double lon = runningworkstation::kStartLon;
};

TEST_F(GnssStatusTextsTest, TheTextsFollowTheFeedThroughATimeOut) {
    TForm1& f = Start();
    ASSERT_TRUE(FirstFix(kStartLat, kStartLon));
    ASSERT_TRUE(WaitUntilShown());
    ASSERT_TRUE(Fix(kStartLat, kStartLon));
    EXPECT_EQ(PanelTexts(), kReceiver);

    // Without fixes the ship goes on by dead reckoning, and the panel says so.
    ASSERT_TRUE(FeedTimesOut());
    EXPECT_EQ(PanelTexts(), "D.R. | ");
    EXPECT_TRUE(f.pnDR->isVisible());

    // The same receiver is back with the same satellites and fix quality (its first fix
    // gives the quality again, the next places the ship).
    ASSERT_TRUE(FirstFix(kStartLat, kStartLon + 0.001));
    EXPECT_EQ(PanelTexts(), kReceiver) << "the panel did not take the receiver back";
    EXPECT_FALSE(f.pnDR->isVisible()) << "the fix did not end dead reckoning";
}

TEST_F(GnssStatusTextsTest, AfterAReplayTheTextsAreTheReceiversAgain) {
    TForm1& f = Start();
    ASSERT_TRUE(FirstFix(kStartLat, kStartLon));
    ASSERT_TRUE(WaitUntilShown());
    ASSERT_TRUE(Fix(kStartLat, kStartLon));
    ASSERT_EQ(PanelTexts(), kReceiver);
    // The supervision records the minute that the replay then shows.
    f.iTimers1Timer3();
    ASSERT_TRUE(std::filesystem::exists(ReplayFilePath(folder.Path() / "Replay", QDate::currentDate())));

    ASSERT_NO_FATAL_FAILURE(OpenLogPage());
    ASSERT_TRUE(testsupport::ClickVisible(f.btnReplay));
    ASSERT_TRUE(ReplayDlg->isVisible());
    ASSERT_TRUE(testsupport::ClickVisible(ReplayDlg->btnStart));
    for (int s = 0; s < 3; ++s) {
        f.iTimers1Timer3();
        f.iTimers1Timer1();
    }
    ASSERT_TRUE(testsupport::ClickVisible(f.btnReplay));
    ASSERT_FALSE(f.btnReplay->isChecked());

    ASSERT_TRUE(Fix(kStartLat, kStartLon + 0.001));
    EXPECT_EQ(PanelTexts(), kReceiver) << "after the replay";

    // A time-out after the replay is shown as before it.
    ASSERT_TRUE(FeedTimesOut());
    EXPECT_EQ(PanelTexts(), "D.R. | ");
    ASSERT_TRUE(FirstFix(kStartLat, kStartLon + 0.002));
    EXPECT_EQ(PanelTexts(), kReceiver) << "after the time-out that followed the replay";
}

// The receiver loses its fix: silence until the panel says "D.R.", then GGA without a
// fix; regaining it, its first fix is followed by two seconds without one before it holds.
// Once the fixes place the ship again the panel shows the receiver's texts with the
// satellite count, also after a second spell that ends with a differential fix.
TEST_F(GnssStatusSpellTest, TheReceiversTextsComeBackAfterANoFixSpell) {
    ASSERT_TRUE(StartRunning());
    ASSERT_TRUE(PanelReads(kReceiverTexts)) << Panel();

    const struct {
        int quality;
        const char* back;
    } spells[] = {{1, kReceiverTexts}, {2, "DGPS | 8 sats"}};
    for (const auto& spell : spells) {
        SCOPED_TRACE(spell.back);
        receiving = Receiving::Nothing;
        ASSERT_TRUE(PanelReads("D.R. | ")) << Panel();
        EXPECT_TRUE(form->pnDR->isVisible());

        // GGA without a fix is no position: the ship stays on dead reckoning.
        receiving = Receiving::NoFix;
        EXPECT_EQ(PanelDuring(3000), std::set<std::string>{"D.R. | "});
        EXPECT_TRUE(form->pnDR->isVisible());

        quality = spell.quality;
        planned = {Receiving::Fix, Receiving::NoFix, Receiving::NoFix};
        receiving = Receiving::Fix;
        ASSERT_TRUE(WaitFor([&] { return planned.empty(); }));
        // The receiver places the ship again: its texts come back and stay on the panel.
        EXPECT_TRUE(PanelReads(spell.back, 10000)) << Panel();
        EXPECT_EQ(PanelDuring(3000), std::set<std::string>{spell.back});
        EXPECT_FALSE(form->pnDR->isVisible());
    }
}

}  // namespace
