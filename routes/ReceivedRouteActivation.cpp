/*
 * Turns a route received from other equipment into the temporary primary route. An offer goes to
 * the callback if one was given and is otherwise confirmed at once. Activation overwrites
 * PrimaryRoute in place, makes it current and only raises RouteActivationPending, so monitoring
 * starts later.
 */
#include "routes/ReceivedRouteActivation.h"

#include <algorithm>
#include <cstring>

#include "frame/core/GlobalTables.h"
#include "frame/core/NavigationMath.h"
#include "frame/core/SettingsRecord.h"
#include "routes/RouteState.h"

int ReceivedRouteActivation::PrimaryRouteMode() const { return PrimaryRoute.mode; }

void ReceivedRouteActivation::OfferReceivedRoute(const ReceivedRouteData&) {
    if (offer_)
        offer_();
    else
        ConfirmReceivedRoute();
}

void ReceivedRouteActivation::ActivateReceivedRoute(const ReceivedRouteData& route) { TakeReceivedRoute(route); }

void TakeReceivedRoute(const ReceivedRouteData& data) {
    R_typ& route = PrimaryRoute;
    // All slots are cleared first, so a shorter route leaves no old waypoints behind its count.
    for (WP_typ& w : route.wp) w.Clear();
    // Waypoints beyond MaxWaypoints are dropped.
    const int count = std::min<int>(static_cast<int>(data.waypoints.size()), MaxWaypoints);
    for (int i = 0; i < count; ++i) {
        const ReceivedRouteWaypoint& in = data.waypoints[static_cast<std::size_t>(i)];
        WP_typ& w = route.wp[i];
        w = WP_typ{};
        const geodesy::UnitPoint at = geodesy::ToUnits({in.lat, in.lon});
        w.lon = at.lon;
        w.lat = at.lat;
        w.legDistance = static_cast<float>(in.legDistanceNm);
        w.legCourse = static_cast<float>(in.legCourseDeg);
        w.pointNumber = static_cast<std::uint16_t>(i);
    }
    route.count = count;
    route.extraCount = 0;
    route.id = TemporaryRouteId;
    std::memset(route.name, 0, sizeof route.name);
    // strncpy adds no terminator to a name that fills the limit; the zeroed last byte ends it.
    std::strncpy(route.name, data.name.c_str(), sizeof route.name - 1);
    std::memset(route.secondName, 0, sizeof route.secondName);
    route.secondNameShown = 0;
    route.startPointInserted = 0;
    route.loadPending = 0;
    route.mode = 1;
    ApplyRouteDefaults(SettingsRecord.wp_spd_std, SettingsRecord.wp_index_std, SettingsRecord.wp_turn_std);
    CurrentRoute = &PrimaryRoute;
    for (int i = 0; i < count; ++i) CalcWaypointTurn(i, {route.wp[i].lon, route.wp[i].lat});
    // With -1, the start of monitoring looks up the next stop anew.
    NextStopWaypoint = -1;
    RouteActivationPending = true;
}
