// Calibrated colour tables: monitor description, luminance interpolation, matrices,
// the choice between ready tables and a calibration, and the installed colour files.
#include "chartdata/ColorCalibrator.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "platform/chartengine/ColourTokens.h"
#include "platform/win/AtomicFile.h"
#include "tests/chartdata/ColourFilesFixture.h"

namespace {

// sRGB primaries; a linear monitor whose channels give 0.1, 0.2 and 0.04 cd/m² per drive
// level, so that wanted luminances turn into levels by hand.
const char* const kMonitor =
    "[general]\n"
    "count=1\n"
    "coord=xy\n"
    "luminance=cd\n"
    "[gamma]\n"
    "xr=0.64\nyr=0.33\nxg=0.30\nyg=0.60\nxb=0.15\nyb=0.06\n"
    "[red luminance]\n0=0\n255=25.5\n"
    "[green luminance]\n0=0\n255=51\n"
    "[blue luminance]\n0=0\n255=10.2\n";

// Builds one colour record with its fields split by the unit separator, character 31. The
// separator is a char variable, not an escape inside a literal, so digits that follow it cannot be
// drawn into a hex escape.
std::string ColLine(const std::string& token, const std::string& x, const std::string& y, const std::string& L) {
    const char sep = 31;
    return "CCIE     " + token + sep + x + sep + y + sep + L + sep + token + " colour\n";
}

// Colours of known luminance per primary (red, green, blue cd/m²).
const std::string kColourFile = "COLS  5 tokens     DAY\n" +
                                ColLine("CHRED", "0.64", "0.33", "10") +       // red 10: level 100
                                ColLine("CHGRN", "0.30", "0.60", "20") +       // green 20: level 100
                                ColLine("CHBLK", "0.3127", "0.3290", "0") +    // black
                                ColLine("LAND2", "0.3546875", "0.33", "32") +  // red 10, green 20, blue 2
                                ColLine("LITRD", "0.64", "0.33", "30") +       // beyond the monitor's red
                                ColLine("XXXXX", "0.64", "0.33", "5") + "****\n";

// The expected entry for one colour: position is the token's index in the engine's table, or -1
// for a token it does not know.
struct Expected {
    int position;
    int r, g, b;
};

// Red sits in the lowest byte and blue in the third, so levels 100, 100, 50 give 0x326464.
std::uint32_t Colour(int r, int g, int b) { return r | (g << 8) | (b << 16); }

class ColorCalibratorTest : public ColourFilesFixture {
protected:
    // Compares entry by entry, so the order counts as well as the content. The size is asserted
    // first because the loop indexes both lists; a failed assertion leaves only this helper, not
    // the calling test.
    void ExpectColours(const std::vector<tagCALCOLOR>& got, const std::vector<Expected>& expected) {
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].tokenIndex, expected[i].position) << i;
            EXPECT_EQ(got[i].colour, Colour(expected[i].r, expected[i].g, expected[i].b)) << i;
        }
    }
    // Writes the smallest file accepted as a ready table: a first token whose three levels
    // identify the file, and the RES05 line, without which the reader does not accept it. The two
    // tokens have positions 0 and 62.
    std::string PalFile(const char* table, int level) {
        const std::string v = std::to_string(level);
        return std::string("Table: ") + table + "\n\nNODTA;n;0;0;0;" + v + ";" + v + ";" + v +
               "\nRES05;r;0;0;0;1;2;3\n";
    }
};

