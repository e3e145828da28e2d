// Several data files in one SQLite file: their own current records, transactions over all
// of them, walks that rewrite and delete, batch reads, and the Latin-1 text keys.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/ctree/KeyedFile.h"

namespace {

using ctree::Key;
using ctree::KeyedFile;
using ctree::SegmentMode;

#pragma pack(push, 1)
struct Header {  // 16 bytes: type, id, start, a name
    std::uint16_t reserved = 0;
    std::uint16_t type = 0;
    std::int32_t id = 0;
    std::int32_t start = 0;
    char name[4] = {};
};
struct Point {  // 12 bytes: owner id, number, value
    std::uint16_t reserved = 0;
    std::int32_t id = 0;
    std::int16_t number = 0;
    std::int32_t value = 0;
};
#pragma pack(pop)

constexpr int kHeaderData = 0, kHeaderById = 3, kHeaderByStart = 2;
constexpr int kPointData = 4, kPointIndex = 5;

ctree::FileSetDefinition Headers(const std::string& path) {
    ctree::FileSetDefinition d;
    d.path = path;
    d.dataFile = kHeaderData;
    d.recordLength = sizeof(Header);
    d.indexes = {{kHeaderByStart, {{2, 2, SegmentMode::SignedNumber}, {8, 4, SegmentMode::SignedNumber}}, false},
                 {kHeaderById, {{4, 4, SegmentMode::SignedNumber}}, false}};
    d.syncEachWrite = false;
    return d;
}

ctree::FileSetDefinition Points(const std::string& path) {
    ctree::FileSetDefinition d;
    d.path = path;
    d.dataFile = kPointData;
    d.recordLength = sizeof(Point);
    d.indexes = {{kPointIndex, {{2, 4, SegmentMode::SignedNumber}, {6, 2, SegmentMode::SignedNumber}}, false}};
    d.syncEachWrite = false;
    return d;
}

Key PointKey(std::int32_t id, std::int16_t number) {
    Key k(6);
    std::memcpy(k.data(), &id, 4);
    std::memcpy(k.data() + 4, &number, 2);
    return k;
}
Key IdKey(std::int32_t id) {
    Key k(4);
    std::memcpy(k.data(), &id, 4);
    return k;
}

Point MakePoint(std::int32_t id, std::int16_t number, std::int32_t value = 0) {
    Point p;
    p.id = id;
    p.number = number;
    p.value = value;
    return p;
}

class KeyedStoreFileTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("keyedstore-" + std::to_string(::getpid()) + "-" +
                                                         testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "store").string();
        ASSERT_EQ(headers_.Create(Headers(path_)), ctree::kOk);
        ASSERT_EQ(points_.Create(Points(path_)), ctree::kOk);
    }
    void TearDown() override {
        headers_.Close();
        points_.Close();
        std::filesystem::remove_all(dir_);
    }

    std::vector<int> PointNumbers(std::int32_t id) {
        std::vector<int> numbers;
        Point p;
        for (int rc = points_.FirstAtOrAfter(kPointIndex, PointKey(id, -32768), &p, sizeof p); rc == 0 && p.id == id;
             rc = points_.Next(kPointIndex, &p, sizeof p))
            numbers.push_back(+p.number);
        return numbers;
    }

    std::filesystem::path dir_;
    std::string path_;
    KeyedFile headers_;
    KeyedFile points_;
};

TEST_F(KeyedStoreFileTest, DataFilesShareOneFileAndReopen) {
    Header h;
    h.type = 1;
    h.id = 1001;
    ASSERT_EQ(headers_.Add(&h, sizeof h), ctree::kOk);
    const Point p = MakePoint(1001, 1);
    ASSERT_EQ(points_.Add(&p, sizeof p), ctree::kOk);
    headers_.Close();
    points_.Close();
    EXPECT_TRUE(std::filesystem::exists(path_ + ".db"));
    // A data file created in the file is there on the next open; its neighbour is not
    // created a second time over it.
    ASSERT_EQ(points_.Open(Points(path_)), ctree::kOk);
    EXPECT_EQ(points_.Count(), 1u);
    EXPECT_EQ(headers_.Create(Headers(path_)), ctree::kCreateFailed);
    ASSERT_EQ(headers_.Open(Headers(path_)), ctree::kOk);
    EXPECT_EQ(headers_.Count(), 1u);
}

