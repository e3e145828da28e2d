// The side panel's track button says what a press does, in the language in use: "Start"
// while no track is recorded, "Stop" while one is, on the workstation fed over UDP.
#include <gtest/gtest.h>

#include <filesystem>

#include <QToolButton>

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

}  // namespace
