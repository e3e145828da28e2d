#pragma once
// The meteogram: time series of the forecast at one place or along a route, drawn in
// lanes (one per parameter kind shown) over a time axis of whole days, with the
// displayed forecast time marked and a time cursor that follows the mouse.
//
// Series are named by (class code, attribute code): the weather parameter kind and the
// engine's quantity. Only enabled series take data; each has properties, of which 0 (a
// bool) says whether it is drawn. The data come from one of the engine's two
// time-series providers: a fixed-point provider is asked for every drawn series over
// the days shown, an array provider hands over the series it holds. Values come in the
// engine's base units; the unit convertor chooses the display unit per (class,
// attribute), so a current speed keeps its own unit beside the wind speed.
//
// Graph properties the graph reads (others are kept and answered back):
//   0 days shown (1..10), 10 hours between time grid lines, 16 grid colour (0xAARRGGBB),
//   19 background colour (0xAARRGGBB), 21 day label format, 28 cursor label format
//   (strftime-like: %a %d %m %y %H %M), 29 while true, changes are not drawn.
// Series properties: 0 drawn (bool), 4 line width, 9 arrow size and 10 arrow spacing
// (pixels) of direction series, 14 / 15 lower / upper end of the value scale.
//
// GUI thread only.
#include <array>
#include <cfloat>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QWidget>

#include "platform/weatherengine/TimeSeriesProviders.h"
#include "platform/win/ResultCodes.h"

class QPainter;

// Display units of the meteogram, one per (class, attribute). Unit names: "hPa", "mmHg";
// "celsius", "fahrenheit", "kelvin"; "kt", "mph", "m_s", "cm_s", "beaufort"; "mm",
// "inch"; "m", "ft". A series without a unit is shown in the engine's base unit, except
// pressure (hPa) and temperatures (celsius), whose base units nobody reads.
class WeatherUnitConvertor {
public:
    // E_INVALIDARG for an unknown unit name (the unit stays as it was).
    HRESULT SetUnit(std::int32_t cls, std::int32_t attribute, const std::string& name);
    // The unit name set for the series; empty when none.
    std::string Unit(std::int32_t cls, std::int32_t attribute) const;
    // A base-unit value in the display unit; label receives the unit's short text.
    double Convert(std::int32_t cls, std::int32_t attribute, double base, std::string* label = nullptr) const;
    // Digits after the decimal point that a value of the series deserves.
    int Precision(std::int32_t cls, std::int32_t attribute) const;

private:
    std::map<std::pair<std::int32_t, std::int32_t>, std::string> units_;
};

class WeatherGraph : public QWidget {
    Q_OBJECT
public:
    // A property value: empty, VT_BOOL, VT_UI4, a text, or a byte array.
    using Value = std::variant<std::monostate, bool, std::uint32_t, std::string, std::vector<std::uint8_t>>;
    // MouseAction's date above this: the time cursor has left the graph.
    static constexpr double kCursorLeft = 1.797693134862316e300;

    explicit WeatherGraph(QWidget* parent = nullptr);
    ~WeatherGraph() override;

    // A series takes data only once enabled. Enabling twice changes nothing.
    HRESULT set_TimeSeriesEnabled(std::int32_t cls, std::int32_t attribute, bool enabled);
    bool TimeSeriesEnabled(std::int32_t cls, std::int32_t attribute) const;
    HRESULT set_GraphProperty(std::int32_t id, const Value& value);
    Value GraphProperty(std::int32_t id) const;
    // The alarm-zone band's colours for no code (below 1), nothing (1), an alarm (2) and a
    // cyclone (3), as the colour scheme in use gives them.
    void SetZoneColours(const std::array<QColor, 4>& colours);
    // E_INVALIDARG for a series that is not enabled.
    HRESULT set_TimeSeriesProperty(std::int32_t cls, std::int32_t attribute, std::int32_t id, const Value& value);
    // Property 1 answers the series' precision (VT_UI4: digits after the decimal point
    // in its display unit); the others as set (empty when never set).
    HRESULT get_TimeSeriesProperty(std::int32_t cls, std::int32_t attribute, std::int32_t id, Value* value) const;
    // The series' value at the time cursor, in its display unit (DBL_MAX where the data
    // have none). E_FAIL without a cursor, a provider or an enabled series.
    HRESULT get_ValueUnderCursor(std::int32_t cls, std::int32_t attribute, double* value) const;

