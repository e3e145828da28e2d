// The meteogram following the chart mouse: the point graph moved to a new position and
// repainted, with all 17 series over 10 days of a forecast on the GFS examples' global
// 2.5-degree grid, every 6 hours. The median should stay under 5 ms (the graph follows
// every chart mouse move).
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

void BM_PointGraphMoveAndRepaint(benchmark::State& state) {
    App();
    static Forecast forecast;
    if (!forecast.ok) {
        state.SkipWithError("the forecast could not be written or loaded");
        return;
    }
    auto provider = std::make_shared<TimeSeriesProvider_FixedPoint>();
    provider->SetDataSource(forecast.db.Snapshot());
    provider->SetAlarmExpression("4,15,>,10.000000");
    WeatherGraph graph;
    graph.resize(1200, 275);
    const std::pair<int, int> series[17] = {{1, 5},  {3, 11},  {4, 15},  {4, 14},  {5, 15}, {5, 14},
                                            {6, 18}, {10, 25}, {10, 24}, {10, 28}, {8, 25}, {8, 24},
                                            {8, 28}, {11, 11}, {12, 32}, {14, 35}, {15, 38}};
    for (const auto& [cls, attribute] : series) graph.set_TimeSeriesEnabled(cls, attribute, true);
    graph.set_GraphProperty(0, std::uint32_t{10});
    graph.set_GraphProperty(10, std::uint32_t{6});
    QImage picture(graph.size(), QImage::Format_ARGB32_Premultiplied);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> lat(-60, 60), lon(-180, 180);
    for (auto _ : state) {
        provider->SetPoint(lat(rng), lon(rng));
        graph.set_DataProvider(std::shared_ptr<const TimeSeriesProvider_FixedPoint>(provider));
        graph.render(&picture);
        benchmark::DoNotOptimize(picture.bits());
    }
}
BENCHMARK(BM_PointGraphMoveAndRepaint)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
