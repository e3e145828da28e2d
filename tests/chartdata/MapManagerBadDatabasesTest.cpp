// The chart manager beside files in Charts/ that cannot be opened: it says so without
// touching them, never takes one as the default, and refuses to add one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sqlite3.h>

#include "chartdata/MapManager.h"
#include "platform/chartengine/ChartStore.h"
#include "tests/chartdata/DemoFolderFixture.h"

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class MapManagerBadDatabasesTest : public DemoFolderTest {
protected:
    void SetUp() override {
        DemoFolderTest::SetUp();
        if (HasFatalFailure()) return;
        charts_ = chartengine::ChartsFolder();  // the test's program folder is set from here on
        // Both sort before "Demo": the first of them would be the default.
        std::ofstream(charts_ / "Broken.db") << "not a chart database\n";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((charts_ / "Aaa.db").c_str(), &db), SQLITE_OK);
        const int rc = sqlite3_exec(db, "CREATE TABLE routes(name); INSERT INTO routes VALUES('home');", nullptr,
                                    nullptr, nullptr);
        const std::string message = sqlite3_errmsg(db);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << message;
    }
    fs::path charts_;
};

TEST_F(MapManagerBadDatabasesTest, BadDatabasesAreNamedKeptInTheListAndNeverOpened) {
    const std::string foreign = ReadBytes(charts_ / "Aaa.db");
    struct Case {
        const char* name;
        bool opens;
        const char* reason;
    };
    const Case cases[] = {
        {"Demo", true, ""},
        {"Aaa", false, "another program"},
        {"Broken", false, "not an SQLite"},
        {"Nowhere", false, "not installed"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(manager_.CanOpenDatabase(c.name, &why), c.opens) << c.name;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
    }
    // Listed in their places; the default is the one that opens.
    EXPECT_EQ(manager_.GetDatabaseCount(), 3);
    std::string name;
    manager_.GetDatabaseName(0, &name);
    EXPECT_EQ(name, "Aaa");
    manager_.GetDatabaseName(-1, &name);
    EXPECT_EQ(name, "Demo");
    EXPECT_TRUE(manager_.CanOpenDatabase(""));

    ASSERT_TRUE(manager_.Init(""));
    for (const char* bad : {"Aaa", "Broken"}) {
        EXPECT_FALSE(manager_.AddBase(bad)) << bad;
    }
    EXPECT_EQ(manager_.GetDatabaseList(), "Demo;");
    EXPECT_TRUE(ReadBytes(charts_ / "Aaa.db") == foreign);
    EXPECT_EQ(ReadBytes(charts_ / "Broken.db"), "not a chart database\n");
    for (const char* side : {"Aaa.db-wal", "Aaa.db-shm", "Broken.db-wal", "Broken.db-shm"}) {
        EXPECT_FALSE(fs::exists(charts_ / side)) << side;
    }
}

}  // namespace