// The header is read, a batch of its points runs, and the header is rewritten in the
// middle of it: each data file keeps its own current record.
TEST_F(KeyedStoreFileTest, HeaderRewriteInsideAPointBatchKeepsEachCurrentRecord) {
    for (std::int32_t id : {7, 8}) {
        Header h;
        h.type = 1;
        h.id = id;
        h.start = id;
        ASSERT_EQ(headers_.Add(&h, sizeof h), ctree::kOk);
    }
    ASSERT_EQ(points_.Begin(), ctree::kOk);
    for (int i = 1; i <= 1200; ++i) {
        const Point p = MakePoint(7, static_cast<std::int16_t>(i), i);
        ASSERT_EQ(points_.Add(&p, sizeof p), ctree::kOk);
    }
    for (int i = 1; i <= 3; ++i) {
        const Point p = MakePoint(8, static_cast<std::int16_t>(i));
        ASSERT_EQ(points_.Add(&p, sizeof p), ctree::kOk);
    }
    ASSERT_EQ(points_.Commit(), ctree::kOk);

    Header h;
    ASSERT_EQ(headers_.ReadByKey(kHeaderById, IdKey(7), &h, sizeof h), ctree::kOk);
    Point current;
    ASSERT_EQ(points_.ReadByKey(kPointIndex, PointKey(8, 2), &current, sizeof current), ctree::kOk);

    constexpr std::size_t kEntry = 4 + sizeof(Point);
    std::vector<std::uint8_t> buffer(500 * kEntry + 10);
    ctree::BatchCounts counts;
    std::vector<int> returned;
    int rc = points_.BatchStart(kPointIndex, PointKey(7, 0), 4, buffer.data(), buffer.size(), counts);
    EXPECT_EQ(counts.total, 1200);
    bool rewritten = false;
    while (rc == ctree::kOk) {
        returned.push_back(counts.returned);
        for (int i = 0; i < counts.returned; ++i) {
            Point p;
            std::memcpy(&p, buffer.data() + static_cast<std::size_t>(i) * kEntry + 4, sizeof p);
            EXPECT_EQ(+p.id, 7);
        }
        if (!rewritten) {
            h.start = 99;
            ASSERT_EQ(headers_.Rewrite(&h, sizeof h), ctree::kOk);
            rewritten = true;
        }
        rc = points_.BatchNext(buffer.data(), buffer.size(), counts);
    }
    points_.BatchEnd();
    EXPECT_EQ(returned, (std::vector<int>{500, 500, 200}));
    EXPECT_EQ(counts.available, 0);

    Header back;
    ASSERT_EQ(headers_.ReadByKey(kHeaderById, IdKey(7), &back, sizeof back), ctree::kOk);
    EXPECT_EQ(+back.start, 99);
    ASSERT_EQ(headers_.ReadByKey(kHeaderById, IdKey(8), &back, sizeof back), ctree::kOk);
    EXPECT_EQ(+back.start, 8);
    // The point file's current record is still (8, 2): the walk goes on to (8, 3).
    Point next;
    ASSERT_EQ(points_.Next(kPointIndex, &next, sizeof next), ctree::kOk);
    EXPECT_EQ(+next.id, 8);
    EXPECT_EQ(+next.number, 3);
}

