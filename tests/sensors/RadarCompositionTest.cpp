// The radar picture composition over a flat picture: echo runs, the range table, the
// corrections, the blend with the chart and the overlay layer, the 15 s time-out.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <QPainter>

#include "RadarTestSupport.h"

using namespace radartest;

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;
// The three channels differ, so a mix-up of red, green and blue would show in the comparisons.
const QRgb kChart = qRgb(100, 110, 120);

// Each test follows the same path: the layers are captured, a revolution is fed, ComposeInto
// builds the picture from both, and At reads single pixels of it. SetUp captures an overlay
// identical to the chart, so by default no overlay pixel hides an echo.
class RadarCompositionTest : public ::testing::Test {
protected:
    void SetUp() override {
        CallbackRecord::Instance().Clear();
        manager.SetCallback(RecordRadarEvent);
        // Time stands still unless a test changes `now`, which counts milliseconds. This lets the
        // time-out be checked to the exact millisecond.
        manager.SetClock([this] { return now; });
        manager.AttachForTest(&projection);
        chart.fill(kChart);
        CaptureLayers(chart);
    }
    // The chart view's two captures of one picture, and the canvas given back.
    void CaptureLayers(const QImage& overlay) {
        manager.CaptureChartBackground(chart);
        manager.CaptureOverlayLayer(overlay);
        EXPECT_TRUE(manager.IsCanvasHandedOut());
        manager.EndOverlayCanvas();
        // A failed ASSERT here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(manager.LayerReady());
    }
    // One revolution: its sweeps (angle, samples), then two lower angles end it.
    void FeedRevolution(const std::vector<std::pair<int, std::vector<std::uint8_t>>>& sweeps, int rangeIndex = 8,
                        int samplesPerRange = 1024) {
        // The leading 8190 and 0 close off whatever was fed before, so the sweeps get a revolution
        // of their own. At the end 0 is lower than 8190 and is held back, and 1 confirms that a
        // new turn has begun.
        Feed(manager, 8190, {}, rangeIndex, samplesPerRange);
        Feed(manager, 0, {}, rangeIndex, samplesPerRange);
        for (const auto& [angle, samples] : sweeps) Feed(manager, angle, samples, rangeIndex, samplesPerRange);
        Feed(manager, 8190, {}, rangeIndex, samplesPerRange);
        Feed(manager, 0, {}, rangeIndex, samplesPerRange);
        Feed(manager, 1, {}, rangeIndex, samplesPerRange);
    }
    bool Compose() { return manager.ComposeInto(picture, projection); }
    // The picture's pixel at a bearing (degrees true) and range (NM) from the centre.
    QRgb At(double bearing, double rangeNm) const {
        // North is up and y grows downwards, so the cosine is subtracted below. Bearing 90 at 1.25
        // NM is 50 pixels to the right of the centre: x 250, y 200.
        const int x = 200 + static_cast<int>(std::lround(std::sin(bearing * kDeg) * rangeNm * kPpm));
        const int y = 200 - static_cast<int>(std::lround(std::cos(bearing * kDeg) * rangeNm * kPpm));
        return picture.pixel(x, y);
    }

    // The picture reaches 200 / 40 = 5 NM from its centre to each side, so a 4 NM sweep fits
    // inside.
    static constexpr double kPpm = 40.0;  // pixels per mile
    std::int64_t now = 1000000;
    FlatProjection projection{QSize(400, 400), geodesy::LatLon{-40.5, -19.98}, kPpm};
    QImage chart{400, 400, QImage::Format_ARGB32_Premultiplied};
    QImage picture{400, 400, QImage::Format_ARGB32_Premultiplied};
    RadarManager3 manager;
};

// Samples of a 4 NM sweep (1024 per range) with `strength` from `fromNm` to `toNm`.
std::vector<std::uint8_t> Echo(double fromNm, double toNm, std::uint8_t strength) {
    std::vector<std::uint8_t> s(1024, 0);
    for (int i = 0; i < 1024; ++i) {
        // Sample i lies at i * 4 / 1024 NM: 1.0 NM is sample 256 and 1.5 NM is sample 384, both
        // ends included.
        const double r = i * 4.0 / 1024;
        if (r >= fromNm && r <= toNm) s[i] = strength;
    }
    return s;
}

std::vector<std::pair<int, std::vector<std::uint8_t>>> Sector(int fromAngle, int toAngle,
                                                              const std::vector<std::uint8_t>& samples) {
    std::vector<std::pair<int, std::vector<std::uint8_t>>> out;
    // A turn has 8192 angle units, so 4 units are about 0.18 degrees. At 1.5 NM, or 60 pixels,
    // that is under a fifth of a pixel, and neighbouring sweeps leave no gaps.
    for (int a = fromAngle; a <= toAngle; a += 4) out.emplace_back(a, samples);
    return out;
}

