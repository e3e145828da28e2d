/*
 * Works out from the ticked layer items, category, presentation, depths and dates what the chart
 * views are to draw. Two tables decide which items are disabled and a separate chain of tests
 * gives the reason, so a change to one may need a change to the other. The two fill functions
 * write by property number through SetDisplayProperty, which finds the field in the settings
 * record; properties they don't name keep the value the caller's record already had. Viewing
 * groups and overlay switches are built in fresh records, and no state is kept between calls.
 */
#include "frame/app/ChartLayers.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "frame/core/R_typ.h"

namespace {

// Object classes the viewing groups switch.
constexpr std::int32_t kClassCableArea = 20;
constexpr std::int32_t kClassSubmarineCable = 22;
constexpr std::int32_t kClassDepthArea = 42;
constexpr std::int32_t kClassHarbourFacility = 64;
constexpr std::int32_t kClassPipelineArea = 92;
constexpr std::int32_t kClassSubmarinePipeline = 94;
constexpr std::int32_t kClassSmallCraftFacility = 128;
constexpr std::int32_t kClassUnsurveyedArea = 154;
// Written for a class that is to be left out; a ticked cable class gets 0 instead.
constexpr std::int32_t kGroupLeftOut = -1;

// Overlay switches by number (the fields of TMapViewOverlayFlags in order).
constexpr int kSwitchNorthArrow = 1;
constexpr int kSwitchNoDataFill = 2;
constexpr int kSwitchDatabaseBoundaries = 3;
constexpr int kSwitchScaleBoundRegions = 4;
constexpr int kSwitchEraseWindow = 6;

// Finer than this step the paper-chart presentation draws its large-scale symbols.
constexpr int kFineScaleStepLimit = 12;

// The position is the item number used by the disabled lists, the chartlayer constants and the
// fill functions, so moving a text gives it to another item. With fewer than 21 texts the array
// would end in null pointers.
const char* const kItemTexts[kChartLayerItemCount] = {
    "Text",
    "Soundings",
    "Isolated dangers",
    "Danger outlines",
    "Wrecks",
    "Depth contours",
    "Buoys and beacons",
    "Cables, pipelines",
    "Seabed",
    "Graticule",
    "Light texts",
    "Light labels",
    "Flashing lights",
    "Light sectors",
    "Harbour facilities",
    "Simplified symbols",
    "Magnetic variation",
    "Landmarks",
    "Chart 1 extras",
    "Data boundaries",
    "Time-limited objects",
};

// Disabled items per presentation and category (0 base, 1 standard, 2 other).
const std::initializer_list<int> kDisabledS52[3] = {
    {2, 3, 4, 7, 8, 14, 15, 16, 18},
    {3, 4, 7, 8, 14, 16, 18},
    {18},
};
// Item 17 stands in all three INT 1 lists, as item 18 does in all three S-52 lists. Item 3 is
// absent from the last list of both tables because there it depends on the ticks.
const std::initializer_list<int> kDisabledInt1[3] = {
    {2, 3, 4, 7, 8, 14, 15, 16, 17, 18},
    {3, 4, 7, 8, 14, 15, 16, 17},
    {15, 16, 17},
};

int On(bool ticked) { return ticked ? 1 : 0; }

// The number is used as a byte offset without a check, so it must be 0 to 9 and the record must
// stay free of wider fields and padding.
void SetOverlaySwitch(TMapViewOverlayFlags& flags, int number, bool on) {
    // The record is ten one-byte switches in number order.
    reinterpret_cast<std::uint8_t*>(&flags)[number] = on ? 1 : 0;
}

}  // namespace

// Item 15 is taken here although both Base lists disable it: its tick still reaches property 5 in
// FillMainDisplaySettings, which doesn't ask what is disabled.
bool BaseCategoryTakesItem(int item) {
    return item == 0 || item == 1 || item == 5 || item == 6 || item == 15 || item >= 19;
}

const char* ChartLayerItemText(int item) { return (item >= 0 && item < kChartLayerItemCount) ? kItemTexts[item] : ""; }

// Example: S-52, category 2, with Wrecks ticked gives items 18 and 3; untick Wrecks and Isolated
// dangers and 18 alone remains.
ChartLayerStates DisabledChartLayerItems(bool int1, int category, const ChartLayerStates& ticked) {
    ChartLayerStates disabled{};
    // Keeps the table index valid: -1 counts as Base and 7 as Other.
    category = std::clamp(category, kCategoryBase, kCategoryOther);
    for (int item : (int1 ? kDisabledInt1 : kDisabledS52)[category]) disabled[static_cast<std::size_t>(item)] = true;
    if (category == kCategoryOther) {
        disabled[chartlayer::kDangerOutlines] = ticked[chartlayer::kIsolatedDangers] || ticked[chartlayer::kWrecks];
    }
    return disabled;
}