TEST_F(KeyedStoreFileTest, WalksThatRewriteOrDeleteVisitEveryRecordOnce) {
    struct Case {
        const char* name;
        int shift;  // added to each point number as the walk reaches it; 0: delete
    };
    const Case cases[] = {
        {"keys raised past the rest", 100},
        {"keys lowered", -50},
        {"records deleted", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int32_t id = 500 + c.shift;
        for (int n : {-3, 1, 2, 5, 9}) {
            const Point p = MakePoint(id, static_cast<std::int16_t>(n));
            ASSERT_EQ(points_.Add(&p, sizeof p), ctree::kOk);
        }
        const Point other = MakePoint(id + 1, 1);
        ASSERT_EQ(points_.Add(&other, sizeof other), ctree::kOk);
        std::vector<int> visited;
        Point p;
        for (int rc = points_.FirstAtOrAfter(kPointIndex, PointKey(id, -32768), &p, sizeof p); rc == 0 && p.id == id;
             rc = points_.Next(kPointIndex, &p, sizeof p)) {
            visited.push_back(+p.number);
            if (c.shift == 0) {
                ASSERT_EQ(points_.DeleteCurrent(), ctree::kOk);
            } else {
                p.number = static_cast<std::int16_t>(p.number + c.shift);
                ASSERT_EQ(points_.Rewrite(&p, sizeof p), ctree::kOk);
            }
        }
        // Signed numbers in key order, each once.
        EXPECT_EQ(visited, (std::vector<int>{-3, 1, 2, 5, 9}));
        std::vector<int> expected;
        if (c.shift != 0)
            for (int n : {-3, 1, 2, 5, 9}) expected.push_back(n + c.shift);
        EXPECT_EQ(PointNumbers(id), expected);
        ASSERT_EQ(points_.ReadByKey(kPointIndex, PointKey(id + 1, 1), &p, sizeof p), ctree::kOk);
    }
}

TEST_F(KeyedStoreFileTest, TransactionsCoverEveryDataFileOfTheFile) {
    Header h;
    h.type = 1;
    h.id = 42;
    // Rolled back: neither the header nor its points stay.
    ASSERT_EQ(headers_.Begin(), ctree::kOk);
    EXPECT_TRUE(points_.InTransaction());
    ASSERT_EQ(headers_.Add(&h, sizeof h), ctree::kOk);
    for (int i = 1; i <= 3; ++i) {
        const Point p = MakePoint(42, static_cast<std::int16_t>(i));
        ASSERT_EQ(points_.Add(&p, sizeof p), ctree::kOk);
    }
    ASSERT_EQ(points_.Rollback(), ctree::kOk);
    EXPECT_EQ(headers_.Count(), 0u);
    EXPECT_EQ(points_.Count(), 0u);
    EXPECT_EQ(headers_.DeleteCurrent(), ctree::kNoCurrentRecord);

    // An inner rollback undoes the whole outer transaction.
    ASSERT_EQ(headers_.Begin(), ctree::kOk);
    ASSERT_EQ(headers_.Add(&h, sizeof h), ctree::kOk);
    ASSERT_EQ(points_.Begin(), ctree::kOk);
    const Point p = MakePoint(42, 1);
    ASSERT_EQ(points_.Add(&p, sizeof p), ctree::kOk);
    ASSERT_EQ(points_.Rollback(), ctree::kOk);
    EXPECT_EQ(headers_.Commit(), ctree::kWriteFailed);
    EXPECT_EQ(headers_.Count(), 0u);

    // Committed: both stay, also when the file is opened again.
    ASSERT_EQ(headers_.Begin(), ctree::kOk);
    ASSERT_EQ(headers_.Add(&h, sizeof h), ctree::kOk);
    ASSERT_EQ(points_.Add(&p, sizeof p), ctree::kOk);
    ASSERT_EQ(headers_.Commit(), ctree::kOk);
    EXPECT_FALSE(headers_.InTransaction());
    headers_.Close();
    points_.Close();
    ASSERT_EQ(headers_.Open(Headers(path_)), ctree::kOk);
    ASSERT_EQ(points_.Open(Points(path_)), ctree::kOk);
    EXPECT_EQ(headers_.Count(), 1u);
    EXPECT_EQ(points_.Count(), 1u);
}

// A long change kept whole or undone whole: within it each nested transaction is undone on
// its own (an object the restore refuses leaves the others), and the outer rollback
// takes back everything, the committed inner ones too.
TEST_F(KeyedStoreFileTest, AnUndoableTransactionUndoesItsPartsEachOnItsOwnOrAllAtOnce) {
    const auto add = [&](std::uint32_t id) {
        Header h;
        h.type = 1;
        h.id = static_cast<std::int32_t>(id);
        h.start = static_cast<std::int32_t>(id);
        if (headers_.Begin() != ctree::kOk) return false;
        const bool ok = headers_.Add(&h, sizeof h) == ctree::kOk;
        const Point p = MakePoint(static_cast<std::int32_t>(id), 1);
        return ok && points_.Add(&p, sizeof p) == ctree::kOk;
    };
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "undone");
        ASSERT_EQ(headers_.BeginUndoable(), ctree::kOk);
        EXPECT_EQ(points_.BeginUndoable(), ctree::kWriteFailed) << "one at a time";
        ASSERT_TRUE(add(1));
        ASSERT_EQ(points_.Commit(), ctree::kOk);
        ASSERT_TRUE(add(2));
        ASSERT_EQ(points_.Rollback(), ctree::kOk);  // only object 2 goes
        ASSERT_TRUE(add(3));
        ASSERT_EQ(headers_.Commit(), ctree::kOk);
        EXPECT_EQ(headers_.Count(), 2u);
        EXPECT_EQ(points_.Count(), 2u);
        ASSERT_EQ(keep ? headers_.Commit() : headers_.Rollback(), ctree::kOk);
        EXPECT_FALSE(headers_.InTransaction());
        EXPECT_EQ(headers_.Count(), keep ? 2u : 0u);
        EXPECT_EQ(points_.Count(), keep ? 2u : 0u);
    }
    // Afterwards an inner rollback again undoes the whole plain transaction.
    ASSERT_EQ(headers_.Begin(), ctree::kOk);
    ASSERT_TRUE(add(4));
    ASSERT_EQ(points_.Rollback(), ctree::kOk);
    EXPECT_EQ(headers_.Commit(), ctree::kWriteFailed);
    EXPECT_EQ(headers_.Count(), 2u);
    EXPECT_EQ(headers_.RoomRefusals(), 0u);
}

