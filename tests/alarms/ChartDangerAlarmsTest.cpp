/*
 * Checks how AlarmManager::EvaluateChartDangers turns the danger list and the caution list of a
 * chart search into alarms. Each test builds its lists with Found, evaluates them, and reads the
 * outcome back from the manager: Listed and Has look up an alarm by key and code, while Cautions
 * gathers the code 524 entries, which share one key and differ by object identity. A test passes
 * null for a list it leaves out; an empty list says that nothing was found and so clears alarms.
 * The clock and the notification counters are globals shared with the fixture, which resets them
 * whenever it is constructed.
 */
#include <gtest/gtest.h>

#include <thread>

#include "AlarmTestSupport.h"
#include "alarms/AlarmManager.h"

using alarmtest::ManagerFixture;

namespace {

// Objects made with different ids get different keys, which keeps two areas of the same class
// apart. The default database is one whose objects count even with the non-ENC argument false,
// unlike "World".
TDangerObject Found(std::int32_t classCode, std::uint8_t id, const char* database = "US4MD81M") {
    TDangerObject object;
    object.classCode = classCode;
    object.key[0] = id;
    object.databaseName = database;
    return object;
}

// Bridges and depth areas lead to antigrounding, wrecks and obstructions to possible danger; the
// last two classes go into the caution list.
constexpr std::int32_t kBridge = 11, kDepthArea = 42, kLandArea = 71, kWreck = 159, kObstruction = 86,
                       kRestrictedArea = 112, kAnchorageArea = 4;

// GoogleTest constructs the fixture anew for each test, so list entries and switches never carry
// over from one test to the next.
class ChartDangerAlarmsTest : public ::testing::Test, protected ManagerFixture {
protected:
    // Being listed is not enough: an unacknowledged alarm stays listed with active false after its
    // condition has gone, and this returns false for it.
    bool Has(std::int32_t key, AlarmCode code) const { return Listed(key, code) && Listed(key, code)->active; }
    // The pointers lead into the manager's own list, so call this again after anything that
    // changes the list instead of keeping an old result. Order follows the list, and tests index
    // by it.
    std::vector<const TAlarm*> Cautions() const {
        std::vector<const TAlarm*> out;
        for (const auto& a : manager.List())
            if (a.code == 524) out.push_back(&a);
        return out;
    }
};

TEST_F(ChartDangerAlarmsTest, DangerListDecidesAntigroundingAndPossibleDanger) {
    struct Case {
        const char* name;
        DangerList dangers;
        bool nonEnc;
        bool antigrounding, possibleDanger;
    };
    const Case cases[] = {
        {"depth area beats a wreck listed before it", {Found(kWreck, 1), Found(kDepthArea, 2)}, false, true, false},
        {"bridge alone", {Found(kBridge, 1)}, false, true, false},
        {"only a wreck", {Found(kWreck, 1)}, false, false, true},
        {"wreck and obstruction", {Found(kWreck, 1), Found(kObstruction, 2)}, false, false, true},
        {"unreadable object counts as possible", {Found(-1, 1)}, false, false, true},
        {"world depth area, non-ENC off", {Found(kDepthArea, 1, "World")}, false, false, false},
        {"world depth area, non-ENC on", {Found(kDepthArea, 1, "World")}, true, true, false},
        {"professional+ land area, non-ENC off", {Found(kLandArea, 1, "Professional+")}, false, false, false},
        {"nothing", {}, false, false, false},
    };
    // The cases share one manager, so each starts with a reset.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        manager.Reset();
        // Start with both listed, so that clearing shows as well as raising.
        manager.RaiseAlarm(1257, 257, "Antigrounding Alarm");
        manager.RaiseAlarm(1538, 538, "x");
        manager.AcknowledgeOlderThan(&alarmtest::fakeNow);
        manager.EvaluateChartDangers(&c.dangers, nullptr, c.nonEnc);
        // The keys in these tests are 1000 plus the alarm code, as 1257 for 257. At most one of
        // the two alarms is expected: a wreck alone gives 538, but a wreck with a depth area gives
        // only 257.
        EXPECT_EQ(Has(1257, 257), c.antigrounding);
        EXPECT_EQ(Has(1538, 538), c.possibleDanger);
    }
}

