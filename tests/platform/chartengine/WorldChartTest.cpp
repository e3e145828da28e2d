#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include <QImage>
#include <QPainter>

#include "ChartTestSupport.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/DatabaseCatalog.h"
#include "platform/chartengine/Renderer.h"
#include "platform/chartengine/S57Dictionary.h"
#include "platform/chartengine/WorldChart.h"
#include "tests/support/GuiApplication.h"

using namespace chartengine;

namespace {
// Even-odd point in polygon over all rings of an area object (engine units).
bool Inside(const ChartObject& o, UnitPoint p) {
    bool in = false;
    for (std::size_t part = 0; part < o.PartCount(); ++part) {
        auto [b, e] = o.PartRange(part);
        for (std::size_t i = b, j = e - 1; i < e; j = i++) {
            const auto& a = o.vertices[i];
            const auto& c = o.vertices[j];
            if ((a.lat > p.lat) != (c.lat > p.lat) &&
                p.lon < (double(c.lon) - a.lon) * (double(p.lat) - a.lat) / (double(c.lat) - a.lat) + a.lon)
                in = !in;
        }
    }
    return in;
}
}  // namespace

TEST(WorldChartTest, LandLiesAtTheShorelines) {
    auto gshhg = FindGshhgFile('c');
    if (!gshhg) GTEST_SKIP() << "gmt-gshhg-low not installed";
    charttest::TempProgramFolder home;
    std::string error;
    ASSERT_TRUE(EnsureWorldChart(&error)) << error;
    ASSERT_TRUE(EnsureWorldChart(&error)) << "a second call keeps the built database";
    EXPECT_EQ(DatabaseCatalog().IndexOf("World"), 0);

    ChartStore store;
    ASSERT_TRUE(store.Open(*DatabasePath(kWorldDatabaseName), false));
    EXPECT_EQ(store.DatabaseName(), "World");
    auto info = store.FindDataset(kWorldCellName);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->scaleBand, 1);
    DatasetPtr world = store.LoadDataset(info->guid);
    ASSERT_TRUE(world);
    const std::uint16_t lndare = S57Dictionary::Instance().FindClass("LNDARE")->code;
    const std::uint16_t coalne = S57Dictionary::Instance().FindClass("COALNE")->code;

    struct Case {
        const char* name;
        double lat, lon;
        bool land;
    };
    const Case cases[] = {
        {"central Africa", 5, 20, true},
        {"Australia", -25, 134, true},
        {"Brazil", -10, -50, true},
        {"Siberia", 65, 100, true},
        {"Chukotka (east of 180)", 66, -172, true},
        {"Greenland", 72, -40, true},
        {"mid Atlantic", 30, -40, false},
        {"central Pacific", 0, -150, false},
        {"Indian Ocean", -30, 80, false},
        {"Antarctica", -80, 30, true},
        {"Southern Ocean", -55, 0, false},
    };
    for (const Case& c : cases) {
        const UnitPoint p = geodesy::ToUnits({c.lat, c.lon});
        const GeoRect here{p.lat, p.lon, p.lat, p.lon};
        bool land = false;
        for (std::uint32_t i : world->ObjectsIn(here))
            if (world->objects[i].classCode == lndare && Inside(world->objects[i], p)) land = !land;
        EXPECT_EQ(land, c.land) << c.name;
    }
    std::size_t coastlines = 0;
    for (const ChartObject& o : world->objects) coastlines += o.classCode == coalne;
    EXPECT_GT(coastlines, 100u);
}

