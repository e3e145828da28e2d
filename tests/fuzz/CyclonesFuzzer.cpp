// Fuzz driver of the cyclone reader: the input is a cyclone file's text. Whatever it
// is, the reader gives a result code; a set it accepts must answer position queries
// along its storms' tracks and hold only possible values.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/weatherengine/CycloneSet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace weatherengine;
    HRESULT hr = E_FAIL;
    const auto set = CycloneSet::Parse(std::string_view(reinterpret_cast<const char*>(data), size), &hr);
    if ((set != nullptr) != (hr == S_OK)) std::abort();
    if (!set) return 0;
    for (const auto& storm : set->Storms()) {
        for (const auto& p : storm.points) {
            if (!(std::fabs(p.latitude) <= 90) || !(p.longitude >= -180 && p.longitude < 180)) std::abort();
            if (p.speed && !(*p.speed >= 0)) std::abort();
            set->Find(p.time, p.latitude, p.longitude, 0.7);
            set->Find(p.time + 1.0 / 48, p.latitude, p.longitude, 5);
        }
    }
    return 0;
}
