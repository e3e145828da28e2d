/*
 * Checks the texts and flags that describe eight scale levels, using tables of named cases whose
 * inputs are small structs of data flag, ENC flag and scale denominator. Display records first
 * become one such struct per level, and these then become button hints, an optional zoom panel
 * hint and two flags about the available data. The list position is the level number, so the order
 * of the entries carries meaning. Two further tables cover the number of the chart notice and the
 * choice between clearing and raising the AIS range indication. Nothing is shared between the
 * tests except constants and helpers.
 */
#include "chartdisplay/ScaleLevelHints.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace {

using Hints = std::array<std::string, kScaleLevelCount>;

// The braces fill data flag, ENC flag and denominator in that order, so reordering the struct's
// two bools would silently turn these helpers into different inputs.
ScaleLevelHintInput Enc(std::uint32_t denominator) { return {true, true, denominator}; }
ScaleLevelHintInput Kv93(std::uint32_t denominator) { return {true, false, denominator}; }
const ScaleLevelHintInput kNone{};

// The preset picks one level. Its button text, prefixed with "Set scale ", becomes the panel hint,
// and the ENC flag looks strictly above it. With preset 4, ENC at level 5 sets the flag, while ENC
// at levels 3 and 4 alone does not.
TEST(ScaleLevelHints, ButtonAndPanelHints) {
    struct Case {
        const char* name;
        // May be shorter or longer than eight: missing levels read "---", and entries from index 8
        // on are ignored.
        std::vector<ScaleLevelHintInput> levels;
        int preset;
        Hints hints;
        // Stays nullopt when the preset level has no data, which tells "leave the panel's hint as
        // it is" apart from a hint with text.
        std::optional<std::string> zoomPanel;
        bool anyData, encAbove;
    };
    // In the suppression row, level 5 is KV93 at 50000 right after ENC at 90000. Twice 50000 is
    // 100000, not less than 90000, so the suffix appears on the button and is repeated in the
    // panel hint. In the last row level 7 still counts as ENC above preset 6, although the ninth
    // entry is dropped.
    const Case cases[] = {
        {"no data at all", {}, 3, {"---", "---", "---", "---", "---", "---", "---", "---"}, std::nullopt, false, false},
        {"world data only",
         {Kv93(20000000), Kv93(3000000), Kv93(1000000)},
         1,
         {"KV93 1:20000000", "KV93 1:3000000", "KV93 1:1000000", "---", "---", "---", "---", "---"},
         "Set scale KV93 1:3000000",
         true,
         false},
        {"ENC above the preset level",
         {kNone, kNone, kNone, Enc(350000), Enc(90000), Enc(22000)},
         4,
         {"---", "---", "---", "ENC 1:350000", "ENC 1:90000", "ENC 1:22000", "---", "---"},
         "Set scale ENC 1:90000",
         true,
         true},
        {"ENC only at and below the preset level",
         {Kv93(20000000), kNone, kNone, Enc(350000), Enc(90000)},
         4,
         {"KV93 1:20000000", "---", "---", "ENC 1:350000", "ENC 1:90000", "---", "---", "---"},
         "Set scale ENC 1:90000",
         true,
         false},
        {"world data above the preset level is not ENC",
         {kNone, kNone, Enc(350000), kNone, kNone, Kv93(50000)},
         2,
         {"---", "---", "ENC 1:350000", "---", "---", "KV93 1:50000", "---", "---"},
         "Set scale ENC 1:350000",
         true,
         false},
        {"preset level without data keeps the panel hint",
         {kNone, kNone, kNone, Enc(350000)},
         6,
         {"---", "---", "---", "ENC 1:350000", "---", "---", "---", "---"},
         std::nullopt,
         true,
         false},
        {"the panel hint carries the suppression",
         {kNone, kNone, kNone, kNone, Enc(90000), Kv93(50000)},
         5,
         {"---", "---", "---", "---", "ENC 1:90000", "KV93 1:50000 supressed by ENC!", "---", "---"},
         "Set scale KV93 1:50000 supressed by ENC!",
         true,
         false},
        {"more than eight entries: the rest is ignored",
         {kNone, kNone, kNone, kNone, kNone, kNone, kNone, Enc(4000), Enc(1000)},
         6,
         {"---", "---", "---", "---", "---", "---", "---", "ENC 1:4000"},
         std::nullopt,
         true,
         true},
    };
    for (const Case& c : cases) {
        // Puts the case name on failures from the inner loop as well, where the message itself
        // gives just the level.
        SCOPED_TRACE(c.name);
        const ScaleLevelHints h = BuildScaleLevelHints(c.levels, c.preset);
        for (int k = 0; k < kScaleLevelCount; ++k)
            EXPECT_EQ(h.buttonHints[std::size_t(k)], c.hints[std::size_t(k)]) << "level " << k;
        EXPECT_EQ(h.zoomPanelHint, c.zoomPanel);
        EXPECT_EQ(h.anyLevelHasData, c.anyData);
        EXPECT_EQ(h.encAbovePreset, c.encAbove);
    }
}

