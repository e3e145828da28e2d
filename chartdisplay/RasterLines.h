#pragma once
// Plain opaque lines written straight into a 32-bit image, for the overlays that draw
// hundreds of thousands of short segments (target trails, route corridors): the
// painter's general stroker is far too slow for that many. Lines are one or two pixels
// wide, like the painter's unantialiased lines of those widths; anything else (other
// widths, other pixel formats, a transformed or clipped painter) goes through the
// painter as before.
#include <QColor>
#include <QPolygon>

class QPainter;

// Draws the open polyline in `colour`, `width` 1 or 2 pixels, through the image the
// painter paints on when that is possible, else through the painter. The painter's pen
// is left as the fallback set it (or unchanged).
void DrawRasterPolyline(QPainter& painter, const QPolygon& points, const QColor& colour, int width);
