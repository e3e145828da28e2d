// The clip file's view of the program store: stored tiles and the unsaved tile in memory
// within the area, every object header, and a depth mark of the store reaching the clip
// file as a point line.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "frame/app/MarinerDepthSettings.h"
#include "frame/app/VoyageRecords.h"
#include "mariner/MarinerObjectStore.h"
#include "mariner/MarinerStoreAccess.h"
#include "mariner/MarkEditing.h"
#include "sensors/DepthRecording.h"
#include "tests/support/TempProgramFolder.h"

namespace {

// Runs the clip file's store source against a real store opened in a temporary folder. The tests
// write depth tiles or symbol marks into that store and then read them back through the source,
// either cell by cell for a small area or as a finished clip file. The tile in memory and its
// dirty flag are globals shared with the depth recording, so both are reset before and after each
// test.
class StoreClip3DSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDepthRecording();
        DepthTileDirty = false;
        MarinerObjectStore::Folders f;
        f.dataFolder = f.depthFolder = folder.Path() / "Data_A";
        f.replayFolder = folder.Path() / "Replay";
        ASSERT_TRUE(store.OpenStore(f));
    }
    void TearDown() override {
        store.CloseStore();
        ResetDepthRecording();
        DepthTileDirty = false;
    }

    // The area around one cell's centre.
    static Clip3DArea AreaAround(const geodesy::UnitPoint& p) {
        geodesy::GeoRect r;
        r.west = p.lon - 10;
        r.east = p.lon + 10;
        r.south = p.lat - 10;
        r.north = p.lat + 10;
        return Clip3DAreaOf(r);
    }
    // Keeps the values in the order the source delivers them, so a cell reported twice or from
    // both places would show up in the comparison.
    std::vector<std::int32_t> DepthsIn(const Clip3DArea& area) {
        std::vector<std::int32_t> out;
        source.DepthTileCells(area, [&](const Clip3DTileCell& c) { out.push_back(c.value); });
        return out;
    }

    // Declaration order matters: the source is built on the store, and the folder is destroyed
    // last, after the store that has its files there.
    testsupport::TempProgramFolder folder{"clip-source"};
    MarinerObjectStore store;
    StoreClip3DSource source{store};
};

TEST_F(StoreClip3DSourceTest, CellsOfTheAreaComeFromTheStoreOrFromTheUnsavedTile) {
    const DepthTileNumber tile = TileOf(DepthTileKey{40, 12});
    StoreDepthTileFile file(store);
    ASSERT_TRUE(file.Write(KeyOf(tile), {DepthTileCell{10, 10, 123, 1, 0}, DepthTileCell{200, 200, 456, 1, 0}}));
    const DepthGridGeometry g = RecordingGridGeometry();
    const Clip3DArea nearFirst = AreaAround(CellCentre(tile, 10, 10, g));
    EXPECT_EQ(DepthsIn(nearFirst), std::vector<std::int32_t>{123}) << "the other cell lies outside";

    // Unsaved soundings of the same tile are the newer ones.
    DepthGrid.memoryTile = tile;
    DepthGrid.memoryTileValid = true;
    // The index is column times the tile side plus row, and must agree with the column and row
    // held in the cell.
    DepthTileInMemory[10 * kDepthTileSide + 10] = DepthTileCell{10, 10, 150, 2, 0};
    DepthTileDirty = true;
    EXPECT_EQ(DepthsIn(nearFirst), std::vector<std::int32_t>{150});
    // Only the flag changes here: memory still holds 150, yet the source goes back to the stored
    // 123.
    DepthTileDirty = false;
    EXPECT_EQ(DepthsIn(nearFirst), std::vector<std::int32_t>{123}) << "written back: the record counts";
}

TEST_F(StoreClip3DSourceTest, ADepthMarkOfTheStoreBecomesAClipPoint) {
    PointEditState state;
    state.ownDepthM = 12.34;
    MarkEditing editing(store, state);
    const geodesy::UnitPoint at{geodesy::LonToUnits(10.5), geodesy::LatToUnits(54.25)};
    ASSERT_TRUE(editing.AddSymbolMark(EnginePosition{at.lon, at.lat}, kMarkDepth, 3));
    // This mark lies 50000 units east, still inside the 100000 unit view below, so its position
    // cannot be why it yields no point.
    ASSERT_TRUE(editing.AddSymbolMark(EnginePosition{at.lon + 50000, at.lat}, 42, 3));
    int headers = 0;
    source.ObjectHeaders([&](const MarinerObjectHeader&) { ++headers; });
    EXPECT_EQ(headers, 2);

    geodesy::GeoRect view;
    view.west = at.lon - 100000;
    view.east = at.lon + 100000;
    view.south = at.lat - 100000;
    view.north = at.lat + 100000;
    Clip3DInputs inputs;
    inputs.source = kClip3DSoundings;
    inputs.area = Clip3DAreaOf(view);
    inputs.store = &source;
    // Every position converts successfully to the same pixel, so the test needs no chart.
    inputs.positionToPixel = [](const geodesy::UnitPoint&, int& x, int& y) {
        x = y = 5;
        return true;
    };
    const std::filesystem::path clip = folder.Path() / "Clip3D.vtk";
    const Clip3DResult result = WriteClip3DFile(clip, inputs);
    ASSERT_TRUE(result.written);
    EXPECT_EQ(result.points, 1) << "only the depth mark carries a depth";
    std::ifstream in(clip);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The depth of 12.34 m is written as a negative height. The search stops after one decimal, so
    // further digits may follow.
    EXPECT_NE(text.find(" -12.3"), std::string::npos) << text;
}

}  // namespace
