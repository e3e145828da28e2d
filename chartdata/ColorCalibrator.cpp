// ColorCalibrator: the calibrated S-52 colours of a palette for this ship's monitor.
#include "chartdata/ColorCalibrator.h"

#include <charconv>
#include <cmath>

#include "platform/win/Trace.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kTraceName = "<ColorCalibrator GetCalibratedTable> ";

// The files of one light condition, in the Color folder.
struct LightFiles {
    const char* tableName;
    const char* automaticTable;
    const char* table;
    const char* monitorDescription;
    const char* colourFile;
    const char* report;
};
constexpr LightFiles kDay = {"DAY", "Auto_S52-DAY.PAL", "S52-DAY.PAL", "DAY.MON", "S52-DAY.COL", "S52-DAY.CAL"};
constexpr LightFiles kDusk = {"DUSK", "Auto_S52-DUSK.PAL", "S52-DUSK.PAL", "DUSK.MON", "S52-DUSK.COL", "S52-DUSK.CAL"};
constexpr LightFiles kNight = {"NIGHT",     "Auto_S52-NIGHT.PAL", "S52-NIGHT.PAL",
                               "NIGHT.MON", "S52-NIGHT.COL",      "S52-NIGHT.CAL"};

// Day Blackback is calibrated as dusk and Day Whiteback as night.
const LightFiles* FilesOfPalette(int paletteNumber) {
    switch (paletteNumber) {
        case 0:
            return &kDay;
        case 1:
        case 3:
            return &kDusk;
        case 2:
        case 4:
            return &kNight;
        default:
            return nullptr;
    }
}

bool ParseDecimal(const std::string& text, double* value) {
    std::string_view t = text;
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    *value = 0.0;
    const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), *value);
    (void)ptr;
    if (ec != std::errc()) *value = 0.0;
    return ec == std::errc();
}

double ReadNumber(const char* section, const std::string& key, const fs::path& path, bool* found = nullptr) {
    std::string text;
    const bool present = ColorCalibrator::ReadConfigValue(section, key, &text, 50, path);
    if (found) *found = present;
    double value = 0.0;
    ParseDecimal(text, &value);
    return value;
}

int Failure(const char* what) {
    platform::Trace(std::string(kTraceName) + "Error: " + what);
    return 1;
}

}  // namespace

int ColorCalibrator::GetCalibratedTable(int paletteNumber, std::vector<tagCALCOLOR>* out) {
    return GetCalibratedTable(paletteNumber, out, ColourFolder());
}

int ColorCalibrator::GetCalibratedTable(int paletteNumber, std::vector<tagCALCOLOR>* out,
                                        const fs::path& colourFolder) {
    if (!out) return Failure("colTable pointer was NULL");
    out->clear();
    const LightFiles* files = FilesOfPalette(paletteNumber);
    if (!files) return Failure("cannot read configuration file");

    // A ready table (the setup program's automatic one first) is taken as it stands.
    for (const char* tableFile : {files->automaticTable, files->table}) {
        if (!ColourFileExists(colourFolder, tableFile)) continue;
        if (auto table = ReadPalFile(ColourFilePath(colourFolder, tableFile), files->tableName)) {
            MapColourTokens(*table, out);
            return 0;
        }
    }

    // Calibrate from the monitor description and the presentation library colours.
    const fs::path monitor = ColourFilePath(colourFolder, files->monitorDescription);
    std::string countText;
    double count = 0.0;
    if (!ReadConfigValue("general", "count", &countText, 100, monitor) || !ParseDecimal(countText, &count) ||
        count < 0.0 || count > 255.0) {
        return Failure("cannot read configuration file");
    }
    const auto primaries = ReadPhosphorChromaticities(monitor);
    if (!primaries) return Failure("cannot read phosphor chromticities");
    const auto luminance = ReadLuminanceTable(static_cast<int>(count) + 1, monitor);
    if (!luminance) return Failure("cannot read luminance configuration information");
    auto colours = read_color_table(ColourFilePath(colourFolder, files->colourFile), files->tableName);
    if (!colours) return Failure("cannot read Presentation Library input file");
    const auto normal = CreateNormalMatrix(*primaries);
    if (!normal) return Failure("cannot create normal matrix");
    const auto inverse = InvertMatrix(*normal);
    if (!inverse) return Failure("cannot create inverted matrix");

    for (tagCOLOURTABLE& colour : *colours) {
        // A colour whose XYZ is undefined would make the whole table doubtful.
        if (!CalibrateColour(*normal, *inverse, &colour, *luminance)) return 1;
    }
    if (WriteCalibrationReport(ColourFilePath(colourFolder, files->report), *colours, files->tableName, monitor) != 0)
        return 1;
    MapColourTokens(*colours, out);
    return 0;
}

