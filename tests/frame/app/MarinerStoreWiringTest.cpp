// The mariner object store in the program: opened at start-up in data folder A, the track
// button recording into it, the target window's Save, the data-folder switch, the
// recorded track still there after a restart, and a damaged store file ending the start
// with the "cTree" message and left as it was.
#include <gtest/gtest.h>

#include <QToolButton>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "AppTestSupport.h"
#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/IMarinerStore.h"
#include "frame/app/MainLoop.h"
#include "frame/app/MarinerStoreHost.h"
#include "frame/app/VoyageRecords.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/SettingsRecord.h"
#include "sensors/AisFiles.h"
#include "sensors/OwnShipState.h"
#include "sensors/TArpaDlg.h"

using namespace std::chrono_literals;

namespace {

class MarinerStoreWiringTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetStoreWiringState();
        SetChartCoreFactory([this] { return std::make_unique<FakeChartCore>(script); });
    }
    void TearDown() override {
        form.reset();
        SetChartCoreFactory({});
        SetMarinerStore(nullptr);
        SetVoyageRecords(nullptr);
        SettingsRecord.RecordingTrackId = 0;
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

TEST_F(MarinerStoreWiringTest, TrackButtonRecordsAndTheTrackIsThereAfterARestart) {
    ASSERT_TRUE(Start());
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "Data_A" / "mariner.db"));
    EXPECT_EQ(AisFiles.infoFile, &ObjectStore().InfoFile());

    OwnShipState.position1Lat = 54.0;
    OwnShipState.position1Lon = 10.0;
    OwnPositionKnown = true;
    ClickControl(form.get(), "btnTrack");
    const std::uint32_t id = SettingsRecord.RecordingTrackId;
    ASSERT_EQ(id, 1001u);
    // The display tick's recorded points go to the chart's store, which is this store.
    for (std::uint16_t n = 0; n < 5; ++n) {
        MarinerObjectPoint p{};
        p.id = id;
        p.number = n;
        p.lat = 32400000 + n * 100;
        p.lon = 6000000;
        ASSERT_TRUE(MarinerStore().WritePoint(p));
        ++SettingsRecord.RecordingTrackPoints;
    }
    OwnShipState.position1Lat = 54.01;
    ClickControl(form.get(), "btnTrack");  // stop: the last point and the header
    EXPECT_EQ(+SettingsRecord.RecordingTrackId, 0u);

    // The target window's Save stores a target's history.
    Arpa_typ& t = TargetTable[12];
    std::memset(&t, 0, sizeof t);
    t.key = 5;
    t.trackCount = 6;
    ASSERT_TRUE(TargetWindowHooks.saveTargetTrack);
    TargetWindowHooks.saveTargetTrack(12);
    EXPECT_EQ(+t.trackCount, 1);
    t.key = -1;

    form.reset();  // shutdown closes the store
    EXPECT_FALSE(ObjectStore().IsOpen());

    ASSERT_TRUE(Start());
    MarinerObjectHeader h;
    ASSERT_TRUE(MarinerStore().ReadHeader(id, h));
    EXPECT_EQ(+h.count, 6);  // five points and the last one at the stop
    EXPECT_EQ(ObjectStore().ReadPoints(id).size(), 6u);
    ASSERT_TRUE(MarinerStore().ReadHeader(9001, h));
    EXPECT_EQ(+h.count, 6);
    for (const auto& b : boxes.boxes) EXPECT_NE(b.caption.rfind("cTree", 0), 0u) << b.caption << ": " << b.text;
}

TEST_F(MarinerStoreWiringTest, DataFolderSwitchReopensTheStoreThere) {
    ASSERT_TRUE(Start());
    ClickControl(form.get(), "ckDbB");
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "Data_B" / "mariner.db"));
    EXPECT_TRUE(ObjectStore().IsOpen());
    EXPECT_EQ(MarinerStore().AllocateObjectId(kObjectLine), 10001u);
}

TEST_F(MarinerStoreWiringTest, DamagedStoreFileEndsTheStartAndIsKept) {
    std::filesystem::create_directories(folder.Path() / "Data_A");
    const auto file = folder.Path() / "Data_A" / "mariner.db";
    std::ofstream(file) << "damaged";
    EXPECT_FALSE(Start());
    EXPECT_TRUE(FatalErrorShown);
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes.front().caption, "cTree");
    std::ifstream in(file);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "damaged");
}

}  // namespace
