/*
 * Draws a lamp as one arrow polygon, mapped from a unit box onto the widget by a matrix chosen
 * from the direction fixed at construction. The setters ask for a repaint only on a real change,
 * and painting reads the current colour.
 */
#include "platform/widgets/LedArrow.h"

#include <QPainter>
#include <QPolygonF>

LedArrow::LedArrow(Direction direction, QWidget* parent) : QWidget(parent), direction_(direction) {
    setAttribute(Qt::WA_NoSystemBackground);
}

void LedArrow::SetActive(bool active) {
    if (active == active_) return;
    active_ = active;
    update();
}

void LedArrow::SetActiveColour(const QColor& colour) {
    if (colour == activeColour_) return;
    activeColour_ = colour;
    update();
}

void LedArrow::SetInactiveColour(const QColor& colour) {
    if (colour == inactiveColour_) return;
    inactiveColour_ = colour;
    update();
}

void LedArrow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An arrow pointing up in a unit box, turned to its direction.
    const QPolygonF up{{0.5, 0.0}, {1.0, 0.5}, {0.7, 0.5}, {0.7, 1.0}, {0.3, 1.0}, {0.3, 0.5}, {0.0, 0.5}};
    QTransform t;
    // One pixel less, so the outline at the far edges stays inside the widget.
    const double w = width() - 1, h = height() - 1;
    switch (direction_) {
        case Direction::Up:
            t = QTransform(w, 0, 0, h, 0, 0);
            break;
        case Direction::Down:
            t = QTransform(w, 0, 0, -h, 0, h);
            break;
        case Direction::Left:
            // Swaps the axes (x' = w * y, y' = h * x), so the tip (0.5, 0) lands at (0, h/2) on
            // the left edge.
            t = QTransform(0, h, w, 0, 0, 0);
            break;
        case Direction::Right:
            t = QTransform(0, h, -w, 0, w, 0);
            break;
    }
    painter.setPen(QPen(CurrentColour().darker(160), 1));
    painter.setBrush(CurrentColour());
    painter.drawPolygon(t.map(up));
}
