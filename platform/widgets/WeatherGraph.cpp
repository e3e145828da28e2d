/*
 * Draws forecast time series as a widget of stacked lanes over a shared time axis, and converts
 * base units into display units. Setters for series, properties, units and provider store their
 * input and mark the data stale; Refresh then rebuilds the time window and the converted points
 * when painting or a query next needs them. Painting lays a cached frame of background and grid
 * first, then the lanes, the alarm strip and the two time marks. Mouse moves turn a pixel into a
 * time, store it as the cursor and emit it, so that listeners can ask for the values there.
 */
#include "platform/widgets/WeatherGraph.h"

#include <QDateTime>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

using weatherengine::s_TimeSeriesPoint;

namespace {

// Both wind factors are metres per second in one unit, so Convert divides by them: 10 m/s over
// 0.5144 gives about 19.4 kn.
constexpr double kMetresPerSecondPerKnot = 1852.0 / 3600.0;
constexpr double kMetresPerSecondPerMph = 0.44704;
constexpr double kKelvinOffset = 273.15;

// Wind speeds (m/s) from which each Beaufort class 1..12 begins.
constexpr std::array<double, 12> kBeaufortFrom = {0.3, 1.6, 3.4, 5.5, 8.0, 10.8, 13.9, 17.2, 20.8, 24.5, 28.5, 32.7};

// The shape decides more than the look: arrows have no scale, bars take zero into theirs, a dashed
// line has its scale on the right, and arrows and zones are not interpolated under the cursor.
enum class Shape { Line, Bars, Arrows, Dashed, Zone };

Shape ShapeOf(std::int32_t attribute) {
    switch (attribute) {
        case 14:
        case 24:
            return Shape::Arrows;
        case 28:
            return Shape::Dashed;
        case 18:
        case 32:
            return Shape::Bars;
        case 38:
            return Shape::Zone;
        default:
            return Shape::Line;
    }
}

// The colour hangs on the class alone, so series that share a lane also share a colour and differ
// by shape. A class not listed is drawn black, which OnPlot lifts to grey on a dark plot.
QColor ColourOf(std::int32_t cls) {
    switch (cls) {
        case 1:
            return QColor(30, 30, 160);
        case 3:
            return QColor(200, 30, 30);
        case 4:
            return QColor(0, 90, 220);
        case 5:
            return QColor(0, 140, 140);
        case 6:
            return QColor(60, 120, 255);
        case 8:
            return QColor(150, 90, 20);
        case 10:
            return QColor(0, 130, 40);
        case 11:
            return QColor(230, 130, 0);
        case 12:
            return QColor(110, 110, 110);
        case 14:
            return QColor(0, 40, 110);
        case 15:
            return QColor(220, 0, 0);
        default:
            return QColor(0, 0, 0);
    }
}

// The band colour of a zone code: colours[0] for no code, then codes 1, 2 and 3.
QColor ZoneColour(const std::array<QColor, 4>& colours, double code) {
    // The ranges are half open, so a code of 2.7 still counts as 2. A code of 4 or more, one below
    // 1 and NaN fail the three tests and get colours[0].
    if (code >= 3.0 && code < 4.0) return colours[3];
    if (code >= 2.0 && code < 3.0) return colours[2];
    if (code >= 1.0 && code < 2.0) return colours[1];
    return colours[0];
}

// Takes 0xAARRGGBB apart, while QColor wants alpha last: 0xFF808080 becomes an opaque mid grey.
QColor Argb(std::uint32_t v) {
    return QColor(static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>(v & 0xFF),
                  static_cast<int>((v >> 24) & 0xFF));
}

// The plot area lies on the graph's face: white on a light face, as the series colours
// are made for; on a dark face (the night's) a shade of the face itself, so that the
// graph never lights up a darkened bridge.
QColor PlotColour(const QColor& face) {
    // The threshold of 128 is half of Qt's lightness range of 0 to 255, and OnPlot applies the
    // same one to the colour returned here.
    if (face.lightness() >= 128) return QColor(255, 255, 255);
    return face.lighter(150);
}

// A series colour as it is drawn on `plot`: on a dark plot the dark colours are lifted
// until they stand out from it, keeping their hue.
QColor OnPlot(const QColor& colour, const QColor& plot) {
    // The test is on the plot, not the face: a grey face of 100 gives a plot of 150, which counts
    // as light and leaves the series colours alone. A colour of lightness 140 or more is already
    // bright enough.
    if (plot.lightness() >= 128 || colour.lightness() >= 140) return colour;
    QColor lifted = colour.toHsl();
    // Hue, saturation and alpha are carried over. QColor(0, 90, 220) has lightness 110 and is
    // raised to 140; for black the hue is -1, which setHsl accepts as having no colour, so it
    // turns grey.
    lifted.setHsl(lifted.hslHue(), lifted.hslSaturation(), 140, lifted.alpha());
    return lifted;
}

// A local OLE date as a calendar time (no time zone: the date is local already).
QDateTime DateTimeOf(double ole) {
    // Day 0 of an OLE date. UTC serves as a calendar without daylight saving jumps, so adding
    // milliseconds never skips or repeats an hour.
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    // Most hours are not exact as fractions of a day. Rounding to the nearest millisecond keeps
    // 13:00 from becoming 12:59:59.999 and being shown as 12:59.
    return epoch.addMSecs(std::llround(ole * 86400000.0));
}

// strftime-like: %a %b %d %m %y %Y %H %M %%; other characters as they stand.
QString FormatTime(const std::string& format, double ole) {
    const QDateTime t = DateTimeOf(ole);
    // The C locale gives English day and month names whatever language the system runs in.
    const QLocale c = QLocale::c();
    QString out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char ch = format[i];
        // A percent sign that ends the format has no letter after it and is put out as it stands;
        // this test also keeps the ++i below within the string.
        if (ch != '%' || i + 1 == format.size()) {
            out += QLatin1Char(ch);
            continue;
        }
        switch (format[++i]) {
            case 'a':
                out += c.dayName(t.date().dayOfWeek(), QLocale::ShortFormat);
                break;
            case 'b':
                out += c.monthName(t.date().month(), QLocale::ShortFormat);
                break;
            case 'd':
                out += QStringLiteral("%1").arg(t.date().day(), 2, 10, QLatin1Char('0'));
                break;
            case 'm':
                out += QStringLiteral("%1").arg(t.date().month(), 2, 10, QLatin1Char('0'));
                break;
            case 'y':
                out += QStringLiteral("%1").arg(t.date().year() % 100, 2, 10, QLatin1Char('0'));
                break;
            case 'Y':
                out += QString::number(t.date().year());
                break;
            case 'H':
                out += QStringLiteral("%1").arg(t.time().hour(), 2, 10, QLatin1Char('0'));
                break;
            case 'M':
                out += QStringLiteral("%1").arg(t.time().minute(), 2, 10, QLatin1Char('0'));
                break;
            case '%':
                out += QLatin1Char('%');
                break;
            // An unknown code keeps both its percent sign and its letter, so a mistake in a format
            // stays visible in the label.
            default:
                out += QLatin1Char('%');
                out += QLatin1Char(format[i]);
        }
    }
    return out;
}

