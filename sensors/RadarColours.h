#pragma once
// The radar echo colours: three blend tables of 256 x 256 bytes (red, green, blue, each
// indexed by chart channel value x 256 + echo strength), the echo colour of saturated
// pixels, the transparency, the transparent limit and the saturation threshold. A
// composition works from one set taken at its start; a colour change builds a new set.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include <QRgb>

struct RadarBlendTables {
    std::array<std::uint8_t, 65536> red{};
    std::array<std::uint8_t, 65536> green{};
    std::array<std::uint8_t, 65536> blue{};
    QRgb echoColour = 0;                // saturated pixels
    float transparency = 1.0f;          // 0 invisible .. 1 opaque at full strength
    std::uint8_t transparentLimit = 0;  // strengths at or below it are not drawn
    int saturationThreshold = 240;      // from it up the echo colour is taken unblended

    std::uint8_t Entry(const std::array<std::uint8_t, 65536>& table, int chart, int strength) const {
        return table[static_cast<std::size_t>(chart) * 256 + strength];
    }
};

// One colour for every strength: opacity s/240 x transparency up to 240, the
// transparency above. Resets the transparent limit to 0 and the threshold to 240.
void BuildBlendTable(RadarBlendTables& tables, QRgb colour, float transparency);

// Fills strength s of the three tables with a colour at opacity a (0..1).
void FillBlendEntry(RadarBlendTables& tables, int strength, int red, int green, int blue, float opacity);

enum class RadarColorFileResult { Loaded, CannotRead, NotAColorFile };

// Reads a radar colour file ("DAY Radar Colors", "DUSK Radar Colors", "NIGHT Radar
// Colors"; keys 0..255, values read in fixed columns: red 3-5, green 7-9, blue 11-13,
// opacity 15-17) for scheme 0 day, 1 dusk, 2 night into `tables`. On any result but
// Loaded the tables are untouched.
RadarColorFileResult LoadRadarColorFile(RadarBlendTables& tables, const std::filesystem::path& path, int scheme,
                                        float transparency);

// The four numbers of one entry text (red, green, blue, opacity), each 0..255.
std::array<int, 4> ParseRadarColourEntry(const std::string& text);
