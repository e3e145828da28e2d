// The meteogram following the chart mouse: the point graph moved to a new position and
// repainted, with all 17 series over 10 days of a forecast on the GFS examples' global
// 2.5-degree grid, every 6 hours. The median should stay under 5 ms (the graph follows
// every chart mouse move). The provider queries and the drawing are also timed apart.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <cstdlib>
#include <memory>
#include <random>

#include "platform/weatherengine/WeatherDatabase.h"
#include "platform/widgets/WeatherGraph.h"
#include "tests/platform/weatherengine/MeteogramFixture.h"

using namespace weatherengine;

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "WeatherGraphBench";
    static char* argv[] = {name, nullptr};
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication app(argc, argv);
    return app;
}

struct Forecast {
    weathertest::TempDir dir;
    WeatherDatabase db;
    bool ok = false;
    Forecast() {
        weathertest::MeteogramGrid grid;
        grid.ni = 144;
        grid.nj = 73;
        grid.lat1 = -90.0;
        grid.lon1 = 0.0;
        grid.days = 10;
        ok = weathertest::WriteMeteogramForecast(dir / "global.grb2", grid) &&
             db.SetProperty(kPropForecastFile, (dir / "global.grb2").string()) == S_OK;
    }
};

// The graph of the benchmarks: 1200 x 275 pixels, all 17 series over 10 days.
struct BenchGraph {
    std::shared_ptr<TimeSeriesProvider_FixedPoint> provider = std::make_shared<TimeSeriesProvider_FixedPoint>();
    WeatherGraph graph;
    QImage picture;
    std::mt19937 rng{7};
    std::uniform_real_distribution<double> lat{-60, 60}, lon{-180, 180};

    explicit BenchGraph(const Forecast& forecast) {
        provider->SetDataSource(forecast.db.Snapshot());
        provider->SetAlarmExpression("4,15,>,10.000000");
        graph.resize(1200, 275);
        const std::pair<int, int> series[17] = {{1, 5},  {3, 11},  {4, 15},  {4, 14},  {5, 15}, {5, 14},
                                                {6, 18}, {10, 25}, {10, 24}, {10, 28}, {8, 25}, {8, 24},
                                                {8, 28}, {11, 11}, {12, 32}, {14, 35}, {15, 38}};
        for (const auto& [cls, attribute] : series) graph.set_TimeSeriesEnabled(cls, attribute, true);
        graph.set_GraphProperty(0, std::uint32_t{10});
        graph.set_GraphProperty(10, std::uint32_t{6});
        picture = QImage(graph.size(), QImage::Format_ARGB32_Premultiplied);
    }
    void Move() {
        provider->SetPoint(lat(rng), lon(rng));
        graph.set_DataProvider(std::shared_ptr<const TimeSeriesProvider_FixedPoint>(provider));
    }
};

// The forecast of all benchmarks with the application; null (and the benchmark skipped)
// when the forecast could not be written or loaded.
const Forecast* Ready(benchmark::State& state) {
    App();
    static Forecast forecast;
    if (forecast.ok) return &forecast;
    state.SkipWithError("the forecast could not be written or loaded");
    return nullptr;
}

// What the graph follows the mouse with: a new position and the picture drawn anew.
void BM_PointGraphMoveAndRepaint(benchmark::State& state) {
    const Forecast* forecast = Ready(state);
    if (forecast == nullptr) return;
    BenchGraph b(*forecast);
    for (auto _ : state) {
        b.Move();
        b.graph.render(&b.picture);
        benchmark::DoNotOptimize(b.picture.bits());
    }
}
BENCHMARK(BM_PointGraphMoveAndRepaint)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Its two halves: the provider's series for a new position, and the drawing alone.
void BM_PointGraphQueriesOnly(benchmark::State& state) {
    const Forecast* forecast = Ready(state);
    if (forecast == nullptr) return;
    BenchGraph b(*forecast);
    for (auto _ : state) {
        b.Move();
        benchmark::DoNotOptimize(b.graph.DrawnSeries(1, 5));
    }
}
BENCHMARK(BM_PointGraphQueriesOnly)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PointGraphRepaintOnly(benchmark::State& state) {
    const Forecast* forecast = Ready(state);
    if (forecast == nullptr) return;
    BenchGraph b(*forecast);
    b.Move();
    for (auto _ : state) {
        b.graph.render(&b.picture);
        benchmark::DoNotOptimize(b.picture.bits());
    }
}
BENCHMARK(BM_PointGraphRepaintOnly)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
