/*
 * Checks the S-57 dictionary against the object class and attribute tables that come with GDAL:
 * lookups by acronym and by code, the splitting of CSV lines, and the choice of the folder the
 * tables are read from. The first case works on the shared instance and needs the tables
 * installed; the missing-folder case loads a dictionary of its own, so the shared one stays as it
 * is. The folder case changes GDAL_DATA for the whole process and puts the old setting back at its
 * end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "platform/chartengine/S57Dictionary.h"
#include "tests/platform/chartengine/ChartTestSupport.h"

using namespace chartengine;

TEST(S57DictionaryTest, ClassesAndAttributesFromGdalTables) {
    const S57Dictionary& d = S57Dictionary::Instance();
    ASSERT_TRUE(d.IsLoaded()) << "gdal-data's S-57 tables are needed";
    struct Case {
        const char* acronym;
        std::uint16_t code;
        // Bit flags compared as a whole, so an extra geometry kind fails just as a missing one
        // does; C_AGGR expects 0, no geometry at all.
        std::uint8_t kinds;
        char type;
    };
    const Case classes[] = {
        {"DEPARE", 42, kGeometryLine | kGeometryArea, 'G'},
        {"SOUNDG", 129, kGeometryPoint | kGeometry3DPoints, 'G'},
        {"LIGHTS", 75, kGeometryPoint, 'G'},
        {"M_COVR", 302, kGeometryArea, 'M'},
        {"C_AGGR", 400, 0, 'C'},
    };
    for (const Case& c : classes) {
        const ObjectClassInfo* info = d.FindClass(c.acronym);
        ASSERT_TRUE(info) << c.acronym;
        EXPECT_EQ(info->code, c.code) << c.acronym;
        EXPECT_EQ(info->geometryKinds, c.kinds) << c.acronym;
        EXPECT_EQ(info->classType, c.type) << c.acronym;
        // Pointers are compared, not contents: both lookups must lead to the same entry.
        EXPECT_EQ(d.FindClass(c.code), info) << c.acronym;
    }
    EXPECT_EQ(d.FindClass("NOSUCH"), nullptr);
    EXPECT_EQ(d.FindClass(std::uint16_t{9999}), nullptr);
    auto codes = d.ClassCodes();
    EXPECT_EQ(codes.size(), d.ClassCount());
    EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));

    struct AttrCase {
        const char* acronym;
        std::uint16_t code;
        char type;
    };
    // Attributes and classes are numbered apart: 75 is COLOUR here and LIGHTS among the classes
    // above.
    const AttrCase attributes[] = {{"DRVAL1", 87, 'F'},  {"COLOUR", 75, 'L'},  {"CATLAM", 36, 'E'},
                                   {"OBJNAM", 116, 'S'}, {"SCAMIN", 133, 'I'}, {"NOBJNM", 301, 'S'}};
    for (const AttrCase& c : attributes) {
        const AttributeInfo* a = d.FindAttribute(c.acronym);
        ASSERT_TRUE(a) << c.acronym;
        EXPECT_EQ(a->code, c.code) << c.acronym;
        EXPECT_EQ(a->valueType, c.type) << c.acronym;
        EXPECT_EQ(d.ValueType(c.code), c.type) << c.acronym;
    }
    EXPECT_EQ(d.ValueType(60000), '?');
    // Enumerated values have their names; a name with a comma survives the CSV quoting.
    EXPECT_EQ(d.ValueName(36, 1), "port-hand lateral mark");
    EXPECT_EQ(d.ValueName(2, 1), "stake, pole, perch, post");
    EXPECT_EQ(d.ValueName(36, 999), "");
    EXPECT_FALSE(d.ValueNames(75).empty());
}

TEST(S57DictionaryTest, CsvLinesSplitWithQuotes) {
    struct Case {
        const char* line;
        std::vector<std::string> fields;
    };
    // A comma inside quotes does not split, and the trailing \r is dropped; a doubled quote gives
    // one quote; a comma at the end gives a last empty field; an empty line gives one empty field,
    // not none.
    const Case cases[] = {
        {"1,abc,DEF", {"1", "abc", "DEF"}},
        {"2,\"a, b\",X\r", {"2", "a, b", "X"}},
        {"3,\"say \"\"hi\"\"\",", {"3", "say \"hi\"", ""}},
        {"", {""}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitCsvLine(c.line), c.fields) << c.line;
}

TEST(S57DictionaryTest, MissingTablesLeaveTheDictionaryEmpty) {
    S57Dictionary d;
    EXPECT_FALSE(d.Load("/nonexistent/folder"));
    EXPECT_FALSE(d.IsLoaded());
    EXPECT_EQ(d.FindClass("DEPARE"), nullptr);
}

TEST(S57DictionaryTest, TablesAreFoundWhereGdalLooksFirstThenWhereItWasInstalled) {
    const char* before = std::getenv("GDAL_DATA");
    // Copied at once, since setenv may invalidate the pointer from getenv; nullopt keeps an unset
    // variable apart from one set to nothing.
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    unsetenv("GDAL_DATA");
    const std::filesystem::path installed = S57Dictionary::GdalDataFolder();
    ASSERT_FALSE(installed.empty()) << "gdal-data's S-57 tables are needed";

    charttest::TempProgramFolder folder;
    const std::filesystem::path own = folder.Path() / "gdal", empty = folder.Path() / "empty";
    std::filesystem::create_directories(own);
    std::filesystem::create_directories(empty);
    // The header row alone makes the folder count as holding the tables. The temporary stream
    // closes at the end of the statement, so the file is complete before the lookup.
    std::ofstream(own / "s57objectclasses.csv") << "Code,ObjectClass,Acronym\n";
    struct Case {
        const char* what;
        std::optional<std::string> setting;
        std::filesystem::path expected;
    };
    const Case cases[] = {
        {"a GDAL_DATA holding the tables", own.string(), own},
        {"a GDAL_DATA without them", empty.string(), installed},
        {"a GDAL_DATA that does not exist", (folder.Path() / "missing").string(), installed},
        {"an empty GDAL_DATA", std::string(), installed},
    };
    for (const Case& c : cases) {
        setenv("GDAL_DATA", c.setting->c_str(), 1);
        EXPECT_EQ(S57Dictionary::GdalDataFolder(), c.expected) << c.what;
    }
    if (saved)
        setenv("GDAL_DATA", saved->c_str(), 1);
    else
        unsetenv("GDAL_DATA");
}
