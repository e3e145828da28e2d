#pragma once
// Route activation: makes PrimaryRoute the monitored route, chooses the waypoint the ship
// heads for and resets the monitoring state; the next stop of the ETA readout; giving up
// the monitored route before it is edited. GUI thread only.
#include "frame/core/R_typ.h"
#include "routes/RouteHost.h"

// Runs the activation of CurrentRoute (the display tick runs it when
// RouteActivationPending is set and the route's points are loaded). The question of an
// activation that needs one is asked without blocking: the activation goes on in the
// answer. While a question is open a further activation is dropped.
void ActivateRoute(IRouteHost& host);

// The index of the next waypoint with a stop time from ActiveWaypoint on, else the last
// waypoint. ActiveWaypoint is clamped to 0..499; the route keeps all its waypoints.
int FindNextStopWaypoint();

// Gives up the monitored route before the caller changes it: asks first while the panel
// is shown (false on No, with the route tool buttons released); then the primary route
// becomes an unstored route in mode 0 and the off-track alarm is cleared.
bool DeactivateRouteForEdit(IRouteHost& host);

// Chooses the active waypoint: the nearest waypoint whose incoming leg lies within 90
// degrees of the course over ground (ties keep the lower index); 0 without a valid fix.
int ChooseActiveWaypoint(const R_typ& route, const RouteShipInputs& ship);
