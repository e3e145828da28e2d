/*
 * Paints two progress displays from a stored position: a bar lighting a share of its segments, and
 * a ring with one lamp lit. The setters bring the position into range first, so painting uses it
 * unchecked.
 */
#include "platform/widgets/LedProgress.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
constexpr int kSegments = 20;
}

TiLedBar::TiLedBar(QWidget* parent) : QWidget(parent) { setMinimumSize(60, 12); }

void TiLedBar::SetPosition(int position) {
    position = std::clamp(position, minimum_, maximum_);
    if (position == position_) return;
    position_ = position;
    update();
}

void TiLedBar::SetRange(int minimum, int maximum) {
    minimum_ = minimum;
    // A maximum below the minimum is raised to it, since std::clamp needs ordered limits.
    maximum_ = std::max(minimum, maximum);
    position_ = std::clamp(position_, minimum_, maximum_);
    update();
}

void TiLedBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    const double share = maximum_ > minimum_ ? double(position_ - minimum_) / (maximum_ - minimum_) : 0.0;
    // Nearest whole segment: in 0 to 100, position 37 gives 7.4 and lights 7, while position 2
    // lights none.
    const int lit = static_cast<int>(std::lround(share * kSegments));
    const double w = double(width() - 2) / kSegments;
    for (int k = 0; k < kSegments; ++k) {
        const QRectF segment(1 + k * w + 1, 2, w - 2, height() - 4);
        p.fillRect(segment, k < lit ? on_ : off_);
    }
}

TiLedSpiral::TiLedSpiral(QWidget* parent) : QWidget(parent) { setMinimumSize(24, 24); }

void TiLedSpiral::SetPosition(int position) {
    // The % operator keeps the sign, so ten is added back: -1 gives 9, and 23 gives 3.
    position_ = ((position % kPositions) + kPositions) % kPositions;
    update();
}

void TiLedSpiral::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(width() / 2.0, height() / 2.0);
    const double r = std::min(width(), height()) / 2.0 - 4;
    for (int k = 0; k < kPositions; ++k) {
        const double a = 2 * 3.14159265358979 * k / kPositions;
        // The lamps wind inwards, so the lit one seems to run round and in.
        const double rr = r * (0.55 + 0.45 * k / (kPositions - 1));
        // Lamp 0 sits at the top at 0.55 r; the others follow clockwise, up to lamp 9 at the full
        // r.
        const QPointF at(c.x() + rr * std::sin(a), c.y() - rr * std::cos(a));
        p.setBrush(k == position_ ? QColor(0, 220, 0) : QColor(0, 70, 0));
        p.setPen(Qt::NoPen);
        p.drawEllipse(at, 3, 3);
    }
}
