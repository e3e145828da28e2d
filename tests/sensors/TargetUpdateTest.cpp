// The target table: radar targets from TTM, slot allocation and its alarms, returning
// AIS vessels, history points, simulated targets, and the key index against slots
// written elsewhere.
#include <cmath>
#include <ctime>

#include "frame/core/NavigationMath.h"
#include "sensors/NavigationSentences.h"
#include "sensors/OwnShipState.h"
#include "tests/sensors/AisTestSupport.h"

namespace {

// The fixture puts the radars on ports 2 and 3, which the tests address as channels 1 and 2, one
// less than the port. Tests reach the table by two paths: Ttm sentences through Feed, which
// exercise parsing and key building, and PutRadar, which calls UpdateTargetTable directly.
class TargetTableTest : public AisTest {
protected:
    void SetUp() override {
        AisTest::SetUp();
        Slot(kSlotRadar1Targets, 2);  // COM2: channel 1
        Slot(kSlotRadar2Targets, 3);  // COM3: channel 2
        // A TTM is refused while no fix is flagged, as TtmThatChangesNothing checks, so the other
        // tests need this set.
        InputRequests.positionReceived = true;
    }
    // Speed 10.0, course 45.0 and CPA 0.5 are fixed here, and
    // RadarTargetPlacedFromTheReferencePoint expects them back. The number is padded to two digits
    // but never cut: 7 becomes 07 and 1500 stays 1500.
    static std::string Ttm(int number, float distance, float bearing, char status, const char* name = "",
                           char reference = ' ') {
        char body[160];
        std::snprintf(body, sizeof body, "$RATTM,%02d,%.2f,%.1f,T,10.0,45.0,T,0.5,12.0,N,%s,%c,%c,120000,A", number,
                      distance, bearing, name, status, reference);
        return Nmea(body);
    }
    // A radar target straight into the table through TargetInput.
    static int PutRadar(std::int32_t key, char status = 'T') {
        // Starting from an empty record keeps values left by an earlier sentence or call out of
        // this target.
        TargetInput = TargetInputRecord{};
        TargetInput.key = key;
        TargetInput.distance = 1.0f;
        TargetInput.status = status;
        // The tests below expect 2 for a target stored or updated and 0 for one refused.
        return UpdateTargetTable(kTargetRadar);
    }
};

// The expected keys fit a base for the origin plus the remainder of the number divided by 999.
// Radar 2 has 1500, which leaves 501 on base 3000, so 3501; peer 2 has 2998, which leaves 1 on
// base 4000, so 4001. Small numbers pass unchanged: 12 on base 1000 gives 1012.
TEST_F(TargetTableTest, TtmKeysByOrigin) {
    struct Case {
        const char* name;
        int channel;
        int number;
        std::int32_t key;
    } cases[] = {
        {"radar 1", 1, 12, 1012},
        {"radar 2, number above 999", 2, 1500, 3501},
        {"radar network peer 1", 16, 7, 2007},
        {"radar network peer 2", 17, 2998, 4001},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Feed(Ttm(c.number, 2.0f, 90.0f, 'T'), c.channel), kParseTargets) << c.name;
        EXPECT_GE(SlotOf(c.key), 0) << c.name;
    }
    EXPECT_EQ(Feed(Ttm(3, 2.0f, 90.0f, 'T'), 5), 0);  // no radar on COM6
}

