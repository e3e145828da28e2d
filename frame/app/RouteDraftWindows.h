#pragma once
// Connects the route-draft planning window and the search-and-rescue window to the main
// window: their hosts (chart, tool buttons, route drawing) and the route drafts on the
// static overlay layer. Call once the windows exist. GUI thread.
class QWidget;

// The lane (0.01 NM) that AddEditPoint gives a route-draft point; -1 outside a draft.
extern int DraftPointLane;

void InstallRouteDraftWindows(QWidget* mainWindow);
