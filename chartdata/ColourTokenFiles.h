#pragma once
// The colour tokens of the chart presentation and the records read from and written to
// the colour files of the program's Color folder:
//   *.COL  presentation library colour files (CIE x, y, L of every token),
//   *.PAL  colour tables (x, y, L and the RGB drive levels of every token),
//   *.MON  monitor descriptions (primaries and luminance per drive level),
//   *.CAL  calibration reports (written once, never replaced).
// The readers and the report writer are members of ColorCalibrator (ColorCalibrator.h).
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// One colour of a colour table, as read from a file and as completed by a calibration.
struct tagCOLOURTABLE {
    std::string token;  // colour token ("NODTA", "CHBLK", ...), at most 32 bytes
    std::string name;   // colour name as the file gives it, at most 32 bytes
    double x = 0.0;     // CIE 1931 chromaticity
    double y = 0.0;
    double L = 0.0;      // luminance (cd/m²)
    std::int32_t R = 0;  // device drive levels 0..255
    std::int32_t G = 0;
    std::int32_t B = 0;
    double difference = 0.0;  // wanted against achieved colour; set only by a calibration
};
// A colour table in file order. Readers never put an empty-token entry in it.
using ColourTableList = std::vector<tagCOLOURTABLE>;

// One calibrated colour as handed to other components.
struct tagCALCOLOR {
    std::int32_t tokenIndex = -1;  // position in S52ColourTokens; -1 for an unknown token
    std::uint32_t colour = 0;      // red in the lowest byte, then green, then blue; top byte 0
};

// The position of each colour token in every palette. Positions 61 and 62 have two
// names each; LAND2 comes after the last S-52 token.
struct S52ColourTokenEntry {
    std::string_view token;
    std::int32_t position;
};
extern const std::array<S52ColourTokenEntry, 66> S52ColourTokens;
constexpr int kS52ColourTokenCount = 64;  // positions 0..63

// Position of a token, compared exactly (case-sensitive, whole text); -1 when unknown.
int S52ColourTokenPosition(std::string_view token);

// Luminance of the reference white used by the colour difference (cd/m²). Process-wide:
// set by ColorCalibrator::read_color_table for the calibration that follows it, so a
// calibration must not run on two threads at once.
extern double ReferenceWhiteLuminance;

// The program folder's Color folder.
std::filesystem::path ColourFolder();
// A file of a colour folder looked up case-insensitively ("s52-day.pal" finds
// "S52-DAY.PAL"); the exact spelling in the folder when none exists yet.
std::filesystem::path ColourFilePath(const std::filesystem::path& folder, std::string_view fileName);
bool ColourFileExists(const std::filesystem::path& folder, std::string_view fileName);

// The report line format used when a monitor description gives none, or one that does
// not fit the report's arguments: token;name;x;y;L;R;G;B;difference;marker, so that a
// report can also serve as a colour table.
extern const char* const kDefaultReportFormat;
// True when a report line format fits the report's arguments (token, name: text;
// x, y, L: double; R, G, B: integer; difference: double; marker: text) in this order:
// at most ten conversions, each of the argument's kind (s; f F e E g G a A, optionally
// with l; d i u o x X c), flags "-+ #0", width and precision as digits of at most 3,
// no '*', no positional or other length modifiers, "%%" for a percent sign.
bool IsValidReportFormat(std::string_view format);
// One report line (without the line end) built from a valid format; numbers in the
// "C" locale. An invalid format gives an empty text.
std::string FormatReportLine(std::string_view format, const tagCOLOURTABLE& colour, std::string_view marker);