TEST_F(ChartDangerAlarmsTest, RaisedAlarmsCarryTheirTextsAndSwitches) {
    // Opposite values, so that applying one switch to the other alarm would fail the test.
    manager.SetAntigroundingAudible(false);
    manager.SetPossibleDangerAudible(true);
    const DangerList major{Found(kDepthArea, 1)};
    manager.EvaluateChartDangers(&major, nullptr, false);
    EXPECT_EQ(Listed(1257, 257)->text, "Antigrounding Alarm");
    EXPECT_FALSE(Listed(1257, 257)->audible);

    const DangerList possible{Found(kWreck, 1)};
    manager.EvaluateChartDangers(&possible, nullptr, false);
    EXPECT_EQ(Listed(1538, 538)->text, "Possibly dangerous objects, see danger list");
    EXPECT_TRUE(Listed(1538, 538)->audible);
}

TEST_F(ChartDangerAlarmsTest, AntigroundingSwitchedOffLeavesAListedAlarm) {
    const DangerList major{Found(kDepthArea, 1)};
    manager.EvaluateChartDangers(&major, nullptr, false);
    // Switching off stops new antigrounding alarms only. The listed one stays while the depth area
    // is still reported, and an empty danger list still clears it.
    manager.SetAntigroundingEnabled(false);
    manager.EvaluateChartDangers(&major, nullptr, false);
    EXPECT_TRUE(Has(1257, 257));
    const DangerList none;
    manager.EvaluateChartDangers(&none, nullptr, false);
    EXPECT_FALSE(Has(1257, 257));

    manager.Reset();
    // Set again after the reset, so this part does not depend on whether Reset keeps the switch.
    manager.SetAntigroundingEnabled(false);
    manager.EvaluateChartDangers(&major, nullptr, false);
    EXPECT_EQ(Listed(1257, 257), nullptr);
}

TEST_F(ChartDangerAlarmsTest, OneCautionAlarmPerObject) {
    manager.SetRestrictedAreaAudible(true);
    // Four objects give three alarms: the "World" anchorage is left out because the non-ENC
    // argument is false.
    const DangerList cautions{Found(kRestrictedArea, 1), Found(kAnchorageArea, 2), Found(kAnchorageArea, 3),
                              Found(kAnchorageArea, 4, "World")};
    manager.EvaluateChartDangers(nullptr, &cautions, false);
    const auto listed = Cautions();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0]->text, "Restricted area");
    EXPECT_TRUE(listed[0]->audible);
    EXPECT_EQ(listed[0]->key, 1524);
    EXPECT_EQ(listed[0]->extraText, "US4MD81M");
    EXPECT_EQ(listed[0]->objectId, cautions[0].key);
    // Two of the same class: same key and text, told apart by identity.
    EXPECT_EQ(listed[1]->text, "Anchorage area");
    EXPECT_EQ(listed[2]->text, "Anchorage area");
    EXPECT_NE(listed[1]->objectId, listed[2]->objectId);
    // Only the restricted area switch was turned on; anchorages follow the caution area switch.
    EXPECT_FALSE(listed[1]->audible);

    // The same objects again: nothing new, no notification.
    const int before = alarmtest::notifications;
    manager.EvaluateChartDangers(nullptr, &cautions, false);
    EXPECT_EQ(Cautions().size(), 3u);
    EXPECT_EQ(alarmtest::notifications, before);
}

