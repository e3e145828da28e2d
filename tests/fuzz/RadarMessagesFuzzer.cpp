// Fuzz driver of the radar simulator link's reading: the input is the TCP byte stream,
// cut where its first bytes say (as reads may split it), assembled into messages; every
// sweep the link would pass on goes to a radar manager's AddSweep, as the link thread
// hands it over.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/radar/RadarProtocol.h"
#include "platform/win/Trace.h"
#include "sensors/RadarLink.h"
#include "sensors/RadarManager3.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::SetTraceToStderr(false);
    static RadarManager3 manager;
    if (size < 2) return 0;
    // Reads of 1 to 4096 bytes, from the first two bytes.
    const std::size_t chunk = 1 + ((std::size_t(data[0]) << 8 | data[1]) % 4096);
    data += 2;
    size -= 2;
    platform::radar::MessageAssembler assembler;
    const auto onMessage = [](const std::uint8_t* message) {
        if (platform::radar::MessageTypeOf(message) != platform::radar::kSweepMessage) return;
        const auto line = platform::radar::DecodeSweep(message);
        if (!platform::radar::IsValidSweep(line)) return;
        manager.AddSweep(SweepDescriptorOf(line));
    };
    for (std::size_t at = 0; at < size; at += chunk) {
        assembler.Feed(data + at, std::min(chunk, size - at), onMessage);
        if (assembler.Pending() >= platform::radar::kMessageSize) std::abort();
    }
    return 0;
}
