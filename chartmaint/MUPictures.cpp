/*
 * Paints the small tree icons with QPainter at run time and hands them out by image index. Each
 * picture function passes a lambda to Draw, which prepares the pixmap and the painter; the lambda
 * builds its figure from paths and gives them to Shape or Stroke. The lookups by index alone wrap
 * the pixmaps in icons. The overloads with a palette work out a brightness ceiling first and, when
 * it lies below 1, darken the same pictures pixel by pixel. Nothing is cached, so a caller pays
 * for the painting at each call.
 */
#include "chartmaint/MUPictures.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <algorithm>
#include <functional>

#include "chartdisplay/ReadableColours.h"

namespace manupdate {

namespace {

constexpr int kSize = 16;
const QColor kOutline(20, 20, 20);

// A 16 x 16 picture; `draw` paints in a 16-unit square with antialiasing.
QPixmap Draw(const std::function<void(QPainter&)>& draw) {
    // The pixmap has 32 x 32 device pixels and a ratio of 2, so the painter works in a 16 x 16
    // square and the picture stays sharp on dense screens. The ratio is set before the painter
    // opens, because the painter takes its scale from the pixmap.
    QPixmap pixmap(kSize * 2, kSize * 2);
    pixmap.setDevicePixelRatio(2.0);
    // A new pixmap has undefined content, so it is cleared before anything is painted.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return pixmap;
}

// A shape filled and edged with the dark outline.
void Shape(QPainter& p, const QPainterPath& path, const QColor& fill, qreal edge = 1.2) {
    // The pen is centred on the path, so an edge of 1.2 reaches 0.6 beyond it: a corner at 1.5
    // paints from 0.9. Coordinates need that margin to the border of the square.
    p.setPen(QPen(kOutline, edge, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(path);
}

// A stroke drawn twice: a wide dark one under a narrow coloured one.
void Stroke(QPainter& p, const QPainterPath& path, const QColor& colour, qreal width) {
    // drawPath would fill even an open path, so a stroke needs the brush switched off.
    p.setBrush(Qt::NoBrush);
    // The extra 2.2 leaves a dark rim of 1.1 on both sides: a white line of 2.0 lies on a dark one
    // of 4.2. The dark pass has to come first.
    p.setPen(QPen(kOutline, width + 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
}

QPainterPath Polygon(std::initializer_list<QPointF> points) {
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    // addPolygon leaves the figure open; without closing it the edge from the last point back to
    // the first would not be drawn.
    path.closeSubpath();
    return path;
}

QPixmap Dataset() {
    return Draw([](QPainter& p) {
        Shape(p, Polygon({{2.5, 1.5}, {10.5, 1.5}, {13.5, 4.5}, {13.5, 14.5}, {2.5, 14.5}}), Qt::white);
        p.setPen(QPen(QColor(30, 90, 200), 1.2));
        for (qreal y : {6.0, 9.0, 12.0}) p.drawLine(QPointF(5, y), QPointF(11, y));
    });
}

QPixmap PointObject() {
    return Draw([](QPainter& p) {
        QPainterPath ring;
        ring.addEllipse(QPointF(8, 8), 5.5, 5.5);
        Shape(p, ring, Qt::white);
        QPainterPath dot;
        dot.addEllipse(QPointF(8, 8), 2.2, 2.2);
        Shape(p, dot, QColor(200, 0, 160), 0.8);
    });
}

QPixmap LineObject() {
    return Draw([](QPainter& p) {
        QPainterPath line(QPointF(2, 13));
        line.lineTo(6, 5);
        line.lineTo(10, 11);
        line.lineTo(14, 3);
        Stroke(p, line, Qt::white, 2.0);
    });
}

QPixmap AreaObject() {
    return Draw([](QPainter& p) {
        Shape(p, Polygon({{2, 5}, {8, 1.5}, {14.5, 5}, {13, 14}, {4, 14.5}}), QColor(120, 200, 255));
    });
}

QPixmap Added() {
    return Draw([](QPainter& p) {
        Shape(p,
              Polygon({{6, 1.5},
                       {10, 1.5},
                       {10, 6},
                       {14.5, 6},
                       {14.5, 10},
                       {10, 10},
                       {10, 14.5},
                       {6, 14.5},
                       {6, 10},
                       {1.5, 10},
                       {1.5, 6},
                       {6, 6}}),
              QColor(40, 190, 40));
    });
}

QPixmap Deleted() {
    return Draw([](QPainter& p) {
        QPainterPath cross(QPointF(3.5, 3.5));
        cross.lineTo(12.5, 12.5);
        // moveTo starts a second bar within the same path. Stroke then paints the dark rims of
        // both bars before either red one, so no rim cuts through the crossing.
        cross.moveTo(12.5, 3.5);
        cross.lineTo(3.5, 12.5);
        Stroke(p, cross, QColor(230, 30, 30), 2.6);
    });
}

QPixmap Modified() {
    return Draw([](QPainter& p) {
        // A pencil, point at the lower left.
        Shape(p, Polygon({{11, 1.5}, {14.5, 5}, {5.5, 14}, {1.5, 14.5}, {2, 10.5}}), QColor(255, 200, 40));
        p.setPen(QPen(kOutline, 1.0));
        p.drawLine(QPointF(2.2, 10.6), QPointF(5.4, 13.8));
    });
}

QPixmap Moved() {
    return Draw([](QPainter& p) {
        Shape(p, Polygon({{1.5, 6}, {8.5, 6}, {8.5, 2}, {14.5, 8}, {8.5, 14}, {8.5, 10}, {1.5, 10}}),
              QColor(40, 140, 255));
    });
}

QPixmap Folder(bool open) {
    return Draw([open](QPainter& p) {
        Shape(p, Polygon({{1.5, 3}, {6, 3}, {7.5, 4.5}, {14.5, 4.5}, {14.5, 13.5}, {1.5, 13.5}}), QColor(235, 190, 70));
        // The front flap is painted after the back and covers its lower part.
        if (open) Shape(p, Polygon({{4, 7}, {15.5, 7}, {13, 13.5}, {1.5, 13.5}}), QColor(255, 225, 120));
    });
}

QPixmap ClassNode() {
    return Draw([](QPainter& p) { Shape(p, Polygon({{8, 1.5}, {14.5, 8}, {8, 14.5}, {1.5, 8}}), Qt::white); });
}

QPixmap PartNode() {
    return Draw([](QPainter& p) {
        QPainterPath box;
        box.addRect(QRectF(4, 4, 8, 8));
        Shape(p, box, QColor(190, 230, 190));
    });
}

// The picture with no pixel brighter than `ceiling` (relative luminance), hues kept.
QPixmap NoBrighterThan(const QPixmap& picture, double ceiling) {
    if (ceiling >= 1.0) return picture;
    // Unpremultiplied 32-bit pixels let the loop read each scan line as QRgb and judge the true
    // colour of half-transparent edge pixels.
    QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgba(line[x]);
            if (c.alpha() == 0 || RelativeLuminance(c) <= ceiling) continue;
            QColor dimmed = WithLuminance(c, ceiling);
            // The alpha comes from the source pixel, so antialiased edges keep their softness.
            dimmed.setAlpha(c.alpha());
            line[x] = dimmed.rgba();
        }
    }
    QPixmap out = QPixmap::fromImage(image);
    out.setDevicePixelRatio(picture.devicePixelRatio());
    return out;
}

// The brightest a picture may be in a tree of this palette: as bright as the tree's
// background or its text, whichever is brighter (a dark tree at night gets dim pictures).
double PictureCeiling(const QPalette& palette) {
    // A white background has luminance 1, so the pictures stay as they are; with a background of
    // 0.02 and a text of 0.3 the ceiling is 0.3.
    return std::max(RelativeLuminance(palette.color(QPalette::Base)), RelativeLuminance(palette.color(QPalette::Text)));
}

}  // namespace

QIcon HistoryPicture(int image, const QPalette& palette) {
    const double ceiling = PictureCeiling(palette);
    const QIcon icon = HistoryPicture(image);
    if (icon.isNull() || ceiling >= 1.0) return icon;
    // Asking for the pixmap at ratio 2 keeps the full 32 x 32 pixels for the dimming.
    return QIcon(NoBrighterThan(icon.pixmap(QSize(kSize, kSize), 2.0), ceiling));
}

QIcon ClassTreePicture(int image, const QPalette& palette) {
    const double ceiling = PictureCeiling(palette);
    if (ceiling >= 1.0) return ClassTreePicture(image);
    // A group's icon carries two pixmaps, normal and selected. Both are dimmed here one by one,
    // since taking a single pixmap out of the finished icon would lose the selected one.
    if (image == 0 || image == 1) {
        QIcon icon(NoBrighterThan(Folder(image == 1), ceiling));
        icon.addPixmap(NoBrighterThan(Folder(true), ceiling), QIcon::Selected);
        return icon;
    }
    const QIcon icon = ClassTreePicture(image);
    if (icon.isNull()) return icon;
    return QIcon(NoBrighterThan(icon.pixmap(QSize(kSize, kSize), 2.0), ceiling));
}

QIcon HistoryPicture(int image) {
    switch (image) {
        case 0:
            return QIcon(Dataset());
        case 2:
            return QIcon(PointObject());
        case 3:
            return QIcon(LineObject());
        case 4:
            return QIcon(AreaObject());
        case 8:
            return QIcon(Added());
        case 9:
            return QIcon(Deleted());
        case 10:
            return QIcon(Modified());
        case 11:
            return QIcon(Moved());
        default:
            return {};
    }
}

QIcon ClassTreePicture(int image) {
    switch (image) {
        case 0:
        case 1: {
            // The selected image of a group is the open folder.
            QIcon icon(Folder(image == 1));
            icon.addPixmap(Folder(true), QIcon::Selected);
            return icon;
        }
        case 2:
            return QIcon(ClassNode());
        case 3:
            return QIcon(PartNode());
        default:
            return {};
    }
}

}  // namespace manupdate
