#pragma once
// The values that start-up derives from the screen and the settings, as plain functions.
#include <cstdint>

// Window of the 3D viewer on the second monitor (pixels), from the primary screen
// W x H and the virtual screen (left x, top y, width vw, height vh).
struct WindowPlacement {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};
WindowPlacement PlaceViewerOnSecondMonitor(int w, int h, int x, int y, int vw, int vh);

// The safety contour entry (metres) chosen for a safety depth: the first entry not below
// it, the last entry when all are below.
int SafetyContourEntry(int safetyMetres);

// The look-ahead time (seconds) of the "Check time" box's entry: 10 s .. 30 min; an
// index outside the list takes the nearest entry.
int LookAheadSecondsFor(int index);
// The sector half-angle (degrees) of the "Angle" box's entry: 1 .. 45; likewise.
int LookAheadHalfAngleFor(int index);

// Scales derived from the maximum rate of turn R (degrees per second... as stored).
struct RateOfTurnScales {
    int sliderMaximum = 0;  // autopilot slider maximum F
    int sliderMajorTicks = 0;
    int sliderMinorTicks = 0;
    int gaugeRange = 0;  // conning gauge from -G to G
    int gaugeMajorTicks = 0;
};
RateOfTurnScales RateOfTurnScalesFor(int maximumRateOfTurn);

// Waypoint warning and alarm times (seconds) of a waypoint warning class.
struct WaypointWarningTimes {
    int warningSeconds = 60;
    int alarmSeconds = 30;
};
WaypointWarningTimes WaypointWarningTimesFor(int warningClass);

// A stored date-time (days since 30 December 1899) outside 1 January 1980 .. 14 May
// 2042 (29221.0 .. 52000.0) becomes 1 January 1980.
double ClampStoredDate(double days);

// Rows shown by the chart-set list for n listed databases; 0 hides the list.
int DataSetListRows(int listed, int alarmType);
