/*
 * Works out the mix of echo colour and chart beforehand, so that blending a pixel takes one lookup
 * per colour channel. BuildBlendTable (one colour) and LoadRadarColorFile (a colour per strength)
 * both derive an opacity for each echo strength and hand it to FillBlendEntry, which writes that
 * strength for all 256 chart values. The loader fills a copy and assigns it to the caller's tables
 * only at the end.
 */
#include "sensors/RadarColours.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "platform/win/IniFile.h"

void FillBlendEntry(RadarBlendTables& tables, int strength, int red, int green, int blue, float opacity) {
    const float a = opacity;
    const float rest = 1.0f - a;
    const int echo[3] = {red, green, blue};
    std::array<std::uint8_t, 65536>* out[3] = {&tables.red, &tables.green, &tables.blue};
    for (int channel = 0; channel < 3; ++channel) {
        const float e = static_cast<float>(echo[channel]) * a;
        std::array<std::uint8_t, 65536>& table = *out[channel];
        for (int c = 0; c < 256; ++c) {
            // Echo 200 at opacity 0.25 over chart value 100 gives 50 + 75 = 125, stored at index
            // 100 * 256 + strength.
            const float v = std::floor(e + static_cast<float>(c) * rest);
            table[static_cast<std::size_t>(c) * 256 + strength] =
                static_cast<std::uint8_t>(std::clamp(static_cast<int>(v), 0, 255));
        }
    }
}

void BuildBlendTable(RadarBlendTables& tables, QRgb colour, float transparency) {
    tables.echoColour = colour;
    tables.transparency = transparency;
    tables.transparentLimit = 0;
    tables.saturationThreshold = 240;
    for (int s = 0; s < 256; ++s) {
        // With transparency 0.5, strength 120 gets 120 / 240 * 0.5 = 0.25, and 240 and above get
        // 0.5.
        const float a = s <= 240 ? static_cast<float>(s) / 240.0f * transparency : transparency;
        FillBlendEntry(tables, s, qRed(colour), qGreen(colour), qBlue(colour), a);
    }
}

namespace {

// Columns first..last (counting from 1) as a decimal number: its leading digits after
// blanks, 0 when there are none; capped at 255.
int Column(const std::string& text, std::size_t first, std::size_t last) {
    // A text that ends before the column reads as 0; without this test substr would throw for a
    // start past the end.
    if (text.size() < first) return 0;
    std::string piece = text.substr(first - 1, last - first + 1);
    std::size_t i = 0;
    while (i < piece.size() && (piece[i] == ' ' || piece[i] == '\t')) ++i;
    int value = 0;
    bool digits = false;
    for (; i < piece.size() && piece[i] >= '0' && piece[i] <= '9'; ++i) {
        value = std::min(value * 10 + (piece[i] - '0'), 1000);
        digits = true;
    }
    return digits ? std::min(value, 255) : 0;
}

}  // namespace

std::array<int, 4> ParseRadarColourEntry(const std::string& text) {
    return {Column(text, 3, 5), Column(text, 7, 9), Column(text, 11, 13), Column(text, 15, 17)};
}

RadarColorFileResult LoadRadarColorFile(RadarBlendTables& tables, const std::filesystem::path& path, int scheme,
                                        float transparency) {
    static const char* const kSections[3] = {"DAY Radar Colors", "DUSK Radar Colors", "NIGHT Radar Colors"};
    std::error_code ec;
    platform::IniFile ini;
    if (std::filesystem::exists(path, ec)) {
        ini = platform::IniFile(path);
        if (!ini.Reload()) return RadarColorFileResult::CannotRead;
    }
    const std::vector<std::string> sections = ini.Sections();
    for (const char* name : kSections) {
        // All three sections must be there, whichever scheme is asked for.
        if (std::find(sections.begin(), sections.end(), name) == sections.end())
            return RadarColorFileResult::NotAColorFile;
    }
    const std::string section = scheme >= 0 && scheme <= 2 ? kSections[scheme] : std::string();
    RadarBlendTables loaded = tables;
    std::array<std::array<int, 4>, 256> entries;
    for (int s = 0; s < 256; ++s) {
        // A missing key takes the default text, which ends before column 15: its opacity reads as
        // 0 and that strength leaves the chart values unchanged.
        const std::string text =
            section.empty() ? std::string("0,0,0,0,255") : ini.ReadString(section, std::to_string(s), "0,0,0,0,255");
        entries[s] = ParseRadarColourEntry(text);
        const float a = static_cast<float>(entries[s][3]) / 255.0f * transparency;
        FillBlendEntry(loaded, s, entries[s][0], entries[s][1], entries[s][2], a);
    }
    loaded.transparency = transparency;
    loaded.echoColour = qRgb(entries[255][0], entries[255][1], entries[255][2]);
    if (entries[0][3] == 0) {
        // Counts up while the next strength is fully transparent too: with opacity 0 for strengths
        // 0 to 9 and more at 10, the limit is 9.
        int limit = 0;
        while (limit < 255 && entries[limit + 1][3] == 0) ++limit;
        loaded.transparentLimit = static_cast<std::uint8_t>(limit);
    }
    // Walks down over the entries equal to the last one: if 250 to 255 are alike and 249 differs,
    // the threshold is 250. When all 256 are alike, from reaches 0 and the threshold copied from
    // `tables` stays.
    int from = 255;
    while (from > 0 && entries[from - 1] == entries[255]) --from;
    if (from > 0) loaded.saturationThreshold = from;
    tables = loaded;
    return RadarColorFileResult::Loaded;
}
