// Fuzz driver of the list-file import: the input is the file, imported into a real
// mariner store, once for objects and once for depth soundings (kept in memory here).
#include "mariner/exchange/ListFile.h"
#include "tests/fuzz/ExchangeFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MarinerObjectStore& store = fuzz::ExchangeStore();
    const auto file = fuzz::ScratchFolder() / "input.lst";
    fuzz::WriteBytes(file, data, size);
    for (const bool depths : {false, true}) {
        ListImportOptions options;
        options.kinds = fuzz::AllExchangeKinds();
        options.kinds.depths = depths;
        options.fileTime = 1700000000u;
        std::size_t soundings = 0;
        options.addDepthSounding = [&soundings](std::int32_t, std::int32_t, float depth) {
            ++soundings;
            return depth == depth;  // a NaN depth is an error of the file
        };
        ImportedObjectStore imported(store);
        ExchangeCounts counts;
        ImportListFile(file, options, imported, counts);
        fuzz::CheckCounts(counts);
    }
    return 0;
}
