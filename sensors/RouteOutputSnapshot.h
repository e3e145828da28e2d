#pragma once
// What the output thread reads of route monitoring: the monitored (primary) route and the
// current route with the waypoint fields the route sentences carry, the monitor's values
// and whether the waypoint and autopilot panels are shown. Route monitoring publishes it
// on the GUI thread under its own lock; the output thread takes one copy at the start of
// each pass, so that no sentence mixes two monitor updates. Until a route is published
// the snapshot holds no route (id 0) and the route sentences stay silent.
#include <atomic>
#include <cstdint>
#include <vector>

// One waypoint record as the route sentences use it. The leg fields describe the leg that
// starts at this waypoint and ends at the next one.
struct RouteOutputWaypoint {
    std::int32_t lon = 0;  // engine units (2^30 = 90 degrees)
    std::int32_t lat = 0;
    std::uint16_t turnRadius = 0;  // 0.01 NM; 0 = the route's default
    float legCourse = 0.0f;        // degrees true
    float legDistance = 0.0f;      // NM
    std::uint16_t speed = 0;       // planned speed of the leg, 0.1 kn; 0 = the route's default
    std::uint16_t lane = 0;        // cross-track limit of the leg, 0.01 NM; 0 = the route's default
};

struct RouteOutputRoute {
    std::uint32_t id = 0;                        // 0 none; 0xFFFF a route held in memory only
    std::int32_t mode = 0;                       // 1 monitored (primary) or complete, 2 drawing, 3 editing
    std::int16_t defaultSpeed = 0;               // 0.1 kn
    std::int16_t defaultLane = 0;                // 0.01 NM
    std::int16_t defaultTurnRadius = 0;          // 0.01 NM
    std::vector<RouteOutputWaypoint> waypoints;  // the route's waypoint count is their number

    int Count() const { return static_cast<int>(waypoints.size()); }
    // Values in NM and kn with the route's defaults standing in for 0.
    double TurnRadiusNm(int i) const;
    double LaneNm(int i) const;
    double SpeedKn(int i) const;
};

struct RouteOutputSnapshot {
    RouteOutputRoute primary;  // the monitored route
    RouteOutputRoute current;  // the route shown and edited
    int activeWaypoint = 0;    // n: the waypoint the ship heads for
    bool turning = false;
    double crossTrackNm = 0.0;        // NM, positive when the ship is to port of the track (steer right)
    double bearingToWaypoint = 0.0;   // degrees true
    double distanceToWaypoint = 0.0;  // NM
    double remainingDistance = 0.0;   // NM to the end of the route
    bool arrivalCircle = false;       // the arrival circle of waypoint n was entered
    bool perpendicularPassed = false;
    bool routeEdit = false;  // a route edit is under way
    int startCounter = 0;    // route activation sets 3, the monitor counts down to 0
    bool waypointPanelShown = false;
    bool autopilotPanelShown = false;
    double autopilotCourse = 0.0;  // course set on the autopilot panel, degrees
};

// GUI thread: replaces the published snapshot.
void PublishRouteOutput(const RouteOutputSnapshot& snapshot);
// Any thread: a copy of the published snapshot.
RouteOutputSnapshot ReadRouteOutput();

// Seconds until the next route batch: the pass sets 60 after a batch and -1 after the
// route-cleared batch; the 1 s supervision counts it down while above 0; route activation,
// monitoring, deletion, the route-edit step and shutdown set 0 for a batch at the next
// pass. Written by the GUI thread and the output thread.
extern std::atomic<int> RouteSentenceCountdown;
// The supervision's step: one less while above 0.
void CountDownRouteSentences();

// The bearing to the waypoint the last APB carried (degrees), kept for route monitoring.
extern std::atomic<float> ApbBearingSent;
