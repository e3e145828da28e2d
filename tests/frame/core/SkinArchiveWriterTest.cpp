/*
 * Checks that entries written to a skin archive come back unchanged through the reader, and that
 * damaged bytes are refused. The fixture gives each test its own temporary folder and archive
 * path. The round trip and the damage cases go through that file, while the test of replacing
 * entries works on a list in memory.
 */
#include "frame/core/SkinArchiveWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frame/core/SkinArchive.h"

namespace {

std::vector<std::uint8_t> Bytes(const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

class SkinArchiveWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "zavivu-skinwriter-XXXXXX").string();
        // mkdtemp writes the real name over the X characters in the string itself, so pattern
        // names the folder only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        archive_ = folder_ / kSkinArchiveName;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    std::filesystem::path folder_, archive_;
};

TEST_F(SkinArchiveWriterTest, WrittenEntriesAreFoundByTheReader) {
    // The empty entry stands in the middle, so a reader that mishandles zero length would miss "b"
    // after it.
    std::vector<SkinArchiveEntry> entries{{"skin3BM.bmp", Bytes("region")}, {"empty.bmp", {}}, {"b", Bytes("xyz")}};
    ASSERT_TRUE(WriteSkinArchive(archive_, entries));
    for (const SkinArchiveEntry& e : entries) {
        std::vector<std::uint8_t> data;
        EXPECT_EQ(ReadSkinEntry(archive_, e.name, data), kSkinOk) << e.name;
        EXPECT_EQ(data, e.data) << e.name;
    }
    std::vector<SkinArchiveEntry> back;
    ASSERT_EQ(ReadSkinArchive(archive_, back), kSkinOk);
    ASSERT_EQ(back.size(), entries.size());
    for (std::size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].name, entries[i].name);
        EXPECT_EQ(back[i].data, entries[i].data);
    }
    // An empty archive is an archive too.
    ASSERT_TRUE(WriteSkinArchive(archive_, {}));
    // back still holds three entries from the read above, so finding it empty also shows that the
    // reader clears its output.
    EXPECT_EQ(ReadSkinArchive(archive_, back), kSkinOk);
    EXPECT_TRUE(back.empty());
}

TEST_F(SkinArchiveWriterTest, PutReplacesTheFirstOfANameAndDropsLaterOnes) {
    std::vector<SkinArchiveEntry> entries{{"a", Bytes("1")}, {"b", Bytes("2")}, {"a", Bytes("3")}};
    // This overwrites index 0 and removes the second "a" at index 2. The later "c" matches nothing
    // and goes to the end.
    PutSkinEntry(entries, {"a", Bytes("new")});
    PutSkinEntry(entries, {"c", Bytes("4")});
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "a");
    EXPECT_EQ(entries[0].data, Bytes("new"));
    EXPECT_EQ(entries[1].name, "b");
    EXPECT_EQ(entries[2].name, "c");
}

TEST_F(SkinArchiveWriterTest, DamagedOrMissingArchives) {
    std::vector<SkinArchiveEntry> entries{{"a", Bytes("hello")}};
    EXPECT_EQ(ReadSkinArchive(archive_, entries), kSkinArchiveNotFound);
    EXPECT_TRUE(entries.empty());
    ASSERT_TRUE(WriteSkinArchive(archive_, {{"name.bmp", Bytes("0123456789")}}));
    std::string whole;
    {
        std::ifstream in(archive_, std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The huge count case puts FF FF FF 7F in bytes 4 to 7, which is 2147483647 as a little-endian
    // 32-bit number.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"truncated data", whole.substr(0, whole.size() - 3)},
        {"truncated table", whole.substr(0, 12)},
        {"no magic", "abcdefgh" + whole.substr(8)},
        {"huge count", whole.substr(0, 4) + std::string("\xFF\xFF\xFF\x7F", 4) + whole.substr(8)},
        {"empty file", ""},
    };
    for (const Case& c : cases) {
        {
            // The inner block closes the stream, so the bytes are in the file before the reader
            // opens it.
            std::ofstream out(archive_, std::ios::binary | std::ios::trunc);
            out << c.bytes;
        }
        entries = {{"left", Bytes("x")}};
        EXPECT_EQ(ReadSkinArchive(archive_, entries), kSkinInvalidData) << c.name;
        EXPECT_TRUE(entries.empty()) << c.name;
    }
}

}  // namespace
