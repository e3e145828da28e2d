// mkcolours: writes the installed colour files of the Color folder from the colours the
// chart engine draws, so that colour tables, colour files, monitor descriptions and
// palette files all agree with the engine's own palettes:
//   S52-{DAY,DUSK,NIGHT}.COL   CIE x, y, L of the 64 tokens (presentation library colours)
//   S52-*.PAL                  the same with the RGB drive levels (ready colour tables)
//   INT1-*.PAL                 the paper chart's colours as ready colour tables
//   {DAY,DUSK,NIGHT}.MON       an sRGB monitor whose calibration of the .COL colours gives
//                              back the engine's RGB values
//   Monitor.cfg                monitor background levels and sound range
//   Standard.pal, Ruruza.pal   the presentation palette files as the program writes them
// The day table is the engine's day bright palette, dusk its dusk and night its night
// (for INT 1 those of the engine's paper chart).
//
// Usage: mkcolours <output folder>   (the source tree's assets/Color)
#include <unistd.h>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "chartdata/ColorCalibrator.h"
#include "chartdata/MapManager.h"
#include "chartdata/PaletteFiles.h"
#include "platform/chartengine/ColourTokens.h"
#include "platform/chartengine/EngineObjects.h"
#include "platform/win/AtomicFile.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"

namespace fs = std::filesystem;

