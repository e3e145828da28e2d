// The radar overlay over the demo chart in an offscreen chart view with background
// drawing: the manager attaches to the view, takes the chart picture, and a revolution
// with a target 2 NM east of the own ship puts echo pixels there, which vanish when no
// revolution follows for 15 s. The link is a fake: the test feeds the sweeps itself.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../chartview/MapViewTestSupport.h"
#include "RadarTestSupport.h"

using namespace radartest;
using namespace viewtest;

namespace {

constexpr double kLon = -19.98, kLat = -40.50;

// Waits (bounded) until `done` holds.
template <typename F>
bool WaitUntil(F done, int timeoutMs = 30000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class RadarOverlayViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.Ok());
        ASSERT_TRUE(engine.Open(folder.Path() / "Charts" / "Demo.db"));
        Recorder::Instance().Clear();
        CallbackRecord::Instance().Clear();
        Configure(view, window, engine, mapManager, true, 27);
        const geodesy::UnitPoint c = Deg(kLon, kLat);
        view.SetView(60000.0, c.lon, c.lat, 0.0, 0);
        ASSERT_TRUE(Recorder::Instance().WaitFor(1, 1));
        WaitBackgroundIdle(view);
        g_RadarOverlay = &radar;
        g_RadarManager = &radar;
        radar.SetCallback(RecordRadarEvent);
        radar.SetLinkFactory(IdleLinkFactory());
        radar.SetClock([this] { return now.load(); });
    }
    void TearDown() override {
        radar.Stop();
        g_RadarOverlay = nullptr;
        g_RadarManager = nullptr;
    }
    // Starts the overlay and hands the lent canvas back as the main window does.
    void StartOverlay() {
        radar.EnableDisplay(true);
        radar.Start(&view, "127.0.0.1", 1, "4567");
        ASSERT_TRUE(WaitUntil([] { return CallbackRecord::Instance().Count(radarevent::kCanvasLent) >= 1; }));
        radar.EndOverlayCanvas();
        ASSERT_TRUE(WaitUntil([this] { return radar.LayerReady(); }));
    }
    // Number of echo-coloured pixels within `radius` pixels of a position.
    int EchoPixelsNear(double bearing, double rangeNm, int radius = 4) {
        const QImage front = view.FrontPicture();
        const geodesy::LatLon at = geodesy::GreatCircleDirect({kLat, kLon}, bearing, rangeNm);
        QPoint p;
        EXPECT_TRUE(view.PositionToPixel(geodesy::ToUnits(at), &p));
        const QRgb echo = radar.Colours()->echoColour | 0xFF000000u;
        int n = 0;
        for (int y = p.y() - radius; y <= p.y() + radius; ++y)
            for (int x = p.x() - radius; x <= p.x() + radius; ++x)
                if (front.valid(x, y) && (front.pixel(x, y) | 0xFF000000u) == echo) ++n;
        return n;
    }
    // A revolution with a target at 2 NM (4 NM range, 1024 samples per range) bearing 090.
    void FeedTargetRevolution() {
        std::vector<std::uint8_t> target(1024, 0);
        for (int i = 505; i <= 519; ++i) target[i] = 250;
        Feed(radar, 8190, {}, 8, 1024);
        Feed(radar, 0, {}, 8, 1024);
        for (int a = 2000; a <= 2096; a += 4) Feed(radar, a, target, 8, 1024);
        Feed(radar, 8190, {}, 8, 1024);
        Feed(radar, 0, {}, 8, 1024);
        Feed(radar, 1, {}, 8, 1024);
    }

    WidgetApplication app;
    DemoFolder folder;
    Engine engine;
    MapManager mapManager;
    MapWindow window{800, 600};
    MapView view;
    std::atomic<std::int64_t> now{5000000};
    RadarManager3 radar;
};

