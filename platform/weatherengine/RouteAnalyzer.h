#pragma once
// Alarm-zone codes along a route: each point gets the zone code of where the ship is
// at its time (0 no data, 1 clear, 2 alarm, 3 cyclone), decided on the same cells the
// chart's alarm-zone layer fills.
#include <memory>
#include <vector>

#include "platform/weatherengine/ConditionsInterpreter.h"
#include "platform/weatherengine/WeatherDatabase.h"

namespace weatherengine {

class WeatherRouteAnalyzer {
public:
    enum Component : std::int32_t { kDataSource = 2, kInterpreter = 3 };
    // The data the analysis reads and the expression it tests (not owned; must outlive
    // the analysis).
    void SetDataSource(std::shared_ptr<const WeatherSnapshot> data) { data_ = std::move(data); }
    void SetInterpreter(const ConditionsInterpreter* interpreter) { interpreter_ = interpreter; }
    // E_FAIL unless both components were given.
    HRESULT Analyze(std::vector<RouteAnalysisPoint>& points) const;

private:
    std::shared_ptr<const WeatherSnapshot> data_;
    const ConditionsInterpreter* interpreter_ = nullptr;
};

}  // namespace weatherengine
