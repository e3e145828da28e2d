#pragma once
// How the chart manager reaches the route-draft manager of the routes subsystem, which
// lies above it: the frame installs the hook at start-up. The chart manager calls
// `create` from its constructor (make the manager unless one exists), `destroy` from its
// destructor, and `databasesChanged` with the drawing views of all its chart databases
// after one is added or removed (the route-draft engine routes over all of them).
// GUI thread only. Any part left empty is not called.
#include <functional>
#include <vector>

#include "platform/chartengine/ChartQuery.h"

struct RouteDraftHook {
    std::function<void()> create;
    std::function<void()> destroy;
    std::function<void(const std::vector<chartengine::ChartDatabasePtr>&)> databasesChanged;
};

void SetRouteDraftHook(RouteDraftHook hook);
const RouteDraftHook& CurrentRouteDraftHook();
