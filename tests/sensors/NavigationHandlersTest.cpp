/*
 * Feeds hand-written NMEA sentences to the sensor input code and checks what reaches the ship
 * state, the UTC clock, the alive counters and the alarm sink. A test first assigns sensor slots
 * to a port and a sentence code, then feeds complete sentences through Feed or bare bodies through
 * FeedBody, and reads the shared globals afterwards. Those globals carry over from one sentence to
 * the next, so the order of feeding is part of each test. Tables whose rows need a fresh start
 * call SetUp again, while the others let state build up on purpose.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SensorTestSupport.h"

namespace {

class NavigationHandlersTest : public SensorTest {
protected:
    // The base set-up runs first, so the slot is assigned on top of its state. Tests also call
    // this by hand at the start of a table row, so it has to stay repeatable within one test.
    void SetUp() override {
        SensorTest::SetUp();
        Slot(kSlotPosition1, 1, kFixGGA);
    }
    // A GGA at 48 07.038 N, 011 31.000 E unless told otherwise.
    static std::string Gga(const std::string& quality = "1", const std::string& lat = "4807.038",
                           const std::string& lon = "01131.000") {
        // Only quality, latitude and longitude vary, and the hemisphere letters are fixed to N and
        // E. The default latitude 4807.038 means 48 + 7.038 / 60 = 48.1173 degrees, the value the
        // tests compare with.
        return Nmea("$GPGGA,123519," + lat + ",N," + lon + ",E," + quality + ",08,0.9,545.4,M,46.9,M,,");
    }
};

// Qualities 0 and 6 are refused, while 1, 2 and 5 are taken and stored unchanged. A refused
// sentence must leave both the write count and the last position as they were.
TEST_F(NavigationHandlersTest, GgaQuality) {
    struct Case {
        const char* quality;
        bool taken;
        int fixQuality;
    };
    const Case cases[] = {{"0", false, 0}, {"6", false, 0}, {"1", true, 1}, {"2", true, 2}, {"5", true, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quality);
        SetUp();
        Feed(Gga("1"));  // primes the fix quality
        Feed(Gga("1"));  // first written position
        // A baseline, because the priming sentences have already written a position. Only the
        // difference made by the sentence under test counts.
        const std::uint64_t writes = PrimaryPositionWrites;
        // The latitude differs from the primed one: 4807.500 is 48.125 degrees against 48.1173.
        // The gap of about 0.008 is far above the tolerance of 1e-4, so the final check tells
        // which sentence placed the ship.
        const int result = Feed(Gga(c.quality, "4807.500"));
        // Masked to the position bit, so other bits in the result do not decide this check.
        EXPECT_EQ(result & kParsePosition, c.taken ? kParsePosition : 0);
        EXPECT_EQ(PrimaryPositionWrites - writes, c.taken ? 1u : 0u);
        if (c.taken) {
            EXPECT_EQ(OwnShipState.fixQuality, c.fixQuality);
        }
        EXPECT_NEAR(OwnShipState.position1Lat, c.taken ? 48.125 : 48.1173, 1e-4);
    }
}

// A receiver that does not send the chosen position sentence still places the ship: its
// own standard sentence is taken at its third good fix, unless the chosen one came first,
// the other position slot reads the same input, or the choice is the AIS position.
TEST_F(NavigationHandlersTest, APositionSlotTakesTheSentenceItsReceiverSends) {
    const std::string gga = Gga();
    const std::string rmc = Nmea("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W");
    const std::string gns = Nmea("$GNGNS,123519,4807.038,N,01131.000,E,AA,14,0.9,545.4,46.9,,,V");
    const std::string gnsWithoutFix = Nmea("$GNGNS,123519,4807.038,N,01131.000,E,NN,00,,,,,,V");
    struct Case {
        const char* name;
        int chosen;
        int position2Port;  // 0: no second position input
        std::vector<std::string> cycle;
        int read;  // the sentence code the slot reads afterwards
        bool placed;
    };
    // With GNS and RMC alternating, GNS comes first in the cycle and so reaches its third fix
    // before RMC does. In the RMC and GGA row, RMC has been heard once when the chosen GGA
    // arrives, which keeps the slot on GGA.
    const Case cases[] = {
        {"GNS chosen, the receiver sends GGA", kFixGNS, 0, {gga}, kFixGGA, true},
        {"GGA chosen, the receiver sends GNS and RMC", kFixGGA, 0, {gns, rmc}, kFixGNS, true},
        {"GGA chosen, RMC comes first in each cycle", kFixGGA, 0, {rmc, gga}, kFixGGA, true},
        {"GGA chosen, GNS without a fix", kFixGGA, 0, {gnsWithoutFix}, kFixGGA, false},
        {"the other position input is the same line", kFixGNS, 1, {gga}, kFixGNS, false},
        {"the AIS position chosen", kCodePositionVDO, 0, {gga, rmc}, kCodePositionVDO, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Slot(kSlotPosition1, 1, c.chosen);
        // Port 1 is also the line of the first slot. The second slot is set to RMC, which that row
        // never sends, so sharing the line is enough to keep the first slot on its choice.
        if (c.position2Port != 0) Slot(kSlotPosition2, c.position2Port, kFixRMC);
        // Five rounds go past the third good fix, so a slot that switches still gets sentences of
        // its new kind to write a position from.
        for (int n = 0; n < 5; ++n)
            for (const std::string& sentence : c.cycle) Feed(sentence);
        EXPECT_EQ(SensorSlot[kSlotPosition1].code, c.read);
        // Counts from zero in each row: rows that must not place the ship follow rows that did, so
        // this relies on SetUp resetting the counter.
        EXPECT_EQ(PrimaryPositionWrites > 0, c.placed);
        if (c.placed) {
            EXPECT_NEAR(OwnShipState.position1Lat, 48.1173, 1e-4);
        }
    }

    // A receiver heard with the chosen sentence keeps it: when it falls silent, another
    // sentence on its line does not stand in for it.
    SetUp();
    Slot(kSlotPosition1, 1, kFixGGA);
    Feed(gga);
    // Five RMC fixes would be more than the three that switch a slot whose chosen sentence was
    // never heard.
    for (int n = 0; n < 5; ++n) Feed(rmc);
    EXPECT_EQ(SensorSlot[kSlotPosition1].code, kFixGGA);
}

// The mode letter also supplies the fix quality: A gives 1 and D gives 2. An accepted sentence
// sets the alive counter to 10, while an ignored one leaves it at -1.
TEST_F(NavigationHandlersTest, GllNeedsItsModeField) {
    Slot(kSlotPosition1, 1, kFixGLL);
    // Before NMEA 0183 version 2.3 GLL had no mode field: such a sentence is ignored.
    EXPECT_EQ(Feed(Nmea("$GPGLL,4916.45,N,12311.12,W,225444,A")), 0);
    EXPECT_EQ(SensorTimeouts[kCounterPosition1], -1);
    EXPECT_EQ(Feed(Nmea("$GPGLL,4916.45,N,12311.12,W,225444,A,A")), kParsePosition);
    EXPECT_EQ(OwnShipState.fixQuality, 1);
    EXPECT_EQ(SensorTimeouts[kCounterPosition1], 10);
    EXPECT_EQ(Feed(Nmea("$GPGLL,4916.46,N,12311.12,W,225445,A,D")), kParsePosition);
    // 4916.46 is 49 + 16.46 / 60 = 49.27433. The sentence before it was 0.01 minute lower, about
    // 0.00017 degrees, so the tolerance of 1e-5 proves that the second position was stored. West
    // gives the negative longitude.
    EXPECT_NEAR(OwnShipState.position1Lat, 49.27433, 1e-5);
    EXPECT_NEAR(OwnShipState.position1Lon, -123.18533, 1e-5);
    EXPECT_EQ(OwnShipState.fixQuality, 2);
}

// One RMC sentence serves two slots here, position and course, and sets the date as well. The
// position needs a second valid sentence, whereas the status check comes before everything else.
TEST_F(NavigationHandlersTest, RmcPositionAndCourse) {
    Slot(kSlotPosition1, 1, kFixRMC);
    Slot(kSlotCourse1, 1, kCodeCourseRMC);
    const std::string v = Nmea("$GPRMC,123519,V,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W");
    const std::string a = Nmea("$GPRMC,123520,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W");
    // Status 'V' changes nothing, not even the course or the alive counters.
    EXPECT_EQ(Feed(v), 0);
    EXPECT_EQ(OwnShipState.sog1, 0.0f);
    EXPECT_EQ(SensorTimeouts[kCounterPosition1], -1);
    EXPECT_EQ(SensorTimeouts[kCounterCourse1], -1);
    EXPECT_EQ(UtcClock.day, 0);
    Feed(a);  // first fix: quality 0 before it, so the position is not written yet
    EXPECT_EQ(PrimaryPositionWrites, 0u);
    Feed(a);
    EXPECT_EQ(PrimaryPositionWrites, 1u);
    EXPECT_NEAR(OwnShipState.position1Lat, 48.1173, 1e-4);
    EXPECT_FLOAT_EQ(OwnShipState.sog1, 22.4f);
    EXPECT_FLOAT_EQ(OwnShipState.cog1, 84.4f);
    EXPECT_EQ(OwnShipState.cogReference, 'P');
    EXPECT_EQ(SensorTimeouts[kCounterCourse1], 10);
    // The date field 230394 is day, month, year. The clock keeps the year as its two digits.
    EXPECT_EQ(UtcClock.day, 23);
    EXPECT_EQ(UtcClock.year, 94);
}

// FeedBody counts ports from 0 and Slot from 1, so argument 1 here reaches the slot assigned to
// port 2.
TEST_F(NavigationHandlersTest, VtgSourcesAndRange) {
    Slot(kSlotCourse1, 1, kCodeCourseVTG);
    Slot(kSlotCourse2, 2, kCodeCourseVTG);
    OwnShipState.fixQuality = 1;
    // A value other than 10, so a refresh by the ignored 400 kn sentence would show.
    SensorTimeouts[kCounterCourse1] = 5;  // COG/SOG 1 alive
    FeedBody("$GPVTG,054.7,T,034.4,M,400.0,N,010.2,K", 0);
    EXPECT_EQ(OwnShipState.sog1, 0.0f) << "SOG 400 kn is ignored";
    EXPECT_EQ(SensorTimeouts[kCounterCourse1], 5);
    FeedBody("$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K", 1);  // source 2 while 1 alive
    EXPECT_EQ(OwnShipState.cog1, 0.0f);
    EXPECT_FLOAT_EQ(OwnShipState.cog2, 54.7f);
    SensorTimeouts[kCounterCourse1] = -1;  // COG/SOG 1 lost: source 2 feeds cog1
    FeedBody("$GPVTG,060.0,T,034.4,M,006.5,N,010.2,K", 1);
    EXPECT_FLOAT_EQ(OwnShipState.cog1, 60.0f);
    EXPECT_FLOAT_EQ(OwnShipState.sog1, 6.5f);
}

TEST_F(NavigationHandlersTest, HeadingSources) {
    Slot(kSlotHeading1, 1, kCodeHeadingHDT);
    struct Case {
        const char* name;
        std::string body;
        bool backward;
        bool taken;
        float heading;
    };
    // With the backward setting the heading is turned by 180 degrees and brought back below 360:
    // 359.5 + 180 = 539.5 becomes 179.5, and 10 becomes 190. The HC row and the GP row show that
    // the talker matters, not just the sentence kind.
    const Case cases[] = {
        {"gyro HE", "$HEHDT,274.1,T", false, true, 274.1f},
        {"GP talker", "$GPHDT,12.5,T", false, true, 12.5f},
        {"magnetic compass HC ignored", "$HCHDT,274.1,T", false, false, 0.0f},
        {"reference not T", "$HEHDT,274.1,M", false, false, 0.0f},
        {"out of range", "$HEHDT,360.5,T", false, false, 0.0f},
        {"backward 359.5", "$HEHDT,359.5,T", true, true, 179.5f},
        {"backward 10", "$HEHDT,10.0,T", true, true, 190.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Slot(kSlotHeading1, 1, kCodeHeadingHDT);
        // Set after SetUp and in each row, so the backward rows do not depend on their place in
        // the table.
        SensorSettings.backward = c.backward;
        const int result = FeedBody(c.body);
        EXPECT_EQ(result, c.taken ? kParseHeading : 0);
        EXPECT_FLOAT_EQ(OwnShipState.heading1, c.heading);
        EXPECT_EQ(OwnShipState.headingFresh, c.taken ? 10 : 0);
        if (c.taken) {
            EXPECT_FLOAT_EQ(CourseUsed, c.heading);
        }
    }
}

TEST_F(NavigationHandlersTest, HeadingAlarmClearsWhenTheSourceReturns) {
    Slot(kSlotHeading1, 1, kCodeHeadingHDT);
    FeedBody("$HEHDT,10.0,T");
    // Ten ticks run the alive counter down to 0, and reaching 0 raises alarm 274.
    for (int i = 0; i < 10; ++i) TickSensorSupervision();
    ASSERT_TRUE(alarms.Raised(274));
    EXPECT_EQ(SensorTimeouts[kCounterHeading1], 0);
    // Emptied so that the last check can only be met by a call made after the heading returned.
    alarms.calls.clear();
    // The heading returns on the very tick that raised the alarm.
    FeedBody("$HEHDT,11.0,T");
    EXPECT_TRUE(alarms.Cleared(274));
}

TEST_F(NavigationHandlersTest, DepthWindAndTemperature) {
    Slot(kSlotDepth, 1, kCodeDepthDBT);
    Slot(kSlotWind, 1);
    SensorSettings.boatTransducer = 1.0f;
    SensorSettings.draught = 3.0f;
    struct Case {
        const char* name;
        std::string body;
        float depth;
    };
    // The result is the measured depth plus draught minus transducer depth, 3 - 1 = 2 m: 10 m
    // gives 12. Metres win when present: the 32.8 feet of the first row would give 11.997, outside
    // the tolerance. Otherwise feet are used, and fathoms if those are empty too.
    const Case cases[] = {
        {"metres", "$SDDBT,32.8,f,10.0,M,5.5,F", 12.0f},
        {"feet only", "$SDDBT,10.0,f,,M,,F", 10.0f * 0.3048f + 2.0f},
        {"fathoms only", "$SDDBT,,f,,M,2.0,F", 2.0f * 1.8288f + 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The depth bit asks for a tile change of the depth recording, which is off here.
        EXPECT_EQ(FeedBody(c.body), 0);
        EXPECT_NEAR(OwnShipState.depth, c.depth, 1e-4);
    }
    Slot(kSlotDepth, 1, kCodeDepthDPT);
    // DPT carries its own offset, which is added on top of the 2 m: 10.0 - 0.5 + 2 = 11.5.
    FeedBody("$SDDPT,10.0,-0.5");
    EXPECT_NEAR(OwnShipState.depth, 11.5f, 1e-4);
    FeedBody("$WIMWV,0.0,T,10.0,N,A");
    // 10 knots are 5.144 m/s; the state holds wind speed in metres per second.
    EXPECT_NEAR(WindSpeedMs, 5.144f, 1e-4);
    EXPECT_NEAR(OwnShipState.trueWindSpeed, 5.144f, 1e-4);
    FeedBody("$WIMWV,90.0,T,99.0,M,V");  // invalid wind is not shown
    EXPECT_NEAR(OwnShipState.trueWindSpeed, 5.144f, 1e-4);
    FeedBody("$YXMTW,17.5,C");
    EXPECT_FLOAT_EQ(OwnShipState.waterTemperature, 17.5f);
}

// The alarm follows changes of the datum, not single sentences: two foreign DTMs raise it once and
// two W84 ones clear it once. A W84 datum at the start makes no call at all, not even a clear.
TEST_F(NavigationHandlersTest, DatumAlarmRaisedAndClearedOnce) {
    SensorTimeouts[kCounterPosition1] = 10;
    FeedBody("$GPDTM,W84,,0.0,N,0.0,E,0.0,W84");
    EXPECT_TRUE(alarms.calls.empty());
    FeedBody("$GPDTM,999,,0.0,N,0.0,E,0.0,W84");
    FeedBody("$GPDTM,999,,0.0,N,0.0,E,0.0,W84");
    FeedBody("$GPDTM,W84,,0.0,N,0.0,E,0.0,W84");
    FeedBody("$GPDTM,W84,,0.0,N,0.0,E,0.0,W84");
    ASSERT_EQ(alarms.calls.size(), 2u);
    EXPECT_TRUE(alarms.calls[0].raise);
    EXPECT_EQ(alarms.calls[0].key, 1265);
    EXPECT_FALSE(alarms.calls[1].raise);
    EXPECT_EQ(alarms.calls[1].key, 1265);
}

TEST_F(NavigationHandlersTest, RmcAndGllWithAnImpossibleTimeAreRefused) {
    struct Case {
        const char* name;
        int code;
        std::string good;
        std::string bad;
    };
    // Each bad sentence differs from its good one only in the time field, so nothing else can
    // cause the refusal. The RMC time has too many digits for any int, and the GLL time has a sign
    // where the seconds belong.
    const Case cases[] = {
        {"RMC", kFixRMC, Nmea("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"),
         Nmea("$GPRMC,1235999999999999999999999999999999990,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W")},
        {"GLL", kFixGLL, Nmea("$GPGLL,4916.45,N,12311.12,W,225444,A,A"),
         Nmea("$GPGLL,4916.45,N,12311.12,W,2254-1,A,A")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Slot(kSlotPosition1, 1, c.code);
        EXPECT_EQ(Feed(c.bad) & kParsePosition, 0);
        EXPECT_EQ(SensorTimeouts[kCounterPosition1], -1);
        // The refused sentence must not block the slot: the next good one is still parsed.
        EXPECT_EQ(Feed(c.good) & kParsePosition, kParsePosition);
    }
}

TEST_F(NavigationHandlersTest, FailedChecksChangeNothing) {
    // Two sentences, since the first fix only primes the quality. The saved state then holds a
    // real position that a faulty sentence could overwrite.
    Feed(Gga());
    Feed(Gga());
    const OwnShipStateRecord before = OwnShipState;
    const std::string text = PositionText;
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"latitude minutes 60", Gga("1", "4760.000")},
        {"longitude minutes 75", Gga("1", "4807.038", "01175.000")},
        {"latitude 86", Gga("1", "8600.500")},
        {"bad letter", Nmea("$GPGGA,123519,4807.038,X,01131.000,E,1,08,0.9,545.4,M,46.9,M,,")},
        {"not a number", Gga("1", "48a7.038")},
        {"too few fields", Nmea("$GPGGA,123519,4807.038,N")},
        {"seconds beyond any int", Nmea("$GPGGA,1235999999999999999999999999999999990,4807.038,N,01131.000,E,1,08,"
                                        "0.9,545.4,M,46.9,M,,")},
        {"second 61", Nmea("$GPGGA,123561,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,")},
        {"hour 25", Nmea("$GPGGA,253519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,")},
        {"minute 60", Nmea("$GPGGA,126019,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,")},
    };
    // There is no SetUp between rows, so a change that slipped through in one row would also be
    // seen in those after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set to 3 because an accepted sentence would lift it to 10, which makes a wrong refresh
        // visible.
        SensorTimeouts[kCounterPosition1] = 3;
        EXPECT_EQ(Feed(c.text), 0);
        EXPECT_EQ(SensorTimeouts[kCounterPosition1], 3);
        EXPECT_EQ(OwnShipState.position1Lat, before.position1Lat);
        EXPECT_EQ(OwnShipState.position1Lon, before.position1Lon);
        EXPECT_EQ(PositionText, text);
    }
}

}  // namespace
