#pragma once
// The chart view's searches over one copied view state (MapView::TakeState): picking,
// the lights in view, the 3D points and the legend. Each reads only the state it is
// given and the charts, so a search sees the view as it was when the state was taken,
// whatever the view does meanwhile, and any thread may run one over its own copy.
// Positions are in engine units, pixels in the window the state's canvas describes.
// The view's own operations (SearchObjects, PickObjects, PickTideObject, GetLights,
// Get3DPoints, GetLegendData, GetLegendTexts) take the state once and call these.
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "chartdata/IManagedView.h"
#include "chartdata/TMapTidePort.h"
#include "chartview/MapViewState.h"
#include "chartview/TMapLegendData.h"
#include "chartview/TMapLightDisplay.h"
#include "chartview/goGUID.h"

// The objects drawn within `radius` pixels of a position, in the order the picture
// shows them (points before lines and areas).
struct PickedObjects {
    std::vector<goGUID> objects;
    bool searched = false;  // the picking queries were made
};
// None without a symbolization, projection or window, or when the position has no
// pixel; else what was found (`searched` false when no query could be made).
std::optional<PickedObjects> PickObjectsIn(const MapViewState& state, geodesy::UnitPoint position, int radius);
// The first tide or stream station within `radius` pixels of a position; none when
// there is none or the state cannot be searched.
std::optional<TMapTidePick> PickTideObjectIn(const MapViewState& state, geodesy::UnitPoint position, int radius);

// The lights of a search: coded for the animation, and the names of the lights in
// the area with their positions (as many positions as names).
struct FoundLights {
    std::vector<TMapLightDisplay> lights;
    std::vector<std::string> names;
    std::vector<geodesy::UnitPoint> namePositions;
};
// The lights in and around the visible area: `areaFactor` (2.0 on the main view)
// stretches the search across the own ship's side of the view. None without a
// symbolization, projection or window, or for an empty window. More lights (or
// names) than the animation takes give none of them rather than a part.
std::optional<FoundLights> FindLightsIn(const MapViewState& state, float areaFactor);

// The depth-bearing objects of the S-57 product family in the visible area as 3D
// points: z is the depth (negative below the datum) times `depthFactor`; foul areas
// without a depth get `obstructionDepth`. x and y are engine units, absolute or from
// the visible area's south-west corner (x shortened by the cosine of its south
// latitude). None without projection or window.
std::optional<std::list<TMap3DPoint>> Find3DPointsIn(const MapViewState& state, float obstructionDepth,
                                                     float depthFactor, bool absolutePositions);

// The datasets the state's front picture drew, as the legend shows them, with the
// zone of confidence at `position` (none: the view centre). None without a front
// picture.
std::optional<std::vector<TMapLegendData>> LegendDataIn(const MapViewState& state,
                                                        const chartengine::ChartLegend& legend,
                                                        const geodesy::UnitPoint* position);
// One dataset as the legend shows it; none when the state is not ready.
std::optional<TMapLegendData> LegendTextsIn(const MapViewState& state, const chartengine::ChartLegend& legend,
                                            const chartengine::Dataset& dataset, const geodesy::UnitPoint* position);
