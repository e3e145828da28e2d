// The route check of the main window: the check panel, the countdown of the 1 s tick,
// the pending check of the other route, legs that cannot be queued, and a check of a
// route over the shipped chart through the real chart view and route-check worker.
#include <gtest/gtest.h>

#include <QLabel>

#include "AppTestSupport.h"
#include "FakeDisplayViews.h"
#include "alarms/RouteCheckWorker.h"
#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/RouteLegs.h"
#include "chartview/CThreadData.h"
#include "frame/app/ChartCoreAdapter.h"
#include "frame/app/MainLoop.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/SettingsRecord.h"
#include "platform/chartengine/ChartStore.h"
#include "tests/support/BundledChartFolder.h"
#include "tools/nmeasim/NmeaSimulator.h"

namespace {

void ClearRoute(R_typ& route) {
    static const R_typ empty{};
    route = empty;
}

// Fills the route with the positions, leg courses and distances, lane 0.2 NM, radius 0.3 NM.
void SetRoute(R_typ& route, const std::vector<geodesy::LatLon>& points) {
    ClearRoute(route);
    route.id = TemporaryRouteId;
    route.mode = kRouteReady;
    route.count = static_cast<std::int32_t>(points.size());
    route.defaultLane = 20;
    route.defaultTurnRadius = 30;
    route.defaultSpeed = 100;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const geodesy::UnitPoint u = geodesy::ToUnits(points[i]);
        route.wp[i].lon = u.lon;
        route.wp[i].lat = u.lat;
        if (i + 1 < points.size()) {
            const geodesy::Inverse leg = geodesy::RhumbInverse(points[i], points[i + 1]);
            route.wp[i].legCourse = static_cast<float>(leg.courseDeg);
            route.wp[i].legDistance = static_cast<float>(leg.distanceNm);
        }
    }
}

// Recording views whose main view also records the route check handed to it.
class RouteCheckRecordingCore : public RecordingViewsCore {
public:
    using RecordingViewsCore::RecordingViewsCore;
    void ClearRouteCheckLegs(ChartViewId id) override {
        if (id == ChartViewId::Main) legs.clear();
    }
    bool AddRouteCheckLeg(ChartViewId id, const TRouteCheckLeg& leg) override {
        if (id != ChartViewId::Main || refuse) return false;
        legs.push_back(leg);
        return true;
    }
    void StartRouteCheck(ChartViewId id) override {
        if (id == ChartViewId::Main) ++starts;
    }
    std::vector<TRouteCheckLeg> legs;
    int starts = 0;
    bool refuse = false;
};

class RouteCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        ResetAppGlobals();
        ResetDisplayGlobals();
        ClearRoute(PrimaryRoute);
        ClearRoute(SecondaryRoute);
        CurrentRoute = &PrimaryRoute;
        SetChartCoreFactory([this] {
            auto made = std::make_unique<RouteCheckRecordingCore>(main, mini);
            core = made.get();
            return made;
        });
        SettingsRecord = SettingsRecordData{};
        SettingsRecord.mmsi = 0;
        SettingsRecord.chartset[0] = 1;
        ASSERT_TRUE(WriteSettingsRecord(folder.Path() / "dta4.res"));
        OpenMainWindow(form);
        ASSERT_TRUE(RunStartup(*form));
        for (int n = 1; n <= 5; ++n) form->MessageTimer(n)->stop();
        for (int n = 1; n <= 2; ++n) form->ThreadTimer(n)->stop();
        ASSERT_NE(core, nullptr);
    }
    void TearDown() override {
        form.reset();
        SetChartCoreFactory({});
        ClearRoute(PrimaryRoute);
        ClearRoute(SecondaryRoute);
        CurrentRoute = &PrimaryRoute;
        ResetAppGlobals();
    }
    // Four waypoints in the bay: three corridors and two corners.
    static std::vector<geodesy::LatLon> FourPoints() {
        return {{38.95, -76.40}, {38.96, -76.39}, {38.96, -76.37}, {38.95, -76.36}};
    }
    void CheckRoute(R_typ& route) {
        CurrentRoute = &route;
        form->CheckRoute();
        CurrentRoute = &PrimaryRoute;
    }
    bool PanelShows(const char* text) const {
        return form->CheckPanel != nullptr && form->CheckPanel->isVisible() &&
               form->CheckPanel->text() == QString::fromLatin1(text);
    }

    TempProgramFolder folder;
    TraceCapture traces;
    RecordingView main, mini;
    RouteCheckRecordingCore* core = nullptr;
    std::unique_ptr<TForm1> form;
};

