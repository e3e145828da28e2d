// Marks and the point editing of stored routes, lines and tracks over a real store.
#include "mariner/MarkEditing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "MarinerStoreTestSupport.h"

namespace {

// The same time as the fixture's store clock gives, so a stored time does not depend on which of
// the two was read.
constexpr std::uint32_t kClock = 1700000000u;

class MarkEditingTest : public MarinerStoreFixture {
protected:
    // The base class comes first because it opens the store. The route is zeroed and the state
    // pointed at it, so a test can set up the route directly and see in it what the editing
    // changed.
    void SetUp() override {
        MarinerStoreFixture::SetUp();
        std::memset(static_cast<void*>(&route), 0, sizeof route);
        state.route = &route;
        state.clock = kClock;
        editing.showObjectInformation = [this](const MarinerObjectHeader& h) { shown.push_back(+h.id); };
    }

    // The headers of a type, in id order.
    std::vector<MarinerObjectHeader> HeadersOf(std::uint16_t type) {
        std::vector<MarinerObjectHeader> out;
        MarinerObjectHeader h{};
        // Id 0 with the type is the lowest key of that type, so the search lands on its first
        // header, or on a later type's if there is none.
        int rc = store.IdFile().FirstAtOrAfter(kIdByTypeIndex, TypeIdKey(type, 0), &h, sizeof h);
        // The index runs on into the next type, so the type is checked before a header is taken;
        // otherwise headers of other types would be added at the end.
        for (; rc == ctree::kOk && h.type == type; rc = store.IdFile().Next(kIdByTypeIndex, &h, sizeof h))
            out.push_back(h);
        return out;
    }
    // Stores points 1..count of object `id` (latitude = 100 x number) and a text for each.
    void StorePoints(std::uint32_t id, int count, const std::string& textStem = "wp") {
        for (int n = 1; n <= count; ++n) {
            MarinerObjectPoint p{};
            p.id = id;
            p.number = static_cast<std::uint16_t>(n);
            p.lat = 100 * n;
            p.lon = 7;
            // A failed assertion here leaves only this helper, and the calling test goes on with
            // fewer points.
            ASSERT_TRUE(store.WritePoint(p));
            ASSERT_EQ(store.WriteText(id, static_cast<std::uint16_t>(n), textStem + std::to_string(n)), ctree::kOk);
        }
    }
    // Since each latitude was made from the point's first number, the list shows which points are
    // left and in what order, even after they were renumbered.
    std::vector<int> Latitudes(std::uint32_t id) {
        std::vector<int> out;
        for (const MarinerObjectPoint& p : store.ReadPoints(id)) out.push_back(+p.lat);
        return out;
    }
    // A number without a text gives an empty string, so a gap keeps its place in the list.
    std::vector<std::string> Texts(std::uint32_t id, int upTo) {
        std::vector<std::string> out;
        for (int n = 1; n <= upTo; ++n) out.push_back(store.ReadText(id, static_cast<std::uint16_t>(n)));
        return out;
    }
    // The engine's position takes the longitude first, the reverse of this helper's arguments.
    static EnginePosition Engine(std::int32_t storeLat, std::int32_t storeLon) {
        return {EngineUnitsFromStore(storeLon), EngineUnitsFromStore(storeLat)};
    }

