#pragma once
// Route monitoring of PrimaryRoute on every display tick: distance to go, cross-track
// distance, wheel-over and waypoint passing, steering round the turn arcs, course to
// steer, time to go and ETA, the course-deviation panel's readouts, the waypoint (262),
// final-waypoint (271) and off-track (261) alarms; the critical-point check (260) of the
// 10 s tick; and the snapshot that the output thread reads. GUI thread only.
#include <cstdint>

#include "frame/core/R_typ.h"
#include "routes/RouteHost.h"

// One tick of monitoring (the display tick calls it while WpPanel is shown).
void MonitorRoute(IRouteHost& host);

// Warns (alarm 260) when the ship is nearer than the warning distance of slot `slot` of
// PrimaryRoute: a waypoint 0..499 (`waypoint` true) or a critical point 501..550.
void CheckCriticalPoint(IRouteHost& host, int slot, bool waypoint);

// The 10 s tick's share: checks the waypoints from ActiveWaypoint on and the critical
// points whose warning has not been given, while the panel is shown, the primary route
// has an id and the start ticks have run out.
void CheckCriticalPoints(IRouteHost& host);

// The 1 s tick's share: while the warning of the last warned critical point is not
// acknowledged its warned flag blinks; acknowledging sets it for good.
void BlinkCriticalPoint(IRouteHost& host);

// Publishes what the output thread reads of routes, under the snapshot's lock: the
// primary and current routes, the monitor's values and the panels shown.
void PublishRouteMonitorSnapshot(bool waypointPanelShown, bool autopilotPanelShown, double autopilotCourse);

// The route drawing's rule for a plain wheel-over point of the active leg, for hosts
// without a chart: on the final leg the point lies wol before the last waypoint.
std::optional<geodesy::UnitPoint> FinalLegWheelOverPoint(const R_typ& route, int active, int wheelOverSetting);
