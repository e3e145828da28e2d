#include "chartdisplay/TargetDrawing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <QVarLengthArray>

#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/OverlayPainter.h"
#include "chartdisplay/RasterLines.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/win/TextCodec.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;
constexpr int kTargetSlots = 2000;
constexpr int kNoCourse = 3600;         // course field: not available
constexpr int kCourseNeverSeen = 4095;  // course field: never received
constexpr int kNoHeading = 511;
constexpr int kSartActive = 14;
constexpr int kClassB = 9;
constexpr double kMetresToNm = 0.00054;
// (bow + stern) in metres times pixels per mile above which a ship is longer than 24 px.
constexpr double kOutlineMinimum = 44448.0;
// Pixels an AIS symbol reaches from its position: the heading line and turn flag with
// the widest pen.
constexpr int kSymbolReach = 140;

geodesy::UnitPoint Direct(const geodesy::UnitPoint& from, double courseDeg, double distanceNm) {
    return geodesy::ToUnits(geodesy::RhumbDirect(geodesy::FromUnits(from), courseDeg, distanceNm));
}

// Direct, taken from `memo` when it holds the same arguments (the ellipsoidal rhumb line
// costs microseconds, and most frames draw a target as the frame before did).
geodesy::UnitPoint MemoDirect(VectorEndMemo* memo, const geodesy::UnitPoint& from, double courseDeg,
                              double distanceNm) {
    if (memo == nullptr) return Direct(from, courseDeg, distanceNm);
    if (!memo->used || memo->from.lon != from.lon || memo->from.lat != from.lat || memo->courseDeg != courseDeg ||
        memo->distanceNm != distanceNm)
        *memo = {from, courseDeg, distanceNm, Direct(from, courseDeg, distanceNm), true};
    return memo->to;
}

geodesy::UnitPoint ToUnitPoint(const EnginePosition& p) { return {p.lon, p.lat}; }

IntPoint Pixel(const TargetDrawContext& ctx, const geodesy::UnitPoint& position) {
    IntPoint pixel;
    if (ctx.view != nullptr) ctx.view->PositionToPixel(position, pixel);
    return pixel;
}

void Grow(const TargetDrawContext& ctx, int l, int t, int r, int b) {
    if (ctx.extendBounds) ExtendRedrawBounds(l, t, r, b);
}

void GrowAround(const TargetDrawContext& ctx, const IntPoint& p, int n) {
    if (ctx.extendBounds) ExtendRedrawBoundsAround(p, n);
}

void SetPen(QPainter& p, const QColor& colour, int width) {
    QPen pen(colour);
    pen.setWidth(std::max(1, width));
    p.setPen(pen);
}

// A direction on the screen as its cosine and sine, so that a symbol's points at
// several angles from one rotation cost no further trigonometry.
struct Turn {
    double c = 1.0, s = 0.0;
    static Turn Degrees(double deg) { return {std::cos(deg * kDegToRad), std::sin(deg * kDegToRad)}; }
    Turn Then(const Turn& o) const { return {c * o.c - s * o.s, s * o.c + c * o.s}; }
};

// A point at radius r (pixels) in direction d (clockwise from the screen's +x axis)
// around (x, y), rounded to the nearest pixel.
QPoint Polar(int x, int y, double r, const Turn& d) {
    return QPoint(x + static_cast<int>(std::trunc(d.c * r + 0.5)), y + static_cast<int>(std::trunc(d.s * r + 0.5)));
}

QString TargetLabelText(const Arpa_typ& t) {
    const std::string name = platform::ReadSlot(t.name, sizeof t.name);
    if (!name.empty()) return QString::fromStdString(name);
    char text[24];
    std::snprintf(text, sizeof text, t.kind > 3 ? "%09d" : "%d", static_cast<int>(t.key));
    return QString::fromLatin1(text);
}

int SymbolColourCode(const Arpa_typ& t) {
    switch (t.kind) {
        case targetkind::kSimulated:
            return 6;
        case targetkind::kAisStation:
            return (t.ais.extra & 2) != 0 ? 1 : 25;  // off position, else unlit station
        case targetkind::kSurvey:
            return 5;
        default:
            return t.trackColour;
    }
}

