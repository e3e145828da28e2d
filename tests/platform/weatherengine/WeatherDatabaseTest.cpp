// The database's properties and value query, the alarm zone on a fixture wind field as
// the route analyser decides it and as the layer draws it, and the providers.
#include <gtest/gtest.h>

#include <algorithm>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <fstream>
#include <thread>

#include "GribFixtures.h"
#include "platform/chartengine/Projection.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/weatherengine/ChartWeatherView.h"
#include "platform/weatherengine/RouteAnalyzer.h"
#include "platform/weatherengine/TimeSeriesProviders.h"
#include "platform/weatherengine/WeatherDatabase.h"
#include "platform/weatherengine/WeatherLayerPainter.h"

using namespace weatherengine;
using weathertest::GribField;
using weathertest::TempDir;

namespace {

// Checks the weather database, the alarm zone, the layer drawing and the time series on small
// files that the tests write themselves. A test writes fields into a temporary folder, makes that
// file the database's forecast source, and then reads properties, queries values or takes a
// snapshot to analyse or draw. Drawn pictures are judged by their pixels through a view of simple
// geometry, which tells the pixel for a position. Times are days, so 0.25 is six hours. The last
// test replaces the forecast while other threads read it.
const double kT0 = OleDateFromCalendar(2026, 1, 1, 0, 0, 0);

// Wind on 4 x 3 nodes (0..2 N, 0..3 E), blowing east; 20 m/s on the marked nodes,
// 5 m/s elsewhere. Two steps, 00 and 12 UTC, the same field.
const bool kStrong[3][4] = {{true, false, false, false}, {true, true, false, false}, {false, false, false, true}};

// Values go in row by row from latitude 0 northwards with longitude running fastest, which is why
// kStrong is indexed [j][i]. With v at 0 the speed equals u, so a strong node reads exactly 20.
// The assertion returns from this helper only; its caller goes on and meets the failure when it
// loads the file.
void WriteWind(const std::filesystem::path& file) {
    std::vector<GribField> fields;
    for (long time : {0L, 1200L}) {
        GribField u, v;
        u.shortName = "10u";
        v.shortName = "10v";
        u.time = v.time = time;
        u.ni = v.ni = 4;
        u.nj = v.nj = 3;
        u.lat1 = v.lat1 = 0;
        u.lat2 = v.lat2 = 2;
        u.lon1 = v.lon1 = 0;
        u.lon2 = v.lon2 = 3;
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 4; ++i) {
                u.values.push_back(kStrong[j][i] ? 20 : 5);
                v.values.push_back(0);
            }
        fields.push_back(u);
        fields.push_back(v);
    }
    ASSERT_TRUE(weathertest::WriteGrib(file, fields));
}

// A plain equirectangular view: 100 pixels per degree, north up, west edge -1 E,
// north edge 3 N.
class PlainView : public WeatherView {
public:
    QSize Size() const override { return {600, 500}; }
    // The two conversions must stay inverses of each other. For 1 N 2 E, x is (2 + 1) * 100 = 300
    // and y is (3 - 1) * 100 = 200; back again, 3 - 200 / 100 = 1 and 300 / 100 - 1 = 2. The
    // window spans 1 W to 5 E and 3 N to 2 S, which leaves a margin around the wind grid.
    QPointF ToWindow(double lat, double lon) const override { return {(lon + 1) * 100, (3 - lat) * 100}; }
    std::pair<double, double> ToGeo(const QPointF& p) const override { return {3 - p.y() / 100, p.x() / 100 - 1}; }
};

// The application object is made at the first call and shared by later ones, because Qt permits
// one per process. It keeps a reference to argc and uses argv, so both are static and outlive the
// call.
QGuiApplication& App() {
    static int argc = 1;
    static char name[] = "weatherengine_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return app;
}

}  // namespace

