// The route draft on the real cell US4MD81M: Galesville to Saint Michaels at 1.5 m
// draught through our engine, the charts already taken (as in the program, where the
// engine takes them once when the databases change); once over the cell alone and once
// with the World shorelines beside it, as the program gives them inside "Professional+".
// Goal: median under 1 s. The grid the router used is shown as counters.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "platform/chartengine/ChartQuery.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/S57Import.h"
#include "platform/chartengine/WorldChart.h"
#include "platform/routing/SeaRouter.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"

namespace fs = std::filesystem;

namespace {

fs::path CellFolder() {
    const char* env = std::getenv("ZAVIVU_SHARED_DATA");
    return fs::path(env ? env : ZAVIVU_SHARED_DATA_DEFAULT) / "enc" / "US4MD81M";
}

void GalesvilleToSaintMichaels(benchmark::State& state, bool withShorelines) {
    const fs::path cell = CellFolder() / "US4MD81M.000";
    if (!fs::exists(cell)) {
        state.SkipWithError("no real cell data");
        return;
    }
    std::string pattern = (fs::temp_directory_path() / "routedraft-bench-XXXXXX").string();
    const fs::path folder = mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path("/tmp");
    platform::SetProgramFolder(folder);
    platform::SetTraceToStderr(false);
    const fs::path db = folder / "US4MD81M.db";
    {
        chartengine::S57CatalogueManager manager;
        manager.SetTargetFile(db);
        if (manager.Import(cell) != S_OK) {
            state.SkipWithError("import failed");
            return;
        }
    }
    std::vector<chartengine::ChartDatabasePtr> databases;
    chartengine::ChartStore world;
    if (withShorelines) {
        std::string error;
        if (!chartengine::BuildWorldChart(folder / "World.db", &error) || !world.Open(folder / "World.db", false)) {
            state.SkipWithError(("no World shorelines: " + error).c_str());
            return;
        }
        auto view = chartengine::LoadDatabaseView(world);
        auto renamed = std::make_shared<chartengine::ChartDatabaseView>(*view);
        renamed->name = "Professional+";
        databases.push_back(renamed);
    }
    chartengine::ChartStore store;
    store.Open(db, false);
    databases.push_back(chartengine::LoadDatabaseView(store));
    routing::SeaRouter router;
    router.SetCharts(databases);
    router.SetOptions({1.5, true, false, false});
    const geodesy::LatLon from{38 + 50.445 / 60, -(76 + 32.205 / 60)}, to{38 + 47.385 / 60, -(76 + 12.795 / 60)};
    routing::SeaRouteResult r;
    for (auto _ : state) {
        r = router.Compute(from, to);
        if (!r.found) state.SkipWithError(r.message.c_str());
    }
    state.counters["grid_w"] = r.gridWidth;
    state.counters["grid_h"] = r.gridHeight;
    state.counters["cell_m"] = r.cellMetres;
    state.counters["waypoints"] = static_cast<double>(r.points.size());
    fs::remove_all(folder);
}

}  // namespace

BENCHMARK_CAPTURE(GalesvilleToSaintMichaels, cell_alone, false)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(GalesvilleToSaintMichaels, with_world_shorelines, true)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
