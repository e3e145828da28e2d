/*
 * Checks the pure start-up calculations against fixed numbers, with no window or shared state,
 * mostly at the edges where a value is clamped, capped or replaced by a fallback.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "frame/app/StartUpValues.h"

TEST(StartUpValuesTest, ViewerWindowOnTheSecondMonitor) {
    struct Case {
        const char* name;
        int w, h, x, y, vw, vh;
        // x and y are the virtual desktop's origin, negative when the second monitor lies left of
        // or above the primary: -1280 + 2880 = 1600, the primary's width. The placed width there
        // is 2880 - 1600 - 7 = 1273.
        WindowPlacement expected;
    } cases[] = {
        {"right, same size", 1280, 1024, 0, 0, 2560, 1024, {1280, 0, 1273, 1017}},
        {"left of a larger primary", 1600, 1200, -1280, 0, 2880, 1200, {-1279, 0, 1273, 952}},
        {"above, same size", 1280, 1024, 0, -1024, 1280, 2048, {1, -1023, 1273, 1017}},
        {"below, narrower", 1280, 1024, 0, 0, 1280, 1792, {0, 1024, 1016, 761}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlaceViewerOnSecondMonitor(c.w, c.h, c.x, c.y, c.vw, c.vh), c.expected) << c.name;
    }
}

TEST(StartUpValuesTest, SafetyContourEntryIsTheFirstNotBelow) {
    struct Case {
        int safety;
        // Between entries the next higher is taken (13 gives 16); above 200 there is none, so 300
        // falls back to 200.
        int entry;
    } cases[] = {{0, 2}, {2, 2}, {11, 12}, {13, 16}, {200, 200}, {300, 200}};
    for (const Case& c : cases) EXPECT_EQ(SafetyContourEntry(c.safety), c.entry) << c.safety;
}

TEST(StartUpValuesTest, RateOfTurnScales) {
    struct Case {
        int r;
        // The slider maximum is 10 * r capped at 100, the gauge range 20 * r capped at 360: 12
        // gives 100 and 240, 20 gives 100 and 360.
        RateOfTurnScales expected;
    } cases[] = {
        {7, {70, 3, 2, 140, 15}}, {2, {20, 3, 1, 40, 9}},     {5, {50, 6, 1, 100, 11}},
        {9, {90, 4, 2, 180, 19}}, {12, {100, 3, 4, 240, 13}}, {20, {100, 3, 4, 360, 13}},
    };
    for (const Case& c : cases) {
        const RateOfTurnScales s = RateOfTurnScalesFor(c.r);
        EXPECT_EQ(s.sliderMaximum, c.expected.sliderMaximum) << c.r;
        EXPECT_EQ(s.sliderMajorTicks, c.expected.sliderMajorTicks) << c.r;
        EXPECT_EQ(s.sliderMinorTicks, c.expected.sliderMinorTicks) << c.r;
        EXPECT_EQ(s.gaugeRange, c.expected.gaugeRange) << c.r;
        EXPECT_EQ(s.gaugeMajorTicks, c.expected.gaugeMajorTicks) << c.r;
    }
}

TEST(StartUpValuesTest, WaypointWarningTimesByClass) {
    EXPECT_EQ(WaypointWarningTimesFor(1).warningSeconds, 120);
    EXPECT_EQ(WaypointWarningTimesFor(4).alarmSeconds, 60);
    EXPECT_EQ(WaypointWarningTimesFor(0).warningSeconds, 60);
    EXPECT_EQ(WaypointWarningTimesFor(0).alarmSeconds, 30);
}

TEST(StartUpValuesTest, StoredDatesOutsideTheRangeBecome1980) {
    EXPECT_EQ(ClampStoredDate(0.0), 29221.0);
    EXPECT_EQ(ClampStoredDate(52000.5), 29221.0);
    // NaN compares false with both bounds, so range comparisons alone could let it through.
    EXPECT_EQ(ClampStoredDate(std::nan("")), 29221.0);
    // The fraction, a time of day, must survive.
    EXPECT_EQ(ClampStoredDate(45000.25), 45000.25);
}

TEST(StartUpValuesTest, ChartSetListRows) {
    // A single set needs no list: 0 rows, not 1.
    EXPECT_EQ(DataSetListRows(1, 1), 0);
    EXPECT_EQ(DataSetListRows(2, 1), 2);
    EXPECT_EQ(DataSetListRows(8, 1), 5);
    EXPECT_EQ(DataSetListRows(8, 0), 3);
}
