/*
 * Exercises ctree::KeyedFile against real files, from creating and reopening them to searching,
 * walking, rewriting, deleting and rebuilding. Two file set definitions supply the cases:
 * fixed-length stations with three indexes, and variable-length texts with one. Records and keys
 * are plain bytes, so the helper functions must place their fields at the offsets the definitions
 * name. Searches and walks select a current record, and Next, Previous, Rewrite and DeleteCurrent
 * go on from that one. A file has to be created, opened or rebuilt first, or record calls answer
 * kNotOpen.
 */
#include "platform/ctree/KeyedFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using ctree::Key;
using ctree::KeyedFile;
using ctree::SegmentMode;

#pragma pack(push, 1)
// A station-like record: number, signed value, name.
struct Station {
    // With packing to one byte these two bytes put number at offset 2, value at 6 and name at 10,
    // 22 bytes in all. Stations() repeats those offsets as literals, so a change of layout here
    // must be made there too.
    std::uint8_t reserved[2] = {};
    std::int32_t number = 0;
    std::int32_t value = 0;
    char name[12] = {};
};
#pragma pack(pop)

// Indexes are addressed by these numbers, not by their position in the definition's list: the text
// file's only index has the number 7.
constexpr int kNameIndex = 1;    // name, duplicates
constexpr int kNumberIndex = 2;  // number, unique
constexpr int kValueIndex = 3;   // signed value, duplicates

ctree::FileSetDefinition Stations(const std::string& path) {
    ctree::FileSetDefinition d;
    d.path = path;
    d.dataFile = 10;
    d.recordLength = sizeof(Station);
    // Each segment is an offset, a length and a compare mode; the flag after the segments says
    // whether the index accepts duplicates.
    d.indexes = {{kNameIndex, {{10, 12, SegmentMode::UpperText}}, true},
                 {kNumberIndex, {{2, 4, SegmentMode::SignedNumber}}, false},
                 {kValueIndex, {{6, 4, SegmentMode::SignedNumber}}, true}};
    return d;
}

// Variable-length texts keyed by owner id and sequence.
ctree::FileSetDefinition Texts(const std::string& path) {
    ctree::FileSetDefinition d;
    d.path = path;
    d.dataFile = 6;
    d.variableLength = true;
    // For variable-length records this is the least length, not the exact one: 8 bytes are
    // accepted without text, 7 are refused with kBadLength.
    d.recordLength = 8;
    d.indexes = {{7, {{2, 4, SegmentMode::SignedNumber}, {6, 2, SegmentMode::SignedNumber}}, false}};
    return d;
}

Station MakeStation(std::int32_t number, std::int32_t value, const char* name) {
    Station s;
    s.number = number;
    s.value = value;
    // Fills the rest of the field with zeros, so records with equal names have equal key bytes. A
    // name of 12 characters or more would leave no terminator, and the tests read the field back
    // as a C string.
    std::strncpy(s.name, name, sizeof s.name);
    return s;
}

// Copies the number in the machine's own byte order, just as it lies in a record; the index's
// SignedNumber mode gives it its order.
Key NumberKey(std::int32_t n) {
    Key k(4);
    std::memcpy(k.data(), &n, 4);
    return k;
}
Key TextKey(const std::string& text) { return Key(text.begin(), text.end()); }

// Lays out two zero bytes, the id at 2, the sequence at 6 and the text from 8 without a
// terminator, so the record's length alone tells where the text ends.
std::vector<std::uint8_t> TextRecord(std::int32_t id, std::int16_t sequence, const std::string& text) {
    std::vector<std::uint8_t> r(8 + text.size(), 0);
    std::memcpy(r.data() + 2, &id, 4);
    std::memcpy(r.data() + 6, &sequence, 2);
    std::memcpy(r.data() + 8, text.data(), text.size());
    return r;
}

// Gives each test its own directory, named after the process and the test, so that runs side by
// side don't share files. SetUp clears it first, because a run that was broken off may have left
// one of the same name.
class KeyedFileTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("keyedfile-" + std::to_string(::getpid()) + "-" +
                                                         testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Path(const char* name) const { return (dir_ / name).string(); }

    // A station file with a few records, added out of order.
    void FillStations(KeyedFile& f) {
        ASSERT_EQ(f.Create(Stations(Path("stations"))), ctree::kOk);
        // The order matters to the tests: 300 goes in before 200, which shares value 5, and before
        // 400, whose name is equal once upper-cased. A failed assertion here leaves only this
        // helper, not the test that called it.
        for (const Station& s :
             {MakeStation(300, 5, "Bremen"), MakeStation(100, -7, "ALPHA"), MakeStation(200, 5, "bravo"),
              MakeStation(400, -1, "BREMEN"), MakeStation(-50, 1000, "CHARLIE")})
            ASSERT_EQ(f.Add(&s, sizeof s), ctree::kOk);
    }

    std::filesystem::path dir_;
};