TEST_F(ColorCalibratorTest, MonitorDescriptionGivesTheCalibratedLevels) {
    Write("DAY.MON", kMonitor);
    Write("S52-DAY.COL", kColourFile);
    // Starts with a stale entry to show that the result replaces the content and is not appended
    // to it.
    std::vector<tagCALCOLOR> out{{5, 1}};
    ASSERT_EQ(ColorCalibrator::GetCalibratedTable(0, &out, colour_), 0);
    // The entries keep the order of the colour file. LAND2 needs red 10 / 0.1 = 100, green 20 /
    // 0.2 = 100 and blue 2 / 0.04 = 50. LITRD would need level 30 / 0.1 = 300 and is held at 255.
    // The unknown token XXXXX is still calibrated, to 5 / 0.1 = 50, but carries index -1.
    ExpectColours(out,
                  {{5, 100, 0, 0}, {6, 0, 100, 0}, {2, 0, 0, 0}, {63, 100, 100, 50}, {14, 255, 0, 0}, {-1, 50, 0, 0}});

    // The report carries the exact calibration (difference 0) and the saturated red's error.
    const auto report = ColorCalibrator::ReadPalFile(colour_ / "S52-DAY.CAL", "DAY");
    ASSERT_FALSE(report) << "the report has no RES05 line, so it is no table";
    const std::string text = Read(colour_ / "S52-DAY.CAL");
    // A report line gives the token, its name, the wanted x, y and luminance, the three levels
    // found, and last the colour difference.
    EXPECT_NE(text.find("\n\n\nTable: DAY\n\nCHRED;CHRED colour;0.640000;0.330000;10.0000;100;0;0;0.0000;\n"),
              std::string::npos)
        << text;
}

TEST_F(ColorCalibratorTest, UvChromaticitiesAndFootLambertsGiveTheSameColours) {
    // The same monitor in u'v' and foot-lamberts (cd/m² / 3.42).
    Write("DUSK.MON",
          "[general]\ncount=1\ncoord=uv\nluminance=fl\n[gamma]\n"
          "xr=0.4507042254\nyr=0.5228873239\nxg=0.125\nyg=0.5625\nxb=0.1754385965\nyb=0.1578947368\n"
          "[red luminance]\n0=0\n255=7.456140350877193\n"
          "[green luminance]\n0=0\n255=14.912280701754386\n"
          "[blue luminance]\n0=0\n255=2.982456140350877\n");
    std::string colours = kColourFile;
    // The table name in the header has to change along with the file name; the first "DAY" in the
    // text is the one in the header.
    colours.replace(colours.find("DAY"), 3, "DUSK");
    Write("S52-DUSK.COL", colours);
    std::vector<tagCALCOLOR> out;
    ASSERT_EQ(ColorCalibrator::GetCalibratedTable(3, &out, colour_), 0);
    // The same list as for the xy monitor in cd/m², so neither the coordinate form nor the
    // luminance unit may leak into the result.
    ExpectColours(out,
                  {{5, 100, 0, 0}, {6, 0, 100, 0}, {2, 0, 0, 0}, {63, 100, 100, 50}, {14, 255, 0, 0}, {-1, 50, 0, 0}});

    const auto table = ColorCalibrator::ReadLuminanceTable(2, colour_ / "DUSK.MON");
    ASSERT_TRUE(table);
    // The conversion is done while reading: 7.456140 fL * 3.42 = 25.5 cd/m², so the later steps
    // only meet one unit.
    EXPECT_NEAR(table->back().luminance[0], 25.5, 1e-9);
}

