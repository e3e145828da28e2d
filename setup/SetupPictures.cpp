/*
 * Paints the setup pages' small pictures from vector shapes. Each picture passes a lambda to Draw,
 * which prepares a transparent pixmap and a painter scaled to a 32-unit square, and the helpers
 * then paint one over another, so later shapes cover earlier ones. A helper leaves its pen and
 * brush set, so code that follows one must choose both again before drawing.
 */
#include "setup/SetupPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <functional>

namespace setup {

namespace {

const QColor kOutline(20, 20, 20);

// A picture of `size` pixels; `draw` paints in a 32-unit square with antialiasing.
QPixmap Draw(int size, const std::function<void(QPainter&)>& draw) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Coordinates and pen widths are in units, not pixels: at size 41 one unit is 41 / 32, about
    // 1.28 pixels.
    p.scale(size / 32.0, size / 32.0);
    draw(p);
    return pixmap;
}

void Shape(QPainter& p, const QPainterPath& path, const QColor& fill, qreal edge = 1.5) {
    p.setPen(QPen(kOutline, edge, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(path);
}

QPainterPath Polygon(std::initializer_list<QPointF> points) {
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    // addPolygon leaves the outline open; without this the last edge would get no stroke.
    path.closeSubpath();
    return path;
}

void Disc(QPainter& p) {
    QPainterPath disc;
    disc.addEllipse(QPointF(14, 14), 12.5, 12.5);
    disc.addEllipse(QPointF(14, 14), 3, 3);
    // The inner circle lies inside the outer one, so odd-even filling leaves it as a transparent
    // hole.
    disc.setFillRule(Qt::OddEvenFill);
    Shape(p, disc, QColor(205, 215, 230));
    p.setPen(QPen(QColor(120, 150, 200), 1.5));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree: from 30 degrees, 60 further
    // counter-clockwise.
    p.drawArc(QRectF(5, 5, 18, 18), 30 * 16, 60 * 16);
}

// A mark in the lower right corner: a green tick or a red cross on a white round.
void Mark(QPainter& p, bool good) {
    QPainterPath round;
    // Centre 23, radius 8 and half the 1.5 edge reach 31.75, just inside the 32 units.
    round.addEllipse(QPointF(23, 23), 8, 8);
    Shape(p, round, Qt::white);
    QPainterPath sign;
    if (good) {
        sign.moveTo(18.5, 23);
        sign.lineTo(22, 26.5);
        sign.lineTo(27.5, 19.5);
    } else {
        sign.moveTo(19.5, 19.5);
        sign.lineTo(26.5, 26.5);
        sign.moveTo(26.5, 19.5);
        sign.lineTo(19.5, 26.5);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(good ? QColor(20, 150, 20) : QColor(210, 20, 20), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(sign);
}

}  // namespace

QPixmap ChartsInstalledPicture() {
    return Draw(32, [](QPainter& p) {
        Shape(p, Polygon({{3, 3}, {19, 3}, {24, 8}, {24, 28}, {3, 28}}), Qt::white);
        // A coast line and two soundings on the sheet.
        QPainterPath coast(QPointF(5, 20));
        coast.cubicTo(10, 14, 13, 22, 21, 12);
        p.setPen(QPen(QColor(30, 90, 200), 1.5));
        // The white brush left by Shape would otherwise fill the open coast path.
        p.setBrush(Qt::NoBrush);
        p.drawPath(coast);
        p.drawPoint(QPointF(8, 9));
        p.drawPoint(QPointF(14, 8));
        Mark(p, true);
    });
}

QPixmap ChartDiscPicture(bool valid) {
    return Draw(32, [valid](QPainter& p) {
        Disc(p);
        Mark(p, valid);
    });
}

QPixmap WaitPicture() {
    return Draw(41, [](QPainter& p) {
        Disc(p);
        // An hourglass in the lower right corner.
        Shape(p, Polygon({{17, 14}, {29, 14}, {24, 22}, {29, 30}, {17, 30}, {22, 22}}), QColor(255, 230, 150));
        Shape(p, Polygon({{19.5, 29}, {26.5, 29}, {23, 25}}), QColor(200, 150, 40), 0.8);
    });
}

}  // namespace setup
