#pragma once
// The mariner danger test: does the area the own ship covers within the look-ahead time
// meet one of the navigator's own danger objects (lines of colour 1, 11 or 21 after
// taking 100 off codes of 100 and more; zones and fields of colour exactly 1 or 31)?
// All crossing tests are made in pixels of the mini-map view. The display tick runs it
// once after each look-ahead report of the mini map and keeps the alarm 1267/267
// raised while it finds something. GUI thread only.
#include "alarms/AlarmCode.h"
#include "platform/geodesy/Geodesy.h"

class AlarmManager;
class IChartViewForDisplay;
class IMarinerObjectReader;

// The predicted area, engine units: O the own ship, P the position after the look-ahead
// distance on the course over ground, L and R the positions at the same distance on the
// course minus and plus the sector half-angle.
struct MarinerDangerArea {
    geodesy::UnitPoint own;    // O
    geodesy::UnitPoint left;   // L
    geodesy::UnitPoint ahead;  // P
    geodesy::UnitPoint right;  // R
};

// The area from the own ship (engine units), course over ground (degrees), speed over
// ground (knots), look-ahead time (minutes) and sector half-angle (degrees): distance
// d = time x speed / 60 NM along rhumb lines. A ship that does not move gives P = O.
MarinerDangerArea PredictedDangerArea(const geodesy::UnitPoint& own, double cogDeg, double sogKn,
                                      double lookAheadMinutes, double halfAngleDeg);

// True when the test segments P-O, P-L and P-R meet a danger object: they cross a
// danger line's segment or a field's side, or a zone's circle separates a segment from
// the own ship. False without an area, when P equals O (also in pixels) or when the
// view cannot convert the area. The first object met ends the test.
bool CheckMarinerDangers(const MarinerDangerArea* area, const IChartViewForDisplay& miniView,
                         IMarinerObjectReader& store);

constexpr std::int32_t kMarinerDangerAlarmKey = 1267;
constexpr AlarmCode kMarinerDangerAlarmCode = 267;
inline constexpr const char* kMarinerDangerAlarmText = "Mariners danger object";

// The display tick's step: runs the test and raises (true) or clears (false) the alarm
// 1267/267 in `alarms`; nothing is raised or cleared while `alarms` is null. Returns
// the test's result.
bool RunMarinerDangerTest(const MarinerDangerArea& area, const IChartViewForDisplay& miniView,
                          IMarinerObjectReader& store, AlarmManager* alarms);
