// Depth sounding tiles: the swap of the recording's tile in memory with a tile file in
// memory, the walk's delete, edit, spike check and binary export, and the spike check's
// neighbourhood.
#include "mariner/DepthSoundingTiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>

#include <QImage>
#include <QPainter>

#include "FakeMarinerObjects.h"
#include "tests/support/WidgetApplication.h"

namespace {

// Keeps the tile records in a map that the tests fill and inspect directly. It follows the rule
// that a tile without soundings has no record.
class FakeTileFile : public IDepthTileFile {
public:
    std::map<DepthTileKey, std::vector<DepthTileCell>> records;
    // When there is no record, cells is left as it was, so the caller must go by the return value.
    bool Read(const DepthTileKey& key, std::vector<DepthTileCell>& cells) override {
        auto it = records.find(key);
        if (it == records.end()) return false;
        cells = it->second;
        return true;
    }
    bool Write(const DepthTileKey& key, const std::vector<DepthTileCell>& cells) override {
        if (cells.empty())
            records.erase(key);
        else
            records[key] = cells;
        return true;
    }
    // The keys are copied out, so a caller can write or erase records while it goes through them.
    std::vector<DepthTileKey> Keys() override {
        std::vector<DepthTileKey> keys;
        for (const auto& [k, v] : records) keys.push_back(k);
        return keys;
    }
};

class FakePopup : public IDepthValuePopup {
public:
    int answer = 0;
    // -1 means the popup was not asked. A test that reuses the popup has to set it back first.
    int asked = -1;
    IntPoint at;
    int Ask(int value, const IntPoint& topLeft, int) override {
        asked = value;
        at = topLeft;
        return answer;
    }
};

// Column and row must lie in 0 to 255, since they are narrowed to one byte. The depth is in tenths
// of a metre, so 125 is 12.5 m. Fields not set here are zero.
DepthTileCell Cell(int column, int row, std::uint16_t depth10) {
    DepthTileCell c{};
    c.column = static_cast<std::uint8_t>(column);
    c.row = static_cast<std::uint8_t>(row);
    c.depth10 = depth10;
    c.count = 3;
    return c;
}

// 256 cells of 1000 units to a tile of 256000 units.
constexpr DepthGridGeometry kGeometry{256000, 1000};
// The longitude number comes first here, while the key built by KeyOf has 30 as its latTile.
const DepthTileNumber kTile{40, 30};

class DepthSoundingTilesTest : public ::testing::Test {
protected:
    // The recording is global, so it is emptied before the store is replaced. The store and the
    // fixture share one file object, which lets a test see in records what the store has written.
    // The previous store is kept for TearDown.
    void SetUp() override {
        ResetDepthRecording();
        DepthGrid.gridUnit = kGeometry.tileSide;
        file = std::make_shared<FakeTileFile>();
        previous = SetDepthStore(std::make_unique<DepthTileStore>(file));
        context.pendingSoundings = &pending;
    }
    void TearDown() override {
        SetDepthStore(std::move(previous));
        ResetDepthRecording();
    }

    // The whole of tile kTile and its neighbours.
    ViewExtent AreaAroundTile() const {
        // The margin of 5000 units is five cells, so the area takes in only a strip of each
        // neighbouring tile. A sounding in column 9 of tile (41, 30) lies beyond it, which the
        // export test makes up for by moving the east edge.
        const geodesy::UnitPoint sw = CellCentre(kTile, 0, 0, kGeometry);
        const geodesy::UnitPoint ne = CellCentre(kTile, 255, 255, kGeometry);
        return ViewExtent{sw.lon - 5000, sw.lat - 5000, ne.lon + 5000, ne.lat + 5000};
    }
    // Hands the walk the same file object that the global store writes to, so both work on one set
    // of records.
    DepthWalkResult Walk(DepthWalkMode mode) {
        return ProcessDepthGrid(*file, kGeometry, AreaAroundTile(), mode, settings, context);
    }
    // Returns null when the tile has no record. The pointer leads into the map and is no longer
    // valid once that record is erased, so it is fetched anew after each walk.
    std::vector<DepthTileCell>* Record(const DepthTileNumber& tile) {
        auto it = file->records.find(KeyOf(tile));
        return it == file->records.end() ? nullptr : &it->second;
    }

