#pragma once
// The main window's side of the station link: what the link's queries and restores reach.
#include <memory>

#include "sensors/StationLink.h"

class TForm1;

// The stored routes Z 8 recolours; null until the mariner object store installs its own
// (Z 8 then finds no route). GUI thread only.
extern IStationRouteStore* StationRouteStore;

// The host over the main window: Q 1 grabs the window itself (offscreen too), the restore
// goes to the voyage records, the server view to the chart core.
std::unique_ptr<IStationLinkHost> MakeMainStationLinkHost(TForm1& form);
