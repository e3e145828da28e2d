// Route activation and monitoring as the running main window drives them: a route
// received from other equipment is offered, confirmed, activated by the display tick and
// monitored into the course-deviation panel and the output snapshot.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>

#include "DemoChartWindowTest.h"
#include "frame/app/AppRouteOperations.h"
#include "frame/app/MainLoop.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/OwnShipState.h"
#include "routes/RouteState.h"
#include "sensors/ReceivedRoute.h"
#include "sensors/RouteOutputSnapshot.h"

namespace {

class RouteMonitoringWiringTest : public DemoChartWindowTest {
protected:
    void TearDown() override {
        DemoChartWindowTest::TearDown();
        ResetRouteState();
        ResetReceivedRoute();
        PrimaryRoute.id = 0;
        PrimaryRoute.mode = 0;
        PrimaryRoute.count = 0;
        PublishRouteOutput(RouteOutputSnapshot{});
    }
};

QString Title(QWidget* panel, const char* name) {
    auto* box = panel->findChild<QGroupBox*>(QString::fromLatin1(name));
    return box != nullptr ? box->title() : QStringLiteral("<missing>");
}

}  // namespace

TEST_F(RouteMonitoringWiringTest, ReceivedRouteIsConfirmedActivatedAndMonitored) {
    ASSERT_TRUE(WriteStartSettings(folder.Path(), {}));
    ASSERT_TRUE(OpenAndStartMainWindow(form));
    TForm1& f = *form;
    StopLoopTimers(f);
    ResetRouteState();
    ASSERT_NE(dynamic_cast<AppRouteOperations*>(&RouteOperations()), nullptr) << "installed at start-up";
    ASSERT_NE(ReceivedRouteSink, nullptr);

    // Four waypoints received (WPL) and named by an RTE.
    const double points[4][2] = {{59.41, 18.21}, {59.41, 18.31}, {59.46, 18.31}, {59.46, 18.41}};
    for (int i = 0; i < 4; ++i) ReceivedWaypoints[i + 1] = {true, points[i][0], points[i][1]};
    ReceivedRouteNumbers = {1, 2, 3, 4};
    PrimaryRoute.mode = 0;
    ASSERT_TRUE(BuildReceivedRoute());
    // The question opens after the tick that asked; the recorder answers Yes.
    ASSERT_TRUE(WaitFor([] { return RouteActivationPending; }));
    EXPECT_EQ(+PrimaryRoute.id, TemporaryRouteId);
    EXPECT_EQ(+PrimaryRoute.count, 4);

    // The own ship on the first leg.
    OwnShipState.position1Lat = 59.41;
    OwnShipState.position1Lon = 18.23;
    OwnShipState.cog1 = 90.0f;
    OwnShipState.sog1 = 10.0f;
    OwnShipState.fixQuality = 1;
    OwnPositionKnown = true;
    ASSERT_TRUE(WaitFor([&] {
        f.iTimers1Timer1();
        return f.WpPanel->isVisible() && Title(f.WpPanel, "boxCTS") == QStringLiteral("To WOP 2");
    })) << Title(f.WpPanel, "boxCTS").toStdString();
    EXPECT_EQ(ActiveWaypoint, 1);
    auto* xte = f.WpPanel->findChild<QLabel*>(QStringLiteral("txXTE"));
    ASSERT_NE(xte, nullptr);
    EXPECT_FALSE(xte->text().isEmpty());
    const RouteOutputSnapshot snapshot = ReadRouteOutput();
    EXPECT_TRUE(snapshot.waypointPanelShown);
    EXPECT_EQ(snapshot.primary.id, TemporaryRouteId);
    EXPECT_EQ(snapshot.primary.Count(), 4);
    EXPECT_EQ(snapshot.activeWaypoint, 1);
}
