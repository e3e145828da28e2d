// Colour tokens and the colour files: monitor description values, presentation library
// colour files, colour tables and the calibration report.
#include "chartdata/ColourTokenFiles.h"

#include <gtest/gtest.h>

#include "chartdata/ColorCalibrator.h"
#include "platform/chartengine/ColourTokens.h"
#include "platform/win/AtomicFile.h"
#include "tests/chartdata/ColourFilesFixture.h"

namespace {

TEST(S52ColourTokensTest, PositionsOfTokens) {
    struct Case {
        const char* token;
        int position;
    } cases[] = {
        {"NODTA", 0},  {"LANDF", 22}, {"LAND2", 63}, {"RES04", 61},  {"BKAJ1", 61}, {"RES05", 62},
        {"BKAJ2", 62}, {"nodta", -1}, {"NODT", -1},  {"NODTAX", -1}, {"", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(S52ColourTokenPosition(c.token), c.position) << c.token;
}

TEST(S52ColourTokensTest, AgreesWithTheEnginesTokenOrder) {
    for (int position = 0; position < kS52ColourTokenCount; ++position) {
        const std::string name(chartengine::ColourTokenName(position));
        EXPECT_EQ(S52ColourTokenPosition(name), position) << name;
    }
}

class ColourFileReadTest : public ColourFilesFixture {};

TEST_F(ColourFileReadTest, ReadConfigValueFollowsTheMonitorDescriptionRules) {
    const auto path = Write("T.MON",
                            "[general]\r\n"
                            "count =7\r\n"
                            "count=16\r\n"
                            "coord= uv \r\n"
                            "long=abcdefghij\n"
                            "[gamma]\n"
                            "xr=0.64\n"
                            "[general]\n"
                            "late=1\n");
    struct Case {
        const char* name;
        const char* section;
        const char* key;
        std::size_t width;
        bool found;
        const char* value;
    } cases[] = {
        {"space before = belongs to the key", "general", "count ", 100, true, "7"},
        {"exact key, CRLF removed", "general", "count", 100, true, "16"},
        {"value not trimmed", "general", "coord", 50, true, " uv "},
        {"value cut to width", "general", "long", 5, true, "abcd"},
        {"keys are case-sensitive", "general", "COUNT", 100, false, ""},
        {"sections are case-sensitive", "GENERAL", "count", 100, false, ""},
        {"other section", "gamma", "xr", 50, true, "0.64"},
        {"only the first section counts", "general", "late", 50, false, ""},
    };
    for (const Case& c : cases) {
        std::string value = "stale";
        EXPECT_EQ(ColorCalibrator::ReadConfigValue(c.section, c.key, &value, c.width, path), c.found) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
    }
    std::string value = "stale";
    EXPECT_FALSE(ColorCalibrator::ReadConfigValue("general", "count", &value, 100, colour_ / "missing.MON"));
    EXPECT_EQ(value, "");
}

TEST_F(ColourFileReadTest, ReadFieldCutsALongFieldWithoutSpillingIntoTheNext) {
    std::string field;
    std::size_t pos = ColorCalibrator::ReadField("ABCDEFGH;second", 0, &field, 6, ';');
    EXPECT_EQ(field, "ABCDE");
    pos = ColorCalibrator::ReadField("ABCDEFGH;second", pos, &field, 33, ';');
    EXPECT_EQ(field, "second");
    EXPECT_EQ(ColorCalibrator::ReadField("ABCDEFGH;second", pos, &field, 33, ';'), 15u);
    EXPECT_EQ(field, "");
}

std::string ColLine(const std::string& token, const std::string& x, const std::string& y, const std::string& L,
                    const std::string& name) {
    const char sep = 31;
    return "CCIE     " + token + sep + x + sep + y + sep + L + sep + name + "\n";
}

TEST_F(ColourFileReadTest, ReadColorTableFindsTheTableAndTheReferenceWhite) {
    const auto path = Write("S52-DAY.COL", "COLS  2 tokens     DUSK\n" + ColLine("NODTA", "0.1", "0.2", "99", "wrong") +
                                               "****\n"
                                               "COLS  2 tokens     DAYLIGHT\r\n" +
                                               ColLine("NODTA", "0.28", "0.31", "41.5", "no data") +
                                               ColLine("CHWHT", "0.3127", "0.329", "80.25", "white") +
                                               ColLine("CHBLK", "x", "0.3", "0.2", "black") + "****\n" +
                                               ColLine("CHRED", "0.6", "0.3", "500", "after"));
    const auto table = ColorCalibrator::read_color_table(path, "DAY");
    ASSERT_TRUE(table);
    ASSERT_EQ(table->size(), 3u);
    EXPECT_EQ((*table)[0].token, "NODTA");
    EXPECT_EQ((*table)[0].name, "no data");
    EXPECT_DOUBLE_EQ((*table)[0].x, 0.28);
    EXPECT_DOUBLE_EQ((*table)[1].L, 80.25);
    EXPECT_DOUBLE_EQ((*table)[2].x, 0.0) << "a field that is no number reads as 0";
    EXPECT_DOUBLE_EQ(ReferenceWhiteLuminance, 80.25);
}

TEST_F(ColourFileReadTest, ReadersGiveNoListForBrokenFiles) {
    Write("cut.COL", "COLS  2 tokens     DAY\n" + ColLine("NODTA", "0.28", "0.31", "41.5", "no data"));
    Write("cut.PAL", "Table: DAY\n\nNODTA;no data;0.28;0.31;41.5;150;160;166\n");
    Write("header.PAL", "Table: DAY\n");
    struct Case {
        const char* name;
        bool palFile;
        const char* file;
        const char* table;
        const char* trace;
    } cases[] = {
        {"colour file missing", false, "none.COL", "DAY", "<ColorCalibrator read_color_table> failed to open file"},
        {"colour table missing", false, "cut.COL", "NIGHT", "<ColorCalibrator read_color_table> can't find table"},
        {"colour file cut short", false, "cut.COL", "DAY", "<ColorCalibrator read_color_table> premature end of file."},
        {"table file missing", true, "none.PAL", "DAY", "<ColorCalibrator ReadPalFile> failed to open file"},
        {"table missing", true, "cut.PAL", "DUSK", "<ColorCalibrator ReadPalFile> can't find table"},
        {"file ends at the header", true, "header.PAL", "DAY", "<ColorCalibrator ReadPalFile> can't find table"},
        {"no RES05 line", true, "cut.PAL", "DAY", "<ColorCalibrator ReadPalFile> premature end of file."},
    };
    for (const Case& c : cases) {
        traces_.clear();
        const auto path = colour_ / c.file;
        const auto table =
            c.palFile ? ColorCalibrator::ReadPalFile(path, c.table) : ColorCalibrator::read_color_table(path, c.table);
        EXPECT_FALSE(table) << c.name;
        EXPECT_TRUE(Traced(c.trace)) << c.name;
    }
}

TEST_F(ColourFileReadTest, ReadPalFileReadsUpToTheClosingTokenAndMapsBothNamesOfAPosition) {
    const auto path = Write("S52-DAY.PAL",
                            "\n\nTable: NIGHT\n\nNODTA;x;0;0;0;1;1;1\nRES05;x;0;0;0;1;1;1\n"
                            "Table: DAY\n"
                            "ignored line\n"
                            "NODTA;no data;0.28;0.31;41.5;150;160;166\r\n"
                            "RES04;reserved;0.3;0.3;1;1;2;3\n"
                            "BKAJ1;adjust;0.3;0.3;1;4;5;6\n"
                            "LAND2;land;0.3;0.3;1;184;160;98\n"
                            "XXXXX;unknown;0.3;0.3;1;9;9;9\n"
                            "BKAJ2;last;0.3;0.3;1;7;8;300\n"
                            "CHRED;after the end;0.3;0.3;1;255;0;0\n");
    ReferenceWhiteLuminance = 12.0;
    const auto table = ColorCalibrator::ReadPalFile(path, "DAY");
    ASSERT_TRUE(table);
    EXPECT_DOUBLE_EQ(ReferenceWhiteLuminance, 0.0);
    ASSERT_EQ(table->size(), 6u) << "the line after BKAJ2 is not read";
    EXPECT_EQ((*table)[0].R, 150);
    EXPECT_EQ((*table)[0].B, 166);

    std::vector<tagCALCOLOR> mapped;
    ColorCalibrator::MapColourTokens(*table, &mapped);
    ASSERT_EQ(mapped.size(), 6u);
    struct Case {
        int position;
        std::uint32_t colour;
    } expected[] = {{0, 0xA6A096}, {61, 0x030201}, {61, 0x060504}, {63, 0x62A0B8}, {-1, 0x090909}, {62, 0x2C0807}};
    for (std::size_t i = 0; i < mapped.size(); ++i) {
        EXPECT_EQ(mapped[i].tokenIndex, expected[i].position) << i;
        EXPECT_EQ(mapped[i].colour, expected[i].colour) << i << " (only the low 8 bits of each level)";
    }
}

TEST(ReportFormatTest, OnlyFormatsThatFitTheReportArgumentsAreAccepted) {
    struct Case {
        const char* format;
        bool valid;
    } cases[] = {
        {"%s;%s;%.6f;%.6f;%.4f;%d;%d;%d;%.4f;%s", true},
        {"%-6s %-20s %8.4lf %8.4f %8.2e %3d %3i %02X %6.2g%s", true},
        {"%s", true},
        {"100%% %s", true},
        {"", true},
        {"%d", false},                      // token is text
        {"%s%s%s", false},                  // x is a double
        {"%s%s%f%f%f%ld", false},           // a long would be read from an int
        {"%s%s%f%f%f%d%d%d%f%s%s", false},  // more conversions than arguments
        {"%n", false},
        {"%s%s%p", false},
        {"%*s", false},
        {"%1$s", false},
        {"%s%s%.1000f", false},
        {"%s%s%'f", false},
        {"%s trailing %", false},
        {"%hhs", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidReportFormat(c.format), c.valid) << c.format;

    tagCOLOURTABLE colour{"CHRED", "red", 0.6, 0.33, 12.5, 230, 40, 48, 3.25};
    EXPECT_EQ(FormatReportLine("%-6s|%s|%.2f|%.3f|%5.1f|%03d|%d|%x|%.1f|%s", colour, " <<"),
              "CHRED |red|0.60|0.330| 12.5|230|40|30|3.2| <<");
    EXPECT_EQ(FormatReportLine("%s%n", colour, ""), "");
}

class CalibrationReportTest : public ColourFilesFixture {
protected:
    ColourTableList Colours() const {
        return {{"NODTA", "no data", 0.28, 0.31, 41.5, 150, 160, 166, 0.5},
                {"CHRED", "red", 0.6, 0.33, 12.5, 230, 40, 48, 7.0},
                {"RES05", "reserved", 0.3, 0.3, 1.0, 1, 2, 3, 0.0}};
    }
};

TEST_F(CalibrationReportTest, IsWrittenOnceWithMarkersAndReadsBackAsATable) {
    const auto monitor = Write("DAY.MON",
                               "[general]\nthreshold=2.5\nerror_marker= !!\n"
                               "output_format=%s;%s;%.4f;%.4f;%.2f;%d;%d;%d;%.2f%s\n");
    const auto report = colour_ / "S52-DAY.CAL";
    ASSERT_EQ(ColorCalibrator::WriteCalibrationReport(report, Colours(), "DAY", monitor), 0);
    EXPECT_EQ(Read(report),
              "\n\n\nTable: DAY\n\n"
              "NODTA;no data;0.2800;0.3100;41.50;150;160;166;0.50\n"
              "CHRED;red;0.6000;0.3300;12.50;230;40;48;7.00 !!\n"
              "RES05;reserved;0.3000;0.3000;1.00;1;2;3;0.00\n"
              "\n\n\n");
    const auto table = ColorCalibrator::ReadPalFile(report, "DAY");
    ASSERT_TRUE(table);
    ASSERT_EQ(table->size(), 3u);
    EXPECT_EQ((*table)[1].R, 230);

    // A second calibration finds the report and leaves it alone.
    const std::string before = Read(report);
    ColourTableList other = Colours();
    other[0].R = 1;
    EXPECT_EQ(ColorCalibrator::WriteCalibrationReport(report, other, "DAY", monitor), 0);
    EXPECT_EQ(Read(report), before);
}

TEST_F(CalibrationReportTest, AFormatThatDoesNotFitIsReplacedByTheDefault) {
    const auto monitor = Write("DAY.MON", "[general]\noutput_format=%s %n %s %s %s\n");
    const auto report = colour_ / "S52-DAY.CAL";
    ASSERT_EQ(ColorCalibrator::WriteCalibrationReport(report, Colours(), "DAY", monitor), 0);
    EXPECT_TRUE(Traced("output_format does not fit"));
    const std::string text = Read(report);
    EXPECT_NE(text.find("CHRED;red;0.600000;0.330000;12.5000;230;40;48;7.0000;\n"), std::string::npos) << text;
}

TEST_F(CalibrationReportTest, AReportThatCannotBeCreatedGivesMinusOne) {
    const auto monitor = Write("DAY.MON", "[general]\n");
    EXPECT_EQ(
        ColorCalibrator::WriteCalibrationReport(colour_ / "no such folder" / "S52-DAY.CAL", Colours(), "DAY", monitor),
        -1);
    platform::SetAtomicWriteFaultHook([](const std::filesystem::path&, std::size_t) { return false; });
    EXPECT_EQ(ColorCalibrator::WriteCalibrationReport(colour_ / "S52-DAY.CAL", Colours(), "DAY", monitor), -1);
    platform::SetAtomicWriteFaultHook({});
    EXPECT_FALSE(std::filesystem::exists(colour_ / "S52-DAY.CAL")) << "no half-written report is left";
}

}  // namespace
