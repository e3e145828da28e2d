// The meteogram's point and source in the started workstation: a left click on the chart
// moves the "Map Center" point (and turns "Cursor Pos" into "Map Center"), and the route
// bar's commands rebuild a route graph, which falls back to "Map Center" when the command
// took its route away.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDate>
#include <QToolButton>
#include <cstring>

#include "FakeDisplayViews.h"
#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/DisplayGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/StaticLayerGlobals.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/widgets/WeatherGraph.h"
#include "tests/platform/weatherengine/GribFixtures.h"
#include "weather/WeatherManager2.h"

namespace {

// Pixel (x, y) lies at longitude x / 300 and latitude 1 - y / 300 degrees: the chart's
// top left 600 x 600 pixels cover the forecast's two by two degrees.
class DegreeView : public RecordingView {
public:
    bool PositionToPixel(const geodesy::UnitPoint& p, IntPoint& pixel) const override {
        pixel = {static_cast<int>(geodesy::UnitsToDegrees(p.lon) * 300.0),
                 static_cast<int>((1.0 - geodesy::UnitsToDegrees(p.lat)) * 300.0)};
        return true;
    }
    bool PixelToPosition(const IntPoint& pixel, geodesy::UnitPoint& p) const override {
        p = geodesy::ToUnits({1.0 - pixel.y / 300.0, pixel.x / 300.0});
        return true;
    }
};

void ClearRoutes() {
    std::memset(static_cast<void*>(&PrimaryRoute), 0, sizeof PrimaryRoute);
    std::memset(static_cast<void*>(&SecondaryRoute), 0, sizeof SecondaryRoute);
    CurrentRoute = &PrimaryRoute;
}

class MeteogramRouteAndClickTest : public RecordingViewsFixtureOf<DegreeView> {
protected:
    void SetUp() override {
        RecordingViewsFixtureOf<DegreeView>::SetUp();
        ClearRoutes();
        ResetChartToolState();
    }
    void TearDown() override {
        ClearRoutes();
        ResetChartToolState();
        RecordingViewsFixtureOf<DegreeView>::TearDown();
    }

    // A temperature forecast over 1 S to 1 N and 0 to 2 E from today 00:00 UTC for two
    // days (so routes leaving within the hour have weather), the panel shown and its
    // Timeline open with the temperature drawn.
    void OpenTimeline() {
        ASSERT_NE(g_WeatherManager, nullptr);
        ASSERT_NE(WeatherDlg2, nullptr);
        std::vector<weathertest::GribField> fields;
        const QDate today = QDate::currentDate();
        for (int day = -1; day <= 2; ++day) {
            const QDate d = today.addDays(day);
            weathertest::GribField t;
            t.date = d.year() * 10000L + d.month() * 100L + d.day();
            t.lat1 = -1.0;
            t.lat2 = 1.0;
            t.values = {280, 281, 282, 283, 284, 285, 286, 287, 288};
            fields.push_back(t);
        }
        ASSERT_TRUE(weathertest::WriteGrib(dir / "f.grib2", fields));
        ASSERT_EQ(g_WeatherManager->LoadGribFile((dir / "f.grib2").string()), S_OK);
        ShownButton("WeatherBtn")->click();
        ASSERT_TRUE(WeatherDlg2->isVisible());
        WeatherDlg2->sbtTimeline->click();
        ASSERT_TRUE(WeatherDlg2->FTimelineShown);
        int row = -1;
        for (int r = 0; r < WeatherDlg2->sgParams->rowCount(); ++r)
            if (WeatherDlg2->sgParams->item(r, 0)->text() == QLatin1String("Temp.")) row = r;
        ASSERT_GE(row, 0);
        WeatherDlg2->ToggleGridRow(row);
    }

