// The chart database manager over our chart store, with the real chart US4MD81M as the
// chart source.
#include "setup/SetupManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "../support/TempProgramFolder.h"
#include "platform/chartengine/DatabaseCatalog.h"
#include "platform/win/Registry.h"

namespace setup {
namespace {

namespace fs = std::filesystem;

fs::path SharedChart() {
    const char* shared = std::getenv("ZAVIVU_SHARED_DATA");
    return fs::path(shared ? shared : ZAVIVU_SHARED_DATA_DEFAULT) / "enc" / "US4MD81M";
}

TEST(ChartStoreAdminTest, InstallingAChartFolderMakesItTheDefault) {
    const fs::path source = SharedChart();
    if (!fs::exists(source / "US4MD81M.000")) GTEST_SKIP() << "no " << source;
    testsupport::TempProgramFolder folder("setup-charts");
    auto manager = SetupManager::CreateDefault();
    ASSERT_TRUE(manager->engineInstalled);
    EXPECT_FALSE(manager->anyDatabaseInstalled);
    manager->sourcePath = source;
    manager->ReadSourceDatabase();
    EXPECT_EQ(manager->mode, 1);
    EXPECT_EQ(manager->selectionName, "(S57 US4MD81M)");
    EXPECT_GE(manager->selectionEdition, 19900101);
    EXPECT_LE(manager->selectionEdition, 21001231);
    int lastProgress = -1;
    ASSERT_EQ(manager->InstallDatabase([&lastProgress](int p) { lastProgress = p; }), kOutcomeDone);
    EXPECT_GE(lastProgress, 0);
    ASSERT_EQ(manager->databases.size(), 1u);
    EXPECT_EQ(manager->databases[0].name, "(S57 US4MD81M)");
    EXPECT_TRUE(manager->databases[0].isDefault);

    // What the workstation's chart manager reads: the registry's default among the
    // databases of the charts folder.
    EXPECT_EQ(platform::Registry()
                  .ReadString(platform::RegistryRoot::LocalMachine, "SOFTWARE\\Kovire\\KV93v3\\Enum", "")
                  .value_or(""),
              "(S57 US4MD81M)");
    chartengine::DatabaseCatalog catalog(folder.Path() / "Charts");
    catalog.SetPreferredDefault("(S57 US4MD81M)");
    ASSERT_GE(catalog.IndexOf("(S57 US4MD81M)"), 0);
    EXPECT_EQ(catalog.DefaultIndex(), catalog.IndexOf("(S57 US4MD81M)"));
    EXPECT_GT(catalog.DatasetCount(catalog.IndexOf("(S57 US4MD81M)")), 0);

    // Read again: the same edition is installed.
    const std::int32_t installed = manager->selectionEdition;
    manager->ReadSourceDatabase();
    EXPECT_EQ(manager->mode, 2);

    // A database this program did not install has no edition file beside it: its
    // edition is read from its charts, the same as the chart folder's.
    ASSERT_TRUE(fs::remove(folder.Path() / "Charts" / "(S57 US4MD81M).edition"));
    manager->ListInstalledDatabases();
    ASSERT_EQ(manager->databases.size(), 1u);
    EXPECT_EQ(manager->databases[0].edition, installed);
    manager->ReadSourceDatabase();
    EXPECT_EQ(manager->mode, 2) << "the same charts are the same edition";
}

TEST(ChartStoreAdminTest, SourcesThatHoldNoDatabase) {
    testsupport::TempProgramFolder folder("setup-charts");
    ChartStoreAdmin admin(folder.Path() / "Charts");
    std::string name;
    std::int32_t edition = 0;
    EXPECT_EQ(admin.ReadSource(folder.Path() / "missing", &name, &edition), kAdminPathError);
    fs::create_directories(folder.Path() / "empty");
    EXPECT_EQ(admin.ReadSource(folder.Path() / "empty", &name, &edition), kAdminDatabaseError);
    // A folder holding NAME.db is that database, with the edition beside it.
    const fs::path cd = folder.Path() / "cd";
    fs::create_directories(cd);
    std::ofstream(cd / "Baltic.db") << "not really a database";
    std::ofstream(cd / "Baltic.edition") << "20240301\n";
    ASSERT_EQ(admin.ReadSource(cd, &name, &edition), kAdminOk);
    EXPECT_EQ(name, "Baltic");
    EXPECT_EQ(edition, 20240301);
    std::ofstream(cd / "Baltic.edition") << "garbage";
    EXPECT_EQ(admin.ReadSource(cd, &name, &edition), kAdminDatabaseError);
    // Without the edition file the database itself is read, and this one is none.
    fs::remove(cd / "Baltic.edition");
    EXPECT_EQ(admin.ReadSource(cd, &name, &edition), kAdminDatabaseError);
    EXPECT_EQ(S57DatabaseName("/x/us4md81m"), "(S57 US4MD81M)");
    EXPECT_EQ(S57DatabaseName("/x/.."), "");
}

}  // namespace
}  // namespace setup
