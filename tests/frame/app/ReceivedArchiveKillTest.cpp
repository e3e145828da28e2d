// The built workstation killed (SIGKILL) while the other station's archives arrive and
// are restored: whatever the moment, the next start restores every archive that was
// answered "226", and no track is stored cut or twice.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include <QElapsedTimer>
#include <QProcess>

#include "AppTestSupport.h"
#include "TrackArchive.h"
#include "frame/app/MarinerStoreHost.h"
#include "frame/app/VoyageRecords.h"
#include "frame/core/SettingsRecord.h"
#include "mariner/MarinerObjectStore.h"
#include "platform/chartengine/DemoChart.h"
#include "tests/platform/net/LoopbackAddress.h"
#include "tests/support/WorkstationProcess.h"

namespace fs = std::filesystem;

namespace {

// Bounds every long wait below, not just the start: the end of a killed or terminated process,
// curl's upload and the final restores.
constexpr int kStartBoundMs = 120000;
constexpr int kTracksPerArchive = 40;
// The check at the end takes the same number to tell a whole track from a cut one, so the archives
// and the check must share it.
constexpr int kPointsPerTrack = 2000;

class ReceivedArchiveKillTest : public ::testing::Test {
protected:
    // Only prepares the folder; the test starts the program itself, several times over this one
    // folder, so that the settings, ports and waiting archives outlast each kill.
    void SetUp() override {
        EnsureTestApplication();
        fs::create_directories(folder.Path() / "Charts");
        ASSERT_TRUE(chartengine::BuildDemoChart(folder.Path() / "Charts" / "Demo.db"));
        SettingsRecord = SettingsRecordData{};
        SettingsRecord.chartset[0] = 1;
        ASSERT_TRUE(WriteSettingsRecord(folder.Path() / "dta4.res"));
        ftpPort = FreeTcpPort();
        std::ofstream(folder.Path() / "StationLink.ini")
            << "[StationLink]\nftp_port=" << ftpPort << "\nquery_port=" << FreeTcpPort() << "\n";
        // The address must be the one StartProgram waits to see in the program's output.
        std::ofstream(folder.Path() / "Zavivu.ini") << "[StationLink]\nother_station=127.0.0.1\n";
    }

    // Started until the station link listens for the other station.
    bool StartProgram() { return program.StartAndWaitFor(QStringLiteral("Listening for 127.0.0.1")); }
    // SIGKILL can't be caught, so the program gets no chance to tidy up or finish a write. The
    // wait for its end keeps the next start from meeting the old process on the same port and
    // files.
    void Kill() {
        program.process.kill();  // SIGKILL
        program.process.waitForFinished(kStartBoundMs);
    }
    // The archive put by curl as the other station puts it; true once curl saw its "226".
    bool Put(const fs::path& archive) {
        QProcess curl;
        // The URL ends in a slash, so curl stores the upload under the local file's own name. The
        // proxy exception keeps a proxy set in the environment out of the loopback transfer.
        curl.start("curl",
                   {"-sS", "--noproxy", "*", "-T", QString::fromStdString(archive.string()), "--user",
                    QString(kStationFtpUser) + ":" + kStationFtpPassword, QString("ftp://127.0.0.1:%1/").arg(ftpPort)});
        if (!curl.waitForStarted()) {
            ADD_FAILURE() << "curl is needed (scripts/install-deps)";
            return false;
        }
        curl.waitForFinished(kStartBoundMs);
        return curl.exitStatus() == QProcess::NormalExit && curl.exitCode() == 0;
    }
    bool ArchivesWaiting() const {
        std::error_code ec;
        // With the error code, a folder that does not exist gives an empty walk instead of an
        // exception, and so counts as nothing waiting.
        for (const auto& e : fs::directory_iterator(folder.Path() / "Data" / "TransferArchives", ec))
            if (e.path().extension() == ".zip") return true;
        return false;
    }

    // Must stay declared before the program: its path is used to construct the program, and
    // members are destroyed in reverse order, so the folder outlives the process object.
    TempProgramFolder folder;
    testsupport::WorkstationProcess program{DUVIVE3_PATH, folder.Path(), kStartBoundMs};
    int ftpPort = 0;
};

}  // namespace

TEST_F(ReceivedArchiveKillTest, EveryArchiveAnsweredIsRestoredAfterAKill) {
    struct Case {
        const char* name;
        int archives;     // sent in a row, 0.3 s apart
        int killAfterMs;  // after the last "226"
    };
    const Case cases[] = {
        {"three in a row, killed at the last 226", 3, 0},
        {"one, killed 0.1 s after its 226 (while it is unpacked)", 1, 100},
        {"two in a row, killed while the first is restored", 2, 700},
    };
    const fs::path sent = folder.Path() / "sent";
    fs::create_directories(sent);
    // Runs on across the cases, so no two archives share a track number or a file name: the six
    // start at 0, 40, 80, 120, 160 and 200.
    int first = 0;
    // Grows only after an upload was answered; the three cases end at (3 + 1 + 2) * 40 = 240.
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(StartProgram()) << program.errors.toStdString();
        for (int a = 0; a < c.archives; ++a) {
            const fs::path archive = sent / ("TransferData-" + std::to_string(first) + ".zip");
            // Named as the other station names it.
            const fs::path upload = sent / "TransferData.zip";
            ASSERT_NO_FATAL_FAILURE(WriteTrackArchive(archive, kTracksPerArchive, kPointsPerTrack, first));
            fs::copy_file(archive, upload, fs::copy_options::overwrite_existing);
            ASSERT_TRUE(Put(upload));
            first += kTracksPerArchive;
            expected += kTracksPerArchive;
            // No pause after the last archive, so that killAfterMs counts from its answer. In the
            // third case the kill thus comes at least 300 + 700 ms after the first answer.
            if (a + 1 < c.archives) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(c.killAfterMs));
        Kill();
    }
    // The start after the kills redoes what waits, in the order it came.
    ASSERT_TRUE(StartProgram()) << program.errors.toStdString();
    QElapsedTimer clock;
    clock.start();
    while (ArchivesWaiting() && clock.elapsed() < kStartBoundMs) program.ReadErrors(200);
    EXPECT_FALSE(ArchivesWaiting()) << "the restores did not end";
    // The program is asked to end and waited for before the store is opened here, so the tracks
    // are counted when it no longer writes.
    program.process.terminate();
    ASSERT_TRUE(program.process.waitForFinished(kStartBoundMs));
    EXPECT_FALSE(fs::exists(folder.Path() / "Temp" / "Received")) << "what a killed unpack left is cleared";

    MarinerObjectStore store;
    ASSERT_TRUE(store.OpenStore(MarinerStoreFolders(DataFolderPath(1), {})));
    EXPECT_EQ(WholeTracks(store, kPointsPerTrack), expected) << "every track of every archive, whole and once";
}
