/*
 * Draws a latitude scale bar down the left edge and, when enabled, parallels and meridians with
 * labels and a border. DrawGraticule turns the view extent into grid units, picks a round spacing
 * for each axis from a fixed table, rounds the ends to it and asks the view for the pixel of each
 * point. The table index of the spacing also decides the label format. Grid lines are counted in
 * ticks of one fifth of the spacing, while the bar has its own step, chosen from the scale.
 */
#include "chartdisplay/Graticule.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include "chartdisplay/OverlayColors.h"

const std::array<double, 26> GraticuleIntervals = {3,     6,     9,      15,     30,     60,     90,     150,    300,
                                                   600,   900,   1500,   3000,   4500,   6000,   9000,   18000,  36000,
                                                   72000, 90000, 180000, 270000, 360000, 540000, 810000, 1080000};

namespace {

// Bounds on the loops, so that a view that converts badly can never hang the drawing.
constexpr int kMaxBarSegments = 200000;
constexpr int kMaxRotatedBarSegments = 20000;

// Relies on the table being in ascending order. A value of 7000 passes over 6000 and gives index
// 15 (9000). lastIndex is inclusive.
int FirstIntervalNotBelow(double value, int lastIndex) {
    for (int i = 0; i <= lastIndex; ++i)
        if (GraticuleIntervals[static_cast<std::size_t>(i)] >= value) return i;
    // Wider than the table's reach: the widest interval.
    return static_cast<int>(GraticuleIntervals.size()) - 1;
}

geodesy::UnitPoint GridToUnits(double lonUnits, double latUnits) {
    return {geodesy::LonToUnits(lonUnits / kGridUnitsPerDegree), geodesy::LatToUnits(latUnits / kGridUnitsPerDegree)};
}

bool PixelOf(const GraticuleInputs& in, double lonUnits, double latUnits, IntPoint& pixel) {
    return in.view->PositionToPixel(GridToUnits(lonUnits, latUnits), pixel);
}

// Outline of a Windows-style rectangle: pixels left..right-1, top..bottom-1.
void FrameRect(QPainter& p, int l, int t, int r, int b) {
    if (r - l < 1 || b - t < 1) return;
    // drawRect with a 1-pixel pen covers one pixel more than the given size, so 1 is taken off to
    // end on r - 1 and b - 1.
    p.drawRect(QRect(l, t, r - l - 1, b - t - 1));
}

// The bar's six 1-pixel columns between two rows.
void BarSegment(QPainter& p, int x, int yA, int yB, const QColor& colour) {
    const int top = std::min(yA, yB), bottom = std::max(yA, yB);
    // Both end rows are included, so neighbouring segments share a row and the later one paints
    // over it.
    p.fillRect(QRect(x, top, 6, bottom - top + 1), colour);
}

// drawText takes the baseline, so the ascent moves the text down until its top is at y.
void TextTopLeft(QPainter& p, int x, int y, const QString& text) {
    const QFontMetrics fm(p.font());
    p.drawText(x, y + fm.ascent(), text);
}

// The result lies above -180 and up to +180 degrees: -180 comes back as +180, and +180 goes
// through both loops and stays +180.
double WrapLon(double units) {
    while (units >= kGrid180Degrees) units -= kGrid360Degrees;
    while (units <= -kGrid180Degrees) units += kGrid360Degrees;
    return units;
}

}  // namespace

// 300 units are one minute and 18000 one degree. Index 7 is 150 (0.5'), which needs tenths; index
// 15 is 9000 (30'), which needs minutes; from index 16 on the spacings are whole degrees.
int GraticuleLabelFormat(int intervalIndex) { return intervalIndex < 8 ? 2 : intervalIndex < 16 ? 1 : 0; }

