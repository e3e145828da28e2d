// Composing one 1920 x 1080 frame with the own ship, its heading line and course
// vector, EBL 1 and 2, VRM 1 and 2 and the look-ahead area over a chart picture.
// Goal: median under 3 ms.
#include <benchmark/benchmark.h>

#include <QPainter>

#include "chartdisplay/ChartFrame.h"
#include "chartdisplay/OverlayColors.h"

namespace {

// A linear projection (engine units per pixel) and a patterned picture.
class BenchView : public IChartViewForDisplay {
public:
    QImage picture;
    bool IsInitialised() const override { return true; }
    bool PositionToPixel(const geodesy::UnitPoint& p, IntPoint& pixel) const override {
        pixel = {960 + p.lon / 1000, 540 - p.lat / 1000};
        return true;
    }
    bool PixelToPosition(const IntPoint& pixel, geodesy::UnitPoint& p) const override {
        p = {(pixel.x - 960) * 1000, (540 - pixel.y) * 1000};
        return true;
    }
    float GetScale() const override { return 30000.0f; }
    bool SetScale(std::uint32_t, std::uint32_t) override { return true; }
    void SetRotation(float) override {}
    bool CenterOnPixel(const IntPoint&) override { return false; }
    void BeginUpdate() override {}
    void EndUpdate(bool) override {}
    void Paint(QPainter& painter) override { painter.drawImage(0, 0, picture); }
    std::vector<PaletteRgb> GetColourTable(int) const override { return {}; }
    bool GetScaleLevels(const geodesy::UnitPoint&, std::vector<DisplayScaleLevel>&) const override { return false; }
    int CompareScaleWithChartAt(const geodesy::UnitPoint&) const override { return 0; }
    int CompareScaleWithVisibleData() const override { return 0; }
    bool ScreenRectToGeo(ViewExtent&) const override { return false; }
    void AttachPaintBox(int) override {}
};

void BM_ComposeOwnShipFrame(benchmark::State& state) {
    ResetDisplayGlobals();
    SetInitialOverlayColours();
    ApplySchemeOverlayColours(kSchemeDay, false);
    OverlayColors[22] = RgbToTColor(200, 0, 0);
    OverlayColors[26] = RgbToTColor(0, 0, 160);
    OverlayColors[29] = RgbToTColor(255, 0, 0);
    StartupComplete = true;
    ScreenWidth = 1920;
    ScreenHeight = 1080;
    PixelsPerMile = 120.0f;

    BenchView view;
    view.picture = QImage(1920, 1080, kFrameFormat);
    {
        QPainter p(&view.picture);
        for (int y = 0; y < 1080; y += 40) p.fillRect(0, y, 1920, 20, QColor(180, 210, 230));
    }
    ChartFrame frame(QSize(1920, 1080));
    frame.SetMainView(&view);
    frame.scaleDenominator = 30000.0f;
    frame.scaleStep = 7;
    frame.ownShip.position1 = {0, 0};
    frame.ownShip.cog1 = 30.0f;
    frame.ownShip.sog1 = 14.0f;
    frame.ownShip.heading1 = 32.0f;
    frame.ownShip.headingFresh = 10;
    frame.ownShip.courseUsed = 32.0f;
    frame.items.ownPositionKnown = true;
    frame.items.shipSign = true;
    frame.items.vectorTimeMinutes = 6.0f;
    frame.items.ebl[0] = {true, false, {}, {}, 45.0f};
    frame.items.ebl[1] = {true, true, {200000, 100000}, {1160, 440}, 300.0f};
    frame.items.vrm[0] = {true, false, {}, {}, 1.5f};
    frame.items.vrm[1] = {true, true, {200000, 100000}, {1160, 440}, 0.8f};
    frame.items.lookAheadReported = true;
    frame.items.lookAheadArea = {
        geodesy::UnitPoint{0, 0}, {-150000, 300000}, {100000, 350000}, {300000, 200000}, {0, 0}};
    frame.RenderChartPicture();
    frame.RefreshOwnShipPixel();
    frame.ComposeChartFrame(true);

    int step = 0;
    for (auto _ : state) {
        // The ship creeps along so that every frame erases and redraws.
        frame.ownShip.position1 = {(step % 200) * 500, (step % 200) * 800};
        ++step;
        frame.RefreshOwnShipPixel();
        const QRect copied = frame.ComposeChartFrame(true);
        benchmark::DoNotOptimize(copied);
    }
}
BENCHMARK(BM_ComposeOwnShipFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
BENCHMARK_MAIN();
