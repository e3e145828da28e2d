#include "chartdisplay/StaticLayerItems.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPolygon>

#include "chartdisplay/ChartViewForDisplay.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/OverlayColors.h"
#include "chartdisplay/OverlayPainter.h"
#include "frame/core/R_typ.h"
#include "frame/core/TextFormat.h"

namespace {

IntPoint PixelOf(const IChartViewForDisplay& view, const EnginePosition& position) {
    IntPoint pixel;
    view.PositionToPixel(geodesy::UnitPoint{position.lon, position.lat}, pixel);
    return pixel;
}

void Circle(QPainter& painter, int x, int y, int r) {
    painter.drawEllipse(QRect(QPoint(x - r, y - r), QPoint(x + r - 1, y + r - 1)));
}

// The overlay label font (the one OverlayPainter::DrawLabel draws in), so that texts
// are measured in the font they are drawn in.
QFont OverlayLabelFont() {
    QFont font(QStringLiteral("Arial Narrow"));
    font.setBold(true);
    font.setPointSize(std::max(1, static_cast<int>(15.0f * TextScaleFactor)));
    return font;
}

// Station letters are 'A'..'Z' in the list; keep anything else printable as one char.
QChar LetterOf(std::uint8_t code) { return QChar::fromLatin1(static_cast<char>(code)); }

QString NameOf(const NavtexStation& station) {
    const char* end = std::find(station.name, station.name + sizeof station.name, '\0');
    return QString::fromUtf8(station.name, static_cast<qsizetype>(end - station.name));
}

QString CodeOf(const navtexmsgtyp& message) {
    const char* end = std::find(message.id, message.id + sizeof message.id, '\0');
    return QString::fromLatin1(message.id, static_cast<qsizetype>(end - message.id));
}

// A settings date as a window value; a date out of range counts as day 0.
std::int32_t WindowTime(double date) { return static_cast<std::int32_t>(DateToUnixTime(&date)); }

}  // namespace

StoreTimeWindow ObjectWindowOf(const StoreSelectionDates& dates) {
    if (!dates.objectFixed) return {};
    return {WindowTime(dates.objectFrom), WindowTime(dates.objectTo), WindowTime(dates.objectAfter)};
}

StoreTimeWindow TrackWindowOf(const StoreSelectionDates& dates, double today) {
    if (dates.trackFixed) return {WindowTime(dates.trackFrom), WindowTime(dates.trackTo), WindowTime(dates.trackAfter)};
    static constexpr int kDaysBack[8] = {0, 1, 2, 3, 7, 14, 30, 90};
    StoreTimeWindow window;
    if (dates.trackLastIndex >= 0 && dates.trackLastIndex < 8)
        window.after = WindowTime(today - kDaysBack[dates.trackLastIndex]);
    return window;
}

float RefreshRoutePixels(R_typ& route, const IChartViewForDisplay& view) {
    const int count = std::clamp(static_cast<int>(route.count), 0, MaxWaypoints);
    float length = 0.0f;
    for (int i = 0; i < count; ++i) {
        WP_typ& wp = route.wp[i];
        IntPoint pixel;
        view.PositionToPixel(geodesy::UnitPoint{wp.lon, wp.lat}, pixel);
        wp.screenX = pixel.x;
        wp.screenY = pixel.y;
        if (i >= 1) length += route.wp[i - 1].legDistance;
    }
    return length;
}

void DrawChartNoticeLetter(QPainter& painter, int rightEdgeX) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(48);
    painter.setFont(font);
    painter.setPen(OverlayColour(1));
    const QFontMetrics fm(font);
    painter.drawText(QPoint(rightEdgeX - 47, fm.ascent()), QStringLiteral("S"));
}

void DrawBearingLines(QPainter& painter, const IChartViewForDisplay& view, std::span<const BearingLine> lines) {
    painter.setPen(QPen(OverlayColour(1), 2));
    painter.setBrush(Qt::NoBrush);
    for (const BearingLine& line : lines) {
        if (line.origin.lat == 0) continue;
        const IntPoint a = PixelOf(view, line.origin);
        const IntPoint b = PixelOf(view, line.end);
        Circle(painter, a.x, a.y, 4);
        painter.drawLine(a.x, a.y, b.x, b.y);
    }
}

QString NavtexStationLabel(const NavtexStation& station) {
    const QString name = NameOf(station);
    if (station.idLetter2 > 32)
        return QStringLiteral("%1 (%2/%3)").arg(name, LetterOf(station.idLetter1), LetterOf(station.idLetter2));
    return QStringLiteral("%1 (%2)").arg(name, LetterOf(station.idLetter1));
}

