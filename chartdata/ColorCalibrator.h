#pragma once
// The colour component of chart data management: reads the colour files of the Color
// folder, computes the S-52 colours of a palette for this ship's monitor from the
// monitor description (calibration), writes the calibration report, and builds the
// presentation palette files that the chart manager reads (Standard.pal, Ruruza.pal).
//
// Threads: GUI thread only. A calibration uses the process-wide ReferenceWhiteLuminance.
// Palette numbers: 0 Day Bright, 1 Day Blackback, 2 Day Whiteback, 3 Dusk, 4 Night.
// Day Blackback goes with dusk and Day Whiteback with night throughout: the calibrated
// table, the palette files and the brightening factors all pair them this way, as the
// chart views' engine palette mode does.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chartdata/ColourTokenFiles.h"
#include "chartdata/PresentationPaletteFile.h"
#include "platform/win/ResultCodes.h"

class ColorCalibrator {
public:
    // --- colour files -----------------------------------------------------------
    // One value of a monitor description, by its own rules: the first section "[section]"
    // (exact), a line whose text before the first '=' equals key exactly (no trimming);
    // the value is the rest of the line without its line end, cut to width - 1 bytes.
    // False (value empty) when the key is not found or the file cannot be opened.
    static bool ReadConfigValue(const std::string& section, const std::string& key, std::string* value,
                                std::size_t width, const std::filesystem::path& path);
    // Copies the field at `pos` of `line` up to `separator`, the line end or `width`
    // bytes into *field and returns the position after the separator. A field longer than
    // width is cut, and its rest is skipped (it does not start the next field).
    static std::size_t ReadField(std::string_view line, std::size_t pos, std::string* field, std::size_t width,
                                 char separator);
    // The table `tableName` ("DAY", "DUSK", "NIGHT") of a presentation library colour
    // file; sets ReferenceWhiteLuminance to the table's largest L. None (with a trace)
    // when the file cannot be opened, has no such table or ends inside it.
    static std::optional<ColourTableList> read_color_table(const std::filesystem::path& path,
                                                           std::string_view tableName);
    // The table `tableName` of a colour table file (or of a calibration report written in
    // that form), up to and including its RES05 or BKAJ2 line. Sets
    // ReferenceWhiteLuminance to 0. None (with a trace) as read_color_table.
    static std::optional<ColourTableList> ReadPalFile(const std::filesystem::path& path, std::string_view tableName);
    // Writes the calibration report `path` unless a file of that name exists (then
    // nothing is written). 0 when written or already there, -1 when it cannot be
    // created. Lines follow the monitor description's output_format when it fits the
    // arguments (IsValidReportFormat), else kDefaultReportFormat.
    static int WriteCalibrationReport(const std::filesystem::path& path, const ColourTableList& colours,
                                      std::string_view tableName, const std::filesystem::path& monitorDescription);
    // One tagCALCOLOR per colour: position by S52ColourTokens, colour from the low
    // 8 bits of R, G and B. Empties *out first; nothing happens without out.
    static void MapColourTokens(const ColourTableList& colours, std::vector<tagCALCOLOR>* out);

    // --- calibration --------------------------------------------------------------
    struct Chromaticity {
        double x = 0.0;
        double y = 0.0;
    };
    using Primaries = std::array<Chromaticity, 3>;  // red, green, blue
    struct LuminanceEntry {
        std::int32_t level = 0;             // drive level 0..255
        std::array<double, 3> luminance{};  // red, green, blue (cd/m²)
    };
    using LuminanceTable = std::vector<LuminanceEntry>;  // ascending levels
    using Matrix = std::array<double, 9>;                // 3 x 3, row-major

    // The S-52 colours of a palette for this monitor. 0 on success with *out filled;
    // 1 on failure with *out empty and a trace. Files are looked up case-insensitively
    // in `colourFolder` (default: the program's Color folder): the automatic table, the
    // colour table, else a calibration from the monitor description and the colour file,
    // which also writes the calibration report once.
    static int GetCalibratedTable(int paletteNumber, std::vector<tagCALCOLOR>* out);
    static int GetCalibratedTable(int paletteNumber, std::vector<tagCALCOLOR>* out,
                                  const std::filesystem::path& colourFolder);

    // [general] coord and [gamma] of a monitor description; u'v' input is converted
    // to x, y. None when coord or xr is missing or a u'v' pair cannot be converted.
    static std::optional<Primaries> ReadPhosphorChromaticities(const std::filesystem::path& monitorDescription);
    // x, y of a CIE 1976 u'v' pair; none when the denominator is 0.
    static std::optional<Chromaticity> UvToXy(double u, double v);
    // The luminance of every drive level 0..255 that [red luminance] has (green and blue
    // are then required), in cd/m² (foot-lamberts x 3.42 when [general] luminance is
    // "fl"). `entries` is the count the description announces; a different number of
    // levels is used as found, with a trace. None when no level is found.
    static std::optional<LuminanceTable> ReadLuminanceTable(int entries,
                                                            const std::filesystem::path& monitorDescription);
    // M: column c is (x_c / y_c, 1, (1 - x_c - y_c) / y_c) of primary c. None (with a
    // trace) when a primary has y = 0.
    static std::optional<Matrix> CreateNormalMatrix(const Primaries& primaries);
    // The inverse by adjugate and determinant. None (with a trace) when M is singular.
    static std::optional<Matrix> InvertMatrix(const Matrix& m);
    // Sets R, G, B and difference of one colour. False (with a trace, colour unchanged)
    // for a colour with y = 0 and L other than 0, whose XYZ is undefined.
    static bool CalibrateColour(const Matrix& m, const Matrix& inverse, tagCOLOURTABLE* colour,
                                const LuminanceTable& table);
    // Drive level 0..255 of channel (0 red, 1 green, 2 blue) for a wanted luminance.
    static int LuminanceToLevel(double wanted, const LuminanceTable& table, int channel);
    // Luminance of channel at drive level; 255.0 for a level outside the table.
    static double LevelToLuminance(int level, const LuminanceTable& table, int channel);
    // CIE 1976 u*v* difference without the lightness term between (x, y, Y) and (X, Y, Z),
    // against ReferenceWhiteLuminance; 0 when either colour or the reference is black.
    static double ColourDifference(double x1, double y1, double Y1, double X2, double Y2, double Z2);

    // --- presentation palette files -------------------------------------------------
    // Writes a palette file (Standard.pal without dimming, Ruruza.pal with it). S_OK;
    // E_INVALIDARG for an empty output path or colour folder, an output that is not a
    // ".pal" file, or no symbolizations; E_ABORT (file untouched) when a colour table or
    // the monitor colour file is missing; E_FAIL when an S-52 or INT 1 colour table
    // cannot be read (the sections before it are written) or the file cannot be
    // replaced (the old file stays as it was).
    static HRESULT BuildPresentationPalettes(const PresentationPaletteInput& input);
    // HSV in 16-bit integers: hue 0..359 (999 for grey), saturation and value 0..255.
    static void RgbToHsv(std::int16_t r, std::int16_t g, std::int16_t b, std::int16_t* hue, std::int16_t* saturation,
                         std::int16_t* value);
    // Leaves the outputs as they are for a hue that falls in no sector (999 with colour).
    static void HsvToRgb(std::int16_t hue, std::int16_t saturation, std::int16_t value, std::int16_t* r,
                         std::int16_t* g, std::int16_t* b);
    // A Windows colour value brightened by factor (HSV value times factor, rounded half
    // to even, at most 255); the highest byte is kept.
    static std::uint32_t BrightenColour(std::uint32_t colour, double factor);
};
