/*
 * Checks the NAVTEX station list and the message store through real files in a temporary folder.
 * The station tests build fixed-column lines and read them into an array of station structs,
 * together with the selection bytes. The store tests fill slots of a message ring, save it from a
 * given position, and then compare the bytes on disk or load them into a ring. A save walks down
 * from the position and wraps from 0 to 199, while a load fills from 199 downwards, so a message
 * can come back in another slot than the one it left.
 */
#include "frame/core/Navtex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/geodesy/Geodesy.h"
#include "platform/win/AtomicFile.h"
#include "platform/win/TextCodec.h"

namespace {

// One station line in the file's fixed columns (counted from 1).
std::string StationLine(int number, const std::string& name, const std::string& text2, int latDeg, int latMin, char ns,
                        int lonDeg, int lonMin, char ew, char id1, char id2, int range) {
    // The range is the last field, three wide from column 60, which gives 62 columns. Starting
    // from blanks means the gaps between fields need no code.
    std::string line(62, ' ');
    // Replaces as many characters as it inserts, so the line keeps its length and the later
    // columns stay in place. Column 4, for example, is index 3.
    const auto put = [&line](std::size_t column, const std::string& text) {
        line.replace(column - 1, text.size(), text);
    };
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "%2d", number);
    put(1, buffer);
    // Thirteen characters from column 4 end in column 16, right before the second text. That text
    // takes columns 17 to 34 and ends right before the latitude, so without the two cuts a long
    // text would run into the next field.
    put(4, name.substr(0, 13));
    put(17, text2.substr(0, 18));
    std::snprintf(buffer, sizeof(buffer), "%2d", latDeg);
    put(35, buffer);
    // Minutes are padded with a zero and degrees with a blank, so 1 degree 8 minutes is written as
    // a right-aligned 1 and 08.
    std::snprintf(buffer, sizeof(buffer), "%02d", latMin);
    put(38, buffer);
    put(41, std::string(1, ns));
    std::snprintf(buffer, sizeof(buffer), "%3d", lonDeg);
    put(44, buffer);
    std::snprintf(buffer, sizeof(buffer), "%02d", lonMin);
    put(48, buffer);
    put(51, std::string(1, ew));
    put(54, std::string(1, id1));
    put(57, std::string(1, id2));
    std::snprintf(buffer, sizeof(buffer), "%3d", range);
    put(60, buffer);
    return line;
}

// Gives each test its own folder, station array, ring and selection, so no test sees another one's
// files or entries.
class NavtexTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        folder_ = std::filesystem::temp_directory_path() / ("zavivu-navtex-" + std::to_string(rd()));
        std::filesystem::create_directories(folder_);
        stations_ = std::make_unique<NavtexStation[]>(kNavtexStationCount);
        // A slot that no line fills then reads as number 0 with an empty name, which is what the
        // short-line test expects.
        std::memset(stations_.get(), 0, sizeof(NavtexStation) * kNavtexStationCount);
        ring_.resize(kNavtexMessageCount);
        selection_.assign(kNavtexStationCount, 0);
    }
    void TearDown() override {
        // The hook is not part of the fixture and would outlive it. Clearing it here covers a test
        // that ends before its own reset, which would otherwise make saves in later tests fail.
        platform::SetAtomicWriteFaultHook({});
        std::filesystem::remove_all(folder_);
    }

    std::filesystem::path WriteFile(const std::string& name, const std::string& bytes) {
        const auto path = folder_ / name;
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before a reader gets the path. Binary mode keeps CR and LF exactly as given.
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // Binary mode matters here too: the store's header ends in CR CR LF, and text mode on Windows
    // would hide one of the CRs.
    static std::string ReadFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool ReadStations(const std::string& content) {
        return ReadNavtexStations(WriteFile("NavtexStations.txt", content),
                                  std::span(stations_.get(), kNavtexStationCount), selection_);
    }
    // Derives most fields from the number so that swapped or shifted fields show up: 5 gives 5 % 3
    // = 2 errors, the time 45005.25 and the coordinates 5000 and -10000. The quarter is exact both
    // in binary and in six decimals, so the time can be compared after a trip through text.
    static navtexmsgtyp Message(int number, const char* id, std::string text) {
        navtexmsgtyp m;
        m.number = number;
        m.errorCount = number % 3;
        platform::CopyToSlot(m.id, sizeof(m.id), id);
        m.receptionTime = 45000.25 + number;
        m.frequency = 2;
        m.listFlag1 = 1;
        m.coordinate1 = 1000 * number;
        m.coordinate2 = -2000 * number;
        m.text = std::move(text);
        return m;
    }

    std::filesystem::path folder_;
    std::unique_ptr<NavtexStation[]> stations_;
    std::vector<navtexmsgtyp> ring_;
    std::vector<std::uint8_t> selection_;
};

