// Fuzz driver of the S-57 update reading: the input is a first update, imported through
// the reader program over the bundled NOAA base cell (see S57ReaderRun.h).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "tests/fuzz/S57ReaderRun.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RouteReaderReports();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path base = fs::path(ZAVIVU_SOURCE_ASSETS) / "charts/US4MD81M/US4MD81M.000";
    const fs::path folder = fuzz::ScratchFolder() / "update";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::exists(folder / "US4MD81M.000")) fs::create_symlink(base, folder / "US4MD81M.000", ec);
    fuzz::WriteBytes(folder / "US4MD81M.001", data, size);
    fuzz::ImportThroughReader(folder / "US4MD81M.000", data, size);
    return 0;
}
