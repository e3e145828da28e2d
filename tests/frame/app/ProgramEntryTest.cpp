#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include "AppTestSupport.h"
#include "frame/app/ProgramEntry.h"
#include "frame/app/SingleInstance.h"
#include "platform/chartengine/DemoChart.h"

TEST(ProgramEntryTest, NoSplashSwitchInAnyCaseAnywhere) {
    struct Case {
        const char* name;
        const char* commandLine;
        bool noSplash;
    } cases[] = {
        {"upper case", "/NOSPLASH", true},
        {"lower case", "/nosplash", true},
        {"mixed case", "/NoSplash", true},
        {"inside a longer argument", "-x/nosplashy", true},
        {"after other arguments", "/a /b /nosplash", true},
        {"empty", "", false},
        {"without slash", "nosplash", false},
        {"misspelt", "/nosplas", false},
    };
    for (const Case& c : cases) EXPECT_EQ(HasNoSplashSwitch(c.commandLine), c.noSplash) << c.name;
}

TEST(ProgramEntryTest, CommandLineJoinsTheArgumentsAfterTheProgram) {
    char program[] = "duvive3";
    char a[] = "/x";
    char b[] = "/NoSplash";
    char* argv[] = {program, a, b, nullptr};
    EXPECT_EQ(CommandLineText(3, argv), "/x /NoSplash");
    EXPECT_TRUE(HasNoSplashSwitch(CommandLineText(3, argv)));
}

TEST(SingleInstanceTest, ATitleIsHeldByOneHolderUntilReleased) {
    EnsureTestApplication();
    TempProgramFolder folder;
    EXPECT_FALSE(IsTitleHeld(kMainProgramTitle));
    TitleHold first;
    ASSERT_TRUE(first.Take(kMainProgramTitle));
    EXPECT_TRUE(IsTitleHeld(kMainProgramTitle));
    EXPECT_FALSE(IsTitleHeld(kSetupProgramTitle));
    TitleHold second;
    EXPECT_FALSE(second.Take(kMainProgramTitle));
    first.Release();
    EXPECT_FALSE(IsTitleHeld(kMainProgramTitle));
    EXPECT_TRUE(second.Take(kMainProgramTitle));
}

namespace {

QProcessEnvironment ProgramEnvironment(const std::filesystem::path& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZAVIVU_HOME"), QString::fromStdString(home.string()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ZAVIVU_MESSAGEBOX_ANSWER"), QStringLiteral("ok"));
    return env;
}

bool WaitUntilHeld(const char* title, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        if (IsTitleHeld(title)) return true;
        QThread::msleep(50);
    }
    return false;
}

}  // namespace

TEST(SingleInstanceTest, SecondCopyEndsAtOnceWithCodeZeroWhileTheFirstRuns) {
    EnsureTestApplication();
    TempProgramFolder folder;
    // With no chart database the program ends at once (a fatal chart error), which would
    // release the title before it could be seen; the demo chart keeps it running.
    std::filesystem::create_directories(folder.Path() / "Charts");
    ASSERT_TRUE(chartengine::BuildDemoChart(folder.Path() / "Charts" / "Demo.db"));
    QProcess first;
    first.setProcessEnvironment(ProgramEnvironment(folder.Path()));
    first.start(QStringLiteral(DUVIVE3_PATH), {QStringLiteral("/nosplash")});
    ASSERT_TRUE(first.waitForStarted(5000));
    ASSERT_TRUE(WaitUntilHeld(kMainProgramTitle, 10000)) << "the first copy never took its title";

    QProcess second;
    second.setProcessEnvironment(ProgramEnvironment(folder.Path()));
    second.start(QStringLiteral(DUVIVE3_PATH), {});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    first.kill();
    first.waitForFinished(5000);
}

TEST(SingleInstanceTest, SetupRunningShowsStopSetupAndEnds) {
    EnsureTestApplication();
    TempProgramFolder folder;
    TitleHold setup;
    ASSERT_TRUE(setup.Take(kSetupProgramTitle));

    QProcess program;
    program.setProcessEnvironment(ProgramEnvironment(folder.Path()));
    program.start(QStringLiteral(DUVIVE3_PATH), {QStringLiteral("/nosplash")});
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitCode(), 0);
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    EXPECT_TRUE(errors.contains(QStringLiteral("Error !: Stop Setup and try again!"))) << errors.toStdString();
    // It ended before creating anything: not even the program folder's working folders.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "Log"));
}
