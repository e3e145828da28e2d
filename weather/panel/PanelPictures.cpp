/*
 * Builds button icons from vector drawing code. StepArrow and Easy return a drawing function and
 * draw nothing themselves; SetPaintedIcon hands such a function to a helper object that lives as
 * long as its button. The helper runs it into a normal and a disabled pixmap at once and again on
 * a palette change, and sizes the icon to the room left by the caption each time the button
 * paints. The drawing functions use fixed pixel coordinates, so the size given to SetPaintedIcon
 * must match the one they are laid out for.
 */
#include "weather/panel/PanelPictures.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <algorithm>
#include <cmath>

namespace weatherpictures {

namespace {

// Redraws its button's picture when the button's palette changes (a new colour scheme
// reaches every window as a palette change).
class IconRepainter : public QObject {
public:
    // The button becomes the parent and so deletes this object with itself. The first picture is
    // drawn here, so `paint` must hold a callable function already.
    IconRepainter(QAbstractButton* button, QSize size, Painter paint)
        : QObject(button), button_(button), size_(size), paint_(std::move(paint)) {
        button->installEventFilter(this);
        Apply();
    }

    void Apply() {
        QIcon icon;
        const QPalette& p = button_->palette();
        icon.addPixmap(Picture(p.color(QPalette::Active, QPalette::ButtonText)), QIcon::Normal);
        icon.addPixmap(Picture(p.color(QPalette::Disabled, QPalette::ButtonText)), QIcon::Disabled);
        button_->setIcon(icon);
        // This puts the full size back even if the caption had shrunk the picture; the next paint
        // event fits it again.
        button_->setIconSize(size_);
    }

protected:
    // Returning false lets the button handle the event itself afterwards, so a paint event draws
    // with the icon size just set here.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != button_) return false;
        if (event->type() == QEvent::PaletteChange) Apply();
        if (event->type() == QEvent::Paint) FitBesideCaption();
        return false;
    }

private:
    // A caption beside the picture stays whole: with a longer caption (another language)
    // the picture shrinks, and goes where too little room is left for it to be told apart.
    void FitBesideCaption() {
        if (button_->text().isEmpty()) return;
        const QFontMetrics fm(button_->font());
        const int room = button_->width() - fm.horizontalAdvance(button_->text()) - 14;
        // The side comes from size_, not from the current icon size, so a shrunk picture grows
        // back when there is room again. With a 24 x 24 picture on a button 100 wide, a 66 pixel
        // caption leaves 20 and gives 20 x 20; an 80 pixel caption leaves 6, below 12, and the
        // picture goes. A negative room ends the same way.
        const int side = std::min(size_.height(), room);
        const QSize wanted = side >= 12 ? QSize(side, side) : QSize(0, 0);
        if (button_->iconSize() != wanted) button_->setIconSize(wanted);
    }

    QPixmap Picture(const QColor& colour) const {
        QPixmap pm(size_);
        // A new pixmap's contents are undefined, so it is cleared before drawing; the button's
        // face then shows through around the picture.
        pm.fill(Qt::transparent);
        QPainter painter(&pm);
        painter.setRenderHint(QPainter::Antialiasing);
        paint_(painter, colour);
        return pm;
    }

