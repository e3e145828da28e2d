/*
 * Checks that bitmaps are found and decoded from a skin archive, and that damaged archives end in
 * a result code. BuildArchive assembles an archive in memory, the fixture writes it to a temporary
 * folder, and the reading functions get its path. The damage tests patch single fields of a good
 * archive at known offsets, so they depend on the exact layout that BuildArchive produces.
 */
#include "frame/core/SkinArchive.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

struct Entry {
    std::string name;
    std::string data;
};

void PutInt32(std::string& out, std::int32_t v) {
    // Writes the lowest byte first whatever the host's byte order. The cast to unsigned keeps the
    // shift free of sign extension, so negative lengths and counts can be written as well.
    for (int i = 0; i < 4; ++i) out += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
}

void PutInt64(std::string& out, std::int64_t v) {
    for (int i = 0; i < 8; ++i) out += static_cast<char>((static_cast<std::uint64_t>(v) >> (8 * i)) & 0xFF);
}

// Builds an archive in the layout the reader expects, with the program's name key.
std::string BuildArchive(const std::vector<Entry>& entries) {
    std::string out;
    PutInt32(out, kSkinArchiveMagic);
    PutInt32(out, static_cast<std::int32_t>(entries.size()));
    // Offsets count from the start of the file. The header takes 8 bytes and the table 8 per
    // entry, so with two entries the first record starts at 24.
    std::int64_t offset = 8 + 8 * static_cast<std::int64_t>(entries.size());
    for (const Entry& e : entries) {
        PutInt64(out, offset);
        offset += 8 + static_cast<std::int64_t>(e.name.size() + e.data.size());
    }
    for (const Entry& e : entries) {
        // Each record holds the data length, the name length, the scrambled name and then the
        // data. The lengths and offsets use the plain name's size, so the scrambled name must be
        // equally long.
        PutInt32(out, static_cast<std::int32_t>(e.data.size()));
        PutInt32(out, static_cast<std::int32_t>(e.name.size()));
        for (const std::uint8_t b : ScrambleSkinName(e.name)) out += static_cast<char>(b);
        out += e.data;
    }
    return out;
}

