// Reading the display settings file: numbers as the file has always been read, and a
// damaged line costs only what it holds.
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/chartengine/DisplaySettings.h"

using namespace chartengine;

namespace {

// One setting "A" read back from a file holding `line` after a good setting line.
std::optional<DisplaySetting> LoadWithLine(const std::string& first, const std::string& line) {
    // One file per test and process: the tests run in parallel.
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("display-settings-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt");
    {
        std::ofstream out(path);
        out << first << '\n' << line << '\n' << "M\t42\t4\n";
    }
    DisplaySettingStore store;
    const bool loaded = store.Load(path.string());
    std::filesystem::remove(path);
    if (!loaded) return std::nullopt;
    return store.Get("A");
}

TEST(DisplaySettingStoreTest, DamagedNumbersSkipOnlyTheirLine) {
    struct Case {
        const char* name;
        std::string line;  // after "S A 3 0 text"
        std::map<std::int32_t, std::int32_t> members;
    };
    const Case cases[] = {
        {"plain member", "M\t17\t1", {{17, 1}, {42, 4}}},
        {"blanks before and signs", "M\t +17\t-1", {{17, -1}, {42, 4}}},
        {"text after the digits ignored", "M\t17x\t1 5", {{17, 1}, {42, 4}}},
        {"class without digits", "M\tx\t1", {{42, 4}}},
        {"value without digits", "M\t17\t", {{42, 4}}},
        {"two signs", "M\t+-17\t1", {{42, 4}}},
        {"class too large for an int", "M\t99999999999\t1", {{42, 4}}},
        {"value too large for an int", "M\t17\t-99999999999", {{42, 4}}},
    };
    for (const Case& c : cases) {
        const auto setting = LoadWithLine("S\tA\t3\t0\ttext", c.line);
        ASSERT_TRUE(setting.has_value()) << c.name;
        EXPECT_EQ(setting->members, c.members) << c.name;
        EXPECT_EQ(setting->mode, 3) << c.name;
        EXPECT_EQ(setting->text, "text") << c.name;
    }
}

TEST(DisplaySettingStoreTest, SettingWithADamagedModeKeepsItsNameAndMembers) {
    // The setting is listed, with none of the line's values; its members still follow.
    const auto setting = LoadWithLine("S\tA\tthree\t1\ttext", "M\t17\t1");
    ASSERT_TRUE(setting.has_value());
    EXPECT_EQ(setting->mode, 0);
    EXPECT_FALSE(setting->isProtected);
    EXPECT_EQ(setting->text, "");
    EXPECT_EQ(setting->members, (std::map<std::int32_t, std::int32_t>{{17, 1}, {42, 4}}));
}

}  // namespace
