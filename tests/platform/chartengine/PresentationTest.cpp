#include <cmath>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/chartengine/ColourTokens.h"
#include "platform/chartengine/DisplaySettings.h"
#include "platform/chartengine/Presentation.h"
#include "platform/chartengine/ScaleBands.h"

using namespace chartengine;

namespace {

TEST(PresentationTest, ColourTokenPositions) {
    struct Case {
        const char* token;
        int position;
    };
    const Case cases[] = {{"NODTA", 0},  {"CHBLK", 2},  {"LANDF", 22}, {"DEPDW", 28}, {"UIBCK", 47}, {"RES04", 61},
                          {"BKAJ1", 61}, {"BKAJ2", 62}, {"LAND2", 63}, {"nodta", -1}, {"XXXXX", -1}};
    for (const Case& c : cases) EXPECT_EQ(ColourTokenIndex(c.token), c.position) << c.token;
    EXPECT_EQ(ColourTokenName(63), "LAND2");
    EXPECT_EQ(PaletteName(3), "Dusk");
    EXPECT_EQ(PaletteName(5), "");
}

TEST(PresentationTest, PalettesTellTheMainAreasApart) {
    std::set<QRgb> deepWater;
    for (int p = 0; p < kPaletteCount; ++p) {
        const ColourTable& t = PaletteColours(p);
        const ColourToken areas[] = {NODTA, LANDA, DEPDW, DEPMD, DEPMS, DEPVS, DEPIT};
        std::set<QRgb> distinct;
        for (ColourToken a : areas) distinct.insert(t[a]);
        EXPECT_EQ(distinct.size(), std::size(areas)) << PaletteName(p);
        // Soundings stay readable on deep water in every palette.
        EXPECT_NE(t[SNDG2], t[DEPDW]);
        deepWater.insert(t[DEPDW]);
    }
    EXPECT_GE(deepWater.size(), 4u);
    EXPECT_EQ(PaletteColours(9)[DEPDW], PaletteColours(0)[DEPDW]);
}

TEST(PresentationTest, DepthAreaShades) {
    struct Case {
        double d1, d2;
        bool twoShades;
        ColourToken expected;
    };
    // Shallow 2 m, safety 10 m, deep 20 m.
    const Case cases[] = {{-2, 0, false, DEPIT},  {0, 2, false, DEPVS},   {2, 5, false, DEPMS},
                          {10, 15, false, DEPMD}, {20, 30, false, DEPDW}, {5, 10, false, DEPMS},
                          {5, 10, true, DEPVS},   {10, 20, true, DEPDW},  {NAN, 5, false, DEPVS}};
    for (const Case& c : cases)
        EXPECT_EQ(DepthAreaColour(c.d1, c.d2, 2.0, 10.0, 20.0, c.twoShades), c.expected) << c.d1 << ".." << c.d2;
}

TEST(PresentationTest, SafetyContourSelection) {
    EXPECT_DOUBLE_EQ(SelectSafetyContour({0, 2, 5, 10, 20}, 7.0), 10.0);
    EXPECT_DOUBLE_EQ(SelectSafetyContour({0, 2, 5, 10, 20}, 10.0), 10.0);
    EXPECT_DOUBLE_EQ(SelectSafetyContour({0, 2, 5}, 30.0), 5.0);  // none deep enough: the deepest
    EXPECT_DOUBLE_EQ(SelectSafetyContour({}, 30.0), 30.0);
}

TEST(PresentationTest, SoundingFigures) {
    struct Case {
        double depth;
        int units;
        const char* whole;
        const char* tenths;
        bool drying;
    };
    const Case cases[] = {{4.25, 0, "4", "2", false}, {12.0, 0, "12", "", false}, {31.7, 0, "31", "", false},
                          {-1.5, 0, "1", "5", true},  {10.0, 1, "32", "", false}, {18.288, 2, "10", "", false}};
    for (const Case& c : cases) {
        const SoundingDigits s = FormatSounding(c.depth, c.units);
        EXPECT_EQ(s.whole, c.whole) << c.depth;
        EXPECT_EQ(s.tenths, c.tenths) << c.depth;
        EXPECT_EQ(s.drying, c.drying) << c.depth;
    }
}

TEST(PresentationTest, ScaleBandsOfTheBuiltInTable) {
    struct Case {
        std::uint32_t scale;
        std::uint32_t band;
    };
    const Case cases[] = {{20000000, 7}, {5000001, 7}, {5000000, 8}, {2000000, 8}, {800000, 1}, {200000, 2},
                          {100000, 3},   {50000, 4},   {20000, 4},   {8000, 5},    {3000, 6},   {0, 6}};
    for (const Case& c : cases) EXPECT_EQ(ScaleBandCode(c.scale), c.band) << c.scale;
    EXPECT_EQ(ScaleBandLimit({}, 4, 200000, 1), 100000u);
    EXPECT_EQ(ScaleBandLimit({}, 4, 1000, 1), 50000u);
    EXPECT_EQ(ScaleBandLimit({}, 9, 1000, 1234), 1234u);
    EXPECT_EQ(ScaleBandLimit({{3, 40000, 90000}}, 4, 200000, 1), 90000u);
    EXPECT_EQ(ScaleBandLimit({{3, 40000, 90000}}, 5, 200000, 1), 200000u);
}

TEST(PresentationTest, PriorityIndexAndCategories) {
    const PriorityIndex index(
        {{75, kMaskPoint, 28, 0}, {42, kMaskArea, 1, 0}, {129, kMask3DPoints, 20, 0}, {42, kMaskArea, 3, 0}});
    EXPECT_EQ(index.PriorityOf(75, kMaskPoint), 28);
    EXPECT_FALSE(index.PriorityOf(75, kMaskLine).has_value());
    EXPECT_EQ(index.PriorityOf(42, kMaskArea), 3);  // the later entry wins
    EXPECT_EQ(index.PriorityOf(129, kMask3DPoints), 20);
    EXPECT_EQ(DefaultCategoryOf(71), DisplayCategory::Base);
    EXPECT_EQ(DefaultCategoryOf(17), DisplayCategory::Standard);
    EXPECT_EQ(DefaultCategoryOf(129), DisplayCategory::Other);

    DrawProperties p;
    p.Set(10, 7);
    EXPECT_EQ(p.category, DisplayCategory::Other);
    p.Set(1, 12.5);
    p.Set(23, 100.0);
    p.Set(99, 1.0);
    EXPECT_DOUBLE_EQ(p.safetyContour, 12.5);
    EXPECT_DOUBLE_EQ(p.symbolScale, 3.0);
}

TEST(PresentationTest, DisplaySettingStoreKeepsSettingsBetweenRuns) {
    DisplaySettingStore store;
    EXPECT_TRUE(store.Open("Vezevo Current 27"));
    EXPECT_FALSE(store.Open("Vezevo Current 27"));
    DisplaySetting s;
    s.members = {{17, kMaskPoint}, {42, kMaskArea}};
    s.mode = 1;
    s.text = "my setting";
    EXPECT_TRUE(store.Put("Vezevo Current 27", s));
    EXPECT_FALSE(store.Put("missing", s));

    ChartObject buoy;
    buoy.classCode = 17;
    buoy.primitive = Primitive::Point;
    ChartObject light = buoy;
    light.classCode = 75;
    EXPECT_TRUE(store.IsDisplayed("Vezevo Current 27", buoy));
    EXPECT_FALSE(store.IsDisplayed("Vezevo Current 27", light));
    EXPECT_TRUE(store.IsDisplayed("no such setting", light));

    const std::string path =
        (std::filesystem::temp_directory_path() / ("chartdraw-settings-" + std::to_string(::getpid()) + ".txt"))
            .string();
    ASSERT_TRUE(store.Save(path));
    DisplaySettingStore again;
    ASSERT_TRUE(again.Load(path));
    const auto loaded = again.Get("Vezevo Current 27");
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->members, s.members);
    EXPECT_EQ(loaded->text, "my setting");
    std::filesystem::remove(path);
    EXPECT_FALSE(again.Load(path));
}

}  // namespace
