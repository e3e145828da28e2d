#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>

#include "AppTestSupport.h"
#include "frame/app/ProgramEntry.h"
#include "frame/app/SingleInstance.h"
#include "platform/chartengine/DemoChart.h"
#include "tests/support/OwnTemporaryFolder.h"

// After every Qt header: the X11 headers define macros Qt uses as names.
#include "PrivateXDisplay.h"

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
    testsupport::OwnTemporaryFolder tmp;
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

// Waits until `title` is held, or `program` ends, or the bound passes. The bound only
// keeps a broken program from hanging the suite: a loaded machine may take long to start.
bool WaitUntilHeld(const char* title, QProcess& program, int boundMs = 120000) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < boundMs) {
        if (IsTitleHeld(title)) return true;
        if (program.waitForFinished(50)) return IsTitleHeld(title);
    }
    return false;
}

std::string Outcome(QProcess& program) {
    if (program.state() != QProcess::NotRunning) return "still running";
    return "ended with code " + std::to_string(program.exitCode()) + ", standard error:\n" +
           program.readAllStandardError().toStdString();
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// Probes from other processes (a second copy, setup, a test) come at any moment while a
// program takes its title; the take must never fail for them.
TEST(SingleInstanceTest, ProbingNeverMakesATakeFail) {
    EnsureTestApplication();
    testsupport::OwnTemporaryFolder tmp;
    TempProgramFolder folder;
    std::atomic<bool> stop{false};
    std::unique_ptr<QThread> prober(QThread::create([&stop] {
        while (!stop) IsTitleHeld(kMainProgramTitle);
    }));
    prober->start();
    int failed = 0;
    for (int i = 0; i < 300; ++i) {
        TitleHold hold;
        if (!hold.Take(kMainProgramTitle)) ++failed;
    }
    stop = true;
    ASSERT_TRUE(prober->wait(60000));
    EXPECT_EQ(failed, 0);
}

// The folder probe (the setup's, started beside a workstation) only looks: taken and
// given back over and over while another thread probes, the folder's hold never fails.
TEST(SingleInstanceTest, ProbingAFolderNeverMakesATakeFail) {
    EnsureTestApplication();
    testsupport::OwnTemporaryFolder tmp;
    TempProgramFolder folder;
    {
        FolderHold hold;
        ASSERT_TRUE(hold.Take(folder.Path(), kMainProgramTitle));
        EXPECT_TRUE(IsFolderHeld(folder.Path(), kMainProgramTitle));
    }
    EXPECT_FALSE(IsFolderHeld(folder.Path(), kMainProgramTitle)) << "given back";
    std::atomic<bool> stop{false};
    std::unique_ptr<QThread> prober(QThread::create([&] {
        while (!stop) IsFolderHeld(folder.Path(), kMainProgramTitle);
    }));
    prober->start();
    int failed = 0;
    for (int i = 0; i < 300; ++i) {
        FolderHold hold;
        if (!hold.Take(folder.Path(), kMainProgramTitle)) ++failed;
        QCoreApplication::processEvents();
    }
    stop = true;
    ASSERT_TRUE(prober->wait(60000));
    EXPECT_EQ(failed, 0);
}

// With no server answering, the lock file tells, and the probe leaves it as it was; a
// lock the probe calls free is one that Take can take.
TEST(SingleInstanceTest, LockFileAloneTellsAndIsOnlyRead) {
    EnsureTestApplication();
    testsupport::OwnTemporaryFolder tmp;
    TempProgramFolder folder;
    const std::string title = "Lock file probe";
    const std::string lockFile = TitleLockFile(title);
    const pid_t dead = ::fork();
    if (dead == 0) ::_exit(0);
    ASSERT_GT(dead, 0);
    ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
    QProcess other;
    other.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    ASSERT_TRUE(other.waitForStarted(10000));
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    // Another running copy: a program file of the same name as this one.
    const std::filesystem::path copyFile = folder.Path() / self;
    std::filesystem::copy_file("/bin/sleep", copyFile);
    QProcess copy;
    copy.start(QString::fromStdString(copyFile.string()), {QStringLiteral("600")});
    ASSERT_TRUE(copy.waitForStarted(10000));
    const std::string host = QSysInfo::machineHostName().toStdString();
    auto lockText = [&](qint64 pid) { return std::to_string(pid) + "\n" + self + "\n" + host + "\n"; };
    struct Case {
        const char* name;
        std::string text;
        bool held;
    };
    const Case cases[] = {
        {"held by another running copy", lockText(copy.processId()), true},
        // A restart gives the same PIDs again: a lock naming this process, which holds no
        // title, was left by an earlier one.
        {"names this process, which holds nothing", lockText(::getpid()), false},
        {"its holder has ended", lockText(dead), false},
        {"its PID now runs another program", lockText(other.processId()), false},
        {"empty while its holder writes it", "", true},
    };
    EXPECT_FALSE(IsTitleHeld(title)) << "no lock file";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(lockFile, std::ios::binary) << c.text;
        EXPECT_EQ(IsTitleHeld(title), c.held);
        EXPECT_EQ(ReadText(lockFile), c.text);
        TitleHold hold;
        EXPECT_EQ(hold.Take(title), !c.held);
        hold.Release();
        std::filesystem::remove(lockFile);
    }
    other.kill();
    other.waitForFinished(10000);
    copy.kill();
    copy.waitForFinished(10000);
}

