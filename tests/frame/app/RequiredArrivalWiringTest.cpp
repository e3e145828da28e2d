// The route table's required arrival and temporary-change value as the running main
// window connects them: monitoring shows the required time and the speed it needs while
// the next stop is the required-arrival waypoint; activation turns a temporary change 2
// into 1 and anything else into 0; the edit route command clears it.
#include <gtest/gtest.h>

#include <QLabel>
#include <QRegularExpression>

#include "DemoChartWindowTest.h"
#include "frame/app/AppRouteOperations.h"
#include "frame/app/AppWindows.h"
#include "frame/app/MainLoop.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/OwnShipState.h"
#include "frame/core/SettingsRecord.h"
#include "routes/RouteCalculation.h"
#include "routes/RouteState.h"
#include "sensors/ReceivedRoute.h"
#include "sensors/RouteOutputSnapshot.h"

namespace {

class RequiredArrivalWiringTest : public DemoChartWindowTest {
protected:
    void TearDown() override {
        RouteTableCalculation().requiredArrivalWaypoint = -1;
        RouteTableCalculation().requiredArrivalTime = 0;
        DemoChartWindowTest::TearDown();
        ResetRouteState();
        ResetReceivedRoute();
        PrimaryRoute.id = 0;
        PrimaryRoute.mode = 0;
        PrimaryRoute.count = 0;
        PublishRouteOutput(RouteOutputSnapshot{});
    }

    // A four-waypoint route received and confirmed; the display tick activates it with
    // the own ship on its first leg.
    void ActivateReceivedRoute(TForm1& f) {
        const double points[4][2] = {{59.41, 18.21}, {59.41, 18.31}, {59.46, 18.31}, {59.46, 18.41}};
        for (int i = 0; i < 4; ++i) ReceivedWaypoints[i + 1] = {true, points[i][0], points[i][1]};
        ReceivedRouteNumbers = {1, 2, 3, 4};
        PrimaryRoute.mode = 0;
        ASSERT_TRUE(BuildReceivedRoute());
        ASSERT_TRUE(WaitFor([] { return RouteActivationPending; }));
        OwnShipState.position1Lat = 59.41;
        OwnShipState.position1Lon = 18.23;
        OwnShipState.cog1 = 90.0f;
        OwnShipState.sog1 = 10.0f;
        OwnShipState.fixQuality = 1;
        OwnPositionKnown = true;
        ASSERT_TRUE(WaitFor([&] {
            f.iTimers1Timer1();
            return !RouteActivationPending && f.WpPanel->isVisible();
        }));
    }

    static QString Eta(TForm1& f) {
        auto* eta = f.WpPanel->findChild<QLabel*>(QStringLiteral("txETA"));
        return eta != nullptr ? eta->text() : QStringLiteral("<missing>");
    }
};

}  // namespace

TEST_F(RequiredArrivalWiringTest, ActivationCarriesOnlyAChartInsertion) {
    ASSERT_TRUE(WriteStartSettings(folder.Path(), {}));
    ASSERT_TRUE(OpenAndStartMainWindow(form));
    TForm1& f = *form;
    StopLoopTimers(f);
    ASSERT_NE(WpDlg, nullptr);
    struct Case {
        const char* name;
        int before, after;
    };
    const Case cases[] = {
        {"a chart insertion into the monitored route stays marked", 2, 1},
        {"a mark already carried over is dropped", 1, 0},
        {"none stays none", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetRouteState();
        ResetReceivedRoute();
        WpDlg->TemporaryChange = c.before;
        ActivateReceivedRoute(f);
        if (HasFatalFailure()) return;
        EXPECT_EQ(WpDlg->TemporaryChange, c.after);
        PrimaryRoute.mode = 0;
    }
    // Editing the route again stores the table's edits again.
    WpDlg->TemporaryChange = 1;
    CurrentRoute = &PrimaryRoute;
    f.RtEditExecute();
    EXPECT_EQ(WpDlg->TemporaryChange, 0);
}

TEST_F(RequiredArrivalWiringTest, MonitoringShowsTheRequiredTimeAndSpeed) {
    ASSERT_TRUE(WriteStartSettings(folder.Path(), {}));
    ASSERT_TRUE(OpenAndStartMainWindow(form));
    TForm1& f = *form;
    StopLoopTimers(f);
    ResetRouteState();
    SettingsRecord.wp_eta_curr = 1;
    ActivateReceivedRoute(f);
    if (HasFatalFailure()) return;
    ASSERT_EQ(NextStopWaypoint, 3) << "the last waypoint is the next stop";

    // Without a required arrival: the ETA at the target as day, hour and minute.
    ASSERT_TRUE(WaitFor([&] {
        f.iTimers1Timer1();
        return Eta(f).contains(QStringLiteral(".  "));
    })) << Eta(f).toStdString();

    // The table's required arrival at its last row (waypoint 3), two hours from now.
    const std::time_t at = std::time(nullptr) + 2 * 3600;
    RouteTableCalculation().requiredArrivalWaypoint = 4;
    RouteTableCalculation().requiredArrivalTime = at;
    std::tm local{};
    ASSERT_NE(localtime_r(&at, &local), nullptr);
    const QString clock = QString::asprintf("%02d:%02d", local.tm_hour, local.tm_min);
    const QRegularExpression required(QStringLiteral("^\\d\\d:\\d\\d   \\d+\\.\\d Kt$"));
    ASSERT_TRUE(WaitFor([&] {
        f.iTimers1Timer1();
        return required.match(Eta(f)).hasMatch();
    })) << Eta(f).toStdString();
    EXPECT_TRUE(Eta(f).startsWith(clock)) << Eta(f).toStdString();
    // About 8.7 NM to go in two hours.
    const double knots = Eta(f).section(QLatin1Char(' '), -2, -2).toDouble();
    EXPECT_GT(knots, 3.0);
    EXPECT_LT(knots, 6.0);

    // A required arrival at another waypoint than the next stop is not shown.
    RouteTableCalculation().requiredArrivalWaypoint = 2;
    ASSERT_TRUE(WaitFor([&] {
        f.iTimers1Timer1();
        return !required.match(Eta(f)).hasMatch();
    })) << Eta(f).toStdString();
}
