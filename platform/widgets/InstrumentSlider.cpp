/*
 * A horizontal slider with a groove, ticks and a thumb, set by mouse, keys or wheel. XOfPosition
 * and PositionAtX convert between positions and pixels along the same groove, so the thumb is
 * drawn where a click would select it. SetPosition emits positionChanged for each change, while
 * the event handlers add positionChangeFinished when a user's action is complete. During a drag
 * that second signal waits until the button is released or the widget is hidden.
 */
#include "platform/widgets/InstrumentSlider.h"

#include <algorithm>
#include <cmath>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace {

constexpr double kThumbHalfWidth = 6.0;
constexpr int kGrooveY = 9;  // groove centre, pixels from the top

}  // namespace

// Takes focus by click and by Tab; keyPressEvent gets no keys without it.
InstrumentSlider::InstrumentSlider(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }

void InstrumentSlider::SetRange(int minimum, int maximum) {
    // An empty or reversed range would give XOfPosition a divisor of zero or less.
    if (!(minimum < maximum)) return;
    minimum_ = minimum;
    maximum_ = maximum;
    // The position is brought to the nearer end of the new range and reported only if it had to
    // move.
    const int kept = std::clamp(position_, minimum_, maximum_);
    if (kept != position_) {
        position_ = kept;
        emit positionChanged(position_);
    }
    update();
}

void InstrumentSlider::SetPosition(int position) {
    position = std::clamp(position, minimum_, maximum_);
    // Handlers rely on this: a step against the end of the range changes nothing and emits
    // nothing.
    if (position == position_) return;
    position_ = position;
    update();
    emit positionChanged(position_);
}

void InstrumentSlider::SetPageStep(int step) { pageStep_ = std::max(1, step); }

void InstrumentSlider::SetTickCounts(int major, int minor) {
    // Two major ticks are the least that give paintEvent a step to divide by, one at each end.
    majorTicks_ = std::max(2, major);
    minorTicks_ = std::max(0, minor);
    update();
}

void InstrumentSlider::SetLabelColour(const QColor& colour) {
    labelColour_ = colour;
    update();
}

void InstrumentSlider::SetThumbColour(const QColor& colour) {
    thumbColour_ = colour;
    update();
}

// The groove is inset by half a thumb and a little room for its outline, so the thumb stays whole
// at both ends.
double InstrumentSlider::GrooveLeft() const { return kThumbHalfWidth + 2.0; }
double InstrumentSlider::GrooveRight() const { return width() - kThumbHalfWidth - 3.0; }

double InstrumentSlider::XOfPosition(int position) const {
    // In a widget 217 wide the groove runs from 8 to 208, so position 25 of 0 to 100 lies at x =
    // 58.
    const double f = double(std::clamp(position, minimum_, maximum_) - minimum_) / double(maximum_ - minimum_);
    return GrooveLeft() + f * (GrooveRight() - GrooveLeft());
}

int InstrumentSlider::PositionAtX(double x) const {
    // At least one pixel, so a widget narrower than its margins does not cause a division by zero.
    const double span = std::max(1.0, GrooveRight() - GrooveLeft());
    // A pointer dragged past either end gives the minimum or the maximum.
    const double f = std::clamp((x - GrooveLeft()) / span, 0.0, 1.0);
    return minimum_ + static_cast<int>(std::lround(f * (maximum_ - minimum_)));
}

void InstrumentSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double left = GrooveLeft();
    const double right = GrooveRight();

    // Ticks under the groove: major ones with their values.
    QFont f = font();
    f.setPixelSize(std::max(7, height() / 4));
    p.setFont(f);
    p.setPen(QPen(labelColour_, 1.0));
    const int majors = majorTicks_ - 1;
    // Five major ticks with four minor ones between them make 4 * 5 = 20 steps; every fifth tick
    // is then major.
    const int steps = majors * (minorTicks_ + 1);
    for (int i = 0; i <= steps; ++i) {
        const double x = left + (right - left) * i / steps;
        const bool major = i % (minorTicks_ + 1) == 0;
        p.drawLine(QPointF(x, kGrooveY + 6), QPointF(x, kGrooveY + (major ? 12 : 9)));
        if (major) {
            // Labels are rounded to whole numbers, so they can be up to half a unit off the tick's
            // exact place when the range does not divide evenly.
            const int value = minimum_ + static_cast<int>(std::lround(double(maximum_ - minimum_) * i / steps));
            const QRectF box(x - 14, kGrooveY + 12, 28, height() - kGrooveY - 12);
            p.drawText(box, Qt::AlignHCenter | Qt::AlignTop, QString::number(value));
        }
    }

    p.setPen(QPen(QColor(20, 20, 20), 1.0));
    p.setBrush(QColor(36, 36, 38));
    p.drawRoundedRect(QRectF(left, kGrooveY - 2.5, right - left, 5.0), 2.5, 2.5);

    // Drawn after the groove so that the thumb covers it.
    const double x = XOfPosition(position_);
    const QRectF thumb(x - kThumbHalfWidth, kGrooveY - 8.0, 2 * kThumbHalfWidth, 16.0);
    QLinearGradient shade(thumb.topLeft(), thumb.bottomLeft());
    shade.setColorAt(0.0, thumbColour_.lighter(125));
    shade.setColorAt(1.0, thumbColour_.darker(130));
    p.setPen(QPen(thumbColour_.darker(220), 1.0));
    p.setBrush(shade);
    p.drawRoundedRect(thumb, 2.0, 2.0);
    p.drawLine(QPointF(x, thumb.top() + 3), QPointF(x, thumb.bottom() - 3));
}

void InstrumentSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Set before any signal, so listeners already find the slider held. pressed comes before the
    // first positionChanged, and the thumb moves straight to the click.
    held_ = true;
    emit pressed();
    SetPosition(PositionAtX(event->position().x()));
    event->accept();
}

void InstrumentSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!held_) return;
    SetPosition(PositionAtX(event->position().x()));
    event->accept();
}

void InstrumentSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !held_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Listeners of both signals find the slider no longer held. positionChangeFinished is sent
    // even if the drag ended where it began.
    held_ = false;
    emit released();
    emit positionChangeFinished();
    event->accept();
}

void InstrumentSlider::keyPressEvent(QKeyEvent* event) {
    int step = 0;
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Down:
            step = -1;
            break;
        case Qt::Key_Right:
        case Qt::Key_Up:
            step = 1;
            break;
        case Qt::Key_PageDown:
            step = -pageStep_;
            break;
        case Qt::Key_PageUp:
            step = pageStep_;
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    // Remembered to tell whether the key had any effect; at the end of the range nothing is
    // reported as finished.
    const int before = position_;
    SetPosition(position_ + step);
    // While the mouse holds the thumb, the release reports the end of the change instead.
    if (position_ != before && !held_) emit positionChangeFinished();
    event->accept();
}

void InstrumentSlider::wheelEvent(QWheelEvent* event) {
    wheelRemainder_ += event->angleDelta().y();
    // A notch is 120 units, and smaller parts are kept until they add up: two events of 60 move
    // one position.
    const int notches = wheelRemainder_ / 120;
    wheelRemainder_ -= notches * 120;
    const int before = position_;
    // All notches are taken in one call, so a fast turn emits a single positionChanged.
    SetPosition(position_ + notches);
    if (position_ != before && !held_) emit positionChangeFinished();
    event->accept();
}

void InstrumentSlider::hideEvent(QHideEvent* event) {
    // Hidden while held: the release would never come, so it is given now.
    if (held_) {
        held_ = false;
        emit released();
        emit positionChangeFinished();
    }
    QWidget::hideEvent(event);
}
