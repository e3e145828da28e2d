// The look-ahead worker on the demo chart, with the test playing the frame (own ship
// on every 100 ms tick) and the GUI thread (taking the lists, evaluating the alarms).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "alarms/AlarmManager.h"
#include "alarms/LocalDateTime.h"
#include "alarms/LookAheadWorker.h"
#include "tests/alarms/LookAheadTestSupport.h"

using namespace latest;

namespace {

constexpr std::int32_t kWreckClass = 159;

bool HasClass(const DangerList& list, std::int32_t classCode) {
    return std::any_of(list.begin(), list.end(), [&](const TDangerObject& o) { return o.classCode == classCode; });
}

// Returns null when the code is not listed. A listed alarm can still be inactive, which is why
// Active checks the flag as well.
const TAlarm* Listed(const AlarmManager& manager, AlarmCode code) {
    for (const TAlarm& a : manager.List())
        if (a.code == code) return &a;
    return nullptr;
}

bool Active(const AlarmManager& manager, AlarmCode code) {
    const TAlarm* a = Listed(manager, code);
    return a && a->active;
}

// The frame and the GUI thread: every 100 ms the ship moves and is handed over, and
// a published result is taken and evaluated. Runs until done() or the bound passes.
struct Bridge {
    Bridge(LookAheadWorker& w, AlarmManager& m, SimulatedShip& s) : worker(w), manager(m), ship(s) {}
    LookAheadWorker& worker;
    AlarmManager& manager;
    SimulatedShip& ship;
    DangerList dangers, cautions;
    int takes = 0;

