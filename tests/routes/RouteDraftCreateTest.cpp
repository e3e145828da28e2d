// CREATE ROUTE over a scripted engine: the route name, the lanes of the points, the
// limit of 499 waypoints, the messages and what reaches the route drawing.
#include "routes/RouteDraftCreate.h"

#include <gtest/gtest.h>

#include "../support/TempProgramFolder.h"
#include "ScriptedRouteEngine.h"
#include "platform/libs/MessageBox.h"
#include "routes/IRouteDraftStore.h"

namespace {

using testsupport::ScriptedEngine;

// Records what the creation asks of the route drawing.
struct RecordingStore : IRouteDraftStore {
    void HideRouteTable() override { calls.push_back("hide table"); }
    // Returning false stands for the navigator keeping the current route; CreateRouteDraft then
    // ends with Kept and hands over no points.
    bool StartNewRoute() override {
        calls.push_back("start");
        return !keepOldRoute;
    }
    void SetRouteHeader(int s, int l, int t, const std::string& n) override {
        speed = s;
        lane = l;
        turn = t;
        name = n;
    }
    // Counters start at 1 and must rise without gaps. The check runs before the push, so the first
    // point is compared with 0 + 1.
    void AddDraftPoint(const geodesy::UnitPoint& p, int counter, int pointLane) override {
        EXPECT_EQ(counter, static_cast<int>(points.size()) + 1);
        points.push_back(p);
        lanes.push_back(pointLane);
    }
    void RouteTableFollows(int counter) override { tableRows.push_back(counter); }
    void FinishRoute() override { calls.push_back("finish"); }

    bool keepOldRoute = false;
    // Logs only the hide, start and finish calls, in order. Header, points and table rows go to
    // their own fields, so an exact comparison of this list says nothing about when those arrived.
    std::vector<std::string> calls;
    int speed = 0, lane = 0, turn = 0;
    std::string name;
    std::vector<geodesy::UnitPoint> points;
    std::vector<int> lanes;
    std::vector<int> tableRows;
};

// Wires a real CRoutesManager to a scripted engine and catches the message boxes, so that each
// test can compare the result, the boxes and what the store received.
class RouteDraftCreateTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_ = std::make_shared<ScriptedEngine>();
        // The factory has to be in place before Init, and the engine has to exist before the
        // factory hands it out.
        CRoutesManager::SetEngineFactory([this] { return std::pair<HRESULT, routing::RouteEnginePtr>{S_OK, engine_}; });
        ASSERT_EQ(manager_.Init(std::make_shared<routing::RouteCatalogue>()), S_OK);
        SetMessageBoxHandler([this](const MessageBoxRequest& r) {
            boxes_.push_back(r.caption + ": " + r.text);
            // Noting how often the engine had been asked when the box opened lets a test prove
            // that a warning came before the calculation.
            boxEngineCalls_.push_back(engine_->asked.size());
            return BoxAnswer::Ok;
        });
    }
    // Both callbacks capture this fixture and are registered outside it, so they must be cleared
    // before it is destroyed.
    void TearDown() override {
        SetMessageBoxHandler({});
        CRoutesManager::SetEngineFactory({});
    }
    // Kind 2 makes the stop a port. The refusal test changes it to 0 to get a stop that cannot
    // start a route alone.
    static TCRoutesStop Port(const char* shortName, double lat, double lon) {
        TCRoutesStop s;
        s.kind = 2;
        s.lat = geodesy::LatToUnits(lat);
        s.lon = geodesy::LonToUnits(lon);
        s.shortName = shortName;
        s.displayName = shortName;
        return s;
    }
    // The own ship position matters when a single port is given: it then becomes the start of the
    // route and supplies the first half of the name.
    RouteDraftRequest Request(std::vector<TCRoutesStop> stops, std::string name = {}) {
        RouteDraftRequest r;
        r.stops = std::move(stops);
        r.routeName = std::move(name);
        r.ownShip = geodesy::ToUnits({59.5, 10.25});
        r.draughtMetres = 7;
        r.defaultSpeed = 120;
        r.defaultLane = 15;
        r.defaultTurnRadius = 25;
        return r;
    }
    // Searching backwards from position 0 can match only at the start of the text. The colon keeps
    // a longer caption with the same beginning from matching.
    bool Boxed(const std::string& caption) const {
        for (const std::string& b : boxes_)
            if (b.rfind(caption + ":", 0) == 0) return true;
        return false;
    }

    // Declared first, so it is built before the manager and destroyed after it.
    testsupport::TempProgramFolder folder_{"zavivu-draftcreate"};
    std::shared_ptr<ScriptedEngine> engine_;
    CRoutesManager manager_;
    std::vector<std::string> boxes_;
    // Runs parallel to boxes_: the same index belongs to the same box.
    std::vector<std::size_t> boxEngineCalls_;
};

