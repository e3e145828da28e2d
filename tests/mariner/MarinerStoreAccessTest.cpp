// The object reader and the seadpt tile file over a real store in a fresh program
// folder: walks by type and by point number, tiles written, read back, rewritten and
// deleted when empty, the depth recording's swap through them, and a stored track made
// into a stored route.
#include "mariner/MarinerStoreAccess.h"

#include <gtest/gtest.h>

#include <memory>

#include "MarinerStoreTestSupport.h"
#include "mariner/TrackToRoute.h"

namespace {

class MarinerStoreAccessTest : public MarinerStoreFixture {
protected:
    MarinerObjectPoint Point(std::uint32_t id, std::uint16_t number, std::int32_t lat, std::int32_t lon) {
        MarinerObjectPoint p{};
        p.id = id;
        p.number = number;
        p.lat = lat;
        p.lon = lon;
        return p;
    }
    static std::vector<std::uint32_t> Ids(const std::vector<MarinerObjectHeader>& headers) {
        std::vector<std::uint32_t> ids;
        for (const MarinerObjectHeader& h : headers) ids.push_back(+h.id);
        return ids;
    }
    static DepthTileCell Cell(int column, int row, int depth10) {
        DepthTileCell c{};
        c.column = static_cast<std::uint8_t>(column);
        c.row = static_cast<std::uint8_t>(row);
        c.depth10 = static_cast<std::uint16_t>(depth10);
        c.count = 3;
        return c;
    }
    static bool SameCells(const std::vector<DepthTileCell>& a, const std::vector<DepthTileCell>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].column != b[i].column || a[i].row != b[i].row || a[i].depth10 != b[i].depth10 ||
                a[i].count != b[i].count)
                return false;
        return true;
    }
};

TEST_F(MarinerStoreAccessTest, HeadersComeByTypeInIdOrderAndPointsInNumberOrder) {
    // Lines added out of id order, with objects of the types either side between them.
    ASSERT_EQ(store.AddHeader(Header(kObjectLine, 1005, 10, 10)), IMarinerStore::AddResult::Added);
    ASSERT_EQ(store.AddHeader(Header(kObjectRoute, 1002, 20, 20)), IMarinerStore::AddResult::Added);
    ASSERT_EQ(store.AddHeader(Header(kObjectLine, 1001, 30, 30)), IMarinerStore::AddResult::Added);
    ASSERT_EQ(store.AddHeader(Header(4, 1004, 40, 40)), IMarinerStore::AddResult::Added);
    ASSERT_EQ(store.AddHeader(Header(kObjectLine, 1003, 50, 50)), IMarinerStore::AddResult::Added);
    for (std::uint16_t n : {3, 1, 2}) ASSERT_TRUE(store.WritePoint(Point(1001, n, n * 100, n * 200)));
    ASSERT_TRUE(store.WritePoint(Point(1003, 1, 7, 7)));

    StoreObjectReader reader(store);
    EXPECT_EQ(Ids(reader.HeadersOfType(kObjectLine)), (std::vector<std::uint32_t>{1001, 1003, 1005}));
    EXPECT_EQ(Ids(reader.HeadersOfType(kObjectRoute)), (std::vector<std::uint32_t>{1002}));
    EXPECT_TRUE(reader.HeadersOfType(kObjectZone).empty());
    EXPECT_TRUE(reader.HeadersOfType(-1).empty());
    EXPECT_TRUE(reader.HeadersOfType(70000).empty());

    const std::vector<MarinerObjectPoint> points = reader.PointsOf(1001);
    ASSERT_EQ(points.size(), 3u);
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(+points[i].number, i + 1);
        EXPECT_EQ(+points[i].lon, static_cast<std::int32_t>((i + 1) * 200));
    }
    EXPECT_TRUE(reader.PointsOf(9999).empty());

    // A closed store answers nothing.
    store.CloseStore();
    EXPECT_TRUE(reader.HeadersOfType(kObjectLine).empty());
    EXPECT_TRUE(reader.PointsOf(1001).empty());
}

TEST_F(MarinerStoreAccessTest, TilesAreWrittenReadBackRewrittenAndDeletedWhenEmpty) {
    StoreDepthTileFile file(store);
    const std::vector<DepthTileCell> a{Cell(0, 0, 55), Cell(5, 9, 123), Cell(255, 255, 65000)};
    const std::vector<DepthTileCell> b{Cell(1, 2, 300)};
    // Signed keys, added out of order.
    ASSERT_TRUE(file.Write({-3, 7}, a));
    ASSERT_TRUE(file.Write({2, -1}, b));
    ASSERT_TRUE(file.Write({-3, -200}, b));
    EXPECT_EQ(file.Keys(), (std::vector<DepthTileKey>{{-3, -200}, {-3, 7}, {2, -1}}));

    std::vector<DepthTileCell> cells;
    ASSERT_TRUE(file.Read({-3, 7}, cells));
    EXPECT_TRUE(SameCells(cells, a));
    EXPECT_FALSE(file.Read({7, -3}, cells));
    EXPECT_TRUE(cells.empty());

    // Rewritten shorter, then longer again: the record takes its new length.
    ASSERT_TRUE(file.Write({-3, 7}, b));
    ASSERT_TRUE(file.Read({-3, 7}, cells));
    EXPECT_TRUE(SameCells(cells, b));
    ASSERT_TRUE(file.Write({-3, 7}, a));
    ASSERT_TRUE(file.Read({-3, 7}, cells));
    EXPECT_TRUE(SameCells(cells, a));

    // No cells: the record goes; no cells for a tile never stored adds nothing.
    ASSERT_TRUE(file.Write({-3, -200}, {}));
    ASSERT_TRUE(file.Write({40, 40}, {}));
    EXPECT_EQ(file.Keys(), (std::vector<DepthTileKey>{{-3, 7}, {2, -1}}));
    EXPECT_FALSE(file.Read({-3, -200}, cells));

    // The tiles are in seadpt, kept over a reopening.
    store.CloseStore();
    EXPECT_FALSE(file.Write({1, 1}, b));
    EXPECT_TRUE(file.Keys().empty());
    ASSERT_TRUE(store.OpenStore(Folders()));
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "Data_A" / "seadpt.db"));
    EXPECT_EQ(store.DepthFile().Count(), 2u);
    ASSERT_TRUE(file.Read({2, -1}, cells));
    EXPECT_TRUE(SameCells(cells, b));
    EXPECT_TRUE(fatal.empty());
}