    // The first temperature the graph draws (degrees Celsius); DBL_MAX when none.
    double DrawnTemperature() const {
        for (const auto& p : WeatherDlg2->KVWGraph->DrawnSeries(3, 11))
            if (p.value < 1e10) return p.value;
        return DBL_MAX;
    }
    // The forecast's temperature at a pixel (degrees Celsius).
    double TemperatureAt(int x, int y) const {
        geodesy::UnitPoint p;
        main.PixelToPosition({x, y}, p);
        const auto snapshot = g_WeatherManager->Database()->Snapshot();
        double first = 0.0, last = 0.0;
        weatherengine::TimeSeriesProvider_FixedPoint probe;
        probe.SetDataSource(snapshot);
        probe.SetPoint(geodesy::UnitsToDegrees(p.lat), geodesy::UnitsToDegrees(p.lon));
        if (!probe.TimeRange(&first, &last)) return DBL_MAX;
        const auto one = probe.Series(3, 11, first, first, 1.0);
        return one.empty() ? DBL_MAX : one[0].value - 273.15;
    }
    // The pointer goes there, the display tick gives it its shape (away from the edges it
    // is no panning arrow), and the left button is pressed.
    void Click(int x, int y) {
        form->MapBoxMouseMove(form->MapBox, Qt::NoModifier, x, y);
        form->UpdateChartCursor();
        form->MapBoxMouseDown(nullptr, Qt::LeftButton, Qt::NoModifier, x, y);
    }
    void ChooseSource(int index) {
        WeatherDlg2->cmbGraphType->setCurrentIndex(index);
        ASSERT_EQ(WeatherDlg2->FGraphSource, index);
    }
    // A stored route of two waypoints along 0.2 N from 0.2 E to 1.8 E at 10 kn.
    static void MakeRoute(R_typ& route, std::uint32_t id) {
        std::memset(static_cast<void*>(&route), 0, sizeof route);
        route.wp[0].lon = geodesy::LonToUnits(0.2);
        route.wp[0].lat = geodesy::LatToUnits(0.2);
        route.wp[1].lon = geodesy::LonToUnits(1.8);
        route.wp[1].lat = geodesy::LatToUnits(0.2);
        route.count = 2;
        route.id = id;
        route.mode = kRouteReady;
        route.defaultSpeed = 100;
        std::snprintf(route.name, sizeof route.name, "route %u", id);
    }
    QToolButton* BarButton(const char* name) { return Control<QToolButton>(name); }