// The AIS triangle with its heading line, turn flag and true-scale outline.
void DrawAisTriangle(OverlayPainter& op, const TargetDrawContext& ctx, const Arpa_typ& t, const QColor& colour,
                     bool danger, bool emphasised, int o) {
    QPainter& p = op.Painter();
    const int x = t.pixel.x, y = t.pixel.y;
    const bool headingKnown = t.ais.heading <= 359 && t.kind != targetkind::kSurvey;
    const double u = headingKnown ? t.ais.heading : t.cog;
    double apex = 11.25, corner = 7.95;
    if (danger) {
        apex = 16.67;
        corner = 11.78;
    } else if (emphasised) {
        apex = 15.0;
        corner = 10.6;
    }
    // No direction known at all: the triangle stays upright on a rotated chart.
    const bool noDirection = t.ais.heading == kNoHeading && t.ais.cogRaw == kCourseNeverSeen;
    const double rotation = noDirection ? 0.0 : ctx.chartRotation;
    // A symbol wholly off the picture costs no trigonometry and no pixels.
    const QPaintDevice* device = p.device();
    const bool inPicture =
        device == nullptr || (x > -kSymbolReach && y > -kSymbolReach && x < device->width() + kSymbolReach &&
                              y < device->height() + kSymbolReach);
    if (inPicture) {
        // The direction ahead is worked out as it always was, so that the heading line
        // ends on the same pixel where it falls on a half; the corners and the turn flag
        // are turned from it.
        static const Turn kStarboardCorner = Turn::Degrees(135), kPortCorner = Turn::Degrees(225),
                          kFlagStarboard = Turn::Degrees(7), kFlagPort = Turn::Degrees(-7);
        const Turn ahead = Turn::Degrees(u + -90.0 - rotation);
        const std::array<std::pair<double, Turn>, 6> polar = {
            {{apex, ahead},
             {corner, ahead.Then(kStarboardCorner)},
             {corner, ahead.Then(kPortCorner)},
             {apex, ahead},
             {135, ahead},
             {136, ahead.Then(t.ais.rot > 0 ? kFlagStarboard : kFlagPort)}}};
        std::array<QPoint, 6> pt;
        for (std::size_t k = 0; k < pt.size(); ++k) {
            pt[k] = Polar(x, y, polar[k].first, polar[k].second);
            GrowAround(ctx, {pt[k].x(), pt[k].y()}, 4);
        }
        if (noDirection) {
            op.DrawStyledLine(colour, kLineDot, pt[0].x(), pt[0].y(), pt[1].x(), pt[1].y(), 3);
            op.DrawStyledLine(colour, kLineDot, pt[1].x(), pt[1].y(), pt[2].x(), pt[2].y(), 3);
            op.DrawStyledLine(colour, kLineDot, pt[2].x(), pt[2].y(), pt[0].x(), pt[0].y(), 3);
            SetPen(p, colour, 3 + o);
        } else {
            if (!TryRasterPolyline(p, std::span<const QPoint>(pt.data(), 4), colour, 3 + o))
                DrawRasterPolyline(p, QPolygon({pt[0], pt[1], pt[2], pt[3]}), colour, 3 + o);
        }
        // Heading line and turn flag.
        if (emphasised && t.status == 'T' && t.kind != targetkind::kSurvey && t.ais.heading < 360 &&
            !ctx.options.hideAisHeading) {
            // Straight into the bitmap when the painter allows it, else as styled lines.
            const int rot = std::abs(static_cast<int>(t.ais.rot));
            const bool flag = rot > 8 && rot != 128;
            if (!TryRasterPolyline(p, std::span<const QPoint>(&pt[3], 2), colour, std::max(o + 1, 1)))
                op.DrawStyledLine(colour, kLineSolid, pt[3].x(), pt[3].y(), pt[4].x(), pt[4].y(), o + 1);
            if (flag && !TryRasterPolyline(p, std::span<const QPoint>(&pt[4], 2), colour, 1))
                op.DrawStyledLine(colour, kLineSolid, pt[4].x(), pt[4].y(), pt[5].x(), pt[5].y(), 1);
        }
    }
    // True-scale outline.
    const double bow = t.ais.stat.dimBow, stern = t.ais.stat.dimStern;
    if (emphasised && ctx.options.shipOutline && ctx.scaleStep < 16 &&
        (bow + stern) * PixelsPerMile > kOutlineMinimum) {
        const double port = t.ais.stat.dimPort, starboard = t.ais.stat.dimStarboard;
        const double h = (starboard - port) / 2.0;
        const double f = bow - starboard - port;
        // (distance m, angle rad from the heading): bow, starboard shoulder, starboard
        // stern, port stern, port shoulder.
        const std::array<std::pair<double, double>, 5> corners = {
            {{std::hypot(h, bow), std::atan2(h, bow)},
             {std::hypot(f, starboard), std::atan2(starboard, f)},
             {std::hypot(stern, starboard), std::atan2(starboard, -stern)},
             {std::hypot(stern, port), -std::atan2(port, -stern)},
             {std::hypot(f, port), -std::atan2(port, f)}}};
        QPolygon outline;
        for (const auto& [distance, angle] : corners) {
            const IntPoint c = Pixel(ctx, Direct(ToUnitPoint(t.pos), u + angle / kDegToRad, distance * kMetresToNm));
            GrowAround(ctx, c, 4);
            outline << QPoint(c.x, c.y);
        }
        outline << outline.front();
        SetPen(p, colour, 2);
        p.drawPolyline(outline);
        SetPen(p, colour, 1);
    }
}

