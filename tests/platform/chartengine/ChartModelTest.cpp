/*
 * Checks the chart model in memory: GUIDs as text and as references made from names, the vertex
 * ranges of an object's parts, and the search for objects by area and by id. The area tests ask
 * the same Dataset twice, first with no index, when ObjectsIn searches linearly, then with a
 * SpatialIndex set, and expect equal lists. The index is therefore assigned after the linear
 * results have been taken. The lists hold positions in the objects vector, not object ids, and
 * their order counts in the comparison.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/chartengine/ChartModel.h"
#include "platform/chartengine/SpatialIndex.h"

using namespace chartengine;

// Braces may be left out as a pair but not singly, and lower case is read too. GuidToString gives
// one form back, upper case in braces, whatever the input looked like.
TEST(ChartModelTest, GuidTextRoundTripsAndRejectsMalformedText) {
    struct Case {
        const char* name;
        const char* text;
        bool valid;
        // Null for text that must be rejected.
        const char* canonical;
    };
    const Case cases[] = {
        {"product family", "{4C0D7C80-BE95-11D2-8D71-008048C219D3}", true, "{4C0D7C80-BE95-11D2-8D71-008048C219D3}"},
        {"lower case", "{4c0d7c80-be95-11d2-8d71-008048c219d3}", true, "{4C0D7C80-BE95-11D2-8D71-008048C219D3}"},
        {"without braces", "4C0D7C80-BE95-11D2-8D71-008048C219D3", true, "{4C0D7C80-BE95-11D2-8D71-008048C219D3}"},
        {"empty", "", false, nullptr},
        {"missing dash", "{4C0D7C80BE95-11D2-8D71-008048C219D3-}", false, nullptr},
        {"bad digit", "{4C0D7C80-BE95-11D2-8D71-008048C219DG}", false, nullptr},
        {"too short", "{4C0D7C80-BE95-11D2-8D71-008048C219D}", false, nullptr},
        {"one brace", "{4C0D7C80-BE95-11D2-8D71-008048C219D3", false, nullptr},
    };
    for (const Case& c : cases) {
        auto guid = GuidFromString(c.text);
        EXPECT_EQ(guid.has_value(), c.valid) << c.name;
        if (guid && c.canonical) {
            EXPECT_EQ(GuidToString(*guid), c.canonical) << c.name;
        }
    }
    // The first group is the GUID structure's little-endian 32-bit value.
    auto g = GuidFromString(kS57ProductFamilyGuid);
    ASSERT_TRUE(g);
    // The first group, 4C0D7C80, is stored lowest byte first, so 0x80 comes at 0 and 0x4C at 3.
    // The fourth group, 8D71, keeps its written order, with 0x8D at 8.
    EXPECT_EQ((*g)[0], 0x80);
    EXPECT_EQ((*g)[3], 0x4C);
    EXPECT_EQ((*g)[8], 0x8D);
}

TEST(ChartModelTest, ReferencesAreStableAndCarryTheCellCode) {
    EXPECT_EQ(GuidFromName("World"), GuidFromName("World"));
    // Names are compared with their case, so callers have to settle on one spelling.
    EXPECT_NE(GuidFromName("World"), GuidFromName("world"));
    const Guid d = DatasetGuid("US4MD81M");
    EXPECT_EQ(d, DatasetGuid("US4MD81M"));
    EXPECT_NE(d, DatasetGuid("US4MD81N"));
    EXPECT_EQ(CellCodeFromGuid(d), "US4MD81M");
    // A code shorter than eight characters comes back without padding.
    EXPECT_EQ(CellCodeFromGuid(DatasetGuid("ABC")), "ABC");

    const Guid o = ObjectGuid("US4MD81M", 550, 32275159, 50);
    EXPECT_EQ(CellCodeFromGuid(o), "US4MD81M");
    EXPECT_NE(o, ObjectGuid("US4MD81M", 550, 32275159, 51));
    // The same long name in another cell gives another reference, so the cell is part of an
    // object's identity.
    EXPECT_NE(o, ObjectGuid("US5MD81M", 550, 32275159, 50));
    // The long name is kept little-endian in the first 8 bytes (AGEN 550 = 0x0226).
    EXPECT_EQ(o[0], 0x26);
    EXPECT_EQ(o[1], 0x02);
}

TEST(ChartModelTest, PartRangesStayInsideTheVertices) {
    ChartObject o;
    o.vertices.resize(10);
    o.partStarts = {0, 4, 7};
    EXPECT_EQ(o.PartRange(0), (std::pair<std::size_t, std::size_t>{0, 4}));
    EXPECT_EQ(o.PartRange(2), (std::pair<std::size_t, std::size_t>{7, 10}));
    // An index one past the last part gives an empty range at the end of the vertices.
    EXPECT_EQ(o.PartRange(3), (std::pair<std::size_t, std::size_t>{10, 10}));
    // A damaged part start beyond the vertices gives an empty range, never an overrun.
    o.partStarts = {0, 12};
    EXPECT_EQ(o.PartRange(1), (std::pair<std::size_t, std::size_t>{10, 10}));
    // The part before the damaged start would end at 12 and is cut to the 10 vertices there are.
    EXPECT_EQ(o.PartRange(0), (std::pair<std::size_t, std::size_t>{0, 10}));
}

namespace {
ChartObject Box(std::uint32_t id, double south, double west, double north, double east) {
    ChartObject o;
    o.id = id;
    o.partStarts = {0};
    // Two opposite corners are enough, because the area queries here go by the bounds.
    o.vertices = {geodesy::ToUnits({south, west}), geodesy::ToUnits({north, east})};
    for (auto& p : o.vertices) o.bounds.Include(p);
    return o;
}
}  // namespace

TEST(ChartModelTest, ObjectQueriesWithAndWithoutIndexAgree) {
    Dataset ds;
    ds.objects = {Box(1, 10, 10, 11, 11), Box(5, 10, 179.5, 11, 179.9), Box(7, 10, -179.9, 11, -179.5),
                  Box(9, -5, -5, 5, 5)};
    ds.objects.push_back(ChartObject{});  // no geometry: never found by area
    ds.objects.back().id = 11;
    struct Case {
        const char* name;
        GeoRect rect;
        // Positions in ds.objects: the box with id 5 is found as 1, the one with id 7 as 2. A
        // rectangle whose west is greater than its east, such as 179 to -179, runs across the
        // antimeridian and meets both.
        std::vector<std::uint32_t> expected;
    };
    auto rect = [](double s, double w, double n, double e) {
        return GeoRect{geodesy::LatToUnits(s), geodesy::LonToUnits(w), geodesy::LatToUnits(n), geodesy::LonToUnits(e)};
    };
    const Case cases[] = {
        {"one box", rect(10.5, 10.5, 10.6, 10.6), {0}}, {"across the antimeridian", rect(9, 179, 12, -179), {1, 2}},
        {"around the origin", rect(-1, -1, 1, 1), {3}}, {"nothing", rect(40, 40, 41, 41), {}},
        {"empty rect", GeoRect::Empty(), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ds.ObjectsIn(c.rect), c.expected) << c.name << " (linear)";
    }
    ds.index = std::make_shared<const SpatialIndex>(ds.objects);
    // Four of the five objects: the one without geometry is left out of the index, yet FindObject
    // below still finds it by its id, 11.
    EXPECT_EQ(ds.index->Size(), 4u);
    for (const Case& c : cases) EXPECT_EQ(ds.ObjectsIn(c.rect), c.expected) << c.name << " (index)";

    EXPECT_EQ(ds.FindObject(7)->id, 7u);
    EXPECT_EQ(ds.FindObject(11)->id, 11u);
    // 6 falls in a gap between the ids and 12 lies beyond the last; both give null.
    EXPECT_EQ(ds.FindObject(6), nullptr);
    EXPECT_EQ(ds.FindObject(12), nullptr);
}

// Boxes out to the edges of the engine's range, a world-wide one among them, are found
// by the index exactly as by the linear search.
TEST(ChartModelTest, WorldWideBoxesAreIndexed) {
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    const std::int32_t south = geodesy::LatToUnits(-90), north = geodesy::LatToUnits(90);
    // Sets bounds but no vertices, so an object's place in the index rests on its bounds alone.
    auto object = [](std::uint32_t id, GeoRect bounds) {
        ChartObject o;
        o.id = id;
        o.bounds = bounds;
        return o;
    };
    Dataset ds;
    ds.objects = {object(1, {south, kMin, north, kMax}),         // the whole world
                  object(2, {south, kMin, north, kMin + 1000}),  // along the western edge
                  object(3, {south, kMax - 1000, north, kMax}),  // along the eastern edge
                  object(4, {north - 1000, kMin, north, kMax}),  // around the north pole
                  object(5, {south, kMin, south + 1000, kMax})};
    // Enough small boxes all over the world for a tree of several levels.
    for (std::uint32_t i = 0; i < 400; ++i) {
        // Computed in 64 bits, as the product passes the 32-bit range from i = 201 on. The last
        // box starts at 2,121,816,352 and still ends below kMax after 5,000,000 more.
        const auto lon = std::int32_t(std::int64_t{kMin} + std::int64_t{i} * 10'700'000);
        // 37 and 400 have no common factor, so each of the 400 latitude steps is used once and the
        // boxes scatter instead of forming a diagonal.
        const auto lat = std::int32_t(std::int64_t{south} + std::int64_t{i * 37 % 400} * 5'300'000);
        ds.objects.push_back(object(10 + i, {lat, lon, lat + 5'000'000, lon + 5'000'000}));
    }
    const GeoRect queries[] = {
        {south, kMin, north, kMax},
        {-1000, geodesy::LonToUnits(179.0), 1000, geodesy::LonToUnits(-179.0)},  // across the antimeridian
        {0, kMax - 10, 10, kMax},
        {0, kMin, 10, kMin + 10},
        {-10, -10, 10, 10},
        {north - 10, 0, north, 10},
    };
    std::vector<std::vector<std::uint32_t>> linear;
    // Taken before the index is set, since ObjectsIn would use it from then on.
    for (const GeoRect& q : queries) linear.push_back(ds.ObjectsIn(q));
    ds.index = std::make_shared<const SpatialIndex>(ds.objects);
    ASSERT_EQ(ds.index->Size(), ds.objects.size());
    for (std::size_t i = 0; i < std::size(queries); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ds.ObjectsIn(queries[i]), linear[i]);
        // The world-wide object lies in every query.
        ASSERT_FALSE(linear[i].empty());
        // The world-wide object is the first in the vector, so its position 0 must lead the list.
        EXPECT_EQ(linear[i].front(), 0u);
    }
}
