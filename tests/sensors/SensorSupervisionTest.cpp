/*
 * Checks the countdowns that tell when a sensor has gone silent. A test loads a counter, directly
 * or by feeding a sentence, then calls TickSensorSupervision once for each second that is to pass.
 * Raised and cleared alarms land in the fixture's FakeAlarms, whose calls are searched by key or
 * by code. Counters, slots, settings and hooks are globals shared by the tests, so SetUp has to
 * reset them first.
 */
#include <gtest/gtest.h>

#include "SensorTestSupport.h"

namespace {

class SensorSupervisionTest : public SensorTest {};

TEST_F(SensorSupervisionTest, CountersRaiseTheirAlarmsOnce) {
    struct Case {
        SensorCounter counter;
        int reload;
        int key;  // 0: no alarm
    };
    const Case cases[] = {
        {kCounterPosition1, 10, 1263},  {kCounterPosition2, 10, 1264}, {kCounterCourse1, 10, 1525},
        {kCounterCourse2, 10, 1526},    {kCounterHeading1, 10, 1274},  {kCounterHeading2, 10, 1275},
        {kCounterWaterSpeed, 10, 1276}, {kCounterDepth, 30, 0},        {kCounterWind, 30, 1536},
        {kCounterRoute, 10, 0},         {kCounterMonitorPort, 15, 0},  // monitor alarm setting off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counter);
        // SetUp does not empty alarms.calls, so calls pile up over the cases. The checks still
        // hold because they compare keys, and no nonzero key appears twice in the table.
        SetUp();
        ReloadSensorCounter(c.counter);
        EXPECT_EQ(SensorTimeouts[c.counter], c.reload);
        for (int i = 0; i < c.reload - 1; ++i) TickSensorSupervision();
        for (const auto& call : alarms.calls) EXPECT_NE(call.key, c.key) << "raised early";
        TickSensorSupervision();
        EXPECT_EQ(SensorTimeouts[c.counter], 0);
        // Two ticks, so that a counter running on below -1 would show.
        TickSensorSupervision();
        TickSensorSupervision();
        EXPECT_EQ(SensorTimeouts[c.counter], -1) << "lost stays at -1";
        int raised = 0;
        for (const auto& call : alarms.calls)
            if (call.raise && call.key == c.key) ++raised;
        EXPECT_EQ(raised, c.key == 0 ? 0 : 1);
    }
}

TEST_F(SensorSupervisionTest, OptionalActions) {
    int windLost = 0;
    SensorHooks.windLost = [&] { ++windLost; };
    SensorSettings.monitorAlarm = true;
    // At 1, a single tick runs the counter out without waiting for a whole reload.
    SensorTimeouts[kCounterWind] = 1;
    SensorTimeouts[kCounterMonitorPort] = 1;
    TickSensorSupervision();
    EXPECT_EQ(windLost, 1);
    EXPECT_TRUE(alarms.Raised(273));
}

// The AIS port fed with other vessels' reports only (no own transponder data), then
// silent: the AIS warning comes when the port's 180 s have run out, once, and is cleared
// when reports come again. A port that never spoke raises nothing.
TEST_F(SensorSupervisionTest, AnAisFeedThatStopsIsListedLostAndThenRectified) {
    // Ports count from 1 and channels from 0, so port 2 is fed on channel 1 below.
    Slot(kSlotAis, 2);
    const std::string report = Nmea("!AIVDM,1,1,,A,13u?etPv2;0n:dDPwUM1U1Cb069D,0");
    for (int i = 0; i < 400; ++i) TickSensorSupervision();
    EXPECT_FALSE(alarms.Raised(534)) << "no AIS data ever came";

    Feed(report, 1);
    for (int i = 0; i < 179; ++i) TickSensorSupervision();
    EXPECT_FALSE(alarms.Raised(534)) << "raised before the port's 180 s ran out";
    // The 180th tick falls in this loop; the 37 after it would show a repeated alarm.
    for (int i = 0; i < 38; ++i) TickSensorSupervision();  // 3 min 37 s in all
    int raised = 0;
    for (const auto& call : alarms.calls) raised += call.raise && call.code == 534 && call.key == 3534 ? 1 : 0;
    EXPECT_EQ(raised, 1);

    Feed(report, 1);
    EXPECT_TRUE(alarms.Cleared(534));
    EXPECT_EQ(alarms.calls.back().key, 3534);
}

TEST_F(SensorSupervisionTest, PositionAlarmClearsWhenFixesReturn) {
    Slot(kSlotPosition1, 1, kFixGGA);
    const std::string gga = Nmea("$GPGGA,120000,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
    Feed(gga);
    for (int i = 0; i < 12; ++i) TickSensorSupervision();
    EXPECT_TRUE(alarms.Raised(263));
    // Drops the earlier calls, so that only the second Feed can satisfy Cleared.
    alarms.calls.clear();
    Feed(gga);
    EXPECT_TRUE(alarms.Cleared(263));
    EXPECT_EQ(SensorTimeouts[kCounterPosition1], 10);
}

TEST_F(SensorSupervisionTest, FreshnessRunsDownAndMonitorPortKeepsAlive) {
    OwnShipState.headingFresh = 2;
    OwnShipState.depthFresh = 1;
    TickSensorSupervision();
    // Depth is due to reach 0 on the first tick, so this one also shows that it stops there.
    TickSensorSupervision();
    EXPECT_EQ(OwnShipState.headingFresh, 0);
    EXPECT_EQ(OwnShipState.depthFresh, 0);
    Slot(kSlotMonitorControl, 5);
    Feed("x", 4);  // any character, even outside a sentence
    EXPECT_EQ(SensorTimeouts[kCounterMonitorPort], 15);
    EXPECT_TRUE(alarms.Cleared(273));
}

}  // namespace
