#pragma once
// The route globals of route activation and monitoring, the values the monitor publishes
// for the sentence output and the conning display, and the start-up defaults of the two
// route headers. GUI thread only; the output thread reads the published snapshot
// (PublishRouteMonitorSnapshot), never these globals.
#include <cstdint>

#include "chartdisplay/ChartToolState.h"  // ActiveWaypoint, RouteActivationPending
#include "frame/core/R_typ.h"

// Index of the next waypoint of PrimaryRoute from ActiveWaypoint on with a stop time, or
// the last waypoint; -1 while not determined. The ETA target of the chart's route drawing
// (EtaTargetWaypoint) is this same value.
extern int& NextStopWaypoint;

// The monitoring state of one run, set by activation.
struct RouteMonitorState {
    bool inTurn = false;       // the last passing happened, the ship still turns at a - 1
    bool onTurnArc = false;    // between turn start and turn end of waypoint a - 1
    bool finalPassed = false;  // the final waypoint alarm was given
    bool offTrackOn = false;   // the ship is off track
    int startTicks = 0;        // ticks since activation still to count (3 at activation)
    int offTrackHold = 0;      // ticks without off-track alarm (5 at activation)
    float distanceToGo = 0;    // NM from the ship to the wheel-over of the active waypoint
    double crossTrack = 0;     // NM, positive when the ship is to port of the track
    float trackCourse = 0;     // degrees along the track at the ship
    float distanceToTarget = 0;
    float nextCourse = -1;  // course of the leg after the active waypoint, -1 at the end
    double timeToGoHours = -1;
    double courseDeviation = 0;  // heading - track course, -180..180
    float laneNm = 0;
    int activeEtaMinute = -1;         // hour * 100 + minute of the ETA at the active waypoint
    int shownNextStop = -1;           // next stop whose text the panel shows; -1 writes it again
    bool panelReshowRequest = false;  // the navigator confirmed the off-track question
    // The navigator confirmed monitoring although far off the track: the activation that
    // follows asks no second time.
    bool offTrackStartConfirmed = false;
    int lastWarnedCriticalPoint = -1;
    // The waypoint whose approach was announced, and how far: 1 the early warning, 2 the
    // last warning.
    int approachWaypoint = -1;
    int approachAnnounced = 0;
};
extern RouteMonitorState RouteMonitor;

// Published monitoring values (also carried by the output snapshot).
extern float SteeringCourse;      // course to steer shown and sent (degrees)
extern bool WheelOverReached;     // within the wheel-over advance of the wheel-over line
extern bool WheelOverCrossed;     // the wheel-over line of the active waypoint was crossed
extern bool WaypointAbeamPassed;  // the active waypoint (or its wheel-over point) is abaft the beam

// Activation placed the ship on waypoint 0 before any own-ship data: the placed ship is
// no fix and is shown as simulated until the first sensor fix replaces it.
extern bool PlacedShipWithoutFix;

// Start-up defaults of both route headers from the route settings: speed, lane and turn
// radius (a value below 1 is first replaced by 100, 10 and 20, written back), scale step 6.
void ApplyRouteDefaults(std::int16_t& speed, std::int16_t& lane, std::int16_t& turnRadius);

// Exchange list files
// 10 s ticks until the current route is written to its list file (route edits set 6);
// 0 idle. The housekeeping tick counts it down.
extern int RouteExportCountdown;

// Puts the globals of this header back to their start values (tests, replays).
void ResetRouteState();