namespace {

// Colour names of the tokens, in token order.
constexpr const char* kColourNames[chartengine::kColourTokenCount] = {"no data",           "cursor",
                                                                      "chart black",       "chart grey dark",
                                                                      "chart grey faint",  "chart red",
                                                                      "chart green",       "chart yellow",
                                                                      "chart magenta",     "chart magenta faint",
                                                                      "chart brown",       "chart white",
                                                                      "scale bar",         "chart correction",
                                                                      "light red",         "light green",
                                                                      "light yellow",      "isolated danger",
                                                                      "danger highlight",  "traffic dark",
                                                                      "traffic faint",     "land area",
                                                                      "land feature",      "coastline",
                                                                      "sounding deep",     "sounding shallow",
                                                                      "safety contour",    "depth contour",
                                                                      "deep water",        "medium deep water",
                                                                      "medium shallow",    "very shallow water",
                                                                      "intertidal",        "radar high",
                                                                      "radar low",         "arpa target",
                                                                      "navigator info",    "mariner blue",
                                                                      "additional info",   "mariner green",
                                                                      "own ship",          "past track primary",
                                                                      "past track second", "planned route",
                                                                      "alternate route",   "ui data",
                                                                      "ui data faint",     "ui background",
                                                                      "ui area dark",      "ui red",
                                                                      "ui green",          "ui orange",
                                                                      "ui blue",           "ui magenta",
                                                                      "ui border",         "ui area faint",
                                                                      "outline wide",      "outline light",
                                                                      "reserved 1",        "reserved 2",
                                                                      "reserved 3",        "reserved 4",
                                                                      "reserved 5",        "land second"};

// The three light conditions: table name, engine palette, white luminance of the monitor.
struct Light {
    const char* table;
    int palette;
    double whiteLuminance;  // cd/m² at drive level 255 on all three channels
};
constexpr Light kLights[3] = {
    {"DAY", chartengine::DayBright, 120.0}, {"DUSK", chartengine::Dusk, 40.0}, {"NIGHT", chartengine::Night, 8.0}};

// sRGB primaries and their share of the white luminance.
constexpr double kPrimaryX[3] = {0.64, 0.30, 0.15};
constexpr double kPrimaryY[3] = {0.33, 0.60, 0.06};
constexpr double kPrimaryShare[3] = {0.2126, 0.7152, 0.0722};
constexpr double kGamma = 2.2;
constexpr double kWhiteX = 0.3127, kWhiteY = 0.3290;

std::string Fixed(double value, int decimals) {
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return ec == std::errc() ? std::string(buffer, end) : "0";
}

// The measured levels of the monitor description: 0, 16, ..., 240, 255.
std::vector<int> Levels() {
    std::vector<int> levels;
    for (int v = 0; v < 256; v += 16) levels.push_back(v);
    levels.push_back(255);
    return levels;
}

// Luminance table as the monitor description states it (rounded as written).
ColorCalibrator::LuminanceTable MonitorTable(const Light& light) {
    ColorCalibrator::LuminanceTable table;
    for (int level : Levels()) {
        ColorCalibrator::LuminanceEntry e;
        e.level = level;
        for (int c = 0; c < 3; ++c) {
            const double l = light.whiteLuminance * kPrimaryShare[c] * std::pow(level / 255.0, kGamma);
            double rounded = 0.0;
            const std::string text = Fixed(l, 6);
            std::from_chars(text.data(), text.data() + text.size(), rounded);
            e.luminance[c] = rounded;
        }
        table.push_back(e);
    }
    return table;
}

std::string MonitorDescription(const Light& light) {
    std::string text = "[general]\n";
    text += "count=" + std::to_string(Levels().size() - 1) + "\n";
    text += "coord=xy\n";
    text += "luminance=cd\n";
    text += "threshold=2.0\n";
    text += "error_marker= <<\n";
    text += std::string("output_format=") + kDefaultReportFormat + "\n";
    text += "[gamma]\n";
    const char* names[3] = {"r", "g", "b"};
    for (int c = 0; c < 3; ++c) {
        text += std::string("x") + names[c] + "=" + Fixed(kPrimaryX[c], 4) + "\n";
        text += std::string("y") + names[c] + "=" + Fixed(kPrimaryY[c], 4) + "\n";
    }
    const ColorCalibrator::LuminanceTable table = MonitorTable(light);
    const char* sections[3] = {"red luminance", "green luminance", "blue luminance"};
    for (int c = 0; c < 3; ++c) {
        text += std::string("[") + sections[c] + "]\n";
        for (const auto& e : table) text += std::to_string(e.level) + "=" + Fixed(e.luminance[c], 6) + "\n";
    }
    return text;
}

// The colorimetric definition of an RGB colour on the described monitor.
tagCOLOURTABLE Colorimetry(int token, QRgb rgb, const ColorCalibrator::LuminanceTable& table) {
    tagCOLOURTABLE colour;
    colour.token = std::string(chartengine::ColourTokenName(token));
    colour.name = kColourNames[token];
    colour.R = qRed(rgb);
    colour.G = qGreen(rgb);
    colour.B = qBlue(rgb);
    const int levels[3] = {colour.R, colour.G, colour.B};
    double X = 0.0, Y = 0.0, Z = 0.0;
    for (int c = 0; c < 3; ++c) {
        const double l = ColorCalibrator::LevelToLuminance(levels[c], table, c);
        X += kPrimaryX[c] / kPrimaryY[c] * l;
        Y += l;
        Z += (1.0 - kPrimaryX[c] - kPrimaryY[c]) / kPrimaryY[c] * l;
    }
    const double sum = X + Y + Z;
    colour.x = sum > 0.0 ? X / sum : kWhiteX;
    colour.y = sum > 0.0 ? Y / sum : kWhiteY;
    colour.L = Y;
    return colour;
}

// Tokens in file order: LAND2 before RES05, which closes a colour table.
std::vector<int> FileOrder() {
    std::vector<int> order;
    for (int t = 0; t < chartengine::kColourTokenCount; ++t)
        if (t != chartengine::RES05 && t != chartengine::LAND2) order.push_back(t);
    order.push_back(chartengine::LAND2);
    order.push_back(chartengine::RES05);
    return order;
}

std::string ColourFile(const Light& light) {
    const auto table = MonitorTable(light);
    const chartengine::ColourTable& colours = chartengine::PaletteColours(light.palette);
    std::string header = "COLS  64 tokens";
    header.resize(19, ' ');
    std::string text = header + light.table + "\n";
    const char sep = 31;
    for (int token : FileOrder()) {
        const tagCOLOURTABLE c = Colorimetry(token, colours[token], table);
        text += "CCIE     " + c.token + sep + Fixed(c.x, 8) + sep + Fixed(c.y, 8) + sep + Fixed(c.L, 8) + sep + c.name +
                "\n";
    }
    text += "****\n";
    return text;
}

// A colour table file of the S-52 colours, or with `paperChart` of the paper chart's.
std::string TableFile(const Light& light, bool paperChart) {
    const auto table = MonitorTable(light);
    const chartengine::ColourTable& colours =
        paperChart ? chartengine::PaperChartColours(light.palette) : chartengine::PaletteColours(light.palette);
    std::string text = std::string("Table: ") + light.table + "\n\n";
    for (int token : FileOrder()) {
        const tagCOLOURTABLE c = Colorimetry(token, colours[token], table);
        text += c.token + ";" + c.name + ";" + Fixed(c.x, 8) + ";" + Fixed(c.y, 8) + ";" + Fixed(c.L, 8) + ";" +
                std::to_string(c.R) + ";" + std::to_string(c.G) + ";" + std::to_string(c.B) + "\n";
    }
    return text;
}

// The defaults the program assumes when the monitor colour file lacks a key.
constexpr const char* kMonitorCfg =
    "[Monitor]\n"
    "Screentype=0\n"
    "BackDay=255\n"
    "BackDusk=240\n"
    "BackNight=85\n"
    "Brightness=128\n"
    "Contrast=82\n"
    "Coltemp=1\n"
    "ResFact=100\n"
    "RedLevel=128\n"
    "GreenLevel=128\n"
    "BlueLevel=128\n"
    "[Sound]\n"
    "MinValue=10000\n"
    "MaxValue=50000\n";

bool Write(const fs::path& path, const std::string& text) {
    if (platform::WriteFileAtomically(path, text)) return true;
    std::fprintf(stderr, "mkcolours: cannot write %s\n", path.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkcolours <output folder>\n");
        return 2;
    }
    const fs::path out = argv[1];
    std::error_code ec;
    fs::create_directories(out, ec);
    bool ok = true;
    for (const Light& light : kLights) {
        const std::string name = light.table;
        ok &= Write(out / (name + ".MON"), MonitorDescription(light));
        ok &= Write(out / ("S52-" + name + ".COL"), ColourFile(light));
        ok &= Write(out / ("S52-" + name + ".PAL"), TableFile(light, false));
        // The INT 1 presentation is the paper chart, with colours of its own.
        ok &= Write(out / ("INT1-" + name + ".PAL"), TableFile(light, true));
    }
    ok &= Write(out / "Monitor.cfg", kMonitorCfg);
    if (!ok) return 1;

    // The palette files through the program's own writer, with the engine's two
    // presentations and no registry (an empty program folder of our own).
    const fs::path scratch = fs::temp_directory_path() / ("mkcolours-" + std::to_string(::getpid()));
    platform::SetProgramFolder(scratch);
    chartengine::Presentation presentation;
    std::vector<TMapSymbolization> symbolizations;
    for (const char* name : {"S52", "Kovire"}) {
        chartengine::SymbolizationPtr s;
        if (FAILED(presentation.CreateSymbolization(chartengine::S52TopicGuid(), name, 4900, 4900, &s)) || !s) {
            std::fprintf(stderr, "mkcolours: no %s presentation\n", name);
            return 1;
        }
        symbolizations.push_back({s, name, nullptr, chartengine::S52TopicGuid()});
    }
    HRESULT hr = ColorCalibrator::BuildPresentationPalettes({out / "Standard.pal", out, &symbolizations, false});
    if (SUCCEEDED(hr))
        hr = ColorCalibrator::BuildPresentationPalettes({out / "Ruruza.pal", out, &symbolizations, true});
    fs::remove_all(scratch, ec);
    if (FAILED(hr)) {
        std::fprintf(stderr, "mkcolours: palette files failed (0x%08X)\n", static_cast<unsigned>(hr));
        return 1;
    }
    std::printf("mkcolours: colour files written to %s\n", out.c_str());
    return 0;
}
