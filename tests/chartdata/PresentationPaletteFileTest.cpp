// Presentation palette files: Standard.pal and Ruruza.pal as the chart manager reads them.
#include "chartdata/PresentationPaletteFile.h"

#include <gtest/gtest.h>

#include "chartdata/ColorCalibrator.h"
#include "chartdata/MapManager.h"
#include "chartdata/PaletteFiles.h"
#include "platform/chartengine/ColourTokens.h"
#include "platform/chartengine/EngineObjects.h"
#include "platform/win/AtomicFile.h"
#include "platform/win/IniFile.h"
#include "platform/win/Registry.h"
#include "platform/win/TextCodec.h"

#include <functional>
#include "tests/chartdata/ColourFilesFixture.h"

namespace {

// Builds presentation palette files in the fixture's colour folder and reads them back as ini text
// or through the chart manager's reader. SetUp supplies a full set of colour tables and a
// Monitor.cfg, so a test replaces or removes just the input it is about before calling Build. With
// dimming, S52 and Kovire take their colours from the tables and other presentations are
// brightened by the monitor levels; without it, colours come from a registered file or the engine
// object. The remaining tests cover refused and aborted writes, the monitor levels, the HSV
// arithmetic and the installed files.
const std::vector<std::string> kTables = {"S52-DAY.PAL",  "S52-DUSK.PAL",  "S52-NIGHT.PAL",
                                          "INT1-DAY.PAL", "INT1-DUSK.PAL", "INT1-NIGHT.PAL"};

// The closing semicolon lets entries be joined with + into a whole colour list.
std::string Rgb(int r, int g, int b) {
    return "RGB(" + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b) + ");";
}

// A colour table whose every token has the colour (level, level, level), apart from the
// tokens given.
std::string Table(const std::string& name, int level, const std::string& extraLines = {}) {
    // The extra lines go ahead of the regular tokens, so a reader that counted lines instead of
    // looking up names would shift every later colour.
    std::string text = "Table: " + name + "\n\n" + extraLines;
    for (int t = 0; t < chartengine::kColourTokenCount; ++t) {
        // RES05 is left for the last line, where it gets the level in red only. At level 10 it
        // must show up as (10,0,0) at its own position and not at the end of the list.
        if (t == chartengine::RES05) continue;
        const std::string v = std::to_string(level);
        text += std::string(chartengine::ColourTokenName(t)) + ";n;0;0;0;" + v + ";" + v + ";" + v + "\n";
    }
    return text + "RES05;r;0;0;0;" + std::to_string(level) + ";0;0\n";
}

std::string Repeat(const std::string& entry, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += entry;
    return text;
}

class PresentationPaletteFileTest : public ColourFilesFixture {
protected:
    void SetUp() override {
        ColourFilesFixture::SetUp();
        CopyAssets(kTables);
        // The brightening factor is 255 divided by the level: 255/204 = 1.25 for BackDay and 1 for
        // BackDusk. BackNight is left out on purpose, to cover the default of 255.
        Write("Monitor.cfg", "[Monitor]\nBackDay=204\nBackDusk=255\n");
    }

    // A presentation of 64 colours: greys 100 and 220 first, then an orange.
    static chartengine::SymbolizationPtr Presentation(const std::string& name) {
        auto s = std::make_shared<chartengine::Symbolization>(name, chartengine::S52TopicGuid(), 4900, 4900);
        std::vector<QRgb> colours(chartengine::kColourTokenCount, qRgb(200, 100, 50));
        colours[0] = qRgb(100, 100, 100);
        colours[1] = qRgb(220, 220, 220);
        // All palettes get the same colours, so a difference between two keys of the written
        // section can only come from the builder.
        for (int p = 0; p < chartengine::kPaletteCount; ++p) s->SetColours(p, colours);
        return s;
    }
    // Takes the engine object as given, including null for a presentation that the engine does not
    // have.
    static TMapSymbolization Entry(const std::string& name, chartengine::SymbolizationPtr s) {
        return TMapSymbolization{std::move(s), name, nullptr, chartengine::S52TopicGuid()};
    }
    static TMapSymbolization Entry(const std::string& name) { return Entry(name, Presentation(name)); }

