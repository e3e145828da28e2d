// Files in the chart databases folder that are not chart stores this program can open:
// each is refused through the store and through the catalogue, and stays exactly as it
// was (same bytes, no journal, -wal or -shm beside it).
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include <sqlite3.h>

#include "ChartTestSupport.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/DatabaseCatalog.h"
#include "platform/chartengine/DemoChart.h"

using namespace chartengine;
namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

// The side files SQLite makes beside a database it opened for writing.
std::vector<std::string> SideFiles(const fs::path& file) {
    std::vector<std::string> found;
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        if (fs::exists(file.string() + suffix)) found.push_back(file.filename().string() + suffix);
    return found;
}

// Runs SQL on a file through SQLite itself, as another program would.
void Sql(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    const std::string text = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << text;
}

// A chart store holding the demo dataset, closed.
void MakeStore(const fs::path& file) {
    ChartStore store;
    std::string error;
    ASSERT_TRUE(store.Open(file, true, &error)) << error;
    ASSERT_TRUE(store.WriteDataset(MakeDemoDataset(), {}, &error)) << error;
}

std::string JournalMode(const fs::path& file) {
    // Byte 18 of the header: 1 rollback journal, 2 WAL.
    const std::string bytes = ReadBytes(file);
    return bytes.size() < 100 ? "none" : bytes[18] == 2 ? "wal" : "rollback";
}

struct BadFile {
    const char* name;  // the database name: the file is Charts/<name>.db
    std::function<void(const fs::path&)> make;
    const char* reason;  // part of the reason given
    bool createTakesIt;  // a store asked to create one may take the file over
};

const BadFile kBadFiles[] = {
    {"Text", [](const fs::path& f) { WriteBytes(f, "Chart list of the Chesapeake Bay\nUS4MD81M\n"); }, "not an SQLite",
     false},
    {"RandomBytes", [](const fs::path& f) { WriteBytes(f, RandomBytes(8192, 7)); }, "not an SQLite", false},
    {"Empty", [](const fs::path& f) { WriteBytes(f, ""); }, "empty", true},
    {"ShortHeader", [](const fs::path& f) { WriteBytes(f, std::string("SQLite format 3\0", 16)); }, "not an SQLite",
     false},
    {"HeaderThenGarbage",
     [](const fs::path& f) { WriteBytes(f, std::string("SQLite format 3\0", 16) + RandomBytes(8192 - 16, 11)); }, "",
     false},
    {"EmptySqlite", [](const fs::path& f) { Sql(f, "CREATE TABLE t(x); DROP TABLE t;"); }, "without tables", true},
    {"Foreign",
     [](const fs::path& f) { Sql(f, "CREATE TABLE tracks(id, lat, lon); INSERT INTO tracks VALUES(1, 38.9, -76.4);"); },
     "another program", false},
    {"ForeignWal",
     [](const fs::path& f) { Sql(f, "PRAGMA journal_mode=WAL; CREATE TABLE log(line); INSERT INTO log VALUES('x');"); },
     "another program", false},
    // Tables named like the store's, but another program's application id.
    {"ForeignId",
     [](const fs::path& f) {
         Sql(f,
             "PRAGMA application_id=305419896; PRAGMA user_version=1; "
             "CREATE TABLE meta(k); CREATE TABLE datasets(d); CREATE TABLE objects(o);");
     },
     "another program", false},
    {"NewerSchema",
     [](const fs::path& f) {
         MakeStore(f);
         Sql(f, ("PRAGMA user_version=" + std::to_string(ChartStore::kSchemaVersion + 1)).c_str());
     },
     "newer", false},
    // Cut at a page boundary: the header still counts the missing pages.
    {"TruncatedAtPage",
     [](const fs::path& f) {
         MakeStore(f);
         fs::resize_file(f, 2 * 4096);
     },
     "truncated", false},
    {"TruncatedMidPage",
     [](const fs::path& f) {
         MakeStore(f);
         fs::resize_file(f, fs::file_size(f) - 1000);
     },
     "truncated", false},
};

class RefusedDatabaseFilesTest : public ::testing::Test {
protected:
    void SetUp() override { ChartStore::PurgeCache(); }
    void TearDown() override { ChartStore::PurgeCache(); }
    charttest::TempProgramFolder home_;
    const fs::path charts_ = ChartsFolder();
};

