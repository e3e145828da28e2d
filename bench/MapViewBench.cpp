// Chart view: the time from closing an update bracket (EndUpdate) to the picture
// report (callback code 1) for a 1920 x 1080 view of the demo chart, with background
// drawing on. Each iteration pans to the other of two centres, so every pass draws.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include <benchmark/benchmark.h>

#include "bench/DemoViewSupport.h"

using namespace chartengine;
namespace fs = std::filesystem;

namespace {

std::mutex g_mutex;
std::condition_variable g_cv;
int g_pictures = 0;

std::int32_t OnViewEvent(int code, std::int32_t, std::int32_t, std::int32_t, std::string) {
    if (code == viewevent::kPicture) {
        std::lock_guard lock(g_mutex);
        ++g_pictures;
        g_cv.notify_all();
    }
    return 0;
}

void BM_EndUpdateToPicture(benchmark::State& state) {
    benchsupport::EnsureApp("MapViewBench");
    fs::path folder;
    const fs::path file = benchsupport::MakeDemoFolder("mapviewbench", &folder);
    if (file.empty()) {
        state.SkipWithError("demo chart could not be built");
        return;
    }

    MapManager manager;
    MapWindow window(1920, 1080);
    {
        MapView view;
        benchsupport::ConfigureDemoView(view, window, manager, file, OnViewEvent);

        const std::int32_t lat = geodesy::LatToUnits(-40.5);
        const std::int32_t lons[2] = {geodesy::LonToUnits(-20.0), geodesy::LonToUnits(-19.99)};
        int flip = 0;
        for (auto _ : state) {
            int before;
            {
                std::lock_guard lock(g_mutex);
                before = g_pictures;
            }
            flip ^= 1;
            view.BeginUpdate();
            view.SetView(30000.0, lons[flip], lat, 0.0, 0);
            const auto start = std::chrono::steady_clock::now();
            view.EndUpdate(false);
            std::unique_lock lock(g_mutex);
            g_cv.wait_for(lock, std::chrono::seconds(10), [&] { return g_pictures > before; });
            const auto end = std::chrono::steady_clock::now();
            state.SetIterationTime(std::chrono::duration<double>(end - start).count());
            // Let the thread go back to waiting before the next change.
            lock.unlock();
            for (int i = 0; i < 1000 && view.IsBackgroundBusy(); ++i)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        view.UnInit();
    }
    platform::SetProgramFolder({});
    std::error_code ec;
    fs::remove_all(folder, ec);
}
BENCHMARK(BM_EndUpdateToPicture)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
