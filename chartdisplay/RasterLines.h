#pragma once
// Plain opaque lines written straight into a 32-bit image, for the overlays that draw
// thousands of short segments (target trails and symbols, route corridors): the
// painter's general stroker is far too slow for that many. Lines are one to four pixels
// wide, like the painter's unantialiased lines of those widths; anything else (other
// widths, other pixel formats, a transformed or clipped painter, a translucent colour)
// goes through the painter as before.
#include <span>

#include <QColor>
#include <QLine>
#include <QPolygon>

class QPainter;

// Draws the open polyline in `colour`, `width` 1 to 4 pixels, through the image the
// painter paints on when that is possible, else through the painter. The painter's pen
// is left as the fallback set it (or unchanged).
void DrawRasterPolyline(QPainter& painter, const QPolygon& points, const QColor& colour, int width);
// The same without the fallback: false (nothing drawn) when the painter cannot be
// bypassed.
bool TryRasterPolyline(QPainter& painter, const QPolygon& points, const QColor& colour, int width);
bool TryRasterPolyline(QPainter& painter, std::span<const QPoint> points, const QColor& colour, int width);

// Draws separate one-pixel lines straight into the painter's image, each pixel widened
// by the brush's offsets when a brush is given; false (nothing drawn) when the painter
// cannot be bypassed, and the caller draws them itself.
bool DrawRasterLines(QPainter& painter, const QLine* lines, qsizetype count, const QColor& colour,
                     std::span<const QPoint> brush = {});

// Fills opaque straight segments `width` pixels wide with flat ends (a segment covers
// exactly its length) straight into the painter's image: the pixels whose centres lie
// inside each segment's rectangle, as the painter fills such a segment unantialiased, at
// a fraction of the painter's cost per segment. Segments wholly outside the image are
// passed over. False (nothing drawn) when the painter cannot be bypassed (see above, or
// a composition other than painting over) and the caller draws them itself.
bool DrawRasterWideSegments(QPainter& painter, const QLineF* segments, qsizetype count, const QColor& colour,
                            double width);
