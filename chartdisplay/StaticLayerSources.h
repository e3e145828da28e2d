#pragma once
// What the static overlay layer takes from windows that are built apart from the chart
// display: the weather panel's route ratings and areas and the route-draft manager's
// overlay. The owner of those windows installs its sources; until then the plain
// sources give nothing to draw. GUI thread only.
#include <memory>
#include <optional>
#include <vector>

#include "chartdisplay/RouteDraftOverlay.h"
#include "chartdisplay/WeatherAreas.h"

class IStaticLayerSources {
public:
    virtual ~IStaticLayerSources() = default;
    // The rating list of route 1 (primary) or 2 (secondary) while the weather panel is
    // visible; empty otherwise.
    virtual std::vector<RatedRoutePoint> WeatherRating(int /*route*/) const { return {}; }
    // The route drafts while the route-draft manager exists and has something to show.
    virtual std::optional<RouteDraftOverlay> RouteDrafts() const { return std::nullopt; }
    // The model and download areas the weather panel shows.
    virtual WeatherAreaOverlay WeatherAreas() const { return {}; }
};

// The installed sources; the plain ones when none are installed. Never null.
IStaticLayerSources& StaticLayerSources();
// Installs sources (null: back to the plain ones); returns the ones replaced.
std::unique_ptr<IStaticLayerSources> SetStaticLayerSources(std::unique_ptr<IStaticLayerSources> sources);
