// The meteogram widget over the engine's providers: all 17 series drawn over 3 and 10
// days (pictures written beside the test), the value under the time cursor against the
// provider's own value, units per (class, attribute), route series from the array
// provider, and the mouse-action signal when the cursor moves and leaves.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "platform/weatherengine/WeatherDatabase.h"
#include "platform/widgets/WeatherGraph.h"
#include "tests/platform/weatherengine/MeteogramFixture.h"
#include "tests/support/WidgetApplication.h"

using namespace weatherengine;

namespace {

struct Key {
    std::int32_t cls, attribute;
};
constexpr Key kSeries[17] = {{1, 5},   {3, 11}, {4, 15}, {4, 14}, {5, 15},  {5, 14},  {6, 18},  {10, 25}, {10, 24},
                             {10, 28}, {8, 25}, {8, 24}, {8, 28}, {11, 11}, {12, 32}, {14, 35}, {15, 38}};

class WeatherGraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(weathertest::WriteMeteogramForecast(dir / "f.grb2"));
        ASSERT_EQ(db.SetProperty(kPropForecastFile, (dir / "f.grb2").string()), S_OK);
        point = std::make_shared<TimeSeriesProvider_FixedPoint>();
        point->SetDataSource(db.Snapshot());
        point->SetPoint(43.0, 4.0);
        // Wind above 10 m/s: part of the days are in the alarm zone.
        ASSERT_EQ(point->SetAlarmExpression("4,15,>,10.000000"), S_OK);
        graph.resize(900, 300);
        for (const Key& k : kSeries) graph.set_TimeSeriesEnabled(k.cls, k.attribute, true);
        ASSERT_EQ(graph.set_DataProvider(std::shared_ptr<const TimeSeriesProvider_FixedPoint>(point)), S_OK);
    }
    QImage Picture() {
        QImage image(graph.size(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        graph.render(&image);
        return image;
    }

    // The program's one application, shared with the other widget tests: a second one
    // would orphan the first.
    const bool widgets = testsupport::EnsureWidgetApplication();  // before the widgets
    weathertest::TempDir dir;
    WeatherDatabase db;
    std::shared_ptr<TimeSeriesProvider_FixedPoint> point;
    WeatherGraph graph;
};

TEST_F(WeatherGraphTest, DrawsAllSeventeenSeriesOverThreeAndTenDays) {
    for (const std::uint32_t days : {3u, 10u}) {
        SCOPED_TRACE(days);
        graph.set_GraphProperty(0, days);
        double first = 0.0, last = 0.0;
        ASSERT_TRUE(graph.TimeWindow(&first, &last));
        EXPECT_NEAR(last - first, days, 1e-9);
        EXPECT_NEAR(first, OleDateFromCalendar(2026, 1, 1, 0, 0, 0), 1e-9) << "the axis starts at the first forecast";
        for (const Key& k : kSeries) {
            const auto drawn = graph.DrawnSeries(k.cls, k.attribute);
            ASSERT_FALSE(drawn.empty()) << k.cls << "," << k.attribute;
            int values = 0;
            for (const auto& p : drawn) values += p.value < 1e10 ? 1 : 0;
            EXPECT_GT(values, 3 * static_cast<int>(days)) << k.cls << "," << k.attribute;
            EXPECT_NEAR(drawn.back().time, last, 1e-9);
        }
        const QImage picture = Picture();
        const QString file = QStringLiteral("WeatherGraph-%1days.png").arg(days);
        EXPECT_TRUE(picture.save(file)) << "the picture goes beside the test";
        // Every kind's lane colour appears: the series were really drawn.
        std::set<QRgb> colours;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) colours.insert(picture.pixel(x, y));
        for (const QRgb expected : {qRgb(30, 30, 160), qRgb(200, 30, 30), qRgb(0, 130, 40), qRgb(150, 90, 20)})
            EXPECT_TRUE(colours.count(expected) > 0) << std::hex << expected;
    }
}