// A dashed line of 18 px dashes and 6 px gaps from (x1, y1), `width` pixels thick as
// parallel 1-px lines, the way the styled lines look; the dashes are drawn as solid
// pieces in one call, since the painter's own dash stroking would cost most of a frame
// when a thousand targets show their vectors.
// std::lround for pixel coordinates, without the library call a dash end would cost:
// truncate, then step away from zero when the part cut off is a half or more (exact,
// since the difference of a double and its whole part is exact).
int RoundPixel(double v) {
    int i = static_cast<int>(v);
    const double rest = v - i;
    if (rest >= 0.5)
        ++i;
    else if (rest <= -0.5)
        --i;
    return i;
}

void DrawDashedVector(QPainter& p, const QColor& colour, int x1, int y1, int x2, int y2, int width) {
    if (x1 == x2 && y1 == y2) return;
    static constexpr int kOffsets[][2] = {{0, 0}, {0, 1}, {1, 0}, {0, -1}, {-1, 0}, {1, 1}, {1, -1}};
    static const QPoint kBrush[] = {{0, 0}, {0, 1}, {1, 0}, {0, -1}, {-1, 0}, {1, 1}, {1, -1}};
    const int count = width <= 1 ? 1 : width == 2 ? 3 : width == 3 ? 5 : 7;
    const double dx = x2 - x1, dy = y2 - y1;
    const double length = std::hypot(dx, dy);
    const double ux = dx / length, uy = dy / length;
    QVarLengthArray<QLine, 64> dashes;
    for (double s = 0.0; s < length; s += 24.0) {
        const double e = std::min(s + 18.0, length);
        const int sx = x1 + RoundPixel(ux * s), sy = y1 + RoundPixel(uy * s);
        const int ex = x1 + RoundPixel(ux * e), ey = y1 + RoundPixel(uy * e);
        dashes.append(QLine(sx, sy, ex, ey));
    }
    // Straight into the frame bitmap, each dash walked once with the widening brush.
    if (DrawRasterLines(p, dashes.constData(), dashes.size(), colour, std::span<const QPoint>(kBrush, count))) return;
    QVarLengthArray<QLine, 128> lines;
    for (const QLine& d : dashes)
        for (int i = 0; i < count; ++i) lines.append(d.translated(kOffsets[i][0], kOffsets[i][1]));
    QPen pen(colour, 0);  // cosmetic: the painter's fast 1-px line path
    p.setPen(pen);
    p.drawLines(lines.constData(), static_cast<int>(lines.size()));
}

void DrawCpaPoints(OverlayPainter& op, const TargetDrawContext& ctx, const Arpa_typ& t) {
    QPainter& p = op.Painter();
    const double minutes = t.tcpa;
    const auto along = [](const geodesy::UnitPoint& from, double course, double distance) {
        if (distance < 0) {
            distance = -distance;
            course += 180.0;
        }
        return Direct(from, course, distance);
    };
    const IntPoint own = Pixel(ctx, along(ctx.ownPosition, ctx.ownCog, ctx.ownSog * minutes / 60.0));
    const IntPoint target = Pixel(ctx, along(ToUnitPoint(t.pos), t.cog, t.sog * minutes / 60.0));
    const QColor c25 = OverlayColour(25);
    op.DrawStyledLine(c25, kLineDot, OwnShipPixel.x, OwnShipPixel.y, own.x, own.y, 1);
    SetPen(p, c25, 2);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPoint(own.x, own.y), 5, 5);
    GrowAround(ctx, own, 7);
    SetPen(p, c25, 1);
    p.drawRect(target.x - 4, target.y - 4, 8, 8);
    op.DrawStyledLine(c25, kLineDot, t.pixel.x, t.pixel.y, target.x, target.y, 1);
    GrowAround(ctx, target, 6);
}

}  // namespace

