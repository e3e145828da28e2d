/*
 * Turns the list positions kept in the settings record into real minutes, metres and miles, and
 * passes the results on to the chart frame and the alarms. Lookups by index go through
 * ClampedEntry, so an index outside its table gives the nearest end. The Apply functions write
 * derived fields next to the indices they come from; these do not follow by themselves, so the
 * matching function must run again after an index changes. Apart from constant tables no state is
 * kept here.
 */
#include "frame/app/SettingsGroups.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "alarms/AlarmManager.h"
#include "chartdisplay/ChartFrame.h"

namespace {

// In this and the following tables the place of an entry is the index held in the settings record,
// so inserting or reordering entries changes what a stored index means. Here index 6 is 10
// minutes.
constexpr std::array<int, kCourseVectorEntryCount> kVectorMinutes = {1, 2, 3, 4, 5, 6, 10, 12, 15, 18, 20, 24, 30};
// Must stay in ascending order, because SafetyContourIndex takes the first entry that is deep
// enough.
constexpr std::array<int, kSafetyContourEntryCount> kSafetyEntries = {2,  3,  4,  5,  6,  7,  8,  9,   10,
                                                                      12, 16, 20, 25, 30, 40, 50, 100, 200};
constexpr std::array<int, kShallowContourEntryCount> kShallowMetres = {0, 1, 2, 5, 10, 20, 30, 40, 50, 100};
constexpr std::array<int, kDeepContourEntryCount> kDeepMetres = {0, 5, 10, 20, 30, 40, 50, 100, 200};
constexpr std::array<int, kAisLostEntryCount> kAisLostNm = {0, 1, 2, 3, 5, 10};
constexpr std::array<int, kAisRangeEntryCount> kAisRangeNm = {3, 6, 12, 20, 30, 40, 50, kAisRangeNoLimitNm};
// Up to two hours one point a minute; longer trails keep 120 points further apart.
constexpr std::array<AisTrail, kAisTrackEntryCount> kAisTrails = {{{3, 0},
                                                                   {6, 0},
                                                                   {12, 0},
                                                                   {20, 0},
                                                                   {30, 0},
                                                                   {45, 0},
                                                                   {60, 0},
                                                                   {90, 0},
                                                                   {120, 0},
                                                                   {120, 1},
                                                                   {120, 2},
                                                                   {120, 5},
                                                                   {120, 11}}};
constexpr std::array<float, kCpaTimeEntryCount> kCpaMinutes = {0.25f, 0.5f,  1.0f,  2.0f,  3.0f,
                                                               5.0f,  10.0f, 15.0f, 20.0f, 30.0f};
// 25, 50 and 100 metres, then nautical miles.
constexpr std::array<float, kCpaDistanceEntryCount> kCpaNm = {0.0135f, 0.027f, 0.054f, 0.1f, 0.2f,
                                                              0.3f,    0.5f,   1.0f,   1.5f, 2.0f};
// A range of 30 NM or more, or a chart coarser than step 12, hides no target the chart
// would show.
constexpr int kAisRangeNeverLimitingNm = 30;
constexpr int kCoarsestLimitedScaleStep = 12;
constexpr double kScaleToMilesShown = 5000.0;

template <typename T, std::size_t N>
T ClampedEntry(const std::array<T, N>& table, int index) {
    // Clamped while still signed: a negative index converted first would become a huge one. So -1
    // gives the first entry and N gives the last.
    return table[static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(N) - 1))];
}

}  // namespace

int CourseVectorMinutesFor(int index) { return ClampedEntry(kVectorMinutes, index); }

void ApplyOwnShipDisplaySettings(SettingsRecordData& s, ChartFrame& frame) {
    // Copies of the packed fields: std::clamp binds references.
    s.boat_off = std::clamp(std::int32_t{s.boat_off}, 0, 10);
    s.boat_sens = std::clamp(std::int32_t{s.boat_sens}, 0, 10);
    // An index of 7 gives 12 minutes. This must come before the frame's vector time is set below,
    // which is read from this field.
    s.vectorTime = static_cast<std::int16_t>(CourseVectorMinutesFor(s.boat_vector));
    frame.items.shipSign = s.shipsign != 0;
    frame.items.shipOutline = s.shipoutline != 0;
    frame.items.curvedVector = s.curved_vector != 0;
    frame.items.vectorTimeMinutes = static_cast<float>(s.vectorTime);
    frame.items.showBothPositions = s.ship_pos2_show != 0;
    // The frame receives the values already limited to 0 to 10 above.
    frame.autoFollowInputs.boatOff = s.boat_off;
    frame.autoFollowInputs.boatSens = s.boat_sens;
}

