/*
 * Defines the route globals, with one function that returns them to their start values and another
 * that fills the defaults of both route headers.
 */
#include "routes/RouteState.h"

#include <algorithm>
#include <iterator>

#include "frame/core/GlobalTables.h"
#include "frame/core/OwnShipState.h"

// A second name for the same int: a write through either, such as the -1 of the reset, shows in
// both.
int& NextStopWaypoint = EtaTargetWaypoint;
RouteMonitorState RouteMonitor;
float SteeringCourse = 0.0f;
bool WheelOverReached = false;
bool WheelOverCrossed = false;
bool WaypointAbeamPassed = false;
bool PlacedShipWithoutFix = false;

void ApplyRouteDefaults(std::int16_t& speed, std::int16_t& lane, std::int16_t& turnRadius) {
    if (speed < 1) speed = 100;
    if (lane < 1) lane = 10;
    if (turnRadius < 1) turnRadius = 20;
    for (R_typ* route : {&PrimaryRoute, &SecondaryRoute}) {
        route->defaultSpeed = speed;
        route->defaultLane = lane;
        route->defaultTurnRadius = turnRadius;
        route->scaleStep = 6;
    }
}

int RouteExportCountdown = 0;

// Leaves the waypoints and headers of both routes alone; ReplayRouteLog empties those itself.
void ResetRouteState() {
    RouteExportCountdown = 0;
    RouteMonitor = RouteMonitorState{};
    NextStopWaypoint = -1;
    ActiveWaypoint = 0;
    RouteActivationPending = false;
    SteeringCourse = 0.0f;
    WheelOverReached = WheelOverCrossed = WaypointAbeamPassed = false;
    PlacedShipWithoutFix = false;
    std::fill(std::begin(OwnShipState.routeValues), std::end(OwnShipState.routeValues), 0.0f);
}
