// The bearing and survey devices' sentences: bearing lines, optical bearings and their
// requests, the survey reference, line sets, polygons, streamer targets and survey lines.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chartdisplay/ChartToolState.h"
#include "frame/core/GlobalTables.h"
#include "platform/geodesy/Geodesy.h"
#include "sensors/BearingRequest.h"
#include "sensors/BearingSurveyHandlers.h"
#include "sensors/SerialInput.h"
#include "sensors/TargetUpdate.h"
#include "tests/sensors/SensorTestSupport.h"

namespace {

// Marks a table entry that no handler wrote. It must differ from 0.0, which the line sets store as
// the distance of a missing point, so that "cleared" and "not touched" can be told apart.
constexpr double kUntouched = -99.0;

// The handlers work on global tables, counters and callbacks, so each test starts from marked
// tables and leaves them zeroed for whatever runs next.
class BearingSurveyHandlersTest : public SensorTest {
protected:
    void SetUp() override {
        SensorTest::SetUp();
        SurveyLinks = BearingSurveyLinks{};
        SurveyReference = SurveyReferenceRecord{};
        for (double& v : LineSetTables[0]) v = kUntouched;
        for (double& v : LineSetTables[1]) v = kUntouched;
        // With -1 everywhere, a counter loaded by a handler (120 or 60) stands out, and a refused
        // sentence can be checked by the -1 that stays.
        SensorTimeouts.fill(-1);
        ClearTargetTable();
    }
    void TearDown() override {
        // The callbacks installed by the tests capture locals of the test body by reference, and
        // those are gone by now.
        SurveyLinks = BearingSurveyLinks{};
        // The two tables are the rows of one array and lie next to each other, so a single run of
        // twice the table size clears both.
        std::fill(&LineSetTables[0][0], &LineSetTables[0][0] + 2 * LineSetTableSize, 0.0);
        SurveyReference = SurveyReferenceRecord{};
        ClearTargetTable();
        TargetLinks = TargetTableLinks{};
        InputRequests = InputPollRequests{};
        SensorTest::TearDown();
    }
};

TEST_F(BearingSurveyHandlersTest, BearingLinesFromDirectionFindersAndBearingDevices) {
    struct Case {
        const char* name;
        std::string body;
        int direction;
        float value;
        int fresh;
    };
    // The direction drops the fraction while the value keeps it: 271.5 gives 271, where rounding
    // would give 272. A freshness of 10 marks a new bearing, 0 one that was not touched and -1 one
    // declared invalid.
    const Case cases[] = {
        {"BRG: the fourth field, whole degrees", "$RDBRG,1,2,3,123,X", 123, 123.0f, 10},
        {"$PRHO DFSTD: the tenth field", "$PRHO,1,DFSTD,1.0,2.0,A,3.0,4.0,5.0,271.5,0", 271, 271.5f, 10},
        {"$PRHO of another kind", "$PRHO,1,DFXXX,1.0,2.0,A,3.0,4.0,5.0,271.5,0", 0, 0.0f, 0},
        {"$POBLN E A: the third number", "$POBLN,E,A,1.0,M,2.0,M,45.5", 45, 45.5f, 10},
        {"$POBLN with other letters: invalid at once", "$POBLN,V,A,1.0,M,2.0,M,45.5", 0, 0.0f, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetSensorInput();
        int composed = 0;
        // Installed anew for each row because it refers to that row's own counter.
        SurveyLinks.composeChartFrame = [&] { ++composed; };
        EXPECT_EQ(FeedBody(c.body), 0);
        EXPECT_EQ(OwnShipState.bearingLineDirection, c.direction);
        EXPECT_FLOAT_EQ(BearingLineValue, c.value);
        EXPECT_EQ(OwnShipState.bearingLineFresh, c.fresh);
        // rfind with position 0 is a prefix test, so just the "$POBLN,E,A" row expects a composed
        // frame.
        EXPECT_EQ(composed, c.body.rfind("$POBLN,E,A", 0) == 0 ? 1 : 0) << "only a valid device bearing shows at once";
    }
}

TEST_F(BearingSurveyHandlersTest, OpticalBearingGoesToTheCalculatorOrBecomesARequest) {
    OwnShipState.heading1 = 20.0f;
    // Relative 350 with heading 20 is 10 true.
    const std::string polop = Nmea("$POLOP,3,X,D,PELORUS,1.0,M,2.0,M,350.0");
    // Called directly rather than through FeedBody so that the channel is known: the request has
    // to remember channel 4.
    ParseNmeaChannel(4, polop.data(), polop.size());
    EXPECT_EQ(BearingRequestChannel, 4);
    EXPECT_EQ(BearingRequestDevice, 3);
    EXPECT_FLOAT_EQ(BearingRequestBearing, 10.0f);

    // Clears the request of the first sentence; otherwise its channel 4 would hide whether the
    // next one made a request.
    BearingRequestChannel = -1;
    FeedBody("$POLOP,3,X,N,PELORUS,1.0,M,2.0,M,350.0");
    EXPECT_EQ(BearingRequestChannel, -1) << "only the flag D asks for an answer";

    std::vector<std::string> taken;
    SurveyLinks.opticalBearingWanted = [] { return true; };
    SurveyLinks.setOpticalBearing = [&](int device, const std::string& text, float bearing) {
        taken.push_back(std::to_string(device) + " " + text + " " + std::to_string(std::lround(bearing)));
    };
    // Relative -30 with heading 20 is -10, which comes round to 350. The list must hold exactly
    // one entry, so a second call would fail too.
    FeedBody("$POLOP,5,X,D,PELORUS,1.0,M,2.0,M,-30.0");
    EXPECT_EQ(taken, std::vector<std::string>{"5 PELORUS 350"});
    EXPECT_EQ(BearingRequestChannel, -1) << "the calculator took it";
}

TEST_F(BearingSurveyHandlersTest, LineSetsAreDistancesAndBearingsFromTheReference) {
    // Set 2 fills entries 9 to 17: (1000, 1000) is 45 degrees and 1414.2 m = 0.764 NM;
    // a zero on either axis or a value above 100000 m is no point; negatives are taken.
    FeedBody("$PRTNS,C,2,0,1000,1000,0,500,500,0,-300,400,1,1,200000,5,7,7,2,2,3,3");
    EXPECT_EQ(SensorTimeouts[kCounterSurveyLines], 120);
    EXPECT_NEAR(LineSetTables[1][9], 45.0, 1e-9);
    // The factor 0.00054 turns metres into nautical miles, with distances in table 0 and bearings
    // in table 1.
    EXPECT_NEAR(LineSetTables[0][9], 1414.2136 * 0.00054, 1e-6);
    EXPECT_NEAR(LineSetTables[0][9], 0.764, 0.0005);
    // Entries 10 and 11 got (0, 500) and (500, 0): each has a zero on one axis and is stored as
    // distance 0, not skipped.
    EXPECT_EQ(LineSetTables[0][10], 0.0);
    EXPECT_EQ(LineSetTables[0][11], 0.0);
    // For (-300, 400) the first number is the sideways part and the second the forward part:
    // atan(-300 / 400) is -36.87 degrees, and the distance is 500 m. The negative bearing is
    // stored as it is.
    EXPECT_NEAR(LineSetTables[1][12], -36.8699, 1e-3);
    EXPECT_NEAR(LineSetTables[0][12], 500 * 0.00054, 1e-9);
    EXPECT_EQ(LineSetTables[0][14], 0.0) << "200000 m is beyond the survey";
    EXPECT_GT(LineSetTables[0][17], 0.0);
    // Entries 8 and 18 border the set's nine entries and catch a start or a length that is off by
    // one.
    EXPECT_EQ(LineSetTables[0][8], kUntouched);
    EXPECT_EQ(LineSetTables[0][18], kUntouched);

    // The reference heading turns the bearings; past 360 they come round.
    FeedBody("$PRTNS,P,59.5,18.25,350.0");
    EXPECT_EQ(SurveyReference.position.lat, geodesy::LatToUnits(59.5f));
    EXPECT_EQ(SurveyReference.position.lon, geodesy::LonToUnits(18.25f));
    EXPECT_EQ(SurveyReference.heading, 350.0);
    FeedBody("$PRTNS,C,1,0,1000,1000,1,1,1,1,1,1,1,1,1,1,1,1,1,1");
    // 45 degrees plus the reference heading 350 is 395, less 360 is 35. Set 1 starts at entry 0.
    EXPECT_NEAR(LineSetTables[1][0], 35.0, 1e-9);

    // Sets beyond the tables' 100 entries are not stored.
    for (const char* set : {"0", "12", "-3"}) {
        SCOPED_TRACE(set);
        // A copy of both tables, so that a stray write at any entry shows, not just one near the
        // expected place.
        std::vector<double> before(&LineSetTables[0][0], &LineSetTables[0][0] + 2 * LineSetTableSize);
        FeedBody(std::string("$PRTNS,C,") + set + ",0,1000,1000,1,1,1,1,1,1,1,1,1,1,1,1,1,1");
        EXPECT_EQ(std::vector<double>(&LineSetTables[0][0], &LineSetTables[0][0] + 2 * LineSetTableSize), before);
    }
}

TEST_F(BearingSurveyHandlersTest, PolygonGroupsFillFivePositionsAndBadGroupsChangeNothing) {
    const std::string five =
        "5920.5,N,01805.3,E,5921.0,N,01806.0,E,5922.0,S,01807.0,W,0000.0,N,00000.0,E,5923.0,N,01808.0,E";
    // Group n starts at entry (n - 1) * 5, so 0 would start before the table and 21 at entry 100,
    // just past its end.
    for (const char* group : {"0", "21"}) {
        SCOPED_TRACE(group);
        FeedBody(std::string("$DNCN,") + group + "," + five + ",7");
        EXPECT_EQ(SensorTimeouts[kCounterSurveyPolygons], -1) << "no reload";
        for (int i = 0; i < LineSetTableSize; ++i) ASSERT_EQ(LineSetTables[0][i], kUntouched) << i;
    }
    FeedBody("$DNCN,2," + five + ",7");
    EXPECT_EQ(SensorTimeouts[kCounterSurveyPolygons], 60);
    // Here table 0 holds longitudes and table 1 latitudes, in degrees. 01805.3 is 18 degrees and
    // 5.3 minutes, that is 18.0883; south and west become negative.
    EXPECT_NEAR(LineSetTables[0][5], 18.0 + 5.3 / 60.0, 1e-6);
    EXPECT_NEAR(LineSetTables[1][5], 59.0 + 20.5 / 60.0, 1e-6);
    EXPECT_NEAR(LineSetTables[0][7], -(18.0 + 7.0 / 60.0), 1e-6);
    EXPECT_NEAR(LineSetTables[1][7], -(59.0 + 22.0 / 60.0), 1e-6);
    EXPECT_EQ(LineSetTables[0][8], kUntouched) << "0 N 0 E is no position: the entry keeps its value";
    // The skipped fourth position still uses up its entry, so the fifth lands in 9 and not in 8.
    EXPECT_NEAR(LineSetTables[1][9], 59.0 + 23.0 / 60.0, 1e-6);
    EXPECT_EQ(LineSetTables[0][4], kUntouched);
    EXPECT_EQ(LineSetTables[0][10], kUntouched);
}

TEST_F(BearingSurveyHandlersTest, StreamerTargetsNeedAFlowingPosition) {
    TargetLinks.ownPositionKnown = [] { return true; };
    OwnShipState.position1Lat = 59.3;
    OwnShipState.position1Lon = 18.1;
    const std::string streamer = "$PRTNS,TGT,1,7,59.31,18.12,45.0,4.5,TAIL_BUOY";
    EXPECT_EQ(FeedBody(streamer), 0) << "no position received this second";
    EXPECT_EQ(FindTargetSlot(kTargetStreamer, 9007), -1);

    // The same sentence is fed again with only this flag changed, which ties the earlier refusal
    // to the missing position.
    InputRequests.positionReceived = true;
    EXPECT_EQ(FeedBody(streamer), kParseTargets);
    // The device's number 7 is filed under key 9007, an offset of 9000.
    const int slot = FindTargetSlot(kTargetStreamer, 9007);
    ASSERT_GE(slot, 0);
    const Arpa_typ& t = TargetTable[slot];
    // The unary plus passes a copy of the value, so EXPECT_EQ does not bind a reference to the
    // struct's field.
    EXPECT_EQ(+t.kind, kTargetStreamer);
    EXPECT_EQ(+t.pos.lat, geodesy::LatToUnits(59.31f));
    EXPECT_EQ(+t.pos.lon, geodesy::LonToUnits(18.12f));
    EXPECT_FLOAT_EQ(t.cog, 45.0f);
    EXPECT_FLOAT_EQ(t.sog, 4.5f);
    EXPECT_STREQ(t.name, "TAIL_BUOY");
    EXPECT_EQ(FeedBody("$PRTNS,TGT,1,7,59.32,18.12,45.0,4.5,TAIL_BUOY"), kParseTargets);
    EXPECT_EQ(FindTargetSlot(kTargetStreamer, 9007), slot) << "the same streamer keeps its slot";

    struct Case {
        const char* name;
        const char* body;
    };
    for (const Case c : {Case{"a latitude below 0", "$PRTNS,TGT,1,8,-1.0,18.12,45.0,4.5,X"},
                         Case{"a latitude beyond the pole", "$PRTNS,TGT,1,8,95.0,18.12,45.0,4.5,X"},
                         Case{"a negative number (another kind's key)", "$PRTNS,TGT,1,-8000,59.0,18.12,45.0,4.5,X"},
                         Case{"no T as third character", "$PRTNS,TGX,1,8,59.0,18.12,45.0,4.5,X"},
                         Case{"no position", "$PRTNS,TGT,1,8"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FeedBody(c.body), 0);
    }
    // The number -8000 plus the offset of 9000 would give key 1000, so this checks that no radar
    // target was made under it.
    EXPECT_EQ(FindTargetSlot(kTargetRadar, 1000), -1);
}

TEST_F(BearingSurveyHandlersTest, SurveyLinesBecomeTwoPointLineObjects) {
    // Line kind and point count are noted at the moment of each call, because the handler changes
    // these globals while it works and puts the line kind back afterwards.
    struct Added {
        EnginePosition position;
        int type;
        int flags;
        int lineKind;
        int pointCount;
    };
    // The positions are read as floats, as the device's text gives them.
    std::vector<Added> added;
    bool firstSucceeds = true;
    SurveyLinks.addEditPoint = [&](EnginePosition p, int type, int flags) {
        added.push_back({p, type, flags, LineKind, EditPointCount});
        return firstSucceeds;
    };
    LineKind = 1;
    FeedBody("$PRTNS,L,12,59.5,18.25,59.6,18.30");
    EXPECT_EQ(SensorTimeouts[kCounterSurveyLines], 120);
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0].position.lat, geodesy::LatToUnits(59.5f));
    EXPECT_EQ(added[0].position.lon, geodesy::LonToUnits(18.25f));
    EXPECT_EQ(added[0].type, kEditObjectLine);
    EXPECT_EQ(added[0].flags, kEditPointNewObject);
    EXPECT_EQ(added[0].lineKind, kSurveyLineKind);
    // The count already includes the point being added: 1 during the first call and 2 during the
    // second.
    EXPECT_EQ(added[0].pointCount, 1);
    EXPECT_EQ(added[1].position.lat, geodesy::LatToUnits(59.6f));
    EXPECT_EQ(added[1].flags, 0);
    EXPECT_EQ(added[1].pointCount, 2);
    EXPECT_EQ(LineKind, 1) << "the navigator's line kind comes back";

    added.clear();
    // Makes the callback report failure for the first point, after which the handler must stop.
    firstSucceeds = false;
    FeedBody("$PRTNS,L,12,59.5,18.25,59.6,18.30");
    EXPECT_EQ(added.size(), 1u) << "no second point without the object";
    added.clear();
    FeedBody("$PRTNS,L,12,59.5,18.25");
    EXPECT_TRUE(added.empty()) << "a line to a point that was not sent";
    // The handler works on these globals and the fixture's own TearDown does not reset them, so
    // the test does.
    LineKind = 0;
    EditPointCount = 0;
}

}  // namespace
