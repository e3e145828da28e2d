#pragma once
// The mariner object store the exchange-file drivers import into: one per process in
// the scratch folder, opened afresh every kInputsPerStore inputs so that the store
// never grows past what one import run holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "mariner/MarinerObjectStore.h"
#include "mariner/exchange/MarinerExchange.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"
#include "tests/fuzz/FuzzSupport.h"

namespace fuzz {

constexpr int kInputsPerStore = 500;

inline MarinerObjectStore& ExchangeStore() {
    static std::unique_ptr<MarinerObjectStore> store;
    static int inputs = 0;
    static int generation = 0;
    if (store && ++inputs < kInputsPerStore) return *store;
    if (store) store->CloseStore();
    store = std::make_unique<MarinerObjectStore>();
    inputs = 0;
    platform::SetTraceToStderr(false);
    const std::filesystem::path home = ScratchFolder() / ("store" + std::to_string(generation++ % 2));
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    platform::SetProgramFolder(home);
    MarinerObjectStore::Folders folders;
    folders.dataFolder = home / "Data_A";
    folders.depthFolder = home / "Data_A";
    folders.replayFolder = home / "Replay";
    store->now = [] { return 1700000000u; };
    if (!store->OpenStore(folders)) {
        std::fprintf(stderr, "fuzz: the mariner store cannot be opened in %s\n", home.c_str());
        std::abort();
    }
    return *store;
}

inline ExchangeKinds AllExchangeKinds() {
    ExchangeKinds kinds;
    kinds.tracks = kinds.routes = kinds.symbols = kinds.lines = true;
    return kinds;
}

// Counts are never negative; a refused file counts nothing stored.
inline void CheckCounts(const ExchangeCounts& c) {
    if (c.tracks < 0 || c.routes < 0 || c.symbols < 0 || c.lines < 0 || c.depths < 0 || c.errors < 0) std::abort();
}

}  // namespace fuzz
