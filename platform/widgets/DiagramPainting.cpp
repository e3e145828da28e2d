/*
 * Paints one day's curve over 24 hours with its grid, labels and markers, and converts between
 * hours and pixels. PaintDiagram takes its plotting area from DiagramPlotRect and its colours from
 * the caller, who can get them from ColoursOf. It works from back to front: background and hour
 * grid, value scale, curve, labelled extremes, then the marker and the mouse line. DiagramXOfHours
 * and DiagramHoursOfX use the same scale in opposite directions, so a pixel under the mouse leads
 * back to the time drawn there.
 */
#include "platform/widgets/DiagramPainting.h"

#include <algorithm>
#include <cmath>

#include <QPainterPath>
#include <QWidget>

namespace {

constexpr int kLeftMargin = 44;
constexpr int kRightMargin = 8;
constexpr int kTopMargin = 8;
constexpr int kBottomMargin = 18;

// The time is rounded to whole minutes before it is split, so a minute part of 60 cannot appear.
// The clamp turns 24.0 hours into 23:59 instead of 24:00.
QString HoursText(double hours) {
    int minutes = static_cast<int>(std::lround(hours * 60.0));
    minutes = std::clamp(minutes, 0, 24 * 60 - 1);
    return QString::asprintf("%02d:%02d", minutes / 60, minutes % 60);
}

// A grid step of 1, 2 or 5 times a power of ten giving about four lines.
double NiceStep(double range) {
    // Written as a negation so that NaN takes this way out too, before the logarithm.
    if (!(range > 0.0)) return 1.0;
    const double raw = range / 4.0;
    // The power of ten at or below the raw step. A range of 3.4 gives raw 0.85 and power 0.1; 0.1,
    // 0.2 and 0.5 are too small, so the step becomes 1.
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * power) return m * power;
    // Reached only when rounding in the logarithm leaves raw just above ten times the power.
    return 10.0 * power;
}

}  // namespace

