/*
 * Overwrites the result of each route point with the snapshot's zone code; without data or
 * interpreter the points stay untouched.
 */
#include "platform/weatherengine/RouteAnalyzer.h"

namespace weatherengine {

HRESULT WeatherRouteAnalyzer::Analyze(std::vector<RouteAnalysisPoint>& points) const {
    if (!data_ || !interpreter_) return E_FAIL;
    for (auto& p : points) p.result = data_->ZoneCode(*interpreter_, p.time, p.latitude, p.longitude);
    return S_OK;
}

}  // namespace weatherengine