    QAbstractButton* button_;
    QSize size_;
    Painter paint_;
};

QPen Line(const QColor& colour, double width = 1.6) {
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A cloud's outline of three bulges on a flat base, `top` its highest point.
QPainterPath Cloud(double left, double top, double width) {
    // The height follows from the width: a cloud 20 wide is 11 high, so Cloud(2, 5, 20) spans x 2
    // to 22 and y 5 to 16. The outer bulges and the base all end at top + h.
    const double h = width * 0.55;
    QPainterPath path;
    path.addEllipse(QRectF(left, top + h * 0.35, width * 0.45, h * 0.65));
    path.addEllipse(QRectF(left + width * 0.22, top, width * 0.5, h * 0.8));
    path.addEllipse(QRectF(left + width * 0.5, top + h * 0.25, width * 0.5, h * 0.75));
    path.addRect(QRectF(left + width * 0.2, top + h * 0.6, width * 0.6, h * 0.4));
    // Merging the overlapping shapes leaves one outer outline; stroked unmerged, their edges would
    // cross inside the cloud.
    return path.simplified();
}

}  // namespace

void SetPaintedIcon(QAbstractButton* button, QSize size, Painter paint) {
    if (button == nullptr) return;
    // The pointer need not be kept, as the button owns the new object.
    new IconRepainter(button, size, std::move(paint));
}

Painter StepArrow(bool right, bool doubled) {
    // The flags are captured by value because the function runs again long after StepArrow has
    // returned.
    return [right, doubled](QPainter& p, const QColor& colour) {
        p.setBrush(colour);
        p.setPen(Qt::NoPen);
        // `x` is the head's left edge for both directions, and a head is 10 wide. Two heads span 4
        // to 24 and a single one 9 to 19, both centred on 14 in the 28 pixel width.
        auto head = [&](double x) {
            QPainterPath path;
            if (right) {
                path.moveTo(x, 3);
                path.lineTo(x + 10, 10);
                path.lineTo(x, 17);
            } else {
                path.moveTo(x + 10, 3);
                path.lineTo(x, 10);
                path.lineTo(x + 10, 17);
            }
            path.closeSubpath();
            p.drawPath(path);
        };
        if (doubled) {
            head(4);
            head(14);
        } else {
            head(9);
        }
    };
}

Painter Easy(EasyPicture which) {
    return [which](QPainter& p, const QColor& colour) {
        // Each picture gets a new painter, so a case may change pen or brush without restoring
        // them. Shapes drawn before a case sets the brush stay hollow, those after it are filled.
        p.setPen(Line(colour));
        p.setBrush(Qt::NoBrush);
        switch (which) {
            case EasyPicture::Pressure: {
                // Two isobars round a high.
                p.drawEllipse(QRectF(2, 4, 20, 16));
                // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three
                // o'clock. These two arcs run from 30 to 150 and from 210 to 330 degrees, leaving
                // the inner ring open at both sides of the H.
                p.drawArc(QRectF(7, 8, 10, 8), 30 * 16, 120 * 16);
                p.drawArc(QRectF(7, 8, 10, 8), 210 * 16, 120 * 16);
                p.drawLine(QPointF(10, 10.5), QPointF(10, 13.5));
                p.drawLine(QPointF(14, 10.5), QPointF(14, 13.5));
                p.drawLine(QPointF(10, 12), QPointF(14, 12));
                break;
            }
            case EasyPicture::Wind: {
                // A wind barb: the shaft with two feathers.
                p.drawLine(QPointF(4, 20), QPointF(20, 4));
                p.drawLine(QPointF(20, 4), QPointF(22, 11));
                // The second feather starts on the shaft, where x + y = 24, and is shorter than
                // the one at the tip.
                p.drawLine(QPointF(16.5, 7.5), QPointF(18.5, 13.5));
                p.setBrush(colour);
                p.drawEllipse(QPointF(4, 20), 1.8, 1.8);
                break;
            }
            case EasyPicture::Alarms: {
                QPainterPath triangle;
                triangle.moveTo(12, 2.5);
                triangle.lineTo(22, 21);
                triangle.lineTo(2, 21);
                triangle.closeSubpath();
                p.drawPath(triangle);
                p.drawLine(QPointF(12, 9), QPointF(12, 15));
                p.setBrush(colour);
                p.drawEllipse(QPointF(12, 18), 1.1, 1.1);
                break;
            }
            case EasyPicture::Cyclones: {
                // The tropical cyclone's sign: a ring with two arms.
                p.setPen(Line(colour, 2.0));
                p.drawEllipse(QPointF(12, 12), 4, 4);
                QPainterPath arms;
                arms.moveTo(12, 8);
                arms.cubicTo(13, 3, 17, 2, 20, 3);
                // The second arm is the first turned half round the centre (12, 12): each point
                // (x, y) becomes (24 - x, 24 - y). A change to one arm needs the same change in
                // the other.
                arms.moveTo(12, 16);
                arms.cubicTo(11, 21, 7, 22, 4, 21);
                p.drawPath(arms);
                break;
            }
            case EasyPicture::Waves: {
                for (double y : {9.0, 16.0}) {
                    QPainterPath wave;
                    wave.moveTo(2, y);
                    // A period is 10 pixels, so the 20 pixel span holds two whole waves. As y
                    // grows downward, the minus sign makes each line start with a crest: at x =
                    // 4.5 the upper one is at 9 - 2.5 = 6.5.
                    for (double x = 2; x <= 22.01; x += 0.5)
                        wave.lineTo(x, y - 2.5 * std::sin((x - 2) * 3.14159265358979 / 5.0));
                    p.drawPath(wave);
                }
                break;
            }
            case EasyPicture::Temperature: {
                // A thermometer: the tube, its scale and the filled bulb.
                p.drawRoundedRect(QRectF(9.5, 2, 5, 14), 2.5, 2.5);
                p.drawLine(QPointF(16.5, 5), QPointF(19, 5));
                p.drawLine(QPointF(16.5, 8), QPointF(19, 8));
                p.drawLine(QPointF(16.5, 11), QPointF(19, 11));
                p.setBrush(colour);
                p.drawEllipse(QPointF(12, 18.5), 4, 4);
                p.drawRect(QRectF(11, 9, 2, 7));
                break;
            }
            case EasyPicture::Clouds:
                p.drawPath(Cloud(2, 5, 20));
                break;
            case EasyPicture::RainSnow: {
                p.drawPath(Cloud(3, 1, 18));
                p.drawLine(QPointF(7, 15), QPointF(5.5, 19));
                p.drawLine(QPointF(12, 15), QPointF(10.5, 19));
                p.drawLine(QPointF(17, 15), QPointF(15.5, 19));
                // A flake beside the drops.
                const QPointF flake(20.3, 20.3);
                // Each stroke runs through the centre to both sides, so three directions 60
                // degrees apart give six arms.
                for (double a : {0.0, 60.0, 120.0}) {
                    const double r = a * 3.14159265358979 / 180.0;
                    const QPointF d(1.8 * std::cos(r), 1.8 * std::sin(r));
                    p.drawLine(flake - d, flake + d);
                }
                break;
            }
        }
    };
}

}  // namespace weatherpictures
