#pragma once
// Weather items of the static overlay layer: the rating of a route's weather along its
// legs, everything outside the forecast model's area hatched, and the download area
// hatched. The weather panel and the download manager fill the inputs; the layer draws
// them over each chart picture.
#include <span>
#include <vector>

#include <QLine>
#include <QPoint>
#include <QRect>

#include "frame/core/Arpa_typ.h"

class IChartViewForDisplay;
class QPainter;

// Weather areas are drawn only at scales of 1:500 000 and smaller.
constexpr float kWeatherAreaMinScale = 500000.0f;

// One point of a route's weather rating: 0 none, 1 fair, 2 bad, 3 doubtful.
struct RatedRoutePoint {
    EnginePosition position{0, 0};
    int rating = 0;
};

// The areas the weather panel shows (engine units).
struct WeatherAreaOverlay {
    bool modelAreaShown = false;  // everything outside the model's area is hatched
    EnginePosition modelMin{0, 0};
    EnginePosition modelMax{0, 0};
    bool downloadAreaShown = false;  // the download area itself is hatched
    EnginePosition downloadMin{0, 0};
    EnginePosition downloadMax{0, 0};
};

// Thick segments between rated points, coloured by the rating of their first point;
// nothing between two points on one pixel or from an unrated point.
void DrawWeatherRating(QPainter& painter, const IChartViewForDisplay& view, std::span<const RatedRoutePoint> points);

// What one area item fills and outlines, in pixels of the client rectangle.
struct HatchedArea {
    std::vector<QRect> fills;   // hatched, no outline
    std::vector<QLine> lines;   // edge lines
    std::vector<QRect> frames;  // edge rectangles
};

// The model area with p = pixel of its north-east corner and q = of its south-west
// corner: everything outside it. When q lies right of p the area crosses the 180th
// meridian on screen and the strip between the two limits is outside too.
HatchedArea ModelAreaOutside(QPoint p, QPoint q, const QRect& client);
// The download area itself, from the pixels of its maximum (p) and minimum (q) corners;
// two pieces from the view's edges when it crosses the 180th meridian.
HatchedArea DownloadAreaInside(QPoint p, QPoint q, const QRect& client);

// Both areas as the overlay shows them; nothing at scales larger than 1:500 000.
void DrawWeatherAreas(QPainter& painter, const IChartViewForDisplay& view, const WeatherAreaOverlay& areas,
                      const QRect& client, float scaleDenominator);
