#include "chartdisplay/ChartToolState.h"

bool EditingActive = false;
int ObjectDeleteMode = kDeleteNone;
int ObjectSelectMode = kSelectNone;
int LineEditState = kLineToolNone;
bool SymbolDrawMode = false;
bool SymbolMoveMode = false;
std::uint32_t MovingSymbolId = 0;
std::uint32_t EditedLineId = 0;
bool TrackCutMode = false;
bool TrackColourMode = false;
int EditPointCount = 0;
EnginePosition FirstLinePoint{};
EnginePosition MarkedCursorPosition{};

int StoreSelectKind = 0;
std::uint32_t RestoreRouteId = 0;
int RouteBarIdleCountdown = 0;
bool RouteActivationPending = false;
bool RouteRestartPending = false;
int ActiveWaypoint = 0;
int EtaTargetWaypoint = -1;
int SelectedWaypoint = -1;
std::uint8_t RouteOriginFlag = 0;
bool CursorPanelSwapped = false;

// ---- chart mouse ----
int LineKind = 0;
int MovingPointIndex = -1;
int PickedPointIndex = -1;
int RestrictionPickState = -1;
int LopPickSlot = 0;
bool ObjectHit = false;
bool RoutePointHit = false;
bool LegHit = false;
bool DataCopySelecting = false;
int PointerRestTicks = 0;
int RouteGridHover = 0;
bool LightHoverChanged = false;
int NavtexLastPicked = -1;
// ---- end of the chart mouse ----
// ---- chart editing clicks ----
bool RouteForward = true;
bool RouteChanged = false;
// ---- end of the chart editing clicks ----

void ResetChartToolState() {
    EditingActive = false;
    ObjectDeleteMode = kDeleteNone;
    ObjectSelectMode = kSelectNone;
    LineEditState = kLineToolNone;
    SymbolDrawMode = false;
    SymbolMoveMode = false;
    MovingSymbolId = 0;
    EditedLineId = 0;
    TrackCutMode = false;
    TrackColourMode = false;
    EditPointCount = 0;
    FirstLinePoint = EnginePosition{};
    MarkedCursorPosition = EnginePosition{};
    StoreSelectKind = 0;
    RestoreRouteId = 0;
    RouteBarIdleCountdown = 0;
    RouteActivationPending = false;
    RouteRestartPending = false;
    ActiveWaypoint = 0;
    EtaTargetWaypoint = -1;
    SelectedWaypoint = -1;
    RouteOriginFlag = 0;
    CursorPanelSwapped = false;
    // ---- chart mouse ----
    LineKind = 0;
    MovingPointIndex = -1;
    PickedPointIndex = -1;
    RestrictionPickState = -1;
    LopPickSlot = 0;
    ObjectHit = false;
    RoutePointHit = false;
    LegHit = false;
    DataCopySelecting = false;
    PointerRestTicks = 0;
    RouteGridHover = 0;
    LightHoverChanged = false;
    NavtexLastPicked = -1;
    // ---- end of the chart mouse ----
    // ---- chart editing clicks ----
    RouteForward = true;
    RouteChanged = false;
    // ---- end of the chart editing clicks ----
}
