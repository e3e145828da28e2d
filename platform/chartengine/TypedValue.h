#pragma once
// A small typed value that keeps the variant type codes (VT_...) of the chart engine's
// attribute values, as the metrics blob stores them: integers, reals, UTF-16 texts and
// one-dimensional arrays of fixed-size elements (kept as little-endian bytes).
#include <cstdint>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

namespace chartengine {

constexpr std::uint16_t VT_EMPTY = 0;
constexpr std::uint16_t VT_I2 = 2;
constexpr std::uint16_t VT_I4 = 3;
constexpr std::uint16_t VT_R4 = 4;
constexpr std::uint16_t VT_R8 = 5;
constexpr std::uint16_t VT_DATE = 7;
constexpr std::uint16_t VT_BSTR = 8;
constexpr std::uint16_t VT_BOOL = 11;
constexpr std::uint16_t VT_VARIANT = 12;
constexpr std::uint16_t VT_UNKNOWN = 13;
constexpr std::uint16_t VT_I1 = 16;
constexpr std::uint16_t VT_UI1 = 17;
constexpr std::uint16_t VT_UI2 = 18;
constexpr std::uint16_t VT_UI4 = 19;
constexpr std::uint16_t VT_INT = 22;
constexpr std::uint16_t VT_ARRAY = 0x2000;

// Elements of an array value: the element size and count as the array had them, with
// the elements' bytes (little-endian).
struct TypedArray {
    std::uint32_t elementSize = 0;
    std::vector<std::uint8_t> bytes;
    std::uint32_t Count() const { return elementSize ? static_cast<std::uint32_t>(bytes.size() / elementSize) : 0; }
    bool operator==(const TypedArray&) const = default;
};

class TypedValue {
public:
    TypedValue() = default;
    static TypedValue Integer(std::uint16_t vt, std::int64_t value) { return TypedValue(vt, value); }
    static TypedValue Real(std::uint16_t vt, double value) { return TypedValue(vt, value); }
    static TypedValue Text(std::u16string text) { return TypedValue(VT_BSTR, std::move(text)); }
    static TypedValue Array(std::uint16_t elementVt, TypedArray array) {
        return TypedValue(static_cast<std::uint16_t>(VT_ARRAY | elementVt), std::move(array));
    }
    // An array of the given element type from values of C++ type T (sizeof(T) per element).
    template <typename T>
    static TypedValue ArrayOf(std::uint16_t elementVt, const std::vector<T>& values) {
        TypedArray a;
        a.elementSize = sizeof(T);
        a.bytes.resize(values.size() * sizeof(T));
        if (!values.empty()) std::memcpy(a.bytes.data(), values.data(), a.bytes.size());
        return Array(elementVt, std::move(a));
    }

    std::uint16_t Type() const { return vt_; }
    bool IsEmpty() const { return vt_ == VT_EMPTY; }
    bool IsArray() const { return (vt_ & VT_ARRAY) != 0; }
    std::uint16_t ElementType() const { return static_cast<std::uint16_t>(vt_ & ~VT_ARRAY); }
    // The integer of an integer type, the real truncated, else 0.
    std::int64_t AsInteger() const;
    // The real or the integer as a real, else 0.
    double AsReal() const;
    // The text of a VT_BSTR, else null.
    const std::u16string* AsText() const { return std::get_if<std::u16string>(&data_); }
    const TypedArray* AsArray() const { return std::get_if<TypedArray>(&data_); }
    // Element i of an array as an unsigned integer of its element size (0 when absent).
    std::uint64_t ArrayElement(std::uint32_t i) const;

    bool operator==(const TypedValue&) const = default;

private:
    template <typename T>
    TypedValue(std::uint16_t vt, T value) : vt_(vt), data_(std::move(value)) {}
    std::uint16_t vt_ = VT_EMPTY;
    std::variant<std::monostate, std::int64_t, double, std::u16string, TypedArray> data_;
};

// Size of one scalar of a type in a blob (1, 2, 4 or 8), 0 for types not stored.
std::uint32_t ScalarSize(std::uint16_t vt);
// Element size of an array element type that the blob decodes, 0 for the others.
std::uint32_t DecodedElementSize(std::uint16_t elementVt);
bool IsIntegerType(std::uint16_t vt);
bool IsRealType(std::uint16_t vt);

}  // namespace chartengine
