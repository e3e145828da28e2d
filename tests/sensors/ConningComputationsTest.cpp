/*
 * Checks how heading, course and speed become rate of turn, bow and stern transverse speeds,
 * direction bits and a smoothed rate of turn, and how wind values are turned into a readout. The
 * pure functions are tested from tables of inputs and expected results. The stateful part is
 * driven through repeated runs, each standing for one second, where a module state carries the
 * previous headings and a ship record carries sensor values in and results out. The order of runs
 * therefore matters: the first only sets the starting heading, and later ones are measured against
 * it. One test takes the same path through the program's global records.
 */
#include "sensors/ConningComputations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "frame/core/SettingsRecord.h"
#include "sensors/OwnShipState.h"
#include "sensors/SensorCounters.h"

namespace {

TEST(ConningComputationsTest, HeadingChangeTakesTheShortWay) {
    struct Case {
        const char* name;
        double from, to, change;
    } cases[] = {
        {"359 to 1 is +2, not -358", 359, 1, 2}, {"1 to 359 is -2", 1, 359, -2},
        {"plain turn to starboard", 10, 40, 30}, {"no turn", 123, 123, 0},
        {"headings above 360", 725, 5, 0},       {"just under half a turn", 0, 179.5, 179.5},
    };
    // The difference is brought into half a turn either way: 1 - 359 = -358, plus 360 gives +2.
    // Whole turns drop out too, so 725 and 5 are the same heading.
    for (const Case& c : cases) EXPECT_NEAR(HeadingChange(c.from, c.to), c.change, 1e-9) << c.name;
}

// Two parts add up. The turn part is length times the change in radians, in knots: 100 x 0.01745 =
// 1.745 m/s = 3.39 kn, added at the bow and subtracted at the stern. The drift part is the speed
// split by course minus heading: the sine goes to both ends and the cosine to the longitudinal
// speed, so course 260 on heading 350 gives 2 x sin(-90) = -2.
TEST(ConningComputationsTest, TransverseSpeeds) {
    struct Case {
        const char* name;
        double course, speed, previous, heading, length;
        double bow, stern, longitudinal;
    } cases[] = {
        {"100 m ship turning 1 degree at speed 0", 0, 0, 0, 1, 100, 3.39, -3.39, 0},
        {"turning to port gives the bow to port", 0, 0, 1, 0, 100, -3.39, 3.39, 0},
        {"turn across north counts 2 degrees", 0, 0, 359, 1, 100, 6.79, -6.79, 0},
        {"straight ahead", 45, 10, 45, 45, 100, 0, 0, 10},
        {"straight astern", 225, 4, 45, 45, 100, 0, 0, -4},
        {"crabbing to starboard", 90, 2, 0, 0, 100, 2, 2, 0},
        {"crabbing to port while heading 350", 260, 2, 350, 350, 100, -2, -2, 0},
    };
    for (const Case& c : cases) {
        const ShipSpeedComponents s = ComputeTransverseSpeeds(c.course, c.speed, c.previous, c.heading, c.length);
        EXPECT_NEAR(s.bowTransverse, c.bow, 0.005) << c.name;
        EXPECT_NEAR(s.sternTransverse, c.stern, 0.005) << c.name;
        EXPECT_NEAR(s.longitudinal, c.longitudinal, 0.005) << c.name;
    }
}

class ConningRunTest : public ::testing::Test {
protected:
    // Only heading and length are filled in; a test that wants fresh sensors, timeouts or the
    // passed waypoint sets them on the returned copy.
    ConningInputs Inputs(double heading) const {
        ConningInputs in;
        in.headingDeg = heading;
        in.shipLengthM = 100;
        return in;
    }
    void Run(double heading) { RunConningComputations(state, Inputs(heading), ship); }