TEST_F(RouteDraftCreateTest, RouteNames) {
    struct Case {
        const char* name;
        std::vector<TCRoutesStop> stops;
        std::string box;
        std::string expected;
    };
    // Half a degree gives 30 minutes and a quarter gives 15. Minutes are cut, not rounded: in the
    // last check of this test 12.51 degrees has 30.6 minutes and reads 30. Single digits are
    // padded with a blank.
    const std::string own = ShortPositionName(geodesy::ToUnits({59.5, 10.25}));
    EXPECT_EQ(own, "59 30N  10 15E");
    const Case cases[] = {
        {"two ports P-Q", {Port("P", 59, 10), Port("Q", 59.2, 10.1)}, "", "P-Q"},
        {"one port: own position and Q", {Port("Q", 59.2, 10.1)}, "", own + "-Q"},
        {"typed name is kept", {Port("P", 59, 10), Port("Q", 59.2, 10.1)}, "Harbour run", "Harbour run"},
        {"45 characters are cut to 30",
         {Port("P", 59, 10), Port("Q", 59.2, 10.1)},
         std::string(45, 'x'),
         std::string(30, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingStore store;
        ASSERT_EQ(CreateRouteDraft(&manager_, Request(c.stops, c.box), store), RouteDraftResult::Created);
        EXPECT_EQ(store.name, c.expected);
        // The three header values differ from each other, so two swapped arguments would show up
        // here.
        EXPECT_EQ(store.speed, 120);
        EXPECT_EQ(store.lane, 15);
        EXPECT_EQ(store.turn, 25);
        EXPECT_EQ(store.calls, (std::vector<std::string>{"hide table", "start", "finish"}));
    }
    // South and west hemispheres.
    EXPECT_EQ(ShortPositionName(geodesy::ToUnits({-12.51, -45.084})), "12 30S  45  5W");
}

// Lanes are hundredths of a nautical mile, worked out from metres: 185 / 18.52 = 9.99, which
// rounds to 10. Results below 1 are raised to 1. With deviations off, each point gets 0 whatever
// the engine reports.
TEST_F(RouteDraftCreateTest, PointLanesFollowTheDeviations) {
    struct Case {
        const char* name;
        bool useDeviation;
        std::int32_t metres;
        int lane;
    };
    const Case cases[] = {
        {"185 m gives 9.99, lane 10", true, 185, 10},
        {"5 m gives 0.27, raised to 1", true, 5, 1},
        {"without deviations the route's lane", false, 185, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager_.SetUseDeviation(c.useDeviation);
        engine_->laneMetres = c.metres;
        RecordingStore store;
        ASSERT_EQ(CreateRouteDraft(&manager_, Request({Port("P", 59, 10), Port("Q", 59.2, 10.1)}), store),
                  RouteDraftResult::Created);
        // The count is checked first because the loop below would pass on an empty list.
        ASSERT_EQ(store.lanes.size(), 3u);
        for (int lane : store.lanes) EXPECT_EQ(lane, c.lane);
    }
    EXPECT_EQ(DraftPointLane(25, true), 1) << "1.35 rounds to 1";
    // A negative deviation, here about -2.16 before the limit, also ends at 1.
    EXPECT_EQ(DraftPointLane(-40, true), 1);
}

// Going over the limit is no failure: with 600 records the first case's result is repeated, 499
// points and Created, and only the extra error box tells of the cut.
TEST_F(RouteDraftCreateTest, AtMost499Waypoints) {
    struct Case {
        const char* name;
        int records;
        std::size_t points;
        bool message;
    };
    const Case cases[] = {
        {"499 whole, no message", 499, 499, false},
        {"600 give 499 and the message", 600, 499, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The boxes belong to the fixture and outlive a case, so without clearing, a box from the
        // first case could satisfy the checks of the second.
        boxes_.clear();
        engine_->recordsPerRoute = c.records;
        RecordingStore store;
        ASSERT_EQ(CreateRouteDraft(&manager_, Request({Port("Q", 59.2, 10.1)}), store), RouteDraftResult::Created);
        EXPECT_EQ(store.points.size(), c.points);
        // One table row follows for each point that was kept, not for each engine record.
        EXPECT_EQ(store.tableRows.size(), c.points);
        EXPECT_EQ(Boxed("K-Routes Error"), c.message);
        EXPECT_TRUE(Boxed("IMPORTANT"));
        EXPECT_EQ(store.calls.back(), "finish");
    }
}

TEST_F(RouteDraftCreateTest, WarningsFailuresAndRefusals) {
    // Ignore draught: the warning comes before the engine is asked.
    manager_.SetIgnoreDraft(true);
    {
        RecordingStore store;
        ASSERT_EQ(CreateRouteDraft(&manager_, Request({Port("P", 59, 10), Port("Q", 59.2, 10.1)}), store),
                  RouteDraftResult::Created);
        // Stops the test here if no box came, since front() on an empty vector is undefined.
        ASSERT_FALSE(boxes_.empty());
        EXPECT_EQ(boxes_.front().rfind("K-Routes WARNING:", 0), 0u);
        // Zero means the engine had not been asked anything when the first box opened.
        EXPECT_EQ(boxEngineCalls_.front(), 0u);
    }
    manager_.SetIgnoreDraft(false);

    // The engine finds no way: the message says so in words (its result goes to the
    // trace), the route untouched.
    boxes_.clear();
    // The empty call list below shows that the engine is consulted before the store is touched:
    // not even the route table is hidden when it fails.
    engine_->failRoutes = true;
    {
        RecordingStore store;
        EXPECT_EQ(CreateRouteDraft(&manager_, Request({Port("P", 59, 10), Port("Q", 59.2, 10.1)}), store),
                  RouteDraftResult::Failed);
        EXPECT_TRUE(store.calls.empty());
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0],
                  "K-Routes Error: K-Routes could not create a route between the specified stops.\nTry again with the "
                  "option 'Ignore vessel draught' active.");
    }
    // The engine is shared by the whole test; left failing, it would turn the Kept case at the end
    // into Failed.
    engine_->failRoutes = false;

    // Nothing starts without stops, or for a single stop that is no port.
    {
        RecordingStore store;
        // Same position as a valid port, so only the kind can be the reason for the refusal.
        TCRoutesStop own = Port("own", 59, 10);
        own.kind = 0;
        EXPECT_EQ(CreateRouteDraft(&manager_, Request({}), store), RouteDraftResult::NotStarted);
        EXPECT_EQ(CreateRouteDraft(&manager_, Request({own}), store), RouteDraftResult::NotStarted);
        // This single port would be enough with a manager, as the route name cases show, so the
        // null manager alone causes the refusal.
        EXPECT_EQ(CreateRouteDraft(nullptr, Request({Port("Q", 59.2, 10.1)}), store), RouteDraftResult::NotStarted);
        EXPECT_TRUE(store.calls.empty());
    }
    // The navigator keeps the active route: the draft is dropped before any point.
    {
        RecordingStore store;
        // The route has already been calculated when the store refuses, so the table is hidden and
        // the start is tried, but finish must not follow.
        store.keepOldRoute = true;
        EXPECT_EQ(CreateRouteDraft(&manager_, Request({Port("P", 59, 10), Port("Q", 59.2, 10.1)}), store),
                  RouteDraftResult::Kept);
        EXPECT_TRUE(store.points.empty());
        EXPECT_EQ(store.calls, (std::vector<std::string>{"hide table", "start"}));
    }
}

}  // namespace
