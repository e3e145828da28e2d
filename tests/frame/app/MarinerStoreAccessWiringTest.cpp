// The program's store behind the depth recording and the voyage records' depth calls:
// the tile in memory written to seadpt by SwapDepthTile, the grid walk exporting it, and
// the program's accessors gone with the window.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <typeinfo>

#include <QImage>
#include <QLabel>
#include <QPainter>

#include "AppTestSupport.h"
#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/IMarinerStore.h"
#include "frame/app/MarinerStoreHost.h"
#include "frame/app/VoyageRecords.h"
#include "mariner/MarinerObjectReader.h"
#include "mariner/MarinerStoreAccess.h"
#include "sensors/DepthRecording.h"
#include "sensors/OwnShipState.h"

using namespace std::chrono_literals;

namespace {

class MarinerStoreAccessWiringTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        ResetAppGlobals();
        ResetDisplayGlobals();
        ResetChartToolState();
        ResetOwnShipState();
        ResetDepthRecording();
        SetMarinerStore(nullptr);
        SetVoyageRecords(nullptr);
        SetChartCoreFactory([this] { return std::make_unique<FakeChartCore>(script); });
    }
    void TearDown() override {
        form.reset();
        SetChartCoreFactory({});
        SetMarinerStore(nullptr);
        SetVoyageRecords(nullptr);
        SetDepthStore(nullptr);
        SetMarinerObjectReader(nullptr);
        ResetDepthRecording();
        DepthTileDirty = false;
        ResetAppGlobals();
        ResetOwnShipState();
    }

    bool Start() {
        form = std::make_unique<TForm1>();
        CreateAppWindows(form.get());
        form->ExitWait = 0ms;
        FormsReady = true;
        return RunStartup(*form);
    }

    TempProgramFolder folder;
    FakeChartCore::Script script;
    TraceCapture traces;
    BoxRecorder boxes;
    std::unique_ptr<TForm1> form;
};

TEST_F(MarinerStoreAccessWiringTest, TheTileInMemoryGoesToSeadptAndTheGridWalkExportsIt) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(ObjectStore().DepthFile().IsOpen());
    EXPECT_NE(typeid(MarinerObjectReader()), typeid(NullMarinerObjectReader));
    EXPECT_NE(typeid(DepthStore()), typeid(IDepthStore));

    // Soundings recorded into tile (column 3, row 4), not yet written.
    const DepthTileNumber tile{3, 4};
    DepthGrid.memoryTile = tile;
    DepthGrid.memoryTileValid = true;
    DepthTileInMemory.fill(DepthTileCell{});
    DepthTileCell& cell = DepthTileInMemory[std::size_t(10) * kDepthTileSide + 20];
    cell.column = 10;
    cell.row = 20;
    cell.depth10 = 555;
    cell.count = 4;
    DepthTileDirty = true;

    ASSERT_TRUE(VoyageRecords().SwapDepthTile());
    StoreDepthTileFile file(ObjectStore());
    ASSERT_EQ(file.Keys(), (std::vector<DepthTileKey>{KeyOf(tile)}));
    std::vector<DepthTileCell> cells;
    ASSERT_TRUE(file.Read(KeyOf(tile), cells));
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(+cells[0].depth10, 555);
    DepthTileDirty = false;

    // The export walk over an area round the sounding writes it to the exchange file.
    const geodesy::UnitPoint centre = CellCentre(tile, 10, 20, RecordingGridGeometry());
    PickedArea area;
    area.corner1 = EnginePosition{centre.lon + 5000, centre.lat + 5000};
    area.corner2 = EnginePosition{centre.lon - 5000, centre.lat - 5000};
    ASSERT_TRUE(VoyageRecords().ProcessDepthGrid(area, kDepthGridExport));
    // One sounding: longitude, latitude (4 bytes each) and depth (2 bytes), little-endian.
    std::ifstream exported(folder.Path() / "Temp" / "zavivuv.dat", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(exported)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 10u);
    const auto le = [&](std::size_t at, int n) {
        std::uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(bytes[at + std::size_t(i)]);
        return v;
    };
    EXPECT_EQ(static_cast<std::int32_t>(le(0, 4)), centre.lon);
    EXPECT_EQ(static_cast<std::int32_t>(le(4, 4)), centre.lat);
    EXPECT_EQ(le(8, 2), 555u);

    // Drawing with no canvas does nothing; the window gone, so are the program's accessors.
    EXPECT_FALSE(VoyageRecords().ProcessDepthGrid(area, kDepthGridDraw));
    form.reset();
    EXPECT_EQ(typeid(MarinerObjectReader()), typeid(NullMarinerObjectReader));
    EXPECT_EQ(typeid(DepthStore()), typeid(IDepthStore));
}

TEST_F(MarinerStoreAccessWiringTest, ADataFolderSwitchKeepsTheAccessorsOnTheReopenedStore) {
    ASSERT_TRUE(Start());
    MarinerObjectHeader h{};
    h.type = kObjectLine;
    h.id = ObjectStore().AllocateObjectId(kObjectLine);
    ASSERT_EQ(ObjectStore().AddHeader(h), IMarinerStore::AddResult::Added);
    ASSERT_EQ(MarinerObjectReader().HeadersOfType(kObjectLine).size(), 1u);

    form->SelectDataFolder(2);
    ASSERT_TRUE(ObjectStore().IsOpen());
    EXPECT_TRUE(MarinerObjectReader().HeadersOfType(kObjectLine).empty());
    form->SelectDataFolder(1);
    EXPECT_EQ(MarinerObjectReader().HeadersOfType(kObjectLine).size(), 1u);
    EXPECT_NE(typeid(DepthStore()), typeid(IDepthStore));
}

// The 3D page's "Check": the next drawing walk shows the main window's check panel while
// it checks the recorded depths and hides it when done.
TEST_F(MarinerStoreAccessWiringTest, TheDepthCheckShowsTheCheckPanelWhileItRuns) {
    ASSERT_TRUE(Start());
    form->btn3DCheckClick();
    ASSERT_TRUE(form->Coverage3DCheckPending);
    ASSERT_EQ(form->CheckPanel, nullptr);
    QImage canvas(64, 64, QImage::Format_RGB32);
    QPainter painter(&canvas);
    DepthDrawCanvas = &painter;
    PickedArea area;
    area.corner1 = EnginePosition{-5000, -5000};
    area.corner2 = EnginePosition{5000, 5000};
    EXPECT_TRUE(VoyageRecords().ProcessDepthGrid(area, kDepthGridDraw));
    DepthDrawCanvas = nullptr;
    EXPECT_FALSE(form->Coverage3DCheckPending) << "the check is asked for once";
    ASSERT_NE(form->CheckPanel, nullptr) << "the check panel was never shown";
    EXPECT_EQ(form->CheckPanel->text(), QStringLiteral("Checking depths"));
    EXPECT_TRUE(form->CheckPanel->isHidden()) << "the check is over";
}

}  // namespace
