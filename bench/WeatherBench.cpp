// The weather engine on Debian's GFS example (python-grib-doc): opening the file (run
// `time grib_ls` on it beside this), the batched value query of one cursor read-out
// (every kind and quantity of the file at one point; the median should stay under
// 50 microseconds) and the layer at 1920x1080 with pressure lines, wind arrows, the
// temperature fill and an alarm zone (under 30 ms).
#include <benchmark/benchmark.h>

#include "bench/BenchMachine.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "platform/chartengine/Projection.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/weatherengine/ChartWeatherView.h"
#include "platform/weatherengine/WeatherDatabase.h"
#include "platform/weatherengine/WeatherLayerPainter.h"

using namespace weatherengine;

namespace {

const std::filesystem::path kGfs = "/usr/share/doc/python-grib-doc/examples/gfs.t12z.pgrbf120.2p5deg.grib2";

bool HaveGfs(benchmark::State& state) {
    if (std::filesystem::exists(kGfs)) return true;
    state.SkipWithError("python-grib-doc is not installed");
    return false;
}

void BM_OpenGfs(benchmark::State& state) {
    if (!HaveGfs(state)) return;
    for (auto _ : state) {
        HRESULT hr = E_FAIL;
        auto ds = GribDataset::Load(kGfs, &hr);
        benchmark::DoNotOptimize(ds);
    }
}
BENCHMARK(BM_OpenGfs)->Unit(benchmark::kMillisecond);

void BM_ValuesAtPoint(benchmark::State& state) {
    if (!HaveGfs(state)) return;
    WeatherDatabase db;
    db.SetProperty(kPropForecastFile, kGfs.string());
    const auto snap = db.Snapshot();
    std::vector<WeatherValueQuery> queries;
    for (const auto& p : snap->Parameters())
        for (std::int32_t q : GribDataset::Quantities(p.kind)) {
            WeatherValueQuery r;
            r.kind = p.kind;
            r.quantity = q;
            r.time = p.first;
            r.parameter = kCycloneHitRadius;
            queries.push_back(r);
        }
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> lat(-80, 80), lon(-180, 180);
    db.QueryValues(queries);  // the first decode is not what a read-out costs
    for (auto _ : state) {
        const double y = lat(rng), x = lon(rng);
        for (auto& q : queries) {
            q.latitude = y;
            q.longitude = x;
        }
        db.QueryValues(queries);
        benchmark::DoNotOptimize(queries.data());
    }
}
BENCHMARK(BM_ValuesAtPoint)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_LayerFullHd(benchmark::State& state) {
    if (!HaveGfs(state)) return;
    static int argc = 1;
    static char name[] = "WeatherBench";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(argc, argv);
    WeatherDatabase db;
    db.SetProperty(kPropForecastFile, kGfs.string());
    const auto snap = db.Snapshot();
    WeatherDrawSettings s;
    s.time = snap->Parameters().front().first;
    s.layers = {{kDrawFill, kKindTemperature},
                {kDrawLines, kKindPressure},
                {kDrawSymbols, kKindWind},
                {kDrawFill, kKindAlarmZone}};
    s.expression = "4,15,>,12.861111";
    chartengine::TGeoProjectionInit init;
    init.scale = 20000000;
    init.centreLat = geodesy::LatToUnits(45);
    init.centreLon = geodesy::LonToUnits(-30);
    init.densityX = init.densityY = 3780;
    const chartengine::ViewTransform transform(init, 0.0, 1920, 1080);
    ChartWeatherView view(transform);
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        DrawWeatherLayer(painter, view, *snap, s);
    }
}
BENCHMARK(BM_LayerFullHd)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    AddBenchMachineContext("BM_LayerFullHd under 30 ms; BM_ValuesAtPoint median under 50 us");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