// Written as a negated range so that NaN, which fails both comparisons, counts as missing along
// with DBL_MAX and other huge values.
bool Missing(double v) { return !(v > -1e10 && v < 1e10); }

// An arrow through the centre, pointing along the bearing (degrees, 0 up, clockwise):
// its shaft and the two strokes of its head.
std::array<QLineF, 3> ArrowLines(QPointF centre, double bearing, double size) {
    const double a = bearing * std::numbers::pi / 180.0;
    // Screen y grows downwards, hence the minus: bearing 0 gives (0, -1), up, and 90 gives (1, 0),
    // to the right.
    const QPointF dir(std::sin(a), -std::cos(a));
    const QPointF tip = centre + dir * (size / 2.0);
    const QPointF tail = centre - dir * (size / 2.0);
    const QPointF side(-dir.y(), dir.x());
    // The head is a third of the arrow's length and as wide as it is long: size 12 gives strokes
    // reaching 4 pixels back and 2 to either side. Small arrows keep a head of at least 2 pixels.
    const double head = std::max(2.0, size / 3.0);
    return {QLineF(tail, tip), QLineF(tip, tip - dir * head + side * (head / 2.0)),
            QLineF(tip, tip - dir * head - side * (head / 2.0))};
}

void DrawArrow(QPainter& p, QPointF centre, double bearing, double size) {
    for (const QLineF& line : ArrowLines(centre, bearing, size)) p.drawLine(line);
}