    // Both records live through all runs of one test, and the fixture gives each test new ones, so
    // no heading history passes between tests.
    ConningModuleState state;
    OwnShipStateRecord ship;
};

TEST_F(ConningRunTest, StartsFromTheFirstHeading) {
    // A ship lying still on 270 has not turned in its first second.
    Run(270);
    EXPECT_FLOAT_EQ(ship.rateOfTurn, 0);
    EXPECT_FLOAT_EQ(ship.transverseSpeed, 0);
    EXPECT_FLOAT_EQ(ship.sternTransverseSpeed, 0);
    EXPECT_DOUBLE_EQ(state.smoothedRateOfTurn, 0);
    // 0xFC covers the six direction bits: ahead or astern, and starboard or port for bow and
    // stern.
    EXPECT_EQ(ship.statusWord & 0xFC, 0);
}

TEST_F(ConningRunTest, TurnAcrossNorthAndTheRateOfTurn) {
    // The first run has nothing to compare with and adds a change of 0; the second adds +2, taken
    // across north.
    Run(359);
    Run(1);
    EXPECT_FLOAT_EQ(ship.rateOfTurn, 12.0f) << "6 x (+2)";
    EXPECT_NEAR(ship.transverseSpeed, 6.79, 0.005);
    EXPECT_NEAR(ship.sternTransverseSpeed, -6.79, 0.005);
    EXPECT_EQ(ship.statusWord & (kStatusBowStarboard | kStatusBowPort), kStatusBowStarboard);
    EXPECT_EQ(ship.statusWord & (kStatusSternStarboard | kStatusSternPort), kStatusSternPort);
    // The rate of turn is the sum of the last 9 changes: the 10th run drops the first.
    for (int i = 0; i < 8; ++i) Run(1 + i + 1);  // one degree a second
    // The loop steers 2 to 9, eight changes of +1. With the +2 they fill the window of nine, so
    // the sum is 10 and the rate 60.
    EXPECT_FLOAT_EQ(ship.rateOfTurn, 6.0f * (2 + 8));
    Run(10);
    EXPECT_FLOAT_EQ(ship.rateOfTurn, 6.0f * 9) << "the +2 change has left the window";
}

TEST_F(ConningRunTest, FreshSensorsKeepTheirValues) {
    // Course 0 at 5 kn gives the computed speeds further down something to split; this run also
    // makes 0 the previous heading.
    ship.cog1 = 0;
    ship.sog1 = 5;
    Run(0);
    // All three speeds from a sensor: nothing computed, but the heading moves on.
    ship.longitudinalSpeed = 1.5f;
    ship.transverseSpeed = 0.7f;
    ship.sternTransverseSpeed = -0.3f;
    ConningInputs in = Inputs(10);
    in.longitudinalFresh = in.bowTransverseFresh = in.sternTransverseFresh = true;
    RunConningComputations(state, in, ship);
    EXPECT_FLOAT_EQ(ship.longitudinalSpeed, 1.5f);
    EXPECT_FLOAT_EQ(ship.transverseSpeed, 0.7f);
    EXPECT_FLOAT_EQ(ship.sternTransverseSpeed, -0.3f);
    // The previous heading has to advance even when no speed is computed. Otherwise the next run
    // would see a 10 degree turn and add about 33.9 kn at the bow.
    EXPECT_DOUBLE_EQ(state.previousHeadingForSpeeds, 10);
    // Only the stern sensor fresh: the other two are computed from heading 10 on.
    in = Inputs(10);
    in.sternTransverseFresh = true;
    RunConningComputations(state, in, ship);
    EXPECT_NEAR(ship.longitudinalSpeed, 5 * std::cos(10 * M_PI / 180), 1e-4);
    EXPECT_NEAR(ship.transverseSpeed, -5 * std::sin(10 * M_PI / 180), 1e-4) << "no turn since the last run";
    EXPECT_FLOAT_EQ(ship.sternTransverseSpeed, -0.3f);
    // A fresh rate-of-turn sensor keeps its value.
    ship.rateOfTurn = 33;
    in = Inputs(20);
    in.rateOfTurnFresh = true;
    RunConningComputations(state, in, ship);
    EXPECT_FLOAT_EQ(ship.rateOfTurn, 33);
}

TEST_F(ConningRunTest, DirectionBits) {
    struct Case {
        const char* name;
        float longitudinal, bow, stern;
        std::int32_t bits;
    } cases[] = {
        {"below 0.1 kn sets nothing", 0.09f, -0.09f, 0.0f, 0},
        {"ahead, bow and stern to starboard", 3.0f, 0.2f, 0.1f,
         kStatusAhead | kStatusBowStarboard | kStatusSternStarboard},
        {"astern, bow and stern to port", -0.5f, -0.2f, -1.0f, kStatusAstern | kStatusBowPort | kStatusSternPort},
    };
    ConningInputs in = Inputs(0);
    // With all three speeds marked fresh the run keeps the table's values, so the bits are judged
    // on exactly these numbers.
    in.longitudinalFresh = in.bowTransverseFresh = in.sternTransverseFresh = true;
    for (const Case& c : cases) {
        // Bits outside the 12 the word holds go with the first bit cleared; the others stay.
        ship.statusWord = 0x7000 | 0x800 | 0xFC;
        // All six direction bits are set beforehand, so a case passes only if stale bits are
        // cleared as well as new ones set. 0.09 stays below the limit, while 0.1 already counts.
        ship.longitudinalSpeed = c.longitudinal;
        ship.transverseSpeed = c.bow;
        ship.sternTransverseSpeed = c.stern;
        RunConningComputations(state, in, ship);
        EXPECT_EQ(ship.statusWord & 0xFC, c.bits) << c.name;
        EXPECT_EQ(ship.statusWord & 0x800, 0x800) << c.name;
        EXPECT_EQ(ship.statusWord & ~0xFFF, 0) << c.name;
    }

    struct Flags {
        const char* name;
        bool finalWaypoint;
        std::int32_t heading1, heading2;
        std::int32_t bits;
    } flags[] = {
        {"route end", true, 10, 10, kStatusRouteEnd},
        {"heading 1 lost, heading 2 alive", false, -1, 5, kStatusOnHeading2},
        {"both headings lost", false, -1, -1, 0},
        {"heading 1 running out this second", false, 0, 5, 0},
    };
    // The switch to heading 2 needs the heading 1 counter below zero and heading 2 still alive. A
    // counter at 0 is not yet lost, so the last case sets nothing.
    for (const Flags& f : flags) {
        in.finalWaypointPassed = f.finalWaypoint;
        in.heading1Timeout = f.heading1;
        in.heading2Timeout = f.heading2;
        // Both bits start set, so an expected 0 proves that the run clears them.
        ship.statusWord = kStatusRouteEnd | kStatusOnHeading2;
        RunConningComputations(state, in, ship);
        EXPECT_EQ(ship.statusWord & (kStatusRouteEnd | kStatusOnHeading2), f.bits) << f.name;
    }
}

// Two thresholds force the result to 0: the plain mean of the 21 changes, then the weighted rate.
// The weights run from 0 for the oldest entry (index 0) to 20 for the newest, 210 in total.
TEST(ConningComputationsTest, SmoothedRateOfTurnOfTheMeanHeadingChanges) {
    struct Case {
        const char* name;
        std::array<double, 21> changes;
        double rate;
    };
    std::array<double, 21> all014{}, allOne{}, earlyBig{}, lateHalf{};
    all014.fill(0.14);
    allOne.fill(1.0);
    // The mean is 3.65 / 21 = 0.174, which passes 0.15. But 3.5 has weight 0 and 0.15 has weight
    // 1, so the rate is 60 x 0.15 / 210 = 0.043, under 0.45.
    earlyBig[0] = 3.5;
    earlyBig[1] = 0.15;
    // The 3.0 only lifts the mean to 3.5 / 21 = 0.167; with weight 0 it adds nothing to the rate,
    // which comes from the newest 0.5 alone: about 2.86.
    lateHalf[0] = 3.0;
    lateHalf[20] = 0.5;
    const Case cases[] = {
        {"mean change below 0.15 degree gives 0", all014, 0.0},
        {"a steady degree a second is 60 a minute", allOne, 60.0},
        {"mean enough but the weighted rate within 0.45", earlyBig, 0.0},
        {"newest changes weigh most", lateHalf, 60.0 * 20 * 0.5 / 210},
    };
    for (const Case& c : cases) EXPECT_NEAR(SmoothedRateOfTurn(c.changes), c.rate, 1e-9) << c.name;
}

TEST_F(ConningRunTest, SmoothedRateFollowsASteadyTurnAcrossNorth) {
    // Half a degree a second through north: the mean heading must not jump by 180.
    double h = 340;
    // The heading wraps at the 41st run, and the remaining runs carry the averaged headings
    // through north. Half a degree a second is 30 a minute.
    for (int i = 0; i < 60; ++i, h += 0.5) Run(std::fmod(h, 360.0));
    EXPECT_NEAR(state.smoothedRateOfTurn, 30.0, 1e-6);
    // A slow drift of 0.1 degree a second stays 0.
    ConningModuleState slow;
    // A separate state and record keep the turn just made out of the slow drift's history.
    OwnShipStateRecord other;
    for (int i = 0; i < 60; ++i) RunConningComputations(slow, Inputs(200 + 0.1 * i), other);
    EXPECT_DOUBLE_EQ(slow.smoothedRateOfTurn, 0.0);
}

TEST_F(ConningRunTest, AHeadingThatIsNoNumberChangesNothing) {
    Run(90);
    // A marker value: had either run below been computed, the steady heading would have replaced
    // it with 0. A stored NaN would also spoil every later difference.
    ship.rateOfTurn = 5;
    const ConningModuleState before = state;
    Run(std::numeric_limits<double>::quiet_NaN());
    Run(std::numeric_limits<double>::infinity());
    EXPECT_DOUBLE_EQ(state.previousHeadingForTurn, before.previousHeadingForTurn);
    EXPECT_DOUBLE_EQ(state.previousMeanHeading, before.previousMeanHeading);
    EXPECT_FLOAT_EQ(ship.rateOfTurn, 5);
}

TEST(ConningComputationsTest, ProgramRunReadsTheSensorsGlobals) {
    // These records are global and shared by the tests of this program, so they are reset before
    // use and again at the end.
    ResetOwnShipState();
    ResetConningState();
    SettingsRecord.boat_length = 100;
    SensorTimeouts[kCounterHeading1] = -1;
    SensorTimeouts[kCounterHeading2] = 7;
    CourseUsed = 359;
    // Makes 359 the starting heading; the second call then sees the +2 turn to 1.
    UpdateConningComputations(false);
    CourseUsed = 1;
    // A zero freshness counter lets the rate be computed (6 x 2 = 12), while the stern's 10
    // protects the 0.4 set below.
    OwnShipState.rotFresh = 0;
    OwnShipState.sternSpeedFresh = 10;
    OwnShipState.sternTransverseSpeed = 0.4f;
    UpdateConningComputations(true);
    EXPECT_NEAR(OwnShipState.transverseSpeed, 6.79, 0.005);
    EXPECT_FLOAT_EQ(OwnShipState.sternTransverseSpeed, 0.4f) << "the stern sensor is fresh";
    EXPECT_FLOAT_EQ(OwnShipState.rateOfTurn, 12.0f);
    EXPECT_EQ(OwnShipState.statusWord & (kStatusRouteEnd | kStatusOnHeading2), kStatusRouteEnd | kStatusOnHeading2);
    ResetConningState();
    EXPECT_FALSE(ConningState.started);
    ResetOwnShipState();
    SettingsRecord.boat_length = 0;
}

TEST(ConningComputationsTest, WindReadout) {
    struct Picture {
        double speed;
        int picture;
    } pictures[] = {{0, 0}, {4.99, 0}, {5, 1}, {9.49, 1}, {9.5, 2}, {14.49, 2}, {14.5, 3}, {40, 3}};
    // A limit belongs to the higher picture: 4.99 still shows 0 and 5 shows 1.
    for (const Picture& p : pictures) EXPECT_EQ(WindArrowPicture(p.speed), p.picture) << p.speed << " m/s";

    struct Beaufort {
        double speed;
        int number;
    } beaufort[] = {{0, 0}, {0.2, 0}, {0.21, 1}, {5.4, 3}, {9.5, 5}, {10.7, 5}, {32.6, 11}, {32.7, 12}, {60, 12}};
    // Here the upper limit belongs to the lower number: 0.2 is still 0 and 0.21 is 1. The scale
    // stops at 12.
    for (const Beaufort& b : beaufort) EXPECT_EQ(BeaufortNumber(b.speed), b.number) << b.speed << " m/s";

    EXPECT_DOUBLE_EQ(WindValueInUnit(9.5, WindUnit::MetresPerSecond), 9.5);
    // The tolerance fixes the factor at 1.943846; 3600/1852 would differ by about 0.000015 here
    // and fail.
    EXPECT_NEAR(WindValueInUnit(10, WindUnit::Knots), 19.43846, 1e-9);
    EXPECT_DOUBLE_EQ(WindValueInUnit(9.5, WindUnit::Beaufort), 5);
    // One decimal below 10, none from 10 on.
    EXPECT_EQ(WindValueDecimals(9.95), 1);
    EXPECT_EQ(WindValueDecimals(10), 0);

    struct Angle {
        const char* name;
        bool relative;
        double relativeAngle, heading, direction, angle;
    } angles[] = {
        {"relative from starboard beam", true, 90, 0, 0, 270},
        {"relative from ahead", true, 0, 0, 0, 360},
        {"true, heading 10, wind from 30", false, 0, 10, 30, 340},
        {"true, heading 200, wind from 30", false, 0, 200, 30, 170},
    };
    // A relative wind gives 360 minus its angle, so dead ahead is 360 and not 0. A true wind gives
    // heading minus direction, raised by 360 when negative: 10 - 30 = -20 becomes 340.
    for (const Angle& a : angles)
        EXPECT_DOUBLE_EQ(WindArrowAngle(a.relative, a.relativeAngle, a.heading, a.direction), a.angle) << a.name;
}

}  // namespace
