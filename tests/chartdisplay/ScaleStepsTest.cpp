/*
 * Checks the table of scale denominators, the lookup and text functions around it, and the
 * controller that applies a scale to the chart views. The controller takes its scale from a table
 * step or derives it from the radar range, then hands it to fake views that record what they
 * received. A refusal comes back as a false result plus a message number through a hook. The last
 * tests read the state computed for the level buttons and the scale panel.
 */
#include "chartdisplay/ScaleSteps.h"

#include <gtest/gtest.h>

#include "FakeChartView.h"

namespace {

// Strict ascent rules out duplicates and lets a lookup take the first entry that is not below a
// given denominator.
TEST(ScaleSteps, NineteenStepsFrom1500To100Million) {
    EXPECT_EQ(ScaleSteps.size(), 19u);
    EXPECT_EQ(ScaleSteps.front(), 1500u);
    EXPECT_EQ(ScaleSteps.back(), 100000000u);
    for (std::size_t i = 1; i < ScaleSteps.size(); ++i) EXPECT_LT(ScaleSteps[i - 1], ScaleSteps[i]);
}

// Values between two entries go to the coarser one: 30000 is step 7, 30001 already step 8. Both
// ends clamp, so 100 gives 0 and 4e8 gives 18, or 17 when the optional second argument lowers the
// top.
TEST(ScaleSteps, StepOfADenominator) {
    struct Case {
        const char* name;
        double denominator;
        int step;
    };
    const Case cases[] = {
        {"exact entry", 30000, 7},  {"just above an entry", 30001, 8}, {"smaller than all", 100, 0},
        {"largest", 100000000, 18}, {"beyond the table", 4e8, 18},     {"global level", 20000000, 17},
    };
    for (const Case& c : cases) EXPECT_EQ(ScaleStepOf(c.denominator), c.step) << c.name;
    EXPECT_EQ(ScaleStepOf(4e8, 17), 17) << "after a database update at most 17";
}

// From one million on the text switches to M, with a decimal only where needed: 2500000 gives
// 2.5M. The 100 M entry alone is expected with a space.
TEST(ScaleSteps, PanelTexts) {
    EXPECT_EQ(ScalePanelText(30000), "1:30000");
    EXPECT_EQ(ScalePanelText(1000000), "1:1M");
    EXPECT_EQ(ScalePanelText(20000000), "1:20M");
    EXPECT_EQ(ScalePanelText(100000000), "1:100 M");
    EXPECT_EQ(ScalePanelText(2500000), "1:2.5M");
}

// GoogleTest builds a new fixture for each test, so steps, flags and recorded calls do not carry
// over.
class ScaleControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Keeps the last message number; 0 means that no refusal was reported.
        scale.hooks.showScaleRefused = [this](int n) { refused = n; };
    }
    FakeChartView main, mini;
    ScaleController scale;
    int refused = 0;
};

// The new denominator is the old one times twice the range, divided by the view height in NM:
// 50000 * 12 / 3 = 200000, which is step 12.
TEST_F(ScaleControllerTest, RadarSlavedScaleShowsTwiceTheRadarRange) {
    // A view 3 NM high (3 minutes of latitude) at 1:50 000, radar range 6 NM.
    main.extent = {0, geodesy::LatToUnits(50.0), geodesy::LonToUnits(0.1), geodesy::LatToUnits(50.05)};
    scale.scaleDenominator = 50000.0f;
    scale.radarRangeNm = 6.0f;
    scale.radarRangeChanged = scale.radarSlaved = scale.autoDown = true;
    ASSERT_TRUE(scale.ApplyChartScale(main, mini, false));
    // 3 minutes of latitude are slightly more than 3 NM on the ellipsoid at 50 N.
    EXPECT_NEAR(main.lastScale, 200000.0, 700.0);
    EXPECT_EQ(scale.scaleStep, 12);
    // The change flag is consumed by a successful call.
    EXPECT_FALSE(scale.radarRangeChanged);

    // Passing exactly 3.0 NM avoids the ellipsoid's deviation, so these results can be compared
    // without a tolerance. Range 0 is raised to 1 NM: 50000 * 2 / 3 gives 33333. The last call
    // would reach 9.6e9, more than 32 bits hold, hence the check that the step stops at 17.
    const RadarSlavedScale exact = ComputeRadarSlavedScale(50000.0f, 6.0f, 3.0);
    EXPECT_EQ(exact.denominator, 200000u);
    EXPECT_EQ(exact.step, 12);
    EXPECT_EQ(ComputeRadarSlavedScale(50000.0f, 0.0f, 3.0).denominator, 33333u) << "range 0 counts as 1 NM";
    EXPECT_EQ(ComputeRadarSlavedScale(5e7f, 96.0f, 1.0).step, 17) << "never beyond step 17";
}

