#pragma once
// The route operations of the main window over the route handling of routes/: activation,
// release for editing and the next stop; the host through which activation and
// monitoring reach the main window's panel, questions, route table and chart; and the
// route steps of the display tick, the 1 s supervision and the 10 s housekeeping.
// Installed at start-up. GUI thread only.
#include "frame/app/RouteOperations.h"
#include "routes/RouteHost.h"

class AppRouteOperations : public IRouteOperations {
public:
    // Route activation
    void ActivateRoute() override;
    bool DeactivateRouteForEdit() override;
    int FindNextStopWaypoint() override;
    void ResendRouteSentences() override;
    // Route calculation
    // The route table's computation of *CurrentRoute (rows with toGrid).
    bool RecalculateRoute(bool toGrid) override;
    void RecalculateLeg(int n) override;
    // Marks and point editing
    // The main window's marks and point editing over the program's store (TForm1_Marks.cpp).
    void AddSymbolMark(EnginePosition position, int symbol, int colour) override;
    void AddEditPoint(EnginePosition position, int objectType, int flags) override;
    void InsertDeletePoint(int objectType, int number, bool insert, EnginePosition position) override;
    void SplitTrackAtPoint(std::uint32_t trackId, int pointIndex) override;
    void SetPickedObjectStyle(std::uint32_t id, int colour) override;
};

// The host of the main window (Form1); questions are asked one at a time without
// blocking the tick that asks.
IRouteHost& AppRouteHost();

// Installs AppRouteOperations and connects the received routes (sensors) to the route
// handling: a received route is offered to the navigator, confirmed it is activated.
void InstallRouteOperations();

// The display tick's route steps: the pending activation, the monitoring while WpPanel is
// shown, and the snapshot for the output thread.
void RouteDisplayStep();
// The 1 s supervision's step: the blinking of an unacknowledged critical point.
void RouteSecondStep();
// The 10 s housekeeping's step: the critical points.
void RouteTenSecondStep();

// Route calculation
// Connects the route table's computation to the main window: the clock, the cursor, the
// monitor's distance to go, the turn warning, the route tool and the overlay requests.
void ConnectRouteCalculation();
