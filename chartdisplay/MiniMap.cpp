/*
 * Composes the mini-map picture: it copies the mini chart into the output image and paints the
 * vector line, the own-ship rings and the look-ahead outline over the copy. Pixels come from the
 * mini-map view, so that view must match the chart picture passed in. The own ship's pixel is also
 * published in a global for other code.
 */
#include "chartdisplay/MiniMap.h"

#include <QPainter>
#include <QPolygon>

#include "chartdisplay/OverlayColors.h"
#include "chartdisplay/OverlayPainter.h"

IntPoint MiniMapOwnShipPixel;

namespace {

constexpr int kMinimumPanelHeight = 11;

QPoint Point(const IntPoint& p) { return QPoint(p.x, p.y); }

}  // namespace

bool DrawMiniMap(QImage& out, const QImage& miniChart, const IChartViewForDisplay& view, const MiniMapInputs& in) {
    if (!in.ownPositionKnown || in.panelHeight < kMinimumPanelHeight || miniChart.isNull()) return false;
    IntPoint own, vectorEnd;
    view.PositionToPixel(in.ownPosition, own);
    // Before the first frame the vector end is not computed yet: it is the ship itself.
    const geodesy::UnitPoint end = in.vectorEnd.lon == 0 && in.vectorEnd.lat == 0 ? in.ownPosition : in.vectorEnd;
    view.PositionToPixel(end, vectorEnd);
    // Set only once the checks have passed, so after a refused call it still holds the pixel of
    // the last drawing.
    MiniMapOwnShipPixel = own;

    out = miniChart.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing, false);
    OverlayContext context;
    context.view = &view;
    context.clientRect = in.panelRect;
    OverlayPainter op(painter, context);

    // The vector goes first, so that the rings, radius 8 and then 6, lie over its start.
    op.DrawStyledLine(OverlayColour(25), kLineSolid, own.x, own.y, vectorEnd.x, vectorEnd.y, 2);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(OverlayColour(1), 3));
    painter.drawEllipse(Point(own), 8, 8);
    painter.setPen(QPen(OverlayColour(1), 1));
    painter.drawLine(in.panelRect.left(), in.panelRect.top(), in.panelRect.left(), in.panelRect.bottom());
    painter.setPen(QPen(OverlayColour(6), 1));
    painter.drawEllipse(Point(own), 6, 6);

    if (in.sogKn >= kMiniMapLookAheadSpeedKn && in.lookAheadArea[0].lon != 0) {
        // The outline starts and ends at the ship as it is now, so it follows the ship
        // between the look-ahead's reports.
        QPolygon outline;
        outline << Point(own);
        // Entries 0 and 4 are the ship's position at the time of the search and are left out.
        for (int k = 1; k <= 3; ++k) {
            IntPoint corner;
            view.PositionToPixel(in.lookAheadArea[static_cast<std::size_t>(k)], corner);
            outline << Point(corner);
        }
        outline << Point(own);
        SetStyledPen(painter, OverlayColour(6), kLineDot, 1);
        painter.drawPolyline(outline);
        painter.setPen(QPen(OverlayColour(6), 1));
    }
    return true;
}