    // The editing object works on the store and the state by reference, and the state points at
    // the route, so all three have to live as long as it does.
    R_typ route;
    PointEditState state;
    MarkEditing editing{store, state};
    std::vector<std::uint32_t> shown;
};

TEST_F(MarkEditingTest, MarkKindsStoreTheirSymbolNameAndColour) {
    struct Case {
        const char* name;
        int kind;
        double depth;
        int code;
        const char* storedName;
        int colour;
        bool window;
    };
    // The name and the measure treat the depth differently: 7.06 m is rounded to "@7.1" in the
    // name, but 7.06 x 10 = 70.6 is cut to 70 in the measure. Every mark is asked for in colour 5,
    // which the man-overboard mark replaces by 1 and kind 116 by 6.
    const Case cases[] = {
        {"man-overboard", 123, 4.0, 10, "M.O.B.", 1, false},
        {"ordinary symbol asks for a name", 42, 4.0, 42, "", 5, true},
        {"depth mark names the depth", 81, 12.34, 0, "@12.3", 5, false},
        {"depth mark at the cursor is colour 6", 116, 7.06, 0, "@7.1", 6, false},
        {"remapped kind 117", 117, 0.0, 15, "", 5, false},
        {"remapped kind 122", 122, 0.0, 30, "", 5, false},
        {"event mark takes the symbol bar's symbol", 999, 0.0, 33, "", 5, false},
    };
    // No other row expects 33, so the event mark can have it only from the symbol bar.
    state.symbolBarCode = 33;
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        state.ownDepthM = c.depth;
        // Each row gets its own latitude; on a shared start the later marks would be moved east.
        ASSERT_TRUE(editing.AddSymbolMark(Engine(60000 * ++i, 1000), c.kind, 5));
        // The list is in id order, so its last header is the newest mark as long as new ids rise.
        const MarinerObjectHeader h = HeadersOf(kObjectSymbol).back();
        EXPECT_EQ(+h.count, c.code);
        EXPECT_STREQ(h.name, c.storedName);
        EXPECT_EQ(+h.colour, +c.colour);
        EXPECT_EQ(+h.length, static_cast<int>(c.depth * 10.0)) << "the measure is the depth in 0.1 m, truncated";
        EXPECT_EQ(+h.time, kClock);
        EXPECT_EQ(!shown.empty(), c.window);
    }
}

// Two symbols cannot share a start position, so the second is stored one unit further east and the
// first is left as it is.
TEST_F(MarkEditingTest, AMarkOnAStoredSymbolMovesEastAndIsNeverLost) {
    const EnginePosition at = Engine(3000000, 600000);
    ASSERT_TRUE(editing.AddSymbolMark(at, 42, 2));
    ASSERT_TRUE(editing.AddSymbolMark(at, kMarkManOverboard, 2));
    const auto symbols = HeadersOf(kObjectSymbol);
    ASSERT_EQ(symbols.size(), 2u);
    EXPECT_EQ(+symbols[0].count, 42) << "the first mark is kept where it was";
    EXPECT_EQ(+symbols[1].count, 10);
    EXPECT_EQ(+symbols[1].startLon, symbols[0].startLon + 1);
    EXPECT_EQ(+symbols[1].startLat, +symbols[0].startLat);

    // The moving east gives up after 100 tries, with nothing stored and a false result.
    const EnginePosition crowded = Engine(-500000, 1200000);
    // The first mark takes the start itself and each later one the next free unit east, so after
    // 100 marks the offsets 0 to 99 are taken. One more mark finds all of its tries occupied.
    for (int n = 0; n < kStartNudgeTries; ++n) ASSERT_TRUE(editing.AddSymbolMark(crowded, 120, 2)) << "try " << n;
    EXPECT_FALSE(editing.AddSymbolMark(crowded, 120, 2));
    EXPECT_EQ(HeadersOf(kObjectSymbol).size(), 2u + kStartNudgeTries);
}

