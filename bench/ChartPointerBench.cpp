// A pointer move over a 1920 x 1080 chart with 200 AIS targets and a light under the
// pointer: the hover search over the lights in view and the frame it composes (the
// targets item and the hovered light's label), as the chart's mouse move does it.
// Goal: median under 3 ms.
#include <benchmark/benchmark.h>

#include <cstring>

#include <QGuiApplication>
#include <QPainter>

#include "BenchTargets.h"
#include "LinearBenchView.h"
#include "chartdisplay/ChartFrame.h"
#include "chartdisplay/ChartLights.h"
#include "chartdisplay/ChartPointer.h"
#include "chartdisplay/OverlayColors.h"
#include "frame/app/TargetFrameItem.h"

namespace {

Arpa_typ Table[2000];

class PointerHooks : public IFrameItemHooks {
public:
    TargetItemInputs in;
    TargetFrameItem item;
    ChartLights lights;
    void Targets(OverlayPainter& op, bool newData) override { item.Run(op, in, Table, nullptr, newData); }
    void LightItems(OverlayPainter& op, bool) override {
        if (LightHoverIndex < 0) return;
        const int w = lights.DrawLightLabel(op.Painter(), LightHoverIndex, true);
        const IntPoint p = lights.FLights[static_cast<std::size_t>(LightHoverIndex)].pixel;
        ExtendRedrawBounds(p.x + 8, p.y - 20, p.x + 8 + w + 15, p.y + 25);
    }
};

void BM_PointerMoveWithHoveredLight(benchmark::State& state) {
    ResetDisplayGlobals();
    SetInitialOverlayColours();
    ApplySchemeOverlayColours(kSchemeDay, false);
    StartupComplete = true;
    ScreenWidth = 1920;
    ScreenHeight = 1080;
    PixelsPerMile = 120.0f;

    LinearBenchView view(1657);
    ChartFrame frame(QSize(1920, 1080));
    SetUpBenchFrame(frame, view);

    SpreadAisTargets(Table, 200, 4711u, false);
    PointerHooks hooks;
    hooks.in.draw.view = &view;
    hooks.in.draw.options.vectorTimeMinutes = 6.0f;
    hooks.in.aisShown = true;
    hooks.in.cpaDistanceLimitNm = 1.0f;
    hooks.in.cpaTimeLimitMinutes = 10.0f;
    // 300 lights in view, one of them at the pointer.
    std::uint32_t seed = 815;
    const auto next = [&seed](std::uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    std::vector<ChartLight> lights(300);
    std::vector<std::string> names;
    std::vector<geodesy::UnitPoint> namePositions;
    for (std::size_t i = 0; i < lights.size(); ++i) {
        ChartLight& l = lights[i];
        l.pixel = {static_cast<std::int32_t>(next(1920)), static_cast<std::int32_t>(next(1080))};
        l.position = {(l.pixel.x - 960) * 1657, (540 - l.pixel.y) * 1657};
        l.colour = 4;
        l.character = 2;
        l.period = 5;
        l.range = 80;
        names.push_back("Light " + std::to_string(i));
    }
    lights[123].pixel = {900, 500};
    lights[123].position = {(900 - 960) * 1657, (540 - 500) * 1657};
    for (const ChartLight& l : lights) namePositions.push_back(l.position);
    hooks.lights.view = &view;
    hooks.lights.SetLights(lights, names, namePositions);
    frame.SetHooks(&hooks);
    frame.RenderChartPicture();
    frame.RefreshOwnShipPixel();
    frame.ComposeChartFrame(true);

    int step = 0;
    for (auto _ : state) {
        // The pointer wanders a few pixels around the light, as a hand does.
        CursorPixel = {898 + (step & 3), 499 + ((step >> 2) & 3)};
        ++step;
        LightHoverIndex = FindHoverLight(hooks.lights.FLights, CursorPixel);
        const QRect copied = frame.ComposeChartFrame(false);
        benchmark::DoNotOptimize(copied);
    }
    if (LightHoverIndex < 0) state.SkipWithError("no light under the pointer");
    if (frame.lastCopyRect.right - frame.lastCopyRect.left < 1000) state.SkipWithError("the targets were not drawn");
}
BENCHMARK(BM_PointerMoveWithHoveredLight)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }
