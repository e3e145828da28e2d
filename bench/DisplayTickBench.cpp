// Display tick: the take-over of a new full-screen chart picture (1920 x 1080) by the
// chart frame, as the 100 ms tick does it: the view's front picture into the chart
// bitmap, the static layer, a frame with the dynamic items. The view is the real chart
// view on the demo chart with background drawing on; its picture is drawn once before
// the loop, so only the take-over is timed. A second case times an ordinary frame after
// new own-ship data (no new picture).
#include <QCursor>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include <benchmark/benchmark.h>

#include "bench/BenchMachine.h"

#include "bench/DemoViewSupport.h"
#include "chartdisplay/ChartFrame.h"
#include "chartdisplay/DisplayGlobals.h"
#include "frame/app/ChartLayers.h"
#include "frame/app/MapViewForDisplay.h"

using namespace chartengine;
namespace fs = std::filesystem;

namespace {

std::atomic<int> g_pictures{0};

std::int32_t OnViewEvent(int code, std::int32_t, std::int32_t, std::int32_t, std::string) {
    if (code == 1) ++g_pictures;
    return 0;
}

// The demo chart in a 1920 x 1080 view with its first picture drawn.
class DemoScreen {
public:
    DemoScreen() : window_(1920, 1080) {
        benchsupport::EnsureApp("DisplayTickBench");
        const fs::path file = benchsupport::MakeDemoFolder("displaytickbench", &folder_);
        if (file.empty()) return;
        benchsupport::ConfigureDemoView(view, window_, manager_, file, OnViewEvent);
        // The main chart's switches as the workstation sets them (the window erased
        // before each picture among them), so that the picture takes the program's path.
        view.SetOverlayFlags(ChartOverlayFlags(false, false, false).main);
        view.BeginUpdate();
        view.SetView(30000.0, geodesy::LonToUnits(-20.0), geodesy::LatToUnits(-40.5), 0.0, 0);
        view.EndUpdate(false);
        for (int i = 0; i < 1000 && (view.FrontPicture().isNull() || view.IsBackgroundBusy()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ok_ = g_pictures > 0 && !view.FrontPicture().isNull();
    }
    ~DemoScreen() {
        view.UnInit();
        platform::SetProgramFolder({});
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    bool Ok() const { return ok_; }

    MapView view;

private:
    fs::path folder_;
    MapWindow window_;
    MapManager manager_;
    bool ok_ = false;
};

// A frame over the view with the own ship in the middle of the chart.
void PrepareFrame(ChartFrame& frame, MapViewForDisplay& display) {
    StartupComplete = true;
    frame.SetMainView(&display);
    frame.scaleDenominator = display.GetScale();
    frame.items.ownPositionKnown = true;
    frame.ownShip.position1 = geodesy::ToUnits({-40.5, -20.0});
    frame.ownShip.cog1 = 45.0f;
    frame.ownShip.sog1 = 6.0f;
}

void BM_PictureTakeOverTick(benchmark::State& state) {
    DemoScreen screen;
    if (!screen.Ok()) {
        state.SkipWithError("demo chart view has no picture");
        return;
    }
    const std::function<QCursor(int)> noCursor = [](int) { return QCursor(); };
    MapViewForDisplay display(screen.view, noCursor);
    ChartFrame frame(QSize(1920, 1080));
    PrepareFrame(frame, display);
    for (auto _ : state) {
        ChartPictureReady = true;
        const DisplayTickResult r = frame.RunDisplayTick(false);
        benchmark::DoNotOptimize(r);
    }
    StartupComplete = false;
}
BENCHMARK(BM_PictureTakeOverTick)->Unit(benchmark::kMillisecond);

void BM_OwnShipFrameTick(benchmark::State& state) {
    DemoScreen screen;
    if (!screen.Ok()) {
        state.SkipWithError("demo chart view has no picture");
        return;
    }
    const std::function<QCursor(int)> noCursor = [](int) { return QCursor(); };
    MapViewForDisplay display(screen.view, noCursor);
    ChartFrame frame(QSize(1920, 1080));
    PrepareFrame(frame, display);
    ChartPictureReady = true;
    frame.RunDisplayTick(false);
    for (auto _ : state) {
        const DisplayTickResult r = frame.RunDisplayTick(true);
        benchmark::DoNotOptimize(r);
    }
    StartupComplete = false;
}
BENCHMARK(BM_OwnShipFrameTick)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    AddBenchMachineContext(
        "the longest display tick step under 10 ms: BM_PictureTakeOverTick and BM_OwnShipFrameTick each well under it");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