// On the night's dark face the graph lights nothing up: its plot area is a shade of the
// face, not white, and the series keep their hues lifted until they stand out from it;
// the legend shows them as the plot draws them.
TEST_F(WeatherGraphTest, OnADarkFaceThePlotIsDarkAndTheSeriesStandOut) {
    graph.set_GraphProperty(19, std::uint32_t{0xFF1E1E1Eu});
    const QImage picture = Picture();
    int white = 0, bright = 0;
    std::set<QRgb> colours;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            colours.insert(c.rgb());
            if (c.rgb() == qRgb(255, 255, 255)) ++white;
            if (c.lightness() > 200) ++bright;
        }
    EXPECT_EQ(white, 0) << "a white plot area at night";
    EXPECT_LT(bright, picture.width() * picture.height() / 100) << "bright areas at night";
    EXPECT_EQ(colours.count(qRgb(30, 30, 160)), 0u) << "the pressure drawn dark blue on a dark plot";
    QColor pressure = QColor(30, 30, 160).toHsl();
    pressure.setHsl(pressure.hslHue(), pressure.hslSaturation(), 140);
    EXPECT_GT(colours.count(pressure.rgb()), 0u) << "the pressure is not drawn lifted";

    QImage legend(40, 10, QImage::Format_ARGB32);
    legend.fill(Qt::black);
    QPainter painter(&legend);
    ASSERT_EQ(graph.DrawLegend(1, 5, legend.rect(), painter), S_OK);
    painter.end();
    EXPECT_EQ(legend.pixelColor(20, 5).rgb(), pressure.rgb()) << "the legend differs from the plot";
}

