/*
 * Checks where the program folder comes from, how Windows-style paths are mapped into it and how
 * missing files are seeded from the assets. The folder is process-wide state: the fixture points
 * it at a fresh temporary folder before each test and clears that setting afterwards. MapPath,
 * ProgramFolder and SeedProgramFolder take no folder argument and rely on this setting, while
 * FindCaseInsensitive and CopyMissingFiles are handed their folders. Tests that need the
 * environment clear the setting first and change variables through a scope guard.
 */
#include "platform/win/ProgramFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "TempFolder.h"
#include "platform/win/AtomicFile.h"
#include "platform/win/Trace.h"

using namespace platform;
using testing_win::TempFolder;
namespace fs = std::filesystem;

namespace {

// Sets an environment variable for one test and puts the old value back afterwards.
class ScopedEnv {
public:
    // A null value unsets the variable, while an empty string sets it to empty, so a test can tell
    // the two states apart.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old text is copied before setenv runs, because the pointer from getenv may stop
        // being valid once the variable changes.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    // Only the pointer is kept and the destructor uses it again, so the name must outlive the
    // guard; string literals do.
    const char* name_;
    // No value means the variable was unset before, which the destructor restores with unsetenv
    // rather than with an empty string.
    std::optional<std::string> old_;
};

class ProgramFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetTraceToStderr(false);
        SetProgramFolder(pf_.Path());
    }
    void TearDown() override {
        // Runs before pf_ is destroyed, so the process-wide setting does not go on naming a
        // removed folder.
        SetProgramFolder({});
        SetTraceToStderr(true);
    }
    // Creates parent folders first, so "Data/DTA4.res" also leaves a Data folder behind. A failed
    // ASSERT in here returns from this helper only, not from the calling test.
    void Touch(const std::string& relative) {
        fs::create_directories((pf_.Path() / relative).parent_path());
        ASSERT_TRUE(WriteFileAtomically(pf_.Path() / relative, std::string("x")));
    }

    TempFolder pf_;
};

}  // namespace

TEST_F(ProgramFolderTest, FolderComesFromTheEnvironment) {
    TempFolder home;
    // Drops the folder set by SetUp, since the environment is consulted only when no folder is set
    // explicitly.
    SetProgramFolder({});
    {
        ScopedEnv zavivuHome("ZAVIVU_HOME", (home.Path() / "pf").c_str());
        EXPECT_EQ(ProgramFolder(), home.Path() / "pf");
        EXPECT_TRUE(fs::is_directory(home.Path() / "pf"));  // created on first use
    }
    {
        ScopedEnv zavivuHome("ZAVIVU_HOME", "");  // empty counts as unset
        ScopedEnv userHome("HOME", home.Path().c_str());
        EXPECT_EQ(ProgramFolder(), home.Path() / ".local" / "share" / "zavivu");
        EXPECT_TRUE(fs::is_directory(home.Path() / ".local" / "share" / "zavivu"));
    }
    SetProgramFolder(pf_.Path());
    EXPECT_EQ(ProgramFolder(), pf_.Path());
}

TEST_F(ProgramFolderTest, MapPathCases) {
    fs::create_directories(pf_.Path() / "Log");
    fs::create_directories(pf_.Path() / "weather");  // only another spelling of a known folder
    Touch("Data/DTA4.res");
    Touch("MixedCase.TXT");

    struct Case {
        const char* name;
        // A std::string rather than a C string, so that the case with a zero byte inside keeps its
        // full 15 bytes.
        std::string windowsPath;
        std::string expected;  // relative to the program folder
    };
    // Mapping works component by component. In "\\Temp\\a\\..\\b" the dot-dot removes "a" and
    // leaves Temp/b; in "..\\..\\etc\\passwd" there is nothing to remove, so the result stays
    // below the program folder as etc/passwd.
    const Case cases[] = {
        {"rooted", "\\Log\\x.txt", "Log/x.txt"},
        {"relative lower case", "log\\x.txt", "Log/x.txt"},
        {"folder alone, trailing separator", "\\LOG\\", "Log"},
        {"known folder not yet made", "\\screens\\s1.jpg", "Screens/s1.jpg"},
        {"lettered data folder", "data_c\\chart.dat", "Data_C/chart.dat"},
        {"existing file in other case", "data\\dta4.RES", "Data/DTA4.res"},
        {"new file keeps its spelling", "Data\\New.res", "Data/New.res"},
        {"existing mixed-case name", "mixedcase.txt", "MixedCase.TXT"},
        {"other spelling on disk", "\\WEATHER\\x.grb", "weather/x.grb"},
        {"forward slashes", "/Temp/a/b.tmp", "Temp/a/b.tmp"},
        {"doubled separators", "\\\\Temp\\\\\\b", "Temp/b"},
        {"dot components", ".\\Temp\\.\\b", "Temp/b"},
        {"dot-dot inside", "\\Temp\\a\\..\\b", "Temp/b"},
        {"dot-dot above the root", "..\\..\\etc\\passwd", "etc/passwd"},
        {"dot-dot after a folder", "\\Log\\..\\..\\..\\x", "x"},
        {"drive letter", "C:\\Log\\x", "Log/x"},
        {"drive letter lower case, no separator", "d:log\\x", "Log/x"},
        {"empty", "", ""},
        {"root only", "\\", ""},
        {"stops at a zero", std::string("\\Log\\x\0/../../y", 15), "Log/x"},
    };
    for (const auto& c : cases) {
        // Appending an empty path would add a trailing separator and make the comparison fail, so
        // an empty expectation stands for the folder itself.
        const fs::path expected = c.expected.empty() ? pf_.Path() : pf_.Path() / c.expected;
        EXPECT_EQ(MapPath(c.windowsPath), expected) << c.name;
    }
    // A path already in the program folder maps to itself.
    EXPECT_EQ(MapPath((pf_.Path() / "Log" / "x").string()), pf_.Path() / "Log" / "x");
}