TEST_F(MarkEditingTest, FirstPointsCreateTheObjectWithItsColourAndDefaults) {
    struct Case {
        const char* name;
        int kind;
        bool replication;
        int lineEditState;
        int typeChoice;
        std::uint16_t type;
        int colour;
        const char* storedName;
    };
    // The replication flag decides between the route colours 27 and 2. The lines are drawn with
    // colour 4, which an area stores as 14. Only the search-and-rescue line and the draft get a
    // name without being asked.
    const Case cases[] = {
        {"route while replicating", kObjectRoute, true, 0, 0, kObjectRoute, 27, ""},
        {"route without replication", kObjectRoute, false, 0, 0, kObjectRoute, 2, ""},
        {"area drawn", kObjectLine, false, 2, 1, kObjectLine, 14, ""},
        {"line drawn", kObjectLine, false, 2, 0, kObjectLine, 4, ""},
        {"search-and-rescue line", 13, false, 0, 0, kObjectLine, 4, "S.A.R."},
        {"route draft", kEditKindRouteDraft, false, 0, 0, kObjectRoute, 2, "Harbour run"},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        std::strcpy(route.name, "Harbour run");
        // With the id at 0 the first point makes a new object; an id left from the row before
        // would have that route extended instead.
        route.id = 0;
        route.defaultTurnRadius = 20;
        route.defaultLane = 10;
        route.defaultSpeed = 100;
        state.routeReplication = c.replication;
        state.lineEditState = c.lineEditState;
        state.lineTypeChoice = c.typeChoice;
        state.lineColour = 4;
        state.draftPointLane = 35;
        state.safety = 12;
        state.agWorld = false;
        state.lineId = 0;
        // The counter is the number of the point about to be added. The test raises it to 2 by
        // hand before the second call.
        state.drawingPointCounter = 1;
        // A start of its own for each row keeps the routes, and likewise the lines, from being
        // moved off each other's place.
        const EnginePosition first = Engine(60000 * ++i, 0);
        ASSERT_TRUE(editing.AddEditPoint(first, c.kind, false));
        state.drawingPointCounter = 2;
        ASSERT_TRUE(editing.AddEditPoint(Engine(60000 * i + 600, 600), c.kind, false));

        // The editing leaves the new object's id in the route or in the state, depending on what
        // was drawn.
        const std::uint32_t id = c.type == kObjectRoute ? route.id : state.lineId;
        MarinerObjectHeader h{};
        ASSERT_TRUE(store.ReadHeader(id, h));
        EXPECT_EQ(+h.type, +c.type);
        EXPECT_EQ(+h.colour, +c.colour);
        EXPECT_STREQ(h.name, c.storedName);
        const auto points = store.ReadPoints(id);
        ASSERT_EQ(points.size(), 2u);
        EXPECT_EQ(+points[0].lat, 60000 * i);
        const bool area = c.lineEditState == 2 && c.typeChoice == 1;
        // One slot has two meanings: for an area it holds the closed mark, for a route the speed,
        // here the default of 100. An open line keeps 0.
        EXPECT_EQ(+points[0].values[kLineClosedValue], area ? kLineClosedMark : (c.type == kObjectRoute ? 100 : 0));
        if (c.type == kObjectRoute) {
            EXPECT_EQ(+points[0].values[3], 20);
            EXPECT_EQ(+points[0].values[7], 10);
            EXPECT_EQ(+points[0].values[1], 112) << "safety, plus 100 without the world check";
            // Only a draft brings its own lane for the points after the first; an ordinary route
            // stores 0 there.
            EXPECT_EQ(+points[1].values[0], c.kind == kEditKindRouteDraft ? 35 : 0);
            EXPECT_EQ(+route.count, 2);
            // The window opens for the first point only, so two points give one entry. A draft
            // already has its name.
            EXPECT_EQ(shown.size(), c.kind == kEditKindRouteDraft ? 0u : 1u) << "a new route asks for its name";
        }
    }
}

// The last argument allows a single try at the start position.
TEST_F(MarkEditingTest, ASingleTryAtATakenStartFailsWhereAnOrdinaryOneMovesEast) {
    state.lineEditState = 0;
    state.drawingPointCounter = 1;
    const EnginePosition start = Engine(1200000, 300000);
    ASSERT_TRUE(editing.AddEditPoint(start, kObjectLine, true));
    const std::uint32_t first = state.lineId;

    // Clearing the id makes the next call start a new line instead of working on the one just
    // stored.
    state.lineId = 0;
    EXPECT_FALSE(editing.AddEditPoint(start, kObjectLine, true)) << "a received line is not stored twice";
    EXPECT_EQ(HeadersOf(kObjectLine).size(), 1u);

    ASSERT_TRUE(editing.AddEditPoint(start, kObjectLine, false));
    ASSERT_NE(state.lineId, first);
    MarinerObjectHeader a{}, b{};
    ASSERT_TRUE(store.ReadHeader(first, a));
    ASSERT_TRUE(store.ReadHeader(state.lineId, b));
    EXPECT_EQ(+b.startLon, a.startLon + 1);
}

