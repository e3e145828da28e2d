/*
 * Drives AlarmManager through raising, clearing, acknowledging, silencing and suspending, and
 * checks the resulting list, banner and number of notifications. Entries are addressed by key and
 * code, and the code's bits give the class: 0x100 for an alarm, 0x200 for a warning, 0x400 for an
 * indication. A condition stays listed until it is both cleared and acknowledged, while an event
 * goes at its acknowledgement. Tests with a case table call Reset before each row, because list,
 * numbering and suspension carry over. Time comes from alarmtest::fakeNow, and
 * alarmtest::notifications counts the changes told.
 */
#include "alarms/AlarmManager.h"

#include <gtest/gtest.h>

#include <set>

#include "AlarmTestSupport.h"

using alarmtest::ManagerFixture;

namespace {

class AlarmManagerTest : public ::testing::Test, protected ManagerFixture {};

TEST_F(AlarmManagerTest, NewEntryTakesItsKind) {
    struct Case {
        const char* name;
        AlarmCode code;
        // Empty leaves the sound to the kind; a value overrides it. Code 524 is silent on its own
        // and audible with true, and code 257 falls silent with false.
        std::optional<bool> audible;
        const char* bannerText;
        int font;
        const char* text;
        // In the rows below active and isEvent are opposites: a condition has a state that can
        // end, an event has merely happened.
        bool active, isEvent, acknowledged, audibleResult, isAlarm, isIndication;
    };
    // The list text is the banner text made into one line: leading blanks go and the line feed
    // becomes a single blank, while blanks within a line stay, as in "!  DANGER  !". A code
    // without a row of its own gets "Unknown Alarm" and takes its class from its bits, so 0x123 is
    // an audible alarm and 0x2F0 a silent entry that is no alarm.
    const Case cases[] = {
        {"generic kind 0", 0, {}, "    ALARM", 32, "ALARM", false, true, false, false, false, false},
        {"code without a kind", 0x123, {}, "Unknown Alarm", 15, "Unknown Alarm", false, true, false, true, true, false},
        {"warning without a kind",
         0x2F0,
         {},
         "Unknown Alarm",
         15,
         "Unknown Alarm",
         false,
         true,
         false,
         false,
         false,
         false},
        {"condition alarm, line feed and the banner's blanks dropped from text",
         263,
         {},
         " Lost Sensor!\n Position 1",
         15,
         "Lost Sensor! Position 1",
         true,
         false,
         false,
         true,
         true,
         false},
        {"event alarm", 262, {}, "   New WP", 32, "New WP", false, true, false, true, true, false},
        {"warning is silent", 524, {}, " new CAUTION", 28, "new CAUTION", true, false, false, false, false, false},
        {"warning made audible", 524, true, " new CAUTION", 28, "new CAUTION", true, false, false, true, false, false},
        {"alarm made silent", 257, false, " !  DANGER  !", 32, "!  DANGER  !", true, false, false, false, true, false},
        {"indication listed acknowledged",
         1025,
         {},
         "All time limited chart\nobjects shown",
         15,
         "All time limited chart objects shown",
         true,
         false,
         true,
         false,
         false,
         true},
        {"generic warning", 767, {}, "    WARNING", 32, "WARNING", false, true, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset also restarts the numbering, which is why every row can expect sequence 1.
        manager.Reset();
        manager.RaiseAlarm(7, c.code, "", c.audible);
        ASSERT_EQ(manager.List().size(), 1u);
        const TAlarm& a = manager.List().front();
        EXPECT_EQ(a.bannerText, c.bannerText);
        EXPECT_EQ(a.bannerFontSize, c.font);
        EXPECT_EQ(a.text, c.text);
        EXPECT_EQ(a.active, c.active);
        EXPECT_EQ(a.isEvent, c.isEvent);
        EXPECT_EQ(a.acknowledged, c.acknowledged);
        EXPECT_EQ(a.audible, c.audibleResult);
        EXPECT_EQ(a.isAlarm, c.isAlarm);
        EXPECT_EQ(a.isIndication, c.isIndication);
        EXPECT_EQ(a.sequence, 1);
        EXPECT_EQ(a.time, alarmtest::fakeNow);
        EXPECT_FALSE(a.hasPosition);
    }
}

TEST_F(AlarmManagerTest, RaiserValuesAreKept) {
    const std::array<std::int32_t, 2> position{100, -200};
    const ObjectKey id{1, 2, 3};
    const std::string database = "US4MD81M";
    manager.RaiseAlarm(1524, 524, "Restricted area", std::nullopt, &position, &id, &database);
    const TAlarm& a = manager.List().front();
    EXPECT_EQ(a.text, "Restricted area");
    EXPECT_TRUE(a.hasPosition);
    EXPECT_EQ(a.position, position);
    EXPECT_EQ(a.objectId, id);
    EXPECT_EQ(a.extraText, database);
}

// A language switch after alarms were listed: those listed in their kind's words take the
// new words, in the banner and in the list; a raiser's own text stays.
TEST_F(AlarmManagerTest, ListedAlarmsTakeTheirKindsNewWords) {
    // Two entries of one kind: the first, raised with an empty text, has the kind's words, the
    // second its own. The key tells them apart.
    manager.RaiseAlarm(1032, alarmcode::kDraughtNotSet, "");
    manager.RaiseAlarm(2032, alarmcode::kDraughtNotSet, "Draught of the tow not set");
    manager.RaiseAlarm(1263, 263, "");
    const int before = alarmtest::notifications;
    manager.SetBannerText(alarmcode::kDraughtNotSet, "Skipets dypgang\nikke satt");
    EXPECT_EQ(alarmtest::notifications, before + 1);
    EXPECT_EQ(Listed(1032, alarmcode::kDraughtNotSet)->text, "Skipets dypgang ikke satt");
    EXPECT_EQ(Listed(1032, alarmcode::kDraughtNotSet)->bannerText, "Skipets dypgang\nikke satt");
    EXPECT_EQ(Listed(2032, alarmcode::kDraughtNotSet)->text, "Draught of the tow not set");
    EXPECT_EQ(Listed(2032, alarmcode::kDraughtNotSet)->bannerText, "Skipets dypgang\nikke satt");
    EXPECT_EQ(Listed(1263, 263)->text, "Lost Sensor! Position 1") << "another kind";
    // The same words again change nothing.
    manager.SetBannerText(alarmcode::kDraughtNotSet, "Skipets dypgang\nikke satt");
    EXPECT_EQ(alarmtest::notifications, before + 1);
}

TEST_F(AlarmManagerTest, KindCodesAreUnique) {
    // Lookups take the last row with a code; a repeated code would hide a row.
    std::set<AlarmCode> codes;
    for (const auto& kind : AlarmKindTable()) EXPECT_TRUE(codes.insert(kind.code).second) << "code " << kind.code;
}

TEST_F(AlarmManagerTest, ConditionLifecycle) {
    Raise(1263, 263);
    EXPECT_EQ(alarmtest::notifications, 1);
    // A copy, since the entry is removed further down and its number is compared after that.
    const TAlarm first = manager.List().front();

    // Raising an active condition again adds nothing and does not notify.
    Raise(1263, 263);
    EXPECT_EQ(manager.List().size(), 1u);
    EXPECT_EQ(alarmtest::notifications, 1);

    // Cleared while unacknowledged: stays listed, inactive, until acknowledged.
    manager.ClearAlarm(1263, 263);
    ASSERT_NE(Listed(1263, 263), nullptr);
    EXPECT_FALSE(Listed(1263, 263)->active);
    EXPECT_EQ(alarmtest::notifications, 2);
    // Cleared again, as a sensor does at every report: nothing changes, nothing is told.
    manager.ClearAlarm(1263, 263);
    EXPECT_EQ(alarmtest::notifications, 2);

    // Raised again before acknowledgement: active again, same time and sequence number.
    Raise(1263, 263);
    ASSERT_EQ(manager.List().size(), 1u);
    EXPECT_TRUE(Listed(1263, 263)->active);
    EXPECT_EQ(Listed(1263, 263)->sequence, first.sequence);
    EXPECT_EQ(Listed(1263, 263)->time, first.time);
    // Raise, clear and raise again make three; the repeated raise and the repeated clear added
    // none.
    EXPECT_EQ(alarmtest::notifications, 3);

    // Acknowledged while active: stays listed, silent.
    manager.AcknowledgeAlarm(1263, 263);
    EXPECT_TRUE(Listed(1263, 263)->acknowledged);
    EXPECT_FALSE(Listed(1263, 263)->audible);

    // Cleared once acknowledged: removed; a new raise is a new entry.
    manager.ClearAlarm(1263, 263);
    EXPECT_EQ(Listed(1263, 263), nullptr);
    Raise(1263, 263);
    // The old number is free again, but the numbering runs on instead of going back to it.
    EXPECT_NE(Listed(1263, 263)->sequence, first.sequence);

    // A clear or acknowledgement that matches nothing does not notify.
    const int before = alarmtest::notifications;
    // Neither call finds an entry: 1264 is not listed, and 1263 is listed with code 263, not 264.
    // Key and code must both match.
    manager.ClearAlarm(1264, 264);
    manager.AcknowledgeAlarm(1263, 264);
    EXPECT_EQ(alarmtest::notifications, before);
    EXPECT_EQ(alarmtest::badNotifications, 0);
}

TEST_F(AlarmManagerTest, EventsAndIndications) {
    Raise(4, 262);
    Raise(4, 262);  // the same event again while listed: nothing
    EXPECT_EQ(manager.List().size(), 1u);
    EXPECT_EQ(alarmtest::notifications, 1);
    manager.AcknowledgeAlarm(4, 262);  // an acknowledged event goes
    EXPECT_TRUE(manager.List().empty());

    Raise(2025, 1025);
    // An indication is listed as acknowledged from the start, so it asks nothing of the operator
    // and one clear is enough to remove it.
    EXPECT_FALSE(manager.HasUnacknowledged(1025));
    manager.ClearAlarm(2025, 1025);  // an indication goes as soon as it is cleared
    EXPECT_TRUE(manager.List().empty());
}

TEST_F(AlarmManagerTest, IdentityTellsCautionAreasApart) {
    // Key, code and text are the same in both raises, so the identity alone makes them two
    // entries.
    const ObjectKey a{1}, b{2};
    manager.RaiseAlarm(1524, 524, "Restricted area", std::nullopt, nullptr, &a);
    manager.RaiseAlarm(1524, 524, "Restricted area", std::nullopt, nullptr, &b);
    EXPECT_EQ(manager.List().size(), 2u);
    // The cleared entry is still at index 1, as it has not been acknowledged. List() holds the
    // entries in the order raised.
    manager.ClearAlarm(1524, 524, &b);
    EXPECT_TRUE(manager.List()[0].active);
    EXPECT_FALSE(manager.List()[1].active);
    // Without an identity the first entry with key and code matches.
    manager.AcknowledgeAlarm(1524, 524);
    EXPECT_TRUE(manager.List()[0].acknowledged);
}

TEST_F(AlarmManagerTest, SuspensionBlocksOnlyKeyAndCodeOperations) {
    Raise(1263, 263);
    Raise(1264, 264);
    Raise(1265, 265);
    // Drops the three raises from the count, so that the check below counts the switch alone.
    alarmtest::notifications = 0;
    manager.SetSuspended(true);
    manager.SetSuspended(true);  // no change, no notification
    EXPECT_EQ(alarmtest::notifications, 1);

    Raise(1266, 266);
    manager.ClearAlarm(1263, 263);
    manager.AcknowledgeAlarm(1263, 263);
    EXPECT_EQ(manager.List().size(), 3u);
    EXPECT_EQ(Listed(1266, 266), nullptr);
    EXPECT_TRUE(Listed(1263, 263)->active);
    EXPECT_FALSE(Listed(1263, 263)->acknowledged);

    // The operator's acknowledgements still work.
    manager.AcknowledgeNext();
    EXPECT_TRUE(Listed(1263, 263)->acknowledged);
    EXPECT_TRUE(manager.AcknowledgeByKey(1264));
    // The return value is the key of the entry acknowledged, not its number.
    EXPECT_EQ(manager.AcknowledgeBySequence(Listed(1265, 265)->sequence), 1265);

    manager.SetSuspended(false);
    Raise(1266, 266);
    EXPECT_NE(Listed(1266, 266), nullptr);
}

TEST_F(AlarmManagerTest, SequenceNumbersWrapFrom999To1) {
    // The counter gives 1 to 999 in turn, and 0 is not used: the call after 999 gives 1.
    for (int expected = 1; expected <= 999; ++expected) ASSERT_EQ(manager.NextSequence(), expected);
    EXPECT_EQ(manager.NextSequence(), 1);

    // Through raising: events acknowledged at once leave their numbers free.
    manager.Reset();
    for (int i = 1; i <= 999; ++i) {
        Raise(i, 262);
        ASSERT_EQ(manager.List().front().sequence, i);
        manager.AcknowledgeAlarm(i, 262);
    }
    Raise(1000, 262);
    EXPECT_EQ(manager.List().front().sequence, 1);
}

TEST_F(AlarmManagerTest, SequenceNumberInUseIsSkipped) {
    // A condition listed for a long voyage keeps number 1; after the wrap a new alarm
    // must not share it, or a remote acknowledgement of 1 would take the old one.
    Raise(1263, 263);
    ASSERT_EQ(Listed(1263, 263)->sequence, 1);
    // Numbers 2 to 999 are used and freed again. The counter then comes back to 1, finds condition
    // 1263 on it and goes on to 2.
    for (int i = 2; i <= 999; ++i) {
        Raise(i, 262);
        manager.AcknowledgeAlarm(i, 262);
    }
    Raise(5000, 262);
    EXPECT_EQ(Listed(5000, 262)->sequence, 2);
    EXPECT_EQ(manager.AcknowledgeBySequence(2), 5000);
}

TEST_F(AlarmManagerTest, FullListKeepsEveryPresentOrUnacknowledgedAlarm) {
    // The hundredth entry makes the manager list its own warning, code 550 under key 1550.
    for (int i = 0; i < 100; ++i) Raise(i, 262);
    EXPECT_EQ(Listed(1550, 550)->text, "Alarm list full acknowledge alarms");
    EXPECT_FALSE(Listed(1550, 550)->acknowledged);

    Raise(100, 262);
    EXPECT_NE(Listed(0, 262), nullptr) << "the oldest unacknowledged alarm was dropped";
    EXPECT_NE(Listed(100, 262), nullptr) << "the new alarm was not listed";
    EXPECT_EQ(manager.List().size(), 102u);

    // The operator acknowledges: the list empties and the full warning goes with it.
    double now = alarmtest::fakeNow;
    // The time limit takes in the warning too. Acknowledged events leave at once, and with room
    // again the warning is cleared and goes.
    manager.AcknowledgeOlderThan(&now);
    EXPECT_TRUE(manager.List().empty());
}

TEST_F(AlarmManagerTest, FullWarningIsClearedWhenRoomReturns) {
    for (int i = 0; i < 100; ++i) Raise(1000 + i, 263);  // conditions
    // Acknowledged but still active, so it stays. From here on its clear alone removes it, which
    // is what shows below when room returns.
    manager.AcknowledgeAlarm(1550, 550);
    ASSERT_NE(Listed(1550, 550), nullptr);
    manager.AcknowledgeAlarm(1000, 263);
    // The condition goes once both acknowledged and cleared. That leaves 99 conditions and the
    // warning, 100 entries in all, yet the warning is cleared: it does not count itself.
    manager.ClearAlarm(1000, 263);  // 99 left
    EXPECT_EQ(Listed(1550, 550), nullptr);
    EXPECT_EQ(manager.List().size(), 99u);
}

TEST_F(AlarmManagerTest, AcknowledgeNextOrder) {
    struct Entry {
        AlarmCode code;
        std::optional<bool> audible;
    };
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        int expected;  // index of the entry taken, -1 for none
    };
    // The order is alarms before warnings, whether audible or not, then audible warnings before
    // silent ones, then the oldest. Indications and events without class bits are passed over.
    const Case cases[] = {
        {"alarm before an older warning", {{524, true}, {263, {}}}, 1},
        {"silent alarm before audible warning", {{524, true}, {263, false}}, 1},
        {"audible warning before an older silent one", {{524, {}}, {538, true}}, 1},
        {"oldest of two silent warnings", {{524, {}}, {538, {}}}, 0},
        {"oldest of two alarms", {{264, {}}, {263, {}}}, 0},
        {"indications never", {{1025, {}}, {1026, {}}}, -1},
        {"events without class bits never", {{0, {}}}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        manager.Reset();
        for (std::size_t i = 0; i < c.entries.size(); ++i)
            Raise(static_cast<std::int32_t>(10 + i), c.entries[i].code, c.entries[i].audible);
        // Marker values that no entry uses; the key is checked to be untouched when nothing is
        // found.
        std::int32_t key = -5;
        AlarmCode code = -5;
        const bool found = manager.PeekNextToAcknowledge(key, code);
        ASSERT_EQ(found, c.expected >= 0);
        const int before = alarmtest::notifications;
        manager.AcknowledgeNext();
        if (!found) {
            EXPECT_EQ(key, -5);
            EXPECT_EQ(alarmtest::notifications, before);
            continue;
        }
        EXPECT_EQ(key, 10 + c.expected);
        EXPECT_EQ(code, c.entries[c.expected].code);
        const TAlarm* taken = Listed(key, code);
        ASSERT_NE(taken, nullptr);  // conditions stay while active
        EXPECT_TRUE(taken->acknowledged);
        EXPECT_FALSE(taken->audible);
        EXPECT_EQ(alarmtest::notifications, before + 1);
    }
}

TEST_F(AlarmManagerTest, AcknowledgeByKeyAndBySequence) {
    Raise(3005, 259);
    Raise(4, 262);
    EXPECT_TRUE(manager.AcknowledgeByKey(3005));
    EXPECT_TRUE(Listed(3005, 259)->acknowledged);
    EXPECT_FALSE(manager.AcknowledgeByKey(3006));

    // back() is the event, the newest entry, so its acknowledgement by number returns key 4 and
    // removes it; the same number then finds nothing and gives -1.
    const std::int32_t lastSequence = manager.List().back().sequence;
    EXPECT_EQ(manager.AcknowledgeBySequence(lastSequence), 4);
    EXPECT_EQ(manager.List().size(), 1u);
    EXPECT_EQ(manager.AcknowledgeBySequence(lastSequence), -1);
}

TEST_F(AlarmManagerTest, AcknowledgeOlderThanTime) {
    Raise(1263, 263);
    Raise(4, 262);
    // The fake clock moves on between the raises. The limit equals the time of event 4, which is
    // still taken, so the bound is inclusive, while alarm 1264 comes later.
    const double limit = alarmtest::fakeNow;
    Raise(1264, 264);
    manager.AcknowledgeOlderThan(&limit);
    EXPECT_TRUE(Listed(1263, 263)->acknowledged);
    EXPECT_EQ(Listed(4, 262), nullptr);  // the event went
    EXPECT_FALSE(Listed(1264, 264)->acknowledged);
}

TEST_F(AlarmManagerTest, AcknowledgeOlderThanLastCopyTakesWhatWasShown) {
    Raise(4, 262);
    std::vector<TAlarm> shown;
    manager.CopyAlarms(&shown);
    // The ship's clock is set back an hour (time zone change); a new alarm gets an
    // earlier time than the copy, but the operator has not seen it.
    alarmtest::fakeNow -= 1.0 / 24.0;
    // Times are in days, so taking off 1/24 puts this alarm before the one shown. A comparison by
    // time would acknowledge it unseen; the call without a limit goes by what the last CopyAlarms
    // delivered.
    Raise(5, 262);
    alarmtest::notifications = 0;
    manager.AcknowledgeOlderThan();
    EXPECT_EQ(Listed(4, 262), nullptr);
    ASSERT_NE(Listed(5, 262), nullptr);
    EXPECT_FALSE(Listed(5, 262)->acknowledged);
    EXPECT_EQ(alarmtest::notifications, 1);
    manager.AcknowledgeOlderThan();  // nothing more: no notification
    EXPECT_EQ(alarmtest::notifications, 1);
}

TEST_F(AlarmManagerTest, SilenceAll) {
    manager.SilenceAll();
    EXPECT_EQ(alarmtest::notifications, 0);  // nothing unacknowledged
    Raise(1263, 263);
    // Code 524 is silent by itself; it is made audible here so that SilenceAll has a warning to
    // silence as well as an alarm.
    Raise(1524, 524, true);
    manager.SilenceAll();
    // Two raises and one for silencing both; the call on the empty list told nothing.
    EXPECT_EQ(alarmtest::notifications, 3);
    for (const auto& a : manager.List()) {
        EXPECT_FALSE(a.audible);
        EXPECT_FALSE(a.acknowledged);
    }
}

TEST_F(AlarmManagerTest, BannerState) {
    // Within this test the enumerator Listed hides the fixture's Listed function.
    enum Step { Listed, Acknowledged, Cleared };
    struct Entry {
        AlarmCode code;
        Step step;
        std::optional<bool> audible;
    };
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        bool suspended;
        bool result;
        bool isAlarm, acknowledged, audible, danger;
        const char* text;
        int font;
    };
    // An unacknowledged alarm or warning wins over acknowledged ones and shows its own text. With
    // acknowledged alarms alone, one shows its own text and two the summary. Danger is set for 257
    // while it is active, and for 538. When nothing is to be shown, acknowledged is true and the
    // text is empty.
    const Case cases[] = {
        {"nothing listed", {}, false, false, false, true, false, false, "", 0},
        {"one acknowledged alarm shows its own text",
         {{263, Acknowledged, {}}},
         false,
         true,
         true,
         true,
         false,
         false,
         " Lost Sensor!\n Position 1",
         15},
        {"two acknowledged alarms",
         {{263, Acknowledged, {}}, {261, Acknowledged, {}}},
         false,
         true,
         true,
         true,
         false,
         false,
         "   ALARMS",
         32},
        {"unacknowledged alarm after an acknowledged one",
         {{263, Acknowledged, {}}, {261, Listed, {}}},
         false,
         true,
         true,
         false,
         true,
         false,
         " OFF TRACK",
         32},
        {"silent unacknowledged alarm",
         {{261, Listed, false}},
         false,
         true,
         true,
         false,
         false,
         false,
         " OFF TRACK",
         32},
        {"audible warning before an older silent one",
         {{524, Listed, {}}, {538, Listed, true}},
         false,
         true,
         false,
         false,
         true,
         true,
         " Possible Danger",
         15},
        {"silent warning", {{524, Listed, {}}}, false, true, false, false, false, false, " new CAUTION", 28},
        {"active antigrounding sets danger",
         {{257, Acknowledged, {}}},
         false,
         true,
         true,
         true,
         false,
         true,
         " !  DANGER  !",
         32},
        {"cleared antigrounding is no danger",
         {{257, Cleared, {}}},
         false,
         true,
         true,
         false,
         true,
         false,
         " !  DANGER  !",
         32},
        {"indication is not shown", {{1025, Listed, {}}}, false, false, false, true, false, false, "", 0},
        {"replay with nothing listed", {}, true, true, true, true, false, false, "  Replay !", 32},
        {"replay with an unacknowledged alarm",
         {{261, Listed, {}}},
         true,
         true,
         true,
         false,
         true,
         false,
         " OFF TRACK",
         32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        manager.Reset();
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            const auto key = static_cast<std::int32_t>(10 + i);
            Raise(key, c.entries[i].code, c.entries[i].audible);
            if (c.entries[i].step == Acknowledged) manager.AcknowledgeAlarm(key, c.entries[i].code);
            if (c.entries[i].step == Cleared) manager.ClearAlarm(key, c.entries[i].code);
        }
        // Set after the raises, because a suspended manager would refuse them. The Reset at the
        // top of the loop lifts it for the next row.
        manager.SetSuspended(c.suspended);
        AlarmBanner banner;
        TAlarm shown;
        EXPECT_EQ(manager.GetBannerState(banner, &shown), c.result);
        EXPECT_EQ(banner.isAlarm, c.isAlarm);
        EXPECT_EQ(banner.acknowledged, c.acknowledged);
        EXPECT_EQ(banner.audible, c.audible);
        EXPECT_EQ(banner.danger, c.danger);
        EXPECT_FALSE(banner.isIndication);
        EXPECT_EQ(banner.text, c.text);
        EXPECT_EQ(banner.fontSize, c.font);
        // The summary stands for several alarms, and in replay the banner need not come from an
        // entry, so shown is compared in the remaining cases.
        if (c.result && !c.suspended && std::string(c.text) != "   ALARMS") {
            EXPECT_EQ(shown.bannerText, c.text);
        }
    }
}

TEST_F(AlarmManagerTest, CountsAndCopies) {
    Raise(1263, 263);
    Raise(1524, 524);
    Raise(2025, 1025);
    Raise(4, 262);
    manager.AcknowledgeAlarm(1263, 263);
    // Alarms are 263 and 262, the warning is 524, the other is the indication 1025. Unacknowledged
    // are 524 and 262, since 263 was acknowledged and an indication starts out so.
    const AlarmCounts counts = manager.CountAlarms();
    EXPECT_EQ(counts.alarms, 2);
    EXPECT_EQ(counts.warnings, 1);
    EXPECT_EQ(counts.others, 1);
    EXPECT_EQ(counts.unacknowledged, 2);
    EXPECT_TRUE(manager.HasUnacknowledged(524));
    EXPECT_FALSE(manager.HasUnacknowledged(263));
    // 0x20C is 524, which is listed. With 0x100 added it is another code, so the match is on the
    // whole code and not on shared bits.
    EXPECT_FALSE(manager.HasUnacknowledged(0x20C | 0x100));

    std::vector<TAlarm> copy;
    double copyTime = 0.0;
    manager.CopyAlarms(&copy, &copyTime);
    ASSERT_EQ(copy.size(), 4u);
    EXPECT_EQ(copy.front().code, 262);  // newest first
    EXPECT_EQ(copy.back().code, 263);
    EXPECT_EQ(copyTime, alarmtest::fakeNow);
    manager.CopyAlarms(nullptr, &copyTime);  // no list: nothing
}

// Notices of a kind that may come as a flood stand as one entry per code with the latest
// text and their count; another code is another entry; once acknowledged (and so removed),
// the next notice is a new entry.
TEST_F(AlarmManagerTest, CountedNoticesStandAsOneEntryPerCode) {
    manager.RaiseCounted(6001, 552, "Upload refused: a.zip");
    manager.RaiseCounted(6002, 552, "Upload refused: b.zip");
    manager.RaiseCounted(6003, 554, "Weather service: no answer");
    manager.RaiseCounted(6001, 552, "Upload refused: a.zip");
    std::vector<TAlarm> copy;
    manager.CopyAlarms(&copy);
    ASSERT_EQ(copy.size(), 2u);
    // The entry for 552 keeps its place, though its last notice came after the one for 554: copies
    // run newest first, and it is at the back.
    EXPECT_EQ(copy.back().code, 552);
    EXPECT_EQ(copy.back().repeats, 3);
    // Keys 6001, 6002 and 6001 again fall together on code 552, giving three repeats and the words
    // of the last notice. A single notice, like 554, has no count added.
    EXPECT_EQ(copy.back().text, "Upload refused: a.zip (3 times)");
    EXPECT_EQ(copy.front().code, 554);
    EXPECT_EQ(copy.front().text, "Weather service: no answer");

    manager.AcknowledgeAlarm(6001, 552);
    manager.RaiseCounted(6004, 552, "Upload refused: c.zip");
    copy.clear();
    manager.CopyAlarms(&copy);
    ASSERT_EQ(copy.size(), 2u);
    EXPECT_EQ(copy.front().text, "Upload refused: c.zip");
    EXPECT_EQ(copy.front().repeats, 1);
}

TEST(AlarmManagerGlobal, ResetRestoresSwitchesAndEmptiesTheList) {
    AlarmManager manager(alarmtest::FakeClock);
    manager.SetAntigroundingEnabled(false);
    manager.SetSuspended(true);
    manager.Reset();
    EXPECT_FALSE(manager.IsSuspended());
    // Listed only because Reset has ended the suspension.
    manager.RaiseAlarm(1263, 263, "");
    EXPECT_EQ(manager.List().front().sequence, 1);
    manager.Reset();
    EXPECT_TRUE(manager.List().empty());
    // One number had been given out since the Reset before; without the restart this would be 2.
    EXPECT_EQ(manager.NextSequence(), 1);
}

}  // namespace