// The World chart drawn as a view draws it, around Chesapeake Bay where the harbour cell
// ends: the bays and the sea are water, the shores between them land. The crude
// shorelines alone cut wedges of water into the Eastern Shore and fill parts of both
// bays with land.
TEST(WorldChartTest, AtSmallScalesTheBaysAndTheSeaAreWaterAndTheShoresLand) {
    if (!FindGshhgFile('c') || !FindGshhgFile('i')) GTEST_SKIP() << "gmt-gshhg-low not installed";
    testsupport::EnsureGuiApplication();
    charttest::TempProgramFolder home;
    std::string error;
    ASSERT_TRUE(EnsureWorldChart(&error)) << error;
    ChartStore store;
    ASSERT_TRUE(store.Open(*DatabasePath(kWorldDatabaseName), false));
    const ChartDatabasePtr database = LoadDatabaseView(store);
    ASSERT_TRUE(database);

    struct Probe {
        const char* what;
        double lat, lon;
        bool land;
        std::uint32_t smallestScale;  // where it still lies several pixels off the shore
    };
    const Probe probes[] = {
        {"Chesapeake Bay off Cove Point", 38.40, -76.33, false, 3000000},
        {"Chesapeake Bay off Chesapeake Beach", 38.70, -76.50, false, 1000000},
        {"Chesapeake Bay off the Potomac", 38.00, -76.15, false, 10000000},
        {"Delaware Bay off Fortescue", 39.00, -75.30, false, 1000000},
        {"Delaware Bay", 39.05, -75.22, false, 10000000},
        {"the Atlantic off Ocean City", 38.25, -74.90, false, 10000000},
        {"the Atlantic off Cape May", 38.80, -74.70, false, 10000000},
        {"the Eastern Shore", 38.70, -75.60, true, 10000000},
        {"Dorchester's shore", 38.40, -76.10, true, 3000000},
        {"Kent County on the Eastern Shore", 39.30, -76.10, true, 3000000},
        {"the western shore", 38.90, -76.90, true, 10000000},
        {"southern New Jersey", 39.50, -75.00, true, 10000000},
        {"Salem County, New Jersey", 39.40, -75.30, true, 3000000},
    };
    constexpr int kWidth = 1200, kHeight = 900;
    for (std::uint32_t scale : {1000000u, 3000000u, 10000000u}) {
        SCOPED_TRACE("1:" + std::to_string(scale));
        TGeoProjectionInit init;
        init.scale = scale;
        const UnitPoint centre = geodesy::ToUnits({38.7, -75.7});
        init.centreLon = centre.lon;
        init.centreLat = centre.lat;
        init.densityX = init.densityY = 3780;
        const ViewTransform view(init, 0.0, kWidth, kHeight);
        ChartQuery query(database);
        query.SetCover(view.WindowRectToGeoRect(QRectF(-10, -10, kWidth + 20, kHeight + 20)));
        query.SetScaleRange(scale * 5 / 6, scale);
        ASSERT_EQ(query.Execute(), S_OK);
        QImage image(kWidth, kHeight, QImage::Format_RGB32);
        QPainter painter(&image);
        RenderRequest r;
        r.view = view;
        r.colours = PaletteColours(0);
        ASSERT_EQ(RenderChart(painter, {&query}, r), S_OK);
        painter.end();
        const QRgb land = r.colours[LANDA] & 0xFFFFFF;
        for (const Probe& p : probes) {
            if (scale > p.smallestScale) continue;
            const QPointF at = view.PositionToWindow(geodesy::ToUnits({p.lat, p.lon}));
            ASSERT_TRUE(image.valid(at.toPoint())) << p.what;
            EXPECT_EQ((image.pixel(at.toPoint()) & 0xFFFFFF) == land, p.land) << p.what;
        }
    }
}

// A World database built while only the crude shorelines were read (an older program
// folder), or one holding a finer resolution whole as built before the tiles, gets the
// finer ones in tiles at the next start, keeping its name and place.
TEST(WorldChartTest, AnOlderWorldDatabaseIsBuiltAgainWithTheFinerShorelinesInTiles) {
    if (!FindGshhgFile('c') || !FindGshhgFile('l') || !FindGshhgFile('i'))
        GTEST_SKIP() << "gmt-gshhg-low not installed";
    charttest::TempProgramFolder home;
    const auto path = DatabasePath(kWorldDatabaseName);
    ASSERT_TRUE(path);
    const std::string tiles[] = {"WL1210", "WI1210"};  // 30..40 N, 80..70 W: Chesapeake Bay
    auto crudeOnly = [&] {
        std::string error;
        ASSERT_TRUE(BuildWorldChart(*path, &error, *FindGshhgFile('c'))) << error;
    };
    auto wholeIntermediate = [&] {
        crudeOnly();
        Dataset whole;
        ASSERT_TRUE(ReadGshhg(*FindGshhgFile('i'), whole, nullptr, WorldLevels()[2]));
        whole.header.cellName = "WORLD002";
        whole.guid = DatasetGuid("WORLD002");
        ChartStore store;
        ASSERT_TRUE(store.Open(*path, false));
        ASSERT_TRUE(store.WriteDataset(whole));
        for (const std::string& tile : tiles) ASSERT_FALSE(store.FindDataset(tile)) << tile;
    };
    for (const auto& older : {std::function<void()>(crudeOnly), std::function<void()>(wholeIntermediate)}) {
        older();
        std::string error;
        ASSERT_TRUE(EnsureWorldChart(&error)) << error;
        ChartStore store;
        ASSERT_TRUE(store.Open(*path, false));
        EXPECT_EQ(store.DatabaseName(), "World");
        EXPECT_FALSE(store.FindDataset("WORLD002")) << "the whole resolution stays beside its tiles";
        ASSERT_TRUE(store.FindDataset(kWorldCellName));
        for (std::size_t k = 0; k < 2; ++k) {
            const auto info = store.FindDataset(tiles[k]);
            ASSERT_TRUE(info) << tiles[k];
            EXPECT_EQ(info->scaleBand, WorldLevels()[k + 1].scaleBand) << tiles[k];
            EXPECT_TRUE(IsWorldTile(tiles[k]) && IsWorldCell(tiles[k]));
        }
        ASSERT_TRUE(EnsureWorldChart(&error)) << "a second call keeps the built database";
    }
}