// Four conditions must hold together: the level is 4 or higher, it has world data, the level
// directly before it has ENC data, and its denominator is at least half of that one's. For ENC
// 90000 the limit is 45000: 45000 is suppressed, 44999 is not.
TEST(ScaleLevelHints, SuppressionByTheEncLevelBefore) {
    struct Case {
        const char* name;
        // Must be from 1 to 7, because the loop writes to both this index and the one before it.
        int level;  // the level looked at; the one before it is `previous`
        ScaleLevelHintInput previous, self;
        bool suppressed;
    };
    // The level 3 row would pass the half test, 600000 against 1000000, so it proves that the
    // level number alone rules it out. The row flagged ENC without data keeps a denominator of
    // 22000, to show that the data flag decides and not the number.
    const Case cases[] = {
        {"world data of a similar scale after ENC", 5, Enc(90000), Kv93(50000), true},
        {"exactly half the ENC denominator", 5, Enc(90000), Kv93(45000), true},
        {"more detailed than half", 5, Enc(90000), Kv93(44999), false},
        {"level 4 is the first that can be suppressed", 4, Enc(350000), Kv93(300000), true},
        {"level 3 never is", 3, Enc(1000000), Kv93(600000), false},
        {"previous level without data", 6, kNone, Kv93(12000), false},
        {"previous level is world data", 6, Kv93(22000), Kv93(12000), false},
        {"an ENC level is never suppressed", 6, Enc(22000), Enc(20000), false},
        {"previous flagged ENC but without data", 6, {false, true, 22000}, Kv93(12000), false},
        {"the last level", 7, Enc(8000), Kv93(5000), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All eight entries start without data, so the two filled in below are the only ones that
        // can influence the hint.
        std::vector<ScaleLevelHintInput> levels(kScaleLevelCount);
        levels[std::size_t(c.level - 1)] = c.previous;
        levels[std::size_t(c.level)] = c.self;
        const std::string hint = BuildScaleLevelHints(levels, 0).buttonHints[std::size_t(c.level)];
        const std::string suffix = " supressed by ENC!";
        // The size test demands some text in front of the suffix, so a hint made of the suffix
        // alone would not count as suppressed.
        const bool suppressed = hint.size() > suffix.size() && hint.ends_with(suffix);
        EXPECT_EQ(suppressed, c.suppressed) << hint;
    }
}

// Records are placed by their level number and not by their position, and the result has eight
// entries even when levels are missing. Level 5 occurs twice: the later ENC record at 45000
// replaces the world record at 50000. Levels 9 and -1 would index outside the result, so they must
// be skipped.
TEST(ScaleLevelHints, InputsFromTheViewsScaleLevels) {
    std::vector<DisplayScaleLevel> records = {
        {1, 3000000, true, true, false},  // world database: data, not ENC
        {3, 0, false, true, false},       // world record without a scale: no data
        {4, 90000, true, false, false},   // ENC
        {5, 50000, true, true, false},    // two records of one level:
        {5, 45000, true, false, true},    //   the last one counts, as for the buttons
        {9, 1000, true, false, false},    // unknown levels are skipped
        {-1, 1000, true, false, false},
    };
    const std::vector<ScaleLevelHintInput> in = ScaleLevelHintInputs(records);
    ASSERT_EQ(in.size(), std::size_t(kScaleLevelCount));
    struct Expected {
        bool hasData, isEnc;
        std::uint32_t denominator;
    };
    // Reads as levels 0 to 3 in the first row and 4 to 7 in the second. Level 3 expects all
    // defaults, because its record has denominator 0.
    const Expected expected[kScaleLevelCount] = {
        {false, false, 0},   {true, false, 3000000}, {false, false, 0}, {false, false, 0},
        {true, true, 90000}, {true, true, 45000},    {false, false, 0}, {false, false, 0},
    };
    for (int k = 0; k < kScaleLevelCount; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(in[std::size_t(k)].hasData, expected[k].hasData);
        EXPECT_EQ(in[std::size_t(k)].isEnc, expected[k].isEnc);
        EXPECT_EQ(in[std::size_t(k)].denominator, expected[k].denominator);
    }
    // Feeds the converted list straight into the hint builder, which shows that the two functions
    // agree on index and flags: level 1 comes out as KV93, not ENC.
    EXPECT_EQ(BuildScaleLevelHints(in, 1).buttonHints[1], "KV93 1:3000000");
}

// The order of the checks matters. Locked buttons or INT 1 give 0 even where the remaining flags
// would give 3 or 5; after them ENC above gives 3, and missing data gives 5.
TEST(ChartNotice, NumberAfterANewPicture) {
    struct Case {
        const char* name;
        bool locked, int1, encAbove, anyData;
        int notice;
    };
    const Case cases[] = {
        {"locked buttons win over ENC above", true, false, true, true, 0},
        {"INT 1 wins over no data", false, true, false, false, 0},
        {"ENC above the preset level", false, false, true, true, 3},
        {"no data at all", false, false, false, false, 5},
        {"data, nothing better above", false, false, false, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChartNoticeNumber(c.locked, c.int1, c.encAbove, c.anyData), c.notice) << c.name;
}

// With Auto, the range belonging to the step is compared with the limit, and equality still
// clears: step 7 shows 6 NM against limit 6, step 8 shows 10 NM and raises. Without Auto, a limit
// of 30 or 9999 clears, and so does step 13, while limit 20 at step 12 raises.
TEST(AisRangeIndication, ClearedOrRaised) {
    struct Case {
        const char* name;
        int limitNm, step;
        bool autoDown;
        AisRangeIndication expected;
    };
    using enum AisRangeIndication;
    // The row with step -1 expects the result of step 0, 0 NM against limit 3, so a negative step
    // must not be used as a table index.
    const Case cases[] = {
        {"limit of 30 NM", 30, 5, false, Clear},
        {"no limit", 9999, 12, false, Clear},
        {"1:1 000 000 and coarser", 3, 13, false, Clear},
        {"below 1:1 000 000 without Auto", 20, 12, false, Raise},
        {"fine scale without Auto", 3, 0, false, Raise},
        {"Auto: 1:30 000 shows 6 NM, limit 6", 6, 7, true, Clear},
        {"Auto: 1:50 000 shows 10 NM, limit 6", 6, 8, true, Raise},
        {"Auto: 1:100 000 shows 20 NM, limit 20", 20, 10, true, Clear},
        {"Auto: 1:150 000 shows 30 NM, limit 20", 20, 11, true, Raise},
        {"Auto: 1:22 000 shows 4 NM, limit 3", 3, 6, true, Raise},
        {"Auto: 1:1 500 shows 0 NM", 3, 0, true, Clear},
        {"a step below 0 counts as step 0", 3, -1, true, Clear},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecideAisRangeIndication(c.limitNm, c.step, c.autoDown), c.expected) << c.name;
}

}  // namespace