void DrawTarget(OverlayPainter& op, const TargetDrawContext& ctx, const Arpa_typ* table, int slot, bool danger) {
    if (table == nullptr || slot < 0 || slot >= kTargetSlots) return;
    const Arpa_typ& t = table[slot];
    const TargetDisplayOptions& opt = ctx.options;
    const int x = t.pixel.x, y = t.pixel.y;
    if (std::abs(x) > kTargetOffScreen || std::abs(y) > kTargetOffScreen) return;
    if (t.distance > opt.aisRangeLimitNm && !danger) return;
    if (opt.hideClassB && t.ais.navStatus == kClassB && t.activated == 0 && !danger) return;
    if (ctx.displayCategory == 1 && t.kind == targetkind::kSurvey) return;

    QPainter& p = op.Painter();
    p.setBrush(Qt::NoBrush);
    const bool nearCursor = std::abs(x - CursorPixel.x) < 12 && std::abs(y - CursorPixel.y) < 12;
    const bool selected = slot == ctx.selectedSlot && ctx.targetWindowVisible;
    bool emphasised = selected || nearCursor;

    // Trail (pixels refreshed by the static layer).
    const int count = std::clamp<int>(t.trackCount, 0, 119);
    const QColor trailColour = OverlayColour(t.trackColour);
    if (emphasised && t.kind < 6) {
        SetPen(p, trailColour, 2);
        QPolygon trail;
        for (int i = count - 1; i >= 1; --i) {
            trail << QPoint(t.trackPixel[i].x, t.trackPixel[i].y);
            GrowAround(ctx, {t.trackPixel[i].x, t.trackPixel[i].y}, 2);
        }
        if (trail.size() > 1) p.drawPolyline(trail);
        if (count > 0) {
            const PixelPoint& newest = t.trackPixel[count - 1];
            op.DrawStyledLine(trailColour, kLineSolid, newest.x, newest.y, x, y, 2);
        }
        p.setBrush(Qt::NoBrush);
    } else if (t.activated != 0 && count > 0) {
        const PixelPoint& newest = t.trackPixel[count - 1];
        op.DrawStyledLine(trailColour, kLineSolid, newest.x, newest.y, x, y, 2);
    }
    if (t.activated != 0) emphasised = true;

    int colourCode = SymbolColourCode(t);

    // Vector values, relative to the own ship when asked for.
    double course = t.cog, speed = t.sog;
    if (opt.relativeVectors) {
        const double dx = t.sog * std::sin(t.cog * kDegToRad) - ctx.ownSog * std::sin(ctx.ownCog * kDegToRad);
        const double dy = t.sog * std::cos(t.cog * kDegToRad) - ctx.ownSog * std::cos(ctx.ownCog * kDegToRad);
        if (dx == 0.0 && dy == 0.0) {
            course = 0.0;
            speed = 0.0;
        } else {
            course = std::atan2(dx, dy) / kDegToRad;
            speed = std::hypot(dx, dy);
        }
    }
    if (t.kind == targetkind::kSurvey) {
        emphasised = true;
        danger = false;
    }

    int o = 0;
    const geodesy::UnitPoint position = ToUnitPoint(t.pos);
    VectorEndMemo* memo = ctx.vectorEnds != nullptr ? &ctx.vectorEnds[slot] : nullptr;
    if (danger) {
        emphasised = true;
        colourCode = 29;
        if (t.state < 4) o = ctx.blinkPhase ? -1 : 1;  // unacknowledged danger blinks
        if (t.ais.cogRaw < kNoCourse) DrawCourseVector(op, ctx, 21 + o, t.trackColour, speed, course, position, memo);
    } else if (emphasised && t.status == 'T' && t.ais.cogRaw < kNoCourse) {
        DrawCourseVector(op, ctx, t.kind, t.trackColour, speed, course, position, memo);
    }
    const QColor colour = OverlayColour(colourCode);
    p.setBrush(Qt::NoBrush);

    const bool aisSymbol = t.kind == targetkind::kAisVessel || t.kind == targetkind::kSurvey;
    if (aisSymbol && t.ais.navStatus == kSartActive) {
        SetPen(p, colour, 3);
        p.drawEllipse(QPoint(x, y), 10, 10);
        SetPen(p, colour, 2);
        p.drawLine(x - 6, y - 6, x + 6, y + 6);
        p.drawLine(x - 6, y + 6, x + 6, y - 6);
    } else if (aisSymbol) {
        DrawAisTriangle(op, ctx, t, colour, danger, emphasised, o);
    } else if (t.kind == targetkind::kAisStation) {
        SetPen(p, colour, 3 + o);
        const std::array<QPoint, 5> diamond = {
            {QPoint(x, y - 15), QPoint(x + 12, y), QPoint(x, y + 15), QPoint(x - 12, y), QPoint(x, y - 15)}};
        p.drawPolyline(diamond.data(), static_cast<int>(diamond.size()));
        SetPen(p, colour, 2);
        p.drawLine(x, y - 4, x, y + 3);
        p.drawLine(x - 4, y, x + 3, y);
        if ((t.ais.extra & 1) != 0) {
            const std::array<QPoint, 3> v = {{QPoint(x - 7, y - 2), QPoint(x, y + 10), QPoint(x + 7, y - 2)}};
            p.drawPolyline(v.data(), static_cast<int>(v.size()));
        }
    } else {
        SetPen(p, colour, 2 + o);
        const int r = danger ? 12 : 7;
        p.drawEllipse(QPoint(x, y), r, r);
        if (t.status == 'R') {
            QFont font = p.font();
            font.setPointSize(10);
            font.setBold(true);
            p.setFont(font);
            p.drawText(x - 14, y + 4 + QFontMetrics(font).ascent(), QStringLiteral("R"));
        }
    }

    // Lost target.
    if (t.status == 'L' || t.status == 'X') {
        if (opt.lostAlarm)
            SetPen(p, OverlayColour(29), 2 + (ctx.blinkPhase ? -1 : 1));
        else
            SetPen(p, OverlayColour(6), 3);
        p.drawLine(x + 12, y + 12, x - 12, y - 12);
        p.drawLine(x - 12, y + 12, x + 12, y - 12);
    }

    // Selection brackets of the target window's target.
    if (selected) {
        SetPen(p, OverlayColour(6), 1);
        for (const int sx : {-1, 1}) {
            for (const int sy : {-1, 1}) {
                const std::array<QPoint, 3> bracket = {{QPoint(x + 20 * sx, y + 10 * sy),
                                                        QPoint(x + 20 * sx, y + 20 * sy),
                                                        QPoint(x + 10 * sx, y + 20 * sy)}};
                p.drawPolyline(bracket.data(), static_cast<int>(bracket.size()));
            }
        }
        GrowAround(ctx, {x, y}, 22);
    }

    // CPA points.
    if ((opt.showDangerCpa && danger) ||
        (ctx.targetWindowCpa && slot == ctx.selectedSlot && (ctx.targetWindowVisible || t.tcpa > 0))) {
        DrawCpaPoints(op, ctx, t);
    }

    // Label.
    if (nearCursor || (opt.presMode == 1 && t.activated != 0)) {
        const QString text = TargetLabelText(t);
        // The system window colour, as the other chart labels: a white patch would glare
        // at night under every hovered target.
        const QColor box = OverlayPainter::LabelBoxColour();
        int w = 0;
        if (nearCursor || opt.presMode == 0)
            w = op.DrawLabel(x + 6, colour, text, box, y + 6);
        else if (t.kind != targetkind::kSurvey)
            w = op.DrawSmallLabel(x + 6, colour, text, box, y + 6);
        Grow(ctx, x - 16, y - 16, x + w + 13, y + 30);
    } else {
        GrowAround(ctx, {x, y}, 16);
    }

    // Camera control follows this target.
    if (slot == ctx.cameraTargetSlot && !ctx.cameraPickPending) {
        if (ctx.cameraAimPos != nullptr) *ctx.cameraAimPos = position;
        if (ctx.cameraAimPixel != nullptr) *ctx.cameraAimPixel = {x, y};
    }
}

