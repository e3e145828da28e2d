// Fuzz driver of the two NAVTEX files of the program folder: the station list (the input as
// NavtexStations.txt) and the message store (the input as Navtex.txt). Every station read
// has zero-terminated texts and a latitude on the earth; the messages read are written
// back and read again to the same ring.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frame/core/Navtex.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/win/Trace.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

void CheckStations(const std::uint8_t* data, std::size_t size) {
    const auto file = fuzz::ScratchFolder() / "NavtexStations.txt";
    fuzz::WriteBytes(file, data, size);
    std::vector<NavtexStation> stations(kNavtexStationCount);
    std::vector<std::uint8_t> selection(kNavtexStationCount, 1);
    if (!ReadNavtexStations(file, stations, selection)) std::abort();
    for (const NavtexStation& s : stations) {
        if (std::memchr(s.name, 0, sizeof s.name) == nullptr || std::memchr(s.text2, 0, sizeof s.text2) == nullptr)
            std::abort();
        // Latitudes past a pole are taken as the pole.
        if (s.lat < -geodesy::LatToUnits(90.0) || s.lat > geodesy::LatToUnits(90.0)) std::abort();
    }
}

void CheckMessages(const std::uint8_t* data, std::size_t size) {
    const auto file = fuzz::ScratchFolder() / "Navtex.txt";
    fuzz::WriteBytes(file, data, size);
    std::vector<navtexmsgtyp> ring(kNavtexRingSize);
    if (!LoadNavtexMessages(file, ring)) std::abort();
    int position = kNavtexRingSize - 1;
    const auto again = fuzz::ScratchFolder() / "Navtex-again.txt";
    if (!SaveNavtexMessages(again, ring, position)) std::abort();
    std::vector<navtexmsgtyp> read(kNavtexRingSize);
    if (!LoadNavtexMessages(again, read)) std::abort();
    // Saved newest first from entry 199 (empty entries left out), read back from entry 199
    // down: the same texts in the same order.
    std::vector<std::string> before, after;
    for (std::size_t i = ring.size(); i-- > 0;) {
        if (!ring[i].text.empty()) before.push_back(ring[i].text);
        if (!read[i].text.empty()) after.push_back(read[i].text);
    }
    if (before != after) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::SetTraceToStderr(false);
    CheckStations(data, size);
    CheckMessages(data, size);
    return 0;
}