TEST_F(ColorCalibratorTest, FootLambertsAreConvertedAndLevelsInterpolated) {
    // Level 7 is written last in each section to show that the reader sorts; the interpolation
    // below works on neighbouring levels and relies on ascending order.
    const auto mon = Write("T.MON",
                           "[general]\nluminance=fl\n"
                           "[red luminance]\n0=0\n128=5\n255=10\n7=1\n"
                           "[green luminance]\n0=0\n128=20\n255=60\n7=2\n"
                           "[blue luminance]\n0=0\n128=1\n255=5\n7=0.5\n");
    const auto table = ColorCalibrator::ReadLuminanceTable(4, mon);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->size(), 4u);
    EXPECT_EQ((*table)[1].level, 7) << "levels in ascending order, whatever the file order";
    EXPECT_NEAR((*table)[3].luminance[0], 34.2, 1e-12) << "10 fL at level 255";

    // Levels 0, 128, 255 with red 0, 10, 50 cd/m².
    const ColorCalibrator::LuminanceTable t = {{0, {0, 0, 0}}, {128, {10, 0, 0}}, {255, {50, 0, 0}}};
    // This table starts at level 16, so it leaves open what happens between black and the first
    // measured level.
    const ColorCalibrator::LuminanceTable offset = {{16, {2, 0, 0}}, {255, {50, 0, 0}}};
    // The tables are held by reference and must outlive the cases. A wanted 30 lies halfway
    // between 10 and 50, giving 128 + 127 / 2 = 191.5, rounded to 192. Below the first entry the
    // line is drawn from zero, so 1 of 2 cd/m² gives half of level 16. Negative and not-a-number
    // inputs end at 0, and values above the table at its last level.
    struct Case {
        const char* name;
        const ColorCalibrator::LuminanceTable& table;
        double wanted;
        int level;
    } cases[] = {
        {"zero", t, 0.0, 0},
        {"negative (out of gamut)", t, -3.0, 0},
        {"first segment", t, 5.0, 64},
        {"second segment", t, 30.0, 192},
        {"last level", t, 50.0, 255},
        {"above the last level", t, 60.0, 255},
        {"not a number", t, std::nan(""), 0},
        {"below a first level above 0", offset, 1.0, 8},
    };
    for (const Case& c : cases) EXPECT_EQ(ColorCalibrator::LuminanceToLevel(c.wanted, c.table, 0), c.level) << c.name;
    EXPECT_DOUBLE_EQ(ColorCalibrator::LevelToLuminance(64, t, 0), 5.0);
    // Not exactly 30, although 30 gave level 192: the level was rounded up from 191.5, so going
    // back yields about 30.16.
    EXPECT_NEAR(ColorCalibrator::LevelToLuminance(192, t, 0), 10.0 + 64.0 / 127.0 * 40.0, 1e-12);
    // The way back does not extend the table downwards: level 8 lies below the first entry, 16,
    // and gives the fixed value 255 instead of 1.
    EXPECT_DOUBLE_EQ(ColorCalibrator::LevelToLuminance(8, offset, 0), 255.0) << "outside the table";
}

TEST_F(ColorCalibratorTest, MatricesRefuseDivisionByZeroAndSingularity) {
    const ColorCalibrator::Primaries srgb = {{{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}}};
    const auto m = ColorCalibrator::CreateNormalMatrix(srgb);
    ASSERT_TRUE(m);
    const auto inverse = ColorCalibrator::InvertMatrix(*m);
    ASSERT_TRUE(inverse);
    // Multiplies the matrix by its inverse, both stored row by row in nine numbers, and expects
    // the identity matrix.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k) sum += (*m)[r * 3 + k] * (*inverse)[k * 3 + c];
            EXPECT_NEAR(sum, r == c ? 1.0 : 0.0, 1e-12);
        }

    // Each primary is divided by its y when the matrix is built, so a y of 0 is refused at this
    // stage.
    EXPECT_FALSE(ColorCalibrator::CreateNormalMatrix({{{0.64, 0.0}, {0.30, 0.60}, {0.15, 0.06}}}));
    EXPECT_TRUE(Traced("<ColorCalibrator CreateNormalMatrix>"));
    // Primaries on one line of equal y: M has rank 2.
    const auto flat = ColorCalibrator::CreateNormalMatrix({{{0.6, 0.3}, {0.4, 0.3}, {0.2, 0.3}}});
    ASSERT_TRUE(flat);
    EXPECT_FALSE(ColorCalibrator::InvertMatrix(*flat));
    EXPECT_TRUE(Traced("<ColorCalibrator InvertMatrix> Error: the matrix is singular"));
    EXPECT_FALSE(ColorCalibrator::InvertMatrix(ColorCalibrator::Matrix{}));
    EXPECT_FALSE(ColorCalibrator::UvToXy(2.0, 1.5)) << "6u' - 16v' + 12 = 0";
}

