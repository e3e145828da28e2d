#pragma once
// The past tracks window (TTrackDlg) and the mariner objects window (TSymbDlg) in the
// program: their requests to the main window (Track and Symbol buttons, the drawing bars,
// the object selection window, the language switch), the delayed overlay redraw they ask
// for, and what the store's drawing takes from their choices. GUI thread only.
class QWidget;
struct MarinerDrawScene;

// Seconds until the delayed overlay redraw; 0 none pending.
extern int DelayedOverlayRedrawSeconds;
// A redraw of the overlays in `seconds` (1 or 3): the 1 s supervision counts it down.
void RequestOverlayRedrawIn(int seconds);
// The 1 s supervision's step: at 0 the overlay redraw is requested.
void DelayedOverlayRedrawSecond();

// Connects both windows to the main window and the program's store (after
// CreateAppWindows made them).
void ConnectTrackAndSymbolWindows(QWidget* mainWindow);

// The filters and label options of both windows as the store's drawing reads them.
void FillTrackAndSymbolScene(MarinerDrawScene& scene);
