// The side panel's track button says what a press does, in the language in use: "Start"
// while no track is recorded, "Stop" while one is, on the workstation fed over UDP. The
// replay window's start button likewise, while the replay stands and while it runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include <QPushButton>
#include <QToolButton>

#include "frame/app/AppWindows.h"
#include "mariner/records/ReplayFile.h"

#include "RunningWorkstation.h"
#include "frame/core/SettingsRecord.h"
#include "tests/support/KeyboardChoice.h"
#include "tests/support/VisibleClick.h"

namespace {

using namespace runningworkstation;

class TrackButtonWords : public RunningWorkstationFixture {
protected:
    void InstallLanguageFiles() {
        const std::filesystem::path assets(ZAVIVU_SOURCE_ASSETS);
        for (const char* file : {"english.lng", "norsk.lng"})
            std::filesystem::copy_file(assets / file, folder.Path() / file,
                                       std::filesystem::copy_options::overwrite_existing);
    }
    void Press() { ASSERT_TRUE(testsupport::ClickVisible(form->btnTrack)); }
    QString Caption() const { return form->btnTrack->text(); }
};

TEST_F(TrackButtonWords, TheCaptionSaysStartOrStopInTheLanguageInUse) {
    InstallLanguageFiles();
    TForm1& f = Start([](SettingsRecordData& s) { s.language = 1; });  // english, norsk
    ASSERT_EQ(f.cmbLanguage->currentText(), QStringLiteral("norsk"));
    // A new installation with a position input shows its window with the first fix.
    ASSERT_TRUE(FirstFix(kStartLat, kStartLon));
    ASSERT_TRUE(WaitUntilShown());
    EXPECT_EQ(Caption(), QStringLiteral("Start"));

    ASSERT_NO_FATAL_FAILURE(Press());
    ASSERT_NE(+SettingsRecord.RecordingTrackId, 0u) << "the recording started";
    EXPECT_TRUE(f.btnTrack->isChecked());
    EXPECT_EQ(Caption(), QStringLiteral("Stopp"));

    // Switched to English while recording: the caption follows at once.
    ASSERT_TRUE(testsupport::ChooseByKeys(f.cmbLanguage, QStringLiteral("english")));
    EXPECT_EQ(Caption(), QStringLiteral("Stop"));

    ASSERT_NO_FATAL_FAILURE(Press());
    EXPECT_EQ(+SettingsRecord.RecordingTrackId, 0u) << "the recording stopped";
    EXPECT_FALSE(f.btnTrack->isChecked());
    EXPECT_EQ(Caption(), QStringLiteral("Start"));
}

TEST_F(TrackButtonWords, TheReplaySpeedButtonSaysStartOrStopInTheLanguageInUse) {
    InstallLanguageFiles();
    TForm1& f = Start([](SettingsRecordData& s) { s.language = 1; });  // english, norsk
    ASSERT_EQ(f.cmbLanguage->currentText(), QStringLiteral("norsk"));
    ASSERT_TRUE(FirstFix(kStartLat, kStartLon));
    ASSERT_TRUE(WaitUntilShown());
    // The supervision records the minute that the replay then shows.
    f.iTimers1Timer3();
    const std::filesystem::path day = ReplayFilePath(folder.Path() / "Replay", QDate::currentDate());
    ASSERT_TRUE(std::filesystem::exists(day));
    // A second minute after it, as the next minute's supervision would record it, so that
    // the replay has a minute to run on to.
    {
        std::ifstream in(day, std::ios::binary);
        std::vector<ReplayRecord> records;
        for (ReplayRecord r{}; in.read(reinterpret_cast<char*>(&r), sizeof r);) records.push_back(r);
        ASSERT_FALSE(records.empty());
        std::ofstream out(day, std::ios::binary | std::ios::app);
        for (ReplayRecord r : records) {
            r.minute = static_cast<std::uint16_t>(records.back().minute + 1);
            out.write(reinterpret_cast<const char*>(&r), sizeof r);
        }
    }

    ASSERT_NO_FATAL_FAILURE(OpenLogPage());
    ASSERT_TRUE(testsupport::ClickVisible(f.btnReplay));
    ASSERT_TRUE(ReplayDlg->isVisible());
    QPushButton* speed = ReplayDlg->btnSpd;
    EXPECT_EQ(speed->text(), QStringLiteral("Start"));
    ASSERT_TRUE(testsupport::ClickVisible(ReplayDlg->btnStart));
    ASSERT_TRUE(speed->isEnabled()) << "the recorded minute was not found";
    ASSERT_TRUE(testsupport::ClickVisible(speed));
    ASSERT_TRUE(ReplayDlg->Running());
    EXPECT_EQ(speed->text(), QStringLiteral("Stopp"));

    // Switched to English while the replay runs: the caption follows at once.
    ASSERT_TRUE(testsupport::ChooseByKeys(f.cmbLanguage, QStringLiteral("english")));
    EXPECT_EQ(speed->text(), QStringLiteral("Stop"));
    ASSERT_TRUE(testsupport::ClickVisible(speed));
    EXPECT_FALSE(ReplayDlg->Running());
    EXPECT_EQ(speed->text(), QStringLiteral("Start"));
}

}  // namespace
