/*
 * Paints the overlays of the chart with a QPainter: styled lines, text labels, arrow heads, marks,
 * shapes, track times, depths and lines of position. Geographic input goes through the context's
 * view to pixels in ToPixel, and the larger methods build on the smaller ones: DrawShape, for
 * example, uses DrawMarkSymbol, DrawStyledLine and DrawLegLabel. The methods share the painter's
 * pen, brush and font and mostly leave them changed, so a caller must set its own again after a
 * call. Label thinning along a track relies on an OverlayLabelMemory that the caller keeps between
 * calls.
 */
#include "chartdisplay/OverlayPainter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPolygon>
#include <QStringList>
#include <QTransform>

#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/OverlayColors.h"
#include "chartdisplay/RasterLines.h"
#include "chartdisplay/SymbolBitmap.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Screen dash lengths of the five pen styles (pixels on, off, ...).
QList<qreal> DashPattern(int style) {
    // Qt measures dash patterns in units of the pen width, so these numbers are pixels only for a
    // 1-pixel pen. An unknown style gives an empty list, which SetStyledPen takes as solid.
    switch (style) {
        case kLineDash:
            return {18, 6};
        case kLineDot:
            return {3, 3};
        case kLineDashDot:
            return {9, 6, 3, 6};
        case kLineDashDotDot:
            return {9, 3, 3, 3, 3, 3};
        default:
            return {};
    }
}

QFont LabelFont() {
    QFont font(QStringLiteral("Arial Narrow"));
    font.setBold(true);
    // The size is cut to whole points, so a factor of 1.25 gives 18.75 and then 18. Qt does not
    // accept a point size of 0 or less, hence the floor of 1.
    font.setPointSize(std::max(1, static_cast<int>(15.0f * TextScaleFactor)));
    return font;
}

QFont SmallFont() {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    return font;
}

// Windows-style rectangle (right and bottom excluded) as a Qt rectangle.
QRect WinRect(int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r - 1, b - 1)); }

// Text whose top-left corner is at (x, y).
void TextAt(QPainter& p, int x, int y, const QString& text) {
    const QFontMetrics fm(p.font());
    // QPainter places text by its baseline, so the ascent is added to turn the top edge into one.
    p.drawText(x, y + fm.ascent(), text);
}

// Colour code as the shapes and marks use it: 100 and above mean code - 100.
int MarkCode(int code) {
    // Only one hundred is taken off: 126 becomes 26, while 260 becomes 160 and is then limited to
    // 49.
    if (code >= 100) code -= 100;
    return std::clamp(code, 0, kOverlayColourCount - 1);
}

// Splits a time into local hours and minutes; on failure it returns false and leaves both outputs
// as they were.
bool LocalHourMinute(std::time_t t, int& hour, int& minute) {
    std::tm tm{};
    if (localtime_r(&t, &tm) == nullptr) return false;
    hour = tm.tm_hour;
    minute = tm.tm_min;
    return true;
}

}  // namespace

void SetStyledPen(QPainter& painter, const QColor& colour, int style, int width) {
    QPen pen(colour);
    pen.setWidth(width);
    // Flat caps keep each dash at its set length; Qt's default square caps would lengthen the
    // dashes and eat into the gaps.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    const QList<qreal> dashes = DashPattern(style);
    if (dashes.isEmpty())
        pen.setStyle(Qt::SolidLine);
    else
        pen.setDashPattern(dashes);
    painter.setPen(pen);
}

// The bearing is measured on the screen, clockwise from up, which is why the y difference is
// reversed: pixels grow downwards. From (0, 0) to (10, 0) atan2(10, 0) gives 90, so the text is
// "090.0 (270.0)". The chart rotation plays no part.
std::string BearingLineText(int x1, int y1, int x2, int y2) {
    double beta = std::atan2(static_cast<double>(x2 - x1), static_cast<double>(y1 - y2)) * 180.0 / kPi;
    if (beta < 0) beta += 360.0;
    if (beta >= 360.0) beta -= 360.0;
    const double reciprocal = std::fmod(beta + 180.0, 360.0);
    char text[40];
    std::snprintf(text, sizeof text, "%05.1f (%05.1f)", beta, reciprocal);
    return text;
}