// Every path returns 0, so a caller must look at the text: empty means no label. In format 1,
// 95400 units are 19080 arc seconds, hence 5 degrees and 18 minutes: "5 18'".
int FormatGraticuleAngle(double angleUnits, std::string& text, int format, bool stopAt82) {
    text.clear();
    if (!std::isfinite(angleUnits)) return 0;
    // The clamp keeps the value within what llround can return.
    const long long units = std::llround(std::clamp(angleUnits, -1.0e9, 1.0e9));
    const long long s = std::min(std::llabs(units / 5), 648000LL);  // arc seconds
    const int d = static_cast<int>(s / 3600);
    const float m = static_cast<float>(s - d * 3600LL) / 60.0f;
    if (stopAt82 && d > 81) return 0;
    char buffer[32];
    switch (format) {
        case 0:
            std::snprintf(buffer, sizeof buffer, "%d", d);
            break;
        case 1:
            std::snprintf(buffer, sizeof buffer, "%d %02.0f'", d, static_cast<double>(m));
            break;
        case 2:
            std::snprintf(buffer, sizeof buffer, "%d %04.1f'", d, static_cast<double>(m));
            break;
        default:
            return 0;
    }
    text = buffer;
    return 0;
}

bool GraticuleDrawsAnything(const ViewExtent& extent) {
    const double latSpan =
        (geodesy::UnitsToDegrees(extent.northLat) - geodesy::UnitsToDegrees(extent.southLat)) * kGridUnitsPerDegree;
    return latSpan > 0.0 && latSpan < kGrid180Degrees;
}

// On a meridian 300 units are one minute, about one nautical mile, so the steps are 10 degrees, 1
// degree, 10', 1' and 0.1'.
void GraticuleBarStep(int scaleStep, double& step, int& colourCode) {
    if (scaleStep > 15) {
        step = 180000;
        colourCode = 2;
    } else if (scaleStep == 15) {
        step = 18000;
        colourCode = 2;
    } else if (scaleStep >= 11) {
        step = 3000;
        colourCode = 6;
    } else if (scaleStep >= 4) {
        step = 300;
        colourCode = 1;
    } else {
        step = 30;
        colourCode = 4;
    }
}