TEST(WeatherDatabase, PropertiesListForecastAndCyclonesTogether) {
    TempDir dir;
    WriteWind(dir / "w.grib2");
    std::ofstream(dir / "c.cyclones.xml")
        << "<cyclones><cyclone name=\"GAMMA\" category=\"4\" wmoHeader=\"WTPQ\">"
           "<point observation=\"3\" time=\"2026-01-01T06:00:00Z\" lat=\"1\" lon=\"1\" speed=\"3\"/>"
           "</cyclone></cyclones>";
    WeatherDatabase db;
    std::array<std::uint8_t, 16> guid{};
    EXPECT_EQ(db.GetDatabaseGuid(&guid), S_OK);
    EXPECT_EQ(guid[0], 0xC5);
    EXPECT_EQ(db.SetSource(""), S_OK);
    EXPECT_EQ(db.SetProperty(kPropForecastFile, (dir / "w.grib2").string()), S_OK);
    EXPECT_EQ(db.SetProperty(kPropCycloneFile, (dir / "c.cyclones.xml").string()), S_OK);
    // The offset is in days: 0.25 adds six hours to reported times and is taken off the times in
    // queries.
    ASSERT_EQ(db.SetProperty(kPropTimeOffset, 0.25), S_OK);

    PropertyValue count;
    ASSERT_EQ(db.GetProperty(kPropParameterCount, &count), S_OK);
    // Wind gives two entries, itself and the alarm zone, and the cyclone two more. The assertion
    // stops the test before the loop reads four indexes.
    ASSERT_EQ(std::get<std::int32_t>(count), 4);
    const std::int32_t kinds[] = {kKindWind, kKindAlarmZone, kKindCycloneTrack, kKindCyclone};
    for (int i = 0; i < 4; ++i) {
        PropertyValue kind, first, last;
        ASSERT_EQ(db.GetParameterProperty(i, kPropParamKind, &kind), S_OK);
        EXPECT_EQ(std::get<std::int32_t>(kind), kinds[i]);
        ASSERT_EQ(db.GetParameterProperty(i, kPropParamFirstTime, &first), S_OK);
        ASSERT_EQ(db.GetParameterProperty(i, kPropParamLastTime, &last), S_OK);
        // Times are given as UTC plus the offset.
        const double utcFirst = i < 2 ? kT0 : kT0 + 0.25;
        // The cyclone's single point is at 06:00 UTC, so its first and last times are both kT0 +
        // 0.25 + 0.25 = kT0 + 0.5. The wind runs from kT0 + 0.25 to kT0 + 0.75.
        EXPECT_NEAR(std::get<OleDate>(first).days, utcFirst + 0.25, 1e-9) << i;
        EXPECT_NEAR(std::get<OleDate>(last).days, (i < 2 ? kT0 + 0.5 : kT0 + 0.25) + 0.25, 1e-9) << i;
    }
    PropertyValue none;
    EXPECT_EQ(db.GetParameterProperty(4, kPropParamKind, &none), E_INVALIDARG);

    // A query at local 06:00 + 6 h offset is 06:00 UTC: on the cyclone.
    std::vector<WeatherValueQuery> q(5);
    const std::int32_t quantities[] = {kQtyObservation, kQtyCategory, kQtyName, kQtyDateTime, kQtyMaxGust};
    for (int i = 0; i < 5; ++i) {
        q[i].kind = kKindCyclone;
        q[i].quantity = quantities[i];
        q[i].time = kT0 + 0.25 + 0.25;
        // This is 0.2 degrees north of the cyclone, so a hit depends on the radius passed as the
        // parameter.
        q[i].latitude = 1.2;
        q[i].longitude = 1;
        q[i].parameter = kCycloneHitRadius;
    }
    WeatherValueQuery wind;
    wind.kind = kKindWind;
    wind.quantity = kQtySpeed;
    wind.time = kT0 + 0.25;
    wind.latitude = 0;
    wind.longitude = 0;
    q.push_back(wind);
    ASSERT_EQ(db.QueryValues(q), S_OK);
    EXPECT_EQ(std::get<std::int16_t>(q[0].value), 3);
    EXPECT_EQ(std::get<std::int16_t>(q[1].value), 4);
    EXPECT_EQ(std::get<std::string>(q[2].value), "GAMMA");
    EXPECT_NEAR(std::get<OleDate>(q[3].value).days, kT0 + 0.5, 1e-9);
    EXPECT_FALSE(HasValue(q[4].value));  // no gust given
    EXPECT_DOUBLE_EQ(std::get<double>(q[5].value), 20.0);

    // A failed forecast load leaves no forecast; the cyclones stay.
    EXPECT_EQ(db.SetProperty(kPropForecastFile, (dir / "nothing.grib2").string()), WE_E_FILE_NOT_FOUND);
    db.GetProperty(kPropParameterCount, &count);
    EXPECT_EQ(std::get<std::int32_t>(count), 2);
    EXPECT_EQ(db.SetProperty(kPropForecastFile, 5), E_INVALIDARG);
}