// All refused cases use number 42, so key 1042 must still be absent when the second part adds it.
// An 'L' report gives 0 for an unknown target but kParseTargets for a known one.
TEST_F(TargetTableTest, TtmThatChangesNothing) {
    struct Case {
        const char* name;
        bool fixThisSecond;
        char status;
        float bearing;
    } cases[] = {
        {"no fix in the last second", false, 'T', 90.0f},
        {"lost target not in the table", true, 'L', 90.0f},
        {"bearing beyond 360", true, 'T', 361.0f},
        {"unknown status", true, 'V', 90.0f},
    };
    for (const Case& c : cases) {
        InputRequests.positionReceived = c.fixThisSecond;
        EXPECT_EQ(Feed(Ttm(42, 2.0f, c.bearing, c.status), 1), 0) << c.name;
        EXPECT_EQ(SlotOf(1042), -1) << c.name;
    }
    // 'L' for a known target: the next ageing step marks it lost.
    InputRequests.positionReceived = true;
    Feed(Ttm(42, 2.0f, 90.0f, 'T', "ALPHA"), 1);
    const int slot = SlotOf(1042);
    ASSERT_GE(slot, 0);
    EXPECT_STREQ(TargetTable[slot].name, "ALPHA");
    EXPECT_EQ(Feed(Ttm(42, 2.0f, 90.0f, 'L'), 1), kParseTargets);
    // The 'L' report moves the age to 61 and leaves the status at 'T'. The unary plus hands the
    // macro a promoted copy, so it holds no reference to the table field.
    EXPECT_EQ(+TargetTable[slot].age, 61);
    EXPECT_EQ(+TargetTable[slot].status, 'T');
    // 'Q' counts as tracking; the reference flag makes it a reference target.
    Feed(Ttm(43, 2.0f, 90.0f, 'Q', "", 'R'), 1);
    EXPECT_EQ(+TargetTable[SlotOf(1043)].status, 'R');
}

// A target at distance 0 lands exactly on the point it is measured from, whatever its bearing, so
// the first two targets reveal the origin without any rounding: first the own position, then the
// antenna.
TEST_F(TargetTableTest, RadarTargetPlacedFromTheReferencePoint) {
    const EnginePosition own = OwnShipEnginePosition();
    Feed(Ttm(1, 0.0f, 123.0f, 'T'), 1);
    const Arpa_typ& atZero = TargetTable[SlotOf(1001)];
    EXPECT_EQ(+atZero.pos.lon, own.lon);
    EXPECT_EQ(+atZero.pos.lat, own.lat);

    SettingsRecord.conning_radar = 0;
    TargetLinks.radarAntennaKnown = true;
    // The antenna is moved 1000 units east, so a target still placed from the own position would
    // miss the expected longitude by that amount.
    TargetLinks.radarAntenna = EnginePosition{own.lon + 1000, own.lat};
    Feed(Ttm(2, 0.0f, 0.0f, 'T'), 1);
    EXPECT_EQ(+TargetTable[SlotOf(1002)].pos.lon, own.lon + 1000);

    Feed(Ttm(3, 2.0f, 90.0f, 'T'), 1);
    const Arpa_typ& east = TargetTable[SlotOf(1003)];
    double distance = 0, bearing = 0;
    // The first point is the target and the second the observer; swapped, the bearing would come
    // out near 270 instead of 90.
    BearingDistance(distance, bearing, geodesy::UnitPoint{east.pos.lon, east.pos.lat},
                    geodesy::UnitPoint{own.lon + 1000, own.lat});
    EXPECT_NEAR(distance, 2.0, 1e-3);
    EXPECT_NEAR(bearing, 90.0, 0.05);
    EXPECT_FLOAT_EQ(east.sog, 10.0f);
    EXPECT_FLOAT_EQ(east.cpa, 0.5f);
}

// Slots fill in order from 0, so the count of targets gives the slot of the next one. The first
// 1899 take slots 0 to 1898, the warning comes with slot 1900, and the full alarm comes only when
// a target finds no slot, not when the last one is taken.
TEST_F(TargetTableTest, FullTableAlarms) {
    for (int n = 0; n < 1899; ++n) ASSERT_EQ(PutRadar(100000 + n), 2);
    EXPECT_FALSE(alarms.Raised(targetalarm::kBufferNearlyFull));
    PutRadar(200000);  // slot 1899
    EXPECT_FALSE(alarms.Raised(targetalarm::kBufferNearlyFull));
    PutRadar(200001);  // slot 1900
    ASSERT_TRUE(alarms.Raised(targetalarm::kBufferNearlyFull));
    EXPECT_EQ(alarms.calls.back().key, 1548);
    // These 99 new keys take slots 1901 to 1999, which leaves no free slot for the next target.
    for (int n = 1901; n < 2000; ++n) PutRadar(300000 + n);
    EXPECT_FALSE(alarms.Raised(targetalarm::kBufferFull));
    EXPECT_EQ(PutRadar(999999), 0);
    EXPECT_TRUE(alarms.Raised(targetalarm::kBufferFull));
    EXPECT_EQ(alarms.calls.back().key, 1549);
    EXPECT_EQ(SlotOf(999999), -1);
    // A known target still updates.
    EXPECT_EQ(PutRadar(100005), 2);
}