    weathertest::TempDir dir;
};

TEST_F(MeteogramRouteAndClickTest, ChartClickMovesTheMapCenterPoint) {
    OpenTimeline();
    ASSERT_GE(ScreenWidth, 600) << "clicks beyond the screen width are ignored";

    struct Case {
        const char* name;
        int source;       // graph source before the click
        int x, y;         // clicked pixel
        bool moves;       // the point (and the graph) follow the click
        int sourceAfter;  // graph source after the click
    };
    const Case cases[] = {
        {"Map Center", 0, 100, 300, true, 0},
        {"again elsewhere", 0, 500, 150, true, 0},
        {"Cursor Pos becomes Map Center", 2, 250, 450, true, 0},
        {"Vessel Pos stays", 1, 550, 550, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChooseSource(c.source);
        const EnginePosition pointBefore = WeatherPoint;
        const double graphBefore = DrawnTemperature();
        OverlayRedrawPending = false;
        Click(c.x, c.y);
        EXPECT_EQ(WeatherDlg2->FGraphSource, c.sourceAfter);
        EXPECT_EQ(WeatherDlg2->cmbGraphType->currentIndex(), c.sourceAfter);
        geodesy::UnitPoint clicked;
        main.PixelToPosition({c.x, c.y}, clicked);
        if (c.moves) {
            EXPECT_EQ(+WeatherPoint.lon, clicked.lon);
            EXPECT_EQ(+WeatherPoint.lat, clicked.lat);
            EXPECT_EQ(WeatherDlg2->FMeteogramPoint.lon, clicked.lon);
            EXPECT_EQ(WeatherDlg2->FMeteogramPoint.lat, clicked.lat);
            EXPECT_NEAR(DrawnTemperature(), TemperatureAt(c.x, c.y), 1e-6) << "the graph is of the clicked place";
            EXPECT_TRUE(OverlayRedrawPending) << "the chart's cross moves";
        } else {
            EXPECT_EQ(+WeatherPoint.lon, +pointBefore.lon);
            EXPECT_EQ(+WeatherPoint.lat, +pointBefore.lat);
            EXPECT_EQ(DrawnTemperature(), graphBefore);
        }
    }

    // With the Timeline closed a click leaves the point alone.
    WeatherDlg2->sbtTimeline->click();
    ASSERT_FALSE(WeatherDlg2->FTimelineShown);
    ChooseSource(0);
    const EnginePosition kept = WeatherPoint;
    Click(400, 400);
    EXPECT_EQ(+WeatherPoint.lon, +kept.lon);
    EXPECT_EQ(+WeatherPoint.lat, +kept.lat);
}

TEST_F(MeteogramRouteAndClickTest, RouteCommandsRebuildTheRouteGraphOrFallBack) {
    OpenTimeline();
    struct Case {
        const char* name;
        const char* button;  // route bar command
        bool secondary;      // the command works on route 2
        int sourceAfter;     // route 1 kept: 3; else "Map Center" (the source before the
                             // rebuild was a route)
    };
    const Case cases[] = {
        {"delete", "btnDelRt", false, 0},
        {"select", "btnPickRt", false, 0},
        {"draw", "btnDrawRt", false, 0},
        {"draw on, not in the store", "btnDrawPlusRt", false, 0},
        {"select route 2 keeps the route 1 graph", "btnPickRt", true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearRoutes();
        MakeRoute(PrimaryRoute, 17);
        MakeRoute(SecondaryRoute, 18);
        CurrentRoute = c.secondary ? &SecondaryRoute : &PrimaryRoute;
        ChooseSource(1);
        // As the route table does when a route changes under the open Timeline: the
        // departures (next full hour) and the route weather points.
        WeatherDlg2->UpdateRouteTimes(true);
        WeatherDlg2->RefreshRouteAlarms();
        ASSERT_FALSE(WeatherDlg2->FRoute1Points.empty()) << "route 1 has weather";
        ChooseSource(3);
        ASSERT_LT(DrawnTemperature(), 1e10) << "the route graph";
        QToolButton* command = BarButton(c.button);
        ASSERT_NE(command, nullptr);
        command->click();
        EXPECT_EQ(WeatherDlg2->FGraphSource, c.sourceAfter);
        EXPECT_EQ(WeatherDlg2->cmbGraphType->currentIndex(), c.sourceAfter);
        EXPECT_EQ(WeatherDlg2->FRoute1Points.empty(), c.sourceAfter != 3);
        EXPECT_LT(DrawnTemperature(), 1e10) << "a graph stays drawn";
        form->RtOkExecute(nullptr);  // ends the command's editing state
        ObjectSelectMode = kSelectNone;
    }

    // A point source is not rebuilt: the clicked meteogram point stays where it is.
    ClearRoutes();
    MakeRoute(PrimaryRoute, 17);
    ChooseSource(0);
    Click(100, 300);
    const geodesy::UnitPoint clicked = WeatherDlg2->FMeteogramPoint;
    BarButton("btnDrawRt")->click();
    EXPECT_EQ(WeatherDlg2->FGraphSource, 0);
    EXPECT_EQ(WeatherDlg2->FMeteogramPoint.lon, clicked.lon);
    EXPECT_EQ(WeatherDlg2->FMeteogramPoint.lat, clicked.lat);
    form->RtOkExecute(nullptr);

    // With the panel hidden the commands leave it alone.
    ClearRoutes();
    MakeRoute(PrimaryRoute, 17);
    ChooseSource(1);
    WeatherDlg2->UpdateRouteTimes(true);
    WeatherDlg2->RefreshRouteAlarms();
    ChooseSource(3);
    ShownButton("WeatherBtn")->click();
    ASSERT_FALSE(WeatherDlg2->isVisible());
    BarButton("btnPickRt")->click();
    EXPECT_EQ(WeatherDlg2->FGraphSource, 3);
    EXPECT_FALSE(WeatherDlg2->FRoute1Points.empty());
}

}  // namespace
