// Reading the presentation palette files (.pal) and finding them in the Color folder.
#include "chartdata/PaletteFiles.h"

#include <charconv>

#include "chartdata/ColourTokenFiles.h"
#include "frame/core/StrTok.h"
#include "platform/win/IniFile.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/TextCodec.h"
#include "platform/win/Trace.h"

namespace fs = std::filesystem;

// Turns the text of palette files into Windows colour values and decides which file in the Color
// folder is meant. ReadPaletteFile maps the palette number to its key, reads that key's text from
// the section, and has ParseColourList split it and ParsePaletteEntry convert each piece. The
// functions keep no state between calls; bad colours become black, while an unusable file or
// section gives 0 and leaves the caller's list alone.
std::string_view PaletteFileKey(int paletteIndex) {
    // The palette number is the subscript, so the order must stay that of MapPaletteIndex. The
    // palette writer uses the same keys, which keeps written files readable here.
    static constexpr std::string_view kKeys[kMapPaletteCount] = {"Day Bright", "Day Blackback", "Day Whiteback", "Dusk",
                                                                 "Night"};
    if (paletteIndex < 0 || paletteIndex >= kMapPaletteCount) return {};
    return kKeys[paletteIndex];
}

namespace {

// A carriage return is stripped at the end only, where a CRLF line leaves it.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// A colour component: a decimal number 0..255, blanks around it allowed.
bool ParseComponent(std::string_view text, std::uint32_t* value) {
    text = Trim(text);
    if (text.empty()) return false;
    // from_chars skips no blanks and stops at the first non-digit, hence the trim before and the
    // check that it reached the end: "12x" is refused, and "256" parses but fails the range test.
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return ec == std::errc() && ptr == text.data() + text.size() && *value <= 255;
}

}  // namespace

std::uint32_t ParsePaletteEntry(std::string_view entry) {
    if (entry.size() >= 4 && platform::EqualsNoCase(entry.substr(0, 4), "RGB(")) {
        // What lies between "RGB(" and the entry's last character; blue ends at ',', ')'
        // or a carriage return.
        std::string_view inner = entry.substr(4);
        // The last character is normally the closing bracket. In "RGB(1,2,3)" followed by a
        // carriage return it is the return instead, and the bracket left in "3)" is cut off blue
        // below.
        if (!inner.empty()) inner.remove_suffix(1);
        const std::size_t comma1 = inner.find(',');
        const std::size_t comma2 = comma1 == std::string_view::npos ? comma1 : inner.find(',', comma1 + 1);
        if (comma2 == std::string_view::npos) return 0;
        std::string_view blue = inner.substr(comma2 + 1);
        blue = blue.substr(0, std::min(blue.find_first_of(",)\r"), blue.size()));
        std::uint32_t r = 0, g = 0, b = 0;
        if (!ParseComponent(inner.substr(0, comma1), &r) ||
            !ParseComponent(inner.substr(comma1 + 1, comma2 - comma1 - 1), &g) || !ParseComponent(blue, &b)) {
            return 0;  // not a number: black
        }
        // Red goes into the low byte: "RGB(255,128,0)" gives 0x0080FF.
        return r | (g << 8) | (b << 16);
    }
    std::string_view text = Trim(entry);
    // from_chars does not accept a "0x" prefix in base 16, so it has to go first.
    if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
    std::uint32_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value, 16);  // what is no number reads as 0
    return value & 0xFFFFFFu;
}

std::vector<std::uint32_t> ParseColourList(std::string_view list) {
    std::vector<std::uint32_t> colours;
    // The tokenizer takes a char*, so it gets a copy of its own, which must outlive the loop.
    std::string text(list);
    CStrTok tokenizer;
    for (char* entry = tokenizer.First(text.data(), ";"); entry; entry = tokenizer.Next(";"))
        colours.push_back(ParsePaletteEntry(entry));
    return colours;
}

int ReadPaletteFile(int paletteIndex, const std::string& section, std::vector<tagCMColorEntry>* list, int* startIndex,
                    const fs::path& file) {
    const std::string_view key = PaletteFileKey(paletteIndex);
    if (key.empty() || file.empty() || !list) return 0;
    std::error_code ec;
    fs::path path = file;
    if (!fs::exists(path, ec)) {
        const auto found = platform::FindCaseInsensitive(file.parent_path(), file.filename().string());
        if (!found) return 0;
        path = *found;
    }
    const platform::IniFile ini(path);
    // "Colors" only switches the section on or off here; the number of colours comes from the list
    // and is not compared with it.
    if (ini.ReadInteger(section, "Colors", 0) == 0) return 0;
    const std::vector<std::uint32_t> colours = ParseColourList(ini.ReadString(section, std::string(key), ""));
    if (colours.empty()) return 0;
    if (startIndex) *startIndex = static_cast<int>(ini.ReadInteger(section, "StartIndex", 0));
    list->reserve(list->size() + colours.size());
    for (std::uint32_t colour : colours) list->push_back(tagCMColorEntry{colour, 0});
    // Counts entries the caller already had: 3 before and 60 read give 63.
    return static_cast<int>(list->size());
}

fs::path PresentationPaletteFilePath(bool brand, const std::string& configuredName) {
    return PresentationPaletteFilePath(ColourFolder(), brand, configuredName);
}

fs::path PresentationPaletteFilePath(const fs::path& colourFolder, bool brand, const std::string& configuredName) {
    std::string name = brand ? "Ruruza.pal" : "Standard.pal";
    if (!configuredName.empty()) {
        // Only the file name counts: the file always lies in the Color folder.
        std::string_view given = configuredName;
        // Both kinds of slash count as separators, so a name like "sub/My.pal" becomes "My.pal".
        const std::size_t slash = given.find_last_of("\\/");
        if (slash != std::string_view::npos) given.remove_prefix(slash + 1);
        // Cutting at an embedded NUL before the ending is tested keeps text behind it from
        // supplying the ".pal".
        given = given.substr(0, std::min(given.find('\0'), given.size()));
        // More than 4 characters are required, so a bare ".pal" is refused and the default name
        // stays.
        const bool isPalFile = given.size() > 4 && platform::EqualsNoCase(given.substr(given.size() - 4), ".pal");
        if (isPalFile) {
            name = std::string(given);
        } else {
            platform::Trace("<PresentationPaletteFilePath> \"" + configuredName + "\" is no palette file name; using " +
                            name);
        }
    }
    return ColourFilePath(colourFolder, name);
}