std::optional<ColorCalibrator::Chromaticity> ColorCalibrator::UvToXy(double u, double v) {
    const double d = 6.0 * u - 16.0 * v + 12.0;
    if (d == 0.0 || !std::isfinite(d)) {
        platform::Trace("<ColorCalibrator UvToXy> Error: u'v' pair gives a zero denominator");
        return std::nullopt;
    }
    return Chromaticity{9.0 * u / d, 4.0 * v / d};
}

std::optional<ColorCalibrator::Primaries> ColorCalibrator::ReadPhosphorChromaticities(const fs::path& monitor) {
    std::string coord;
    if (!ReadConfigValue("general", "coord", &coord, 50, monitor)) return std::nullopt;
    bool hasRed = false;
    const double xr = ReadNumber("gamma", "xr", monitor, &hasRed);
    if (!hasRed) return std::nullopt;
    Primaries p;
    p[0] = {xr, ReadNumber("gamma", "yr", monitor)};
    p[1] = {ReadNumber("gamma", "xg", monitor), ReadNumber("gamma", "yg", monitor)};
    p[2] = {ReadNumber("gamma", "xb", monitor), ReadNumber("gamma", "yb", monitor)};
    if (coord == "uv") {
        for (Chromaticity& c : p) {
            const auto xy = UvToXy(c.x, c.y);
            if (!xy) return std::nullopt;
            c = *xy;
        }
    }
    return p;
}

std::optional<ColorCalibrator::LuminanceTable> ColorCalibrator::ReadLuminanceTable(int entries,
                                                                                   const fs::path& monitor) {
    std::string unit;
    ReadConfigValue("general", "luminance", &unit, 50, monitor);
    const double scale = unit == "fl" ? 3.42 : 1.0;
    static const char* const kSections[3] = {"red luminance", "green luminance", "blue luminance"};

    LuminanceTable table;
    for (int level = 0; level <= 255; ++level) {
        const std::string key = std::to_string(level);
        bool present = false;
        LuminanceEntry entry;
        entry.level = level;
        entry.luminance[0] = ReadNumber(kSections[0], key, monitor, &present) * scale;
        if (!present) continue;
        for (int channel = 1; channel < 3; ++channel) {
            entry.luminance[channel] = ReadNumber(kSections[channel], key, monitor, &present) * scale;
            if (!present) {
                platform::Trace("<ColorCalibrator ReadLuminanceTable> Error: [" + std::string(kSections[channel]) +
                                "] has no level " + key);
                return std::nullopt;
            }
        }
        table.push_back(entry);
    }
    if (table.empty()) return std::nullopt;
    if (static_cast<int>(table.size()) != entries) {
        platform::Trace("<ColorCalibrator ReadLuminanceTable> count announces " + std::to_string(entries) +
                        " levels, the description gives " + std::to_string(table.size()));
    }
    return table;
}

std::optional<ColorCalibrator::Matrix> ColorCalibrator::CreateNormalMatrix(const Primaries& primaries) {
    Matrix m{};
    for (int c = 0; c < 3; ++c) {
        const double x = primaries[c].x;
        const double y = primaries[c].y;
        if (y == 0.0 || !std::isfinite(x) || !std::isfinite(y)) {
            platform::Trace("<ColorCalibrator CreateNormalMatrix> Error: primary " + std::to_string(c) +
                            " has chromaticity y 0");
            return std::nullopt;
        }
        m[0 * 3 + c] = x / y;
        m[1 * 3 + c] = 1.0;
        m[2 * 3 + c] = (1.0 - x - y) / y;
    }
    return m;
}

std::optional<ColorCalibrator::Matrix> ColorCalibrator::InvertMatrix(const Matrix& m) {
    auto at = [&m](int r, int c) { return m[r * 3 + c]; };
    // Cofactor C(r, c) from the 2 x 2 minor without row r and column c.
    auto cofactor = [&at](int r, int c) {
        const int r0 = r == 0 ? 1 : 0, r1 = r == 2 ? 1 : 2;
        const int c0 = c == 0 ? 1 : 0, c1 = c == 2 ? 1 : 2;
        const double minor = at(r0, c0) * at(r1, c1) - at(r0, c1) * at(r1, c0);
        return ((r + c) % 2 == 0) ? minor : -minor;
    };
    const double determinant = at(0, 0) * cofactor(0, 0) + at(0, 1) * cofactor(0, 1) + at(0, 2) * cofactor(0, 2);
    // Relative to the size of the entries, so that primaries on one line count as singular
    // although rounding leaves a tiny determinant.
    double largest = 0.0;
    for (double v : m) largest = std::max(largest, std::fabs(v));
    if (!std::isfinite(determinant) || std::fabs(determinant) <= 1e-12 * largest * largest * largest) {
        platform::Trace("<ColorCalibrator InvertMatrix> Error: the matrix is singular");
        return std::nullopt;
    }
    Matrix inverse{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) inverse[r * 3 + c] = cofactor(c, r) / determinant;  // transposed cofactors
    return inverse;
}