std::string BmpBytes(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    // A single colour in a lossless format, so that any pixel can be compared exactly after
    // decoding.
    image.fill(qRgb(10, 20, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes.toStdString();
}

class SkinArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        // A random number in the folder name keeps test runs that overlap from sharing files.
        folder_ = std::filesystem::temp_directory_path() / ("zavivu-skin-" + std::to_string(rd()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path Write(const std::string& bytes) {
        const auto path = folder_ / kSkinArchiveName;
        // The temporary stream closes at the end of the statement, so the bytes are on file before
        // the path is returned. Opening truncates, so a shorter archive leaves nothing of a longer
        // one written before it.
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    std::filesystem::path folder_;
};

TEST_F(SkinArchiveTest, FindsEntriesByExactName) {
    const auto path = Write(BuildArchive(
        {{"skin3BM.bmp", "day"}, {"skin3B1.bmp", "night"}, {"skin3BM.bmp", "second copy"}, {"empty.bmp", ""}}));
    struct Case {
        const char* name;
        int result;
        std::string data;
    };
    const Case cases[] = {
        {"skin3BM.bmp", kSkinOk, "day"},  // the first of two equal names wins
        {"skin3B1.bmp", kSkinOk, "night"},       {"empty.bmp", kSkinOk, ""},   {"SKIN3BM.BMP", kSkinEntryNotFound, ""},
        {"skin3B3.bmp", kSkinEntryNotFound, ""}, {"", kSkinEntryNotFound, ""},
    };
    for (const Case& c : cases) {
        // Starts with old content, which must be gone whether the entry is found, empty or absent.
        // An entry without data still gives kSkinOk, and that sets it apart from an unknown name.
        std::vector<std::uint8_t> data{1, 2, 3};
        EXPECT_EQ(ReadSkinEntry(path, c.name, data), c.result) << c.name;
        EXPECT_EQ(std::string(data.begin(), data.end()), c.data) << c.name;
    }
}

TEST_F(SkinArchiveTest, NamesAreStoredScrambled) {
    const std::string bytes = BuildArchive({{"skin3BM.bmp", "x"}});
    EXPECT_EQ(bytes.find("skin3BM"), std::string::npos);
}

TEST_F(SkinArchiveTest, DamagedArchivesGiveACodeWithoutCrashing) {
    const std::string good = BuildArchive({{"a.bmp", "AAAA"}, {"b.bmp", "BBBBBBBB"}});
    // 41: the record of a.bmp starts at 24 and takes 8 bytes of lengths, 5 of name and 4 of data.
    const std::size_t secondRecord = 8 + 16 + 8 + 5 + 4;  // header, table, first record
    // Takes the string by value, so each case damages its own copy and the good archive stays
    // whole. patch64 does the same for table offsets.
    const auto patch32 = [](std::string s, std::size_t at, std::int32_t v) {
        std::string field;
        PutInt32(field, v);
        return s.replace(at, 4, field);
    };
    const auto patch64 = [](std::string s, std::size_t at, std::int64_t v) {
        std::string field;
        PutInt64(field, v);
        return s.replace(at, 8, field);
    };
    struct Case {
        const char* name;
        std::string bytes;
        const char* entry;
        int result;
    };
    // The code depends on where the damage lies. If the name cannot be reached or matched, the
    // entry counts as not found; once it has matched, a bad data length gives kSkinInvalidData, as
    // does a bad magic. The first record's data length is at 24 and its name length at 28. Cutting
    // 3 bytes off the end leaves b.bmp with 5 of its 8 bytes but does not touch a.bmp.
    const Case cases[] = {
        {"empty file", "", "a.bmp", kSkinInvalidData},
        {"wrong magic", patch32(good, 0, 12345), "a.bmp", kSkinInvalidData},
        {"no entries", BuildArchive({}), "a.bmp", kSkinEntryNotFound},
        {"count beyond the file", patch32(good, 4, 0x7FFFFFFF), "a.bmp", kSkinEntryNotFound},
        {"negative count", patch32(good, 4, -1), "a.bmp", kSkinEntryNotFound},
        {"table cut short", good.substr(0, 12), "a.bmp", kSkinEntryNotFound},
        {"offset beyond the end", patch64(good, 8, 1 << 30), "a.bmp", kSkinEntryNotFound},
        {"negative offset", patch64(good, 8, -8), "a.bmp", kSkinEntryNotFound},
        // Overflowed in the range check (reported by the sanitizer build).
        {"offset at the top of the range", patch64(good, 8, INT64_MAX - 3), "a.bmp", kSkinEntryNotFound},
        {"name length beyond the file", patch32(good, 24 + 4, 0x7FFFFFF0), "a.bmp", kSkinEntryNotFound},
        {"negative name length", patch32(good, 24 + 4, -5), "a.bmp", kSkinEntryNotFound},
        {"data length beyond the file", patch32(good, 24, 0x7FFFFFF0), "a.bmp", kSkinInvalidData},
        {"negative data length", patch32(good, 24, -1), "a.bmp", kSkinInvalidData},
        {"data cut short", good.substr(0, good.size() - 3), "b.bmp", kSkinInvalidData},
        {"earlier entry intact in a cut file", good.substr(0, good.size() - 3), "a.bmp", kSkinOk},
        {"record header cut short", good.substr(0, secondRecord + 6), "b.bmp", kSkinEntryNotFound},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> data;
        EXPECT_EQ(ReadSkinEntry(Write(c.bytes), c.entry, data), c.result) << c.name;
        if (c.result != kSkinOk) {
            EXPECT_TRUE(data.empty()) << c.name;
        }
    }
}

TEST_F(SkinArchiveTest, MissingArchive) {
    std::vector<std::uint8_t> data;
    EXPECT_EQ(ReadSkinEntry(folder_ / "absent.dat", "a.bmp", data), kSkinArchiveNotFound);
    // An empty path gets the same code as a file that does not exist.
    EXPECT_EQ(ReadSkinEntry("", "a.bmp", data), kSkinArchiveNotFound);
}

TEST_F(SkinArchiveTest, LoadSkinBitmap) {
    const auto path = Write(BuildArchive({{"skin3CM.bmp", BmpBytes(7, 5)}, {"broken.bmp", "not a bitmap"}}));
    QImage image;
    // This first load gives the image its 7 by 5 size, which the failing cases below rely on to
    // show that it was not replaced.
    EXPECT_EQ(LoadSkinBitmap(&image, path, "skin3CM.bmp"), kSkinOk);
    EXPECT_EQ(image.width(), 7);
    EXPECT_EQ(image.height(), 5);
    EXPECT_EQ(image.pixel(3, 3), qRgb(10, 20, 30));

    struct Case {
        const char* name;
        QImage* target;
        std::filesystem::path archive;
        const char* entry;
        int result;
    };
    // broken.bmp is found and read without trouble; the failure comes from decoding, after the
    // archive part has succeeded.
    const Case cases[] = {
        {"no target", nullptr, path, "skin3CM.bmp", kSkinNoTarget},
        {"no archive name", &image, "", "skin3CM.bmp", kSkinArchiveNotFound},
        {"no entry name", &image, path, "", kSkinEntryNotFound},
        {"unknown entry", &image, path, "skin3C1.bmp", kSkinEntryNotFound},
        {"undecodable bitmap", &image, path, "broken.bmp", kSkinInvalidData},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoadSkinBitmap(c.target, c.archive, c.entry), c.result) << c.name;
        EXPECT_EQ(image.width(), 7) << c.name << ": the target is left as it was";
    }
    EXPECT_EQ(LoadSkinPicture(nullptr, path, "skin3CM.bmp"), kSkinNoTarget);
}

}  // namespace
