// Radar echo colours: the blend formula, the radar colour file (missing entries, missing
// sections, the scheme's section, the program folder), transparency limits.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "RadarTestSupport.h"
#include "tests/support/TempProgramFolder.h"

using namespace radartest;

namespace {

namespace fs = std::filesystem;

// Binary mode keeps each line end a single "\n" on Windows too. The stream closes on return, so
// the text is on disk before a caller loads the file.
void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A colour file: every section named, each with `entries` (key=value lines).
std::string ColourFile(const std::vector<std::string>& sections, const std::string& entries) {
    std::string text;
    for (const std::string& s : sections) text += "[" + s + "]\n" + entries;
    return text;
}

// All three sections are needed for a file to be accepted, whichever scheme is asked for. Schemes
// 0, 1 and 2 select them in this order.
const std::vector<std::string> kAllSections = {"DAY Radar Colors", "DUSK Radar Colors", "NIGHT Radar Colors"};

TEST(RadarColoursTest, BlendTableFollowsTheOpacityOfEachStrength) {
    RadarBlendTables t;
    BuildBlendTable(t, qRgb(0, 235, 0), 1.0f);
    // Opacity grows with strength up to 240 and then stays full. At strength 120 it is one half:
    // 235 * 0.5 + 100 * 0.5 = 167.5, rounded down to 167.
    struct Case {
        const char* name;
        int chart, strength;
        int green;
    } cases[] = {
        {"strength 0 is the chart", 100, 0, 100},
        {"strength 120 is half way", 100, 120, static_cast<int>(std::floor(235 * 0.5f + 100 * 0.5f))},
        {"strength 240 is the echo", 100, 240, 235},
        {"above 240 stays the echo", 17, 255, 235},
    };
    for (const Case& c : cases) EXPECT_EQ(t.Entry(t.green, c.chart, c.strength), c.green) << c.name;
    // The echo has no red, so at full opacity the chart's 200 disappears completely.
    EXPECT_EQ(t.Entry(t.red, 200, 240), 0);
    EXPECT_EQ(t.echoColour, qRgb(0, 235, 0));
    EXPECT_EQ(t.saturationThreshold, 240);
}

TEST(RadarColoursTest, EntryTextsAreReadInFixedColumns) {
    // Fields are taken by position, not by comma: three characters each from columns 2, 6, 10 and
    // 14, counted from 0. This short text yields "0,0", "0,2" and "5", then nothing, hence 0, 0,
    // 5, 0.
    EXPECT_EQ(ParseRadarColourEntry("0,0,0,0,255"), (std::array<int, 4>{0, 0, 5, 0}));
    EXPECT_EQ(ParseRadarColourEntry("c,255,128,007,200"), (std::array<int, 4>{255, 128, 7, 200}));
    // Leading blanks are allowed, text without a number reads as 0, and 999 is limited to 255.
    EXPECT_EQ(ParseRadarColourEntry("xx  9,abc,   ,999"), (std::array<int, 4>{9, 0, 0, 255}));
    EXPECT_EQ(ParseRadarColourEntry(""), (std::array<int, 4>{0, 0, 0, 0}));
}

class RadarColourFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The record is one shared instance, so events from earlier tests would spoil the counts
        // below.
        CallbackRecord::Instance().Clear();
        manager.SetCallback(RecordRadarEvent);
        // Without an attached view the manager ignores colour changes, as the detached test at the
        // end shows.
        manager.AttachForTest(&projection);
    }
    testsupport::TempProgramFolder folder;
    // Declared before the manager, which is given its address: members are destroyed in reverse
    // order, so the projection outlives its user.
    FlatProjection projection{QSize(100, 100), geodesy::LatLon{-40.5, -19.98}, 10.0};
    RadarManager3 manager;
};

TEST_F(RadarColourFileTest, AFileWithEveryEntryMissingMakesTheEchoesInvisible) {
    const fs::path file = folder.Path() / "empty.rcl";
    WriteFile(file, ColourFile(kAllSections, ""));
    ASSERT_TRUE(manager.LoadColorFile(file, 0));
    const auto colours = manager.Colours();
    // A missing entry counts as fully transparent. With all of them missing the limit reaches the
    // highest strength, and each blend returns the chart value.
    EXPECT_EQ(colours->transparentLimit, 255);
    for (int s : {0, 100, 255})
        for (int c : {0, 77, 255}) EXPECT_EQ(colours->Entry(colours->blue, c, s), c) << s << " " << c;
}

