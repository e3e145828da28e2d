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
