// The voyage records in the running program: the data page's copy writes an archive of the
// program's store and reads it back, the log page's ENC report opens the report window,
// the 1 s supervision records the ENC usage and the replay minute, the replay button
// opens the replay window, and the AIS data window's replay start reaches it.
#include <gtest/gtest.h>
#include <cstdlib>

#include <QDateEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "AppTestSupport.h"
#include "BundledChartWindowTest.h"
#include "chartdata/windows/TLegend.h"
#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/IMarinerStore.h"
#include "frame/app/AppWindows.h"
#include "frame/app/MainLoop.h"
#include "frame/app/MarinerStoreHost.h"
#include "frame/app/VoyageRecords.h"
#include "frame/app/VoyageRecordsWiring.h"
#include "frame/core/SettingsRecord.h"
#include "mariner/records/EncUsageRecord.h"
#include "mariner/records/ReplayFile.h"
#include "platform/geodesy/Geodesy.h"
#include "sensors/OwnShipPosition.h"
#include "sensors/OwnShipState.h"
#include "sensors/SensorConfig.h"
#include "sensors/SensorCounters.h"
#include "sensors/TAisDbDlg.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

class VoyageRecordsWiringTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetStoreWiringState();
        SetChartCoreFactory([this] { return std::make_unique<FakeChartCore>(script); });
        form = std::make_unique<TForm1>();
        CreateAppWindows(form.get());
        form->ExitWait = 0ms;
        FormsReady = true;
        ASSERT_TRUE(RunStartup(*form));
    }
    void TearDown() override {
        DestroyAppWindows();
        form.reset();
        SetChartCoreFactory({});
        SetMarinerStore(nullptr);
        SetVoyageRecords(nullptr);
        SettingsRecord.RecordingTrackId = 0;
        ResetAppGlobals();
        ResetOwnShipState();
        SensorFrame = SensorFrameLinks{};
        SensorSettings.shipPosSwap = false;
        SensorTimeouts.fill(-1);
    }

    TempProgramFolder folder;
    FakeChartCore::Script script;
    TraceCapture traces;
    BoxRecorder boxes;
    std::unique_ptr<TForm1> form;
};

