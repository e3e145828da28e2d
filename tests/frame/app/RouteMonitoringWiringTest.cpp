// Route activation and monitoring as the running main window drives them: a route
// received from other equipment is offered, confirmed, activated by the display tick and
// monitored into the course-deviation panel, the output snapshot and the conning
// display's status word; the warning about its turns takes the pointer to the box.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include <QCursor>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QUdpSocket>

#include "DemoChartWindowTest.h"
#include "frame/app/AppRouteOperations.h"
#include "frame/app/MainLoop.h"
#include "frame/app/MessageBox.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/OwnShipState.h"
#include "routes/RouteState.h"
#include "sensors/ConningComputations.h"
#include "sensors/OwnShipState.h"
#include "sensors/ReceivedRoute.h"
#include "sensors/RouteOutputSnapshot.h"
#include "sensors/SensorConfig.h"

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

namespace {

// "GPGGA" of a GPS fix at (lat, lon) in degrees north and east, now.
std::string Gga(double lat, double lon) {
    const auto minutes = [](double degrees) { return (degrees - std::floor(degrees)) * 60.0; };
    char body[128];
    std::snprintf(body, sizeof body, "GPGGA,120000.00,%02d%06.3f,N,%03d%06.3f,E,1,08,1.0,10.0,M,0.0,M,,",
                  static_cast<int>(lat), minutes(lat), static_cast<int>(lon), minutes(lon));
    return Sentence(body);
}

}  // namespace

// The conning output's route-end bit: set while the monitored route has passed its final
// waypoint, from the fix that takes the ship past it, and not before.
TEST_F(RouteMonitoringWiringTest, PassingTheFinalWaypointSetsTheRouteEndStatusBit) {
    const int port = FreeInputPort();
    ASSERT_NE(port, 0);
    ASSERT_TRUE(WriteStartSettings(folder.Path(), [&](SettingsRecordData& s) {
        FeedFromNetworkInput1(s, port, {{kSlotPosition1, kCodeGGA}, {kSlotCourse1, kCodeCourseVTG}});
        s.alarm_wp = 1;
    }));
    ASSERT_TRUE(OpenAndStartMainWindow(form));
    TForm1& f = *form;
    StopLoopTimers(f);
    ResetRouteState();
    QUdpSocket sender;
    const auto sail = [&](double lat, double lon) {
        const std::string text = Gga(lat, lon) + Sentence("GPVTG,090.0,T,,M,10.0,N,18.5,K,A");
        sender.writeDatagram(QByteArray::fromStdString(text), QHostAddress::LocalHost, static_cast<quint16>(port));
    };

    // The ship on the single leg from 18.21 E to 18.31 E along 59.41 N, heading east.
    ASSERT_TRUE(WaitFor([&] {
        sail(59.41, 18.23);
        f.iTimers1Timer1();
        return OwnPositionKnown && std::fabs(OwnShipState.position1Lon - 18.23) < 1e-6;
    }));
    ReceivedWaypoints[1] = {true, 59.41, 18.21};
    ReceivedWaypoints[2] = {true, 59.41, 18.31};
    ReceivedRouteNumbers = {1, 2};
    PrimaryRoute.mode = 0;
    ASSERT_TRUE(BuildReceivedRoute());
    ASSERT_TRUE(WaitFor([&] {
        sail(59.41, 18.23);
        f.iTimers1Timer1();
        return f.WpPanel->isVisible() && RouteMonitor.startTicks == 0;
    }));
    EXPECT_FALSE(RouteMonitor.finalPassed);
    EXPECT_EQ(OwnShipState.statusWord & kStatusRouteEnd, 0) << "the route's end is still ahead";

    // Some 50 m past the final waypoint it lies abaft the beam: the route has ended.
    ASSERT_TRUE(WaitFor([&] {
        sail(59.41, 18.3115);
        f.iTimers1Timer1();
        return (OwnShipState.statusWord & kStatusRouteEnd) != 0;
    })) << "final passed "
        << RouteMonitor.finalPassed;
    EXPECT_TRUE(RouteMonitor.finalPassed);
}

// A received route whose turns cannot be sailed with the default turn radius: the
// warning opens with the pointer 25 pixels left of and 60 below the screen centre,
// where the box comes up, wherever the officer had left it.
TEST_F(RouteMonitoringWiringTest, TheTurnWarningTakesThePointerToTheMessagePosition) {
    // The setup's default turn radius: 1.0 NM.
    ASSERT_TRUE(WriteStartSettings(folder.Path(), [](SettingsRecordData& s) { s.defaultTurnRadius = 10; }));
    ASSERT_TRUE(OpenAndStartMainWindow(form));
    TForm1& f = *form;
    StopLoopTimers(f);
    ResetRouteState();
    struct Seen {
        std::string caption;
        QPoint pointer;
    };
    std::vector<Seen> seen;
    SetMessageBoxHandler([&](const MessageBoxRequest& r) {
        seen.push_back({r.caption, QCursor::pos()});
        return r.buttons == BoxButtons::Ok ? BoxAnswer::Ok : BoxAnswer::Yes;
    });
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    QCursor::setPos(screen->geometry().topLeft() + QPoint(5, 5));

    // Legs of 0.3 and 0.6 NM with right-angled turns: a 1 NM radius fits none of them.
    const double points[4][2] = {{59.41, 18.21}, {59.41, 18.22}, {59.42, 18.22}, {59.42, 18.23}};
    for (int i = 0; i < 4; ++i) ReceivedWaypoints[i + 1] = {true, points[i][0], points[i][1]};
    ReceivedRouteNumbers = {1, 2, 3, 4};
    PrimaryRoute.mode = 0;
    ASSERT_TRUE(BuildReceivedRoute());
    const auto warned = [&] {
        for (const Seen& s : seen)
            if (s.caption == "Warning !") return true;
        return false;
    };
    ASSERT_TRUE(WaitFor([&] {
        f.iTimers1Timer1();
        return warned();
    }));
    const QPoint expected = screen->geometry().center() + QPoint(-25, 60);
    for (const Seen& s : seen) {
        if (s.caption != "Warning !") continue;
        EXPECT_EQ(s.pointer, expected) << "the pointer was at " << s.pointer.x() << ", " << s.pointer.y();
    }
}