// Meant for an item that is disabled: nothing here checks that, and an item no test catches gets a
// category text. The presentation tests come first, so item 17 with INT 1 symbols in Base gives g2
// and not g4.
ChartLayerReason DisabledChartLayerReason(bool int1, int category, int item) {
    category = std::clamp(category, kCategoryBase, kCategoryOther);
    if (item == 18 && !int1) return {"g1", "Only with INT 1 symbols"};
    if (int1 && (item == 17 || (category == kCategoryOther && (item == 15 || item == 16))))
        return {"g2", "Not with INT 1 symbols"};
    if (item == chartlayer::kDangerOutlines && category == kCategoryOther)
        return {"g3", "Drawn while Isolated dangers or Wrecks is ticked"};
    return category == kCategoryBase ? ChartLayerReason{"g4", "Not in the Base display"}
                                     : ChartLayerReason{"g5", "Not in the Standard display"};
}

bool SetDisplayProperty(TMapViewDisplaySettings& s, int property, double value) {
    // NaN has to be refused here because the clamp below would let it through to the integer
    // conversion.
    if (property < 0 || !std::isfinite(value)) return false;
    // Integers are stored truncated and within their range: a value from outside never
    // becomes undefined behaviour in the conversion.
    const auto integer = static_cast<std::int32_t>(std::clamp(value, -2147483648.0, 2147483647.0));
    // Each property table runs parallel to one array of the record, so the index of the match is
    // also the index of the field. The first match ends the search.
    for (std::size_t i = 0; i < kDisplaySettingR4Properties.size(); ++i) {
        if (kDisplaySettingR4Properties[i] == property) {
            s.r4[i] = static_cast<float>(value);
            return true;
        }
    }
    for (std::size_t i = 0; i < kDisplaySettingI4aProperties.size(); ++i) {
        if (kDisplaySettingI4aProperties[i] == property) {
            s.i4a[i] = integer;
            return true;
        }
    }
    for (std::size_t i = 0; i < kDisplaySettingR8Properties.size(); ++i) {
        if (kDisplaySettingR8Properties[i] == property) {
            s.r8[i] = value;
            return true;
        }
    }
    for (std::size_t i = 0; i < kDisplaySettingI4bProperties.size(); ++i) {
        if (kDisplaySettingI4bProperties[i] == property) {
            s.i4b[i] = integer;
            return true;
        }
    }
    return false;
}

// Searches the tables in the same order as SetDisplayProperty and so reads the field that it
// writes. An integer property set to 2.7 comes back as 2.0.
std::optional<double> DisplayProperty(const TMapViewDisplaySettings& s, int property) {
    if (property < 0) return std::nullopt;
    // Copied out by value: the record is packed.
    for (std::size_t i = 0; i < kDisplaySettingR4Properties.size(); ++i)
        if (kDisplaySettingR4Properties[i] == property) return double{float{s.r4[i]}};
    for (std::size_t i = 0; i < kDisplaySettingI4aProperties.size(); ++i)
        if (kDisplaySettingI4aProperties[i] == property) return double(std::int32_t{s.i4a[i]});
    for (std::size_t i = 0; i < kDisplaySettingR8Properties.size(); ++i)
        if (kDisplaySettingR8Properties[i] == property) return double{s.r8[i]};
    for (std::size_t i = 0; i < kDisplaySettingI4bProperties.size(); ++i)
        if (kDisplaySettingI4bProperties[i] == property) return double(std::int32_t{s.i4b[i]});
    return std::nullopt;
}

