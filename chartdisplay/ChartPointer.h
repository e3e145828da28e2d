#pragma once
// The rules of the pointer over the main chart: which pointer shape the display tick
// shows, which branch a click on the chart takes, how close a click must come to pick
// something, the NAVTEX marker cycling and the mini-map click. Pure functions of their
// inputs, so that the main window's mouse handlers stay thin. GUI thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "chartdisplay/ChartLights.h"
#include "frame/core/Arpa_typ.h"
#include "frame/core/Navtex.h"
#include "frame/core/PlaneGeometry.h"

// --- pointer shapes (cursor numbers of the chart box) ----------------------------------
namespace chartcursor {
constexpr int kDelete = 5;           // "DELETE": the next click deletes a stored object
constexpr int kCut = 6;              // "CUT"
constexpr int kHook = 7;             // "HOOK": the next click picks an object
constexpr int kDeleteArea = 8;       // "DELAREA": a rubber band of a delete area
constexpr int kChart = 9;            // "ECDIS": the chart's normal pointer
constexpr int kChartWait = 10;       // "ECDISWAIT"
constexpr int kChartAlternate = 17;  // "ECS": shown for one tick after the pointer moved
// The two shapes above in the colour scheme's cursor colour: 11 day, 12 dusk, 13 night
// in place of kChart, 14 to 16 in place of kChartAlternate.
constexpr int kSchemeChart = 11;
constexpr int kSchemeChartAlternate = 14;
constexpr int kMoveN = 18;  // "MOVEN" .. "MOVENW": 18 north clockwise to 25 north-west
constexpr int kMoveNE = 19;
constexpr int kMoveE = 20;
constexpr int kMoveSE = 21;
constexpr int kMoveS = 22;
constexpr int kMoveSW = 23;
constexpr int kMoveW = 24;
constexpr int kMoveNW = 25;
constexpr int kArrow = -2;  // the toolkit's standard shapes
constexpr int kDrag = -12;
constexpr int kHelp = -20;
}  // namespace chartcursor

// The pointer pans the chart with a click while it shows one of the eight edge shapes.
constexpr bool IsEdgeShape(int shape) { return shape >= chartcursor::kMoveN && shape <= chartcursor::kMoveNW; }
// Width of the edge zones (pixels).
constexpr int kEdgeZone = 20;

// What the pointer-shape rule reads. Pixels are chart box pixels; width and height are
// those of the chart panel.
struct PointerShapeInputs {
    int x = 0, y = 0;
    int width = 0, height = 0;
    bool routeBarVisible = false, symbolBarVisible = false, lineBarVisible = false;
    bool routeBtnDown = false;
    bool areaPickArmed = false;    // an area is being picked (data copy, weather area)
    int dataCopyMode = 0;          // 3: delete
    int routeDraftPickState = -1;  // 2: the route-draft dialog waits for a position
    bool queryDown = false;
    int objectDeleteMode = 0;  // ObjectDeleteMode
    bool trackCutMode = false, trackColourMode = false;
    bool symbolDrawMode = false, symbolMoveMode = false;
    bool symbolHeld = false;  // MovingSymbolId != 0
    int objectSelectMode = 0;
    bool pickRouteButtonDown = false;  // btnPickRt or btnAddRt of the route bar
    int routeMode = 0;                 // CurrentRoute's mode
    int lineEditState = 0;
    int editPointCount = 0;
    int movingPointIndex = -1;  // a point held: > 0
    bool pointerMoved = false;  // FPointerMoved: read and cleared by the rule
};

struct PointerShapeDecision {
    int shape = chartcursor::kChart;
    // The route-bar exception: no shape is chosen this tick (keep the old one); the
    // caller shows the route bar instead.
    bool keepShape = false;
    bool showRouteBar = false;
};

// The display tick's choice of pointer shape, first rule that holds: the four edge
// zones (left, right, top, bottom), then the tool states.
PointerShapeDecision ChoosePointerShape(const PointerShapeInputs& in);

// --- click order -------------------------------------------------------------------------
// The tool states that decide which branch a click takes.
struct ChartClickTools {
    bool routeDraftPositionPick = false;  // route-draft dialog shown with its position button down
    bool areaSelect = false;              // FAreaSelect
    bool queryDown = false;
    int objectDeleteMode = 0;
    bool trackCutMode = false, trackColourMode = false;
    bool symbolDrawMode = false, symbolMoveMode = false;
    int objectSelectMode = 0;
    int restrictionPickState = -1;
    int lopPickSlot = 0;
    bool bearingDown = false;
    bool calcDown = false;
    bool placeNameWaiting = false;  // place-name link loaded and reporting state 2
    bool lineBarVisible = false;
    bool editingActive = false;
    int lineKind = 0;
    int routeMode = 0;  // CurrentRoute's mode
    int lineEditState = 0;
    int movingPointIndex = -1;
    int dataCopyMode = 0;
    bool bearingOriginSet = false;
};

