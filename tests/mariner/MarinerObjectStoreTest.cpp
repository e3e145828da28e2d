// The store operations: id allocation, the own track, the recent-track ring, target
// tracks, deleting, the highlighted objects and renumbering.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "MarinerStoreTestSupport.h"
#include "frame/core/DisplayStateRecord.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/OwnShipState.h"
#include "frame/core/TextFormat.h"

namespace {

using MarinerOperations = MarinerStoreFixture;

std::vector<int> Numbers(const std::vector<MarinerObjectPoint>& points) {
    std::vector<int> n;
    for (const MarinerObjectPoint& p : points) n.push_back(+p.number);
    return n;
}

// Fields not given are zero, the longitude among them, so these points share one meridian unless a
// test sets it.
MarinerObjectPoint Point(std::uint32_t id, std::uint16_t number, std::int32_t lat = 0) {
    MarinerObjectPoint p{};
    p.id = id;
    p.number = number;
    p.lat = lat;
    return p;
}

// Each class counts from its own base. A target track is stored as a track but takes its id from
// 9001 on.
TEST_F(MarinerOperations, FirstIdsOfAnEmptyStoreAndTheIdsSkipped) {
    struct Case {
        const char* name;
        int idClass;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"own track", kObjectTrack, 1001},           {"line", kObjectLine, 10001}, {"symbol", kObjectSymbol, 20001},
        {"target track", kIdClassTargetTrack, 9001}, {"route", kObjectRoute, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(store.AllocateObjectId(c.idClass), c.expected) << c.name;

    // An id any object of any type holds is passed over.
    ASSERT_EQ(store.AddHeader(Header(kObjectSymbol, 1001)), IMarinerStore::AddResult::Added);
    // The first call gave 1001 for a track; now a symbol holds it, and ids are unique across the
    // types.
    EXPECT_EQ(store.AllocateObjectId(kObjectTrack), 1002u);

    // 65535 is the temporary route's id: never given.
    store.routeReplication = true;
    // With routeReplication on, counting starts from this base: 65533 + 1 = 65534. Once that is
    // stored, 65535 is stepped over and 65536 given.
    store.routeIdBase = [] { return 65533u; };
    ASSERT_EQ(store.AllocateObjectId(kObjectRoute), 65534u);
    ASSERT_EQ(store.AddHeader(Header(kObjectRoute, 65534)), IMarinerStore::AddResult::Added);
    EXPECT_EQ(store.AllocateObjectId(kObjectRoute), 65536u);

    // Class 9 steps by a random 0..99 on top of one.
    store.randomStep = [] { return 99; };
    // The random step is fixed at its largest value to make the result exact: 100000 + 1 + 99 =
    // 100100.
    EXPECT_EQ(store.AllocateObjectId(kIdClassImported), 100100u);
}

// Points and texts are tied to their object by its id. If those left under 10001 survived, the
// next object given that id would take them over as its own.
TEST_F(MarinerOperations, AllocatingRemovesRecordsLeftWithoutAHeader) {
    ASSERT_TRUE(store.WritePoint(Point(10001, 1)));
    ASSERT_TRUE(store.WritePoint(Point(10001, 2)));
    ASSERT_EQ(store.WriteText(10001, 0, "left over"), ctree::kOk);
    EXPECT_EQ(store.AllocateObjectId(kObjectLine), 10001u);
    EXPECT_EQ(store.PointFile().Count(), 0u);
    EXPECT_EQ(store.InfoFile().Count(), 0u);
}

TEST_F(MarinerOperations, WritePointAddsOrRewrites) {
    // Without an argument WritePoint takes the global PointBuffer. Its result is true for a point
    // added and false for one rewritten, so false is no failure here.
    PointBuffer = Point(5, 1, 10);
    EXPECT_TRUE(store.WritePoint());
    PointBuffer = Point(5, 1, 20);
    EXPECT_FALSE(store.WritePoint());  // rewritten
    MarinerObjectPoint back;
    ASSERT_TRUE(store.ReadPoint(5, 1, back));
    EXPECT_EQ(+back.lat, 20);
    EXPECT_EQ(store.PointFile().Count(), 1u);
}

// The extra numbers run from 501 to 549, 49 in all. The lowest free one is given, and -1 when none
// is left.
TEST_F(MarinerOperations, FreeExtraPointNumbers) {
    EXPECT_EQ(store.FindFreeExtraPointNumber(2), 501);
    ASSERT_TRUE(store.WritePoint(Point(2, 501)));
    EXPECT_EQ(store.FindFreeExtraPointNumber(2), 502);
    for (int n = 502; n <= 549; ++n) ASSERT_TRUE(store.WritePoint(Point(2, static_cast<std::uint16_t>(n))));
    EXPECT_EQ(store.FindFreeExtraPointNumber(2), -1);
}

// A history needs at least 5 positions to be saved. The short one is refused and stays in the
// target, so the case after it still finds an empty store and gets id 9001.
TEST_F(MarinerOperations, TargetHistoryBecomesATrack) {
    struct Case {
        const char* name;
        int positions;
        bool stored;
    };
    const Case cases[] = {{"4 positions are not saved", 4, false}, {"5 positions are", 5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arpa_typ& t = TargetTable[3];
        std::memset(&t, 0, sizeof t);
        t.key = 17;
        t.trackColour = 4;
        t.trackCount = static_cast<std::int16_t>(c.positions);
        for (int i = 0; i < c.positions; ++i) {
            // Longitude first, then latitude: the positions start at 10 E 54 N and move a little
            // north and east each time. Speed and time carry the index, so a stored point can be
            // traced back to its entry.
            t.trackPos[i] = {EngineUnitsFromStore(6000000 + i * 600), EngineUnitsFromStore(32400000 + i * 60)};
            t.trackSog[i] = static_cast<std::uint16_t>(100 + i);
            t.trackCog[i] = 450;
            t.trackTime[i] = 1000 + i;
        }
        EXPECT_EQ(store.SaveTargetTrack(3), c.stored);
        if (!c.stored) {
            EXPECT_EQ(+t.trackCount, c.positions);
            EXPECT_EQ(store.IdFile().Count(), 0u);
            continue;
        }
        MarinerObjectHeader h;
        ASSERT_TRUE(store.ReadHeader(9001, h));
        EXPECT_EQ(+h.type, kObjectTrack);
        EXPECT_EQ(+h.count, 5);
        EXPECT_EQ(+h.colour, 4);
        EXPECT_STREQ(h.name, "ARPA");
        // The header runs against the points: it starts at the newest position and ends at the
        // oldest, while the points are numbered from the oldest up.
        EXPECT_EQ(+h.startLat, 32400000 + 4 * 60);  // the newest position
        EXPECT_EQ(+h.endLat, 32400000);
        const auto points = store.ReadPoints(9001);
        EXPECT_EQ(Numbers(points), (std::vector<int>{1, 2, 3, 4, 5}));
        EXPECT_EQ(+points[4].values[kTrackSpeed], 104);
        EXPECT_EQ(+points[4].time, 1004u);
        // The target keeps its newest position only.
        EXPECT_EQ(+t.trackCount, 1);
        // The newest entry has moved to index 0, so the target's trail goes on from where the
        // stored track ends.
        EXPECT_EQ(StoreUnitsFromEngine(t.trackPos[0].lat), 32400000 + 4 * 60);
    }
    TargetTable[3].key = -1;
    EXPECT_FALSE(store.SaveTargetTrack(3));  // a free slot
}

// Fills ring slots with latitudes 50 + slot / 1000 degrees; `index` is the write index.
void FillRing(int index, int filled) {
    // Depth and time carry the slot's number and later tell which slot a point came from. They are
    // filled for unused slots too, so a zero position is all that marks a slot as unused.
    for (int s = 0; s < PastTrackSlots; ++s) {
        const bool used = s < filled;
        DisplayStateRecord.pastTrackLat[s] = used ? 50.0 + s / 1000.0 : 0.0;
        DisplayStateRecord.pastTrackLon[s] = used ? 8.0 : 0.0;
        DisplayStateRecord.pastTrackDepth10[s] = static_cast<std::int16_t>(s);
        SettingsRecord.PastTrackRing[s].time = 1000 + s;
    }
    SettingsRecord.PastTrackIndex = index;
}

// The write index names the slot to be written next. Once the ring has wrapped, that slot is the
// oldest: with index 300 the track runs from 300 over 719 and 0 to 299. Before that it begins at
// slot 0.
TEST_F(MarinerOperations, RecentTrackRingIsStoredOldestFirst) {
    struct Case {
        const char* name;
        int index;
        int filled;
        int newest;
        int oldest;
        std::size_t count;
    };
    const Case cases[] = {
        {"just wrapped: slot 719 is the newest", 0, 720, 719, 0, 720},
        {"wrapped: the write index is the oldest", 300, 720, 299, 300, 720},
        {"not wrapped", 5, 5, 4, 0, 5},
    };
    std::uint32_t id = 1001;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FillRing(c.index, c.filled);
        int shown = 0;
        store.showObjectInformation = [&] { ++shown; };
        ASSERT_TRUE(store.SaveRecentTrack());
        EXPECT_EQ(shown, 1);
        MarinerObjectHeader h;
        ASSERT_TRUE(store.ReadHeader(id, h));
        EXPECT_EQ(+h.count, +c.count);
        // The header starts at the newest position, the points at the oldest. For index 300 the
        // first point's time is 1300 and the last one's 1299.
        EXPECT_EQ(+h.startLat, StoreUnitsFromDegrees(50.0 + c.newest / 1000.0));
        EXPECT_EQ(+h.endLat, StoreUnitsFromDegrees(50.0 + c.oldest / 1000.0));
        EXPECT_EQ(+PickedHeader.id, id);
        const auto points = store.ReadPoints(id);
        ASSERT_EQ(points.size(), +c.count);
        EXPECT_EQ(+points.front().time, 1000u + c.oldest);
        EXPECT_EQ(+points.back().time, 1000u + c.newest);
        EXPECT_EQ(+points.back().values[kTrackDepth], c.newest);
        // The ring is empty afterwards.
        EXPECT_EQ(+SettingsRecord.PastTrackIndex, 0);
        EXPECT_EQ(+DisplayStateRecord.pastTrackLat[c.oldest], 0.0);
        ++id;
    }
}

// Follows a recording from start to close. StartOwnTrack gives the id and notes it in the
// settings, points are written while it runs, and after CloseOwnTrack the header must hold count,
// colour, length and end position.
TEST_F(MarinerOperations, OwnTrackIsCompletedAndSurvivesAReopen) {
    OwnShipState.position1Lat = 54.0;
    OwnShipState.position1Lon = 10.0;
    SettingsRecord.TrackColour = 3;
    const std::uint32_t id = store.StartOwnTrack();
    ASSERT_EQ(id, 1001u);
    EXPECT_EQ(+SettingsRecord.RecordingTrackId, id);
    for (int n = 0; n <= 10; ++n) {
        // A point each 0.1 NM north.
        ASSERT_TRUE(
            store.WritePoint(Point(id, static_cast<std::uint16_t>(n), StoreUnitsFromDegrees(54.0 + n / 600.0))));
    }
    // The track being recorded cannot be deleted.
    store.DeleteObject(kObjectTrack, id);
    // While RecordingTrackId names the track, the delete changes nothing: points 0 to 10 make 11.
    EXPECT_EQ(store.ReadPoints(id).size(), 11u);
    OwnShipState.position1Lat = 54.0 + 10 / 600.0;
    store.CloseOwnTrack();
    SettingsRecord.RecordingTrackId = 0;
    MarinerObjectHeader h;
    ASSERT_TRUE(store.ReadHeader(id, h));
    EXPECT_EQ(+h.count, 11);
    EXPECT_EQ(+h.colour, 3);
    // The points share one longitude, so the length is the latitude difference alone: 10 / 600
    // degree is one minute, or 1 NM.
    EXPECT_NEAR(h.length, 10, 1);  // 1 NM in 0.1 NM
    EXPECT_EQ(+h.endLat, StoreUnitsFromDegrees(54.0 + 10 / 600.0));

    // The store is closed and opened again, as after a restart: the track is there.
    store.CloseStore();
    // A second store object over the same folder, so nothing in the first one's memory can take
    // the place of what is on disk.
    MarinerObjectStore again;
    ASSERT_TRUE(again.OpenStore(Folders()));
    EXPECT_EQ(again.ReadPoints(id).size(), 11u);
    ASSERT_TRUE(again.ReadHeader(id, h));
    EXPECT_EQ(+h.count, 11);
}

TEST_F(MarinerOperations, DeleteLeavesNoRowsOfTheObject) {
    ASSERT_EQ(store.AddHeader(Header(kObjectLine, 10001)), IMarinerStore::AddResult::Added);
    ASSERT_EQ(store.AddHeader(Header(kObjectLine, 10002, 9, 9)), IMarinerStore::AddResult::Added);
    // 600 points take the object past number 501, where the extra points begin, and its neighbour
    // has the next id, so a delete that reaches too short or too far shows up.
    for (std::uint16_t n = 1; n <= 600; ++n) {
        ASSERT_TRUE(store.WritePoint(Point(10001, n)));
        if (n <= 3) {
            ASSERT_TRUE(store.WritePoint(Point(10002, n)));
        }
    }
    ASSERT_EQ(store.WriteText(10001, 0, "a line"), ctree::kOk);
    ASSERT_EQ(store.WriteText(10001, 2, "a point"), ctree::kOk);
    ASSERT_EQ(store.WriteText(10002, 0, "the other"), ctree::kOk);
    store.DeleteObject(kObjectLine, 10001);
    MarinerObjectHeader h;
    EXPECT_FALSE(store.ReadHeader(10001, h));
    EXPECT_TRUE(store.ReadPoints(10001).empty());
    EXPECT_EQ(store.ReadText(10001, 0), "");
    EXPECT_EQ(store.ReadText(10001, 2), "");
    // The neighbour is untouched.
    EXPECT_TRUE(store.ReadHeader(10002, h));
    EXPECT_EQ(store.ReadPoints(10002).size(), 3u);
    EXPECT_EQ(store.ReadText(10002, 0), "the other");
    // Counted over the whole files: one header, three points and one text, all of 10002, so
    // nothing is left under another number.
    EXPECT_EQ(store.IdFile().Count(), 1u);
    EXPECT_EQ(store.PointFile().Count(), 3u);
    EXPECT_EQ(store.InfoFile().Count(), 1u);
}

// The officer renames an object that a restore's set brought in, between the set's
// pieces: undone (a disk that filled, a kill), the set leaves that object whole as the
// officer saved it, with its points and texts, and takes back the rest of its own.
TEST_F(MarinerOperations, AnObjectRenamedBesideARestoreStaysWholeThroughItsUndo) {
    ctree::KeyedFile& ids = store.IdFile();
    // Begun on the header file, yet points and texts written meanwhile are undone with it.
    ASSERT_EQ(ids.BeginUndoable(), ctree::kOk);
    for (std::uint32_t id : {10001u, 10002u}) {
        const auto at = static_cast<std::int32_t>(id - 10000);
        ASSERT_EQ(store.AddHeader(Header(kObjectLine, id, at, at)), IMarinerStore::AddResult::Added);
        for (std::uint16_t n = 1; n <= 3; ++n) ASSERT_TRUE(store.WritePoint(Point(id, n)));
        ASSERT_EQ(store.WriteText(id, 0, "received"), ctree::kOk);
    }
    // The rename falls between pause and resume and so does not belong to the set. It touches only
    // the header, but the undo must then spare the object's points and text as well.
    ASSERT_EQ(ids.PauseUndoable(), ctree::kOk);
    MarinerObjectHeader h;
    ASSERT_TRUE(store.ReadHeader(10001, h));
    std::strncpy(h.name, "mine", sizeof h.name);
    ASSERT_TRUE(store.RewriteHeader(h));
    ASSERT_EQ(ids.ResumeUndoable(), ctree::kOk);
    ASSERT_EQ(ids.Rollback(), ctree::kOk);

    ASSERT_TRUE(store.ReadHeader(10001, h));
    EXPECT_STREQ(h.name, "mine");
    EXPECT_EQ(Numbers(store.ReadPoints(10001)), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(store.ReadText(10001, 0), "received");
    EXPECT_FALSE(store.ReadHeader(10002, h)) << "the rest of the set is undone";
    EXPECT_TRUE(store.ReadPoints(10002).empty());
    EXPECT_EQ(store.ReadText(10002, 0), "");
}

// A track may hold up to 65535 points, while the point index orders numbers above 32767
// below 0: the track is read in number order, and deleted whole.
TEST_F(MarinerOperations, ATrackOfMoreThan32767PointsIsReadInOrderAndDeletedWhole) {
    // Read as a signed 16-bit number, 32768 is -32768 and 40000 is -25536, so in index order the
    // points above 32767 come before point 1.
    constexpr int kPoints = 40000;
    ASSERT_EQ(store.AddHeader(Header(kObjectTrack, 1001)), IMarinerStore::AddResult::Added);
    ASSERT_EQ(store.AddHeader(Header(kObjectTrack, 1002, 9, 9)), IMarinerStore::AddResult::Added);
    ASSERT_EQ(store.PointFile().Begin(), ctree::kOk);
    for (int n = 1; n <= kPoints; ++n) ASSERT_TRUE(store.WritePoint(Point(1001, static_cast<std::uint16_t>(n), n)));
    ASSERT_TRUE(store.WritePoint(Point(1002, 1)));
    ASSERT_EQ(store.PointFile().Commit(), ctree::kOk);

    const std::vector<MarinerObjectPoint> points = store.ReadPoints(1001);
    ASSERT_EQ(points.size(), static_cast<std::size_t>(kPoints));
    bool inOrder = true;
    // Folded into one flag, so a wrong order gives one failure and not thousands.
    for (std::size_t i = 0; i < points.size(); ++i) inOrder = inOrder && points[i].number == i + 1;
    EXPECT_TRUE(inOrder) << "first " << +points.front().number << ", last " << +points.back().number;

    store.DeleteObject(kObjectTrack, 1001);
    EXPECT_TRUE(store.ReadPoints(1001).empty());
    EXPECT_EQ(store.PointFile().Count(), 1u) << "the points above 32767 went with the track";
}

TEST_F(MarinerOperations, HighlightedObjects) {
    // The selection holds 100 objects. One more does not push out the oldest but takes the last
    // place: 100 goes and 1 stays.
    for (std::uint32_t id = 1; id <= 100; ++id) store.AddToSelection(id);
    EXPECT_TRUE(store.IsSelected(100));
    store.AddToSelection(101);  // replaces the 100th
    EXPECT_TRUE(store.IsSelected(101));
    EXPECT_FALSE(store.IsSelected(100));
    EXPECT_TRUE(store.IsSelected(1));
    store.ClearSelection();
    EXPECT_FALSE(store.IsSelected(1));
}

TEST_F(MarinerOperations, RenumberingKeepsCriticalPointsAndMovesTextsWhole) {
    // Each latitude holds the old number, which shows afterwards where a point came from: 0, 2 and
    // 5 become 1, 2 and 3, while 501, a critical point, keeps its number.
    for (std::uint16_t n : {0, 2, 5, 501}) ASSERT_TRUE(store.WritePoint(Point(7, n, n)));
    const std::string longText(4800, 'w');
    ASSERT_EQ(store.WriteText(7, 5, longText), ctree::kOk);
    ASSERT_EQ(store.WriteText(7, 501, "critical"), ctree::kOk);
    EXPECT_EQ(store.RenumberPoints(7), 1);
    const auto points = store.ReadPoints(7);
    EXPECT_EQ(Numbers(points), (std::vector<int>{1, 2, 3, 501}));
    EXPECT_EQ(+points[2].lat, 5);  // the point that was 5
    EXPECT_EQ(store.ReadText(7, 3), longText);
    EXPECT_EQ(store.ReadText(7, 5), "");
    EXPECT_EQ(store.ReadText(7, 501), "critical");
    // The result tells whether anything was changed: 1 the first time, 0 now.
    EXPECT_EQ(store.RenumberPoints(7), 0);  // already in order
}

TEST_F(MarinerOperations, ImportantLineIsListedPointByPoint) {
    const auto file = folder.Path() / "line.txt";
    EXPECT_FALSE(store.PrintLineObject(file));  // no line chosen
    for (std::uint16_t n : {1, 2}) {
        // 54 degrees north plus 0.01 degree per point, and 1 degree west. No header is stored
        // here: the listing works from the points alone.
        MarinerObjectPoint p = Point(10001, n, 32400000 + n * 6000);
        p.lon = -600000;
        ASSERT_TRUE(store.WritePoint(p));
    }
    // A point of another line under the next id, which must not get into the list.
    ASSERT_TRUE(store.WritePoint(Point(10002, 1)));
    store.importantLineId = 10001;
    ASSERT_TRUE(store.PrintLineObject(file));
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "WP    Lat.          Lon.");
    // The blanks after the degree sign and before the hemisphere letter are gone.
    std::string lat = FormatLatLon(32400000 + 6000, false);
    std::string lon = FormatLatLon(-600000, true);
    EXPECT_EQ(lines[3].substr(0, 5), "001: ");
    EXPECT_EQ(lines[3].find(" N"), std::string::npos) << lines[3];
    EXPECT_EQ(lines[3].find(" W"), std::string::npos) << lines[3];
    EXPECT_NE(lines[3].find("N  "), std::string::npos) << lines[3];
    EXPECT_EQ(lines[4].substr(0, 5), "002: ");
    // Five characters for the number, two coordinates each two blanks shorter than FormatLatLon
    // gives them, and two blanks between them.
    EXPECT_EQ(lines[3].size(), 5 + lat.size() - 2 + 2 + lon.size() - 2);
}

}  // namespace