// Pins the byte layout. The name has 16 - 2 = 14 bytes, room for 13 characters and the terminator,
// and the second text has 35 - 16 = 19, room for 18. Inserting or widening a field moves the
// offsets behind it and fails here.
TEST(NavtexLayoutTest, StationOffsets) {
    EXPECT_EQ(offsetof(NavtexStation, name), 2u);
    EXPECT_EQ(offsetof(NavtexStation, text2), 16u);
    EXPECT_EQ(offsetof(NavtexStation, lon), 35u);
    EXPECT_EQ(offsetof(NavtexStation, lat), 39u);
    EXPECT_EQ(offsetof(NavtexStation, idLetter1), 52u);
    EXPECT_EQ(offsetof(NavtexStation, idLetter2), 53u);
    EXPECT_EQ(offsetof(NavtexStation, rangeNm), 54u);
    EXPECT_EQ(offsetof(NavtexStation, selected), 56u);
}

TEST_F(NavtexTest, StationLinesFillTheirColumns) {
    // The selection goes by index and not by the number in the line: entry 1 belongs to Cape Town,
    // whose number is 12.
    selection_[1] = 1;
    const std::string file =
        "Heading line\r\n" + StationLine(7, "Niton", "English Channel", 50, 35, 'N', 1, 18, 'W', 'S', 'K', 270) +
        "\r\n" + StationLine(12, "Cape Town", "South Africa", 33, 40, 'S', 18, 30, 'E', 'C', 'X', 500) +
        "\r\nshort line\r\n" + StationLine(3, "Last", "", 10, 0, 'N', 20, 0, 'E', '-', ' ', 100);
    ASSERT_TRUE(ReadStations(file));

    const NavtexStation& niton = stations_[0];
    // The unary plus passes a promoted copy. EXPECT_EQ takes its arguments by reference, and a
    // field at an odd place in a packed struct may not be aligned for one.
    EXPECT_EQ(+niton.number, 7);
    EXPECT_STREQ(niton.name, "Niton");
    EXPECT_STREQ(niton.text2, "English Channel");
    EXPECT_NEAR(geodesy::UnitsToDegrees(niton.lat), 50 + 35 / 60.0, 1e-6);
    // West is negative: 1 degree 18 minutes W is -(1 + 18 / 60) = -1.3 degrees. The tolerance
    // leaves room for the rounding to whole position units.
    EXPECT_NEAR(geodesy::UnitsToDegrees(niton.lon), -(1 + 18 / 60.0), 1e-6);
    EXPECT_EQ(niton.idLetter1, 'S');
    EXPECT_EQ(niton.idLetter2, 'K');
    EXPECT_EQ(+niton.rangeNm, 270);
    EXPECT_EQ(niton.selected, 0);

    const NavtexStation& capeTown = stations_[1];
    EXPECT_NEAR(geodesy::UnitsToDegrees(capeTown.lat), -(33 + 40 / 60.0), 1e-6) << "S gives a negative latitude";
    EXPECT_NEAR(geodesy::UnitsToDegrees(capeTown.lon), 18.5, 1e-6);
    EXPECT_EQ(capeTown.selected, 1) << "selection from the settings record";

    EXPECT_EQ(+stations_[2].number, 0) << "a short line leaves its station empty";
    EXPECT_STREQ(stations_[2].name, "");
    EXPECT_EQ(+stations_[3].number, 3) << "the line number after the heading is the index";
    EXPECT_EQ(stations_[3].idLetter1, '-');
}