void DrawGraticule(QPainter& painter, const GraticuleInputs& in, GraticuleDrawn* drawn) {
    GraticuleDrawn local;
    // Without a caller's record a local one is filled, so the drawing code needs no null checks.
    GraticuleDrawn& out = drawn != nullptr ? *drawn : local;
    out = GraticuleDrawn{};
    if (in.view == nullptr) return;

    const bool gridOn = in.gridLayerOn && !in.baseCategory && in.northUpEntry;
    const double W = geodesy::UnitsToDegrees(in.extent.westLon);
    const double S = geodesy::UnitsToDegrees(in.extent.southLat);
    double E = geodesy::UnitsToDegrees(in.extent.eastLon);
    const double N = geodesy::UnitsToDegrees(in.extent.northLat);
    // Across the date line east is smaller than west: 171 to -171 becomes 171 to 189, a span of 18
    // degrees.
    if (W > E) E += 360.0;

    const double latSpan = (N - S) * kGridUnitsPerDegree;
    if (!GraticuleDrawsAnything(in.extent)) return;

    // A span of 7 degrees is 126000 units; a third is 42000, so the spacing becomes 72000 (4
    // degrees) and the tick 14400.
    const int latIndex = FirstIntervalNotBelow(latSpan / 3.0, 24);
    const double latInterval = GraticuleIntervals[static_cast<std::size_t>(latIndex)];
    const double latTick = latInterval * 0.2;
    const int latFormat = GraticuleLabelFormat(latIndex);
    const double latStart = std::floor(S * kGridUnitsPerDegree / latInterval) * latInterval;
    // Rounded up to cover the northern edge, then taken back tick by tick until it is below the
    // pole.
    double latEnd = std::ceil(N * kGridUnitsPerDegree / latInterval) * latInterval;
    while (latEnd >= kGrid90Degrees) latEnd -= latTick;

    double lonSpan = (E - W) * kGridUnitsPerDegree;
    if (lonSpan < 0.0) lonSpan += kGrid360Degrees;
    const int lonIndex = FirstIntervalNotBelow(lonSpan * 0.25, 25);
    const double lonInterval = GraticuleIntervals[static_cast<std::size_t>(lonIndex)];
    const double lonTick = lonInterval * 0.2;
    const int lonFormat = GraticuleLabelFormat(lonIndex);
    double lonStart = std::floor(W * kGridUnitsPerDegree / lonInterval) * lonInterval;
    double lonEnd = std::floor(E * kGridUnitsPerDegree / lonInterval) * lonInterval;
    // The extra interval makes lonEnd an exclusive end, so the last meridian inside the view is
    // still drawn.
    if (lonEnd != lonStart) lonEnd += lonInterval;
    lonStart = WrapLon(lonStart);
    lonEnd = WrapLon(lonEnd);

    out.drewAnything = true;
    out.latInterval = latInterval;
    out.latTick = latTick;
    out.latFormat = latFormat;
    out.lonInterval = lonInterval;
    out.lonTick = lonTick;
    out.lonFormat = lonFormat;
    out.latStart = latStart;
    out.latEnd = latEnd;
    out.lonStart = lonStart;
    out.lonEnd = lonEnd;

    const int L = in.clientRect.left(), T = in.clientRect.top();
    // Right and bottom are exclusive here, one more than QRect::right() and QRect::bottom() would
    // give.
    const int R = L + in.clientRect.width(), B = T + in.clientRect.height();
    const QColor frameColour = OverlayColour(35);
    // Each return below this point must restore the painter first, as the exit without a grid
    // does.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(frameColour, 1));
    painter.setBrush(Qt::NoBrush);
    const int x = L + 7;
    const double westUnits = W * kGridUnitsPerDegree;

    // Latitude scale bar.
    double step = 0;
    int stepColourCode = 0;
    GraticuleBarStep(in.scaleStep, step, stepColourCode);
    const QColor stepColour = OverlayColour(stepColourCode);
    out.barStepColour = stepColour;
    int foot = B;
    // With north up, the bar follows the western edge: each multiple of the step from latStart is
    // converted to a pixel row.
    if (in.chartRotation == 0.0f) {
        IntPoint previous;
        bool havePrevious = false;
        bool stepColourNext = false;  // the first drawn segment is in the window colour
        for (int k = 0; k < kMaxBarSegments; ++k) {
            const double lat = latStart + k * step;
            if (lat > latEnd) break;
            IntPoint pixel;
            // previous is kept when a point fails, so the next segment bridges the gap.
            if (!PixelOf(in, westUnits, lat, pixel)) continue;
            if (havePrevious) {
                const QColor& colour = stepColourNext ? stepColour : in.windowColour;
                // Far off-screen segments cost nothing to skip; their colour still alternates.
                if (std::max(previous.y, pixel.y) >= T && std::min(previous.y, pixel.y) <= B) {
                    BarSegment(painter, x, previous.y, pixel.y, colour);
                    out.barSegments.push_back({previous.y, pixel.y, stepColourNext});
                }
                stepColourNext = !stepColourNext;
            }
            previous = pixel;
            havePrevious = true;
        }
    } else {
        // On a rotated chart the left edge is no meridian, so the bar measures distance instead:
        // it walks from this foot in the direction of the rotation and stacks the pixel length of
        // each step upward.
        foot = B - 30;
        geodesy::UnitPoint position;
        if (in.view->PixelToPosition({x, foot}, position)) {
            const double course = geodesy::NormalizeCourse(in.chartRotation);
            // 300 units of latitude count as one nautical mile, so a step of 3000 is 10 NM.
            const double distanceNm = step / 300.0;
            IntPoint previous{x, foot};
            geodesy::LatLon here = geodesy::FromUnits(position);
            bool stepColourNext = true;  // rotated: the first segment is in the step colour
            int y = foot;
            for (int k = 0; k < kMaxRotatedBarSegments; ++k) {
                here = geodesy::GreatCircleDirect(here, course, distanceNm);
                IntPoint pixel;
                if (!in.view->PositionToPixel(geodesy::ToUnits(here), pixel)) break;
                const double length = std::hypot(double(pixel.x - previous.x), double(pixel.y - previous.y));
                // A step that does not move on screen (or a pole reached) would never end.
                if (!std::isfinite(length) || length < 0.5) break;
                // Truncation can leave a length below 1 with no rows at all, so the loop cannot
                // rely on reaching T alone; the segment limit also bounds it.
                const int newY = y - static_cast<int>(length);
                const QColor& colour = stepColourNext ? stepColour : in.windowColour;
                BarSegment(painter, x, y, newY, colour);
                out.barSegments.push_back({y, newY, stepColourNext});
                stepColourNext = !stepColourNext;
                previous = pixel;
                y = newY;
                if (y <= T) break;
            }
        }
    }
    out.barFoot = foot;
    painter.setPen(QPen(frameColour, 1));
    painter.drawLine(x, T, x, foot);
    painter.drawLine(x + 6, T, x + 6, foot);
    painter.drawLine(L, foot, L + 13, foot);

    // The scale bar is complete here; the rest, border included, belongs to the grid.
    if (!gridOn) {
        painter.restore();
        return;
    }
    out.gridDrawn = true;

    std::string label;
    // Prints what FormatGraticuleAngle last left in label. Empty text, as for parallels from 82
    // degrees, is neither drawn nor recorded. The frame pen is set again because the line drawing
    // that follows depends on it.
    auto drawLabel = [&](int lx, int ly, bool parallel) {
        if (label.empty()) return;
        painter.setPen(in.textColour);
        TextTopLeft(painter, lx, ly, QString::fromStdString(label));
        painter.setPen(QPen(frameColour, 1));
        out.labels.push_back({label, lx, ly, parallel});
    };

    // Parallels: a line with its label every fifth, a tick at the right edge between.
    for (int k = 0;; ++k) {
        const double lat = latStart + k * latTick;
        if (lat > latEnd) break;
        IntPoint pixel;
        if (!PixelOf(in, westUnits, lat, pixel)) continue;
        // latStart is a multiple of the spacing, so each fifth tick falls on a round latitude.
        // Skipped points do not upset this, since k still counts them.
        if (k % 5 == 0) {
            painter.drawLine(L, pixel.y, R, pixel.y);
            ++out.parallelLines;
            FormatGraticuleAngle(std::round(lat), label, latFormat);
            // The bar ends at L + 13, so the label starts just clear of it and sits above its
            // line.
            drawLabel(L + 16, pixel.y - 23, true);
        } else {
            painter.drawLine(R, pixel.y, R - 10, pixel.y);
        }
    }

    // Meridians from lonStart eastward, through the 180-degree meridian when the view
    // crosses it, to lonEnd. Counted in ticks, so that the end is met exactly.
    // Equal ends (a view narrower than one interval) draw no meridian rather than all.
    double endOffset = lonEnd - lonStart;
    if (endOffset < 0.0) endOffset += kGrid360Degrees;
    // Rounding removes floating-point residue. For 171 to 189 degrees at 5-degree spacing the ends
    // are 170 and -170, the offset is 20 degrees and the count 20 ticks, with meridians at 170,
    // 175, 180 and -175.
    const long long tickCount = std::llround(endOffset / lonInterval) * 5;
    const double southUnits = S * kGridUnitsPerDegree;
    for (long long k = 0; k < tickCount; ++k) {
        // Whole intervals and ticks are added separately, so a labelled meridian carries no error
        // from the 0.2 factor.
        const double lon =
            WrapLon(lonStart + static_cast<double>(k / 5) * lonInterval + static_cast<double>(k % 5) * lonTick);
        IntPoint pixel;
        // The column is found at the southern edge and used for the full height, which fits a
        // north-up chart.
        if (!PixelOf(in, lon, southUnits, pixel)) continue;
        if (k % 5 == 0) {
            painter.drawLine(pixel.x, T, pixel.x, B);
            ++out.meridianLines;
            // Meridians east and west of 81 degrees are labelled too: the 82-degree stop
            // is for parallels near the pole.
            FormatGraticuleAngle(std::round(lon), label, lonFormat, false);
            drawLabel(pixel.x + 3, T + 4, false);
        } else {
            painter.drawLine(pixel.x, T, pixel.x, T + 10);
            painter.drawLine(pixel.x, B, pixel.x, B - 10);
        }
    }

    // Border: a dark double line with a light band between.
    FrameRect(painter, L, T, R, B);
    // Offsets 1 and 2 are left for the light band. Coming last, the border paints over the ends of
    // the grid lines and ticks.
    FrameRect(painter, L + 3, T + 3, R - 3, B - 3);
    painter.setPen(QPen(in.windowColour, 1));
    FrameRect(painter, L + 1, T + 1, R - 1, B - 1);
    FrameRect(painter, L + 2, T + 2, R - 2, B - 2);
    painter.restore();
}
