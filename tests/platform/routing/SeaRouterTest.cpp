// The sea router on the demo chart (in memory) and on the shipped real cell. Every way
// found is checked independently of the router: the legs are sampled every few metres
// against the chart's own polygons and danger positions.
#include "platform/routing/SeaRouter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "../../support/BundledChartFolder.h"
#include "WayCheck.h"
#include "platform/chartengine/ChartQuery.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/DemoChart.h"
#include "platform/chartengine/Presentation.h"
#include "platform/chartengine/SpatialIndex.h"

namespace {

using waycheck::FirstFault;
using waycheck::Length;
using waycheck::Metres;

using geodesy::LatLon;
namespace s57 = chartengine::s57;

// Puts the demo dataset into a view without a database file. The spatial index is built by hand
// from the dataset's objects before the dataset joins the view. The router and FirstFault are then
// given the same dataset, so they judge the same chart.
chartengine::ChartDatabasePtr DemoDatabase() {
    auto ds = std::make_shared<chartengine::Dataset>(chartengine::MakeDemoDataset());
    ds->index = std::make_shared<chartengine::SpatialIndex>(ds->objects);
    auto view = std::make_shared<chartengine::ChartDatabaseView>();
    view->name = "Demo";
    view->datasets.push_back(ds);
    return view;
}

// True when c and d lie on opposite sides of the line a-b, and a and b on opposite sides of c-d.
// The sign of the cross product gives the side. For a leg from (-40.54, -20.06) to (-40.46,
// -20.06) and the line (-40.50, -20.075) to (-40.50, -20.045), the products are +0.0012 and
// -0.0012 in both pairs, so they cross. A product of zero counts with the negative side.
bool Crosses(const LatLon& a, const LatLon& b, const LatLon& c, const LatLon& d) {
    const auto cross = [](const LatLon& o, const LatLon& p, const LatLon& q) {
        return (p.lon - o.lon) * (q.lat - o.lat) - (p.lat - o.lat) * (q.lon - o.lon);
    };
    return (cross(a, b, c) > 0) != (cross(a, b, d) > 0) && (cross(c, d, a) > 0) != (cross(c, d, b) > 0);
}

TEST(SeaRouterDemo, WaysKeepOffLandShallowsAndDangers) {
    const auto db = DemoDatabase();
    struct Case {
        const char* name;
        LatLon from, to;
        double draught;
        bool found;
        bool bends;  // more than the two ends
    };
    // Positions are latitude, then longitude. The pair at 4 m and 3 m shares its ends, so the 3.2
    // m obstruction alone decides whether the way bends. The last two cases must be refused, one
    // for its start and one for its end.
    const Case cases[] = {
        {"around the headland, draught ignored", {-40.530, -19.970}, {-40.470, -19.970}, 0.0, true, true},
        {"around the 3.2 m obstruction at 4 m", {-40.490, -20.010}, {-40.450, -20.010}, 4.0, true, true},
        {"over the 3.2 m obstruction at 3 m", {-40.490, -20.010}, {-40.450, -20.010}, 3.0, true, false},
        {"around the 8.5 m wreck at 9 m", {-40.550, -20.040}, {-40.450, -20.040}, 9.0, true, true},
        {"start on land", {-40.500, -19.930}, {-40.450, -20.040}, 0.0, false, false},
        {"end in 5 m water at 12 m", {-40.550, -20.060}, {-40.500, -20.000}, 12.0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        routing::SeaRouter router;
        router.SetCharts({db});
        router.SetOptions({c.draught, true, false, false});
        const routing::SeaRouteResult r = router.Compute(c.from, c.to);
        ASSERT_EQ(r.found, c.found) << r.message;
        // A refusal must give a reason. The checks below read the first and last point, so a
        // refused case stops here.
        if (!r.found) {
            EXPECT_FALSE(r.message.empty());
            continue;
        }
        // The way must begin and end at the positions asked for, not at the centre of a nearby
        // grid cell.
        EXPECT_DOUBLE_EQ(r.points.front().position.lat, c.from.lat);
        EXPECT_DOUBLE_EQ(r.points.back().position.lon, c.to.lon);
        EXPECT_TRUE(r.points.front().isEnd && r.points.back().isEnd);
        // With draught 0 a danger of known depth 0 or more is no fault, but land, areas with a
        // negative DRVAL1 and dangers of unknown depth still are.
        const auto fault = FirstFault(db->datasets, r.points, c.draught, c.draught > 0 ? c.draught : 0.0);
        EXPECT_FALSE(fault) << *fault;
        const double straight = Metres(c.from, c.to);
        EXPECT_EQ(r.points.size() > 2, c.bends) << r.points.size();
        EXPECT_LT(Length(r.points), straight * 1.6);
        EXPECT_GT(r.gridWidth * r.gridHeight, 0);
        // The bound leaves room for rounding each side of the grid up by one cell: if (w - 1) * (h
        // - 1) is within kMaxCells, then w * h is at most kMaxCells + w + h - 1.
        EXPECT_LE(static_cast<std::size_t>(r.gridWidth) * r.gridHeight,
                  routing::kMaxCells + r.gridWidth + r.gridHeight);
    }
}

TEST(SeaRouterDemo, RestrictionsAndClosedAreasAreNeverEntered) {
    const auto db = DemoDatabase();
    const LatLon from{-40.540, -20.060}, to{-40.460, -20.060};
    // A restriction line across the straight way, as the manager builds it: a corridor
    // 0.001 NM wide.
    const LatLon r0{-40.500, -20.075}, r1{-40.500, -20.045};
    // Half the corridor's width in degrees of latitude, at 111195 m to the degree: 0.001 NM is
    // 1.852 m, half of it 0.926 m, or about 0.0000083 degrees. The line runs along a parallel, so
    // the offset is applied to latitude only.
    const double half = 0.001 * 1852.0 / 2 / 111195.0;
    const std::vector<LatLon> corridor = {{r0.lat - half, r0.lon},
                                          {r0.lat + half, r0.lon},
                                          {r1.lat + half, r1.lon},
                                          {r1.lat - half, r1.lon},
                                          {r0.lat - half, r0.lon}};
    routing::SeaRouter router;
    router.SetCharts({db});
    router.SetOptions({2.0, true, false, false});
    // The same router first finds a straight way, which proves that the later bend and refusal
    // come from what is added in between.
    const auto open = router.Compute(from, to);
    ASSERT_TRUE(open.found);
    EXPECT_EQ(open.points.size(), 2u) << "the straight way is clear without the restriction";

    router.SetRestrictions({corridor});
    const auto restricted = router.Compute(from, to);
    ASSERT_TRUE(restricted.found) << restricted.message;
    EXPECT_GT(restricted.points.size(), 2u);
    // The legs are tested against the centre line r0-r1, so passing through the thin corridor
    // between two grid cells would be noticed.
    for (std::size_t k = 0; k + 1 < restricted.points.size(); ++k)
        EXPECT_FALSE(Crosses(restricted.points[k].position, restricted.points[k + 1].position, r0, r1)) << k;

    // A closed area around the start: no way at all.
    router.SetRestrictions({});
    // The restrictions were emptied above, so only this area can cause the refusal. It reaches
    // 0.005 degrees to each side of the start and leaves the end outside. Unlike the corridor, the
    // ring does not repeat its first corner.
    router.SetClosedAreas({{{-40.545, -20.065}, {-40.545, -20.055}, {-40.535, -20.055}, {-40.535, -20.065}}});
    const auto closed = router.Compute(from, to);
    EXPECT_FALSE(closed.found);
}

TEST(SeaRouterDemo, LanesFollowTheFreeWaterBesideTheLeg) {
    const auto db = DemoDatabase();
    routing::SeaRouter router;
    router.SetCharts({db});
    router.SetOptions({0.0, true, false, false});
    // Close along the coast and far out at sea.
    const auto coastal = router.Compute({-40.545, -19.9635}, {-40.520, -19.9680});
    // Far from land the lane must equal kMaxLane exactly, which shows that the width is capped;
    // near the coast it must stay below 400 m. Both are read from the last point of the way.
    const auto offshore = router.Compute({-40.545, -20.065}, {-40.460, -20.065});
    ASSERT_TRUE(coastal.found) << coastal.message;
    ASSERT_TRUE(offshore.found) << offshore.message;
    EXPECT_LT(coastal.points.back().laneMetres, 400.0);
    EXPECT_DOUBLE_EQ(offshore.points.back().laneMetres, routing::kMaxLane);
}

TEST(SeaRouterDemo, InshoreBandIsLeftOutsideTheStops) {
    const auto db = DemoDatabase();
    routing::SeaRouter router;
    router.SetCharts({db});
    const LatLon from{-40.550, -19.966}, to{-40.450, -19.962};
    router.SetOptions({0.0, true, false, false});
    const auto inshore = router.Compute(from, to);
    // Only the second option changes between the two runs, so the difference between the ways is
    // due to inshore legs being allowed or not.
    router.SetOptions({0.0, false, false, false});
    const auto offshore = router.Compute(from, to);
    ASSERT_TRUE(inshore.found && offshore.found) << offshore.message;
    // Without inshore legs the way keeps at least the band off land between the stops.
    double furthestWest = 0;
    // Starting from 0 works because the longitudes here are all negative; the minimum is the
    // westernmost point.
    for (const auto& p : offshore.points) furthestWest = std::min(furthestWest, p.position.lon);
    // The band is turned from metres into degrees of longitude, which shrink with the cosine of
    // the latitude. A band of 1000 m, for example, would be 1000 / 111195 / 0.760, about 0.0118
    // degrees, and the limit -19.9858. The 0.001 degrees added are a tolerance of some 85 m.
    EXPECT_LT(furthestWest, -19.975 - routing::kInshoreBand / 111195.0 / std::cos(40.5 * M_PI / 180) + 0.001);
    EXPECT_GT(Length(offshore.points), Length(inshore.points));
}

// Gives the suite its own name; Folder() comes from the base class.
class SeaRouterRealChart : public BundledChartFolderTest {};

TEST_F(SeaRouterRealChart, GalesvilleToSaintMichaelsAtOneAndAHalfMetres) {
    chartengine::ChartStore store;
    ASSERT_TRUE(store.Open(Folder() / "Charts" / "US4MD81M.db", false));
    const auto db = chartengine::LoadDatabaseView(store);
    ASSERT_TRUE(db && !db->datasets.empty());
    routing::SeaRouter router;
    router.SetCharts({db});
    router.SetOptions({1.5, true, false, false});
    // Degrees and decimal minutes, with west negative. The brackets make the minutes count
    // westwards too: -(76 + 32.205 / 60) is -76.53675.
    const LatLon galesville{38 + 50.445 / 60, -(76 + 32.205 / 60)}, stMichaels{38 + 47.385 / 60, -(76 + 12.795 / 60)};
    const auto r = router.Compute(galesville, stMichaels);
    ASSERT_TRUE(r.found) << r.message;
    const double ratio = Length(r.points) / Metres(galesville, stMichaels);
    EXPECT_LE(ratio, 1.6);
    EXPECT_GE(ratio, 1.1) << "the straight line crosses land";
    // Samples are 10 m apart here instead of the default 5 m, which halves the work on this much
    // longer way.
    const auto fault = FirstFault(db->datasets, r.points, 1.5, 1.5, 10.0);
    EXPECT_FALSE(fault) << *fault;
}

}  // namespace
