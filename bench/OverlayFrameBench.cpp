// Composing one 1920 x 1080 frame with the own ship, its heading line and course
// vector, EBL 1 and 2, VRM 1 and 2 and the look-ahead area over a chart picture.
// Goal: median under 3 ms.
#include <benchmark/benchmark.h>

#include <QPainter>

#include "LinearBenchView.h"
#include "chartdisplay/ChartFrame.h"
#include "chartdisplay/OverlayColors.h"

namespace {

// Sets up the display globals, a striped chart picture and one frame with its overlay items,
// composes once untimed, then times only the move, pixel refresh and composition of each further
// frame.
void BM_ComposeOwnShipFrame(benchmark::State& state) {
    ResetDisplayGlobals();
    SetInitialOverlayColours();
    ApplySchemeOverlayColours(kSchemeDay, false);
    // Written after the two colour calls, so these three entries hold whatever those calls put
    // there.
    OverlayColors[22] = RgbToTColor(200, 0, 0);
    OverlayColors[26] = RgbToTColor(0, 0, 160);
    OverlayColors[29] = RgbToTColor(255, 0, 0);
    StartupComplete = true;
    ScreenWidth = 1920;
    ScreenHeight = 1080;
    PixelsPerMile = 120.0f;

    // Declared before the frame, which is given its address, so the view is destroyed after it.
    LinearBenchView view(1000);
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
    // The position and pixel agree at 1000 units per pixel from the screen centre: 960 + 200000 /
    // 1000 = 1160 and 540 - 100000 / 1000 = 440.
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
    // Each step moves the ship 0.5 px across and 0.8 px up; after 200 frames it jumps back to the
    // origin from (99500, 159200).
    for (auto _ : state) {
        // The ship creeps along so that every frame erases and redraws.
        frame.ownShip.position1 = {(step % 200) * 500, (step % 200) * 800};
        ++step;
        frame.RefreshOwnShipPixel();
        const QRect copied = frame.ComposeChartFrame(true);
        benchmark::DoNotOptimize(copied);
    }
}
// Five repetitions give the median that the goal is stated for.
BENCHMARK(BM_ComposeOwnShipFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
BENCHMARK_MAIN();
