#include "frame/app/ExchangeFiles.h"

#include <string>

#include "frame/app/AppGlobals.h"
#include "frame/app/MainLoop.h"
#include "frame/app/TForm1.h"
#include "frame/app/VoyageRecordsWiring.h"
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
    // With route replication the other station takes the route from the transfer archive
    // only: the list file sent as well would hold up the archive's upload for nothing.
    if (ReplicationActive) return;
    if (Form1 != nullptr && Form1->StationLinkObject() != nullptr)
        Form1->StationLinkObject()->StartStationTransfer(file);
}

bool StationUploadUnderWay() {
    const StationLink* link = Form1 != nullptr ? Form1->StationLinkObject() : nullptr;
    return link != nullptr && link->uploadWatchdog > 0;
}

void ExchangeTenSecondStep() {
    if (RouteExportCountdown <= 0) return;
    // With route replication the route goes to the other station in the transfer
    // archive; the count-down waits while an upload is under way, which would refuse it.
    if (ReplicationActive && StationUploadUnderWay()) return;
    if (--RouteExportCountdown > 0) return;
    ExportRouteList(CurrentRoute == &PrimaryRoute ? 1 : 2);
    if (ReplicationActive && ZipTransferData(true) == TransferStart::Busy) {
        platform::Trace("<ExchangeTenSecondStep> An upload runs: the route is sent after it");
        RouteExportCountdown = 1;
    }
}
