#pragma once
// Connects the route-draft planning window and the search-and-rescue window to the main
// window: their hosts (chart, tool buttons, route drawing) and the route drafts on the
// static overlay layer. Call once the windows exist. GUI thread.
#include <cstdint>

class QWidget;

// The lane (0.01 NM) that AddEditPoint gives a route-draft point; -1 outside a draft.
extern int DraftPointLane;
// Set while the search-and-rescue window waits for its pattern's chart work (from btnSar
// until the window hides).
extern std::uint8_t ChartPickPending;

// The route-draft button may be used: the draft manager exists and its engine runs over
// the charts, the current route is not loading, no stored route waits to be deleted, and
// not both a stored route is loaded and a search pattern is under way.
bool RouteDraftButtonAllowed();

void InstallRouteDraftWindows(QWidget* mainWindow);