// A shoreline cut into tiles of 10 degrees: the land of each tile is the land clipped to
// it, and a coastline that crosses a tile's edge runs on in the next tile from the
// segment that crossed, so that neither shows a gap; none is drawn across the earth.
TEST(WorldChartTest, TilesHoldTheLandClippedToThemAndTheCoastlinesThatRunThroughThem) {
    const WorldLevel& level = WorldLevels()[2];
    Dataset whole;
    whole.header.cellName = level.cellName;
    whole.scaleBand = level.scaleBand;
    const std::uint16_t lndare = S57Dictionary::Instance().FindClass("LNDARE")->code;
    const std::uint16_t coalne = S57Dictionary::Instance().FindClass("COALNE")->code;
    auto object = [](std::uint16_t cls, Primitive prim, std::vector<geodesy::LatLon> pts) {
        ChartObject o;
        o.classCode = cls;
        o.primitive = prim;
        o.partStarts.push_back(0);
        for (const auto& p : pts) o.vertices.push_back(geodesy::ToUnits(p));
        return o;
    };
    // An island from 35 to 45 N and 75 to 65 W: four tiles' worth.
    whole.objects.push_back(object(lndare, Primitive::Area, {{35, -75}, {35, -65}, {45, -65}, {45, -75}, {35, -75}}));
    // A coast along 38 N from 74.5 W to 65.5 W, one vertex a degree.
    std::vector<geodesy::LatLon> coast;
    for (int k = 0; k < 10; ++k) coast.push_back({38, -74.5 + k});
    whole.objects.push_back(object(coalne, Primitive::Line, coast));
    // A coast across the 180th meridian.
    whole.objects.push_back(
        object(coalne, Primitive::Line, {{-17, 179.5}, {-17, 179.9}, {-17, -179.8}, {-17, -179.5}}));

    const std::vector<Dataset> tiles = CutIntoTiles(whole, level);
    auto tile = [&](const std::string& name) -> const Dataset* {
        for (const Dataset& t : tiles)
            if (t.header.cellName == name) return &t;
        return nullptr;
    };
    struct Case {
        const char* name;
        double south, west;         // the tile's corner
        double inLat, inLon;        // a place on the island inside the tile
        double coastFrom, coastTo;  // the coast's longitudes in the tile (none: 0, 0)
    };
    const Case cases[] = {
        {"WI1210", 30, -80, 36, -74, -74.5, -69.5},  // to the end of the segment that crossed 70 W
        {"WI1211", 30, -70, 36, -66, -70.5, -65.5},  // and from its start
        {"WI1310", 40, -80, 44, -74, 0, 0},
        {"WI1311", 40, -70, 44, -66, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Dataset* t = tile(c.name);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->scaleBand, level.scaleBand);
        EXPECT_EQ(t->guid, DatasetGuid(c.name));
        EXPECT_EQ(t->bounds.south, geodesy::ToUnits({c.south, c.west}).lat);
        EXPECT_EQ(t->bounds.west, geodesy::ToUnits({c.south, c.west}).lon);
        ASSERT_EQ(t->coverage.size(), 1u);
        bool land = false, outside = false;
        double coastWest = 0, coastEast = 0;
        for (const ChartObject& o : t->objects) {
            if (o.classCode == lndare) {
                land = land || Inside(o, geodesy::ToUnits({c.inLat, c.inLon}));
                for (const UnitPoint& p : o.vertices) {
                    const geodesy::LatLon d = geodesy::FromUnits(p);
                    outside = outside || d.lat < c.south - 1e-6 || d.lat > c.south + 10 + 1e-6 ||
                              d.lon < c.west - 1e-6 || d.lon > c.west + 10 + 1e-6;
                }
            } else if (o.classCode == coalne) {
                coastWest = geodesy::FromUnits(o.vertices.front()).lon;
                coastEast = geodesy::FromUnits(o.vertices.back()).lon;
            }
        }
        EXPECT_TRUE(land) << "the island's land in the tile";
        EXPECT_FALSE(outside) << "land outside the tile";
        EXPECT_NEAR(coastWest, c.coastFrom, 1e-6);
        EXPECT_NEAR(coastEast, c.coastTo, 1e-6);
    }
    // Across the 180th meridian: each side keeps its own vertices, no segment spans the earth.
    for (const char* name : {"WI0735", "WI0700"}) {
        const Dataset* t = tile(name);
        ASSERT_TRUE(t) << name;
        for (const ChartObject& o : t->objects)
            for (std::size_t k = 1; k < o.vertices.size(); ++k)
                EXPECT_LT(std::fabs(geodesy::FromUnits(o.vertices[k]).lon - geodesy::FromUnits(o.vertices[k - 1]).lon),
                          1.0)
                    << name;
    }
    EXPECT_EQ(tiles.size(), 6u) << "only tiles with shorelines or land";
}

