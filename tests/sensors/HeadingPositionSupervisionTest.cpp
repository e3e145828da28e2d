/*
 * Runs the heading, position and low-speed supervision on hand-made inputs and checks its
 * difference counters and the raise and clear calls that reach a fake alarm manager. Each table
 * case starts a fresh supervision and a fresh fake, feeds one Tick per step, which stands for one
 * second, and compares totals only after the last step. The same input structure lives through all
 * steps of a case, so a step changes only what it sets. The last test goes the other way: it fills
 * the global sensor state and settings and checks the inputs built from them.
 */
#include "sensors/HeadingPositionSupervision.h"

#include <gtest/gtest.h>

#include <vector>

#include "SensorTestSupport.h"
#include "frame/core/SettingsRecord.h"

namespace {

// Goes through the recorded calls and counts those with this code and this direction, raise or
// clear. Calls for other codes are skipped, because one Tick may serve several alarms. The key is
// checked on every call with the code, also on those not counted, so a wrong key fails the test
// even when the number is right.
int Count(const FakeAlarms& alarms, bool raise, int code) {
    int n = 0;
    for (const FakeAlarms::Call& c : alarms.calls) {
        if (c.code != code) continue;
        EXPECT_EQ(c.key, 1000 + code);
        if (c.raise == raise) ++n;
    }
    return n;
}

// Both sources alive well above the comparison threshold unless a tick says otherwise.
constexpr int kAlive = 20;

// The result stays between 0 and 180 whichever heading comes first. 0 and 181 give 360 - 181 =
// 179, and 725 against 3 is 722, which is 2 after two full turns are taken off.
TEST(DirectionDifference, TakesTheShortWayRound) {
    struct Case {
        const char* name;
        double a, b, expected;
    };
    const Case cases[] = {
        {"across north", 359.0, 1.0, 2.0},
        {"across north reversed", 1.0, 359.0, 2.0},
        {"plain", 10.0, 14.5, 4.5},
        {"opposite", 90.0, 270.0, 180.0},
        {"just past opposite", 0.0, 181.0, 179.0},
        {"beyond a full turn", 725.0, 3.0, 2.0},
        {"negative heading", -2.0, 2.0, 4.0},
    };
    for (const Case& c : cases) EXPECT_NEAR(DirectionDifferenceDeg(c.a, c.b), c.expected, 1e-9) << c.name;
}

TEST(HeadingDifference, CountsRaisesAndClears) {
    struct Step {
        float h1, h2;
        // Steps that give only headings count as alive on both sources; a step needs the counters
        // only to show a heading running out, lost or still young.
        int alive1 = kAlive, alive2 = kAlive;
    };
    struct Case {
        const char* name;
        bool fitted, gyroComparison;
        float limit;  // the setting; not used without track steering
        std::vector<Step> steps;
        // The count is the one left after the last step, while raises and clears are totals over
        // the whole case.
        int finalCount, raises, clears;
    };
    const Step over{10.0f, 14.0f};   // 4 degrees apart
    const Step hold{10.0f, 12.5f};   // 2.5: between 0.8 x 3 and 3
    const Step under{10.0f, 12.0f};  // 2 < 2.4
    // A tick below 0.8 x limit sends a clear even when nothing was raised, so two ticks at 2
    // degrees give two clears. In the case of the heading that just ran out, the four counts are
    // dropped with one clear and the last step starts again at 1.
    const Case cases[] = {
        {"four seconds over the limit do not raise", true, false, 3.0f, {over, over, over, over}, 4, 0, 0},
        {"the fifth raises once, later ones do not",
         true,
         false,
         3.0f,
         {over, over, over, over, over, over, over},
         7,
         1,
         0},
        {"between 0.8 x limit and the limit holds the count",
         true,
         false,
         3.0f,
         {over, over, over, hold, hold, over},
         4,
         0,
         0},
        {"below 0.8 x limit resets and clears", true, false, 3.0f, {over, over, over, over, over, under}, 0, 1, 1},
        {"359 and 1 are 2 degrees apart", true, false, 3.0f, {{359.0f, 1.0f}, {359.0f, 1.0f}}, 0, 0, 2},
        {"358 and 2 are 4 degrees apart", true, false, 3.0f, {{358.0f, 2.0f}, {358.0f, 2.0f}}, 2, 0, 0},
        {"a heading that just ran out resets",
         true,
         false,
         3.0f,
         {over, over, over, over, {10.0f, 14.0f, kAlive, 0}, over},
         1,
         0,
         1},
        {"counters 1 to 6 are not compared and keep the count",
         true,
         false,
         3.0f,
         {over, over, {10.0f, 10.0f, 6, kAlive}, {10.0f, 10.0f, kAlive, 1}},
         2,
         0,
         0},
        {"a lost heading keeps the count", true, false, 3.0f, {over, {10.0f, 10.0f, -1, kAlive}}, 1, 0, 0},
        {"without track steering the limit is 2.5",
         false,
         true,
         20.0f,
         {{0.0f, 3.0f}, {0.0f, 3.0f}, {0.0f, 3.0f}, {0.0f, 3.0f}, {0.0f, 3.0f}},
         5,
         1,
         0},
        {"with track steering the setting is the limit", true, true, 20.0f, {{0.0f, 3.0f}}, 0, 0, 1},
        {"neither track steering nor comparison: nothing", false, false, 1.0f, {over, over}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeAlarms alarms;
        // The count lives in this object from tick to tick, so sharing it between cases would
        // carry one case's seconds into the next.
        HeadingPositionSupervision supervision;
        HeadingPositionInputs in;
        in.trackSteeringFitted = c.fitted;
        in.gyroComparisonOn = c.gyroComparison;
        in.headingLimitDeg = c.limit;
        for (const Step& s : c.steps) {
            in.heading1Deg = s.h1;
            in.heading2Deg = s.h2;
            in.heading1Alive = s.alive1;
            in.heading2Alive = s.alive2;
            supervision.Tick(in, &alarms);
        }
        EXPECT_EQ(supervision.GyroDiffCount(), c.finalCount);
        EXPECT_EQ(Count(alarms, true, kHeadingDifferenceAlarm), c.raises);
        EXPECT_EQ(Count(alarms, false, kHeadingDifferenceAlarm), c.clears);
    }
}

TEST(PositionDifference, CountsRaisesAndClears) {
    // On the equator one minute of latitude is 0.995 NM; the limit is 0.10 NM.
    const auto apart = [](double minutes) { return geodesy::LatToUnits(minutes / 60.0); };
    struct Step {
        double minutesApart;
        int alive1 = kAlive, alive2 = kAlive;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int finalCount, raises, clears;
    };
    // With the limit at 0.10 NM the clear threshold is 0.08 NM. The steps come to about 0.2985,
    // 0.0896 and 0.0498 NM, so the middle one stays inside the hold band after the 0.995 scaling.
    const Step over{0.3}, hold{0.09}, under{0.05};
    const Case cases[] = {
        {"five seconds apart raise once", {over, over, over, over, over, over}, 6, 1, 0},
        {"between 0.8 x limit and the limit holds the count", {over, over, hold, over}, 3, 0, 0},
        {"close again resets and clears", {over, over, over, over, over, under}, 0, 1, 1},
        {"a position that just ran out resets", {over, over, {0.3, 0, kAlive}}, 0, 0, 1},
        {"a young position is not compared", {over, {0.3, kAlive, 6}}, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeAlarms alarms;
        HeadingPositionSupervision supervision;
        HeadingPositionInputs in;
        in.trackSteeringFitted = true;
        in.positionLimitNm = 0.10f;
        // The first position lies on the equator and the second shares its longitude, so the
        // distance comes from latitude alone.
        in.position1 = {geodesy::LonToUnits(5.0), 0};
        for (const Step& s : c.steps) {
            in.position2 = {in.position1.lon, apart(s.minutesApart)};
            in.position1Alive = s.alive1;
            in.position2Alive = s.alive2;
            supervision.Tick(in, &alarms);
        }
        EXPECT_EQ(supervision.PositionDiffCount(), c.finalCount);
        EXPECT_EQ(Count(alarms, true, kPositionDifferenceAlarm), c.raises);
        EXPECT_EQ(Count(alarms, false, kPositionDifferenceAlarm), c.clears);
    }

    // Without track steering the positions are not compared, even with the gyro comparison.
    FakeAlarms alarms;
    HeadingPositionSupervision supervision;
    HeadingPositionInputs in;
    // The gyro comparison is enough to compare headings but not positions. One minute is about ten
    // times the limit and six ticks are more than the five a raise needs, so only the absent track
    // steering keeps the count at 0.
    in.gyroComparisonOn = true;
    in.positionLimitNm = 0.10f;
    in.position1Alive = in.position2Alive = kAlive;
    in.position2 = {0, apart(1.0)};
    for (int i = 0; i < 6; ++i) supervision.Tick(in, &alarms);
    EXPECT_EQ(supervision.PositionDiffCount(), 0);
    EXPECT_EQ(Count(alarms, true, kPositionDifferenceAlarm), 0);
}

// One tick decides each case, as this alarm has no counting delay. Speed is compared by amount and
// must be below the limit to raise: -4 kn counts as 4 and clears, -1 kn counts as 1 and raises,
// and exactly 3 clears. Each case that does not raise must send a clear.
TEST(LowSpeed, RaisedOnlyWhileTrackSteeringIsSelectedAndUnguarded) {
    struct Case {
        const char* name;
        bool fitted, selected, guard;
        float sog;
        int raises, clears;
    };
    const Case cases[] = {
        {"too slow", true, true, false, 2.0f, 1, 0},
        {"fast enough", true, true, false, 4.0f, 0, 1},
        {"exactly the limit is enough", true, true, false, 3.0f, 0, 1},
        {"astern counts by its amount", true, true, false, -4.0f, 0, 1},
        {"slow astern", true, true, false, -1.0f, 1, 0},
        {"a running guard clears", true, true, true, 0.0f, 0, 1},
        {"not selected clears", true, false, false, 0.0f, 0, 1},
        {"selected without an autopilot clears", false, true, false, 0.0f, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeAlarms alarms;
        HeadingPositionSupervision supervision;
        HeadingPositionInputs in;
        in.trackSteeringFitted = c.fitted;
        in.trackSteeringSelected = c.selected;
        in.trackGuardRunning = c.guard;
        in.sogKn = c.sog;
        in.lowSpeedLimitKn = 3.0f;
        supervision.Tick(in, &alarms);
        EXPECT_EQ(Count(alarms, true, kLowSpeedAlarm), c.raises);
        EXPECT_EQ(Count(alarms, false, kLowSpeedAlarm), c.clears);
    }
}

TEST(HeadingPositionSupervision, CountsRunWithoutAnAlarmManager) {
    HeadingPositionSupervision supervision;
    HeadingPositionInputs in;
    in.trackSteeringFitted = true;
    in.trackSteeringSelected = true;
    in.headingLimitDeg = 1.0f;
    in.heading1Alive = in.heading2Alive = kAlive;
    in.heading2Deg = 5.0f;
    // Six ticks go one past the fifth, where the alarm would be raised, so the raise step is also
    // passed with a null manager and the count still goes on.
    for (int i = 0; i < 6; ++i) supervision.Tick(in, nullptr);
    EXPECT_EQ(supervision.GyroDiffCount(), 6);
}

// Keeps a copy of the global settings, which tests in the same process share. The copy is taken
// after the base set-up and put back before the base tear-down, in mirrored order.
class HeadingPositionGlobalsTest : public SensorTest {
protected:
    void SetUp() override {
        SensorTest::SetUp();
        savedSettings_ = SettingsRecord;
    }
    void TearDown() override {
        SettingsRecord = savedSettings_;
        SensorTest::TearDown();
    }

private:
    SettingsRecordData savedSettings_{};
};

TEST_F(HeadingPositionGlobalsTest, InputsComeFromSensorStateAndSettings) {
    // The paired values differ, so an input filled from the wrong source or counter shows up.
    SensorTimeouts[kCounterPosition1] = 11;
    SensorTimeouts[kCounterPosition2] = 12;
    SensorTimeouts[kCounterHeading1] = 14;
    SensorTimeouts[kCounterHeading2] = -1;
    OwnShipState.heading1 = 359.0f;
    OwnShipState.heading2 = 1.0f;
    OwnShipState.position1Lon = 10.5;
    OwnShipState.position1Lat = 54.25;
    OwnShipState.position2Lat = -1.0;
    OwnShipState.sog1 = 7.5f;
    SettingsRecord.headingDifferenceLimit = 4;
    SettingsRecord.positionDifferenceLimit = 25;
    SettingsRecord.minimumSpeed = 3;
    SettingsRecord.HDTalarm = 1;

    HeadingPositionInputs in = HeadingPositionInputsFromGlobals();
    EXPECT_EQ(in.position1Alive, 11);
    EXPECT_EQ(in.position2Alive, 12);
    EXPECT_EQ(in.heading1Alive, 14);
    EXPECT_EQ(in.heading2Alive, -1);
    EXPECT_FLOAT_EQ(in.heading1Deg, 359.0f);
    EXPECT_FLOAT_EQ(in.heading2Deg, 1.0f);
    EXPECT_EQ(in.position1.lon, geodesy::LonToUnits(10.5));
    EXPECT_EQ(in.position1.lat, geodesy::LatToUnits(54.25));
    EXPECT_EQ(in.position2.lat, geodesy::LatToUnits(-1.0));
    EXPECT_FLOAT_EQ(in.sogKn, 7.5f);
    EXPECT_FLOAT_EQ(in.headingLimitDeg, 4.0f);
    EXPECT_NEAR(in.positionLimitNm, 0.25f, 1e-6) << "the setting is in hundredths of a mile";
    EXPECT_FLOAT_EQ(in.lowSpeedLimitKn, 3.0f);
    EXPECT_TRUE(in.gyroComparisonOn);
    // No autopilot port has been set at this point, so track steering counts as not fitted; the
    // end of the test sets one.
    EXPECT_FALSE(in.trackSteeringFitted);
    EXPECT_FALSE(in.trackSteeringSelected);

    Slot(kSlotTrackControl, 5);
    // The inputs are a snapshot, so they are built anew to see the changed slot.
    EXPECT_TRUE(HeadingPositionInputsFromGlobals().trackSteeringFitted) << "an autopilot port is set";
}

}  // namespace
