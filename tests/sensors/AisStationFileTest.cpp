// The AIS station file as the target table and the AIS data window use it, over a real
// file set in a temporary folder: found and rewritten by MMSI, a returning vessel's
// static data found again in the target table, browsing by each index with duplicates,
// and a file that is not open.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "sensors/AisFiles.h"
#include "sensors/AisStationFile.h"
#include "tests/sensors/AisStationFileFixture.h"
#include "tests/sensors/AisTestSupport.h"

namespace {

class AisStationFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fixture.file.IsOpen()) GTEST_SKIP() << "the keyed record store is not available";
    }
    StationFileFixture fixture;
    AisStationFile stations;
};

std::string Name(const AisStaticRecord& r) { return std::string(r.stat.shipName, strnlen(r.stat.shipName, 21)); }

TEST(AisStationFileClosedTest, NothingFoundNothingWritten) {
    AisFiles.stationFile = nullptr;
    AisStationFile stations;
    AisStaticRecord out = StationRecord(1, "UNTOUCHED");
    EXPECT_FALSE(stations.Find(244000001, out));
    stations.Write(StationRecord(244000001, "LOST"));
    EXPECT_FALSE(stations.Seek(kAisNameIndex, AisNameKey(""), true, out));
    EXPECT_FALSE(stations.Step(kAisNameIndex, 0, true, out));
    EXPECT_EQ(Name(out), "UNTOUCHED");

    // A file object that never opened counts the same.
    ctree::KeyedFile closed;
    AisFiles.stationFile = &closed;
    EXPECT_FALSE(stations.Find(244000001, out));
    stations.Write(StationRecord(244000001, "LOST"));
    AisFiles.stationFile = nullptr;
}