TEST_F(NavtexTest, AtMost200StationsAreRead) {
    std::string file = "heading\n";
    for (int i = 0; i < 250; ++i)
        file += StationLine(i % 100, "S" + std::to_string(i), "", 10, 0, 'N', 10, 0, 'E', 'A', 'B', 10) + "\n";
    ASSERT_TRUE(ReadStations(file));
    EXPECT_STREQ(stations_[199].name, "S199");
}

TEST_F(NavtexTest, LongNamesAreCutAtACharacterBoundary) {
    // Windows-1252 "é" is two bytes in UTF-8: 13 of them do not fit the 13-byte name.
    const std::string name(13, '\xE9');
    ASSERT_TRUE(ReadStations("heading\n" + StationLine(1, name, "", 1, 0, 'N', 1, 0, 'E', 'A', 'A', 1) + "\n"));
    const std::string stored = stations_[0].name;
    // Thirteen bytes would end on the first half of the seventh character, so the name stops after
    // six of them, 6 * 2 = 12 bytes.
    EXPECT_EQ(stored.size(), 12u);
    EXPECT_EQ(stored.substr(0, 2), "\xC3\xA9");
}

TEST_F(NavtexTest, MissingStationFile) {
    EXPECT_FALSE(
        ReadNavtexStations(folder_ / "absent.txt", std::span(stations_.get(), kNavtexStationCount), selection_));
}

// With position 5 the save visits 5, 4 and on down to 0, then 199 and on down to 6, so slot 6 is
// the oldest. Slots without text leave no gap in the loaded ring, and the five messages land in
// 199 to 195.
TEST_F(NavtexTest, StoreRoundTripNewestFirst) {
    ring_[5] = Message(5, "AA05", "five");
    ring_[4] = Message(4, "AB04", "four\nwith two\nline breaks");
    ring_[0] = Message(0, "AC00", "zero");
    ring_[199] = Message(199, "AD99", "one nine nine");
    ring_[6] = Message(6, "AE06", "six, the oldest");
    const auto path = folder_ / "Navtex.txt";
    int position = 5;
    ASSERT_TRUE(SaveNavtexMessages(path, ring_, position));

    const std::string disk = ReadFile(path);
    // Searching backwards from position 0 can only match at the very start, so this tests a
    // prefix. After the time come the two list flags, the frequency, the second coordinate before
    // the first, and the text length. The next record follows the text with no separator, so only
    // the length tells where a text ends.
    EXPECT_EQ(disk.rfind("##  5 2 AA05 45005.250000 1 0 2 -10000 5000 4\r\r\nfive##  4 ", 0), 0u) << disk;
    const std::string expectedOrder[] = {"AA05", "AB04", "AC00", "AD99", "AE06"};
    std::size_t at = 0;
    // Each search starts where the previous identifier was found, so an identifier that appears
    // too early in the file is not found and the order is tested as well.
    for (const std::string& id : expectedOrder) {
        const std::size_t found = disk.find(id, at);
        ASSERT_NE(found, std::string::npos) << id;
        at = found;
    }
    // Stated length 25 for the text with two line breaks; on disk each gets a CR.
    EXPECT_NE(disk.find(" 25\r\r\nfour\r\nwith two\r\nline breaks## "), std::string::npos) << disk;

    std::vector<navtexmsgtyp> loaded(kNavtexMessageCount);
    ASSERT_TRUE(LoadNavtexMessages(path, loaded));
    // Pairs the slot before the save with the slot after the load. The newest message, from slot
    // 5, goes to 199 and each older one to the next slot below.
    const std::pair<int, int> moves[] = {{5, 199}, {4, 198}, {0, 197}, {199, 196}, {6, 195}};
    for (const auto& [from, to] : moves) {
        const navtexmsgtyp& a = ring_[static_cast<std::size_t>(from)];
        const navtexmsgtyp& b = loaded[static_cast<std::size_t>(to)];
        EXPECT_EQ(b.text, a.text) << from;
        EXPECT_EQ(b.number, a.number) << from;
        EXPECT_EQ(b.errorCount, a.errorCount) << from;
        EXPECT_STREQ(b.id, a.id) << from;
        EXPECT_DOUBLE_EQ(b.receptionTime, a.receptionTime) << from;
        EXPECT_EQ(b.frequency, a.frequency) << from;
        EXPECT_EQ(b.listFlag1, 1) << from;
        EXPECT_EQ(b.listFlag2, 0) << from;
        EXPECT_EQ(b.coordinate1, a.coordinate1) << from;
        EXPECT_EQ(b.coordinate2, a.coordinate2) << from;
    }
    // The slot below the fifth message has to stay empty, so nothing was stored twice.
    EXPECT_TRUE(loaded[194].text.empty());
}

