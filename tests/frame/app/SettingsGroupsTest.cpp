/*
 * Checks the functions that carry fields of the settings record into the running program: the
 * safety contour, the course vector length, the alarm switches and the own ship's display. The
 * tests that apply a record build a zeroed one for each table row, fill in the fields under test,
 * make the call and compare the result. The record is input and output at once, because the
 * contour and display calls also write corrected values back into it. The alarm manager and the
 * chart frame live through all rows of their tables, so a row also shows that the state left by
 * the row before is overwritten.
 */
#include "frame/app/SettingsGroups.h"

#include <gtest/gtest.h>

#include <climits>

#include "alarms/AlarmManager.h"
#include "chartdisplay/ChartFrame.h"

namespace {

// The contour is the deeper of the chosen entry and the draught, and `user_safe` then moves to the
// first entry that is at least as deep. Entry 8 is 10 m: with a draught of 13 the contour becomes
// 13 and the entry 10, which is 16 m. A draught of 250 lies beyond the list, so the contour is 250
// while the entry stops at 17.
TEST(SettingsGroupsTest, SafetyContourFromTheEntryAndTheDraught) {
    struct Case {
        const char* name;
        int userSafe;
        int draught;
        int safety;  // metres stored in `safety` and returned
        int entry;   // `user_safe` afterwards
    };
    // Entries: 2 3 4 5 6 7 8 9 10 12 16 20 25 30 40 50 100 200 metres.
    const Case cases[] = {
        {"entry 8 is 10 m", 8, 0, 10, 8},
        {"shallower draught keeps the entry", 8, 5, 10, 8},
        {"draught equal to the entry keeps it", 8, 10, 10, 8},
        {"deeper draught raises the contour to it", 8, 13, 13, 10},
        {"draught on an entry selects that entry", 0, 12, 12, 9},
        {"draught deeper than every entry", 3, 250, 250, 17},
        {"first entry", 0, 0, 2, 0},
        {"last entry", 17, 0, 200, 17},
        {"one past the list takes the last entry", 18, 0, 200, 17},
        {"far past the list takes the last entry", 255, 0, 200, 17},
        {"negative draught is no draught", 4, -7, 6, 4},
    };
    for (const Case& c : cases) {
        SettingsRecordData s{};
        s.user_safe = static_cast<std::uint8_t>(c.userSafe);
        s.draught = static_cast<std::int16_t>(c.draught);
        EXPECT_EQ(ApplySafetyContourSetting(s), c.safety) << c.name;
        EXPECT_EQ(int{s.safety}, c.safety) << c.name;
        EXPECT_EQ(int{s.user_safe}, c.entry) << c.name;
        EXPECT_EQ(int{s.draught}, c.draught) << c.name << ": the draught is only read";
    }
}

// The two functions undo each other on all 18 entries. A depth between entries goes to the deeper
// one, so 11 m gives index 9, which is 12 m; depths and indexes outside the list take its nearest
// end.
TEST(SettingsGroupsTest, SafetyContourIndexAndEntryAgree) {
    for (int i = 0; i < 18; ++i) EXPECT_EQ(SafetyContourIndex(SafetyContourAt(i)), i) << i;
    struct Case {
        const char* name;
        int metres;
        int index;
    };
    const Case cases[] = {
        {"below the first entry", 0, 0},
        {"negative", -3, 0},
        {"between 10 and 12", 11, 9},
        {"beyond 200", 1000, 17},
    };
    for (const Case& c : cases) EXPECT_EQ(SafetyContourIndex(c.metres), c.index) << c.name;
    EXPECT_EQ(SafetyContourAt(-1), 2);
    EXPECT_EQ(SafetyContourAt(INT_MAX), 200);
}

// The index is not the number of minutes: 5 gives 6, but 6 gives 10 and 12 gives 30. Indexes
// outside 0 to 12 take the nearest end, out to the limits of int.
TEST(SettingsGroupsTest, CourseVectorMinutesOfTheBoxEntries) {
    struct Case {
        int index;
        int minutes;
    };
    const Case cases[] = {{INT_MIN, 1}, {-1, 1}, {0, 1}, {5, 6}, {6, 10}, {12, 30}, {13, 30}, {INT_MAX, 30}};
    for (const Case& c : cases) EXPECT_EQ(CourseVectorMinutesFor(c.index), c.minutes) << "index " << c.index;
}

// `alarm_ag` drives both the enabled and the audible state of antigrounding. Restricted areas
// sound when either `alarm_resare` or `alarm_caution` is set, while caution areas sound for
// `alarm_caution` alone.
TEST(SettingsGroupsTest, AlarmSwitchesReachTheAlarmManager) {
    struct Case {
        const char* name;
        std::uint8_t ag, resare, caution, posdanger;
        bool agEnabled, agAudible, restrictedAudible, possibleAudible, cautionAudible;
    };
    // One manager for all cases, in this order, so that every switch is turned on and off.
    const Case cases[] = {
        {"all on", 1, 1, 1, 1, true, true, true, true, true},
        {"all off", 0, 0, 0, 0, false, false, false, false, false},
        {"caution areas include the restricted ones", 0, 0, 1, 0, false, false, true, false, true},
        {"restricted areas alone", 0, 1, 0, 0, false, false, true, false, false},
        {"antigrounding alone", 1, 0, 0, 0, true, true, false, false, false},
        {"possible dangers alone", 0, 0, 0, 1, false, false, false, true, false},
        {"any non-zero byte is on", 2, 0, 0, 255, true, true, false, true, false},
    };
    AlarmManager alarms;
    for (const Case& c : cases) {
        SettingsRecordData s{};
        s.alarm_ag = c.ag;
        s.alarm_resare = c.resare;
        s.alarm_caution = c.caution;
        s.alarm_posdanger = c.posdanger;
        // Has to write the switches that are off as well: one that it skipped would keep the value
        // of the row before.
        ApplyAlarmSwitches(s, alarms);
        EXPECT_EQ(alarms.AntigroundingEnabled(), c.agEnabled) << c.name;
        EXPECT_EQ(alarms.AntigroundingAudible(), c.agAudible) << c.name;
        EXPECT_EQ(alarms.RestrictedAreaAudible(), c.restrictedAudible) << c.name;
        EXPECT_EQ(alarms.PossibleDangerAudible(), c.possibleAudible) << c.name;
        EXPECT_EQ(alarms.CautionAreaAudible(), c.cautionAudible) << c.name;
    }
}

// The vector entry goes through the minutes list, so 8 gives 15 minutes, and -4 and 40 give its
// ends, 1 and 30. The track bars are held within 0 to 10: 400 becomes 10 and INT_MIN becomes 0.
TEST(SettingsGroupsTest, OwnShipDisplaySettingsReachTheChartFrame) {
    struct Case {
        const char* name;
        std::uint8_t sign, outline, curved, bothPositions;
        int boatVector;
        int boatOff, boatSens;
        int minutes;  // vectorTime and the frame's vector length
        int boatOffAfter, boatSensAfter;
    };
    // One frame for all cases, so that every flag is turned on and off.
    const Case cases[] = {
        {"all on, 6 minutes", 1, 1, 1, 1, 5, 3, 7, 6, 3, 7},
        {"all off, 1 minute", 0, 0, 0, 0, 0, 0, 0, 1, 0, 0},
        {"any non-zero byte is on", 2, 0, 255, 0, 12, 10, 10, 30, 10, 10},
        {"track bars above 10 are clamped", 0, 1, 0, 1, 6, 11, 400, 10, 10, 10},
        {"negative track bars are clamped", 1, 0, 0, 0, 8, -1, INT_MIN, 15, 0, 0},
        {"vector entry below the list", 0, 0, 0, 0, -4, 5, 5, 1, 5, 5},
        {"vector entry beyond the list", 0, 0, 0, 0, 40, 5, 5, 30, 5, 5},
    };
    ChartFrame frame;
    for (const Case& c : cases) {
        SettingsRecordData s{};
        s.shipsign = c.sign;
        s.shipoutline = c.outline;
        s.curved_vector = c.curved;
        s.ship_pos2_show = c.bothPositions;
        s.boat_vector = static_cast<std::int16_t>(c.boatVector);
        s.boat_off = c.boatOff;
        s.boat_sens = c.boatSens;
        ApplyOwnShipDisplaySettings(s, frame);
        EXPECT_EQ(frame.items.shipSign, c.sign != 0) << c.name;
        EXPECT_EQ(frame.items.shipOutline, c.outline != 0) << c.name;
        EXPECT_EQ(frame.items.curvedVector, c.curved != 0) << c.name;
        EXPECT_EQ(frame.items.showBothPositions, c.bothPositions != 0) << c.name;
        EXPECT_EQ(frame.items.vectorTimeMinutes, static_cast<float>(c.minutes)) << c.name;
        EXPECT_EQ(int{s.vectorTime}, c.minutes) << c.name;
        EXPECT_EQ(frame.autoFollowInputs.boatOff, c.boatOffAfter) << c.name;
        EXPECT_EQ(frame.autoFollowInputs.boatSens, c.boatSensAfter) << c.name;
        // The record is corrected too, so that it is saved within range.
        EXPECT_EQ(int{s.boat_off}, c.boatOffAfter) << c.name;
        EXPECT_EQ(int{s.boat_sens}, c.boatSensAfter) << c.name;
    }
}

}  // namespace
