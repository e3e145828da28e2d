/*
 * Draws an arrow that works as a press-and-hold button. A left press sets the held state and emits
 * pressed; the left release, or hiding the widget, clears it and emits released. The held state
 * also picks the colour that paintEvent uses.
 */
#include "platform/widgets/ArrowButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>

ArrowButton::ArrowButton(Direction direction, QWidget* parent) : QWidget(parent), direction_(direction) {}

void ArrowButton::SetActiveColour(const QColor& colour) {
    activeColour_ = colour;
    update();
}

void ArrowButton::SetInactiveColour(const QColor& colour) {
    inactiveColour_ = colour;
    update();
}

void ArrowButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for the outline, which straddles the polygon's edge.
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    // Head a third of the length, shaft half the height.
    const double head = r.width() * 0.45;
    const double shaftTop = r.top() + r.height() * 0.28;
    const double shaftBottom = r.bottom() - r.height() * 0.28;
    QPolygonF arrow;
    if (direction_ == Direction::Right) {
        arrow << QPointF(r.left(), shaftTop) << QPointF(r.right() - head, shaftTop)
              << QPointF(r.right() - head, r.top()) << QPointF(r.right(), r.center().y())
              << QPointF(r.right() - head, r.bottom()) << QPointF(r.right() - head, shaftBottom)
              << QPointF(r.left(), shaftBottom);
    } else {
        arrow << QPointF(r.right(), shaftTop) << QPointF(r.left() + head, shaftTop) << QPointF(r.left() + head, r.top())
              << QPointF(r.left(), r.center().y()) << QPointF(r.left() + head, r.bottom())
              << QPointF(r.left() + head, shaftBottom) << QPointF(r.right(), shaftBottom);
    }
    p.setPen(QPen(CurrentColour().darker(170), 1.2));
    p.setBrush(CurrentColour());
    p.drawPolygon(arrow);
}

void ArrowButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Set before the signal, so a slot that asks IsHeld or CurrentColour already sees the new
    // state.
    held_ = true;
    update();
    emit pressed();
    event->accept();
}

void ArrowButton::mouseReleaseEvent(QMouseEvent* event) {
    // A release without a held press goes to the base class, so released is not emitted a second
    // time after hideEvent has already given it.
    if (event->button() != Qt::LeftButton || !held_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    held_ = false;
    update();
    emit released();
    event->accept();
}

void ArrowButton::hideEvent(QHideEvent* event) {
    // Hidden while held: the release would never come, so it is given now.
    if (held_) {
        // Cleared before the signal, so a slot that hides the widget again cannot cause another
        // released.
        held_ = false;
        emit released();
    }
    QWidget::hideEvent(event);
}