    HRESULT Build(const std::string& file, const std::vector<TMapSymbolization>& list, bool dimming) {
        return ColorCalibrator::BuildPresentationPalettes({colour_ / file, colour_, &list, dimming});
    }
    std::string Value(const std::string& file, const std::string& section, const std::string& key) {
        return platform::IniFile(colour_ / file).ReadString(section, key, "<none>");
    }
};

TEST_F(PresentationPaletteFileTest, BackDay204BrightensDayBrightGreysByAQuarter) {
    const std::vector<TMapSymbolization> list = {Entry("Weather")};
    ASSERT_EQ(Build("Ruruza.pal", list, true), S_OK);
    // Brightening goes through HSV in whole numbers: 200 and 100 become 250 and 125, and 50
    // becomes 62.5, which is cut to 62. Grey 220 would be 275 and stops at 255.
    const std::string orange = Rgb(200, 100, 50);
    EXPECT_EQ(Value("Ruruza.pal", "Weather", "Colors"), "64");
    // Grey 100 becomes 125, grey 220 is held at 255; the orange keeps its hue.
    EXPECT_TRUE(Value("Ruruza.pal", "Weather", "Day Bright")
                    .starts_with(Rgb(125, 125, 125) + Rgb(255, 255, 255) + Rgb(250, 125, 62)));
    // BackDusk 255 and a missing BackNight leave those palettes as they are.
    const std::string unchanged = Rgb(100, 100, 100) + Rgb(220, 220, 220) + Repeat(orange, 62);
    for (const char* key : {"Day Blackback", "Dusk", "Day Whiteback", "Night"})
        EXPECT_EQ(Value("Ruruza.pal", "Weather", key), unchanged) << key;

    // Without dimming nothing is brightened.
    ASSERT_EQ(Build("Standard.pal", list, false), S_OK);
    EXPECT_EQ(Value("Standard.pal", "Weather", "Day Bright"), unchanged);
    EXPECT_EQ(Value("Standard.pal", "Weather", "StartIndex"), "<none>");

    // What is written reads back through the chart manager's reader.
    std::vector<tagCMColorEntry> read;
    // Starts at -1 so that the 0 expected below must come from the reader, which supplies it when
    // the section has no StartIndex.
    int start = -1;
    ASSERT_EQ(ReadPaletteFile(0, "Weather", &read, &start, colour_ / "Ruruza.pal"), 64);
    EXPECT_EQ(start, 0);
    // Windows colours hold blue in the high byte and red in the low one: 0x7D is 125, and 0x3E7DFA
    // is blue 62, green 125, red 250.
    EXPECT_EQ(read[0].colour, 0x7D7D7Du);
    EXPECT_EQ(read[2].colour, 0x3E7DFAu);
}