TEST_F(ColorCalibratorTest, ColourDifference) {
    // The reference white is a global that ColourDifference reads, so it must be set before the
    // calls; the end of this test sets it to 0 for the last case.
    ReferenceWhiteLuminance = 100.0;
    EXPECT_DOUBLE_EQ(ColorCalibrator::ColourDifference(0.3, 0.3, 0.0, 10, 10, 10), 0.0) << "colour 1 black";
    EXPECT_DOUBLE_EQ(ColorCalibrator::ColourDifference(0.3, 0.3, 10.0, 0, 0, 0), 0.0) << "colour 2 black";
    // The first colour is given as x, y and luminance, the second as X, Y, Z. These are the same
    // colour in the second form, X = 47.52 and Z = 54.45 for Y = 50, so the difference must vanish
    // until X is raised by a fifth.
    const double X = 0.3127 / 0.329 * 50, Z = (1 - 0.3127 - 0.329) / 0.329 * 50;
    EXPECT_NEAR(ColorCalibrator::ColourDifference(0.3127, 0.329, 50.0, X, 50.0, Z), 0.0, 1e-9);
    EXPECT_GT(ColorCalibrator::ColourDifference(0.3127, 0.329, 50.0, X * 1.2, 50.0, Z), 1.0);
    ReferenceWhiteLuminance = 0.0;
    EXPECT_DOUBLE_EQ(ColorCalibrator::ColourDifference(0.3127, 0.329, 50.0, X * 1.2, 50.0, Z), 0.0)
        << "no reference white";
}

TEST_F(ColorCalibratorTest, PaletteNumbersChooseTheLightAndReadyTablesWin) {
    // Each file has its own level, so the first entry of the result shows which file was read.
    Write("S52-DAY.PAL", PalFile("DAY", 10));
    Write("Auto_S52-DAY.PAL", PalFile("DAY", 11));
    Write("s52-dusk.pal", PalFile("DUSK", 30));
    // An automatic table that cannot be read must not block the light: the lookup goes on to the
    // plain file, found here under a lower-case name.
    Write("Auto_S52-DUSK.PAL", "broken: no table");
    Write("S52-NIGHT.PAL", PalFile("NIGHT", 40));
    struct Case {
        int palette;
        int level;
    } cases[] = {{0, 11}, {1, 30}, {2, 40}, {3, 30}, {4, 40}};
    for (const Case& c : cases) {
        std::vector<tagCALCOLOR> out;
        ASSERT_EQ(ColorCalibrator::GetCalibratedTable(c.palette, &out, colour_), 0) << c.palette;
        ExpectColours(out, {{0, c.level, c.level, c.level}, {62, 1, 2, 3}});
    }
    EXPECT_FALSE(std::filesystem::exists(colour_ / "S52-DAY.CAL")) << "no calibration with a ready table";
}

TEST_F(ColorCalibratorTest, AReportIsWrittenOnceAndNeverOverwritten) {
    Write("DAY.MON", kMonitor);
    Write("S52-DAY.COL", kColourFile);
    std::vector<tagCALCOLOR> first, second;
    ASSERT_EQ(ColorCalibrator::GetCalibratedTable(0, &first, colour_), 0);
    const auto report = colour_ / "S52-DAY.CAL";
    ASSERT_TRUE(std::filesystem::exists(report));
    // The added line makes any rewrite of the report visible, even one that would produce the same
    // calibration again.
    const std::string edited = Read(report) + "edited by the operator\n";
    Write("S52-DAY.CAL", edited);

    ASSERT_EQ(ColorCalibrator::GetCalibratedTable(0, &second, colour_), 0) << "the second run still succeeds";
    EXPECT_EQ(Read(report), edited);
    ASSERT_EQ(first.size(), second.size());
    // The existing report is not taken as input either: the edited file leaves the colours of the
    // second run unchanged.
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].colour, second[i].colour);
}