// A view of the World database lists its tiles without reading them; a picture's query
// reads those in view at its scale: the intermediate ones to 1:4 000 000 (the low ones
// under them are not read), the low ones beyond.
TEST(WorldChartTest, AQueryReadsOnlyTheTilesInViewAtItsScale) {
    if (!FindGshhgFile('c') || !FindGshhgFile('l') || !FindGshhgFile('i'))
        GTEST_SKIP() << "gmt-gshhg-low not installed";
    charttest::TempProgramFolder home;
    std::string error;
    ASSERT_TRUE(EnsureWorldChart(&error)) << error;
    ChartStore store;
    ASSERT_TRUE(store.Open(*DatabasePath(kWorldDatabaseName), false));
    const ChartDatabasePtr database = LoadDatabaseView(store);
    ASSERT_TRUE(database && database->deferred);
    for (const DatasetPtr& d : database->datasets) EXPECT_FALSE(IsWorldTile(d->header.cellName));
    EXPECT_GT(database->deferred->Listed().size(), 100u);
    for (const DatasetPtr& d : database->deferred->Listed()) EXPECT_TRUE(d->objects.empty());
    EXPECT_EQ(database->DatasetCount(), store.Datasets().size());

    struct Case {
        std::uint32_t scale;
        std::vector<std::string> read;  // the tiles a picture of 1200 x 900 pixels reads
    };
    const Case cases[] = {
        {1000000, {"WI1210"}},
        {3000000, {"WI1209", "WI1210", "WI1309", "WI1310"}},
        {10000000,
         {"WL1108", "WL1109", "WL1110", "WL1208", "WL1209", "WL1210", "WL1211", "WL1308", "WL1309", "WL1310", "WL1311",
          "WL1312"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("1:" + std::to_string(c.scale));
        TGeoProjectionInit init;
        init.scale = c.scale;
        const UnitPoint centre = geodesy::ToUnits({38.7, -75.7});
        init.centreLon = centre.lon;
        init.centreLat = centre.lat;
        init.densityX = init.densityY = 3780;
        const ViewTransform view(init, 0.0, 1200, 900);
        ChartQuery query(database);
        query.SetCover(view.WindowRectToGeoRect(QRectF(0, 0, 1200, 900)));
        query.SetScaleRange(c.scale * 5 / 6, c.scale);
        ASSERT_EQ(query.Execute(), S_OK);
        std::vector<std::string> read;
        bool crude = false;
        for (const DatasetPtr& d : query.Datasets()) {
            EXPECT_FALSE(database->deferred->IsListed(d)) << "an unread tile handed out";
            crude = crude || d->header.cellName == kWorldCellName;
            if (IsWorldTile(d->header.cellName)) {
                read.push_back(d->header.cellName);
                EXPECT_FALSE(d->objects.empty()) << d->header.cellName;
            }
        }
        std::sort(read.begin(), read.end());
        EXPECT_EQ(read, c.read);
        EXPECT_TRUE(crude) << "the crude shorelines under all";
    }
}

TEST(WorldChartTest, NotAShorelineFileIsAnError) {
    charttest::TempProgramFolder home;
    Dataset ds;
    std::string error;
    EXPECT_FALSE(ReadGshhg(home.Path() / "missing.nc", ds, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(BuildWorldChart(home.Path() / "w.db", &error, home.Path() / "missing.nc"));
}
