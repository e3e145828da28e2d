/*
 * Scales the sensor offsets of the settings record to pixels and paints six markers on a ship
 * picture that is kept between drawings. ShipDiagram::Draw first puts back the squares saved under
 * the old markers, then takes the new positions from MarkerPositions, saves the squares beneath
 * them and only then paints. That order keeps each saved square free of markers, so the outline
 * never has to be drawn again.
 */
#include "setup/ShipDiagram.h"

#include <QPainter>
#include <QPainterPath>

namespace setup {

namespace {

// Covers p - 10 to p + 9 on both axes. A marker must stay inside this square, or Draw leaves its
// outer pixels behind; the widest reach now is 7 pixels.
QRect SquareAround(const QPoint& p) { return QRect(p.x() - 10, p.y() - 10, 20, 20); }

// Ellipse in the bounding box (l, t, r, b) with the right and bottom edge excluded.
void Ellipse(QPainter& p, int l, int t, int r, int b) { p.drawEllipse(QRect(l, t, r - l - 1, b - t - 1)); }
// Line from (x1, y1) toward (x2, y2), the end point excluded.
void Line(QPainter& p, int x1, int y1, int x2, int y2) {
    // Meant for horizontal and vertical lines only. drawLine paints both ends, so the end is
    // pulled back by one: x - 6 to x + 7 paints x - 6 to x + 6, even on both sides of x.
    if (x1 == x2) {
        p.drawLine(x1, y1, x2, y2 > y1 ? y2 - 1 : y2 + 1);
    } else {
        p.drawLine(x1, y1, x2 > x1 ? x2 - 1 : x2 + 1, y2);
    }
}

void DrawMarker(QPainter& p, int marker, const QPoint& at) {
    const int x = at.x(), y = at.y();
    switch (marker) {
        case kConnMarker:
            Ellipse(p, x - 5, y - 5, x + 5, y + 5);
            Ellipse(p, x - 3, y - 3, x + 3, y + 3);
            break;
        case kGps1Marker:
            Line(p, x - 6, y, x + 7, y);
            Line(p, x, y - 6, x, y + 7);
            break;
        case kGps2Marker:
            Line(p, x - 5, y + 1, x + 8, y + 1);
            Line(p, x + 1, y - 5, x + 1, y + 8);
            break;
        case kDepthMarker:
            Ellipse(p, 25, y - 4, 33, y + 4);
            break;
        case kRadar1Marker:
            Line(p, x - 7, y, x + 7, y);
            Ellipse(p, x - 3, y - 3, x + 3, y + 3);
            break;
        case kRadar2Marker:
            Line(p, x - 6, y + 1, x + 8, y + 1);
            Ellipse(p, x - 2, y - 2, x + 4, y + 4);
            break;
        default:
            break;
    }
}

}  // namespace

std::optional<std::array<QPoint, kMarkerCount>> MarkerPositions(const SettingsRecordData& r) {
    const int length = r.boat_length;
    const int beam = r.boat_width;
    // No scale without a length and a beam (a zeroed record): no markers rather than a
    // division by zero.
    if (length <= 0 || beam <= 0) return std::nullopt;
    // Multiplies before dividing to keep the precision of integer arithmetic. With length 100 and
    // beam 20, bow 50 and starboard -5 give y = 7250 / 100 = 72 and x = -290 / 20 + 29 = -14 + 29
    // = 15.
    auto at = [&](int bow, int stbd) {
        return QPoint(stbd * kShipPictureWidth / beam + kShipCentreX, bow * kShipPictureHeight / length);
    };
    std::array<QPoint, kMarkerCount> p;
    p[kConnMarker] = at(r.conn_bow, r.conn_stbd);
    p[kGps1Marker] = at(r.gps_bow1, r.gps_stbd1);
    p[kGps2Marker] = at(r.gps_bow2, r.gps_stbd2);
    p[kDepthMarker] = QPoint(kShipCentreX, r.dpt_bow * kShipPictureHeight / length);
    p[kRadar1Marker] = at(r.radar_bow1, r.radar_stbd1);
    p[kRadar2Marker] = at(r.radar_bow2, r.radar_stbd2);
    return p;
}

QImage ShipDiagram::PlainShip() {
    QImage image(kShipPictureWidth, kShipPictureHeight, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    QPainterPath hull;
    hull.moveTo(29, 1);
    hull.cubicTo(52, 30, 56, 50, 56, 70);
    hull.lineTo(56, 140);
    hull.lineTo(2, 140);
    hull.lineTo(2, 70);
    hull.cubicTo(2, 50, 6, 30, 29, 1);
    p.setPen(QPen(Qt::darkGray, 1));
    p.setBrush(QColor(220, 220, 220));
    p.drawPath(hull);
    return image;
}

ShipDiagram::ShipDiagram() : picture_(PlainShip()) {
    // Every background starts as the picture's top-left square, every marker at (10, 10).
    for (int m = 0; m < kMarkerCount; ++m) {
        backgrounds_[m] = picture_.copy(0, 0, 20, 20);
        positions_[m] = QPoint(10, 10);
    }
}

void ShipDiagram::Draw(const SettingsRecordData& record) {
    QPainter p(&picture_);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Source mode copies alpha as well. With SourceOver, the transparent pixels of a saved square
    // would leave the old marker visible outside the hull.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    if (shown_) {
        for (int m = 0; m < kMarkerCount; ++m) {
            const QPoint at = m == kDepthMarker ? QPoint(kShipCentreX, positions_[m].y()) : positions_[m];
            p.drawImage(SquareAround(at).topLeft(), backgrounds_[m]);
        }
    }
    const auto positions = MarkerPositions(record);
    // Set before the early return, so that a later call does not restore squares that are already
    // back in place.
    shown_ = positions.has_value();
    if (!shown_) return;
    for (int m = 0; m < kMarkerCount; ++m) {
        // All squares are copied before the first marker is painted, so overlapping squares hold
        // plain ship and can be restored in any order. Near an edge, copy() fills the part beyond
        // the picture with transparent pixels.
        backgrounds_[m] = picture_.copy(SquareAround((*positions)[m]));
        positions_[m] = (*positions)[m];
    }
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    for (int m = 0; m < kMarkerCount; ++m) DrawMarker(p, m, positions_[m]);
}

}  // namespace setup