// A second copy is refused on the same computer whatever program folder it is given: on
// another one it would still open the first copy's serial and network ports. It says why
// in the language its settings choose, and the first copy's window is asked forward.
TEST(SingleInstanceTest, SecondCopyEndsAtOnceWithCodeZeroWhileTheFirstRuns) {
    EnsureTestApplication();
    testsupport::OwnTemporaryFolder tmp;
    TempProgramFolder folder;
    // With no chart database the program ends at once (a fatal chart error), which would
    // release the title before it could be seen; the demo chart keeps it running.
    std::filesystem::create_directories(folder.Path() / "Charts");
    ASSERT_TRUE(chartengine::BuildDemoChart(folder.Path() / "Charts" / "Demo.db"));
    QProcess first;
    first.setProcessEnvironment(ProgramEnvironment(folder.Path()));
    first.start(QStringLiteral(DUVIVE3_PATH), {QStringLiteral("/nosplash")});
    ASSERT_TRUE(first.waitForStarted(60000));
    ASSERT_TRUE(WaitUntilHeld(kMainProgramTitle, first))
        << "the first copy never took its title; it " << Outcome(first);

    const std::filesystem::path otherHome = folder.Path().parent_path() / (folder.Path().filename().string() + "-b");
    std::filesystem::create_directories(otherHome / "Charts");
    ASSERT_TRUE(chartengine::BuildDemoChart(otherHome / "Charts" / "Demo.db"));
    // The other folder is a Norwegian installation: both language files, the second chosen.
    const std::filesystem::path assets(ZAVIVU_SOURCE_ASSETS);
    for (const char* file : {"english.lng", "norsk.lng"}) std::filesystem::copy_file(assets / file, otherHome / file);
    std::ofstream(otherHome / "Zavivu.ini") << "[ShipData]\nlanguage=1\n";
    struct Case {
        const char* name;
        std::filesystem::path home;
        const char* said;
    } cases[] = {
        {"on the same program folder", folder.Path(), "The chart workstation is already running."},
        {"on another program folder, in Norwegian", otherHome, "Kartarbeidsstasjonen kjører allerede."},
    };
    QByteArray firstSaid;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess second;
        second.setProcessEnvironment(ProgramEnvironment(c.home));
        second.start(QStringLiteral(DUVIVE3_PATH), {});
        ASSERT_TRUE(second.waitForFinished(120000));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_EQ(first.state(), QProcess::Running);
        const QString said = QString::fromUtf8(second.readAllStandardError());
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.said))) << said.toStdString();
        // The first copy took the request to come forward.
        const QByteArray forward("A second copy was refused: the window comes forward");
        QElapsedTimer clock;
        clock.start();
        while (firstSaid.count(forward) < (&c - cases) + 1 && clock.elapsed() < 60000) {
            first.waitForReadyRead(200);
            firstSaid += first.readAllStandardError();
        }
        EXPECT_EQ(firstSaid.count(forward), (&c - cases) + 1);
    }
    // The refused copy ended before creating anything in its folder.
    EXPECT_FALSE(std::filesystem::exists(otherHome / "Log"));

    first.kill();
    first.waitForFinished(60000);
    std::error_code ec;
    std::filesystem::remove_all(otherHome, ec);
}

