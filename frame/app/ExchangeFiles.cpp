#include "frame/app/ExchangeFiles.h"

#include <string>

#include "frame/app/AppGlobals.h"
#include "frame/app/TForm1.h"
#include "frame/core/GlobalTables.h"
#include "mariner/exchange/ListFile.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"
#include "routes/RouteState.h"
#include "sensors/StationLink.h"

void ExportRouteList(int which) {
    const R_typ& route = which == 1 ? PrimaryRoute : SecondaryRoute;
    const std::filesystem::path file = RouteListPath(platform::ProgramFolder(), which);
    if (!WriteRouteList(route, file)) {
        platform::Trace("<ExportRouteList> Cannot write " + file.string());
        return;
    }
    if (Form1 != nullptr && Form1->StationLinkObject() != nullptr)
        Form1->StationLinkObject()->StartStationTransfer(file);
}

void ExchangeTenSecondStep() {
    if (RouteExportCountdown <= 0) return;
    if (--RouteExportCountdown > 0) return;
    ExportRouteList(CurrentRoute == &PrimaryRoute ? 1 : 2);
    // With route replication on, the transfer archive of the current route follows
    // (the voyage records' transfer, started by the transfer count-down).
}
