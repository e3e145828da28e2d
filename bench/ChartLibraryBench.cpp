// The chart library over 20 000 generated datasets: the tree data the loading thread
// builds (target under 500 ms) and the boundary overlay drawn at world scale into a
// 1920x1080 picture (target under 30 ms).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "chartmaint/ChartCatalog.h"
#include "chartmaint/ChartCatalogue.h"

namespace {

// Makes up a directory of dataset records in memory and times two uses of it: building the tree
// from the directory, and drawing the catalogue's overlay through a world-scale view. Each
// benchmark fills its own directory before its loop, so generating the records is not timed. The
// overlay benchmark also loads the catalogue and sets up the view beforehand, which leaves the
// picture fill and the drawing in the loop.
constexpr int kDatasets = 20000;

// Drops the fraction, so 1.0 degree gives 11930464. The result must fit 32 signed bits, which
// limits the input to just under 180 degrees.
std::int32_t Units(double degrees) { return static_cast<std::int32_t>(degrees * 11930464.711111111); }

// Datasets on a grid over the world, named like cells, in 40 agencies.
class GeneratedDirectory : public chartmaint::IDatasetDirectory {
public:
    GeneratedDirectory() {
        for (int i = 0; i < kDatasets; ++i) {
            chartmaint::DatasetInformation d;
            // 200 columns by 100 rows: the last dataset starts at 177.21 east, 68.6 north, so
            // adding its size still stays within the range of Units.
            const double lon = -179.0 + (i % 200) * 1.79, lat = -70.0 + (i / 200) * 1.4;
            // A western longitude wraps when made unsigned: -179 degrees is -2135553183 units,
            // stored as 2159414113.
            d.west = static_cast<std::uint32_t>(Units(lon));
            d.east = static_cast<std::uint32_t>(Units(lon + 1.0));
            d.south = Units(lat);
            d.north = Units(lat + 0.8);
            d.band = 1 + i % 7;
            d.group = 100 + (i * 7919) % 40;
            char code[16];
            // 7919 shares no factor with 1000000, so the codes are scattered but never repeat; i =
            // 1 gives X1007919.
            std::snprintf(code, sizeof code, "X%d%06d", i % 7, (i * 7919) % 1000000);
            d.code = code;
            d.name = code;
            d.groupName = "Agency " + std::to_string(d.group);
            all_.push_back(d);
        }
    }
    bool ListDatasets(std::vector<chartmaint::DatasetInformation>* out) const override {
        *out = all_;
        return true;
    }
    std::optional<chartmaint::DatasetInformation> FindDataset(const std::string&) const override {
        return std::nullopt;
    }
    std::string DatabaseName() const override { return "(S57 BENCH)"; }

private:
    std::vector<chartmaint::DatasetInformation> all_;
};

void BM_TreeData(benchmark::State& state) {
    GeneratedDirectory directory;
    for (auto _ : state) {
        chartmaint::DatasetTree tree = chartmaint::BuildDatasetTree(directory);
        benchmark::DoNotOptimize(tree.groups.size());
    }
}
BENCHMARK(BM_TreeData)->Unit(benchmark::kMillisecond);

void BM_OverlayAtWorldScale(benchmark::State& state) {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    // The library may call this function several times, but Qt allows one application object; it
    // keeps using argc and argv, hence the statics.
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
    auto directory = std::make_shared<GeneratedDirectory>();
    chartmaint::CXChartCatalogue overlay;
    overlay.LoadByBand(std::make_shared<chartmaint::DatasetDirectoryObject>(directory), 0xFF, -1);
    chartengine::TGeoProjectionInit init;
    init.scale = 40000000;
    init.densityX = init.densityY = 3780;
    const chartengine::ViewTransform view(init, 0.0, 1920, 1080);
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        overlay.Draw(painter, view, image.rect(), qRgb(200, 0, 200), 0, qRgb(0, 0, 0));
    }
}
BENCHMARK(BM_OverlayAtWorldScale)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
