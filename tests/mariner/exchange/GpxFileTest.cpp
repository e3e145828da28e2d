// GPX files: what the peers (GDAL's GPX driver, gpsbabel) read of ours and what we read
// of theirs, damaged files and external entities.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "mariner/exchange/GpxFile.h"
#include "mariner/exchange/ListFile.h"
#include "tests/mariner/exchange/ExchangeTestSupport.h"
#include "tests/mariner/exchange/PeerTools.h"

namespace {

// Exercises GPX export and import against a mariner object store. A list file fills the store, the
// store is written as GPX, and the result is checked either through ogrinfo's text output, parsed
// here into layers and features, or by reading the file into the emptied store again. Other tests
// import GPX made by ogr2ogr and gpsbabel, or broken documents, and inspect what was stored.
// Stored positions are integers of 1/600000 degree, so comparisons in degrees divide by 600000.
// Tests built on a peer program skip when it is not installed.
ExchangeKinds AllObjects() {
    ExchangeKinds k;
    k.tracks = k.routes = k.symbols = k.lines = true;
    return k;
}

struct Position {
    double lon = 0.0;
    double lat = 0.0;
};

// One feature as ogrinfo prints it: its name and the positions of its geometry.
struct OgrFeature {
    std::string name;
    std::vector<Position> positions;
};

// "POINT (10.5 59.5)", "LINESTRING (10.5 59.5,10.6 59.6)", "MULTILINESTRING ((...))".
std::vector<Position> WktPositions(const std::string& wkt) {
    std::vector<Position> out;
    std::string numbers;
    // A geometry without a parenthesis, such as "POINT EMPTY", gives no positions. The keyword in
    // front of the first parenthesis is dropped, so the stream below starts at a number.
    const std::size_t open = wkt.find('(');
    if (open == std::string::npos) return out;
    // Blanking the punctuation flattens the nesting: "((10.5 59.5,10.6 59.6))" becomes four plain
    // numbers, and the parts of a MULTILINESTRING run together into one list. The pairs hold only
    // for two-dimensional geometry; a third ordinate would shift all that follow.
    for (char c : wkt.substr(open)) numbers += (c == '(' || c == ')' || c == ',') ? ' ' : c;
    std::istringstream in(numbers);
    // The text has x before y, so longitude is read first.
    Position p;
    while (in >> p.lon >> p.lat) out.push_back(p);
    return out;
}

// The features of each layer of `ogrinfo -ro -al`.
std::map<std::string, std::vector<OgrFeature>> OgrLayers(const std::string& text) {
    std::map<std::string, std::vector<OgrFeature>> layers;
    std::istringstream in(text);
    std::string line, layer;
    while (std::getline(in, line)) {
        if (line.rfind("Layer name: ", 0) == 0) {
            layer = line.substr(12);
            // The lookup alone creates the entry, so a layer without features is still present
            // with size 0 and at() does not throw for it.
            layers[layer];
        } else if (line.rfind("OGRFeature(", 0) == 0) {
            layers[layer].emplace_back();
        } else if (!layers[layer].empty()) {
            // Reached only once the current layer has a feature; the lines describing the layer
            // itself, before its first OGRFeature, are passed over.
            OgrFeature& f = layers[layer].back();
            // 18 is the length of the prefix compared here, as 12 is for the layer name; change
            // prefix and offset together.
            if (line.rfind("  name (String) = ", 0) == 0) f.name = line.substr(18);
            for (const char* g : {"  POINT ", "  LINESTRING ", "  MULTILINESTRING "})
                if (line.rfind(g, 0) == 0) f.positions = WktPositions(line);
        }
    }
    return layers;
}

// The tolerance of 1e-5 degree is 6 stored units; 59.5 degrees is 35700000 units. The size check
// comes first because the loop indexes both vectors, and a failed ASSERT leaves just this helper,
// not the calling test.
void ExpectSamePositions(const std::vector<Position>& got, const std::vector<MarinerObjectPoint>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].lat, want[i].lat / 600000.0, 1e-5) << "point " << i;
        EXPECT_NEAR(got[i].lon, want[i].lon / 600000.0, 1e-5) << "point " << i;
    }
}

}  // namespace