// The result of SetDisplayProperty is dropped, so a number that no field carries is passed over
// silently. Items 7, 9, 11, 12, 14 and 20 are not read here; cables and harbour facilities act
// through ChartViewingGroups. Property 88 is 1 at scale step 11 and 0 at step 12.
void FillMainDisplaySettings(TMapViewDisplaySettings& s, const MainDisplayInputs& in) {
    const auto item = [&in](int k) { return in.items[static_cast<std::size_t>(k)]; };
    const auto set = [&s](int property, double value) { SetDisplayProperty(s, property, value); };
    // Depths and the height of eye.
    set(0, in.depths.shallow);
    set(1, in.depths.safety);
    set(2, in.depths.deep);
    set(7, in.depths.safety);
    set(31, in.depths.eyeHeight);
    // Category and the fixed switches.
    set(10, in.category);
    for (int property : {34, 15, 44, 100}) set(property, 0);
    for (int property : {50, 54, 55}) set(property, 1);
    // The layer items; some switch a property that hides what the item shows.
    set(22, On(!item(0)));
    set(9, On(item(1)));
    set(62, On(!item(3)));
    set(17, On(!item(4)));
    set(19, On(!item(5)));
    set(43, On(item(5)));
    set(14, On(item(6)));
    set(74, On(!item(8)));
    set(11, On(item(10)));
    // The chart draws a sectored light's arcs and legs itself: unticked, only its flare.
    set(66, On(!item(13)));
    set(5, On(item(15)));
    set(21, On(!item(16)));
    set(6, On(item(17)));
    set(60, On(item(18)));
    for (int property : {39, 40, 41}) set(property, On(item(19)));
    set(88, On(in.scaleStep < kFineScaleStepLimit));
    set(77, On(in.int1));
    // Property 8 follows the text item under Base alone; otherwise it stays 1 and the item acts
    // through property 22. The Base button and the category are separate inputs, and neither is
    // derived from the other here.
    if (in.baseChecked) {
        set(18, 1);
        set(8, On(item(0)));
    } else {
        set(18, 0);
        set(8, 1);
    }
    // Isolated dangers take two properties. Base ignores the tick, Standard passes it to 75 alone,
    // and Other sets the two as opposites: ticked gives 64 = 0 and 75 = 1, unticked the reverse.
    switch (in.category) {
        case kCategoryBase:
            set(64, 0);
            set(75, 0);
            break;
        case kCategoryStandard:
            set(64, 0);
            set(75, On(item(2)));
            break;
        default:
            set(64, On(!item(2)));
            set(75, On(item(2)));
            break;
    }
    set(51, in.dates.start);
    set(52, in.dates.end);
}

void FillMiniMapDisplaySettings(TMapViewDisplaySettings& s, const DepthSettings& depths, const DateWindow& dates) {
    const auto set = [&s](int property, double value) { SetDisplayProperty(s, property, value); };
    set(10, kCategoryBase);
    set(34, 0);
    set(0, depths.shallow);
    set(1, depths.safety);
    set(2, depths.deep);
    set(7, depths.safety);
    // In terms of the main view, 19 and 22 at 1 match items 5 and 0 unticked, while 5 and 14 at 1
    // match items 15 and 6 ticked.
    for (int property : {19, 22, 5, 14, 50}) set(property, 1);
    for (int property : {40, 41, 54, 55}) set(property, 0);
    set(51, dates.start);
    set(52, dates.end);
}

// Starts from cleared groups and then writes just the classes that matter. With cables unticked,
// harbour facilities ticked and the 2D view shown, classes 20, 22, 92, 94, 42 and 154 get -1.
TMapViewGroupFlags ChartViewingGroups(bool cablesTicked, bool harbourTicked, bool show2D) {
    TMapViewGroupFlags flags;
    ClearViewingGroups(flags);
    const std::int32_t cables = cablesTicked ? 0 : kGroupLeftOut;
    for (std::int32_t c : {kClassCableArea, kClassSubmarineCable, kClassPipelineArea, kClassSubmarinePipeline})
        SetViewingGroupFlag(flags, c, cables);
    // Nothing is written when ticked: the two classes keep what ClearViewingGroups left.
    if (!harbourTicked) {
        for (std::int32_t c : {kClassHarbourFacility, kClassSmallCraftFacility})
            SetViewingGroupFlag(flags, c, kGroupLeftOut);
    }
    if (show2D) {
        // The 3D view shows the depths: the 2D chart beside it leaves them out.
        for (std::int32_t c : {kClassDepthArea, kClassUnsurveyedArea}) SetViewingGroupFlag(flags, c, kGroupLeftOut);
    }
    return flags;
}

// Both results come from one working record, so the order of steps counts: the mini map's copy is
// taken before the main view's changes are made.
ChartOverlaySwitches ChartOverlayFlags(bool baseChecked, bool int1, bool show2D) {
    ChartOverlaySwitches out;
    TMapViewOverlayFlags flags;
    InitOverlayFlags(flags);
    for (int n : {kSwitchNorthArrow, kSwitchDatabaseBoundaries, kSwitchScaleBoundRegions})
        SetOverlaySwitch(flags, n, false);
    out.mini = flags;
    SetOverlaySwitch(flags, kSwitchDatabaseBoundaries, true);
    SetOverlaySwitch(flags, kSwitchScaleBoundRegions, !baseChecked);
    // Needs no else branch, since the loop above has already switched it off.
    if (!int1) SetOverlaySwitch(flags, kSwitchNorthArrow, true);
    SetOverlaySwitch(flags, kSwitchNoDataFill, !show2D);
    SetOverlaySwitch(flags, kSwitchEraseWindow, !show2D);
    out.main = flags;
    return out;
}
