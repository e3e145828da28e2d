// Writes the fifteen legend pictures of the weather panel: a colour bar per parameter
// drawn with the weather layer's own ramp (so legend and chart agree), its scale in the
// display unit that the file stands for. The pictures hold no words: the panel lays the
// title, the note and the cyclone rows' names over the rows left empty for them, in the
// language in use.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "platform/weatherengine/WeatherLayerPainter.h"
#include "platform/weatherengine/WeatherLegendLayout.h"
#include "platform/weatherengine/WeatherTypes.h"

namespace {

using namespace weatherengine;
namespace layout = weatherengine::legendlayout;

constexpr int kWidth = layout::kWidth;
constexpr int kHeight = layout::kHeight;

struct Legend {
    const char* file;
    std::int32_t kind;
    // The bar spans these base-unit values; the ramp itself clamps outside its range.
    double lowBase, highBase;
    std::function<double(double)> toDisplay;
    std::vector<double> ticks;  // display values
};

double Identity(double v) { return v; }

// Beaufort class boundaries (m/s) for the wind legend in Beaufort.
double BeaufortOf(double ms) {
    static const double upper[] = {0.25, 1.55, 3.35, 5.45, 7.95, 10.75, 13.85, 17.15, 20.75, 24.45, 28.45, 32.65};
    for (int n = 0; n < 12; ++n) {
        if (ms < upper[n]) return n;
    }
    return 12;
}

std::vector<Legend> Legends() {
    const auto kelvinToC = [](double k) { return k - 273.15; };
    return {
        {"pressure.png", kKindPressure, 97000, 104000, [](double p) { return p / 100.0; }, {970, 990, 1010, 1030}},
        {"temp.png", kKindTemperature, 233.15, 313.15, kelvinToC, {-40, -20, 0, 20, 40}},
        {"wind_kn.png", kKindWind, 0, 30, [](double v) { return v / kKnot; }, {0, 10, 20, 30, 40, 50}},
        {"wind_mph.png", kKindWind, 0, 30, [](double v) { return v * 3600.0 / 1609.344; }, {0, 10, 20, 30, 40, 50, 60}},
        {"wind_ms.png", kKindWind, 0, 30, Identity, {0, 5, 10, 15, 20, 25, 30}},
        {"wind_bft.png", kKindWind, 0, 30, BeaufortOf, {0, 2, 4, 6, 8, 10, 11}},
        {"current.png", kKindCurrent, 0, 2, [](double v) { return v / kKnot; }, {0, 1, 2, 3}},
        {"rain.png", kKindPrecipitation, 0, 20, Identity, {0, 5, 10, 15, 20}},
        {"ice.png", kKindIce, 0, 100, Identity, {0, 25, 50, 75, 100}},
        {"swell.png", kKindSwell, 0, 10, Identity, {0, 2, 4, 6, 8, 10}},
        {"waves.png", kKindTotalWaves, 0, 10, Identity, {0, 2, 4, 6, 8, 10}},
        {"clouds.png", kKindCloudCover, 0, 100, Identity, {0, 25, 50, 75, 100}},
        {"seatemp.png", kKindSeaTemperature, 271.15, 305.15, kelvinToC, {0, 10, 20, 30}},
        {"waterlevel.png", kKindWaterLevel, -2, 2, Identity, {-2, -1, 0, 1, 2}},
    };
}

QImage DrawBar(const Legend& l) {
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect bar(20, 44, kWidth - 40, 50);
    // The ramp's colours are translucent over the chart: show them over white as on a
    // light chart.
    for (int x = 0; x < bar.width(); ++x) {
        const double base = l.lowBase + (l.highBase - l.lowBase) * (x + 0.5) / bar.width();
        const QColor c = RampColour(l.kind, base);
        p.fillRect(QRect(bar.left() + x, bar.top(), 1, bar.height()), c);
    }
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(bar);
    const double lowDisplay = l.toDisplay(l.lowBase);
    const double highDisplay = l.toDisplay(l.highBase);
    p.setFont(layout::ScaleFont());
    for (double tick : l.ticks) {
        // Place the tick where the display value falls along the bar.
        double lo = l.lowBase, hi = l.highBase;
        for (int i = 0; i < 60; ++i) {
            const double mid = (lo + hi) / 2;
            if (l.toDisplay(mid) < tick) {
                lo = mid;
            } else {
                hi = mid;
            }
        }
        if (tick < lowDisplay - 1e-9 || tick > highDisplay + 1e-9) continue;
        const double f = (lo - l.lowBase) / (l.highBase - l.lowBase);
        const int x = bar.left() + static_cast<int>(std::lround(f * bar.width()));
        p.drawLine(x, bar.bottom(), x, bar.bottom() + 8);
        const QString text = QString::number(tick, 'g', 6);
        p.drawText(QRect(x - 30, bar.bottom() + 10, 60, 22), Qt::AlignCenter, text);
    }
    return image;
}

// Cyclones: the observed and forecast positions and the track line, one symbol a row.
QImage DrawCyclones() {
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour(200, 30, 30);
    for (int row = 0; row < layout::kCycloneRows; ++row) {
        const int y = layout::RowY(row);
        p.setPen(QPen(colour, 2));
        if (row == 2) {
            p.drawLine(layout::kSymbolX - 20, y, layout::kSymbolX + 20, y);
        } else {
            p.setBrush(row == 0 ? QBrush(colour) : Qt::NoBrush);
            p.drawEllipse(QPointF(layout::kSymbolX, y), 9, 9);
        }
    }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkweatherlegend <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    int failures = 0;
    for (const Legend& l : Legends()) {
        if (!DrawBar(l).save(folder + QLatin1Char('/') + QString::fromLatin1(l.file), "PNG")) ++failures;
    }
    if (!DrawCyclones().save(folder + QStringLiteral("/cyclones.png"), "PNG")) ++failures;
    if (failures != 0) std::fprintf(stderr, "mkweatherlegend: %d pictures not written\n", failures);
    return failures == 0 ? 0 : 1;
}
