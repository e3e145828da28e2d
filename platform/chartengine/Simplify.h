#pragma once
// Lines and rings reduced to what a picture can show: Mercator points mapped to
// window pixels, rounded to whole pixels, with the points that add nothing left out.
// At small scales a chart's coastline has many vertices per pixel; the rasteriser
// and the clipping then only see one per pixel.
#include <cstddef>
#include <vector>

#include <QPointF>
#include <QRectF>

#include "platform/chartengine/Projection.h"

namespace chartengine {

// Replaces `out` with the window pixels of `count` Mercator points (shiftX metres
// added to x, see ViewTransform::WrapShiftFor), each rounded to the nearest whole
// pixel; a point on the same pixel as the point kept before it is left out, and so
// is a point lying exactly on the straight run from the point before to the point
// after. The result depends only on the points themselves, not on where a ring
// starts or which way it runs: two areas sharing a boundary keep sharing it, so no
// gap opens between neighbouring fills. The first and last points are always kept
// (a closed ring stays closed). Returns the bounding rectangle of the result
// (empty when `count` is 0).
QRectF SnapToPixels(const ViewTransform& view, const QPointF* mercator, std::size_t count, double shiftX,
                    std::vector<QPointF>& out);

// Thins a polyline in place for stroking: a point is left out while every point
// it stands for lies within `tolerance` (pixels) of the straight segment that
// replaces them. The first and last points stay. Not for area fills: two areas
// sharing a boundary could be thinned differently and leave a gap between them.
void ThinPolyline(std::vector<QPointF>& points, double tolerance);

}  // namespace chartengine
