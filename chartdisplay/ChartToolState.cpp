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
int ActiveWaypoint = 0;
int EtaTargetWaypoint = -1;
int SelectedWaypoint = -1;
std::uint8_t RouteOriginFlag = 0;
bool CursorPanelSwapped = false;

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
    ActiveWaypoint = 0;
    EtaTargetWaypoint = -1;
    SelectedWaypoint = -1;
    RouteOriginFlag = 0;
    CursorPanelSwapped = false;
}
