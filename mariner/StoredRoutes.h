#pragma once
// Stored routes and the route buffer: loading a stored route's point records into the
// current route buffer (forward or reversed, dividing great-circle legs, joining onto
// the waypoints already in the buffer) and drawing the current route from the buffer
// with its waypoint labels and warning marks. GUI thread only: the route buffer is
// shared with the route table and the route monitor, which run there too.
#include <cstdint>
#include <string>
#include <vector>

#include <QRect>

#include "chartdisplay/ChartViewForDisplay.h"
#include "chartdisplay/IMarinerStore.h"
#include "frame/core/R_typ.h"

class QPainter;
class SymbolBitmap;

// One stored route point with its waypoint text (text record (route id, point number)).
struct StoredRoutePoint {
    MarinerObjectPoint point{};
    std::string text;
};

// Route point values (MarinerObjectPoint::values, bytes 20..37).
enum RoutePointValue : int {
    kRouteLane = 0,          // byte 20: lane, 0.01 NM (critical point: distance from its waypoint)
    kRouteCheckValue = 1,    // bytes 22..23: first point: route-check value; critical point: owner
    kRouteStopTime = 2,      // byte 24: stop time, minutes (signed)
    kRouteTurnRadius = 3,    // byte 26: turn radius, 0.01 NM (critical point: its number)
    kRouteCheckBits = 4,     // byte 28: check bits (low byte)
    kRouteSpeed = 5,         // byte 30: speed, 0.1 kn
    kRouteLegType = 6,       // byte 32: 0 rhumb line, 1 great circle (low byte)
    kRouteDefaultLane = 7,   // byte 34: first point: default lane; others: warning unit
    kRouteDefaultSpeed = 8,  // byte 36: first point: default speed; others: warning value
};

// Leg types of a waypoint slot.
constexpr std::uint8_t kLegRhumb = 0;
constexpr std::uint8_t kLegGreatCircle = 1;
constexpr std::uint8_t kLegGreatCirclePiece = 2;  // a point inserted on a great-circle leg

// The route-check value stored with a route: the safety depth, plus 100 while the world
// check is off.
std::uint16_t RouteCheckValue(int safetyDepth, bool worldCheck);

struct RouteLoadOptions {
    bool forward = true;                         // false: "Retour", the route is loaded reversed
    bool divideGreatCircles = true;              // the load comes from a pick or an edit
    bool joined = false;                         // the buffer's waypoints stay, the route is joined on
    int safetyDepth = 0;                         // [MenuSetup] safety now
    bool worldCheck = true;                      // [MenuSetup] ag_world now
    int standardTurnRadius = 0;                  // wp_turn_std (0.01 NM)
    int standardLane = 0;                        // wp_index_std (0.01 NM)
    int standardSpeed = 0;                       // wp_spd_std (0.1 kn)
    const IChartViewForDisplay* view = nullptr;  // waypoint pixels; null leaves them 0
};

struct RouteLoadResult {
    int loaded = 0;    // waypoints taken from the store (with great-circle pieces)
    bool cut = false;  // the route held more points than the buffer takes (500)
    bool checkPending = false;
};

// Loads the points of a stored route (`points` in point-number order, waypoints and
// critical points) into `route`. Sets the route's defaults from the first point, the
// check pending flag when the stored route-check value differs from the current one,
// recomputes every leg, and clears the load request.
RouteLoadResult LoadStoredRoute(R_typ& route, std::uint32_t routeId, const std::vector<StoredRoutePoint>& points,
                                const RouteLoadOptions& options);

// TDbObj::FindNearWaypoint: the first of the first `count` waypoints within 0.2 NM of
// `position` (engine units), -1 none.
int FindNearWaypoint(const R_typ& route, int count, const geodesy::UnitPoint& position);

// Reverses waypoints first..last-1 of `route` in place and moves each leg's speed, lane,
// leg type and check bits to the waypoint the leg now starts from. Critical points
// follow their waypoints.
void ReverseWaypoints(R_typ& route, int first, int last);

// What the current route's drawing reads besides the route.
struct CurrentRouteScene {
    const IChartViewForDisplay* view = nullptr;
    const SymbolBitmap* symbols = nullptr;  // mark symbols 10 and 25; null draws none
    QRect clientRect;
    int scaleStep = 0;
    float chartRotation = 0.0f;
    int presMode = 0;
    bool primary = true;  // the primary route (labels in colour 27, else 28)
    bool weatherWindowShown = false;
    int activeWaypoint = -1;
    int nextStopWaypoint = -1;   // labelled with "ETA" (primary route)
    int enteringPointCount = 0;  // points of a route being drawn
    int movingPoint = -1;        // 0-based waypoint held by the pointer, -1 none
    // The slot (waypoint or critical point) the route monitor keeps without green marks:
    // its last warned critical point while that blinks.
    int monitorGreenMarkWaypoint = -1;
};

// TDbObj::DrawCurrentRoute: legs through the installed leg painters, waypoint labels ("W n",
// the next stop's "ETA" box), the corner marks of waypoints with a warning and, while the
// route is monitored, the critical points (symbol 25 with corner marks). Sets the warned
// flag of the primary route's waypoints behind the active one and of the critical points
// the ship has passed. `canvas` may be null (the legs are then only queued for the check).
void DrawCurrentRoute(QPainter* canvas, R_typ& route, const CurrentRouteScene& scene);