// Shrinks a rectangle to the permitted area by moving its second corner, with the first corner and
// the proportions kept. For 4 by 1 degrees and a limit of 1, the height becomes sqrt(1 * 1 / 4) =
// 0.5 and the width 4 * 0.5 / 1 = 2, which is an area of 1.
geodesy::UnitPoint ClampRectangleArea(const geodesy::UnitPoint& corner1, const geodesy::UnitPoint& corner2,
                                      double maxSqDeg) {
    const double dLon = geodesy::UnitsToDegrees(corner2.lon) - geodesy::UnitsToDegrees(corner1.lon);
    const double dLat = geodesy::UnitsToDegrees(corner2.lat) - geodesy::UnitsToDegrees(corner1.lat);
    const double w = std::fabs(dLon);
    const double h = std::fabs(dLat);
    // A flat rectangle has no area to limit and would divide by zero below.
    if (w == 0.0 || h == 0.0 || maxSqDeg > w * h) return corner2;
    const double hNew = std::sqrt(maxSqDeg * h / w);
    const double wNew = w * hNew / h;
    geodesy::LatLon out = geodesy::FromUnits(corner1);
    // The sign of the original difference keeps the rectangle on the same side of the first corner
    // as it was dragged.
    out.lon += dLon < 0 ? -wNew : wNew;
    out.lat += dLat < 0 ? -hNew : hNew;
    return geodesy::ToUnits(out);
}

OverlayPainter::OverlayPainter(QPainter& painter, const OverlayContext& context) : p_(painter), ctx_(context) {}

void OverlayPainter::Grow(int l, int t, int r, int b) {
    if (ctx_.extendBounds) ExtendRedrawBounds(l, t, r, b);
}

IntPoint OverlayPainter::ToPixel(const geodesy::UnitPoint& position) const {
    IntPoint pixel;
    if (ctx_.view != nullptr) ctx_.view->PositionToPixel(position, pixel);
    return pixel;
}

// Draws one line in one of two ways: with a single pen when it is solid or thin, otherwise as a
// bundle of shifted 1-pixel lines. A line of no length returns before the painter is touched.
void OverlayPainter::DrawStyledLine(const QColor& colour, int style, int x1, int y1, int x2, int y2, int width) {
    if (x1 == x2 && y1 == y2) return;
    if (style < kLineSolid || style > kLineDashDotDot)
        style = kLineSolid;  // an unknown style draws solid rather than nothing
    if (style == kLineSolid || width <= 1) {
        SetStyledPen(p_, colour, style, std::max(width, 1));
        // Solid lines go straight into the chart or frame bitmap when they can.
        if (style != kLineSolid ||
            !TryRasterPolyline(p_, QPolygon({QPoint(x1, y1), QPoint(x2, y2)}), colour, std::max(width, 1)))
            p_.drawLine(x1, y1, x2, y2);
    } else {
        // Styled pens are 1 px wide: a thick styled line is parallel 1-px lines.
        static constexpr int kOffsets[][2] = {{0, 0}, {0, 1}, {1, 0}, {0, -1}, {-1, 0}, {1, 1}, {1, -1}};
        // The offsets are ordered from the middle outwards, so a prefix of the table gives each
        // thickness: width 2 takes the line itself and its copies one pixel down and one to the
        // right.
        const int count = width == 2 ? 3 : width == 3 ? 5 : 7;
        SetStyledPen(p_, colour, style, 1);
        for (int i = 0; i < count; ++i)
            p_.drawLine(x1 + kOffsets[i][0], y1 + kOffsets[i][1], x2 + kOffsets[i][0], y2 + kOffsets[i][1]);
    }
    // The pen is made solid again but keeps its colour and width, so that what is drawn next is
    // not dashed by accident.
    QPen pen = p_.pen();
    pen.setStyle(Qt::SolidLine);
    p_.setPen(pen);
}