TEST(WeatherDatabase, AlarmZoneOnRouteAndChartCoverTheSameCells) {
    App();
    TempDir dir;
    WriteWind(dir / "w.grib2");
    WeatherDatabase db;
    ASSERT_EQ(db.SetProperty(kPropForecastFile, (dir / "w.grib2").string()), S_OK);
    const auto snap = db.Snapshot();
    ConditionsInterpreter expression;
    ASSERT_EQ(expression.SetExpression("4,15,>,12.861111"), S_OK);

    // Route points at every node and 0.4 cells off it: the node's cell decides.
    std::vector<RouteAnalysisPoint> route;
    std::vector<std::int32_t> expected;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i)
            for (double off : {0.0, 0.4, -0.4}) {
                // Latitude moves by off and longitude by its opposite, so the points leave the
                // node diagonally. Staying under 0.5 keeps the same node nearest: node 1,1 with
                // 0.4 is tested at 1.4 N 0.6 E and still alarms. At node 0,0 the same step gives
                // longitude -0.4, outside the grid, so no data is expected although the node is
                // strong.
                RouteAnalysisPoint p;
                p.time = kT0 + 0.1;
                p.latitude = j + off;
                p.longitude = i - off;
                route.push_back(p);
                const bool inside = p.latitude >= 0 && p.latitude <= 2 && p.longitude >= 0 && p.longitude <= 3;
                expected.push_back(!inside ? kZoneNoData : kStrong[j][i] ? kZoneAlarm : kZoneClear);
            }
    RouteAnalysisPoint late;
    late.time = kT0 + 0.6;  // after the forecast
    route.push_back(late);
    expected.push_back(kZoneNoData);
    WeatherRouteAnalyzer analyzer;
    EXPECT_EQ(analyzer.Analyze(route), E_FAIL);
    analyzer.SetDataSource(snap);
    // The interpreter is passed by address and stays owned by the test, so it is declared ahead of
    // the analyser and outlives it.
    analyzer.SetInterpreter(&expression);
    ASSERT_EQ(analyzer.Analyze(route), S_OK);
    for (size_t k = 0; k < route.size(); ++k)
        EXPECT_EQ(route[k].result, expected[k]) << route[k].latitude << " " << route[k].longitude;

    // The drawn zone: red over exactly the strong nodes' cells, and only where the grid has
    // values: a strong node on the grid's edge paints no half cell beyond it, where the
    // route above finds no data.
    WeatherDrawSettings settings;
    settings.time = kT0 + 0.1;
    settings.expression = expression.Expression();
    settings.layers.push_back({kDrawFill, kKindAlarmZone});
    PlainView view;
    QImage image(view.Size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // The inner scope destroys the painter, which ends painting before the pixels are read and
        // lets the second painter below open the same image.
        QPainter painter(&image);
        ASSERT_TRUE(DrawWeatherLayer(painter, view, *snap, settings));
    }
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i)
            for (double dy : {0.02, 0.45, -0.02, -0.45})
                for (double dx : {0.02, 0.45, -0.02, -0.45}) {
                    // At 100 pixels per degree the samples lie 2 and 45 pixels from the node: one
                    // just beside it, one just inside the cell border at 50. None falls on a
                    // border, where rounding could choose the side.
                    const double lat = j + dy, lon = i + dx;
                    const bool inside = lat >= 0 && lat <= 2 && lon >= 0 && lon <= 3;
                    const QPoint px = view.ToWindow(lat, lon).toPoint();
                    const bool red = image.pixelColor(px) != QColor(Qt::white);
                    EXPECT_EQ(red, inside && kStrong[j][i]) << "node " << i << "," << j << " at " << lat << " " << lon;
                }
    // Outside the grid's cells nothing is drawn.
    EXPECT_EQ(image.pixelColor(view.ToWindow(2.8, 1).toPoint()), QColor(Qt::white));

    // A stop request ends the drawing early.
    std::atomic<bool> stop{true};
    QPainter painter(&image);
    EXPECT_FALSE(DrawWeatherLayer(painter, view, *snap, settings, &stop));
}

