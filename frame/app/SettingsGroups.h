#pragma once
// The settings record applied group by group to what uses it: the chart frame's
// own-ship display, the alarm manager's alarm switches and the chart views' safety
// contour. Start-up, the hourly refresh and the tool pages' handlers call the same
// functions, so a value reaches the running program the same way from each of them.
// GUI thread only.
#include <cstdint>

#include "frame/core/SettingsRecord.h"

class AlarmManager;
class ChartFrame;

constexpr int kCourseVectorEntryCount = 13;

// Minutes of the course vector for the "Course vector" box's entry; an index outside
// the list takes the nearest entry.
int CourseVectorMinutesFor(int index);

// Own-ship sign, outline, curved vector, the vector's length and the two auto-follow
// track bars (`boat_off`, `boat_sens`, 0..10).
void ApplyOwnShipDisplaySettings(SettingsRecordData& settings, ChartFrame& frame);

// Anti-grounding on and audible (`alarm_ag`), restricted areas (`alarm_resare`),
// possible dangers (`alarm_posdanger`) and caution areas (`alarm_caution`) audible.
// Restricted areas are caution areas too: audible caution areas make them audible.
void ApplyAlarmSwitches(const SettingsRecordData& settings, AlarmManager& alarms);

// The safety contour (metres) chosen by the stored entry `user_safe` of the safety
// box, raised to the draught when the draught is deeper (then the first entry not
// below the draught). Stores the result in `safety` and the entry in `user_safe`.
int ApplySafetyContourSetting(SettingsRecordData& settings);

// Index of a safety contour entry (metres) in the safety box: the first entry not below
// it, the last when all are below.
int SafetyContourIndex(int metres);
// The metres of a safety box entry; an index outside the list takes the nearest entry.
int SafetyContourAt(int index);

// --- entries of the Safe and Ais pages' boxes -------------------------------------------
// Each function takes the box's entry index; an index outside the list takes the nearest
// entry.

constexpr int kSafetyContourEntryCount = 18;
constexpr int kShallowContourEntryCount = 10;
constexpr int kDeepContourEntryCount = 9;
constexpr int kLookAheadTimeEntryCount = 13;    // "Check time"
constexpr int kLookAheadSectorEntryCount = 11;  // "Angle"
constexpr int kAisLostEntryCount = 6;
constexpr int kAisRangeEntryCount = 8;
constexpr int kAisTrackEntryCount = 13;
constexpr int kCpaTimeEntryCount = 10;
constexpr int kCpaDistanceEntryCount = 10;
// The AIS range entry "no limit" and the range it stands for (nautical miles).
constexpr int kAisRangeNoLimitIndex = 7;
constexpr int kAisRangeNoLimitNm = 9999;

// Metres of the shallow and the deep contour.
int ShallowContourMetresFor(int index);
int DeepContourMetresFor(int index);
// Distance (nautical miles) within which a lost target raises an alarm; 0 off.
int AisLostRangeNmFor(int index);
// Range (nautical miles) beyond which targets are not shown; kAisRangeNoLimitNm for none.
int AisRangeNmFor(int index);

// A target's trail: `points` positions kept, one every skip + 1 minutes.
struct AisTrail {
    int points = 0;
    int skip = 0;
};
AisTrail AisTrailFor(int index);

// CPA limits: time (minutes) and distance (nautical miles).
float CpaTimeMinutesFor(int index);
float CpaDistanceNmFor(int index);

// The derived values of the target boxes' stored entries: range limit, lost-target
// range and the trail (`AisRangeLimit`, `aisLostRangeNm`, `aisTrackMinutes`,
// `ais_track_del` from `ais_range`, `ais_lost`, `ais_track`).
void ApplyTargetSettings(SettingsRecordData& settings);
// The metres of the shallow and deep contour entries (`shallowContourDepth`,
// `deepContourDepth` from `shallow_cont`, `deep_cont`).
void ApplyContourSettings(SettingsRecordData& settings);

// Whether the AIS range limit hides targets the chart would show: false when the range
// is 30 NM or more, the scale step (0..18) is above 12, or the chart follows the ship and
// the range reaches the chart's scale denominator / 5000 (about the miles shown).
bool AisRangeLimitsTheChart(int rangeNm, int scaleStep, bool following, double scaleDenominator);
