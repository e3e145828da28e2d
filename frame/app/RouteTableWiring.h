#pragma once
// Connects the route table window and the position entry window to the main window: the
// stored route points and point editing of the program's store (IRouteStoreAccess), and
// the main window's buttons, chart and count-downs the windows ask for. Call once after
// the windows exist. GUI thread only.
#include "routes/IRouteStoreAccess.h"

class TWpDlg;
class TPositionDlg;

// The chart's pick mode of the route table: 0 none, 1 waypoint values, 2 texts,
// 3 positions.
extern int RouteTablePickMode;

// The store access of the route windows: the mariner store the chart uses (MarinerStore())
// and the main window's point editing (RouteOperations()).
class AppRouteStoreAccess : public IRouteStoreAccess {
public:
    bool UpdateRoutePoint(std::uint32_t routeId, int number, const StoredPointUpdate& update) override;
    void WriteWaypointText(std::uint32_t routeId, int number, const std::string& text) override;
    void AddDrawnWaypoint(const geodesy::UnitPoint& position) override;
    void InsertDeletePoint(int number, bool insert, const geodesy::UnitPoint& position) override;
    void RedrawRouteObject() override;
};

void InstallRouteTableWiring(TWpDlg* table);
void InstallPositionDlgWiring(TPositionDlg* window);
