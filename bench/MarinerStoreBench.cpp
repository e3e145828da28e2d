// Mariner store speed:
//   OwnTrackPointWrite - one recorded own-ship point as the display tick writes it (a
//                        look-up and an add, committed on its own, WAL with normal sync)
//   ReadTrackPoints    - all 2000 points of a track through the batch read
// Goal: OwnTrackPointWrite median under 0.2 ms (run with --benchmark_repetitions=10).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "frame/core/SettingsRecord.h"
#include "mariner/MarinerObjectStore.h"
#include "platform/win/Trace.h"

namespace fs = std::filesystem;

namespace {

struct BenchStore {
    BenchStore() {
        platform::SetTraceToStderr(false);
        std::string pattern = (fs::temp_directory_path() / "mariner-bench-XXXXXX").string();
        folder = mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path("/tmp/mariner-bench");
        MarinerObjectStore::Folders f{folder / "Data_A", folder / "Data_A", folder / "Replay"};
        store.OpenStore(f);
    }
    ~BenchStore() {
        store.CloseStore();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    fs::path folder;
    MarinerObjectStore store;
};

void OwnTrackPointWrite(benchmark::State& state) {
    BenchStore b;
    const std::uint32_t id = b.store.StartOwnTrack();
    std::uint16_t number = 0;
    MarinerObjectPoint p{};
    p.id = id;
    for (auto _ : state) {
        p.number = number++;
        p.lat = 32400000 + number;
        p.lon = 6000000 + number;
        benchmark::DoNotOptimize(b.store.WritePoint(p));
        if (number == 60000) {
            // A new track before the point numbers run out.
            state.PauseTiming();
            SettingsRecord.RecordingTrackId = 0;
            p.id = b.store.StartOwnTrack();
            number = 0;
            state.ResumeTiming();
        }
    }
    SettingsRecord.RecordingTrackId = 0;
}
BENCHMARK(OwnTrackPointWrite)->Unit(benchmark::kMicrosecond);

void ReadTrackPoints(benchmark::State& state) {
    BenchStore b;
    const std::uint32_t id = b.store.AllocateObjectId(kObjectTrack);
    b.store.IdFile().Begin();
    for (int n = 1; n <= 2000; ++n) {
        MarinerObjectPoint p{};
        p.id = id;
        p.number = static_cast<std::uint16_t>(n);
        b.store.WritePoint(p);
    }
    b.store.IdFile().Commit();
    for (auto _ : state) benchmark::DoNotOptimize(b.store.ReadPoints(id));
}
BENCHMARK(ReadTrackPoints)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
