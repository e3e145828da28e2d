// Reading presentation palette files and finding them in the Color folder.
#include "chartdata/PaletteFiles.h"

#include <gtest/gtest.h>

#include "tests/chartdata/ColourFilesFixture.h"

namespace {

// Checks how palette text becomes colours and how a palette file is chosen. Parsing comes first,
// for single entries and whole lists, then reading a section from a file written into the
// fixture's colour folder, then the choice of file name in the Color folder. Most checks are
// tables of cases run in a loop, with the entry or case name in the failure message. Unreadable
// colours come back as black, and an unsuccessful file read returns 0 and leaves the caller's
// variables alone.
TEST(PaletteFilesTest, ColourListEntries) {
    struct Case {
        const char* entry;
        std::uint32_t colour;
    } cases[] = {
        {"RGB(255,255,255)", 0xFFFFFF},
        {"RGB(0,0,0)", 0x000000},
        {"rgb(1,2,3)", 0x030201},
        {"RGB(1,2,3\r", 0x030201},  // blue ends at the carriage return
        {"RGB(12,x,3)", 0},         // not a number: black
        {"RGB(12,300,3)", 0},       // not a colour level: black
        {"RGB(12,5)", 0},
        {"0000FF", 0x0000FF},  // hexadecimal Windows colour: pure red
        {"0x00FF00", 0x00FF00},
        {"FFFFFFFF", 0xFFFFFF},
        {"zz", 0},
        {" RGB(1,2,3)", 0},  // something before RGB(: read as hexadecimal
    };
    for (const Case& c : cases) EXPECT_EQ(ParsePaletteEntry(c.entry), c.colour) << c.entry;

    // An empty entry between two semicolons gives no colour at all, not black: four pieces in the
    // text, two colours in the list.
    EXPECT_EQ(ParseColourList("RGB(1,2,3);;0000FF;"), (std::vector<std::uint32_t>{0x030201, 0x0000FF}));
    EXPECT_EQ(WindowsColourToQRgb(0x0000FF), qRgb(255, 0, 0));
    EXPECT_EQ(QRgbToWindowsColour(qRgb(1, 2, 3)), 0x030201u);
}

class PaletteFileReadTest : public ColourFilesFixture {};

TEST_F(PaletteFileReadTest, SectionsKeysAndFallThrough) {
    const auto file = Write("Standard.pal",
                            "[S52]\nColors=3\nStartIndex=7\n"
                            "Day Bright=RGB(255,255,255);RGB(0,0,0);0000FF;\n"
                            "Night=\n"
                            "[Off]\nColors=0\nDay Bright=RGB(1,2,3);\n"
                            "[NoCount]\nDay Bright=RGB(1,2,3);\n");
    struct Case {
        const char* name;
        int palette;
        const char* section;
        std::filesystem::path file;
        int result;
    } cases[] = {
        {"palette read", 0, "S52", file, 4},
        {"section and key case-insensitive", 0, "s52", file, 4},
        {"empty colour list", 4, "S52", file, 0},
        {"missing key", 3, "S52", file, 0},
        {"Colors=0 ignores the lists", 0, "Off", file, 0},
        {"no Colors", 0, "NoCount", file, 0},
        {"missing section", 0, "Kovire", file, 0},
        {"palette 5", 5, "S52", file, 0},
        {"no file", 0, "S52", colour_ / "none.pal", 0},
        {"empty path", 0, "S52", {}, 0},
        {"file found case-insensitively", 0, "S52", colour_ / "STANDARD.PAL", 4},
    };
    for (const Case& c : cases) {
        // The list starts with one entry because reading appends to it: 1 entry plus Colors=3
        // gives the 4 that the reader returns. The odd values of the list and of start would show
        // a write on the failing cases.
        std::vector<tagCMColorEntry> list = {{0x123456, 9}};
        int start = -1;
        EXPECT_EQ(ReadPaletteFile(c.palette, c.section, &list, &start, c.file), c.result) << c.name;
        if (c.result == 0) {
            EXPECT_EQ(list.size(), 1u) << c.name;
            EXPECT_EQ(start, -1) << c.name;
            continue;
        }
        EXPECT_EQ(start, 7) << c.name;
        // Ends the test on a wrong size, since the lines below index up to entry 3.
        ASSERT_EQ(list.size(), 4u) << c.name;
        EXPECT_EQ(list[1].colour, 0xFFFFFFu);
        EXPECT_EQ(list[2].colour, 0u);
        EXPECT_EQ(list[3].colour, 0x0000FFu);
        EXPECT_EQ(list[3].extra, 0);
    }
}

TEST_F(PaletteFileReadTest, PaletteFileIsAlwaysAPalFileInTheColorFolder) {
    const auto color = platform::MapPath("\\Color");
    struct Case {
        const char* name;
        bool brand;
        std::string configured;
        std::filesystem::path expected;
    } cases[] = {
        {"standard", false, "", color / "Standard.pal"},
        {"brand", true, "", color / "Ruruza.pal"},
        {"configured name", true, "Fleet.pal", color / "Fleet.pal"},
        {"folders dropped", true, "C:\\Program Files\\x\\Fleet.PAL", color / "Fleet.PAL"},
        {"no way out", true, "../../../etc/Fleet.pal", color / "Fleet.pal"},
        {"no palette file", true, "..\\Zavivu.ini", color / "Ruruza.pal"},
        {"just an extension", false, ".pal", color / "Standard.pal"},
    };
    // Only the last path component of the configured text counts, and only if it is a name with
    // the .pal extension in either case; otherwise the brand flag picks the default name.
    for (const Case& c : cases) EXPECT_EQ(PresentationPaletteFilePath(c.brand, c.configured), c.expected) << c.name;
    EXPECT_TRUE(Traced("\"..\\Zavivu.ini\" is no palette file name"));

    // Written after the loop, whose cases expect the default spelling. Once a file exists, its
    // spelling on disk is returned instead.
    Write("standard.PAL", "[S52]\n");
    EXPECT_EQ(PresentationPaletteFilePath(false), color / "standard.PAL");
}

}  // namespace
