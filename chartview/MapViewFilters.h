#pragma once
// The object filters of the lights search and the 3D-point search: the chart engine
// asks them for each candidate object of a query. Stateless; safe on any thread.
#include "platform/chartengine/ChartQuery.h"

// Takes lights (LIGHTS, 75) only.
class MapViewLightsFilter : public chartengine::QueryFilter {
public:
    chartengine::FilterAnswer Filter(const chartengine::Dataset& dataset,
                                     const chartengine::ChartObject& object) override;
};

// Takes soundings (129), depth contours (43), coast lines (30) and underwater rocks
// (153), and obstructions (86) and wrecks (159) that are no areas.
class MapView3DFilter : public chartengine::QueryFilter {
public:
    chartengine::FilterAnswer Filter(const chartengine::Dataset& dataset,
                                     const chartengine::ChartObject& object) override;
};
