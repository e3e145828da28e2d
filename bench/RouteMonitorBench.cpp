// MonitorRoute on a 500-waypoint route: one display tick's monitoring with the ship
// moving along the active leg (target: median under 50 us a tick).
#include <benchmark/benchmark.h>

#include "alarms/AlarmManager.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/NavigationMath.h"
#include "frame/core/SettingsRecord.h"
#include "routes/RouteActivation.h"
#include "routes/RouteMonitor.h"
#include "routes/RouteState.h"

namespace {

class BenchHost : public IRouteHost {
public:
    bool WpPanelShown() const override { return true; }
    RouteShipInputs Ship() const override { return ship; }
    RouteShipInputs ship;
};

void BuildRoute() {
    R_typ& r = PrimaryRoute;
    r.count = MaxWaypoints;
    r.id = TemporaryRouteId;
    r.mode = 1;
    r.defaultSpeed = 100;
    r.defaultLane = 10;
    r.defaultTurnRadius = 20;
    // A zigzag northwards: legs of about 3 NM alternating between 30 and 330 degrees.
    geodesy::LatLon at{10.01, 5.01};
    for (int i = 0; i < MaxWaypoints; ++i) {
        const geodesy::UnitPoint p = geodesy::ToUnits(at);
        r.wp[i].lon = p.lon;
        r.wp[i].lat = p.lat;
        at = geodesy::RhumbDirect(at, i % 2 == 0 ? 30.0 : 330.0, 3.0);
    }
    for (int i = 0; i + 1 < MaxWaypoints; ++i) {
        double d = 0, b = 0;
        BearingDistance(d, b, {r.wp[i + 1].lon, r.wp[i + 1].lat}, {r.wp[i].lon, r.wp[i].lat});
        r.wp[i].legDistance = static_cast<float>(d);
        r.wp[i].legCourse = static_cast<float>(b);
    }
    CurrentRoute = &PrimaryRoute;
    for (int i = 0; i < r.count; ++i) CalcWaypointTurn(i, {r.wp[i].lon, r.wp[i].lat});
}

void BM_MonitorRoute500(benchmark::State& state) {
    AlarmManager alarms;
    TheAlarmManager = &alarms;
    SettingsRecord.alarm_wp = 1;
    SettingsRecord.alarm_lane = 1;
    BuildRoute();
    BenchHost host;
    host.ship.cog = host.ship.heading = 30.0;
    host.ship.sog = 12.0;
    host.ship.dataArrived = host.ship.validFix = true;
    const geodesy::LatLon start = geodesy::FromUnits({PrimaryRoute.wp[250].lon, PrimaryRoute.wp[250].lat});
    host.ship.position = geodesy::ToUnits(geodesy::RhumbDirect(start, 30.0, 0.5));
    ActivateRoute(host);
    int tick = 0;
    for (auto _ : state) {
        // Along the leg and back, so that the run stays on one leg.
        const double along = 0.5 + 0.001 * (tick++ % 1000);
        host.ship.position = geodesy::ToUnits(geodesy::RhumbDirect(start, 30.0, along));
        ActiveWaypoint = 251;
        MonitorRoute(host);
    }
    TheAlarmManager = nullptr;
}
BENCHMARK(BM_MonitorRoute500)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
