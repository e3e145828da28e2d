// Loading the real cell US4MD81M for drawing with 1 000 of the navigator's manual
// updates against loading it without any:
//   LoadWithoutUpdates  - the stored dataset into memory with its index
//   LoadWith1000Updates - the same with 1 000 committed updates applied (added buoys,
//                         modified, moved and deleted objects of the cell)
// Goal: LoadWith1000Updates within 20% of LoadWithoutUpdates.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/ManualUpdates.h"
#include "platform/chartengine/S57CellRead.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"

namespace fs = std::filesystem;
using namespace chartengine;

namespace {

fs::path CellFile() {
    const char* env = std::getenv("ZAVIVU_SHARED_DATA");
    return fs::path(env ? env : ZAVIVU_SHARED_DATA_DEFAULT) / "enc" / "US4MD81M" / "US4MD81M.000";
}

// Two stores of the cell: without and with 1 000 updates. Null when the cell is absent.
struct Stores {
    // Both are null when preparation failed. Load tests only plain, so the two must be set or
    // dropped together.
    std::unique_ptr<ChartStore> plain, updated;
    Guid dataset{};
};

// Builds both stores on the first call; the static keeps them for both benchmarks and for the
// repeated calls the library makes while it settles the iteration count.
Stores& Prepared() {
    static Stores stores = [] {
        Stores s;
        if (!fs::exists(CellFile())) return s;
        std::string pattern = (fs::temp_directory_path() / "manualupdate-bench-XXXXXX").string();
        const fs::path folder = mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path("/tmp");
        platform::SetProgramFolder(folder);
        platform::SetTraceToStderr(false);
        const CellRead read = ReadS57Cell(CellFile());
        if (!read.ok) return s;
        s.dataset = DatasetGuid(read.dataset.header.cellName);
        s.plain = std::make_unique<ChartStore>();
        s.updated = std::make_unique<ChartStore>();
        // Both stores get the same dataset, so the updates are their only difference. By now the
        // pointers are set, so a failure returns a fresh Stores: returning s would look ready to
        // Load.
        if (!s.plain->Open(folder / "plain.db", true) || !s.plain->WriteDataset(read.dataset) ||
            !s.updated->Open(folder / "updated.db", true) || !s.updated->WriteDataset(read.dataset))
            return Stores();
        const std::string cell = read.dataset.header.cellName;
        std::vector<ManualUpdateRow> rows;
        std::uint32_t added = kAddedObjectIdBase;
        for (int i = 0; i < 1000; ++i) {
            ManualUpdateRow row;
            row.datasetName = cell;
            // Only the third argument changes from row to row, which gives each update its own
            // reference.
            row.reference = ObjectGuid(cell, 0xFFFF, static_cast<std::uint32_t>(i), 0xFFFF);
            // Takes every seventh object and wraps at the end of the list: with 3000 objects, i =
            // 429 gives 3003 % 3000 = 3.
            const ChartObject& o = read.dataset.objects[static_cast<std::size_t>(i * 7) % read.dataset.objects.size()];
            row.classCode = o.classCode;
            // The four operations take turns, so 1000 rows hold 250 of each.
            row.operation = i % 4 == 0   ? kUpdateAdd
                            : i % 4 == 1 ? kUpdateModify
                            : i % 4 == 2 ? kUpdateMove
                                         : kUpdateDelete;
            MetricsBlob point;
            point.kind = 1;
            // Offsets from the south-west corner stay below 100000 units: i = 103 gives 100631 %
            // 100000 = 631. The different factors for longitude and latitude spread the points.
            point.node.lon = read.dataset.bounds.west + (i * 977) % 100000;
            point.node.lat = read.dataset.bounds.south + (i * 613) % 100000;
            if (row.operation == kUpdateAdd) {
                // Replaces the class code copied from the cell's object, which an addition does
                // not refer to.
                row.classCode = 17;
                // Incremented before use, so the new objects get the ids from kAddedObjectIdBase +
                // 1 to kAddedObjectIdBase + 250.
                row.object = ObjectGuid(cell, 0, ++added, 0);
                row.metrics = point;
                row.attributes.push_back({4, TypedValue::Integer(VT_UI1, 2)});
            } else {
                // Built from the object's own identifiers, so the row refers to an object already
                // in the cell.
                row.object = ObjectGuid(cell, o.agency, o.featureId, o.subdivision);
                if (row.operation == kUpdateModify) row.attributes.push_back({116, TypedValue::Text(u"corrected")});
                // Only point objects get a new position; a move row for any other primitive is
                // written without one.
                if (row.operation == kUpdateMove && o.primitive == Primitive::Point) row.metrics = point;
            }
            row.attributes.push_back({kAttrUpdateUser, TypedValue::Text(u"bench")});
            rows.push_back(std::move(row));
        }
        // All rows go in with one call; if it fails, both stores are dropped and both benchmarks
        // skip.
        if (!s.updated->WriteManualUpdates(rows)) return Stores();
        return s;
    }();
    return stores;
}

// Shared body of the two benchmarks. Preparation happens before the loop and is not part of the
// measured time.
void Load(benchmark::State& state, bool withUpdates) {
    Stores& s = Prepared();
    if (!s.plain) {
        state.SkipWithError("no real cell data");
        return;
    }
    ChartStore& store = withUpdates ? *s.updated : *s.plain;
    std::size_t objects = 0;
    for (auto _ : state) {
        DatasetPtr ds = store.LoadDatasetUncached(s.dataset);
        // A failed load counts as 0 objects, so the "objects" counter shows when the time is not
        // that of a real load.
        objects = ds ? ds->objects.size() : 0;
        benchmark::DoNotOptimize(ds);
    }
    state.counters["objects"] = static_cast<double>(objects);
}

void LoadWithoutUpdates(benchmark::State& state) { Load(state, false); }
void LoadWith1000Updates(benchmark::State& state) { Load(state, true); }

}  // namespace

BENCHMARK(LoadWithoutUpdates)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadWith1000Updates)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
