#pragma once
// What the display tick answers about the scale after each new main chart picture,
// once the scale-level buttons have been updated: the hints of the eight level buttons
// and of the scale panel, the chart notice number, and whether the AIS range indication
// must be shown. Pure functions; the frame applies the results on the GUI thread.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chartdisplay/ChartViewForDisplay.h"
#include "chartdisplay/ScaleSteps.h"

// One scale level (0 Global .. 7 Plan) as the hints read it.
struct ScaleLevelHintInput {
    bool hasData = false;           // chart data of this level lies at the position
    bool isEnc = false;             // the data is ENC (counts only together with hasData)
    std::uint32_t denominator = 0;  // scale denominator of the level's data
};

struct ScaleLevelHints {
    // Hints of Wbtn, Abtn, ..., Gbtn: "ENC 1:<denominator>" or "KV93 1:<denominator>",
    // possibly followed by " supressed by ENC!", or "---" for a level without data.
    std::array<std::string, kScaleLevelCount> buttonHints;
    // "Set scale " + the hint of the level equal to the preset index, when that level has
    // data; empty when it has none (or the index is not a level): the scale panel then
    // keeps the hint it had.
    std::optional<std::string> zoomPanelHint;
    bool anyLevelHasData = false;
    bool encAbovePreset = false;  // an ENC level with an index greater than the preset index
};

// Builds the hints. levels[k] is level k; missing entries count as levels without data,
// entries beyond the eighth are ignored. presetIndex: the level whose button is down
// (PresetIndex, 0..7; any other value matches no level).
//
// A data level from level 4 (Coastal) on that is not ENC gets " supressed by ENC!" when
// the level just before it is ENC and its denominator is at least half of that level's:
// the ENC data of a similar scale takes its place.
ScaleLevelHints BuildScaleLevelHints(const std::vector<ScaleLevelHintInput>& levels, int presetIndex);

// The hint inputs from the main view's scale levels (IChartViewForDisplay::GetScaleLevels
// at the position UpdateScaleLevelButtons used, which the view answers from its cache):
// a level has data when a record with a scale exists for it; it is an ENC level when that
// data does not come from the world databases ("World", "Professional+"), the same rule
// that highlights its button. When a level has several records the last one counts, as
// for the buttons. Always 8 entries; records of unknown levels are skipped.
std::vector<ScaleLevelHintInput> ScaleLevelHintInputs(const std::vector<DisplayScaleLevel>& records);

// Chart notice numbers shown by the static overlay.
constexpr int kChartNoticeNone = 0;
constexpr int kChartNoticeEncAbove = 3;  // a more detailed ENC level is available
constexpr int kChartNoticeNoData = 5;    // no chart data at all at the position
// Overlay redraw reason to give when the notice number changed.
constexpr int kChartNoticeRedrawReason = 20;

// The notice number after a new picture: none while the level buttons are locked or INT 1
// symbols are shown; else "ENC above" when an ENC level lies above the preset level;
// else "no data" when no level has data; else none.
int ChartNoticeNumber(bool levelButtonsLocked, bool int1Symbols, bool encAbovePreset, bool anyLevelHasData);

// The AIS range indication (alarm key 2028, code 1028, empty text).
constexpr int kAisRangeAlarmKey = 2028;
constexpr int kAisRangeAlarmCode = 1028;

enum class AisRangeIndication { Clear, Raise };

// aisRangeLimitNm: the AIS range limit (NM: 3, 6, 12, 20, 30, 40, 50 or 9999);
// scaleStep: FScaleStep (0..18; a value outside is taken as the nearest step);
// autoDown: the Auto button is down.
// Cleared when the limit is 30 NM or more or the step is 13 (1:1 000 000) or coarser;
// cleared too with Auto down while ScaleSteps[scaleStep] / 5000 (integer division) is not
// greater than the limit; raised otherwise.
AisRangeIndication DecideAisRangeIndication(int aisRangeLimitNm, int scaleStep, bool autoDown);