// The chart measured along the paint box's left edge, at the scale of the picture the view
// converts with: a turned chart's geographic extent (the box around it) is higher than
// the screen, and the last picture taken over may be of another scale.
TEST_F(ScaleControllerTest, RadarSlavedScaleIsMeasuredAlongTheScreen) {
    // 600 pixels are 3 minutes of latitude at 50 N, the view at 1:50 000.
    main.centre = {0, geodesy::LatToUnits(50.025)};
    // Together with the 600 pixel height this makes the left edge 0.05 degrees, or 3 minutes,
    // long.
    main.unitsPerPixel = geodesy::LatToUnits(0.05) / 600.0;
    main.scale = 50000.0f;
    // The turned chart's box: twice as high as the screen.
    main.extent = {0, geodesy::LatToUnits(50.0), geodesy::LonToUnits(0.1), geodesy::LatToUnits(50.1)};
    scale.chartHeightPixels = 600;
    // Each wrong source gives a clearly different result: this denominator would lead to 30000 *
    // 12 / 3 = 120000, and the 6 minute box to 50000 * 12 / 6 = 100000. Both lie far outside the
    // tolerance of 700.
    scale.scaleDenominator = 30000.0f;  // an older picture's
    scale.radarRangeNm = 6.0f;
    scale.radarRangeChanged = scale.radarSlaved = scale.autoDown = true;
    ASSERT_TRUE(scale.ApplyChartScale(main, mini, false));
    EXPECT_NEAR(main.lastScale, 200000.0, 700.0);
}

// Valid steps are 0 to 18. The first call only corrects the step and returns false without
// touching the view; the second applies the corrected step, 1:100000000.
TEST_F(ScaleControllerTest, StepOutsideTheTableIsClampedAndNothingApplied) {
    scale.scaleStep = 19;
    EXPECT_FALSE(scale.ApplyChartScale(main, mini, false));
    EXPECT_EQ(scale.scaleStep, 18);
    EXPECT_EQ(main.setScaleCalls, 0);
    EXPECT_TRUE(scale.ApplyChartScale(main, mini, false));
    EXPECT_EQ(main.lastScale, 100000000u);
}

TEST_F(ScaleControllerTest, LevelScaleIsPassedAsSecondScaleBelowStep13) {
    scale.scaleStep = 7;
    scale.levelScaleStep = 4;
    scale.ApplyChartScale(main, mini, true);
    EXPECT_EQ(main.lastScale, 30000u);
    EXPECT_EQ(main.lastSecondScale, 10000u);
    // The level step is still 4 here, so the second scale of 0 results from the chart step
    // reaching 13.
    scale.scaleStep = 13;
    scale.ApplyChartScale(main, mini, true);
    EXPECT_EQ(main.lastSecondScale, 0u);
}

// The number tells which operation was refused: 109 for the chart scale, 110 for the mini map.
TEST_F(ScaleControllerTest, RefusedScalesShowTheirMessages) {
    main.acceptScale = mini.acceptScale = false;
    scale.scaleStep = 5;
    EXPECT_FALSE(scale.ApplyChartScale(main, mini, false));
    EXPECT_EQ(refused, 109);
    scale.miniMapScaleStep = 9;
    EXPECT_FALSE(scale.ApplyMiniMapScale(mini));
    EXPECT_EQ(refused, 110);
    mini.initialised = false;
    // Cleared so that the earlier 110 cannot hide a new report. Both views would still refuse, so
    // 0 shows that the uninitialised mini view stopped the call before any attempt.
    refused = 0;
    EXPECT_FALSE(scale.ApplyChartScale(main, mini, false));
    EXPECT_EQ(refused, 0) << "nothing is tried while a view is not initialised";
}

TEST_F(ScaleControllerTest, LevelButtons) {
    // Levels 2 and 5 have data, 3 world only, 4 nothing: 4 is disabled in between.
    main.levels = {{2, 300000, true, false, false},
                   {3, 150000, false, true, false},
                   {4, 0, false, false, false},
                   {5, 22000, true, false, false}};
    // Levels 2 and 5 are highlighted, which disables 3 and 4 between them, even though 3 has world
    // data.
    const ScaleLevelState s = scale.UpdateScaleLevelButtons(main, {}, {});
    EXPECT_TRUE(s.enabled[2]);
    EXPECT_FALSE(s.enabled[3]) << "between highlighted levels, not highlighted";
    EXPECT_FALSE(s.enabled[4]);
    EXPECT_TRUE(s.highlighted[5]);
    EXPECT_EQ(s.image[2], 28);
    EXPECT_EQ(s.image[3], 11);
    EXPECT_EQ(s.currentLevel, 2) << "lowest highlighted level without a legend";
    EXPECT_EQ(s.levelScaleStep, 14);

    // With no levels left the pressed level falls back to 0, while the current level becomes 9,
    // outside the eight level indexes.
    main.levels.clear();
    const ScaleLevelState none = scale.UpdateScaleLevelButtons(main, {}, {{false, false, 3}});
    EXPECT_EQ(none.pressedLevel, 0);
    EXPECT_EQ(none.levelScaleStep, 16) << "Global level by its level step, not the button's 17";
    EXPECT_EQ(none.currentLevel, 9);
    EXPECT_TRUE(none.nonOfficialInView);
}

// The second argument is a comparison result: 1 means overscale with colour code 7, -1 gives code
// 25, and 0 leaves the overlay colours unused. The text comes from the controller's denominator.
TEST_F(ScaleControllerTest, ScalePanelColoursByComparison) {
    scale.scaleDenominator = 30000.0f;
    ScalePanelState p = scale.UpdateScalePanel(false, 1);
    EXPECT_TRUE(p.overscale);
    EXPECT_EQ(p.panelColourCode, 7);
    EXPECT_EQ(p.text, "1:30000");
    p = scale.UpdateScalePanel(false, -1);
    EXPECT_FALSE(p.overscale);
    EXPECT_EQ(p.panelColourCode, 25);
    p = scale.UpdateScalePanel(false, 0);
    EXPECT_FALSE(p.useOverlayColours);
}

}  // namespace
