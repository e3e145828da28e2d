#pragma once
// What the making of a route draft asks of the main window: the route buffer, the
// stored-point entry of route drawing, the route table and the route OK command. The
// routes folder sits below the mariner store, so the main window implements this and
// hands it in; tests use a recording fake. GUI thread only.
#include <string>

#include "platform/geodesy/Geodesy.h"

class IRouteDraftStore {
public:
    virtual ~IRouteDraftStore() = default;

    // Hides the route table when it is shown.
    virtual void HideRouteTable() = 0;
    // Starts a new route in the current route buffer (the draw-route command; it may ask
    // whether an active primary route may be dropped). False when the current route still
    // has its id afterwards: the navigator kept the old route.
    virtual bool StartNewRoute() = 0;
    // Writes the new route's header: default speed (0.1 kn), lane and turn radius (0.01 NM)
    // and its name (at most 30 characters, already cut).
    virtual void SetRouteHeader(int speed, int lane, int turnRadius, const std::string& name) = 0;
    // Adds `position` (engine units) as point `counter` (1 creates the stored route) of the
    // route being drawn, with its lane (0.01 NM; 0 = the route's default lane).
    virtual void AddDraftPoint(const geodesy::UnitPoint& position, int counter, int lane) = 0;
    // The route table follows the new point `counter`: its grid rows and current row, and
    // the route's legs recalculated into the grid.
    virtual void RouteTableFollows(int counter) = 0;
    // The route OK command: the route is finished and stored.
    virtual void FinishRoute() = 0;
};
