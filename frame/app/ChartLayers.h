#pragma once
// The chart page's rules without its controls: which of the 21 chart layer items the
// navigator may change in a category and presentation, and how the items and the depth
// settings become the display settings, viewing groups and overlay switches of the main
// chart and the mini map. The main window reads its controls into these inputs and
// sends the results to the views.
#include <array>
#include <cstdint>
#include <optional>

#include "chartdata/TMapViewInitialValues.h"
#include "chartview/TMapViewGroupFlags.h"

struct R_typ;

constexpr int kChartLayerItemCount = 21;
// The ticked (or disabled) state of each chart layer item, by item number.
using ChartLayerStates = std::array<bool, kChartLayerItemCount>;

// The items the program acts on by number besides the drawing properties.
namespace chartlayer {
constexpr int kText = 0;
constexpr int kIsolatedDangers = 2;  // ticked by the hazard automation together with 3
constexpr int kDangerOutlines = 3;   // follows items 2 and 4
constexpr int kWrecks = 4;
constexpr int kCables = 7;  // viewing groups of cables and pipelines
constexpr int kGraticule = 9;
constexpr int kHarbourFacilities = 14;  // viewing groups of harbour facilities
constexpr int kChart1Extras = 18;       // unticked when a user set is loaded in S-52 presentation
constexpr int kTimeLimited = 20;        // date window of all times
}  // namespace chartlayer

// The items a Base click takes from its preset; the others are unticked.
bool BaseCategoryTakesItem(int item);

// The texts of the items until a language file names them.
const char* ChartLayerItemText(int item);

// The display categories of the main view.
constexpr int kCategoryBase = 0;
constexpr int kCategoryStandard = 1;
constexpr int kCategoryOther = 2;

// Which items are disabled in a presentation (int1: paper-chart symbols) and display
// category (0 base, 1 standard, 2 other). In category 2 item 3 is also disabled while
// item 2 or item 4 is ticked. Disabling never changes what is ticked.
ChartLayerStates DisabledChartLayerItems(bool int1, int category, const ChartLayerStates& ticked);
// Why an item that DisabledChartLayerItems disables is greyed, for the navigator who
// rests the pointer on it: the key of the text in the language file's "MenuChart"
// section and the English text.
struct ChartLayerReason {
    const char* key;
    const char* english;
};
ChartLayerReason DisabledChartLayerReason(bool int1, int category, int item);

// --- display-settings record by drawing property number --------------------------------
// Sets the field that carries the drawing property; false (record untouched) when no
// field carries it. Integer fields take the value truncated.
bool SetDisplayProperty(TMapViewDisplaySettings& settings, int property, double value);
// The value sent for a drawing property; none when no field carries it.
std::optional<double> DisplayProperty(const TMapViewDisplaySettings& settings, int property);

// --- what the main view and the mini map get -------------------------------------------
// Date-times are days since 30 December 1899, the fraction being the time of day.
constexpr double kAllTimesStart = 2.0;     // 1900-01-01
constexpr double kAllTimesEnd = 401769.0;  // 3000-01-01

struct DateWindow {
    double start = 0.0;
    double end = 0.0;
};

// Depth settings (whole metres) and the height of eye (metres).
struct DepthSettings {
    int shallow = 0;
    int safety = 0;
    int deep = 0;
    int eyeHeight = 0;
};

struct MainDisplayInputs {
    ChartLayerStates items{};
    int category = kCategoryOther;  // 0 base, 1 standard, 2 other
    bool int1 = false;              // paper-chart symbols
    bool baseChecked = false;       // the Base radio button is selected
    int scaleStep = 0;              // the main chart's scale step
    DepthSettings depths;
    DateWindow dates;
};

// Fills the main view's values into a record that holds the defaults.
void FillMainDisplaySettings(TMapViewDisplaySettings& settings, const MainDisplayInputs& in);
// Fills the mini map's values (base category, no height of eye) into a record of defaults.
void FillMiniMapDisplaySettings(TMapViewDisplaySettings& settings, const DepthSettings& depths,
                                const DateWindow& dates);

// The main view's viewing groups: cables and pipelines, harbour facilities, and depth
// and unsurveyed areas (left out while the 2D view is shown).
TMapViewGroupFlags ChartViewingGroups(bool cablesTicked, bool harbourTicked, bool show2D);

struct ChartOverlaySwitches {
    TMapViewOverlayFlags mini;
    TMapViewOverlayFlags main;
};
ChartOverlaySwitches ChartOverlayFlags(bool baseChecked, bool int1, bool show2D);
