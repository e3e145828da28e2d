// The mariner danger test over a store in memory and a mini map without a chart: which
// objects are dangers, which geometry meets the predicted area, and the alarm.
#include "mariner/MarinerDangerTest.h"

#include <gtest/gtest.h>

#include <cmath>

#include "FakeMarinerObjects.h"
#include "alarms/AlarmManager.h"

namespace {

constexpr double kLat0 = 54.0, kLon0 = 10.0;

// A position `north` and `east` NM from the own ship, as (lat, lon) degrees.
std::pair<double, double> At(double north, double east) {
    return {kLat0 + north / 60.0, kLon0 + east / (60.0 * std::cos(geodesy::DegreesToRadians(kLat0)))};
}

// Heading north at 12 kn with 6 minutes of look-ahead and a 20 degree half-angle: P lies
// 1.2 NM ahead, L and R 1.2 NM out on 340 and 020.
MarinerDangerArea Area(double sogKn = 12.0) {
    return PredictedDangerArea(geodesy::ToUnits({kLat0, kLon0}), 0.0, sogKn, 6.0, 20.0);
}

// About 100 pixels per NM.
LinearMiniView MiniMap() { return LinearMiniView(kLat0, kLon0, 2000.0); }

struct Case {
    const char* name;
    std::uint16_t type;
    std::uint16_t colour;
    std::vector<std::pair<double, double>> positions;
    bool danger;
};

TEST(MarinerDangerTest, ObjectsMetByThePredictedArea) {
    const auto across = std::vector{At(0.6, -1.0), At(0.6, 1.0)};
    // A zone of 0.2 NM radius on the track line 0.8 NM ahead (centre, point on circle).
    const auto zoneAhead = std::vector{At(0.8, 0.0), At(1.0, 0.0)};
    const auto fieldAcross = std::vector{At(0.5, -1.0), At(0.7, 1.0)};
    const Case cases[] = {
        {"red line across the way", kObjectLine, 1, across, true},
        {"line colour 11 across", kObjectLine, 11, across, true},
        {"line colour 21 across", kObjectLine, 21, across, true},
        {"line colour 111 reads as 11", kObjectLine, 111, across, true},
        {"blue line across is no danger", kObjectLine, 2, across, false},
        {"red line behind the ship", kObjectLine, 1, {At(-0.5, -1.0), At(-0.5, 1.0)}, false},
        {"red line inside the sector crossing no test segment",
         kObjectLine,
         1,
         {At(0.8, -0.15), At(0.85, -0.10)},
         false},
        {"red line crossing P-L only", kObjectLine, 1, {At(1.0, -0.6), At(1.3, -0.1)}, true},
        {"red zone ahead", kObjectZone, 1, zoneAhead, true},
        {"outline zone 31 ahead", kObjectZone, 31, zoneAhead, true},
        {"zone 101 is compared unreduced", kObjectZone, 101, zoneAhead, false},
        {"red zone around ship and area", kObjectZone, 1, {At(0.0, 0.0), At(5.0, 0.0)}, false},
        {"red zone far to the east", kObjectZone, 1, {At(0.5, 3.0), At(0.7, 3.0)}, false},
        {"red field across the way", kObjectField, 1, fieldAcross, true},
        {"outline field 31 across", kObjectField, 31, fieldAcross, true},
        {"outline field 21 is no danger", kObjectField, 21, fieldAcross, false},
        {"field 101 is compared unreduced", kObjectField, 101, fieldAcross, false},
    };
    const LinearMiniView mini = MiniMap();
    for (const Case& c : cases) {
        FakeMarinerObjects store;
        store.Add(c.type, 7, c.colour, c.positions);
        const MarinerDangerArea area = Area();
        EXPECT_EQ(CheckMarinerDangers(&area, mini, store), c.danger) << c.name;
    }
}

TEST(MarinerDangerTest, NothingIsMetWithoutAnAreaOrWhileStopped) {
    FakeMarinerObjects store;
    store.Add(kObjectLine, 7, 1, {At(0.0, -1.0), At(0.0, 1.0)});  // through the ship itself
    store.Add(kObjectLine, 8, 1, {At(0.0, 0.0)});                 // a line of one point
    const LinearMiniView mini = MiniMap();
    EXPECT_FALSE(CheckMarinerDangers(nullptr, mini, store));
    const MarinerDangerArea stopped = Area(0.0);
    EXPECT_FALSE(CheckMarinerDangers(&stopped, mini, store));
}

TEST(MarinerDangerTest, TheAlarmFollowsTheResult) {
    FakeMarinerObjects store;
    store.Add(kObjectLine, 7, 1, {At(0.6, -1.0), At(0.6, 1.0)});
    const LinearMiniView mini = MiniMap();
    AlarmManager alarms;
    const auto entry = [&alarms]() -> const TAlarm* {
        for (const TAlarm& a : alarms.List())
            if (a.key == kMarinerDangerAlarmKey && a.code == kMarinerDangerAlarmCode) return &a;
        return nullptr;
    };

    EXPECT_TRUE(RunMarinerDangerTest(Area(), mini, store, &alarms));
    ASSERT_NE(entry(), nullptr);
    EXPECT_TRUE(entry()->active);
    EXPECT_EQ(entry()->text, "Mariners danger object");

    // Stopped: nothing ahead, the condition is gone (listed until acknowledged).
    EXPECT_FALSE(RunMarinerDangerTest(Area(0.0), mini, store, &alarms));
    ASSERT_NE(entry(), nullptr);
    EXPECT_FALSE(entry()->active);
    alarms.AcknowledgeAlarm(kMarinerDangerAlarmKey, kMarinerDangerAlarmCode);
    EXPECT_EQ(entry(), nullptr);

    // Without an alarm manager the test still answers.
    EXPECT_TRUE(RunMarinerDangerTest(Area(), mini, store, nullptr));
}

}  // namespace
