// Track to route conversion: the simplification's shape rules, the route written to the
// store, the 500-point cut, the bounded start nudge, and the tolerance measured on the
// ellipsoid.
#include "mariner/TrackToRoute.h"

#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>
#include <cmath>

#include "FakeMarinerObjects.h"

namespace {

constexpr double kNm = 1852.0;

struct Track {
    MarinerObjectHeader header{};
    std::vector<MarinerObjectPoint> points;
};

// A track from (lat, lon) degree pairs, its header as the store keeps it.
Track MakeTrack(const std::vector<std::pair<double, double>>& positions) {
    FakeMarinerObjects objects;
    Track t;
    t.header = objects.Add(kObjectTrack, 42, 3, positions);
    t.points = objects.points[42];
    return t;
}

// East-west NM to degrees of longitude at a latitude.
double EastDegrees(double nm, double lat) { return nm / (60.0 * std::cos(geodesy::DegreesToRadians(lat))); }

std::vector<std::pair<double, double>> RoutePositions(FakeMarinerObjects& store, std::uint32_t id) {
    std::vector<std::pair<double, double>> out;
    for (const MarinerObjectPoint& p : store.points[id]) out.emplace_back(+p.lat / 600000.0, p.lon / 600000.0);
    return out;
}

TEST(TrackToRouteTest, StraightTrackOfTwoHundredPointsGivesTwo) {
    std::vector<std::pair<double, double>> positions;
    for (int i = 0; i < 200; ++i) positions.emplace_back(40.0 + i * 0.001, -20.0 + i * 0.0007);
    const Track track = MakeTrack(positions);
    FakeMarinerObjects store;
    const TrackToRouteResult r = MakeRouteFromTrack(track.header, track.points, 5, 1700000000u, store);
    ASSERT_NE(r.routeId, 0u);
    EXPECT_EQ(r.writtenPoints, 2u);
    EXPECT_TRUE(r.message.empty());
    const MarinerObjectHeader& h = store.headers.at(r.routeId);
    EXPECT_EQ(+h.type, kObjectRoute);
    EXPECT_EQ(+h.colour, 2);
    EXPECT_EQ(+h.time, 1700000000u);
    EXPECT_EQ(+h.count, 0) << "the drawing completes the header";
    const auto route = RoutePositions(store, r.routeId);
    ASSERT_EQ(route.size(), 2u);
    EXPECT_NEAR(route.front().first, 40.0, 1e-6);
    EXPECT_NEAR(route.back().first, 40.199, 1e-6);
    EXPECT_NEAR(route.back().second, -20.0 + 199 * 0.0007, 1e-6);
    EXPECT_EQ(+store.points.at(r.routeId)[1].number, 2);
}

TEST(TrackToRouteTest, LoopStartsAndEndsAtItsSouthernmostPoint) {
    // A circle of 2 NM radius round (50 N, 5 E), starting in the north and closing there.
    std::vector<std::pair<double, double>> positions;
    for (int i = 0; i <= 360; i += 3) {
        const double a = geodesy::DegreesToRadians(i);
        positions.emplace_back(50.0 + 2.0 * std::cos(a) / 60.0, 5.0 + EastDegrees(2.0 * std::sin(a), 50.0));
    }
    const Track track = MakeTrack(positions);
    FakeMarinerObjects store;
    const TrackToRouteResult r = MakeRouteFromTrack(track.header, track.points, 5, 0, store);
    ASSERT_NE(r.routeId, 0u);
    const auto route = RoutePositions(store, r.routeId);
    ASSERT_GE(route.size(), 4u);
    const double south = 50.0 - 2.0 / 60.0;
    EXPECT_NEAR(route.front().first, south, 1e-6);
    EXPECT_NEAR(route.front().second, 5.0, 1e-6);
    EXPECT_EQ(route.front(), route.back());
    EXPECT_EQ(+store.headers.at(r.routeId).startLat, StoreUnits(south));
}

TEST(TrackToRouteTest, MoreThanFiveHundredKeptPointsAreCutWithAMessage) {
    // A zig-zag of 1.0 NM across with a 0.05 NM tolerance: every corner stays.
    std::vector<std::pair<double, double>> positions;
    for (int i = 0; i < 1200; ++i) positions.emplace_back(10.0 + i * 0.01 / 60.0, EastDegrees((i % 2) * 1.0, 10.0));
    const Track track = MakeTrack(positions);
    FakeMarinerObjects store;
    const TrackToRouteResult r = MakeRouteFromTrack(track.header, track.points, 5, 0, store);
    ASSERT_NE(r.routeId, 0u);
    EXPECT_GT(r.keptPoints, 500u);
    EXPECT_TRUE(r.cutAt500);
    EXPECT_EQ(r.writtenPoints, 500u);
    EXPECT_EQ(store.points.at(r.routeId).size(), 500u);
    EXPECT_EQ(+store.points.at(r.routeId).back().number, 500);
    EXPECT_FALSE(r.message.empty());
}

TEST(TrackToRouteTest, ATakenStartIsNudgedEastAtMostOneHundredTimes) {
    const Track track = MakeTrack({{30.0, 30.0}, {30.1, 30.1}});
    {
        FakeMarinerObjects store;
        store.refuseAdds = 3;
        const TrackToRouteResult r = MakeRouteFromTrack(track.header, track.points, 5, 0, store);
        ASSERT_NE(r.routeId, 0u);
        EXPECT_EQ(+store.headers.at(r.routeId).startLon, StoreUnits(30.0) + 3);
    }
    {
        FakeMarinerObjects store;
        store.refuseAdds = 1000000;
        const TrackToRouteResult r = MakeRouteFromTrack(track.header, track.points, 5, 0, store);
        EXPECT_EQ(r.routeId, 0u);
        EXPECT_EQ(store.refuseAdds, 1000000 - 101) << "the first add and 100 nudged tries";
        EXPECT_NE(r.message.find("100 tries"), std::string::npos);
        EXPECT_TRUE(store.points.empty());
    }
}

// Distance (NM) on WGS 84 from a point to the geodesic between a and b, when it can be
// below `best` (NM); else `best`.
double DistanceToLeg(const std::pair<double, double>& p, const std::pair<double, double>& a,
                     const std::pair<double, double>& b, double best) {
    const GeographicLib::Geodesic& g = GeographicLib::Geodesic::WGS84();
    double s12 = 0, azi1 = 0, azi2 = 0, da = 0, db = 0;
    g.Inverse(a.first, a.second, b.first, b.second, s12, azi1, azi2);
    g.Inverse(p.first, p.second, a.first, a.second, da);
    g.Inverse(p.first, p.second, b.first, b.second, db);
    // No point of the leg is nearer than half of (da + db - s12).
    if ((da + db - s12) / 2.0 / kNm > best) return best;
    const GeographicLib::GeodesicLine line = g.Line(a.first, a.second, azi1);
    const auto distanceAt = [&](double s) {
        double lat = 0, lon = 0, d = 0;
        line.Position(s, lat, lon);
        g.Inverse(p.first, p.second, lat, lon, d);
        return d;
    };
    // Short legs: the distance along the leg has one minimum.
    double lo = 0.0, hi = s12;
    for (int i = 0; i < 50; ++i) {
        const double m1 = lo + (hi - lo) / 3.0, m2 = hi - (hi - lo) / 3.0;
        if (distanceAt(m1) < distanceAt(m2))
            hi = m2;
        else
            lo = m1;
    }
    return std::min(best, distanceAt((lo + hi) / 2.0) / kNm);
}

TEST(TrackToRouteTest, EveryTrackPointLiesWithinTheToleranceOnTheEllipsoid) {
    struct Place {
        const char* name;
        double lat;
    };
    const int deviation = 5;  // 0.05 NM
    for (const Place& place : {Place{"equator", 0.0}, Place{"60 N", 60.0}}) {
        // 600 points over 6 NM north-east, meandering 0.4 NM east-west with a small
        // north-south wobble.
        std::vector<std::pair<double, double>> positions;
        for (int i = 0; i < 600; ++i) {
            const double north = i * 0.01 + 0.03 * std::sin(i * 0.7);
            const double east = i * 0.004 + 0.4 * std::sin(i * 0.05) + 0.02 * std::cos(i * 1.3);
            positions.emplace_back(+place.lat + north / 60.0, 7.0 + EastDegrees(east, place.lat));
        }
        const Track track = MakeTrack(positions);
        FakeMarinerObjects store;
        const TrackToRouteResult r = MakeRouteFromTrack(track.header, track.points, deviation, 0, store);
        ASSERT_NE(r.routeId, 0u) << place.name;
        const auto route = RoutePositions(store, r.routeId);
        EXPECT_LT(route.size(), 100u) << place.name;
        // The plane of minutes of arc is a sphere's: on the ellipsoid a minute differs
        // from a nautical mile by under 0.5 %, so 1 % is allowed above the tolerance.
        const double limit = deviation * 0.01 * 1.01;
        double worst = 0.0;
        for (const auto& p : positions) {
            double nearest = 1e9;
            for (std::size_t k = 1; k < route.size(); ++k) nearest = DistanceToLeg(p, route[k - 1], route[k], nearest);
            worst = std::max(worst, nearest);
        }
        EXPECT_LE(worst, limit) << place.name;
    }
}

TEST(TrackToRouteTest, ZigZagWithinTheToleranceAtSixtyNorthGivesTwoPoints) {
    // North-south at 60 N, 0.8 of the tolerance east and back: a longitude shrunk by the
    // cosine keeps it within; a longitude divided by it would see 3.2 tolerances.
    const int deviation = 10;  // 0.1 NM
    std::vector<std::pair<double, double>> positions;
    for (int i = 0; i <= 100; ++i)
        positions.emplace_back(60.0 + i * 0.02 / 60.0, 3.0 + EastDegrees((i % 2) * 0.08, 60.0));
    const Track track = MakeTrack(positions);
    FakeMarinerObjects store;
    const TrackToRouteResult r = MakeRouteFromTrack(track.header, track.points, deviation, 0, store);
    ASSERT_NE(r.routeId, 0u);
    EXPECT_EQ(r.writtenPoints, 2u);
}

TEST(TrackToRouteTest, SimplifyPolylineShapes) {
    struct Case {
        const char* name;
        std::vector<PlanePoint> points;
        std::size_t kept;
    };
    const Case cases[] = {
        {"two points stay", {{0, 0}, {10, 0}}, 2},
        {"a corner beyond the tolerance stays", {{0, 0}, {50, 50}, {100, 0}}, 3},
        {"a bump within the tolerance goes", {{0, 0}, {50, 5}, {100, 0}}, 2},
        {"one point", {{3, 4}}, 1},
        {"a loop closes on its first kept point", {{0, 20}, {20, 0}, {40, 20}, {20, 40}, {0, 20}}, 5},
    };
    for (const Case& c : cases) EXPECT_EQ(SimplifyPolyline(c.points, 10.0).size(), c.kept) << c.name;
    EXPECT_DOUBLE_EQ(SegmentPointDistance({5, 5}, {0, 0}, {10, 0}), 5.0);
    EXPECT_DOUBLE_EQ(SegmentPointDistance({-3, 4}, {0, 0}, {10, 0}), 5.0);
    EXPECT_DOUBLE_EQ(SegmentPointDistance({3, 4}, {0, 0}, {0, 0}), 5.0);
}

}  // namespace
