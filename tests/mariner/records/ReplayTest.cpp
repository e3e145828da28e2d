// Replay files: recording once a minute, seeking, stepping into the own-ship state and the
// target table, and the replay window's pacing on a fake clock (its 1 s calls).
#include "mariner/records/ReplayFile.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimeEdit>

#include <fstream>

#include "frame/core/GlobalTables.h"
#include "frame/core/OwnShipState.h"
#include "mariner/TReplayDlg.h"
#include "platform/geodesy/Geodesy.h"
#include "sensors/TargetUpdate.h"
#include "tests/support/TempProgramFolder.h"
#include "tests/support/WidgetApplication.h"

namespace fs = std::filesystem;

namespace {

void ClearTargets() { ClearTargetTable(); }

// Year 126 is 2026, so these times fall on the same date as the fixture's day, from which the
// tests build the file name.
std::tm At(int hour, int minute, int second = 0) {
    std::tm t{};
    t.tm_year = 126;
    t.tm_mon = 11;
    t.tm_mday = 13;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

// Writes the records as raw memory, so the file layout is the layout of ReplayRecord itself. An
// existing file is replaced, and the stream closes on return, before a reader opens the file.
void WriteRecords(const fs::path& file, const std::vector<ReplayRecord>& records) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(records.data()),
              static_cast<std::streamsize>(records.size() * sizeof(ReplayRecord)));
}

class ReplayTest : public testing::Test {
protected:
    // The own-ship state, the target table and its links are globals shared by the tests in this
    // process. They are reset before and after each test, so that nothing played back here leaks
    // into another one.
    void SetUp() override {
        ClearTargets();
        OwnShipState = OwnShipStateRecord{};
        TargetLinks = TargetTableLinks{};
        // Answers for the own-ship position, so the target code takes it as known without any
        // sensor behind it.
        TargetLinks.ownPositionKnown = [] { return true; };
    }
    void TearDown() override {
        ClearTargets();
        TargetLinks = TargetTableLinks{};
        OwnShipState = OwnShipStateRecord{};
    }
    testsupport::TempProgramFolder folder{"replay"};
    fs::path replay = folder.Path() / "Replay";
    QDate day{2026, 12, 13};
};

// One minute is five records of 24 bytes: own ship, chart state and three targets, 120 bytes in
// all.
TEST_F(ReplayTest, ThreeTargetsAndTheOffsetAdd120BytesAMinuteOnce) {
    OwnShipState.position1Lat = 59.5;
    OwnShipState.position1Lon = 10.5;
    // Chosen so that rounding would show: to the nearest tenth these three values would be stored
    // as 124, 451 and 450, where truncation gives 123, 450 and 449.
    OwnShipState.sog1 = 12.39f;
    OwnShipState.cog1 = 45.06f;
    OwnShipState.heading1 = 44.99f;
    for (int i = 0; i < 3; ++i) {
        TargetTable[10 + i].key = 100 + i;
        TargetTable[10 + i].pos = EnginePosition{1000 * i, 2000 * i};
    }
    ReplayChartState chart;
    chart.flags = kReplayOffsetShown | kReplayAutoFollow;
    chart.scaleStep = 7;
    ReplayRecorder recorder;
    // Sixty calls within 14:00 must leave a single set of records. The recorder remembers the
    // minute it wrote, so the same object has to be used for all the calls.
    for (int s = 0; s < 60; ++s) recorder.Append(replay, At(14, 0, s), chart);
    const fs::path file = ReplayFilePath(replay, day);
    EXPECT_EQ(file.filename(), "261213.rpl");
    EXPECT_EQ(fs::file_size(file), 120u);
    recorder.Append(replay, At(14, 1), chart);
    EXPECT_EQ(fs::file_size(file), 240u);
    ReplayReader in(file);
    ReplayRecord own{};
    ASSERT_TRUE(in.Next(own));
    // The minute is counted from midnight: 14:00 is 840.
    EXPECT_EQ(+own.minute, 14 * 60);
    EXPECT_EQ(+own.kind, kReplayOwnShip);
    EXPECT_EQ(+own.speed, 123) << "tenths truncated";
    EXPECT_EQ(+own.course, 450);
    EXPECT_EQ(+own.heading, 449);
    ReplayRecord state{};
    ASSERT_TRUE(in.Next(state));
    EXPECT_EQ(+state.kind, kReplayChartState);
    // A chart state record has no fields of its own: the scale step travels in speed and the flags
    // in course.
    EXPECT_EQ(+state.speed, 7);
    EXPECT_EQ(+state.course, chart.flags);
    // No position yet: nothing recorded.
    OwnShipState.position1Lat = 0.0;
    // 14:02 is a new minute and would add another 120 bytes. A latitude of 0 is enough to count as
    // no position, although the longitude is still 10.5.
    recorder.Append(replay, At(14, 2), chart);
    EXPECT_EQ(fs::file_size(file), 240u);
}

