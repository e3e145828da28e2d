#pragma once
// Globals of the main chart window that every overlay painter reads, the picture
// flags through which the chart views announce pictures, and the redraw bounds of the
// frame being composed. GUI thread only: the painters, the display tick and the view
// callbacks (which the frame forwards to the GUI thread) all run there.
#include <cstdint>

#include "frame/core/PlaneGeometry.h"

// Size of the screen (pixels); the redraw bounds are clipped to it.
extern int ScreenWidth;
extern int ScreenHeight;

// Pixel of own position 1 and of the pointer in the main chart, refreshed by the
// display tick and the chart mouse.
extern IntPoint OwnShipPixel;
extern IntPoint CursorPixel;

// Pixels per nautical mile of the main chart at its current scale.
extern float PixelsPerMile;
// Overlay text size factor; label sizes are 15 x factor (truncated).
extern float TextScaleFactor;

// Request, from anywhere in the GUI thread, to draw the chart picture, the static
// overlay layer and a frame again on the next display tick. Cleared when the static
// layer starts drawing, so several requests before a tick give one redraw.
extern bool OverlayRedrawPending;
extern bool ChartPictureReady;      // the main chart view has a new picture
extern bool ChartRepaintRequested;  // the main chart view asks to show its picture again
extern bool MiniMapPictureReady;    // the mini-map view has a new picture
extern bool FirstChartPictureSeen;  // the main view has reported its first picture
extern bool StartupComplete;        // the deferred start-up has run
extern bool ChartPaintSuspended;    // painting the chart box shows nothing while set

// Part of the chart box changed by the frame being composed (pixels).
struct RedrawRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    friend bool operator==(const RedrawRect&, const RedrawRect&) = default;
};
extern RedrawRect RedrawBounds;
// True once RedrawBounds has been started for the current frame.
extern bool RedrawBoundsOpen;

// Grows RedrawBounds by a rectangle. The first rectangle of a frame (RedrawBoundsOpen
// false) is taken as it is, unclipped, and opens the bounds; later ones are merged and
// the result clipped to 0..ScreenWidth and 0..ScreenHeight.
void ExtendRedrawBounds(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
// Grows RedrawBounds by +-n pixels around p.
void ExtendRedrawBoundsAround(const IntPoint& p, std::int32_t n);

// Puts every global of this header back to its start-up value (program start, tests).
void ResetDisplayGlobals();