// Returns the width of the text alone; the box is 4 pixels wider, 2 on each side. An invalid box
// colour means no box here, whereas DrawSmallLabel then falls back to the system's base colour.
int OverlayPainter::DrawLabel(int x, const QColor& colour, const QString& text, const QColor& box, int y) {
    p_.setPen(QPen(colour, 1));
    p_.setFont(LabelFont());
    const QFontMetrics fm(p_.font());
    const int w = fm.horizontalAdvance(text);
    const int h = fm.height();
    if (box.isValid()) {
        p_.setBrush(box);
        p_.drawRoundedRect(WinRect(x, y + 2, x + w + 4, y + h - 2), 3, 2);
    }
    p_.setBrush(Qt::NoBrush);
    TextAt(p_, x + 2, y, text);
    return w;
}

QColor OverlayPainter::LabelBoxColour() { return QGuiApplication::palette().color(QPalette::Base); }

// Measures with the same font and the same 4 pixels of padding as DrawLabel, without needing the
// painter. The two must be changed together, or the rectangle no longer fits the label.
QRect OverlayPainter::LabelRect(int x, const QString& text, int y) {
    const QFontMetrics fm(LabelFont());
    return QRect(x, y, fm.horizontalAdvance(text) + 4, fm.height());
}

int OverlayPainter::DrawSmallLabel(int x, const QColor& colour, const QString& text, const QColor& box, int y) {
    p_.setPen(QPen(colour, 1));
    p_.setFont(SmallFont());
    const QFontMetrics fm(p_.font());
    const int w = fm.horizontalAdvance(text);
    const int h = fm.height();
    p_.setBrush(box.isValid() ? box : LabelBoxColour());
    p_.drawRoundedRect(WinRect(x, y, x + w + 4, y + h), 3, 2);
    p_.setBrush(Qt::NoBrush);
    TextAt(p_, x + 2, y, text);
    return w;
}

QRect OverlayPainter::DrawTextBlock(int x, const QString& text, const QColor& box, int y) {
    // Empty lines are dropped and take no height. A text with nothing but line breaks draws
    // nothing and returns a null rectangle.
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty()) return QRect();
    p_.setFont(SmallFont());
    const QFontMetrics fm(p_.font());
    int w = 0;
    for (const QString& line : lines) w = std::max(w, fm.horizontalAdvance(line));
    const int h = fm.height() * static_cast<int>(lines.size());
    // The outline in the system's window text colour, so that it stays seen at Night.
    p_.setPen(QPen(QGuiApplication::palette().color(QPalette::Text), 1));
    p_.setBrush(box.isValid() ? box : LabelBoxColour());
    p_.drawRoundedRect(WinRect(x, y, x + w + 8, y + h), 3, 2);
    p_.setBrush(Qt::NoBrush);
    p_.setPen(OverlayColour(6));
    p_.drawText(QRect(x + 2, y, w + 4, h), Qt::AlignLeft | Qt::AlignTop, lines.join(QLatin1Char('\n')));
    return QRect(QPoint(x, y), QPoint(x + w, y + h));
}

