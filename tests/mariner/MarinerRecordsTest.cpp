// The records of the mariner store with their byte offsets, the opening of the file sets,
// the keys' uniqueness as sqlite3 shows it, and the texts.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <array>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "MarinerStoreTestSupport.h"
#include "sensors/AisFiles.h"

namespace {

// The expected offsets are written as plain numbers, so a field that is moved, widened or padded
// differently fails here under its own name, even if the program that reads and writes the record
// still agrees with itself.
TEST(MarinerRecords, FieldsLieAtTheirOffsets) {
    struct Case {
        const char* field;
        std::size_t offset;
        std::size_t expected;
    };
    // Offsets inside an array or a nested record are sums. The values of a point start at byte 20
    // and take two bytes each, so the track depth at 26 is values[3], its scale at 28 is values[4]
    // and the closed mark at 36 is values[8]. The AIS rows add the place of stat in the record to
    // the place of the field in stat.
    const Case cases[] = {
        {"header type", offsetof(MarinerObjectHeader, type), 2},
        {"header id", offsetof(MarinerObjectHeader, id), 4},
        {"header start latitude", offsetof(MarinerObjectHeader, startLat), 8},
        {"header start longitude", offsetof(MarinerObjectHeader, startLon), 12},
        {"header end latitude", offsetof(MarinerObjectHeader, endLat), 16},
        {"header end longitude", offsetof(MarinerObjectHeader, endLon), 20},
        {"header time", offsetof(MarinerObjectHeader, time), 24},
        {"header colour", offsetof(MarinerObjectHeader, colour), 28},
        {"header measure", offsetof(MarinerObjectHeader, length), 30},
        {"header count", offsetof(MarinerObjectHeader, count), 32},
        {"header name", offsetof(MarinerObjectHeader, name), 34},
        {"point id", offsetof(MarinerObjectPoint, id), 2},
        {"point number", offsetof(MarinerObjectPoint, number), 6},
        {"point latitude", offsetof(MarinerObjectPoint, lat), 8},
        {"point longitude", offsetof(MarinerObjectPoint, lon), 12},
        {"point time", offsetof(MarinerObjectPoint, time), 16},
        {"point values", offsetof(MarinerObjectPoint, values), 20},
        {"track depth", offsetof(MarinerObjectPoint, values) + 2 * kTrackDepth, 26},
        {"track depth scale", offsetof(MarinerObjectPoint, values) + 2 * kTrackDepthScale, 28},
        {"line closed mark", offsetof(MarinerObjectPoint, values) + 2 * kLineClosedValue, 36},
        {"info owner", offsetof(MarinerInfoRecord, owner), 2},
        {"info sequence", offsetof(MarinerInfoRecord, sequence), 6},
        {"info text", offsetof(MarinerInfoRecord, text), 8},
        {"depth first tile", offsetof(DepthTileHeader, firstTile), 2},
        {"depth second tile", offsetof(DepthTileHeader, secondTile), 4},
        {"AIS MMSI", offsetof(AisStaticRecord, stat) + offsetof(AisStaticData, mmsi), 2},
        {"AIS IMO", offsetof(AisStaticRecord, stat) + offsetof(AisStaticData, imo), 6},
        {"AIS call sign", offsetof(AisStaticRecord, stat) + offsetof(AisStaticData, callSign), 10},
        {"AIS name", offsetof(AisStaticRecord, stat) + offsetof(AisStaticData, shipName), 18},
        {"AIS time", offsetof(AisStaticRecord, stat) + offsetof(AisStaticData, storedTime), 74},
    };
    for (const Case& c : cases) EXPECT_EQ(c.offset, c.expected) << c.field;
    // The sizes catch what offsets cannot: bytes added after the last field. The closed mark at 36
    // with its two bytes ends the point at 38, and the header's name has the bytes from 34 up to
    // 64.
    EXPECT_EQ(sizeof(MarinerObjectHeader), 64u);
    EXPECT_EQ(sizeof(MarinerObjectPoint), 38u);
}

TEST(MarinerRecords, LengthsPast16BitsAreClamped) {
    EXPECT_EQ(ClampedMeasure(6553.4, 10), 65534);
    EXPECT_EQ(ClampedMeasure(7000.0, 10), 65535);  // not 70000 mod 65536 = 4464
    EXPECT_EQ(ClampedMeasure(-1.0, 10), 0);
    EXPECT_EQ(ClampedMeasure(12.34, 10), 123);
}

using MarinerFiles = MarinerStoreFixture;

// The fixture's SetUp has already opened the store in a new folder, so the body only looks at what
// that opening left behind.
TEST_F(MarinerFiles, MissingStoreIsCreatedWithoutAMessage) {
    EXPECT_TRUE(fatal.empty());
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "Data_A" / "mariner.db"));
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "Data_A" / "seadpt.db"));
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "Replay" / "aisinfo.db"));
    // The AIS side stores its messages and stations in the store's files.
    EXPECT_EQ(AisFiles.infoFile, &store.InfoFile());
    EXPECT_EQ(AisFiles.stationFile, &store.AisStationFile());
    // Closing must take the pointers back from the AIS side, or it would go on using a file that
    // is closed. TearDown closes the store a second time, so closing a closed store has to be
    // harmless.
    store.CloseStore();
    EXPECT_EQ(AisFiles.infoFile, nullptr);
}