// How many records of a data file another reader of the file sees (another process's
// connection): what is on disk, not what a transaction of ours holds.
int CountSeenByAnotherReader(const std::string& path, int dataFile) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((path + ".db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return -1;
    }
    sqlite3_stmt* s = nullptr;
    int n = -1;
    const std::string sql = "SELECT count(*) FROM data" + std::to_string(dataFile);
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        n = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return n;
}

// Changes made while an undoable set is paused (the officer's saves beside a restore) are
// on disk at once and stay whatever becomes of the set: its rollback takes back only what
// its pieces changed (the records they added, rewrote and deleted), across pieces.
TEST_F(KeyedStoreFileTest, ChangesBesideAnUndoableSetAreOnDiskAtOnceAndOutliveItsUndo) {
    const auto header = [](std::int32_t id, const char* name) {
        Header h;
        h.type = 1;
        h.id = id;
        h.start = id;
        std::memcpy(h.name, name, 4);
        return h;
    };
    const auto add = [&](std::int32_t id) {
        const Header h = header(id, "arch");
        const Point p = MakePoint(id, 1);
        return headers_.Add(&h, sizeof h) == ctree::kOk && points_.Add(&p, sizeof p) == ctree::kOk;
    };
    const Header stored = header(10, "mine");
    ASSERT_EQ(headers_.Add(&stored, sizeof stored), ctree::kOk);
    const Point storedPoint = MakePoint(10, 1, 7);
    ASSERT_EQ(points_.Add(&storedPoint, sizeof storedPoint), ctree::kOk);

    ASSERT_EQ(headers_.BeginUndoable(), ctree::kOk);
    ASSERT_EQ(headers_.Begin(), ctree::kOk);
    ASSERT_TRUE(add(1));
    // The set rewrites a stored record and deletes another, within one nested level that
    // stays open across pieces.
    Header h;
    ASSERT_EQ(headers_.ReadByKey(kHeaderById, IdKey(10), &h, sizeof h), ctree::kOk);
    std::memcpy(h.name, "repl", 4);
    ASSERT_EQ(headers_.Rewrite(&h, sizeof h), ctree::kOk);
    ASSERT_EQ(headers_.PauseUndoable(), ctree::kOk);
    EXPECT_FALSE(headers_.InTransaction());

    // Beside it: a mark saved (its own transaction) and a point deleted, each on disk at once.
    const Header mark = header(99, "mark");
    ASSERT_EQ(headers_.Begin(), ctree::kOk);
    ASSERT_EQ(headers_.Add(&mark, sizeof mark), ctree::kOk);
    ASSERT_EQ(headers_.Commit(), ctree::kOk);
    EXPECT_EQ(CountSeenByAnotherReader(path_, kHeaderData), 3) << "the set's piece and the mark";
    Point p;
    ASSERT_EQ(points_.ReadByKey(kPointIndex, PointKey(10, 1), &p, sizeof p), ctree::kOk);
    p.value = 8;
    ASSERT_EQ(points_.Rewrite(&p, sizeof p), ctree::kOk);

    ASSERT_EQ(headers_.ResumeUndoable(), ctree::kOk);
    ASSERT_TRUE(add(2));
    ASSERT_EQ(points_.Commit(), ctree::kOk);  // the nested level begun in the first piece
    ASSERT_EQ(headers_.Begin(), ctree::kOk);
    ASSERT_TRUE(add(3));
    ASSERT_EQ(headers_.PauseUndoable(), ctree::kOk);
    ASSERT_EQ(headers_.ResumeUndoable(), ctree::kOk);
    ASSERT_TRUE(add(4));
    ASSERT_EQ(headers_.Rollback(), ctree::kOk);  // objects 3 and 4 go, across the pause
    EXPECT_FALSE(headers_.KeyExists(kHeaderById, IdKey(3)));
    EXPECT_FALSE(headers_.KeyExists(kHeaderById, IdKey(4)));
    EXPECT_TRUE(headers_.KeyExists(kHeaderById, IdKey(2)));
    ASSERT_EQ(headers_.Rollback(), ctree::kOk);  // the whole set is undone
    EXPECT_FALSE(headers_.InTransaction());

    for (std::int32_t id : {1, 2, 3, 4}) EXPECT_FALSE(headers_.KeyExists(kHeaderById, IdKey(id))) << id;
    EXPECT_EQ(PointNumbers(1), std::vector<int>{});
    ASSERT_EQ(headers_.ReadByKey(kHeaderById, IdKey(10), &h, sizeof h), ctree::kOk);
    EXPECT_EQ(std::string(h.name, 4), "mine") << "the rewritten record is back as it was";
    ASSERT_EQ(headers_.ReadByKey(kHeaderById, IdKey(99), &h, sizeof h), ctree::kOk) << "the mark stays";
    ASSERT_EQ(points_.ReadByKey(kPointIndex, PointKey(10, 1), &p, sizeof p), ctree::kOk);
    EXPECT_EQ(p.value, 8) << "the change beside the set stays";
    EXPECT_EQ(CountSeenByAnotherReader(path_, kHeaderData), 2);
    EXPECT_EQ(CountSeenByAnotherReader(path_, kPointData), 1);

    // Kept: everything of the set stays, with what was saved beside it.
    ASSERT_EQ(headers_.BeginUndoable(), ctree::kOk);
    ASSERT_TRUE(add(5));
    ASSERT_EQ(headers_.PauseUndoable(), ctree::kOk);
    const Header mark2 = header(98, "mrk2");
    ASSERT_EQ(headers_.Add(&mark2, sizeof mark2), ctree::kOk);
    ASSERT_EQ(headers_.ResumeUndoable(), ctree::kOk);
    ASSERT_EQ(headers_.Commit(), ctree::kOk);
    headers_.Close();
    points_.Close();
    EXPECT_EQ(CountSeenByAnotherReader(path_, kHeaderData), 4);
    ASSERT_EQ(headers_.Open(Headers(path_)), ctree::kOk) << "nothing left to undo";
    EXPECT_EQ(headers_.Count(), 4u);
}