// Inserting after 3 turns point 5 into 6 and then 4 into 5, each with its text, and the new point
// 4 has none. Taking 4 first would run into the 5 that is still stored.
TEST_F(MarkEditingTest, InsertingAfterPointThreeRenumbersFromTheTopAndKeepsTexts) {
    for (const bool line : {false, true}) {
        SCOPED_TRACE(line ? "line" : "route");
        const std::uint32_t id = line ? 3001 : 2001;
        StorePoints(id, 5);
        // A text as long as a record holds survives its move whole.
        const std::string longText(kInfoTextBytes, 'x');
        // This replaces "wp5", which is why the texts are compared only up to number 5 and the
        // long one is read separately at 6.
        ASSERT_EQ(store.WriteText(id, 5, longText), ctree::kOk);
        // Only the object being edited has an id, so a mix-up of the line flag would find nothing
        // to renumber.
        route.id = line ? 0 : id;
        route.count = 5;
        route.mode = 3;
        // The slots in memory count from 0, so waypoint n stands in wp[n - 1]; the new waypoint 4
        // is looked for in wp[3].
        for (int i = 0; i < 5; ++i) route.wp[i].lat = EngineUnitsFromStore(100 * (i + 1));
        state.lineId = line ? id : 0;
        state.routeForward = true;

        ASSERT_TRUE(editing.InsertDeletePoint(3, true, line, Engine(350, 7)));
        EXPECT_EQ(Latitudes(id), (std::vector<int>{100, 200, 300, 350, 400, 500}));
        EXPECT_EQ(Texts(id, 5), (std::vector<std::string>{"wp1", "wp2", "wp3", "", "wp4"}));
        EXPECT_EQ(store.ReadText(id, 6), longText);
        if (!line) {
            EXPECT_EQ(route.wp[3].lat, EngineUnitsFromStore(350)) << "the new slot stands after waypoint 3";
            EXPECT_EQ(route.wp[4].lat, EngineUnitsFromStore(400));
        }
    }
}

TEST_F(MarkEditingTest, DeletingAPointRenumbersTheRestAndDropsItsText) {
    struct Case {
        const char* name;
        bool line;
        bool forward;
        int n;
        std::vector<int> latitudes;
        std::vector<std::string> texts;
    };
    // The number counts in the direction of travel. On a route of 5 followed backwards, point 2 is
    // stored as 5 + 1 - 2 = 4, so latitude 400 goes. In each row the fifth text ends empty,
    // because the texts moved down with their points.
    const Case cases[] = {
        {"point 2 of a line", true, true, 2, {100, 300, 400, 500}, {"wp1", "wp3", "wp4", "wp5", ""}},
        {"point 2 of a route followed forward", false, true, 2, {100, 300, 400, 500}, {"wp1", "wp3", "wp4", "wp5", ""}},
        {"point 2 of a reversed route is stored point 4",
         false,
         false,
         2,
         {100, 200, 300, 500},
         {"wp1", "wp2", "wp3", "wp5", ""}},
    };
    std::uint32_t id = 4000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new id for each row keeps the points and texts of the earlier rows out of the result.
        ++id;
        StorePoints(id, 5);
        route.id = c.line ? 0 : id;
        route.count = 5;
        state.lineId = c.line ? id : 0;
        state.routeForward = c.forward;
        ASSERT_TRUE(editing.InsertDeletePoint(c.n, false, c.line, {}));
        EXPECT_EQ(Latitudes(id), c.latitudes);
        EXPECT_EQ(Texts(id, 5), c.texts);
    }
}

