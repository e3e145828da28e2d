#include "platform/win/AtomicFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "TempFolder.h"
#include "platform/win/Trace.h"

using namespace platform;
using testing_win::TempFolder;
namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override { SetTraceToStderr(false); }
    void TearDown() override {
        SetAtomicWriteFaultHook({});
        SetTraceToStderr(true);
    }

    static std::vector<std::string> Names(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder folder_;
};

}  // namespace

TEST_F(AtomicFileTest, WritesAndReplacesWholeFiles) {
    const auto path = folder_ / "dta4.res";
    std::string binary("\0\x01\xFFrecord\0", 10);
    ASSERT_TRUE(WriteFileAtomically(path, binary));
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    EXPECT_EQ(bytes, binary);

    ASSERT_TRUE(WriteFileAtomically(path, "short", 5));
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    EXPECT_EQ(bytes, "short");

    ASSERT_TRUE(WriteFileAtomically(path, std::string_view()));  // an empty file is a valid file
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    EXPECT_EQ(bytes, "");
    EXPECT_EQ(Names(folder_.Path()), (std::vector<std::string>{"dta4.res"}));  // no temporary left
}

TEST_F(AtomicFileTest, FailureHalfWayLeavesTheOldFileByteIdentical) {
    const auto path = folder_ / "Settings.ini";
    std::string original;
    for (int i = 0; i < 5000; ++i) original += static_cast<char>(i * 7);
    ASSERT_TRUE(WriteFileAtomically(path, original));

    fs::path seenPath;
    std::size_t seenSize = 0;
    SetAtomicWriteFaultHook([&](const fs::path& p, std::size_t size) {
        seenPath = p;
        seenSize = size;
        return false;
    });
    const std::string replacement(8000, 'x');
    EXPECT_FALSE(WriteFileAtomically(path, replacement));
    EXPECT_EQ(seenPath, path);
    EXPECT_EQ(seenSize, replacement.size());

    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    EXPECT_EQ(bytes, original);
    EXPECT_EQ(Names(folder_.Path()), (std::vector<std::string>{"Settings.ini"}));

    // A failed first write leaves no file at all.
    EXPECT_FALSE(WriteFileAtomically(folder_ / "new.ini", replacement));
    EXPECT_FALSE(fs::exists(folder_ / "new.ini"));

    SetAtomicWriteFaultHook({});
    EXPECT_TRUE(WriteFileAtomically(path, replacement));
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    EXPECT_EQ(bytes, replacement);
}

TEST_F(AtomicFileTest, ReplacementKeepsPermissionsAndFollowsLinks) {
    const auto path = folder_ / "shared.ini";
    ASSERT_TRUE(WriteFileAtomically(path, std::string("old")));
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(WriteFileAtomically(path, std::string("new")));
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // A linked settings file is replaced where it lives; the link stays a link.
    const auto link = folder_ / "link.ini";
    fs::create_symlink(path, link);
    ASSERT_TRUE(WriteFileAtomically(link, std::string("through link")));
    EXPECT_TRUE(fs::is_symlink(link));
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    EXPECT_EQ(bytes, "through link");
}

TEST_F(AtomicFileTest, ErrorsAreReportedNotHidden) {
    std::string bytes = "unchanged";
    EXPECT_FALSE(WriteFileAtomically(folder_ / "no-such-folder" / "x.ini", std::string("x")));
    EXPECT_FALSE(WriteFileAtomically(folder_.Path(), std::string("x")));  // a folder is in the way
    EXPECT_FALSE(WriteFileAtomically(fs::path(), std::string("x")));
    EXPECT_FALSE(WriteFileAtomically(folder_ / "x", nullptr, 3));
    EXPECT_FALSE(ReadWholeFile(folder_ / "missing", bytes));
    EXPECT_FALSE(ReadWholeFile(folder_.Path(), bytes));
    EXPECT_EQ(bytes, "unchanged");
    EXPECT_TRUE(fs::is_directory(folder_.Path()));
}