TEST_F(RouteCheckTest, ARouteWithoutWaypointsIsNotChecked) {
    CheckRoute(PrimaryRoute);
    EXPECT_EQ(+PrimaryRoute.checkTimer, 0);
    EXPECT_EQ(core->starts, 0);
    EXPECT_TRUE(form->CheckPanel == nullptr || !form->CheckPanel->isVisible());
}

TEST_F(RouteCheckTest, CheckQueuesEveryCorridorAndCornerAndShowsThePanel) {
    SetRoute(PrimaryRoute, FourPoints());
    CheckRoute(PrimaryRoute);
    EXPECT_TRUE(PanelShows("Checking route 1"));
    EXPECT_EQ(form->CheckPanel->textFormat(), Qt::PlainText);
    EXPECT_EQ(+PrimaryRoute.checkTimer, 60);
    EXPECT_EQ(core->starts, 1);
    // Corridors of legs 0..2 and the corners at waypoints 1 and 2, with their turn
    // points computed for the check.
    std::vector<std::pair<int, int>> queued;
    for (const TRouteCheckLeg& leg : core->legs) {
        queued.emplace_back(+leg.value, leg.flag);
        EXPECT_GE(+leg.count, 4);
        EXPECT_LE(+leg.count, 7);
    }
    const std::vector<std::pair<int, int>> expected = {{0, 0}, {1, 1}, {1, 0}, {2, 1}, {2, 0}};
    EXPECT_EQ(queued, expected);
    EXPECT_NE(+PrimaryRoute.wp[1].turnStartLon, 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(PrimaryRoute.wp[i].checkBits & (kCheckNotChecked | kCheckCornerNotChecked), 0);
}

TEST_F(RouteCheckTest, TheOtherRoutesCheckWaitsUntilTheShownCheckEnds) {
    SetRoute(SecondaryRoute, FourPoints());
    SetRoute(PrimaryRoute, FourPoints());
    CheckRoute(SecondaryRoute);
    ASSERT_TRUE(PanelShows("Checking route 2"));
    ASSERT_EQ(core->starts, 1);

    // Checking the primary route while the secondary's check runs only marks it pending.
    CheckRoute(PrimaryRoute);
    EXPECT_EQ(+PrimaryRoute.checkTimer, -1);
    EXPECT_EQ(core->starts, 1);
    EXPECT_TRUE(PanelShows("Checking route 2"));

    // The 1 s tick counts the shown check down; at its end the pending check starts.
    for (int s = 0; s < 59; ++s) form->iTimers1Timer3();
    EXPECT_EQ(+SecondaryRoute.checkTimer, 1);
    EXPECT_EQ(+PrimaryRoute.checkTimer, -1);
    EXPECT_EQ(core->starts, 1);
    CurrentRoute = &SecondaryRoute;  // the route shown in the route table stays current
    form->iTimers1Timer3();
    EXPECT_EQ(CurrentRoute, &SecondaryRoute);
    CurrentRoute = &PrimaryRoute;
    EXPECT_EQ(+SecondaryRoute.checkTimer, 0);
    EXPECT_EQ(+PrimaryRoute.checkTimer, 60);
    EXPECT_EQ(core->starts, 2);
    EXPECT_TRUE(PanelShows("Checking route 1"));

    // With nothing pending the panel goes away when the countdown ends.
    for (int s = 0; s < 60; ++s) form->iTimers1Timer3();
    EXPECT_EQ(+PrimaryRoute.checkTimer, 0);
    EXPECT_FALSE(form->CheckPanel->isVisible());
    EXPECT_EQ(core->starts, 2);
}

TEST_F(RouteCheckTest, LegsTheViewCannotTakeAreMarkedNotChecked) {
    SetRoute(PrimaryRoute, FourPoints());
    core->refuse = true;
    CheckRoute(PrimaryRoute);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(PrimaryRoute.wp[i].checkBits & kCheckNotChecked, 0) << "leg " << i;
        if (i >= 1) {
            EXPECT_NE(PrimaryRoute.wp[i].checkBits & kCheckCornerNotChecked, 0) << "corner " << i;
        }
    }
    // Taken on the next check: the marks go.
    core->refuse = false;
    PrimaryRoute.checkTimer = 0;
    CheckRoute(PrimaryRoute);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(PrimaryRoute.wp[i].checkBits & (kCheckNotChecked | kCheckCornerNotChecked), 0);
}

