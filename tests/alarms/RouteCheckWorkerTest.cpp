// The route-check worker on the demo chart: legs queued as the route painter does,
// results taken as the alerts window does.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "alarms/LocalDateTime.h"
#include "alarms/RouteCheckWorker.h"
#include "tests/alarms/LookAheadTestSupport.h"

using namespace latest;

namespace {

// A leg corridor (4 corners) or any polygon, from (lat, lon) corners.
TRouteCheckLeg Leg(std::int32_t index, bool onWaypoint, std::initializer_list<geodesy::LatLon> corners) {
    TRouteCheckLeg leg;
    leg.value = index;
    leg.flag = onWaypoint ? 1 : 0;
    for (const geodesy::LatLon& c : corners) {
        const geodesy::UnitPoint u = geodesy::ToUnits(c);
        leg.points[leg.count][0] = u.lon;
        leg.points[leg.count][1] = u.lat;
        ++leg.count;
    }
    return leg;
}

// Open water 10-20 m deep, south-west of the wreck.
TRouteCheckLeg OpenWaterLeg(std::int32_t index) {
    return Leg(index, false, {{-40.552, -20.075}, {-40.552, -20.060}, {-40.548, -20.060}, {-40.548, -20.075}});
}
// Across the 5-10 m and 0-5 m strips towards the island.
TRouteCheckLeg ShoalLeg(std::int32_t index) {
    return Leg(index, false, {{-40.552, -20.035}, {-40.552, -19.980}, {-40.548, -19.980}, {-40.548, -20.035}});
}

std::vector<const TDangerObject*> OfLeg(const DangerList& list, std::int32_t leg) {
    std::vector<const TDangerObject*> out;
    for (const TDangerObject& o : list)
        if (o.legIndex == leg) out.push_back(&o);
    return out;
}

bool WaitForBatches(const RouteCheckWorker& worker, std::uint64_t batches) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (worker.BatchCount() < batches) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The chart engine's search, held at the start of one leg until released: the GUI thread
// can then take the results while a check is half done.
class HeldSearch : public IDangerSearch {
public:
    explicit HeldSearch(int heldLeg) : engine_(CreateChartEngineDangerSearch()), heldLeg_(heldLeg) {}
    HRESULT SetFilterSettings(const DangerFilterSettings& s) override { return engine_->SetFilterSettings(s); }
    HRESULT SetSearchArea(const std::vector<geodesy::UnitPoint>& polygon) override {
        std::unique_lock lock(mutex_);
        if (legs_++ == heldLeg_) {
            held_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return released_; });
        }
        return engine_->SetSearchArea(polygon);
    }
    void SetReferencePosition(const geodesy::UnitPoint& p) override { engine_->SetReferencePosition(p); }
    HRESULT Search(const chartengine::ChartDatabasePtr& database, std::vector<chartengine::DangerHit>& hits) override {
        return engine_->Search(database, hits);
    }
    void EndPass() override { engine_->EndPass(); }

    bool WaitUntilHeld() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return held_; });
    }
    void Release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::unique_ptr<IDangerSearch> engine_;
    const int heldLeg_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int legs_ = 0;
    bool held_ = false;
    bool released_ = false;
};

}  // namespace

TEST(RouteCheckWorker, ReportsEachLegsDangersWithItsIndexAndMarksUncheckedLegs) {
    DemoView demo;
    ASSERT_TRUE(demo.Ok());
    RouteCheckWorker worker(demo.view);
    worker.SetShipHeight(10);
    ASSERT_EQ(worker.ClearRouteCheckLegs(), 0);
    const TRouteCheckLeg legs[] = {
        OpenWaterLeg(0), ShoalLeg(1), Leg(2, true, {{-40.550, -20.070}, {-40.550, -20.065}}),  // two corners: refused
    };
    for (const TRouteCheckLeg& leg : legs) ASSERT_EQ(worker.AddRouteCheckLeg(&leg), 0);
    EXPECT_EQ(worker.AddRouteCheckLeg(nullptr), 1);
    EXPECT_EQ(worker.StartRouteCheck(), 1);
    ASSERT_TRUE(WaitForBatches(worker, 1));
    DangerList dangers, cautions;
    worker.CopyRouteCheckResults(&dangers, &cautions);

    // Open water: clear.
    EXPECT_TRUE(OfLeg(dangers, 0).empty());
    EXPECT_TRUE(OfLeg(cautions, 0).empty());
    // The shoal leg: the depth areas shallower than the safety contour, with the leg.
    const auto shoal = OfLeg(dangers, 1);
    ASSERT_FALSE(shoal.empty());
    EXPECT_TRUE(std::any_of(shoal.begin(), shoal.end(),
                            [](const TDangerObject* o) { return o->classCode == 42 && o->depthText == "0 to 5"; }));
    for (const TDangerObject* o : shoal) {
        EXPECT_TRUE(o->danger);
        EXPECT_FALSE(o->onWaypoint);
    }
    // The refused polygon: exactly one failed check, on that leg and waypoint.
    EXPECT_TRUE(OfLeg(dangers, 2).empty());
    const auto refused = OfLeg(cautions, 2);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0]->classCode, -27000);
    EXPECT_TRUE(refused[0]->onWaypoint);

    // Taken: the view's results start empty.
    worker.CopyRouteCheckResults(&dangers, &cautions);
    EXPECT_TRUE(dangers.empty());
    EXPECT_TRUE(cautions.empty());
}

