// Composing one 1920 x 1080 frame with 2000 activated AIS targets, each with its
// triangle, heading line and course vector, through the targets item of the main
// window (CPA evaluation included). Goal: median under 5 ms.
#include <benchmark/benchmark.h>

#include <cstring>

#include <QGuiApplication>
#include <QPainter>

#include "BenchTargets.h"
#include "LinearBenchView.h"
#include "chartdisplay/ChartFrame.h"
#include "chartdisplay/OverlayColors.h"
#include "frame/app/TargetFrameItem.h"

namespace {

Arpa_typ Table[2000];

class TargetHooks : public IFrameItemHooks {
public:
    TargetItemInputs in;
    TargetFrameItem item;
    void Targets(OverlayPainter& op, bool newData) override { item.Run(op, in, Table, nullptr, newData); }
};

void BM_ComposeFrameWith2000AisTargets(benchmark::State& state) {
    ResetDisplayGlobals();
    SetInitialOverlayColours();
    ApplySchemeOverlayColours(kSchemeDay, false);
    OverlayColors[3] = RgbToTColor(0, 0, 160);
    OverlayColors[29] = RgbToTColor(255, 0, 0);
    StartupComplete = true;
    ScreenWidth = 1920;
    ScreenHeight = 1080;
    PixelsPerMile = 120.0f;
    CursorPixel = {-5000, -5000};

    LinearBenchView view(1657);
    ChartFrame frame(QSize(1920, 1080));
    SetUpBenchFrame(frame, view);

    // Targets spread over the screen in a fixed pseudo-random pattern.
    SpreadAisTargets(Table, 2000, 12345u, true);
    TargetHooks hooks;
    hooks.in.draw.view = &view;
    hooks.in.draw.options.vectorTimeMinutes = 6.0f;
    hooks.in.draw.ownSog = 0.0f;  // no target is dangerous: every vector is an ordinary one
    hooks.in.aisShown = true;
    hooks.in.cpaDistanceLimitNm = 1.0f;
    hooks.in.cpaTimeLimitMinutes = 10.0f;
    frame.SetHooks(&hooks);
    frame.RenderChartPicture();
    frame.RefreshOwnShipPixel();
    frame.ComposeChartFrame(true);

    for (auto _ : state) {
        const QRect copied = frame.ComposeChartFrame(true);
        benchmark::DoNotOptimize(copied);
    }
}
BENCHMARK(BM_ComposeFrameWith2000AisTargets)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv, "median of BM_ComposeFrameWith2000AisTargets under 5 ms");
}