// The open sequence the store runs at start-up: a missing file cannot be opened or rebuilt
// and is created; what was added is there after closing and opening again.
TEST_F(KeyedFileTest, MissingFileIsCreatedAndKeepsItsRecords) {
    KeyedFile f;
    const auto def = Stations(Path("stations"));
    EXPECT_EQ(f.Open(def), ctree::kOpenFailed);
    EXPECT_EQ(f.Rebuild(def), ctree::kRebuildFailed);
    ASSERT_EQ(f.Create(def), ctree::kOk);
    const Station s = MakeStation(7, 1, "ONE");
    ASSERT_EQ(f.Add(&s, sizeof s), ctree::kOk);
    f.Close();

    ASSERT_EQ(f.Open(def), ctree::kOk);
    Station read;
    ASSERT_EQ(f.ReadByKey(kNumberIndex, NumberKey(7), &read, sizeof read), ctree::kOk);
    EXPECT_STREQ(read.name, "ONE");
    EXPECT_EQ(f.Count(), 1u);
}

TEST_F(KeyedFileTest, UniqueKeyRefusesASecondRecordAndLeavesTheFirst) {
    KeyedFile f;
    FillStations(f);
    const Station again = MakeStation(300, 9, "OTHER");
    EXPECT_EQ(f.Add(&again, sizeof again), ctree::kKeyExists);
    Station read;
    ASSERT_EQ(f.ReadByKey(kNumberIndex, NumberKey(300), &read, sizeof read), ctree::kOk);
    EXPECT_STREQ(read.name, "Bremen");
    // The unary plus hands the macro a copy, since its parameters are references and a packed
    // field may not be aligned for one.
    EXPECT_EQ(+read.value, 5);

    // A rewrite onto another record's unique key is refused too.
    ASSERT_EQ(f.ReadByKey(kNumberIndex, NumberKey(100), &read, sizeof read), ctree::kOk);
    // Record 100 is the current one after the read above, so the rewrite would give it the number
    // that "bravo" already holds.
    read.number = 200;
    EXPECT_EQ(f.Rewrite(&read, sizeof read), ctree::kKeyExists);
    // Still the five from FillStations: neither refusal added or removed a record.
    EXPECT_EQ(f.Count(), 5u);
}

// The searches of each kind, over numbers that order as signed values and texts that
// compare upper-cased, with duplicates in the order they were added.
TEST_F(KeyedFileTest, SearchesFollowTheKeyOrder) {
    KeyedFile f;
    FillStations(f);
    struct Case {
        const char* what;
        int result;
        std::int32_t number;  // of the record found
    };
    Station s;
    // The searches share one buffer. This works because a braced list is evaluated from left to
    // right and the number is copied out before the next search overwrites it. A failed search
    // yields 0, so a record left over from the one before is not mistaken for a result.
    auto found = [&](int rc) { return Case{"", rc, rc == ctree::kOk ? s.number : 0}; };
    // By name the order is 100, 200, 300, 400, -50; by value it is 100 (-7), 400 (-1), 300 (5),
    // 200 (5), -50 (1000). Among duplicates a search from below meets the first added and one from
    // above the last: "bremen" gives 300 forwards and 400 backwards.
    const std::vector<std::pair<Case, Case>> cases = {
        {{"name after BRE", 0, 300}, found(f.FirstAfter(kNameIndex, TextKey("BRE"), &s, sizeof s))},
        {{"name at or after bremen", 0, 300}, found(f.FirstAtOrAfter(kNameIndex, TextKey("bremen"), &s, sizeof s))},
        {{"name after the last", ctree::kNoSuchKey, 0},
         found(f.FirstAfter(kNameIndex, TextKey("CHARLIE"), &s, sizeof s))},
        {{"name before BRAVO", 0, 100}, found(f.LastBefore(kNameIndex, TextKey("BRAVO"), &s, sizeof s))},
        {{"last name at or before BREMEN", 0, 400},
         found(f.LastAtOrBefore(kNameIndex, TextKey("BREMEN"), &s, sizeof s))},
        {{"value below -7", ctree::kNoSuchKey, 0}, found(f.LastBefore(kValueIndex, NumberKey(-7), &s, sizeof s))},
        {{"value at or after -2", 0, 400}, found(f.FirstAtOrAfter(kValueIndex, NumberKey(-2), &s, sizeof s))},
        {{"first value", 0, 100}, found(f.First(kValueIndex, &s, sizeof s))},
        {{"last value", 0, -50}, found(f.Last(kValueIndex, &s, sizeof s))},
        {{"first number", 0, -50}, found(f.First(kNumberIndex, &s, sizeof s))},
        {{"number 250", ctree::kNoSuchKey, 0}, found(f.ReadByKey(kNumberIndex, NumberKey(250), &s, sizeof s))},
        {{"duplicate value 5: first added", 0, 300}, found(f.ReadByKey(kValueIndex, NumberKey(5), &s, sizeof s))},
    };
    for (const auto& [want, got] : cases) {
        EXPECT_EQ(got.result, want.result) << want.what;
        EXPECT_EQ(got.number, want.number) << want.what;
    }
    EXPECT_TRUE(f.KeyExists(kNameIndex, TextKey("charlie")));
    // A key has to match the whole name here; the beginning of one is enough only as a starting
    // point for the ordered searches.
    EXPECT_FALSE(f.KeyExists(kNameIndex, TextKey("CHARL")));
}