TEST(RouteCheckWorker, TwoChecksBeforeTheResultsAreTakenGiveBothInOrder) {
    DemoView demo;
    ASSERT_TRUE(demo.Ok());
    RouteCheckWorker worker(demo.view);
    const TRouteCheckLeg first = ShoalLeg(4), second = ShoalLeg(7);
    worker.AddRouteCheckLeg(&first);
    EXPECT_EQ(worker.StartRouteCheck(), 1);
    ASSERT_TRUE(WaitForBatches(worker, 1));
    worker.ClearRouteCheckLegs();
    worker.AddRouteCheckLeg(&second);
    EXPECT_EQ(worker.StartRouteCheck(), 0);  // only woken
    ASSERT_TRUE(WaitForBatches(worker, 2));
    DangerList dangers, cautions;
    worker.CopyRouteCheckResults(&dangers, &cautions);
    ASSERT_FALSE(dangers.empty());
    EXPECT_EQ(dangers.front().legIndex, 4);
    EXPECT_EQ(dangers.back().legIndex, 7);
    EXPECT_TRUE(std::is_sorted(dangers.begin(), dangers.end(),
                               [](const TDangerObject& a, const TDangerObject& b) { return a.legIndex < b.legIndex; }));
}

// Results are taken on a notice that may come late: a check half done is not taken as
// the whole, and a take with nothing new says so.
TEST(RouteCheckWorker, ATakeDuringACheckGetsNoneOfItsLegs) {
    DemoView demo;
    ASSERT_TRUE(demo.Ok());
    HeldSearch* held = nullptr;
    RouteCheckWorker worker(demo.view, [&held] {
        auto search = std::make_unique<HeldSearch>(1);
        held = search.get();
        return std::unique_ptr<IDangerSearch>(std::move(search));
    });
    const TRouteCheckLeg shoal = ShoalLeg(0), open = OpenWaterLeg(1);
    worker.AddRouteCheckLeg(&shoal);
    worker.AddRouteCheckLeg(&open);
    worker.StartRouteCheck();
    // The shoal leg is checked, the open-water leg not yet.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (held == nullptr && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_NE(held, nullptr);
    ASSERT_TRUE(held->WaitUntilHeld());
    DangerList dangers, cautions;
    EXPECT_FALSE(worker.CopyRouteCheckResults(&dangers, &cautions));
    EXPECT_TRUE(dangers.empty()) << "the shoal leg's dangers were taken before its check ended";

    held->Release();
    ASSERT_TRUE(WaitForBatches(worker, 1));
    EXPECT_TRUE(worker.CopyRouteCheckResults(&dangers, &cautions));
    EXPECT_FALSE(OfLeg(dangers, 0).empty()) << "the shoal leg's dangers are not with the check's results";
    EXPECT_FALSE(worker.CopyRouteCheckResults(&dangers, &cautions));
}

// A leg that could not be checked is reported as failed, never as clear.
TEST(RouteCheckWorker, LegsThatCouldNotBeCheckedAreMarkedFailed) {
    DemoView demo;
    ASSERT_TRUE(demo.Ok());
    const double now = LocalDateTimeNow();
    auto engine = CreateChartEngineDangerSearch();
    FailingSearch failing;
    struct Case {
        const char* name;
        IDangerSearch* engine;
        std::vector<SearchDatabase> databases;
        const char* reason;  // what the alerts window names in its failed-check row
    };
    const Case cases[] = {
        {"no engine objects", nullptr, demo.Databases(), "search failed"},
        {"no chart database", engine.get(), {}, "no chart"},
        {"search failed", &failing, demo.Databases(), "search failed"},
    };
    for (const Case& c : cases) {
        DangerList dangers, cautions;
        RouteCheckWorker::CheckLeg(c.engine, c.databases, 10.0, OpenWaterLeg(3), now, dangers, cautions);
        EXPECT_TRUE(dangers.empty()) << c.name;
        ASSERT_EQ(cautions.size(), 1u) << c.name;
        EXPECT_EQ(cautions[0].classCode, -27000) << c.name;
        EXPECT_EQ(cautions[0].legIndex, 3) << c.name;
        EXPECT_EQ(cautions[0].failureReason, c.reason) << c.name;
    }

    // Through the thread: engine objects that cannot be created fail every leg.
    RouteCheckWorker worker(demo.view, [] { return std::unique_ptr<IDangerSearch>(); });
    const TRouteCheckLeg open = OpenWaterLeg(0), shoal = ShoalLeg(1);
    worker.AddRouteCheckLeg(&open);
    worker.AddRouteCheckLeg(&shoal);
    worker.StartRouteCheck();
    ASSERT_TRUE(WaitForBatches(worker, 1));
    DangerList dangers, cautions;
    worker.CopyRouteCheckResults(&dangers, &cautions);
    EXPECT_TRUE(dangers.empty());
    ASSERT_EQ(cautions.size(), 2u);
    EXPECT_EQ(cautions[0].legIndex, 0);
    EXPECT_EQ(cautions[1].legIndex, 1);
    EXPECT_TRUE(cautions[0].IsFailureMarker() && cautions[1].IsFailureMarker());
}
