/*
 * Draws a number as seven-segment digits with QPainter. The setters store a value and ask for a
 * repaint only when it differs from the one held. paintEvent then takes its characters from
 * DigitText and fills cells from right to left, looking up which bars are lit and getting the
 * shape of each from Segment. Drawing from the right keeps the last digit in place beside the unit
 * while the number's length changes.
 */
#include "platform/widgets/DigitDisplay.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QPainter>
#include <QPainterPath>

namespace {

// Segments a..g of each digit: bit 0 = a (top), clockwise, bit 6 = g (middle).
constexpr std::array<unsigned, 10> kDigitSegments = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
constexpr unsigned kMinusSegments = 0x40;

// One segment as a six-sided bar in a cell of width w and height h at (x, y).
QPainterPath Segment(int index, double x, double y, double w, double h, double t) {
    // Each case gives the centre line of a bar, kept t away from the cell's corners so that
    // neighbouring bars do not run into each other. With w 20, h 40 and t 4, the top bar runs from
    // (4, 2) to (16, 2) within the cell.
    const double half = h / 2.0;
    QPointF a, b;  // the bar's two end points
    switch (index) {
        case 0:
            a = {x + t, y + t / 2};
            b = {x + w - t, y + t / 2};
            break;
        case 1:
            a = {x + w - t / 2, y + t};
            b = {x + w - t / 2, y + half - t / 2};
            break;
        case 2:
            a = {x + w - t / 2, y + half + t / 2};
            b = {x + w - t / 2, y + h - t};
            break;
        case 3:
            a = {x + t, y + h - t / 2};
            b = {x + w - t, y + h - t / 2};
            break;
        case 4:
            a = {x + t / 2, y + half + t / 2};
            b = {x + t / 2, y + h - t};
            break;
        case 5:
            a = {x + t / 2, y + t};
            b = {x + t / 2, y + half - t / 2};
            break;
        default:
            a = {x + t, y + half};
            b = {x + w - t, y + half};
            break;
    }
    // Exact comparison is enough: in the horizontal cases both y values come from the same
    // expression.
    const bool horizontal = a.y() == b.y();
    // Slightly under half the thickness, which leaves a thin gap between bars: t = 4 gives 1.8 on
    // each side of the centre line. The ends taper to a point over the same length.
    const double s = t / 2.0 * 0.9;
    QPainterPath path;
    if (horizontal) {
        path.moveTo(a);
        path.lineTo(a.x() + s, a.y() - s);
        path.lineTo(b.x() - s, b.y() - s);
        path.lineTo(b);
        path.lineTo(b.x() - s, b.y() + s);
        path.lineTo(a.x() + s, a.y() + s);
    } else {
        path.moveTo(a);
        path.lineTo(a.x() + s, a.y() + s);
        path.lineTo(b.x() + s, b.y() - s);
        path.lineTo(b);
        path.lineTo(b.x() - s, b.y() - s);
        path.lineTo(a.x() - s, a.y() + s);
    }
    path.closeSubpath();
    return path;
}

}  // namespace

DigitDisplay::DigitDisplay(QWidget* parent) : QWidget(parent) {}

void DigitDisplay::SetValue(double value) {
    // NaN is unequal to itself, so setting it again asks for a repaint each time.
    if (value == value_) return;
    value_ = value;
    update();
}

void DigitDisplay::SetDecimals(int decimals) {
    // Limited before the comparison, so that 7 counts as 3 and causes no repaint when 3 is already
    // set.
    decimals = std::clamp(decimals, 0, 3);
    if (decimals == decimals_) return;
    decimals_ = decimals;
    update();
}

void DigitDisplay::SetUnit(const QString& unit) {
    if (unit == unit_) return;
    unit_ = unit;
    update();
}

void DigitDisplay::SetDigitColour(const QColor& colour) {
    if (colour == digitColour_) return;
    digitColour_ = colour;
    update();
}

void DigitDisplay::SetGlassColour(const QColor& colour) {
    if (colour == glassColour_) return;
    glassColour_ = colour;
    update();
}

QString DigitDisplay::DigitText() const {
    // A value that is no number shows as dashes rather than "nan".
    if (!std::isfinite(value_)) return QStringLiteral("---");
    // This conversion writes a plain '.' in every locale, which is the character paintEvent looks
    // for. Rounding can leave a minus on a zero: -0.04 with one decimal gives "-0.0", shown as
    // "0.0".
    QString number = QString::number(value_, 'f', decimals_);
    // -0 would read as a direction.
    if (number.startsWith(QLatin1Char('-')) && number.mid(1).toDouble() == 0.0) number.remove(0, 1);
    return number;
}

void DigitDisplay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, so that the one-pixel outline falls on whole pixels and is not cut at
    // the widget's edge.
    const QRectF glass = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(glassColour_);
    p.drawRoundedRect(glass, 3, 3);

    // The unit takes the right-hand part in a small font; the digits fill the rest.
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(std::max(7, height() / 3));
    p.setFont(f);
    // Measured after setFont, since the metrics are those of the painter's current font. Without a
    // unit the digits move into its space.
    const int unitWidth = unit_.isEmpty() ? 0 : p.fontMetrics().horizontalAdvance(unit_) + 3;
    p.setPen(digitColour_);
    p.drawText(QRect(width() - unitWidth - 2, 2, unitWidth, height() / 2), Qt::AlignLeft | Qt::AlignTop, unit_);

    const QString text = DigitText();
    const double h = height() * 0.66;
    const double w = h * 0.52;
    const double gap = h * 0.14;
    const double t = std::max(1.5, h * 0.12);
    const double top = (height() - h) / 2.0;
    // An eighth of each channel plus 14: pure red gives (45, 14, 14), a faint tint of the digit
    // colour.
    const QColor off(digitColour_.red() / 8 + 14, digitColour_.green() / 8 + 14, digitColour_.blue() / 8 + 14);
    // The left edge of the rightmost cell; the loop steps left from here.
    double x = width() - unitWidth - 4 - w;
    // Three digit places at least, so that an unlit "8" shows behind short numbers.
    const int places = std::max<int>(3, static_cast<int>(text.size()));
    int index = static_cast<int>(text.size()) - 1;
    bool pointPending = false;
    // Stops once a cell would lie wholly left of the widget, so a number too long for it loses its
    // leading characters.
    for (int place = 0; place < places && x > -w; ++place) {
        unsigned lit = 0;
        // The point gets no cell of its own but is drawn after the digit to its left. "12.5"
        // lights 5, then 2 with the point, then 1; its four characters still count as four places,
        // which leaves one unlit cell in front.
        while (index >= 0 && text[index] == QLatin1Char('.')) {
            pointPending = true;
            --index;
        }
        if (index >= 0) {
            const QChar c = text[index--];
            if (c.isDigit()) {
                lit = kDigitSegments[static_cast<std::size_t>(c.digitValue())];
            } else if (c == QLatin1Char('-')) {
                lit = kMinusSegments;
            }
        }
        for (int s = 0; s < 7; ++s) {
            // Unlit bars are filled too, in the faint colour. A "1" is 0x06, so only bits 1 and 2,
            // the two right-hand bars, are lit.
            p.fillPath(Segment(s, x, top, w, h, t), (lit >> s) & 1U ? digitColour_ : off);
        }
        if (pointPending) {
            p.setPen(Qt::NoPen);
            p.setBrush(digitColour_);
            // Centred in the gap to the right of the cell, level with the bottom bar.
            p.drawEllipse(QPointF(x + w + gap / 2, top + h - t / 2), t / 2, t / 2);
            pointPending = false;
        }
        x -= w + gap;
    }
}