TEST(WeatherDatabase, EveryLayerDraws) {
    App();
    TempDir dir;
    WriteWind(dir / "w.grib2");
    GribField p;
    p.shortName = "prmsl";
    p.ni = 4;
    p.nj = 3;
    p.lat1 = 0;
    p.lat2 = 2;
    p.lon1 = 0;
    p.lon2 = 3;
    // Rows run from 0 N northwards. The 100400 at 1 N 1 E is lower than all eight nodes around it,
    // which gives the pressure layers an inner minimum.
    p.values = {101000, 101200, 101400, 101000, 100800, 100400, 101300, 101100, 101000, 101300, 101500, 101700};
    // The wind cases below expect ink, so this write to the same path has to leave the messages
    // from WriteWind in the file.
    ASSERT_TRUE(weathertest::WriteGrib(dir / "w.grib2", {p}));
    WeatherDatabase db;
    ASSERT_EQ(db.SetProperty(kPropForecastFile, (dir / "w.grib2").string()), S_OK);
    const auto snap = db.Snapshot();
    PlainView view;
    for (std::int32_t kind : {kKindPressure, kKindPressureHL, kKindWind}) {
        for (std::int32_t layer : {kDrawFill, kDrawLines, kDrawSymbols}) {
            for (std::int32_t style : {0, 1}) {
                WeatherDrawSettings s;
                s.time = kT0;
                s.layers.push_back({layer, kind});
                s.properties[kStyleWind] = style;
                s.properties[kUnitWind] = style ? 0 : 2;
                QImage image(view.Size(), QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::white);
                QPainter painter(&image);
                EXPECT_TRUE(DrawWeatherLayer(painter, view, *snap, s));
                painter.end();
                // Of the 18 cases, 6 must leave the picture white: kKindPressureHL draws only
                // symbols, and wind has no lines. Such a pair is still no error, since the call
                // above must return true for it too.
                const bool expectInk =
                    !(kind == kKindPressureHL && layer != kDrawSymbols) && !(kind == kKindWind && layer == kDrawLines);
                bool ink = false;
                for (int y = 0; y < image.height() && !ink; y += 2)
                    for (int x = 0; x < image.width() && !ink; x += 2)
                        ink = image.pixelColor(x, y) != QColor(Qt::white);
                EXPECT_EQ(ink, expectInk) << "kind " << kind << " layer " << layer << " style " << style;
            }
        }
    }
}