// A process killed within an undoable set: when the file is opened again the set's pieces
// are undone, and what was saved beside them stays.
TEST_F(KeyedStoreFileTest, AnUndoableSetOfAKilledProcessIsUndoneAtTheNextOpen) {
    headers_.Close();
    points_.Close();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        KeyedFile ids, points;
        if (ids.Open(Headers(path_)) != ctree::kOk || points.Open(Points(path_)) != ctree::kOk) ::_exit(2);
        Header h;
        h.type = 1;
        h.id = h.start = 1;
        ids.BeginUndoable();
        ids.Add(&h, sizeof h);
        for (std::int16_t n = 1; n <= 100; ++n) {
            const Point p = MakePoint(1, n);
            points.Add(&p, sizeof p);
        }
        ids.PauseUndoable();
        h.id = h.start = 99;  // the mark beside it
        if (ids.Add(&h, sizeof h) != ctree::kOk) ::_exit(3);
        ids.ResumeUndoable();
        h.id = h.start = 2;
        ids.Add(&h, sizeof h);
        ::kill(::getpid(), SIGKILL);
        ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(CountSeenByAnotherReader(path_, kPointData), 100) << "the first piece was on disk";
    ASSERT_EQ(headers_.Open(Headers(path_)), ctree::kOk);
    ASSERT_EQ(points_.Open(Points(path_)), ctree::kOk);
    EXPECT_EQ(points_.Count(), 0u);
    EXPECT_FALSE(headers_.KeyExists(kHeaderById, IdKey(1)));
    EXPECT_FALSE(headers_.KeyExists(kHeaderById, IdKey(2)));
    EXPECT_TRUE(headers_.KeyExists(kHeaderById, IdKey(99)));
}