    std::shared_ptr<FakeTileFile> file;
    std::unique_ptr<IDepthStore> previous;
    DepthWalkSettings settings;
    DepthWalkContext context;
    bool pending = false;
};

TEST_F(DepthSoundingTilesTest, SwapWritesNonEmptyCellsAndReadsThemBack) {
    // The tile in memory is indexed by column * 256 + row, here 10 * 256 + 20 = 2580.
    DepthTileInMemory[10 * 256 + 20] = Cell(10, 20, 123);
    DepthTileInMemory[200 * 256 + 3] = Cell(200, 3, 4500);
    // The second argument names the tile to write out and the third the tile to read in; null
    // leaves out that half of the swap.
    EXPECT_TRUE(DepthStore().SwapDepthTile(DepthTileInMemory, &kTile, nullptr));
    ASSERT_NE(Record(kTile), nullptr);
    EXPECT_EQ(Record(kTile)->size(), 2u);
    EXPECT_EQ(KeyOf(kTile).latTile, 30) << "latitude tile first";

    const DepthTileNumber other{41, 30};
    EXPECT_TRUE(DepthStore().SwapDepthTile(DepthTileInMemory, nullptr, &other));
    EXPECT_EQ(+DepthTileInMemory[10 * 256 + 20].depth10, 0) << "a tile without a record is empty";
    EXPECT_TRUE(DepthStore().SwapDepthTile(DepthTileInMemory, nullptr, &kTile));
    EXPECT_EQ(+DepthTileInMemory[10 * 256 + 20].depth10, 123);
    EXPECT_EQ(+DepthTileInMemory[200 * 256 + 3].depth10, 4500);

    // Written back empty, the record goes.
    DepthTileInMemory.fill(DepthTileCell{});
    EXPECT_TRUE(DepthStore().SwapDepthTile(DepthTileInMemory, &kTile, nullptr));
    EXPECT_EQ(Record(kTile), nullptr);
}

TEST_F(DepthSoundingTilesTest, DeletingTheLastSoundingRemovesTheRecord) {
    file->records[KeyOf(kTile)] = {Cell(5, 5, 150)};
    settings.allDepths = true;
    const DepthWalkResult r = Walk(DepthWalkMode::Delete);
    EXPECT_EQ(r.cleared, 1);
    EXPECT_EQ(Record(kTile), nullptr);
}

TEST_F(DepthSoundingTilesTest, DeletingKeepsDepthsOutsideTheChosenRange) {
    file->records[KeyOf(kTile)] = {Cell(5, 5, 150), Cell(6, 6, 800)};
    settings.minDepthM = 50.0;  // 15 m stays, 80 m goes
    Walk(DepthWalkMode::Delete);
    ASSERT_NE(Record(kTile), nullptr);
    ASSERT_EQ(Record(kTile)->size(), 1u);
    EXPECT_EQ(+Record(kTile)->front().depth10, 150);
}

TEST_F(DepthSoundingTilesTest, EditingASounding) {
    // At 100 units to a pixel a cell of 1000 units is about 10 pixels wide, so a pick within 4
    // pixels can reach only one sounding.
    const LinearMiniView view(0.6, 3.0, 100.0);
    context.view = &view;
    context.windowRight = 2000;
    context.windowBottom = 2000;
    FakePopup popup;
    context.popup = &popup;
    struct Case {
        const char* name;
        int answer;
        std::uint16_t expected;  // 0.1 m of the edited cell; 0 = gone
    };
    // The popup deals in whole metres, so 12.5 m is offered as 12. Getting 12 back must leave 125
    // in the cell and not round it to 120.
    const Case cases[] = {
        {"unchanged value changes nothing", 12, 125},
        {"a new value in whole metres", 20, 200},
        {"below 1.0 m deletes", 0, 0},
    };
    for (const Case& c : cases) {
        // Filled again for each case because the edit before it has changed or removed the
        // sounding. The second cell is far from the cursor and must survive, which leaves one cell
        // after a deletion and two otherwise.
        file->records[KeyOf(kTile)] = {Cell(7, 8, 125), Cell(100, 100, 300)};
        ASSERT_TRUE(view.PositionToPixel(CellCentre(kTile, 7, 8, kGeometry), context.cursor));
        context.cursor.x += 2;  // within 4 pixels
        popup.answer = c.answer;
        const DepthWalkResult r = Walk(DepthWalkMode::Edit);
        EXPECT_TRUE(r.edited) << c.name;
        EXPECT_EQ(popup.asked, 12) << c.name;
        const std::vector<DepthTileCell>& cells = *Record(kTile);
        const auto it = std::find_if(cells.begin(), cells.end(), [](const auto& e) { return e.column == 7; });
        if (c.expected == 0)
            EXPECT_EQ(it, cells.end()) << c.name;
        else
            EXPECT_EQ(+it->depth10, c.expected) << c.name;
        EXPECT_EQ(cells.size(), c.expected == 0 ? 1u : 2u) << c.name;
    }
    // A click 4 pixels away picks nothing.
    file->records[KeyOf(kTile)] = {Cell(7, 8, 125)};
    // The cursor is still 2 pixels off from the last case, so this makes exactly 4, and the pick
    // distance does not include its limit.
    context.cursor.x += 2;
    popup.asked = -1;
    EXPECT_FALSE(Walk(DepthWalkMode::Edit).edited);
    EXPECT_EQ(popup.asked, -1);
}

TEST_F(DepthSoundingTilesTest, SpikeCheckWhileDrawing) {
    // A widget application, not a bare GUI one: the dialog tests of this program need
    // widgets, and a program has only the application its first test makes.
    ASSERT_TRUE(testsupport::EnsureWidgetApplication());
    std::vector<DepthTileCell> cells;
    // A 10 m patch with one 50 m spike, and a lone sounding far from everything.
    for (int c = 20; c < 30; ++c)
        for (int r = 20; r < 30; ++r) cells.push_back(Cell(c, r, c == 25 && r == 25 ? 500 : 100));
    // With no neighbours to compare with, this sounding also counts as a spike. Of 100 + 1
    // soundings two are cleared and 99 remain.
    cells.push_back(Cell(200, 200, 100));
    file->records[KeyOf(kTile)] = cells;
    const LinearMiniView view(0.6, 3.0, 1000.0);
    QImage image(1000, 1000, QImage::Format_ARGB32);
    QPainter painter(&image);
    context.view = &view;
    context.canvas = &painter;
    settings.checkRequested = true;
    settings.scaleStep = 5;
    std::vector<bool> panel;
    context.showCheckPanel = [&panel](bool shown) { panel.push_back(shown); };

    const DepthWalkResult r = Walk(DepthWalkMode::Draw);
    painter.end();
    EXPECT_EQ(r.cleared, 2);
    EXPECT_TRUE(r.redrawRequested);
    // The panel is shown once when the check starts and hidden again by the end of the walk.
    EXPECT_EQ(panel, (std::vector<bool>{true, false}));
    ASSERT_NE(Record(kTile), nullptr);
    EXPECT_EQ(Record(kTile)->size(), 99u);
    for (const DepthTileCell& e : *Record(kTile)) {
        EXPECT_EQ(+e.depth10, 100);
        EXPECT_FALSE(e.column == 200 && e.row == 200);
    }
}

TEST_F(DepthSoundingTilesTest, BinaryExport) {
    // A stored tile with a 3000.0 m depth, and soundings held only in memory.
    file->records[KeyOf(kTile)] = {Cell(1, 1, 29999), Cell(2, 2, 30000), Cell(3, 3, 50)};
    const DepthTileNumber memoryTile{41, 30};
    DepthTileInMemory[9 * 256 + 9] = Cell(9, 9, 77);
    DepthGrid.memoryTile = memoryTile;
    DepthGrid.memoryTileValid = true;
    pending = true;
    settings.allDepths = true;
    context.exportFile = std::filesystem::path(::testing::TempDir()) / "zavivuv.dat";
    ViewExtent area = AreaAroundTile();
    area.eastLon = CellCentre(memoryTile, 255, 255, kGeometry).lon;
    const DepthWalkResult r = ProcessDepthGrid(*file, kGeometry, area, DepthWalkMode::Export, settings, context);
    EXPECT_EQ(r.exported, 3);

    std::ifstream in(context.exportFile, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(bytes.size(), 30u);
    std::vector<std::uint16_t> depths;
    // Each sounding takes 10 bytes: longitude and latitude of 4 bytes each, then the depth in 2.
    // memcpy is used because fields at steps of 10 bytes are not always aligned for their type.
    for (std::size_t i = 0; i < bytes.size(); i += 10) {
        std::int32_t lon = 0, lat = 0;
        std::uint16_t depth = 0;
        std::memcpy(&lon, &bytes[i], 4);
        std::memcpy(&lat, &bytes[i + 4], 4);
        std::memcpy(&depth, &bytes[i + 8], 2);
        depths.push_back(depth);
    }
    EXPECT_EQ(depths, (std::vector<std::uint16_t>{29999, 50, 77}));
    std::int32_t lon = 0;
    // The third sounding starts at byte 20. Its position must be the centre of its cell in the
    // memory tile.
    std::memcpy(&lon, &bytes[20], 4);
    EXPECT_EQ(lon, CellCentre(memoryTile, 9, 9, kGeometry).lon);
}

TEST_F(DepthSoundingTilesTest, TheRecordingGetsItsTileBackAfterAWalk) {
    // The recording holds tile (41, 30), outside the area, with an unwritten sounding;
    // the spike check loads kTile. Afterwards the recording's tile is in memory again and
    // its sounding stored.
    file->records[KeyOf(kTile)] = {Cell(5, 5, 100)};
    const DepthTileNumber recording{41, 30};
    DepthTileInMemory[9 * 256 + 9] = Cell(9, 9, 77);
    DepthGrid.memoryTile = recording;
    DepthGrid.memoryTileValid = true;
    pending = true;
    settings.checkRequested = true;
    Walk(DepthWalkMode::Draw);
    EXPECT_TRUE(DepthGrid.memoryTile == recording);
    EXPECT_EQ(+DepthTileInMemory[9 * 256 + 9].depth10, 77);
    // The flag is cleared because the unwritten sounding was stored when its tile made room for
    // the other one.
    EXPECT_FALSE(pending);
    ASSERT_NE(Record(recording), nullptr);
    EXPECT_EQ(Record(kTile), nullptr) << "the lone sounding was a spike";
}

// Every radius is a power of two plus one, from 4 + 1 to 128 + 1. The pairs 99.9 and 100, and 1599
// and 1600, show that a limit already belongs to the larger radius, and 6000 shows that growth
// stops at 129.
TEST(DepthSpikeCheckTest, RadiusGrowsWithDepth) {
    struct Case {
        double depth;
        int radius;
    };
    for (const Case c : {Case{0, 5}, Case{99.9, 5}, Case{100, 9}, Case{399, 17}, Case{799, 33}, Case{1599, 65},
                         Case{1600, 129}, Case{6000, 129}})
        EXPECT_EQ(SpikeCheckRadius(c.depth), c.radius) << c.depth;
}

TEST(DepthSpikeCheckTest, ToleranceWidensInDeepWater) {
    DepthTileCells cells{};
    const auto set = [&cells](int c, int r, std::uint16_t d) {
        cells[std::size_t(c) * 256 + std::size_t(r)] = Cell(c, r, d);
    };
    // The same 50 m above the neighbour: a spike at 300 m (allowed 20 m), not at 600 m
    // (allowed (6000 - 3000) x 0.2 + 200 = 800, 80 m).
    set(10, 10, 3500);
    set(11, 10, 3000);
    set(100, 100, 6500);
    set(101, 100, 6000);
    const DepthNeighbourhood around(cells);
    // The only neighbour within 5 cells is the one beside it, as the two pairs lie 90 cells apart.
    // The difference is 500 in both checks: more than the 200 allowed here, less than the 800
    // allowed below.
    EXPECT_TRUE(IsDepthSpike(around, 10, 10, 3500, 5));
    EXPECT_FALSE(IsDepthSpike(around, 100, 100, 6500, 5));
    double mean = 0;
    EXPECT_FALSE(around.MeanAround(200, 200, 5, 0, mean)) << "no neighbours";
    // A radius of 300 is more than the 256 cells of the tile, so all four soundings are covered.
    // The cell's own 3500 is passed in to be left out, which leaves 15500 / 3.
    EXPECT_TRUE(around.MeanAround(10, 10, 300, 3500, mean)) << "clipped to the tile";
    EXPECT_DOUBLE_EQ(mean, (3000.0 + 6500.0 + 6000.0) / 3.0);
}

}  // namespace