// The position is passed by reference and comes back limited to 0 to 199, so the caller's variable
// is corrected too. From 199 the walk meets slot 199 first; from 0 it takes slot 0 and then wraps
// to 199.
TEST_F(NavtexTest, RingPositionIsLimited) {
    ring_[199] = Message(1, "AA01", "newest at 199");
    ring_[0] = Message(2, "AA02", "at 0");
    const struct {
        int position, limited;
        const char* firstId;
    } cases[] = {{250, 199, "AA01"}, {-3, 0, "AA02"}, {199, 199, "AA01"}};
    for (const auto& c : cases) {
        int position = c.position;
        ASSERT_TRUE(SaveNavtexMessages(folder_ / "Navtex.txt", ring_, position));
        EXPECT_EQ(position, c.limited);
        const std::string disk = ReadFile(folder_ / "Navtex.txt");
        // The identifier is compared as a std::string because comparing two char pointers would
        // compare addresses. The other of the two identifiers must come later in the file.
        EXPECT_LT(disk.find(c.firstId), disk.find(c.firstId == std::string("AA01") ? "AA02" : "AA01"));
    }
}

// Loading returns true for damaged and even empty stores; what differs is how many records
// survive. The good records stand before and after the damage, so each case shows whether reading
// resumes behind it.
TEST_F(NavtexTest, DamagedStoresKeepWhatCanBeRead) {
    const std::string good1 = "## 1 0 AA01 45000.500000 1 0 2 0 0 5\r\r\nhello";
    const std::string good2 = "## 2 0 AA02 45001.500000 0 1 2 0 0 3\r\r\nbye";
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::string> texts;  // entries 199, 198, ...
    };
    // Text where a header is due ends the reading, while a header that starts with the mark but
    // cannot be used costs only its own record. A length past the end of the file yields an empty
    // text, not the part that is there. Lengths count Windows-1252 bytes: the last case states 4,
    // although the text takes 5 bytes once converted to UTF-8.
    const Case cases[] = {
        {"no header mark stops reading", good1 + "garbage line\r\n" + good2, {"hello"}},
        {"incomplete header is skipped", good1 + "## 9 0 AA09\r\r\nlost text" + good2, {"hello", "bye"}},
        {"negative length is skipped", good1 + "## 9 0 AA09 45000.5 0 0 2 0 0 -4\r\r\nxx" + good2, {"hello", "bye"}},
        {"length beyond the file", good1 + "## 9 0 AA09 45000.5 0 0 2 0 0 999999\r\r\nshort", {"hello", ""}},
        {"huge length", good1 + "## 9 0 AA09 45000.5 0 0 2 0 0 99999999999\r\r\nx" + good2, {"hello", "bye"}},
        {"blank lines between records", good1 + "\r\n\r\n" + good2, {"hello", "bye"}},
        {"empty file", "", {}},
        {"Windows-1252 text", "## 1 0 AA01 45000.5 1 0 2 0 0 4\r\r\nK\xF8ge", {"K\xC3\xB8ge"}},
    };
    for (const Case& c : cases) {
        // A new ring for every case, so texts from the case before cannot satisfy the checks.
        std::vector<navtexmsgtyp> ring(kNavtexMessageCount);
        ASSERT_TRUE(LoadNavtexMessages(WriteFile("Navtex.txt", c.file), ring)) << c.name;
        for (std::size_t i = 0; i < c.texts.size(); ++i)
            EXPECT_EQ(ring[199 - i].text, c.texts[i]) << c.name << " entry " << 199 - i;
        // The slot after the last expected text must be empty, which catches a damaged record that
        // was taken in after all.
        EXPECT_TRUE(ring[199 - c.texts.size()].text.empty()) << c.name;
    }
}

