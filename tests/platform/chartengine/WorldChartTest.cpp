#include <gtest/gtest.h>

#include "ChartTestSupport.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/DatabaseCatalog.h"
#include "platform/chartengine/S57Dictionary.h"
#include "platform/chartengine/WorldChart.h"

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

TEST(WorldChartTest, NotAShorelineFileIsAnError) {
    charttest::TempProgramFolder home;
    Dataset ds;
    std::string error;
    EXPECT_FALSE(ReadGshhg(home.Path() / "missing.nc", ds, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(BuildWorldChart(home.Path() / "w.db", &error, home.Path() / "missing.nc"));
}