TEST_F(PresentationPaletteFileTest, DimmingTakesS52AndInt1FromTheColourTablesInPaletteOrder) {
    // Unknown token and a second name for position 61 at the start of the day table:
    // neither may shift the colours of the later positions.
    Write("S52-DAY.PAL", Table("DAY", 10, "XXXXX;unknown;0;0;0;1;2;3\nBKAJ1;adjust;0;0;0;61;61;61\n"));
    // Each table has a level of its own, so the colour found in a section names the table it came
    // from: 10, 30 and 44 for S52, 11 for INT 1. The levels 40 and 99 belong to tables that must
    // not be used.
    Write("S52-DUSK.PAL", Table("DUSK", 30));
    Write("S52-NIGHT.PAL", Table("NIGHT", 40));
    Write("Auto_S52-NIGHT.PAL", Table("NIGHT", 44));
    Write("INT1-DAY.PAL", Table("DAY", 11));
    Write("Auto_INT1-DAY.PAL", Table("DAY", 99));  // INT 1 has no automatic tables
    const std::vector<TMapSymbolization> list = {Entry("S52"), Entry("Kovire"), Entry("GeoImage")};
    ASSERT_EQ(Build("Ruruza.pal", list, true), S_OK);

    EXPECT_EQ(Value("Ruruza.pal", "S52", "Colors"), "64");
    // Sixty-one tens fill positions 0 to 60. Position 61 keeps the 61s of the early BKAJ1 line
    // although a later line of the table gives that position level 10, so the first line wins.
    // RES05 at 62 and one more ten make 64.
    EXPECT_EQ(Value("Ruruza.pal", "S52", "Day Bright"),
              Repeat(Rgb(10, 10, 10), 61) + Rgb(61, 61, 61) + Rgb(10, 0, 0) + Rgb(10, 10, 10));
    EXPECT_TRUE(Traced("token XXXXX has no palette position"));
    // Day Blackback goes with dusk and Day Whiteback with night; no brightening
    // (BackDay 204) of the tables.
    EXPECT_EQ(Value("Ruruza.pal", "S52", "Day Blackback"), Value("Ruruza.pal", "S52", "Dusk"));
    EXPECT_EQ(Value("Ruruza.pal", "S52", "Day Whiteback"), Value("Ruruza.pal", "S52", "Night"));
    EXPECT_TRUE(Value("Ruruza.pal", "S52", "Dusk").starts_with(Rgb(30, 30, 30)));
    EXPECT_TRUE(Value("Ruruza.pal", "S52", "Night").starts_with(Rgb(44, 44, 44))) << "the automatic table wins";
    EXPECT_TRUE(Value("Ruruza.pal", "Kovire", "Day Bright").starts_with(Rgb(11, 11, 11)));
    // The INT 1 tables are written under the presentation's own name: one section, from the tables.
    EXPECT_EQ(Value("Ruruza.pal", "Kovire", "Colors"), "64");
    // GeoImage has the same engine colours as the other entries, yet it gets no section.
    EXPECT_EQ(Value("Ruruza.pal", "GeoImage", "Colors"), "<none>");

    // Without dimming the same presentations bring their own colours, not the tables'.
    ASSERT_EQ(Build("Standard.pal", list, false), S_OK);
    EXPECT_TRUE(Value("Standard.pal", "S52", "Day Bright").starts_with(Rgb(100, 100, 100)));
    EXPECT_TRUE(Value("Standard.pal", "Kovire", "Day Bright").starts_with(Rgb(100, 100, 100)));
    EXPECT_EQ(Value("Standard.pal", "Kovire", "Colors"), "64");
}

TEST_F(PresentationPaletteFileTest, RegisteredPaletteFileComesFirstAndTheEngineFillsTheRest) {
    const std::filesystem::path presFolder = root_ / "Pres";
    std::filesystem::create_directories(presFolder);
    // Holds one palette only, but with 64 colours, the same count as the engine object. That match
    // is what allows the other four palettes to be filled from the engine.
    std::ofstream(presFolder / "Wx.pal") << "[Wx]\nColors=64\nDay Bright=" + Repeat("RGB(1,2,3);", 64) + "\n";
    std::ofstream(presFolder / "Short.pal") << "[Short]\nColors=2\nDay Bright=RGB(1,2,3);RGB(4,5,6)\n";
    platform::Registry registry;
    // The presentation's subkey under Pres holds the folder in Path and, in Name, both the file
    // name without extension and the section name. That is why Weather is written as [Wx] and no
    // [Weather] section appears.
    const std::string key = "SOFTWARE\\Kovire\\Topics\\" +
                            platform::ToLowerAscii(chartengine::GuidToString(chartengine::S52TopicGuid())) + "\\Pres";
    for (const auto& [sub, name] : {std::pair{"Weather", "Wx"}, std::pair{"Tides", "Short"}}) {
        ASSERT_TRUE(
            registry.WriteString(platform::RegistryRoot::LocalMachine, key + "\\" + sub, "Path", presFolder.string()));
        ASSERT_TRUE(registry.WriteString(platform::RegistryRoot::LocalMachine, key + "\\" + sub, "Name", name));
    }
    // Bare needs the two-argument Entry: the other overload would give it an engine object and
    // with it a section.
    const std::vector<TMapSymbolization> list = {Entry("Weather"), Entry("Tides"), Entry("Bare", nullptr)};
    ASSERT_EQ(Build("Standard.pal", list, false), S_OK);

    EXPECT_EQ(Value("Standard.pal", "Wx", "Day Bright"), Repeat(Rgb(1, 2, 3), 64));
    EXPECT_TRUE(Value("Standard.pal", "Wx", "Night").starts_with(Rgb(100, 100, 100))) << "from the engine";
    EXPECT_EQ(Value("Standard.pal", "Weather", "Colors"), "<none>");
    // Two colours in the file against 64 in the engine: the engine's are not mixed in.
    EXPECT_EQ(Value("Standard.pal", "Short", "Colors"), "2");
    EXPECT_EQ(Value("Standard.pal", "Short", "Night"), "<none>");
    // Neither a registered file nor an engine object: no section.
    EXPECT_EQ(Value("Standard.pal", "Bare", "Colors"), "<none>");
}

