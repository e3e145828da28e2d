#include <gtest/gtest.h>

#include <fstream>

#include "ChartTestSupport.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/DatabaseCatalog.h"
#include "platform/chartengine/DemoChart.h"

using namespace chartengine;
namespace fs = std::filesystem;

TEST(DatabaseCatalogTest, ListsNamesDefaultAndCounts) {
    charttest::TempProgramFolder home;
    const fs::path charts = ChartsFolder();
    EXPECT_EQ(DatabaseCatalog().Count(), 0);
    EXPECT_EQ(DatabaseCatalog().DefaultIndex(), -1);
    EXPECT_FALSE(DatabaseCatalog().Name(-1));

    for (const char* name : {"World", "(S57 HARBOUR)", "Demo"}) {
        ChartStore store;
        ASSERT_TRUE(store.Open(*DatabasePath(name), true, nullptr, name));
    }
    {
        ChartStore store;
        ASSERT_TRUE(store.Open(*DatabasePath("Demo"), false));
        ASSERT_TRUE(store.WriteDataset(MakeDemoDataset()));
        Dataset second = MakeDemoDataset();
        second.header.cellName = "ZZ5DEMO2";
        ASSERT_TRUE(store.WriteDataset(second));
    }
    std::ofstream(charts / "notes.txt") << "not a database";
    std::ofstream(charts / ".hidden.db") << "invalid name";

    DatabaseCatalog catalog;
    ASSERT_EQ(catalog.Count(), 3);
    EXPECT_EQ(*catalog.Name(0), "(S57 HARBOUR)");
    EXPECT_EQ(*catalog.Name(1), "Demo");
    EXPECT_EQ(*catalog.Name(2), "World");
    EXPECT_FALSE(catalog.Name(3));
    EXPECT_FALSE(catalog.Name(-2));
    EXPECT_EQ(*catalog.Name(-1), "(S57 HARBOUR)") << "first database other than World";
    catalog.SetPreferredDefault("Demo");
    EXPECT_EQ(*catalog.Name(-1), "Demo");
    catalog.SetPreferredDefault("Missing");
    EXPECT_EQ(catalog.DefaultIndex(), 0);
    EXPECT_EQ(catalog.DatasetCount(1), 2);
    EXPECT_EQ(catalog.DatasetCount(2), 0);
    EXPECT_EQ(catalog.ProductFamily(2), kS57ProductFamilyGuid);
    EXPECT_EQ(catalog.ProductFamily(7), "");
}

TEST(DatabaseCatalogTest, RemoveDeletesOnlyThatDatabase) {
    charttest::TempProgramFolder home;
    for (const char* name : {"A", "B"}) {
        ChartStore store;
        ASSERT_TRUE(store.Open(*DatabasePath(name), true));
    }
    fs::create_directories(ChartsFolder() / "A");
    std::ofstream(ChartsFolder() / "A" / "CELL.LLL") << "log";
    const fs::path outside = home.Path() / "keep.txt";
    std::ofstream(outside) << "keep";
    // A link named like a log folder must not lead the removal out of the folder.
    fs::create_directories(home.Path() / "elsewhere");
    std::ofstream(home.Path() / "elsewhere" / "precious") << "x";
    fs::create_directory_symlink(home.Path() / "elsewhere", ChartsFolder() / "B");

    DatabaseCatalog catalog;
    EXPECT_EQ(catalog.Remove(5), E_INVALIDARG);
    EXPECT_EQ(catalog.Remove(-1), E_INVALIDARG);
    ASSERT_EQ(catalog.Remove(catalog.IndexOf("A")), S_OK);
    EXPECT_FALSE(fs::exists(ChartsFolder() / "A.db"));
    EXPECT_FALSE(fs::exists(ChartsFolder() / "A"));
    ASSERT_EQ(catalog.Remove(catalog.IndexOf("B")), S_OK);
    EXPECT_TRUE(fs::exists(home.Path() / "elsewhere" / "precious"));
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_EQ(catalog.Count(), 0);
}
