/*
 * Feeds NMEA sentences through the parser and checks what they leave behind in the shared sensor
 * state: own position, position text, clock offset and the snapshot read by other threads.
 * Position slots 1 and 2 are assigned to serial ports 1 and 2, while Feed takes a channel counted
 * from 0, so channel 0 is port 1. Position 1 needs two sentences before it moves, since the first
 * one only primes it. The clock tests set the computer's time themselves and look at the recorded
 * attempts to change it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "SensorTestSupport.h"
#include "sensors/SentenceTables.h"

namespace {

class OwnShipStateTest : public SensorTest {
protected:
    // ComputerClock also calls this before each of its rows. The base set-up has to come first so
    // that the slot assignments are made on top of it.
    void SetUp() override {
        SensorTest::SetUp();
        Slot(kSlotPosition1, 1, kFixGGA);  // COM1
        Slot(kSlotPosition2, 2, kFixGGA);  // COM2
    }
    // Coordinates are texts of degrees and minutes, so "4807.038" is 48 + 7.038 / 60 = 48.1173
    // degrees. The hemispheres are fixed to north and east.
    static std::string Gga(const std::string& time, const std::string& lat, const std::string& lon) {
        return Nmea("$GPGGA," + time + "," + lat + ",N," + lon + ",E,1,08,0.9,545.4,M,46.9,M,,");
    }
    static ReceivedPosition Pos(int latDeg, float latMin, char ns, int lonDeg, float lonMin, char ew) {
        ReceivedPosition p;
        p.latDegrees = latDeg;
        p.latMinutes = latMin;
        p.latLetter = ns;
        p.lonDegrees = lonDeg;
        p.lonMinutes = lonMin;
        p.lonLetter = ew;
        return p;
    }
};

TEST_F(OwnShipStateTest, ConvertReceivedPosition) {
    struct Case {
        const char* name;
        ReceivedPosition p;
        bool ok;
        double lat, lon;
    };
    // The limits sit between neighbouring rows: latitude 85 passes and 86 fails, minutes 59.999
    // pass and 60 fail. Latitude 0 is accepted with longitude 10, but 0 together with 0 is refused
    // as no position.
    const Case cases[] = {
        {"plain", Pos(48, 7.5f, 'N', 11, 30.0f, 'E'), true, 48.125, 11.5},
        {"south west", Pos(37, 30.0f, 'S', 175, 15.0f, 'W'), true, -37.5, -175.25},
        {"latitude 85 exactly", Pos(85, 0.0f, 'N', 10, 0.0f, 'E'), true, 85.0, 10.0},
        {"latitude 86", Pos(86, 0.0f, 'N', 10, 0.0f, 'E'), false, 0, 0},
        {"latitude 0 longitude 10", Pos(0, 0.0f, 'N', 10, 0.0f, 'E'), true, 0.0, 10.0},
        {"latitude 0 longitude 0", Pos(0, 0.0f, 'N', 0, 0.0f, 'E'), false, 0, 0},
        {"minutes 59.999", Pos(10, 59.999f, 'N', 10, 0.5f, 'E'), true, 10.99998, 10.00833},
        {"latitude minutes 60", Pos(10, 60.0f, 'N', 10, 0.5f, 'E'), false, 0, 0},
        {"longitude minutes 99", Pos(10, 1.0f, 'N', 10, 99.0f, 'E'), false, 0, 0},
        {"negative minutes", Pos(10, -1.0f, 'N', 10, 1.0f, 'E'), false, 0, 0},
        {"longitude 181", Pos(10, 1.0f, 'N', 181, 1.0f, 'E'), false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReceivedPositionSlot[1] = c.p;
        double lon = 0, lat = 0;
        // Longitude is the first output and latitude the second. Refused rows skip the coordinate
        // checks, so nothing is laid down about the outputs after a failure.
        ASSERT_EQ(ConvertReceivedPosition(1, lon, lat), c.ok);
        if (!c.ok) continue;
        // The minutes are floats and some expected values are rounded to five decimals, so a
        // tighter tolerance would not hold.
        EXPECT_NEAR(lat, c.lat, 1e-5);
        EXPECT_NEAR(lon, c.lon, 1e-5);
    }
}

TEST_F(OwnShipStateTest, FirstFixPrimesSecondMoves) {
    EXPECT_EQ(Feed(Gga("120000", "4807.038", "01131.000")), kParsePosition);
    // The first fix is reported as a position although the state still shows 0; the second
    // sentence is the one that gets through.
    EXPECT_EQ(OwnShipState.position1Lat, 0.0);
    EXPECT_EQ(Feed(Gga("120001", "4807.500", "01131.000")), kParsePosition);
    EXPECT_NEAR(OwnShipState.position1Lat, 48.125, 1e-9);
    EXPECT_NEAR(OwnShipState.position1Lon, 11.516667, 1e-6);
    EXPECT_EQ(PositionText, "4807.500,N,01131.000,E");
    // The fix time is a fraction of a day: 12:00:01 is 43201 / 86400, about 0.5000116.
    EXPECT_NEAR(OwnShipState.fixTime, (12 * 3600 + 1) / 86400.0, 1e-9);
    EXPECT_EQ(OwnShipState.positionTalker, kTalkerGP);
    EXPECT_TRUE(alarms.Cleared(263));
}

TEST_F(OwnShipStateTest, PositionTwoStandsInAndSwap) {
    Feed(Gga("120000", "4807.038", "01131.000"), 0);
    Feed(Gga("120000", "4807.038", "01131.000"), 0);
    // Position 1 alive: a Position 2 fix goes to position2 only.
    EXPECT_EQ(Feed(Gga("120001", "5000.500", "00500.500"), 1), 0);
    // Position 2 is stored from its first sentence, without the priming that position 1 needed.
    // The return value 0 above tells the caller that the primary position did not change.
    EXPECT_NEAR(OwnShipState.position2Lat, 50.008333, 1e-6);
    EXPECT_NEAR(OwnShipState.position1Lat, 48.1173, 1e-4);
    // Position 1 lost: the Position 2 fix becomes primary; position2 keeps its value.
    SensorTimeouts[kCounterPosition1] = -1;
    // The counter at -1 marks position 1 as lost, and the same kind of sentence now returns
    // kParsePosition because it has moved the primary position.
    EXPECT_EQ(Feed(Gga("120002", "5100.500", "00500.500"), 1), kParsePosition);
    EXPECT_NEAR(OwnShipState.position1Lat, 51.008333, 1e-6);
    EXPECT_NEAR(OwnShipState.position2Lat, 50.008333, 1e-6);
    // Swap with both alive: Position 2 becomes primary.
    SensorTimeouts[kCounterPosition1] = 10;
    SensorSettings.shipPosSwap = true;
    EXPECT_EQ(Feed(Gga("120003", "5200.500", "00500.500"), 1), kParsePosition);
    EXPECT_NEAR(OwnShipState.position1Lat, 52.008333, 1e-6);
}

TEST_F(OwnShipStateTest, ComputerClock) {
    struct Case {
        const char* name;
        SystemTimeUtc now;
        std::string time;
        bool enabled;
        // Ports count from 1 and channels from 0, so channel 12 is port 13. The clock may be set
        // only when the fix comes in on this port.
        int sourcePort;
        int channel;
        bool set;
        // Time of the fix minus time of the computer, in seconds: 14:00:00 against 13:59:54 is 6.
        // A 0 marks a row whose offset is not checked.
        double offset;
    };
    const Case cases[] = {
        {"3 s off at a full hour", {2024, 5, 6, 14, 0, 3}, "140000", true, 1, 0, false, -3},
        {"6 s off at a full hour", {2024, 5, 6, 13, 59, 54}, "140000", true, 1, 0, true, 6},
        {"not a full hour", {2024, 5, 6, 14, 3, 0}, "140500", true, 1, 0, false, 0},
        {"setting off: offset only", {2024, 5, 6, 13, 59, 54}, "140000", false, 1, 0, false, 6},
        {"another serial port: offset only", {2024, 5, 6, 13, 59, 54}, "140000", true, 2, 0, false, 6},
        {"network input: offset only", {2024, 5, 6, 13, 59, 54}, "140000", true, 13, 12, false, 6},
        {"full hour outside 02 to 22", {2024, 5, 6, 0, 59, 0}, "010000", true, 1, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // State from the previous row would carry over otherwise, including the recorded offset
        // that is compared below.
        SetUp();
        Slot(kSlotPosition1, std::uint8_t(c.channel + 1), kFixGGA);
        SensorSettings.clockSetEnabled = c.enabled;
        SensorSettings.clockSourcePort = std::uint8_t(c.sourcePort);
        clock.now = c.now;
        clock.sets.clear();
        // One sentence is enough, as the clock is handled on the fix that only primes the
        // position.
        Feed(Gga(c.time, "4807.038", "01131.000"), c.channel);
        ASSERT_EQ(clock.sets.size(), c.set ? 1u : 0u);
        if (c.set) {
            EXPECT_EQ(clock.sets[0].hour, 14);
            EXPECT_EQ(clock.sets[0].minute, 0);
            EXPECT_EQ(clock.sets[0].second, 0);
            EXPECT_EQ(clock.sets[0].day, 6);
        }
        if (c.offset != 0) {
            EXPECT_TRUE(ClockOffsetRecorded);
            EXPECT_EQ(RecordedClockOffsetSeconds, c.offset);
        }
    }
}

TEST_F(OwnShipStateTest, ComputerClockDateFromRmc) {
    Slot(kSlotPosition1, 1, kFixRMC);
    SensorSettings.clockSetEnabled = true;
    SensorSettings.clockSourcePort = 1;
    clock.now = {2024, 5, 6, 12, 34, 56};
    // Same time of day, another date: the date is applied although the time is right.
    FeedBody("$GPRMC,123456,A,4807.038,N,01131.000,E,0.0,0.0,070524,,");
    ASSERT_EQ(clock.sets.size(), 0u) << "the date arrives after the fix of its own sentence";
    FeedBody("$GPRMC,123457,A,4807.038,N,01131.000,E,0.0,0.0,070524,,");
    // The first sentence left its date behind, 7 May against the computer's 6 May, and this second
    // fix applies it. The times differ by just 1 s, so it is the date that causes the setting.
    ASSERT_EQ(clock.sets.size(), 1u);
    EXPECT_EQ(clock.sets[0].year, 2024);
    EXPECT_EQ(clock.sets[0].day, 7);
    EXPECT_TRUE(UtcClock.dateApplied);
    FeedBody("$GPRMC,123458,A,4807.038,N,01131.000,E,0.0,0.0,070524,,");
    // Once dateApplied is set, a further sentence with the same date must not set the clock again.
    EXPECT_EQ(clock.sets.size(), 1u);
}

TEST_F(OwnShipStateTest, SnapshotIsNeverTorn) {
    // Two alternating fixes whose latitude and longitude differ; a reader on another
    // thread must always see a pair that belongs together.
    const std::string a = Gga("120000", "1000.500", "02000.500");
    const std::string b = Gga("120001", "3000.500", "04000.500");
    Feed(a);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (!stop.load()) {
            const OwnShipSnapshot s = ReadOwnShipSnapshot();
            const bool pairA = s.state.position1Lat < 20 && s.state.position1Lon < 30;
            const bool pairB = s.state.position1Lat > 20 && s.state.position1Lon > 30;
            const bool empty = s.state.position1Lat == 0 && s.state.position1Lon == 0;
            // Fix a is near 10 N 20 E and fix b near 30 N 40 E, so a mixture such as 10 N 40 E
            // fits neither pair. Mixtures are counted here and judged after the thread has ended.
            if (!pairA && !pairB && !empty) ++torn;
            ++reads;
        }
    });
    // The loop starts with b and so keeps alternating after the a fed above; each fix changes both
    // coordinates.
    for (int i = 0; i < 20000; ++i) Feed(i % 2 ? a : b);
    while (reads.load() < 100) std::this_thread::yield();
    // The wait above guarantees at least 100 snapshots, so the result cannot rest on a reader that
    // hardly ran.
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    // A tolerance of 0 demands that the snapshot holds exactly the state of the last fix.
    EXPECT_NEAR(ReadOwnShipSnapshot().state.position1Lat, OwnShipState.position1Lat, 0.0);
}

}  // namespace