TEST_F(PresentationPaletteFileTest, RefusalsLeaveThePreviousFileInPlace) {
    const std::vector<TMapSymbolization> list = {Entry("Weather"), Entry("S52"), Entry("Later")};
    const std::vector<TMapSymbolization> empty;
    // Both files get known contents first, so that every refused call can be checked for having
    // touched neither of them.
    Write("Ruruza.pal", "[Old]\nColors=1\n");
    Write("Zavivu.ini", "[Settings]\nkept=1\n");
    struct Case {
        const char* name;
        PresentationPaletteInput input;
        HRESULT result;
        // Runs just before the case's call. The cases share one folder and their order matters, as
        // a removed file stays removed for the cases after it.
        std::function<void()> prepare;
    } cases[] = {
        {"no output path", {{}, colour_, &list, true}, E_INVALIDARG, [] {}},
        {"no colour folder", {colour_ / "Ruruza.pal", {}, &list, true}, E_INVALIDARG, [] {}},
        {"no list", {colour_ / "Ruruza.pal", colour_, nullptr, true}, E_INVALIDARG, [] {}},
        {"empty list", {colour_ / "Ruruza.pal", colour_, &empty, true}, E_INVALIDARG, [] {}},
        {"output that is no palette file", {colour_ / "Zavivu.ini", colour_, &list, true}, E_INVALIDARG, [] {}},
        {"colour table missing",
         {colour_ / "Ruruza.pal", colour_, &list, true},
         E_ABORT,
         [this] { std::filesystem::remove(colour_ / "INT1-NIGHT.PAL"); }},
        {"monitor colour file missing",
         {colour_ / "Ruruza.pal", colour_, &list, true},
         E_ABORT,
         [this] {
             // Puts back the INT1-NIGHT.PAL that the previous case removed, so that the missing
             // Monitor.cfg is the only reason left for E_ABORT.
             CopyAssets(kTables);
             std::filesystem::remove(colour_ / "Monitor.cfg");
         }},
    };
    for (const Case& c : cases) {
        c.prepare();
        EXPECT_EQ(ColorCalibrator::BuildPresentationPalettes(c.input), c.result) << c.name;
        EXPECT_EQ(Read(colour_ / "Ruruza.pal"), "[Old]\nColors=1\n") << c.name;
        EXPECT_EQ(Read(colour_ / "Zavivu.ini"), "[Settings]\nkept=1\n") << c.name;
    }
}

TEST_F(PresentationPaletteFileTest, AnUnreadableTableEndsTheFileAtThatPresentation) {
    Write("S52-DUSK.PAL", "no table here\n");
    const std::vector<TMapSymbolization> list = {Entry("Weather"), Entry("S52"), Entry("Later")};
    // Unlike a missing table, which is refused before anything is written, a table that exists but
    // cannot be read is met midway. The call fails, yet the file holds the presentations before
    // it; Later is not reached, although its own colours are fine.
    EXPECT_EQ(Build("Ruruza.pal", list, true), E_FAIL);
    EXPECT_EQ(Value("Ruruza.pal", "Weather", "Colors"), "64");
    EXPECT_EQ(Value("Ruruza.pal", "Later", "Colors"), "<none>");
}

