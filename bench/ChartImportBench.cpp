// Import of a folder of 200 cells: copies of the real cell US4MD81M, each moved to a
// place of its own and renamed, made by the benchmark in a temporary folder.
//   ImportFolder  - the whole folder through the import (reader processes, checks,
//                   store transactions, kept cell files); reports cells per second
//   GdalReadCells - the peer: GDAL alone reads the same cells one after another
// ImportFolder also reports the CPU time of the importing thread per cell ("store ms
// per cell"): the one thread that stores cell after cell, while the readers run beside;
// the CPU time of the whole importing process per cell ("importer ms per cell": the
// storing thread, the threads that take the readers' answers and the log's copying);
// and the CPU time of the reader processes per cell ("readers ms per cell").
// Goal: at least 20 cells per second on 8 cores, using the cores.
// ZAVIVU_BENCH_CELLS=N imports N cells instead of 200 (for a quick first look).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "bench/BenchMachine.h"
#include "bench/CellCopies.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/S57Import.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"

namespace fs = std::filesystem;
using namespace chartengine;

namespace {

int CellCount() {
    static const int count = [] {
        const char* text = std::getenv("ZAVIVU_BENCH_CELLS");
        const int n = text ? std::atoi(text) : 0;
        return n > 0 ? n : 200;
    }();
    return count;
}

struct Folder {
    fs::path root;  // the temporary folder, removed at the end
    fs::path cells;
    bool ok = false;
    ~Folder() {
        std::error_code ec;
        if (!root.empty()) fs::remove_all(root, ec);
    }
};

const Folder& Cells() {
    static Folder folder = [] {
        Folder f;
        std::string pattern = (fs::temp_directory_path() / "chartimport-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return f;
        f.root = pattern;
        f.cells = f.root / "ENC_ROOT";
        platform::SetProgramFolder(f.root);
        platform::SetTraceToStderr(false);
        benchsupport::CellCopier copier;
        if (!copier.Ok()) return f;
        f.ok = true;
        // A grid of 20 x 10 places, each about the real cell's size.
        for (int i = 0; i < CellCount() && f.ok; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "US5B%04d", i);
            f.ok = copier.Write(f.cells, name, 0.3 * (i % 20), 0.2 * (i / 20));
        }
        return f;
    }();
    return folder;
}

void ImportFolder(benchmark::State& state) {
    const Folder& f = Cells();
    if (!f.ok) {
        state.SkipWithError("no real cell data");
        return;
    }
    const fs::path db = f.root / "Import.db";
    auto threadSeconds = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
    };
    auto usageSeconds = [](int who) {
        rusage u{};
        getrusage(who, &u);
        return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
               1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
    };
    double storeSeconds = 0, processSeconds = 0, readerSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ec;
        for (const char* ext : {"", "-wal", "-shm"}) fs::remove(db.string() + ext, ec);
        fs::remove_all(f.root / "Import", ec);
        state.ResumeTiming();
        S57CatalogueManager manager;
        manager.SetTargetFile(db);
        const double before = threadSeconds(), processBefore = usageSeconds(RUSAGE_SELF),
                     childrenBefore = usageSeconds(RUSAGE_CHILDREN);
        if (manager.Import(f.cells) != S_OK) state.SkipWithError("import failed");
        storeSeconds += threadSeconds() - before;
        processSeconds += usageSeconds(RUSAGE_SELF) - processBefore;
        readerSeconds += usageSeconds(RUSAGE_CHILDREN) - childrenBefore;
    }
    ChartStore store;
    if (store.Open(db, false) && store.Datasets().size() != static_cast<std::size_t>(CellCount()))
        state.SkipWithError("not every cell was stored");
    // The peer in the same run: GDAL alone reading one copy, on one core.
    const double gdal = benchsupport::GdalReadSeconds(f.cells / "US5B0000" / "US5B0000.000");
    state.counters["GDAL cells/s on one core"] = 1.0 / gdal;
    state.counters["cells/s"] = benchmark::Counter(
        static_cast<double>(CellCount()) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    const double cells = static_cast<double>(CellCount()) * static_cast<double>(state.iterations());
    state.counters["store ms per cell"] = 1000.0 * storeSeconds / cells;
    state.counters["importer ms per cell"] = 1000.0 * processSeconds / cells;
    state.counters["readers ms per cell"] = 1000.0 * readerSeconds / cells;
}

void GdalReadCells(benchmark::State& state) {
    const Folder& f = Cells();
    if (!f.ok) {
        state.SkipWithError("no real cell data");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < CellCount(); ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "US5B%04d", i);
            benchmark::DoNotOptimize(benchsupport::GdalReadCell(f.cells / name / (std::string(name) + ".000")));
        }
    }
    state.counters["cells/s"] = benchmark::Counter(
        static_cast<double>(CellCount()) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(ImportFolder)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(GdalReadCells)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    AddBenchMachineContext("ImportFolder at least 20 cells/s on 8 cores (GdalReadCells: one core, GDAL alone)");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
