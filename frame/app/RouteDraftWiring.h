#pragma once
// Connects the chart manager to the route-draft manager: installs the hook through
// which the chart manager makes, initialises and deletes it. Call before the chart
// manager is made. GUI thread.
void InstallRouteDraftHook();
