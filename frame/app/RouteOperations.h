#pragma once
// What the main window's route, symbol and line commands ask of route handling and of
// the windows around it: route activation and release, the route table, the route
// check, marks and points of the object under edit, the chart display settings, the
// route printout, the weather panel's route view, the data-copy list, the store's
// selection window and the partner's route program. The owners install the real
// operations; until then the plain operations below keep the program working (they
// change the route buffers and the store as far as these commands rely on, and leave
// out what belongs to the missing windows). Tests install fakes. GUI thread only.
#include <cstdint>
#include <memory>

#include "frame/core/Arpa_typ.h"

struct MarinerObjectHeader;

class IRouteOperations {
public:
    virtual ~IRouteOperations() = default;

    // Makes the primary route the monitored route.
    virtual void ActivateRoute();
    // Releases the primary route for editing: when a route is monitored asks first
    // (false on No, with the route tool buttons released); clears the primary route's
    // id, mode and loadPending and the ETA and selected waypoints.
    virtual bool DeactivateRouteForEdit();
    // From ActiveWaypoint on, the first waypoint of the primary route with a stop time,
    // else the last waypoint.
    virtual int FindNextStopWaypoint();
    // Stores a symbol at a position (engine units); symbol 999 is the event mark.
    virtual void AddSymbolMark(EnginePosition position, int symbol, int colour);
    // Adds a position (engine units) as the next point of the object under edit.
    virtual void AddEditPoint(EnginePosition position, int objectType, int flags);
    // Recomputes the legs of the current route, into the route table's grid with toGrid;
    // false when there is no route.
    virtual bool RecalculateRoute(bool toGrid);
    // Measures leg n (waypoint n to n + 1) of the current route again while one of its
    // waypoints follows the pointer: its row, the totals and the caption follow.
    virtual void RecalculateLeg(int n);
    // Sets the route table's grid to its empty form (header and one empty row).
    virtual void ClearRouteTable();
    // Applies the chart display settings again (routes shown, chart selection).
    virtual void ApplyChartDisplaySettings();
    // Writes the printout of the current route; false when it could not be written.
    virtual bool WriteRoutePrintout();
    // The weather panel refreshes its route alarms and its route graph.
    virtual void RefreshWeatherRoute();
    // The route sentences go out anew on the next output.
    virtual void ResendRouteSentences();
    // The Data page's data-copy list is refreshed.
    virtual void UpdateDataCopyPanel();
    // OK of the store's selection window (route mode); withSender: pressed by hand.
    virtual void SelectionWindowOk(bool withSender);
    // Shows the object information of a new stored object.
    virtual void ShowObjectInfo(const MarinerObjectHeader& header);
    // Brings the partner's route program to the front or starts it.
    virtual void LaunchPartnerRouteProgram();
    // Chart editing clicks
    // Inserts a point at `position` (engine units) after point `number` (1-based), or
    // deletes point `number`, of the current route (kObjectRoute) or of the edited line.
    // The route's slots move; its count is the caller's to change.
    virtual void InsertDeletePoint(int objectType, int number, bool insert, EnginePosition position);
    // Splits a stored track in two at its point `pointIndex` (0-based).
    virtual void SplitTrackAtPoint(std::uint32_t trackId, int pointIndex);
    // Gives a stored object a new style (colour) and rewrites it.
    virtual void SetPickedObjectStyle(std::uint32_t id, int colour);
};

// The installed operations; the plain ones when none are installed. Never null.
IRouteOperations& RouteOperations();
// Installs operations (null: back to the plain ones); returns the ones replaced.
std::unique_ptr<IRouteOperations> SetRouteOperations(std::unique_ptr<IRouteOperations> operations);