// The refusal is made in the table itself: PutRadar bypasses the TTM parser, and positionReceived
// is still true from SetUp.
TEST_F(TargetTableTest, NothingBeforeTheOwnPositionIsKnown) {
    TargetLinks.ownPositionKnown = [] { return false; };
    EXPECT_EQ(PutRadar(1001), 0);
    EXPECT_EQ(SlotOf(1001), -1);
}

TEST_F(TargetTableTest, ReturningVesselRegainsItsSlotAndHistory) {
    PositionReport r;
    r.mmsi = 366800001;
    FeedPosition(r);
    const int slot = SlotOf(366800001);
    ASSERT_GE(slot, 0);
    // The minute of the last stored point is kept by the caller and updated through this argument;
    // -1 matches no real minute, so the first point is stored at once.
    int minute = -1;
    AddTargetHistoryPoints(1000, 10, minute);
    ASSERT_EQ(+TargetTable[slot].trackCount, 1);
    // Freed by ageing, received again before the slot was reused.
    TargetTable[slot].key = -1;
    FeedPosition(r);
    EXPECT_EQ(SlotOf(366800001), slot);
    EXPECT_EQ(+TargetTable[slot].trackCount, 1);

    // Once the slot is reused, the vessel gets a new one.
    TargetTable[slot].key = -1;
    // The second vessel takes the freed slot and overwrites what the first left there. The first
    // must then start in another slot with an empty track, rather than continue a track that now
    // belongs to someone else.
    PositionReport other = r;
    other.mmsi = 366800002;
    FeedPosition(other);
    ASSERT_EQ(SlotOf(366800002), slot);
    FeedPosition(r);
    const int again = SlotOf(366800001);
    EXPECT_GE(again, 0);
    EXPECT_NE(again, slot);
    EXPECT_EQ(+TargetTable[again].trackCount, 0);
}

// After the clearing, a remembered key may point to a slot that is empty or holds another target.
// Key 1002 was in slot 1 and now goes to 0, and 1001 was in 0 and now goes to 1, so each old entry
// leads to the wrong slot.
TEST_F(TargetTableTest, IndexFollowsSlotsClearedElsewhere) {
    PutRadar(1001);
    PutRadar(1002);
    // A replay start clears every slot behind the table's back.
    for (int n = 0; n < kTargetSlotCount; ++n) {
        TargetTable[n].key = -1;
        TargetTable[n].ais.mmsi = 0;
    }
    PutRadar(1002);
    EXPECT_EQ(SlotOf(1002), 0);  // the first free slot, not its old slot 1
    PutRadar(1001);
    EXPECT_EQ(SlotOf(1001), 1);
    EXPECT_EQ(PutRadar(1002), 2);
    int count = 0;
    // A lookup that still trusted the old entry could store 1002 a second time, so the whole table
    // is searched for duplicates.
    for (int n = 0; n < kTargetSlotCount; ++n) count += TargetTable[n].key == 1002 ? 1 : 0;
    EXPECT_EQ(count, 1);
}

