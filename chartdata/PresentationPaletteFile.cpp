// ColorCalibrator: the presentation palette files (Standard.pal, Ruruza.pal) from which
// the chart manager builds the palettes of its symbolizations.
#include "chartdata/PresentationPaletteFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "chartdata/ColorCalibrator.h"
#include "chartdata/MapManager.h"
#include "chartdata/PaletteFiles.h"
#include "platform/win/AtomicFile.h"
#include "platform/win/IniFile.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Registry.h"
#include "platform/win/TextCodec.h"
#include "platform/win/Trace.h"

namespace fs = std::filesystem;

namespace {

// Builds a complete presentation palette file from the symbolizations the caller passes.
// BuildPresentationPalettes checks its input and the Color folder, turns the monitor's background
// levels into brightening factors, and lets a PaletteWriter collect one section after another in
// memory before a single write. When dimming, "S52" and "Kovire" are filled from colour tables;
// other presentations, and those two without dimming, come from their registered palette file and
// then from their engine colours. Brightening goes through HSV, so that only the value of a colour
// is raised.
constexpr const char* kTraceName = "<ColorCalibrator BuildPresentationPalettes> ";

void TraceBuild(const std::string& text) { platform::Trace(kTraceName + text); }

}  // namespace

// The automatic file wins over the installed one. An empty path means neither exists, which makes
// BuildPresentationPalettes give up.
fs::path MonitorColourFilePath(const fs::path& colourFolder) {
    for (const char* name : {"Auto_Monitor.cfg", "Monitor.cfg"})
        if (ColourFileExists(colourFolder, name)) return ColourFilePath(colourFolder, name);
    return {};
}

// A level that is missing, no integer or out of range counts as 255, which later gives the factor
// 1.0, so a bad entry leaves the colours of that light as they are. Only the out-of-range case is
// traced.
MonitorBackground ReadMonitorBackground(const fs::path& monitorColourFile) {
    const platform::IniFile ini(monitorColourFile);
    auto level = [&ini](const char* key) {
        const std::string text = ini.ReadString("Monitor", key, "");
        if (text.empty()) return 255;
        int value = 0;
        // The whole text must be the number: "200x" stops before the end and is refused.
        const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || ptr != text.data() + text.size()) return 255;  // no integer
        // 0 would divide by zero and above 255 would darken: neither is a background level.
        if (value < 1 || value > 255) {
            platform::Trace("<ReadMonitorBackground> " + std::string(key) + "=" + text +
                            " is outside 1..255; colours are not brightened");
            return 255;
        }
        return value;
    };
    return MonitorBackground{level("BackDay"), level("BackDusk"), level("BackNight")};
}

// The darker the background level, the larger the factor: 255 gives 1.0, 170 gives about 1.5 and 1
// gives 255. Levels must not be 0, which ReadMonitorBackground sees to.
std::array<double, 5> BrighteningFactors(const MonitorBackground& background) {
    // 1 / (level / 255): exactly 1.0 at 255.
    auto factor = [](int level) { return 1.0 / (static_cast<double>(level) / 255.0); };
    const double day = factor(background.backDay);
    const double dusk = factor(background.backDusk);
    const double night = factor(background.backNight);
    // Indexed by palette number, so Day Blackback (1) shares the dusk factor with Dusk (3), and
    // Day Whiteback (2) the night factor with Night (4).
    return {day, dusk, night, dusk, night};
}

// Gives hue in whole degrees 0..359 and saturation and value in 0..255, for components in 0..255.
// For (200,100,0) the value is 200, the difference 200, the saturation 255 and the hue 0.5 * 60 =
// 30. Each output pointer may be null.
void ColorCalibrator::RgbToHsv(std::int16_t r, std::int16_t g, std::int16_t b, std::int16_t* hue,
                               std::int16_t* saturation, std::int16_t* value) {
    const int v = std::max({r, g, b});
    const int delta = v - std::min({r, g, b});
    // Black is caught first, as v is the divisor. For components 0..255 a difference of 1 still
    // gives at least 1 * 255 / 255 = 1, so a saturation of 0 means a true grey and the division by
    // d below is never by zero.
    const int s = v == 0 ? 0 : delta * 255 / v;
    // 999 marks a grey, which has no hue. HsvToRgb does not look at the hue when the saturation is
    // 0.
    int h = 999;
    if (s != 0) {
        const float d = static_cast<float>(delta);
        float sector;
        if (r == v)
            sector = static_cast<float>(g - b) / d;
        else if (g == v)
            sector = static_cast<float>(b - r) / d + 2.0f;
        else
            sector = static_cast<float>(r - g) / d + 4.0f;
        float degrees = sector * 60.0f;
        // Only the red sector can be negative, when blue exceeds green: (200,0,100) gives -0.5,
        // thus -30 degrees, which becomes 330.
        if (degrees < 0.0f) degrees += 360.0f;
        h = static_cast<int>(degrees);
    }
    if (hue) *hue = static_cast<std::int16_t>(h);
    if (saturation) *saturation = static_cast<std::int16_t>(s);
    if (value) *value = static_cast<std::int16_t>(v);
}

