// The built workstation ended by signals: the ordered exit for the first, at once for a
// second.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include <QElapsedTimer>
#include <QProcess>

#include "AppTestSupport.h"
#include "frame/core/SettingsRecord.h"
#include "platform/chartengine/DemoChart.h"
#include "tests/support/OwnTemporaryFolder.h"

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
    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(kExitBoundMs);
        }
    }

    // Starts the program and waits for its start-up to complete (its trace line).
    bool StartAndWaitUntilRunning() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZAVIVU_HOME"), QString::fromStdString(folder.Path().string()));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ZAVIVU_MESSAGEBOX_ANSWER"), QStringLiteral("ok"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(DUVIVE3_PATH), {QStringLiteral("/nosplash")});
        if (!program.waitForStarted(kStartBoundMs)) return false;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kStartBoundMs) {
            program.waitForReadyRead(200);
            errors += QString::fromUtf8(program.readAllStandardError());
            if (errors.contains(QStringLiteral("<TForm1::iTimers1Timer3> Start-up complete"))) return true;
            if (program.state() == QProcess::NotRunning) return false;
        }
        return false;
    }

    bool WaitForEnd() {
        const bool ended = program.waitForFinished(kExitBoundMs);
        errors += QString::fromUtf8(program.readAllStandardError());
        return ended;
    }

    void Send(int signalNumber) { ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), signalNumber), 0); }

    bool Exists(const char* name) const { return std::filesystem::exists(folder.Path() / name); }

    testsupport::OwnTemporaryFolder tmp;
    TempProgramFolder folder;
    QProcess program;
    QString errors;
};

TEST_F(SignalExitTest, TermWritesTheSettingsAndEndsWithCodeZero) {
    ASSERT_TRUE(StartAndWaitUntilRunning()) << errors.toStdString();
    ASSERT_FALSE(Exists("Zavivu.ini"));
    ASSERT_FALSE(Exists("dta42.res"));
    Send(SIGTERM);
    ASSERT_TRUE(WaitForEnd()) << "no exit after SIGTERM\n" << errors.toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("<TForm1::ExitOnSignal> Signal 15: ordered exit")));
    EXPECT_TRUE(errors.contains(QStringLiteral("<TForm1::ExitExecute> Settings saved"))) << errors.toStdString();
    EXPECT_TRUE(Exists("Zavivu.ini"));
    EXPECT_TRUE(Exists("dta42.res"));
    EXPECT_TRUE(LoadSettingsRecord(folder.Path() / "dta4.res")) << "the written record loads";
}

TEST_F(SignalExitTest, SecondSignalEndsAtOnceWithItsCode) {
    ASSERT_TRUE(StartAndWaitUntilRunning()) << errors.toStdString();
    // Both signals are pending when the program runs again, so the second one comes
    // while the first one's ordered exit (which ends with code 0) has barely begun.
    Send(SIGSTOP);
    Send(SIGINT);
    Send(SIGTERM);
    Send(SIGCONT);
    ASSERT_TRUE(WaitForEnd()) << errors.toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    const int code = program.exitCode();
    EXPECT_TRUE(code == 128 + SIGINT || code == 128 + SIGTERM) << code << "\n" << errors.toStdString();
}

}  // namespace
