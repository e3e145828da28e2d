// Fuzz driver of the other station's chart queries: the input is one request line as it
// arrives on the link. A query that is read is within its ranges.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/win/Trace.h"
#include "sensors/StationLink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::SetTraceToStderr(false);
    std::string why;
    const auto query = ParseStationQuery(std::string(reinterpret_cast<const char*>(data), size), why);
    if (!query) return 0;
    if (query->letter != 'Q' && query->letter != 'Z') std::abort();
    if (!std::isfinite(query->latitude) || !std::isfinite(query->longitude) || std::fabs(query->latitude) > 90 ||
        std::fabs(query->longitude) > 180)
        std::abort();
    for (float r : query->reals)
        if (!std::isfinite(r)) std::abort();
    return 0;
}
