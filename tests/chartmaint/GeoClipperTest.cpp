/*
 * Checks how lines, areas and single points are cut to one or more rectangles and returned as
 * projected points. Each case builds a metrics entry from small integer coordinates and clips it
 * through a helper that supplies the scratch buffer and a projection that changes nothing, so
 * expected results can be read straight off the input. The result keeps its points in one run,
 * which the polys divide by their counts, while chains name the source edge of a stretch. The
 * cases also fix the return codes: S_OK for output, S_FALSE when nothing is inside, and errors for
 * a short buffer or an unknown kind.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "chartmaint/GeoClipper.h"
#include "platform/geodesy/Geodesy.h"

using namespace IntGeoObject;

namespace {
// Projected coordinates are the engine units themselves (x = longitude, y = latitude),
// so that a box across the 180th meridian projects with x-max below x-min.
class IdentityProjection : public IGeoProjection {
public:
    HRESULT PointsToProjected(const GeoPoint* points, ProjPoint* out, std::uint32_t count) override {
        for (std::uint32_t i = 0; i < count; ++i) out[i] = {points[i].lon, points[i].lat};
        return S_OK;
    }
    // The corners pass through unsorted, so a west above its east stays that way.
    HRESULT RectToProjected(const GeoRect& r, ProjRect* out) override {
        *out = {r.west, r.south, r.east, r.north};
        return S_OK;
    }
};

geodesy::GeoCover Cover(std::vector<GeoRect> rects) {
    geodesy::GeoCover cover;
    for (const GeoRect& r : rects) {
        geodesy::GeoRect g;
        g.west = r.west;
        g.south = r.south;
        g.east = r.east;
        g.north = r.north;
        cover.rects.push_back(g);
    }
    return cover;
}

GeoRect Rect(std::int32_t west, std::int32_t south, std::int32_t east, std::int32_t north) {
    GeoRect r;
    r.west = west;
    r.south = south;
    r.east = east;
    r.north = north;
    return r;
}

Guid IdOf(std::uint8_t b) {
    Guid g{};
    g[0] = b;
    return g;
}

// Both the points and the id end with this call, so the entry has to hold its own copies.
std::unique_ptr<CEdgeEntry> Edge(std::vector<GeoPoint> points, std::uint8_t id = 1, std::uint32_t flags = 0) {
    const Guid g = IdOf(id);
    return std::make_unique<CEdgeEntry>(flags, static_cast<std::uint32_t>(points.size()), points.data(), &g);
}

// With bytes left at 0 the buffer has the size the clipper asks for, but at least one point. Sizes
// are in bytes and a projected point takes 8, so 40 * 8 makes room for 40 points.
HRESULT ClipWith(CMetricsEntry& m, const geodesy::GeoCover& cover, TMapMetrics* out, std::uint32_t tolerance = 0,
                 std::size_t bytes = 0) {
    IdentityProjection projection;
    std::vector<ProjPoint> scratch(std::max<std::size_t>(bytes ? bytes : CGeoClipper::ScratchSize(m), 8) / 8);
    CGeoClipper clipper(scratch.data(), scratch.size() * 8, 0, tolerance);
    return clipper.Clip(projection, cover, m, out);
}

// The points of all polys lie back to back, so a poly starts at the sum of the counts before it.
// With two polys of 5 points, poly 1 covers indexes 5 to 9.
std::vector<ProjPoint> PolyPoints(const TMapMetrics& out, std::size_t poly) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < poly; ++i) start += out.polys[i].pointCount;
    return {out.points.begin() + static_cast<std::ptrdiff_t>(start),
            out.points.begin() + static_cast<std::ptrdiff_t>(start + out.polys[poly].pointCount)};
}
}  // namespace

TEST(GeoClipperTest, ScratchSizes) {
    struct Case {
        int points, edges;
        std::size_t bytes;
    };
    // The first and last sizes equal 16 * (points + 2 * edges): 16 * 420 = 6720 and 16 * 14 = 224.
    // For 600 points that product is 9920, and the expected 7440 is three quarters of it, so
    // larger inputs get less than the full amount.
    for (const Case& c : {Case{400, 10, 6720}, Case{600, 10, 7440}, Case{10, 2, 16 * 14}}) {
        CMetricsEntry m(2);
        for (int e = 0; e < c.edges; ++e) {
            std::vector<GeoPoint> pts;
            for (int i = 0; i < c.points / c.edges; ++i) pts.push_back({i, e});
            m.edges.push_back(Edge(pts));
        }
        EXPECT_EQ(CGeoClipper::ScratchSize(m), c.bytes) << c.points;
    }
    CMetricsEntry node(1);
    // A single point needs room for just one projected point, and a kind without geometry needs
    // none.
    EXPECT_EQ(CGeoClipper::ScratchSize(node), 8u);
    CMetricsEntry other(5);
    EXPECT_EQ(CGeoClipper::ScratchSize(other), 0u);
}

TEST(GeoClipperTest, LinesAreCutAtTheRectangle) {
    const geodesy::GeoCover cover = Cover({Rect(-10, -10, 10, 10)});
    {
        CMetricsEntry m(2);
        // Only the middle point is inside. The line comes in at x = -10 and goes out at x = 10
        // without leaving in between, so it stays one poly with two computed ends.
        m.edges.push_back(Edge({{-50, 0}, {0, 0}, {50, 0}}, 7));
        TMapMetrics out;
        ASSERT_EQ(ClipWith(m, cover, &out), S_OK);
        ASSERT_EQ(out.polys.size(), 1u);
        const auto pts = PolyPoints(out, 0);
        EXPECT_EQ(pts.front(), (ProjPoint{-10, 0}));
        EXPECT_EQ(pts.back(), (ProjPoint{10, 0}));
        EXPECT_EQ(out.polys[0].chains.size(), 1u);
        EXPECT_EQ(out.polys[0].chains[0].id, IdOf(7));
    }
    {
        CMetricsEntry m(2);
        // The last argument, flag 1, makes the clipper walk this edge from its last point. The
        // path leaves at (10, 5) and returns at (10, 0), so one edge gives two polys, and both
        // carry its id. Being a line, it gets no connection along the rectangle between the two.
        m.edges.push_back(Edge({{0, 0}, {50, 0}, {50, 5}, {0, 5}}, 9, 1));
        TMapMetrics out;
        ASSERT_EQ(ClipWith(m, cover, &out), S_OK);
        ASSERT_EQ(out.polys.size(), 2u);
        for (const TMapPoly& poly : out.polys) {
            ASSERT_EQ(poly.chains.size(), 1u);
            EXPECT_EQ(poly.chains[0].id, IdOf(9));
            EXPECT_EQ(poly.chains[0].flags, kChainBackward);
        }
        // Walked backwards: from (0, 5) out and back in to (0, 0).
        EXPECT_EQ(PolyPoints(out, 0), (std::vector<ProjPoint>{{0, 5}, {10, 5}}));
        EXPECT_EQ(PolyPoints(out, 1), (std::vector<ProjPoint>{{10, 0}, {0, 0}}));
    }
    {
        // Tolerance 0 drops repeated points but keeps the last even when it repeats.
        CMetricsEntry m(2);
        // The second (0, 0) goes, while the final (2, 2) stays beside its twin, so five points
        // become four.
        m.edges.push_back(Edge({{0, 0}, {0, 0}, {1, 1}, {2, 2}, {2, 2}}));
        TMapMetrics out;
        ASSERT_EQ(ClipWith(m, cover, &out), S_OK);
        EXPECT_EQ(PolyPoints(out, 0), (std::vector<ProjPoint>{{0, 0}, {1, 1}, {2, 2}, {2, 2}}));
    }
    {
        CMetricsEntry m(2);
        m.edges.push_back(Edge({{50, 50}, {60, 60}}));
        TMapMetrics out;
        // Nothing inside is not an error: the kind is still filled in and only the polys are
        // empty.
        EXPECT_EQ(ClipWith(m, cover, &out), S_FALSE);
        EXPECT_EQ(out.kind, 2);
        EXPECT_TRUE(out.polys.empty());
    }
}

TEST(GeoClipperTest, AreasAreClosedAlongTheRectangle) {
    const geodesy::GeoCover cover = Cover({Rect(-10, -10, 10, 10)});
    {
        // A ring far round the rectangle: each edge's bounds miss it.
        CMetricsEntry m(3);
        auto face = std::make_unique<CFaceEntry>();
        auto ring = std::make_unique<CRingEntry>();
        // The fifth corner repeats the first, so the four pairs c[i], c[i + 1] close the ring.
        const GeoPoint c[5] = {{-100, -100}, {-100, 100}, {100, 100}, {100, -100}, {-100, -100}};
        for (int i = 0; i < 4; ++i) ring->edges.push_back(Edge({c[i], c[i + 1]}, static_cast<std::uint8_t>(i + 1)));
        // The ring's bounds come from its edges, so they are computed once all edges are in place.
        ring->ComputeBounds();
        face->rings.push_back(std::move(ring));
        m.faces.push_back(std::move(face));
        TMapMetrics out;
        ASSERT_EQ(ClipWith(m, cover, &out), S_OK);
        ASSERT_EQ(out.polys.size(), 1u);
        const auto pts = PolyPoints(out, 0);
        EXPECT_GE(pts.size(), 5u);
        EXPECT_EQ(pts.front(), pts.back());
        // With no edge inside, the output can only be the rectangle's own corners, and every chain
        // must be marked as lying outside the ring's edges.
        for (const ProjPoint& p : pts) EXPECT_TRUE(std::abs(p.x) == 10 && std::abs(p.y) == 10);
        for (const TMapChain& chain : out.polys[0].chains) EXPECT_TRUE(chain.flags & kChainOutside);
    }
    {
        // Faces without rings cover the rectangle, each with a ring of its own. They
        // have no points to size a scratch buffer by: the caller gives one.
        CMetricsEntry m(3);
        m.faces.push_back(std::make_unique<CFaceEntry>());
        m.faces.push_back(std::make_unique<CFaceEntry>());
        EXPECT_EQ(CGeoClipper::ScratchSize(m), 0u);
        TMapMetrics out;
        // Sixteen points are enough for two closed rings of five. The helper's default would leave
        // room for only one point.
        ASSERT_EQ(ClipWith(m, cover, &out, 0, 16 * 8), S_OK);
        ASSERT_EQ(out.polys.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(out.polys[i].pointCount, 5);
            ASSERT_EQ(out.polys[i].chains.size(), 1u);
            EXPECT_EQ(out.polys[i].chains[0].flags, 0x1Cu);
            EXPECT_EQ(out.polys[i].chains[0].id, Guid{});
        }
        // Checking the second ring also proves that its points start right behind the first five.
        EXPECT_EQ(PolyPoints(out, 1), (std::vector<ProjPoint>{{-10, -10}, {-10, 10}, {10, 10}, {10, -10}, {-10, -10}}));
    }
    {
        // A square half inside: the clipped ring follows its edges and the rectangle.
        CMetricsEntry m(3);
        auto face = std::make_unique<CFaceEntry>();
        auto ring = std::make_unique<CRingEntry>();
        // One closed edge forms the whole ring. It reaches x = 20, so the cut runs along x = 10
        // and the part from x = 0 to 10 remains.
        ring->edges.push_back(Edge({{0, -5}, {0, 5}, {20, 5}, {20, -5}, {0, -5}}, 3));
        ring->ComputeBounds();
        face->rings.push_back(std::move(ring));
        m.faces.push_back(std::move(face));
        TMapMetrics out;
        ASSERT_EQ(ClipWith(m, cover, &out), S_OK);
        ASSERT_EQ(out.polys.size(), 1u);
        const auto pts = PolyPoints(out, 0);
        EXPECT_EQ(pts.front(), pts.back());
        for (const ProjPoint& p : pts) EXPECT_TRUE(p.x >= 0 && p.x <= 10 && std::abs(p.y) <= 5);
        // The output ring has to begin on the source edge, not on a stretch along the rectangle,
        // since its first chain carries the edge's id.
        EXPECT_TRUE(out.polys[0].chains[0].flags & kChainStartsRing);
        EXPECT_EQ(out.polys[0].chains[0].id, IdOf(3));
    }
}

TEST(GeoClipperTest, WrappedBoxIsClippedOnBothSides) {
    using geodesy::LonToUnits;
    CMetricsEntry m(2);
    // The short way from 170 to -170 degrees is 20 degrees across the 180th meridian, not 340
    // degrees through zero.
    m.edges.push_back(Edge({{LonToUnits(170), 0}, {LonToUnits(-170), 0}}));
    // A box over the meridian is given as two rectangles. The first ends at the greatest signed
    // 32-bit value, the last unit before longitudes wrap to negative.
    const geodesy::GeoCover cover =
        Cover({Rect(LonToUnits(160), -10, 0x7FFFFFFF, 10), Rect(LonToUnits(-180), -10, LonToUnits(-160), 10)});
    TMapMetrics out;
    ASSERT_EQ(ClipWith(m, cover, &out), S_OK);
    ASSERT_EQ(out.polys.size(), 2u);
    // Polys come in the order of the rectangles, so the piece starting at 170 degrees is first.
    EXPECT_EQ(PolyPoints(out, 0).front().x, LonToUnits(170));
    EXPECT_EQ(PolyPoints(out, 1).back().x, LonToUnits(-170));
}

TEST(GeoClipperTest, PointsAndScratchOverflow) {
    CMetricsEntry node(1);
    node.node->position = {50, 50};
    TMapMetrics out;
    EXPECT_EQ(ClipWith(node, Cover({Rect(-10, -10, 10, 10)}), &out), S_FALSE);
    EXPECT_EQ(out.kind, 1);
    node.node->position = {5, 6};
    // The same output object is used again, so a clip must not depend on what an earlier one left
    // there.
    EXPECT_EQ(ClipWith(node, Cover({Rect(-10, -10, 10, 10)}), &out), S_OK);
    EXPECT_EQ(out.point, (ProjPoint{5, 6}));

    CMetricsEntry m(2);
    std::vector<GeoPoint> pts;
    // Both coordinates stay between -10 and 9, so all 100 points are inside, and no two neighbours
    // are equal. Nothing is dropped that could make them fit into 40 places.
    for (int i = 0; i < 100; ++i) pts.push_back({i % 20 - 10, (i * 7) % 20 - 10});
    m.edges.push_back(Edge(pts));
    // Too small a buffer: the clip fails whole and writes nothing past the buffer.
    EXPECT_EQ(ClipWith(m, Cover({Rect(-10, -10, 10, 10)}), &out, 0, 40 * 8), E_OUTOFMEMORY);
    EXPECT_TRUE(out.polys.empty());
    EXPECT_TRUE(out.points.empty());

    CMetricsEntry five(5);
    // The buffer is given explicitly, so the refusal comes from the kind and not from a lack of
    // room.
    EXPECT_EQ(ClipWith(five, Cover({Rect(-10, -10, 10, 10)}), &out, 0, 64), E_UNEXPECTED);
}

TEST(GeoClipperTest, FillingRefusesChainsThatDisagreeWithThePoints) {
    const ProjPoint buffer[4] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    TMapMetrics out;
    CGeoClipper::ChainInfo chain;
    chain.pointCount = 4;
    // The buffer count and the poly count agree on 3, but the chain claims 4 points. This must be
    // found before anything is written to the output.
    EXPECT_EQ(CGeoClipper::FillMetricsFromChains(&out, buffer, 3, {3}, {chain}), E_FAIL);
    EXPECT_TRUE(out.points.empty());
    EXPECT_EQ(CGeoClipper::FillMetricsFromChains(&out, buffer, 4, {4}, {chain}), S_OK);
    EXPECT_EQ(out.points.size(), 4u);
}

TEST(GeoClipperTest, SeveralRectanglesEndUpInOneContainer) {
    CMetricsEntry m(2);
    // The line has no vertex in either rectangle, so all four ends in the result are computed
    // crossings.
    m.edges.push_back(Edge({{-100, 0}, {100, 0}}));
    TMapMetrics out;
    ASSERT_EQ(ClipWith(m, Cover({Rect(-50, -5, -40, 5), Rect(40, -5, 50, 5)}), &out), S_OK);
    ASSERT_EQ(out.polys.size(), 2u);
    EXPECT_EQ(PolyPoints(out, 0), (std::vector<ProjPoint>{{-50, 0}, {-40, 0}}));
    EXPECT_EQ(PolyPoints(out, 1), (std::vector<ProjPoint>{{40, 0}, {50, 0}}));
}
