#pragma once
// The object information window in the program: its host over the main window, the
// program's store behind it, and the places that open it (a query pick on the chart, a
// new mark or route, a saved track, a warned critical point). GUI thread only.
#include <cstdint>

#include "chartdisplay/IMarinerStore.h"
#include "frame/core/PlaneGeometry.h"
#include "mariner/TQueryDlg.h"

class IChartViewForDisplay;
class QPainter;
class TForm1;
struct OverlayContext;
struct R_typ;

// Gives the window the program's store and the main window as host (CreateAppWindows).
void InstallObjectInfoWindow(TQueryDlg* window);

// Shows the window on a picked stored object; nothing while the window is not created.
void ShowObjectInformation(const QueryPick& pick);
// A new or picked object without a point of its own (a new mark, shape or saved track;
// a new route shows its first waypoint).
void ShowObjectInformation(const MarinerObjectHeader& header);
// The route monitor warned of a critical point or waypoint: route `storeId`, the
// waypoint's stored number `pointNumber`, its slot in the primary route.
void ShowCriticalPointInformation(std::uint32_t storeId, int pointNumber, int slot);

// A critical point, else a waypoint, of `route` within 10 pixels (in x and in y) of
// `pointer` in `view`: its slot, -1 none.
int PickRoutePoint(const R_typ& route, const IChartViewForDisplay& view, const IntPoint& pointer);

// The time label of the stored track point the window shows, while the track window's
// "Flags" option is on (the static layer draws it over the tracks).
void DrawShownTrackPointTime(QPainter& painter, const OverlayContext& context);

// The chart objects within reach of `position` in the chart object inspector, which is
// shown (or brought forward) with the position in its caption.
void ShowChartObjectInspectorAt(TForm1& form, const geodesy::UnitPoint& position);