// The same plain view, declaring itself north-up or not: the painter's one conversion
// per row and column must give the picture that converting every pixel gives.
class AlignedPlainView : public PlainView {
public:
    explicit AlignedPlainView(bool aligned) : aligned_(aligned) {}
    bool AxisAligned() const override { return aligned_; }

private:
    bool aligned_;
};

TEST(WeatherDatabase, NorthUpShortcutDrawsWhatEveryPixelGives) {
    App();
    TempDir dir;
    GribField p;
    p.shortName = "prmsl";
    p.ni = 4;
    p.nj = 3;
    p.lat1 = 0;
    p.lat2 = 2;
    p.lon1 = 0;
    p.lon2 = 3;
    p.values = {101000, 101200, 101400, 101000, 100800, 100400, 101300, 101100, 101000, 101300, 101500, 101700};
    std::vector<GribField> fields{p};
    // Both components get the same numbers, so the wind blows along one diagonal: 3 gives 4.24 m/s
    // towards the north-east, -4 gives 5.66 m/s towards the south-west. Mixed signs and speeds
    // make the arrows differ from node to node.
    for (const char* name : {"10u", "10v"}) {
        GribField w = p;
        w.shortName = name;
        w.values = {3, 8, -4, 12, 6, -9, 1, 15, -2, 7, 11, -5};
        fields.push_back(w);
    }
    ASSERT_TRUE(weathertest::WriteGrib(dir / "w.grib2", fields));
    WeatherDatabase db;
    ASSERT_EQ(db.SetProperty(kPropForecastFile, (dir / "w.grib2").string()), S_OK);
    const auto snap = db.Snapshot();
    WeatherDrawSettings s;
    s.time = kT0;
    s.layers = {{kDrawFill, kKindPressure}, {kDrawLines, kKindPressure}, {kDrawSymbols, kKindWind}};
    // Both pictures come from the same snapshot and settings; only the view's claim and the list
    // of placed items differ. The null pointer means there is no stop flag.
    auto draw = [&](bool aligned, WeatherPlacement* placed) {
        const AlignedPlainView view(aligned);
        QImage image(view.Size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        EXPECT_TRUE(DrawWeatherLayer(painter, view, *snap, s, nullptr, placed));
        return image;
    };
    WeatherPlacement slow, fast;
    const QImage every = draw(false, &slow);
    const QImage shortcut = draw(true, &fast);
    EXPECT_TRUE(every == shortcut);
    // Nodes 100 px apart: the arrows stand on the screen lattice, and the same ones.
    ASSERT_EQ(slow.items.size(), fast.items.size());
    for (size_t k = 0; k < slow.items.size(); ++k) EXPECT_EQ(slow.items[k].rect, fast.items[k].rect);
    // Two empty pictures would be equal as well; this makes sure that arrows were placed.
    EXPECT_GT(std::count_if(fast.items.begin(), fast.items.end(),
                            [](const auto& item) { return item.kind == WeatherPlacement::kArrow; }),
              10);
}

// Every wind arrow on the chart points where the wind goes: one step of a uniform wind,
// and the ink of each arrow (its head filled) lies towards that side of its middle.
TEST(WeatherDatabase, WindArrowsPointWhereTheWindGoes) {
    App();
    // Window y grows downwards, so a wind towards north has dy -1. The directions are unit
    // vectors, which makes the projections below lengths in pixels.
    struct Case {
        const char* wind;
        double u, v;    // m/s towards east and north
        double dx, dy;  // window direction the arrows must point to
    } cases[] = {{"towards east", 5, 0, 1, 0},
                 {"towards north", 0, 5, 0, -1},
                 {"towards south-west", -6, -6, -M_SQRT1_2, M_SQRT1_2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wind);
        TempDir dir;
        std::vector<GribField> fields;
        for (const char* name : {"10u", "10v"}) {
            GribField w;
            w.shortName = name;
            w.ni = 4;
            w.nj = 3;
            w.lat1 = 0;
            w.lat2 = 2;
            w.lon1 = 0;
            w.lon2 = 3;
            w.values.assign(12, std::string(name) == "10u" ? c.u : c.v);
            fields.push_back(w);
        }
        ASSERT_TRUE(weathertest::WriteGrib(dir / "w.grib2", fields));
        WeatherDatabase db;
        ASSERT_EQ(db.SetProperty(kPropForecastFile, (dir / "w.grib2").string()), S_OK);
        WeatherDrawSettings s;
        s.time = kT0;
        s.layers = {{kDrawSymbols, kKindWind}};
        s.properties[kUnitWind] = 2;  // arrows, not barbs
        PlainView view;
        QImage image(view.Size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        WeatherPlacement placed;
        {
            QPainter painter(&image);
            ASSERT_TRUE(DrawWeatherLayer(painter, view, *db.Snapshot(), s, nullptr, &placed));
        }
        int arrows = 0;
        for (const auto& item : placed.items) {
            if (item.kind != WeatherPlacement::kArrow) continue;
            // The item's rectangle can have fractions and reach beyond the window. It is widened
            // to whole pixels and cut to the image, so that the pixels read below exist.
            const QRect r = item.rect.toAlignedRect().intersected(image.rect());
            double sx = 0, sy = 0, ink = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) {
                    // Weights run from 0 for white to 1 for black, so the background does not
                    // count and the sums give the centre of the ink.
                    const double dark = 1.0 - qGray(image.pixel(x, y)) / 255.0;
                    sx += dark * x;
                    sy += dark * y;
                    ink += dark;
                }
            if (ink <= 0 || r != item.rect.toAlignedRect()) continue;  // cut by the window's edge
            ++arrows;
            const QPointF middle = item.rect.center();
            const QPointF towards(sx / ink - middle.x(), sy / ink - middle.y());
            // Splits the offset into parts along and square to the expected direction. Towards
            // north, with (dx, dy) = (0, -1), ink 3 pixels above the middle is (0, -3): along is 3
            // and across 0. An arrow drawn backwards gives -3 and fails.
            const double along = towards.x() * c.dx + towards.y() * c.dy;
            const double across = towards.x() * -c.dy + towards.y() * c.dx;
            EXPECT_GT(along, 1.0) << "arrow at " << middle.x() << "," << middle.y();
            EXPECT_LT(std::fabs(across), std::fabs(along)) << "arrow at " << middle.x() << "," << middle.y();
        }
        // Skipped items assert nothing, so the test needs a minimum number of whole arrows to mean
        // something.
        EXPECT_GT(arrows, 10);
    }
}

TEST(ChartWeatherView, NorthUpOnlyWithoutRotation) {
    chartengine::TGeoProjectionInit init;
    init.scale = 1000000;
    init.centreLat = geodesy::LatToUnits(38);
    init.centreLon = geodesy::LonToUnits(-76);
    init.densityX = init.densityY = 3780;
    for (const double rotation : {0.0, 30.0, 90.0}) {
        const chartengine::ViewTransform transform(init, rotation, 800, 600);
        const ChartWeatherView view(transform);
        // At 90 degrees the window's edges again follow the meridians and parallels, but a row
        // then shares its longitude instead of its latitude, so this counts as not aligned.
        EXPECT_EQ(view.AxisAligned(), rotation == 0.0) << rotation;
        if (!view.AxisAligned()) continue;
        // North-up: a row shares its latitude and a column its longitude.
        for (const QPointF& at : {QPointF(0, 0), QPointF(799, 17), QPointF(321, 599)}) {
            // Equality is exact, without tolerance, because the painter reuses one conversion for
            // a whole row or column.
            EXPECT_EQ(view.ToGeo(at).first, view.ToGeo(QPointF(5, at.y())).first);
            EXPECT_EQ(view.ToGeo(at).second, view.ToGeo(QPointF(at.x(), 5)).second);
        }
    }
}

TEST(TimeSeriesProviders, FixedPointAndArray) {
    TempDir dir;
    WriteWind(dir / "w.grib2");
    WeatherDatabase db;
    ASSERT_EQ(db.SetProperty(kPropForecastFile, (dir / "w.grib2").string()), S_OK);
    TimeSeriesProvider_FixedPoint fixed;
    fixed.SetDataSource(db.Snapshot());
    fixed.SetPoint(0, 0);
    ASSERT_EQ(fixed.SetAlarmExpression("4,15,>,12.861111"), S_OK);
    // Both ends are included: kT0 - 0.25 to kT0 + 0.75 by 0.25 makes five samples.
    const auto speed = fixed.Series(kKindWind, kQtySpeed, kT0 - 0.25, kT0 + 0.75, 0.25);
    ASSERT_EQ(speed.size(), 5u);
    EXPECT_EQ(speed[0].value, kNoValue);  // before the forecast: missing, not calm
    EXPECT_EQ(speed[1].value, 20.0);
    // Index 3 is 12 UTC, the last step, which still counts as inside the forecast; index 4, six
    // hours later, does not.
    EXPECT_EQ(speed[3].value, 20.0);
    EXPECT_EQ(speed[4].value, kNoValue);
    const auto alarm = fixed.AlarmSeries(kT0, kT0 + 0.5, 0.5);
    ASSERT_EQ(alarm.size(), 2u);
    EXPECT_EQ(alarm[0].value, kZoneAlarm);

    TimeSeriesProvider_Array array;
    EXPECT_EQ(array.SetSeries(7, speed), S_OK);
    EXPECT_EQ(array.Series(7).size(), 5u);
    EXPECT_TRUE(array.Series(8).empty());
    array.Clear();
    EXPECT_EQ(array.Count(), 0u);
}

TEST(WeatherDatabase, HandOverWhileOthersRead) {
    App();
    // A forecast read on another thread is handed over while readers query and draw snapshots;
    // a first decode during queries is shared safely (the ThreadSanitizer build checks this).
    TempDir dir;
    WriteWind(dir / "w.grib2");
    WeatherDatabase db;
    ASSERT_EQ(db.SetProperty(kPropForecastFile, (dir / "w.grib2").string()), S_OK);
    // Atomic, because the test's thread sets it while four others read it in their loops.
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!done) {
                const auto snap = db.Snapshot();
                // The time lies between the two steps and the position between four nodes. Each
                // node blows east with 5 or 20 m/s, so any mix of them is above 0.
                const auto v = snap->Value(kKindWind, kQtySpeed, kT0 + 0.2, 1.5, 1.5);
                if (v) {
                    EXPECT_GT(*v, 0.0);
                }
            }
        });
    }
    // The chart view's drawing thread draws the layer from its own snapshot meanwhile.
    readers.emplace_back([&] {
        PlainView view;
        WeatherDrawSettings s;
        s.time = kT0;
        s.layers.push_back({kDrawSymbols, kKindWind});
        s.layers.push_back({kDrawFill, kKindWind});
        while (!done) {
            const auto snap = db.Snapshot();
            QImage image(view.Size(), QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&image);
            DrawWeatherLayer(painter, view, *snap, s);
        }
    });
    for (int k = 0; k < 20; ++k) {
        HRESULT hr = E_FAIL;
        // The loading thread's part; every other one in this process, so that the first
        // decode of a step happens while the readers query it.
        auto ds = k % 2 ? GribDataset::LoadInProcess(dir / "w.grib2", &hr) : GribDataset::Load(dir / "w.grib2", &hr);
        ASSERT_EQ(hr, S_OK);
        db.SetForecast(std::move(ds));  // the GUI thread's part
    }
    // Set before the joins, which would otherwise wait for ever. The threads use db and done by
    // reference, so they must end before these go out of scope.
    done = true;
    for (auto& t : readers) t.join();
}