TEST_F(VoyageRecordsWiringTest, DataCopyWritesTheStoreIntoAnArchiveAndReadsItBack) {
    MarinerObjectHeader h{};
    h.type = kObjectSymbol;
    h.id = ObjectStore().AllocateObjectId(kObjectSymbol);
    h.startLat = 35700000;
    h.startLon = 6300000;
    h.time = 1700000000;
    h.colour = 1;
    std::strcpy(h.name, "<b>buoy</b>");
    ASSERT_EQ(MarinerStore().AddHeader(h), IMarinerStore::AddResult::Added);

    MarinerDataTransfer out;
    out.file = folder.Path() / "backup.zip";
    out.exportData = true;
    out.symbols = true;
    ASSERT_TRUE(VoyageRecords().BackupRestoreMarinerData(out));
    EXPECT_TRUE(fs::exists(folder.Path() / "backup.zip"));
    EXPECT_TRUE(fs::exists(folder.Path() / "backup.txt"));
    EXPECT_TRUE(boxes.Saw("Wrote 1 symbol."));
    // The Data page's date shows "no limit": the report says that everything was taken.
    std::ifstream reportFile(folder.Path() / "backup.txt", std::ios::binary);
    const std::string report((std::istreambuf_iterator<char>(reportFile)), std::istreambuf_iterator<char>());
    EXPECT_NE(report.find("\nAll, with no date limit\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("1980"), std::string::npos) << report;

    // Back into the store after the symbol went: it is there again, under a new id.
    ObjectStore().DeleteObject(kObjectSymbol, h.id);
    MarinerDataTransfer in;
    in.file = out.file;
    in.symbols = true;
    ASSERT_TRUE(VoyageRecords().BackupRestoreMarinerData(in));
    MarinerObjectHeader found{};
    EXPECT_EQ(ObjectStore().IdFile().ReadByKey(kIdByStartIndex, TypeStartKey(kObjectSymbol, h.startLat, h.startLon),
                                               &found, sizeof found),
              ctree::kOk);
    EXPECT_STREQ(found.name, "<b>buoy</b>");
}

TEST_F(VoyageRecordsWiringTest, SupervisionRecordsEncUsageAndTheLogPageShowsItsReport) {
    for (int i = 0; i < 2; ++i) form->iTimers1Timer3();
    const fs::path usage = folder.Path() / "Log" / "ENCused.dat";
    ASSERT_TRUE(fs::exists(usage));
    EXPECT_EQ(fs::file_size(usage), kEncUsageFileBytes);
    ClickControl(form.get(), "btn12hENC");
    ASSERT_NE(DlgFileEdit, nullptr);
    EXPECT_TRUE(DlgFileEdit->isVisible());
    EXPECT_TRUE(DlgFileEdit->encReport);
    EXPECT_TRUE(DlgFileEdit->Memo->toPlainText().startsWith(QStringLiteral("ENC 12 hr.log ")));
    EXPECT_EQ(DlgFileEdit->headerLines, 3);
}

TEST_F(VoyageRecordsWiringTest, ReplayRecordingAndTheReplayWindow) {
    OwnShipState.position1Lat = 59.5;
    OwnShipState.position1Lon = 10.5;
    PositionReceived = true;
    const QTime recorded = QTime::currentTime();
    form->iTimers1Timer3();
    const fs::path day = ReplayFilePath(folder.Path() / "Replay", QDate::currentDate());
    ASSERT_TRUE(fs::exists(day));
    const auto size = fs::file_size(day);
    EXPECT_GE(size, 40u);
    form->iTimers1Timer3();
    EXPECT_EQ(fs::file_size(day), size) << "once a minute";

    ClickControl(form.get(), "btnReplay");
    ASSERT_NE(ReplayDlg, nullptr);
    EXPECT_TRUE(ReplayDlg->isVisible());
    ASSERT_TRUE(AisDataWindowHooks.startReplay);
    AisDataWindowHooks.startReplay(QDateTime(QDate::currentDate(), QTime(0, 0)), 211000001);
    // The one recorded minute is shown (the replay then ends: there is no next one).
    const QTime shown = ReplayDlg->dtpTime->time();
    EXPECT_LE(std::abs((shown.hour() * 60 + shown.minute()) - (recorded.hour() * 60 + recorded.minute())), 1)
        << "the recorded minute was found";
    ReplayDlg->hide();
    EXPECT_FALSE(form->btnReplay->isChecked()) << "hiding the window leaves replay mode";
}

// The side panel's clock during a replay: the replayed day and minute from the first
// minute shown, through the supervision ticks, and the present time again once the
// navigator leaves the replay.
TEST_F(VoyageRecordsWiringTest, TheClockShowsTheReplayedTimeAndThePresentOneAfter) {
    const QDate day = QDate::currentDate().addDays(-1);
    fs::create_directories(folder.Path() / "Replay");
    {
        std::ofstream out(ReplayFilePath(folder.Path() / "Replay", day), std::ios::binary);
        for (const int minute : {15 * 60 + 25, 15 * 60 + 26}) {
            ReplayRecord r{};
            r.minute = static_cast<std::uint16_t>(minute);
            r.kind = kReplayOwnShip;
            r.lat = geodesy::LatToUnits(59.5);
            r.lon = geodesy::LonToUnits(10.5);
            r.speed = 120;
            out.write(reinterpret_cast<const char*>(&r), sizeof r);
        }
    }
    const auto clockAt = [](const QDateTime& t) { return t.toString(QStringLiteral("dd.MM.yy  HH:mm")); };
    form->iTimers1Timer3();
    ASSERT_EQ(form->TimeLabel->text(), clockAt(QDateTime::currentDateTime()));

    ClickControl(form.get(), "btnReplay");
    ASSERT_NE(ReplayDlg, nullptr);
    ASSERT_TRUE(ReplayDlg->isVisible());
    ReplayDlg->dtpDate->setDate(day);
    ReplayDlg->dtpTime->setTime(QTime(15, 25));
    ReplayDlg->btnStart->click();
    const QString replayed = clockAt(QDateTime(day, QTime(15, 25)));
    EXPECT_EQ(form->TimeLabel->text(), replayed);
    form->iTimers1Timer3();
    EXPECT_EQ(form->TimeLabel->text(), replayed) << "the supervision tick put the present time back";

    ClickControl(form.get(), "btnReplay");
    ASSERT_FALSE(form->btnReplay->isChecked());
    const QString shown = form->TimeLabel->text();
    EXPECT_TRUE(shown == clockAt(QDateTime::currentDateTime()) ||
                shown == clockAt(QDateTime::currentDateTime().addSecs(-60)))
        << shown.toStdString();
}

// The chart-state record's flags, each from what the navigator sees when the minute is
// recorded; the offset record follows the chart state while the offset panel is shown.
TEST_F(VoyageRecordsWiringTest, ReplayChartStateFlags) {
    struct Case {
        const char* what;
        bool offsetShown, autoDown, int1, covered, received, deadReckoning, position1Alive, position2Alive, swap;
        std::uint16_t flags;
    };
    const Case cases[] = {
        {"nothing", false, false, true, false, false, false, false, false, false, 0},
        {"offset panel", true, false, true, false, false, false, false, false, false, kReplayOffsetShown},
        {"Auto down", false, true, true, false, false, false, false, false, false, kReplayAutoFollow},
        {"S-52 presentation", false, false, false, false, false, false, false, false, false, kReplayS52},
        {"chart coverage", false, false, true, true, false, false, false, false, false, kReplayCovered},
        {"fix from Position 1", false, false, true, false, true, false, true, false, false,
         kReplayPositionFix | kReplayPrimarySensor},
        {"dead reckoning", false, false, true, false, true, true, true, false, false, kReplayPrimarySensor},
        {"Position 2 only", false, false, true, false, true, false, false, true, false, kReplayPositionFix},
        {"swapped, Position 2 alive", false, false, true, false, true, false, true, true, true, kReplayPositionFix},
        {"swapped, Position 2 lost", false, false, true, false, true, false, true, false, true,
         kReplayPositionFix | kReplayPrimarySensor},
    };
    OwnShipState.position1Lat = 59.5;
    OwnShipState.position1Lon = 10.5;
    OwnShipState.manualOffsetLat = 0.01;
    OwnShipState.manualOffsetLon = -0.02;
    QToolButton* autoBtn = form->ToolButton(QStringLiteral("AutoBtn"));
    ASSERT_NE(autoBtn, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form->btnPosOffset->setChecked(c.offsetShown);
        form->btnPosOffsetClick();
        autoBtn->setChecked(c.autoDown);
        SettingsRecord.Int1Symbols = c.int1 ? 1 : 0;
        script.positionCovered = c.covered;
        PositionReceived = c.received;
        SensorFrame.drActive = c.deadReckoning;
        OwnShipState.positionSource = c.deadReckoning ? kPositionSourceDeadReckoning : 1;
        SensorTimeouts[kCounterPosition1] = c.position1Alive ? 5 : -1;
        SensorTimeouts[kCounterPosition2] = c.position2Alive ? 5 : -1;
        SensorSettings.shipPosSwap = c.swap;
        const ReplayChartState chart = ReplayChartStateOf(*form);
        EXPECT_EQ(chart.flags, c.flags);
        if (c.offsetShown) {
            EXPECT_EQ(+chart.offset.lat, geodesy::LatToUnits(0.01));
            EXPECT_EQ(+chart.offset.lon, geodesy::LonToUnits(-0.02));
        }
    }

    // Recorded: own ship, chart state and offset, no targets; both state records carry
    // the same scale step and flags.
    form->btnPosOffset->setChecked(true);
    form->btnPosOffsetClick();
    SettingsRecord.Int1Symbols = 0;
    PositionReceived = true;
    form->iTimers1Timer3();
    const fs::path day = ReplayFilePath(folder.Path() / "Replay", QDate::currentDate());
    std::ifstream in(day, std::ios::binary);
    std::vector<ReplayRecord> records(3);
    ASSERT_TRUE(in.read(reinterpret_cast<char*>(records.data()), 3 * sizeof(ReplayRecord)));
    EXPECT_EQ(+records[1].kind, kReplayChartState);
    EXPECT_EQ(+records[2].kind, kReplayOffset);
    EXPECT_EQ(+records[2].lat, geodesy::LatToUnits(0.01));
    EXPECT_NE(records[1].course & kReplayOffsetShown, 0);
    EXPECT_NE(records[1].course & kReplayS52, 0);
    EXPECT_EQ(+records[2].course, +records[1].course);
    EXPECT_EQ(+records[2].speed, +records[1].speed);
}

// The bundled cell in the main view: the minute recorded names it with its producing
// agency, edition and update as its data set identification holds them.
class VoyageRecordsRealChartTest : public BundledChartWindowTest {};

TEST_F(VoyageRecordsRealChartTest, EncUsageNamesTheCellInView) {
    TForm1& f = Start();
    ASSERT_NE(Legend, nullptr);

    // Off Annapolis at 1:40 000; the display tick takes the new picture's datasets.
    ASSERT_TRUE(ShowChartAt(38.9500, -76.4000, 40000));
    TMapLegendData cell;
    for (const TMapLegendData& e : Legend->LegendData())
        if (e.atPosition && e.datasetName.rfind("US4MD81M", 0) == 0) cell = e;
    ASSERT_FALSE(cell.datasetName.empty()) << "the cell is not in the legend's list";

    // The minute recorded at start-up had no chart yet: start the record's minute afresh.
    ConnectVoyageRecordWindows(&f);
    const std::time_t before = std::time(nullptr);
    f.iTimers1Timer3();
    const std::time_t after = std::time(nullptr);
    const std::vector<EncUsageSlot> usage = ReadEncUsage(folder.Path() / "Log" / "ENCused.dat");
    ASSERT_EQ(usage.size(), static_cast<std::size_t>(kEncUsageSlots));
    // The tick may have crossed into the next minute.
    const EncUsageSlot* recorded = nullptr;
    for (std::time_t t : {before, after}) {
        std::tm local{};
        localtime_r(&t, &local);
        const EncUsageSlot& s = usage[static_cast<std::size_t>(EncUsageSlotIndex(local.tm_hour, local.tm_min))];
        if (s.agency != 0 && s.agency != kEncUsageEndMark) recorded = &s;
    }
    ASSERT_NE(recorded, nullptr) << "no minute recorded with a cell";
    EXPECT_EQ(+recorded->agency, 550);
    EXPECT_EQ(std::string(recorded->cell, sizeof recorded->cell), "US4MD81M");
    EXPECT_EQ(+recorded->edition, 31);
    EXPECT_EQ(+recorded->update, 3);
    EXPECT_GT(+recorded->editionDate, 0);
    EXPECT_EQ(+recorded->editionDate, static_cast<int>(cell.editionDate));
    EXPECT_EQ(+recorded->updateDate, static_cast<int>(cell.updateDate));
}

}  // namespace
