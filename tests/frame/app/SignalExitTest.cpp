// The built workstation ended by signals: the ordered exit for the first, at once for a
// second.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include <QProcess>

#include "AppTestSupport.h"
#include "frame/core/SettingsRecord.h"
#include "platform/chartengine/DemoChart.h"
#include "tests/support/OwnTemporaryFolder.h"
#include "tests/support/WorkstationProcess.h"

namespace {

// Generous bounds for a loaded two-core machine; the waits end as soon as the event comes.
constexpr int kStartBoundMs = 120000;
constexpr int kExitBoundMs = 60000;

class SignalExitTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        // The demo chart keeps the program running (without a chart it ends at once), and a
        // record with a real MMSI lets it save.
        std::filesystem::create_directories(folder.Path() / "Charts");
        ASSERT_TRUE(chartengine::BuildDemoChart(folder.Path() / "Charts" / "Demo.db"));
        SettingsRecord = SettingsRecordData{};
        SettingsRecord.mmsi = 0;
        SettingsRecord.chartset[0] = 1;
        ASSERT_TRUE(WriteSettingsRecord(folder.Path() / "dta4.res"));
    }

    // Starts the program and waits for its start-up to complete (its trace line).
    bool StartAndWaitUntilRunning() {
        return program.StartAndWaitFor(QStringLiteral("<TForm1::iTimers1Timer3> Start-up complete"));
    }

    bool WaitForEnd() {
        const bool ended = program.process.waitForFinished(kExitBoundMs);
        program.errors += QString::fromUtf8(program.process.readAllStandardError());
        return ended;
    }

    void Send(int signalNumber) { ASSERT_EQ(::kill(static_cast<pid_t>(program.process.processId()), signalNumber), 0); }

    bool Exists(const char* name) const { return std::filesystem::exists(folder.Path() / name); }

    testsupport::OwnTemporaryFolder tmp;
    TempProgramFolder folder;
    testsupport::WorkstationProcess program{DUVIVE3_PATH, folder.Path(), kStartBoundMs};
};

TEST_F(SignalExitTest, TermWritesTheSettingsAndEndsWithCodeZero) {
    ASSERT_TRUE(StartAndWaitUntilRunning()) << program.errors.toStdString();
    ASSERT_FALSE(Exists("Zavivu.ini"));
    ASSERT_FALSE(Exists("dta42.res"));
    Send(SIGTERM);
    ASSERT_TRUE(WaitForEnd()) << "no exit after SIGTERM\n" << program.errors.toStdString();
    EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process.exitCode(), 0) << program.errors.toStdString();
    EXPECT_TRUE(program.errors.contains(QStringLiteral("<TForm1::ExitOnSignal> Signal 15: ordered exit")));
    EXPECT_TRUE(program.errors.contains(QStringLiteral("<TForm1::ExitExecute> Settings saved")))
        << program.errors.toStdString();
    EXPECT_TRUE(Exists("Zavivu.ini"));
    EXPECT_TRUE(Exists("dta42.res"));
    EXPECT_TRUE(LoadSettingsRecord(folder.Path() / "dta4.res")) << "the written record loads";
}

TEST_F(SignalExitTest, SecondSignalEndsAtOnceWithItsCode) {
    ASSERT_TRUE(StartAndWaitUntilRunning()) << program.errors.toStdString();
    // Both signals are pending when the program runs again, so the second one comes
    // while the first one's ordered exit (which ends with code 0) has barely begun.
    Send(SIGSTOP);
    Send(SIGINT);
    Send(SIGTERM);
    Send(SIGCONT);
    ASSERT_TRUE(WaitForEnd()) << program.errors.toStdString();
    EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
    const int code = program.process.exitCode();
    EXPECT_TRUE(code == 128 + SIGINT || code == 128 + SIGTERM) << code << "\n" << program.errors.toStdString();
}

}  // namespace