void DrawCourseVector(OverlayPainter& op, const TargetDrawContext& ctx, int index, int colourCode, double speedKn,
                      double courseDeg, const geodesy::UnitPoint& start, VectorEndMemo* memo) {
    int code = colourCode;
    if (index == -1)
        code = 22;
    else if (index == targetkind::kSurvey)
        code = 5;
    else if (index >= 20)
        code = 29;
    const QColor colour = OverlayColour(code);
    const double length = ctx.options.vectorTimeMinutes * speedKn / 60.0;
    const geodesy::UnitPoint end = speedKn > 0 ? MemoDirect(memo, start, courseDeg, length) : start;
    const IntPoint a = Pixel(ctx, start), b = Pixel(ctx, end);
    const int width = index >= 20 ? index - 18 : 3;
    DrawDashedVector(op.Painter(), colour, a.x, a.y, b.x, b.y, width);
    GrowAround(ctx, b, 10);
    if (index > 0 && ctx.options.relativeVectors) {
        QPainter& p = op.Painter();
        SetPen(p, colour, 1);
        p.drawText(b.x + 2, b.y + 2 + QFontMetrics(p.font()).ascent(), QStringLiteral("R"));
    }
}

void PutScanlinePixel(QImage::Format format, uchar* row, int x, TColor colour) {
    if (row == nullptr || x < 0) return;
    const auto red = static_cast<uchar>(colour & 0xFF);
    const auto green = static_cast<uchar>((colour >> 8) & 0xFF);
    const auto blue = static_cast<uchar>((colour >> 16) & 0xFF);
    switch (format) {
        case QImage::Format_RGB888: {
            uchar* px = row + static_cast<std::ptrdiff_t>(x) * 3;
            px[0] = red;
            px[1] = green;
            px[2] = blue;
            break;
        }
        case QImage::Format_BGR888: {
            uchar* px = row + static_cast<std::ptrdiff_t>(x) * 3;
            px[0] = blue;
            px[1] = green;
            px[2] = red;
            break;
        }
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied: {
            // 0xAARRGGBB in native order: blue, green, red, alpha on little-endian hosts.
            auto* px = reinterpret_cast<QRgb*>(row) + x;
            *px = (*px & 0xFF000000u) | (static_cast<QRgb>(red) << 16) | (static_cast<QRgb>(green) << 8) | blue;
            break;
        }
        default:
            break;
    }
}

