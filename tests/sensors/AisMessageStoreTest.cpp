// The AIS text messages and met/hydro reports in a real info file: two messages of one
// second both kept, the list newest first with its MMSI filter, the 31-day purge, a
// station's report rewritten in place, and nothing stored or found without the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ctree/KeyedFile.h"
#include "sensors/AisFiles.h"
#include "sensors/AisMessageStore.h"
#include "sensors/AisMessages.h"
#include "tests/support/TempProgramFolder.h"

namespace {

constexpr std::int32_t kNow = 1'800'000'000;

class AisMessageStoreTest : public ::testing::Test {
protected:
    testsupport::TempProgramFolder folder{"zavivu-aisstore"};
    ctree::KeyedFile file;
    void SetUp() override { ASSERT_EQ(file.Create(InfoFileSet((folder.Path() / "info").string())), ctree::kOk); }

    std::vector<std::string> Headers(std::int32_t now, bool all, std::int32_t mmsi) {
        std::vector<std::string> headers;
        for (const StoredMessageHeader& m : ListTextMessages(&file, now, all, mmsi)) headers.push_back(m.header);
        return headers;
    }
};

TEST_F(AisMessageStoreTest, MessagesOfOneSecondAreAllKeptAndListedNewestFirst) {
    const std::string a = ReceivedMessageHeader(kNow - 60, 244000001, 14);
    const std::string b = ReceivedMessageHeader(kNow, 244000002, 12);
    const std::string c = SentMessageHeader(kNow, true, "", true);
    StoredMessageKey ka, kb, kc;
    ASSERT_EQ(StoreTextMessage(&file, kNow - 60, a, "FIRST", &ka), ctree::kOk);
    ASSERT_EQ(StoreTextMessage(&file, kNow, b, "SECOND", &kb), ctree::kOk);
    ASSERT_EQ(StoreTextMessage(&file, kNow, c, "THIRD, SAME SECOND", &kc), ctree::kOk);
    EXPECT_EQ(kb, (StoredMessageKey{kNow, 0}));
    EXPECT_EQ(kc, (StoredMessageKey{kNow, 1}));

    EXPECT_EQ(Headers(kNow, true, 0), (std::vector<std::string>{c, b, a}));
    EXPECT_EQ(Headers(kNow, false, 244000002), (std::vector<std::string>{b}));
    EXPECT_TRUE(Headers(kNow, false, 244000009).empty());
    // A message stored after the list's "now" (the clock went back) is not walked into.
    EXPECT_EQ(Headers(kNow - 1, true, 0), (std::vector<std::string>{a}));

    std::string header, text;
    ASSERT_TRUE(ReadTextMessage(&file, kc, header, text));
    EXPECT_EQ(header, c);
    EXPECT_EQ(text, "THIRD, SAME SECOND");
    EXPECT_FALSE(ReadTextMessage(&file, {kNow, 7}, header, text));
}

TEST_F(AisMessageStoreTest, MessagesOlderThanThirtyOneDaysArePurgedWhenListed) {
    constexpr std::int32_t kDay = 86400;
    AisMetHydroData report{};
    report.day = 3;
    ASSERT_EQ(StoreMetHydroReport(&file, 2470001, report), ctree::kOk);  // below the message ids
    struct Stored {
        std::int32_t age;
        bool kept;
    } stored[] = {{40 * kDay, false}, {31 * kDay + 1, false}, {31 * kDay, true}, {kDay, true}, {0, true}};
    std::vector<std::string> kept;
    for (const Stored& s : stored) {
        const std::string header = ReceivedMessageHeader(kNow - s.age, 244000001, 14);
        ASSERT_EQ(StoreTextMessage(&file, kNow - s.age, header, "T"), ctree::kOk);
        if (s.kept) kept.insert(kept.begin(), header);
    }
    ASSERT_EQ(file.Count(), 6u);
    // The target's list purges as well as the own ship's: any list does.
    EXPECT_EQ(Headers(kNow, false, 244000001), kept);
    EXPECT_EQ(file.Count(), 4u);
    EXPECT_EQ(Headers(kNow, true, 0), kept);
    AisMetHydroData back{};
    EXPECT_TRUE(ReadMetHydroReport(&file, 2470001, back)) << "the station's report stays";
}

TEST_F(AisMessageStoreTest, StationReportIsRewrittenInPlace) {
    AisMetHydroData report{};
    report.day = 14;
    report.airTemperature = 853;
    report.channel = 'A';
    ASSERT_EQ(StoreMetHydroReport(&file, 244000003, report), ctree::kOk);
    report.airTemperature = 900;
    report.channel = 'B';
    ASSERT_EQ(StoreMetHydroReport(&file, 244000003, report), ctree::kOk);
    EXPECT_EQ(file.Count(), 1u);
    AisMetHydroData back{};
    ASSERT_TRUE(ReadMetHydroReport(&file, 244000003, back));
    EXPECT_EQ(back.airTemperature, 900);
    EXPECT_EQ(back.channel, 'B');
    EXPECT_FALSE(ReadMetHydroReport(&file, 244000004, back));

    // A 30-bit number above any MMSI would be taken for a stored message: refused.
    EXPECT_NE(StoreMetHydroReport(&file, 1'050'000'000, report), ctree::kOk);
    EXPECT_TRUE(Headers(kNow + 1'000'000, true, 0).empty());
    EXPECT_EQ(file.Count(), 1u);
}

TEST_F(AisMessageStoreTest, NoFileNoRecords) {
    ctree::KeyedFile closed;
    for (ctree::KeyedFile* f : {static_cast<ctree::KeyedFile*>(nullptr), &closed}) {
        EXPECT_NE(StoreTextMessage(f, kNow, "H", "T"), ctree::kOk);
        EXPECT_TRUE(ListTextMessages(f, kNow, true, 0).empty());
        std::string header, text;
        EXPECT_FALSE(ReadTextMessage(f, {kNow, 0}, header, text));
        AisMetHydroData report{};
        EXPECT_NE(StoreMetHydroReport(f, 244000003, report), ctree::kOk);
        EXPECT_FALSE(ReadMetHydroReport(f, 244000003, report));
    }
}

}  // namespace
