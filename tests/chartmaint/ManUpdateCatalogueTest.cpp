/*
 * Checks the object catalogue ManUpdate.htm against GDAL's S-57 tables and the engine's
 * dictionary, and checks which copy of it is loaded. The first test parses the shipped file,
 * gathers the acronyms of its nested tables and compares them with the sets read from GDAL's csv
 * files; then it looks up one buoy by name and matches another by its attributes. The second test
 * builds a temporary program folder with a registry file in it. It changes the program folder for
 * the whole process, so it sets it back before it ends.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "chartmaint/HtmlParser.h"
#include "platform/chartengine/S57Dictionary.h"

using namespace manupdate;
namespace fs = std::filesystem;

namespace {
// The acronyms of one of GDAL's S-57 tables (third column), read here without the
// engine's dictionary.
std::set<std::string> AcronymsOf(const fs::path& csv) {
    std::set<std::string> out;
    std::ifstream in(csv);
    std::string line;
    // The first line holds the column names, which must not get among the acronyms.
    std::getline(in, line);
    while (std::getline(in, line)) {
        const std::vector<std::string> fields = chartengine::SplitCsvLine(line);
        // A line without a third column, such as an empty one, is passed over.
        if (fields.size() > 2) out.insert(fields[2]);
    }
    return out;
}

// Walks the catalogue depth first. A row may carry a table of its own and a child list; a null
// child list ends the recursion. The first row of a table names the class, the rows after it name
// attributes. The function returns void because ASSERT needs that, and a failed ASSERT leaves just
// the current level.
void CollectAcronyms(clib::cTable* list, std::set<std::string>* classes, std::set<std::string>* attributes,
                     int* classTables) {
    if (!list) return;
    cRow row(list);
    for (bool ok = row.MoveFirst(); ok; ok = row.MoveNext()) {
        if (clib::cTable* table = row.TableAt(cHtmlParser::kTable)) {
            ++*classTables;
            cRow rows(table);
            const int value1 = rows.ColumnByName("Value1");
            ASSERT_GE(value1, 0);
            ASSERT_TRUE(rows.MoveFirst());
            EXPECT_STREQ(rows.TextAt(0).c_str(), "acronim");
            classes->insert(rows.TextAt(value1).c_str());
            while (rows.MoveNext()) attributes->insert(rows.TextAt(value1).c_str());
        }
        CollectAcronyms(row.TableAt(cHtmlParser::kChild), classes, attributes, classTables);
    }
}
}  // namespace

TEST(ManUpdateCatalogueTest, ShippedCatalogueUsesOnlyKnownEditableClasses) {
    const fs::path gdal = "/usr/share/gdal";
    const fs::path catalogue = fs::path(ZAVIVU_SOURCE_DIR) / "assets" / "ManUpdate.htm";
    ASSERT_TRUE(fs::exists(gdal / "s57objectclasses.csv")) << "gdal-data is needed for this test";
    cHtmlParser parser;
    ASSERT_TRUE(parser.Parse(catalogue.c_str()));
    std::set<std::string> classes, attributes;
    int classTables = 0;
    CollectAcronyms(parser.Root(), &classes, &attributes, &classTables);
    EXPECT_GE(classes.size(), 30u);
    const std::set<std::string> knownClasses = AcronymsOf(gdal / "s57objectclasses.csv");
    const std::set<std::string> knownAttributes = AcronymsOf(gdal / "s57attributes.csv");
    for (const std::string& c : classes) EXPECT_TRUE(knownClasses.count(c)) << c;
    for (const std::string& a : attributes) EXPECT_TRUE(knownAttributes.count(a)) << a;
    for (const char* never : {"DEPARE", "DRGARE", "FLODOC", "HULKES", "PONTON", "UNSARE"})
        EXPECT_FALSE(classes.count(never)) << never;

    // Buoys and beacons carry a light and a topmark.
    int row = -1;
    clib::cTable* list = parser.FindName("Port hand lateral buoy", &row);
    ASSERT_NE(list, nullptr);
    cRow entry(list);
    entry.MoveTo(row);
    cRow children(entry.TableAt(cHtmlParser::kChild));
    ASSERT_EQ(children.RowCount(), 2);
    EXPECT_STREQ(children.TextAt(0).c_str(), "light");
    ASSERT_TRUE(children.MoveNext());
    EXPECT_STREQ(children.TextAt(0).c_str(), "topmark");

    // With the engine's dictionary, a lateral buoy of category 2 is the starboard entry.
    chartengine::GeoDictionary dictionary;
    IntGeoObject::CFeatureEntry buoy;
    ASSERT_EQ(dictionary.ClassCode("BOYLAT", &buoy.classCode), S_OK);
    int catlam = 0;
    // The acronym is given in lower case and must be found all the same.
    ASSERT_EQ(dictionary.AttributeCode("catlam", &catlam), S_OK);
    buoy.attributes.Append(catlam, chartengine::TypedValue::Integer(chartengine::VT_UI1, 2));
    cText name;
    EXPECT_NE(parser.MatchClass(&name, buoy, dictionary), nullptr);
    EXPECT_STREQ(name.c_str(), "Starboard hand lateral buoy");
}

#include <unistd.h>

#include "platform/win/ProgramFolder.h"
#include "platform/win/Registry.h"

// The steps build on each other: with no catalogue the parse fails and names the relative path,
// then the engine folder's copy is found through the registry, and last the program folder's own
// copy wins although the engine's still exists.
TEST(ManUpdateCatalogueTest, CatalogueIsLookedForInTheProgramFolderThenTheEngineFolder) {
    // The process id keeps test runs at the same time out of each other's folder.
    const fs::path home = fs::temp_directory_path() / ("chartmaint-home-" + std::to_string(::getpid()));
    fs::create_directories(home / "engine" / "SYSTEM" / "HTML");
    platform::SetProgramFolder(home);
    cHtmlParser parser;
    std::string failed;
    EXPECT_FALSE(parser.ParseCatalogue(&failed));
    EXPECT_EQ(failed, "SYSTEM\\HTML\\ManUpdate.htm");

    std::ofstream(home / "engine" / "SYSTEM" / "HTML" / "ManUpdate.htm") << "<ul><li>Engine\n</ul>\n";
    platform::Registry(home / "registry.ini")
        .WriteString(platform::RegistryRoot::LocalMachine, "SOFTWARE\\Kovire\\KV93v3\\Enum", "KeyPath",
                     (home / "engine").string() + "/");
    ASSERT_TRUE(parser.ParseCatalogue(&failed));
    EXPECT_STREQ(cRow(parser.Root()).TextAt(0).c_str(), "Engine");

    std::ofstream(home / "ManUpdate.htm") << "<ul><li>Own\n</ul>\n";
    // The same parser is used again, so its first row also shows that the earlier content was
    // replaced.
    ASSERT_TRUE(parser.ParseCatalogue(&failed));
    EXPECT_STREQ(cRow(parser.Root()).TextAt(0).c_str(), "Own");
    platform::SetProgramFolder({});
    fs::remove_all(home);
}
