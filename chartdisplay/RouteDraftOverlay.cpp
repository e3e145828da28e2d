/*
 * Turns a RouteDraftOverlay into painter calls: each position goes through the chart view to a
 * pixel, and the pixels become a polygon, lines or polylines. The outline comes first and has its
 * own flag, so it shows with the window closed too. Restrictions and legs follow only while the
 * window is visible. Legs come last and so lie on top where they cross the rest.
 */
#include "chartdisplay/RouteDraftOverlay.h"

#include <QBrush>
#include <QPainter>
#include <QPen>
#include <QPolygon>

#include "chartdisplay/ChartViewForDisplay.h"
#include "chartdisplay/OverlayColors.h"

namespace {

QPoint PixelOf(const IChartViewForDisplay& view, const EnginePosition& position) {
    IntPoint pixel;
    view.PositionToPixel(geodesy::UnitPoint{position.lon, position.lat}, pixel);
    return {pixel.x, pixel.y};
}

QPolygon PixelsOf(const IChartViewForDisplay& view, const std::vector<EnginePosition>& points) {
    QPolygon polygon;
    polygon.reserve(static_cast<qsizetype>(points.size()));
    for (const EnginePosition& p : points) polygon << PixelOf(view, p);
    return polygon;
}

}  // namespace

void DrawRouteDraftOverlay(QPainter& painter, const IChartViewForDisplay& view, const RouteDraftOverlay& drafts) {
    const QColor red = OverlayColour(1);
    if (drafts.outlineShown && !drafts.outline.empty()) {
        painter.setPen(QPen(red, 3));
        painter.setBrush(QBrush(red, Qt::HorPattern));
        painter.drawPolygon(PixelsOf(view, drafts.outline));
        painter.setBrush(Qt::NoBrush);
    }
    if (!drafts.windowVisible) return;
    painter.setPen(QPen(red, 3));
    for (const RouteDraftOverlay::Restriction& r : drafts.restrictions)
        painter.drawLine(PixelOf(view, r.start), PixelOf(view, r.end));
    for (const RouteDraftOverlay::Leg& leg : drafts.legs) {
        if (leg.points.empty()) continue;
        if (leg.computed)
            painter.setPen(QPen(OverlayColour(7), 3));
        else
            painter.setPen(QPen(red, 1, Qt::DashLine));
        painter.drawPolyline(PixelsOf(view, leg.points));
    }
    // A fallback leg may have set a dashed pen; the caller gets a solid one back.
    painter.setPen(QPen(red, 1, Qt::SolidLine));
}
