// Fuzz driver of the S-57 import through the reader program: the input is a base cell,
// optionally followed by the separator line below and a first update. Both are written
// as FUZZ0001.000 (and .001) into a folder of their own and imported into a fresh chart
// store (see S57ReaderRun.h).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "tests/fuzz/S57ReaderRun.h"

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kUpdateSeparator = "\n=====update=====\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RouteReaderReports();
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
    fuzz::ImportThroughReader(folder / "FUZZ0001.000", data, size);
    return 0;
}