class GpxFileTest : public ExchangeFixture {
protected:
    // Fills the store with the six objects the export tests count on. A failed ASSERT returns from
    // here while the test goes on, so later failures may merely follow from this one.
    void ImportHarbour() {
        ListImportOptions options;
        options.kinds = AllObjects();
        ImportedObjectStore imported(store);
        ExchangeCounts counts;
        ASSERT_TRUE(
            ImportListFile(std::filesystem::path(EXCHANGE_TEST_DATA) / "harbour.lst", options, imported, counts));
        ASSERT_EQ(counts.routes, 1);
        ASSERT_EQ(counts.tracks, 1);
        ASSERT_EQ(counts.symbols, 2);
        ASSERT_EQ(counts.lines, 2);
    }
    // Imports into the fixture's store and checks the return value against `ok`, showing the
    // importer's message on a mismatch. It uses EXPECT because gtest's ASSERT macros need a
    // function returning void.
    ExchangeCounts Import(const std::filesystem::path& file, ExchangeKinds kinds = AllObjects(), bool ok = true) {
        ImportedObjectStore imported(store);
        ExchangeCounts counts;
        std::string error;
        EXPECT_EQ(ImportGpxFile(file, kinds, imported, counts, &error), ok) << error;
        return counts;
    }
    // A route's critical points are kept in the same point list under numbers from
    // kFirstExtraPointNumber up. They are filtered out here, since the GPX route has just the
    // waypoints to compare with.
    std::vector<MarinerObjectPoint> Waypoints(std::uint32_t routeId) {
        std::vector<MarinerObjectPoint> out;
        for (const MarinerObjectPoint& p : store.ReadPoints(routeId))
            if (p.number < kFirstExtraPointNumber) out.push_back(p);
        return out;
    }
};

// A list file imported and written as GPX: ogrinfo finds the same names, counts and
// positions (symbols as waypoints, the route, the track and the two lines as tracks).
TEST_F(GpxFileTest, OgrinfoReadsWhatTheListFileHeld) {
    if (!ToolInstalled("ogrinfo")) GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
    ImportHarbour();
    const std::filesystem::path gpx = folder.Path() / "out.gpx";
    ExchangeCounts written;
    ASSERT_TRUE(WriteGpxFile(store, gpx, AllObjects(), 0, written));
    EXPECT_EQ(written.symbols, 2);
    EXPECT_EQ(written.routes, 1);
    EXPECT_EQ(written.tracks, 1);
    EXPECT_EQ(written.lines, 2);
    int status = 0;
    // stderr is merged into the text so that one string holds all output; OgrLayers ignores lines
    // it does not recognise. The map is const, so the lookups below go through at(), and a missing
    // layer throws and fails the test.
    const auto layers = OgrLayers(RunCommand("ogrinfo -ro -al " + Quoted(gpx.string()) + " 2>&1", &status));
    ASSERT_EQ(status, 0);

    const auto symbols = Headers(kObjectSymbol);
    ASSERT_EQ(layers.at("waypoints").size(), symbols.size());
    // Symbols are matched by index, so this also requires the writer to keep the order in which
    // Headers returns them.
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        const OgrFeature& f = layers.at("waypoints")[i];
        EXPECT_EQ(f.name, HeaderName(symbols[i]));
        ASSERT_EQ(f.positions.size(), 1u);
        EXPECT_NEAR(f.positions[0].lat, symbols[i].startLat / 600000.0, 1e-5);
        EXPECT_NEAR(f.positions[0].lon, symbols[i].startLon / 600000.0, 1e-5);
    }
    const auto routes = Headers(kObjectRoute);
    ASSERT_EQ(routes.size(), 1u);
    ASSERT_EQ(layers.at("routes").size(), 1u);
    EXPECT_EQ(layers.at("routes")[0].name, "Harbour approach");
    ExpectSamePositions(layers.at("routes")[0].positions, Waypoints(routes[0].id));
    EXPECT_EQ(layers.at("route_points").size(), 4u) << "the critical point has no GPX form";

    // Lines have no GPX element of their own and are written as tracks after the real tracks. The
    // expected list is joined in that order because the comparison goes by index.
    std::vector<MarinerObjectHeader> tracks = Headers(kObjectTrack);
    for (const MarinerObjectHeader& h : Headers(kObjectLine)) tracks.push_back(h);
    ASSERT_EQ(layers.at("tracks").size(), tracks.size());
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        SCOPED_TRACE(HeaderName(tracks[i]));
        EXPECT_EQ(layers.at("tracks")[i].name, HeaderName(tracks[i]));
        ExpectSamePositions(layers.at("tracks")[i].positions, store.ReadPoints(tracks[i].id));
    }
    // An extra check that the file is well-formed XML; without xmllint the rest of the test still
    // counts.
    if (ToolInstalled("xmllint")) {
        EXPECT_EQ(std::system(("xmllint --noout " + Quoted(gpx.string())).c_str()), 0);
    }
}