TEST_F(NavtexTest, LoadingStopsWhenTheRingIsFull) {
    std::string file;
    // Record i goes to slot 199 - i, so record 199 takes slot 0 and records 200 to 209 find no
    // room.
    for (int i = 0; i < 210; ++i) file += "## " + std::to_string(i) + " 0 AA00 45000.0 0 0 2 0 0 1\r\r\nx";
    ASSERT_TRUE(LoadNavtexMessages(WriteFile("Navtex.txt", file), ring_));
    EXPECT_EQ(ring_[0].number, 199);
    EXPECT_EQ(ring_[199].number, 0);
    EXPECT_TRUE(ring_[200].text.empty()) << "entry 200 is not part of the ring";
}

// A missing file returns false, unlike an empty one, which loads successfully with no messages.
TEST_F(NavtexTest, MissingStoreLoadsNothing) { EXPECT_FALSE(LoadNavtexMessages(folder_ / "absent.txt", ring_)); }

TEST_F(NavtexTest, FailedSaveKeepsTheOldStore) {
    ring_[0] = Message(1, "AA01", "kept");
    int position = 0;
    const auto path = folder_ / "Navtex.txt";
    ASSERT_TRUE(SaveNavtexMessages(path, ring_, position));
    const std::string before = ReadFile(path);

    // The text is changed so that a save that got through despite the hook would alter the file.
    ring_[0].text = "replacement that never arrives";
    platform::SetAtomicWriteFaultHook([](const std::filesystem::path&, std::size_t) { return false; });
    EXPECT_FALSE(SaveNavtexMessages(path, ring_, position));
    platform::SetAtomicWriteFaultHook({});
    EXPECT_EQ(ReadFile(path), before);
}

// Blanks separate the header fields, so a blank inside the identifier would push the later fields
// one place on, and an empty identifier would pull them one place back. The blank is stored as an
// underscore and is not turned back on loading.
TEST_F(NavtexTest, IdentifierWithBlanksStaysOneWord) {
    ring_[0] = Message(1, "", "no identifier");
    ring_[1] = Message(2, "A B", "blank inside");
    int position = 1;
    const auto path = folder_ / "Navtex.txt";
    ASSERT_TRUE(SaveNavtexMessages(path, ring_, position));
    std::vector<navtexmsgtyp> loaded(kNavtexMessageCount);
    ASSERT_TRUE(LoadNavtexMessages(path, loaded));
    EXPECT_EQ(loaded[199].text, "blank inside");
    EXPECT_STREQ(loaded[199].id, "A_B");
    EXPECT_EQ(loaded[198].text, "no identifier");
    EXPECT_EQ(loaded[198].number, 1);
}

// An identifier read with a byte outside ASCII (Windows-1252 "É") is written back as the
// same four bytes: a longer converted form shifted the header's fields and the message
// was lost at the next start.
TEST_F(NavtexTest, IdentifierOutsideAsciiKeepsItsMessageAcrossASave) {
    // The literal is split after the hex escape because the 0 that follows would otherwise be read
    // as another hex digit of it. The identifier is thus four bytes: a point, 5, the accented
    // letter and 0.
    const std::string file =
        "## 1 0 .5\xC9"
        "0 45000.5 0 0 2 0 0 5\r\r\nhello## 2 0 AA02 45001.5 0 0 2 0 0 3\r\r\nbye";
    ASSERT_TRUE(LoadNavtexMessages(WriteFile("Navtex.txt", file), ring_));
    ASSERT_EQ(ring_[199].text, "hello");
    int position = 199;
    const auto path = folder_ / "again.txt";
    ASSERT_TRUE(SaveNavtexMessages(path, ring_, position));
    std::vector<navtexmsgtyp> loaded(kNavtexMessageCount);
    ASSERT_TRUE(LoadNavtexMessages(path, loaded));
    EXPECT_EQ(loaded[199].text, "hello");
    // Compares the identifier after two loads with the one after the first, so a save and load
    // must not change it further.
    EXPECT_EQ(std::string(loaded[199].id), std::string(ring_[199].id));
    EXPECT_EQ(loaded[198].text, "bye");
}

}  // namespace