// A copy started on the program folder of a running one with another temporary folder
// (a service, another terminal or login) is refused as one with the same temporary folder
// is: it says why, ends at once with code 0, asks the running copy forward and leaves the
// folder's settings as they are. A copy killed outright blocks no later start.
TEST(SingleInstanceTest, ASecondStartWithAnotherTemporaryFolderIsRefused) {
    EnsureTestApplication();
    testsupport::OwnTemporaryFolder tmp;
    TempProgramFolder folder;
    std::filesystem::create_directories(folder.Path() / "Charts");
    ASSERT_TRUE(chartengine::BuildDemoChart(folder.Path() / "Charts" / "Demo.db"));
    QProcess first;
    first.setProcessEnvironment(ProgramEnvironment(folder.Path()));
    first.start(QStringLiteral(DUVIVE3_PATH), {QStringLiteral("/nosplash")});
    ASSERT_TRUE(first.waitForStarted(60000));
    ASSERT_TRUE(WaitUntilHeld(kMainProgramTitle, first))
        << "the first copy never took its title; it " << Outcome(first);
    const auto settingsFiles = [&] {
        std::vector<std::pair<std::string, std::filesystem::file_time_type>> times;
        for (const char* name : {"Zavivu.ini", "dta4.res", "dta42.res"}) {
            std::error_code ec;
            times.emplace_back(name, std::filesystem::last_write_time(folder.Path() / name, ec));
        }
        return times;
    };
    const auto before = settingsFiles();

    // From here on the test and the copies it starts use a temporary folder of their own.
    testsupport::OwnTemporaryFolder otherTmp;
    QProcess second;
    second.setProcessEnvironment(ProgramEnvironment(folder.Path()));
    second.start(QStringLiteral(DUVIVE3_PATH), {QStringLiteral("/nosplash")});
    ASSERT_TRUE(second.waitForFinished(60000)) << "the second copy ran beside the first";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    const QString said = QString::fromUtf8(second.readAllStandardError());
    EXPECT_TRUE(said.contains(QStringLiteral("The chart workstation is already running."))) << said.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
    const QByteArray forward("A second copy was refused: the window comes forward");
    QByteArray firstSaid;
    QElapsedTimer clock;
    clock.start();
    while (!firstSaid.contains(forward) && clock.elapsed() < 60000) {
        first.waitForReadyRead(200);
        firstSaid += first.readAllStandardError();
    }
    EXPECT_TRUE(firstSaid.contains(forward)) << "the running copy was not asked forward";
    EXPECT_EQ(settingsFiles(), before);

    // The running copy killed outright: the next start, with either temporary folder, runs.
    first.kill();
    ASSERT_TRUE(first.waitForFinished(60000));
    QProcess third;
    third.setProcessEnvironment(ProgramEnvironment(folder.Path()));
    third.start(QStringLiteral(DUVIVE3_PATH), {QStringLiteral("/nosplash")});
    ASSERT_TRUE(third.waitForStarted(60000));
    EXPECT_TRUE(WaitUntilHeld(kMainProgramTitle, third)) << "the start after a killed copy " << Outcome(third);
    third.kill();
    third.waitForFinished(60000);
}