// Our own GPX read back into an empty store gives the same objects.
TEST_F(GpxFileTest, OwnFileReadsBack) {
    ImportHarbour();
    const std::filesystem::path gpx = folder.Path() / "out.gpx";
    ExchangeCounts written;
    ASSERT_TRUE(WriteGpxFile(store, gpx, AllObjects(), 0, written));
    const auto before = AllHeaders();
    std::map<std::string, std::vector<MarinerObjectPoint>> points;
    // Points are saved before their object is deleted, and keyed by name because a re-imported
    // object need not get its old id. This needs the names in the list file to be distinct.
    for (const MarinerObjectHeader& h : before) {
        points[HeaderName(h)] = store.ReadPoints(h.id);
        store.DeleteObject(h.type, h.id);
    }
    const ExchangeCounts c = Import(gpx);
    EXPECT_EQ(c.routes, 1);
    EXPECT_EQ(c.tracks, 1);
    EXPECT_EQ(c.symbols, 2);
    EXPECT_EQ(c.lines, 2);
    for (const MarinerObjectHeader& h : AllHeaders()) {
        SCOPED_TRACE(HeaderName(h));
        auto want = points.at(HeaderName(h));
        // `want` is a copy, so dropping the critical points (501 and up) leaves the saved map as
        // it was.
        if (h.type == kObjectRoute) std::erase_if(want, [](const auto& p) { return p.number >= 501; });
        const auto got = store.ReadPoints(h.id);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            // One unit is 1/600000 degree, about 0.2 m of latitude. This is stricter than the
            // ogrinfo comparison, so the file must carry enough decimals to restore the integers
            // almost exactly.
            EXPECT_NEAR(got[i].lat, want[i].lat, 1);
            EXPECT_NEAR(got[i].lon, want[i].lon, 1);
        }
        // For a symbol, `count` holds the stored symbol code and not a number of points.
        if (h.type == kObjectSymbol && HeaderName(h) == "Wreck") {
            EXPECT_EQ(h.count, 36) << "sym keeps the code";
        }
        if (HeaderName(h) == "Anchorage") {
            EXPECT_EQ(got.at(0).values[kLineClosedValue], kLineClosedMark);
        }
        if (h.type == kObjectRoute) {
            EXPECT_EQ(store.ReadText(h.id, 1), "Pilot station");
        }
    }
}

// A route written by GDAL's GPX driver (FORCE_GPX_ROUTE=YES) imports as a route.
TEST_F(GpxFileTest, RouteFromOgr2ogrImportsAsRoute) {
    if (!ToolInstalled("ogr2ogr")) GTEST_SKIP() << "ogr2ogr (gdal-bin) is not installed";
    // GeoJSON coordinates are longitude first: the middle point is 10.625 E, 59.75 N.
    const std::filesystem::path json =
        WriteFile("fjord.geojson",
                  R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"name":"Fjord passage"},)"
                  R"("geometry":{"type":"LineString","coordinates":[[10.5,59.5],[10.625,59.75],[10.75,59.875]]}}]})");
    const std::filesystem::path gpx = folder.Path() / "fjord.gpx";
    int status = 0;
    RunCommand(
        "ogr2ogr -f GPX -lco FORCE_GPX_ROUTE=YES " + Quoted(gpx.string()) + " " + Quoted(json.string()) + " 2>&1",
        &status);
    ASSERT_EQ(status, 0);
    const ExchangeCounts c = Import(gpx);
    EXPECT_EQ(c.routes, 1);
    const auto routes = Headers(kObjectRoute);
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_EQ(HeaderName(routes[0]), "Fjord passage");
    const auto p = store.ReadPoints(routes[0].id);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_NEAR(p[1].lat / 600000.0, 59.75, 1e-5);
    EXPECT_NEAR(p[1].lon / 600000.0, 10.625, 1e-5);
    // The first point of a route holds the route's default lane in values[7]; this file gives
    // none, so the importer's 10 stands there.
    EXPECT_EQ(p[0].values[7], 10) << "the route defaults";
}