TEST_F(ColorCalibratorTest, FailuresTraceTheFirstMissingItemAndReturnNothing) {
    // Both helpers work on a copy and change the first match only. If the text is not found, erase
    // and replace throw, so a mistyped case cannot quietly test an unaltered file.
    auto without = [](std::string text, const std::string& line) {
        text.erase(text.find(line), line.size());
        return text;
    };
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        return text.replace(text.find(from), from.size(), to);
    };
    const std::string chromaticities = "Error: cannot read phosphor chromticities";
    const std::string luminance = "Error: cannot read luminance configuration information";
    // The cases follow the order of the checks: monitor description, colour file, matrices, then
    // the single colours. An empty colours text means that no colour file is written. In the last
    // case the separators stand in literals of their own, since a hex escape would otherwise take
    // in the digits after it; the match is CHRED's line.
    struct Case {
        const char* name;
        std::string monitor;
        std::string colours;
        int palette;
        std::string trace;
    } cases[] = {
        {"palette number out of range", kMonitor, kColourFile, 7, "Error: cannot read configuration file"},
        {"no count", without(kMonitor, "count=1\n"), kColourFile, 0, "Error: cannot read configuration file"},
        {"no coord", without(kMonitor, "coord=xy\n"), kColourFile, 0, chromaticities},
        {"no xr", without(kMonitor, "xr=0.64\n"), kColourFile, 0, chromaticities},
        {"green level missing", without(kMonitor, "255=51\n"), kColourFile, 0, luminance},
        {"no levels", replaced(kMonitor, "[red luminance]", "[red]"), kColourFile, 0, luminance},
        {"no colour file", kMonitor, "", 0, "Error: cannot read Presentation Library input file"},
        {"primary with y 0", replaced(kMonitor, "yr=0.33", "yr=0"), kColourFile, 0,
         "Error: cannot create normal matrix"},
        {"primaries on one line",
         replaced(replaced(replaced(kMonitor, "yr=0.33", "yr=0.3"), "yg=0.60", "yg=0.3"), "yb=0.06", "yb=0.3"),
         kColourFile, 0, "Error: cannot create inverted matrix"},
        {"colour with y 0", kMonitor,
         replaced(kColourFile,
                  "\x1f"
                  "0.33\x1f"
                  "10",
                  "\x1f"
                  "0\x1f"
                  "10"),
         0, "<ColorCalibrator CalibrateColour> Error: colour CHRED has chromaticity y 0"},
    };
    for (const Case& c : cases) {
        // Every case begins with an empty folder, or files left by the previous case could supply
        // the item that should be missing.
        std::filesystem::remove_all(colour_);
        std::filesystem::create_directories(colour_);
        Write("DAY.MON", c.monitor);
        if (!c.colours.empty()) Write("S52-DAY.COL", c.colours);
        // Old traces are dropped, because several cases expect the same message and an earlier one
        // would satisfy the check.
        traces_.clear();
        // The entry put in beforehand shows that a failure empties the caller's table instead of
        // leaving old colours in it.
        std::vector<tagCALCOLOR> out{{0, 0x123456}};
        EXPECT_EQ(ColorCalibrator::GetCalibratedTable(c.palette, &out, colour_), 1) << c.name;
        EXPECT_TRUE(out.empty()) << c.name;
        EXPECT_TRUE(Traced(c.trace)) << c.name;
        // A calibration that fails part way must leave no report, as an existing report is never
        // overwritten later.
        EXPECT_FALSE(std::filesystem::exists(colour_ / "S52-DAY.CAL")) << c.name;
    }
    // With no table to fill, the call reports failure through its result and the trace.
    EXPECT_EQ(ColorCalibrator::GetCalibratedTable(0, nullptr, colour_), 1);
    EXPECT_TRUE(Traced("<ColorCalibrator GetCalibratedTable> Error: colTable pointer was NULL"));
}

TEST_F(ColorCalibratorTest, AReportThatCannotBeWrittenFailsTheCalibration) {
    Write("DAY.MON", kMonitor);
    Write("S52-DAY.COL", kColourFile);
    // Makes the atomic write fail on purpose. The hook is global, so it has to be taken out again
    // before other tests write files; the check in between is an EXPECT, which lets the test run
    // on to that line.
    platform::SetAtomicWriteFaultHook([](const std::filesystem::path&, std::size_t) { return false; });
    std::vector<tagCALCOLOR> out;
    EXPECT_EQ(ColorCalibrator::GetCalibratedTable(0, &out, colour_), 1);
    platform::SetAtomicWriteFaultHook({});
    EXPECT_TRUE(out.empty());
}