TEST_F(PresentationPaletteFileTest, AnAbortedWriteLeavesTheOldFileByteIdentical) {
    const std::vector<TMapSymbolization> list = {Entry("S52"), Entry("Weather")};
    ASSERT_EQ(Build("Ruruza.pal", list, true), S_OK);
    const std::string before = Read(colour_ / "Ruruza.pal");
    // With the same input the new file would equal the old one, and the comparison below could not
    // notice a replacement. Weather's greys change with BackDay; S52 comes from the tables and
    // stays the same.
    Write("Monitor.cfg", "[Monitor]\nBackDay=128\n");  // the new file would differ

    // The hook is global to the process, and returning false makes the write fail. It is cleared
    // straight after the call so that later writes and tests are not affected.
    platform::SetAtomicWriteFaultHook([](const std::filesystem::path&, std::size_t) { return false; });
    const HRESULT result = Build("Ruruza.pal", list, true);
    platform::SetAtomicWriteFaultHook({});
    EXPECT_EQ(result, E_FAIL);
    EXPECT_EQ(Read(colour_ / "Ruruza.pal"), before);
    // An aborted write must not leave a partly written file behind, so the only name containing
    // Ruruza may be the palette file itself.
    for (const auto& entry : std::filesystem::directory_iterator(colour_))
        EXPECT_TRUE(entry.path().filename().string().find("Ruruza") == std::string::npos ||
                    entry.path().filename() == "Ruruza.pal")
            << "left behind: " << entry.path();
}

TEST_F(PresentationPaletteFileTest, AnExistingFileIsReplacedWhateverItsLetterCase) {
    Write("standard.PAL", "[Old]\nColors=1\n");
    const std::vector<TMapSymbolization> list = {Entry("Weather")};
    ASSERT_EQ(Build("Standard.pal", list, false), S_OK);
    // The new contents go into the file under its existing spelling; a second file differing only
    // in case would leave two candidates for the same palette.
    EXPECT_FALSE(std::filesystem::exists(colour_ / "Standard.pal"));
    EXPECT_EQ(platform::IniFile(colour_ / "standard.PAL").ReadString("Weather", "Colors", ""), "64");
}

TEST_F(PresentationPaletteFileTest, MonitorBackgroundLevels) {
    struct Case {
        const char* value;
        int level;
    } cases[] = {{"204", 204}, {"255", 255}, {"", 255},   {"abc", 255}, {"12x", 255},
                 {"0", 255},   {"300", 255}, {"-5", 255}, {"1", 1}};
    // Only a whole number from 1 to 255 is accepted. Everything else, including 0, which could not
    // serve as a divisor, counts as 255 and so means no brightening; "12x" is not read as 12.
    for (const Case& c : cases) {
        const auto file = Write("Monitor.cfg", std::string("[Monitor]\nBackDusk=") + c.value + "\n");
        EXPECT_EQ(ReadMonitorBackground(file).backDusk, c.level) << c.value;
    }
    // Three levels serve five palettes: 255/204 = 1.25 for Day Bright, 255/255 = 1 for Day
    // Blackback and Dusk, 255/85 = 3 for Day Whiteback and Night.
    const auto factors = BrighteningFactors({204, 255, 85});
    EXPECT_DOUBLE_EQ(factors[0], 1.25);
    EXPECT_DOUBLE_EQ(factors[1], 1.0) << "Day Blackback with BackDusk";
    EXPECT_DOUBLE_EQ(factors[2], 3.0) << "Day Whiteback with BackNight";
    EXPECT_DOUBLE_EQ(factors[3], 1.0);
    EXPECT_DOUBLE_EQ(factors[4], 3.0);

    // Checked before the automatic file is written, because that one takes precedence as soon as
    // it exists, in whatever letter case.
    EXPECT_EQ(MonitorColourFilePath(colour_), colour_ / "Monitor.cfg");
    Write("auto_monitor.CFG", "[Monitor]\nBackDay=100\n");
    EXPECT_EQ(MonitorColourFilePath(colour_), colour_ / "auto_monitor.CFG");
}

