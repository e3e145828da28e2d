/*
 * Runs cRegistry against an ini file in place of the real registry, so keys and values can be
 * checked without touching the machine. A fresh file is set up for each test; cRegistry and a raw
 * platform::Registry then open that same file, one to act and the other to plant or inspect data
 * behind its back. The tests cover path arithmetic, value listing and the refusal to change
 * machine keys.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "chartmaint/clib/Registry.h"
#include "platform/win/Registry.h"

using namespace clib;
namespace fs = std::filesystem;

namespace {
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        folder_ = fs::temp_directory_path() / ("chartmaint-registry-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        file_ = folder_ / "registry.ini";
        fs::remove(file_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_, file_;
};
}  // namespace

TEST_F(RegistryTest, PathRules) {
    cRegistry r(HKEY_CURRENT_USER, nullptr, file_);
    EXPECT_STREQ(r.Path().c_str(), "SOFTWARE\\Kovire");
    // Outer backslashes of a subkey are dropped and a single one joins it to the current path.
    EXPECT_STREQ(r.FullPath("\\Sub\\Key\\").c_str(), "SOFTWARE\\Kovire\\Sub\\Key");
    EXPECT_FALSE(r.SetKey(""));
    EXPECT_STREQ(r.Path().c_str(), "SOFTWARE\\Kovire");

    struct Case {
        int levels;
        bool result;
        const char* path;
    };
    // The starting path has two levels. One up leaves "SOFTWARE"; three up asks for more than
    // there are, so the call reports false, yet the path still ends empty; -1 goes straight to the
    // root and counts as success.
    for (const Case& c : {Case{1, true, "SOFTWARE"}, Case{3, false, ""}, Case{-1, true, ""}}) {
        cRegistry u(HKEY_CURRENT_USER, nullptr, file_);
        EXPECT_EQ(u.Up(c.levels), c.result) << c.levels;
        EXPECT_STREQ(u.Path().c_str(), c.path) << c.levels;
    }
    cRegistry empty(HKEY_CURRENT_USER, nullptr, file_);
    empty.Up(-1);
    EXPECT_FALSE(empty.Up(1));
    EXPECT_STREQ(empty.FullPath("x").c_str(), "x");
}

TEST_F(RegistryTest, ValuesKeepTheirOrderAndTypes) {
    cRegistry r(HKEY_CURRENT_USER, "SOFTWARE\\Vezevo\\Ruruza", file_);
    EXPECT_STREQ(r.Path().c_str(), "SOFTWARE\\Vezevo\\Ruruza");
    for (const char* name : {"Zulu", "Alpha", "Mike"})
        EXPECT_TRUE(r.SetString("Manual Updates\\Respondent List", name, "1"));
    // The names come back in the order written. A sorted list would start with "Alpha" and end
    // with "Zulu".
    const cTextArray names = r.ValueNames("Manual Updates\\Respondent List");
    ASSERT_EQ(names.Count(), 3);
    EXPECT_STREQ(names.TextAt(0), "Zulu");
    EXPECT_STREQ(names.TextAt(2), "Mike");
    EXPECT_STREQ(r.GetString("Manual Updates\\Respondent List", "Alpha", "d").c_str(), "1");

    platform::Registry raw(file_);
    // A number is not converted to text: GetString answers with the caller's default, just as for
    // a value of the wrong kind.
    raw.WriteDword(platform::RegistryRoot::CurrentUser, "SOFTWARE\\Vezevo\\Ruruza", "Number", 5);
    EXPECT_STREQ(r.GetString(nullptr, "Number", "default").c_str(), "default");

    // The unnamed default value is left out of the list, so a key holding nothing else counts 0.
    raw.WriteString(platform::RegistryRoot::CurrentUser, "SOFTWARE\\Vezevo\\Ruruza\\OnlyDefault", "", "x");
    EXPECT_EQ(r.ValueNames("OnlyDefault").Count(), 0);

    // Deleting from a missing key neither succeeds nor creates the key.
    EXPECT_FALSE(r.DeleteValue("Missing", "x"));
    EXPECT_FALSE(raw.KeyExists(platform::RegistryRoot::CurrentUser, "SOFTWARE\\Vezevo\\Ruruza\\Missing"));
    EXPECT_TRUE(r.DeleteValue("Manual Updates\\Respondent List", "Alpha"));
}

TEST_F(RegistryTest, MachineKeysAreOnlyRead) {
    platform::Registry raw(file_);
    raw.WriteString(platform::RegistryRoot::LocalMachine, "SOFTWARE\\Kovire\\KV93v3\\Enum", "KeyPath", "/opt/engine/");
    cRegistry m(HKEY_LOCAL_MACHINE, nullptr, file_);
    EXPECT_STREQ(m.GetString("KV93v3\\Enum", "KeyPath", "").c_str(), "/opt/engine/");
    EXPECT_FALSE(m.SetString("KV93v3\\Enum", "KeyPath", "/elsewhere/"));
    EXPECT_FALSE(m.DeleteValue("KV93v3\\Enum", "KeyPath"));
    EXPECT_FALSE(m.CreateKey("NewKey"));
    EXPECT_TRUE(m.CreateKey("KV93v3"));  // an existing key may be made current
    EXPECT_FALSE(raw.KeyExists(platform::RegistryRoot::LocalMachine, "SOFTWARE\\Kovire\\NewKey"));
    // CreateKey moved the current path to "SOFTWARE\Kovire\KV93v3", so "Enum" alone now reaches
    // the value that needed "KV93v3\Enum" before.
    EXPECT_STREQ(m.GetString("Enum", "KeyPath", "").c_str(), "/opt/engine/");
}
