// One look-ahead search as the worker runs it (guard polygon, danger query over every
// database of the view, records with dates and clearance, highlights) over the chart
// US4MD81M imported into a temporary chart database: a ship at 12 kn on 045 in the
// middle of the cell, 600 s ahead (2 NM), sector 10 degrees.
// Goal: median under 5 ms. Skips when the shared chart data is absent.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "alarms/LocalDateTime.h"
#include "alarms/LookAheadWorker.h"
#include "platform/chartengine/EngineObjects.h"
#include "platform/chartengine/S57Import.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/win/Trace.h"

namespace fs = std::filesystem;

namespace {

fs::path SharedData() {
    // The environment variable wins; without it the path compiled into the build is used.
    if (const char* env = std::getenv("ZAVIVU_SHARED_DATA")) return env;
    return ZAVIVU_SHARED_DATA_DEFAULT;
}

// Everything the benchmark needs from one import. The other fields are usable only when ok is
// true; folder can be set even when ok is false.
struct Chart {
    bool ok = false;
    fs::path folder;
    chartengine::GeoDatabasePtr database;
    std::vector<SearchDatabase> databases;
    geodesy::UnitPoint middle{};

    // Runs at program exit for the static instance in Load. The error code overload keeps a failed
    // removal from throwing out of the destructor.
    ~Chart() {
        std::error_code ec;
        if (!folder.empty()) fs::remove_all(folder, ec);
    }
};

// Imports the cell on the first call and hands out the same result afterwards, so the five
// repetitions share one import.
const Chart& Load() {
    static Chart c;
    static bool loaded = false;
    if (loaded) return c;
    // Set before the work starts, so a failed attempt is not repeated; later calls return the same
    // chart with ok still false.
    loaded = true;
    platform::SetTraceToStderr(false);
    const fs::path cell = SharedData() / "enc" / "US4MD81M" / "US4MD81M.000";
    if (!fs::exists(cell)) return c;
    std::string pattern = (fs::temp_directory_path() / "lookahead-bench-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so pattern holds the real folder name from
    // here on.
    if (!mkdtemp(pattern.data())) return c;
    c.folder = pattern;
    const fs::path file = c.folder / "ENC.db";
    chartengine::S57CatalogueManager importer;
    importer.SetTargetFile(file);
    c.database = std::make_shared<chartengine::GeoDatabase>();
    // The order matters: the import fills ENC.db, and only then can the database open it.
    if (FAILED(importer.Import(cell)) || FAILED(c.database->OpenFile(file))) return c;
    const chartengine::ChartDatabasePtr view = c.database->View();
    if (!view || view->datasets.empty()) return c;
    const geodesy::GeoRect& b = view->datasets.front()->bounds;
    // Summed in 64 bits because two 32-bit units can overflow: 1 500 000 000 + 1 500 000 000 is
    // beyond 2 147 483 647, while the halved result fits again.
    c.middle = {static_cast<std::int32_t>((static_cast<std::int64_t>(b.west) + b.east) / 2),
                static_cast<std::int32_t>((static_cast<std::int64_t>(b.south) + b.north) / 2)};
    c.databases = {{view, "ENC"}};
    c.ok = true;
    return c;
}

void BM_LookAheadSearch(benchmark::State& state) {
    const Chart& c = Load();
    if (!c.ok) {
        state.SkipWithError("US4MD81M not available");
        return;
    }
    LookAheadOwnShip ship;
    ship.position = c.middle;
    ship.course = 45.0;
    ship.speed = 12.0;
    ship.valid = true;
    LookAheadParameters parameters;
    parameters.lookAheadTime = 600.0;
    parameters.corridorWidth = 0;
    parameters.sectorHalfAngle = 10.0;
    DangerFilterSettings settings;
    settings.safetyContour = 10.0;
    settings.safetyDepth = 10.0;
    settings.shipHeight = 20.0;
    // Created once, ahead of the timed loop, so its construction is not counted.
    const auto engine = CreateChartEngineDangerSearch();
    std::size_t dangers = 0, cautions = 0;
    int failed = 0;
    for (auto _ : state) {
        LookAheadPass pass =
            LookAheadWorker::Search(*engine, c.databases, settings, ship, parameters, LocalDateTimeNow());
        // The counters keep the last pass only; a nonzero "failed" warns that the time belongs to
        // an incomplete search.
        dangers = pass.dangers.size();
        cautions = pass.cautions.size();
        failed = pass.failedSteps;
        benchmark::DoNotOptimize(pass);
    }
    state.counters["dangers"] = static_cast<double>(dangers);
    state.counters["cautions"] = static_cast<double>(cautions);
    state.counters["failed"] = failed;
}
// Five repetitions give the median that the goal is stated in; the single runs are not printed.
BENCHMARK(BM_LookAheadSearch)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
