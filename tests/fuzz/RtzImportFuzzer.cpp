// Fuzz driver of the RTZ route import: the input is the file, imported into a real
// mariner store.
#include "mariner/exchange/RtzFile.h"
#include "tests/fuzz/ExchangeFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MarinerObjectStore& store = fuzz::ExchangeStore();
    const auto file = fuzz::ScratchFolder() / "input.rtz";
    fuzz::WriteBytes(file, data, size);
    ImportedObjectStore imported(store);
    ExchangeCounts counts;
    std::string error;
    ImportRtzFile(file, fuzz::AllExchangeKinds(), imported, counts, &error);
    fuzz::CheckCounts(counts);
    return 0;
}
