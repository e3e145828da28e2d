/*
 * Sorts the variant type codes into integers, reals and stored sizes, and reads a TypedValue back
 * as a number. The readers go by the alternative the variant holds, not by the type code, and give
 * 0 when it does not fit.
 */
#include "platform/chartengine/TypedValue.h"

namespace chartengine {

bool IsIntegerType(std::uint16_t vt) {
    switch (vt) {
        case VT_I2:
        case VT_I4:
        case VT_BOOL:
        case VT_I1:
        case VT_UI1:
        case VT_UI2:
        case VT_UI4:
        case VT_INT:
            return true;
        default:
            return false;
    }
}

bool IsRealType(std::uint16_t vt) { return vt == VT_R4 || vt == VT_R8 || vt == VT_DATE; }

std::uint32_t ScalarSize(std::uint16_t vt) {
    switch (vt) {
        case VT_I2:
        case VT_BOOL:
        case VT_UI2:
            return 2;
        case VT_I4:
        case VT_R4:
        case VT_UI4:
        case VT_INT:
            return 4;
        case VT_R8:
        case VT_DATE:
            return 8;
        case VT_I1:
        case VT_UI1:
            return 1;
        default:
            return 0;
    }
}

// Dates have a scalar size of 8 but count as not decoded inside arrays, so they give 0 here.
std::uint32_t DecodedElementSize(std::uint16_t elementVt) { return elementVt == VT_DATE ? 0 : ScalarSize(elementVt); }

std::int64_t TypedValue::AsInteger() const {
    if (const auto* i = std::get_if<std::int64_t>(&data_)) return *i;
    if (const auto* r = std::get_if<double>(&data_)) {
        // Written as a negation so that NaN fails too; the limits lie just inside the 64-bit range
        // (about 9.22e18), beyond which the cast is undefined.
        if (!(*r > -9.2e18 && *r < 9.2e18)) return 0;
        return static_cast<std::int64_t>(*r);
    }
    return 0;
}

double TypedValue::AsReal() const {
    if (const auto* r = std::get_if<double>(&data_)) return *r;
    if (const auto* i = std::get_if<std::int64_t>(&data_)) return static_cast<double>(*i);
    return 0.0;
}

std::uint64_t TypedValue::ArrayElement(std::uint32_t i) const {
    const TypedArray* a = AsArray();
    // Elements over 8 bytes would not fit the result.
    if (!a || a->elementSize == 0 || a->elementSize > 8 || i >= a->Count()) return 0;
    std::uint64_t v = 0;
    for (std::uint32_t b = 0; b < a->elementSize; ++b)
        v |= static_cast<std::uint64_t>(a->bytes[static_cast<std::size_t>(i) * a->elementSize + b]) << (8 * b);
    // No sign extension: the bytes FF FF of a two-byte element give 65535, not -1.
    return v;
}

}  // namespace chartengine