// On a real display, with the running copy's alarm list open: a second start ends at once,
// with no box to answer, and the running copy comes forward with its alarm list still above
// its main window, where the officer sees the alarms arrive.
TEST(SingleInstanceTest, ASecondStartLeavesTheRunningCopysAlarmListInSight) {
    EnsureTestApplication();
    testsupport::OwnTemporaryFolder tmp;
    TempProgramFolder folder;
    privatex::PrivateDisplay x;
    std::string error;
    if (!x.Start(error, "1920x1080x24")) GTEST_SKIP() << "no Xvfb: " << error;
    Display* display = x.display();
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) GTEST_SKIP() << "no xdotool to click with";
    std::filesystem::create_directories(folder.Path() / "Charts");
    ASSERT_TRUE(chartengine::BuildDemoChart(folder.Path() / "Charts" / "Demo.db"));

    QProcessEnvironment env = ProgramEnvironment(folder.Path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), QString::fromLocal8Bit(std::getenv("DISPLAY")));
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(DUVIVE3_PATH), {QStringLiteral("/nosplash")});
    ASSERT_TRUE(first.waitForStarted(60000));
    const auto mappedTitled = [&](const char* title) -> Window {
        XSync(display, False);
        for (Window w : privatex::WindowsTitledFrom(display, title)) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(display, w, &a) != 0 && a.map_state == IsViewable && a.width > 100) return w;
        }
        return 0;
    };
    Window main = 0;
    ASSERT_TRUE(privatex::WaitUntil([&] { return (main = mappedTitled("Zavivu ECS")) != 0; }, 180000))
        << "the main window never showed; the program " << Outcome(first);

    // The officer presses Alarms, in the side panel's right column below the tool bar.
    XWindowAttributes frame{};
    ASSERT_NE(XGetWindowAttributes(display, main, &frame), 0);
    const int alarmsX = frame.x + frame.width - 260 + 182 + 37;
    Window list = 0;
    for (int y = frame.y + 180; y < frame.y + 250 && list == 0; y += 8) {
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("mousemove"), QString::number(alarmsX), QString::number(y),
                           QStringLiteral("click"), QStringLiteral("1")});
        privatex::WaitUntil([&] { return (list = mappedTitled("Alarm list")) != 0; }, 1500);
    }
    ASSERT_NE(list, 0u) << "the alarm list did not open from the Alarms button";
    ASSERT_TRUE(privatex::StackedAbove(display, list, main));

    // Another program's window lies over both.
    const Window cover = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1920, 1080, 0, 0, 0);
    XMapRaised(display, cover);
    XSync(display, False);

    QProcessEnvironment secondEnv = env;
    secondEnv.remove(QStringLiteral("ZAVIVU_MESSAGEBOX_ANSWER"));  // a box would wait for ever
    QProcess second;
    second.setProcessEnvironment(secondEnv);
    second.start(QStringLiteral(DUVIVE3_PATH), {});
    ASSERT_TRUE(second.waitForFinished(120000)) << "the second copy did not end at once";
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(second.readAllStandardError())
                    .contains(QStringLiteral("The chart workstation is already running.")));

    EXPECT_TRUE(privatex::WaitUntil([&] {
        XSync(display, False);
        return privatex::StackedAbove(display, main, cover) && privatex::StackedAbove(display, list, main);
    })) << "the main window did not come forward, or it came forward over its alarm list";
    EXPECT_TRUE(privatex::Mapped(display, list));
    EXPECT_EQ(first.state(), QProcess::Running);

    first.kill();
    first.waitForFinished(60000);
}

