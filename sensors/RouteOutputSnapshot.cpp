#include "sensors/RouteOutputSnapshot.h"

#include <mutex>

std::atomic<int> RouteSentenceCountdown{-1};
std::atomic<float> ApbBearingSent{0.0f};

namespace {

std::mutex g_routeOutputMutex;
RouteOutputSnapshot g_routeOutput;

template <typename T>
double OrDefault(T value, std::int16_t fallback) {
    return value != 0 ? double(value) : double(fallback);
}

}  // namespace

double RouteOutputRoute::TurnRadiusNm(int i) const {
    if (i < 0 || i >= Count()) return defaultTurnRadius * 0.01;
    return OrDefault(waypoints[static_cast<std::size_t>(i)].turnRadius, defaultTurnRadius) * 0.01;
}

double RouteOutputRoute::LaneNm(int i) const {
    if (i < 0 || i >= Count()) return defaultLane * 0.01;
    return OrDefault(waypoints[static_cast<std::size_t>(i)].lane, defaultLane) * 0.01;
}

double RouteOutputRoute::SpeedKn(int i) const {
    if (i < 0 || i >= Count()) return defaultSpeed * 0.1;
    return OrDefault(waypoints[static_cast<std::size_t>(i)].speed, defaultSpeed) * 0.1;
}

void PublishRouteOutput(const RouteOutputSnapshot& snapshot) {
    std::lock_guard<std::mutex> lock(g_routeOutputMutex);
    g_routeOutput = snapshot;
}

RouteOutputSnapshot ReadRouteOutput() {
    std::lock_guard<std::mutex> lock(g_routeOutputMutex);
    return g_routeOutput;
}

void CountDownRouteSentences() {
    int value = RouteSentenceCountdown.load();
    while (value > 0 && !RouteSentenceCountdown.compare_exchange_weak(value, value - 1)) {
    }
}
