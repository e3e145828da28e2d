// Fuzz driver of the GPX import (a file handed over on a stick or through the data page):
// the input is the file, imported with every kind ticked into a real mariner store.
#include "mariner/exchange/GpxFile.h"
#include "tests/fuzz/ExchangeFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MarinerObjectStore& store = fuzz::ExchangeStore();
    const auto file = fuzz::ScratchFolder() / "input.gpx";
    fuzz::WriteBytes(file, data, size);
    ImportedObjectStore imported(store);
    ExchangeCounts counts;
    std::string error;
    ImportGpxFile(file, fuzz::AllExchangeKinds(), imported, counts, &error);
    fuzz::CheckCounts(counts);
    return 0;
}
