/*
 * Checks the byte-wise CRC-32 step against known values, single table entries and zlib. The step
 * works on the bare register, so the tests that need a finished checksum go through one helper
 * that adds the start value and the final inversion.
 */
#include "frame/core/Crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace {

// Starts from all ones and inverts at the end, as CRC-32 requires. The cast keeps bytes from 0x80
// up in the range 0 to 255 where char is signed.
std::uint32_t Crc32Of(const std::string& text) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : text) crc = Crc32Update(static_cast<std::uint8_t>(c), crc);
    return ~crc;
}

TEST(Crc32Test, CheckValueOfTheNineDigits) { EXPECT_EQ(Crc32Of("123456789"), 0xCBF43926u); }

TEST(Crc32Test, TableEntriesAreTheReflectedPolynomialTable) {
    EXPECT_EQ(Crc32TableEntry(0), 0u);
    EXPECT_EQ(Crc32TableEntry(1), 0x77073096u);
    EXPECT_EQ(Crc32TableEntry(255), 0x2D02EF8Du);
}

TEST(Crc32Test, AgreesWithZlibOnAssortedTexts) {
    std::string allBytes;
    // Every byte value occurs once, so the lookup is tried beyond plain ASCII.
    for (int i = 0; i < 256; ++i) allBytes += static_cast<char>(i);
    const std::string cases[] = {"",
                                 "a",
                                 "The quick brown fox jumps over the lazy dog",
                                 std::string(1000, '\xFF'),
                                 allBytes,
                                 std::string("\0\0\0\0", 4)};
    for (const std::string& text : cases) {
        const auto expected = static_cast<std::uint32_t>(
            crc32(0L, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
        EXPECT_EQ(Crc32Of(text), expected) << "length " << text.size();
    }
}

TEST(Crc32Test, StepAppliesNoStartValueOrInversion) {
    // From 0 the step over byte 0 stays 0: nothing is added around the table step.
    EXPECT_EQ(Crc32Update(0, 0), 0u);
    // Byte 1 on a zero register yields table entry 1 itself.
    EXPECT_EQ(Crc32Update(1, 0), 0x77073096u);
}

}  // namespace
