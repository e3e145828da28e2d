// The mariner danger test in the running main window over the demo chart: a danger line
// of the store across the ship's way raises "Mariners danger object" (1267/267) on the
// display tick after a look-ahead report; turning away clears it.
#include <gtest/gtest.h>

#include <cmath>

#include "AppTestSupport.h"
#include "DemoChartWindowTest.h"
#include "alarms/AlarmManager.h"
#include "frame/app/MainLoop.h"
#include "frame/app/MarinerStoreHost.h"
#include "frame/core/SettingsRecord.h"
#include "mariner/MarinerDangerTest.h"
#include "mariner/MarinerObjectReader.h"
#include "platform/geodesy/Geodesy.h"
#include "sensors/OwnShipState.h"

namespace {

// One red line, two points, in 1/600000 degree.
class OneDangerLine : public IMarinerObjectReader {
public:
    OneDangerLine(geodesy::LatLon a, geodesy::LatLon b) {
        header.type = kObjectLine;
        header.id = 1001;
        header.colour = 1;
        for (const geodesy::LatLon& p : {a, b}) {
            MarinerObjectPoint point{};
            point.id = header.id;
            point.number = static_cast<std::uint16_t>(points.size() + 1);
            point.lat = static_cast<std::int32_t>(std::lround(p.lat * 600000.0));
            point.lon = static_cast<std::int32_t>(std::lround(p.lon * 600000.0));
            points.push_back(point);
        }
        header.count = 2;
    }
    std::vector<MarinerObjectHeader> HeadersOfType(int type) override {
        return type == kObjectLine ? std::vector{header} : std::vector<MarinerObjectHeader>{};
    }
    std::vector<MarinerObjectPoint> PointsOf(std::uint32_t id) override {
        return id == header.id ? points : std::vector<MarinerObjectPoint>{};
    }
    MarinerObjectHeader header{};
    std::vector<MarinerObjectPoint> points;
};

class MarinerDangerWiringTest : public DemoChartWindowTest {
protected:
    void SetUp() override {
        DemoChartWindowTest::SetUp();
        ResetOwnShipState();
    }
    void TearDown() override {
        SetMarinerObjectReader(nullptr);
        DemoChartWindowTest::TearDown();
    }
};

const TAlarm* DangerAlarm() {
    if (TheAlarmManager == nullptr) return nullptr;
    for (const TAlarm& a : TheAlarmManager->List())
        if (a.key == kMarinerDangerAlarmKey && a.code == kMarinerDangerAlarmCode) return &a;
    return nullptr;
}

TEST_F(MarinerDangerWiringTest, ADangerLineAheadRaisesTheAlarmAndTurningAwayClearsIt) {
    ASSERT_TRUE(WriteStartSettings(folder.Path(), [](SettingsRecordData& s) {
        s.safe_fwd = 8;     // 6 minutes of look-ahead
        s.safe_sector = 5;  // 20 degrees either side
    }));
    ASSERT_TRUE(OpenAndStartMainWindow(form));
    TForm1& f = *form;
    StopLoopTimers(f);
    f.AutoPressPending = false;
    ASSERT_NE(TheAlarmManager, nullptr);

    // East at 12 kn in the demo harbour's approach: 1.2 NM ahead in 6 minutes. The line
    // runs north-south 0.6 NM ahead, a mile either side of the track.
    const geodesy::LatLon ship{-40.530, -20.080};
    const double mileEast = 1.0 / (60.0 * std::cos(geodesy::DegreesToRadians(ship.lat)));
    SetMarinerObjectReader(
        std::make_unique<OneDangerLine>(geodesy::LatLon{ship.lat - 1.0 / 60.0, ship.lon + 0.6 * mileEast},
                                        geodesy::LatLon{ship.lat + 1.0 / 60.0, ship.lon + 0.6 * mileEast}));

    const auto sail = [&](float cog) {
        OwnShipState.position1Lat = ship.lat;
        OwnShipState.position1Lon = ship.lon;
        OwnShipState.cog1 = cog;
        OwnShipState.sog1 = 12.0f;
        NewPositionData = true;
        f.iTimers1Timer1();
        // The mini map's look-ahead has reported: the next tick runs the test.
        MarinerDangerCheckPending = true;
        f.iTimers1Timer1();
    };
    ASSERT_TRUE(WaitFor([&] {
        sail(90.0f);
        return DangerAlarm() != nullptr && DangerAlarm()->active;
    })) << "no danger alarm for a line across the ship's way";
    EXPECT_FALSE(MarinerDangerCheckPending);
    EXPECT_EQ(DangerAlarm()->text, "Mariners danger object");

    sail(270.0f);
    const TAlarm* cleared = DangerAlarm();
    EXPECT_TRUE(cleared == nullptr || !cleared->active) << "the alarm stays raised after turning away";
}

// The ship east at 12 kn through the demo harbour's approach for one look-ahead report,
// then the display tick that runs the test.
void SailOnce(TForm1& f, const geodesy::LatLon& ship, float cog) {
    OwnShipState.position1Lat = ship.lat;
    OwnShipState.position1Lon = ship.lon;
    OwnShipState.cog1 = cog;
    OwnShipState.sog1 = 12.0f;
    NewPositionData = true;
    f.iTimers1Timer1();
    MarinerDangerCheckPending = true;
    f.iTimers1Timer1();
}

TEST_F(MarinerDangerWiringTest, ARedLineInTheProgramsStoreRaisesTheAlarmInItsDataFolderOnly) {
    ASSERT_TRUE(WriteStartSettings(folder.Path(), [](SettingsRecordData& s) {
        s.safe_fwd = 8;     // 6 minutes of look-ahead
        s.safe_sector = 5;  // 20 degrees either side
    }));
    ASSERT_TRUE(OpenAndStartMainWindow(form));
    TForm1& f = *form;
    StopLoopTimers(f);
    f.AutoPressPending = false;
    ASSERT_NE(TheAlarmManager, nullptr);
    ASSERT_TRUE(ObjectStore().IsOpen());

    // A red line of the store in data folder A, north-south 0.6 NM ahead of the ship.
    const geodesy::LatLon ship{-40.530, -20.080};
    const double mileEast = 1.0 / (60.0 * std::cos(geodesy::DegreesToRadians(ship.lat)));
    MarinerObjectHeader line{};
    line.type = kObjectLine;
    line.id = ObjectStore().AllocateObjectId(kObjectLine);
    line.colour = 1;
    line.count = 2;
    const double east = ship.lon + 0.6 * mileEast;
    for (const geodesy::LatLon& p :
         {geodesy::LatLon{ship.lat - 1.0 / 60.0, east}, geodesy::LatLon{ship.lat + 1.0 / 60.0, east}}) {
        MarinerObjectPoint point{};
        point.id = line.id;
        point.number = static_cast<std::uint16_t>(p.lat < ship.lat ? 1 : 2);
        point.lat = static_cast<std::int32_t>(std::lround(p.lat * 600000.0));
        point.lon = static_cast<std::int32_t>(std::lround(p.lon * 600000.0));
        if (point.number == 1) {
            line.startLat = point.lat;
            line.startLon = point.lon;
        }
        ASSERT_TRUE(ObjectStore().WritePoint(point));
    }
    ASSERT_NE(+line.id, 0u);
    ASSERT_EQ(ObjectStore().AddHeader(line), IMarinerStore::AddResult::Added);

    ASSERT_TRUE(WaitFor([&] {
        SailOnce(f, ship, 90.0f);
        return DangerAlarm() != nullptr && DangerAlarm()->active;
    })) << "no danger alarm for a stored line across the ship's way";
    SailOnce(f, ship, 270.0f);
    const TAlarm* cleared = DangerAlarm();
    EXPECT_TRUE(cleared == nullptr || !cleared->active) << "the alarm stays raised after turning away";

    // Data folder B holds no line: the test reads the reopened store, not folder A's.
    f.SelectDataFolder(2);
    ASSERT_TRUE(ObjectStore().IsOpen());
    for (int i = 0; i < 3; ++i) SailOnce(f, ship, 90.0f);
    const TAlarm* afterSwitch = DangerAlarm();
    EXPECT_TRUE(afterSwitch == nullptr || !afterSwitch->active) << "folder A's line is still tested in folder B";
}

TEST_F(MarinerDangerWiringTest, WithoutAStoreNothingIsRaised) {
    ASSERT_TRUE(WriteStartSettings(folder.Path()));
    ASSERT_TRUE(OpenAndStartMainWindow(form));
    TForm1& f = *form;
    StopLoopTimers(f);
    OwnShipState.position1Lat = -40.530;
    OwnShipState.position1Lon = -20.080;
    OwnShipState.cog1 = 90.0f;
    OwnShipState.sog1 = 12.0f;
    NewPositionData = true;
    f.iTimers1Timer1();
    MarinerDangerCheckPending = true;
    f.iTimers1Timer1();
    EXPECT_FALSE(MarinerDangerCheckPending);
    EXPECT_EQ(DangerAlarm(), nullptr);
}

}  // namespace
