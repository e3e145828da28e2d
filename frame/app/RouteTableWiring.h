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

// The route table takes chart clicks: it is shown with a pick mode and no route is being
// drawn or edited (those clicks belong to the drawing, which selects the table's row
// itself). The chart pointer then shows that a click picks.
bool RouteTableTakesChartPicks();
// A left click on the chart with no tool armed, at chart pixel (x, y): while the table
// takes picks, the first waypoint of the current route drawn within the pick reach of the
// click becomes the table's selected row, in the column the navigator works in. True when
// the click was taken (it then neither zooms nor picks anything else).
bool RouteTablePickClick(int x, int y);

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
