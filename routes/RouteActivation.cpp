#include "routes/RouteActivation.h"

#include <algorithm>
#include <cmath>

#include "alarms/AlarmCode.h"
#include "alarms/AlarmManager.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/NavigationMath.h"
#include "frame/core/OwnShipState.h"
#include "frame/core/StaticLayerGlobals.h"
#include "routes/RouteState.h"
#include "sensors/OwnShipState.h"
#include "sensors/RouteOutputSnapshot.h"

namespace {

int Count(const R_typ& route) { return std::clamp<int>(route.count, 0, MaxWaypoints); }

double EffectiveSpeedKn(const R_typ& route, const WP_typ& w) {
    return (w.speed != 0 ? w.speed : route.defaultSpeed) * 0.1;
}
double EffectiveRadiusNm(const R_typ& route, const WP_typ& w) {
    return (w.turnRadius != 0 ? w.turnRadius : route.defaultTurnRadius) * 0.01;
}

// The active waypoint and the monitoring state of a new run.
void StartMonitoring(IRouteHost& host) {
    R_typ& route = PrimaryRoute;
    const RouteShipInputs ship = host.Ship();
    ActiveWaypoint = ChooseActiveWaypoint(route, ship);
    RouteMonitor.inTurn = false;
    RouteMonitor.finalPassed = false;
    RouteMonitor.approachWaypoint = -1;
    host.ResetRequiredArrivalMode();
    if (!ship.dataArrived && Count(route) > 0) {
        // No sensor has spoken yet: the ship is placed on the first waypoint, but it is
        // no fix. It shows as simulated and its sentences carry status V until the first
        // sensor fix replaces it.
        const geodesy::LatLon at = geodesy::FromUnits({route.wp[0].lon, route.wp[0].lat});
        OwnShipState.position1Lat = at.lat;
        OwnShipState.position1Lon = at.lon;
        OwnShipState.heading1 = 0.0f;
        OwnShipState.sog1 = 0.0f;
        OwnShipState.fixQuality = 0;
        PlacedShipWithoutFix = true;
        ChartNoticeShown = true;
        PublishOwnShipState();
        host.ShowMainPanel();
    }
    route.startPointInserted = 0;
    if (host.DeletePending()) {
        host.RunRouteDelete();
    } else {
        route.mode = 1;
        RouteMonitor.offTrackHold = 5;
        if (NextStopWaypoint == -1) {
            NextStopWaypoint = FindNextStopWaypoint();
            host.RequestOverlayRedraw(12);
        }
        host.ResetRouteSentences();
    }
    if (ActiveWaypoint == 0) ActiveWaypoint = 1;
    RouteMonitor.startTicks = 3;
    route.wp[0].turnStartLon = route.wp[0].lon;
    route.wp[0].turnStartLat = route.wp[0].lat;
    ApbBearingSent = -1.0f;
}

// After the question (or without one): the turn warning, the panel, then the monitoring state.
void ShowPanelAndStart(IRouteHost& host, bool turnsUsable) {
    bool unusable = !turnsUsable;
    for (int i = 0; i < Count(PrimaryRoute); ++i) {
        const WP_typ& w = PrimaryRoute.wp[i];
        if (w.invalidTurn != 0 && w.stopTime <= 0) unusable = true;
    }
    if (unusable) host.ShowTurnWarning();
    host.ShowWpPanel();
    StartMonitoring(host);
}

}  // namespace

int ChooseActiveWaypoint(const R_typ& route, const RouteShipInputs& ship) {
    if (!ship.validFix) return 0;
    double best = 99999.9;
    int active = 0;
    for (int i = 0; i < Count(route); ++i) {
        double difference = 0.0;
        if (i > 0) {
            difference = route.wp[i - 1].legCourse - ship.cog;
            if (difference > 180.0) difference -= 360.0;
            if (difference < -180.0) difference += 360.0;
        }
        double distance = 0.0, bearing = 0.0;
        BearingDistance(distance, bearing, {route.wp[i].lon, route.wp[i].lat}, ship.position);
        if (std::fabs(difference) < 90.0 && distance < best) {
            active = i;
            best = distance;
        }
    }
    return active;
}