// Writes one or two texts beside the middle of the visible part of a leg. Ends outside the client
// rectangle are replaced by the points where the leg crosses its edges, so the texts stay in view
// while the leg runs off the screen.
void OverlayPainter::DrawLegLabel(const QString& text1, const QString& text2, double angleDeg, int endX, int endY,
                                  int startX, int startY) {
    // The length is taken as the sum of both differences, so a leg of 150 by 60 pixels counts as
    // 210 and is labelled.
    if (std::abs(endX - startX) + std::abs(endY - startY) < 200) return;
    double angle = std::fmod(angleDeg, 360.0);
    if (angle < 0) angle += 360.0;
    // The sign swaps the texts' heights with the slope. At 45 degrees the first text, shifted
    // left, goes above the line and the second, shifted right, below it; at 135 degrees it is the
    // reverse, so neither lies on the line.
    const int b = ((angle > 90 && angle < 180) || angle > 270) ? -15 : 15;

    const QRect& c = ctx_.clientRect;
    const int L = c.left(), T = c.top(), R = c.left() + c.width(), B = c.top() + c.height();
    // The right and bottom edges are exclusive.
    auto inside = [&](int x, int y) { return x >= L && x < R && y >= T && y < B; };
    struct Edge {
        int x1, y1, x2, y2;
    };
    const Edge top{L, T, R, T}, right{R, T, R, B}, bottom{L, B, R, B}, left{L, T, L, B};
    auto clipPoint = [&](int& x, int& y, std::initializer_list<Edge> edges) {
        if (inside(x, y)) return true;
        for (const Edge& e : edges) {
            IntPoint at;
            if (IntersectSegments(startX, startY, endX, endY, e.x1, e.y1, e.x2, e.y2, &at) == 1) {
                x = at.x;
                y = at.y;
                return true;
            }
        }
        return false;
    };
    int sx = startX, sy = startY, ex = endX, ey = endY;
    // The two edge lists run in opposite orders. When both ends are outside, the start takes the
    // first crossing of one order and the end the first of the other, so they land on different
    // edges; with one shared order both would land on the same point.
    if (!clipPoint(sx, sy, {top, right, bottom, left}) || !clipPoint(ex, ey, {left, bottom, right, top})) return;
    const int mx = (sx + ex) / 2;
    const int my = (sy + ey) / 2;
    p_.setPen(OverlayColour(26));
    p_.setBrush(Qt::NoBrush);
    p_.setFont(LabelFont());
    TextAt(p_, mx - 31, my - b - 12, text1);
    if (!text2.isEmpty()) TextAt(p_, mx + 19, my + b - 12, text2);
}

void OverlayPainter::DrawArrowHeads(int count, double angleRad, int tipX, int tipY) {
    std::vector<QLineF> strokes;
    AppendArrowHeads(count, angleRad, tipX, tipY, strokes);
    p_.drawLines(strokes.data(), static_cast<int>(strokes.size()));
}

// Adds two strokes for each head, which meet at its tip, so that a caller can collect many heads
// and draw them in one go. A count of 9 is a special value: one head that is not turned by the
// chart rotation.
void OverlayPainter::AppendArrowHeads(int count, double angleRad, int tipX, int tipY,
                                      std::vector<QLineF>& strokes) const {
    // The angle is clockwise from up, and the quarter turn makes it point backwards from the tip:
    // for angle 0 it is straight down the screen. The arms open 0.7 radians to either side of
    // that.
    double a = angleRad + kPi / 2;
    int heads = count;
    if (count == 9) {
        heads = 1;
    } else if (ctx_.chartRotation != 0.0f) {
        a -= ctx_.chartRotation * kPi / 180.0;
    }
    const double f = 15.0 * TextScaleFactor;
    double x = tipX, y = tipY;
    for (int i = 0; i < heads; ++i) {
        const QPointF tip(x, y);
        strokes.emplace_back(QPointF(x + std::cos(a - 0.7) * f, y + std::sin(a - 0.7) * f), tip);
        strokes.emplace_back(tip, QPointF(x + std::cos(a + 0.7) * f, y + std::sin(a + 0.7) * f));
        // The next head sits 8 pixels further back: a tip at y = 100 with angle 0 is followed by
        // heads at 108 and 116.
        x += std::cos(a) * 8;
        y += std::sin(a) * 8;
    }
}

QString OverlayPainter::TimeText(bool currentTime) const {
    int hour = 0, minute = 0;
    const std::time_t t = currentTime ? ctx_.now : ctx_.markTime;
    // The validity flag concerns only the mark's time; the current time needs just the conversion
    // to succeed.
    if ((!currentTime && !ctx_.markTimeValid) || !LocalHourMinute(t, hour, minute)) return QStringLiteral("---");
    char text[16];
    // Hour and minute are packed into one number, so 9:05 becomes 905 and prints as "0905".
    std::snprintf(text, sizeof text, "%04d", hour * 100 + minute);
    return QString::fromLatin1(text);
}

void OverlayPainter::DrawMarkSymbol(int symbol, int colourCode, int x, int y) {
    // The mark, its texts and its time label grow with the overlay's size factor around
    // the mark's point; pen, brush and font stay as the mark leaves them.
    const double k = TextScaleFactor;
    const bool scaled = k > 0.0 && k != 1.0;
    const QTransform before = p_.worldTransform();
    // Moving the origin to the mark, scaling and moving back leaves (x, y) where it is. At factor
    // 2 a label offset of -30 pixels becomes -60.
    if (scaled) p_.setWorldTransform(QTransform(before).translate(x, y).scale(k, k).translate(-x, -y));
    DrawMarkSymbolAtSize(symbol, colourCode, x, y);
    if (scaled) p_.setWorldTransform(before);
}

