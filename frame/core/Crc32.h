#pragma once
// One step of the table-driven CRC-32 (reflected polynomial 0xEDB88320).
// Callers choose their own start value and final step; the usual check value is
// obtained with start 0xFFFFFFFF and a final inversion.
#include <cstdint>

// Folds one byte into the running crc and returns the new value:
// (crc >> 8) ^ table[(crc ^ byte) & 0xFF]. No start value or inversion is applied.
std::uint32_t Crc32Update(std::uint8_t byte, std::uint32_t crc);

// The table entry for byte i: the CRC of that byte (entry 1 is 0x77073096).
std::uint32_t Crc32TableEntry(std::uint8_t i);

// Check value start
// The one start value of the system's check values (transfer check values, ENC usage
// copies, dead-reckoning log entries). No final inversion follows, so a check value is
// the complement of the usual CRC-32 of the same bytes.
constexpr std::uint32_t kCheckValueStart = 0xFFFFFFFFu;