TEST_F(RadarOverlayViewTest, ATargetTwoMilesEastShowsThereUntilFifteenSecondsWithoutARevolution) {
    StartOverlay();
    EXPECT_TRUE(view.RadarOverlay());
    radar.SetAntennaPosition(true, Deg(kLon, kLat));
    const int before = Recorder::Instance().Count(viewevent::kPicture);
    FeedTargetRevolution();
    ASSERT_TRUE(WaitUntil([&] { return EchoPixelsNear(90.0, 2.0) > 10; }))
        << "echo pixels: " << EchoPixelsNear(90.0, 2.0);
    EXPECT_EQ(EchoPixelsNear(270.0, 2.0), 0);
    EXPECT_EQ(EchoPixelsNear(90.0, 1.0), 0);
    // The redraw thread reported the composed picture through the view's callback.
    EXPECT_TRUE(WaitUntil([&] { return Recorder::Instance().Count(viewevent::kPicture) > before; }));

    EXPECT_FALSE(radar.PictureMissing());

    // Nothing wakes the redraw thread: a lost radar sends no more sweeps. The echoes go
    // within the thread's own wait.
    now += RadarManager3::kEchoTimeoutMs + 1;
    EXPECT_TRUE(radar.PictureMissing());
    ASSERT_TRUE(WaitUntil([&] { return EchoPixelsNear(90.0, 2.0) == 0; }, RadarManager3::kRedrawWaitMs * 3));
    EXPECT_TRUE(radar.EchoRuns(false).empty());

    // The next revolution brings the picture back.
    FeedTargetRevolution();
    ASSERT_TRUE(WaitUntil([&] { return EchoPixelsNear(90.0, 2.0) > 10; }));
    EXPECT_FALSE(radar.PictureMissing());
}

TEST_F(RadarOverlayViewTest, StopDetachesJoinsAndLeavesTheViewWithoutOverlay) {
    StartOverlay();
    FeedTargetRevolution();
    radar.Stop();
    EXPECT_FALSE(radar.IsStarted());
    EXPECT_FALSE(view.RadarOverlay());
    EXPECT_EQ(radar.Queue().Size(), 0u);
    // A sweep after the stop does not reach the stopped manager.
    Feed(radar, 10, {200});
    EXPECT_EQ(radar.Queue().Size(), 0u);
}

TEST_F(RadarOverlayViewTest, TheRadarNumberNamesTheSource) {
    struct Case {
        int number;
        const char* source;
    } cases[] = {{0, "RADAR"}, {1, "RADAR"}, {2, "RADAR1"}, {3, "RADAR2"}, {8, "RADAR7"}, {9, "RADAR"}};
    for (const Case& c : cases) {
        radar.Start(&view, "127.0.0.1", c.number, "4567");
        EXPECT_EQ(radar.SourceName(), c.source) << c.number;
        radar.Stop();
    }
}

TEST_F(RadarOverlayViewTest, FeedingComposingColourChangesAndRestartsRunTogether) {
    // The link's thread pushes sweeps, the redraw thread composes, this thread changes
    // colours, hands the canvas back, draws on it and stops and starts the overlay.
    StartOverlay();
    std::atomic<bool> done{false};
    std::thread feeder([&] {
        std::vector<std::uint8_t> samples(512, 0);
        int angle = 0;
        while (!done) {
            for (int i = 0; i < 512; ++i) samples[i] = static_cast<std::uint8_t>((i * 7 + angle) % 251);
            Sweep sweep(angle, samples, 6, 512);
            radar.AddSweep(sweep.descriptor);
            angle = (angle + 64) % 8192;
        }
    });
    int handedBack = CallbackRecord::Instance().Count(radarevent::kCanvasLent);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (int cycle = 0; std::chrono::steady_clock::now() < until; ++cycle) {
        radar.SetTransparency(cycle % 2 != 0 ? 0.5f : 1.0f);
        radar.SetHighlight(cycle % 3 == 0);
        radar.SetCorrections(cycle % 50, cycle % 7);
        const int lent = CallbackRecord::Instance().Count(radarevent::kCanvasLent);
        if (lent > handedBack) {
            handedBack = lent;
            radar.EndOverlayCanvas();
        }
        if (QPainter* canvas = radar.BeginOverlayCanvas()) canvas->drawLine(0, cycle % 600, 799, 0);
        radar.EndOverlayCanvas();
        if (cycle % 40 == 39) {
            radar.Stop();
            radar.EnableDisplay(true);
            radar.Start(&view, "127.0.0.1", 1, "4567");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    done = true;
    feeder.join();
    radar.Stop();
    EXPECT_FALSE(radar.IsStarted());
}

}  // namespace
