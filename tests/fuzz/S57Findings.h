#pragma once
// Telling a crash of GDAL's S-57 reader apart from a fault of ours, for the S-57 fuzz
// drivers. A sanitizer report is judged by its first stack frame in a known module: in
// GDAL or another outside library it is a finding of that library, kept under
// $ZAVIVU_FUZZ_FINDINGS (default ./outside-findings) while fuzzing goes on; in our code
// the driver ends the process, so the fuzzer keeps the input as a crash of ours.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

#include "tests/fuzz/FuzzSupport.h"

namespace fuzz {

inline std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Who the stack of a dead child points at: "ours", "GDAL", "outside" or "" (no stack).
inline std::string Culprit(const std::string& report) {
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        const auto hash = line.find('#');
        if (hash == std::string::npos || line.find(" in ", hash) == std::string::npos) continue;
        if (line.find("libgdal") != std::string::npos) return "GDAL";
        if (line.find(ZAVIVU_SOURCE_DIR "/") != std::string::npos && line.find("/tests/fuzz/") == std::string::npos)
            return "ours";
        // Sanitizer runtime, C and C++ runtime frames are skipped; a frame in any other
        // shared library belongs to that library.
        const bool runtime = line.find("compiler-rt") != std::string::npos ||
                             line.find("libc.so") != std::string::npos || line.find("libstdc++") != std::string::npos ||
                             line.find("libgcc") != std::string::npos || line.find("__asan") != std::string::npos ||
                             line.find("__sanitizer") != std::string::npos ||
                             line.find("__interceptor") != std::string::npos;
        if (!runtime && line.find(".so") != std::string::npos) return "outside";
    }
    return "";
}

inline void KeepOutsideFinding(const std::string& culprit, const std::string& what, const std::uint8_t* data,
                               std::size_t size, const std::string& report) {
    const char* dir = std::getenv("ZAVIVU_FUZZ_FINDINGS");
    const std::filesystem::path folder = dir && *dir ? dir : "outside-findings";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
    char name[64];
    std::snprintf(name, sizeof name, "%s-%s-%016llx", culprit.c_str(), what.c_str(), (unsigned long long)h);
    WriteBytes(folder / name, data, size);
    std::ofstream(folder / (std::string(name) + ".txt")) << report;
    static int count = 0;
    std::fprintf(stderr, "s57 fuzz: %s of the reader in %s (finding %d of this process): %s\n", what.c_str(),
                 culprit.c_str(), ++count, (folder / name).c_str());
}

// Writes an input of the S-57 drivers, a base cell optionally followed by the separator
// line and a first update, as FUZZ0001.000 (and .001) into a fresh folder of its own;
// returns the base cell's path.
inline std::filesystem::path WriteCellInput(std::string_view input) {
    constexpr std::string_view kUpdateSeparator = "\n=====update=====\n";
    const auto split = input.find(kUpdateSeparator);
    const std::string_view base = input.substr(0, split);
    const std::filesystem::path folder = ScratchFolder() / "cell";
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
    WriteBytes(folder / "FUZZ0001.000", reinterpret_cast<const std::uint8_t*>(base.data()), base.size());
    if (split != std::string_view::npos) {
        const std::string_view update = input.substr(split + kUpdateSeparator.size());
        WriteBytes(folder / "FUZZ0001.001", reinterpret_cast<const std::uint8_t*>(update.data()), update.size());
    }
    return folder / "FUZZ0001.000";
}

}  // namespace fuzz
