#pragma once
// The mini map beside the main chart: the mini chart picture with the own ship, its
// vector end and the look-ahead area drawn over it. The result is an image that the
// mini-map box shows; nothing is drawn on a widget here. GUI thread only.
#include <array>

#include <QImage>

#include "chartdisplay/ChartViewForDisplay.h"
#include "frame/core/PlaneGeometry.h"

// The own ship's pixel in the mini map, refreshed by every DrawMiniMap that draws.
extern IntPoint MiniMapOwnShipPixel;

struct MiniMapInputs {
    bool ownPositionKnown = false;   // a first own position has been taken
    int panelHeight = 0;             // height of MiniPanel (pixels)
    geodesy::UnitPoint ownPosition;  // engine units
    geodesy::UnitPoint vectorEnd;    // own position after the vector time (FVectorEndPos)
    float sogKn = 0.0f;              // speed over ground (knots)
    QRect panelRect;                 // client rectangle of MiniPanel
    // Own position at the search, port corner, dead ahead, starboard corner, own position
    // again; all zero until the look-ahead first reports.
    std::array<geodesy::UnitPoint, 5> lookAheadArea{};
};

// Below this speed (knots) the look-ahead area is not drawn.
constexpr float kMiniMapLookAheadSpeedKn = 1.0f;

// Composes `out` from the mini chart picture `miniChart` and the items over it, with the
// pixels of the mini-map view `view`. Returns false, leaving `out` as it was, while no own
// position is known, the panel is 10 pixels high or less, or there is no picture.
bool DrawMiniMap(QImage& out, const QImage& miniChart, const IChartViewForDisplay& view, const MiniMapInputs& in);
