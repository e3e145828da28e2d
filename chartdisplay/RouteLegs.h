#pragma once
// The legs of a route on the main chart: the turn arc at a leg's first waypoint, the leg
// line with its arrow and course/speed label, the cross-track corridor with its turn
// corners coloured by the route check, the wheel-over line of the waypoint approached,
// and a leg drawn along the great circle. The same pass builds the route-check polygons
// of each leg (corridor and turn corner) and hands them to a queue.
//
// The check polygons are computed on the earth from the waypoint positions, their turn
// points and the lane widths, never from screen pixels: a check gives the same
// polygons at any zoom or pan, with waypoints off the screen too.
//
// GUI thread only. The painters write the route buffer only where it is theirs to
// write (the open end's course while points are entered, the not-checked bits) and
// the route monitor's marks below; nothing else that is shared.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QColor>
#include <QRect>

#include "chartdisplay/ChartViewForDisplay.h"
#include "frame/core/R_typ.h"
#include "platform/geodesy/Geodesy.h"

class QPainter;

// --- marks for the route monitor ---------------------------------------------------------
// Wheel-over point (engine units) of the waypoint being approached, set while the
// wheel-over line is drawn across the leg.
extern geodesy::UnitPoint WheelOverPoint;
// True when the wheel-over line was drawn across the previous leg, false when along
// the new leg (then WheelOverPoint keeps its value).
extern bool WheelOverAcross;
// Point of the last great-circle leg drawn that lies nearest to the own ship.
extern geodesy::UnitPoint GreatCircleNearest;
// Wheel-over time (HHMM) that the route monitor supplies for the wheel-over label.
extern int WheelOverTime;

// Route-check bits of a waypoint (WP_typ::checkBits).
enum RouteCheckBits : std::uint8_t {
    kCheckDanger = 0x01,        // a danger found on the leg
    kCheckCornerDanger = 0x02,  // a danger found in the turn corner
    kCheckNotChecked = 0x04,    // the leg could not be checked
    kCheckCornerNotChecked = 0x08,
    kCheckCaution = 0x10,
    kCheckCornerCaution = 0x20,
};

// One polygon handed to the route check: the corridor of leg n (waypoint n to n + 1,
// four corners) or the turn corner at waypoint n (closed, at most 7 points).
struct RouteCheckPolygon {
    int leg = 0;
    bool corner = false;
    std::vector<geodesy::UnitPoint> points;  // engine units
};
// Queues one polygon; false when it could not be queued (the leg is then marked not
// checked).
using RouteCheckQueue = std::function<bool(const RouteCheckPolygon&)>;

// The corridor and the corner polygon of leg n of a route (n >= 0, n + 1 < count); each
// absent when there is nothing to check (no corner at the first waypoint, a leg of zero
// length). The turn points must be current (CalcWaypointTurn).
struct LegCheckPolygons {
    std::optional<RouteCheckPolygon> corner;
    std::optional<RouteCheckPolygon> corridor;
};
LegCheckPolygons BuildRouteCheckPolygons(const R_typ& route, int n);

// What the leg painters read besides the canvas.
struct RouteLegScene {
    R_typ* route = nullptr;                      // the current route
    bool primary = true;                         // the primary route (else the secondary one)
    const IChartViewForDisplay* view = nullptr;  // the main view: positions to pixels
    float pixelsPerMile = 0.0f;                  // PixelsPerMile
    float chartRotation = 0.0f;                  // degrees
    int scaleStep = 0;                           // FScaleStep
    float textScale = 1.0f;                      // TextScaleFactor
    QRect clientRect;                            // the chart box, for the leg labels
    bool lanesShown = false;                     // the route table's lane box is ticked
    bool weatherWindowVisible = false;
    bool infoLane = false;              // "info_lane": course and speed along primary legs
    bool waypointPanelVisible = false;  // WpPanel
    int wheelOverSetting = -1;          // 0.01 NM; negative: not set
    int activeWaypoint = -1;            // the waypoint steered to
    int wheelOverTime = 0;              // HHMM
    int enteringPointCount = 0;         // points of the route being entered
    // The turn corners take the check bits of their waypoint (else of the waypoint
    // before), as the route check marks them.
    bool cornerBitsOnWaypoint = true;
    bool extendBounds = false;         // grow RedrawBounds by what is drawn
    geodesy::UnitPoint ownShip;        // own position 1, for GreatCircleNearest
    QColor grayText{128, 128, 128};    // not-checked corridor (clGrayText)
    QColor buttonFace{240, 240, 240};  // not-checked corner (clBtnFace)
    // Where the marks for the route monitor go (tests point them elsewhere).
    geodesy::UnitPoint* wheelOverPoint = &WheelOverPoint;
    bool* wheelOverAcross = &WheelOverAcross;
    geodesy::UnitPoint* greatCircleNearest = &GreatCircleNearest;
    // The chart view's route-check queue; empty when the chart has no view.
    RouteCheckQueue queue;
};

// Corner style at waypoint n (n >= 1): Bezier curves below the threshold turn angle,
// arcs above. Lanes (0.01 NM) of waypoints n - 1 and n, radius in NM, turn angle
// 0..180 degrees.
bool BezierCorners(std::uint16_t previousLane, std::uint16_t lane, double radiusNm, double turnDeg);

// Draws leg n (waypoint n to n + 1) of scene.route; with queueForCheck also queues its
// corridor and turn corner for the route check and marks a leg that could not be
// queued as not checked. `canvas` may be null: then only the queueing and the marks.
void DrawRouteLeg(QPainter* canvas, const RouteLegScene& scene, int n, bool withCorridor, bool queueForCheck);

// The great-circle points from `from` to `to`, both ends included, at most 300 NM
// apart (equal spacing).
std::vector<geodesy::LatLon> GreatCirclePoints(const geodesy::LatLon& from, const geodesy::LatLon& to);

// Draws leg n along the great circle with the given pen width. False when the great
// circle gives no point between the ends (a leg of 300 NM or less): the caller draws
// the leg straight.
bool DrawGreatCircleLeg(QPainter* canvas, const RouteLegScene& scene, int n, int width);

// The main window's leg painters as the mariner store's route drawing reaches them.
class IRouteLegDrawing {
public:
    virtual ~IRouteLegDrawing() = default;
    // Leg n of the current route (CurrentRoute).
    virtual void DrawRouteLeg(QPainter* canvas, int n, bool withCorridor, bool queueForCheck) = 0;
    virtual bool DrawGreatCircleLeg(QPainter* canvas, int n, int width) = 0;
};

// The installed painters; painters that draw nothing when none are installed. Never null.
IRouteLegDrawing& RouteLegDrawing();
// Installs painters (null: none); returns the ones replaced. The caller keeps ownership.
IRouteLegDrawing* SetRouteLegDrawing(IRouteLegDrawing* drawing);

// Draws the legs of `route` (the current route) through `drawing`: a great-circle leg
// along the great circle, any other leg (or one the great circle cannot draw) straight
// with its corridor. While the route is drawn (mode 2) only the legs before the last two
// points entered (`enteringPointCount`); while it is edited (mode 3) not the legs of the
// waypoint being moved (`movingPoint`, -1 none) and the three before it.
void DrawCurrentRouteLegs(QPainter* canvas, const R_typ& route, int enteringPointCount, int movingPoint,
                          IRouteLegDrawing& drawing = RouteLegDrawing());