// Critical points share the route's id and the point file but are numbered from 501, and values[1]
// holds the number of the waypoint each belongs to. Renumbering the waypoints therefore has to
// change that value and leave the critical points' own numbers alone.
TEST_F(MarkEditingTest, CriticalPointsKeepTheirNumbersWhileTheirReferencesMove) {
    const std::uint32_t id = 2005;
    StorePoints(id, 5);
    // Critical points 501 (on waypoint 2), 502 (on 4) and 503 (on 3).
    const int owners[] = {2, 4, 3};
    for (int k = 0; k < 3; ++k) {
        MarinerObjectPoint p{};
        p.id = id;
        p.number = static_cast<std::uint16_t>(501 + k);
        p.values[1] = static_cast<std::uint16_t>(owners[k]);
        ASSERT_TRUE(store.WritePoint(p));
    }
    route.id = id;
    route.count = 5;
    route.extraCount = 3;
    route.mode = 3;
    state.routeForward = true;
    // A critical point that is no longer stored gives -1, which no waypoint number can be.
    auto owner = [&](int number) {
        MarinerObjectPoint p{};
        return store.ReadPoint(id, static_cast<std::uint16_t>(number), p) ? int{p.values[1]} : -1;
    };

    // The old waypoints 4 and 5 become 5 and 6. The reference to 2 lies below the insertion and
    // stays, the one to 4 becomes 5.
    ASSERT_TRUE(editing.InsertDeletePoint(3, true, false, Engine(350, 7)));
    EXPECT_EQ(owner(501), 2);
    EXPECT_EQ(owner(502), 5);
    EXPECT_EQ(owner(503), 4) << "a reference equal to the insertion point moves too";
    EXPECT_EQ(store.ReadPoints(id).size(), 9u) << "6 waypoints and 3 critical points, none renumbered";

    route.count = 6;
    // Set to 1 so that the 0 expected below can only come from the deletion, as SetUp had zeroed
    // the whole route.
    route.wp[502].cpUnit = 1;
    // Waypoint 5 is the one that 502 refers to since the insertion. The reference of 503 to
    // waypoint 4 lies below it and does not change.
    ASSERT_TRUE(editing.InsertDeletePoint(5, false, false, {}));
    EXPECT_EQ(owner(501), 2);
    EXPECT_EQ(owner(502), -1) << "its waypoint is gone";
    EXPECT_EQ(route.wp[502].cpUnit, 0);
    EXPECT_EQ(owner(503), 4);
}

TEST_F(MarkEditingTest, ARouteOfFiveHundredWaypointsTakesNoMorePoints) {
    // Nothing is stored under this id, so a point found later could only have been written by the
    // calls tested here.
    route.id = 2100;
    route.count = MaxWaypoints;
    EXPECT_FALSE(editing.InsertDeletePoint(10, true, false, {}));
    EXPECT_EQ(+route.count, MaxWaypoints);
    MarinerObjectPoint p{};
    EXPECT_FALSE(store.ReadPoint(2100, 11, p));

    // Drawing takes no 501st waypoint: the route record has no slot for it.
    state.drawingPointCounter = MaxWaypoints + 1;
    // The call reports true although it takes no point, so its result does not tell whether the
    // route grew.
    EXPECT_TRUE(editing.AddEditPoint(Engine(600, 600), kObjectRoute, false));
    EXPECT_FALSE(store.ReadPoint(2100, MaxWaypoints + 1, p));
    EXPECT_EQ(+route.count, MaxWaypoints);

    // The temporary route lives in memory only: extending it writes nothing to the store.
    route.id = kTemporaryRouteId;
    route.count = 2;
    state.drawingPointCounter = 3;
    EXPECT_TRUE(editing.AddEditPoint(Engine(900, 900), kObjectRoute, false));
    // The count still rises, so the third point did reach the route in memory.
    EXPECT_EQ(+route.count, 3);
    EXPECT_FALSE(store.ReadPoint(kTemporaryRouteId, 3, p));
}

TEST_F(MarkEditingTest, SplittingATrackAtItsThirdPointStartsANewTrackThere) {
    const std::uint32_t id = 1500;
    MarinerObjectHeader h = Header(kObjectTrack, id, 100, 7);
    h.time = 1600000000u;
    h.colour = 3;
    std::strcpy(h.name, "Morning");
    h.count = 6;
    h.length = 55;
    ASSERT_EQ(store.AddHeader(h), IMarinerStore::AddResult::Added);
    StorePoints(id, 6);

    // The index counts from 0, so 2 means point number 3. Points 3 to 6 leave the old track and
    // become 1 to 4 of the new one.
    ASSERT_TRUE(editing.SplitTrackAtPoint(id, 2));
    EXPECT_EQ(Latitudes(id), (std::vector<int>{100, 200}));
    const auto tracks = HeadersOf(kObjectTrack);
    ASSERT_EQ(tracks.size(), 2u);
    // The new track is told apart by its id, so the test does not depend on whether it is listed
    // before or after the old one.
    const MarinerObjectHeader& added = tracks[1].id == id ? tracks[0] : tracks[1];
    EXPECT_EQ(Latitudes(added.id), (std::vector<int>{300, 400, 500, 600}));
    EXPECT_EQ(store.ReadPoints(added.id).front().number, 1);
    EXPECT_EQ(+added.startLat, 300);
    EXPECT_EQ(+added.time, 1600000000u) << "the new track keeps the old one's time";
    EXPECT_EQ(+added.colour, 3);
    EXPECT_STREQ(added.name, "Morning");
    MarinerObjectHeader old{};
    ASSERT_TRUE(store.ReadHeader(id, old));
    // The old track's last stored point lies at 200, but its end is set to 300, where the new
    // track starts, so the two still meet.
    EXPECT_EQ(+old.endLat, 300);
    EXPECT_EQ(+old.count, 0) << "the next drawing pass counts again";

    EXPECT_FALSE(editing.SplitTrackAtPoint(id, 7)) << "no such point";
    EXPECT_FALSE(editing.SplitTrackAtPoint(99999, 0)) << "no such track";
    EXPECT_EQ(HeadersOf(kObjectTrack).size(), 2u);

    state.trackColour = 5;
    // The picked object is a track, so its new colour comes from the track colour in the state.
    ASSERT_TRUE(editing.SetPickedObjectStyle(id));
    ASSERT_TRUE(store.ReadHeader(id, old));
    EXPECT_EQ(+old.colour, 5);
}

