// Chart drawing and danger query speed on US4MD81M with the demo and World charts:
// a 1920 x 1080 picture at 1:50 000, 1:200 000 and the whole-cell scale, each also
// with 200 demo datasets installed elsewhere in the world (the cost must follow what
// is in view, not what is installed), and a danger query over a 2 NM x 0.5 NM box.
// Goals: picture median under 30 ms; with 200 more datasets within 20 %; danger
// query median under 2 ms. Skips when the shared chart data is absent.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include "platform/chartengine/DangerQuery.h"
#include "platform/chartengine/DemoChart.h"
#include "platform/chartengine/Renderer.h"
#include "platform/chartengine/S57Import.h"
#include "platform/chartengine/WorldChart.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/win/Trace.h"
#include "tests/support/MovedDataset.h"

using namespace chartengine;
namespace fs = std::filesystem;

namespace {

// Times chart drawing and the danger search over one cell that is read once and shared. Load()
// builds the chart databases on its first call, and each benchmark checks its ok flag before using
// them. The picture benchmark needs App() first, then builds its queries, runs them and draws
// inside the timed loop. The danger search uses only the cell's own database and prepares its area
// and filter before timing starts. The data folder comes from the environment variable if it is
// set, otherwise from the path compiled in.
fs::path SharedData() {
    if (const char* env = std::getenv("ZAVIVU_SHARED_DATA")) return env;
    return ZAVIVU_SHARED_DATA_DEFAULT;
}

// With ok false the pointers must not be used. With ok true all are set except world, which stays
// null when its coastline file is not found or not read.
struct Charts {
    bool ok = false;
    DatasetPtr cell;
    ChartDatabasePtr enc, demo, world, demoWithMore;
};

// The static runs the lambda once, so a failed load is remembered too and later calls do not try
// again.
const Charts& Load() {
    static Charts c = [] {
        Charts c;
        platform::SetTraceToStderr(false);
        const fs::path file = SharedData() / "enc" / "US4MD81M" / "US4MD81M.000";
        if (!fs::exists(file)) return c;
        CellRead read = ReadS57Cell(file);
        if (!read.ok) return c;
        c.cell = std::make_shared<Dataset>(std::move(read.dataset));
        auto view = [](std::string name, std::vector<DatasetPtr> sets) {
            auto v = std::make_shared<ChartDatabaseView>();
            v->name = std::move(name);
            // Taken from v->name because the parameter has just been moved from. Both "Demo"
            // databases pass the same name here, and a picture uses one or the other, never both.
            v->guid = GuidFromName(v->name);
            v->datasets = std::move(sets);
            return ChartDatabasePtr(v);
        };
        c.enc = view("ENC", {c.cell});
        const Dataset demo = MakeDemoDataset();
        c.demo = view("Demo", {std::make_shared<Dataset>(demo)});
        std::vector<DatasetPtr> more = {std::make_shared<Dataset>(demo)};
        // Fills 20 columns by 10 rows: i = 199 gives the name ZZ5D1199 with 115 and 30.
        for (int i = 0; i < 200; ++i)
            more.push_back(testsupport::MovedDataset(demo, "ZZ5D" + std::to_string(1000 + i), -170.0 + (i % 20) * 15.0,
                                                     -60.0 + (i / 20) * 10.0));
        c.demoWithMore = view("Demo", std::move(more));
        Dataset world;
        // Without this file the pictures hold one database fewer, so their times do not compare
        // with those of a run that has it.
        if (auto gshhg = FindGshhgFile('c'); gshhg && ReadGshhg(*gshhg, world)) {
            world.scaleBand = 1;
            c.world = view("World", {std::make_shared<Dataset>(std::move(world))});
        }
        c.ok = true;
        return c;
    }();
    return c;
}

// Qt picks its platform while the object is built, so the variable must be set before; a value
// already there wins. The arguments are static because Qt refers to them for the application's
// whole life.
QGuiApplication& App() {
    static int argc = 1;
    static char name[] = "ChartRenderBench";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(argc, argv);
    return app;
}

// state.range(0): scale (0 = the whole cell), range(1): 1 with 200 more datasets.
void BM_RenderPicture(benchmark::State& state) {
    App();
    const Charts& c = Load();
    if (!c.ok) {
        state.SkipWithError("US4MD81M not available");
        return;
    }
    const GeoRect& b = c.cell->bounds;
    // Added in 64 bits because two 32-bit units can overflow: 1200000000 twice is 2400000000,
    // above the limit of 2147483647.
    const UnitPoint centre{static_cast<std::int32_t>((static_cast<std::int64_t>(b.west) + b.east) / 2),
                           static_cast<std::int32_t>((static_cast<std::int64_t>(b.south) + b.north) / 2)};
    const int density = 3780;
    std::uint32_t scale = static_cast<std::uint32_t>(state.range(0));
    if (scale == 0) {
        const geodesy::Inverse w = geodesy::GreatCircleInverse(geodesy::FromUnits({b.west, centre.lat}),
                                                               geodesy::FromUnits({b.east, centre.lat}));
        // Ground width in metres times pixels per metre, over 1800 pixels, which leaves 120 of the
        // 1920 as margin. A cell 20 NM wide gives 20 * 1852 * 3780 / 1800 = 77784. The height
        // plays no part.
        scale = static_cast<std::uint32_t>(w.distanceNm * 1852.0 * density / 1800.0);
    }
    TGeoProjectionInit init;
    init.scale = scale;
    init.centreLon = centre.lon;
    init.centreLat = centre.lat;
    init.densityX = init.densityY = density;
    const ViewTransform view(init, 0.0, 1920, 1080);
    std::vector<ChartDatabasePtr> dbs = {c.enc, state.range(1) ? c.demoWithMore : c.demo};
    if (c.world) dbs.push_back(c.world);
    QImage image(1920, 1080, QImage::Format_RGB32);
    RenderRequest r;
    r.view = view;
    r.properties.safetyContour = 10.0;
    r.properties.safetyDepth = 10.0;
    // Lives outside the loop because the request keeps a pointer to it; every pass therefore has
    // to clear it before drawing.
    EngineScene scene;
    r.scene = &scene;
    for (auto _ : state) {
        // Queries are built for every pass, as a view does.
        std::vector<std::unique_ptr<ChartQuery>> queries;
        // Holds plain pointers to objects owned by queries; they stay valid as that vector grows,
        // since only the owning pointers move.
        std::vector<const ChartQuery*> list;
        // Reaches 10 pixels past each edge of the picture, from -10 to 1930 across and -10 to 1090
        // down.
        const GeoRect cover = view.WindowRectToGeoRect(QRectF(-10, -10, 1940, 1100));
        for (const ChartDatabasePtr& db : dbs) {
            auto q = std::make_unique<ChartQuery>(db);
            q->SetCover(cover);
            // Whole-number division: at 1:50 000 the range is 41666 to 50000.
            q->SetScaleRange(scale * 5 / 6, scale);
            // The plain pointer is taken before the move, which leaves q null. A query that fails
            // joins neither vector and is freed at the end of its turn.
            if (q->Execute() == S_OK) list.push_back(q.get()), queries.push_back(std::move(q));
        }
        scene.Clear();
        QPainter painter(&image);
        benchmark::DoNotOptimize(RenderChart(painter, list, r));
    }
    // Shows the scale worked out for the whole-cell case, whose argument is just 0.
    state.counters["scale"] = scale;
}
// Three scales by two dataset choices make six cases; only the statistics over the five
// repetitions are printed.
BENCHMARK(BM_RenderPicture)
    ->ArgsProduct({{50000, 200000, 0}, {0, 1}})
    ->ArgNames({"scale", "more"})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_DangerQuery(benchmark::State& state) {
    const Charts& c = Load();
    if (!c.ok) {
        state.SkipWithError("US4MD81M not available");
        return;
    }
    const GeoRect& b = c.cell->bounds;
    const geodesy::LatLon mid =
        geodesy::FromUnits({static_cast<std::int32_t>((static_cast<std::int64_t>(b.west) + b.east) / 2),
                            static_cast<std::int32_t>((static_cast<std::int64_t>(b.south) + b.north) / 2)});
    // 2 NM along a course of 045, 0.5 NM wide.
    const geodesy::LatLon a = geodesy::RhumbDirect(mid, 315.0, 0.25);
    // Lies opposite a, each 0.25 NM from mid at right angles to the course, which makes the 0.5 NM
    // width. The box starts at mid and runs forward from it.
    const geodesy::LatLon d = geodesy::RhumbDirect(mid, 135.0, 0.25);
    const geodesy::LatLon bb = geodesy::RhumbDirect(a, 45.0, 2.0);
    const geodesy::LatLon cc = geodesy::RhumbDirect(d, 45.0, 2.0);
    DangerFilter filter;
    filter.SetSafetyContour(10.0);
    filter.SetSafetyDepth(10.0);
    DangerQuery q;
    q.SetDatabase(c.enc);
    q.SetFilter(&filter);
    // The corners go round the outline; swapping the last two would make the sides cross.
    q.SetSearchArea({geodesy::ToUnits(a), geodesy::ToUnits(bb), geodesy::ToUnits(cc), geodesy::ToUnits(d)});
    std::size_t found = 0;
    for (auto _ : state) {
        std::vector<DangerHit> hits;
        q.Search(hits);
        found = hits.size();
    }
    // The count from the last pass; 0 would mean the time was measured on a box where nothing was
    // found.
    state.counters["objects"] = static_cast<double>(found);
}
BENCHMARK(BM_DangerQuery)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
