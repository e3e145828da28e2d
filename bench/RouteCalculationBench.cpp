// Recalculating a route of 500 waypoints with its table rows (legs, rates of turn, ETAs,
// caption), as every route edit does. Goal: under 2 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>

#include "frame/core/GlobalTables.h"
#include "routes/RouteCalculation.h"

namespace {

void BM_RecalculateRouteOf500WaypointsWithRows(benchmark::State& state) {
    R_typ& route = PrimaryRoute;
    // A zigzag of 2 NM legs northwards, every tenth leg a great circle, some stops.
    for (int i = 0; i < MaxWaypoints; ++i) {
        const geodesy::LatLon p{10.0 + i * (2.0 / 60.0), (i % 2) * (1.0 / 60.0)};
        route.wp[i].lon = geodesy::LonToUnits(p.lon);
        route.wp[i].lat = geodesy::LatToUnits(p.lat);
        route.wp[i].legType = i % 10 == 0 ? 1 : 0;
        route.wp[i].stopTime = i % 50 == 0 ? 30 : 0;
        route.wp[i].text.Assign("waypoint");
    }
    route.count = MaxWaypoints;
    route.id = 1;
    route.mode = 1;
    route.defaultSpeed = 120;
    route.defaultLane = 10;
    route.defaultTurnRadius = 20;
    std::snprintf(route.name, sizeof route.name, "%s", "Bench route");
    CurrentRoute = &route;

    RouteCalculation calc;
    calc.clock = [] { return std::time_t{1780272000}; };
    for (auto _ : state) {
        const bool done = calc.RecalculateRoute(true);
        benchmark::DoNotOptimize(done);
        benchmark::DoNotOptimize(calc.Rows().data());
    }
    state.counters["totalNm"] = calc.totalDistance;
}
BENCHMARK(BM_RecalculateRouteOf500WaypointsWithRows)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
