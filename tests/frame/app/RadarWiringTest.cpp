// The radar overlay in the started workstation over the demo chart: the manager made at
// start-up with the correction window loaded, RadarBtn starting it on the main view, the
// lent canvas going round, echoes of a fed revolution reaching the chart frame, a radar
// gone quiet said while its link stays, and the link's end (code 1) releasing RadarBtn;
// radarsim as the radar in library mode, killed and started again.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>

#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include "AppTestSupport.h"
#include "DemoChartWindowTest.h"
#include "chartdisplay/ChartFrame.h"
#include "chartdisplay/ChartViewForDisplay.h"
#include "chartview/MapView.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/ChartCore.h"
#include "frame/app/MainLoop.h"
#include "frame/core/SettingsRecord.h"
#include "sensors/RadarManager3.h"
#include "tests/sensors/RadarSimProcess.h"
#include "tests/sensors/RadarTestSupport.h"
#include "tests/support/MachineWideLock.h"

namespace {

class RadarWiringTest : public DemoChartWindowTest {
protected:
    bool Start(const char* radarAddress = "") {
        SettingsRecord = SettingsRecordData{};
        SettingsRecord.chartset[0] = 1;
        std::snprintf(SettingsRecord.radarAddress, sizeof SettingsRecord.radarAddress, "%s", radarAddress);
        SettingsRecord.radar_transp = 2;  // outside 4..10: becomes 10
        SettingsRecord.radar_head = 15;
        if (!WriteSettingsRecord(folder.Path() / "dta4.res")) return false;
        return OpenAndStartMainWindow(form);
    }
    // The window as on a screen wide enough for the overlay: the offscreen screen is
    // narrower than 1280 pixels, where the start takes the overlay and RadarBtn away.
    bool StartWide(const char* radarAddress = "") {
        if (!Start(radarAddress)) return false;
        form->SetScreenSize(1920, 1080);
        Options.radarOverlay = true;
        QToolButton* b = RadarBtn();
        if (b == nullptr) return false;
        if (!form->ToolBarItemShown(b)) {
            form->ShowToolBarItem(b, true);
            ++form->ToolButtonCount;
        }
        form->FitToolBarToScreen();
        if (!WaitUntilMainWindowShown(*form)) return false;
        // The window as maximised there.
        form->showNormal();
        form->setGeometry(0, 0, 1920, 1080);
        return WaitFor([&] { return form->width() == 1920 && b->isVisible(); });
    }
    QToolButton* RadarBtn() { return form->ToolButton(QStringLiteral("RadarBtn")); }
    // Clicks `button` at its centre, failing when another widget is seen there.
    static void ClickWhereSeen(QToolButton* button) {
        ASSERT_TRUE(button->isVisible());
        const QPoint centre = button->rect().center();
        ASSERT_EQ(button->window()->childAt(button->mapTo(button->window(), centre)), button) << "covered";
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, centre);
    }
    void Press() {
        g_RadarManager->SetLinkFactory(radartest::IdleLinkFactory());
        RadarBtn()->setChecked(true);
        form->RadarExecute();
    }
};

