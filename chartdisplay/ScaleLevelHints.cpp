/*
 * Turns the scale levels found at a position into button hints, a chart notice number and an AIS
 * range decision. View records are first brought into a table of eight levels; the hints and two
 * flags are built from it, and the notice number is chosen from those flags. The AIS decision
 * stands apart and uses only the range limit, the scale step and the Auto state.
 */
#include "chartdisplay/ScaleLevelHints.h"

#include <algorithm>

namespace {

constexpr int kFirstSuppressibleLevel = 4;

bool IsEncLevel(const ScaleLevelHintInput& level) { return level.hasData && level.isEnc; }

}  // namespace

ScaleLevelHints BuildScaleLevelHints(const std::vector<ScaleLevelHintInput>& levels, int presetIndex) {
    std::array<ScaleLevelHintInput, kScaleLevelCount> table{};
    std::copy_n(levels.begin(), std::min(levels.size(), table.size()), table.begin());

    ScaleLevelHints hints;
    for (int k = 0; k < kScaleLevelCount; ++k) {
        const ScaleLevelHintInput& level = table[static_cast<std::size_t>(k)];
        std::string& hint = hints.buttonHints[static_cast<std::size_t>(k)];
        if (!level.hasData) {
            hint = "---";
            continue;
        }
        hints.anyLevelHasData = true;
        if (IsEncLevel(level) && k > presetIndex) hints.encAbovePreset = true;

        hint = (level.isEnc ? "ENC 1:" : "KV93 1:") + std::to_string(level.denominator);
        if (k >= kFirstSuppressibleLevel && !level.isEnc) {
            // Starting at level 4 also keeps k - 1 inside the table. A 1:50000 level after an ENC
            // level of 1:90000 is marked, as 100000 >= 90000; after one of 1:120000 it is not.
            const ScaleLevelHintInput& previous = table[static_cast<std::size_t>(k - 1)];
            // 64-bit: twice a denominator near the 32-bit limit must not wrap.
            if (IsEncLevel(previous) && 2 * static_cast<std::uint64_t>(level.denominator) >= previous.denominator)
                hint += " supressed by ENC!";
        }
        // Levels without data have already left the loop, and the suffix is already added, so the
        // panel repeats the button's full text.
        if (k == presetIndex) hints.zoomPanelHint = "Set scale " + hint;
    }
    return hints;
}

std::vector<ScaleLevelHintInput> ScaleLevelHintInputs(const std::vector<DisplayScaleLevel>& records) {
    std::vector<ScaleLevelHintInput> levels(kScaleLevelCount);
    for (const DisplayScaleLevel& r : records) {
        if (r.level < 0 || r.level >= kScaleLevelCount) continue;
        ScaleLevelHintInput& level = levels[static_cast<std::size_t>(r.level)];
        level.hasData = r.hasData;
        level.isEnc = r.hasData && !r.worldDatabase;
        level.denominator = r.nativeScale;
    }
    return levels;
}

int ChartNoticeNumber(bool levelButtonsLocked, bool int1Symbols, bool encAbovePreset, bool anyLevelHasData) {
    if (levelButtonsLocked || int1Symbols) return kChartNoticeNone;
    if (encAbovePreset) return kChartNoticeEncAbove;
    if (!anyLevelHasData) return kChartNoticeNoData;
    return kChartNoticeNone;
}

AisRangeIndication DecideAisRangeIndication(int aisRangeLimitNm, int scaleStep, bool autoDown) {
    if (aisRangeLimitNm >= 30 || scaleStep >= 13) return AisRangeIndication::Clear;
    // Steps from 13 up have returned above, so the clamp matters here for negative steps.
    const int step = std::clamp(scaleStep, 0, kMaxScaleStep);
    // Denominator / 5000: about the miles across the chart at that scale.
    const std::uint32_t shownNm = ScaleSteps[static_cast<std::size_t>(step)] / 5000u;
    // The signed 64-bit comparison keeps a negative limit from turning into a huge unsigned one. A
    // denominator of 100000 gives 20 NM: a limit of 20 clears, a limit of 12 raises.
    if (autoDown && static_cast<std::int64_t>(shownNm) <= aisRangeLimitNm) return AisRangeIndication::Clear;
    return AisRangeIndication::Raise;
}
