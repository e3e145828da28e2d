#pragma once
// The route drafts on the chart: the outline of the passage chosen in the route-draft
// window, and while that window is open its restriction lines and the legs of the
// draft. The route-draft manager fills the overlay; the static overlay layer draws it.
#include <vector>

#include "frame/core/Arpa_typ.h"

class IChartViewForDisplay;
class QPainter;

struct RouteDraftOverlay {
    // The selected passage's outline, drawn when shown and not empty.
    bool outlineShown = false;
    std::vector<EnginePosition> outline;
    // The route-draft window is visible: restrictions and legs are drawn.
    bool windowVisible = false;
    struct Restriction {
        EnginePosition start{0, 0};
        EnginePosition end{0, 0};
    };
    std::vector<Restriction> restrictions;
    struct Leg {
        bool computed = false;  // found by the routing engine (else a straight fallback)
        std::vector<EnginePosition> points;
    };
    std::vector<Leg> legs;
};

// Draws the overlay: the outline hatched horizontally in overlay colour 1 with a 3 px
// edge, restrictions as 3 px lines in colour 1, computed legs solid 3 px in colour 7,
// fallback legs dashed 1 px in colour 1.
void DrawRouteDraftOverlay(QPainter& painter, const IChartViewForDisplay& view, const RouteDraftOverlay& drafts);