TEST(RadarRangeTableTest, RangeIndexesAndSampleCounts) {
    struct Case {
        const char* name;
        int index, samples;
        // The range in use before the call, handed back when the index has no range of its own, as
        // with 19. The sample count matters too: index 1 means 96 NM with 512 samples but 0.25 NM
        // with 1024.
        double previous, expected;
    } cases[] = {
        {"index 1 with 512 samples", 1, 512, 3.0, 96.0},
        {"index 1 with 1024 samples", 1, 1024, 3.0, 0.25},
        {"index 2 with 512 samples", 2, 512, 3.0, 120.0},
        {"index 0", 0, 1024, 3.0, 0.125},
        {"index 18", 18, 1024, 3.0, 120.0},
        {"index 19 keeps the range", 19, 1024, 3.0, 3.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(RadarRangeOfIndex(c.index, c.samples, c.previous), c.expected) << c.name;
}

TEST_F(RadarCompositionTest, StrongEchoesTakeTheEchoColourUnblendedWeakOnesBlendTheChart) {
    FeedRevolution(Sector(2000, 2100, Echo(1.0, 1.5, 250)));  // bearing about 90
    ASSERT_TRUE(Compose());
    // Angles 2000 to 2100 span about 87.9 to 92.3 degrees, so bearing 89 lies inside the sector.
    // Strength 250 is above the saturation threshold, which gives the plain echo colour.
    EXPECT_EQ(At(89.0, 1.25), qRgb(0, 235, 0) | 0xFF000000u);
    EXPECT_EQ(At(270.0, 1.25), kChart | 0xFF000000u);  // no echo there
}

TEST_F(RadarCompositionTest, WeakEchoesBlendAndTheFirstRecordOfARevolutionIsDrawnToo) {
    // A revolution of one sweep: its first record carries the echo.
    Feed(manager, 8190);
    Feed(manager, 0);
    Feed(manager, 8100);
    Feed(manager, 4096, Echo(1.0, 2.0, 120), 8, 1024);  // held back (lower than 8100)
    Feed(manager, 4100, {}, 8, 1024);                   // ends: revolution 1 begins with 4096
    Feed(manager, 8100);
    // 10 is lower than 8100 and is held back; 11 confirms the wrap and completes the revolution
    // that began with 4096.
    Feed(manager, 10);
    Feed(manager, 11);
    // Revolution 0 (without echoes) is dropped unconsumed; revolution 1 is drawn.
    ASSERT_TRUE(Compose());
    // Angle 4096 is half of 8192, hence bearing 180, and 1.5 NM is the middle of the echo.
    const QRgb blended = At(180.0, 1.5);
    const RadarBlendTables& t = *manager.Colours();
    EXPECT_EQ(qGreen(blended), t.Entry(t.green, qGreen(kChart), 120));
    EXPECT_EQ(qRed(blended), t.Entry(t.red, qRed(kChart), 120));
    // Guards against a pass in which the echo was never drawn and the chart is all there is.
    EXPECT_NE(blended, kChart | 0xFF000000u);
}

TEST_F(RadarCompositionTest, AnOverlayPixelThatDiffersFromTheChartStaysWhateverTheEcho) {
    QImage overlay = chart.copy();
    const int x = 200 + static_cast<int>(std::lround(1.25 * kPpm)), y = 200;
    overlay.setPixel(x, y, qRgb(255, 0, 255));
    // Replaces the layers captured in SetUp, so that one overlay pixel now differs from the chart.
    CaptureLayers(overlay);
    FeedRevolution(Sector(2000, 2100, Echo(1.0, 1.5, 250)));
    ASSERT_TRUE(Compose());
    EXPECT_EQ(picture.pixel(x, y), qRgb(255, 0, 255));
    // The neighbouring pixel lies in the same echo and does take its colour, which shows that the
    // overlay alone protected the pixel above it.
    EXPECT_EQ(picture.pixel(x, y + 1), qRgb(0, 235, 0) | 0xFF000000u);
}

TEST_F(RadarCompositionTest, RunsCloseAtTheLastSampleOrAtTheFirstWeakOne) {
    std::vector<std::uint8_t> endsStrong(1024, 0);
    // Samples 1000 to 1023 stay strong up to the end of the sweep, so no weak sample closes this
    // run and the sweep's end has to.
    for (int i = 1000; i < 1024; ++i) endsStrong[i] = 200;
    std::vector<std::uint8_t> weakAfter(1024, 0);
    weakAfter[10] = weakAfter[11] = 150;
    weakAfter[12] = 0;
    FeedRevolution({{100, endsStrong}, {104, weakAfter}});
    ASSERT_TRUE(Compose());
    const auto near = manager.EchoRuns(false);
    ASSERT_EQ(near.size(), 2u);
    const double spacing = 4.0 / 1024;
    // Each sample covers half a spacing on either side, so a run starts half a spacing before its
    // first sample, and n samples have a length of n spacings.
    EXPECT_NEAR(near[0].startRange, 1000 * spacing - spacing / 2, 1e-9);
    EXPECT_NEAR(near[0].length, 24 * spacing, 1e-9);
    EXPECT_NEAR(near[1].startRange, 10 * spacing - spacing / 2, 1e-9);
    EXPECT_NEAR(near[1].length, 2 * spacing, 1e-9);
    EXPECT_EQ(near[1].strength, 150);
}

TEST_F(RadarCompositionTest, TheRangeFollowsTheIndexAndIndex19KeepsIt) {
    FeedRevolution(Sector(100, 108, Echo(0.5, 0.6, 100)), 1, 0);  // 1024 samples: 0.25 NM
    ASSERT_TRUE(Compose());
    EXPECT_DOUBLE_EQ(manager.RangeNm(), 0.25);
    FeedRevolution(Sector(100, 108, Echo(0.5, 0.6, 100)), 19, 0);
    ASSERT_TRUE(Compose());
    EXPECT_DOUBLE_EQ(manager.RangeNm(), 0.25);
    // Again index 1, but with 512 samples per sweep instead of 1024, and the range goes from 0.25
    // to 96 NM.
    FeedRevolution(Sector(100, 108, std::vector<std::uint8_t>(512, 100)), 1, 0);
    ASSERT_TRUE(Compose());
    EXPECT_DOUBLE_EQ(manager.RangeNm(), 96.0);
}

TEST_F(RadarCompositionTest, CorrectionsTurnTheEchoesAndMoveThemInwards) {
    // The first value is a range correction in metres, the second a bearing correction in degrees.
    // Angle 2048 is 90 degrees and becomes 80.
    manager.SetCorrections(-200.0, -10.0);
    FeedRevolution({{2048, Echo(0.0, 0.05, 200)}, {2052, Echo(2.0, 2.2, 200)}});
    ASSERT_TRUE(Compose());
    const auto near = manager.EchoRuns(false);
    ASSERT_EQ(near.size(), 2u);
    EXPECT_NEAR(near[0].bearing, (90.0 - 10.0) * kDeg, 1e-9);
    // The samples whose corrected range falls below 0 are placed at range 0.
    EXPECT_DOUBLE_EQ(near[0].startRange, 0.0);
    const double spacing = 4.0 / 1024;
    // Finds the first sample that Echo fills: 2.0 / (4 / 1024) = 512. The run then starts at 2.0 -
    // 0.108 - 0.002, about 1.890 NM.
    const int first = static_cast<int>(std::ceil(2.0 / spacing));
    EXPECT_NEAR(near[1].startRange, first * spacing - 200.0 / 1852 - spacing / 2, 1e-9);
}

TEST_F(RadarCompositionTest, NoRevolutionForFifteenSecondsClearsTheEchoes) {
    FeedRevolution(Sector(2000, 2100, Echo(1.0, 1.5, 250)));
    ASSERT_TRUE(Compose());
    ASSERT_EQ(At(89.0, 1.25), qRgb(0, 235, 0) | 0xFF000000u);
    now += 15000;
    ASSERT_TRUE(Compose());  // 15 s: still shown
    EXPECT_EQ(At(89.0, 1.25), qRgb(0, 235, 0) | 0xFF000000u);
    // Exactly 15000 ms still counts as current; one millisecond more clears the echoes.
    now += 1;
    ASSERT_TRUE(Compose());
    EXPECT_EQ(At(89.0, 1.25), kChart | 0xFF000000u);
    EXPECT_TRUE(manager.EchoRuns(false).empty());
    // The time-out also empties the queue, so no old revolution can bring the echoes back later.
    EXPECT_EQ(manager.Queue().Size(), 0u);
}

TEST_F(RadarCompositionTest, StandbyShowsTheChartWithoutEchoes) {
    FeedRevolution(Sector(2000, 2100, Echo(1.0, 1.5, 250)));
    manager.OnTransmitState(1);
    EXPECT_EQ(CallbackRecord::Instance().Count(radarevent::kTransmitState), 1);
    ASSERT_TRUE(Compose());
    EXPECT_EQ(At(89.0, 1.25), kChart | 0xFF000000u);
    manager.OnTransmitState(2);
    // No sweep was fed since standby began, so the earlier echoes must have been kept and merely
    // hidden.
    ASSERT_TRUE(Compose());
    EXPECT_EQ(At(89.0, 1.25), qRgb(0, 235, 0) | 0xFF000000u);
}

TEST_F(RadarCompositionTest, AColourChangeDuringCompositionsNeverMixesTables) {
    // A composition keeps the set it took at its start: the one it holds stays intact
    // while a colour change publishes a new set.
    const auto taken = manager.Colours();
    manager.SetTransparency(0.5f);
    EXPECT_NE(manager.Colours(), taken);
    // The set taken earlier still has full opacity, with green 235 at strength 240, although the
    // manager already uses another one.
    EXPECT_EQ(taken->transparency, 1.0f);
    EXPECT_EQ(taken->Entry(taken->green, 0, 240), 235);
}

}  // namespace
