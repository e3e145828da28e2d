// The alarm list and the windows over the chart while the navigator works a route, at the
// screen sizes of the bridge: the list stays a bounded strip at the chart's foot whose top
// edge does not move while rows arrive, so a click meant for the chart just above it
// reaches the chart; the windows opened over the chart leave the monitored route's leg
// ahead of the ship in sight where the chart has room.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QToolButton>

#include "BayRouteWindowTest.h"
#include "alarms/AlarmCode.h"
#include "alarms/AlarmManager.h"
#include "alarms/TAlarmDlg.h"
#include "alarms/TAlarmList.h"
#include "chartdata/windows/TKV93Inspector.h"
#include "frame/app/AppWindows.h"
#include "mariner/TQueryDlg.h"
#include "mariner/TSymbDlg.h"
#include "mariner/TTrackDlg.h"
#include "routes/TWpDlg.h"
#include "tests/support/OffscreenScreen.h"
#include "tests/support/VisibleClick.h"

namespace {

QRect GlobalRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

std::string Describe(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

class AlarmListOverTheRouteTest : public BayRouteWindowTest, public ::testing::WithParamInterface<QSize> {
protected:
    void SetUp() override {
        if (!testsupport::UseOffscreenScreen(GetParam()))
            GTEST_SKIP() << "needs a screen of its own size: run it alone (ctest does)";
        BayRouteWindowTest::SetUp();
    }
    // The workstation on the screen of the case's size, the ship on the bay route's first
    // leg, the chart over the bay and no longer following the ship.
    void StartOnTheScreenOverTheBay(const std::function<void(SettingsRecordData&)>& adjust = {}) {
        ASSERT_NO_FATAL_FAILURE(StartShown(adjust));
        ASSERT_TRUE(WaitFor([&] { return form->width() == GetParam().width() && form->MainPanel->isVisible(); }));
        ASSERT_TRUE(TakeFix(38.932, -76.418, 45.0f, 10.0f)) << "the fix was not taken";
        ASSERT_NO_FATAL_FAILURE(StopFollowingTheShip());
        ASSERT_TRUE(ShowChartAt(38.940, -76.400, 60000));
    }
    // Rows as the alarm manager lists them: lost sensors, or a station notice long enough
    // to wrap in the list.
    static void RaiseAlarms(int first, int count) {
        static const std::pair<AlarmCode, const char*> kLost[] = {
            {264, "Position 2"}, {274, "Heading 1"}, {275, "Heading 2"}, {276, "Water Speed"},
            {525, "COG/SOG 1"},  {535, "Depth"},     {536, "Wind"}};
        for (int i = first; i < first + count; ++i) {
            const auto& [code, sensor] = kLost[i];
            TheAlarmManager->RaiseAlarm(alarmkey::Single(code), code, std::string("Lost Sensor! ") + sensor);
        }
    }
    static void RaiseStationNotice(int n) {
        TheAlarmManager->RaiseAlarm(alarmkey::kNoticeFirst + 700 + n, alarmcode::kStartUpNotice,
                                    "Position 2 lost: no sentence from the second receiver for more than 30 "
                                    "seconds, dead reckoning from the last fix of the first one");
    }
    // R1 drawn on the bay route by clicks and monitored from the ship on its first leg,
    // the chart over the bay.
    void MonitorTheBayRoute() {
        ASSERT_NO_FATAL_FAILURE(DrawAndMonitorBayRoute());
        ASSERT_GE(ActiveWaypoint, 1);
        ASSERT_TRUE(ShowChartAt(38.940, -76.400, 60000));
    }
    // The leg on the screen: points along it from the ship to the waypoint steered to.
    std::vector<QPoint> LegPoints() {
        form->iTimers1Timer1();
        const QPoint ship = form->MapBox->mapToGlobal(QPoint(OwnShipPixel.x, OwnShipPixel.y));
        const WP_typ& next = PrimaryRoute.wp[ActiveWaypoint];
        const QPoint to =
            form->MapBox->mapToGlobal(PixelOf(geodesy::FromUnits(geodesy::UnitPoint{next.lon, next.lat})));
        std::vector<QPoint> points;
        for (int i = 0; i <= 20; ++i) points.push_back(ship + (to - ship) * (i / 20.0));
        return points;
    }
    // The list shows at least `rows` alarms, every one the manager lists.
    static bool Listed(int rows) {
        return WaitFor([rows] {
            const int listed = static_cast<int>(TheAlarmManager->List().size());
            return AlarmList->isVisible() && listed >= rows && AlarmList->RowCount() == listed + 1;
        });
    }
};

// At both screens: with two station notices and five alarms the list is shown by the
// banner's Show button and is no more than a quarter of the screen high. A route is being
// drawn; between the third and the fourth click, which falls on the chart just above the
// list, two more alarms arrive: the list's top edge stays, the click reaches the chart
// and the route gets its fourth waypoint.
TEST_P(AlarmListOverTheRouteTest, RowsArrivingBetweenTwoChartClicksLeaveTheClickToTheChart) {
    ASSERT_NO_FATAL_FAILURE(StartOnTheScreenOverTheBay());
    ASSERT_NE(TheAlarmManager, nullptr);
    RaiseStationNotice(1);
    RaiseStationNotice(2);
    RaiseAlarms(0, 5);
    if (!AlarmList->isVisible()) ASSERT_TRUE(testsupport::ClickVisible(form->btnAlert));
    ASSERT_TRUE(Listed(7));
    const int before = static_cast<int>(TheAlarmManager->List().size());
    QApplication::processEvents();
    const QRect opened = AlarmList->frameGeometry();
    SCOPED_TRACE("list " + Describe(opened));
    EXPECT_LE(AlarmList->height(), GetParam().height() / 4) << "the list covers the chart";

    ASSERT_NO_FATAL_FAILURE(OpenRouteBar());
    ASSERT_TRUE(testsupport::ClickVisible(Bar("btnR1")));
    ASSERT_TRUE(testsupport::ClickVisible(Bar("btnDrawRt")));
    // Three waypoints where the chart is seen in its upper part (the route windows and
    // their keys stand over it elsewhere).
    const std::vector<QPoint> waypoints = SeenChartPoints(*form, 3);
    ASSERT_EQ(waypoints.size(), 3u) << "no room on the chart";
    for (const QPoint& p : waypoints) {
        ASSERT_TRUE(testsupport::ClickVisibleAt(form->MapBox, p)) << p.x() << "," << p.y();
        form->iTimers1Timer1();
    }
    // The fourth waypoint just above the list, where the chart is seen.
    const QPoint fourth = form->MapBox->mapFromGlobal(QPoint(opened.center().x(), opened.top() - 8));
    ASSERT_TRUE(testsupport::SeenAt(form->MapBox, fourth));

    RaiseAlarms(5, 2);
    ASSERT_TRUE(Listed(before + 2));
    QApplication::processEvents();
    EXPECT_EQ(AlarmList->frameGeometry().top(), opened.top()) << "the arriving rows lifted the list";
    EXPECT_LE(AlarmList->height(), GetParam().height() / 4);
    ASSERT_TRUE(testsupport::ClickVisibleAt(form->MapBox, fourth));
    form->iTimers1Timer1();
    ASSERT_TRUE(testsupport::ClickVisible(Bar("btnRtOk")));
    form->iTimers1Timer1();
    EXPECT_EQ(+PrimaryRoute.count, 4) << "the click went to the list";
    AlarmList->hide();
}

// The bay route monitored from the ship on its first leg: the tracks window and the
// symbols window, each opened by its button, leave the ship and the leg from the ship to
// the next waypoint in sight. The tracks window opens whole: on the 1280 x 1024 screen it
// is taller than the chart above the leg, and leaves the ship in sight.
TEST_P(AlarmListOverTheRouteTest, WindowsOpenedOverTheChartLeaveTheLegAheadInSight) {
    ASSERT_NO_FATAL_FAILURE(StartOnTheScreenOverTheBay());
    ASSERT_NO_FATAL_FAILURE(MonitorTheBayRoute());
    const std::vector<QPoint> leg = LegPoints();
    for (const QPoint& p : leg) ASSERT_TRUE(GlobalRect(form->MapBox).contains(p)) << "the leg is not in view";

    struct Case {
        const char* window;
        QToolButton* button;
        QWidget* shown;
        QPushButton* hide;
        bool leg;  // else the ship alone
    } cases[] = {
        {"tracks window", form->ToolButton(QStringLiteral("TrackBtn")), TrackDlg, TrackDlg->btnHide,
         GetParam().width() >= 1920},
        {"symbols window", form->ToolButton(QStringLiteral("SymbolBtn")), SymbDlg, SymbDlg->btnHide, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        ASSERT_TRUE(testsupport::ClickVisible(c.button));
        ASSERT_TRUE(WaitFor([&] { return c.shown->isVisible(); }));
        QApplication::processEvents();
        const QRect frame = c.shown->frameGeometry();
        std::vector<QPoint> points = LegPoints();
        if (!c.leg) points.resize(1);
        for (const QPoint& p : points)
            EXPECT_FALSE(frame.contains(p))
                << "the window " << Describe(frame) << " covers the leg at " << p.x() << "," << p.y();
        EXPECT_TRUE(GlobalRect(form->MapPanel).contains(frame)) << "the window leaves the chart";
        ASSERT_TRUE(testsupport::ClickVisible(c.hide));
        ASSERT_TRUE(WaitFor([&] { return !c.shown->isVisible(); }));
    }
}

// The bay route monitored, the chart put so that the ship and the leg ahead lie just above
// the right part of the alarm list: the alerts window, opened from the list's
// anti-grounding row, stands beside the list instead of on it (above it, clear of the
// route, where the list is too wide), leaving the ship, the leg and the list in sight.
TEST_P(AlarmListOverTheRouteTest, TheAlertsWindowLeavesTheLegAheadAndTheShipInSight) {
    // Anti-grounding on with a 20 m safety contour: the bay ahead of the ship is shallower,
    // and the look-ahead raises its alarm.
    ASSERT_NO_FATAL_FAILURE(StartOnTheScreenOverTheBay([](SettingsRecordData& s) {
        s.alarm_ag = 1;
        s.user_safe = 11;
    }));
    ASSERT_NO_FATAL_FAILURE(MonitorTheBayRoute());
    ASSERT_NE(TheAlarmManager, nullptr);
    ASSERT_TRUE(WaitFor([] { return TheAlarmManager->HasUnacknowledged(alarmcode::kAntigrounding); }))
        << "no anti-grounding alarm";
    if (!AlarmList->isVisible()) ASSERT_TRUE(testsupport::ClickVisible(form->btnAlert));
    ASSERT_TRUE(Listed(1));
    QApplication::processEvents();
    const QRect list = AlarmList->frameGeometry();
    SCOPED_TRACE("list " + Describe(list));

    // The chart moved so that the ship stands just above the list, 200 pixels left of its
    // right edge: centred on the place now shown where the chart's middle will be.
    form->iTimers1Timer1();
    const QPoint wanted = form->MapBox->mapFromGlobal(QPoint(list.right() - 200, list.top() - 30));
    const QPoint middle = form->MapBox->rect().center() + QPoint(OwnShipPixel.x, OwnShipPixel.y) - wanted;
    geodesy::UnitPoint centre{};
    ASSERT_TRUE(
        form->Chart()->DisplayView(ChartViewId::Main)->PixelToPosition(IntPoint{middle.x(), middle.y()}, centre));
    const geodesy::LatLon at = geodesy::FromUnits(centre);
    ASSERT_TRUE(ShowChartAt(at.lat, at.lon, 60000));
    form->iTimers1Timer1();
    const QPoint ship = form->MapBox->mapToGlobal(QPoint(OwnShipPixel.x, OwnShipPixel.y));
    ASSERT_LE((ship - form->MapBox->mapToGlobal(wanted)).manhattanLength(), 8) << "the ship is not above the list";
    for (const QPoint& p : LegPoints()) ASSERT_TRUE(GlobalRect(form->MapBox).contains(p)) << "the leg is not in view";

    int row = -1;
    for (int r = 0; r < AlarmList->Grid->rowCount(); ++r) {
        if (AlarmList->Grid->item(r, 1) != nullptr && AlarmList->Grid->item(r, 1)->text() == "Antigrounding Alarm")
            row = r;
    }
    ASSERT_GE(row, 0) << "the alarm is not listed";
    ASSERT_TRUE(testsupport::ClickVisibleAt(
        AlarmList->Grid->viewport(), AlarmList->Grid->visualRect(AlarmList->Grid->model()->index(row, 1)).center()));
    ASSERT_TRUE(WaitFor([] { return AlarmDlg->isVisible(); }));
    QApplication::processEvents();
    const QRect alerts = AlarmDlg->frameGeometry();
    SCOPED_TRACE("alerts window " + Describe(alerts));
    EXPECT_FALSE(alerts.intersects(QRect(ship - QPoint(20, 20), QSize(41, 41)))) << "the window covers the ship";
    for (const QPoint& p : LegPoints())
        EXPECT_FALSE(alerts.contains(p)) << "the window covers the leg at " << p.x() << "," << p.y();
    EXPECT_FALSE(alerts.intersects(AlarmList->frameGeometry())) << "the window covers the list";
    EXPECT_TRUE(QRect(QPoint(0, 0), GetParam()).contains(alerts)) << "the window leaves the screen";
    AlarmDlg->hide();
    AlarmList->hide();
}

// A route south from the ship, monitored, the chart put so that the waypoint steered to
// lies just above the right part of the alarm list, where the alerts window would stand
// on the list: the route bar's Check opens the alerts window clear of the ship, the leg
// ahead, the waypoint steered to and the checked route's next leg beyond it (towards the
// shore off Thomas Point, where the check finds dangers), with the tracks window open
// over the chart: where no room is left clear of both, that window gives way instead.
TEST_P(AlarmListOverTheRouteTest, TheRouteCheckLeavesTheWaypointSteeredToInSight) {
    ASSERT_NO_FATAL_FAILURE(StartShown());
    ASSERT_TRUE(WaitFor([&] { return form->width() == GetParam().width() && form->MainPanel->isVisible(); }));
    ASSERT_TRUE(TakeFix(38.930, -76.421, 160.0f, 8.0f)) << "the fix was not taken";
    ASSERT_NO_FATAL_FAILURE(StopFollowingTheShip());
    ASSERT_TRUE(ShowChartAt(38.915, -76.410, 60000));
    ASSERT_NE(TheAlarmManager, nullptr);
    TheAlarmManager->RaiseAlarm(1257, alarmcode::kAntigrounding, "Anti-grounding");
    if (!AlarmList->isVisible()) ASSERT_TRUE(testsupport::ClickVisible(form->btnAlert));
    ASSERT_TRUE(Listed(1));
    QApplication::processEvents();
    const QRect list = AlarmList->frameGeometry();
    SCOPED_TRACE("list " + Describe(list));

    const std::vector<geodesy::LatLon> south = {{38.934, -76.423}, {38.915, -76.410}, {38.900, -76.460}};
    ASSERT_NO_FATAL_FAILURE(OpenRouteBar());
    ASSERT_TRUE(testsupport::ClickVisible(Bar("btnR1")));
    ASSERT_NO_FATAL_FAILURE(DrawByClicks(south));
    ASSERT_TRUE(WaitFor([&] {
        form->iTimers1Timer1();
        return form->WpPanel->isVisible() && ActiveWaypoint == 1;
    })) << "R1 is not monitored towards its second waypoint";
    ASSERT_TRUE(WaitFor([&] {
        form->iTimers1Timer3();
        return !form->CheckPanel->isVisible();
    })) << "the route check did not end";

    // The chart moved so that the second waypoint stands 20 pixels above the list, 150
    // pixels left of its right edge.
    const QPoint wanted = form->MapBox->mapFromGlobal(QPoint(list.right() - 150, list.top() - 20));
    const QPoint middle = form->MapBox->rect().center() + PixelOf(south[1]) - wanted;
    geodesy::UnitPoint centre{};
    ASSERT_TRUE(
        form->Chart()->DisplayView(ChartViewId::Main)->PixelToPosition(IntPoint{middle.x(), middle.y()}, centre));
    const geodesy::LatLon at = geodesy::FromUnits(centre);
    ASSERT_TRUE(ShowChartAt(at.lat, at.lon, 60000));
    form->iTimers1Timer1();
    const QPoint waypoint = form->MapBox->mapToGlobal(PixelOf(south[1]));
    ASSERT_LE((waypoint - form->MapBox->mapToGlobal(wanted)).manhattanLength(), 8);
    const QPoint ship = form->MapBox->mapToGlobal(QPoint(OwnShipPixel.x, OwnShipPixel.y));
    ASSERT_TRUE(GlobalRect(form->MapBox).contains(ship)) << "the ship is not in view";
    // The route near the ship: the leg ahead and the next one as far as it is in view.
    std::vector<QPoint> route = LegPoints();
    const QPoint beyond = form->MapBox->mapToGlobal(PixelOf(south[2]));
    for (int i = 0; i <= 10; ++i) {
        const QPoint p = waypoint + (beyond - waypoint) * (i / 10.0);
        if (GlobalRect(form->MapBox).contains(p) && (p - ship).manhattanLength() < 300) route.push_back(p);
    }

    // The tracks window open over the chart, as on the watch.
    ASSERT_TRUE(testsupport::ClickVisible(form->ToolButton(QStringLiteral("TrackBtn"))));
    ASSERT_TRUE(WaitFor([] { return TrackDlg->isVisible(); }));
    QApplication::processEvents();
    ASSERT_TRUE(testsupport::ClickVisible(Bar("btnRtDng")));
    ASSERT_TRUE(WaitFor([] { return AlarmDlg->isVisible(); }))
        << "check " << form->RouteDangerImage << " list " << Describe(AlarmList->frameGeometry());
    QApplication::processEvents();
    const QRect alerts = AlarmDlg->frameGeometry();
    SCOPED_TRACE("alerts window " + Describe(alerts));
    EXPECT_FALSE(alerts.intersects(QRect(ship - QPoint(20, 20), QSize(41, 41)))) << "the window covers the ship";
    EXPECT_FALSE(alerts.intersects(QRect(waypoint - QPoint(20, 20), QSize(41, 41))))
        << "the window covers the waypoint steered to";
    for (const QPoint& p : route)
        EXPECT_FALSE(alerts.contains(p)) << "the window covers the route at " << p.x() << "," << p.y();
    EXPECT_FALSE(alerts.intersects(AlarmList->frameGeometry())) << "the window covers the list";
    EXPECT_TRUE(QRect(QPoint(0, 0), GetParam()).contains(alerts)) << "the window leaves the screen";
    EXPECT_FALSE(alerts.intersects(TrackDlg->frameGeometry())) << "the tracks window lies under the alerts window";
    AlarmDlg->hide();
    AlarmList->hide();
    TrackDlg->hide();
}

INSTANTIATE_TEST_SUITE_P(Screens, AlarmListOverTheRouteTest, ::testing::Values(QSize(1920, 1080), QSize(1280, 1024)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

// The same screens with the smallest one of the bridge.
class RouteNameWindowTest : public AlarmListOverTheRouteTest {};

// A new route's first point opens its naming window while the alarm list is shown. The
// window is whole (its buttons' words uncut), on the chart, clear of the list and of the
// chart round the first point; the next clicks, the first of them towards the window, make
// the route's next waypoints.
TEST_P(RouteNameWindowTest, TheNamingWindowLeavesTheNextClicksToTheRoute) {
    ASSERT_NO_FATAL_FAILURE(StartOnTheScreenOverTheBay());
    RaiseAlarms(0, 3);
    if (!AlarmList->isVisible()) {
        ASSERT_TRUE(testsupport::ClickVisible(form->btnAlert));
    }
    ASSERT_TRUE(Listed(3));
    ASSERT_NO_FATAL_FAILURE(OpenRouteBar());
    ASSERT_TRUE(testsupport::ClickVisible(Bar("btnR1")));
    ASSERT_TRUE(testsupport::ClickVisible(Bar("btnDrawRt")));

    const QRect chart = GlobalRect(form->MapBox);
    const QPoint first = form->MapBox->rect().center();
    ASSERT_TRUE(testsupport::ClickVisibleAt(form->MapBox, first));
    form->iTimers1Timer1();
    ASSERT_TRUE(WaitFor([] { return QueryDlg->isVisible(); })) << "no naming window";
    QApplication::processEvents();
    const QRect frame = QueryDlg->frameGeometry();
    SCOPED_TRACE("naming window " + Describe(frame) + " on the chart " + Describe(chart));
    EXPECT_TRUE(chart.contains(frame)) << "the window leaves the chart";
    EXPECT_FALSE(frame.intersects(AlarmList->frameGeometry())) << "the window covers the list";
    const int reach = std::min(chart.width(), chart.height()) / 5;
    const QPoint at = form->MapBox->mapToGlobal(first);
    EXPECT_FALSE(frame.intersects(QRect(at - QPoint(reach, reach), QSize(2 * reach + 1, 2 * reach + 1))))
        << "the window lies where the route's next points go";
    EXPECT_GE(QueryDlg->width(), QueryDlg->minimumSizeHint().width());
    for (QPushButton* b : {QueryDlg->OKBtn, QueryDlg->QueryBtn, QueryDlg->FileBtn, QueryDlg->WpBtn}) {
        if (!b->isVisible()) continue;
        EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()) + 4)
            << "\"" << b->text().toStdString() << "\" is cut";
        EXPECT_TRUE(testsupport::SeenAt(b, b->rect().center())) << b->text().toStdString();
    }

    // The next point towards the window, then two more elsewhere round the first, above the
    // alarm list, which takes the lower part of the smallest screen's chart.
    const QPoint towards = frame.center() - at;
    const double length = std::hypot(towards.x(), towards.y());
    const QPoint second =
        first + QPoint(static_cast<int>(towards.x() * reach / length), static_cast<int>(towards.y() * reach / length));
    int count = 1;
    for (const QPoint& p : {second, first + QPoint(-reach, -reach / 2), first + QPoint(reach, reach / 2)}) {
        ASSERT_TRUE(testsupport::ClickVisibleAt(form->MapBox, p)) << p.x() << "," << p.y();
        form->iTimers1Timer1();
        EXPECT_EQ(+PrimaryRoute.count, ++count) << "the click at " << p.x() << "," << p.y() << " made no waypoint";
    }
    EXPECT_FALSE(QueryDlg->isVisible()) << "the second point closes the naming window";
    ASSERT_TRUE(testsupport::ClickVisible(Bar("btnRtOk")));
    EXPECT_EQ(+PrimaryRoute.count, 4);
    AlarmList->hide();
}

INSTANTIATE_TEST_SUITE_P(Screens, RouteNameWindowTest, ::testing::Values(QSize(1920, 1080), QSize(1024, 600)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

// The 1280 x 1024 screen of the bridge, where the chart is narrow.
class RouteCheckWindowsTest : public AlarmListOverTheRouteTest {};

// A route drawn towards the shore off Thomas Point and checked: the route bar's Check opens
// the check's alerts window with the selected object's window, its Table opens the route
// table, and then the tool bar's Track opens the tracks window. That window opens whole
// (every button seen where it stands, no scrolling), on the chart, clear of the route
// table's strip and column heads and of the alerts window; clear of the own ship too where
// the chart has room for it above or below the ship (the ship in the chart's lower half),
// not where the ship stands in the chart's middle (the whole window is taller than the
// chart above or below it).
TEST_P(RouteCheckWindowsTest, TheTracksWindowOpensWholeBesideTheCheckAndTheTable) {
    ASSERT_NO_FATAL_FAILURE(StartShown());
    ASSERT_TRUE(WaitFor([&] { return form->width() == GetParam().width() && form->MainPanel->isVisible(); }));
    ASSERT_TRUE(TakeFix(38.930, -76.421, 160.0f, 8.0f)) << "the fix was not taken";
    ASSERT_NO_FATAL_FAILURE(StopFollowingTheShip());
    ASSERT_TRUE(ShowChartAt(38.915, -76.410, 60000));
    ASSERT_NO_FATAL_FAILURE(OpenRouteBar());
    ASSERT_TRUE(testsupport::ClickVisible(Bar("btnR1")));
    ASSERT_NO_FATAL_FAILURE(DrawByClicks({{38.934, -76.423}, {38.915, -76.410}, {38.900, -76.460}}));
    ASSERT_TRUE(WaitFor([&] {
        form->iTimers1Timer3();
        return !form->CheckPanel->isVisible();
    })) << "the route check did not end";
    // The chart put so that the ship stands `below` pixels under the chart's middle.
    const auto shipBelowTheMiddle = [&](int below) {
        ASSERT_TRUE(ShowChartAt(38.930, -76.421, 60000));
        form->iTimers1Timer1();
        const QPoint middle = QPoint(OwnShipPixel.x, OwnShipPixel.y) - QPoint(0, below);
        geodesy::UnitPoint centre{};
        ASSERT_TRUE(
            form->Chart()->DisplayView(ChartViewId::Main)->PixelToPosition(IntPoint{middle.x(), middle.y()}, centre));
        const geodesy::LatLon at = geodesy::FromUnits(centre);
        ASSERT_TRUE(ShowChartAt(at.lat, at.lon, 60000));
    };
    for (const bool lower : {true, false}) {
        SCOPED_TRACE(lower ? "ship in the chart's lower half" : "ship in the chart's middle");
        ASSERT_NO_FATAL_FAILURE(shipBelowTheMiddle(lower ? 170 : 0));
        ASSERT_TRUE(testsupport::ClickVisible(Bar("btnRtDng")));
        ASSERT_TRUE(WaitFor([] { return AlarmDlg->isVisible() && KV93Inspector->isVisible(); }))
            << "the check lists no object";
        ASSERT_TRUE(testsupport::ClickVisible(Bar("btnCalcRt")));
        ASSERT_TRUE(WaitFor([] { return WpDlg->isVisible(); }));
        ASSERT_TRUE(testsupport::ClickVisible(form->ToolButton(QStringLiteral("TrackBtn"))));
        ASSERT_TRUE(WaitFor([] { return TrackDlg->isVisible(); }));
        QApplication::processEvents();
        const QRect tracks = TrackDlg->frameGeometry();
        SCOPED_TRACE("tracks window " + Describe(tracks) + " object " + Describe(KV93Inspector->frameGeometry()));
        for (QPushButton* button : {TrackDlg->btnSave, TrackDlg->btnDelete, TrackDlg->btnSaveArpa,
                                    TrackDlg->btnSimTarget, TrackDlg->btnSelect, TrackDlg->btnDel, TrackDlg->btnCut,
                                    TrackDlg->btnColor, TrackDlg->btnShow, TrackDlg->btnHide}) {
            EXPECT_TRUE(tracks.contains(GlobalRect(button))) << button->objectName().toStdString() << " is cut";
            EXPECT_TRUE(testsupport::SeenAt(button, button->rect().center()));
        }
        EXPECT_TRUE(GlobalRect(form->MapPanel).contains(tracks)) << "the window leaves the chart";
        auto* strip = WpDlg->findChild<QWidget*>(QStringLiteral("pnStrip"));
        ASSERT_NE(strip, nullptr);
        for (QWidget* head : {strip, static_cast<QWidget*>(WpDlg->Grid->horizontalHeader())})
            EXPECT_FALSE(tracks.intersects(GlobalRect(head)))
                << "the window covers the route table's " << head->objectName().toStdString() << " "
                << Describe(GlobalRect(head));
        EXPECT_FALSE(tracks.intersects(AlarmDlg->frameGeometry())) << "the window covers the alerts window";
        if (lower) {
            form->iTimers1Timer1();
            const QPoint ship = form->MapBox->mapToGlobal(QPoint(OwnShipPixel.x, OwnShipPixel.y));
            ASSERT_TRUE(GlobalRect(form->MapBox).contains(ship)) << "the ship is not in view";
            EXPECT_FALSE(tracks.intersects(QRect(ship - QPoint(20, 20), QSize(41, 41))))
                << "the window covers the ship at " << ship.x() << "," << ship.y();
        }
        ASSERT_TRUE(testsupport::ClickVisible(TrackDlg->btnHide));
        ASSERT_TRUE(WaitFor([] { return !TrackDlg->isVisible(); }));
        ASSERT_TRUE(testsupport::ClickVisible(Bar("btnCalcRt")));
        ASSERT_TRUE(WaitFor([] { return !WpDlg->isVisible(); }));
        AlarmDlg->hide();
        ASSERT_TRUE(WaitFor([] { return !KV93Inspector->isVisible(); }));
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, RouteCheckWindowsTest, ::testing::Values(QSize(1280, 1024)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

}  // namespace