TEST_F(ReplayTest, AisAndRadarKeysAndTheSeekToTheFirstRecordedMinute) {
    const std::int32_t lon = geodesy::LonToUnits(10.5), lat = geodesy::LatToUnits(59.5);
    // The second field tells what a record is: the own-ship mark, a nine-digit number for an AIS
    // vessel, or a small number such as 12 for a radar target. Speed, course and heading follow
    // the position in tenths, so 905 is 90.5 degrees.
    WriteRecords(ReplayFilePath(replay, day),
                 {
                     ReplayRecord{14 * 60, kReplayOwnShip, lon, lat, 100, 900, 905},
                     ReplayRecord{14 * 60, 123456789, lon + 10000, lat, 80, 1800, 181},
                     ReplayRecord{14 * 60, 12, lon, lat + 10000, 50, 2700, 0},
                     ReplayRecord{14 * 60 + 1, kReplayOwnShip, lon, lat + 500, 100, 900, 905},
                 });
    ReplayPlayer player;
    // 12:30 is minute 750 and the first record is at 840. Seek accepts the first minute at or
    // after the one asked for and holds its record until Step plays it.
    ASSERT_TRUE(player.Seek(ReplayFilePath(replay, day), 12 * 60 + 30));
    EXPECT_EQ(+player.Held().minute, 14 * 60) << "from 12:30 in a file starting 14:00";
    std::vector<int> shown;
    ReplayHooks hooks;
    hooks.showMinute = [&](int m) { shown.push_back(m); };
    // One step plays all the records of a minute, here the own ship and both targets, and returns
    // true because 14:01 is still to come.
    EXPECT_TRUE(player.Step(hooks));
    EXPECT_EQ(shown, std::vector<int>{14 * 60});
    EXPECT_NEAR(OwnShipState.position1Lat, 59.5, 1e-6);
    EXPECT_FLOAT_EQ(OwnShipState.cog1, 90.0f);
    EXPECT_NEAR(OwnShipState.heading1, 90.5f, 1e-4);
    const int ais = FindTargetSlot(kTargetAisVessel, 123456789);
    ASSERT_GE(ais, 0);
    EXPECT_EQ(+TargetTable[ais].kind, kTargetAisVessel);
    EXPECT_NEAR(+TargetTable[ais].cog, 180.0f, 1e-4);
    const int radar = FindTargetSlot(kTargetRadar, 12);
    ASSERT_GE(radar, 0);
    EXPECT_EQ(+TargetTable[radar].kind, kTargetRadar);
    // Plays 14:01, the last minute in the file; false means that nothing is left after it.
    EXPECT_FALSE(player.Step(hooks)) << "the last minute ends the file";
    EXPECT_FALSE(player.Seek(ReplayFilePath(replay, day), 15 * 60)) << "nothing at or after 15:00";
    EXPECT_FALSE(player.Seek(replay / "missing.rpl", 0));
}