// The names of the headers another reader of the file sees (another process's
// connection), by id: what is on disk.
std::map<std::int32_t, std::string> NamesSeenByAnotherReader(const std::string& path) {
    std::map<std::int32_t, std::string> names;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((path + ".db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        const std::string sql = "SELECT data FROM data" + std::to_string(kHeaderData);
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW) {
                Header h;
                if (sqlite3_column_bytes(s, 0) != sizeof h) continue;
                std::memcpy(&h, sqlite3_column_blob(s, 0), sizeof h);
                names[h.id] = std::string(h.name, 4);
            }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return names;
}

// A restore's set and the officer's saves between its pieces, to records the set added
// and to records it changed: rewritten, deleted, rewritten and then changed again by the
// set. Ends with the set's second piece open; false when a step was refused.
bool RestoreWithOfficersSavesBeside(KeyedFile& ids, const std::string& path) {
    const auto header = [](std::int32_t id, const char* name) {
        Header h;
        h.type = 1;
        h.id = h.start = id;
        std::memcpy(h.name, name, 4);
        return h;
    };
    const auto rename = [&](std::int32_t id, const char* name) {
        Header h;
        if (ids.ReadByKey(kHeaderById, IdKey(id), &h, sizeof h) != ctree::kOk) return false;
        std::memcpy(h.name, name, 4);
        return ids.Rewrite(&h, sizeof h) == ctree::kOk;
    };
    const auto remove = [&](std::int32_t id) {
        Header h;
        return ids.ReadByKey(kHeaderById, IdKey(id), &h, sizeof h) == ctree::kOk && ids.DeleteCurrent() == ctree::kOk;
    };
    const auto add = [&](std::int32_t id, const char* name) {
        const Header h = header(id, name);
        return ids.Add(&h, sizeof h) == ctree::kOk;
    };
    // Stored before the restore.
    for (std::int32_t id : {10, 11, 12})
        if (!add(id, "mine")) return false;
    // The set's first piece adds three objects and replaces three stored ones.
    if (ids.BeginUndoable() != ctree::kOk) return false;
    for (std::int32_t id : {1, 2, 3})
        if (!add(id, "arch")) return false;
    for (std::int32_t id : {10, 11, 12})
        if (!rename(id, "repl")) return false;
    if (ids.PauseUndoable() != ctree::kOk) return false;
    // The officer's saves: within a transaction of his own, and each on its own.
    if (ids.Begin() != ctree::kOk || !rename(10, "offr") || ids.Commit() != ctree::kOk) return false;
    if (!remove(11) || !rename(1, "offr") || !remove(2) || !add(99, "mark")) return false;
    if (NamesSeenByAnotherReader(path)[10] != "offr") return false;  // on disk when the save returns
    // The second piece changes again an object the officer saved, and adds one.
    if (ids.ResumeUndoable() != ctree::kOk) return false;
    return rename(1, "rep2") && add(4, "arch");
}

// The officer's saves beside a restore stand whatever becomes of it: undone in the
// running process (as a disk that fills undoes it) or by the next open after the process
// was killed, the set takes back only its own changes.
TEST_F(KeyedStoreFileTest, TheOfficersSavesToRecordsARestoreTouchedOutliveItsUndo) {
    const std::map<std::int32_t, std::string> expected = {
        {1, "offr"},   // added by the set, saved by the officer, changed again by the set
        {10, "offr"},  // replaced by the set, saved by the officer
        {12, "mine"},  // replaced by the set only: as it was
        {99, "mark"},  // added by the officer
    };                 // 11 deleted by the officer, 2 added by the set and deleted, 3 and 4 the set's
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "the process killed" : "undone in the process");
        headers_.Close();
        points_.Close();
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        ASSERT_EQ(headers_.Create(Headers(path_)), ctree::kOk);
        if (!killed) {
            ASSERT_TRUE(RestoreWithOfficersSavesBeside(headers_, path_));
            ASSERT_EQ(headers_.Rollback(), ctree::kOk);
        } else {
            headers_.Close();
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                KeyedFile ids;
                if (ids.Open(Headers(path_)) != ctree::kOk || !RestoreWithOfficersSavesBeside(ids, path_)) ::_exit(2);
                ::kill(::getpid(), SIGKILL);
                ::_exit(3);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
            ASSERT_EQ(headers_.Open(Headers(path_)), ctree::kOk);
        }
        EXPECT_EQ(NamesSeenByAnotherReader(path_), expected);
        // A later set is undone whole again: nothing of the earlier one is left in its way.
        ASSERT_EQ(headers_.BeginUndoable(), ctree::kOk);
        Header h;
        ASSERT_EQ(headers_.ReadByKey(kHeaderById, IdKey(1), &h, sizeof h), ctree::kOk);
        std::memcpy(h.name, "rep3", 4);
        ASSERT_EQ(headers_.Rewrite(&h, sizeof h), ctree::kOk);
        ASSERT_EQ(headers_.Rollback(), ctree::kOk);
        EXPECT_EQ(NamesSeenByAnotherReader(path_), expected);
    }
}