TEST_F(RadarColourFileTest, AFileWithTwoSectionsChangesNothingAndSaysSo) {
    const auto before = manager.Colours();
    const fs::path file = folder.Path() / "two.rcl";
    WriteFile(file, ColourFile({"DAY Radar Colors", "DUSK Radar Colors"}, "255=c,255,000,000,255\n"));
    EXPECT_FALSE(manager.LoadColorFile(file, 0));
    // This compares which table set is in use, so even a new set with equal contents would fail.
    EXPECT_EQ(manager.Colours(), before);
    const auto events = CallbackRecord::Instance().Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, radarevent::kText);
    EXPECT_EQ(events[0].second,
              "RadarManager3::LoadColorFile (Error: The specified file is not a valid radar color file)");
    // A missing file is no radar colour file either.
    EXPECT_FALSE(manager.LoadColorFile(folder.Path() / "none.rcl", 0));
    // The count covers both attempts, so the missing file has added exactly one message.
    EXPECT_EQ(CallbackRecord::Instance().Count(radarevent::kText), 2);
}

TEST_F(RadarColourFileTest, TheSchemeChoosesTheSectionAndTheTopEntriesSetTheThresholds) {
    const fs::path file = folder.Path() / "schemes.rcl";
    std::string text;
    for (const auto& [name, red] : {std::pair{"DAY Radar Colors", 200}, std::pair{"DUSK Radar Colors", 100},
                                    std::pair{"NIGHT Radar Colors", 50}}) {
        text += std::string("[") + name + "]\n";
        char line[64];
        // Strengths 0 to 19 are left out and therefore transparent, which gives the limit of 19
        // expected below.
        for (int s = 20; s < 256; ++s) {
            // Strengths 20..199 a ramp, 200..255 all the same: the saturation threshold is 200.
            const int r = s >= 200 ? red : s;
            // The %03d fields keep each value in the fixed columns the entry parser reads;
            // unpadded numbers would shift the later ones.
            std::snprintf(line, sizeof line, "%d=c,%03d,000,000,%03d\n", s, r, s >= 200 ? 255 : 128);
            text += line;
        }
    }
    WriteFile(file, text);
    for (const auto& [scheme, red] : {std::pair{0, 200}, std::pair{1, 100}, std::pair{2, 50}}) {
        ASSERT_TRUE(manager.LoadColorFile(file, scheme));
        const auto colours = manager.Colours();
        EXPECT_EQ(qRed(colours->echoColour), red) << scheme;
        EXPECT_EQ(colours->transparentLimit, 19) << scheme;
        EXPECT_EQ(colours->saturationThreshold, 200) << scheme;
        EXPECT_EQ(colours->Entry(colours->red, 0, 255), red) << scheme;
    }
}

TEST_F(RadarColourFileTest, MultiColourReadsTheFileOfTheProgramFolderNotTheCurrentFolder) {
    WriteFile(folder.Path() / "default.rcl", ColourFile(kAllSections, "255=c,011,022,033,255\n"));
    const fs::path elsewhere = folder.Path() / "elsewhere";
    fs::create_directories(elsewhere);
    // Same name but another colour, so the echo colour tells which of the two files was read.
    WriteFile(elsewhere / "default.rcl", ColourFile(kAllSections, "255=c,099,099,099,255\n"));
    const fs::path previous = fs::current_path();
    fs::current_path(elsewhere);
    manager.SetMultiColour(true);
    // The current folder belongs to the whole process, so it is put back before anything is
    // checked; later tests would otherwise resolve relative paths there.
    fs::current_path(previous);
    EXPECT_EQ(manager.Colours()->echoColour, qRgb(11, 22, 33));
}

TEST_F(RadarColourFileTest, TransparencyOutsideZeroToOneChangesNothingAndZeroShowsTheChart) {
    const auto before = manager.Colours();
    manager.SetTransparency(1.5f);
    manager.SetTransparency(-0.1f);
    EXPECT_EQ(manager.Colours(), before);
    manager.SetTransparency(0.0f);
    const auto colours = manager.Colours();
    // Unlike the two refused values, 0 lies within the range and publishes a new set.
    ASSERT_NE(colours, before);
    // Steps of 15 and 17 both divide 255, so the loops include the strongest echo and the
    // brightest chart value.
    for (int s = 0; s < 256; s += 15)
        for (int c = 0; c < 256; c += 17) {
            ASSERT_EQ(colours->Entry(colours->red, c, s), c);
            ASSERT_EQ(colours->Entry(colours->green, c, s), c);
            ASSERT_EQ(colours->Entry(colours->blue, c, s), c);
        }
}

TEST(RadarColoursDetachedTest, ColourChangesWithoutAnAttachedViewAreIgnored) {
    RadarManager3 manager;
    const auto before = manager.Colours();
    manager.SetTransparency(0.5f);
    manager.SetHighlight(true);
    manager.SetMultiColour(true);
    EXPECT_EQ(manager.Colours(), before);
}

}  // namespace
