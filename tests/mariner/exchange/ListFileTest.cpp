// List files: the import into the store (symbols, lines, tracks, routes, texts, moving
// aside), the route list export and the round trip between them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "frame/core/GlobalTables.h"
#include "mariner/exchange/ListFile.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/win/Trace.h"
#include "tests/mariner/exchange/ExchangeTestSupport.h"

namespace {

// Runs small list files through ImportListFile into a store and reads the resulting headers,
// points and texts back. The largest test is a table of files with their checks, run one after
// another on a single store that is emptied between cases. The export tests go the other way: a
// route buffer is written as list text, compared sentence by sentence, and imported again.
// Positions in the files are degrees and minutes (5930.000 is 59 degrees 30 minutes), while the
// store holds 600000 units to a degree and 10000 to a minute.
constexpr std::uint32_t kFileTime = 1600000001;  // the time of texts without a date

ExchangeKinds AllObjects() {
    ExchangeKinds k;
    k.tracks = k.routes = k.symbols = k.lines = true;
    return k;
}

std::string Name(const MarinerObjectHeader& h) { return HeaderName(h); }

}  // namespace

// TEST_F bodies belong to classes derived from this one, and C++ lets a derived class reach
// protected members only through its own type. The table's checks receive a plain ListFileTest&,
// so the members they use are made public below.
class ListFileTest : public ExchangeFixture {
public:
    // The table's checks read the store.
    using ExchangeFixture::AllHeaders;
    using ExchangeFixture::Headers;
    using MarinerStoreFixture::store;

protected:
    // Expects the import to succeed and returns its counts. The file time is fixed so that objects
    // without a date in their text get a known time. The store is not emptied first, so a second
    // call meets what the first one stored.
    ExchangeCounts Import(const std::string& text, ExchangeKinds kinds = AllObjects()) {
        ListImportOptions options;
        options.kinds = kinds;
        options.fileTime = kFileTime;
        ImportedObjectStore imported(store);
        ExchangeCounts counts;
        EXPECT_TRUE(ImportListFile(WriteFile("in.lst", text), options, imported, counts));
        return counts;
    }
};