// A point needs fresh data and a gap of more than ais_track_del minutes since the last stored
// point. From minute 10, minute 12 is a gap of 2 and is refused, while 13 is a gap of 3 and is
// stored. Refused steps must not move lastMinute: measured from 12, minute 13 would be too soon.
TEST_F(TargetTableTest, HistoryPointsOncePerMinuteRule) {
    PutRadar(1001);
    Arpa_typ& t = TargetTable[SlotOf(1001)];
    SettingsRecord.ais_track_del = 2;
    int lastMinute = -1;
    struct Step {
        const char* name;
        int minute;
        bool dataArrived;
        int trackCount;
    } steps[] = {
        {"first point", 10, true, 1},
        {"same minute", 10, true, 1},
        {"no data since the last step", 14, false, 1},
        {"two minutes are not more than two", 12, true, 1},
        {"three minutes later", 13, true, 2},
        {"hour wrapped", 1, true, 3},
    };
    for (const Step& s : steps) {
        TargetDataArrived = s.dataArrived;
        AddTargetHistoryPoints(5000 + s.minute, s.minute, lastMinute);
        EXPECT_EQ(+t.trackCount, s.trackCount) << s.name;
    }
    // The third point was stored by the step at minute 1, which passes time 5000 + 1.
    EXPECT_EQ(t.trackTime[2], 5001);
    // A full track keeps 119 points, the newest at 118.
    SettingsRecord.ais_track_del = 0;
    // Minutes alternate between 20 and 22, so with a delay of 0 each call stores a point. With the
    // three from before that makes 203, of which the oldest 84 drop out: the three early ones and
    // i = 0 to 80. The first kept time is therefore 10081.
    for (int i = 0; i < 200; ++i) {
        t.sog = static_cast<float>(i) * 0.1f;
        TargetDataArrived = true;
        AddTargetHistoryPoints(10000 + i, i % 2 == 0 ? 20 : 22, lastMinute);
    }
    EXPECT_EQ(+t.trackCount, 119);
    EXPECT_EQ(t.trackTime[118], 10199);
    EXPECT_EQ(t.trackTime[0], 10199 - 118);
    // Speed is kept in tenths in the track: the last sog of 19.9 is stored as 199.
    EXPECT_EQ(t.trackSog[118], 199);
}

// Track entry 120, beyond the 119 history points, holds the start time and position of a simulated
// target. The new position is worked out from that start and the elapsed time: 12 knots for 1800
// seconds gives 6 NM. The start entry itself stays put, or the distance measured from it would not
// be 6.
TEST_F(TargetTableTest, SimulatedTargetMovesFromItsStart) {
    const int slot = 7;
    Arpa_typ& t = TargetTable[slot];
    t.key = 5000 + slot;
    t.kind = kTargetSimulatedKind;
    t.cog = 90.0f;
    t.sog = 12.0f;
    t.trackTime[120] = 1000;
    t.trackPos[120] = OwnShipEnginePosition();
    MoveSimulatedTargets(1000 + 1800);  // half an hour: 6 NM east
    double distance = 0, bearing = 0;
    BearingDistance(distance, bearing, geodesy::UnitPoint{t.pos.lon, t.pos.lat},
                    geodesy::UnitPoint{t.trackPos[120].lon, t.trackPos[120].lat});
    EXPECT_NEAR(distance, 6.0, 1e-3);
    EXPECT_NEAR(bearing, 90.0, 0.01);
    // The own ship stands at the start point, so the stored distance must be the same 6 NM.
    EXPECT_NEAR(t.distance, 6.0f, 1e-3);
}

