#pragma once
// Course-up mini map: once a second the mini map is turned so that the course points up
// and moved so that the own ship stands low in it, with the water ahead in view.
// Pure decision; the frame applies it to the mini-map view on the GUI thread.
//
// Conventions (the chart views' own):
//   - pixels: x to the right, y down, (0, 0) the top-left corner of the mini map;
//   - rotation R (degrees): the true direction R points up on the screen, so north-up
//     is 0 and course-up is R = course. A true direction c then points at the screen
//     angle c - R clockwise from up, i.e. along (sin(c - R), -cos(c - R)) in pixels;
//   - the view turns about its centre: the centre's position stays where it is.
//
// Applying a decision, inside MapView::BeginUpdate / EndUpdate of the mini-map view:
//   view.CenterOnPixel(decision.newCentre);   // first: the pixel is in the current rotation
//   view.SetRotation(decision.rotationDeg);
// The new centre lies ahead of the ship along the course, so after the turn the course
// points up from the ship and the ship stands 10/23 of the height below the centre.
#include "frame/core/PlaneGeometry.h"

struct MiniMapCourseUpInput {
    int width = 0;                  // mini map width (pixels)
    int height = 0;                 // mini map height (pixels)
    bool ownPositionKnown = false;  // OwnPositionKnown
    IntPoint ownShipPixel;          // own ship in the mini map as it is now (pixels)
    float sogKn = 0.0f;             // speed over ground (knots)
    float cogDeg = 0.0f;            // course over ground (degrees true)
    float headingDeg = 0.0f;        // ship's heading (degrees true)
    float rotationDeg = 0.0f;       // the mini map's current rotation (degrees)
};

struct MiniMapCourseUp {
    bool apply = false;        // re-centre and rotate now
    float rotationDeg = 0.0f;  // new rotation: the course, in [0, 360)
    IntPoint newCentre;        // pixel of the current mini map to centre on
};

// Above this SOG (knots) the mini map follows the COG, else the heading.
constexpr float kMiniMapCogSpeedKn = 1.0f;
// The mini map turns when the course differs from its rotation by more than this (degrees).
constexpr float kMiniMapTurnDeg = 10.0f;
// The own ship stands this share of the height behind the centre.
constexpr double kMiniMapShipOffsetShare = 10.0 / 23.0;
// The band around the mini map's horizontal centre (centre = width / 2) in which the
// own ship may wander before the map is re-centred: centre - 12 .. centre + 13 pixels.
constexpr int kMiniMapBandLeft = 12;
constexpr int kMiniMapBandRight = 13;

// Nothing is done while the mini map is 10 pixels high or less, no own position is known
// or a direction is not a number. Otherwise the map is re-centred and turned when
//   - the ship left the horizontal band, or
//   - above 1 kn, the ship sailed up past the line 10/23 of the height above the bottom
//     (y < height - 10/23 x height), or
//   - the ship lies above or below the mini map, or
//   - the course differs from the current rotation by more than 10 degrees (short way).
MiniMapCourseUp DecideMiniMapCourseUp(const MiniMapCourseUpInput& in);