// The fast drawing against the exact one: the same picture but for the shading of
// line edges. Each case changes the graph from the one before (days, the cursor, line
// width, place, size, background), so a frame kept too long shows as a difference.
TEST_F(WeatherGraphTest, FastDrawingMatchesTheExactPicture) {
    struct Case {
        const char* name;
        std::function<void()> set;
    };
    const Case cases[] = {
        {"10 days", [&] { graph.set_GraphProperty(0, std::uint32_t{10}); }},
        {"3 days with the cursor and the current time",
         [&] {
             graph.set_GraphProperty(0, std::uint32_t{3});
             double first = 0.0;
             ASSERT_TRUE(graph.TimeWindow(&first, nullptr));
             graph.SetCurrentTime(first + 0.8);
             graph.SetCursorTime(first + 1.3);
         }},
        {"line width 3, another point, another size",
         [&] {
             graph.set_TimeSeriesProperty(1, 5, 4, std::uint32_t{3});
             point->SetPoint(45.5, 8.0);
             graph.set_DataProvider(std::shared_ptr<const TimeSeriesProvider_FixedPoint>(point));
             graph.resize(640, 260);
         }},
        {"a point outside the forecast on another background",
         [&] {
             point->SetPoint(-30.0, 100.0);
             graph.set_DataProvider(std::shared_ptr<const TimeSeriesProvider_FixedPoint>(point));
             graph.set_GraphProperty(19, std::uint32_t{0xFF203040u});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        graph.SetExactDrawing(true);
        const QImage exact = Picture();
        graph.SetExactDrawing(false);
        const QImage fast = Picture();
        const QImage again = Picture();  // from the kept frame
        ASSERT_EQ(exact.size(), fast.size());
        EXPECT_EQ(fast, again) << "the kept frame gives the same picture";
        // Pixels that differ visibly, and the mean difference over all channels.
        long long visible = 0, total = 0;
        for (int y = 0; y < exact.height(); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(exact.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(fast.constScanLine(y));
            for (int x = 0; x < exact.width(); ++x) {
                const int d = std::max({std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                                        std::abs(qBlue(a[x]) - qBlue(b[x]))});
                total += d;
                visible += d > 96 ? 1 : 0;
            }
        }
        const double pixels = static_cast<double>(exact.width()) * exact.height();
        EXPECT_LT(visible / pixels, 0.001) << visible << " pixels differ visibly";
        EXPECT_LT(total / pixels, 1.0) << "mean difference";
        if (::testing::Test::HasFailure()) {
            // The two pictures beside the test, to look at.
            const QString stem = QStringLiteral("WeatherGraph-case%1-").arg(&c - cases);
            exact.save(stem + QStringLiteral("exact.png"));
            fast.save(stem + QStringLiteral("fast.png"));
        }
    }
}

TEST_F(WeatherGraphTest, ValueUnderTheCursorIsTheProvidersValue) {
    double first = 0.0, last = 0.0;
    ASSERT_TRUE(graph.TimeWindow(&first, &last));
    double value = 0.0;
    EXPECT_LT(graph.get_ValueUnderCursor(4, 15, &value), 0) << "no cursor yet";
    for (const double offset : {0.0, 0.3, 1.126, 2.75}) {
        const double t = first + offset;
        graph.SetCursorTime(t);
        for (const Key& k : kSeries) {
            SCOPED_TRACE(std::to_string(k.cls) + "," + std::to_string(k.attribute) + " at " + std::to_string(offset));
            ASSERT_EQ(graph.get_ValueUnderCursor(k.cls, k.attribute, &value), S_OK);
            const auto one = k.cls == 15 ? point->AlarmSeries(t, t, 1) : point->Series(k.cls, k.attribute, t, t, 1);
            ASSERT_EQ(one.size(), 1u);
            // Without units set the graph shows pressure in hPa and temperatures in
            // degrees Celsius, the rest in base units.
            double expected = one[0].value;
            if (k.attribute == 5) expected /= 100.0;
            if (k.attribute == 11) expected -= 273.15;
            EXPECT_DOUBLE_EQ(value, expected);
        }
    }
    // The zone code follows the wind: somewhere in the days shown it is an alarm.
    bool alarm = false;
    for (double t = first; t <= last; t += 0.25) {
        graph.SetCursorTime(t);
        graph.get_ValueUnderCursor(15, 38, &value);
        alarm = alarm || value == 2.0;
    }
    EXPECT_TRUE(alarm);
    graph.SetCursorTime(DBL_MAX);
    EXPECT_LT(graph.get_ValueUnderCursor(4, 15, &value), 0) << "the cursor left";
}

TEST_F(WeatherGraphTest, UnitsAreKeptPerClassAndAttribute) {
    double first = 0.0;
    ASSERT_TRUE(graph.TimeWindow(&first, nullptr));
    WeatherUnitConvertor units = graph.get_UnitConvertor();
    EXPECT_EQ(units.SetUnit(4, 15, "beaufort"), S_OK);
    EXPECT_EQ(units.SetUnit(5, 15, "kt"), S_OK);
    EXPECT_EQ(units.SetUnit(1, 5, "furlongs"), E_INVALIDARG);
    graph.set_UnitConvertor(units);
    graph.SetCursorTime(first + 0.5);
    const double t = first + 0.5;
    double wind = 0.0, current = 0.0;
    ASSERT_EQ(graph.get_ValueUnderCursor(4, 15, &wind), S_OK);
    ASSERT_EQ(graph.get_ValueUnderCursor(5, 15, &current), S_OK);
    EXPECT_EQ(wind, std::floor(wind)) << "a Beaufort class";
    EXPECT_NEAR(current, point->Series(5, 15, t, t, 1)[0].value / (1852.0 / 3600.0), 1e-9) << "the current in knots";

    struct Case {
        const char* unit;
        std::int32_t cls, attribute;
        double base, shown;
        std::uint32_t digits;
    };
    const Case cases[] = {
        {"hPa", 1, 5, 101325, 1013.25, 1}, {"mmHg", 1, 5, 101325, 760.0, 1}, {"fahrenheit", 3, 11, 273.15, 32, 1},
        {"kelvin", 11, 11, 300, 300, 1},   {"m_s", 4, 15, 12.5, 12.5, 1},    {"beaufort", 4, 15, 17.2, 8, 0},
        {"beaufort", 4, 15, 0.1, 0, 0},    {"mph", 5, 15, 0.44704, 1, 1},    {"cm_s", 5, 15, 0.5, 50, 0},
        {"inch", 6, 18, 25.4, 1, 2},       {"ft", 10, 25, 0.3048, 1, 1},     {"m", 14, 35, 1.25, 1.25, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        WeatherUnitConvertor u;
        ASSERT_EQ(u.SetUnit(c.cls, c.attribute, c.unit), S_OK);
        EXPECT_NEAR(u.Convert(c.cls, c.attribute, c.base), c.shown, 0.01);
        EXPECT_EQ(u.Convert(c.cls, c.attribute, DBL_MAX), DBL_MAX) << "a missing value stays missing";
        graph.set_UnitConvertor(u);
        WeatherGraph::Value precision;
        ASSERT_EQ(graph.get_TimeSeriesProperty(c.cls, c.attribute, 1, &precision), S_OK);
        ASSERT_TRUE(std::holds_alternative<std::uint32_t>(precision));
        EXPECT_EQ(std::get<std::uint32_t>(precision), c.digits);
    }
}

TEST_F(WeatherGraphTest, RouteSeriesFromTheArrayProvider) {
    auto route = std::make_shared<TimeSeriesProvider_Array>();
    const double t0 = OleDateFromCalendar(2026, 1, 2, 0, 0, 0);
    route->SetSeries(TimeSeriesId(4, 15), {{t0, 10.0}, {t0 + 0.25, 20.0}, {t0 + 0.5, DBL_MAX}, {t0 + 0.75, 4.0}});
    route->SetSeries(TimeSeriesId(4, 14), {{t0, 90.0}, {t0 + 0.25, 270.0}});
    route->SetSeries(TimeSeriesId(15, 38), {{t0, 1.0}, {t0 + 0.25, 2.0}});
    ASSERT_EQ(graph.set_DataProvider(std::shared_ptr<const TimeSeriesProvider_Array>(route)), S_OK);
    double first = 0.0;
    ASSERT_TRUE(graph.TimeWindow(&first, nullptr));
    EXPECT_DOUBLE_EQ(first, t0) << "the axis starts at the first route point";
    struct Case {
        const char* name;
        std::int32_t cls, attribute;
        double time, value;
    };
    const Case cases[] = {
        {"on a point", 4, 15, t0 + 0.25, 20.0},
        {"between points: linear", 4, 15, t0 + 0.125, 15.0},
        {"next to a missing point", 4, 15, t0 + 0.6, DBL_MAX},
        {"after the last point", 4, 15, t0 + 2, DBL_MAX},
        {"a direction does not blend", 4, 14, t0 + 0.1, 90.0},
        {"a zone code does not blend", 15, 38, t0 + 0.2, 2.0},
        {"a series the route lacks", 1, 5, t0 + 0.1, DBL_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        graph.SetCursorTime(c.time);
        double value = 0.0;
        ASSERT_EQ(graph.get_ValueUnderCursor(c.cls, c.attribute, &value), S_OK);
        EXPECT_DOUBLE_EQ(value, c.value);
    }
    EXPECT_EQ(graph.DrawnSeries(4, 15).size(), 4u);
    EXPECT_TRUE(graph.DrawnSeries(1, 5).empty());
    EXPECT_FALSE(Picture().isNull());
}

TEST_F(WeatherGraphTest, TheRoutesZoneStripEndsWithTheRoute) {
    // A route of half a day in the alarm zone, on an axis of days.
    auto route = std::make_shared<TimeSeriesProvider_Array>();
    const double t0 = OleDateFromCalendar(2026, 1, 2, 0, 0, 0);
    route->SetSeries(TimeSeriesId(4, 15), {{t0, 12.0}, {t0 + 0.25, 14.0}, {t0 + 0.5, 13.0}});
    route->SetSeries(TimeSeriesId(15, 38), {{t0, 2.0}, {t0 + 0.25, 2.0}, {t0 + 0.5, 2.0}});
    ASSERT_EQ(graph.set_DataProvider(std::shared_ptr<const TimeSeriesProvider_Array>(route)), S_OK);
    const QImage picture = Picture();
    const QColor red(230, 0, 0);
    const int during = static_cast<int>(graph.XOfTime(t0 + 0.3));
    int strip = -1;
    for (int y = picture.height() - 1; y >= 0 && strip < 0; --y)
        if (picture.pixelColor(during, y) == red) strip = y;
    ASSERT_GE(strip, 0) << "no alarm strip under the route";
    EXPECT_EQ(picture.pixelColor(static_cast<int>(graph.XOfTime(t0 + 0.7)), strip), red) << "the last step";
    const double after = t0 + 1.5;
    ASSERT_LT(graph.XOfTime(after), graph.width()) << "the axis reaches past the arrival";
    EXPECT_NE(picture.pixelColor(static_cast<int>(graph.XOfTime(after)), strip), red)
        << "no alarm is shown after the route's end";
}

// The columns holding the day labels' ink under the plot, between two x positions.
std::pair<int, int> LabelInk(const QImage& picture, int from, int to) {
    const QRgb face = picture.pixel(0, picture.height() - 1);
    int first = -1, last = -1;
    for (int x = std::max(0, from); x < std::min(to, picture.width()); ++x)
        for (int y = picture.height() - 18; y < picture.height(); ++y)
            if (picture.pixel(x, y) != face) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

// In a narrow meteogram (the room beside the alarm list) the label of the day that starts
// at the axis' end is shown whole, as wide as the label of a day inside the plot, and not
// cut by the graph's edge.
TEST_F(WeatherGraphTest, TheLastDaysLabelIsWholeAtTheGraphsEdge) {
    ASSERT_EQ(graph.set_GraphProperty(21, std::string("%d.%m")), S_OK);
    graph.resize(328, 300);
    const QImage picture = Picture();
    const double day2 = OleDateFromCalendar(2026, 1, 2, 0, 0, 0);
    const int x2 = static_cast<int>(graph.XOfTime(day2)), x3 = static_cast<int>(graph.XOfTime(day2 + 1.0)),
              x4 = static_cast<int>(graph.XOfTime(day2 + 2.0));
    ASSERT_LT(x4, graph.width()) << "the axis ends before the graph's edge";
    const auto inside = LabelInk(picture, x2 - 1, x3 - 1);
    ASSERT_GE(inside.first, 0) << "no label under the second day";
    const auto last = LabelInk(picture, x4 - 1, graph.width());
    ASSERT_GE(last.first, 0) << "no label at the axis' end";
    EXPECT_LT(last.second, graph.width() - 1) << "the label runs into the graph's edge";
    EXPECT_GE(last.second - last.first, inside.second - inside.first - 1)
        << "the last label is " << last.second - last.first + 1 << " pixels wide, a whole one "
        << inside.second - inside.first + 1;
}

// The meteogram's wind arrows point where the wind goes, as the chart's do: the same day
// drawn with the wind going one way and the opposite way; the ink only the first picture
// has (its arrow heads) lies on that side of the ink only the second has.
TEST_F(WeatherGraphTest, WindArrowsPointWhereTheWindGoes) {
    const double t0 = OleDateFromCalendar(2026, 1, 2, 0, 0, 0);
    for (const Key& k : kSeries) graph.set_TimeSeriesEnabled(k.cls, k.attribute, k.cls == 4);
    auto picture = [&](double towards) {
        auto route = std::make_shared<TimeSeriesProvider_Array>();
        std::vector<s_TimeSeriesPoint> speed, direction;
        for (int h = 0; h <= 24; h += 3) {
            speed.push_back({t0 + h / 24.0, 8.0});
            direction.push_back({t0 + h / 24.0, towards});
        }
        route->SetSeries(TimeSeriesId(4, 15), speed);
        route->SetSeries(TimeSeriesId(4, 14), direction);
        EXPECT_EQ(graph.set_DataProvider(std::shared_ptr<const TimeSeriesProvider_Array>(route)), S_OK);
        return Picture();
    };
    struct Case {
        const char* wind;
        double towards;
        double dx, dy;  // picture direction of the arrows
    } cases[] = {{"towards east", 90, 1, 0}, {"towards north", 0, 0, -1}, {"towards south", 180, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wind);
        const QImage one = picture(c.towards), other = picture(std::fmod(c.towards + 180.0, 360.0));
        ASSERT_EQ(one.size(), other.size());
        // The background: the commonest colour of the picture.
        std::map<QRgb, int> counts;
        for (int y = 0; y < one.height(); ++y)
            for (int x = 0; x < one.width(); ++x) ++counts[one.pixel(x, y)];
        const QRgb background =
            std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
        QPointF sumOne, sumOther;
        int nOne = 0, nOther = 0;
        for (int y = 0; y < one.height(); ++y)
            for (int x = 0; x < one.width(); ++x) {
                if (one.pixel(x, y) == other.pixel(x, y)) continue;
                if (one.pixel(x, y) != background && other.pixel(x, y) == background) {
                    sumOne += QPointF(x, y);
                    ++nOne;
                } else if (other.pixel(x, y) != background && one.pixel(x, y) == background) {
                    sumOther += QPointF(x, y);
                    ++nOther;
                }
            }
        ASSERT_GT(nOne, 20) << "no arrows drawn";
        ASSERT_GT(nOther, 20) << "no arrows drawn";
        const QPointF shift = sumOne / nOne - sumOther / nOther;
        const double along = shift.x() * c.dx + shift.y() * c.dy;
        const double across = shift.x() * -c.dy + shift.y() * c.dx;
        EXPECT_GT(along, 1.0);
        EXPECT_LT(std::fabs(across), along);
    }
}

TEST_F(WeatherGraphTest, MouseActionFollowsTheCursorAndReportsLeaving) {
    std::vector<double> reports;
    QObject::connect(&graph, &WeatherGraph::MouseAction, [&](double date) { reports.push_back(date); });
    graph.show();
    const int y = graph.height() / 2;
    const int x = graph.width() / 2;
    QMouseEvent move(QEvent::MouseMove, QPointF(x, y), graph.mapToGlobal(QPointF(x, y)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&graph, &move);
    ASSERT_EQ(reports.size(), 1u);
    const double at = reports[0];
    EXPECT_DOUBLE_EQ(at, graph.TimeAtX(x));
    EXPECT_DOUBLE_EQ(graph.CursorTime(), at);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&graph, &leave);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_GT(reports[1], WeatherGraph::kCursorLeft);
    // Moving over the value labels left of the plot is no time either.
    QMouseEvent margin(QEvent::MouseMove, QPointF(2, y), graph.mapToGlobal(QPointF(2, y)), Qt::NoButton, Qt::NoButton,
                       Qt::NoModifier);
    QApplication::sendEvent(&graph, &margin);
    EXPECT_EQ(reports.size(), 2u) << "no second report while the cursor stays away";
}

TEST_F(WeatherGraphTest, PropertiesOfSeriesNotEnabledAreRefused) {
    WeatherGraph empty;
    EXPECT_EQ(empty.set_TimeSeriesProperty(4, 15, 0, true), E_INVALIDARG);
    WeatherGraph::Value v;
    EXPECT_EQ(empty.get_TimeSeriesProperty(4, 15, 1, &v), E_INVALIDARG);
    double value = 0.0;
    empty.SetCursorTime(46000.0);
    EXPECT_LT(empty.get_ValueUnderCursor(4, 15, &value), 0);
    EXPECT_EQ(empty.set_DataProvider(std::shared_ptr<const TimeSeriesProvider_FixedPoint>()), E_POINTER);
    EXPECT_FALSE(empty.TimeWindow(nullptr, nullptr)) << "no provider, no axis";
    QImage image(300, 150, QImage::Format_ARGB32);
    empty.resize(image.size());
    empty.render(&image);  // draws "No Data" without a provider
    QImage legend(40, 20, QImage::Format_ARGB32);
    legend.fill(Qt::white);
    QPainter p(&legend);
    EXPECT_EQ(graph.DrawLegend(4, 15, QRect(0, 0, 40, 20), p), S_OK);
    EXPECT_EQ(graph.DrawLegend(99, 1, QRect(0, 0, 40, 20), p), E_INVALIDARG);
}

}  // namespace
