#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// Each folder is new and empty, is the program folder while it lives, and goes with all
// it holds afterwards; the next one is never the same folder. (The default program
// folder is not asked for: asking creates it in the user's home.)
TEST(TempProgramFolderTest, FreshFolderIsTheProgramFolderUntilDestroyed) {
    fs::path first;
    {
        testsupport::TempProgramFolder folder("probe");
        first = folder.Path();
        ASSERT_TRUE(fs::is_directory(first));
        EXPECT_TRUE(fs::is_empty(first));
        EXPECT_EQ(first.filename().string().rfind("probe-", 0), 0u) << first;
        EXPECT_EQ(platform::ProgramFolder(), first);
        fs::create_directories(first / "Log");
        std::ofstream(first / "Log" / "x.txt") << "x";

        testsupport::TempProgramFolder second;
        EXPECT_NE(second.Path(), first);
        EXPECT_EQ(platform::ProgramFolder(), second.Path());
    }
    EXPECT_FALSE(fs::exists(first));
}

}  // namespace