// The offsets cover both hemispheres, the equator, the date line and more than one degree, where a
// shortcut is most likely to drift from BearingDistance.
TEST(TargetBearingDistanceTest, AgreesWithTheFullRhumbLine) {
    struct Case {
        const char* name;
        double lat, lon;    // observer
        double dLat, dLon;  // target offset (degrees)
    } cases[] = {
        {"a mile north", 38.97, -76.45, 1.0 / 60.0, 0.0}, {"east at 60 N", 60.0, 5.0, 0.0, 0.9},
        {"south-west at 45 S", -45.0, 170.0, -0.7, -0.8}, {"across the date line", 10.0, 179.9, 0.3, 0.2},
        {"equator north-east", 0.0, 0.0, 0.6, 0.6},       {"beyond a degree", 50.0, -4.0, 2.0, 3.0},
    };
    for (const Case& c : cases) {
        const EnginePosition own{geodesy::LonToUnits(c.lon), geodesy::LatToUnits(c.lat)};
        const EnginePosition target{geodesy::LonToUnits(c.lon + c.dLon), geodesy::LatToUnits(c.lat + c.dLat)};
        double fast = 0, fastBearing = 0, full = 0, fullBearing = 0;
        TargetBearingDistance(fast, fastBearing, target, own);
        BearingDistance(full, fullBearing, geodesy::UnitPoint{target.lon, target.lat},
                        geodesy::UnitPoint{own.lon, own.lat});
        // The allowance grows with the distance: about 0.001 NM at 100 NM, with 1e-6 as a floor
        // for short ranges.
        EXPECT_NEAR(fast, full, 1e-5 * full + 1e-6) << c.name;
        EXPECT_NEAR(fastBearing, fullBearing, 1e-6) << c.name;
    }
    double d = 0, b = 0;
    TargetBearingDistance(d, b, EnginePosition{5, 5}, EnginePosition{5, 5});
    // For two equal points only the distance is checked, since no bearing is defined there.
    EXPECT_EQ(d, 0.0);
    // Due north is reported as 360, not 0, so code comparing bearings must expect the upper end of
    // the range.
    TargetBearingDistance(d, b, EnginePosition{0, 1000}, EnginePosition{0, 0});
    EXPECT_DOUBLE_EQ(b, 360.0);  // due north
}

// An update turns state 2 into 0 and both 3 and -2 into 1, and leaves 1 and 5 alone. The age
// returns to 0 in all cases.
TEST_F(TargetTableTest, UpdateRevivesLostStates) {
    PutRadar(1001);
    Arpa_typ& t = TargetTable[SlotOf(1001)];
    struct Case {
        std::int8_t before, after;
    } cases[] = {{2, 0}, {3, 1}, {-2, 1}, {1, 1}, {5, 5}};
    for (const Case& c : cases) {
        t.state = c.before;
        t.age = 50;
        PutRadar(1001);
        // The cast makes a failure print a number, since a std::int8_t is streamed as a character.
        EXPECT_EQ(+t.state, c.after) << int(c.before);
        EXPECT_EQ(+t.age, 0);
    }
}