// Draws a mark in three steps: the time label where the symbol has one, then the shape, built in
// for 50 to 55 or taken from the symbol set, then the letters for 54 and 55. Coordinates are
// unscaled, as DrawMarkSymbol has already set the transform.
void OverlayPainter::DrawMarkSymbolAtSize(int symbol, int colourCode, int x, int y) {
    int c = MarkCode(colourCode);
    if (ctx_.presMode == 0 && c == 4) c = 21;
    p_.setBrush(Qt::NoBrush);
    p_.setPen(QPen(OverlayColour(c), 2));
    p_.setFont(SmallFont());
    const bool timeLabel = symbol == 50 || (symbol == 51 && c != 6) || symbol == 54 || symbol == 55;
    if (timeLabel) {
        // Marks with a time label give up their own colour: code 1 becomes 29 and the others
        // become 26. The pen is saved around the text because the shape needs its 2-pixel width.
        p_.setPen(QPen(OverlayColour(c == 1 ? 29 : 26), 2));
        const QPen shapePen = p_.pen();
        p_.setPen(OverlayColour(26));
        TextAt(p_, x - 30, y - 34, TimeText(false));
        p_.setPen(shapePen);
    }
    switch (symbol) {
        case 50:
            p_.drawRect(WinRect(x - 10, y - 10, x + 11, y + 11));
            p_.drawLine(x + 10, y - 10, x - 10, y + 10);
            break;
        case 51:
        case 54:
        case 55:
            p_.drawEllipse(WinRect(x - 10, y - 10, x + 10, y + 10));
            p_.drawLine(x + 10, y, x - 10, y);
            p_.drawLine(x, y + 10, x, y - 10);
            break;
        case 52:
            p_.drawEllipse(WinRect(x - 11, y - 12, x + 12, y + 11));
            TextAt(p_, x - 1, y - 13, QStringLiteral("!"));
            break;
        case 53:
            p_.drawRect(WinRect(x - 9, y - 9, x + 11, y + 11));
            TextAt(p_, x - 2, y - 12, QStringLiteral("i"));
            break;
        default:
            // Number 50 is drawn as a crossed box above, so the symbol set's glyph 50 is reached
            // through number 60.
            if (ctx_.symbols != nullptr) ctx_.symbols->DrawGlyph(p_, symbol == 60 ? 50 : symbol, c, x, y);
            break;
    }
    if (symbol == 54)
        TextAt(p_, x - 28, y + 7, QStringLiteral("EP"));
    else if (symbol == 55)
        TextAt(p_, x - 28, y + 7, QStringLiteral("DR"));
}

