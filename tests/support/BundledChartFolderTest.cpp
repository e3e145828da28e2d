#include "tests/support/BundledChartFolder.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/chartengine/DatabaseCatalog.h"

namespace fs = std::filesystem;

namespace {

// What the workstation's chart manager finds in a program folder: the database by name,
// with the one dataset of the cell at its latest update.
void ExpectBundledChartIn(const fs::path& programFolder) {
    chartengine::DatabaseCatalog catalog(programFolder / "Charts");
    const int index = catalog.IndexOf(testsupport::kBundledChartName);
    ASSERT_GE(index, 0) << "no database US4MD81M in " << programFolder;
    EXPECT_EQ(catalog.DatasetCount(index), 1);
    chartengine::ChartStore store;
    std::string error;
    ASSERT_TRUE(store.Open(*catalog.Path(index), false, &error)) << error;
    EXPECT_EQ(store.DatabaseName(), "US4MD81M");
    const auto dataset = store.FindDataset("US4MD81M");
    ASSERT_TRUE(dataset);
    EXPECT_EQ(dataset->header.update, 3);  // the three update files are applied
    EXPECT_GT(dataset->objectCount, 1000u);
}

void WriteFile(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

}  // namespace

TEST(BundledChartFolder, InstallsIntoEveryProgramFolderGiven) {
    QTemporaryDir first, second;
    ASSERT_TRUE(first.isValid() && second.isValid());
    for (const QTemporaryDir* dir : {&first, &second}) {
        std::string error;
        ASSERT_TRUE(testsupport::InstallBundledChart(dir->path().toStdString(), &error)) << error;
        ExpectBundledChartIn(dir->path().toStdString());
    }
    EXPECT_TRUE(fs::is_regular_file(testsupport::BundledChartCellFolder() / "NOTICE"));
}

TEST(BundledChartFolder, ReplacesADatabaseAlreadyThere) {
    // A broken database of that name with a write-ahead log beside it: SQLite would replay
    // a log left there into the new copy.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const fs::path charts = fs::path(dir.path().toStdString()) / "Charts";
    fs::create_directories(charts);
    WriteFile(charts / "US4MD81M.db", "not a database");
    WriteFile(charts / "US4MD81M.db-wal", std::string(4096, '\x5a'));
    std::string error;
    ASSERT_TRUE(testsupport::InstallBundledChart(dir.path().toStdString(), &error)) << error;
    EXPECT_FALSE(fs::exists(charts / "US4MD81M.db-wal"));
    EXPECT_FALSE(fs::exists(charts / "US4MD81M.db.partial"));
    ExpectBundledChartIn(dir.path().toStdString());
}

TEST(BundledChartFolder, FailsWhenTheProgramFolderCannotBeWritten) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const fs::path notAFolder = fs::path(dir.path().toStdString()) / "file";
    WriteFile(notAFolder, "x");
    std::string error;
    EXPECT_FALSE(testsupport::InstallBundledChart(notAFolder, &error));
    EXPECT_NE(error.find("cannot install"), std::string::npos) << error;
}

TEST_F(BundledChartFolderTest, IsTheProgramFolderOfTheTest) {
    EXPECT_EQ(platform::ProgramFolder(), Folder());
    chartengine::DatabaseCatalog catalog;  // the chart databases folder of the program folder
    EXPECT_GE(catalog.IndexOf(testsupport::kBundledChartName), 0);
}
