// The output thread's view of a monitored run: a reader thread takes the published
// snapshot while the GUI thread monitors and publishes; every copy is whole.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "RouteTestSupport.h"
#include "routes/RouteActivation.h"
#include "routes/RouteMonitor.h"

using namespace routetest;

TEST(RouteSnapshotThread, ReaderSeesWholeSnapshotsDuringAMonitoredRun) {
    RouteWorld world;
    MakeRoute({{10.01, 5.01}, {10.01, 5.06}, {10.06, 5.06}, {10.06, 5.11}}, TemporaryRouteId);
    FakeHost host;
    host.ship.position = At(10.01, 5.015);
    host.ship.cog = host.ship.heading = 90.0;
    host.ship.sog = 12.0;
    host.ship.dataArrived = host.ship.validFix = true;
    ActivateRoute(host);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0}, reads{0};
    std::thread reader([&] {
        while (!stop.load()) {
            const RouteOutputSnapshot s = ReadRouteOutput();
            // A snapshot holds the route it was published with, whole.
            if (s.primary.id != 0 && (s.primary.Count() != 4 || s.activeWaypoint < 1 || s.activeWaypoint > 3)) ++torn;
            ++reads;
        }
    });
    // On a loaded machine the reader may start late: the run begins once it reads.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (reads.load() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    for (int tick = 0; tick < 3000; ++tick) {
        host.ship.position = Offset(At(10.01, 5.015), 90.0, tick * 0.001);
        MonitorRoute(host);
        PublishRouteMonitorSnapshot(true, false, 0.0);
    }
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(reads.load(), 0);
    PublishRouteOutput(RouteOutputSnapshot{});
}
