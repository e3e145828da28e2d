/*
 * Checks when the chart view is moved to keep the own ship in sight, and where its new centre is
 * put. Fast() builds a complete set of inputs; a test changes the few fields it is about, calls
 * AutoFollowOwnShip with a fake view and a state, then reads the pixel the view was told to centre
 * on. A pending flag in the state blocks further moves until it is cleared. The last test covers
 * keeping dialogs off the panels.
 */
#include "chartdisplay/AutoFollow.h"

#include <gtest/gtest.h>

#include "FakeChartView.h"

namespace {

// A 1000 x 1000 client at scale step 10; sens 5 and off 2 give a margin of 40 px.
AutoFollowInputs Fast(IntPoint ship, float cog) {
    AutoFollowInputs in;
    in.centre = {500, 500};
    in.width = in.height = 1000;
    in.ownShipPixel = ship;
    in.cog1 = cog;
    in.sog1 = 10.0f;
    in.scaleStep = 10;
    in.boatSens = 5;
    in.boatOff = 2;
    in.autoDown = true;
    return in;
}

TEST(AutoFollow, LookAheadMarginAroundTheCentre) {
    struct Case {
        const char* name;
        float cog;
        IntPoint ship;
        bool moves;
    };
    // Screen y grows downwards, so at heading 0 a ship at y 539 is 39 px behind the centre and
    // within the 40 px margin, while 541 is outside it. At heading 45 the ship at (400, 600) lies
    // 141 px behind the centre along its course.
    const Case cases[] = {
        {"heading 0, 39 px below", 0, {500, 539}, true},      {"heading 0, 41 px below", 0, {500, 541}, false},
        {"heading 0, above the centre", 0, {500, 450}, true}, {"heading 90, 39 px left", 90, {461, 500}, true},
        {"heading 90, 41 px left", 90, {459, 500}, false},    {"heading 180, 41 px above", 180, {500, 459}, false},
        {"heading 180, 39 px above", 180, {500, 461}, true},  {"heading 45, well behind", 45, {400, 600}, false},
        {"heading 45, at the centre", 45, {500, 500}, true},
    };
    for (const Case& c : cases) {
        FakeChartView view;
        AutoFollowState state;
        EXPECT_EQ(AutoFollowOwnShip(view, Fast(c.ship, c.cog), state, false), c.moves) << c.name;
        EXPECT_EQ(state.margin, 40) << c.name;
        EXPECT_EQ(state.viewChangePending, c.moves) << c.name;
    }
}

TEST(AutoFollow, NeverAtStep18NorWhileAPictureIsAwaitedNorWithoutAuto) {
    FakeChartView view;
    AutoFollowState state;
    // Force is true in all three calls below, so it overrides none of these refusals.
    AutoFollowInputs in = Fast({500, 500}, 0);
    in.scaleStep = 18;
    EXPECT_FALSE(AutoFollowOwnShip(view, in, state, true));
    in.scaleStep = 10;
    in.autoDown = false;
    EXPECT_FALSE(AutoFollowOwnShip(view, in, state, true));
    in.autoDown = true;
    state.viewChangePending = true;
    EXPECT_FALSE(AutoFollowOwnShip(view, in, state, true));
    EXPECT_EQ(view.centerCalls, 0);
}

TEST(AutoFollow, MoveCentresAheadOfTheShip) {
    FakeChartView view;
    AutoFollowState state;
    // Heading 0 at the centre: d = trunc(3 x 1000 x 0.04) = 120 px ahead.
    ASSERT_TRUE(AutoFollowOwnShip(view, Fast({500, 500}, 0), state, false));
    EXPECT_EQ(view.lastCentredPixel, (IntPoint{500, 380}));
    EXPECT_TRUE(state.manualMoveReset);
    // With force the ship is put d px straight below the centre whatever its course.
    state.viewChangePending = false;
    // The flag is cleared first because a pending move would refuse this call. The target is y 300
    // - 120 = 180; following course 90 would have given (420, 300).
    ASSERT_TRUE(AutoFollowOwnShip(view, Fast({300, 300}, 90), state, true));
    EXPECT_EQ(view.lastCentredPixel, (IntPoint{300, 180}));
}

// The view reads the target on the picture shown; while that picture is still of another
// scale, the distance ahead is taken over to it, so that the ship stays in sight.
TEST(AutoFollow, WhileANewScaleIsDrawnTheCentreStaysTheDistanceAheadAtTheViewsScale) {
    struct Case {
        const char* name;
        float shown;
        IntPoint centred;
    };
    // The 120 px are multiplied by the view's scale over the shown one: 120 x 80000 / 6000000 =
    // 1.6 px gives y 498, and 120 x 80000 / 40000 = 240 px gives y 260.
    const Case cases[] = {
        {"picture at the view's scale", 80000.0f, {500, 380}},
        {"picture still at 1:6 000 000", 6000000.0f, {500, 498}},
        {"picture still at 1:40 000", 40000.0f, {500, 260}},
    };
    for (const Case& c : cases) {
        FakeChartView view;
        view.scale = 80000.0f;
        view.shownScale = c.shown;
        AutoFollowState state;
        ASSERT_TRUE(AutoFollowOwnShip(view, Fast({500, 500}, 0), state, true)) << c.name;
        EXPECT_EQ(view.lastCentredPixel, c.centred) << c.name;
    }
}

TEST(AutoFollow, SlowModeUsesTheSensitivityBox) {
    struct Case {
        const char* name;
        float sog;
        int scaleStep;
        int sens;
        IntPoint ship;
        bool moves;
    };
    // The box is a share of the 1000 px client: 2 % is 20 px, so 520 stays and 521 moves; 22 % is
    // 220 px. The last two rows put the ship on the 20 px edge, where slow mode keeps still.
    const Case cases[] = {
        {"sens 10: beyond 2 %", 0.5f, 10, 10, {521, 500}, true},
        {"sens 10: within 2 %", 0.5f, 10, 10, {520, 500}, false},
        {"sens 0: within 22 %", 0.5f, 10, 0, {720, 500}, false},
        {"sens 0: beyond 22 %", 0.5f, 10, 0, {721, 500}, true},
        {"fast speed but step 13 is slow", 10.0f, 13, 10, {500, 520}, false},
        {"1.0 kn without force is slow", 1.0f, 10, 10, {500, 520}, false},
    };
    for (const Case& c : cases) {
        FakeChartView view;
        AutoFollowState state;
        AutoFollowInputs in = Fast(c.ship, 0);
        in.sog1 = c.sog;
        in.scaleStep = c.scaleStep;
        in.boatSens = c.sens;
        EXPECT_EQ(AutoFollowOwnShip(view, in, state, false), c.moves) << c.name;
        if (c.moves) {
            EXPECT_EQ(view.lastCentredPixel, c.ship) << c.name << ": slow mode centres on the ship";
        }
    }
}

TEST(AutoFollow, RadarSlavedRotation) {
    FakeChartView view;
    AutoFollowState state;
    AutoFollowInputs in = Fast({500, 500}, 0);
    // Differs from the radar reference of 33, so the result shows which of the two was taken.
    in.courseUsed = 70.0f;
    in.radarSlaved = true;
    in.radarRotationLetter = 'C';
    in.radarCourseUpReference = 33.0f;
    ASSERT_TRUE(AutoFollowOwnShip(view, in, state, true));
    EXPECT_FLOAT_EQ(state.requestedRotation, 33.0f);
    EXPECT_FLOAT_EQ(view.lastRotation, 33.0f) << "the move's picture is drawn with the rotation the frame takes";
    EXPECT_TRUE(AutoFollowForce(3, 'H'));
    EXPECT_TRUE(AutoFollowForce(2, 'N'));
    EXPECT_FALSE(AutoFollowForce(1, 'H'));
}

TEST(KeepDialogInChartArea, StaysBelowThePanelTopAndLeftOfTheSidePanel) {
    // Chart panel top 50, side panel from x = 1000.
    EXPECT_EQ(KeepRectInChartArea(QRect(100, 10, 300, 200), 50, 1000, true), QRect(100, 50, 300, 200));
    // The right edge would be 800 + 300 = 1100, so the left one goes back to 1000 - 300 = 700.
    EXPECT_EQ(KeepRectInChartArea(QRect(800, 60, 300, 200), 50, 1000, true), QRect(700, 60, 300, 200));
    EXPECT_EQ(KeepRectInChartArea(QRect(100, 60, 1200, 200), 50, 1000, true), QRect(100, 60, 1000, 200));
    // With false the limit at x = 1000 is not applied and only the top is corrected.
    EXPECT_EQ(KeepRectInChartArea(QRect(800, 10, 300, 200), 50, 1000, false), QRect(800, 50, 300, 200));
}

}  // namespace
