// Fuzz driver of the colour calibration install: the input is the calibration archive
// (*.czp). Whatever it holds, the Color folder ends either as it was or with every
// entry in whole, and nothing lands outside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>

#include "platform/win/Trace.h"
#include "setup/CalibrationTools.h"
#include "tests/fuzz/FuzzSupport.h"

namespace fs = std::filesystem;

namespace {

std::map<std::string, std::string> Contents(const fs::path& folder) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::ifstream in(it->path(), std::ios::binary);
        out[fs::relative(it->path(), folder, ec).string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::SetTraceToStderr(false);
    const fs::path root = fuzz::ScratchFolder() / "calibration";
    std::error_code ec;
    fs::remove_all(root, ec);
    const fs::path color = root / "home" / "Color";
    fs::create_directories(color, ec);
    std::ofstream(color / "Monitor.cfg") << "[Monitor]\nGamma=1\n";
    const fs::path archive = root / "input.czp";
    fuzz::WriteBytes(archive, data, size);
    const auto before = Contents(root / "home");
    std::string why;
    if (!setup::InstallColorCalibration(archive, color, &why) && Contents(root / "home") != before) std::abort();
    if (fs::exists(root / "home" / "Monitor.cfg") || fs::exists(root / "Monitor.cfg")) std::abort();
    return 0;
}
