#pragma once
// What the main window does for the weather panel's meteogram: the vessel graph after
// new sensor input, the cursor graph and values on chart mouse moves, the meteogram
// point on chart clicks, and whether the chart marks that point. Each does nothing
// without the panel or the weather manager. GUI thread only.
#include "platform/geodesy/Geodesy.h"

// After new own-ship data: the graph for the vessel follows the ship.
void MeteogramFollowVessel(const geodesy::UnitPoint& ownShip);
// A chart mouse move to this position.
void MeteogramChartMouseMove(const geodesy::UnitPoint& cursor);
// A left click on the chart at this position (the click's other tools go on after it).
void MeteogramChartClick(const geodesy::UnitPoint& cursor);
// The chart marks the meteogram point (the Timeline shows "Map Center").
bool MeteogramPointShown();