// Draws the shape spanned by two positions: a circle around the first, an area, a line, a bearing
// line or a line with arrow heads. During an area selection it also writes the limited corner back
// and reports the area, even when both corners fall on one pixel and nothing is drawn.
void OverlayPainter::DrawShape(const geodesy::UnitPoint* p1, int colourCode, int kind, const geodesy::UnitPoint* p2In,
                               AreaSelection* area) {
    if (p1 == nullptr || p2In == nullptr || ctx_.view == nullptr) return;
    geodesy::UnitPoint p2 = *p2In;
    const bool selecting = kind == kShapeArea && area != nullptr && area->active;
    if (selecting) {
        // The inner max keeps the upper limit from lying under the lower one, for which std::clamp
        // is undefined.
        p2.lon = std::clamp(p2.lon, area->minLon, std::max(area->minLon, area->maxLon));
        p2.lat = std::clamp(p2.lat, area->minLat, std::max(area->minLat, area->maxLat));
        // The area limit comes after the border limits; it only moves the corner towards the first
        // one.
        p2 = ClampRectangleArea(*p1, p2, area->maxSqDeg);
        area->corner = p2;
        if (area->setDownloadArea)
            area->setDownloadArea(std::min(p1->lon, p2.lon), std::min(p1->lat, p2.lat), std::max(p1->lon, p2.lon),
                                  std::max(p1->lat, p2.lat));
        colourCode = 1;
    }
    const IntPoint a = ToPixel(*p1);
    const IntPoint b = ToPixel(p2);
    int x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y;
    if (x1 == x2 && y1 == y2) return;

    int c = MarkCode(colourCode);
    if (ctx_.presMode == 0 && (c == 4 || c == 24)) c = 21;
    int code = c;
    // Codes below 21 hatch the shape in their own colour. From 21 up, the code less 20 gives the
    // colour of a plain outline: 24 draws an outline in colour 4.
    if (c < 21) {
        p_.setBrush(QBrush(OverlayColour(c), Qt::BDiagPattern));
        p_.setPen(QPen(OverlayColour(c), kind == kShapeBearingLine ? 2 : 1));
    } else {
        code = c - 20;
        p_.setBrush(Qt::NoBrush);
        p_.setPen(QPen(OverlayColour(code), 2));
    }
    const QColor colour = OverlayColour(code);

    if (kind == kShapeCircle) {
        const int r = static_cast<int>(std::trunc(std::hypot(x2 - x1, y2 - y1)));
        p_.drawEllipse(QPoint(x1, y1), r, r);
        if (code == 1) {
            DrawMarkSymbol(53, 1, x1, y1);
            DrawMarkSymbol(10, 1, x1, y1 - r);
            DrawMarkSymbol(10, 1, x1 + r, y1);
            DrawMarkSymbol(10, 1, x1, y1 + r);
            DrawMarkSymbol(10, 1, x1 - r, y1);
        }
    } else if (kind == kShapeArea) {
        const QRect& cr = ctx_.clientRect;
        const int right = cr.left() + cr.width();
        const int bottom = cr.top() + cr.height();
        if ((x1 < 0 && x2 < 0) || (x1 > right && x2 > right) || (y1 < 0 && y2 < 0) || (y1 > bottom && y2 > bottom))
            return;
        // Far-off corners are pulled in to just outside the view, for example x = -5000 to -1, so
        // an edge beyond the view stays hidden without huge coordinates.
        auto limit = [](int v, int hi) { return v < 0 ? -1 : std::min(v, hi); };
        x1 = limit(x1, right);
        x2 = limit(x2, right);
        y1 = limit(y1, bottom);
        y2 = limit(y2, bottom);
        std::array<IntPoint, 4> corners;
        if (ctx_.northUp) {
            p_.drawRect(WinRect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)));
            corners = {IntPoint{x1, y1}, IntPoint{x2, y1}, IntPoint{x2, y2}, IntPoint{x1, y2}};
        } else {
            // On a turned chart the edges are not parallel to the screen, so the other two corners
            // are converted from their positions. The order runs round the rectangle; otherwise
            // the polygon would cross itself.
            corners = {IntPoint{x1, y1}, ToPixel({p2.lon, p1->lat}), IntPoint{x2, y2}, ToPixel({p1->lon, p2.lat})};
            QPolygon polygon;
            for (const IntPoint& q : corners) polygon << QPoint(q.x, q.y);
            p_.drawPolygon(polygon);
        }
        // Selecting forces colour 1, so the handles have to be held back explicitly while the area
        // is still being dragged.
        if (code == 1 && !selecting) {
            DrawMarkSymbol(53, 1, x1, y1);
            for (const IntPoint& q : corners) DrawMarkSymbol(10, 1, q.x, q.y);
        }
    }

    p_.setBrush(Qt::NoBrush);
    if (kind == kShapeLine) {
        DrawStyledLine(colour, kLineDash, x1, y1, x2, y2, 1);
    } else if (kind == kShapeBearingLine || kind > kShapeLine) {
        QPen pen = p_.pen();
        pen.setColor(colour);
        pen.setStyle(Qt::SolidLine);
        p_.setPen(pen);
        p_.drawLine(x1, y1, x2, y2);
    }
    if (kind != kShapeBearingLine) p_.drawRect(x1, y1, 4, 4);
    if (kind < kShapeBearingLine) return;

    double beta = std::atan2(static_cast<double>(x2 - x1), static_cast<double>(y1 - y2)) * 180.0 / kPi;
    if (kind == kShapeBearingLine) {
        const QString text = QString::fromStdString(BearingLineText(x1, y1, x2, y2));
        p_.setBrush(colour);
        p_.drawEllipse(QPoint(x1, y1), 4, 4);
        p_.setBrush(Qt::NoBrush);
        // DrawLegLabel takes the end before the start, hence the second point first.
        if (ctx_.onChartBitmap) DrawLegLabel(text, QString(), beta, x2, y2, x1, y1);
        return;
    }
    const QString time = TimeText(!ctx_.onChartBitmap);
    if (x2 != x1 && y2 != y1) {
        // Three heads along the line as drawn, not turned by the chart rotation.
        const double f = 15.0 * TextScaleFactor;
        const double back = beta * kPi / 180.0 + kPi / 2;
        double x = x2, y = y2;
        for (int i = 0; i < 3; ++i) {
            const QPointF tip(x, y);
            p_.drawLine(QPointF(x + std::cos(back - 0.7) * f, y + std::sin(back - 0.7) * f), tip);
            p_.drawLine(tip, QPointF(x + std::cos(back + 0.7) * f, y + std::sin(back + 0.7) * f));
            x += std::cos(back) * 8;
            y += std::sin(back) * 8;
        }
    }
    if (ctx_.onChartBitmap) {
        char speed[32];
        // The speed is held in tenths of a knot: 125 prints as "12.5kn".
        std::snprintf(speed, sizeof speed, "%.1fkn", ctx_.markSpeed10 / 10.0);
        DrawLegLabel(time, QString::fromLatin1(speed), beta, x2, y2, x1, y1);
    }
}

