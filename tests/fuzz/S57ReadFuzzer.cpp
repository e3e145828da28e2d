// Fuzz driver of the S-57 cell reading itself (GDAL's reader with our checks and
// conversion), in a forked child whose coverage is handed back to the fuzzer, so that
// the fuzzer is guided by the paths our reading takes (see S57ChildRun.h). The input is
// laid out as for the import driver: a base cell, optionally the separator line and a
// first update.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include <gdal.h>

#include "platform/chartengine/S57CellRead.h"
#include "tests/fuzz/S57ChildRun.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Registered once here, so that each child starts with the drivers in place.
    GDALAllRegister();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path cell = fuzz::WriteCellInput(input);
    fuzz::RunInChild(data, size, [&] {
        chartengine::ReadS57Cell(cell);
        chartengine::CellReadOptions keep;
        keep.keepUpdatesBeforeFailure = true;
        chartengine::ReadS57Cell(cell, {}, keep);
    });
    return 0;
}
