/*
 * Draws one numbered search grid as lines and text. The long side runs between two projected
 * points, the origin and a point 16 cells along the course, while the steps from line to line come
 * from the pixel scale and the course as seen on the screen. The input tests and both projections
 * come before the painter is touched, so a refused grid leaves no trace.
 */
#include "chartdisplay/SarPattern.h"

#include <cmath>

#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include "chartdisplay/OverlayColors.h"

std::array<SarQuadrant, kSarQuadrantCount> SarQuadrants{};

namespace {

constexpr int kRows = 16;     // cells along the direction
constexpr int kColumns = 11;  // cells across, to the left of the direction

int Trunc(double v) { return static_cast<int>(std::trunc(v)); }

}  // namespace

void DrawSarPattern(QPainter& painter, const SarPatternInputs& in, int n, SarPatternDrawn* drawn) {
    if (n < 1 || n > kSarQuadrantCount || in.view == nullptr) return;
    const SarQuadrant& q = SarQuadrants[static_cast<std::size_t>(n - 1)];
    // The negated comparison also rejects a NaN pixel scale.
    if (q.cellSize <= 0 || !(in.pixelsPerMile > 0.0f) || !std::isfinite(q.course)) return;

    const double s = q.cellSize * 0.1;  // NM
    // The screen vectors follow the chart: on a rotated chart the true direction is
    // turned by the rotation, else the cross lines would not meet the long lines square.
    const double screenAngle = geodesy::DegreesToRadians(q.course - in.chartRotation);
    const double ux = std::cos(screenAngle) * s * in.pixelsPerMile;
    const double uy = std::sin(screenAngle) * s * in.pixelsPerMile;

    const geodesy::LatLon far = geodesy::GreatCircleDirect(geodesy::FromUnits(q.origin), q.course, kRows * s);
    IntPoint A, B;
    if (!in.view->PositionToPixel(q.origin, A) || !in.view->PositionToPixel(geodesy::ToUnits(far), B)) return;
    const double v = static_cast<double>(B.y - A.y) / kRows;

    const QColor colour = OverlayColour(26);
    painter.save();
    painter.setPen(QPen(colour, 2));
    painter.setBrush(Qt::NoBrush);

    for (int i = 0; i <= kColumns; ++i) {
        const QLine line(A.x - Trunc(i * ux), A.y - Trunc(i * uy), B.x - Trunc(i * ux), B.y - Trunc(i * uy));
        painter.drawLine(line);
        if (drawn != nullptr) drawn->longLines.push_back(line);
    }

    const IntPoint C{Trunc(A.x - kColumns * ux), Trunc(A.y - kColumns * uy)};
    const double h = static_cast<double>(C.x - A.x) / kColumns;
    for (int i = 0; i <= kRows; ++i) {
        const QLine line(A.x + Trunc(i * uy), A.y - Trunc(i * ux), C.x + Trunc(i * uy), C.y - Trunc(i * ux));
        painter.drawLine(line);
        if (drawn != nullptr) drawn->crossLines.push_back(line);
    }

    painter.setPen(colour);
    const QFontMetrics fm(painter.font());
    int k = 1;
    for (int i = 0; i < kRows; ++i) {
        for (int j = 0; j < kColumns; ++j, ++k) {
            const int x = A.x + Trunc((j + 0.5) * h + (i + 0.5) * uy) - 10;
            const int y = A.y + Trunc((i + 0.5) * v - (j + 0.5) * uy) - 10;
            // drawText expects the baseline; adding the ascent makes y the top of the text.
            painter.drawText(x, y + fm.ascent(), QString::number(k));
            if (drawn != nullptr) drawn->numbers.push_back({k, x, y});
        }
    }
    painter.restore();
}
