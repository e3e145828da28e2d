#pragma once
// The 3D viewer's window as the viewer reports it in the 2D/3D link's shared record, for
// the settings save (which limits it to the screen). GUI thread only.
#include <optional>

#include "frame/core/DisplayStateRecord.h"

class TForm1;

// The viewer's window (left, top, width, height in pixels); none while the link is off.
std::optional<Viewer3DWindow> Viewer3DWindowFromLink(const TForm1& form);