// A polyline `width` pixels wide. Exact: one antialiased stroke. Otherwise as antialiased
// one-pixel lines stacked half a pixel apart vertically (the lanes' lines run mostly
// across): the raster engine puts one-pixel lines straight into the pixels, where it
// outlines a wide stroke and fills the outline through span lists, many times slower.
// Dashes keep their lengths in pixels.
void DrawLine(QPainter& p, const QPolygonF& line, const QColor& colour, double width, bool dashed, bool exact) {
    // A run of a single point has no extent and draws nothing. Callers lean on this and pass their
    // runs without checking them, empty ones included.
    if (line.size() < 2) return;
    if (exact) {
        p.setPen(QPen(colour, width, dashed ? Qt::DashLine : Qt::SolidLine));
        p.drawPolyline(line);
        return;
    }
    // Cosmetic keeps the pen one pixel wide under any transform. Dash lengths are counted in pen
    // widths, here one pixel, so they are multiplied by the wanted width: 1.5 gives 6 pixels drawn
    // and 3 left out.
    QPen pen(colour, 1.0);
    pen.setCosmetic(true);
    // Qt's dash line: 4 widths drawn, 2 left out.
    if (dashed) pen.setDashPattern({4.0 * width, 2.0 * width});
    p.setPen(pen);
    // 2 * width - 1 lines: their edges' shading adds up to about a wide line's.
    const int copies = std::max(1, static_cast<int>(std::lround(2.0 * width - 1.0)));
    for (int k = 0; k < copies; ++k) {
        // Centres the stack on the true line. Width 2 gives three copies at -0.5, 0 and 0.5; width
        // 1.5 gives two at -0.25 and 0.25.
        const double dy = (k - (copies - 1) / 2.0) / 2.0;
        p.drawPolyline(dy == 0.0 ? line : line.translated(0.0, dy));
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Units.

HRESULT WeatherUnitConvertor::SetUnit(std::int32_t cls, std::int32_t attribute, const std::string& name) {
    // The name is checked against this list as a whole, not against the attribute. A known unit
    // that does not fit its attribute is stored, and Convert then falls through to that
    // attribute's default unit.
    static const char* const kKnown[] = {"hPa", "mmHg", "celsius",  "fahrenheit", "kelvin", "kt", "mph",
                                         "m_s", "cm_s", "beaufort", "mm",         "inch",   "m",  "ft"};
    if (std::none_of(std::begin(kKnown), std::end(kKnown), [&](const char* k) { return name == k; }))
        return E_INVALIDARG;
    units_[{cls, attribute}] = name;
    return S_OK;
}

// A pair without a set unit yields a default-built string, which matches no branch in Convert or
// Precision and so selects the default unit.
std::string WeatherUnitConvertor::Unit(std::int32_t cls, std::int32_t attribute) const {
    const auto it = units_.find({cls, attribute});
    return it == units_.end() ? std::string() : it->second;
}

// The attribute picks the formula, while the class only serves to look up the chosen unit. The
// label is set for a missing value too, and the value itself passes through unchanged, so that it
// still tests as missing afterwards.
double WeatherUnitConvertor::Convert(std::int32_t cls, std::int32_t attribute, double base, std::string* label) const {
    const std::string unit = Unit(cls, attribute);
    auto set = [&](const char* text) {
        if (label != nullptr) *label = text;
    };
    const bool missing = Missing(base);
    switch (attribute) {
        case 5:
            if (unit == "mmHg") {
                set("mmHg");
                // Pascals to millimetres of mercury: 101325 gives about 760.0. The default below
                // divides by 100 and gives 1013.25 hPa.
                return missing ? base : base * 0.00750062;
            }
            set("hPa");
            return missing ? base : base / 100.0;
        case 11:
            if (unit == "kelvin") {
                set("K");
                return base;
            }
            // The degree sign stands in a literal of its own because F, like C below, is a hex
            // digit and would be read as part of the escape. The formula goes straight from
            // kelvin: 273.15 * 1.8 - 459.67 = 32.
            if (unit == "fahrenheit") {
                set("\xC2\xB0"
                    "F");
                return missing ? base : base * 1.8 - 459.67;
            }
            set("\xC2\xB0"
                "C");
            return missing ? base : base - kKelvinOffset;
        case 15:
            if (unit == "kt") {
                set("kn");
                return missing ? base : base / kMetresPerSecondPerKnot;
            }
            if (unit == "mph") {
                set("mph");
                return missing ? base : base / kMetresPerSecondPerMph;
            }
            if (unit == "cm_s") {
                set("cm/s");
                return missing ? base : base * 100.0;
            }
            if (unit == "beaufort") {
                set("bft");
                if (missing) return base;
                // upper_bound counts the classes whose start is not above the speed, and that
                // count is the Beaufort number: 5.5 m/s passes the starts 0.3, 1.6, 3.4 and 5.5
                // and gives 4, 0.2 gives 0, and 32.7 or more gives 12.
                return static_cast<double>(std::upper_bound(kBeaufortFrom.begin(), kBeaufortFrom.end(), base) -
                                           kBeaufortFrom.begin());
            }
            set("m/s");
            return base;
        case 18:
            if (unit == "inch") {
                set("in");
                return missing ? base : base / 25.4;
            }
            set("mm");
            return base;
        case 25:
        case 35:
            if (unit == "ft") {
                set("ft");
                return missing ? base : base / 0.3048;
            }
            set("m");
            return base;
        case 14:
        case 24:
            set("\xC2\xB0");
            return base;
        case 28:
            set("s");
            return base;
        case 32:
            set("%");
            return base;
        default:
            set("");
            return base;
    }
}

// The number of decimals for the unit in use, read by the scale labels and handed out by
// get_TimeSeriesProperty. Coarser units get fewer digits and finer ones more, so inches show two
// where millimetres show one.
int WeatherUnitConvertor::Precision(std::int32_t cls, std::int32_t attribute) const {
    const std::string unit = Unit(cls, attribute);
    switch (attribute) {
        case 5:
        case 11:
        case 25:
        case 28:
            return 1;
        case 15:
            return unit == "beaufort" || unit == "cm_s" ? 0 : 1;
        case 18:
            return unit == "inch" ? 2 : 1;
        case 35:
            return unit == "ft" ? 1 : 2;
        default:
            return 0;
    }
}

// ---------------------------------------------------------------------------------------
// The graph.

struct WeatherGraph::Series {
    // Class and attribute together are the key in series_. The class chooses lane and colour, the
    // attribute shape and unit; class 15 is the alarm zone, which has a strip of its own instead
    // of a lane.
    std::int32_t cls = 0;
    std::int32_t attribute = 0;
    // Values by property id as the caller set them, unchecked. A wrong type is not refused but
    // makes the reader fall back to its default.
    std::map<std::int32_t, Value> properties;
    // Rebuilt by Refresh. It stays empty for a hidden series or when there is no time window, and
    // painting takes empty as nothing to draw.
    std::vector<s_TimeSeriesPoint> drawn;  // display units
};

WeatherGraph::WeatherGraph(QWidget* parent) : QWidget(parent) {
    // Without tracking, Qt sends move events only while a button is held, and the cursor would not
    // follow a hovering mouse.
    setMouseTracking(true);
    // Qt no longer clears the widget before painting, so both paths of paintEvent must fill the
    // whole rectangle themselves.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 120);
}

// Defined here, where Series is a complete type, since destroying the unique_ptrs in series_ needs
// its full definition.
WeatherGraph::~WeatherGraph() = default;

// Null means the series is not enabled. The pointer stays good until the series is disabled, as
// the map holds it through a unique_ptr.
WeatherGraph::Series* WeatherGraph::Find(std::int32_t cls, std::int32_t attribute) {
    const auto it = series_.find({cls, attribute});
    return it == series_.end() ? nullptr : it->second.get();
}

const WeatherGraph::Series* WeatherGraph::Find(std::int32_t cls, std::int32_t attribute) const {
    const auto it = series_.find({cls, attribute});
    return it == series_.end() ? nullptr : it->second.get();
}

// Enabling a series twice keeps the first one with its properties, while disabling discards them.
// Both are a quiet success when there is nothing to change.
HRESULT WeatherGraph::set_TimeSeriesEnabled(std::int32_t cls, std::int32_t attribute, bool enabled) {
    if (enabled) {
        if (Find(cls, attribute) != nullptr) return S_OK;
        auto s = std::make_unique<Series>();
        s->cls = cls;
        s->attribute = attribute;
        // series_ owns the object and order_ keeps a plain pointer in the order of enabling, which
        // decides the order of lanes and of drawing. Moving the unique_ptr afterwards does not
        // move the object, so the pointer holds.
        order_.push_back(s.get());
        series_[{cls, attribute}] = std::move(s);
    } else {
        Series* s = Find(cls, attribute);
        if (s == nullptr) return S_OK;
        // The pointer leaves order_ before the object is deleted, so that order_ holds no pointer
        // to a destroyed series.
        order_.erase(std::remove(order_.begin(), order_.end(), s), order_.end());
        series_.erase({cls, attribute});
    }
    Changed();
    return S_OK;
}

bool WeatherGraph::TimeSeriesEnabled(std::int32_t cls, std::int32_t attribute) const {
    return Find(cls, attribute) != nullptr;
}

HRESULT WeatherGraph::set_GraphProperty(std::int32_t id, const Value& value) {
    // Stored before Changed runs, because Changed reads property 29: setting it to true holds back
    // this very repaint, and setting it to false releases one for all that was held.
    graphProperties_[id] = value;
    Changed();
    return S_OK;
}

// The colours do not touch the data, so this goes past Changed: nothing is marked stale, and the
// repaint comes even while property 29 holds others back.
void WeatherGraph::SetZoneColours(const std::array<QColor, 4>& colours) {
    if (colours == zoneColours_) return;
    zoneColours_ = colours;
    frame_ = QImage();
    update();
}

WeatherGraph::Value WeatherGraph::GraphProperty(std::int32_t id) const {
    const auto it = graphProperties_.find(id);
    return it == graphProperties_.end() ? Value{} : it->second;
}

// Only a stored uint32 counts. A number set as another type gives the fallback, just as an unset
// property does.
std::uint32_t WeatherGraph::GraphNumber(std::int32_t id, std::uint32_t fallback) const {
    const auto it = graphProperties_.find(id);
    if (it == graphProperties_.end()) return fallback;
    if (const auto* v = std::get_if<std::uint32_t>(&it->second)) return *v;
    return fallback;
}

// The series must be enabled first, since its properties live in it and there is nowhere to keep
// them otherwise.
HRESULT WeatherGraph::set_TimeSeriesProperty(std::int32_t cls, std::int32_t attribute, std::int32_t id,
                                             const Value& value) {
    Series* s = Find(cls, attribute);
    if (s == nullptr) return E_INVALIDARG;
    s->properties[id] = value;
    Changed();
    return S_OK;
}

HRESULT WeatherGraph::get_TimeSeriesProperty(std::int32_t cls, std::int32_t attribute, std::int32_t id,
                                             Value* value) const {
    if (value == nullptr) return E_POINTER;
    const Series* s = Find(cls, attribute);
    if (s == nullptr) return E_INVALIDARG;
    // Property 1 is worked out from the current unit and so follows a change of units; a value
    // stored under that id is not what comes back.
    if (id == 1) {
        *value = static_cast<std::uint32_t>(units_.Precision(cls, attribute));
        return S_OK;
    }
    const auto it = s->properties.find(id);
    *value = it == s->properties.end() ? Value{} : it->second;
    return S_OK;
}

// A series is shown unless property 0 holds a bool that is false. Unset or of another type, it
// counts as shown.
bool WeatherGraph::SeriesShown(const Series& s) const {
    const auto it = s.properties.find(0);
    if (it == s.properties.end()) return true;
    const auto* shown = std::get_if<bool>(&it->second);
    return shown == nullptr || *shown;
}

HRESULT WeatherGraph::set_DataProvider(std::shared_ptr<const weatherengine::TimeSeriesProvider_FixedPoint> provider) {
    if (!provider) return E_POINTER;
    // The two kinds of provider exclude each other: setting one drops the other, and Refresh and
    // get_ValueUnderCursor rely on at most one being set. A null provider is refused before this
    // and leaves the present one in place.
    point_ = std::move(provider);
    array_.reset();
    Changed();
    return S_OK;
}

HRESULT WeatherGraph::set_DataProvider(std::shared_ptr<const weatherengine::TimeSeriesProvider_Array> provider) {
    if (!provider) return E_POINTER;
    array_ = std::move(provider);
    point_.reset();
    Changed();
    return S_OK;
}

void WeatherGraph::set_UnitConvertor(const WeatherUnitConvertor& units) {
    units_ = units;
    // The drawn points hold converted values, so a change of units must rebuild them and not just
    // repaint.
    Changed();
}

void WeatherGraph::SetCurrentTime(double oleDate) {
    currentTime_ = oleDate;
    Changed();
}

void WeatherGraph::SetCursorTime(double oleDate) {
    // The negated comparison makes NaN count as left too. All such times are stored as DBL_MAX,
    // giving listeners a single value for no cursor.
    const bool left = !(oleDate <= kCursorLeft);
    cursorTime_ = left ? DBL_MAX : oleDate;
    // A plain update instead of Changed: the cursor alters no data, and its repaint must come even
    // while property 29 holds others back. The signal follows the store, so a slot that asks for
    // the value under the cursor gets the new time.
    update();
    emit MouseAction(cursorTime_);
}

void WeatherGraph::SetExactDrawing(bool exact) {
    if (exact_ == exact) return;
    exact_ = exact;
    update();
}

// Common end of the setters that alter data or layout. Property 29 set to true holds back the
// repaint only; the stale mark is set regardless, so a query in between still sees the new state.
void WeatherGraph::Changed() {
    stale_ = true;
    const auto it = graphProperties_.find(29);
    const bool held =
        it != graphProperties_.end() && std::holds_alternative<bool>(it->second) && std::get<bool>(it->second);
    if (!held) update();
}

// Brings the data up to date first. XOfTime and TimeAtX call it with null pointers just for that
// and for the answer whether a window exists, then read first_ and last_ themselves.
bool WeatherGraph::TimeWindow(double* first, double* last) const {
    Refresh();
    if (!hasWindow_) return false;
    if (first != nullptr) *first = first_;
    if (last != nullptr) *last = last_;
    return true;
}

QRect WeatherGraph::PlotRect() const {
    // The margins hold text: scale labels on the left and right, the cursor's time above, the days
    // below. A widget of 200 by 120 leaves a plot of 112 by 84; the floor of 10 keeps the width
    // usable as a divisor.
    constexpr int kLeft = 48, kRight = 40, kTop = 16, kBottom = 20;
    return QRect(kLeft, kTop, std::max(10, width() - kLeft - kRight), std::max(10, height() - kTop - kBottom));
}

double WeatherGraph::XOfTime(double oleDate) const {
    const QRect plot = PlotRect();
    if (!TimeWindow(nullptr, nullptr) || last_ <= first_) return plot.left();
    // Linear and not clamped, so a time outside the window gives an x outside the plot. With the
    // plot 240 wide from x 48 and a window of 3 days, one day after first_ lies at 48 + 80 = 128.
    return plot.left() + (oleDate - first_) / (last_ - first_) * plot.width();
}

double WeatherGraph::TimeAtX(int x) const {
    const QRect plot = PlotRect();
    // The inverse of XOfTime, with DBL_MAX for no time here. QRect::right() is the last pixel
    // inside, so one more is let in: that is the x where last_ lies.
    if (!TimeWindow(nullptr, nullptr) || x < plot.left() || x > plot.right() + 1) return DBL_MAX;
    return first_ + static_cast<double>(x - plot.left()) / plot.width() * (last_ - first_);
}

// Const because queries and painting trigger it; the window and the drawn points are a cache of
// what the provider, the properties and the units yield.
void WeatherGraph::Refresh() const {
    if (!stale_) return;
    // Cleared before the early return below, so that having no data is remembered as well and the
    // provider is not asked again until something changes.
    stale_ = false;
    hasWindow_ = false;
    // All series are emptied, hidden ones too, so that no points of an earlier window or unit are
    // left behind.
    for (const auto& [key, s] : series_) s->drawn.clear();
    double first = 0.0, last = 0.0;
    const bool range = point_ ? point_->TimeRange(&first, &last) : array_ ? array_->TimeRange(&first, &last) : false;
    if (!range) return;
    // Property 0 is the length of the axis in days, 3 when unset, held within 1 to 10 so the
    // window is never empty.
    const std::uint32_t days = std::clamp<std::uint32_t>(GraphNumber(0, 3), 1, 10);
    // The axis starts at the whole hour of the first forecast time.
    first_ = std::floor(first * 24.0 + 1e-6) / 24.0;
    // The 1e-6 hours added before the floor above keep a whole hour stored a hair too low from
    // dropping to the hour before. A forecast starting at 06:40 with 3 days runs from 06:00 to
    // 06:00 three days on.
    last_ = first_ + days;
    hasWindow_ = true;
    // Short spans hourly, longer ones every three hours (the common forecast step).
    const double sample = days <= 2 ? 1.0 / 24.0 : 3.0 / 24.0;
    for (Series* s : order_) {
        // A skipped series keeps its empty list and so takes no lane when painted.
        if (!SeriesShown(*s)) continue;
        std::vector<s_TimeSeriesPoint> raw;
        if (point_) {
            raw = s->cls == 15 ? point_->AlarmSeries(first_, last_, sample)
                               : point_->Series(s->cls, s->attribute, first_, last_, sample);
        } else {
            // An array provider gives its own points, which are cut to the window and not
            // resampled. It is set at this point, since a time range was found without a point
            // provider.
            for (const s_TimeSeriesPoint& p : array_->Series(weatherengine::TimeSeriesId(s->cls, s->attribute))) {
                // The tolerance of 1e-9 days, under a tenth of a millisecond, keeps points on the
                // window's ends from being lost to rounding.
                if (p.time >= first_ - 1e-9 && p.time <= last_ + 1e-9) raw.push_back(p);
            }
        }
        for (s_TimeSeriesPoint& p : raw) {
            // Class 15 carries codes, not quantities, so it is not converted; missing values stay
            // as they are and leave gaps in the drawing.
            if (s->cls != 15 && !Missing(p.value)) p.value = units_.Convert(s->cls, s->attribute, p.value);
        }
        s->drawn = std::move(raw);
    }
}

std::vector<s_TimeSeriesPoint> WeatherGraph::DrawnSeries(std::int32_t cls, std::int32_t attribute) const {
    Refresh();
    const Series* s = Find(cls, attribute);
    // Returns a copy, which the next rebuild does not touch. Unknown and hidden series both come
    // back empty.
    return s != nullptr ? s->drawn : std::vector<s_TimeSeriesPoint>{};
}

// Asks the provider at the cursor's own time instead of reading the drawn samples, so the answer
// is not tied to their step and works for hidden series too. S_OK does not promise a number: where
// data are missing, the value is a missing one such as DBL_MAX, and the caller has to test for it.
HRESULT WeatherGraph::get_ValueUnderCursor(std::int32_t cls, std::int32_t attribute, double* value) const {
    if (value == nullptr) return E_POINTER;
    if (Find(cls, attribute) == nullptr || cursorTime_ >= kCursorLeft) return E_FAIL;
    const double t = cursorTime_;
    double raw = DBL_MAX;
    if (point_) {
        // A range whose start and end are both t asks for the single sample at that time.
        const auto one = cls == 15 ? point_->AlarmSeries(t, t, 1.0) : point_->Series(cls, attribute, t, t, 1.0);
        if (one.empty()) return E_FAIL;
        raw = one.front().value;
    } else if (array_) {
        const auto& series = array_->Series(weatherengine::TimeSeriesId(cls, attribute));
        // The binary search needs the series sorted by time. It finds the first point at or after
        // t.
        const auto after = std::lower_bound(series.begin(), series.end(), t,
                                            [](const s_TimeSeriesPoint& p, double time) { return p.time < time; });
        // An exact hit is taken first, as it needs no neighbour: this is how the very first point
        // gets its value. A time before the first or after the last point leaves raw at DBL_MAX.
        if (after != series.end() && after->time == t) {
            raw = after->value;
        } else if (after != series.begin() && after != series.end()) {
            const s_TimeSeriesPoint& a = *(after - 1);
            const s_TimeSeriesPoint& b = *after;
            const Shape shape = ShapeOf(attribute);
            if (Missing(a.value) || Missing(b.value)) {
                raw = DBL_MAX;
            } else if (shape == Shape::Arrows || shape == Shape::Zone || b.time <= a.time) {
                // Directions and codes do not blend: the nearer point holds.
                raw = t - a.time <= b.time - t ? a.value : b.value;
            } else {
                // Linear between the neighbours: from 4 to 10, a third of the way along, gives 6.
                // The unit is converted afterwards, so a Beaufort number is found from the blended
                // speed and is not itself blended.
                raw = a.value + (b.value - a.value) * (t - a.time) / (b.time - a.time);
            }
        }
    } else {
        return E_FAIL;
    }
    *value = cls == 15 || Missing(raw) ? raw : units_.Convert(cls, attribute, raw);
    return S_OK;
}

// ---------------------------------------------------------------------------------------
// Drawing.

HRESULT WeatherGraph::DrawLegend(std::int32_t cls, std::int32_t attribute, const QRect& rect, QPainter& painter) const {
    const Series* s = Find(cls, attribute);
    if (s == nullptr) return E_INVALIDARG;
    // An empty rectangle is no error: S_FALSE counts as success and tells that nothing was drawn.
    // The painter's state is untouched up to here and restored after drawing.
    if (rect.width() <= 0 || rect.height() <= 0) return S_FALSE;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The legend shows each series in the colour the plot draws it in.
    const QColor colour =
        OnPlot(ColourOf(cls), PlotColour(Argb(GraphNumber(19, palette().color(QPalette::Window).rgba()))));
    const double midY = rect.top() + rect.height() / 2.0;
    switch (ShapeOf(attribute)) {
        case Shape::Line:
            painter.setPen(QPen(colour, 2));
            painter.drawLine(QPointF(rect.left(), midY), QPointF(rect.right(), midY));
            break;
        case Shape::Dashed:
            painter.setPen(QPen(colour, 1.5, Qt::DashLine));
            painter.drawLine(QPointF(rect.left(), midY), QPointF(rect.right(), midY));
            break;
        case Shape::Bars: {
            const int bars = std::max(1, rect.width() / 6);
            const double w = rect.width() / static_cast<double>(bars);
            for (int i = 0; i < bars; ++i) {
                // A fixed pattern that looks like varying rainfall but is the same on each
                // repaint: (i * 7) % 5 runs 0, 2, 4, 1, 3, giving 0.35, 0.65, 0.95, 0.5 and 0.8 of
                // the height.
                const double h = rect.height() * (0.35 + 0.6 * ((i * 7) % 5) / 4.0);
                // QRect::bottom() is the last pixel inside, so one is added to stand the bars on
                // the true lower edge. A pixel is left free on either side of a bar.
                painter.fillRect(QRectF(rect.left() + i * w + 1, rect.bottom() + 1 - h, std::max(1.0, w - 2), h),
                                 colour);
            }
            break;
        }
        case Shape::Arrows:
            painter.setPen(QPen(colour, 1.5));
            DrawArrow(painter, QRectF(rect).center(), 180.0, std::min(rect.width(), rect.height()));
            break;
        case Shape::Zone:
            painter.fillRect(rect, ZoneColour(zoneColours_, 2.0));
            painter.setPen(QPen(ZoneColour(zoneColours_, 1.0), 1));
            // drawRect with a one-pixel pen reaches one pixel past the rectangle on the right and
            // below; the adjustment keeps the outline inside.
            painter.drawRect(rect.adjusted(0, 0, -1, -1));
            break;
    }
    painter.restore();
    return S_OK;
}

QFont WeatherGraph::LabelFont() const {
    QFont small = font();
    // pixelSize() is -1 for a font set in points, and then 11 is taken. Otherwise the labels are 3
    // pixels smaller than the widget's font, but not under 9.
    small.setPixelSize(std::max(9, font().pixelSize() > 0 ? font().pixelSize() - 3 : 11));
    return small;
}

std::string WeatherGraph::TextProperty(std::int32_t id, const char* fallback) const {
    const auto it = graphProperties_.find(id);
    if (it != graphProperties_.end())
        if (const auto* text = std::get_if<std::string>(&it->second)) return *text;
    return std::string(fallback);
}

// The key must hold everything DrawFrame reads. If DrawFrame comes to depend on another property
// or colour, it has to be added here, or a change of it would leave the old image on screen.
WeatherGraph::FrameKey WeatherGraph::CurrentFrameKey(int lanes, int zoneHeight) const {
    FrameKey key;
    key.lanes = lanes;
    key.zoneHeight = zoneHeight;
    key.size = size();
    key.first = first_;
    key.last = last_;
    key.step = GraphNumber(10, 2);
    key.grid = GraphNumber(16, 0xFF808080u);
    key.background = GraphNumber(19, palette().color(QPalette::Window).rgba());
    key.text = palette().color(QPalette::WindowText).rgba();
    key.dayFormat = TextProperty(21, "%a %d/%m");
    key.font = LabelFont();
    return key;
}

// Needs a valid window, since it divides by its span, and a painter whose font is already the
// label font. Lanes may be 0, in which case no line between lanes is drawn. Antialiasing is off
// when it returns.
void WeatherGraph::DrawFrame(QPainter& p, const QRect& plot, int lanes, int zoneHeight) const {
    const QColor face = Argb(GraphNumber(19, palette().color(QPalette::Window).rgba()));
    p.fillRect(rect(), face);
    p.fillRect(plot, PlotColour(face));
    // Time grid: every `step` hours, each midnight darker with the day's label below.
    const QFontMetrics fm(p.font());
    const double span = last_ - first_;
    auto xOf = [&](double t) { return plot.left() + (t - first_) / span * plot.width(); };
    const QColor grid = Argb(GraphNumber(16, 0xFF808080u));
    QColor light = grid;
    light.setAlpha(70);
    // The lower bound also keeps a step of 0 out of the remainder taken below.
    const std::uint32_t stepHours = std::clamp<std::uint32_t>(GraphNumber(10, 2), 1, 24);
    const std::string dayFormat = TextProperty(21, "%a %d/%m");
    // Counting whole hours from the OLE epoch makes midnights multiples of 24 and avoids summing
    // up fractions. With a step that divides 24, the lines fall on the same hours each day: a
    // window from 07:00 with step 6 gets its first line at 12:00.
    const long long firstHour = std::llround(first_ * 24.0), lastHour = std::llround(last_ * 24.0);
    for (long long h = firstHour; h <= lastHour; ++h) {
        const double x = xOf(h / 24.0);
        if (h % 24 == 0) {
            p.setPen(QPen(grid, 1));
            p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
            // The label stands under the part of its day the plot shows; a day the plot's
            // end cuts short has it from its midnight on, into the margin, but whole.
            const QString label = FormatTime(dayFormat, h / 24.0);
            const double dayWidth = 24.0 / (span * 24.0) * plot.width();
            // shown is the day's width up to the plot's edge, room its width up to the widget's
            // edge. A label centres in shown if it fits there, else starts at its midnight within
            // room, and is left out if even that is too narrow.
            const double shown = std::min(dayWidth, plot.right() + 1 - x);
            const double room = std::min(dayWidth, width() - x);
            const int advance = fm.horizontalAdvance(label);
            if (advance <= room) {
                p.setPen(palette().color(QPalette::WindowText));
                if (advance <= shown)
                    p.drawText(QRectF(x, plot.bottom() + 2, shown, fm.height()), Qt::AlignHCenter | Qt::AlignTop,
                               label);
                else
                    p.drawText(QRectF(x, plot.bottom() + 2, room, fm.height()), Qt::AlignLeft | Qt::AlignTop, label);
            }
        } else if (h % stepHours == 0) {
            p.setPen(QPen(light, 1));
            p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        }
    }
    // The lines between the lanes.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(light, 1));
    const int laneArea = plot.height() - zoneHeight;
    for (int lane = 1; lane < lanes; ++lane) {
        // Multiplying before dividing spreads the odd pixels: 100 pixels in 3 lanes give tops at
        // 0, 33 and 66. paintEvent places its lanes by the same formula, and the two must stay
        // alike for the lines to run between them.
        const int top = plot.top() + lane * laneArea / lanes;
        p.drawLine(QPointF(plot.left(), top), QPointF(plot.right(), top));
    }
    p.setRenderHint(QPainter::Antialiasing, false);
}

void WeatherGraph::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Must come before hasWindow_ and the drawn points are read, as the setters only mark them
    // stale.
    Refresh();
    const QRect plot = PlotRect();
    const QColor grid = Argb(GraphNumber(16, 0xFF808080u));
    p.setFont(LabelFont());
    const QFontMetrics fm(p.font());

    if (!hasWindow_) {
        const QColor face = Argb(GraphNumber(19, palette().color(QPalette::Window).rgba()));
        p.fillRect(rect(), face);
        p.fillRect(plot, PlotColour(face));
        p.setPen(palette().color(QPalette::WindowText));
        p.drawRect(plot);
        p.drawText(plot, Qt::AlignCenter, QStringLiteral("No Data"));
        return;
    }

    // Lanes: one per kind with drawn data; the alarm zone a thin strip at the bottom.
    std::vector<std::int32_t> kinds;
    // Series of one class share a lane, and lanes stand in the order in which their classes were
    // first enabled. Hidden series and those without points have an empty list and open no lane.
    bool zone = false;
    for (const Series* s : order_) {
        if (s->drawn.empty()) continue;
        if (s->cls == 15) {
            zone = true;
        } else if (std::find(kinds.begin(), kinds.end(), s->cls) == kinds.end()) {
            kinds.push_back(s->cls);
        }
    }
    const int zoneHeight = zone ? 10 : 0;

    // The frame (background, plot area, time grid, day labels, lane lines) changes with
    // the size, the time axis and the lanes only: drawn once into an image and copied on
    // the repaints that follow the mouse. Scaled painters (high-density screens) draw it
    // directly.
    const bool exact = exact_ || p.deviceTransform().type() > QTransform::TxTranslate;
    if (exact) {
        DrawFrame(p, plot, static_cast<int>(kinds.size()), zoneHeight);
    } else {
        FrameKey key = CurrentFrameKey(static_cast<int>(kinds.size()), zoneHeight);
        // The image is redrawn when anything in the key differs. Mouse moves change nothing in it,
        // so they cost a copy of the image instead of a new grid with its labels.
        if (frame_.isNull() || !(key == frameKey_)) {
            frame_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
            frame_.fill(Qt::transparent);
            QPainter fp(&frame_);
            fp.setFont(key.font);
            DrawFrame(fp, plot, key.lanes, key.zoneHeight);
            // Moved last, because the drawing above still reads the font and the lane count from
            // key.
            frameKey_ = std::move(key);
        }
        p.drawImage(0, 0, frame_);
    }

    const QColor plotColour = PlotColour(Argb(GraphNumber(19, palette().color(QPalette::Window).rgba())));
    const double span = last_ - first_;
    auto xOf = [&](double t) { return plot.left() + (t - first_) / span * plot.width(); };
    const int laneArea = plot.height() - zoneHeight;
    const int laneCount = static_cast<int>(kinds.size());
    p.setRenderHint(QPainter::Antialiasing, true);
    QPolygonF line;
    // Room for 128 arrows of three lines each before the array has to go to the heap; it is reused
    // from series to series.
    QVarLengthArray<QLineF, 384> arrows;
    for (int lane = 0; lane < laneCount; ++lane) {
        const std::int32_t cls = kinds[static_cast<std::size_t>(lane)];
        const int top = plot.top() + lane * laneArea / laneCount;
        // A lane's bottom is the next lane's top by the same formula, so lanes meet without gaps:
        // 0 to 33, 33 to 66 and 66 to 100 for the example of 100 pixels.
        const int bottom = plot.top() + (lane + 1) * laneArea / laneCount;
        const QRectF box(plot.left(), top + 2, plot.width(), std::max(4, bottom - top - 4));
        const QColor colour = OnPlot(ColourOf(cls), plotColour);
        for (const Series* s : order_) {
            if (s->cls != cls || s->drawn.empty()) continue;
            const Shape shape = ShapeOf(s->attribute);
            if (shape == Shape::Arrows) {
                const double size = SeriesNumber(s, 9, 10);
                // Property 9 is the arrow's size and 10 the least distance between arrows, in
                // pixels.
                const double spacing = std::max(4.0, SeriesNumber(s, 10, 20));
                p.setPen(QPen(colour, 1.2));
                double nextX = box.left() + spacing / 2.0;
                arrows.clear();
                for (const s_TimeSeriesPoint& pt : s->drawn) {
                    const double x = xOf(pt.time);
                    // Thins out the arrows. With spacing 20 and points each 8 pixels, the first is
                    // drawn at 16, the first point past 10, and the next at 40, the first past 36.
                    // A missing value does not move nextX, so the next good point takes its place.
                    if (x < nextX || Missing(pt.value)) continue;
                    // Every direction reaches the graph as the weather engine gives it:
                    // where the wind, waves or current go (the engine turns the GRIB wave
                    // directions, which tell where they come from). The arrow points there,
                    // as the chart's arrows do.
                    const double towards = pt.value;
                    // Arrows stand in a row along the lane's top edge and need no scale, so the
                    // loop goes on to the next series before one is worked out.
                    const QPointF centre(x, box.top() + size / 2.0 + 1);
                    if (exact) {
                        DrawArrow(p, centre, towards, size);
                    } else {
                        for (const QLineF& l : ArrowLines(centre, towards, size)) arrows.append(l);
                    }
                    nextX = x + spacing;
                }
                // All arrows of the series in one stroke.
                if (!arrows.isEmpty()) p.drawLines(arrows.constData(), static_cast<int>(arrows.size()));
                continue;
            }
            double lo = DBL_MAX, hi = -DBL_MAX;
            for (const s_TimeSeriesPoint& pt : s->drawn) {
                if (Missing(pt.value)) continue;
                lo = std::min(lo, pt.value);
                hi = std::max(hi, pt.value);
            }
            // Still true when all values were missing; such a series gets neither scale nor line.
            if (lo > hi) continue;
            const double fixedLo = SeriesNumber(s, 14, -1), fixedHi = SeriesNumber(s, 15, -1);
            // Properties 14 and 15 can widen the scale but not cut it: a fixed 0 to 10 with data
            // from 3 to 14 gives 0 to 14. The fallback of -1 marks an unset end, as stored numbers
            // are unsigned.
            if (fixedLo >= 0 && fixedHi > fixedLo) {
                lo = std::min(lo, fixedLo);
                hi = std::max(hi, fixedHi);
            }
            // Bars stand on zero, so their heights can be compared with each other.
            if (shape == Shape::Bars) lo = std::min(lo, 0.0);
            // A flat series would make yOf divide by zero. A line at 5 gets the scale 4 to 6 and
            // runs through the middle; bars that are all zero get 0 to 1 and stay at the bottom.
            if (hi - lo < 1e-9) {
                hi += 1.0;
                lo -= shape == Shape::Bars ? 0.0 : 1.0;
            }
            auto yOf = [&](double v) { return box.bottom() - (v - lo) / (hi - lo) * box.height(); };
            const int digits = units_.Precision(s->cls, s->attribute);
            std::string unit;
            // Called for the label alone; the converted zero is dropped.
            units_.Convert(s->cls, s->attribute, 0.0, &unit);
            // A dashed series has its scale on the right, so it can share a lane with a solid one
            // whose scale is on the left. Both label boxes fit the margins set in PlotRect.
            const bool right = shape == Shape::Dashed;
            p.setPen(colour);
            const QRectF labels = right ? QRectF(plot.right() + 3, box.top(), 36, box.height())
                                        : QRectF(0, box.top(), plot.left() - 3, box.height());
            const Qt::Alignment side = right ? Qt::AlignLeft : Qt::AlignRight;
            // The scale's ends beside the lane (the lower one only where both fit), the
            // unit inside the lane's top left corner.
            p.drawText(labels, side | Qt::AlignTop, QString::number(hi, 'f', digits));
            if (box.height() >= 2 * fm.height())
                p.drawText(labels, side | Qt::AlignBottom, QString::number(lo, 'f', digits));
            if (!right && !unit.empty()) {
                p.drawText(QRectF(box.left() + 3, box.top(), box.width() / 4, fm.height()),
                           Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(unit));
            }
            if (shape == Shape::Bars) {
                // A bar covers 70 percent of three hours, centred on its time, and at least one
                // pixel: at 80 pixels a day three hours are 10 pixels and the bar is 7 wide.
                const double w = std::max(1.0, (xOf(first_ + 3.0 / 24.0) - xOf(first_)) * 0.7);
                for (const s_TimeSeriesPoint& pt : s->drawn) {
                    if (Missing(pt.value)) continue;
                    const double y = yOf(pt.value);
                    p.fillRect(QRectF(xOf(pt.time) - w / 2.0, y, w, yOf(lo) - y), colour);
                }
                continue;
            }
            // One polyline per run of values; a missing value breaks the line.
            const double width = right ? 1.5 : std::max(1.0, SeriesNumber(s, 4, 2));
            line.clear();
            for (const s_TimeSeriesPoint& pt : s->drawn) {
                if (Missing(pt.value)) {
                    // Draws the run collected so far and starts afresh, so no line bridges the
                    // gap. The call after the loop draws the last run, which no missing value
                    // ends.
                    DrawLine(p, line, colour, width, right, exact);
                    line.clear();
                    continue;
                }
                line.append(QPointF(xOf(pt.time), yOf(pt.value)));
            }
            DrawLine(p, line, colour, width, right, exact);
        }
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    if (zone) {
        for (const Series* s : order_) {
            if (s->cls != 15 || s->drawn.empty()) continue;
            // QRect::bottom() is the last row inside the plot, so one is added to make the strip
            // end exactly on it.
            const double top = plot.bottom() - zoneHeight + 1;
            for (std::size_t i = 0; i < s->drawn.size(); ++i) {
                const double x0 = xOf(s->drawn[i].time);
                // The last code holds for one step, not to the plot's end: a route's
                // points end at its arrival, and no code is known after it.
                double x1 = x0;
                if (i + 1 < s->drawn.size())
                    x1 = xOf(s->drawn[i + 1].time);
                else if (i > 0)
                    x1 = std::min<double>(plot.right(), x0 + (x0 - xOf(s->drawn[i - 1].time)));
                // At least one pixel wide, so a lone point, which has no neighbour to take a step
                // from, still shows.
                p.fillRect(QRectF(x0, top, std::max(1.0, x1 - x0), zoneHeight),
                           ZoneColour(zoneColours_, s->drawn[i].value));
            }
        }
    }
    // The border comes after lanes and alarm strip so that bars and zone colours do not cover it;
    // the time marks go on top of all.
    p.setPen(QPen(grid, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(plot);

    // The displayed forecast time.
    if (currentTime_ >= first_ && currentTime_ <= last_) {
        p.setPen(QPen(QColor(220, 0, 0), 2));
        const double x = xOf(currentTime_);
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    }
    // The time cursor with its time.
    if (cursorTime_ < kCursorLeft && cursorTime_ >= first_ && cursorTime_ <= last_) {
        const double x = xOf(cursorTime_);
        p.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        const QString label = FormatTime(TextProperty(28, "%d/%m %H:%M"), cursorTime_);
        const int w = fm.horizontalAdvance(label) + 6;
        // Centres the label on the cursor line but keeps it within the widget, so near an edge it
        // stops while the line goes on.
        const double left = std::clamp(x - w / 2.0, 0.0, static_cast<double>(width() - w));
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(QRectF(left, 0, w, plot.top()), Qt::AlignCenter, label);
    }
}

// Like GraphNumber but for one series, with a double as fallback so that callers can pass a
// negative one to tell unset from zero. The series pointer must not be null.
double WeatherGraph::SeriesNumber(const Series* s, std::int32_t id, double fallback) {
    const auto it = s->properties.find(id);
    if (it == s->properties.end()) return fallback;
    if (const auto* v = std::get_if<std::uint32_t>(&it->second)) return *v;
    return fallback;
}

void WeatherGraph::mouseMoveEvent(QMouseEvent* event) {
    const double t = TimeAtX(static_cast<int>(event->position().x()));
    if (t >= kCursorLeft) {
        // Reported once on the way out: after that the stored time is DBL_MAX, and further moves
        // in the margin send nothing. Only x is tested, so above and below the plot the cursor
        // still follows.
        if (cursorTime_ < kCursorLeft) SetCursorTime(DBL_MAX);
        return;
    }
    SetCursorTime(t);
}

void WeatherGraph::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // A fast mouse can leave the widget without a move event in the margin, so the cursor is taken
    // away here too, unless that has been done already.
    if (cursorTime_ < kCursorLeft) SetCursorTime(DBL_MAX);
}