TEST_F(ColorCalibratorTest, DefaultFolderIsTheProgramsColorFolderFoundCaseInsensitively) {
    // The fixture's folder is removed so that only the lower-case one can be found. No folder is
    // passed to GetCalibratedTable below, which makes it look for the default one.
    std::filesystem::remove_all(colour_);
    std::filesystem::create_directories(root_ / "color");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the table is read.
    std::ofstream(root_ / "color" / "s52-night.pal") << PalFile("NIGHT", 77);
    std::vector<tagCALCOLOR> out;
    ASSERT_EQ(ColorCalibrator::GetCalibratedTable(4, &out), 0);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0].colour, Colour(77, 77, 77));
}

// The installed colour files agree with the chart engine: the ready tables hold the
// engine's colours, and calibrating the colour files on the described monitor gives
// them back.
TEST_F(ColorCalibratorTest, InstalledColourFilesGiveTheEnginesColours) {
    // The name selects the files and the palette number is used for both the engine and the
    // calibrator, so the two must number these lights alike.
    struct Light {
        const char* name;
        int palette;
    } lights[] = {{"DAY", chartengine::DayBright}, {"DUSK", chartengine::Dusk}, {"NIGHT", chartengine::Night}};
    for (const Light& light : lights) {
        const std::string name = light.name;
        const chartengine::ColourTable& engine = chartengine::PaletteColours(light.palette);
        // The size equals the number of tokens and every token must be seen, so together the
        // checks prove that each token occurs exactly once.
        auto expectEngine = [&](const std::vector<tagCALCOLOR>& got, const char* what) {
            ASSERT_EQ(got.size(), static_cast<std::size_t>(chartengine::kColourTokenCount)) << name << what;
            std::vector<bool> seen(chartengine::kColourTokenCount, false);
            for (const tagCALCOLOR& c : got) {
                // An unknown token has index -1, so this must come before the index is used on the
                // two tables.
                ASSERT_GE(c.tokenIndex, 0) << name << what;
                seen[c.tokenIndex] = true;
                // The engine's value is taken apart and packed again, because QRgb holds red in
                // the high colour byte and tagCALCOLOR in the lowest.
                const QRgb rgb = engine[c.tokenIndex];
                EXPECT_EQ(c.colour, Colour(qRed(rgb), qGreen(rgb), qBlue(rgb)))
                    << name << what << " token " << chartengine::ColourTokenName(c.tokenIndex);
            }
            EXPECT_EQ(std::count(seen.begin(), seen.end(), true), chartengine::kColourTokenCount) << name << what;
        };

        std::filesystem::remove_all(colour_);
        std::filesystem::create_directories(colour_);
        // Only the ready table is present, so this result cannot come from a calibration.
        CopyAssets({"S52-" + name + ".PAL"});
        std::vector<tagCALCOLOR> table;
        ASSERT_EQ(ColorCalibrator::GetCalibratedTable(light.palette, &table, colour_), 0) << name;
        expectEngine(table, " table");

        // The ready table has to go before the second half, since it would be preferred and the
        // calibration would not run.
        std::filesystem::remove_all(colour_);
        std::filesystem::create_directories(colour_);
        // With only the monitor description and the colour file the levels are calculated, and
        // must come out equal to the engine's colours without any tolerance.
        CopyAssets({name + ".MON", "S52-" + name + ".COL"});
        std::vector<tagCALCOLOR> calibrated;
        ASSERT_EQ(ColorCalibrator::GetCalibratedTable(light.palette, &calibrated, colour_), 0) << name;
        expectEngine(calibrated, " calibrated");
        // The report of an installed monitor serves as a colour table of its own.
        const auto report = ColorCalibrator::ReadPalFile(colour_ / ("S52-" + name + ".CAL"), light.name);
        // Unlike the report of the short colour file in the first test, this one is complete
        // enough for ReadPalFile to accept it.
        ASSERT_TRUE(report) << name;
        EXPECT_EQ(report->size(), static_cast<std::size_t>(chartengine::kColourTokenCount));
    }
}

}  // namespace