TEST_F(RouteCheckTest, TheStoredRouteDrawingReachesTheWindowsPainters) {
    SetRoute(PrimaryRoute, FourPoints());
    // Through the chart display's hook, as the store's route drawing calls it.
    RouteLegDrawing().DrawRouteLeg(nullptr, 1, true, true);
    ASSERT_EQ(core->legs.size(), 2u);
    EXPECT_EQ(+core->legs[0].value, 1);
    EXPECT_FALSE(RouteLegDrawing().DrawGreatCircleLeg(nullptr, 0, 2)) << "a short leg is drawn straight";
    // An ocean leg of about 800 NM goes along the great circle, while the window exists.
    SetRoute(PrimaryRoute, {{38.95, -76.40}, {45.0, -60.0}});
    EXPECT_TRUE(RouteLegDrawing().DrawGreatCircleLeg(nullptr, 0, 2));
    form.reset();
    EXPECT_FALSE(RouteLegDrawing().DrawGreatCircleLeg(nullptr, 0, 2));
}

// --- over the shipped chart ------------------------------------------------------------------

class RouteCheckShippedChartTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        ResetAppGlobals();
        ResetDisplayGlobals();
        ClearRoute(PrimaryRoute);
        ClearRoute(SecondaryRoute);
        CurrentRoute = &PrimaryRoute;
        std::string error;
        ASSERT_TRUE(testsupport::InstallBundledChart(folder.Path(), &error)) << error;
        SetChartCoreFactory([] { return std::make_unique<ChartCoreAdapter>(); });
        SettingsRecord = SettingsRecordData{};
        SettingsRecord.mmsi = 0;
        SettingsRecord.chartset[0] = 1;
        SettingsRecord.boat_length = 30;
        SettingsRecord.boat_width = 8;
        ASSERT_TRUE(WriteSettingsRecord(folder.Path() / "dta4.res"));
        ASSERT_TRUE(OpenAndStartMainWindow(form));
        for (int n = 1; n <= 5; ++n) form->MessageTimer(n)->stop();
        for (int n = 1; n <= 2; ++n) form->ThreadTimer(n)->stop();
    }
    void TearDown() override {
        form.reset();
        SetChartCoreFactory({});
        chartengine::ChartStore::PurgeCache();
        ClearRoute(PrimaryRoute);
        ClearRoute(SecondaryRoute);
        CurrentRoute = &PrimaryRoute;
        ResetAppGlobals();
    }

    TempProgramFolder folder;
    TraceCapture traces;
    BoxRecorder boxes;
    std::unique_ptr<TForm1> form;
};

TEST_F(RouteCheckShippedChartTest, TheSimulatorsRouteIsCheckedOverRealDepths) {
    // The simulator's loop off Annapolis lies on the shipped cell.
    const std::vector<geodesy::LatLon> points = nmeasim::DefaultRoute();
    SetRoute(PrimaryRoute, points);
    const int legs = PrimaryRoute.count - 1;
    auto* core = dynamic_cast<ChartCoreAdapter*>(form->Chart());
    ASSERT_NE(core, nullptr);
    RouteCheckWorker* worker = core->RouteCheck(ChartViewId::Main);
    ASSERT_NE(worker, nullptr);
    const std::uint64_t batches = worker->BatchCount();

    form->CheckRoute();
    for (int i = 0; i < legs; ++i) {
        EXPECT_EQ(PrimaryRoute.wp[i].checkBits & (kCheckNotChecked | kCheckCornerNotChecked), 0)
            << "waypoint " << i << " was queued";
    }
    ASSERT_TRUE(WaitFor([&] { return worker->BatchCount() > batches; })) << "no route-check result";
    ASSERT_TRUE(WaitFor([&] {
        form->iTimers1Timer3();
        return !RouteCheckResultsPending && (!form->RouteCheckDangers.empty() || !form->RouteCheckCautions.empty());
    })) << "the results did not reach the window";

    for (const DangerList* list : {&form->RouteCheckDangers, &form->RouteCheckCautions}) {
        for (const TDangerObject& o : *list) {
            EXPECT_GE(o.legIndex, 0);
            EXPECT_LT(o.legIndex, legs);
            // Every leg lies on the chart: none may come back unchecked.
            EXPECT_FALSE(o.IsFailureMarker()) << "leg " << o.legIndex;
        }
    }

    // A notice whose results went with an earlier take (two checks ended before the tick)
    // leaves what the last check found.
    const std::size_t found = form->RouteCheckDangers.size() + form->RouteCheckCautions.size();
    form->HandleChartEvent(static_cast<int>(ChartViewId::Main), viewevent::kRouteCheckDone, 0, 0);
    form->iTimers1Timer3();
    EXPECT_FALSE(RouteCheckResultsPending);
    EXPECT_EQ(form->RouteCheckDangers.size() + form->RouteCheckCautions.size(), found)
        << "a late notice wiped the route check's results";
}

}  // namespace