TEST_F(KeyedFileTest, WalksAnIndexBothWaysThroughDuplicates) {
    KeyedFile f;
    FillStations(f);
    Station s;
    std::vector<std::int32_t> forwards;
    for (int rc = f.First(kNameIndex, &s, sizeof s); rc == ctree::kOk; rc = f.Next(kNameIndex, &s, sizeof s))
        forwards.push_back(+s.number);
    EXPECT_EQ(forwards, (std::vector<std::int32_t>{100, 200, 300, 400, -50}));
    std::vector<std::int32_t> backwards;
    for (int rc = f.Last(kNameIndex, &s, sizeof s); rc == ctree::kOk; rc = f.Previous(kNameIndex, &s, sizeof s))
        backwards.push_back(+s.number);
    // The exact reverse, duplicates included: 400 comes before 300 on the way back.
    EXPECT_EQ(backwards, (std::vector<std::int32_t>{-50, 400, 300, 200, 100}));

    // Next in another index goes on from the current record's place in that index.
    ASSERT_EQ(f.ReadByKey(kNumberIndex, NumberKey(300), &s, sizeof s), ctree::kOk);
    ASSERT_EQ(f.Next(kValueIndex, &s, sizeof s), ctree::kOk);
    EXPECT_EQ(+s.number, 200);  // value 5, added after 300
}

// The message list walks backwards from the newest key and deletes what is too old on the
// way: deleting the current record must not lose the walk's place.
TEST_F(KeyedFileTest, DeletingTheCurrentRecordKeepsItsPlaceForTheWalk) {
    KeyedFile f;
    ASSERT_EQ(f.Create(Texts(Path("info"))), ctree::kOk);
    for (std::int32_t id : {10, 20, 30, 40}) {
        const auto r = TextRecord(id, 0, "text " + std::to_string(id));
        ASSERT_EQ(f.Add(r.data(), r.size()), ctree::kOk);
    }
    std::uint8_t buffer[64];
    std::vector<std::int32_t> kept;
    // Six bytes, as the index joins a four-byte id and a two-byte sequence. With id 1000 and
    // sequence 0 the key lies above the four records, so the walk starts at 40.
    Key from(6, 0);
    const std::int32_t above = 1000;
    std::memcpy(from.data(), &above, 4);
    for (int rc = f.LastBefore(7, from, buffer, sizeof buffer); rc == ctree::kOk;
         rc = f.Previous(7, buffer, sizeof buffer)) {
        std::int32_t id;
        std::memcpy(&id, buffer + 2, 4);
        if (id == 30 || id == 10) {
            ASSERT_EQ(f.DeleteCurrent(), ctree::kOk);
            // After the deletion there is no record to delete or rewrite, yet the place remains:
            // Previous goes from the deleted 30 to 20. The 10 bytes offered to Rewrite are a valid
            // length, so the refusal can only come from the missing record.
            EXPECT_EQ(f.DeleteCurrent(), ctree::kNoCurrentRecord);
            EXPECT_EQ(f.Rewrite(buffer, 10), ctree::kNoCurrentRecord);
        } else {
            kept.push_back(id);
        }
    }
    EXPECT_EQ(kept, (std::vector<std::int32_t>{40, 20}));
    EXPECT_EQ(f.Count(), 2u);
}