TEST_F(MarinerStoreAccessTest, TheRecordingSwapsItsTileThroughSeadpt) {
    DepthTileStore tiles(std::make_shared<StoreDepthTileFile>(store));
    auto memory = std::make_unique<DepthTileCells>();
    DepthTileCells& cells = *memory;
    cells.fill(DepthTileCell{});
    const auto at = [&](int column, int row) -> DepthTileCell& {
        return cells[std::size_t(column) * kDepthTileSide + std::size_t(row)];
    };
    at(5, 9) = Cell(5, 9, 123);
    at(200, 1) = Cell(200, 1, 4000);
    const DepthTileNumber first{-12, 34};  // column (longitude), row (latitude)
    const DepthTileNumber second{-11, 34};

    // Written as the first tile, the second (never stored) comes in empty.
    ASSERT_TRUE(tiles.SwapDepthTile(cells, &first, &second));
    EXPECT_EQ(at(5, 9).depth10, 0);
    EXPECT_EQ(at(200, 1).depth10, 0);
    StoreDepthTileFile file(store);
    EXPECT_EQ(file.Keys(), (std::vector<DepthTileKey>{{34, -12}}));

    ASSERT_TRUE(tiles.SwapDepthTile(cells, nullptr, &first));
    EXPECT_EQ(at(5, 9).depth10, 123);
    EXPECT_EQ(at(5, 9).count, 3);
    EXPECT_EQ(at(200, 1).depth10, 4000);

    // Every sounding cleared: the tile's record goes.
    at(5, 9) = DepthTileCell{};
    at(200, 1) = DepthTileCell{};
    ASSERT_TRUE(tiles.SwapDepthTile(cells, &first, nullptr));
    EXPECT_TRUE(file.Keys().empty());
}

TEST_F(MarinerStoreAccessTest, AStoredTrackBecomesAStoredRoute) {
    // An L of 200 points at 54 N: 100 east, then 100 north, 0.001 degree apart.
    MarinerObjectHeader track = Header(kObjectTrack, store.AllocateObjectId(kObjectTrack), 54 * 600000, 10 * 600000);
    ASSERT_NE(+track.id, 0u);
    ASSERT_EQ(store.AddHeader(track), IMarinerStore::AddResult::Added);
    std::int32_t lat = track.startLat, lon = track.startLon;
    for (std::uint16_t n = 1; n <= 200; ++n) {
        ASSERT_TRUE(store.WritePoint(Point(track.id, n, lat, lon)));
        (n < 100 ? lon : lat) += 600;
    }

    StoreObjectReader reader(store);
    const std::vector<MarinerObjectHeader> tracks = reader.HeadersOfType(kObjectTrack);
    ASSERT_EQ(tracks.size(), 1u);
    const std::vector<MarinerObjectPoint> trackPoints = reader.PointsOf(track.id);
    ASSERT_EQ(trackPoints.size(), 200u);

    const TrackToRouteResult result = MakeRouteFromTrack(tracks[0], trackPoints, 10, 1700000000u, store);
    ASSERT_NE(result.routeId, 0u) << result.message;
    EXPECT_TRUE(result.message.empty()) << result.message;
    EXPECT_EQ(result.writtenPoints, 3u);

    MarinerObjectHeader route{};
    ASSERT_TRUE(store.ReadHeader(result.routeId, route));
    EXPECT_EQ(+route.type, kObjectRoute);
    EXPECT_EQ(+route.colour, kRouteFromTrackColour);
    EXPECT_EQ(+route.startLat, +trackPoints.front().lat);
    EXPECT_EQ(+route.startLon, +trackPoints.front().lon);
    const std::vector<MarinerObjectPoint> routePoints = reader.PointsOf(result.routeId);
    ASSERT_EQ(routePoints.size(), 3u);
    // The corner may be moved sideways, within the tolerance (0.1 NM, 1000 units of latitude).
    EXPECT_NEAR(routePoints[1].lat, trackPoints[99].lat, 1000);
    EXPECT_NEAR(routePoints[1].lon, trackPoints[99].lon, 1700);
    EXPECT_EQ(+routePoints[2].lat, +trackPoints[199].lat);
    EXPECT_EQ(+routePoints[2].lon, +trackPoints[199].lon);
    EXPECT_EQ(Ids(reader.HeadersOfType(kObjectRoute)), (std::vector<std::uint32_t>{result.routeId}));
    // The track stays.
    EXPECT_EQ(reader.PointsOf(track.id).size(), 200u);
}

}  // namespace
