// The partner route program pressed for again while it runs: its window, covered by
// another or unmapped as a minimised one is, comes back on top where it was. On a
// private Xvfb display; skipped when there is none.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "frame/app/PartnerRouteProgram.h"
#include "tests/support/TempProgramFolder.h"

// After every Qt header: the X11 headers define macros Qt uses as names.
#include "PrivateXDisplay.h"

namespace fs = std::filesystem;

using namespace privatex;

namespace {

TEST(PartnerWindowTest, ASecondPressBringsTheRunningProgramsWindowBackOnTopWhereItWas) {
    testsupport::TempProgramFolder folder;
    PrivateDisplay x;
    std::string error;
    if (!x.Start(error)) GTEST_SKIP() << "no Xvfb: " << error;
    Display* display = x.display();

    const fs::path partnerFolder = folder.Path() / "Partner";
    fs::create_directories(partnerFolder);
    fs::copy_file(PARTNER_STANDIN_PATH, partnerFolder / kPartnerProgramName);

    PartnerRouteProgram partner;
    ASSERT_EQ(partner.Launch(partnerFolder), PartnerRouteProgram::LaunchResult::Started);
    const long pid = static_cast<long>(partner.ProcessId());
    Window partnerWindow = 0;
    ASSERT_TRUE(WaitUntil([&] {
        partnerWindow = WindowOfProcess(display, pid);
        return partnerWindow != 0 && Mapped(display, partnerWindow);
    })) << "the stand-in shows no window";
    XWindowAttributes before{};
    ASSERT_NE(XGetWindowAttributes(display, partnerWindow, &before), 0);

    // Another window covers it.
    const Window cover = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 400, 300, 0, 0, 0);
    XMapRaised(display, cover);
    XSync(display, False);
    ASSERT_TRUE(StackedAbove(display, cover, partnerWindow));

    struct Case {
        const char* name;
        bool minimised;
    };
    for (const Case c : {Case{"covered", false}, Case{"unmapped as a minimised window", true}}) {
        SCOPED_TRACE(c.name);
        XRaiseWindow(display, cover);
        if (c.minimised) XUnmapWindow(display, partnerWindow);
        XSync(display, False);
        EXPECT_EQ(partner.Launch(partnerFolder), PartnerRouteProgram::LaunchResult::AlreadyRunning);
        EXPECT_TRUE(WaitUntil([&] {
            XSync(display, False);
            return Mapped(display, partnerWindow) && StackedAbove(display, partnerWindow, cover);
        }));
        XWindowAttributes after{};
        ASSERT_NE(XGetWindowAttributes(display, partnerWindow, &after), 0);
        EXPECT_EQ(after.x, before.x);
        EXPECT_EQ(after.y, before.y);
        EXPECT_EQ(after.width, before.width);
        EXPECT_EQ(after.height, before.height);
    }
    EXPECT_EQ(WindowOfProcess(display, pid), partnerWindow) << "a second program was started";
    kill(static_cast<pid_t>(pid), SIGKILL);
}

}  // namespace

namespace {

// Starts the stand-in as another program would (not through PartnerRouteProgram).
pid_t StartStandIn(const fs::path& program) {
    const pid_t pid = fork();
    if (pid == 0) {
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

TEST(PartnerWindowTest, ACopyThisProgramDidNotStartIsRaisedNotStartedAgain) {
    // The partner left running from before a restart: this instance knows no process.
    testsupport::TempProgramFolder folder;
    PrivateDisplay x;
    std::string error;
    if (!x.Start(error)) GTEST_SKIP() << "no Xvfb: " << error;
    Display* display = x.display();
    const fs::path partnerFolder = folder.Path() / "Partner";
    fs::create_directories(partnerFolder);
    fs::copy_file(PARTNER_STANDIN_PATH, partnerFolder / kPartnerProgramName);

    const pid_t earlier = StartStandIn(partnerFolder / kPartnerProgramName);
    ASSERT_GT(earlier, 0);
    Window partnerWindow = 0;
    ASSERT_TRUE(WaitUntil([&] {
        partnerWindow = WindowOfProcess(display, earlier);
        return partnerWindow != 0 && Mapped(display, partnerWindow);
    })) << "the stand-in shows no window";
    const Window cover = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 400, 300, 0, 0, 0);
    XMapRaised(display, cover);
    XSync(display, False);

    PartnerRouteProgram partner;
    EXPECT_EQ(partner.Launch(partnerFolder), PartnerRouteProgram::LaunchResult::AlreadyRunning);
    EXPECT_EQ(partner.ProcessId(), 0) << "nothing was started";
    EXPECT_TRUE(WaitUntil([&] {
        XSync(display, False);
        return StackedAbove(display, partnerWindow, cover);
    }));
    // A moment for a wrongly started second copy to show its window.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(WindowsTitled(display, kPartnerProgramName).size(), 1u);
    kill(earlier, SIGKILL);
    waitpid(earlier, nullptr, 0);
}

}  // namespace