TEST_F(RefusedDatabaseFilesTest, EachBadFileIsRefusedByStoreAndCatalogueAndLeftUnchanged) {
    for (const BadFile& c : kBadFiles) {
        SCOPED_TRACE(c.name);
        const fs::path file = charts_ / (std::string(c.name) + ".db");
        c.make(file);
        ASSERT_TRUE(SideFiles(file).empty());
        const std::string before = ReadBytes(file);
        const std::string modeBefore = JournalMode(file);

        std::string why;
        EXPECT_FALSE(ChartStore::CheckFile(file, &why));
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        for (bool create : {false, true}) {
            if (create && c.createTakesIt) continue;
            ChartStore store;
            std::string error;
            EXPECT_FALSE(store.Open(file, create, &error)) << "create " << create;
            EXPECT_FALSE(store.IsOpen());
            EXPECT_NE(error.find(file.filename().string()), std::string::npos) << "the error names the file: " << error;
        }

        DatabaseCatalog catalog;
        const int index = catalog.IndexOf(c.name);
        ASSERT_GE(index, 0) << "a bad file stays listed, so that the others keep their places";
        EXPECT_FALSE(catalog.CanOpen(index, &why));
        EXPECT_EQ(catalog.DatasetCount(index), 0);
        EXPECT_NE(catalog.DefaultIndex(), index);

        EXPECT_TRUE(ReadBytes(file) == before) << "the file's bytes changed";
        EXPECT_EQ(JournalMode(file), modeBefore);
        EXPECT_EQ(SideFiles(file), std::vector<std::string>{});
    }
}

TEST_F(RefusedDatabaseFilesTest, ADamagedFileIsNeverTheDefaultDatabase) {
    // Bad files sorted before the good one, one of them the preferred default.
    WriteBytes(charts_ / "Aaa.db", "text");
    WriteBytes(charts_ / "Bbb.db", "");
    MakeStore(charts_ / "Harbour.db");
    MakeStore(charts_ / "World.db");
    DatabaseCatalog catalog;
    ASSERT_EQ(catalog.Count(), 4);
    catalog.SetPreferredDefault("Aaa");
    EXPECT_EQ(catalog.Name(-1), "Harbour");
    EXPECT_TRUE(catalog.CanOpen(-1));

    fs::remove(charts_ / "Harbour.db");
    catalog.Refresh();
    EXPECT_EQ(catalog.Name(-1), "World") << "World when nothing else can be opened";
    fs::remove(charts_ / "World.db");
    catalog.Refresh();
    EXPECT_EQ(catalog.DefaultIndex(), -1);
    std::string why;
    EXPECT_FALSE(catalog.CanOpen(-1, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(ReadBytes(charts_ / "Aaa.db"), "text");
    EXPECT_EQ(fs::file_size(charts_ / "Bbb.db"), 0u);
}

TEST_F(RefusedDatabaseFilesTest, GoodStoresStillOpen) {
    // A new store carries the application id; one made before it (id 0) is known by its
    // tables; one left by a crash with its newest pages in the -wal is read through it.
    const fs::path fresh = charts_ / "Fresh.db";
    MakeStore(fresh);
    std::string bytes = ReadBytes(fresh);
    ASSERT_GE(bytes.size(), 100u);
    const auto id = static_cast<std::uint32_t>(
        static_cast<unsigned char>(bytes[68]) << 24 | static_cast<unsigned char>(bytes[69]) << 16 |
        static_cast<unsigned char>(bytes[70]) << 8 | static_cast<unsigned char>(bytes[71]));
    EXPECT_EQ(id, static_cast<std::uint32_t>(ChartStore::kApplicationId));

    const fs::path older = charts_ / "Older.db";
    MakeStore(older);
    Sql(older, "PRAGMA application_id=0");

    const fs::path crashed = charts_ / "Crashed.db";
    {
        ChartStore store;
        ASSERT_TRUE(store.Open(charts_ / "Live.db", true));
        ASSERT_TRUE(store.WriteDataset(MakeDemoDataset()));
        // A copy taken while the store is open: as a kill -9 leaves the files.
        ASSERT_TRUE(fs::exists(charts_ / "Live.db-wal"));
        fs::copy_file(charts_ / "Live.db", crashed);
        fs::copy_file(charts_ / "Live.db-wal", crashed.string() + "-wal");
    }

    for (const fs::path& file : {fresh, older, crashed}) {
        SCOPED_TRACE(file.filename().string());
        std::string why;
        EXPECT_TRUE(ChartStore::CheckFile(file, &why)) << why;
        ChartStore store;
        ASSERT_TRUE(store.Open(file, false, &why)) << why;
        EXPECT_TRUE(store.FindDataset(kDemoCellName));
    }
}

}  // namespace