// On a real display, with two of the running copy's windows open over each other: a
// second start brings them forward in the order they stood, the one opened last (in use)
// still on top, whichever of them was opened first.
TEST(SingleInstanceTest, ASecondStartKeepsTheRunningCopysWindowsInTheirOrder) {
    EnsureTestApplication();
    testsupport::OwnTemporaryFolder tmp;
    TempProgramFolder folder;
    privatex::PrivateDisplay x;
    std::string error;
    if (!x.Start(error, "1920x1080x24")) GTEST_SKIP() << "no Xvfb: " << error;
    Display* display = x.display();
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) GTEST_SKIP() << "no xdotool to type with";
    std::filesystem::create_directories(folder.Path() / "Charts");
    ASSERT_TRUE(chartengine::BuildDemoChart(folder.Path() / "Charts" / "Demo.db"));

    QProcessEnvironment env = ProgramEnvironment(folder.Path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), QString::fromLocal8Bit(std::getenv("DISPLAY")));
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(DUVIVE3_PATH), {QStringLiteral("/nosplash")});
    ASSERT_TRUE(first.waitForStarted(60000));
    const auto mappedWindows = [&] {
        XSync(display, False);
        std::vector<Window> shown;
        for (Window w : privatex::Stacking(display)) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(display, w, &a) != 0 && a.map_state == IsViewable && a.width > 100)
                shown.push_back(w);
        }
        return shown;
    };
    Window main = 0;
    ASSERT_TRUE(privatex::WaitUntil(
        [&] {
            for (Window w : privatex::WindowsTitledFrom(display, "Zavivu ECS"))
                if (privatex::Mapped(display, w)) main = w;
            return main != 0;
        },
        180000))
        << "the main window never showed; the program " << Outcome(first);
    XWindowAttributes frame{};
    ASSERT_NE(XGetWindowAttributes(display, main, &frame), 0);
    // The officer's key on the chart: a middle click there (which centres the chart) gives
    // the main window the keyboard, then the key.
    const auto pressOnChart = [&](const char* key) {
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("mousemove"), QString::number(frame.x + 400), QString::number(frame.y + 500),
                           QStringLiteral("click"), QStringLiteral("2")});
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(key)});
    };
    // The window a key opens: the one that was not shown before it.
    const auto open = [&](const char* key) -> Window {
        const std::vector<Window> before = mappedWindows();
        Window opened = 0;
        pressOnChart(key);
        privatex::WaitUntil(
            [&] {
                for (Window w : mappedWindows())
                    if (std::find(before.begin(), before.end(), w) == before.end()) opened = w;
                return opened != 0;
            },
            20000);
        return opened;
    };

    struct Case {
        const char* name;
        const char* firstKey;
        const char* lastKey;
    } cases[] = {
        {"the mariner objects, then the past tracks", "0", "9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Window lower = open(c.firstKey);
        ASSERT_NE(lower, 0u) << "key " << c.firstKey << " opened no window";
        const Window upper = open(c.lastKey);
        ASSERT_NE(upper, 0u) << "key " << c.lastKey << " opened no window";
        ASSERT_TRUE(privatex::StackedAbove(display, upper, lower));

        // Another program's window lies over all of them.
        const Window cover = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1920, 1080, 0, 0, 0);
        XMapRaised(display, cover);
        XSync(display, False);
        QProcessEnvironment secondEnv = env;
        secondEnv.remove(QStringLiteral("ZAVIVU_MESSAGEBOX_ANSWER"));
        QProcess second;
        second.setProcessEnvironment(secondEnv);
        second.start(QStringLiteral(DUVIVE3_PATH), {});
        ASSERT_TRUE(second.waitForFinished(120000)) << "the second copy did not end at once";
        EXPECT_TRUE(privatex::WaitUntil([&] {
            XSync(display, False);
            return privatex::StackedAbove(display, main, cover) && privatex::StackedAbove(display, lower, main);
        })) << "the windows did not come forward";
        EXPECT_TRUE(privatex::StackedAbove(display, upper, lower)) << "the window in use went under the other";
        XDestroyWindow(display, cover);
        XSync(display, False);
    }
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished(60000);
}

TEST(SingleInstanceTest, SetupRunningShowsStopSetupAndEnds) {
    EnsureTestApplication();
    testsupport::OwnTemporaryFolder tmp;
    TempProgramFolder folder;
    TitleHold setup;
    ASSERT_TRUE(setup.Take(kSetupProgramTitle));

    QProcess program;
    program.setProcessEnvironment(ProgramEnvironment(folder.Path()));
    program.start(QStringLiteral(DUVIVE3_PATH), {QStringLiteral("/nosplash")});
    ASSERT_TRUE(program.waitForFinished(120000));
    EXPECT_EQ(program.exitCode(), 0);
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    EXPECT_TRUE(errors.contains(QStringLiteral("Error !: Stop Setup and try again!"))) << errors.toStdString();
    // It ended before creating anything: not even the program folder's working folders.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "Log"));
}
