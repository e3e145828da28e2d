#pragma once
// The main window over the shipped chart with the route state reset around each test, and
// the steps a navigator takes with the route bar: the ship over the bay, routes drawn by
// clicks where the controls and the chart are seen, R1 monitored.
#include <functional>
#include <vector>

#include <QLabel>
#include <QString>
#include <QToolButton>

#include "BundledChartWindowTest.h"
#include "RouteByClicks.h"
#include "chartdisplay/ChartToolState.h"
#include "frame/core/GlobalTables.h"
#include "routes/RouteState.h"
#include "sensors/RouteOutputSnapshot.h"
#include "tests/support/VisibleClick.h"

// Three waypoints in the bay south-east of Annapolis, clear of land.
inline const std::vector<geodesy::LatLon> kBayRoute = {{38.930, -76.420}, {38.945, -76.400}, {38.945, -76.375}};

class BayRouteWindowTest : public BundledChartWindowTest {
protected:
    void SetUp() override {
        BundledChartWindowTest::SetUp();
        ResetChartToolState();
        ResetRouteState();
        PrimaryRoute = R_typ{};
        SecondaryRoute = R_typ{};
        CurrentRoute = &PrimaryRoute;
    }
    void TearDown() override {
        BundledChartWindowTest::TearDown();
        ResetChartToolState();
        ResetRouteState();
        PrimaryRoute = R_typ{};
        SecondaryRoute = R_typ{};
        CurrentRoute = &PrimaryRoute;
        PublishRouteOutput(RouteOutputSnapshot{});
    }

    // The workstation started with `adjust` applied to its settings, as the navigator
    // sees it: the window shows with its first chart picture.
    void StartShown(const std::function<void(SettingsRecordData&)>& adjust = {}) {
        Start(adjust);
        ASSERT_TRUE(WaitUntilMainWindowShown(*form)) << "the main window never showed";
    }
    // The workstation over the bay, the own ship on the first leg of kBayRoute heading
    // along it at 10 kn: a fix written as the sensors write one, taken by the display
    // tick (the chart follows it), then the chart put over the bay.
    void StartOverTheBay(const std::function<void(SettingsRecordData&)>& adjust = {}) {
        ASSERT_NO_FATAL_FAILURE(StartShown(adjust));
        ASSERT_TRUE(TakeFix(38.932, -76.418, 45.0f, 10.0f)) << "the fix was not taken";
        ASSERT_TRUE(ShowChartAt(38.935, -76.400, 60000));
    }
    // Releases Auto where it is seen, so that the chart stays where it is put.
    void StopFollowingTheShip() {
        QToolButton* autoBtn = form->ToolButton(QStringLiteral("AutoBtn"));
        ASSERT_NE(autoBtn, nullptr);
        if (autoBtn->isChecked()) ASSERT_TRUE(testsupport::ClickVisible(autoBtn));
        ASSERT_FALSE(autoBtn->isChecked());
    }
    QToolButton* Bar(const char* name) const { return form->BarButton(QString::fromLatin1(name)); }
    // The chart's pixel of a position in the main view.
    QPoint PixelOf(const geodesy::LatLon& at) const {
        IntPoint pixel{};
        form->Chart()->DisplayView(ChartViewId::Main)->PositionToPixel(geodesy::ToUnits(at), pixel);
        return {pixel.x, pixel.y};
    }
    // Draws the current route by clicks: Draw, the points on the chart, OK.
    void DrawByClicks(const std::vector<geodesy::LatLon>& points) {
        ASSERT_NO_FATAL_FAILURE(DrawRouteByClicks(*form, [&] {
            std::vector<QPoint> pixels;
            for (const geodesy::LatLon& p : points) pixels.push_back(PixelOf(p));
            return pixels;
        }));
    }
    // Opens the route bar with R1 current.
    void OpenRouteBar() {
        if (!form->RouteBar->isVisible()) {
            ASSERT_TRUE(testsupport::ClickVisible(form->ToolButton(QStringLiteral("RouteBtn"))));
        }
        ASSERT_TRUE(form->RouteBar->isVisible());
    }
    // R1 drawn by clicks and monitored: the panel shows its readouts.
    void MonitorBayRoute(const std::function<void(SettingsRecordData&)>& adjust = {}) {
        ASSERT_NO_FATAL_FAILURE(StartOverTheBay(adjust));
        ASSERT_NO_FATAL_FAILURE(DrawAndMonitorBayRoute());
    }
    // On a started workstation: R1 drawn by clicks and monitored.
    void DrawAndMonitorBayRoute() {
        ASSERT_NO_FATAL_FAILURE(OpenRouteBar());
        ASSERT_TRUE(testsupport::ClickVisible(Bar("btnR1")));
        ASSERT_NO_FATAL_FAILURE(DrawByClicks(kBayRoute));
        ASSERT_EQ(+PrimaryRoute.count, 3);
        ASSERT_TRUE(WaitFor([&] {
            form->iTimers1Timer1();
            return form->WpPanel->isVisible() && !Text("txDTGend").isEmpty();
        })) << "R1 is not monitored";
    }
    QString Text(const char* name) const {
        if (auto* label = form->WpPanel->findChild<QLabel*>(QString::fromLatin1(name))) return label->text();
        if (auto* button = form->WpPanel->findChild<QToolButton*>(QString::fromLatin1(name))) return button->text();
        return QStringLiteral("<none>");
    }
    // A few display ticks: the readouts are written again.
    void Ticks(int n = 3) {
        for (int i = 0; i < n; ++i) form->iTimers1Timer1();
    }
};