// The transponder's own sentences and the alarm interface.
TEST_F(TargetTableTest, OwnVdoFeedsPositionOneAndSlot2000) {
    Slot(kSlotPosition1, 1, kCodePositionVDO);
    Slot(kSlotHeading1, 1, kCodeHeadingVDO);
    PositionReport r;
    r.mmsi = kOwnMmsi;
    r.lat = 38.5;
    r.lon = -76.2;
    r.heading = 123;
    int fill = 0;
    const std::string payload = PositionPayload(r, fill);
    // The sentence is built as VDM and renamed, which spoils its checksum, so the text is cut at
    // the asterisk and framed again by Nmea.
    std::string vdo = nmeasim::VdmSentences(payload, fill, 0, 'A');
    vdo.replace(vdo.find("VDM"), 3, "VDO");
    vdo = Nmea(vdo.substr(0, vdo.find('*')));
    // The result is a set of flags, so the position bit is masked out before the comparison.
    EXPECT_EQ(Feed(vdo) & kParsePosition, kParsePosition);
    EXPECT_DOUBLE_EQ(OwnShipState.position1Lat, 38.5);
    EXPECT_EQ(OwnShipState.positionTalker, 10);
    EXPECT_FLOAT_EQ(OwnShipState.heading1, 123.0f);
    EXPECT_EQ(+TargetTable[kOwnAisSlot].ais.mmsi, kOwnMmsi);
    EXPECT_EQ(AisTransponderPort, 0);
    // The own report fills its reserved slot, yet a search by key must not find the own ship among
    // the targets.
    EXPECT_EQ(SlotOf(kOwnMmsi), -1);
    // The outputs read the fix as text: the RMC carries the transponder's position and a
    // time of the clock.
    EXPECT_EQ(PositionText, "3830.000,N,07612.000,W");
    // BuildRmc works from a snapshot, so the state has to be published before it is read. In the
    // text, 38.5 degrees becomes 38 degrees 30 minutes, 3830.000, and -76.2 becomes 07612.000,W.
    PublishOwnShipState();
    const OwnShipSnapshot own = ReadOwnShipSnapshot();
    const std::string rmc = BuildRmc(own, ChooseOutputDate(own, std::time(nullptr)));
    EXPECT_NE(rmc.find(",A,3830.000,N,07612.000,W,"), std::string::npos) << rmc;
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    EXPECT_NEAR(UtcClock.hour * 60 + UtcClock.minute, utc.tm_hour * 60 + utc.tm_min, 1);

    // Another station's report as VDO is not ours.
    r.mmsi = 366900001;
    r.lat = 10.0;
    std::string foreign = nmeasim::VdmSentences(PositionPayload(r, fill), fill, 0, 'A');
    foreign.replace(foreign.find("VDM"), 3, "VDO");
    Feed(Nmea(foreign.substr(0, foreign.find('*'))));
    EXPECT_DOUBLE_EQ(OwnShipState.position1Lat, 38.5);

    // On a position port that is not the AIS port: counters only.
    Slot(kSlotPosition1, 4, kCodePositionVDO);
    SensorTimeouts[kCounterPosition1] = -1;
    // The own MMSI is used again, so the unchanged latitude comes from the port and not from a
    // foreign sender.
    r.mmsi = kOwnMmsi;
    r.lat = 20.0;
    std::string other = nmeasim::VdmSentences(PositionPayload(r, fill), fill, 0, 'A');
    other.replace(other.find("VDM"), 3, "VDO");
    Feed(Nmea(other.substr(0, other.find('*'))), 3);
    EXPECT_EQ(SensorTimeouts[kCounterPosition1], 10);
    EXPECT_DOUBLE_EQ(OwnShipState.position1Lat, 38.5);
}

// An ACK on the alarm port restarts the counter even without an alarm number, but the hook is
// called only when a number is present. The hooks refer to local variables, so they are replaced
// once their part is done.
TEST_F(TargetTableTest, AlarmInterfaceSentences) {
    SettingsRecord.port_alarm = 5;
    SettingsRecord.remoteAcknowledge = 1;
    std::vector<int> acknowledged;
    InputHooks.acknowledgeAlarm = [&](bool, bool, int number) {
        acknowledged.push_back(number);
        return true;
    };
    SensorTimeouts[kCounterOutsideAlarmSystem] = -1;
    FeedBody("$IIACK", 5);
    EXPECT_EQ(SensorTimeouts[kCounterOutsideAlarmSystem], 59);
    EXPECT_TRUE(acknowledged.empty());
    FeedBody("$IIACK,259", 5);
    FeedBody("$IIACK,260", 4);  // not the alarm port
    ASSERT_EQ(acknowledged.size(), 1u);
    EXPECT_EQ(acknowledged[0], 259);
    InputHooks = InputPollHooks{};
    SettingsRecord.remoteAcknowledge = 0;

    int alarmShown = -1;
    std::string alarmText;
    AisRadarHooks.transponderAlarm = [&](int number, const std::string& text) {
        alarmShown = number;
        alarmText = text;
    };
    FeedBody("$AIALR,120000,002,A,V,AIS: Antenna VSWR exceeds limit");
    EXPECT_EQ(alarmShown, 2);
    EXPECT_EQ(alarmText, "AIS: Antenna VSWR exceeds limit");
    // The alarm also selects the own ship's slot.
    EXPECT_EQ(SelectedTargetSlot, kOwnAisSlot);
    FeedBody("$AIALR,120001,003,A,V,second");
    EXPECT_EQ(alarmShown, 2);  // one pending at a time
    AisRadarHooks = AisRadarLinks{};
}

}  // namespace
