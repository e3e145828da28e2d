// Fuzz driver of the chart library's databases: the input is laid down as an installed
// chart database (a file handed over, or one damaged on disk). Listing, checking and
// opening it, and reading every dataset it lists, must refuse what cannot be read; the
// catalogue keeps it listed without touching it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/DatabaseCatalog.h"
#include "platform/win/Trace.h"
#include "tests/fuzz/FuzzSupport.h"

namespace fs = std::filesystem;
using namespace chartengine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::SetTraceToStderr(false);
    const fs::path charts = fuzz::ScratchFolder() / "Charts";
    std::error_code ec;
    fs::remove_all(charts, ec);
    fs::create_directories(charts, ec);
    const fs::path file = charts / "Handed over.db";
    fuzz::WriteBytes(file, data, size);
    DatabaseCatalog catalog(charts);
    if (catalog.Count() != 1) std::abort();
    std::string why;
    catalog.CanOpen(0, &why);
    catalog.DatasetCount(0);
    catalog.DefaultIndex();
    ChartStore store;
    if (!store.Open(file, false, &why)) return 0;
    store.DatabaseName();
    int loaded = 0;
    for (const DatasetInfo& d : store.Datasets()) {
        if (++loaded > 8) break;
        store.LoadDatasetUncached(d.guid);
    }
    store.ClassCounts();
    store.ManualUpdates();
    return 0;
}
