// The forecast file description (.winfo).
#include <gtest/gtest.h>

#include <string>

#include "tests/weatherdl/xml/WeatherTestSupport.h"
#include "weatherdl/xml/WeatherDocumentFiles.h"
#include "weatherdl/xml/WeatherDocuments.h"

namespace {

// Checks the .winfo description in both directions: a WeatherFileInfo record is built into XML
// text or saved to a file, then parsed or loaded into a second record. Tests that need a filled
// record start from a fresh ExampleInfo and change what they are about. Exact texts are compared
// with this declaration in front, which the builder writes itself. Parsing adds to the record it
// is given and reports success both in its result and in the Loaded flag. The last test hands the
// saved file to outside tools when they are installed.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"no\"?>\r\n";

// The numbers mix whole and fractional values so that the formatting shows: 50 must be written as
// 50.0, while -5.25 keeps both decimals.
WeatherFileInfo ExampleInfo() {
    WeatherFileInfo info;
    info.FileName = "/weather/20260601.GFS.prognosis.grb";
    info.SendTime = 46174.5;
    info.StartDate = 46174.0;
    info.Name = "GFS";
    info.Description = "Global model";
    info.Period = 3;
    info.TimeStep = 6;
    info.North = 60.5;
    info.South = 50;
    info.West = -5.25;
    info.East = 10;
    // The initialiser order is name, description, weight, header weight and id, which differs from
    // the attribute order in the written XML.
    info.Objects.push_back(WeatherSub_Object{"Wind", "Wind at 10 m", 1.0, 1.0, 4});
    return info;
}

// The whole text is compared, so attribute order, the CRLF after each line and the number format
// are all fixed. Doubles get at least one decimal, as in 46174.0, and integers such as Period get
// none.
TEST(WeatherFileInfoTest, ExampleLines) {
    std::string text;
    ASSERT_TRUE(BuildWeatherFileInfoXml(ExampleInfo(), text));
    EXPECT_EQ(text, kDeclaration +
                        "<Weather_File_Info FileName=\"/weather/20260601.GFS.prognosis.grb\" SendTime=\"46174.5\" "
                        "StartDate=\"46174.0\" Description=\"Global model\" Name=\"GFS\" Period=\"3\" "
                        "TimeStep=\"6\">\r\n"
                        "<Coverage East=\"10.0\" North=\"60.5\" South=\"50.0\" West=\"-5.25\"/>\r\n"
                        "<Object Description=\"Wind at 10 m\" HeaderWeight=\"1.0\" Name=\"Wind\" Weight=\"1.0\" "
                        "id=\"4\"/>\r\n"
                        "</Weather_File_Info>\r\n");
}

// The builder does not ask whether a record is complete, so a reset one still gives text, with -1
// in the unset fields and no Object element. The parser is the stricter side and refuses that
// text.
TEST(WeatherFileInfoTest, ResetRecordIsWrittenButNotReadBack) {
    WeatherFileInfo info = ExampleInfo();
    info.Reset();
    std::string text;
    ASSERT_TRUE(BuildWeatherFileInfoXml(info, text));
    EXPECT_EQ(text, kDeclaration +
                        "<Weather_File_Info FileName=\"\" SendTime=\"-1.0\" StartDate=\"-1.0\" Description=\"\" "
                        "Name=\"\" Period=\"-1\" TimeStep=\"-1\">\r\n"
                        "<Coverage East=\"0.0\" North=\"0.0\" South=\"0.0\" West=\"0.0\"/>\r\n"
                        "</Weather_File_Info>\r\n");
    WeatherFileInfo back;
    EXPECT_FALSE(ParseWeatherFileInfoXml(back, text));
    EXPECT_FALSE(back.Loaded);
}

TEST(WeatherFileInfoTest, SavedDescriptionReadsBack) {
    weathertest::ScratchFolder folder;
    const auto file = folder / "20260601.GFS.winfo";
    WeatherFileInfo info = ExampleInfo();
    // These characters would break the attribute if written raw, so the name only survives if
    // saving escapes them and loading undoes it.
    info.Name = "a\"b>c&<d";
    info.SendTime += 0.3 / 86400.0;  // comes back in whole seconds
    ASSERT_TRUE(SaveWeatherFileInfo(info, file));
    WeatherFileInfo back;
    // The object put in beforehand shows that loading appends. A caller who reuses a record has to
    // reset it first to get just the document's objects.
    back.Objects.push_back(WeatherSub_Object{"Old", "", 0, 0, 1});
    ASSERT_TRUE(LoadWeatherFileInfo(back, file));
    EXPECT_TRUE(back.Loaded);
    EXPECT_EQ(back.Name, info.Name);
    EXPECT_EQ(back.FileName, info.FileName);
    EXPECT_EQ(back.Description, info.Description);
    EXPECT_EQ(back.SendTime, 46174.5);
    EXPECT_EQ(back.StartDate, 46174.0);
    EXPECT_EQ(back.Period, 3);
    EXPECT_EQ(back.TimeStep, 6);
    EXPECT_EQ(back.West, -5.25);
    // Objects held before stay in front of the document's.
    ASSERT_EQ(back.Objects.size(), 2u);
    EXPECT_EQ(back.Objects[0].Name, "Old");
    EXPECT_EQ(back.Objects[1], info.Objects[0]);

    // Loaded is set by hand to tell two failures apart: a missing file leaves the record as it
    // was, while a file whose content is no description clears the flag.
    WeatherFileInfo untouched;
    untouched.Loaded = true;
    EXPECT_FALSE(LoadWeatherFileInfo(untouched, folder / "missing.winfo"));
    EXPECT_TRUE(untouched.Loaded);
    // ReadTextFile takes a bare mark for two characters of 8-bit text, so this file has content,
    // but not a description.
    weathertest::WriteBytes(file, "\xFF\xFE");
    EXPECT_FALSE(LoadWeatherFileInfo(untouched, file));
    EXPECT_FALSE(untouched.Loaded);
}

// The reader does not depend on the writer's layout. Single quotes, another attribute order, an
// unknown attribute, separate end tags, whole numbers without decimals and a missing declaration
// are all accepted.
TEST(WeatherFileInfoTest, OtherSpellingsReadTheSame) {
    const std::string text =
        "<Weather_File_Info Name='GFS' Period='3' TimeStep='6' Tooltip=\"x\" FileName='f' SendTime='46174.5' "
        "StartDate='46174' Description='d'><Coverage West=\"-5.25\" East=\"10\" North=\"60.5\" South=\"50\">"
        "</Coverage><Object id=\"4\" Weight=\"1\" Name=\"Wind\" HeaderWeight=\"1\" Description=\"d\"></Object>"
        "</Weather_File_Info>";
    WeatherFileInfo info;
    ASSERT_TRUE(ParseWeatherFileInfoXml(info, text));
    EXPECT_EQ(info.Name, "GFS");
    EXPECT_EQ(info.North, 60.5);
    ASSERT_EQ(info.Objects.size(), 1u);
    WeatherFileInfo closed;
    // All the attributes are there, but a root element without Coverage and Object is refused.
    EXPECT_FALSE(ParseWeatherFileInfoXml(
        closed,
        "<Weather_File_Info FileName='f' SendTime='1' StartDate='1' Description='d' Name='n' Period='1' "
        "TimeStep='1'/>"));
}

TEST(WeatherFileInfoTest, WrittenFileIsUtf16TextThatPassesItsSchema) {
    weathertest::ScratchFolder folder;
    const auto file = folder / "20260601.GFS.winfo";
    WeatherFileInfo info = ExampleInfo();
    info.Description = "Wind & waves <\"GFS\">";
    ASSERT_TRUE(SaveWeatherFileInfo(info, file));
    // An if rather than a skip, so that a machine without this tool still goes on to the schema
    // check.
    if (weathertest::HaveProgram("file")) {
        const auto result = weathertest::RunCommand("file -b " + weathertest::Quoted(file));
        EXPECT_NE(result.output.find("UTF-16, little-endian text, with CRLF line terminators"), std::string::npos)
            << result.output;
    }
    // The skip comes after the encoding check, which therefore runs even where xmllint is not
    // installed.
    SKIP_WITHOUT("xmllint");
    // Well-formedness is tested on its own first, so a broken file can be told from one that
    // merely violates the schema.
    EXPECT_EQ(weathertest::RunCommand("xmllint --noout " + weathertest::Quoted(file)).status, 0);
    const auto result = weathertest::RunCommand(
        "xmllint --noout --schema " + weathertest::Quoted(std::string(WEATHERDL_XSD_DIR) + "/WeatherFileInfo.xsd") +
        " " + weathertest::Quoted(file));
    EXPECT_EQ(result.status, 0) << result.output;
}

}  // namespace
