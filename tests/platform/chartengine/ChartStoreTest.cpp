/*
 * Tests the chart store, which keeps datasets in SQLite files and hands them out as shared decoded
 * copies. Most tests write the demo dataset or altered copies of it, then read it back through the
 * same store, a second one or a reopened file. Others cancel or spoil a write and check that the
 * earlier content stands. Where the file itself matters, a raw SQLite connection prepares or
 * inspects it beside the store's own interface. The decoded copies live in a cache shared by all
 * stores of the process, so it is purged before each test and wherever a load has to come from the
 * file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <thread>

#include <sqlite3.h>

#include "ChartTestSupport.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/DemoChart.h"

using namespace chartengine;
namespace fs = std::filesystem;

// The temporary program folder is also where DatabasePath looks, so named databases end up under
// its Charts folder. Being a member, it exists before SetUp runs and goes away after the stores
// that a test has opened in its body.
class ChartStoreTest : public ::testing::Test {
protected:
    // The cache outlives the stores, and many tests write the same demo GUID; a copy left by one
    // test could otherwise answer for the next.
    void SetUp() override { ChartStore::PurgeCache(); }
    charttest::TempProgramFolder home_;
    fs::path File(const char* name) const { return home_.Path() / name; }
};

namespace {
// Object rows over all datasets of a store.
std::size_t StoredObjects(const ChartStore& store) {
    // Adds up the counts by class, so rows left behind by a failed or replaced write would show in
    // the sum.
    std::size_t n = 0;
    for (const auto& [code, count] : store.ClassCounts()) n += count;
    return n;
}
}  // namespace

TEST_F(ChartStoreTest, DatabaseNamesAreCheckedBeforeTheyBecomePaths) {
    struct Case {
        const char* name;
        bool valid;
    };
    // Dots and spaces are allowed inside a name, but not at its start, and neither two dots in a
    // row nor a space at the end. The last name has accepted characters only, 70 of them, and
    // fails by its length.
    const Case cases[] = {
        {"World", true},
        {"(S57 HARBOUR)", true},
        {"Professional+", true},
        {"Demo_2.v1", true},
        {"", false},
        {"../x", false},
        {"a/b", false},
        {"a\\b", false},
        {".hidden", false},
        {"x..y", false},
        {" lead", false},
        {"trail ", false},
        {"semi;colon", false},
        {"0123456789012345678901234567890123456789012345678901234567890123456789", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidDatabaseName(c.name), c.valid) << c.name;
        // Gives no path for a refused name, so a caller cannot leave the Charts folder by way of a
        // name.
        auto path = DatabasePath(c.name);
        EXPECT_EQ(path.has_value(), c.valid) << c.name;
        if (path) {
            EXPECT_EQ(path->parent_path(), home_.Path() / "Charts") << c.name;
        }
    }
    // Eight characters are the most a cell name may have: US4MD81M passes and US4MD81MX, with
    // nine, does not. Lower case is refused, not converted.
    for (const char* cell : {"US4MD81M", "A", "ZZ5DEMO1"}) EXPECT_TRUE(IsValidCellName(cell)) << cell;
    for (const char* cell : {"", "US4MD81MX", "us4md81m", "../ETC", "A B"}) EXPECT_FALSE(IsValidCellName(cell)) << cell;
}

TEST_F(ChartStoreTest, DatasetRoundTripsThroughTheStore) {
    const Dataset demo = MakeDemoDataset();
    {
        // The writing store closes at the end of this block, so what follows is read through a new
        // connection. The name given at opening must have been kept in the file.
        ChartStore store;
        std::string error;
        ASSERT_TRUE(store.Open(File("demo.db"), true, &error, "Demo")) << error;
        ASSERT_TRUE(store.WriteDataset(demo, {}, &error)) << error;
    }
    ChartStore store;
    ASSERT_TRUE(store.Open(File("demo.db"), false));
    EXPECT_EQ(store.DatabaseName(), "Demo");
    EXPECT_EQ(GuidToString(store.DatabaseGuid()), kS57ProductFamilyGuid);
    auto info = store.FindDataset(kDemoCellName);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->guid, DatasetGuid(kDemoCellName));
    EXPECT_EQ(info->header.compilationScale, demo.header.compilationScale);
    EXPECT_EQ(info->objectCount, demo.objects.size());

    DatasetPtr loaded = store.LoadDataset(info->guid);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->databaseName, "Demo");
    EXPECT_EQ(loaded->scaleBand, demo.scaleBand);
    ASSERT_EQ(loaded->objects.size(), demo.objects.size());
    // Objects are compared by position, so the store also has to keep their order.
    for (std::size_t i = 0; i < demo.objects.size(); ++i) {
        const ChartObject& a = demo.objects[i];
        const ChartObject& b = loaded->objects[i];
        SCOPED_TRACE(a.id);
        EXPECT_EQ(a.id, b.id);
        EXPECT_EQ(a.classCode, b.classCode);
        EXPECT_EQ(a.primitive, b.primitive);
        ASSERT_EQ(a.vertices.size(), b.vertices.size());
        for (std::size_t k = 0; k < a.vertices.size(); ++k) {
            EXPECT_EQ(a.vertices[k].lon, b.vertices[k].lon);
            EXPECT_EQ(a.vertices[k].lat, b.vertices[k].lat);
        }
        EXPECT_EQ(a.partStarts, b.partStarts);
        ASSERT_EQ(a.attributes.size(), b.attributes.size());
        for (std::size_t k = 0; k < a.attributes.size(); ++k) {
            EXPECT_EQ(a.attributes[k].code, b.attributes[k].code);
            EXPECT_EQ(a.attributes[k].value, b.attributes[k].value);
        }
        // NaN marks a depth that is not there and never equals itself, so its presence is compared
        // first and the value only where there is one.
        EXPECT_EQ(std::isnan(a.depth), std::isnan(b.depth));
        if (!std::isnan(a.depth)) {
            EXPECT_DOUBLE_EQ(a.depth, b.depth);
        }
        EXPECT_EQ(a.slaves, b.slaves);
        EXPECT_EQ(a.masters, b.masters);  // rebuilt from the slaves on load
        EXPECT_EQ(a.bounds.west, b.bounds.west);
        EXPECT_EQ(a.bounds.north, b.bounds.north);
    }
    ASSERT_EQ(loaded->coverage.size(), 1u);
    EXPECT_EQ(loaded->coverage[0].rings[0].size(), demo.coverage[0].rings[0].size());
    ASSERT_EQ(loaded->quality.size(), 1u);
    EXPECT_EQ(loaded->quality[0].catzoc, 2);

    // Areal queries: the store's R*Tree finds the dataset, the loaded copy's index its objects.
    const GeoRect all = loaded->bounds;
    EXPECT_EQ(loaded->ObjectsIn(all).size(), loaded->objects.size());
    // The store answers with the GUIDs of datasets, the loaded dataset with positions of objects.
    // Given a band range, the store leaves out datasets of other bands even where their area
    // matches.
    EXPECT_EQ(store.DatasetsIn(all), std::vector<Guid>{info->guid});
    EXPECT_TRUE(store.DatasetsIn(all, 1, 2).empty());  // the demo is a harbour-band chart
    // The corners go south, west, north, east, so this is 50°N to 51°N and 0° to 1°E, away from
    // the demo chart.
    const GeoRect elsewhere{geodesy::LatToUnits(50), geodesy::LonToUnits(0), geodesy::LatToUnits(51),
                            geodesy::LonToUnits(1)};
    EXPECT_TRUE(loaded->ObjectsIn(elsewhere).empty());
    EXPECT_TRUE(store.DatasetsIn(elsewhere).empty());
}

TEST_F(ChartStoreTest, LoadedDatasetIsSharedUntilRewritten) {
    ChartStore store;
    ASSERT_TRUE(store.Open(File("demo.db"), true));
    Dataset demo = MakeDemoDataset();
    ASSERT_TRUE(store.WriteDataset(demo));
    ChartStore second;
    ASSERT_TRUE(second.Open(File("demo.db"), false));
    DatasetPtr a = store.LoadDataset(demo.guid);
    // Compares the pointers: two stores open on one file must get the very same object, not two
    // equal ones.
    EXPECT_EQ(a, second.LoadDataset(demo.guid)) << "every view shares one decoded copy";

    demo.header.update = 1;
    demo.objects.pop_back();
    // Written through the first store and loaded through the second, so the shared cache must not
    // hand out the old copy after another store's write.
    ASSERT_TRUE(store.WriteDataset(demo));
    DatasetPtr b = second.LoadDataset(demo.guid);
    ASSERT_TRUE(b);
    EXPECT_NE(a, b);
    EXPECT_EQ(b->header.update, 1);
    EXPECT_EQ(b->objects.size(), demo.objects.size());
    // The new edition is a separate object. The old one lives on as long as someone holds it,
    // which lets readers go on without a lock while a chart is updated.
    EXPECT_EQ(a->objects.size(), demo.objects.size() + 1) << "a holder's copy never changes under it";
}

TEST_F(ChartStoreTest, CancelledOrFailedWriteLeavesTheStoreAsItWas) {
    ChartStore store;
    ASSERT_TRUE(store.Open(File("demo.db"), true));
    Dataset demo = MakeDemoDataset();
    ASSERT_TRUE(store.WriteDataset(demo));

    // A newer edition, cancelled halfway: the old one stays whole.
    Dataset newer = demo;
    newer.header.edition = 2;
    // Makes the write long enough for the cancel function to be asked several times. Ids from
    // 100000 to 101999 keep the added objects distinct among themselves.
    for (int i = 0; i < 2000; ++i) {
        ChartObject extra = newer.objects.front();
        extra.id = 100000 + static_cast<std::uint32_t>(i);
        newer.objects.push_back(extra);
    }
    int polls = 0;
    std::string error;
    EXPECT_FALSE(store.WriteDataset(
        newer, [&] { return ++polls > 3; }, &error));
    EXPECT_EQ(error, "cancelled");
    auto info = store.FindDataset(kDemoCellName);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->header.edition, 1);
    EXPECT_EQ(store.LoadDataset(demo.guid)->objects.size(), demo.objects.size());

    // Two objects with the same id, in order or apart, are refused.
    Dataset broken = newer;
    // First the twin stands right beside its original, then the first object is repeated at the
    // far end. A check of neighbours for equality alone would miss the second case.
    broken.objects.push_back(broken.objects.back());
    EXPECT_FALSE(store.WriteDataset(broken, {}, &error));
    EXPECT_NE(error.find("appears twice"), std::string::npos) << error;
    broken.objects.pop_back();
    broken.objects.push_back(broken.objects.front());
    EXPECT_FALSE(store.WriteDataset(broken, {}, &error));
    EXPECT_EQ(store.FindDataset(kDemoCellName)->header.edition, 1);
    // The refused editions carried about 2000 more objects, so an equal count shows that none of
    // their rows stayed.
    EXPECT_EQ(StoredObjects(store), demo.objects.size());

    // A cell name that could not be a cell code is refused.
    Dataset badName = demo;
    badName.header.cellName = "../X";
    EXPECT_FALSE(store.WriteDataset(badName));
    EXPECT_EQ(store.Datasets().size(), 1u);
}

// The import encodes a cell's rows on its reader threads: each object must still load
// back as written, under its own dataset, and be found there by its own bounds.
TEST_F(ChartStoreTest, RowsEncodedOnAnotherThreadAreStoredAsGiven) {
    ChartStore store;
    ASSERT_TRUE(store.Open(File("demo.db"), true));
    const Dataset demo = MakeDemoDataset();
    ASSERT_TRUE(store.WriteDataset(demo));
    Dataset second = demo;
    second.header.cellName = "ZZ5DEMO2";
    // The GUID is derived from the cell name, so whoever changes the name has to renew it too.
    second.guid = DatasetGuid(second.header.cellName);
    // One object without bounds.
    ChartObject unplaced = second.objects.front();
    unplaced.id = 900000;
    unplaced.bounds = GeoRect::Empty();
    second.objects.push_back(unplaced);

    EncodedObjects rows;
    // Encoding is static and needs no open store, so it can run beside the writer. It fills rows
    // and reads second by reference; the join ends that before either is used again.
    std::thread([&] { rows = ChartStore::EncodeObjects(second); }).join();
    ASSERT_EQ(rows.rows.size(), second.objects.size());

    std::string error;
    ASSERT_TRUE(store.WriteDataset(second, {}, &error, {}, &rows)) << error;
    EXPECT_EQ(StoredObjects(store), demo.objects.size() + second.objects.size());
    DatasetPtr loaded = store.LoadDataset(second.guid);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->objects.size(), second.objects.size());
    for (const ChartObject& o : second.objects) {
        // An object with empty bounds cannot be found by area. It is checked below by its position
        // at the end instead.
        if (o.bounds.IsEmpty()) continue;
        const auto found = loaded->ObjectsIn(o.bounds);
        EXPECT_NE(
            std::find_if(found.begin(), found.end(), [&](std::uint32_t i) { return loaded->objects[i].id == o.id; }),
            found.end())
            << o.id;
    }
    EXPECT_EQ(loaded->objects.back().id, 900000u);
    EXPECT_EQ(loaded->objects.back().attributes.size(), unplaced.attributes.size());

    // Rows that do not fit the dataset (made for another one) are not used.
    Dataset third = demo;
    third.header.cellName = "ZZ5DEMO3";
    third.guid = DatasetGuid(third.header.cellName);
    // These rows were made for the second dataset, which has one object more. The write still
    // succeeds by taking the objects from the dataset itself, and the count loaded back is the
    // demo's own.
    ASSERT_TRUE(store.WriteDataset(third, {}, &error, {}, &rows)) << error;
    EXPECT_EQ(store.LoadDataset(third.guid)->objects.size(), demo.objects.size());
    EXPECT_EQ(StoredObjects(store), 2 * demo.objects.size() + second.objects.size());
}

// During bulk writing the log is copied back by the store's own thread (here after every
// few pages, so that it runs all the time and the writer's own copy at the hard limit
// too): every dataset is readable by another connection as soon as it is written, and
// the store closes whole, with no log left.
TEST_F(ChartStoreTest, BulkWritingCopiesTheLogBesideTheWriterAndLosesNothing) {
    const Dataset demo = MakeDemoDataset();
    constexpr int kDatasets = 12;
    // Two digits from 10 on give names such as ZZ5BLK10, just within the eight characters of a
    // cell name.
    auto name = [](int i) { return "ZZ5BLK" + std::to_string(10 + i); };
    {
        ChartStore store;
        ASSERT_TRUE(store.Open(File("bulk.db"), true));
        store.SetBulkWriting(true, 64 * 1024);
        // Stays open through all the writes, so each new dataset must become visible to a
        // connection that is already there.
        ChartStore reader;
        ASSERT_TRUE(reader.Open(File("bulk.db"), false));
        for (int i = 0; i < kDatasets; ++i) {
            Dataset ds = demo;
            ds.header.cellName = name(i);
            ds.guid = DatasetGuid(ds.header.cellName);
            std::string error;
            ASSERT_TRUE(store.WriteDataset(ds, {}, &error)) << error;
            EXPECT_EQ(reader.Datasets().size(), static_cast<std::size_t>(i + 1));
            // Switched on again halfway (a new database is reopened under its final name so).
            if (i == kDatasets / 2) store.SetBulkWriting(true, 64 * 1024);
        }
        // Ordinary writing must work again after bulk writing ends; this adds the thirteenth
        // dataset.
        store.SetBulkWriting(false);
        ASSERT_TRUE(store.WriteDataset(demo));
    }
    std::error_code ec;
    // SQLite removes the log when the last connection closes cleanly. A log still there would mean
    // that a connection stayed open or that the final copy did not finish.
    EXPECT_FALSE(fs::exists(File("bulk.db").string() + "-wal", ec));
    // The writes and loads must not answer from memory here: the counts below are to come from the
    // file.
    ChartStore::PurgeCache();
    ChartStore store;
    ASSERT_TRUE(store.Open(File("bulk.db"), false));
    EXPECT_EQ(store.Datasets().size(), static_cast<std::size_t>(kDatasets + 1));
    for (int i = 0; i < kDatasets; ++i) {
        DatasetPtr loaded = store.LoadDataset(DatasetGuid(name(i)));
        ASSERT_NE(loaded, nullptr) << name(i);
        EXPECT_EQ(loaded->objects.size(), demo.objects.size()) << name(i);
    }
    EXPECT_EQ(StoredObjects(store), (kDatasets + 1) * demo.objects.size());
}

// A new database is written under its working name without a journal on the disk: a
// failed dataset still rolls back, and the file takes its name only with its datasets
// and as a store of the usual kind (its log on), never over a database made meanwhile.
TEST_F(ChartStoreTest, WorkingFileRollsBackAndTakesItsNameWhole) {
    // The working path is derived from the final one; until Publish succeeds, nothing exists under
    // the final name.
    const fs::path db = File("new.db"), working = ImportingPath(db);
    const Dataset demo = MakeDemoDataset();
    Dataset second = demo;
    second.header.cellName = "ZZ5DEMO2";
    second.guid = DatasetGuid(second.header.cellName);
    ChartStore store;
    std::string error;
    ASSERT_TRUE(store.OpenWorking(working, &error, "New")) << error;
    ASSERT_TRUE(store.WriteDataset(demo, {}, &error)) << error;
    // Cancelled after its last row, before the commit.
    EXPECT_FALSE(store.WriteDataset(
        second, [] { return true; }, &error));
    // The cancelled dataset leaves the first one whole: this file can roll back like an ordinary
    // store.
    EXPECT_EQ(store.Datasets().size(), 1u);
    EXPECT_EQ(StoredObjects(store), demo.objects.size());
    EXPECT_FALSE(fs::exists(db));

    // A database made under the name meanwhile is kept; the working file too.
    std::ofstream(File("taken.db")) << "another's file";
    EXPECT_FALSE(store.Publish(File("taken.db"), &error));
    // A refused Publish closes the store but keeps the working file, so the import can be taken up
    // again by opening it anew.
    EXPECT_FALSE(store.IsOpen());
    EXPECT_TRUE(fs::exists(working));
    std::ifstream taken(File("taken.db"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(taken), {}), "another's file");

    // The file still holds the demo from before the refusal. With the second dataset written now,
    // the published database has two.
    ASSERT_TRUE(store.OpenWorking(working, &error, "New")) << error;
    ASSERT_TRUE(store.WriteDataset(second, {}, &error)) << error;
    ASSERT_TRUE(store.Publish(db, &error, "New")) << error;
    EXPECT_EQ(store.File(), db);
    // The log, shared-memory and journal files belong to the old name as well; none of them may
    // stay behind when the database moves.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        EXPECT_FALSE(fs::exists(working.string() + suffix)) << suffix;
    EXPECT_FALSE(store.Publish(File("again.db"), &error)) << "only a working file is published";
    ChartStore::PurgeCache();
    ChartStore reopened;
    ASSERT_TRUE(reopened.Open(db, false, &error)) << error;
    EXPECT_EQ(reopened.DatabaseName(), "New");
    EXPECT_EQ(reopened.Datasets().size(), 2u);
    EXPECT_EQ(reopened.LoadDataset(second.guid)->objects.size(), second.objects.size());
    reopened.Close();
    store.Close();
    sqlite3* raw = nullptr;
    // Journal mode WAL is recorded in the database file, so a fresh connection reports it. Both
    // stores are closed first, and asking for the mode without a value changes nothing.
    ASSERT_EQ(sqlite3_open_v2(db.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* mode = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "PRAGMA journal_mode", -1, &mode, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(mode), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal");
    sqlite3_finalize(mode);
    sqlite3_close(raw);
}

TEST_F(ChartStoreTest, RemoveDatasetTakesObjectsAndIndexEntries) {
    ChartStore store;
    ASSERT_TRUE(store.Open(File("demo.db"), true));
    const Dataset demo = MakeDemoDataset();
    ASSERT_TRUE(store.WriteDataset(demo));
    // Held across the removal: the holder keeps its objects, while a new load must give null and
    // not the cached copy.
    DatasetPtr held = store.LoadDataset(demo.guid);
    EXPECT_FALSE(store.RemoveDataset("NOSUCH"));
    EXPECT_TRUE(store.RemoveDataset(kDemoCellName));
    EXPECT_TRUE(store.Datasets().empty());
    EXPECT_TRUE(store.ClassCounts().empty());
    EXPECT_EQ(store.LoadDataset(demo.guid), nullptr);
    EXPECT_EQ(held->objects.size(), demo.objects.size());
}

// Stores written by earlier programs index their objects (by dataset and id, by feature
// name, by class, and in an R*Tree of object bounds) and tie them to their dataset by a
// cascading foreign key. Such a store still opens, lists, loads, takes newer editions
// and loses datasets whole: no row or R*Tree entry of a replaced or removed dataset is
// left, and the others stay untouched.
TEST_F(ChartStoreTest, StoreOfAnEarlierProgramIsReadUpdatedAndClearedWhole) {
    const Dataset demo = MakeDemoDataset();
    Dataset other = demo;
    other.header.cellName = "ZZ5DEMO2";
    other.guid = DatasetGuid(other.header.cellName);
    const fs::path file = File("earlier.db");
    {
        ChartStore store;
        ASSERT_TRUE(store.Open(file, true));
    }
    // Works on the file through a connection of its own, opened and closed for each call, so that
    // it never holds a lock while the store works.
    auto sql = [&](const char* text) {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        char* message = nullptr;
        EXPECT_EQ(sqlite3_exec(db, text, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
        sqlite3_free(message);
        sqlite3_close(db);
    };
    auto number = [&](const char* text) {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        // Stays -1 if the query fails, which no count can give, so a failure cannot pass for an
        // empty table.
        std::int64_t value = -1;
        if (sqlite3_prepare_v2(db, text, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            value = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return value;
    };
    // Replaces the objects table while it is still empty, so no rows have to be carried over. The
    // datasets and R*Tree tables stay as the store made them.
    sql("DROP TABLE objects; CREATE TABLE objects(id INTEGER PRIMARY KEY, "
        "dataset_id INTEGER NOT NULL REFERENCES datasets(id) ON DELETE CASCADE, object_id INTEGER NOT NULL, "
        "rcid INTEGER NOT NULL, objl INTEGER NOT NULL, prim INTEGER NOT NULL, agen INTEGER, fidn INTEGER, "
        "fids INTEGER, depth REAL, attributes BLOB, geometry BLOB, slaves BLOB, UNIQUE(dataset_id, object_id)); "
        "CREATE INDEX objects_lnam ON objects(agen, fidn, fids); CREATE INDEX objects_class ON objects(objl);");
    // Gives each object that has no R*Tree entry one with the bounds of its dataset. The NOT IN
    // condition leaves existing entries alone, so no id is inserted twice.
    const char* earlierEntries =
        "INSERT INTO objects_rtree(id, west, east, south, north) SELECT o.id, d.west, d.east, d.south, d.north "
        "FROM objects o JOIN datasets d ON d.id=o.dataset_id WHERE o.id NOT IN (SELECT id FROM objects_rtree)";
    {
        ChartStore store;
        std::string error;
        ASSERT_TRUE(store.Open(file, false, &error)) << error;
        ASSERT_TRUE(store.WriteDataset(demo, {}, &error)) << error;
        ASSERT_TRUE(store.WriteDataset(other, {}, &error)) << error;
    }
    sql(earlierEntries);  // as the earlier program wrote them
    ASSERT_EQ(number("SELECT count(*) FROM objects_rtree"), static_cast<std::int64_t>(2 * demo.objects.size()));

    ChartStore store;
    ASSERT_TRUE(store.Open(file, false));
    ASSERT_EQ(store.Datasets().size(), 2u);
    // Goes past the cache, so the rows are really read from the old table.
    DatasetPtr loaded = store.LoadDatasetUncached(other.guid);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->objects.size(), other.objects.size());
    // The last object's attributes must be there now, or finding them gone after the new edition
    // would prove nothing.
    ASSERT_FALSE(store.ObjectAttributes(demo.guid, demo.objects.back().id).empty());

    // A newer edition with one object less replaces the first dataset's rows and entries.
    Dataset newer = demo;
    newer.header.edition = 2;
    newer.objects.pop_back();
    std::string error;
    ASSERT_TRUE(store.WriteDataset(newer, {}, &error)) << error;
    EXPECT_EQ(store.LoadDatasetUncached(demo.guid)->objects.size(), newer.objects.size());
    EXPECT_EQ(store.LoadDatasetUncached(other.guid)->objects.size(), other.objects.size());
    EXPECT_EQ(StoredObjects(store), newer.objects.size() + other.objects.size());
    // The replaced dataset's entries are gone and the new edition has added none, so what remains
    // belongs to the other dataset alone.
    EXPECT_EQ(number("SELECT count(*) FROM objects_rtree"), static_cast<std::int64_t>(other.objects.size()));
    EXPECT_TRUE(store.ObjectAttributes(demo.guid, demo.objects.back().id).empty());

    EXPECT_TRUE(store.RemoveDataset(other.header.cellName));
    EXPECT_EQ(StoredObjects(store), newer.objects.size());
    // With the other dataset removed the R*Tree is empty, although the newer edition still has its
    // object rows and loads in full.
    EXPECT_EQ(number("SELECT count(*) FROM objects_rtree"), 0);
    EXPECT_EQ(store.LoadDatasetUncached(demo.guid)->objects.size(), newer.objects.size());
    EXPECT_TRUE(store.RemoveDataset(kDemoCellName));
    EXPECT_EQ(StoredObjects(store), 0u);
    EXPECT_EQ(number("SELECT count(*) FROM datasets"), 0);
}

TEST_F(ChartStoreTest, ForeignOrNewerFilesAreRefusedAndLeftUntouched) {
    // A text file, another program's SQLite file and a store of a newer schema.
    {
        std::ofstream(File("text.db")) << "not a database at all, just some text\n";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(File("other.db").c_str(), &db), SQLITE_OK);
        sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES(42);", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        ChartStore store;
        // Made as a regular store and closed before its version is changed, so user_version is the
        // one thing that sets it apart.
        ASSERT_TRUE(store.Open(File("newer.db"), true));
        store.Close();
        ASSERT_EQ(sqlite3_open(File("newer.db").c_str(), &db), SQLITE_OK);
        sqlite3_exec(db, "PRAGMA user_version=99", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    for (const char* name : {"text.db", "other.db", "newer.db"}) {
        const auto sizeBefore = fs::file_size(File(name));
        ChartStore store;
        std::string error;
        // Opening with creation allowed must still refuse a file that is already there and is not
        // a usable store. The equal size afterwards shows that no tables were added to it.
        EXPECT_FALSE(store.Open(File(name), true, &error)) << name;
        EXPECT_FALSE(error.empty()) << name;
        EXPECT_FALSE(store.IsOpen());
        EXPECT_EQ(fs::file_size(File(name)), sizeBefore) << name;
    }
    ChartStore missing;
    // Without permission to create, a missing file stays missing. SQLite's plain open would make
    // one, so the store has to ask for this explicitly.
    EXPECT_FALSE(missing.Open(File("missing.db"), false));
    EXPECT_FALSE(fs::exists(File("missing.db")));
}

TEST_F(ChartStoreTest, SupplementaryDataSetsAreKeptByNumber) {
    ChartStore store;
    ASSERT_TRUE(store.Open(File("s.db"), true));
    EXPECT_TRUE(store.PutSupplementary({183, "Tides", true}));
    EXPECT_TRUE(store.PutSupplementary({12, "Ports", false}));
    // The same number again replaces name and state, so two sets remain. They come back ordered by
    // number: 12 is first although it was put in after 183.
    EXPECT_TRUE(store.PutSupplementary({183, "Tide information", false}));
    auto sets = store.Supplementary();
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].number, 12);
    EXPECT_EQ(sets[1].name, "Tide information");
    EXPECT_FALSE(sets[1].on);
}

TEST_F(ChartStoreTest, ListingReadsTheHeaderIndexAndAStoreWithoutItGetsIt) {
    const auto file = home_.Path() / "List.db";
    {
        ChartStore store;
        ASSERT_TRUE(store.Open(file, true));
        // Written in descending order, so the ascending list further down must come from sorting
        // and not from the order of writing.
        for (const char* cell : {"BB000002", "BB000001"}) {
            Dataset d;
            d.header.cellName = cell;
            d.header.edition = 3;
            d.guid = DatasetGuid(cell);
            // South, west, north, east; the 40 is checked as the east bound after listing.
            d.bounds = {10, 20, 30, 40};
            // Large areas in the row, as real cells have: the listing must not read them.
            d.quality.push_back({{{std::vector<UnitPoint>(20000, UnitPoint{25, 15})}}, 4});
            ASSERT_TRUE(store.WriteDataset(d));
        }
    }
    // Returns SQLite's own description of how it would run the listing query. Column 3 of each
    // plan row is the readable detail. The read-only connection cannot alter the store under test.
    auto plan = [&] {
        sqlite3* db = nullptr;
        std::string text;
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(db,
                               "EXPLAIN QUERY PLAN SELECT cell, object_count, imported_at FROM datasets ORDER BY cell",
                               -1, &s, nullptr);
            while (s && sqlite3_step(s) == SQLITE_ROW) text += reinterpret_cast<const char*>(sqlite3_column_text(s, 3));
            sqlite3_finalize(s);
        }
        sqlite3_close(db);
        return text;
    };
    // COVERING means that the index alone answers the query, in cell order, so the table rows with
    // their large areas are not touched.
    EXPECT_NE(plan().find("COVERING INDEX datasets_header"), std::string::npos) << plan();

    // A store written before the index existed gets it when opened, and lists the same.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "DROP INDEX datasets_header", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // Confirms that the index is really gone, so finding it at the end shows that opening the
    // store has made it again.
    EXPECT_EQ(plan().find("datasets_header"), std::string::npos);
    ChartStore store;
    // The index is added even when creation of a new file is not allowed, as this changes an
    // existing store.
    ASSERT_TRUE(store.Open(file, false));
    const auto listed = store.Datasets();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].header.cellName, "BB000001");
    EXPECT_EQ(listed[1].header.cellName, "BB000002");
    EXPECT_EQ(listed[0].header.edition, 3);
    EXPECT_EQ(listed[0].bounds.east, 40);
    EXPECT_FALSE(listed[0].importedAt.empty());
    EXPECT_NE(plan().find("COVERING INDEX datasets_header"), std::string::npos) << plan();
}
