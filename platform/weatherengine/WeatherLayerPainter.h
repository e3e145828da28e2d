#pragma once
// Drawing of the weather layer with QPainter: area fills (our colour ramps), labelled
// isolines, numbers, arrows and wind barbs, pressure highs and lows, the alarm zone and
// cyclone tracks and symbols. Runs on the chart view's drawing thread: everything it
// reads comes in the immutable snapshot and settings handed to it.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QSize>

#include "platform/weatherengine/WeatherDatabase.h"

namespace weatherengine {

// Draw-list ids of the layers and of the other entries.
enum WeatherDrawProperty : std::int32_t {
    kDrawTime = 1,
    kDrawExpression = 6,
    kDrawSymbols = 100,
    kDrawLines = 101,
    kDrawFill = 102,
    // Style properties (0 numbers, 1 arrows or symbols), by kind.
    kStyleWind = 1000,
    kStyleCurrent = 1001,
    kStyleSwell = 1002,
    kStyleWaves = 1003,
    kStylePressure = 1004,
    kStylePressureHL = 1005,
    kStyleTemperature = 1006,
    kStylePrecipitation = 1007,
    kStyleWindWaves = 1008,
    kStyleDewPoint = 1009,
    kStyleSeaTemperature = 1010,
    kStyleWaterLevel = 1011,
    kStyleIce = 1012,
    kStyleCloud = 1013,
    kStyleCyclone = 1014,
    // Unit properties.
    kUnitWind = 1020,           // knots 0, mph 1, m/s 2, Beaufort 3
    kUnitTemperature = 1021,    // C 0, F 1, K 2
    kUnitCurrent = 1022,        // knots 0, m/s 1, cm/s 2
    kUnitPressure = 1023,       // hPa 0, mmHg 1
    kUnitWaves = 1024,          // m 0, ft 1
    kUnitPrecipitation = 1025,  // mm 0, in 1
    kUnitWaterLevel = 1026,     // m 0, ft 1
    kUnitCyclone = 1027,        // knots 0, mph 1, m/s 2
};

// What to draw: the time, the layers in order, the alarm expression and the style and
// unit properties.
struct WeatherDrawSettings {
    double time = 0.0;  // local OLE date
    struct Layer {
        std::int32_t id = 0;    // kDrawSymbols, kDrawLines or kDrawFill
        std::int32_t kind = 0;  // parameter kind
    };
    std::vector<Layer> layers;
    std::string expression;
    std::map<std::int32_t, std::int32_t> properties;
    // The colours the chart under the layer is drawn with (0xAARRGGBB). The layer's own
    // colours are dimmed to the brightest of them, so at dusk and night it is no brighter
    // than the chart, and the alarm zone takes their danger highlight (a table of the
    // chart's colour tokens); empty: the day colours as they are.
    std::vector<std::uint32_t> chartColours;
    std::int32_t Property(std::int32_t id, std::int32_t fallback) const;
};

// The view the layer is drawn into: window pixels and positions in degrees.
class WeatherView {
public:
    virtual ~WeatherView() = default;
    virtual QSize Size() const = 0;
    virtual QPointF ToWindow(double lat, double lon) const = 0;
    // Position of a window pixel (latitude, longitude).
    virtual std::pair<double, double> ToGeo(const QPointF& pixel) const = 0;
    // True where latitude follows the window's y alone and longitude its x alone (a
    // north-up view): the painter then converts one pixel per row and per column.
    virtual bool AxisAligned() const { return false; }
};

// The share of full brightness the layer's colours keep over a chart drawn with these
// colours (0xAARRGGBB): the largest channel of the brightest of them over 255; 1 for none.
double LayerDimming(const std::vector<std::uint32_t>& chartColours);
// A layer colour dimmed by that share; its opacity stays.
QColor DimmedLayerColour(const QColor& c, double dimming);

// A value in the display unit that the unit properties choose, with its unit label.
double ToDisplayUnit(std::int32_t kind, std::int32_t quantity, double base, const WeatherDrawSettings& s,
                     std::string* label = nullptr);

// Colour of a base-unit value on the kind's ramp (transparent where there is none).
QColor RampColour(std::int32_t kind, double base);

// What one pass placed where: the window rectangles of its isoline labels, pressure
// highs and lows and point symbols (arrows, barbs, numbers), none over another.
struct WeatherPlacement {
    enum Kind { kLabel, kHighLow, kArrow };
    struct Item {
        Kind kind;
        QRectF rect;
    };
    std::vector<Item> items;
};

// Draws the layers. Returns false when stopped (stop set) before the end. With placed,
// the rectangles of the texts and symbols drawn are listed there.
bool DrawWeatherLayer(QPainter& painter, const WeatherView& view, const WeatherSnapshot& data,
                      const WeatherDrawSettings& settings, const std::atomic<bool>* stop = nullptr,
                      WeatherPlacement* placed = nullptr);

}  // namespace weatherengine