// Left button, numbered as the steps of the dispatch; NoTool runs the sub-steps that pick
// targets, NAVTEX, routes, tides and lights and at last zooms in.
enum class LeftClickStep {
    RouteDraftPosition = 2,
    AreaSelect = 3,
    Query = 4,
    Delete = 5,
    TrackCutOrColour = 6,
    SymbolPlace = 7,
    SymbolMove = 8,
    ObjectSelect = 9,
    RestrictionLine = 10,
    LineOfPosition = 11,
    BearingTool = 12,
    PlaceName = 13,
    TwoClickShape = 14,
    Drawing = 15,
    PointEditing = 16,
    NoTool = 17,
};
LeftClickStep ChooseLeftClickStep(const ChartClickTools& tools);

// Right button; LightsAndZoom runs the light and metrics picks and then zooms out.
enum class RightClickStep {
    RestrictionEnd = 2,
    RouteSelect = 3,
    SymbolOk = 4,
    RouteOk = 5,
    LineOk = 6,
    QueryEnd = 7,
    TrackModesEnd = 8,
    WaypointDelete = 9,
    LinePointDelete = 10,
    SelectEnd = 11,
    BearingTool = 12,
    DataCopyDelete = 13,
    LightsAndZoom = 14,
};
RightClickStep ChooseRightClickStep(const ChartClickTools& tools);

// Middle button: keep the bearing line, or centre the chart on the click.
enum class MiddleClickStep { KeepBearingLine = 1, Centre = 3 };
MiddleClickStep ChooseMiddleClickStep(const ChartClickTools& tools);

// --- pick reaches -------------------------------------------------------------------------
// A click picks a point drawn within this many pixels in x and in y (10 itself hits).
constexpr int kPickReach = 10;
// Targets and the own ship are hit only closer than this in x and in y (12 misses).
constexpr int kTargetPickReach = 12;
constexpr bool WithinPickReach(IntPoint a, IntPoint b, int reach = kPickReach) {
    return (a.x - b.x <= reach && b.x - a.x <= reach) && (a.y - b.y <= reach && b.y - a.y <= reach);
}
constexpr bool CloserThan(IntPoint a, IntPoint b, int limit) {
    return (a.x - b.x < limit && b.x - a.x < limit) && (a.y - b.y < limit && b.y - a.y < limit);
}

// --- targets ------------------------------------------------------------------------------
struct TargetPickRules {
    bool aisDown = false, arpa1Down = false, arpa2Down = false;
    bool hideInactiveClassB = false;
    float aisRangeLimitNm = 9999.0f;
    int cameraTargetSlot = -1;  // skipped: the camera follows it already
};
// The first target slot (0..table size - 1, at most 1999) that the click selects, -1 none.
int PickTargetAt(std::span<const Arpa_typ> table, IntPoint click, const TargetPickRules& rules);
// The first slot whose shown trail has a point (1 .. trackCount - 1) within reach, -1 none.
int PickTargetTrailAt(std::span<const Arpa_typ> table, IntPoint click, bool hideInactiveClassB);

// --- NAVTEX -------------------------------------------------------------------------------
// The message the click picks: each of the ring's records is examined once, in ring
// order, beginning after `lastPicked` (-1 or out of range: at 0) and wrapping from 199 to
// 0, the last-picked one last. A record is picked when it is listed, has a position and
// its marker pixel (receptionMarks, as last drawn) lies within reach. -1 when none;
// `examined`, when given, is told each record looked at (tests, diagnostics).
int PickNavtexMessage(std::span<const navtexmsgtyp> ring, int lastPicked, IntPoint click,
                      const std::function<void(int)>& examined = {});
// Toggles the selection mark of every station in use whose marker pixel (from
// `pixelOf`) lies within reach; the number toggled.
int ToggleNavtexStationsAt(std::span<NavtexStation> stations, IntPoint click,
                           const std::function<std::optional<IntPoint>(const NavtexStation&)>& pixelOf);

// --- lights -------------------------------------------------------------------------------
// The light under the pointer: closer than 20 pixels in x and in y; among several, the
// last whose sector holds the observer, else the first found. -1 when none.
int FindHoverLight(std::span<const ChartLight> lights, IntPoint pointer);

// --- mini map ----------------------------------------------------------------------------
// The mini-map scale step after a click (left finer, right coarser, middle the same), or
// nothing at all (not even a re-centre) when the panel is collapsed, a right click at
// step 12 or more, or a left click at step 2 or less.
std::optional<int> MiniMapClickStep(int button, int step, int panelHeight);
constexpr int kMouseLeft = 0, kMouseRight = 1, kMouseMiddle = 2;

// --- auto-hide ------------------------------------------------------------------------------
// The tool bar's visibility after a move to row y (nothing when it stays as it is).
std::optional<bool> ToolBarAutoHide(int y, int toolBarHeight, bool visible);
// The side panel's visibility after a move to column x (nothing when it stays).
std::optional<bool> SidePanelAutoHide(int x, int screenWidth, bool mainPanelVisible, bool alarmBannerActive);