// Inverse of RgbToHsv for hue 0..360 and saturation and value 0..255. The three outputs are needed
// together: if one pointer is null, nothing is written.
void ColorCalibrator::HsvToRgb(std::int16_t hue, std::int16_t saturation, std::int16_t value, std::int16_t* r,
                               std::int16_t* g, std::int16_t* b) {
    if (!r || !g || !b) return;
    // Must come before the sector is computed, because a grey arrives with hue 999, which belongs
    // to no sector.
    if (saturation == 0) {
        *r = *g = *b = value;
        return;
    }
    // 360 would fall into sector 6, which has no case, and leave the outputs unset; it is the same
    // hue as 0.
    if (hue == 360) hue = 0;
    const float f = static_cast<float>(hue) / 60.0f;
    const int sector = static_cast<int>(f);
    const float fraction = f - static_cast<float>(sector);
    const float V = static_cast<float>(value) / 255.0f;
    const float S = static_cast<float>(saturation) / 255.0f;
    // Truncates instead of rounding, so a colour converted to HSV and back can come out slightly
    // darker in a component.
    auto level = [](float x) { return static_cast<std::int16_t>(x * 255.0f); };
    const std::int16_t v = level(V);
    const std::int16_t p = level(V * (1.0f - S));
    const std::int16_t q = level(V * (1.0f - S * fraction));
    const std::int16_t t = level(V * (1.0f - S * (1.0f - fraction)));
    // In each 60-degree sector one component stands at the top level v and one at the bottom level
    // p. The third rises as t in the even sectors and falls as q in the odd ones.
    switch (sector) {
        case 0:
            *r = v, *g = t, *b = p;
            break;
        case 1:
            *r = q, *g = v, *b = p;
            break;
        case 2:
            *r = p, *g = v, *b = t;
            break;
        case 3:
            *r = p, *g = q, *b = v;
            break;
        case 4:
            *r = t, *g = p, *b = v;
            break;
        case 5:
            *r = v, *g = p, *b = q;
            break;
        default:
            break;  // no sector: the outputs stay as they were
    }
}

// Scales the HSV value and keeps hue and saturation, so the colour gets lighter without shifting
// its tint. (200,100,0) with factor 1.5 has value 200, which becomes 300 and is limited to 255;
// converted back that is (255,127,0), as 127.5 is truncated.
std::uint32_t ColorCalibrator::BrightenColour(std::uint32_t colour, double factor) {
    std::int16_t r = static_cast<std::int16_t>(colour & 0xFF);
    std::int16_t g = static_cast<std::int16_t>((colour >> 8) & 0xFF);
    std::int16_t b = static_cast<std::int16_t>((colour >> 16) & 0xFF);
    std::int16_t hue = 0, saturation = 0, value = 0;
    RgbToHsv(r, g, b, &hue, &saturation, &value);
    const double brightened = std::nearbyint(static_cast<double>(value) * factor);  // halves to even
    // The limit has to be applied before narrowing: with factor 255 a value of 200 becomes 51000,
    // more than 16 bits signed can hold.
    value = static_cast<std::int16_t>(std::clamp(brightened, 0.0, 255.0));
    HsvToRgb(hue, saturation, value, &r, &g, &b);
    auto byte = [](std::int16_t x) { return static_cast<std::uint32_t>(std::clamp<int>(x, 0, 255)); };
    // The top byte is not part of the colour arithmetic and is carried over unchanged.
    return (colour & 0xFF000000u) | byte(r) | (byte(g) << 8) | (byte(b) << 16);
}