    // The provider the enabled series are read from (E_POINTER for null). The graph
    // keeps it and reads it again whenever it draws after this call.
    HRESULT set_DataProvider(std::shared_ptr<const weatherengine::TimeSeriesProvider_FixedPoint> provider);
    HRESULT set_DataProvider(std::shared_ptr<const weatherengine::TimeSeriesProvider_Array> provider);

    WeatherUnitConvertor get_UnitConvertor() const { return units_; }
    void set_UnitConvertor(const WeatherUnitConvertor& units);

    // The displayed forecast time (local OLE date), marked on the graph.
    void SetCurrentTime(double oleDate);
    double CurrentTime() const { return currentTime_; }
    // Moves the time cursor (local OLE date) as the mouse does; a value above
    // kCursorLeft removes it. Emits MouseAction.
    void SetCursorTime(double oleDate);
    double CursorTime() const { return cursorTime_; }
    // The first and last time of the axis (local OLE dates); false without data.
    bool TimeWindow(double* first, double* last) const;
    // x of a time in the plot, and the time under an x (DBL_MAX outside the plot).
    double XOfTime(double oleDate) const;
    double TimeAtX(int x) const;

    // Draws the series' legend (colour and line style) into the rectangle.
    HRESULT DrawLegend(std::int32_t cls, std::int32_t attribute, const QRect& rect, QPainter& painter) const;

    // Exact drawing strokes every wide line as one antialiased line and draws the frame
    // anew each time: the picture the ordinary drawing matches within a pixel's shading
    // (it draws wide lines as side-by-side one-pixel lines and keeps the frame, so that
    // a repaint after a mouse move stays within a few milliseconds). For snapshots.
    void SetExactDrawing(bool exact);

    // The series drawn last, in display units, for tests and read-outs: empty when the
    // series was not drawn.
    std::vector<weatherengine::s_TimeSeriesPoint> DrawnSeries(std::int32_t cls, std::int32_t attribute) const;

signals:
    // The time cursor moved to dDate (local OLE date), or left the graph (above kCursorLeft).
    void MouseAction(double dDate);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Series;
    struct Key {
        std::int32_t cls;
        std::int32_t attribute;
        bool operator<(const Key& o) const { return cls != o.cls ? cls < o.cls : attribute < o.attribute; }
    };
    Series* Find(std::int32_t cls, std::int32_t attribute);
    const Series* Find(std::int32_t cls, std::int32_t attribute) const;
    std::uint32_t GraphNumber(std::int32_t id, std::uint32_t fallback) const;
    bool SeriesShown(const Series& s) const;
    // A VT_UI4 series property as a number; fallback when unset or of another type.
    static double SeriesNumber(const Series* s, std::int32_t id, double fallback);
    // Reads the drawn series from the provider when something changed since.
    void Refresh() const;
    void Changed();
    QRect PlotRect() const;
    QFont LabelFont() const;
    // A text graph property; fallback when unset or of another type.
    std::string TextProperty(std::int32_t id, const char* fallback) const;
    // What the frame's picture depends on.
    struct FrameKey {
        QSize size;
        double first = 0.0, last = 0.0;
        std::uint32_t step = 0, grid = 0, background = 0, text = 0;
        int lanes = 0, zoneHeight = 0;
        std::string dayFormat;
        QFont font;
        bool operator==(const FrameKey&) const = default;
    };
    FrameKey CurrentFrameKey(int lanes, int zoneHeight) const;
    // Background, plot area, time grid, day labels and the lines between the lanes (which
    // leave zoneHeight pixels at the bottom for the alarm zone's strip).
    void DrawFrame(QPainter& p, const QRect& plot, int lanes, int zoneHeight) const;

    std::vector<Series*> order_;  // enabled series in the order they were enabled
    std::map<Key, std::unique_ptr<Series>> series_;
    std::map<std::int32_t, Value> graphProperties_;
    std::array<QColor, 4> zoneColours_{QColor(190, 190, 190), QColor(150, 220, 150), QColor(230, 0, 0),
                                       QColor(200, 0, 200)};
    std::shared_ptr<const weatherengine::TimeSeriesProvider_FixedPoint> point_;
    std::shared_ptr<const weatherengine::TimeSeriesProvider_Array> array_;
    WeatherUnitConvertor units_;
    double currentTime_ = 0.0;
    double cursorTime_ = DBL_MAX;
    mutable bool stale_ = true;
    mutable double first_ = 0.0, last_ = 0.0;
    mutable bool hasWindow_ = false;
    bool exact_ = false;
    QImage frame_;  // the frame as last drawn, for frameKey_
    FrameKey frameKey_;
};