int DrawTargetTrails(QPainter& painter, const IChartViewForDisplay& view, Arpa_typ* table, int count,
                     const TargetTrailOptions& options) {
    if (table == nullptr) return 0;
    count = std::clamp(count, 0, kTargetSlots);
    int drawn = 0;
    painter.setBrush(Qt::NoBrush);
    for (int slot = 0; slot < count; ++slot) {
        Arpa_typ& t = table[slot];
        if (t.key == -1) continue;
        if (t.kind == targetkind::kSimulated || t.kind == targetkind::kAisStation || t.kind == targetkind::kSurvey)
            continue;
        if (!(t.distance < options.aisRangeLimitNm)) continue;
        if (options.hideInactiveClassB && t.ais.navStatus == kClassB && t.activated == 0) continue;
        const int points = std::clamp<int>(t.trackCount, 0, 119);
        for (int i = 0; i < points; ++i) {
            IntPoint pixel;
            view.PositionToPixel(ToUnitPoint(t.trackPos[i]), pixel);
            t.trackPixel[i] = {pixel.x, pixel.y};
        }
        const bool shown =
            (t.kind < 4 && (targetkind::OfArpa1(t.kind, t.key) ? options.arpa1Shown : options.arpa2Shown)) ||
            (t.kind == targetkind::kAisVessel && options.aisShown && t.activated != 0);
        t.trackShown = shown ? 1 : 0;
        if (!shown || points == 0) continue;
        // Line calls from the newest point (the first goes to the newest point itself)
        // down to index 1; the oldest point is never joined.
        QPolygon line;
        const int last = std::max(1, points - std::max(0, options.trailPointLimit));
        line.reserve(points - last + 1);
        for (int i = points - 1; i >= last; --i) line << QPoint(t.trackPixel[i].x, t.trackPixel[i].y);
        DrawRasterPolyline(painter, line, OverlayColour(t.trackColour), 2);
        if (options.queryMode) {
            SetPen(painter, OverlayColour(t.trackColour), 2);
            for (int i = points - 1; i >= last; --i)
                painter.drawRect(t.trackPixel[i].x - 2, t.trackPixel[i].y - 2, 4, 4);
        }
        ++drawn;
    }
    return drawn;
}
