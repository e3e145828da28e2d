#pragma once
// Palette files (.pal): ini-format text files with one section per presentation, read
// by the chart manager to build the palettes of its symbolizations. A section is used
// when its "Colors" is not 0; each of the keys "Day Bright", "Day Blackback",
// "Day Whiteback", "Dusk" and "Night" holds that palette's colours separated by ';',
// each "RGB(r,g,b)" or a hexadecimal Windows colour value (red in the low byte).
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <QRgb>

enum class MapPaletteIndex : int { DayBright = 0, DayBlackback = 1, DayWhiteback = 2, Dusk = 3, Night = 4 };
constexpr int kMapPaletteCount = 5;

// The key of a palette number in a palette file ("Day Bright" ... "Night"); empty
// outside 0..4.
std::string_view PaletteFileKey(int paletteIndex);

#pragma pack(push, 1)
// One colour of a presentation.
struct tagCMColorEntry {
    std::uint32_t colour = 0;  // Windows colour value: red in the low byte, high byte 0
    std::int32_t extra = 0;    // 0 from a palette file; not used by the manager
};
#pragma pack(pop)
static_assert(sizeof(tagCMColorEntry) == 8);

// Windows colour value (0x00BBGGRR) and Qt colour (0xAARRGGBB, opaque) of each other.
constexpr QRgb WindowsColourToQRgb(std::uint32_t colour) {
    return 0xFF000000u | ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}
constexpr std::uint32_t QRgbToWindowsColour(QRgb rgb) {
    return ((rgb >> 16) & 0xFFu) | (rgb & 0xFF00u) | ((rgb & 0xFFu) << 16);
}

// One entry of a colour list: "RGB(r,g,b)" (any letter case, nothing before it; black
// when r, g or b is not a number 0..255), else a hexadecimal colour value (24 bits).
std::uint32_t ParsePaletteEntry(std::string_view entry);
// A whole colour list in entry order (entries split at ';', empty ones skipped).
std::vector<std::uint32_t> ParseColourList(std::string_view list);

// Appends the colours of palette `paletteIndex` of `section` to *list (extra 0) and
// returns the list's size afterwards; *startIndex gets "StartIndex" (0 when missing).
// 0, list untouched, for an index outside 0..4, an empty or missing file, a section
// whose "Colors" is 0 or missing, or an empty colour list. The file is looked up
// case-insensitively in its folder.
int ReadPaletteFile(int paletteIndex, const std::string& section, std::vector<tagCMColorEntry>* list, int* startIndex,
                    const std::filesystem::path& file);

// The palette file the chart manager reads and the writer replaces: Color/Ruruza.pal
// with the brand palette, else Color/Standard.pal, in the program folder, found
// case-insensitively. A configured name (the manager's palette file member) replaces
// it only as a ".pal" file name inside the Color folder: folder parts are dropped, and
// a name that is no ".pal" file is refused with a trace, so that a configured path can
// never make the writer replace another file.
std::filesystem::path PresentationPaletteFilePath(bool brand, const std::string& configuredName = {});
std::filesystem::path PresentationPaletteFilePath(const std::filesystem::path& colourFolder, bool brand,
                                                  const std::string& configuredName);