namespace {

// Writes the form ParseColourList reads: 0x0080FF becomes "RGB(255,128,0);". The semicolon after
// the last entry adds no colour, since empty entries are skipped on reading.
std::string ColourListText(const std::vector<std::uint32_t>& colours) {
    std::string text;
    // 17 is the length of the longest entry, "RGB(255,255,255);".
    text.reserve(colours.size() * 17);
    for (std::uint32_t c : colours) {
        text += "RGB(" + std::to_string(c & 0xFF) + "," + std::to_string((c >> 8) & 0xFF) + "," +
                std::to_string((c >> 16) & 0xFF) + ");";
    }
    return text;
}

// One palette file being built in memory, written whole at the end.
struct PaletteWriter {
    // Nothing is loaded from the existing output file, so a section holds just what this run
    // wrote. WritePresentationSection relies on that when it reads "Colors" back.
    platform::IniFile ini;
    // Indexed by palette number; not applied unless dimming is set.
    std::array<double, 5> factors{1.0, 1.0, 1.0, 1.0, 1.0};
    bool dimming = false;

    // The colours are taken by value because they are brightened in place. paletteNumber must be
    // 0..4: it indexes factors without a check.
    void WriteColours(const std::string& section, int paletteNumber, std::vector<std::uint32_t> colours) {
        const double factor = factors[paletteNumber];
        // A factor of exactly 1.0 skips the conversion, whose truncation could otherwise alter
        // colours that need no change.
        if (dimming && factor != 1.0)
            for (std::uint32_t& c : colours) c = ColorCalibrator::BrightenColour(c, factor);
        ini.WriteString(section, std::string(PaletteFileKey(paletteNumber)), ColourListText(colours));
    }
};

// A colour table of the Color folder: the automatic one when it exists and reads, else
// the installed one.
std::optional<ColourTableList> ReadTable(const fs::path& folder, const std::string& prefix, const char* light,
                                         bool automatic) {
    const std::string file = prefix + "-" + light + ".PAL";
    if (automatic && ColourFileExists(folder, "Auto_" + file)) {
        // An automatic table that exists but cannot be read does not end the attempt; the
        // installed one is tried next. For prefix "S52" and light "DAY" the names are
        // "Auto_S52-DAY.PAL" and "S52-DAY.PAL".
        if (auto table = ColorCalibrator::ReadPalFile(ColourFilePath(folder, "Auto_" + file), light)) return table;
    }
    return ColorCalibrator::ReadPalFile(ColourFilePath(folder, file), light);
}

// The colours of a table in palette order: one per token position, so that the n-th
// colour of the list is colour n of the presentation. A position the table lacks takes
// the presentation's own colour (black without one); an unknown token has no place.
std::vector<std::uint32_t> TableInPaletteOrder(const ColourTableList& table, const std::vector<QRgb>& ownColours,
                                               const std::string& what) {
    // mapped must run parallel to table: the trace below takes the token name from table[i] for
    // the position found in mapped[i].
    std::vector<tagCALCOLOR> mapped;
    ColorCalibrator::MapColourTokens(table, &mapped);
    std::vector<std::uint32_t> colours(kS52ColourTokenCount, 0);
    // Needed beside the colours, because black (0) is also a proper table colour and cannot stand
    // for "not set".
    std::vector<bool> filled(kS52ColourTokenCount, false);
    for (std::size_t i = 0; i < mapped.size(); ++i) {
        const int position = mapped[i].tokenIndex;
        if (position < 0 || position >= kS52ColourTokenCount) {
            TraceBuild(what + ": token " + table[i].token + " has no palette position; skipped");
            continue;
        }
        if (filled[position]) continue;  // RES04/BKAJ1, RES05/BKAJ2: the first one counts
        colours[position] = mapped[i].colour;
        filled[position] = true;
    }
    for (int position = 0; position < kS52ColourTokenCount; ++position) {
        if (filled[position]) continue;
        // The presentation's own list may be empty or shorter than the token count; positions
        // beyond it keep the 0 from above.
        if (position < static_cast<int>(ownColours.size()))
            colours[position] = QRgbToWindowsColour(ownColours[position]);
        // Traced for each position the table lacks, also when the presentation's own colour has
        // filled it.
        TraceBuild(what + ": no colour for position " + std::to_string(position));
    }
    return colours;
}

// S-52 and INT 1 sections: the colour tables of the folder, unbrightened. Day Blackback
// takes the dusk table and Day Whiteback the night table, as the views' palette modes
// and the calibrated tables pair them.
bool WriteTableSection(PaletteWriter& writer, const fs::path& folder, const std::string& prefix,
                       const std::string& section, bool automatic, const TMapSymbolization& symbolization) {
    // One colour table and the palette numbers it fills. enginePalette selects the presentation's
    // own colours that stand in for missing positions.
    struct Light {
        const char* name;
        int enginePalette;
        std::array<int, 2> paletteNumbers;
        // How many entries of paletteNumbers count; DAY fills palette 0 alone, so its second 0 is
        // padding.
        int count;
    };
    static constexpr Light kLights[3] = {{"DAY", 0, {0, 0}, 1}, {"DUSK", 3, {3, 1}, 2}, {"NIGHT", 4, {4, 2}, 2}};
    for (const Light& light : kLights) {
        const auto table = ReadTable(folder, prefix, light.name, automatic);
        if (!table) {
            TraceBuild("cannot read the " + prefix + " " + light.name + " colour table");
            return false;
        }
        std::vector<QRgb> own;
        if (symbolization.symbolization) own = symbolization.symbolization->Colours(light.enginePalette);
        const std::vector<std::uint32_t> colours = TableInPaletteOrder(*table, own, prefix + " " + light.name);
        // Written once, with the day table. The lists of the three lights are equally long,
        // because TableInPaletteOrder returns one colour per token position whatever the table
        // holds.
        if (light.enginePalette == 0)
            writer.ini.WriteInteger(section, "Colors", static_cast<std::int64_t>(colours.size()));
        // Formatted once and stored under each key of the light: the DUSK text goes to "Dusk" and
        // "Day Blackback".
        const std::string text = ColourListText(colours);
        for (int i = 0; i < light.count; ++i)
            writer.ini.WriteString(section, std::string(PaletteFileKey(light.paletteNumbers[i])), text);
    }
    return true;
}

// Any other presentation: its registered palette file, then its engine colours,
// brightened for the monitor when dimming.
void WritePresentationSection(PaletteWriter& writer, const TMapSymbolization& symbolization) {
    // Marks the palettes the registered file supplied, so that the engine pass below fills just
    // the gaps.
    std::array<bool, kMapPaletteCount> done{};
    std::string name;

    const std::string key = "SOFTWARE\\Kovire\\Topics\\" +
                            platform::ToLowerAscii(chartengine::GuidToString(symbolization.databaseGuid)) + "\\Pres";
    const platform::Registry registry;
    for (const std::string& subKey : registry.SubKeys(platform::RegistryRoot::LocalMachine, key)) {
        if (subKey != symbolization.name) continue;
        const std::string path =
            registry.ReadString(platform::RegistryRoot::LocalMachine, key + "\\" + subKey, "Path").value_or("");
        // The registered name is both the file's base name and its section, and it may differ from
        // the symbolization's name. It is kept after the loop because the second pass must write
        // to the same section.
        name = registry.ReadString(platform::RegistryRoot::LocalMachine, key + "\\" + subKey, "Name").value_or("");
        if (!path.empty() && !name.empty()) {
            const fs::path file = platform::MapPath(path + "\\" + name + ".pal");
            std::error_code ec;
            if (fs::is_regular_file(file, ec)) {
                for (int number = 0; number < kMapPaletteCount; ++number) {
                    std::vector<tagCMColorEntry> entries;
                    int startIndex = 0;
                    ReadPaletteFile(number, name, &entries, &startIndex, file);
                    // The count of palette 0 stands for the whole section. If that palette is
                    // empty, 0 is written, and the second pass takes this as "no count yet".
                    if (number == 0) writer.ini.WriteInteger(name, "Colors", static_cast<std::int64_t>(entries.size()));
                    // An empty palette stays unmarked in done and is left to the engine colours.
                    if (entries.empty()) continue;
                    std::vector<std::uint32_t> colours;
                    for (const tagCMColorEntry& e : entries) colours.push_back(e.colour);
                    writer.WriteColours(name, number, std::move(colours));
                    done[number] = true;
                }
            }
        }
        break;
    }

    // Nothing more to do when the file gave all five palettes, and nothing to draw on without an
    // engine symbolization.
    if (std::all_of(done.begin(), done.end(), [](bool d) { return d; }) || !symbolization.symbolization) return;
    const std::string section = name.empty() ? symbolization.name : name;
    const std::int64_t already = writer.ini.ReadInteger(section, "Colors", 0);
    const int count = symbolization.symbolization->ColourCount();
    if (count <= 0) {
        TraceBuild(symbolization.name + ": no colour count; skipped");
        return;
    }
    // A section has one "Colors" for its five lists, so engine colours of another length must not
    // be mixed with those from the file. With 60 from the file and 63 in the engine, the gaps stay
    // empty.
    if (already != 0 && already != count) {
        TraceBuild(symbolization.name + ": " + std::to_string(count) + " colours where the file gives " +
                   std::to_string(already) + "; skipped");
        return;
    }
    if (already == 0) writer.ini.WriteInteger(section, "Colors", count);
    for (int number = 0; number < kMapPaletteCount; ++number) {
        if (done[number]) continue;
        // Day Blackback and Day Whiteback take the dusk and night colours, as everywhere.
        const std::vector<QRgb> own = symbolization.symbolization->Colours(EnginePaletteForPaletteNumber(number));
        // A palette whose length differs from the announced count is left out instead of being
        // written short or long.
        if (static_cast<int>(own.size()) != count) continue;
        std::vector<std::uint32_t> colours;
        colours.reserve(own.size());
        // Swaps red and blue and drops the alpha byte: 0xFFFF8000 becomes 0x000080FF.
        for (QRgb c : own) colours.push_back(QRgbToWindowsColour(c));
        writer.WriteColours(section, number, std::move(colours));
        done[number] = true;
    }
}

// Accepts the ending in any letter case, but not a file called just ".pal".
bool IsPalFile(const fs::path& path) {
    const std::string name = path.filename().string();
    return name.size() > 4 && platform::EqualsNoCase(std::string_view(name).substr(name.size() - 4), ".pal");
}

}  // namespace