bool ColorCalibrator::CalibrateColour(const Matrix& m, const Matrix& inverse, tagCOLOURTABLE* colour,
                                      const LuminanceTable& table) {
    if (!colour) return false;
    const double x = colour->x, y = colour->y, L = colour->L;
    std::array<double, 3> wantedXyz{0.0, 0.0, 0.0};
    if (L != 0.0) {
        if (y == 0.0) {
            platform::Trace("<ColorCalibrator CalibrateColour> Error: colour " + colour->token +
                            " has chromaticity y 0");
            return false;
        }
        wantedXyz = {x / y * L, L, (1.0 - x - y) / y * L};
    }
    std::array<double, 3> achieved{};
    int levels[3];
    for (int c = 0; c < 3; ++c) {
        const double wanted =
            inverse[c * 3 + 0] * wantedXyz[0] + inverse[c * 3 + 1] * wantedXyz[1] + inverse[c * 3 + 2] * wantedXyz[2];
        levels[c] = LuminanceToLevel(wanted, table, c);
        achieved[c] = LevelToLuminance(levels[c], table, c);
    }
    colour->R = levels[0];
    colour->G = levels[1];
    colour->B = levels[2];
    double xyz[3];
    for (int r = 0; r < 3; ++r)
        xyz[r] = m[r * 3 + 0] * achieved[0] + m[r * 3 + 1] * achieved[1] + m[r * 3 + 2] * achieved[2];
    colour->difference = ColourDifference(x, y, L, xyz[0], xyz[1], xyz[2]);
    return true;
}

int ColorCalibrator::LuminanceToLevel(double wanted, const LuminanceTable& table, int channel) {
    if (table.empty() || channel < 0 || channel > 2 || !std::isfinite(wanted)) return 0;
    auto cut = [](double level) { return std::clamp(static_cast<int>(std::min(level, 255.0)), 0, 255); };
    const double l0 = table[0].luminance[channel];
    if (wanted > l0) {
        for (std::size_t i = 0; i + 1 < table.size(); ++i) {
            const double li = table[i].luminance[channel];
            const double lj = table[i + 1].luminance[channel];
            if (li <= wanted && wanted <= lj) {
                // Two equal luminances: the wanted one is that of the lower level.
                if (lj == li) return cut(table[i].level + 0.5);
                return cut((wanted - li) / (lj - li) * (table[i + 1].level - table[i].level) + table[i].level + 0.5);
            }
        }
        return 255;
    }
    if (l0 == 0.0 || wanted == 0.0) return 0;
    return cut(table[0].level * wanted / l0 + 0.5);
}

double ColorCalibrator::LevelToLuminance(int level, const LuminanceTable& table, int channel) {
    if (channel < 0 || channel > 2) return 255.0;
    for (std::size_t i = 0; i + 1 < table.size(); ++i) {
        const int vi = table[i].level, vj = table[i + 1].level;
        if (vi <= level && level <= vj && vj > vi) {
            const double li = table[i].luminance[channel];
            const double lj = table[i + 1].luminance[channel];
            return li + static_cast<double>(level - vi) / (vj - vi) * (lj - li);
        }
    }
    return 255.0;
}

double ColorCalibrator::ColourDifference(double x1, double y1, double Y1, double X2, double Y2, double Z2) {
    if (Y1 == 0.0 || y1 == 0.0) return 0.0;
    const double X1 = x1 / y1 * Y1;
    const double Z1 = (1.0 - x1 - y1) / y1 * Y1;
    const double Yn = ReferenceWhiteLuminance;
    if (!(Yn > 0.0)) return 0.0;  // no reference white: nothing to compare against

    struct Uv {
        double u, v;
    };
    auto star = [Yn](double X, double Y, double Z) -> std::optional<Uv> {
        const double d = X + 15.0 * Y + 3.0 * Z;
        if (d == 0.0) return std::nullopt;
        const double u = 4.0 * X / d, v = 9.0 * Y / d;
        const double ratio = Y / Yn;
        const double lightness = ratio >= 0.01 ? 116.0 * std::cbrt(ratio) - 16.0 : 903.3 * ratio;
        return Uv{13.0 * lightness * (u - 0.1978), 13.0 * lightness * (v - 0.4684)};
    };
    const auto a = star(X1, Y1, Z1);
    const auto b = star(X2, Y2, Z2);
    if (!a || !b) return 0.0;
    const double du = b->u - a->u, dv = b->v - a->v;
    return std::sqrt(du * du + dv * dv);
}