TEST(HsvTest, ConversionsBothWays) {
    // Hue is in degrees, with 999 for greys, which have none; saturation and value run from 0 to
    // 255. For (200,100,50) the hue is 60 * 50/150 = 20 and the saturation 255 * 150/200 = 191.25,
    // cut to 191.
    struct Case {
        std::int16_t r, g, b, hue, saturation, value;
    } cases[] = {
        {100, 100, 100, 999, 0, 100}, {0, 0, 0, 999, 0, 0},       {255, 0, 0, 0, 255, 255},
        {0, 255, 0, 120, 255, 255},   {0, 0, 255, 240, 255, 255}, {255, 0, 255, 300, 255, 255},
        {200, 100, 50, 20, 191, 200},
    };
    for (const Case& c : cases) {
        std::int16_t h = -1, s = -1, v = -1;
        ColorCalibrator::RgbToHsv(c.r, c.g, c.b, &h, &s, &v);
        EXPECT_EQ(h, c.hue) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(s, c.saturation) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(v, c.value) << c.r << "," << c.g << "," << c.b;
        // Greys are left out because hue 999 has no way back to RGB, and the orange because its
        // saturation has already lost a fraction.
        if (c.hue == 999 || c.r == 200) continue;  // pure colours come back exactly
        std::int16_t r = -1, g = -1, b = -1;
        ColorCalibrator::HsvToRgb(h, s, v, &r, &g, &b);
        EXPECT_EQ(r, c.r);
        EXPECT_EQ(g, c.g);
        EXPECT_EQ(b, c.b);
    }
    std::int16_t r = 7, g = 8, b = 9;
    ColorCalibrator::HsvToRgb(999, 10, 100, &r, &g, &b);
    EXPECT_EQ(r + g + b, 24) << "no sector: outputs untouched";
    ColorCalibrator::HsvToRgb(360, 255, 255, &r, &g, &b);
    EXPECT_EQ(r, 255) << "hue 360 is red";
    // 0x64 is 100, and 100 * 1.25 = 125 is 0x7D in each of the three colour bytes.
    EXPECT_EQ(ColorCalibrator::BrightenColour(0x01646464u, 1.25), 0x017D7D7Du) << "top byte kept";
}

// The installed palette files are what the writer makes of the engine's presentations.
TEST_F(PresentationPaletteFileTest, InstalledPaletteFilesMatchTheEngine) {
    // Replaces the Monitor.cfg from SetUp by the installed one, so that the build works from
    // installed inputs throughout.
    CopyAssets({"Monitor.cfg"});
    chartengine::Presentation presentation;
    std::vector<TMapSymbolization> list;
    for (const char* name : {"S52", "Kovire"}) {
        chartengine::SymbolizationPtr s;
        ASSERT_EQ(presentation.CreateSymbolization(chartengine::S52TopicGuid(), name, 4900, 4900, &s), S_OK);
        list.push_back(Entry(name, s));
    }
    ASSERT_EQ(Build("Standard.pal", list, false), S_OK);
    ASSERT_EQ(Build("Ruruza.pal", list, true), S_OK);
    // Compares whole files, so a change to the engine's colours, the colour tables or the layout
    // of the written text fails here until the installed palette files are renewed to match.
    EXPECT_EQ(Read(colour_ / "Standard.pal"), Read(AssetColourFolder() / "Standard.pal"));
    EXPECT_EQ(Read(colour_ / "Ruruza.pal"), Read(AssetColourFolder() / "Ruruza.pal"));

    // Reads one palette back as QRgb for comparison with the engine's tables. The reader's result
    // is not checked: a failed read leaves the list empty, which cannot equal a full table.
    const auto colours = [](const std::filesystem::path& file, const char* section, int palette) {
        std::vector<tagCMColorEntry> entries;
        int start = 0;
        ReadPaletteFile(palette, section, &entries, &start, file);
        std::vector<QRgb> rgb;
        for (const auto& e : entries) rgb.push_back(WindowsColourToQRgb(e.colour));
        return rgb;
    };
    for (int p = 0; p < chartengine::kPaletteCount; ++p) {
        // Both files: day, dusk (also Day Blackback) and night (also Day Whiteback).
        const int light = p == 0 ? 0 : (p == 1 || p == 3) ? 3 : 4;
        // The five palettes draw on three engine tables: palette 0 uses table 0, palettes 1 and 3
        // use table 3, palettes 2 and 4 use table 4.
        const auto& table = chartengine::PaletteColours(light);
        EXPECT_EQ(colours(AssetColourFolder() / "Standard.pal", "S52", p),
                  std::vector<QRgb>(table.begin(), table.end()))
            << p;
        EXPECT_EQ(colours(AssetColourFolder() / "Ruruza.pal", "S52", p), std::vector<QRgb>(table.begin(), table.end()))
            << p;
        // The paper-chart presentation has colour tables of its own.
        const auto& paper = chartengine::PaperChartColours(light);
        EXPECT_EQ(colours(AssetColourFolder() / "Ruruza.pal", "Kovire", p),
                  std::vector<QRgb>(paper.begin(), paper.end()))
            << p;
    }
}

}  // namespace
