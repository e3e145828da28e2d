// Many charts installed: 2000 cells in a chart database, each a copy of the real cell
// US4MD81M moved to its place on a grid of 0.3 x 0.3 degrees, so that about 200 meet a
// 1:1 000 000 view and about 10 a 1:50 000 view. Each copy keeps one object in
// kThinning of the real cell (all of its coverage), so that 2000 of them fit in the
// memory and disk of a developer's machine; the cost of one cell's drawing is not what
// is measured here, the cost of the cells installed around it is.
//   Picture50k/installed:1|10|2000 - a 1920 x 1080 picture at 1:50 000 with only the cell
//       at the centre, only the cells in view, and all 2000 installed
//   Picture1M                      - the same at 1:1 000 000 with all installed
//   Pan50k                         - the 1:50 000 picture moved by a quarter screen, back
//                                    and forth
//   ChartList/installed:10|2000    - the chart library's list of every dataset
//   CatalogueAlongRoute/installed: - the catalogue of the datasets a 20 NM route crosses
//   CatalogueByName/installed:     - the catalogue of 10 datasets by their codes
//   DatasetsInView/installed:      - the store's datasets meeting the 1:50 000 view
//   SelectInView/installed:        - the datasets a 1:50 000 view's query selects
//   (installed:10 is the store with only the cells meeting the 1:50 000 view: the
//   peer that shows whether a query grows with the cells installed)
// Goals: Picture50k with 2000 installed at most 1.2 x the same view with one installed
// (counters "x one cell" and "x in-view cells only": the peers drawn in the same run;
// "picture with chart %": how much of the picture the cells drawn cover);
// Picture1M under 50 ms; the catalogue and view queries do not grow with the cells
// installed.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>

#include "bench/BenchMachine.h"
#include "bench/CellCopies.h"
#include "chartmaint/ChartCatalogue.h"
#include "platform/chartengine/ChartQuery.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/EngineObjects.h"
#include "platform/chartengine/Renderer.h"
#include "platform/chartengine/S57CellRead.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"

namespace fs = std::filesystem;
using namespace chartengine;

namespace {

constexpr int kColumns = 50, kRows = 40;  // 2000 cells
constexpr double kStep = 0.3;             // degrees between neighbouring cells
constexpr std::size_t kThinning = 16;
constexpr int kWidth = 1920, kHeight = 1080, kDensity = 3780;

QGuiApplication& App() {
    static int argc = 1;
    static char name[] = "ManyChartsBench";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(argc, argv);
    return app;
}

Dataset Moved(const Dataset& thin, const std::string& name, double dLon, double dLat) {
    Dataset d = thin;
    const std::int32_t ox = geodesy::LonToUnits(dLon), oy = geodesy::LatToUnits(dLat);
    auto move = [&](UnitPoint& p) {
        p.lon += ox;
        p.lat += oy;
    };
    d.header.cellName = name;
    d.header.fileName = name + ".000";
    d.guid = DatasetGuid(name);
    d.bounds = GeoRect::Empty();
    for (ChartObject& o : d.objects) {
        o.bounds = GeoRect::Empty();
        for (UnitPoint& p : o.vertices) move(p), o.bounds.Include(p), d.bounds.Include(p);
    }
    for (Polygon& poly : d.coverage)
        for (auto& ring : poly.rings)
            for (UnitPoint& p : ring) move(p);
    for (QualityArea& q : d.quality)
        for (auto& ring : q.area.rings)
            for (UnitPoint& p : ring) move(p);
    return d;
}

// CPU seconds of all the process's threads (the bands' too).
double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::string CellName(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "US5M%04d", i);
    return name;
}

struct Installation {
    bool ok = false;
    fs::path root;
    UnitPoint centre{};  // of the 1:50 000 view: the middle of the centre cell
    int centreCell = 0;
    std::vector<std::string> inView;              // the cells meeting the 1:50 000 view
    std::shared_ptr<ChartStore> all, inViewOnly;  // Many.db and Few.db
    std::shared_ptr<GeoDatabase> one, few, many;
    ~Installation() {
        std::error_code ec;
        if (!root.empty()) fs::remove_all(root, ec);
    }
};

