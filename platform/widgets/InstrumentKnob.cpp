/*
 * Turns mouse drags and wheel notches into whole positions and draws the knob at the matching
 * angle. Input goes through SetPosition, which limits the value, repaints and emits
 * positionChanged, so a listener sees the same signal for user and program changes. A left press
 * starts a drag and emits pressed; its release, or hiding the widget, ends it with released.
 * AngleOf maps positions to angles for painting, while PointAngle measures the pointer for
 * dragging.
 */
#include "platform/widgets/InstrumentKnob.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace {

constexpr double kHalfSweep = 150.0;  // degrees each side of twelve o'clock
constexpr double kPi = 3.14159265358979323846;

}  // namespace

InstrumentKnob::InstrumentKnob(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::WheelFocus); }

void InstrumentKnob::SetRange(int minimum, int maximum) {
    // Keeps maximum_ - minimum_ above zero, as AngleOf and mouseMoveEvent divide by it.
    if (!(minimum < maximum)) return;
    minimum_ = minimum;
    maximum_ = maximum;
    // The new limits must be stored first, since SetPosition clamps to them. Position 80 under a
    // new range of 0 to 50 becomes 50 and is reported.
    SetPosition(position_);
    // Needed even when the position stays the same, because its angle depends on the range.
    update();
}

void InstrumentKnob::SetPosition(int position) {
    position = std::clamp(position, minimum_, maximum_);
    // An unchanged position emits nothing, so a listener that sets the same value again does not
    // start a loop.
    if (position == position_) return;
    position_ = position;
    update();
    emit positionChanged(position_);
}

void InstrumentKnob::SetWheelStep(int step) { wheelStep_ = std::max(1, step); }

void InstrumentKnob::SetUnit(const QString& unit) {
    unit_ = unit;
    update();
}

void InstrumentKnob::SetIndicatorActiveColour(const QColor& colour) {
    activeColour_ = colour;
    update();
}

void InstrumentKnob::SetIndicatorInactiveColour(const QColor& colour) {
    inactiveColour_ = colour;
    update();
}

void InstrumentKnob::SetKnobStyle(int style) {
    // Every value other than 0 selects the light cap.
    style_ = style == 0 ? 0 : 1;
    update();
}

void InstrumentKnob::SetLabelColour(const QColor& colour) {
    labelColour_ = colour;
    update();
}

double InstrumentKnob::AngleOf(int position) const {
    // The share of the range, 0 to 1, spread over the 300 degrees. For -30 to 30, position 15
    // gives 0.75 and an angle of 75.
    const double f = double(std::clamp(position, minimum_, maximum_) - minimum_) / double(maximum_ - minimum_);
    return -kHalfSweep + f * 2.0 * kHalfSweep;
}

double InstrumentKnob::PointAngle(const QPointF& point) const {
    const QPointF centre = QRectF(rect()).center();
    // x comes first and y is turned upwards, unlike the usual atan2 order, so that zero is at the
    // top and angles grow clockwise: right of the centre is 90, left is -90.
    return std::atan2(point.x() - centre.x(), centre.y() - point.y()) * 180.0 / kPi;
}