void ApplyAlarmSwitches(const SettingsRecordData& s, AlarmManager& alarms) {
    // One switch both enables the antigrounding alarm and makes it audible; the other switches
    // here control only the sound.
    alarms.SetAntigroundingEnabled(s.alarm_ag != 0);
    alarms.SetAntigroundingAudible(s.alarm_ag != 0);
    // The caution switch also turns on the restricted area sound, so that sound stops only when
    // both switches are off.
    alarms.SetRestrictedAreaAudible(s.alarm_resare != 0 || s.alarm_caution != 0);
    alarms.SetPossibleDangerAudible(s.alarm_posdanger != 0);
    alarms.SetCautionAreaAudible(s.alarm_caution != 0);
}

// Finds the first entry at least as deep as the value: 11 m gives index 9, which is 12 m. Anything
// deeper than 200 m gives the last index.
int SafetyContourIndex(int metres) {
    for (std::size_t i = 0; i < kSafetyEntries.size(); ++i) {
        if (kSafetyEntries[i] >= metres) return static_cast<int>(i);
    }
    return static_cast<int>(kSafetyEntries.size()) - 1;
}

int SafetyContourAt(int index) { return ClampedEntry(kSafetyEntries, index); }

// With index 3 (5 m) and a draught of 11 m the safety depth becomes 11 and the stored index 9,
// whose entry is 12 m. The depth is thus the draught itself, while the index points to the next
// listed contour.
int ApplySafetyContourSetting(SettingsRecordData& s) {
    int index = std::clamp<int>(s.user_safe, 0, static_cast<int>(kSafetyEntries.size()) - 1);
    int metres = kSafetyEntries[static_cast<std::size_t>(index)];
    if (metres < s.draught) {
        // A contour shallower than the ship's draught is no safety contour.
        metres = s.draught;
        index = SafetyContourIndex(s.draught);
    }
    s.safety = static_cast<std::int16_t>(metres);
    s.user_safe = static_cast<std::uint8_t>(index);
    return metres;
}

int ShallowContourMetresFor(int index) { return ClampedEntry(kShallowMetres, index); }
int DeepContourMetresFor(int index) { return ClampedEntry(kDeepMetres, index); }
int AisLostRangeNmFor(int index) { return ClampedEntry(kAisLostNm, index); }
int AisRangeNmFor(int index) { return ClampedEntry(kAisRangeNm, index); }
AisTrail AisTrailFor(int index) { return ClampedEntry(kAisTrails, index); }
float CpaTimeMinutesFor(int index) { return ClampedEntry(kCpaMinutes, index); }
float CpaDistanceNmFor(int index) { return ClampedEntry(kCpaNm, index); }

void ApplyTargetSettings(SettingsRecordData& s) {
    s.AisRangeLimit = static_cast<std::int16_t>(AisRangeNmFor(s.ais_range));
    s.aisLostRangeNm = static_cast<std::int16_t>(AisLostRangeNmFor(s.ais_lost));
    const AisTrail trail = AisTrailFor(s.ais_track);
    // Receives the number of points, which equals the trail's minutes only while skip is 0. The
    // longer trails all store 120 here and differ only in ais_track_del, so the two fields must be
    // read together.
    s.aisTrackMinutes = static_cast<std::int16_t>(trail.points);
    s.ais_track_del = static_cast<std::int16_t>(trail.skip);
}

void ApplyContourSettings(SettingsRecordData& s) {
    // The two indices belong to different tables: index 3 is 5 m for the shallow contour but 20 m
    // for the deep one.
    s.shallowContourDepth = ShallowContourMetresFor(s.shallow_cont);
    s.deepContourDepth = DeepContourMetresFor(s.deep_cont);
}

bool AisRangeLimitsTheChart(int rangeNm, int scaleStep, bool following, double scaleDenominator) {
    if (rangeNm >= kAisRangeNeverLimitingNm || scaleStep > kCoarsestLimitedScaleStep) return false;
    // While following, at 1:64000 the quotient is 12.8 and is rounded down to 12, so a range of 12
    // NM does not limit the chart but one of 6 NM does. When not following, the scale is not
    // consulted and any range below 30 NM limits, up to scale step 12.
    if (following && rangeNm >= std::floor(scaleDenominator / kScaleToMilesShown)) return false;
    return true;
}
