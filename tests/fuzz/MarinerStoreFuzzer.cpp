// Fuzz driver of the mariner object store as the program opens it at start: the input is
// the store's file (Data_A/mariner.db: headers, points and texts), opened, else rebuilt,
// as the start-up opens it. An open store is listed as the object selection window lists
// it (every header with its points and text), and a route is added and deleted again;
// the points read for an object are that object's.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "chartdisplay/IMarinerStore.h"
#include "mariner/MarinerObjectStore.h"
#include "mariner/MarinerRecords.h"
#include "platform/win/Trace.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

void RemoveStoreFile(const std::filesystem::path& base) {
    std::error_code ec;
    for (const char* end : {".db", ".db-journal", ".db-wal", ".db-shm"})
        std::filesystem::remove(base.string() + end, ec);
}

// Every object of the store, with its points and first text, at most a few hundred.
void ListObjects(MarinerObjectStore& store) {
    ctree::KeyedFile& ids = store.IdFile();
    MarinerObjectHeader h{};
    int listed = 0;
    for (int rc = ids.First(kIdByTypeIndex, &h, sizeof h); rc == ctree::kOk && listed < 300;
         rc = ids.Next(kIdByTypeIndex, &h, sizeof h), ++listed) {
        const MarinerObjectHeader header = h;
        for (const MarinerObjectPoint& p : store.ReadPoints(header.id))
            if (p.id != header.id) std::abort();
        (void)store.ReadText(header.id, 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::SetTraceToStderr(false);
    const std::filesystem::path dataFolder = fuzz::ScratchFolder() / "Data_A";
    std::error_code ec;
    std::filesystem::create_directories(dataFolder, ec);
    RemoveStoreFile(dataFolder / "mariner");
    fuzz::WriteBytes(dataFolder / "mariner.db", data, size);

    MarinerObjectStore store;
    store.now = [] { return std::uint32_t{1765712000}; };
    store.randomStep = [] { return 7; };
    store.OpenStore({dataFolder, dataFolder, fuzz::ScratchFolder() / "Replay"});
    if (!store.IsOpen()) {
        store.CloseStore();
        return 0;
    }
    ListObjects(store);

    // A route drawn and deleted again.
    const std::uint32_t id = store.AllocateObjectId(kObjectRoute);
    if (id != 0) {
        MarinerObjectHeader header{};
        header.type = kObjectRoute;
        header.id = id;
        header.time = 1765712000;
        header.count = 1;
        std::snprintf(header.name, sizeof header.name, "Fuzz route");
        if (store.AddHeader(header) == IMarinerStore::AddResult::Added) {
            MarinerObjectPoint point{};
            point.id = id;
            point.number = 1;
            store.WritePoint(point);
            store.DeleteObject(kObjectRoute, id);
        }
    }
    ListObjects(store);
    store.CloseStore();
    return 0;
}
