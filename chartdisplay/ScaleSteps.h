#pragma once
// Scale steps of the main chart and the mini map, the radar-slaved automatic scale, the
// eight scale-level buttons and the scale panel text. GUI thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "chartdisplay/ChartViewForDisplay.h"

// Scale denominators of the 19 scale steps 0..18.
constexpr std::array<std::uint32_t, 19> ScaleSteps = {1500,    3000,    5000,     7500,     10000,    15000,  22000,
                                                      30000,   50000,   75000,    100000,   150000,   300000, 500000,
                                                      1000000, 3000000, 10000000, 20000000, 100000000};
constexpr int kMaxScaleStep = 18;
constexpr int kMaxMiniMapScaleStep = 16;
constexpr int kInitialScaleStep = 16;

// Step of a scale denominator: the number of entries below it (the index of the first
// entry >= d), at most `maxStep`.
int ScaleStepOf(double denominator, int maxStep = kMaxScaleStep);

// Scale levels (usage bands) with their tool-bar buttons.
constexpr int kScaleLevelCount = 8;
struct ScaleLevelButton {
    const char* objectName;
    const char* caption;
    int buttonStep;  // step set when the level's button is pressed
    int levelStep;   // step when the level becomes current
};
constexpr std::array<ScaleLevelButton, kScaleLevelCount> ScaleLevelButtons = {{
    {"Wbtn", "Global", 17, 16},
    {"Abtn", "World", 15, 15},
    {"Bbtn", "Overview", 14, 14},
    {"Cbtn", "Crossing", 12, 12},
    {"Dbtn", "Coastal", 10, 10},
    {"Ebtn", "Approach", 7, 7},
    {"Fbtn", "Harbour", 4, 4},
    {"Gbtn", "Plan", 1, 1},
}};

// Scale panel text of a denominator: "1:%d" below 1 000 000, "1:1M", "1:3M", "1:10M",
// "1:20M", "1:100 M" for those values; any other value from 1 000 000 on is written in
// millions with up to one decimal ("1:2.5M") so that it stays readable.
std::string ScalePanelText(std::uint32_t value);

// Radar-slaved scale: the chart's height shows twice the radar range.
struct RadarSlavedScale {
    std::uint32_t denominator = 0;  // trunc(2 x current x range / height)
    int step = 0;                   // first entry >= denominator, at most 17
};
// currentDenominator: the main view's scale; radarRangeNm: the radar's range scale (NM,
// 1.0 when not positive); viewHeightNm: height of the view (NM). A height that is not
// positive keeps the current denominator.
RadarSlavedScale ComputeRadarSlavedScale(float currentDenominator, float radarRangeNm, double viewHeightNm);

// A dataset of the chart legend, as the scale-level buttons read it.
struct LegendDataset {
    bool official = true;
    bool current = false;  // the legend's current dataset
    int scaleLevel = 0;
};

// State of the eight level buttons after UpdateScaleLevelButtons.
struct ScaleLevelState {
    std::array<bool, kScaleLevelCount> enabled{};
    std::array<bool, kScaleLevelCount> highlighted{};
    std::array<int, kScaleLevelCount> image{};  // button image (level 0 keeps its own: -1)
    std::array<std::uint32_t, kScaleLevelCount> levelScales{};
    int lastEnabledLevel = -1;
    int pressedLevel = 0;     // the button shown pressed (0 Global for any other level)
    int currentLevel = 9;     // FScaleLevel: 0..7, 9 when none
    int levelScaleStep = 16;  // FLevelScaleStep
    bool nonOfficialInView = false;
};

// Scale panel look.
struct ScalePanelState {
    bool raised = false;  // bevel raised (level scale shown)
    bool useOverlayColours = false;
    int panelColourCode = 0;  // OverlayColors code when useOverlayColours
    int textColourCode = 0;
    bool overscale = false;
    std::uint32_t value = 0;
    std::string text;
};

// The main chart's scale state (fields of the main window) and its operations.
class ScaleController {
public:
    // What the operations call besides the views.
    struct Hooks {
        // Message of the language file section "[Kovire]" (109 main chart scale refused,
        // 110 mini-map scale refused), warning style.
        std::function<void(int number)> showScaleRefused;
        // The light selections are emptied when the level's step changed.
        std::function<void()> clearLightSelections;
        // INT 1: the display settings are applied again when the step crosses 11/12.
        std::function<void()> applyDisplaySettings;
        // Chart-drawing seconds counter restarted at 0 after a scale was accepted.
        std::function<void()> restartChartDrawSeconds;
    };

    int scaleStep = kInitialScaleStep;  // FScaleStep
    int levelScaleStep = 16;            // FLevelScaleStep
    int scaleLevel = 9;                 // FScaleLevel
    float scaleDenominator = 0.0f;      // FScaleDenominator
    float scaleFactor = 1.0f;           // FScaleFactor
    bool radarRangeChanged = false;     // FRadarRangeChanged
    bool radarSlaved = false;           // FRadarSlaved
    bool autoDown = false;              // AutoBtn
    float radarRangeNm = 0.0f;          // range scale of the last radar system data
    int presMode = 0;                   // 0 S-52, 1 INT 1
    int stepAtLastDisplaySettings = kInitialScaleStep;
    std::array<std::uint32_t, kScaleLevelCount> levelScales{};  // FLevelScales
    bool levelScaleShown = false;                               // FLevelScaleShown
    bool overscale = false;                                     // FOverscale
    int miniMapScaleStep = 10;                                  // FMiniMapScaleStep
    std::uint32_t miniMapScale = 0;                             // FMiniMapScale
    // Height of the main chart's paint box (pixels): the radar-slaved scale measures the
    // chart along it. 0: measured over the view's geographic extent instead.
    int chartHeightPixels = 0;

    Hooks hooks;

    // Applies scaleStep (or the radar-slaved scale) to the main view. The mini-map view
    // must be initialised too. Returns true when a scale was set.
    bool ApplyChartScale(IChartViewForDisplay& mainView, const IChartViewForDisplay& miniView, bool withLevelScale);
    // Applies miniMapScaleStep to the mini-map view.
    bool ApplyMiniMapScale(IChartViewForDisplay& miniView);
    // Recomputes scaleStep from the view's denominator after a new picture, while the
    // scale factor is exactly 1.
    void TakeOverPictureScale(float denominator);

    // Re-reads the scale levels at `position` (own ship with Auto down, else the view
    // centre) and the chart legend.
    ScaleLevelState UpdateScaleLevelButtons(const IChartViewForDisplay& mainView, const geodesy::UnitPoint& position,
                                            const std::vector<LegendDataset>& legend);
    // The scale panel: the level's scale, or the chart scale coloured by its comparison
    // with the chart data (`comparison`: 1 overscale, 0 equal, -1 smaller).
    ScalePanelState UpdateScalePanel(bool showLevelScale, int comparison);

private:
    int rememberedLevelScaleStep_ = -1;
};