// What sqlite3 shows of the store's file: the keys of the record layouts, unique where
// the store relies on it.
TEST_F(MarinerFiles, SchemaShowsTheUniqueIndexes) {
    // Runs the command-line tool and collects what it prints. The quotes keep a path with spaces
    // in one piece. If the tool is not installed the shell still starts and prints nothing to the
    // pipe, so that case and a failed popen both come back as an empty text.
    auto schema = [](const std::filesystem::path& file) {
        const std::string command = "sqlite3 '" + file.string() + "' .schema";
        FILE* pipe = popen(command.c_str(), "r");
        std::string text;
        if (pipe == nullptr) return text;
        std::array<char, 4096> chunk;
        // The chunk has no terminating zero, so exactly the n bytes read are appended; a count of
        // 0 means the end of the output.
        for (std::size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0;) text.append(chunk.data(), n);
        pclose(pipe);
        return text;
    };
    const std::string objects = schema(folder.Path() / "Data_A" / "mariner.db");
    // An assertion, not an expectation: without the tool every search below would fail and hide
    // the real cause.
    ASSERT_FALSE(objects.empty()) << "sqlite3 is missing: scripts/install-deps installs it";
    // The statements are searched for as whole text, so a different spacing, table number or key
    // name fails as surely as a lost UNIQUE.
    for (const char* line : {"CREATE UNIQUE INDEX data0_k1 ON data0(k1)", "CREATE UNIQUE INDEX data0_k2 ON data0(k2)",
                             "CREATE UNIQUE INDEX data0_k3 ON data0(k3)", "CREATE UNIQUE INDEX data4_k5 ON data4(k5)",
                             "CREATE UNIQUE INDEX data6_k7 ON data6(k7)"})
        EXPECT_NE(objects.find(line), std::string::npos) << line << "\n" << objects;
    const std::string depths = schema(folder.Path() / "Data_A" / "seadpt.db");
    EXPECT_NE(depths.find("CREATE UNIQUE INDEX data8_k9 ON data8(k9)"), std::string::npos) << depths;
    const std::string stations = schema(folder.Path() / "Replay" / "aisinfo.db");
    EXPECT_NE(stations.find("CREATE UNIQUE INDEX data10_k12 ON data10(k12)"), std::string::npos) << stations;
    // These keys may repeat, so their indexes are not unique; rid as the second column gives
    // records with an equal key a fixed order.
    for (const char* line :
         {"CREATE INDEX data10_k11 ON data10(k11, rid)", "CREATE INDEX data10_k13 ON data10(k13, rid)",
          "CREATE INDEX data10_k14 ON data10(k14, rid)"})
        EXPECT_NE(stations.find(line), std::string::npos) << line << "\n" << stations;
}