// Labels a track point with its time when the minute fits the track's interval class. The memory
// holds the last minute that was labelled, so several points within one minute get one label; it
// is not changed when a label is skipped.
void OverlayPainter::DrawTrackTimeLabel(int course10, int kind, std::time_t time, int x, int y,
                                        OverlayLabelMemory& memory) {
    if (ctx_.scaleStep >= 16 || !ctx_.clientRect.contains(x, y)) return;
    int hour = 0, minute = 0;
    if (!LocalHourMinute(time, hour, minute)) return;
    if (hour == memory.lastTimeHour && minute == memory.lastTimeMinute) return;
    // Kinds other than 1 and 2 get class 7, which no case handles, so their labels are due at any
    // minute.
    const int cls = kind == 1 ? ctx_.ownTrackIntervalClass : kind == 2 ? ctx_.targetTrackIntervalClass : 7;
    bool due = false;
    switch (cls) {
        case 0:
            due = minute % 6 == 0;
            break;
        case 1:
            due = minute % 10 == 0;
            break;
        case 2:
            due = minute % 15 == 0;
            break;
        case 3:
            due = minute % 30 == 0;
            break;
        case 4:
            due = minute == 0;
            break;
        case 5:
            due = minute == 0 && hour % 2 == 0;
            break;
        case 6:
            due = minute == 0 && hour % 4 == 0;
            break;
        default:
            due = true;
            break;
    }
    if (!due) return;
    memory.lastTimeHour = hour;
    memory.lastTimeMinute = minute;
    const int colourCode = kind == 2 ? 24 : kind == 4 ? 26 : 23;
    const QColor colour = OverlayColour(colourCode);
    const double courseDeg = course10 / 10.0;
    if (kind != 4) {
        // The tick runs 7 pixels to either side, at right angles to the course: for course 0 on an
        // unrotated chart it is horizontal.
        const double a = (courseDeg - ctx_.chartRotation) * kPi / 180.0;
        p_.setPen(QPen(colour, 1));
        p_.drawLine(QPointF(x - 7 * std::cos(a), y - 7 * std::sin(a)),
                    QPointF(x + 7 * std::cos(a), y + 7 * std::sin(a)));
    }
    char text[16];
    std::snprintf(text, sizeof text, "%02d%02d", hour, minute);
    p_.setPen(colour);
    p_.setFont(SmallFont());
    // The text stands to the right of the point, above it for courses that fall to the right and
    // below it for the others, to keep it off the track.
    const bool above = (courseDeg > 90 && courseDeg < 180) || courseDeg > 270;
    TextAt(p_, x + 4, above ? y - 22 : y + 2, QString::fromLatin1(text));
}