ViewTransform View(const UnitPoint& centre, std::uint32_t scale) {
    TGeoProjectionInit init;
    init.scale = scale;
    init.centreLon = centre.lon;
    init.centreLat = centre.lat;
    init.densityX = init.densityY = kDensity;
    return ViewTransform(init, 0.0, kWidth, kHeight);
}

GeoRect Cover(const ViewTransform& view) {
    return view.WindowRectToGeoRect(QRectF(-10, -10, kWidth + 20, kHeight + 20));
}

const Installation& Installed() {
    static Installation inst = [] {
        Installation in;
        platform::SetTraceToStderr(false);
        const fs::path cell = benchsupport::RealCellFolder() / "US4MD81M.000";
        if (!fs::exists(cell)) return in;
        CellRead read = ReadS57Cell(cell);
        if (!read.ok) return in;
        std::string pattern = (fs::temp_directory_path() / "manycharts-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return in;
        in.root = pattern;
        platform::SetProgramFolder(in.root);
        fs::create_directories(in.root / "Charts");
        Dataset thin = read.dataset;
        thin.objects.clear();
        for (std::size_t i = 0; i < read.dataset.objects.size(); ++i)
            if (i % kThinning == 0) thin.objects.push_back(read.dataset.objects[i]);
        for (ChartObject& o : thin.objects) o.slaves.clear(), o.masters.clear();

        in.centreCell = (kRows / 2) * kColumns + kColumns / 2;
        const Dataset centre = Moved(thin, CellName(in.centreCell), kStep * (kColumns / 2), kStep * (kRows / 2));
        in.centre = {static_cast<std::int32_t>((std::int64_t{centre.bounds.west} + centre.bounds.east) / 2),
                     static_cast<std::int32_t>((std::int64_t{centre.bounds.south} + centre.bounds.north) / 2)};
        const GeoRect view = Cover(View(in.centre, 50000));

        ChartStore many, few, one;
        if (!many.Open(in.root / "Charts" / "Many.db", true) || !few.Open(in.root / "Charts" / "Few.db", true) ||
            !one.Open(in.root / "Charts" / "One.db", true))
            return in;
        for (int i = 0; i < kColumns * kRows; ++i) {
            const Dataset d = Moved(thin, CellName(i), kStep * (i % kColumns), kStep * (i / kColumns));
            if (!many.WriteDataset(d)) return in;
            if (RectsIntersect(d.bounds, view)) {
                in.inView.push_back(d.header.cellName);
                few.WriteDataset(d);
            }
            if (i == in.centreCell) one.WriteDataset(d);
        }
        many.Close(), few.Close(), one.Close();
        in.all = std::make_shared<ChartStore>();
        in.all->Open(in.root / "Charts" / "Many.db", false);
        in.inViewOnly = std::make_shared<ChartStore>();
        in.inViewOnly->Open(in.root / "Charts" / "Few.db", false);
        in.one = std::make_shared<GeoDatabase>();
        in.few = std::make_shared<GeoDatabase>();
        in.many = std::make_shared<GeoDatabase>();
        in.ok = in.one->OpenFile(in.root / "Charts" / "One.db") == S_OK &&
                in.few->OpenFile(in.root / "Charts" / "Few.db") == S_OK &&
                in.many->OpenFile(in.root / "Charts" / "Many.db") == S_OK;
        return in;
    }();
    return inst;
}

// One picture as a chart view draws it: a query per database, built for the pass.
void Draw(const ChartDatabasePtr& db, const ViewTransform& view, std::uint32_t scale, QImage& image, EngineScene& scene,
          std::size_t* datasets = nullptr) {
    RenderRequest r;
    r.view = view;
    r.properties.safetyContour = 10.0;
    r.properties.safetyDepth = 10.0;
    r.scene = &scene;
    ChartQuery q(db);
    q.SetCover(Cover(view));
    q.SetScaleRange(scale * 5 / 6, scale);
    if (q.Execute() != S_OK) return;
    if (datasets) *datasets = q.Datasets().size();
    scene.Clear();
    QPainter painter(&image);
    benchmark::DoNotOptimize(RenderChart(painter, {&q}, r));
}

void Picture(benchmark::State& state, std::uint32_t scale, int installed) {
    App();
    const Installation& in = Installed();
    if (!in.ok) {
        state.SkipWithError("no real cell data");
        return;
    }
    const ChartDatabasePtr db = installed == 1 ? in.one->View() : installed == 2000 ? in.many->View() : in.few->View();
    const ViewTransform view = View(in.centre, scale);
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    EngineScene scene;
    std::size_t drawn = 0;
    // The first picture of a view prepares each dataset for drawing once (kept for the
    // pictures after it); timed apart.
    const auto start = std::chrono::steady_clock::now();
    Draw(db, view, scale, image, scene, &drawn);
    state.counters["first ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    double seconds = 0.0;
    const double cpuBefore = ProcessCpuSeconds();
    for (auto _ : state) {
        const auto t = std::chrono::steady_clock::now();
        Draw(db, view, scale, image, scene, &drawn);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
    }
    state.counters["CPU all threads ms"] =
        (ProcessCpuSeconds() - cpuBefore) * 1e3 /
        static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    if (installed == 2000 && scale == 50000) {
        // The peers in the same run: the same view with only the centre cell, and with
        // only the cells in view, installed.
        auto median = [&](const ChartDatabasePtr& peer) {
            std::vector<double> times;
            for (int i = 0; i < 21; ++i) {
                const auto t = std::chrono::steady_clock::now();
                Draw(peer, view, scale, image, scene);
                times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
            }
            std::nth_element(times.begin(), times.begin() + 10, times.end());
            return times[10];
        };
        const double mine = seconds / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
        state.counters["x one cell"] = mine / median(in.one->View());
        state.counters["x in-view cells only"] = mine / median(in.few->View());
    }
    state.counters["datasets drawn"] = static_cast<double>(drawn);
    state.counters["installed"] = static_cast<double>(db->datasets.size());
    // The share of the picture with chart data drawn: a view at the edge of the one cell
    // installed is partly empty, the same view among its neighbours is full.
    QRegion covered;
    for (const EngineScene::DrawnDataset& d : scene.AllDrawn()) covered += d.region;
    double pixels = 0.0;
    for (const QRect& rect : covered) pixels += static_cast<double>(rect.width()) * rect.height();
    state.counters["picture with chart %"] = 100.0 * pixels / (static_cast<double>(kWidth) * kHeight);
}

void Picture50k(benchmark::State& state) {
    const Installation& in = Installed();
    const int installed = state.range(0) == 10 ? static_cast<int>(in.inView.size()) : static_cast<int>(state.range(0));
    Picture(state, 50000, installed == 1 || installed == 2000 ? installed : 10);
}

void Picture1M(benchmark::State& state) { Picture(state, 1000000, 2000); }

void Pan50k(benchmark::State& state) {
    App();
    const Installation& in = Installed();
    if (!in.ok) {
        state.SkipWithError("no real cell data");
        return;
    }
    const ChartDatabasePtr db = in.many->View();
    const ViewTransform first = View(in.centre, 50000);
    const UnitPoint moved = first.WindowToPosition(QPointF(kWidth / 2.0 + kWidth / 4.0, kHeight / 2.0));
    const ViewTransform views[2] = {first, View(moved, 50000)};
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    EngineScene scene;
    int flip = 0;
    for (auto _ : state) Draw(db, views[flip ^= 1], 50000, image, scene);
}

// The store of a query benchmark: all 2000 cells, or only those meeting the view.
std::shared_ptr<ChartStore> Store(const benchmark::State& state, const Installation& in) {
    return state.range(0) == 2000 ? in.all : in.inViewOnly;
}

void ChartList(benchmark::State& state) {
    const Installation& in = Installed();
    if (!in.ok) {
        state.SkipWithError("no real cell data");
        return;
    }
    chartmaint::StoreDatasetDirectory directory(Store(state, in), "Many");
    std::vector<chartmaint::DatasetInformation> list;
    for (auto _ : state) directory.ListDatasets(&list);
    state.counters["datasets"] = static_cast<double>(list.size());
}

void CatalogueAlongRoute(benchmark::State& state) {
    const Installation& in = Installed();
    if (!in.ok) {
        state.SkipWithError("no real cell data");
        return;
    }
    auto directory = std::make_shared<chartmaint::StoreDatasetDirectory>(Store(state, in), "Many");
    const geodesy::LatLon start = geodesy::FromUnits(in.centre);
    const UnitPoint end = geodesy::ToUnits(geodesy::RhumbDirect(start, 60.0, 20.0));
    const std::vector<std::int32_t> route = {in.centre.lon, in.centre.lat, end.lon, end.lat};
    chartmaint::cChartCatalogue catalogue;
    for (auto _ : state) catalogue.LoadAlongRoute(directory, &route, 0xFF, -1);
    state.counters["datasets"] = static_cast<double>(catalogue.Count());
}

void CatalogueByName(benchmark::State& state) {
    const Installation& in = Installed();
    if (!in.ok) {
        state.SkipWithError("no real cell data");
        return;
    }
    auto directory = std::make_shared<chartmaint::StoreDatasetDirectory>(Store(state, in), "Many");
    std::string codes;
    for (std::size_t i = 0; i < 10 && i < in.inView.size(); ++i) codes += in.inView[i] + ";";
    chartmaint::cChartCatalogue catalogue;
    for (auto _ : state) catalogue.LoadByName(directory, codes);
    state.counters["datasets"] = static_cast<double>(catalogue.Count());
}

void DatasetsInView(benchmark::State& state) {
    const Installation& in = Installed();
    if (!in.ok) {
        state.SkipWithError("no real cell data");
        return;
    }
    const GeoRect cover = Cover(View(in.centre, 50000));
    std::size_t found = 0;
    const std::shared_ptr<ChartStore> store = Store(state, in);
    for (auto _ : state) found = store->DatasetsIn(cover).size();
    state.counters["datasets"] = static_cast<double>(found);
}

void SelectInView(benchmark::State& state) {
    const Installation& in = Installed();
    if (!in.ok) {
        state.SkipWithError("no real cell data");
        return;
    }
    const ChartDatabasePtr db = state.range(0) == 2000 ? in.many->View() : in.few->View();
    const GeoRect cover = Cover(View(in.centre, 50000));
    std::size_t found = 0;
    for (auto _ : state) {
        ChartQuery q(db);
        q.SetCover(cover);
        q.SetScaleRange(50000 * 5 / 6, 50000);
        q.Execute();
        found = q.Datasets().size();
    }
    state.counters["datasets"] = static_cast<double>(found);
}

}  // namespace

BENCHMARK(Picture50k)->Arg(1)->Arg(10)->Arg(2000)->ArgName("installed")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Picture1M)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Pan50k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ChartList)->Arg(10)->Arg(2000)->ArgName("installed")->Unit(benchmark::kMillisecond);
BENCHMARK(CatalogueAlongRoute)->Arg(10)->Arg(2000)->ArgName("installed")->Unit(benchmark::kMillisecond);
BENCHMARK(CatalogueByName)->Arg(10)->Arg(2000)->ArgName("installed")->Unit(benchmark::kMillisecond);
BENCHMARK(DatasetsInView)->Arg(10)->Arg(2000)->ArgName("installed")->Unit(benchmark::kMillisecond);
BENCHMARK(SelectInView)->Arg(10)->Arg(2000)->ArgName("installed")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    AddBenchMachineContext(
        "Picture50k/installed:2000 at most 1.2 x Picture50k/installed:1; Picture1M "
        "under 50 ms; queries not growing with the cells installed");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