TEST_F(MarinerFiles, OpeningRepairsWhatItCanAndNeverReplacesAFile) {
    // A header, then the file's definition of the id set made to differ (as an older
    // program's would) and an index lost: the open fails, the rebuild keeps the record and
    // makes the index again, no message.
    ASSERT_EQ(store.AddHeader(Header(kObjectSymbol, 20001, 5, 5)), IMarinerStore::AddResult::Added);
    // The store lets go of the file before a second connection changes it behind its back.
    store.CloseStore();
    const std::string file = (folder.Path() / "Data_A" / "mariner.db").string();
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "UPDATE definitions SET signature='old' WHERE data=0", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // And a lost index of the point set.
        ASSERT_EQ(sqlite3_exec(db, "DROP INDEX data4_k5", nullptr, nullptr, nullptr), SQLITE_OK);
        // The handle is closed before the store opens the file again, since a connection left open
        // could hold locks that stand in the way of the rebuild.
        sqlite3_close(db);
    }
    ASSERT_TRUE(store.OpenStore(Folders()));
    EXPECT_TRUE(fatal.empty());
    MarinerObjectHeader h;
    EXPECT_TRUE(store.ReadHeader(20001, h));
    MarinerObjectPoint p{};
    p.id = 20001;
    p.number = 1;
    // Adding through the point file itself gives the file's own return code, which tells a
    // duplicate key from any other failure.
    ASSERT_EQ(store.PointFile().Add(&p, sizeof p), ctree::kOk);
    EXPECT_EQ(store.PointFile().Add(&p, sizeof p), ctree::kKeyExists);  // the index is back, unique
    store.CloseStore();

    // A store file that is no database at all: the fatal message, the file as it was.
    std::filesystem::remove(file + "-wal");
    // The -wal and -shm files belong to the database that was there before. Left in place, they
    // could bring old content into the opening; with both gone, the text written next is all that
    // SQLite finds.
    std::filesystem::remove(file + "-shm");
    // The temporary stream is flushed and closed at the end of this statement, so the whole text
    // is on disk before the store tries to open it.
    std::ofstream(file, std::ios::trunc) << "the navigator's work, damaged";
    EXPECT_FALSE(store.OpenStore(Folders()));
    ASSERT_EQ(fatal.size(), 1u);
    // A search with rfind from position 0 can match only at the start, so this tests the prefix:
    // the fixture joins section and code with a space, and the section must be cTree whatever the
    // code.
    EXPECT_EQ(fatal[0].rfind("cTree ", 0), 0u) << fatal[0];
    std::ifstream in(file);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
              "the navigator's work, damaged");
}

// Two separate rules are tried: a type can have only one object at a start position, and an id
// belongs to one object whatever its type.
TEST_F(MarinerFiles, KeysRefuseASecondObjectAtOnePlaceOrWithOneId) {
    ASSERT_EQ(store.AddHeader(Header(kObjectSymbol, 20001, 100, 200)), IMarinerStore::AddResult::Added);
    struct Case {
        const char* name;
        MarinerObjectHeader header;
        IMarinerStore::AddResult expected;
    };
    // The rows run in this order against one store. The first two are refused and so leave nothing
    // behind for the later rows to collide with; the last two differ from the stored symbol in
    // just one part of the place key, the type or the latitude.
    const Case cases[] = {
        {"same type, same start", Header(kObjectSymbol, 20002, 100, 200), IMarinerStore::AddResult::KeyExists},
        {"other type, same id", Header(kObjectLine, 20001, 7, 7), IMarinerStore::AddResult::KeyExists},
        {"other type, same start", Header(kObjectLine, 10001, 100, 200), IMarinerStore::AddResult::Added},
        {"same type, start one unit north", Header(kObjectSymbol, 20003, 101, 200), IMarinerStore::AddResult::Added},
    };
    for (const Case& c : cases) EXPECT_EQ(store.AddHeader(c.header), c.expected) << c.name;
    // A refused add must not overwrite: id 20001 is still the symbol at latitude 100, not the line
    // at 7 that asked for the same id.
    MarinerObjectHeader first;
    ASSERT_TRUE(store.ReadHeader(20001, first));
    // The unary plus hands the macro a copied value. The macro takes its arguments by reference,
    // and a reference into a record laid out at fixed byte offsets may be misaligned.
    EXPECT_EQ(+first.type, kObjectSymbol);
    EXPECT_EQ(+first.startLat, 100);
}

TEST_F(MarinerFiles, TextsComeBackWholeWithTheirOwnLength) {
    struct Case {
        const char* name;
        std::size_t length;
        std::size_t back;
    };
    // All rows write to the same owner and sequence, so their order matters: the text of 10
    // characters follows one of 4800, and any tail left from the longer one would show.
    const Case cases[] = {
        {"4800 characters whole", 4800, 4800},
        {"longer is cut to 4800", 5000, 4800},
        {"a short text rewritten over a long one", 10, 10},
        {"one character", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text(c.length, 'x');
        // The letters follow their position, so shifted or repeated blocks show up and not only a
        // wrong length. The last character kept of the 5000, at index 4799, must be 'p', since
        // 4799 mod 26 = 15.
        for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
        ASSERT_EQ(store.WriteText(10001, 3, text), ctree::kOk);
        EXPECT_EQ(store.ReadText(10001, 3), text.substr(0, c.back));
    }
    // An empty text deletes the record.
    ASSERT_EQ(store.WriteText(10001, 3, ""), ctree::kOk);
    // A count of 0 also shows that the four writes before shared one record; had any of them added
    // another, it would still be here.
    EXPECT_EQ(store.InfoFile().Count(), 0u);
}

}  // namespace
