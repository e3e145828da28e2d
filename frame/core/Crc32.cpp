#include "frame/core/Crc32.h"

#include <array>

namespace {

constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1u) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        table[i] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();
static_assert(kCrcTable[1] == 0x77073096u);
static_assert(kCrcTable[255] == 0x2D02EF8Du);

}  // namespace

std::uint32_t Crc32Update(std::uint8_t byte, std::uint32_t crc) { return (crc >> 8) ^ kCrcTable[(crc ^ byte) & 0xFFu]; }

std::uint32_t Crc32TableEntry(std::uint8_t i) { return kCrcTable[i]; }