void ActivateRoute(IRouteHost& host) {
    // The open question decides about the route already asked for.
    if (host.QuestionOpen()) return;
    host.RequestOverlayRedraw(11);
    RouteMonitor.shownNextStop = -1;

    if (CurrentRoute == &SecondaryRoute) {
        host.ExportRouteList(2);
        if (host.DeletePending()) {
            host.RunRouteDelete();
            return;
        }
        // The secondary route just loaded or confirmed is the complete one; the primary
        // route keeps the mode its own commands (drawing, editing) expect.
        SecondaryRoute.mode = 1;
        host.RecalculateRoute();
        return;
    }
    R_typ& route = PrimaryRoute;
    host.ExportRouteList(1);
    // Monitoring starts: a restart offered for the run before is no longer wanted.
    RouteRestartPending = false;
    bool turnsUsable = true;
    ActiveWaypoint = 0;
    RouteMonitor.distanceToGo = 0.0f;
    for (int i = 0; i < Count(route); ++i) {
        WP_typ& w = route.wp[i];
        const double radius = EffectiveRadiusNm(route, w);
        // A radius of 0 gives no meaningful rate.
        const double rate = radius > 0.0 ? EffectiveSpeedKn(route, w) * 57.2957795 / radius / 60.0 : 1000.0;
        w.rateOfTurn = static_cast<std::int32_t>(std::min(rate * 10.0, 1.0e6));
        if (w.invalidTurn != 0 && w.stopTime <= 0) turnsUsable = false;
    }

    if (!host.WpPanelShown() && !host.DeletePending() && !RouteMonitor.panelReshowRequest) {
        RouteMonitor.offTrackStartConfirmed = false;
        route.mode = 1;
        if (!host.PartnerRouteProgramEnabled() && route.id != TemporaryRouteId) {
            host.RecalculateRoute();
            host.ApplyChartDisplaySettings();
            // The tick goes on while the navigator decides; the activation continues in
            // the answer. Any answer but Yes leaves the route loaded, not monitored.
            const std::uint32_t asked = route.id;
            host.Ask(RouteQuestion::Activate, [&host, turnsUsable, asked](bool yes) {
                if (!yes || PrimaryRoute.id != asked || CurrentRoute != &PrimaryRoute) return;
                ShowPanelAndStart(host, turnsUsable);
            });
            return;
        }
        ShowPanelAndStart(host, turnsUsable);
        return;
    }
    if (RouteMonitor.panelReshowRequest) {
        RouteMonitor.panelReshowRequest = false;
        host.ShowWpPanel();
    }
    StartMonitoring(host);
}

int FindNextStopWaypoint() {
    ActiveWaypoint = std::clamp(ActiveWaypoint, 0, MaxWaypoints - 1);
    // The index is kept inside the slots; the route keeps its last waypoint.
    const int count = Count(PrimaryRoute);
    int i = ActiveWaypoint;
    while (i < count && PrimaryRoute.wp[i].stopTime <= 0) ++i;
    if (i < count) return i;
    return std::max(count - 1, 0);
}

bool DeactivateRouteForEdit(IRouteHost& host) {
    if (host.WpPanelShown()) {
        if (!host.AskNow(RouteQuestion::ReleaseRoute)) {
            host.ReleaseRouteToolButtons();
            return false;
        }
        // Monitoring ends with the panel: its readouts and the published steering values
        // would otherwise go on showing the route given up.
        host.HideWpPanelForEdit();
    }
    if (PrimaryRoute.id != 0) host.ResetRouteSentences();
    PrimaryRoute.id = 0;
    PrimaryRoute.mode = 0;
    PrimaryRoute.loadPending = 0;
    RouteMonitor.panelReshowRequest = false;
    RouteMonitor.offTrackStartConfirmed = false;
    RouteRestartPending = false;
    NextStopWaypoint = -1;
    SelectedWaypoint = -1;
    RouteMonitor.offTrackOn = false;
    if (TheAlarmManager != nullptr) TheAlarmManager->ClearAlarm(1261, alarmcode::kOffTrack);
    return true;
}
