#include <gtest/gtest.h>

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
// folder) gets the finer ones at the next start, keeping its name and place.
TEST(WorldChartTest, AWorldDatabaseWithoutTheFinerShorelinesIsBuiltAgain) {
    if (!FindGshhgFile('c') || !FindGshhgFile('l') || !FindGshhgFile('i'))
        GTEST_SKIP() << "gmt-gshhg-low not installed";
    charttest::TempProgramFolder home;
    std::string error;
    const auto path = DatabasePath(kWorldDatabaseName);
    ASSERT_TRUE(path);
    ASSERT_TRUE(BuildWorldChart(*path, &error, *FindGshhgFile('c'))) << error;
    {
        ChartStore store;
        ASSERT_TRUE(store.Open(*path, false));
        ASSERT_TRUE(store.FindDataset(kWorldCellName));
        ASSERT_FALSE(store.FindDataset(WorldLevels()[2].cellName));
    }
    ASSERT_TRUE(EnsureWorldChart(&error)) << error;
    ChartStore store;
    ASSERT_TRUE(store.Open(*path, false));
    EXPECT_EQ(store.DatabaseName(), "World");
    for (const WorldLevel& level : WorldLevels()) {
        const auto info = store.FindDataset(level.cellName);
        ASSERT_TRUE(info) << level.cellName;
        EXPECT_EQ(info->scaleBand, level.scaleBand) << level.cellName;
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