TEST_F(ProgramFolderTest, CanonicalNamesAndCaseInsensitiveLookup) {
    EXPECT_EQ(CanonicalFolderName("DATA_f"), "Data_F");
    EXPECT_EQ(CanonicalFolderName("color"), "Color");
    EXPECT_EQ(CanonicalFolderName("Charts"), "Charts");
    EXPECT_EQ(CanonicalFolderName("Data_G"), "Data_G");

    // The two names differ only in case, so this part needs a file system that tells them apart.
    Touch("Palette.PAL");
    Touch("palette.pal");
    EXPECT_EQ(FindCaseInsensitive(pf_.Path(), "palette.pal"), pf_.Path() / "palette.pal");  // exact first
    // Neither file matches exactly, and 'P' (0x50) sorts before 'p' (0x70), so Palette.PAL wins
    // whatever order the directory lists them in.
    EXPECT_EQ(FindCaseInsensitive(pf_.Path(), "PALETTE.pal"), pf_.Path() / "Palette.PAL");  // then first by name
    EXPECT_EQ(FindCaseInsensitive(pf_.Path(), "missing.pal"), std::nullopt);
    // The parent entry does exist on disk, yet it is not accepted as a match, so a lookup cannot
    // step out of its folder.
    EXPECT_EQ(FindCaseInsensitive(pf_.Path(), ".."), std::nullopt);
    EXPECT_EQ(FindCaseInsensitive(pf_.Path(), "sub/palette.pal"), std::nullopt);
    EXPECT_EQ(FindCaseInsensitive(pf_.Path() / "no-folder", "x"), std::nullopt);
}

TEST_F(ProgramFolderTest, SeedingCopiesOnlyMissingFiles) {
    TempFolder assets;
    ASSERT_TRUE(WriteFileAtomically(assets / "Settings.ini", std::string("[Setup]\nlanguage=English\n")));
    fs::create_directories(assets / "Color");
    ASSERT_TRUE(WriteFileAtomically(assets / "Color" / "Standard.pal", std::string("[S52]\n")));
    // Left empty on purpose: copying has to recreate folders even when they hold no files.
    fs::create_directories(assets / "Sounds");

    // Written before the copy and with another language than the asset, so an overwrite would show
    // in the bytes read back.
    ASSERT_TRUE(WriteFileAtomically(pf_ / "Settings.ini", std::string("[Setup]\nlanguage=Dansk\n")));
    ASSERT_TRUE(CopyMissingFiles(assets.Path(), pf_.Path()));

    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(pf_ / "Settings.ini", bytes));
    EXPECT_EQ(bytes, "[Setup]\nlanguage=Dansk\n");  // the navigator's own settings stay
    ASSERT_TRUE(ReadWholeFile(pf_.Path() / "Color" / "Standard.pal", bytes));
    EXPECT_EQ(bytes, "[S52]\n");
    EXPECT_TRUE(fs::is_directory(pf_ / "Sounds"));

    EXPECT_FALSE(CopyMissingFiles(assets / "missing", pf_.Path()));
}

TEST_F(ProgramFolderTest, BuildTreeFindsTheSourceAssets) {
    const auto assets = AssetsFolder();
    ASSERT_TRUE(assets.has_value());
    EXPECT_TRUE(fs::is_directory(*assets));
}

// The bundled chart cells are imported, not copied: seeding a program folder from the
// source assets brings the colours and the alarm sound but no charts folder.
TEST_F(ProgramFolderTest, SeedingLeavesTheBundledChartCellsOut) {
    // Takes no arguments: the target is pf_, set in SetUp, and the source is the assets folder it
    // finds by itself.
    ASSERT_TRUE(SeedProgramFolder());
    EXPECT_TRUE(fs::is_directory(pf_ / "Color"));
    EXPECT_TRUE(fs::exists(pf_ / "alarm.wav"));
    EXPECT_FALSE(fs::exists(pf_ / "charts"));
}