void OverlayPainter::DrawDepthLabel(float depthM, int x, int y, OverlayLabelMemory& memory) {
    p_.drawRect(x, y, 4, 4);
    // The square is drawn for every sounding, but the text needs 50 pixels from the last one in x
    // or y: after (100, 100), a point at (140, 160) passes by its y distance.
    if (memory.haveDepthLabel && std::abs(x - memory.lastDepthLabel.x) < 50 &&
        std::abs(y - memory.lastDepthLabel.y) < 50)
        return;
    // Remembered before the value is checked, so a depth too small to print also holds back the
    // texts around it.
    memory.haveDepthLabel = true;
    memory.lastDepthLabel = {x, y};
    const double value = depthM * ctx_.depthDisplayFactor;
    if (value <= 0.1) return;
    char text[32];
    // One decimal below 10 and none from there on: 7.25 keeps a decimal, 12.4 prints as 12.
    std::snprintf(text, sizeof text, value < 10 ? " %.1f" : " %.0f", value);
    p_.setFont(SmallFont());
    TextAt(p_, x + 2, y + 1, QString::fromLatin1(text));
}

// Draws up to six lines of one set: the first three as straight lines, the rest as circles around
// the start with the end on the rim. Set 0 uses positions 0 to 5 and set 6 uses 6 to 11, while
// ticks, times and texts are shared by both and go by i alone.
void OverlayPainter::DrawLinesOfPosition(int set, LinesOfPosition& lines) {
    if (set != 0 && set != 6) return;
    const QColor colour = OverlayColour(26);
    for (int i = 0; i < 6; ++i) {
        const auto k = static_cast<std::size_t>(set + i);
        // The line of the set drawn must exist (latitude word 0 = no line).
        if (lines.start[k].lat == 0 || lines.end[k].lat == 0 || !lines.ticked[static_cast<std::size_t>(i)]) continue;
        const IntPoint r = ToPixel(lines.start[k]);
        const IntPoint s = ToPixel(lines.end[k]);
        p_.setPen(QPen(colour, set == 6 ? 2 : 1));
        p_.setBrush(Qt::NoBrush);
        QString time = QString::fromStdString(lines.time[static_cast<std::size_t>(i)]);
        time.remove(QLatin1Char(':'));
        DrawLegLabel(time, QString(), std::atan2(s.x - r.x, s.y - r.y) * 180.0 / kPi, s.x, s.y, r.x, r.y);
        // Set again because DrawLegLabel may have left its own 1-pixel pen, and set 6 needs 2
        // pixels.
        p_.setPen(QPen(colour, set == 6 ? 2 : 1));
        if (i >= 3) {
            const int radius = static_cast<int>(std::trunc(std::hypot(s.x - r.x, s.y - r.y)));
            p_.drawEllipse(QPoint(r.x, r.y), radius, radius);
            // Only set 6 reports what it covers; the 2 extra pixels leave room for the pen's
            // width.
            if (set == 6) Grow(r.x - radius - 2, r.y - radius - 2, r.x + radius + 2, r.y + radius + 2);
        } else {
            p_.drawEllipse(QPoint(r.x, r.y), 4, 4);
            p_.drawLine(r.x, r.y, s.x, s.y);
            if (set == 6) {
                Grow(r.x - 6, r.y - 20, r.x + 20, r.y + 6);
                Grow(s.x - 2, s.y - 20, s.x + 20, s.y + 2);
            }
        }
        p_.setFont(LabelFont());
        p_.setPen(colour);
        TextAt(p_, r.x + 5, r.y - 12, QString::fromStdString(lines.text[static_cast<std::size_t>(i)]));
        // Stored only for lines that were drawn; a skipped line keeps its earlier pixels.
        lines.startPixel[k] = r;
        lines.endPixel[k] = s;
    }
}
