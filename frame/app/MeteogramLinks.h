#pragma once
// What the main window does for the weather panel's meteogram: the vessel graph after
// new sensor input, the cursor graph and values on chart mouse moves, the meteogram
// point on chart clicks, whether the chart marks that point, and the route graph after
// the route commands. Each does nothing without the panel or the weather manager. GUI
// thread only.
#include "platform/geodesy/Geodesy.h"

// After new own-ship data: the graph for the vessel follows the ship.
void MeteogramFollowVessel(const geodesy::UnitPoint& ownShip);
// A chart mouse move to this position.
void MeteogramChartMouseMove(const geodesy::UnitPoint& cursor);
// A left click on the chart at this position (the click's other tools go on after it).
void MeteogramChartClick(const geodesy::UnitPoint& cursor);
// The chart marks the meteogram point (the Timeline shows "Map Center").
bool MeteogramPointShown();
// A route command (delete, select, draw, draw on) changed the current route: a shown
// panel builds its route weather points again and rebuilds a route graph, which falls
// back to "Map Center" when its route has no weather points left.
void MeteogramRouteChanged();
