/*
 * Checks how child programs are started and stopped, where programs and libraries are looked up,
 * and how the process time zone is set. The program tests write small shell scripts into a
 * temporary program folder and start them by bare name. The time zone test changes state of the
 * whole process, so it restores the zone at its end.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>

#include "AppTestSupport.h"
#include "frame/app/RuntimeLibraries.h"
#include "platform/win/Process.h"
#include "platform/win/TimeZone.h"

using namespace std::chrono_literals;

namespace {

// The unnamed stream closes at the end of its statement, so the script is complete before it is
// made executable and run.
void WriteScript(const std::filesystem::path& file, const char* body) {
    std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
}

}  // namespace

TEST(ChildProgramTest, AProgramThatEndsWithinTheWaitIsNotTerminated) {
    EnsureTestApplication();
    TempProgramFolder folder;
    WriteScript(folder.Path() / "quick", "sleep 0.2; exit 0");
    // With exec the sleep takes over the shell's process, so stopping the program leaves no sleep
    // behind.
    WriteScript(folder.Path() / "slow", "exec sleep 30");

    platform::ChildProgram quick;
    ASSERT_TRUE(quick.Start("quick"));
    // The wait ends as the script ends; the bound only has to outlast a loaded machine.
    EXPECT_FALSE(quick.Stop(60000ms)) << "ended by itself";
    EXPECT_FALSE(quick.IsRunning());

    platform::ChildProgram slow;
    ASSERT_TRUE(slow.Start("slow"));
    EXPECT_TRUE(slow.Stop(100ms)) << "still running after the wait";
    EXPECT_FALSE(slow.IsRunning());
}

TEST(ChildProgramTest, ProgramsAreTakenFromTheProgramFolderOnly) {
    EnsureTestApplication();
    TempProgramFolder folder;
    WriteScript(folder.Path() / "Q3DGen", "exit 0");
    // Letter case is ignored, so q3dgen finds Q3DGen; a name with a folder part finds nothing, nor
    // does an empty one.
    struct Case {
        const char* name;
        bool found;
    } cases[] = {
        {"Q3DGen", true},     {"q3dgen", true},      {"sh", false}, {"/bin/sh", false},
        {"../Q3DGen", false}, {"sub/Q3DGen", false}, {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::ProgramFilePath(c.name).has_value(), c.found) << c.name;
    platform::ChildProgram program;
    EXPECT_FALSE(program.Start("sh")) << "never looked up on PATH";
    EXPECT_FALSE(program.StartPath("sh"));
}

TEST(RuntimeLibraryTest, LibrariesComeFromTheProgramFolderOnly) {
    TempProgramFolder folder;
    // libm exists on the system search path, but not in the program folder.
    EXPECT_EQ(RuntimeLibrary::Load("m.dll"), nullptr);
    EXPECT_EQ(RuntimeLibrary::Load("D5ODER.DLL"), nullptr);
    EXPECT_EQ(RuntimeLibrary::Load("/usr/lib/x86_64-linux-gnu/libm.so.6"), nullptr);
    EXPECT_EQ(RuntimeLibrary::Load("../libm.so"), nullptr);
}

TEST(TimeZoneTest, TheProcessTimeZoneFollowsTheSettingAndIsRestored) {
    // The offset is in minutes to add to local time to reach UTC, so zones east of Greenwich are
    // negative; 330 gives 05:30.
    EXPECT_EQ(platform::FixedOffsetTimeZone(-120), "ZVT-02:00");
    EXPECT_EQ(platform::FixedOffsetTimeZone(330), "ZVT+05:30");
    const std::time_t epoch = 0;
    std::tm local{};
    platform::SetProcessTimeZone(-120);  // local = UTC + 2 h
    localtime_r(&epoch, &local);
    EXPECT_EQ(local.tm_hour, 2);
    platform::SetProcessTimeZone(90);  // local = UTC - 1.5 h
    // 00:00 UTC less 90 minutes is 22:30 on the day before.
    localtime_r(&epoch, &local);
    EXPECT_EQ(local.tm_hour, 22);
    EXPECT_EQ(local.tm_min, 30);
    platform::RestoreProcessTimeZone();
}
