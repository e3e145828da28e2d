#pragma once
// What the main chart view needs of the weather overlay, which lives in a higher
// subsystem: frame/app connects the weather manager's drawing snapshot, tests a fake.
#include "platform/chartengine/ChartModel.h"
#include "platform/chartengine/ChartQuery.h"

class IWeatherLayer {
public:
    virtual ~IWeatherLayer() = default;
    // Asked by the drawing thread while it makes a pass's queries, so it must be cheap
    // and thread-safe. True with the weather database's GUID and the layer's drawing
    // callback when the layer is to be drawn (overlay shown, data loaded, not loading);
    // the callback draws from an immutable snapshot and may outlive this object.
    virtual bool TakeLayer(chartengine::Guid* databaseGuid, chartengine::QueryDrawCallback* draw) = 0;
};

// The scale (1:n) from which on the main view draws the weather layer.
constexpr std::uint32_t kWeatherLayerMinScale = 500000;
