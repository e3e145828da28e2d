#pragma once
// The object selection window, the position list, "Replace ?" and the depth value popup
// in the program: their store, the main window's parts they call, and the depth
// correction of a query click. GUI thread only.
#include <optional>

#include "mariner/ReplaceAnswer.h"

class QWidget;
class TForm1;
struct MarinerObjectHeader;

// Gives the four windows (created by CreateAppWindows) the program's store and hooks.
void ConnectObjectWindows(QWidget* mainWindow);

// "Replace ?" for a copy run: the window's answer, or No while it does not exist.
ReplaceAnswer AskReplaceObject(const MarinerObjectHeader& stored, const MarinerObjectHeader& incoming);

// A query click at chart pixel (x, y) while the 2D view shows the recorded soundings
// ("Mark cells"): a sounding within reach is corrected or deleted in the depth popup.
// True when one was found (the click is used up).
bool EditDepthSoundingAt(TForm1& form, int x, int y);
