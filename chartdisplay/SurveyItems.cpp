#include "chartdisplay/SurveyItems.h"

#include <QPen>
#include <QString>

#include "chartdisplay/DisplayGlobals.h"
#include "platform/geodesy/Geodesy.h"

namespace {

constexpr int kLines = 9, kLinePoints = 9;
constexpr int kPolygons = 20, kPolygonPoints = 5;

bool PixelOf(const IChartViewForDisplay& view, const geodesy::LatLon& position, IntPoint& pixel) {
    return view.PositionToPixel(geodesy::ToUnits(position), pixel);
}

}  // namespace

void DrawSurveyLines(QPainter& painter, const IChartViewForDisplay& view, const QColor& colour, bool grow) {
    const geodesy::LatLon reference = geodesy::FromUnits({SurveyReference.position.lon, SurveyReference.position.lat});
    painter.setPen(QPen(colour, 2));
    painter.setBrush(Qt::NoBrush);
    for (int k = 0; k < kLines; ++k) {
        bool started = false;
        IntPoint last{};
        for (int j = 0; j < kLinePoints; ++j) {
            const int n = kLinePoints * k + j;
            const double distance = LineSetTables[0][n];
            if (distance == 0.0) continue;
            IntPoint p;
            if (!PixelOf(view, geodesy::RhumbDirect(reference, LineSetTables[1][n], distance), p)) continue;
            // The line starts at its point 0; a later point joins the last one drawn.
            if (j > 0 && started) painter.drawLine(last.x, last.y, p.x, p.y);
            started = true;
            last = p;
            painter.drawEllipse(QRect(QPoint(p.x - 2, p.y - 2), QPoint(p.x + 3, p.y + 3)));
            if (grow) ExtendRedrawBounds(p.x - 7, p.y - 7, p.x + 8, p.y + 8);
        }
    }
}

void DrawSurveyPolygons(QPainter& painter, const IChartViewForDisplay& view, const QColor& colour, bool grow) {
    painter.setPen(QPen(colour, 2));
    painter.setBrush(Qt::NoBrush);
    for (int k = 0; k < kPolygons; ++k) {
        const int first = kPolygonPoints * k;
        if (LineSetTables[0][first] == 0.0 || LineSetTables[1][first] == 0.0) continue;
        IntPoint pixels[kPolygonPoints];
        bool all = true;
        for (int p = 0; p < kPolygonPoints && all; ++p)
            all = PixelOf(view, {LineSetTables[1][first + p], LineSetTables[0][first + p]}, pixels[p]);
        if (!all) continue;
        for (int p = 1; p < kPolygonPoints; ++p)
            painter.drawLine(pixels[p - 1].x, pixels[p - 1].y, pixels[p].x, pixels[p].y);
        const IntPoint& end = pixels[kPolygonPoints - 1];
        painter.drawText(end.x + 3, end.y + 3 + painter.fontMetrics().ascent(), QString::number(k + 1));
        if (grow)
            for (const IntPoint& p : pixels) ExtendRedrawBoundsAround(p, 2);
    }
}
