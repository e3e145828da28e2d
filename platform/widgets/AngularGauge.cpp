/*
 * Paints a round scale from a value range, an arc and one coloured section. The setters store
 * their values and request a repaint; paintEvent then works out the whole picture from the current
 * widget size. AngleOf maps the section's ends onto the arc, while ticks and tick labels are
 * spaced evenly by index over the same arc, so both agree on where a value lies.
 */
#include "platform/widgets/AngularGauge.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr double kPi = 3.14159265358979323846;
// Minor ticks per major interval: fewer where the major ticks stand close.
constexpr int kMinorPerMajor = 4;
constexpr int kMinorPerCloseMajor = 2;
constexpr int kCloseMajorIntervals = 8;
}  // namespace

// Qt paints no background for the widget, and paintEvent fills none either.
AngularGauge::AngularGauge(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_NoSystemBackground); }

void AngularGauge::SetRange(double minimum, double maximum) {
    // Written as a negation so that NaN limits are refused too. AngleOf divides by the span, which
    // must stay above zero.
    if (!(minimum < maximum)) return;
    minimum_ = minimum;
    maximum_ = maximum;
    update();
}

void AngularGauge::SetMajorTicks(int count) {
    // Two ticks make one interval, the least that paintEvent can divide the arc by.
    if (count < 2) return;
    majorIntervals_ = count - 1;
    update();
}

void AngularGauge::SetArc(double startDeg, double sweepDeg) {
    arcStart_ = startDeg;
    arcSweep_ = sweepDeg;
    update();
}

void AngularGauge::SetLabel(const QString& label) {
    label_ = label;
    update();
}

void AngularGauge::SetSecondLabel(const QString& label) {
    secondLabel_ = label;
    update();
}

void AngularGauge::SetTickColour(const QColor& colour) {
    tickColour_ = colour;
    update();
}

void AngularGauge::SetLabelColour(const QColor& colour) {
    labelColour_ = colour;
    update();
}

void AngularGauge::SetSection(double from, double to, const QColor& colour) {
    // Setting the same section again costs no repaint.
    if (from == sectionFrom_ && to == sectionTo_ && colour == sectionColour_) return;
    sectionFrom_ = from;
    sectionTo_ = to;
    sectionColour_ = colour;
    update();
}

double AngularGauge::AngleOf(double value) const {
    // NaN and both infinities fall to the minimum, so even positive infinity lands at the arc's
    // start.
    if (!std::isfinite(value)) value = minimum_;
    const double v = std::clamp(value, minimum_, maximum_);
    // Clockwise means falling angles, hence the subtraction. With the default arc and range, 50
    // gives 225 - 0.5 * 270 = 90, straight up.
    return arcStart_ - (v - minimum_) / (maximum_ - minimum_) * arcSweep_;
}

void AngularGauge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    const QPointF centre(width() / 2.0, height() / 2.0);
    const double outer = side / 2.0 - 2.0;
    const double band = std::max(4.0, outer * 0.12);
    auto at = [&](double angleDeg, double radius) {
        const double a = angleDeg * kPi / 180.0;
        // Window y grows downwards, so the sine is subtracted.
        return QPointF(centre.x() + radius * std::cos(a), centre.y() - radius * std::sin(a));
    };

    // The section: a band just inside the ticks.
    const double a1 = AngleOf(sectionFrom_), a2 = AngleOf(sectionTo_);
    if (a1 != a2) {
        // The pen is centred on its path, so half a band inwards puts the stroke's outer edge at
        // the tick radius. The ticks are drawn later and lie over it.
        const double r = outer - band / 2.0;
        QRectF box(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
        painter.setPen(QPen(sectionColour_, band, Qt::SolidLine, Qt::FlatCap));
        // Qt takes sixteenths of a degree and draws negative spans clockwise: 225 to 90 degrees
        // becomes start 3600, span -2160.
        painter.drawArc(box, static_cast<int>(std::lround(a1 * 16)), static_cast<int>(std::lround((a2 - a1) * 16)));
    }

    // Ticks and their labels.
    painter.setPen(QPen(tickColour_, 1.5));
    // 8 major intervals give 32 steps, 9 give only 18.
    const int minorPerMajor = majorIntervals_ > kCloseMajorIntervals ? kMinorPerCloseMajor : kMinorPerMajor;
    const int steps = majorIntervals_ * minorPerMajor;
    for (int i = 0; i <= steps; ++i) {
        const double angle = arcStart_ - arcSweep_ * i / steps;
        const bool major = i % minorPerMajor == 0;
        painter.drawLine(at(angle, outer), at(angle, outer - (major ? band * 1.6 : band * 0.8)));
    }
    QFont f = font();
    f.setPixelSize(std::max(7, static_cast<int>(side / 18)));
    painter.setFont(f);
    painter.setPen(labelColour_);
    // With an odd number of intervals the last label falls one major tick before the maximum.
    for (int i = 0; i <= majorIntervals_; i += 2) {
        const double value = minimum_ + (maximum_ - minimum_) * i / majorIntervals_;
        const double angle = arcStart_ - arcSweep_ * i / majorIntervals_;
        const QPointF p = at(angle, outer - band * 3.2);
        painter.drawText(QRectF(p.x() - 20, p.y() - 8, 40, 16), Qt::AlignCenter, QString::number(value, 'f', 0));
    }

    // Captions: the label above the centre, the second label under it.
    f.setPixelSize(std::max(8, static_cast<int>(side / 12)));
    f.setBold(true);
    painter.setFont(f);
    painter.drawText(QRectF(centre.x() - outer, centre.y() - outer * 0.55, 2 * outer, side / 8), Qt::AlignCenter,
                     label_);
    f.setBold(false);
    f.setPixelSize(std::max(7, static_cast<int>(side / 18)));
    painter.setFont(f);
    painter.drawText(QRectF(centre.x() - outer, centre.y() - outer * 0.3, 2 * outer, side / 10), Qt::AlignCenter,
                     secondLabel_);
}