void InstrumentKnob::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The shorter side sets the size, so the knob stays round and centred in an oblong widget.
    const double side = std::min(width(), height());
    const QPointF c = QRectF(rect()).center();
    const double outer = side / 2.0 - 1.0;
    const double cap = outer * 0.74;

    // Scale: a tick every tenth of the range, longer at both ends and the middle.
    p.setPen(QPen(labelColour_, 1.2));
    for (int i = 0; i <= 10; ++i) {
        // 30 degrees is a tenth of the 300-degree arc, whatever the range.
        const double a = (-kHalfSweep + i * 30.0) * kPi / 180.0;
        const double r1 = (i == 0 || i == 5 || i == 10) ? outer * 0.80 : outer * 0.86;
        p.drawLine(QPointF(c.x() + std::sin(a) * r1, c.y() - std::cos(a) * r1),
                   QPointF(c.x() + std::sin(a) * outer, c.y() - std::cos(a) * outer));
    }

    // The cap: a ribbed ring round a smooth top.
    const QColor rim = style_ == 1 ? QColor(150, 154, 160) : QColor(48, 48, 52);
    const QColor top = style_ == 1 ? QColor(214, 216, 220) : QColor(30, 30, 33);
    const QColor edge = style_ == 1 ? QColor(70, 72, 78) : QColor(90, 80, 70);
    QRadialGradient shade(c - QPointF(cap * 0.3, cap * 0.3), cap * 1.4);
    shade.setColorAt(0.0, top.lighter(115));
    shade.setColorAt(1.0, rim);
    p.setPen(QPen(edge, 1.5));
    p.setBrush(shade);
    p.drawEllipse(c, cap, cap);
    p.setPen(QPen(edge, 1.0));
    // The ribs start from the indicator's angle, so the ring is seen to turn with the cap.
    const double turn = AngleOf(position_);
    for (int i = 0; i < 24; ++i) {
        const double a = (turn + i * 15.0) * kPi / 180.0;
        p.drawLine(QPointF(c.x() + std::sin(a) * cap * 0.86, c.y() - std::cos(a) * cap * 0.86),
                   QPointF(c.x() + std::sin(a) * cap, c.y() - std::cos(a) * cap));
    }
    p.setBrush(top);
    p.drawEllipse(c, cap * 0.82, cap * 0.82);

    // The indicator from the rim inwards.
    const double a = turn * kPi / 180.0;
    p.setPen(QPen(IndicatorColour(), std::max(2.0, side / 30.0), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(c.x() + std::sin(a) * cap * 0.45, c.y() - std::cos(a) * cap * 0.45),
               QPointF(c.x() + std::sin(a) * cap * 0.80, c.y() - std::cos(a) * cap * 0.80));

    QFont f = font();
    f.setBold(true);
    f.setPixelSize(std::max(8, static_cast<int>(cap * 0.36)));
    p.setFont(f);
    p.setPen(style_ == 1 ? QColor(20, 20, 20) : labelColour_);
    const QString text = (position_ > 0 ? QStringLiteral("+") : QString()) + QString::number(position_) + unit_;
    p.drawText(QRectF(c.x() - cap, c.y() - cap * 0.3, 2 * cap, cap * 0.6), Qt::AlignCenter, text);
}

void InstrumentKnob::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    held_ = true;
    // Only movement from here on counts: pressing does not make the knob jump to the pointer.
    dragAngle_ = PointAngle(event->position());
    dragTurn_ = 0.0;
    update();
    emit pressed();
    event->accept();
}

void InstrumentKnob::mouseMoveEvent(QMouseEvent* event) {
    if (!held_) return;
    const double angle = PointAngle(event->position());
    double delta = angle - dragAngle_;
    // Crossing the bottom makes the angle jump between 180 and -180. From 170 to -170 the
    // difference is -340, which becomes the 20 degrees really turned.
    if (delta > 180.0) delta -= 360.0;
    if (delta < -180.0) delta += 360.0;
    dragAngle_ = angle;
    dragTurn_ += delta;
    // One change per position, so that a listener sees every position passed.
    const double perPosition = 2.0 * kHalfSweep / double(maximum_ - minimum_);
    // With a range of 0 to 100 a position takes 3 degrees, so 7.5 degrees give two changes and 1.5
    // stay for the next move. Turn is used up at the end of the range too, so turning back takes
    // effect without first undoing the excess.
    while (dragTurn_ >= perPosition) {
        dragTurn_ -= perPosition;
        SetPosition(position_ + 1);
    }
    while (dragTurn_ <= -perPosition) {
        dragTurn_ += perPosition;
        SetPosition(position_ - 1);
    }
    event->accept();
}

void InstrumentKnob::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !held_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Cleared before the signal, so that a listener asking IsHeld gets false.
    held_ = false;
    update();
    emit released();
    event->accept();
}

void InstrumentKnob::wheelEvent(QWheelEvent* event) {
    // 120 units a notch; touch pads send parts of a notch, kept until they add up.
    wheelRemainder_ += event->angleDelta().y();
    // Division cuts towards zero, so the remainder keeps its sign: -150 gives one notch down and
    // leaves -30.
    const int notches = wheelRemainder_ / 120;
    wheelRemainder_ -= notches * 120;
    // One change per step, so that a listener sees every position passed.
    const int direction = notches > 0 ? 1 : -1;
    // With no whole notch the loop does not run, and the direction chosen above has no effect.
    for (int i = 0; i < std::abs(notches) * wheelStep_; ++i) SetPosition(position_ + direction);
    event->accept();
}

void InstrumentKnob::hideEvent(QHideEvent* event) {
    // Hidden while held: the release would never come, so it is given now.
    if (held_) {
        held_ = false;
        emit released();
    }
    QWidget::hideEvent(event);
}
