#pragma once
// The chart view's own overlays of a rendering pass: the boundary of official chart
// coverage, the borders between scale bands and the north arrow. The geometry is
// computed here from the regions the pass drew (window pixels, y down); MapView draws
// it into the pass picture.
#include <array>
#include <cstdint>
#include <vector>

#include <QPoint>
#include <QRect>
#include <QRegion>

// One dataset drawn in a pass: its scale key and the region of the picture it claimed.
struct DrawDatabaseBoundaries_Entry {
    std::uint32_t scaleKey = 0;
    QRegion region;
};

// One border segment to draw (window pixels).
struct DrawScaleBoundsRegionPoly {
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

namespace mapview {

// The start region of both region overlays: the client area with a 4-pixel margin.
QRegion OverlayStartRegion(int clientWidth, int clientHeight);
// The pass rectangle: the client area inflated by 10 pixels on each side.
QRect OverlayPassRect(int clientWidth, int clientHeight);

// The outline of the part of the start region that no official dataset claimed, each
// ring reversed, as the segments that touch the pass rectangle.
std::vector<DrawScaleBoundsRegionPoly> CoverageBoundarySegments(const std::vector<QRegion>& officialRegions,
                                                                int clientWidth, int clientHeight);
// The borders between areas drawn from datasets of different scale keys: the outline
// of what remains of the start region after each key group, larger keys first. A
// border shared by two rings or key groups comes once; the artificial edge along the
// window frame is left out. Empty for no entry.
std::vector<DrawScaleBoundsRegionPoly> ScaleBandBorderSegments(std::vector<DrawDatabaseBoundaries_Entry> entries,
                                                               int clientWidth, int clientHeight);

// The north arrow for a view rotated by theta (radians): a 62-pixel arrow centred on
// (50, 50) of the picture (window pixels) that points to north on the rotated chart.
struct NorthArrowGeometry {
    QPoint tail, tip;
    QPoint head1, head2;           // the two base corners of the arrow head
    std::array<QPoint, 4> letter;  // the polyline of the letter N
};
NorthArrowGeometry ComputeNorthArrow(double thetaRadians);

}  // namespace mapview