TEST_F(ReplayTest, WindowAtFactor60TakesOneSecondAMinute) {
    ASSERT_TRUE(testsupport::EnsureWidgetApplication());
    const std::int32_t lon = geodesy::LonToUnits(10.5), lat = geodesy::LatToUnits(59.5);
    std::vector<ReplayRecord> records;
    // Minutes 600 to 604 are 10:00 to 10:04. The latitude grows by 100 units a minute, so the
    // position tells which record was played last.
    for (int m = 0; m < 5; ++m)
        records.push_back(
            ReplayRecord{static_cast<std::uint16_t>(600 + m), kReplayOwnShip, lon, lat + 100 * m, 100, 0, 0});
    WriteRecords(ReplayFilePath(replay, day), records);
    TReplayDlg dlg;
    dlg.replayFolder = replay;
    int stopped = 0;
    dlg.onStopped = [&] { ++stopped; };
    dlg.dtpDate->setDate(day);
    dlg.dtpTime->setTime(QTime(9, 0));
    // Slider position 10 is factor 60. The interval is 60 seconds divided by the factor, so a
    // recorded minute takes one call of Second().
    dlg.tbSpd->setValue(10);
    EXPECT_EQ(dlg.Factor(), 60);
    EXPECT_EQ(dlg.Interval(), 1);
    // Start only seeks: it moves the time from 9:00 to the first recorded minute and enables
    // btnSpd, which then starts the run.
    dlg.btnStart->click();
    EXPECT_EQ(dlg.dtpTime->time(), QTime(10, 0));
    EXPECT_TRUE(dlg.btnSpd->isEnabled());
    dlg.btnSpd->click();
    EXPECT_TRUE(dlg.Running());
    EXPECT_FALSE(dlg.btnStart->isEnabled());
    // The test calls Second() itself in place of the one-second timer, so no real time has to
    // pass.
    dlg.Second();
    EXPECT_EQ(dlg.dtpTime->time(), QTime(10, 1));
    dlg.Second();
    EXPECT_EQ(dlg.dtpTime->time(), QTime(10, 2));
    // At 10:02 the record with m = 2 is in force, hence lat + 200.
    EXPECT_NEAR(OwnShipState.position1Lat, geodesy::UnitsToDegrees(lat + 200), 1e-9);
    dlg.Second();
    // The fourth call reaches 10:04, the last record, and the run stops by itself.
    dlg.Second();
    EXPECT_EQ(stopped, 1) << "the end of the file stops the run";
    EXPECT_FALSE(dlg.Running());
    EXPECT_FALSE(dlg.btnSpd->isEnabled());
    // Factor 1: a minute every 60 seconds.
    dlg.tbSpd->setValue(0);
    EXPECT_EQ(dlg.Interval(), 60);
}

// Return and Space are the window's keys whichever control has the focus: Return seeks
// ("Show positions") and Space starts and stops the run, not the focused button or editor.
TEST_F(ReplayTest, WindowKeysActWhicheverControlHasTheFocus) {
    ASSERT_TRUE(testsupport::EnsureWidgetApplication());
    const std::int32_t lon = geodesy::LonToUnits(10.5), lat = geodesy::LatToUnits(59.5);
    std::vector<ReplayRecord> records;
    for (int m = 0; m < 3; ++m)
        records.push_back(ReplayRecord{static_cast<std::uint16_t>(600 + m), kReplayOwnShip, lon, lat, 100, 0, 0});
    WriteRecords(ReplayFilePath(replay, day), records);
    TReplayDlg dlg;
    dlg.replayFolder = replay;
    dlg.dtpDate->setDate(day);
    // Sends both halves of a key stroke straight to the control, so the windows need not be shown
    // or focused. The release matters because a Qt button clicks on the release of Space, and the
    // text " " is what an editor would insert if the key got through to it.
    const auto press = [](QWidget* focused, Qt::Key key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
        QApplication::sendEvent(focused, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
        QApplication::sendEvent(focused, &up);
    };
    // The name goes into SCOPED_TRACE, so a failure inside the loop tells which control had the
    // key.
    struct Case {
        const char* focus;
        QWidget* control;
    };
    const Case cases[] = {{"time editor", dlg.dtpTime}, {"Show positions", dlg.btnStart}, {"speed box", dlg.txSpd}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focus);
        dlg.StopReplay();
        // 9:30 lies before the first record, so a seek that worked is visible as a jump to 10:00.
        dlg.dtpTime->setTime(QTime(9, 30));
        press(c.control, Qt::Key_Return);
        EXPECT_EQ(dlg.dtpTime->time(), QTime(10, 0)) << "Return sought the first recorded minute";
        ASSERT_TRUE(dlg.btnSpd->isEnabled());
        press(c.control, Qt::Key_Space);
        EXPECT_TRUE(dlg.Running()) << "Space started the run";
        EXPECT_TRUE(dlg.btnSpd->isChecked());
        EXPECT_FALSE(dlg.btnStart->isDown()) << "the focused button was not pressed by the key";
        // Sent to the toggle button itself: if both the window and the button acted on the key,
        // the two toggles would cancel out and the run would go on.
        press(dlg.btnSpd, Qt::Key_Space);
        EXPECT_FALSE(dlg.Running()) << "Space again stopped it";
    }
    // With "Start" disabled Space is the focused control's own key again.
    dlg.StopReplay();
    press(dlg.ckDR, Qt::Key_Space);
    EXPECT_FALSE(dlg.Running());
}

}  // namespace
