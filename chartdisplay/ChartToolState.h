#pragma once
// The state of the chart's drawing and editing tools. The route, symbol and line bars of
// the main window arm the tools; the chart input acts on a click according to them and
// the overlay painters draw what is being edited. GUI thread only.
#include <cstdint>
#include <optional>

#include "frame/core/Arpa_typ.h"

// --- codes ---------------------------------------------------------------------------------
// ObjectDeleteMode: what a click on the chart deletes or picks from the store.
enum ObjectDeleteCode : int {
    kDeleteNone = 0,
    kDeleteTrack = 1,
    kDeleteRoutePending = 2,  // the route to delete is chosen from the store's list
    kDeleteLine = 3,
    kDeleteSymbol = 5,
};
// ObjectSelectMode: what the store's selection list or the chart pick selects.
enum ObjectSelectCode : int {
    kSelectNone = 0,
    kSelectTrack = 1,
    kSelectRoute = 2,  // the store's selection list is open in route mode
    kSelectLine = 3,   // a line or symbol object is being edited
};
// LineEditState: the line tool.
enum LineEditCode : int {
    kLineToolNone = 0,
    kLineDrawing = 2,
    kLineEditing = 3,
};
// The route buffer's mode (R_typ::mode).
enum RouteModeCode : std::int32_t {
    kRouteEmpty = 0,
    kRouteReady = 1,
    kRouteDrawing = 2,
    kRouteEditing = 3,
};
// Kind of object the store's selection list shows (StoreSelectKind).
constexpr int kSelectKindRoutes = 2;

// --- tool states ---------------------------------------------------------------------------
// An editing tool of the route, line or symbol bar is armed: a left click on the chart
// edits instead of re-centring.
extern bool EditingActive;
extern int ObjectDeleteMode;  // ObjectDeleteCode
extern int ObjectSelectMode;  // ObjectSelectCode
extern int LineEditState;     // LineEditCode
// The next click places a new symbol / picks the symbol to move.
extern bool SymbolDrawMode;
extern bool SymbolMoveMode;
extern std::uint32_t MovingSymbolId;  // store id of the symbol being moved, 0 none
extern std::uint32_t EditedLineId;    // store id of the line or symbol under edit, 0 none
// The past-track window armed the cut / the colour pick of a stored track.
extern bool TrackCutMode;
extern bool TrackColourMode;
// Points of the object under edit that already stand in the store.
extern int EditPointCount;
// First point of the line being drawn (engine units); closes a polygon.
extern EnginePosition FirstLinePoint;

// --- route work ----------------------------------------------------------------------------
extern int StoreSelectKind;
// Id the current route gets back when the store's list is closed without a choice; 0 none.
extern std::uint32_t RestoreRouteId;
// Seconds until an idle route bar closes itself.
extern int RouteBarIdleCountdown;
// The display tick activates the primary route when its loadPending is clear.
extern bool RouteActivationPending;
// The next click on a waypoint of the monitored route restarts the route from the own
// ship at that waypoint (armed when the navigator declines to steer back to the lane).
extern bool RouteRestartPending;
// Waypoint steered to, waypoint whose ETA is shown (-1 none), waypoint last selected (-1 none).
extern int ActiveWaypoint;
extern int EtaTargetWaypoint;
extern int SelectedWaypoint;
// Set to 1 when a route is drawn or chosen; read by the route drawing and the route table.
extern std::uint8_t RouteOriginFlag;
// The cursor panel was shown when a route tool swapped it for the compact one.
extern bool CursorPanelSwapped;

// Position of the chart cursor that the chart input marked (engine units); the event mark
// of symbol number 116 is placed there. None while no cursor position is marked: no
// control of the chart marks one yet.
extern std::optional<EnginePosition> MarkedCursorPosition;

// Chart mouse
// Line tool kind: 0 line, 1 polygon, 2 circle, 3 rectangle, 4 bearing line.
extern int LineKind;
// 1-based number of the route waypoint or line point held by the pointer, -1 none.
extern int MovingPointIndex;
// 0-based point of the edited route or line that the store's pick found, -1 none.
extern int PickedPointIndex;
// Restriction line of the route-draft dialog: 1 waiting for the first point, 2 for the
// second, -1 off.
extern int RestrictionPickState;
// Line-of-position pick: 0 off, 1..6 first click of line n, 7..12 second click of line n-6.
extern int LopPickSlot;
// The store's pick found an object / a route point / a leg under the pointer.
extern bool ObjectHit;
extern bool RoutePointHit;
extern bool LegHit;
// The data-copy command waits for objects to be chosen on the chart.
extern bool DataCopySelecting;
// Display ticks since the pointer last moved over the chart.
extern int PointerRestTicks;
// Waypoint highlight source of the route table grid; 0 after every pointer move.
extern int RouteGridHover;
// A light was under the pointer: one more frame takes its label away.
extern bool LightHoverChanged;
// Ring index of the NAVTEX message last picked on the chart, -1 none.
extern int NavtexLastPicked;

// Chart editing clicks
// The current route is used from its last waypoint to its first when false (a route
// selected by a simulated click).
extern bool RouteForward;
// The current route was chosen or made anew on the chart; its users take it up again.
extern bool RouteChanged;

// Puts every value of this header back to its start value (program start, tests).
void ResetChartToolState();