std::vector<std::uint8_t> Upper(const std::vector<std::uint8_t>& text, std::size_t length) {
    std::vector<std::uint8_t> in(length, 0), out(length, 0xAA);
    std::memcpy(in.data(), text.data(), std::min(length, text.size()));
    ctree::UpperCaseKeyText(in.data(), length, out.data());
    return out;
}
std::vector<std::uint8_t> Bytes(const char* text) { return std::vector<std::uint8_t>(text, text + std::strlen(text)); }

TEST(UpperCaseKeyText, Latin1LettersCompareUpperCased) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> text;
        std::vector<std::uint8_t> ordered;  // first bytes; the rest zero
    };
    const Case cases[] = {
        {"ASCII", Bytes("abc xyZ"), Bytes("ABC XYZ")},
        {"UTF-8 aero", Bytes("\xC3\xA6r\xC3\xB8"), {0xC6, 'R', 0xD8}},
        {"UTF-8 AERO", Bytes("\xC3\x86R\xC3\x98"), {0xC6, 'R', 0xD8}},
        {"Latin-1 aero", {0xE6, 'r', 0xF8}, {0xC6, 'R', 0xD8}},
        {"division sign, sharp s and y diaeresis stay", {0xF7, 0xDF, 0xFF}, {0xF7, 0xDF, 0xFF}},
        {"text ends at its zero", {'a', 0, 'b'}, {'A'}},
        {"a lead byte cut at the end is Latin-1", {'a', 0xC3}, {'A', 0xC3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> expected(8, 0);
        std::memcpy(expected.data(), c.ordered.data(), c.ordered.size());
        EXPECT_EQ(Upper(c.text, 8), expected);
    }
    // "ærø" sorts after "Z".
    EXPECT_GT(Upper(Bytes("\xC3\xA6r\xC3\xB8"), 8), Upper(Bytes("Zzz"), 8));
}

}  // namespace