// E_INVALIDARG stands for unusable input, E_ABORT for a missing colour or monitor file, E_FAIL for
// a table that cannot be read or a failed write. The first two are returned before a section is
// built, so the output file is then untouched.
HRESULT ColorCalibrator::BuildPresentationPalettes(const PresentationPaletteInput& input) {
    if (input.outputFile.empty() || input.colourFolder.empty() || !input.symbolizations ||
        input.symbolizations->empty()) {
        return E_INVALIDARG;
    }
    // The file is replaced whole: only ever a palette file, never another configured path.
    if (!IsPalFile(input.outputFile)) {
        TraceBuild("refusing to write " + input.outputFile.string() + ": no .pal file");
        return E_INVALIDARG;
    }
    const fs::path& folder = input.colourFolder;
    // Required even when dimming is off and the tables are not used.
    for (const char* required :
         {"S52-DAY.PAL", "S52-DUSK.PAL", "S52-NIGHT.PAL", "INT1-DAY.PAL", "INT1-DUSK.PAL", "INT1-NIGHT.PAL"}) {
        if (!ColourFileExists(folder, required)) {
            TraceBuild(std::string("missing ") + required);
            return E_ABORT;
        }
    }
    const fs::path monitorFile = MonitorColourFilePath(folder);
    if (monitorFile.empty()) {
        TraceBuild("missing Monitor.cfg");
        return E_ABORT;
    }

    PaletteWriter writer;
    writer.dimming = input.dimming;
    // Computed on each run, though WriteColours uses the factors only when dimming.
    writer.factors = BrighteningFactors(ReadMonitorBackground(monitorFile));

    HRESULT result = S_OK;
    for (const TMapSymbolization& symbolization : *input.symbolizations) {
        // Without dimming "S52" and "Kovire" fail both tests and reach WritePresentationSection
        // like other presentations; "GeoImage" gets no section either way.
        if (input.dimming && symbolization.name == "S52") {
            if (!WriteTableSection(writer, folder, "S52", "S52", true, symbolization)) {
                result = E_FAIL;
                break;
            }
        } else if (input.dimming && symbolization.name == "Kovire") {
            // The "Kovire" section takes the INT1 tables, and only the installed ones: false keeps
            // ReadTable from looking for an "Auto_" file.
            if (!WriteTableSection(writer, folder, "INT1", "Kovire", false, symbolization)) {
                result = E_FAIL;
                break;
            }
        } else if (symbolization.name != "GeoImage") {
            WritePresentationSection(writer, symbolization);
        }
    }

    const fs::path output = ColourFilePath(input.outputFile.parent_path(), input.outputFile.filename().string());
    if (!platform::WriteFileAtomically(output, writer.ini.ToText())) {
        TraceBuild("cannot write " + output.string() + "; the previous file is kept");
        return E_FAIL;
    }
    return result;
}