TEST_F(KeyedFileTest, VariableRecordsKeepTheirLengthAndReadsTakeWhatFits) {
    KeyedFile f;
    ASSERT_EQ(f.Create(Texts(Path("info"))), ctree::kOk);
    const std::string text(4800, 'X');
    const auto r = TextRecord(5, 0, text);
    ASSERT_EQ(f.Add(r.data(), r.size()), ctree::kOk);
    std::vector<std::uint8_t> buffer(4800, 0);
    Key key(6, 0);
    // Sets the lowest byte of the id, which makes it 5 on a little-endian machine.
    key[0] = 5;
    ASSERT_EQ(f.ReadByKey(7, key, buffer.data(), buffer.size()), ctree::kOk);
    // Tells the stored length, not the bytes copied: of 8 + 4800 bytes the buffer took 4800, which
    // is the head and 4792 characters. The read still returns kOk, so a caller has to compare
    // lengths to notice a cut.
    EXPECT_EQ(f.CurrentLength(), 4808u);
    EXPECT_EQ(std::string(buffer.begin() + 8, buffer.end()), std::string(4792, 'X'));

    // A rewrite may change the length; too short a record is refused.
    const auto shorter = TextRecord(5, 0, "short");
    ASSERT_EQ(f.Rewrite(shorter.data(), shorter.size()), ctree::kOk);
    ASSERT_EQ(f.ReadByKey(7, key, buffer.data(), buffer.size()), ctree::kOk);
    EXPECT_EQ(f.CurrentLength(), 13u);
    EXPECT_EQ(f.Add(r.data(), 7), ctree::kBadLength);

    KeyedFile fixed;
    ASSERT_EQ(fixed.Create(Stations(Path("stations"))), ctree::kOk);
    const Station s = MakeStation(1, 1, "A");
    EXPECT_EQ(fixed.Add(&s, sizeof s - 1), ctree::kBadLength);
    EXPECT_EQ(fixed.Rewrite(&s, sizeof s), ctree::kNoCurrentRecord);
}

// A file made with another definition opens only after a rebuild, which keeps its records;
// a damaged file can be neither rebuilt nor created over.
TEST_F(KeyedFileTest, RebuildAndCreateNeverLoseWhatIsThere) {
    {
        ctree::FileSetDefinition old = Stations(Path("stations"));
        old.indexes.pop_back();  // made before the value index existed
        KeyedFile f;
        ASSERT_EQ(f.Create(old), ctree::kOk);
        for (const Station& s : {MakeStation(1, 5, "A"), MakeStation(2, 3, "B")}) ASSERT_EQ(f.Add(&s, sizeof s), 0);
    }
    KeyedFile f;
    const auto def = Stations(Path("stations"));
    EXPECT_EQ(f.Open(def), ctree::kOpenFailed);
    ASSERT_EQ(f.Rebuild(def), ctree::kOk);
    Station s;
    // Rebuild leaves the file open, so it can be searched at once. Record 2 comes first with value
    // 3 against 5, which shows that the added index was filled from the records already there.
    ASSERT_EQ(f.First(kValueIndex, &s, sizeof s), ctree::kOk);
    EXPECT_EQ(+s.number, 2);
    f.Close();
    EXPECT_EQ(f.Open(def), ctree::kOk);
    f.Close();

    // A damaged file is neither rebuilt nor replaced: it stays as it is, byte for byte.
    const std::string damaged = Path("damaged");
    // The definition's path has no extension; the store's file is that path with .db added. The
    // temporary stream closes at the end of the statement, so the text is on disk before Open
    // looks at it.
    std::ofstream(damaged + ".db") << "not a store at all";
    const auto d2 = Stations(damaged);
    EXPECT_EQ(f.Open(d2), ctree::kOpenFailed);
    EXPECT_EQ(f.Rebuild(d2), ctree::kRebuildFailed);
    EXPECT_EQ(f.Create(d2), ctree::kCreateFailed);
    EXPECT_FALSE(f.IsOpen());
    std::ifstream in(damaged + ".db");
    const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "not a store at all");
}

TEST_F(KeyedFileTest, ClosedFileReportsNotOpen) {
    KeyedFile f;
    Station s;
    EXPECT_EQ(f.ReadByKey(kNumberIndex, NumberKey(1), &s, sizeof s), ctree::kNotOpen);
    EXPECT_EQ(f.Add(&s, sizeof s), ctree::kNotOpen);
    EXPECT_EQ(f.Next(kNumberIndex, &s, sizeof s), ctree::kNotOpen);
    // KeyExists has no result code to return, so a closed file looks the same as a key that isn't
    // there.
    EXPECT_FALSE(f.KeyExists(kNumberIndex, NumberKey(1)));
}

}  // namespace