// A route written by gpsbabel imports as a route.
TEST_F(GpxFileTest, RouteFromGpsbabelImportsAsRoute) {
    if (!ToolInstalled("gpsbabel")) GTEST_SKIP() << "gpsbabel is not installed";
    const std::filesystem::path csv =
        WriteFile("points.csv", "lat,lon,name\n59.5,10.5,Start\n59.625,10.75,Turn\n59.7,11.0,End\n");
    const std::filesystem::path gpx = folder.Path() / "babel.gpx";
    int status = 0;
    // The transform filter turns the waypoints into a route, and `del` removes the originals.
    // Without it they would stay in the file as waypoints, which import as symbols.
    RunCommand("gpsbabel -i unicsv -f " + Quoted(csv.string()) + " -x transform,rte=wpt,del -o gpx,gpxver=1.1 -F " +
                   Quoted(gpx.string()) + " 2>&1",
               &status);
    ASSERT_EQ(status, 0);
    const ExchangeCounts c = Import(gpx);
    EXPECT_EQ(c.routes, 1);
    EXPECT_EQ(c.symbols, 0) << "the waypoints became the route";
    const auto routes = Headers(kObjectRoute);
    ASSERT_EQ(routes.size(), 1u);
    const auto p = store.ReadPoints(routes[0].id);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_NEAR(p[2].lat / 600000.0, 59.7, 1e-5);
    EXPECT_NEAR(p[2].lon / 600000.0, 11.0, 1e-5);
    EXPECT_EQ(store.ReadText(routes[0].id, 2), "Turn");
}

// Damaged files store nothing; an external entity is never read; kinds not ticked and
// points outside the globe are left out.
TEST_F(GpxFileTest, BadFiles) {
    const std::filesystem::path secret = WriteFile("secret.txt", "SECRET-CONTENT");
    // `ok` is the result expected from the importer and `stored` the number of objects afterwards;
    // -1 leaves the number unchecked.
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        int stored;
    };
    const std::string head = R"(<?xml version="1.0"?><gpx xmlns="http://www.topografix.com/GPX/1/1" version="1.1">)";
    // The cut-off file has a complete waypoint before the break, so it shows that nothing read
    // before an error is kept. Positions outside the globe and a route without points are no
    // errors: the import succeeds and stores nothing.
    const Case cases[] = {
        {"cut off", head + R"(<wpt lat="59.5" lon="10.5"><name>A</name></wpt><rte><rtept lat="59")", false, 0},
        {"no gpx", R"(<?xml version="1.0"?><kml/>)", false, 0},
        {"not xml", "$PZNQS,5,1,5930.000,N,01030.000,E,A\n", false, 0},
        {"external entity",
         "<?xml version=\"1.0\"?><!DOCTYPE gpx [<!ENTITY x SYSTEM \"file://" + secret.string() + "\">]>" +
             R"(<gpx version="1.1"><wpt lat="59.5" lon="10.5"><name>&x;</name></wpt></gpx>)",
         true, -1},
        {"outside the globe", head + R"(<wpt lat="95" lon="10"/><wpt lat="59" lon="nan"/></gpx>)", true, 0},
        {"empty route", head + "<rte><name>R</name></rte></gpx>", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Import(WriteFile("bad.gpx", c.text), AllObjects(), c.ok);
        const auto all = AllHeaders();
        if (c.stored >= 0) {
            EXPECT_EQ(static_cast<int>(all.size()), c.stored);
        }
        // Emptying the store lets the next case count from zero. The name check applies to
        // whatever was stored, whether or not the entity left a name.
        for (const MarinerObjectHeader& h : all) {
            EXPECT_EQ(HeaderName(h).find("SECRET"), std::string::npos);
            store.DeleteObject(h.type, h.id);
        }
    }
    ExchangeKinds routesOnly;
    routesOnly.routes = true;
    const ExchangeCounts c =
        Import(WriteFile("mixed.gpx", head + R"(<wpt lat="59.5" lon="10.5"/><trk><trkseg><trkpt lat="59" lon="10"/>)"
                                             R"(</trkseg></trk></gpx>)"),
               routesOnly);
    EXPECT_EQ(c.symbols + c.tracks, 0);
    EXPECT_TRUE(AllHeaders().empty());
}