// Red sits in the lowest byte and blue in the third: 0xFF8000 gives red 0, green 128, blue 255. A
// fourth byte is ignored.
QColor DiagramColour(std::uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// With an applied appearance curveEntry is an index into it and must be a valid one; without it,
// the number only chooses between blue (4) and green. Neither path sets curveBelow, which stays
// invalid, so the curve has a single colour unless the caller fills it in.
DiagramColours ColoursOf(const DiagramAppearance& appearance, bool applied, const QWidget& widget, int curveEntry) {
    DiagramColours c;
    if (!applied) {
        const QPalette& p = widget.palette();
        c.background = p.color(QPalette::Button);
        c.plot = p.color(QPalette::Base);
        c.grid = p.color(QPalette::Mid);
        c.text = p.color(QPalette::WindowText);
        c.curve = curveEntry == 4 ? QColor(0, 0, 255) : QColor(0, 160, 0);
        c.marker = QColor(255, 0, 0);
        return c;
    }
    c.background = DiagramColour(appearance[7]);
    c.plot = DiagramColour(appearance[15]);
    c.grid = DiagramColour(appearance[17]);
    c.text = DiagramColour(appearance[0]);
    c.curve = DiagramColour(appearance[static_cast<std::size_t>(curveEntry)]);
    c.marker = DiagramColour(appearance[9]);
    return c;
}

// A size of 300 x 150 leaves a plot of 248 x 124 at (44, 8). The lower limit of 1 keeps the
// rectangle from going empty or negative in a tiny widget.
QRect DiagramPlotRect(const QSize& size) {
    return QRect(kLeftMargin, kTopMargin, std::max(1, size.width() - kLeftMargin - kRightMargin),
                 std::max(1, size.height() - kTopMargin - kBottomMargin));
}

// Scaling by width - 1 puts hour 0 on the first pixel column and hour 24 on the last. With left 44
// and width 241, 12 hours falls on x = 164.
int DiagramXOfHours(const QRect& plot, double hours) {
    return plot.left() + static_cast<int>(std::lround(hours / 24.0 * (plot.width() - 1)));
}

double DiagramHoursOfX(const QRect& plot, int x) {
    // The width test also keeps the division below from having a zero divisor.
    if (x < plot.left() || x > plot.right() || plot.width() < 2) return -1.0;
    return (x - plot.left()) * 24.0 / (plot.width() - 1);
}

void PaintDiagram(QPainter& painter, const QRect& whole, const DiagramContent& content, const DiagramColours& colours) {
    painter.fillRect(whole, colours.background);
    const QRect plot = DiagramPlotRect(whole.size()).translated(whole.topLeft());
    painter.fillRect(plot, colours.plot);
    painter.setPen(colours.grid);
    // A one-pixel outline extends one pixel past its rectangle on the right and at the bottom, so
    // the rectangle is shrunk to keep the frame inside the plot.
    painter.drawRect(plot.adjusted(0, 0, -1, -1));

    QFont small = painter.font();
    small.setPixelSize(11);
    painter.setFont(small);
    // Hour grid every three hours.
    for (int h = 0; h <= 24; h += 3) {
        const int x = DiagramXOfHours(plot, h);
        painter.setPen(colours.grid);
        // Hours 0 and 24 lie on the frame, so they get a label but no line.
        if (h > 0 && h < 24) painter.drawLine(x, plot.top(), x, plot.bottom());
        painter.setPen(colours.text);
        painter.drawText(QRect(x - 20, plot.bottom() + 2, 40, kBottomMargin - 2), Qt::AlignHCenter | Qt::AlignTop,
                         QString::number(h));
    }
    if (content.samples.empty()) {
        painter.setPen(colours.text);
        painter.drawText(plot, Qt::AlignCenter, content.emptyText);
        // Without samples there is no value range to scale by, so the marker and the mouse line
        // are left out as well.
        return;
    }

    double low = content.samples.front().value, high = low;
    for (const DiagramSample& s : content.samples) {
        low = std::min(low, s.value);
        high = std::max(high, s.value);
    }
    // Signed values get a range symmetrical about zero: -0.4 to 1.2 becomes -1.2 to 1.2. The 0.1
    // keeps the range open when all values are zero.
    if (content.zeroLine) {
        const double m = std::max({std::fabs(low), std::fabs(high), 0.1});
        low = -m;
        high = m;
    }
    // A flat curve would make high equal low and yOf divide by zero; a constant 2.0 is spread to
    // 1.9 to 2.1.
    if (high - low < 0.2) {
        low -= 0.1;
        high += 0.1;
    }
    const double step = NiceStep(high - low);
    // Both ends move outwards to whole steps, so the lines fall on round values: 0.3 to 3.7 with
    // step 1 becomes 0 to 4.
    low = std::floor(low / step) * step;
    high = std::ceil(high / step) * step;
    const auto yOf = [&](double v) { return plot.bottom() - (v - low) / (high - low) * (plot.height() - 1); };
    // Adding the step repeatedly builds up rounding error; the extra half step keeps the top line
    // from being lost.
    for (double v = low; v <= high + step / 2; v += step) {
        const int y = static_cast<int>(std::lround(yOf(v)));
        painter.setPen(colours.grid);
        if (y > plot.top() && y < plot.bottom()) painter.drawLine(plot.left(), y, plot.right(), y);
        painter.setPen(colours.text);
        painter.drawText(QRect(0, y - 7, kLeftMargin - 3, 14), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(std::fabs(v) < step / 1000 ? 0.0 : v, 'g', 3));
    }
    if (content.zeroLine) {
        painter.setPen(QPen(colours.text, 1, Qt::DashLine));
        const int y = static_cast<int>(std::lround(yOf(0.0)));
        painter.drawLine(plot.left(), y, plot.right(), y);
    }
    painter.setPen(colours.text);
    painter.drawText(QRect(2, plot.top() - kTopMargin, kLeftMargin, kTopMargin + 2), Qt::AlignLeft | Qt::AlignTop,
                     QString::fromLatin1(content.unit));

    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    for (std::size_t i = 0; i < content.samples.size(); ++i) {
        const QPointF p(plot.left() + content.samples[i].hours / 24.0 * (plot.width() - 1),
                        yOf(content.samples[i].value));
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    // The clip set below must not reach the labels and markers drawn later, hence the save and
    // restore.
    painter.save();
    painter.setClipRect(plot);
    if (content.zeroLine && colours.curveBelow.isValid()) {
        const int zero = static_cast<int>(std::lround(yOf(0.0)));
        // The whole path is drawn twice under two clips that meet at the zero row, so the colour
        // changes there without the curve being cut into pieces.
        painter.setClipRect(QRect(plot.left(), plot.top(), plot.width(), zero - plot.top()));
        painter.setPen(QPen(colours.curve, 2));
        painter.drawPath(path);
        painter.setClipRect(QRect(plot.left(), zero, plot.width(), plot.bottom() - zero + 1));
        painter.setPen(QPen(colours.curveBelow, 2));
        painter.drawPath(path);
    } else {
        painter.setPen(QPen(colours.curve, 2));
        painter.drawPath(path);
    }
    painter.restore();
    painter.setRenderHint(QPainter::Antialiasing, false);

    // High and low waters (or strongest flood and ebb): a dot with time and value.
    for (const DiagramExtreme& e : content.extremes) {
        const QPointF p(plot.left() + e.hours / 24.0 * (plot.width() - 1), yOf(e.value));
        painter.setPen(colours.curve);
        painter.setBrush(colours.curve);
        painter.drawEllipse(p, 3, 3);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(colours.text);
        const QString label = HoursText(e.hours) + QStringLiteral(" ") + QString::number(e.value, 'f', 2);
        // A high gets its text below the dot and a low above it. The box is 14 high, so both
        // offsets leave 4 pixels to the dot's centre.
        const int ty = e.high ? static_cast<int>(p.y()) + 4 : static_cast<int>(p.y()) - 18;
        QRect box(static_cast<int>(p.x()) - 40, ty, 80, 14);
        // Near the plot's edge the box is pushed back inside, so the label may then no longer be
        // centred on its dot.
        if (box.left() < plot.left()) box.moveLeft(plot.left());
        if (box.right() > plot.right()) box.moveRight(plot.right());
        if (box.top() < plot.top()) box.moveTop(plot.top());
        if (box.bottom() > plot.bottom()) box.moveBottom(plot.bottom());
        painter.drawText(box, Qt::AlignCenter, label);
    }
    if (content.markerHours >= 0.0 && content.markerHours <= 24.0) {
        painter.setPen(QPen(colours.marker, 2));
        const int x = DiagramXOfHours(plot, content.markerHours);
        painter.drawLine(x, plot.top(), x, plot.bottom());
    }
    // This is a pixel position in the painter's coordinates, whereas markerHours is a time that
    // still has to be converted.
    if (content.mouseX >= plot.left() && content.mouseX <= plot.right()) {
        painter.setPen(QPen(colours.text, 1, Qt::DotLine));
        painter.drawLine(content.mouseX, plot.top(), content.mouseX, plot.bottom());
    }
}