void DrawNavtexOnChart(OverlayPainter& op, QPainter& painter, const NavtexChartInputs& in,
                       std::span<navtexmsgtyp> messages, std::span<const NavtexStation> stations,
                       NavtexChartDrawn* drawn) {
    if (in.view == nullptr) return;
    const auto marker = [&](int x, int y, const QColor& colour, const QString& label) {
        op.DrawMarkSymbol(3, 6, x, y);
        painter.setPen(QPen(colour, 3));
        painter.setBrush(Qt::NoBrush);
        Circle(painter, x, y, 10);
        op.DrawLabel(x + 6, colour, label, in.windowColour, y + 6);
        if (drawn != nullptr) {
            drawn->labels.push_back(label);
            drawn->markers.emplace_back(x, y);
        }
    };
    if (drawn != nullptr) drawn->stations = in.scaleStep > kNavtexMessageMaxScaleStep;
    if (in.scaleStep <= kNavtexMessageMaxScaleStep) {
        const std::size_t count = std::min<std::size_t>(messages.size(), kNavtexRingSize);
        for (std::size_t i = 0; i < count; ++i) {
            navtexmsgtyp& m = messages[i];
            // coordinate1 is the longitude, coordinate2 the latitude (engine units).
            if (m.coordinate2 == 0 || m.inCurrentList == 0) continue;
            const IntPoint p = PixelOf(*in.view, EnginePosition{m.coordinate1, m.coordinate2});
            m.receptionMarks = {p.x, p.y};
            if (!in.clientRect.contains(p.x, p.y)) continue;
            const QColor colour = m.listFlag1 != 0   ? OverlayColour(2)
                                  : m.listFlag2 != 0 ? in.grayText
                                                     : OverlayColour(6);
            marker(p.x, p.y, colour, CodeOf(m));
        }
        return;
    }
    const std::size_t count = std::min<std::size_t>(stations.size(), kNavtexStationCount);
    for (std::size_t i = 0; i < count; ++i) {
        const NavtexStation& s = stations[i];
        if (s.number == 0) continue;
        const IntPoint p = PixelOf(*in.view, EnginePosition{s.lon, s.lat});
        if (!in.clientRect.contains(p.x, p.y)) continue;
        marker(p.x, p.y, s.selected != 0 ? OverlayColour(2) : in.grayText, NavtexStationLabel(s));
    }
}

void DrawMarkedPosition(QPainter& painter, const IChartViewForDisplay& view, const EnginePosition& position) {
    const IntPoint p = PixelOf(view, position);
    painter.setPen(QPen(OverlayColour(1), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(p.x - 20, p.y, p.x + 20, p.y);
    painter.drawLine(p.x, p.y - 20, p.x, p.y + 20);
    Circle(painter, p.x, p.y, 10);
}

std::array<QPoint, 6> NorthArrowPoints(float chartRotationDeg) {
    static constexpr double kPolar[6][2] = {{7, 0}, {32, 90}, {7, 180}, {7, 0}, {32, 270}, {42, 270}};
    std::array<QPoint, 6> points;
    for (std::size_t k = 0; k < points.size(); ++k) {
        const double a = (kPolar[k][1] - chartRotationDeg) * std::numbers::pi / 180.0;
        const double r = kPolar[k][0];
        points[k] = QPoint(50 + static_cast<int>(std::trunc(std::cos(a) * r + 0.5)),
                           50 + static_cast<int>(std::trunc(std::sin(a) * r + 0.5)));
    }
    return points;
}

bool DrawNorthArrow(QPainter& painter, int presMode, float chartRotationDeg) {
    if (presMode != 1) return false;
    std::array<QPoint, 6> pt = NorthArrowPoints(chartRotationDeg);
    painter.setPen(QPen(QGuiApplication::palette().color(QPalette::WindowText), 1));
    painter.setBrush(OverlayColour(2));  // the southern half
    painter.drawPolygon(pt.data(), 5);
    pt[1] = pt[4];
    painter.setBrush(OverlayColour(1));  // the northern half
    painter.drawPolygon(pt.data(), 5);
    painter.setBrush(Qt::NoBrush);
    const QFont font = OverlayLabelFont();
    painter.setFont(font);
    painter.setPen(OverlayColour(26));
    painter.drawText(QPoint(pt[5].x() - 5, pt[5].y() - 9 + QFontMetrics(font).ascent()), QStringLiteral("N"));
    return true;
}

int EffectiveChartNoticeMode(int mode, bool replay) {
    if (replay) mode = 4;
    return mode < 3 ? 0 : mode;
}

QString ChartNoticeText(int mode, std::span<const std::string> languageTexts) {
    std::size_t index = 0;
    switch (mode) {
        case 3:
            index = 2;
            break;
        case 4:
            index = 3;
            break;
        case 5:
            index = 5;
            break;
        default:
            return {};
    }
    if (index >= languageTexts.size()) return {};
    return QString::fromStdString(languageTexts[index]);
}

void DrawChartNotices(OverlayPainter& op, const QString& notice, const ChartNoticeInputs& in) {
    const QFontMetrics fm(OverlayLabelFont());
    if (!notice.isEmpty())
        op.DrawLabel(in.centreX - fm.horizontalAdvance(notice) / 2, OverlayColour(6), notice, in.windowColour, 0);
    const QString meter = QStringLiteral("meter");
    op.DrawLabel(in.mainPanelLeft - fm.horizontalAdvance(meter) - 11, OverlayColour(6), meter, in.buttonFaceColour,
                 in.mapPanelHeight - fm.height() - 6);
}
