#pragma once
// Tide ports: the tide-station objects of a tide-capable chart database, as the chart
// manager lists them, the record a tide pick fills, and a chart object found again by
// its reference.
#include <cstdint>

#include "platform/chartengine/ChartModel.h"

// One tide station of the tide-port list.
struct TMapTidePort {
    chartengine::UnitPoint position{};    // engine units; (0, 0) when the object is no point
    chartengine::Guid objectReference{};  // the station object's reference
};

// What a tide pick fills (the caller's record).
struct TMapTidePick {
    chartengine::Guid objectReference{};
    std::uint8_t stream = 0;  // 0 tide station, 1 the other tide and stream classes
};

// A chart object with the dataset that holds it (which keeps it alive).
struct TMapGeoObject {
    chartengine::DatasetPtr dataset;
    const chartengine::ChartObject* object = nullptr;
    explicit operator bool() const { return dataset && object; }
};

// The tide station class; the tide and stream object classes are 53360 to 53363.
constexpr std::uint16_t kTideStationObjectClass = chartengine::kTideStationClass;
using chartengine::IsTideObjectClass;