// The cases of the format, each a file and what the store holds after it.
TEST_F(ListFileTest, ImportTable) {
    // `check` runs on the fixture right after the import of `file`. A failed ASSERT inside it ends
    // that lambda alone, so the clean-up in the loop below still runs.
    struct Case {
        const char* name;
        std::string file;
        std::function<void(ListFileTest&)> check;
    };
    const Case cases[] = {
        {"code 15 is stored with count 36", "$PZNQS,15,3,5930.000,N,01030.000,E,A\n",
         [](ListFileTest& t) {
             const auto s = t.Headers(kObjectSymbol);
             ASSERT_EQ(s.size(), 1u);
             // The unary plus promotes narrow integer fields to int, so that gtest prints a number
             // and not a character.
             EXPECT_EQ(+s[0].count, 36);
             EXPECT_EQ(+s[0].colour, 3);
             EXPECT_GE(+s[0].id, 100001u) << "imported objects take id class 9";
         }},
        {"code 62 is stored as 18", "$PZNQS,62,1,5930.000,N,01030.000,E,A\n",
         [](ListFileTest& t) {
             const auto s = t.Headers(kObjectSymbol);
             ASSERT_EQ(s.size(), 1u);
             EXPECT_EQ(+s[0].count, 18);
         }},
        {"code 30 is an area: colour + 10 and every point marked",
         "$PZNQS,30,2,5930.000,N,01030.000,E,FIELD\n$PZNQP,0,5930.000,N,01030.000,E,0\n"
         "$PZNQP,0,5931.000,N,01030.000,E,0\n$PZNQP,0,5931.000,N,01031.000,E,0\n",
         [](ListFileTest& t) {
             // An area is stored as a line object: the file's colour 2 becomes 12, and the closed
             // mark stands on all three points, not just the first.
             const auto l = t.Headers(kObjectLine);
             ASSERT_EQ(l.size(), 1u);
             EXPECT_EQ(+l[0].colour, 12);
             const auto points = t.store.ReadPoints(l[0].id);
             ASSERT_EQ(points.size(), 3u);
             for (const auto& p : points) EXPECT_EQ(+p.values[kLineClosedValue], kLineClosedMark);
             // 5931.000 is 35710000 units, and the point is stored as 35710005. The extra 5
             // belongs to point sentences; the symbol positions checked further down are exact.
             EXPECT_EQ(+points[1].lat, 59 * 600000 + 31 * 10000 + 5) << "point positions round by 5 units";
         }},
        {"a date prefix gives time and name (day, month, year)", "$PZNQS,5,1,5930.000,N,01030.000,E,010203 0405 BUOY\n",
         [](ListFileTest& t) {
             const auto s = t.Headers(kObjectSymbol);
             ASSERT_EQ(s.size(), 1u);
             EXPECT_EQ(Name(s[0]), "BUOY");
             // 59 degrees 30 minutes is 35400000 + 300000 = 35700000 units; a symbol's own
             // position gets no rounding.
             EXPECT_EQ(+s[0].startLat, 59 * 600000 + 30 * 10000);
             EXPECT_EQ(+s[0].startLon, 10 * 600000 + 30 * 10000);
             EXPECT_EQ(+s[0].colour, 1);
             // The text gives hours and minutes, and the stored time adds one second; it is
             // counted in UTC.
             EXPECT_EQ(+s[0].time, 1044072301u) << "1 February 2003 04:05:01";
         }},
        {"a date that does not exist is part of the name",
         "$PZNQS,5,1,5930.000,N,01030.000,E,310203 0405 X\n$PZNQS,5,1,5931.000,N,01030.000,E,010170 0000 Y\n"
         "$PZNQS,5,1,5932.000,N,01030.000,E, \n",
         [](ListFileTest& t) {
             const auto s = t.Headers(kObjectSymbol);
             ASSERT_EQ(s.size(), 3u);
             // The three symbols are told apart by latitude, because the order in which Headers
             // returns them is not assumed.
             for (const auto& h : s) {
                 if (h.startLat == 59 * 600000 + 30 * 10000) {
                     // 31 February fails as a date, so the whole text stays the name and the time
                     // falls back to the file's.
                     EXPECT_EQ(Name(h), "310203 0405 X");
                     EXPECT_EQ(+h.time, kFileTime);
                 } else if (h.startLat == 59 * 600000 + 31 * 10000) {
                     EXPECT_EQ(Name(h), "Y");
                     // 1 January 1970 00:00 is 0 seconds, plus the one second added to dated
                     // texts.
                     EXPECT_EQ(+h.time, 1u) << "year 70 is 1970";
                 } else {
                     EXPECT_EQ(Name(h), "") << "one blank is no name";
                 }
             }
         }},
        {"@2.5 is named @ with length 25", "$PZNQS,5,1,5930.000,N,01030.000,E,@2.5\n",
         [](ListFileTest& t) {
             const auto s = t.Headers(kObjectSymbol);
             ASSERT_EQ(s.size(), 1u);
             EXPECT_EQ(Name(s[0]), "@");
             // The number behind the @ goes into `length` in tenths: 2.5 becomes 25.
             EXPECT_EQ(+s[0].length, 25);
             EXPECT_EQ(+s[0].time, kFileTime);
         }},
        {"no kind 8: the route takes 10, 10, 100",
         "$PZNQR,0,0,R1\n$PZNQP,9,5930.000,N,01030.000,E,15,40,120,0,L,N,0\n"
         "$PZNQP,9,5940.000,N,01030.000,E,15,40,120,5,G,T,7\n",
         [](ListFileTest& t) {
             const auto r = t.Headers(kObjectRoute);
             ASSERT_EQ(r.size(), 1u);
             EXPECT_EQ(+r[0].colour, kRouteColourOrdinary);
             const auto p = t.store.ReadPoints(r[0].id);
             ASSERT_EQ(p.size(), 2u);
             // The first point uses some slots differently from the later ones. Its values[7], [3]
             // and [8] hold the route's default lane, turn radius and speed, so the 40 and 120 on
             // its own line do not appear there.
             EXPECT_EQ(+p[0].values[0], 15) << "lane of its own line";
             EXPECT_EQ(+p[0].values[7], 10);
             EXPECT_EQ(+p[0].values[3], 10);
             EXPECT_EQ(+p[0].values[8], 100);
             EXPECT_EQ(+p[0].values[2], 0) << "the first point's stop time is 0";
             // From the second point on, values[3] and [5] are the point's own turn radius and
             // speed, [2] its stop time, [6] the leg type, and [7] and [8] the critical point's
             // unit and value.
             EXPECT_EQ(+p[1].values[3], 40);
             EXPECT_EQ(+p[1].values[5], 120);
             EXPECT_EQ(+p[1].values[2], 5);
             EXPECT_EQ(+p[1].values[6], 1) << "G";
             EXPECT_EQ(+p[1].values[7], 1) << "T";
             EXPECT_EQ(+p[1].values[8], 7);
         }},
        {"$PZNQAD moves the second symbol one unit north",
         "$PZNQAD\n$PZNQS,5,1,5930.000,N,01030.000,E,A\n$PZNQS,5,1,5930.000,N,01030.000,E,B\n",
         [](ListFileTest& t) {
             const auto s = t.Headers(kObjectSymbol);
             ASSERT_EQ(s.size(), 2u);
             // Either symbol may come first in the list, so the distance is compared without sign
             // and the smaller latitude must be the one given in the file.
             EXPECT_EQ(std::abs(s[1].startLat - s[0].startLat), 1);
             EXPECT_EQ(std::min(s[0].startLat, s[1].startLat), 59 * 600000 + 30 * 10000);
         }},
        {"without $PZNQAD the second symbol at the same place is refused",
         "$PZNQS,5,1,5930.000,N,01030.000,E,A\n$PZNQS,5,1,5930.000,N,01030.000,E,B\n",
         [](ListFileTest& t) { EXPECT_EQ(t.Headers(kObjectSymbol).size(), 1u); }},
        {"$PZNQI after point 3 goes to point 3",
         "$PZNQR,0,0,R1\n$PZNQP,9,5930.000,N,01030.000,E,10,0,0,0,L,N,0\n"
         "$PZNQP,9,5931.000,N,01030.000,E,10,0,0,0,L,N,0\n$PZNQP,9,5932.000,N,01030.000,E,10,0,0,0,L,N,0\n"
         "$PZNQI,third,\n$PZNQI, point\n$PZNQP,9,5933.000,N,01030.000,E,10,0,0,0,L,N,0\n",
         [](ListFileTest& t) {
             const auto r = t.Headers(kObjectRoute);
             ASSERT_EQ(r.size(), 1u);
             // The text starts after the sentence's first comma and keeps its later commas and
             // blanks. Successive $PZNQI sentences are joined with nothing between them: "third,"
             // and " point" give "third, point". The fourth waypoint comes after them and has no
             // text.
             EXPECT_EQ(t.store.ReadText(r[0].id, 3), "third, point");
             EXPECT_EQ(t.store.ReadText(r[0].id, 4), "");
         }},
        {"a 300-character line with $PZNQS in its text is one object",
         "$PZNQS,5,1,5930.000,N,01030.000,E," + std::string(150, 'x') + "$PZNQS,5,1,5800.000,N,01000.000,E,Y" +
             std::string(115, 'z') + "\n",
         [](ListFileTest& t) {
             // The second $PZNQS lies inside the text of the first, so it starts no object of its
             // own. The name is cut to 29 characters.
             EXPECT_EQ(t.AllHeaders().size(), 1u);
             EXPECT_EQ(Name(t.Headers(kObjectSymbol).at(0)), std::string(29, 'x'));
         }},
        {"a sentence inside a line is read from where it stands", "note: $PZNQS,5,1,5930.000,N,01030.000,E,A\n",
         [](ListFileTest& t) {
             const auto s = t.Headers(kObjectSymbol);
             ASSERT_EQ(s.size(), 1u);
             EXPECT_EQ(Name(s[0]), "A");
         }},
        {"a route whose first point is at 85 degrees is not stored",
         "$PZNQR,0,0,R1\n$PZNQP,9,8500.000,N,01030.000,E,10,0,0,0,L,N,0\n$PZNQI,x\n",
         [](ListFileTest& t) { EXPECT_TRUE(t.AllHeaders().empty()); }},
        {"a track takes its colour from the first point's kind and depths in 0.1 m",
         "$PZNQT,1.5,2,TR\n$PZNQP,3,5930.000,N,01030.000,E,12.34\n$PZNQP,0,5931.000,N,01030.000,E,8\n",
         [](ListFileTest& t) {
             const auto tr = t.Headers(kObjectTrack);
             ASSERT_EQ(tr.size(), 1u);
             // The 3 comes from the first point sentence; the 2 in the $PZNQT header is not used
             // for the colour. The header's 1.5 is stored in tenths, as 15.
             EXPECT_EQ(+tr[0].colour, 3);
             EXPECT_EQ(+tr[0].length, 15);
             const auto p = t.store.ReadPoints(tr[0].id);
             ASSERT_EQ(p.size(), 2u);
             // 12.34 becomes 123 and 8 becomes 80, both in tenths. Note that the two points are
             // checked in different value slots.
             EXPECT_EQ(+p[0].values[kTrackDepth], 123);
             EXPECT_EQ(+p[1].values[kTrackDepthScale], 80);
         }},
        {"a point at 90 degrees north starts a further object of the same name",
         "$PZNQT,0,0,T\n$PZNQP,1,5930.000,N,01030.000,E,0\n$PZNQP,0,5931.000,N,01030.000,E,0\n"
         "$PZNQP,0,9000.000,N,00000.000,E,0\n$PZNQP,2,5830.000,N,01030.000,E,0\n$PZNQP,0,5831.000,N,01030.000,E,0\n",
         [](ListFileTest& t) {
             const auto tr = t.Headers(kObjectTrack);
             // The point at 90 degrees acts as a separator and is not stored itself: two points
             // before it and two after it make two tracks.
             ASSERT_EQ(tr.size(), 2u);
             for (const auto& h : tr) {
                 EXPECT_EQ(Name(h), "T");
                 EXPECT_EQ(t.store.ReadPoints(h.id).size(), 2u);
             }
         }},
        {"a symbol without a position is no object",
         "$PZNQS,5,1,59xx.000,N,01030.000,E,A\n$PZNQS,5,1,9130.000,N,01030.000,E,B\n"
         "$PZNQS,5,1,5930.000,N,18130.000,E,C\n$PZNQS,5,1,5930.000,N,01060.000,E,D\n",
         [](ListFileTest& t) { EXPECT_TRUE(t.AllHeaders().empty()); }},
        {"a zone takes its second position from the second point line",
         "$PZNQS,22,2,5930.000,N,01030.000,E,Z\n$PZNQP,0,0000.000,N,00000.000,E,0\n"
         "$PZNQP,0,5931.000,N,01030.000,E,0\n",
         [](ListFileTest& t) {
             const auto z = t.Headers(kObjectZone);
             ASSERT_EQ(z.size(), 1u);
             // The first point line, at 0 N 0 E, does not affect this end position. The second one
             // does, with the 5 units that point sentences add.
             EXPECT_EQ(+z[0].endLat, 59 * 600000 + 31 * 10000 + 5);
         }},
        {"a zone missing its point lines is dropped, the next line still read",
         "$PZNQS,22,2,5930.000,N,01030.000,E,Z\n$PZNQS,5,1,5930.000,N,01030.000,E,A\n",
         [](ListFileTest& t) {
             // The zone expects point lines and meets a symbol sentence instead. That sentence
             // must not be used up when the zone is dropped, or symbol A would be lost.
             EXPECT_TRUE(t.Headers(kObjectZone).empty());
             EXPECT_EQ(t.Headers(kObjectSymbol).size(), 1u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Import(c.file);
        c.check(*this);
        // Many cases use the same position, and an object already stored there would make the
        // importer refuse the next one, so the store has to be empty before each case.
        for (const MarinerObjectHeader& h : AllHeaders()) store.DeleteObject(h.type, h.id);
    }
}

// Colour indices outside the table's 0..13 give black (index 0) and say so.
TEST_F(ListFileTest, ColourIndexOutsideTheTableIsBlackWithATrace) {
    std::vector<std::string> traces;
    // The sink holds a reference to the local vector, so it must be removed before the test ends;
    // that is done right after the import.
    platform::SetTraceSink([&traces](std::string_view t) { traces.emplace_back(t); });
    Import(
        "$PZNQS,5,14,5930.000,N,01030.000,E,A\n$PZNQS,5,-1,5931.000,N,01030.000,E,B\n"
        "$PZNQT,0,0,T\n$PZNQP,99,5930.000,N,01030.000,E,0\n");
    platform::SetTraceSink({});
    // 14 and -1 lie just outside either end of the table, and 99 reaches it through the kind of
    // the track's first point. All three objects are still stored, with 6, the value that index 0
    // gives.
    for (const MarinerObjectHeader& h : AllHeaders()) EXPECT_EQ(+h.colour, 6) << Name(h);
    EXPECT_EQ(AllHeaders().size(), 3u);
    int outside = 0;
    // The comparison adds 1 for a trace that mentions the range, so other traces do not disturb
    // the count.
    for (const std::string& t : traces) outside += t.find("outside 0..13") != std::string::npos;
    EXPECT_EQ(outside, 3);
}

// The file holds a symbol, a track and a route, and just the route is ticked. The other two must
// be missing from the counts as well as from the store.
TEST_F(ListFileTest, KindsNotTickedAreNotStored) {
    ExchangeKinds onlyRoutes;
    onlyRoutes.routes = true;
    const ExchangeCounts c = Import(
        "$PZNQS,5,1,5930.000,N,01030.000,E,A\n$PZNQT,0,0,T\n$PZNQP,1,5930.000,N,01030.000,E,0\n"
        "$PZNQR,0,0,R\n$PZNQP,9,5930.000,N,01030.000,E,10,0,0,0,L,N,0\n",
        onlyRoutes);
    EXPECT_EQ(c.routes, 1);
    EXPECT_EQ(c.tracks + c.symbols + c.lines, 0);
    EXPECT_EQ(AllHeaders().size(), 1u);
}

TEST_F(ListFileTest, DepthImportTakesSoundingsInsideTheArea) {
    ListImportOptions options;
    options.kinds.depths = true;
    options.limitedArea = true;
    options.areaSouthLat = geodesy::LatToUnits(59.0);
    options.areaNorthLat = geodesy::LatToUnits(60.0);
    options.areaWestLon = geodesy::LonToUnits(10.0);
    options.areaEastLon = geodesy::LonToUnits(11.0);
    std::vector<float> taken;
    options.addDepthSounding = [&taken](std::int32_t, std::int32_t, float d) {
        if (d < 0) return false;
        taken.push_back(d);
        return true;
    };
    ImportedObjectStore imported(store);
    ExchangeCounts counts;
    ASSERT_TRUE(ImportListFile(WriteFile("d.lst",
                                         "$PZNQD,12.5,5930.000,N,01030.000,E\n$PZNQD,9,6130.000,N,01030.000,E\n"
                                         "$PZNQD,-1,5930.000,N,01030.000,E\n$PZNQS,5,1,5930.000,N,01030.000,E,A\n"
                                         "0042 $PZNQD,7.5,5931.000,N,01031.000,E\n"),
                               options, imported, counts));
    // The sounding behind a prefix is read as well.
    EXPECT_EQ(taken, (std::vector<float>{12.5f, 7.5f}));
    EXPECT_EQ(counts.depths, 2);
    EXPECT_EQ(counts.errors, 1);
    EXPECT_TRUE(AllHeaders().empty());
}

// The count is set to 5 beforehand to show that the importer clears the counts even when the file
// cannot be opened, so a caller does not see the numbers of an earlier import.
TEST_F(ListFileTest, MissingFileGivesZeroCounts) {
    ImportedObjectStore imported(store);
    ExchangeCounts counts;
    counts.routes = 5;
    EXPECT_FALSE(ImportListFile(folder.Path() / "none.lst", ListImportOptions{}, imported, counts));
    EXPECT_EQ(counts.routes, 0);
}

namespace {

// Takes signed degrees, south and west negative, and stores them as units in the given slot of the
// route buffer.
void SetWaypoint(R_typ& r, int slot, double lat, double lon) {
    r.wp[slot].lat = geodesy::LatToUnits(lat);
    r.wp[slot].lon = geodesy::LonToUnits(lon);
}

}  // namespace

// The route list written from a route buffer and read back: the route's own defaults,
// its waypoints with their values and texts, and each critical point's own distance and
// waypoint index (also when a provisional start point is left out).
TEST_F(ListFileTest, ExportedRouteListReadsBack) {
    static R_typ route{};
    // A static buffer outlives the test body, so it is cleared here for runs that repeat the test
    // in one process.
    route = R_typ{};
    std::snprintf(route.name, sizeof route.name, "%s", "Oslo");
    std::snprintf(route.secondName, sizeof route.secondName, "%s", "Kiel");
    route.defaultLane = 25;
    route.defaultTurnRadius = 30;
    route.defaultSpeed = 140;
    // With this flag set, slot 0 is left out of the list although `count` includes it: of the four
    // slots, 1 to 3 are written.
    route.startPointInserted = 1;
    route.count = 4;
    SetWaypoint(route, 0, 59.0, 10.0);  // the provisional start point: left out
    SetWaypoint(route, 1, 59.5, 10.5);
    SetWaypoint(route, 2, -33.25, -70.75);
    SetWaypoint(route, 3, -33.5, -71.0);
    // These values differ from one another and from the route's defaults, so a field written to or
    // read from the wrong place shows up.
    route.wp[2].lane = 33;
    route.wp[2].speed = 95;
    route.wp[2].turnRadius = 44;
    route.wp[2].stopTime = 12;
    route.wp[2].legType = 1;
    route.wp[2].cpUnit = 2;
    route.wp[2].cpValue = 3;
    route.wp[2].text.Assign("Pilot, here");
    // Critical points stand in the same array from slot 501 on. This one refers to its waypoint by
    // slot number, which the export turns into an index among the written waypoints: 3 less the
    // omitted start point, counted from zero, gives 2.
    route.extraCount = 1;
    route.wp[501].lane = 150;       // 1.5 NM from its waypoint
    route.wp[501].pointNumber = 3;  // slot 3: the third written waypoint (index 2)
    route.wp[501].cpUnit = 1;
    route.wp[501].cpValue = 6;

    const std::string text = RouteListText(route);
    EXPECT_EQ(text.substr(0, text.find('\n')), "$PZNQR,0,0,Oslo-Kiel");
    // The kind 8 sentence carries the defaults (lane 25, radius 30, speed 140) at the position of
    // the first waypoint written.
    EXPECT_NE(text.find("$PZNQP,8,5930.000,N,01030.000,E,25,30,140\n"), std::string::npos) << text;
    EXPECT_NE(text.find("$PZNQP,9,3315.000,S,07045.000,W,33,44,95,12,G,D,3\n"), std::string::npos) << text;
    // In this sentence 150 is the distance and 2 the waypoint index; unit 1 is written as T.
    EXPECT_NE(text.find("$PZNQP,10,600,N,0100,E,150,0,2,0,L,T,6\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("5900.000"), std::string::npos) << "the start point is left out";

    const std::filesystem::path file = RouteListPath(folder.Path(), 2);
    ASSERT_TRUE(WriteRouteList(route, file));
    EXPECT_EQ(file.filename(), "SecondaryRoute.lst");
    // No file time is set here, so the route takes its time from the file itself, as checked
    // below.
    ListImportOptions options;
    options.kinds = AllObjects();
    ImportedObjectStore imported(store);
    ExchangeCounts counts;
    ASSERT_TRUE(ImportListFile(file, options, imported, counts));
    EXPECT_EQ(counts.routes, 1);
    const auto r = Headers(kObjectRoute);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(Name(r[0]), "Oslo-Kiel");
    EXPECT_EQ(+r[0].length, 0);
    EXPECT_EQ(+r[0].count, 0);
    EXPECT_EQ(+r[0].time, FileTimeToMinute(file));
    const auto p = store.ReadPoints(r[0].id);
    // Three waypoints, then the critical point, which comes last because its number is 501.
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(+p[0].values[7], 25) << "the route's own default lane";
    EXPECT_EQ(+p[0].values[3], 30);
    EXPECT_EQ(+p[0].values[8], 140);
    EXPECT_NEAR(p[0].lat / 600000.0, 59.5, 1e-5);
    EXPECT_EQ(+p[1].number, 2);
    EXPECT_NEAR(p[1].lat / 600000.0, -33.25, 1e-5);
    EXPECT_NEAR(p[1].lon / 600000.0, -70.75, 1e-5);
    EXPECT_EQ(+p[1].values[0], 33);
    EXPECT_EQ(+p[1].values[5], 95);
    EXPECT_EQ(+p[1].values[3], 44);
    EXPECT_EQ(+p[1].values[2], 12);
    EXPECT_EQ(+p[1].values[6], 1);
    EXPECT_EQ(+p[1].values[7], 2);
    EXPECT_EQ(+p[1].values[8], 3);
    // The comma in the text must survive, though commas separate the fields of the other
    // sentences.
    EXPECT_EQ(store.ReadText(r[0].id, 2), "Pilot, here");
    EXPECT_EQ(+p[3].number, 501);
    EXPECT_EQ(+p[3].values[0], 150) << "distance from its waypoint";
    EXPECT_EQ(+p[3].values[1], 2) << "its waypoint's index";
    EXPECT_EQ(+p[3].values[7], 1);
    EXPECT_EQ(+p[3].values[8], 6);
}

// Minutes that round up to 60 carry into the degrees.
TEST_F(ListFileTest, ExportCarriesRoundedMinutes) {
    static R_typ route{};
    route = R_typ{};
    route.count = 1;
    // This is 0.06 unit short of 60 degrees. Formatting degrees and minutes separately could round
    // the minutes to 60.000 and print 5960.000, which is no valid position.
    SetWaypoint(route, 0, 59.9999999, 10.0);
    EXPECT_NE(RouteListText(route).find("$PZNQP,9,6000.000,N,01000.000,E,"), std::string::npos) << RouteListText(route);
}

// A route or track whose start is refused (the same object is stored already) leaves no
// partial copy starting at its second point.
TEST_F(ListFileTest, RefusedStartLeavesNoPartialCopy) {
    // R and T start at the same position, and both are stored because they are of different types.
    // Z starts at 85.5 N, but its second point is an acceptable position, so a route begun there
    // would show up as a second one.
    const std::string file =
        "$PZNQR,0,0,R\n$PZNQP,8,5930.000,N,01030.000,E,10,20,100\n$PZNQP,9,5930.000,N,01030.000,E,10,0,0,0,L,N,0\n"
        "$PZNQP,9,5940.000,N,01030.000,E,10,0,0,0,L,N,0\n$PZNQT,0,0,T\n$PZNQP,1,5930.000,N,01030.000,E,0\n"
        "$PZNQP,0,5931.000,N,01030.000,E,0\n$PZNQR,0,0,Z\n$PZNQP,9,8530.000,N,01030.000,E,10,0,0,0,L,N,0\n"
        "$PZNQP,9,5940.000,N,01030.000,E,10,0,0,0,L,N,0\n";
    const ExchangeCounts first = Import(file);
    EXPECT_EQ(first.routes, 1) << "the route starting beyond 85 degrees is not stored";
    EXPECT_EQ(first.tracks, 1);
    // The store still holds R and T. If the refusal covered just the first point, R would come in
    // again from its second waypoint at 59 degrees 40 minutes.
    const ExchangeCounts again = Import(file);
    EXPECT_EQ(again.routes + again.tracks, 0);
    EXPECT_EQ(AllHeaders().size(), 2u);
}
