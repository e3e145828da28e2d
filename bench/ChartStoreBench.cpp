// Chart store speed on the real cell US4MD81M (with its three updates):
//   GdalReadCell       - GDAL alone reads every feature with its geometry (the yardstick)
//   ImportCell         - our import: GDAL read, decoding and the store transaction
//   LoadFromStore      - loading the stored dataset into memory for drawing, with its index
// Goals: LoadFromStore at least 10x faster than GdalReadCell; ImportCell at most 2x it
// (its counter "x GDAL" is the ratio to GDAL's read measured in the same run; "CPU ms" is
// an import's CPU time in this process and its reader process together).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>

#include <unistd.h>

#include "bench/BenchMachine.h"
#include "bench/CellCopies.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/S57Import.h"
#include "platform/chartengine/S57ReaderProcess.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"

namespace fs = std::filesystem;
using namespace chartengine;

namespace {

fs::path CellFolder() {
    const char* env = std::getenv("ZAVIVU_SHARED_DATA");
    return fs::path(env ? env : ZAVIVU_SHARED_DATA_DEFAULT) / "enc" / "US4MD81M";
}

// CPU time (user + system) so far of this process and of the reader processes kept
// between imports, by pid: the imports' CPU is the growth over a run.
std::map<pid_t, double> ImportProcessesCpuMs() {
    std::map<pid_t, double> ms{{getpid(), BenchProcessCpuMs(getpid())}};
    for (pid_t pid : IdleReaderPids()) ms[pid] = BenchProcessCpuMs(pid);
    return ms;
}

// The benchmark's own temporary folder, removed at exit (only when it was made here).
struct Scratch {
    fs::path made;
    ~Scratch() {
        std::error_code ec;
        if (!made.empty()) fs::remove_all(made, ec);
    }
};

fs::path TempFolder() {
    static Scratch scratch;
    static fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "chartstore-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) scratch.made = pattern;
        fs::path p = scratch.made.empty() ? fs::path("/tmp") : scratch.made;
        platform::SetProgramFolder(p);
        platform::SetTraceToStderr(false);
        return p;
    }();
    return folder;
}

void GdalReadCell(benchmark::State& state) {
    const fs::path cell = CellFolder() / "US4MD81M.000";
    if (!fs::exists(cell)) {
        state.SkipWithError("no real cell data");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(benchsupport::GdalReadCell(cell));
}

void ImportCell(benchmark::State& state) {
    const fs::path cell = CellFolder() / "US4MD81M.000";
    if (!fs::exists(cell)) {
        state.SkipWithError("no real cell data");
        return;
    }
    const fs::path db = TempFolder() / "import.db";
    double seconds = 0.0;  // wall time of the imports
    const std::map<pid_t, double> cpuBefore = ImportProcessesCpuMs();
    for (auto _ : state) {
        state.PauseTiming();
        for (const char* ext : {"", "-wal", "-shm"}) fs::remove(db.string() + ext);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        S57CatalogueManager manager;
        manager.SetTargetFile(db);
        if (manager.Import(cell) != S_OK) state.SkipWithError("import failed");
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // A reader started during the run counts from its start.
    double cpuMs = 0.0;
    for (const auto& [pid, ms] : ImportProcessesCpuMs()) {
        const auto before = cpuBefore.find(pid);
        cpuMs += ms - (before == cpuBefore.end() ? 0.0 : before->second);
    }
    const auto iterations = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["CPU ms"] = cpuMs / iterations;
    // The peer in the same run: GDAL's own read of the cell.
    state.counters["x GDAL"] = seconds / iterations / benchsupport::GdalReadSeconds(cell);
}

void LoadFromStore(benchmark::State& state) {
    const fs::path cell = CellFolder() / "US4MD81M.000";
    if (!fs::exists(cell)) {
        state.SkipWithError("no real cell data");
        return;
    }
    const fs::path db = TempFolder() / "load.db";
    if (!fs::exists(db)) {
        S57CatalogueManager manager;
        manager.SetTargetFile(db);
        manager.Import(cell);
    }
    ChartStore store;
    store.Open(db, false);
    const Guid guid = DatasetGuid("US4MD81M");
    std::size_t objects = 0;
    for (auto _ : state) {
        DatasetPtr ds = store.LoadDatasetUncached(guid);
        objects = ds ? ds->objects.size() : 0;
        benchmark::DoNotOptimize(ds);
    }
    state.counters["objects"] = static_cast<double>(objects);
}

}  // namespace

BENCHMARK(GdalReadCell)->Unit(benchmark::kMillisecond);
BENCHMARK(ImportCell)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadFromStore)->Unit(benchmark::kMillisecond);
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    AddBenchMachineContext(
        "LoadFromStore at least 10x faster than GdalReadCell; ImportCell at most 2x "
        "GdalReadCell (counter x GDAL)");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
