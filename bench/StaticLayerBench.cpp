// Drawing the static overlay layer over a 1920 x 1080 chart picture with 2000 AIS
// target trails of 120 points each. Goal: median under 20 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include <QGuiApplication>
#include <QPainter>

#include "LinearBenchView.h"
#include "chartdisplay/ChartFrame.h"
#include "chartdisplay/OverlayColors.h"
#include "chartdisplay/TargetDrawing.h"

namespace {

Arpa_typ Table[2000];

void FillTrails() {
    std::memset(static_cast<void*>(Table), 0, sizeof Table);
    std::uint32_t seed = 4711;
    const auto next = [&seed](std::uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    for (int slot = 0; slot < 2000; ++slot) {
        Arpa_typ& t = Table[slot];
        t.key = 200000000 + slot;
        t.kind = 4;
        t.activated = 1;
        t.trackColour = 3;
        t.distance = 3.0f;
        t.trackCount = 120;
        // A gently curving trail of 120 points, 6 px apart, ending somewhere on screen.
        double x = next(1920), y = next(1080);
        double course = next(360) * M_PI / 180.0;
        for (int i = 119; i >= 0; --i) {
            t.trackPos[i] = {static_cast<std::int32_t>((x - 960) * 1657), static_cast<std::int32_t>((540 - y) * 1657)};
            x -= 6.0 * std::sin(course);
            y += 6.0 * std::cos(course);
            course += 0.01;
        }
    }
}

void BM_StaticLayerWith2000Trails(benchmark::State& state) {
    SetInitialOverlayColours();
    ApplySchemeOverlayColours(kSchemeDay, false);
    LinearBenchView view(1657);
    QImage bitmap(1920, 1080, kFrameFormat);
    FillTrails();
    TargetTrailOptions options;
    options.aisShown = true;
    options.trailPointLimit = 120;
    for (auto _ : state) {
        bitmap.fill(QColor(180, 210, 230));
        QPainter painter(&bitmap);
        const int shown = DrawTargetTrails(painter, view, Table, 2000, options);
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(BM_StaticLayerWith2000Trails)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
