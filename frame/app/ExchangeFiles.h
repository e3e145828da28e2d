#pragma once
// The main window's side of the exchange list files: ExportRouteList, run when a route
// is activated (the route host's export) and when the route-export count-down of the
// 10 s housekeeping runs out, and its upload to the other station. GUI thread only.

// ExportRouteList: writes the primary route (1) or the secondary route (any other
// value) to <program folder>/Data/PrimaryRoute.lst or SecondaryRoute.lst and starts its
// upload to the other station (when one is configured and no upload is under way); with
// route replication on the file is not sent, the route goes in the transfer archive.
void ExportRouteList(int which);

// True while this station's upload to the other station runs (its watchdog is up).
bool StationUploadUnderWay();

// The 10 s housekeeping's step: counts RouteExportCountdown down and at its end exports
// the current route's list file; with route replication on, the current route's transfer
// archive follows it to the other station, and the count-down waits while an upload runs.
void ExchangeTenSecondStep();