// A track longer than 32767 points, split before and beyond that number: each part keeps
// its own points in number order (the index orders the numbers above 32767 below 0).
TEST_F(MarkEditingTest, SplittingATrackLongerThan32767PointsKeepsEachPartInOrder) {
    constexpr int kPoints = 40000;
    // As a signed 16-bit number 32768 is -32768, so it sorts before 1. In the first case only the
    // part cut off reaches past that limit; in the second the old track itself still does, with
    // its points up to 34999.
    struct Case {
        const char* name;
        int splitNumber;
    } const cases[] = {{"below 32768", 30000}, {"above 32767", 35000}};
    std::uint32_t id = 1600;
    for (const Case& c : cases) {
        ++id;
        // The id in the latitude gives the two tracks different starts, 1701 and 1702, as two
        // tracks at one start would be refused. Both are also far from the split numbers by which
        // the new track is found below.
        MarinerObjectHeader h = Header(kObjectTrack, id, 100 + static_cast<std::int32_t>(id), 7);
        ASSERT_EQ(store.AddHeader(h), IMarinerStore::AddResult::Added);
        // One transaction holds all 40000 writes, which spares a commit for every point.
        ASSERT_EQ(store.PointFile().Begin(), ctree::kOk);
        for (int n = 1; n <= kPoints; ++n) {
            MarinerObjectPoint p{};
            p.id = id;
            p.number = static_cast<std::uint16_t>(n);
            p.lat = n;
            ASSERT_TRUE(store.WritePoint(p));
        }
        ASSERT_EQ(store.PointFile().Commit(), ctree::kOk);

        ASSERT_TRUE(editing.SplitTrackAtPoint(id, c.splitNumber - 1)) << c.name;
        // Splitting at 30000 leaves 29999 points in the old track and 40000 - 30000 + 1 = 10001 in
        // the new one. The latitude is the point's first number, so both lists simply count
        // upwards.
        std::vector<int> expectedOld(static_cast<std::size_t>(c.splitNumber - 1));
        for (std::size_t i = 0; i < expectedOld.size(); ++i) expectedOld[i] = static_cast<int>(i) + 1;
        std::vector<int> expectedNew(static_cast<std::size_t>(kPoints - c.splitNumber + 1));
        for (std::size_t i = 0; i < expectedNew.size(); ++i) expectedNew[i] = c.splitNumber + static_cast<int>(i);
        // The lists are compared inside EXPECT_TRUE and only the size is reported, so a failure
        // does not print thousands of numbers.
        EXPECT_TRUE(Latitudes(id) == expectedOld) << c.name << ": the old track holds " << Latitudes(id).size();
        // The new track starts at the split point, whose latitude is the split number, and that
        // picks it out among all the tracks stored so far.
        std::uint32_t added = 0;
        for (const MarinerObjectHeader& t : HeadersOf(kObjectTrack))
            if (+t.startLat == c.splitNumber) added = t.id;
        ASSERT_NE(added, 0u) << c.name;
        EXPECT_TRUE(Latitudes(added) == expectedNew) << c.name << ": the new track holds " << Latitudes(added).size();
    }
}

}  // namespace
