// AIS targets between their reports, on the workstation as the navigator runs it: a
// vessel reporting every 30 s is moved on by its speed along its course with each own-ship
// update for the first 12 s after a report, then waits for its next report.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "RunningWorkstation.h"
#include "frame/app/AppWindows.h"
#include "frame/core/GlobalTables.h"
#include "platform/geodesy/Geodesy.h"
#include "sensors/SensorConfig.h"
#include "sensors/TargetUpdate.h"
#include "tests/support/AisSentences.h"
#include "tools/nmeasim/AisTraffic.h"

namespace {

using namespace runningworkstation;

// Part A of a class B static data report (message 24): the name only.
std::string ClassBName(std::uint32_t mmsi, const std::string& name) {
    nmeasim::AisBitWriter w;
    w.Put(24, 6);
    w.Put(0, 2);
    w.Put(mmsi, 30);
    w.Put(0, 2);
    w.PutText(name, 20);
    return testsupport::VdmOf(w);
}

geodesy::LatLon Degrees(const EnginePosition& p) { return geodesy::FromUnits({p.lon, p.lat}); }

class TargetsBetweenReportsTest : public RunningWorkstationFixture {
protected:
    void SetUp() override {
        RunningWorkstationFixture::SetUp();
        ClearTargetTable();
    }
    void TearDown() override {
        RunningWorkstationFixture::TearDown();
        ClearTargetTable();
    }
    static void WithAis(SettingsRecordData& s) {
        s.sensor_port[kSlotAis] = 13;  // network input 1
        s.sensor_id[kSlotAis] = 0;
    }
    // A class B position report (message 18) at (lat, lon) degrees, speed in knots, course
    // in degrees, sent until the vessel's slot holds it; -1 when it never did.
    int Report(std::uint32_t mmsi, double lat, double lon, double speedKn, double courseDeg) {
        const std::string text = testsupport::PositionReportSentences(
            {.classB = true, .mmsi = mmsi, .lat = lat, .lon = lon, .speedKn = speedKn, .courseDeg = courseDeg});
        const std::int32_t lonUnits = geodesy::LonToUnits(lon), latUnits = geodesy::LatToUnits(lat);
        int slot = -1;
        const bool taken = WaitFor(
            [&] {
                Send(text);
                form->iTimers1Timer1();
                slot = FindTargetSlot(kTargetAisVessel, static_cast<std::int32_t>(mmsi));
                return slot >= 0 && std::abs(TargetTable[slot].prevPos.lat - latUnits) < 100 &&
                       std::abs(TargetTable[slot].prevPos.lon - lonUnits) < 100;
            },
            10000);
        return taken ? slot : -1;
    }
    // One second as the program passes it: the 1 s supervision, then the own ship's next
    // fix (the ship lies still, so the chart does not move under the target).
    bool NextSecond() {
        form->iTimers1Timer3();
        return Fix(kStartLat, kStartLon, 0.0, 0.0);
    }
};

TEST_F(TargetsBetweenReportsTest, AClassBVesselMovesOnBetweenReportsThirtySecondsApart) {
    Start(WithAis);
    ASSERT_TRUE(FirstFix(kStartLat, kStartLon));
    ASSERT_TRUE(Fix(kStartLat, kStartLon, 0.0, 0.0));
    ASSERT_TRUE(WaitUntilShown());
    constexpr std::uint32_t kMmsi = 338000123;
    constexpr double kSpeed = 12.0, kCourse = 90.0;
    const geodesy::LatLon first{kStartLat + 0.02, kStartLon - 0.02};
    const int slot = Report(kMmsi, first.lat, first.lon, kSpeed, kCourse);
    ASSERT_GE(slot, 0) << "the vessel's report never reached the target table";
    const Arpa_typ& t = TargetTable[slot];

    // Seconds after the report and how far along its course the vessel is then shown: by
    // speed x age while the age is below 13 s, and no further after that.
    struct Case {
        int second;
        double shownSeconds;
    };
    int second = 0;
    for (const Case c : {Case{1, 1.0}, Case{5, 5.0}, Case{12, 12.0}, Case{13, 12.0}, Case{29, 12.0}}) {
        SCOPED_TRACE(c.second);
        while (second < c.second) {
            ASSERT_TRUE(NextSecond());
            ++second;
            // Its name comes between two position reports; the vessel is not put back.
            if (second == 8) {
                Send(ClassBName(kMmsi, "SEA SWIFT"));
                ASSERT_TRUE(WaitFor([&] {
                    form->iTimers1Timer1();
                    return std::string(t.name) == "SEA SWIFT";
                }));
            }
        }
        const geodesy::Inverse moved = geodesy::RhumbInverse(first, Degrees(t.pos));
        EXPECT_NEAR(moved.distanceNm, kSpeed * c.shownSeconds / 3600.0, 0.0005);
        if (c.shownSeconds > 0.0) {
            EXPECT_NEAR(moved.courseDeg, kCourse, 1.0);
        }
        // Drawn where it now is.
        int x = 0, y = 0;
        ASSERT_TRUE(form->Chart()->ViewPositionToPixel(ChartViewId::Main, {t.pos.lon, t.pos.lat}, x, y));
        EXPECT_EQ(+t.pixel.x, x);
        EXPECT_EQ(+t.pixel.y, y);
    }

    // Its next report, 30 s after the first, places it there, and it moves on from there.
    ASSERT_TRUE(NextSecond());
    const geodesy::LatLon next = geodesy::RhumbDirect(first, kCourse, kSpeed * 30.0 / 3600.0);
    ASSERT_EQ(Report(kMmsi, next.lat, next.lon, kSpeed, kCourse), slot);
    EXPECT_LT(geodesy::RhumbInverse(next, Degrees(t.pos)).distanceNm, 0.0005);
    for (int s = 0; s < 3; ++s) ASSERT_TRUE(NextSecond());
    EXPECT_NEAR(geodesy::RhumbInverse(next, Degrees(t.pos)).distanceNm, kSpeed * 3.0 / 3600.0, 0.0005);
}

}  // namespace
