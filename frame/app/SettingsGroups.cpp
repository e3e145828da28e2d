#include "frame/app/SettingsGroups.h"

#include <algorithm>
#include <array>

#include "alarms/AlarmManager.h"
#include "chartdisplay/ChartFrame.h"

namespace {

constexpr std::array<int, 13> kVectorMinutes = {1, 2, 3, 4, 5, 6, 10, 12, 15, 18, 20, 24, 30};
constexpr std::array<int, 18> kSafetyEntries = {2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 16, 20, 25, 30, 40, 50, 100, 200};

template <std::size_t N>
int ClampedEntry(const std::array<int, N>& table, int index) {
    return table[static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(N) - 1))];
}

}  // namespace

int CourseVectorMinutesFor(int index) { return ClampedEntry(kVectorMinutes, index); }

void ApplyOwnShipDisplaySettings(SettingsRecordData& s, ChartFrame& frame) {
    // Copies of the packed fields: std::clamp binds references.
    s.boat_off = std::clamp(std::int32_t{s.boat_off}, 0, 10);
    s.boat_sens = std::clamp(std::int32_t{s.boat_sens}, 0, 10);
    s.vectorTime = static_cast<std::int16_t>(CourseVectorMinutesFor(s.boat_vector));
    frame.items.shipSign = s.shipsign != 0;
    frame.items.shipOutline = s.shipoutline != 0;
    frame.items.curvedVector = s.curved_vector != 0;
    frame.items.vectorTimeMinutes = static_cast<float>(s.vectorTime);
    frame.items.showBothPositions = s.ship_pos2_show != 0;
    frame.autoFollowInputs.boatOff = s.boat_off;
    frame.autoFollowInputs.boatSens = s.boat_sens;
}

void ApplyAlarmSwitches(const SettingsRecordData& s, AlarmManager& alarms) {
    alarms.SetAntigroundingEnabled(s.alarm_ag != 0);
    alarms.SetAntigroundingAudible(s.alarm_ag != 0);
    alarms.SetRestrictedAreaAudible(s.alarm_resare != 0 || s.alarm_caution != 0);
    alarms.SetPossibleDangerAudible(s.alarm_posdanger != 0);
    alarms.SetCautionAreaAudible(s.alarm_caution != 0);
}

int SafetyContourIndex(int metres) {
    for (std::size_t i = 0; i < kSafetyEntries.size(); ++i) {
        if (kSafetyEntries[i] >= metres) return static_cast<int>(i);
    }
    return static_cast<int>(kSafetyEntries.size()) - 1;
}

int SafetyContourAt(int index) { return ClampedEntry(kSafetyEntries, index); }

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
