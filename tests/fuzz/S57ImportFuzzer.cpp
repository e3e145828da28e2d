// Fuzz driver of the S-57 import through the reader program: the input is a base cell,
// optionally followed by a separator line and a first update. Both are written as
// FUZZ0001.000 (and .001) into a folder of their own (see WriteCellInput in
// S57Findings.h) and imported into a fresh chart store (see S57ReaderRun.h).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tests/fuzz/S57ReaderRun.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RouteReaderReports();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    fuzz::ImportThroughReader(fuzz::WriteCellInput(input), data, size);
    return 0;
}
