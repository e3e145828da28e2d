#pragma once
// Skin image archive osv2.dat: named BMP images of the conning display and the
// autopilot panel. Layout (little-endian): magic i32 161075, count N i32, N entry
// offsets i64; each entry: data length D i32, name length L i32, L scrambled name
// bytes, D data bytes. Result codes are Windows system error numbers.
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

class QImage;
class QPixmap;

constexpr const char* kSkinArchiveName = "osv2.dat";
constexpr std::int32_t kSkinArchiveMagic = 161075;
// Every stored name byte is the plain byte XOR this key; the archive writer uses it too.
constexpr std::uint8_t kSkinNameKey = 0x5A;

constexpr int kSkinOk = 0;
constexpr int kSkinArchiveNotFound = 2;   // not found, not opened, or empty archive name
constexpr int kSkinNoTarget = 6;          // no target object given
constexpr int kSkinInvalidData = 13;      // no magic, or the entry's data is damaged
constexpr int kSkinEntryNotFound = 1814;  // no entry of that name (or an empty name)

// Finds the first entry named `entryName` (exact, with case) and returns its bytes.
// On kSkinOk `data` holds the entry's D bytes; otherwise it is left empty.
int ReadSkinEntry(const std::filesystem::path& archive, std::string_view entryName, std::vector<std::uint8_t>& data);

// Loads the entry's bitmap into `target`. A non-zero result leaves the target as it
// was; a bitmap that cannot be decoded gives kSkinInvalidData.
int LoadSkinBitmap(QImage* target, const std::filesystem::path& archive, std::string_view entryName);
// As LoadSkinBitmap, for the picture of an image control (needs a GUI application).
int LoadSkinPicture(QPixmap* target, const std::filesystem::path& archive, std::string_view entryName);

// Scrambles or unscrambles a name (the same XOR both ways).
std::vector<std::uint8_t> ScrambleSkinName(std::string_view name);
