// Clipping a large area ring: the geographic clipper against Boost.Geometry's
// intersection of the same ring and rectangle, in one run. The ring has 100 000 points
// on a wavy circle that crosses the rectangle's edges many times; the projection is the
// identity (engine units as projected units), so both clip the same coordinates.
// Run with --benchmark_repetitions=9 for medians (the target: the clipper under 5 ms).
#include <benchmark/benchmark.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <cmath>
#include <vector>

#include "chartmaint/GeoClipper.h"

namespace {
using namespace IntGeoObject;
namespace bg = boost::geometry;
using BgPoint = bg::model::d2::point_xy<double>;
using BgPolygon = bg::model::polygon<BgPoint>;
using BgBox = bg::model::box<BgPoint>;

constexpr int kPoints = 100000;
constexpr std::int32_t kHalf = 1000000;  // the rectangle: -kHalf .. kHalf in x and y

class IdentityProjection : public IGeoProjection {
public:
    HRESULT PointsToProjected(const GeoPoint* points, ProjPoint* out, std::uint32_t count) override {
        for (std::uint32_t i = 0; i < count; ++i) out[i] = {points[i].lon, points[i].lat};
        return S_OK;
    }
    HRESULT RectToProjected(const GeoRect& r, ProjRect* out) override {
        *out = {r.west, r.south, r.east, r.north};
        return S_OK;
    }
};

std::vector<GeoPoint> Ring() {
    std::vector<GeoPoint> points;
    points.reserve(kPoints);
    for (int i = 0; i < kPoints - 1; ++i) {
        const double a = 2 * M_PI * i / (kPoints - 1);
        const double r = 1.2 * kHalf * (1.0 + 0.25 * std::sin(40 * a));
        points.push_back({static_cast<std::int32_t>(r * std::cos(a)), static_cast<std::int32_t>(r * std::sin(a))});
    }
    points.push_back(points.front());
    return points;
}

geodesy::GeoCover Cover() {
    geodesy::GeoCover cover;
    geodesy::GeoRect r;
    r.west = -kHalf;
    r.south = -kHalf;
    r.east = kHalf;
    r.north = kHalf;
    cover.rects.push_back(r);
    return cover;
}

void BM_GeoClipperRing(benchmark::State& state) {
    const std::vector<GeoPoint> ring = Ring();
    CMetricsEntry metrics(3);
    auto face = std::make_unique<CFaceEntry>();
    auto entry = std::make_unique<CRingEntry>();
    entry->edges.push_back(std::make_unique<CEdgeEntry>(24, static_cast<std::uint32_t>(ring.size()), ring.data()));
    entry->ComputeBounds();
    face->rings.push_back(std::move(entry));
    metrics.faces.push_back(std::move(face));
    const geodesy::GeoCover cover = Cover();
    IdentityProjection projection;
    std::vector<ProjPoint> scratch(CGeoClipper::ScratchSize(metrics) / 8 + 1);
    std::size_t kept = 0;
    for (auto _ : state) {
        TMapMetrics out;
        CGeoClipper clipper(scratch.data(), scratch.size() * 8, 0, 0);
        if (clipper.Clip(projection, cover, metrics, &out) != S_OK) state.SkipWithError("clip failed");
        kept = out.points.size();
        benchmark::DoNotOptimize(out.points.data());
    }
    state.counters["points_out"] = static_cast<double>(kept);
}
BENCHMARK(BM_GeoClipperRing)->Unit(benchmark::kMillisecond);

void BM_BoostIntersectionRing(benchmark::State& state) {
    BgPolygon polygon;
    for (const GeoPoint& p : Ring()) polygon.outer().push_back(BgPoint(p.lon, p.lat));
    bg::correct(polygon);
    const BgBox box(BgPoint(-kHalf, -kHalf), BgPoint(kHalf, kHalf));
    std::size_t kept = 0;
    for (auto _ : state) {
        std::vector<BgPolygon> out;
        bg::intersection(box, polygon, out);
        kept = 0;
        for (const BgPolygon& p : out) kept += p.outer().size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["points_out"] = static_cast<double>(kept);
}
BENCHMARK(BM_BoostIntersectionRing)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
