// Fuzz driver of the S-57 cell reading itself (GDAL's reader with our checks and
// conversion), in a forked child whose coverage is handed back to the fuzzer, so that
// the fuzzer is guided by the paths our reading takes (see S57ChildRun.h). The input is
// laid out as for the import driver: a base cell, optionally the separator line and a
// first update.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

#include <gdal.h>

#include "platform/chartengine/S57CellRead.h"
#include "tests/fuzz/S57ChildRun.h"

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kUpdateSeparator = "\n=====update=====\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Registered once here, so that each child starts with the drivers in place.
    GDALAllRegister();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto split = input.find(kUpdateSeparator);
    const std::string_view base = input.substr(0, split);

    const fs::path folder = fuzz::ScratchFolder() / "cell";
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    fuzz::WriteBytes(folder / "FUZZ0001.000", reinterpret_cast<const std::uint8_t*>(base.data()), base.size());
    if (split != std::string_view::npos) {
        const std::string_view update = input.substr(split + kUpdateSeparator.size());
        fuzz::WriteBytes(folder / "FUZZ0001.001", reinterpret_cast<const std::uint8_t*>(update.data()), update.size());
    }
    fuzz::RunInChild(data, size, [&] {
        chartengine::ReadS57Cell(folder / "FUZZ0001.000");
        chartengine::CellReadOptions keep;
        keep.keepUpdatesBeforeFailure = true;
        chartengine::ReadS57Cell(folder / "FUZZ0001.000", {}, keep);
    });
    return 0;
}
