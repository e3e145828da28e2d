// One antenna revolution (2048 sweeps of 1024 samples, sea clutter, a coast arc and a
// few targets) composed into a 1920 x 1080 chart picture: the redraw thread's work per
// revolution, which has 2.5 s at 24 rpm.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include <QImage>
#include <QPainter>

#include "platform/geodesy/Geodesy.h"
#include "sensors/RadarManager3.h"
#include "tests/sensors/FlatRadarProjection.h"
#include "tests/support/GuiApplication.h"

namespace {

std::vector<std::uint8_t> SweepSamples(int sweep) {
    std::vector<std::uint8_t> s(1024, 0);
    // Sea clutter near the antenna.
    for (int i = 4; i < 80; ++i) s[i] = static_cast<std::uint8_t>(40 + ((i * 37 + sweep * 11) % 60));
    // A coast arc over a third of the circle.
    if (sweep > 300 && sweep < 1000)
        for (int i = 600 + (sweep % 50); i < 700 + (sweep % 70); ++i) s[i] = static_cast<std::uint8_t>(180 + i % 60);
    // Targets.
    for (int t = 0; t < 6; ++t) {
        const int centre = 200 + t * 300;
        if (std::abs(sweep - centre) < 12)
            for (int i = 150 + t * 120; i < 162 + t * 120; ++i) s[i] = 250;
    }
    return s;
}

void FeedRevolution(RadarManager3& manager, const std::vector<std::vector<std::uint8_t>>& sweeps) {
    RadarSweepDescriptor d;
    d.rangeIndex = 9;  // 6 NM
    d.samplesPerRange = 1024;
    d.sampleCount = 1024;
    for (int i = 0; i < 2048; ++i) {
        d.angle = static_cast<std::uint16_t>(i * 4);
        d.samples = sweeps[i].data();
        manager.AddSweep(d);
    }
}

void BM_ComposeRevolution(benchmark::State& state) {
    testsupport::EnsureGuiApplication();
    const QSize size(1920, 1080);
    radartest::FlatProjection projection(size, geodesy::LatLon{-40.5, -19.98}, 1080.0 / 12.0);
    RadarManager3 manager;
    manager.AttachForTest(&projection);
    QImage chart(size, QImage::Format_ARGB32_Premultiplied);
    chart.fill(qRgb(171, 192, 177));
    {
        QPainter p(&chart);
        p.fillRect(0, 0, 700, 1080, QColor(220, 200, 150));
        for (int i = 0; i < 60; ++i) p.drawLine(0, i * 18, 1920, i * 18 + 400);
    }
    QImage overlay = chart.copy();
    {
        QPainter p(&overlay);
        p.setPen(Qt::red);
        for (int i = 0; i < 40; ++i) p.drawEllipse(QPoint(100 + i * 45, 540), 10, 10);
    }
    manager.CaptureChartBackground(chart);
    manager.CaptureOverlayLayer(overlay);
    manager.EndOverlayCanvas();
    std::vector<std::vector<std::uint8_t>> sweeps;
    for (int i = 0; i < 2048; ++i) sweeps.push_back(SweepSamples(i));
    // Start the reception: the first revolution only finds the start.
    FeedRevolution(manager, sweeps);
    QImage target(size, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        FeedRevolution(manager, sweeps);  // ends the previous revolution
        state.ResumeTiming();
        if (!manager.ComposeInto(target, projection)) state.SkipWithError("nothing composed");
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_ComposeRevolution)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
