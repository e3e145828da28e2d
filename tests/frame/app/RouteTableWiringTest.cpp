// The route table in the running main window: docked along the window's bottom; and its
// pick mode as the chart honours it: after a click in a column of waypoint values (1),
// texts (2) or positions (3) the chart pointer shows that a click picks (values and
// positions), and a click on a waypoint of the current route selects its row in the
// table instead of zooming in; after a click in any other column the chart click is the
// chart's again, and so it is while a route is being edited.
#include <gtest/gtest.h>

#include <QTableWidget>

#include "DemoChartWindowTest.h"
#include "chartdisplay/ChartPointer.h"
#include "chartdisplay/ChartToolState.h"
#include "frame/app/AppWindows.h"
#include "frame/app/RouteOperations.h"
#include "frame/app/RouteTableWiring.h"
#include "frame/core/GlobalTables.h"
#include "routes/RouteState.h"

namespace {

class RouteTableWiringTest : public DemoChartWindowTest {
protected:
    void TearDown() override {
        if (WpDlg != nullptr) WpDlg->hide();
        DemoChartWindowTest::TearDown();
        ResetRouteState();
        SecondaryRoute.id = 0;
        SecondaryRoute.mode = 0;
        SecondaryRoute.count = 0;
        CurrentRoute = &PrimaryRoute;
        RouteTablePickMode = 0;
    }

    // A complete four-waypoint route on the demo chart as the current route, drawn along
    // a row of the chart box.
    static void LoadRoute() {
        R_typ& route = SecondaryRoute;
        for (auto& wp : route.wp) wp = WP_typ{};
        for (int i = 0; i < 4; ++i) {
            const geodesy::UnitPoint u = geodesy::ToUnits({-40.50 + 0.01 * i, -20.05});
            route.wp[i].lon = u.lon;
            route.wp[i].lat = u.lat;
        }
        route.count = 4;
        route.mode = kRouteReady;
        route.id = TemporaryRouteId;  // in memory only: nothing goes to the store
        route.defaultSpeed = 100;
        route.defaultLane = 10;
        route.defaultTurnRadius = 20;
        CurrentRoute = &route;
        PrimaryRoute.mode = 0;
    }
    // Where the route drawing last put the waypoints (it writes their pixels).
    static void PlaceWaypoints() {
        for (int i = 0; i < 4; ++i) {
            SecondaryRoute.wp[i].screenX = 300 + 80 * i;
            SecondaryRoute.wp[i].screenY = 300;
        }
    }
};

}  // namespace

TEST_F(RouteTableWiringTest, TheChartClickPicksIntoTheTableColumn) {
    ASSERT_TRUE(WriteStartSettings(folder.Path(), {}));
    ASSERT_TRUE(OpenAndStartMainWindow(form));
    TForm1& f = *form;
    StopLoopTimers(f);
    ASSERT_NE(WpDlg, nullptr);
    ASSERT_GT(f.MapPanel->width(), 600);
    LoadRoute();
    WpDlg->show();
    ASSERT_TRUE(WaitFor([] { return WpDlg->isVisible() && WpDlg->Shown; }));
    RouteOperations().RecalculateRoute(true);
    ASSERT_GE(WpDlg->Grid->rowCount(), 4);

    struct Case {
        const char* name;
        int column;  // clicked in the table first
        int mode;    // the pick mode that click sets
        bool picks;  // the chart click on waypoint 3 selects row 3
        bool hook;   // the chart pointer shows the picking hook
    };
    const Case cases[] = {
        {"leg distance: no pick", 4, 0, false, false},     {"speed: waypoint values", 6, 1, true, true},
        {"stop time: waypoint values", 11, 1, true, true}, {"text", 12, 2, true, false},
        {"latitude: positions", 2, 3, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WpDlg->GridSelectCell(1, c.column);
        WpDlg->GridMouseDown(1, c.column);
        ASSERT_EQ(RouteTablePickMode, c.mode);
        ASSERT_EQ(WpDlg->SelectedRow, 1);
        PlaceWaypoints();

        const IntPoint at{SecondaryRoute.wp[2].screenX + 4, SecondaryRoute.wp[2].screenY - 3};
        f.MapBoxMouseMove(f.MapBox, Qt::NoModifier, at.x, at.y);
        f.UpdateChartCursor();
        EXPECT_EQ(f.ChartPointerShape() == chartcursor::kHook, c.hook) << f.ChartPointerShape();

        const int scaleStep = f.Scale.scaleStep;
        f.MapBoxMouseDown(f.MapBox, Qt::LeftButton, Qt::NoModifier, at.x, at.y);
        if (c.picks) {
            EXPECT_EQ(WpDlg->SelectedRow, 3);
            EXPECT_EQ(WpDlg->SelectedColumn, c.column) << "the column the navigator works in";
            EXPECT_EQ(f.Scale.scaleStep, scaleStep) << "a pick does not zoom";
        } else {
            EXPECT_EQ(WpDlg->SelectedRow, 1);
        }
        // Away from every waypoint the click is the chart's.
        WpDlg->GridSelectCell(1, c.column);
        PlaceWaypoints();
        f.MapBoxMouseDown(f.MapBox, Qt::LeftButton, Qt::NoModifier, 330, 360);
        EXPECT_EQ(WpDlg->SelectedRow, 1);
    }

    // While the route is edited the clicks are the editing's: no picking pointer.
    WpDlg->GridMouseDown(1, 2);
    ASSERT_EQ(RouteTablePickMode, 3);
    SecondaryRoute.mode = kRouteEditing;
    EXPECT_FALSE(RouteTableTakesChartPicks());
    f.MapBoxMouseMove(f.MapBox, Qt::NoModifier, 420, 310);
    f.UpdateChartCursor();
    EXPECT_NE(f.ChartPointerShape(), chartcursor::kHook);
    SecondaryRoute.mode = kRouteReady;
    // Hidden, the table takes no picks.
    WpDlg->hide();
    EXPECT_FALSE(RouteTableTakesChartPicks());
}

TEST_F(RouteTableWiringTest, TheTableLiesAlongTheBottom) {
    ASSERT_TRUE(WriteStartSettings(folder.Path(), {}));
    ASSERT_TRUE(OpenAndStartMainWindow(form));
    TForm1& f = *form;
    StopLoopTimers(f);
    ASSERT_NE(WpDlg, nullptr);
    ASSERT_GT(f.ScreenH(), WpDlg->height());
    LoadRoute();
    WpDlg->show();
    ASSERT_TRUE(WaitFor([] { return WpDlg->isVisible() && WpDlg->Shown; }));
    EXPECT_EQ(WpDlg->y() + WpDlg->height(), f.ScreenH());
    EXPECT_GE(WpDlg->y(), f.RouteBar->y() + f.RouteBar->height()) << "the route bar's buttons stay free";
    // Laid out again (another panel shown or hidden), it stays there.
    f.ArrangeFloatingPanels();
    EXPECT_EQ(WpDlg->y() + WpDlg->height(), f.ScreenH());
}
