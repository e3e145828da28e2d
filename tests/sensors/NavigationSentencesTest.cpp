// One output pass against in-memory COM ports: which sentence goes to which port, the
// route batch, the route-cleared batch, the date and zone, the camera, the NAVTEX
// receiver, bearing requests and failing ports.
#include "sensors/NavigationSentences.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>

#include "frame/core/GlobalTables.h"
#include "sensors/NetworkInput.h"
#include "tests/platform/net/LoopbackPeer.h"
#include "tests/sensors/OutputTestSupport.h"

namespace {

class NavigationSentencesTest : public OutputTest {};

// 2026-12-13 23:30:00 UTC.
constexpr std::time_t kLateEvening = 1797204600;

// The sender works from published copies, so each row fills its route and GUI values, publishes
// them and only then runs a pass. The word is a set of bits: 1 sends APB, 2 RMB, 4 RMC and 8 the
// route batch with the waypoint details. Whatever the bits, sentences leave in the fixed order
// RMC, RMB, APB, batch. Without a usable monitored route only RMC is left.
TEST_F(NavigationSentencesTest, OnePassPerPortWord) {
    struct Case {
        const char* name;
        // Changes the defaults before they are published; null keeps the plain route of three
        // waypoints.
        std::function<void(RouteOutputSnapshot&, OutputGuiValues&)> setUp;
        std::int32_t word;               // "port_xmit" of COM1
        std::vector<std::string> kinds;  // sentence kinds COM1 receives, in order
    } cases[] = {
        {"replay button down: nothing at all",
         [](RouteOutputSnapshot&, OutputGuiValues& g) { g.replayButtonDown = true; },
         15,
         {}},
        {"every bit",
         nullptr,
         15,
         {"$EIRMC", "$EIRMB", "$EIAPB", "$EIWPL", "$EIWPL", "$EIWPL", "$EIRTE", "$PAESW", "$PAESW", "$PAESW", "$PAESW",
          "$PAESW", "$PAESW"}},
        {"word 6: RMB and RMC only", nullptr, 6, {"$EIRMC", "$EIRMB"}},
        {"word 1: APB only", nullptr, 1, {"$EIAPB"}},
        {"word 0: nothing", nullptr, 0, {}},
        {"route edit under way: RMC only",
         [](RouteOutputSnapshot& r, OutputGuiValues&) { r.routeEdit = true; },
         15,
         {"$EIRMC"}},
        {"waypoint panel hidden: RMC only",
         [](RouteOutputSnapshot& r, OutputGuiValues&) { r.waypointPanelShown = false; },
         15,
         {"$EIRMC"}},
        {"just activated (start counter 2): RMC only",
         [](RouteOutputSnapshot& r, OutputGuiValues&) { r.startCounter = 2; },
         15,
         {"$EIRMC"}},
        {"turning: no route batch",
         [](RouteOutputSnapshot& r, OutputGuiValues&) { r.turning = true; },
         15,
         {"$EIRMC", "$EIRMB", "$EIAPB", "$PAESW", "$PAESW", "$PAESW", "$PAESW", "$PAESW", "$PAESW"}},
        // The batch has restarted the countdown: $PAESC follows only while editing.
        {"temporary current route: no $PAESW",
         [](RouteOutputSnapshot& r, OutputGuiValues&) { r.current.id = 0xFFFF; },
         15,
         {"$EIRMC", "$EIRMB", "$EIAPB", "$EIWPL", "$EIWPL", "$EIWPL", "$EIRTE"}},
        {"temporary current route being edited: one $PAESC",
         [](RouteOutputSnapshot& r, OutputGuiValues&) {
             r.current.id = 0xFFFF;
             // Mode 3 marks the route as being edited. It is the only difference from the row
             // above and accounts for the added $PAESC.
             r.current.mode = 3;
         },
         15,
         {"$EIRMC", "$EIRMB", "$EIAPB", "$EIWPL", "$EIWPL", "$EIWPL", "$EIRTE", "$PAESC"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShipUnderWay();
        OutputGuiValues gui;
        Port(0, c.word, gui);
        // Three waypoints with n = 1. The index counts from 0, so the ship is steering for the
        // waypoint numbered 2.
        RouteOutputSnapshot route = MonitoredRoute(3, 1);
        // Runs after Port and before publishing, so a row can override any default and the pass
        // still sees the change.
        if (c.setUp) c.setUp(route, gui);
        PublishRouteOutput(route);
        PublishOutputGuiValues(gui);
        // 0 makes the route batch due in this pass. Without it a row would inherit the countdown
        // restarted by the row before, and its batch would be missing.
        RouteSentenceCountdown = 0;
        SendNavigationSentences();
        std::vector<std::string> kinds;
        for (const std::string& s : SplitSentences(Written(0))) kinds.push_back(s.substr(0, s.find(',')));
        // Comparing whole lists checks order and number as well as kind: one $EIWPL for each
        // waypoint, and always six $PAESW lines.
        EXPECT_EQ(kinds, c.kinds);
        CloseComPorts();
    }
}

// The fix quality decides the status letter in all three sentences. The speed decides which course
// RMC carries: below 1.0 kn the course used, and from 1.0 kn on cog1.
TEST_F(NavigationSentencesTest, StatusCourseAndCrossTrackFields) {
    struct Case {
        const char* name;
        int fixQuality;
        float sog;
        const char* status;     // RMC, RMB and APB
        const char* rmcCourse;  // CourseUsed is 50, cog1 45
    } cases[] = {
        {"no fix: V", 0, 6.0f, "V", "45.0"},
        {"fix: A", 1, 6.0f, "A", "45.0"},
        {"0.9 kn: the course used", 1, 0.9f, "A", "50.0"},
        {"1.0 kn: cog1", 1, 1.0f, "A", "45.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShipUnderWay();
        OwnShipState.fixQuality = static_cast<std::int8_t>(c.fixQuality);
        OwnShipState.sog1 = c.sog;
        // The fields were changed after ShipUnderWay, so they are published here for the pass to
        // see them.
        PublishOwnShipState();
        OutputGuiValues gui;
        // 7 = 4 + 2 + 1: RMC, RMB and APB, without the route batch.
        Port(0, 7, gui);
        PublishOutputGuiValues(gui);
        PublishRouteOutput(MonitoredRoute(3, 1));
        SendNavigationSentences();
        const std::vector<std::string> all = SplitSentences(Written(0));
        // Stops the test on a wrong count, because the lines below index the list.
        ASSERT_EQ(all.size(), 3u);
        EXPECT_EQ(Field(all[0], 2), c.status);
        EXPECT_EQ(Field(all[0], 8), c.rmcCourse);
        EXPECT_EQ(Field(all[1], 1), c.status);
        EXPECT_EQ(Field(all[2], 1), c.status);
        CloseComPorts();
    }
    // The RMB and APB of waypoint 1 (index n = 1) of a route: 0.012 NM to port of the track,
    // so the autopilot is told to steer right.
    ShipUnderWay();
    OutputGuiValues gui;
    // Word 3 leaves out RMC, so RMB is the first sentence and APB the second.
    Port(0, 3, gui);
    PublishOutputGuiValues(gui);
    PublishRouteOutput(MonitoredRoute(3, 1));
    SendNavigationSentences();
    const std::vector<std::string> all = SplitSentences(Written(0));
    ASSERT_EQ(all.size(), 2u);
    // The text is compared up to the '*', which leaves out the checksum. From waypoint 1 to 2, the
    // destination 5400.600 N is 54.01 degrees; distance, bearing and closing speed follow.
    EXPECT_EQ(all[0].substr(0, all[0].find('*')), "$EIRMB,A,0.012,R,1,2,5400.600,N,01000.600,E,0.42,47.5,12.0,V,A");
    // APB pads its bearings to three digits, 047.5, where RMB writes the same bearing as 47.5.
    EXPECT_EQ(all[1].substr(0, all[1].find('*')), "$EIAPB,A,A,0.012,R,N,V,V,045.0,T,2,047.5,T");
    // The pass also keeps the bearing it sent in APB, as a number.
    EXPECT_FLOAT_EQ(ApbBearingSent.load(), 47.5f);
}

// The list starts at index n - 1, or at 0 when n is 0, and stops after ten waypoints or at the end
// of the route. With n = 5 of seven it starts at index 4, the waypoint numbered 5, and gives 5, 6,
// 7.
TEST_F(NavigationSentencesTest, RouteBatchListsUpToTenWaypointsFromThePreviousOne) {
    struct Case {
        const char* name;
        int count, n;
        std::vector<int> numbers;
    } cases[] = {
        {"n = 0, twelve waypoints", 12, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"n = 5, seven waypoints", 7, 5, {5, 6, 7}},
        {"n = 1, two waypoints", 2, 1, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShipUnderWay();
        OutputGuiValues gui;
        Port(0, 8, gui);
        PublishOutputGuiValues(gui);
        PublishRouteOutput(MonitoredRoute(c.count, c.n));
        RouteSentenceCountdown = 0;
        SendNavigationSentences();
        // Sending the batch restarts the countdown by itself.
        EXPECT_EQ(RouteSentenceCountdown.load(), 60);
        const std::vector<std::string> all = SplitSentences(Written(0));
        const std::vector<std::string> wpl = OfKind(all, "$EIWPL");
        std::vector<int> numbers;
        std::string rte = "$EIRTE,1,1,w,Rt,";
        for (const std::string& s : wpl) numbers.push_back(std::stoi(Field(s, 5)));
        // Each number is followed by a comma, the last one too, so the expected RTE ends with a
        // comma before its checksum.
        for (int number : c.numbers) rte += std::to_string(number) + ",";
        EXPECT_EQ(numbers, c.numbers);
        ASSERT_EQ(OfKind(all, "$EIRTE").size(), 1u);
        EXPECT_EQ(OfKind(all, "$EIRTE")[0], Nmea(rte));
        // The batch goes once a minute: not in the next pass.
        ClearWritten(0);
        SendNavigationSentences();
        // CountDownRouteSentences has not run between the two passes, so the countdown still
        // stands above 0 and the batch is not due.
        EXPECT_TRUE(OfKind(SplitSentences(Written(0)), "$EIWPL").empty());
        CloseComPorts();
    }
    // The first WPL of the twelve: waypoint 1 at 54 N 10 E.
    EXPECT_EQ(BuildRouteBatch(MonitoredRoute(12, 0)).substr(0, 32), "$EIWPL,5400.000,N,01000.000,E,1*");
}

// The result has six lines whatever the length of the route. A marks a waypoint with another one
// after it, L the last one listed, and V an empty line that only carries its line number.
TEST_F(NavigationSentencesTest, WaypointDetailsForTheAutopilot) {
    RouteOutputSnapshot route = MonitoredRoute(3, 2);
    // Turn radius and lane are stored in hundredths of a nautical mile.
    route.current.waypoints[1].turnRadius = 120;  // 1.20 NM at waypoint 2
    route.current.waypoints[1].lane = 35;         // 0.35 NM on the leg from waypoint 2
    const std::vector<std::string> s = BuildWaypointDetails(route);
    ASSERT_EQ(s.size(), 6u);
    // From waypoint n - 1 = 1 (index 1): the last waypoint ends the list.
    EXPECT_EQ(s[0].substr(0, s[0].find('*')), "$PAESW,5400.600,N,01000.600,E,2,1,1.20,0.20,A");
    // The lane of a leg is stored with the waypoint it starts from but sent with the one it leads
    // to: the 0.35 set at waypoint 2 appears in the line of waypoint 3. The radius is the
    // waypoint's own.
    EXPECT_EQ(s[1].substr(0, s[1].find('*')), "$PAESW,5401.200,N,01001.200,E,3,2,0.50,0.35,L");
    for (int line = 3; line <= 6; ++line)
        EXPECT_EQ(s[std::size_t(line - 1)], Nmea("$PAESW,,,,,," + std::to_string(line) + ",,,V"));
    // From the first waypoint the limit is the route's default.
    const std::vector<std::string> first = BuildWaypointDetails(MonitoredRoute(8, 0));
    EXPECT_EQ(first[0].substr(0, first[0].find('*')), "$PAESW,5400.000,N,01000.000,E,1,1,0.50,0.20,A");
    // Eight waypoints exist, yet only six lines are sent, so the sixth carries L although the
    // route goes on.
    EXPECT_EQ(Field(first[5], 9), "L") << "the sixth closes the list";
}

// Without a route, a port with the route bit gets one batch that empties the receiver's list. The
// countdown then goes to -1 instead of 60, so the batch is not repeated until something sets it to
// 0 again.
TEST_F(NavigationSentencesTest, AfterDeletionOneRouteClearedBatchThenNoneUntilAsked) {
    ShipUnderWay();
    OutputGuiValues gui;
    Port(0, 8, gui);
    Port(1, 4, gui);
    PublishOutputGuiValues(gui);
    PublishRouteOutput(RouteOutputSnapshot{});  // the route was deleted
    RouteSentenceCountdown = 0;
    SendNavigationSentences();
    const std::vector<std::string> batch = SplitSentences(Written(0));
    // One empty RTE, six empty $PAESW lines and one $PAESC make eight.
    ASSERT_EQ(batch.size(), 8u);
    EXPECT_EQ(batch[0], Nmea("$EIRTE,1,1,w,,"));
    for (int line = 1; line <= 6; ++line)
        EXPECT_EQ(batch[std::size_t(line)], Nmea("$PAESW,,,,,," + std::to_string(line) + ",,,V"));
    EXPECT_EQ(batch[7], Nmea("$PAESC,,,,,,,,,N"));
    EXPECT_EQ(RouteSentenceCountdown.load(), -1);
    EXPECT_TRUE(OfKind(SplitSentences(Written(1)), "$EIRTE").empty()) << "COM2 has no route bit";

    // Several passes, to show that the silence lasts and is not just one skipped turn.
    for (int pass = 0; pass < 3; ++pass) {
        ClearWritten(0);
        SendNavigationSentences();
        EXPECT_EQ(Written(0), "") << "pass " << pass;
    }
    CountDownRouteSentences();
    EXPECT_EQ(RouteSentenceCountdown.load(), -1) << "the countdown rests below 0";
    // Asks for the batch again, and it comes back in full.
    RouteSentenceCountdown = 0;
    SendNavigationSentences();
    EXPECT_EQ(SplitSentences(Written(0)).size(), 8u);
}

// The zone is what must be added to local time to get UTC, so places ahead of UTC have a negative
// value. It is stored in steps of 10 minutes: -33 is -330 minutes, written as -05,30 with the sign
// on the hours only.
TEST_F(NavigationSentencesTest, RmcAndZdaCarryTheUtcDateAndTheZoneAsHoursAndMinutes) {
    struct Case {
        const char* name;
        int timeZone;  // (UTC - local) / 10 min
        const char* zone;
    } cases[] = {
        {"two hours ahead of UTC", -12, "-02,00"}, {"five and a half hours ahead", -33, "-05,30"},
        {"half an hour behind", 3, "00,30"},       {"UTC", 0, "00,00"},
        {"ten hours behind", 60, "10,00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShipUnderWay();
        UtcClock.hour = 23;
        UtcClock.minute = 30;
        UtcClock.second = 0;
        // Day 0 stands for no received date, so the date has to come from OutputClock while the
        // time still comes from UtcClock.
        UtcClock.day = 0;  // no date received
        // Below 1.0 kn a normal RMC would carry the course used, so this speed shows that the RMC
        // sent after ZDA is built differently.
        OwnShipState.sog1 = 0.5f;
        PublishOwnShipState();
        // Replaces the computer's clock with a fixed instant, so the expected date does not depend
        // on the day the test runs.
        OutputClock = [] { return kLateEvening; };
        OutputGuiValues gui;
        // Word 0 gives this port no regular sentences. What arrives is sent only because it is the
        // NAVTEX port.
        Port(2, 0, gui);
        gui.navtexPort = 2;
        gui.timeZone = c.timeZone;
        PublishOutputGuiValues(gui);
        SendNavigationSentences();
        const std::vector<std::string> all = SplitSentences(Written(2));
        ASSERT_EQ(all.size(), 2u) << "ZDA and RMC in one write to the NAVTEX receiver";
        EXPECT_EQ(all[0], Nmea(std::string("$EIZDA,233000.00,13,12,2026,") + c.zone));
        // At 23:30 UTC the local date is already the 14th in the rows ahead of UTC, so a date
        // taken from local time would fail there.
        EXPECT_EQ(Field(all[1], 9), "131226") << "the UTC date, not the local one";
        EXPECT_EQ(Field(all[1], 8), "45.0") << "the RMC after ZDA always carries cog1";
        CloseComPorts();
    }
    // A received date stands while its source is alive.
    OwnShipSnapshot own;
    own.utc.day = 14;
    own.utc.month = 5;
    own.utc.year = 24;
    // Counters at -1 mean that no source is alive. The next line revives a single one, which is
    // enough for the received date to stand.
    own.counters.fill(-1);
    own.counters[kCounterPosition1] = 7;
    const OutputDate received = ChooseOutputDate(own, kLateEvening);
    EXPECT_EQ(received.day, 14);
    EXPECT_EQ(received.month, 5);
    // The received year has two digits, and 24 becomes 2024.
    EXPECT_EQ(received.year, 2024);
    own.counters[kCounterPosition1] = -1;  // lost: the computer's UTC date
    EXPECT_EQ(ChooseOutputDate(own, kLateEvening).day, 13);
}

// The sign goes into the letter and the digits hold the absolute value. The letter has to come
// from the whole value, because -0.5 has zero whole degrees and would lose its sign there.
TEST_F(NavigationSentencesTest, PositionFieldsCarryTheSignInTheLetter) {
    struct Case {
        const char* name;
        double lat, lon;
        const char* latText;
        const char* lonText;
    } cases[] = {
        {"south and west", -33.5, -70.25, "3330.000,S", "07015.000,W"},
        {"just south of the equator", -0.5, -0.5, "0030.000,S", "00030.000,W"},
        {"north and east", 54.1, 10.2, "5406.000,N", "01012.000,E"},
        {"minutes that round up to the next degree", 54.9999999, 179.9999999, "5500.000,N", "18000.000,E"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LatitudeField(geodesy::LatToUnits(c.lat), true), c.latText);
        EXPECT_EQ(LongitudeField(geodesy::LonToUnits(c.lon), true), c.lonText);
    }
    // Zero: north and east in RMB, south and west in WPL and $PAESW.
    EXPECT_EQ(LatitudeField(0, true), "0000.000,N");
    // The flag only decides the letter for exactly zero; other values take theirs from the sign.
    EXPECT_EQ(LatitudeField(0, false), "0000.000,S");
    EXPECT_EQ(LongitudeField(0, false), "00000.000,W");
    // Before the first fix RMC keeps its field count.
    OwnShipSnapshot own;
    // A default snapshot has no position, yet the date must still be found in field 9. It is
    // written as day, month and two-digit year.
    EXPECT_EQ(Field(BuildRmc(own, OutputDate{1, 2, 2026}), 9), "010226");
}

TEST_F(NavigationSentencesTest, HeadingAndCameraSentences) {
    EXPECT_EQ(BuildHeading(90.0f), Nmea("$EIHDT,090.0,T"));
    const std::string hdt = BuildHeading(90.0f);
    // The sentence ends in '*', two checksum digits, CR and LF, so the '*' is fifth from the end.
    EXPECT_EQ(hdt.substr(hdt.size() - 5, 1), "*");
    EXPECT_EQ(hdt.substr(hdt.size() - 2), "\r\n");
    // The checksum must use capital hex letters; lower case fails here.
    for (char c : hdt.substr(hdt.size() - 4, 2)) EXPECT_TRUE(std::isdigit(c) || (c >= 'A' && c <= 'F')) << c;

    // The camera on COM3 aims one NM north of the ship.
    ShipUnderWay();
    OutputGuiValues gui;
    Port(2, 0, gui);
    // The camera port is a COM number counted from 1, so 3 is the port opened as index 2. The
    // NAVTEX port above is given as the index itself.
    gui.cameraPort = 3;
    gui.cameraAimSet = true;
    // Longitude comes first, then latitude, both in chart units. One sixtieth of a degree of
    // latitude is one nautical mile, hence the distance of 1.0 expected below.
    gui.cameraAim = {geodesy::LonToUnits(10.0), geodesy::LatToUnits(54.0 + 1.0 / 60.0)};
    PublishOutputGuiValues(gui);
    SendNavigationSentences();
    const std::vector<std::string> all = SplitSentences(Written(2));
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].substr(0, 10), "$EITTM,00,");
    EXPECT_NEAR(std::stod(Field(all[0], 2)), 1.0, 0.01);
    // A target due north is reported as 360.0, not 0.0.
    EXPECT_EQ(Field(all[0], 3), "360.0");
    EXPECT_EQ(Field(all[0], 10), "FLIR");
    // No aim point set: the camera gets nothing.
    ClearWritten(2);
    // The changed value takes effect only once it is published again.
    gui.cameraAimSet = false;
    PublishOutputGuiValues(gui);
    SendNavigationSentences();
    EXPECT_EQ(Written(2), "");
}

TEST_F(NavigationSentencesTest, BearingRequestsAreAnsweredByTheNearestTargetOnTheWayTheyCame) {
    // A key of -1 marks a free slot. Emptying the table leaves the ship in slot 12 as the only
    // possible match.
    for (Arpa_typ& t : TargetTable) t.key = -1;
    Arpa_typ& ship = TargetTable[12];
    ship = Arpa_typ{};
    ship.key = 12;
    ship.bearing = 100.0f;
    ship.distance = 2.345f;
    ship.ais.mmsi = 211000001;
    std::snprintf(ship.ais.stat.callSign, sizeof ship.ais.stat.callSign, "DABC");
    // The comma and the '*' would break the sentence apart, so the answer must replace each of
    // them with a space.
    std::snprintf(ship.ais.stat.shipName, sizeof ship.ais.stat.shipName, "NORD,STAR*");
    // A destination that fills its 21 characters has no terminator.
    std::memcpy(ship.ais.stat.destination, "HAMBURG ALTONA PIER 7", sizeof ship.ais.stat.destination);

    struct Case {
        const char* name;
        float bearing;
        bool answered;
    } cases[] = {
        {"4.9 degrees off", 104.9f, true},
        {"5.0 degrees off", 105.0f, false},
        {"4.9 degrees the other way", 95.1f, true},
        {"across north", 100.0f + 360.0f - 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindTargetAtBearing(c.bearing).has_value(), c.answered);
    }
    // Of two targets at the same difference the lower slot answers.
    TargetTable[30] = ship;
    TargetTable[30].key = 30;
    EXPECT_EQ(FindTargetAtBearing(101.0f), 12);
    // Frees the second slot again, so the answers below can only come from slot 12.
    TargetTable[30].key = -1;

    // The device number is padded to two characters, the destination is cut to 15 characters and
    // the distance of 2.345 has one decimal.
    EXPECT_EQ(BuildBearingAnswer(3, 12), Nmea("$POAIS, 3,M,211000001,DABC,NORD STAR ,HAMBURG ALTONA ,2.3"));

    // A request on COM2 goes back on COM2 in the next pass.
    ShipUnderWay();
    OutputGuiValues gui;
    Port(1, 0, gui);
    PublishOutputGuiValues(gui);
    // Channels below the network range are COM port indexes, so 1 is COM2.
    BearingRequestChannel = 1;
    BearingRequestDevice = 3;
    BearingRequestBearing = 102.0f;
    // A serial answer needs no network sender, so null will do. The call only queues the answer,
    // and the next pass writes it.
    EXPECT_TRUE(AnswerBearingRequest(nullptr));
    // Taking the request resets the channel to -1, so one request gets one answer.
    EXPECT_EQ(BearingRequestChannel, -1);
    SendNavigationSentences();
    EXPECT_EQ(Written(1), BuildBearingAnswer(3, 12));

    // Network channels: input 2 (channel 13) answers on its own socket; the radar network
    // channel 16 and a request no target matches get nothing.
    std::vector<int> inputs;
    // Stands in for the network: it notes which input was asked to send and reports success.
    auto send = [&](int input, std::string_view) {
        inputs.push_back(input);
        return true;
    };
    // Channel 13 maps to input 2. The bearing of 102 is still set from the serial request, so the
    // target in slot 12 matches.
    BearingRequestChannel = 13;
    EXPECT_TRUE(AnswerBearingRequest(send));
    BearingRequestChannel = 16;
    EXPECT_FALSE(AnswerBearingRequest(send));
    BearingRequestChannel = 1;
    // 200 is 100 degrees away from the only target, so there is no match although the channel is
    // valid.
    BearingRequestBearing = 200.0f;
    EXPECT_FALSE(AnswerBearingRequest(send));
    EXPECT_EQ(BearingRequestChannel, -1) << "an unanswered request is cleared too";
    EXPECT_EQ(inputs, std::vector<int>{2});
    ClearWritten(1);
    SendNavigationSentences();
    EXPECT_EQ(Written(1), "") << "no answer reaches a serial port from a network request";
    // The target table is global, so the slot is freed before other tests run.
    TargetTable[12].key = -1;
}

// The answer to a request from a TCP input goes back on that input's connection; a UDP
// input has no way back and sends nothing.
TEST_F(NavigationSentencesTest, NetworkAnswersGoBackOnTheTcpInput) {
    LoopbackTcpServer device;
    ASSERT_TRUE(device.listening());
    // The activity flags are indexed by channel, 13 for input 2, whereas the address and port
    // tables are indexed by the input number less one.
    SettingsRecord.port_active[12 + 1] = 1;  // input 2: TCP to the bearing device
    std::snprintf(SettingsRecord.tcp_adr[1], sizeof SettingsRecord.tcp_adr[0], "127.0.0.1");
    SettingsRecord.tcp_port[1] = device.port();
    SettingsRecord.port_active[12 + 2] = 1;  // input 3: a UDP listener
    std::snprintf(SettingsRecord.tcp_adr[2], sizeof SettingsRecord.tcp_adr[0], "0.0.0.0");
    SettingsRecord.tcp_port[2] = FreeUdpPort();
    NetworkInputs inputs;
    inputs.ConnectNetworkInputs();
    ASSERT_TRUE(device.Accept());
    // Reads the keep-alive out of the way, so the next Receive returns only the answer.
    device.Receive(100);  // the first keep-alive
    // The device has accepted, but sending waits until the input itself reports Connected. The
    // deadline keeps a failed connection from hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (inputs.State(2) != platform::SocketState::Connected && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(inputs.Send(2, "$POAIS, 3,M,1,,,,0.5*00\r\n"));
    EXPECT_EQ(device.Receive(), "$POAIS, 3,M,1,,,,0.5*00\r\n");
    EXPECT_TRUE(inputs.IsUdpMode(3));
    // The listener is open, so the refusal comes from its mode and not from a missing socket.
    EXPECT_FALSE(inputs.Send(3, "$POAIS\r\n"));
    EXPECT_FALSE(inputs.Send(4, "$POAIS\r\n")) << "input 4 is not open";
    inputs.CloseAll();
}

// A port whose writes fail: five failures in a row raise the output port warning naming
// it, and the next good write clears it.
class FailingPort : public platform::MemorySerialPort {
public:
    bool failing = true;
    // Returns -1 as a failed write without storing anything. Once the flag is off, the data
    // reaches the memory port as usual.
    long Write(const void* data, std::size_t length, int timeoutMs) override {
        if (failing) return -1;
        return MemorySerialPort::Write(data, length, timeoutMs);
    }
};

// Keeps the text of each raised alarm.
class TextAlarms : public FakeAlarms {
public:
    std::vector<std::string> texts;
    void RaiseAlarm(int key, int code, const std::string& text) override {
        // Keeps the text and then passes the call on, so Raised, Cleared and the call list still
        // work.
        texts.push_back(text);
        FakeAlarms::RaiseAlarm(key, code, text);
    }
};

TEST_F(NavigationSentencesTest, FiveFailedWritesInARowRaiseTheOutputPortWarning) {
    TextAlarms named;
    SensorAlarmSink = &named;
    FailingPort* failing = nullptr;
    // The port table owns the port. The raw pointer kept beside it lets the test switch the
    // failure off later and is valid only while the port stays open.
    MakeSerialPort = [&](int) -> std::unique_ptr<platform::SerialPort> {
        auto port = std::make_unique<FailingPort>();
        failing = port.get();
        return port;
    };
    // Index 4 is COM5, the name expected in the alarm text.
    ASSERT_TRUE(OpenComPort(4));
    ShipUnderWay();
    OutputGuiValues gui;
    // The RMC bit alone gives each pass something to write, so each pass adds one failure.
    gui.portXmit[4] = 4;
    PublishOutputGuiValues(gui);
    for (int pass = 1; pass <= 5; ++pass) {
        SendNavigationSentences();
        // Sending only counts the failures. The alarm is decided here, so supervision has to
        // follow each pass.
        SupervisePortWrites();
        EXPECT_EQ(named.Raised(kPortWriteWarning), pass == 5) << "pass " << pass;
    }
    EXPECT_EQ(PortWriteFailuresInRow(4), 5);
    {
        // The flag is changed under the port's own lock, so it does not switch in the middle of a
        // write made under that lock.
        std::lock_guard<std::mutex> guard(failing->Lock());
        failing->failing = false;
    }
    SendNavigationSentences();
    SupervisePortWrites();
    EXPECT_TRUE(named.Cleared(kPortWriteWarning));
    EXPECT_EQ(named.calls.front().key, 1000 + kPortWriteWarning);
    // Exactly one text: the warning was raised once, not again on a later check.
    EXPECT_EQ(named.texts, std::vector<std::string>{"COM5"});
    EXPECT_NE(kPortWriteWarning, 550) << "550 is the alarm list's own warning";
}

}  // namespace