// The switches ticked or unticked while caution areas are listed: the ones not yet
// acknowledged sound or go quiet with them; an acknowledged one stays quiet.
TEST_F(ChartDangerAlarmsTest, ListedCautionAreasFollowTheirSwitches) {
    const DangerList cautions{Found(kRestrictedArea, 1), Found(kAnchorageArea, 2), Found(kAnchorageArea, 3)};
    manager.EvaluateChartDangers(nullptr, &cautions, false);
    ASSERT_EQ(Cautions().size(), 3u);
    // Key and code are the same for all three entries, so the object key is needed to acknowledge
    // just the second anchorage.
    manager.AcknowledgeAlarm(1524, 524, &cautions[2].key);
    const auto audible = [&] {
        std::vector<bool> out;
        for (const TAlarm* a : Cautions()) out.push_back(a->audible);
        return out;
    };
    ASSERT_EQ(audible(), (std::vector<bool>{false, false, false}));

    struct Step {
        const char* name;
        bool caution, restricted;
        std::vector<bool> expected;  // restricted area, anchorage, acknowledged anchorage
    };
    // Each step builds on the one before and changes at least one switch, so each must notify. In
    // the second, only the caution switch changes and the restricted area keeps sounding.
    const Step steps[] = {
        {"caution areas ticked", true, true, {true, true, false}},
        {"caution areas unticked", false, true, {true, false, false}},
        {"restricted areas unticked", false, false, {false, false, false}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const int before = alarmtest::notifications;
        // No evaluation follows, so the setters themselves have to update the listed entries.
        manager.SetCautionAreaAudible(step.caution);
        manager.SetRestrictedAreaAudible(step.restricted);
        EXPECT_EQ(audible(), step.expected);
        EXPECT_GT(alarmtest::notifications, before) << "the list and the banner are not told";
    }
}

TEST_F(ChartDangerAlarmsTest, CautionNoLongerFoundIsClearedLikeAnyCondition) {
    const DangerList both{Found(kRestrictedArea, 1), Found(kAnchorageArea, 2)};
    manager.EvaluateChartDangers(nullptr, &both, false);
    const ObjectKey restricted = both[0].key;
    manager.AcknowledgeAlarm(1524, 524, &restricted);

    const DangerList none;
    const int before = alarmtest::notifications;
    manager.EvaluateChartDangers(&none, &none, false);
    EXPECT_GT(alarmtest::notifications, before);
    // The acknowledged one goes; the unacknowledged one waits, inactive, for the navigator.
    const auto left = Cautions();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->objectId, both[1].key);
    EXPECT_FALSE(left[0]->active);
    EXPECT_FALSE(left[0]->acknowledged);

    // Found again before acknowledgement: the same entry becomes active.
    const std::int32_t sequence = left[0]->sequence;
    const DangerList again{Found(kAnchorageArea, 2)};
    manager.EvaluateChartDangers(nullptr, &again, false);
    ASSERT_EQ(Cautions().size(), 1u);
    EXPECT_TRUE(Cautions()[0]->active);
    // An unchanged sequence number shows that the entry was reused, not removed and raised anew.
    EXPECT_EQ(Cautions()[0]->sequence, sequence);

    // Gone and acknowledged: removed.
    manager.EvaluateChartDangers(nullptr, &none, false);
    // Here the condition ends before the acknowledgement, the reverse of the restricted area
    // above; the entry goes once both have happened.
    manager.AcknowledgeAlarm(1524, 524);
    EXPECT_TRUE(Cautions().empty());
}

TEST_F(ChartDangerAlarmsTest, FailedSearchRaisesNotWorkingAlarm) {
    // The failure marker travels in the caution list beside real finds, which must still be
    // evaluated.
    const DangerList cautions{TDangerObject::FailureMarker(alarmtest::fakeNow), Found(kAnchorageArea, 2)};
    manager.EvaluateChartDangers(nullptr, &cautions, false);
    const TAlarm* failed = Listed(1278, 278);
    ASSERT_NE(failed, nullptr);
    EXPECT_TRUE(failed->active);
    EXPECT_TRUE(failed->audible);
    EXPECT_TRUE(failed->isAlarm);
    EXPECT_EQ(failed->text, "Antigrounding check not working");
    // The marker is not taken for a caution area.
    ASSERT_EQ(Cautions().size(), 1u);
    EXPECT_EQ(Cautions()[0]->text, "Anchorage area");

    // A list without the marker means the search worked again, which ends alarm 278.
    const DangerList fine{Found(kAnchorageArea, 2)};
    manager.EvaluateChartDangers(nullptr, &fine, false);
    EXPECT_FALSE(Has(1278, 278));
}

TEST_F(ChartDangerAlarmsTest, SuspendedOrWrongThreadDoesNothing) {
    const DangerList major{Found(kDepthArea, 1)};
    manager.SetSuspended(true);
    manager.EvaluateChartDangers(&major, &major, false);
    EXPECT_TRUE(manager.List().empty());
    // Lifted first, so that the calling thread is the only reason left for the next evaluation to
    // be ignored.
    manager.SetSuspended(false);

    std::thread worker([&] { manager.EvaluateChartDangers(&major, &major, false); });
    // Joining before the list is read keeps the two threads from touching the manager at once.
    worker.join();
    EXPECT_TRUE(manager.List().empty());
}

}  // namespace