TEST_F(RadarWiringTest, StartUpMakesTheManagerAndLoadsTheCorrectionWindowAndSwitches) {
    ASSERT_TRUE(Start());
    ASSERT_NE(g_RadarManager, nullptr);
    EXPECT_EQ(g_RadarOverlay.load(), g_RadarManager);
    ASSERT_NE(form->RadarControl, nullptr);
    EXPECT_EQ(+SettingsRecord.radar_transp, 10);
    ASSERT_NE(RadarDlg, nullptr);
    EXPECT_EQ(RadarDlg->tbHead->value(), 15);
    EXPECT_EQ(RadarDlg->txHead->text().toStdString(), " 1.5 °");
    EXPECT_NEAR(g_RadarManager->HeadingCorrection(), 1.5 * M_PI / 180.0, 1e-12);
    // The radar panel's captioned button, clicked where it is seen, opens and closes the
    // correction window.
    Press();
    auto* button = form->pnRadar->findChild<QToolButton*>(QStringLiteral("btnRadarDlg"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    EXPECT_EQ(button->text(), QStringLiteral("Correction"));
    for (const bool shown : {true, false}) {
        const QPoint centre = button->mapTo(button->window(), button->rect().center());
        ASSERT_EQ(button->window()->childAt(centre), button) << "covered";
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        EXPECT_EQ(RadarDlg->isVisible(), shown);
    }
}

TEST_F(RadarWiringTest, ALostRadarIsSaidAndItsEchoesGoWhileTheLinkStays) {
    ASSERT_TRUE(StartWide());
    std::atomic<std::int64_t> now{1'000'000};
    g_RadarManager->SetClock([&now] { return now.load(); });
    QToolButton* radarBtn = RadarBtn();
    g_RadarManager->SetLinkFactory(radartest::IdleLinkFactory());
    ClickWhereSeen(radarBtn);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(radarBtn->isChecked());
    ASSERT_TRUE(g_RadarManager->IsStarted());
    ASSERT_TRUE(WaitFor([] { return g_RadarManager->LayerReady() && !g_RadarManager->IsCanvasHandedOut(); }));
    const auto feedRevolution = [] {
        std::vector<std::uint8_t> target(1024, 0);
        for (int i = 500; i <= 520; ++i) target[i] = 250;
        radartest::Feed(*g_RadarManager, 8190, {}, 8, 1024);
        radartest::Feed(*g_RadarManager, 0, {}, 8, 1024);
        for (int a = 1980; a <= 2116; a += 4) radartest::Feed(*g_RadarManager, a, target, 8, 1024);
        radartest::Feed(*g_RadarManager, 8190, {}, 8, 1024);
        radartest::Feed(*g_RadarManager, 0, {}, 8, 1024);
        radartest::Feed(*g_RadarManager, 1, {}, 8, 1024);
    };
    const auto missingShown = [&] {
        form->iTimers1Timer1();
        return form->lbRadarPicture->isVisible() &&
               form->lbRadarPicture->text() == QStringLiteral("No radar picture") &&
               radarBtn->toolTip() == QStringLiteral("No radar picture");
    };
    feedRevolution();
    // The echoes need a chart background: a picture with nothing drawn above the chart's
    // own levels must give one too.
    ASSERT_TRUE(WaitFor([] { return !g_RadarManager->EchoRuns(false).empty(); }))
        << "pending " << g_RadarManager->PendingRevolutions() << " layer ready " << g_RadarManager->LayerReady();
    form->iTimers1Timer1();
    EXPECT_FALSE(form->lbRadarPicture->isVisible());

    // No revolution for 15 s: said on the panel and the button; the button stays down and
    // the echoes go within the redraw thread's own wait.
    now += RadarManager3::kEchoTimeoutMs + 1;
    EXPECT_TRUE(WaitFor(missingShown));
    QCoreApplication::processEvents();
    EXPECT_LE(radarBtn->sizeHint().height(), radarBtn->height()) << "the button's words are cut off";
    EXPECT_TRUE(radarBtn->isChecked());
    EXPECT_TRUE(g_RadarManager->IsStarted());
    EXPECT_TRUE(WaitFor([] { return g_RadarManager->EchoRuns(false).empty(); }, 20000));

    // The radar comes back: the picture and the button's caption return.
    feedRevolution();
    ASSERT_TRUE(WaitFor([] { return !g_RadarManager->EchoRuns(false).empty(); }));
    EXPECT_TRUE(WaitFor([&] {
        form->iTimers1Timer1();
        return !form->lbRadarPicture->isVisible() && radarBtn->text() == QStringLiteral("Overlay");
    }));
}

// The real radar path of the demo: the radar libraries' stand-in reaching radarsim on
// the radar's address and port 4567. radarsim killed: no echoes within 20 s and "No
// radar picture" said, "Overlay" kept down; radarsim started again: echoes and caption back.
TEST_F(RadarWiringTest, RadarsimInLibraryModeLostAndBack) {
    // The port is the program's own: another test suite on this machine waits its turn.
    const testsupport::MachineWideLock port("radar-port-4567");
    ASSERT_TRUE(port.Held());
    RadarSimProcess radarsim;
    std::string error;
    if (!radarsim.Start({"--port", "4567"}, error)) GTEST_SKIP() << "radarsim on port 4567: " << error;
    ASSERT_TRUE(StartWide("127.0.0.1"));
    QToolButton* radarBtn = RadarBtn();
    ClickWhereSeen(radarBtn);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(radarBtn->isChecked());
    ASSERT_TRUE(g_RadarManager->IsStarted());
    const auto echoes = [] { return !g_RadarManager->EchoRuns(false).empty(); };
    const auto missingShown = [&] {
        form->iTimers1Timer1();
        return form->lbRadarPicture->isVisible() && form->lbRadarPicture->text() == QStringLiteral("No radar picture");
    };
    ASSERT_TRUE(WaitFor(echoes)) << "no echoes from radarsim";
    form->iTimers1Timer1();
    EXPECT_FALSE(form->lbRadarPicture->isVisible());

    radarsim.Kill();
    EXPECT_TRUE(WaitFor(missingShown, 20000 + kEventBoundMs));
    EXPECT_TRUE(WaitFor([&] { return !echoes(); }, 20000)) << "echoes stay after the radar is gone";
    EXPECT_TRUE(radarBtn->isChecked()) << "the library reconnects by itself";

    ASSERT_TRUE(radarsim.Start({"--port", "4567"}, error)) << error;
    EXPECT_TRUE(WaitFor(echoes));
    EXPECT_TRUE(WaitFor([&] {
        form->iTimers1Timer1();
        return !form->lbRadarPicture->isVisible() && radarBtn->text() == QStringLiteral("Overlay");
    }));
}

TEST_F(RadarWiringTest, EchoesOfARevolutionReachTheChartFrameAndTheLinksEndReleasesRadarBtn) {
    ASSERT_TRUE(Start());
    ChartCore* chart = form->Chart();
    ASSERT_NE(chart, nullptr);
    Press();
    ASSERT_TRUE(g_RadarManager->IsStarted());
    EXPECT_TRUE(form->pnRadar->isVisible());
    // High-light at full strength: transparency 1.0, strong echoes in the RADHI colour.
    form->slRadarHiLi->setValue(2);
    form->slRadarTrans->setValue(6);
    ASSERT_FLOAT_EQ(g_RadarManager->Colours()->transparency, 1.0f);
    // The view draws a picture for the overlay, lends the layer (code 3), gets it back.
    ASSERT_TRUE(WaitFor([] { return g_RadarManager->LayerReady() && !g_RadarManager->IsCanvasHandedOut(); }));

    // Start-up leaves the Auto press to the display tick, and the press applies the
    // program's scale step: a scale set before both are done is replaced.
    ASSERT_TRUE(WaitFor([&] {
        form->iTimers1Timer1();
        return !form->AutoPressPending && !form->ScaleApplyPending;
    }));
    // A harbour scale, set as the scale commands do, so that an automatic scale applied
    // later keeps it: the echoes of a few miles fill part of the chart.
    std::int32_t lon = 0, lat = 0;
    ASSERT_TRUE(chart->ViewCentre(ChartViewId::Main, lon, lat));
    IChartViewForDisplay* view = chart->DisplayView(ChartViewId::Main);
    ASSERT_NE(view, nullptr);
    const geodesy::LatLon centre = geodesy::FromUnits({lon, lat});
    // Pixels per mile of the picture the view shows: its conversions follow each new
    // picture, not the scale asked for.
    const auto pixelsPerMile = [&] {
        IntPoint c, east;
        if (!view->PositionToPixel({lon, lat}, c) ||
            !view->PositionToPixel(geodesy::ToUnits(geodesy::GreatCircleDirect(centre, 90.0, 1.0)), east))
            return 0.0;
        return static_cast<double>(east.x - c.x);
    };
    form->Scale.scaleStep = 8;  // 1:50 000
    form->ApplyChartScale(false);
    // The new picture is taken, lent and given back. The start-up picture may be at a
    // harbour scale too: the new one shows a mile as 1852 m / 50 000 on the screen.
    MapView* mapView = chart->RadarView(ChartViewId::Main);
    ASSERT_NE(mapView, nullptr);
    const double screenPixelsPerMetre = mapView->densityX;
    ASSERT_GT(screenPixelsPerMetre, 0.0);
    const double expectedPpm = 1852.0 / 50000.0 * screenPixelsPerMetre;
    double ppm = 0.0;
    ASSERT_TRUE(WaitFor([&] {
        ppm = pixelsPerMile();
        return std::abs(ppm - expectedPpm) < 2.0 && g_RadarManager->LayerReady() &&
               !g_RadarManager->IsCanvasHandedOut();
    })) << "pixels per mile "
        << ppm << ", expected " << expectedPpm;
    const double range = std::min(2.0, 0.3 * form->Frame().FrameBitmap().width() / ppm);
    // 4 NM over 1024 samples; the target a little band around `range`.
    std::vector<std::uint8_t> target(1024, 0);
    const int sample = static_cast<int>(std::lround(range / 4.0 * 1024));
    for (int i = sample - 6; i <= sample + 6; ++i) target[i] = 250;
    radartest::Feed(*g_RadarManager, 8190, {}, 8, 1024);
    radartest::Feed(*g_RadarManager, 0, {}, 8, 1024);
    for (int a = 1980; a <= 2116; a += 4) radartest::Feed(*g_RadarManager, a, target, 8, 1024);
    radartest::Feed(*g_RadarManager, 8190, {}, 8, 1024);
    radartest::Feed(*g_RadarManager, 0, {}, 8, 1024);
    radartest::Feed(*g_RadarManager, 1, {}, 8, 1024);

    // The echoes `range` miles east of the antenna (the picture's centre) in the picture
    // shown: a picture that comes meanwhile gets the echoes composed anew, at its scale.
    IntPoint at;
    const auto echoPlace = [&] {
        return view->PositionToPixel(geodesy::ToUnits(geodesy::GreatCircleDirect(centre, 90.0, range)), at);
    };
    ASSERT_TRUE(echoPlace());
    const QRgb echo = g_RadarManager->Colours()->echoColour | 0xFF000000u;
    const auto echoPixels = [&] {
        if (!echoPlace()) return 0;
        const QImage& frame = form->Frame().FrameBitmap();
        int n = 0;
        for (int y = at.y - 3; y <= at.y + 3; ++y)
            for (int x = at.x - 3; x <= at.x + 3; ++x)
                if (frame.valid(x, y) && (frame.pixel(x, y) | 0xFF000000u) == echo) ++n;
        return n;
    };
    EXPECT_TRUE(WaitFor([&] { return echoPixels() > 5; }, 10000))
        << "echo pixels " << echoPixels() << " runs " << g_RadarManager->EchoRuns(false).size() << " ms "
        << g_RadarManager->CompositionTimeMs() << " known " << OwnPositionKnown << " antenna "
        << form->Frame().ownShip.radarAntenna.lon << " " << form->Frame().ownShip.radarAntenna.lat << " at " << at.x
        << "," << at.y << " pending " << g_RadarManager->PendingRevolutions();

    // The link ends: code 1 comes on the link's thread and is acted on by the window.
    OnRadarEvent(radarevent::kDisconnected, 0, 0, 0, std::string());
    ASSERT_TRUE(WaitFor([&] { return !RadarBtn()->isChecked(); }));
    EXPECT_FALSE(g_RadarManager->IsStarted());
    EXPECT_FALSE(form->pnRadar->isVisible());
}

}  // namespace
