// Composing one 1920 x 1080 frame with 2000 activated AIS targets, each with its
// triangle, heading line and course vector, through the targets item of the main
// window (CPA evaluation included). Goal: median under 5 ms.
#include <benchmark/benchmark.h>

#include <cstring>

#include <QGuiApplication>
#include <QPainter>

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
    view.picture = QImage(1920, 1080, kFrameFormat);
    view.picture.fill(QColor(180, 210, 230));
    ChartFrame frame(QSize(1920, 1080));
    frame.SetMainView(&view);
    frame.scaleDenominator = 30000.0f;
    frame.scaleStep = 7;
    frame.items.ownPositionKnown = true;
    frame.items.shipSign = true;

    // Targets spread over the screen in a fixed pseudo-random pattern.
    std::memset(static_cast<void*>(Table), 0, sizeof Table);
    std::uint32_t seed = 12345;
    const auto next = [&seed](std::uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    for (int slot = 0; slot < 2000; ++slot) {
        Arpa_typ& t = Table[slot];
        t.key = 200000000 + slot;
        t.kind = 4;
        t.status = 'T';
        t.activated = 1;
        t.trackColour = 3;
        t.pixel = {static_cast<std::int32_t>(next(1920)), static_cast<std::int32_t>(next(1080))};
        t.pos = {(t.pixel.x - 960) * 1657, (540 - t.pixel.y) * 1657};
        t.cog = static_cast<float>(next(3600)) / 10.0f;
        t.sog = 5.0f + static_cast<float>(next(150)) / 10.0f;
        t.distance = 3.0f;
        t.ais.cogRaw = static_cast<std::uint16_t>(t.cog * 10.0f);
        t.ais.heading = static_cast<std::uint16_t>(t.cog);
        t.ais.rot = static_cast<std::int8_t>(static_cast<int>(next(60)) - 30);
    }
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
    // Fonts of the labels need an application object; no screen is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