    // The condition is tested only after a take has brought new lists, so a change in the worker
    // alone does not end the loop until the next result arrives. False means that the bound passed
    // first.
    bool RunUntil(const std::function<bool()>& done, int boundMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
        while (std::chrono::steady_clock::now() < end) {
            // Each turn moves the ship by a nominal 0.1 s: at 6 knots that is 6 * 0.1 / 3600,
            // about 0.00017 NM, so the ship barely moves during a test.
            ship.Advance(0.1);
            worker.SetOwnShipState(ship.Units(), ship.course, ship.speed, false, 0.0);
            if (worker.TakeDangerLists(dangers, cautions)) {
                ++takes;
                manager.EvaluateChartDangers(&dangers, &cautions, false);
                if (done()) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
};

// Returns the parameters and fills the own ship through the pointer. The course is a fixed 45
// degrees, so the bearings in the cases must be compared relative to it and not to north.
LookAheadParameters Parameters(double speedKn, double timeS, double sector, std::int32_t corridor, double turn,
                               LookAheadOwnShip* ship) {
    LookAheadParameters p;
    p.lookAheadTime = timeS;
    p.sectorHalfAngle = sector;
    p.corridorWidth = corridor;
    ship->position = Deg(-40.5, -20.0);
    ship->course = 45.0;
    ship->speed = speedKn;
    ship->turnWidening = turn;
    ship->valid = true;
    return p;
}

}  // namespace

TEST(LookAheadGuardPolygon, CornersFollowSpeedTimeSectorCorridorAndTurn) {
    struct Case {
        const char* name;
        double speed, time, sector;
        std::int32_t corridor;
        double turn;
        double distanceNm, portBearing, starboardBearing;  // relative to the course (degrees)
    };
    // 500 m is 0.27 NM, half of it 0.135 NM, and atan(0.135 / 1.0) is 7.69 degrees. In the
    // corridor case this angle takes the place of the 10 degree sector on both sides.
    const double corridorHalf = geodesy::RadiansToDegrees(std::atan(500 * 0.00054 * 0.5 / 1.0));  // 7.69
    const Case cases[] = {
        {"sector 10 at 6 kn for 600 s", 6.0, 600.0, 10.0, 0, 0.0, 1.0, -10.0, 10.0},
        {"corridor 500 m at 1 NM", 6.0, 600.0, 10.0, 500, 0.0, 1.0, -corridorHalf, corridorHalf},
        {"port turn widens only port", 6.0, 600.0, 10.0, 0, -12.0, 1.0, -22.0, 10.0},
        {"starboard turn widens only starboard", 12.0, 300.0, 20.0, 0, 5.0, 1.0, -20.0, 25.0},
    };
    // The distance is speed times time: 6 knots for 600 s and 12 knots for 300 s both give 1 NM.
    // Turn widening adds to one side only: -12 moves the port edge from -10 to -22, and +5 moves
    // the starboard edge from 20 to 25.
    for (const Case& c : cases) {
        LookAheadOwnShip ship;
        const LookAheadParameters p = Parameters(c.speed, c.time, c.sector, c.corridor, c.turn, &ship);
        const auto polygon = BuildGuardPolygon(ship, p);
        // The five points are the own position, the port, ahead and starboard corners, and the own
        // position again to close the ring. The loop below therefore starts at index 1.
        ASSERT_EQ(polygon.size(), 5u) << c.name;
        EXPECT_EQ(polygon.front().lon, polygon.back().lon) << c.name;
        EXPECT_EQ(polygon.front().lat, polygon.back().lat) << c.name;
        const geodesy::LatLon own = geodesy::FromUnits(ship.position);
        const double expected[3] = {c.portBearing, 0.0, c.starboardBearing};
        for (int i = 0; i < 3; ++i) {
            const auto inverse = geodesy::GreatCircleInverse(own, geodesy::FromUnits(polygon[i + 1]));
            EXPECT_NEAR(inverse.distanceNm, c.distanceNm, 1e-4) << c.name << " corner " << i;
            double relative = inverse.courseDeg - ship.course;
            // Brings the difference into -180 to 180 degrees, so that a bearing on the other side
            // of north still compares with a small negative or positive angle.
            relative = std::remainder(relative, 360.0);
            EXPECT_NEAR(relative, expected[i], 0.01) << c.name << " corner " << i;
        }
    }
    EXPECT_NEAR(corridorHalf, 7.69, 0.01);
}

TEST(LookAheadWorker, ParametersAsTheFrameSetsThem) {
    DemoView demo;
    ASSERT_TRUE(demo.Ok());
    LookAheadWorker worker(demo.view);
    // The fraction of the sector is dropped, so 30.9 is stored as 30.
    EXPECT_EQ(worker.SetLookAheadParameters(30, 600.0, 30.9, 1.0, true), S_OK);
    LookAheadParameters p = worker.State().Parameters();
    EXPECT_EQ(p.sectorHalfAngle, 30.0);
    EXPECT_EQ(p.lookAheadTime, 600.0);
    EXPECT_EQ(p.shipHeight, 30);
    EXPECT_TRUE(p.skipNonEnc);

    // A refused sector leaves the earlier parameters set.
    EXPECT_EQ(worker.SetLookAheadParameters(12, 900.0, 360.0, 1.0, false), E_INVALIDARG);
    // The refused call is not undone as a whole: its time of 900 s and height of 12 are kept, and
    // only the sector stays at the earlier 30 degrees.
    p = worker.State().Parameters();
    EXPECT_EQ(p.lookAheadTime, 900.0);
    EXPECT_EQ(p.shipHeight, 12);
    EXPECT_EQ(p.sectorHalfAngle, 30.0);
    EXPECT_EQ(worker.SetParameter(viewparam::kLookAheadTime, 0), S_OK);  // 0 keeps the time
    EXPECT_EQ(worker.State().Parameters().lookAheadTime, 900.0);
    EXPECT_EQ(worker.SetParameter(99, 1), E_INVALIDARG);

    // Pausing keeps the thread; starting again wakes it without a second one.
    ASSERT_EQ(worker.StartLookAhead(2000), S_OK);
    EXPECT_TRUE(worker.IsRunning());
    EXPECT_EQ(worker.State().Parameters().corridorWidth, 0);
    const std::uint32_t threadId = demo.view.LookAheadThreadData().threadId;
    EXPECT_EQ(worker.StopLookAhead(), S_OK);
    // A wake period of -1 marks the pause. The thread stays alive through StopLookAhead and ends
    // only when the look-ahead parameter is set to 0, as the last two checks show.
    EXPECT_EQ(worker.State().Parameters().wakePeriod, -1);
    EXPECT_TRUE(worker.IsRunning());
    EXPECT_EQ(worker.StartLookAhead(2000), S_OK);
    EXPECT_EQ(demo.view.LookAheadThreadData().threadId, threadId);
    EXPECT_EQ(worker.SetParameter(viewparam::kLookAhead, 0), S_OK);
    EXPECT_FALSE(worker.IsRunning());
}

TEST(LookAheadWorker, RefusesEverythingOnAnUninitialisedView) {
    testsupport::EnsureGuiApplication();
    MapView view;
    LookAheadWorker worker(view);
    // With a view that was never initialised, both calls return 1, no thread is started and no
    // polygon is built.
    EXPECT_EQ(worker.SetOwnShipState(Deg(-40.5, -20.0), 90.0, 6.0, false, 0.0), 1);
    EXPECT_EQ(worker.StartLookAhead(2000), 1);
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_TRUE(worker.GetGuardPolygon().empty());
}

// The wreck ahead raises the danger alarm on the GUI thread within one wake-up
// period; turning away clears it.
TEST(LookAheadWorker, WreckAheadRaisesAndTurningAwayClearsTheDangerAlarm) {
    DemoView demo;
    ASSERT_TRUE(demo.Ok());
    AlarmManager manager;
    SimulatedShip ship{{kWreckLat, -20.060}, 90.0, 6.0};  // 0.9 NM west of the wreck
    LookAheadWorker worker(demo.view);
    ASSERT_EQ(worker.SetLookAheadParameters(10, 600.0, 10.0, 1.0, false), S_OK);
    ASSERT_EQ(worker.SetDangerHighlight(true, false), S_OK);
    // The position is handed over before the start, so the first wake-up already has a ship to
    // search from. At 6 knots for 600 s the guard polygon reaches 1 NM, just past the wreck at 0.9
    // NM.
    ASSERT_EQ(worker.SetOwnShipState(ship.Units(), ship.course, ship.speed, false, 0.0), 0);
    ASSERT_EQ(worker.StartLookAhead(2000), S_OK);
    Bridge bridge{worker, manager, ship};

    // One period (2 s) plus room for a slow machine.
    ASSERT_TRUE(bridge.RunUntil([&] { return HasClass(bridge.dangers, kWreckClass); }, 3500));
    EXPECT_TRUE(Active(manager, alarmcode::kPossibleDanger));
    EXPECT_FALSE(Listed(manager, alarmcode::kAntigroundingNotWorking));
    EXPECT_TRUE(worker.IsWorking());
    // The search cannot come back empty-handed: RunUntil returned straight after the take that put
    // the wreck in these lists, and nothing has been taken since.
    const auto found = std::find_if(bridge.dangers.begin(), bridge.dangers.end(),
                                    [](const TDangerObject& o) { return o.classCode == kWreckClass; });
    EXPECT_EQ(found->depthText, "8.5");
    EXPECT_EQ(found->databaseName, "Demo");
    EXPECT_TRUE(found->danger);
    EXPECT_EQ(worker.GetGuardPolygon().size(), 5u);
    // The object references run parallel to the danger list, with the same length and order, so an
    // index into one can be used for the other.
    ASSERT_EQ(worker.DangerObjectRefs().size(), bridge.dangers.size());
    EXPECT_EQ(worker.DangerObjectRefs()[0].key, bridge.dangers[0].key);

    // On the opposite course the polygon points away from the wreck. The alarm clears only once an
    // empty list has been taken and evaluated, hence the wait for a new result.
    ship.course = 270.0;
    ASSERT_TRUE(bridge.RunUntil([&] { return bridge.dangers.empty(); }, 3500));
    EXPECT_FALSE(Active(manager, alarmcode::kPossibleDanger));
    EXPECT_FALSE(Active(manager, alarmcode::kAntigrounding));
}

TEST(LookAheadWorker, AShipLyingStillOrTooSlowMakesNoSearch) {
    struct Case {
        const char* name;
        double speed;  // knots; 0 keeps the position
    };
    for (const Case c : {Case{"lying still", 0.0}, Case{"below the minimum speed", 0.5}}) {
        DemoView demo;
        ASSERT_TRUE(demo.Ok());
        AlarmManager manager;
        SimulatedShip ship{{kWreckLat, -20.045}, 90.0, c.speed};
        LookAheadWorker worker(demo.view);
        ASSERT_EQ(worker.SetLookAheadParameters(10, 600.0, 10.0, 1.0, false), S_OK);
        ASSERT_EQ(worker.SetOwnShipState(ship.Units(), ship.course, ship.speed, false, 0.0), 0);
        ASSERT_EQ(worker.StartLookAhead(100), S_OK);
        Bridge bridge{worker, manager, ship};
        // A slow move is reported (with empty lists) at a wake-up, however late a busy machine
        // runs it; a ship lying still is watched for eight wake-up periods.
        if (c.speed > 0.0)
            bridge.RunUntil([&] { return bridge.takes > 0; }, 20000);
        else
            bridge.RunUntil([] { return false; }, 800);
        // The count shows that no search was started at all. Empty lists alone would not prove it,
        // since a search that finds nothing leaves them empty too.
        EXPECT_EQ(worker.SearchCount(), 0u) << c.name;
        EXPECT_TRUE(bridge.dangers.empty()) << c.name;
        EXPECT_TRUE(worker.GetGuardPolygon().empty()) << c.name;
        if (c.speed > 0.0)
            EXPECT_GT(bridge.takes, 0) << c.name << ": a slow move reports empty lists";
        else
            EXPECT_EQ(bridge.takes, 0) << c.name;
    }
}

// Engine objects that cannot be created: an audible "not working" alarm, an accurate
// state, and a retry that recovers.
TEST(LookAheadWorker, EngineFailureRaisesNotWorkingAlarmAndRetries) {
    DemoView demo;
    ASSERT_TRUE(demo.Ok());
    AlarmManager manager;
    std::atomic<int> attempts{0};
    std::atomic<bool> engineAvailable{false};
    // A null result from the factory stands for engine objects that cannot be created. The counter
    // and the switch are atomic because the test thread uses them while the worker is running.
    LookAheadWorker worker(demo.view, [&]() -> std::unique_ptr<IDangerSearch> {
        ++attempts;
        return engineAvailable ? CreateChartEngineDangerSearch() : nullptr;
    });
    SimulatedShip ship{{kWreckLat, -20.060}, 90.0, 6.0};
    ASSERT_EQ(worker.SetLookAheadParameters(10, 600.0, 10.0, 1.0, false), S_OK);
    ASSERT_EQ(worker.StartLookAhead(200), S_OK);
    Bridge bridge{worker, manager, ship};

    ASSERT_TRUE(bridge.RunUntil([&] { return Active(manager, alarmcode::kAntigroundingNotWorking); }, 3000));
    // The pointer is not null here, because the wait above ended on this alarm being active, which
    // requires it to be listed.
    const TAlarm* alarm = Listed(manager, alarmcode::kAntigroundingNotWorking);
    EXPECT_TRUE(alarm->audible);
    EXPECT_FALSE(alarm->acknowledged);
    EXPECT_TRUE(worker.IsRunning());
    EXPECT_FALSE(worker.IsWorking());
    EXPECT_EQ(worker.SearchCount(), 0u);

    engineAvailable = true;
    // Both conditions are needed. The worker may have searched already while the bridge still
    // holds the lists of a failed attempt, and only lists without the failure marker show that the
    // recovery has reached the alarms.
    ASSERT_TRUE(bridge.RunUntil([&] { return worker.SearchCount() > 0 && !HasClass(bridge.cautions, -27000); }, 3000));
    EXPECT_GT(attempts.load(), 1);
    EXPECT_TRUE(worker.IsWorking());
    EXPECT_FALSE(Active(manager, alarmcode::kAntigroundingNotWorking));
    EXPECT_TRUE(HasClass(bridge.dangers, kWreckClass));
}

TEST(LookAheadWorker, FailingSearchAddsOneMarkerPerFailureAndRaisesNotWorking) {
    DemoView demo;
    ASSERT_TRUE(demo.Ok());
    AlarmManager manager;
    LookAheadWorker worker(demo.view, [] { return std::make_unique<FailingSearch>(); });
    SimulatedShip ship{{kWreckLat, -20.060}, 90.0, 6.0};
    ASSERT_EQ(worker.SetLookAheadParameters(10, 600.0, 10.0, 1.0, false), S_OK);
    ASSERT_EQ(worker.StartLookAhead(200), S_OK);
    Bridge bridge{worker, manager, ship};
    // A search that fails still counts as a search. This separates the case from the previous
    // test, where the count stayed at 0 because no engine could be created.
    ASSERT_TRUE(bridge.RunUntil([&] { return worker.SearchCount() > 0 && !bridge.cautions.empty(); }, 3000));
    EXPECT_TRUE(bridge.dangers.empty());
    ASSERT_EQ(bridge.cautions.size(), 1u);  // one database, one failed search
    EXPECT_EQ(bridge.cautions[0].classCode, -27000);
    EXPECT_TRUE(Active(manager, alarmcode::kAntigroundingNotWorking));
    EXPECT_FALSE(worker.IsWorking());
}

// One search, directly: what is listed and highlighted.
TEST(LookAheadSearch, ObjectsOutsideTheirDatesAreNeitherListedNorHighlighted) {
    using namespace chartengine;
    auto dataset = std::make_shared<Dataset>();
    dataset->header.cellName = "ZZ5TEST1";
    dataset->databaseName = "Test";
    // Builds a point wreck on the own ship's latitude and widens both the object's and the
    // dataset's bounds to take it in. The wrecks differ only in id, longitude and the extra date
    // attributes.
    const auto wreck = [&](std::uint32_t id, double lon, std::vector<Attribute> dates) {
        ChartObject o;
        o.id = id;
        o.featureId = id;
        o.classCode = 159;
        o.primitive = Primitive::Point;
        o.attributes = {{179, "4"}};
        o.attributes.insert(o.attributes.end(), dates.begin(), dates.end());
        o.vertices = {Deg(-40.5, lon)};
        o.partStarts = {0};
        o.bounds.Include(o.vertices[0]);
        dataset->bounds.Include(o.vertices[0]);
        dataset->objects.push_back(o);
    };
    wreck(1, -19.995, {{85, "20000101"}});  // ended long ago
    wreck(2, -19.990, {});                  // in force
    wreck(3, -19.985, {{86, "29990101"}});  // not yet in force
    auto database = std::make_shared<ChartDatabaseView>();
    database->name = "Test";
    database->datasets = {dataset};

    LookAheadOwnShip ship;
    ship.position = Deg(-40.5, -20.0);
    ship.course = 90.0;
    ship.speed = 6.0;
    ship.valid = true;
    LookAheadParameters p;
    // At 6 knots this gives 1 NM ahead on course 90. The farthest wreck is 0.015 degrees east,
    // about 0.68 NM, so all three lie within the polygon and only their dates can exclude them.
    p.lookAheadTime = 600.0;
    p.corridorWidth = 0;
    p.sectorHalfAngle = 10.0;
    auto engine = CreateChartEngineDangerSearch();
    // One moment is passed to both searches, which run directly on the test thread without a
    // worker or a view.
    const double now = LocalDateTimeNow();
    const LookAheadPass pass =
        LookAheadWorker::Search(*engine, {{database, "Test"}}, DangerFilterSettings{}, ship, p, now);
    ASSERT_EQ(pass.dangers.size(), 1u);
    ASSERT_EQ(pass.highlights.size(), 1u);
    EXPECT_EQ(pass.highlights[0].object->id, 2u);
    // The equal keys tie the highlighted object to its entry in the danger list.
    EXPECT_EQ(pass.highlights[0].key, pass.dangers[0].key);
    EXPECT_TRUE(pass.cautions.empty());

    // No chart to search is a failed step, not a clear sea.
    const LookAheadPass none = LookAheadWorker::Search(*engine, {}, DangerFilterSettings{}, ship, p, now);
    EXPECT_TRUE(none.dangers.empty());
    ASSERT_EQ(none.cautions.size(), 1u);
    EXPECT_TRUE(none.cautions[0].IsFailureMarker());
}
