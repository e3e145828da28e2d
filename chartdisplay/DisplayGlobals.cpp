#include "chartdisplay/DisplayGlobals.h"

#include <algorithm>

int ScreenWidth = 0;
int ScreenHeight = 0;
IntPoint OwnShipPixel;
IntPoint CursorPixel;
float PixelsPerMile = 0.0f;
float TextScaleFactor = 1.0f;

bool OverlayRedrawPending = false;
bool ChartPictureReady = false;
bool ChartRepaintRequested = true;
bool MiniMapPictureReady = false;
bool FirstChartPictureSeen = false;
bool StartupComplete = false;
bool ChartPaintSuspended = true;

RedrawRect RedrawBounds;
bool RedrawBoundsOpen = false;

void ExtendRedrawBounds(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    if (!RedrawBoundsOpen) {
        RedrawBoundsOpen = true;
        RedrawBounds = {left, top, right, bottom};
        return;
    }
    RedrawBounds.left = std::max(std::min(left, RedrawBounds.left), 0);
    RedrawBounds.top = std::max(std::min(top, RedrawBounds.top), 0);
    RedrawBounds.right = std::min(std::max(right, RedrawBounds.right), ScreenWidth);
    RedrawBounds.bottom = std::min(std::max(bottom, RedrawBounds.bottom), ScreenHeight);
}

void ExtendRedrawBoundsAround(const IntPoint& p, std::int32_t n) {
    ExtendRedrawBounds(p.x - n, p.y - n, p.x + n, p.y + n);
}

void ResetDisplayGlobals() {
    ScreenWidth = 0;
    ScreenHeight = 0;
    OwnShipPixel = {};
    CursorPixel = {};
    PixelsPerMile = 0.0f;
    TextScaleFactor = 1.0f;
    OverlayRedrawPending = false;
    ChartPictureReady = false;
    ChartRepaintRequested = true;
    MiniMapPictureReady = false;
    FirstChartPictureSeen = false;
    StartupComplete = false;
    ChartPaintSuspended = true;
    RedrawBounds = {};
    RedrawBoundsOpen = false;
}
