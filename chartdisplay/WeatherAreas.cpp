/*
 * Draws weather overlays on the chart: route legs coloured by rating, and hatching for a model
 * area and a download area. Corner positions are projected to pixels first, and two pure geometry
 * functions then turn each pair into rectangles and lines for the painter. Both decide from the x
 * order of the two corners whether the area is one block or runs off both sides of the client
 * rectangle.
 */
#include "chartdisplay/WeatherAreas.h"

#include <QBrush>
#include <QPainter>
#include <QPen>

#include "chartdisplay/ChartViewForDisplay.h"
#include "chartdisplay/OverlayColors.h"

namespace {

QPoint PixelOf(const IChartViewForDisplay& view, const EnginePosition& position) {
    IntPoint pixel;
    view.PositionToPixel(geodesy::UnitPoint{position.lon, position.lat}, pixel);
    return {pixel.x, pixel.y};
}

// A rectangle from two corners given as left, top, right, bottom (right and bottom
// exclusive, as the areas' edges are shared).
QRect Box(int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r - 1, b - 1)).normalized(); }

}  // namespace

// A rating colours the leg that starts at its point, so the last point's rating is not read. The
// painter's pen stays changed on return.
void DrawWeatherRating(QPainter& painter, const IChartViewForDisplay& view, std::span<const RatedRoutePoint> points) {
    if (points.size() < 2) return;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const int rating = points[i].rating;
        if (rating < 1 || rating > 3) continue;
        const QPoint a = PixelOf(view, points[i].position);
        const QPoint b = PixelOf(view, points[i + 1].position);
        if (a == b) continue;
        static constexpr int kColourOfRating[4] = {0, 3, 1, 5};
        painter.setPen(QPen(OverlayColour(kColourOfRating[rating]), 5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(a, b);
    }
}

// With a client of 800 by 600 at the origin, p (600,100) and q (200,400) hatch everything around x
// 200 to 600, y 100 to 400, and frame that block. Swapping the x values makes the area wrap, so
// only the middle strip is hatched between those rows and two side frames appear.
HatchedArea ModelAreaOutside(QPoint p, QPoint q, const QRect& client) {
    // QRect::right() is left + width - 1, so the exclusive edges Box expects are computed from the
    // sizes.
    const int l = client.left(), t = client.top(), r = client.left() + client.width(),
              b = client.top() + client.height();
    HatchedArea area;
    if (p.x() == q.x()) {
        if (p.y() == q.y()) return area;
        area.fills = {Box(l, t, r, p.y()), Box(l, q.y(), r, b)};
        area.lines = {QLine(l, p.y(), r, p.y()), QLine(l, q.y(), r, q.y())};
    } else if (q.x() < p.x()) {
        area.fills = {Box(l, t, r, p.y()), Box(l, p.y(), q.x(), q.y()), Box(p.x(), p.y(), r, q.y()),
                      Box(l, q.y(), r, b)};
        area.frames = {Box(q.x(), p.y(), p.x(), q.y())};
    } else {
        area.fills = {Box(l, t, r, p.y()), Box(p.x(), p.y(), q.x(), q.y()), Box(l, q.y(), r, b)};
        area.frames = {Box(l, p.y(), p.x(), q.y()), Box(q.x(), p.y(), r, q.y())};
    }
    return area;
}

HatchedArea DownloadAreaInside(QPoint p, QPoint q, const QRect& client) {
    const int l = client.left(), r = client.left() + client.width();
    HatchedArea area;
    if (p.x() == q.x()) {
        if (p.y() == q.y()) return area;
        // Equal x with different y counts as the full client width.
        area.fills = {Box(l, p.y(), r, q.y())};
        area.lines = {QLine(l, p.y(), r, p.y()), QLine(l, q.y(), r, q.y())};
    } else if (q.x() <= p.x()) {
        area.fills = {Box(q.x(), p.y(), p.x(), q.y())};
    } else {
        area.fills = {Box(l, p.y(), p.x(), q.y()), Box(q.x(), p.y(), r, q.y())};
    }
    return area;
}

void DrawWeatherAreas(QPainter& painter, const IChartViewForDisplay& view, const WeatherAreaOverlay& areas,
                      const QRect& client, float scaleDenominator) {
    if (scaleDenominator < kWeatherAreaMinScale) return;
    painter.save();
    if (areas.modelAreaShown) {
        // The max corner must go in as p, since the x comparison depends on it.
        const HatchedArea outside =
            ModelAreaOutside(PixelOf(view, areas.modelMax), PixelOf(view, areas.modelMin), client);
        const QColor colour = OverlayColour(6);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QBrush(colour, Qt::FDiagPattern));
        for (const QRect& fill : outside.fills) painter.drawRect(fill);
        painter.setPen(QPen(colour, 3));
        // Without clearing the brush, the frames would be hatched inside too.
        painter.setBrush(Qt::NoBrush);
        for (const QLine& line : outside.lines) painter.drawLine(line);
        for (const QRect& frame : outside.frames) painter.drawRect(frame);
    }
    if (areas.downloadAreaShown) {
        const HatchedArea inside =
            DownloadAreaInside(PixelOf(view, areas.downloadMax), PixelOf(view, areas.downloadMin), client);
        const QColor colour = OverlayColour(1);
        painter.setPen(QPen(colour, 1));
        painter.setBrush(QBrush(colour, Qt::BDiagPattern));
        for (const QRect& fill : inside.fills) painter.drawRect(fill);
        for (const QLine& line : inside.lines) painter.drawLine(line);
    }
    painter.restore();
}
