#pragma once
// Visible objects for picking: the objects a pass with the same queries and drawing
// properties shows around a pixel or inside a window rectangle, topmost first
// (point symbols, then lines, then areas); the lights in view with their S-57
// light attributes.
#include <optional>
#include <string>
#include <vector>

#include <QPointF>
#include <QRectF>

#include "platform/chartengine/ChartQuery.h"
#include "platform/chartengine/DisplaySettings.h"
#include "platform/chartengine/Projection.h"

namespace chartengine {

struct VisibleObject {
    Guid database{};
    DatasetPtr dataset;  // keeps the object alive
    const ChartObject* object = nullptr;
};

// Objects shown inside a window rectangle: points inside it, lines crossing it,
// areas meeting it. As in drawing, objects outside the properties' date span are not
// shown and so not found. The query filters are asked for each candidate; a stop
// answer ends the search with what was found so far.
std::vector<VisibleObject> VisibleObjectsInRect(const std::vector<const ChartQuery*>& queries,
                                                const ViewTransform& view, const DrawProperties& properties,
                                                const QRectF& windowRect);
// Objects within `radiusPixels` of a window pixel (the square around it).
std::vector<VisibleObject> VisibleObjectsAround(const std::vector<const ChartQuery*>& queries,
                                                const ViewTransform& view, const DrawProperties& properties,
                                                QPointF pixel, double radiusPixels);

// One light in view with its S-57 attributes (absent values stay empty).
struct LightInView {
    VisibleObject light;
    UnitPoint position;
    QPointF pixel;
    std::vector<int> colours;                // COLOUR
    std::optional<int> character;            // LITCHR
    std::vector<int> category;               // CATLIT
    std::optional<double> sector1, sector2;  // SECTR1, SECTR2 (degrees)
    std::optional<std::string> signalGroup;  // SIGGRP, e.g. "(3)"
    std::optional<double> period;            // SIGPER (seconds)
    std::optional<double> range;             // VALNMR (nautical miles)
    std::optional<double> height;            // HEIGHT (metres)
    std::optional<std::string> name;         // OBJNAM of the light, else of its master object
};
// Lights (class LIGHTS) shown inside the window rectangle, at most `limit`.
std::vector<LightInView> LightsInView(const std::vector<const ChartQuery*>& queries, const ViewTransform& view,
                                      const DrawProperties& properties, const QRectF& windowRect,
                                      std::size_t limit = 1500);

}  // namespace chartengine