TEST(AisStationKeysTest, KeysAsTheIndexesTakeThem) {
    EXPECT_EQ(AisNumberKey(0x01020304), (ctree::Key{4, 3, 2, 1}));
    EXPECT_EQ(AisNumberKey(-1), (ctree::Key{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(AisNameKey("BRE"), (ctree::Key{'B', 'R', 'E', 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(AisNameKey("ABCDEFGHIJKLMNOP").size(), 12u);
    EXPECT_EQ(AisCallSignKey("PBXYZ12345"), (ctree::Key{'P', 'B', 'X', 'Y', 'Z', '1', '2', '3'}));
}

TEST_F(AisStationFileTest, FindsAndRewritesByMmsi) {
    stations.Write(StationRecord(244000001, "ALPHA", 9000001, "PAAA"));
    stations.Write(StationRecord(244000002, "BRAVO", 9000002, "PBBB"));
    AisStaticRecord out{};
    ASSERT_TRUE(stations.Find(244000001, out));
    EXPECT_EQ(Name(out), "ALPHA");
    EXPECT_EQ(+out.stat.imo, 9000001);
    EXPECT_FALSE(stations.Find(244000003, out));
    EXPECT_EQ(Name(out), "ALPHA") << "a failed search leaves the record as it was";

    // The same MMSI again replaces its record: renamed, and found under the new name only.
    stations.Write(StationRecord(244000001, "ALPHA TWO", 9000001, "PAAA"));
    EXPECT_EQ(fixture.file.Count(), 2u);
    ASSERT_TRUE(stations.Find(244000001, out));
    EXPECT_EQ(Name(out), "ALPHA TWO");
    ASSERT_TRUE(stations.Seek(kAisNameIndex, AisNameKey("ALPHA"), true, out));
    EXPECT_EQ(Name(out), "ALPHA TWO");
    EXPECT_FALSE(stations.Seek(kAisNameIndex, AisNameKey("ALPHA "), false, out)) << "the old name is gone";
    ASSERT_TRUE(stations.Find(244000002, out));
    EXPECT_EQ(Name(out), "BRAVO");
}

TEST_F(AisStationFileTest, BrowsesEachIndexWithDuplicatesInTheOrderAdded) {
    stations.Write(StationRecord(244000005, "NORD", 9000003, "PCCC"));
    stations.Write(StationRecord(244000001, "BREMEN", 9000001, "PBBB"));
    stations.Write(StationRecord(244000004, "BRAKE", 9000002, "PAAA"));
    stations.Write(StationRecord(244000002, "NORD", 9000003, "PCCC"));
    stations.Write(StationRecord(244000003, "CELTIC", 9000004, "PBBB"));

    struct Case {
        const char* name;
        int index;
        ctree::Key key;
        bool up;
        std::int32_t mmsi;  // 0: nothing
    } seeks[] = {
        {"name above BRE", kAisNameIndex, AisNameKey("BRE"), true, 244000001},
        {"name below BRE", kAisNameIndex, AisNameKey("BRE"), false, 244000004},
        {"name typed in lower case", kAisNameIndex, AisNameKey("bre"), true, 244000001},
        {"first of equal names", kAisNameIndex, AisNameKey("CELTIC"), true, 244000005},
        {"last of equal names", kAisNameIndex, AisNameKey("Z"), false, 244000002},
        {"nothing above the last name", kAisNameIndex, AisNameKey("NORD"), true, 0},
        {"MMSI above", kAisMmsiIndex, AisNumberKey(244000002), true, 244000003},
        {"MMSI below", kAisMmsiIndex, AisNumberKey(244000002), false, 244000001},
        {"nothing below the first MMSI", kAisMmsiIndex, AisNumberKey(244000001), false, 0},
        {"IMO above", kAisImoIndex, AisNumberKey(9000002), true, 244000005},
        {"call sign above", kAisCallSignIndex, AisCallSignKey("PAAA"), true, 244000001},
        {"call sign below", kAisCallSignIndex, AisCallSignKey("PC"), false, 244000003},
        {"no such index", 9, AisNumberKey(0), true, 0},
    };
    for (const Case& c : seeks) {
        SCOPED_TRACE(c.name);
        AisStaticRecord out{};
        EXPECT_EQ(stations.Seek(c.index, c.key, c.up, out), c.mmsi != 0);
        if (c.mmsi != 0) {
            EXPECT_EQ(+out.stat.mmsi, +c.mmsi);
        }
    }

    // Walking from a station by its MMSI: equal names, IMO numbers and call signs follow
    // each other in the order the stations were first added; a station rewritten keeps
    // its place.
    stations.Write(StationRecord(244000005, "NORD", 9000003, "PCCC"));
    struct Walk {
        const char* name;
        int index;
        std::int32_t from;
        bool up;
        std::vector<std::int32_t> visited;
    } walks[] = {
        {"names up", kAisNameIndex, 244000004, true, {244000001, 244000003, 244000005, 244000002}},
        {"names down", kAisNameIndex, 244000002, false, {244000005, 244000003, 244000001, 244000004}},
        {"IMO numbers up", kAisImoIndex, 244000001, true, {244000004, 244000005, 244000002, 244000003}},
        {"call signs up", kAisCallSignIndex, 244000004, true, {244000001, 244000003, 244000005, 244000002}},
        {"MMSI down", kAisMmsiIndex, 244000005, false, {244000004, 244000003, 244000002, 244000001}},
    };
    for (const Walk& w : walks) {
        SCOPED_TRACE(w.name);
        std::int32_t mmsi = w.from;
        for (std::int32_t expected : w.visited) {
            AisStaticRecord out{};
            ASSERT_TRUE(stations.Step(w.index, mmsi, w.up, out));
            EXPECT_EQ(+out.stat.mmsi, expected);
            mmsi = out.stat.mmsi;
        }
        AisStaticRecord out{};
        EXPECT_FALSE(stations.Step(w.index, mmsi, w.up, out)) << "past the end of the index";
    }

    // An MMSI that is not stored starts at the next higher one, whichever the direction.
    AisStaticRecord out{};
    ASSERT_TRUE(stations.Step(kAisNameIndex, 0, false, out));
    EXPECT_EQ(+out.stat.mmsi, 244000001);
    EXPECT_FALSE(stations.Step(kAisNameIndex, 244000009, true, out)) << "no higher MMSI";
}

class ReturningVesselTest : public AisTest {
protected:
    void SetUp() override {
        AisTest::SetUp();
        if (!fixture.file.IsOpen()) GTEST_SKIP() << "the keyed record store is not available";
        TargetLinks.stations = &stations;
    }
    StationFileFixture fixture;
    AisStationFile stations;
};

TEST_F(ReturningVesselTest, StaticDataStoredAndFoundAgain) {
    PositionReport r;
    r.mmsi = 366900001;
    FeedPosition(r);
    ASSERT_GE(SlotOf(366900001), 0);
    int fill = 0;
    const std::string payload = StaticPayload(366900001, "EVER GIVEN", fill);
    const auto before = static_cast<std::int32_t>(std::time(nullptr));
    FeedVdm(payload, fill);
    AisStaticRecord stored{};
    ASSERT_TRUE(stations.Find(366900001, stored));
    EXPECT_EQ(Name(stored), "EVER GIVEN");
    EXPECT_STREQ(stored.stat.callSign, "CALL");
    EXPECT_EQ(stored.stat.epfd, 99);
    EXPECT_GE(+stored.stat.storedTime, before);
    EXPECT_LE(+stored.stat.storedTime, static_cast<std::int32_t>(std::time(nullptr)));

    // A second message 5 from the same slot stores nothing more.
    const std::string renamed = StaticPayload(366900001, "OTHER NAME", fill);
    FeedVdm(renamed, fill);
    ASSERT_TRUE(stations.Find(366900001, stored));
    EXPECT_EQ(Name(stored), "EVER GIVEN");

    // The vessel leaves and its slot goes; when it returns, its stored data come back
    // with its first position report, before any static data message.
    ClearTargetTable();
    for (Arpa_typ& t : TargetTable) std::memset(&t, 0, sizeof t);
    ClearTargetTable();
    FeedPosition(r);
    const int slot = SlotOf(366900001);
    ASSERT_GE(slot, 0);
    EXPECT_STREQ(TargetTable[slot].name, "EVER GIVEN");
    EXPECT_STREQ(TargetTable[slot].ais.stat.shipName, "EVER GIVEN");
    EXPECT_STREQ(TargetTable[slot].ais.stat.destination, "HAMBURG");
    EXPECT_EQ(+TargetTable[slot].ais.stat.imo, 9123456);

    // Its next message 5 rewrites the one stored record.
    FeedVdm(renamed, fill);
    ASSERT_TRUE(stations.Find(366900001, stored));
    EXPECT_EQ(Name(stored), "OTHER NAME");
    EXPECT_EQ(fixture.file.Count(), 1u);
}

}  // namespace
