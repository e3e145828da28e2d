/*
 * Runs packing, listing, extraction and the name check against real archive files, in a fresh
 * temporary folder per test. Archives come from zip::PackFile where ordinary content is enough.
 * Otherwise a small Python script is written beside the archive and run through the shell, because
 * the tests need names, modes and size fields that PackFile is not asked to produce. Most refusal
 * checks look at three things together: the call returns false, the error text is filled, and no
 * file is left on disk.
 */
#include "platform/zip/ZipArchive.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

class ZipArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp swaps the X characters for a unique suffix inside the buffer it is given. The
        // pattern must therefore be a writable string, and it holds the real folder name only
        // after the call.
        std::string pattern = (fs::temp_directory_path() / "zip-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override {
        // The error_code overload does not throw, so a folder that cannot be removed does not turn
        // a passed test into a failure.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // Builds an archive with Python's zipfile, which stores any entry name as given
    // (the zip tool would drop a leading "/"). `body` is Python using `z`.
    fs::path MakeArchive(const std::string& name, const std::string& body) {
        // The script stays in the test root as "<name>.py". A test that scans the root for stray
        // files has to allow for it as well as for the archive.
        const fs::path script = root_ / (name + ".py");
        const fs::path archive = root_ / name;
        // The stream is a temporary that dies at the end of this statement. That flushes and
        // closes the script before Python is started on it.
        std::ofstream(script) << "import sys, zipfile\n"
                              << "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                              << body << "\nz.close()\n";
        const std::string command = "python3 '" + script.string() + "' '" + archive.string() + "'";
        // ASSERT_ macros need a function returning void, so this is an EXPECT: after a failed run
        // the path is still returned and the test carries on.
        EXPECT_EQ(std::system(command.c_str()), 0) << "python3 is needed (scripts/install-deps)";
        return archive;
    }

    // One deflated entry "zavivuv.dat" of `bytes` zeros whose headers declare `declared`
    // bytes uncompressed.
    fs::path MakeZerosArchive(const std::string& name, std::uint64_t bytes, std::uint64_t declared) {
        const fs::path script = root_ / (name + ".py");
        const fs::path archive = root_ / name;
        // The entry is the first thing in the file, so its local header starts at byte 0, while
        // rfind locates the central directory header behind the data. Both fields are written as
        // 32-bit little-endian, so `declared` must stay below 4 GiB. When `declared` equals
        // `bytes`, the same values are written back and the archive stays honest.
        std::ofstream(script) << "import struct, sys, zipfile\n"
                              << "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                              << "    z.writestr('zavivuv.dat', bytes(" << bytes << "))\n"
                              << "data = bytearray(open(sys.argv[1], 'rb').read())\n"
                              << "struct.pack_into('<I', data, 22, " << declared << ")\n"
                              << "struct.pack_into('<I', data, data.rfind(b'PK\\x01\\x02') + 24, " << declared << ")\n"
                              << "open(sys.argv[1], 'wb').write(data)\n";
        const std::string command = "python3 '" + script.string() + "' '" + archive.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return archive;
    }

    static std::string ReadAll(const fs::path& file) {
        // A file that cannot be opened reads as an empty string, so a comparison with non-empty
        // content fails without a separate existence check.
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Every regular file and link under the test root, outside `folder`.
    std::vector<fs::path> FilesOutside(const fs::path& folder, const std::set<fs::path>& allowed) {
        std::vector<fs::path> found;
        for (const auto& e : fs::recursive_directory_iterator(root_)) {
            const fs::path p = e.path();
            if (e.is_directory()) continue;
            // With start position 0, rfind can match only at index 0, which makes this a "starts
            // with" test on the path text.
            if (p.string().rfind(folder.string(), 0) == 0) continue;
            if (allowed.count(p)) continue;
            found.push_back(p);
        }
        return found;
    }

    fs::path root_;
};

TEST_F(ZipArchiveTest, PackedFileListsAndExtractsBack) {
    const fs::path source = root_ / "log.txt";
    std::string content(100000, 'x');
    content += "\r\nend\0tail";
    // Binary mode keeps the "\r\n" in the content byte for byte, as does ReadAll on the way back.
    std::ofstream(source, std::ios::binary) << content;
    const fs::path archive = root_ / "log.zip";
    std::string error;
    ASSERT_TRUE(zip::PackFile(archive, source, "data/log.txt", &error)) << error;
    // The listed name is the one passed to PackFile, not the name of the source file "log.txt".
    EXPECT_EQ(zip::ListEntries(archive, &error), std::vector<std::string>{"data/log.txt"});

    // Packing again replaces the archive: still only one entry.
    ASSERT_TRUE(zip::PackFile(archive, source, "other.txt", &error)) << error;
    EXPECT_EQ(zip::ListEntries(archive, &error), std::vector<std::string>{"other.txt"});

    // The folder does not exist yet; ExtractEntry has to create it.
    const fs::path target = root_ / "out";
    ASSERT_TRUE(zip::ExtractEntry(archive, "other.txt", target, kMiB, &error)) << error;
    EXPECT_EQ(ReadAll(target / "other.txt"), content);
}

TEST_F(ZipArchiveTest, PackRefusesMissingFileAndUnsafeNameKeepingOldArchive) {
    const fs::path source = root_ / "a.txt";
    std::ofstream(source) << "a";
    const fs::path archive = root_ / "a.zip";
    std::string error;
    ASSERT_TRUE(zip::PackFile(archive, source, "a.txt", &error));
    // Two different refusals follow, a source that is not there and an entry name that climbs out.
    // The listing at the end shows that neither of them touched the archive packed before.
    EXPECT_FALSE(zip::PackFile(archive, root_ / "missing.txt", "b.txt", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(zip::PackFile(archive, source, "../a.txt", &error));
    EXPECT_EQ(zip::ListEntries(archive, &error), std::vector<std::string>{"a.txt"});
}

TEST_F(ZipArchiveTest, ListKeepsArchiveOrderAndRawNames) {
    const fs::path archive = MakeArchive("list.zip",
                                         "z.writestr('b.cfg', 'b')\n"
                                         "z.writestr('../up.cfg', 'u')\n"
                                         "z.writestr('/abs.cfg', 'a')\n"
                                         "z.writestr('dir/', '')\n");
    std::string error;
    // Listing does not filter: climbing, absolute and folder names come back as stored. A caller
    // must not use a listed name as a path without a check of its own.
    EXPECT_EQ(zip::ListEntries(archive, &error), (std::vector<std::string>{"b.cfg", "../up.cfg", "/abs.cfg", "dir/"}));
}

TEST_F(ZipArchiveTest, BadArchivesGiveAnErrorNotACrash) {
    const fs::path garbage = root_ / "garbage.zip";
    // The text begins with the signature of a local file header, so looking at the first four
    // bytes is not enough to refuse it.
    std::ofstream(garbage) << "PK\x03\x04 this is not an archive";
    std::string error;
    EXPECT_TRUE(zip::ListEntries(garbage, &error).empty());
    EXPECT_FALSE(error.empty());
    // Emptied before the next call, so that the text left by the previous failure cannot satisfy
    // the next check.
    error.clear();
    EXPECT_FALSE(zip::ExtractEntry(garbage, "x", root_ / "out", kMiB, &error));
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_TRUE(zip::ListEntries(root_ / "none.zip", &error).empty());
    EXPECT_FALSE(error.empty());
}

// Entries that would write outside the target folder, or are no plain files, are
// refused and leave nothing behind anywhere.
TEST_F(ZipArchiveTest, ExtractRefusesEntriesLeavingTheFolder) {
    // The backslash name is escaped twice, once for C++ and once for Python, and is stored as
    // a\..\..\z. The entry "link" carries a Unix mode in the upper 16 bits of its attributes;
    // 0o120777 marks it as a symbolic link whose content is the link's target.
    const fs::path archive = MakeArchive("evil.zip",
                                         "z.writestr('../x', 'up')\n"
                                         "z.writestr('sub/../../y', 'up2')\n"
                                         "z.writestr('/tmp/zip-abs-entry', 'abs')\n"
                                         "z.writestr('C:/x', 'drive')\n"
                                         "z.writestr('a\\\\..\\\\..\\\\z', 'back')\n"
                                         "z.writestr('dir/', '')\n"
                                         "i = zipfile.ZipInfo('link')\n"
                                         "i.external_attr = (0o120777 << 16)\n"
                                         "z.writestr(i, '/etc/passwd')\n"
                                         "z.writestr('good.cfg', 'fine')\n");
    const fs::path target = root_ / "Color";
    struct Case {
        const char* entry;
    } cases[] = {{"../x"}, {"sub/../../y"}, {"/tmp/zip-abs-entry"}, {"C:/x"}, {"a\\..\\..\\z"}, {"dir/"},
                 {"link"}, {"missing"}};
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(zip::ExtractEntry(archive, c.entry, target, kMiB, &error)) << c.entry;
        EXPECT_FALSE(error.empty()) << c.entry;
    }
    // This path lies outside the test root, where FilesOutside does not look, so it needs its own
    // check.
    EXPECT_FALSE(fs::exists("/tmp/zip-abs-entry"));
    EXPECT_TRUE(FilesOutside(target, {archive, root_ / "evil.zip.py"}).empty());
    // A refusal may or may not have created the target folder; both are accepted as long as it is
    // empty.
    if (fs::exists(target)) {
        EXPECT_TRUE(fs::is_empty(target));
    }

    std::string error;
    // Refusal goes by entry, not by archive: the plain file beside the bad ones still comes out.
    ASSERT_TRUE(zip::ExtractEntry(archive, "good.cfg", target, kMiB, &error)) << error;
    EXPECT_EQ(ReadAll(target / "good.cfg"), "fine");
}

TEST_F(ZipArchiveTest, ExtractDoesNotFollowALinkInsideTheFolder) {
    const fs::path archive = MakeArchive("a.zip", "z.writestr('out/f.cfg', 'x')\nz.writestr('g.cfg', 'y')\n");
    const fs::path target = root_ / "Color";
    const fs::path elsewhere = root_ / "elsewhere";
    fs::create_directories(target);
    fs::create_directories(elsewhere);
    // One link replaces a folder on the way and the other replaces the file itself. The second one
    // dangles, so opening it for writing would create elsewhere/g.cfg; the final check that
    // `elsewhere` is empty covers both.
    fs::create_directory_symlink(elsewhere, target / "out");
    fs::create_symlink(elsewhere / "g.cfg", target / "g.cfg");
    std::string error;
    EXPECT_FALSE(zip::ExtractEntry(archive, "out/f.cfg", target, kMiB, &error));
    EXPECT_FALSE(zip::ExtractEntry(archive, "g.cfg", target, kMiB, &error));
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

// An archive's size fields are its own claim. Each entry here is zeros, deflated; the
// lying ones have the uncompressed size in the local header (offset 22) and the central
// directory (offset 24) rewritten, as a hostile sender would.
TEST_F(ZipArchiveTest, ExtractHoldsEntriesToTheirDeclaredSizeAndTheLimit) {
    // The limit is inclusive: 1 MiB against a limit of 1 MiB is extracted, 2 MiB is not.
    // "lying-at-limit" declares exactly the limit but holds 16 MiB, so comparing only the declared
    // size with the limit would let it through. An entry that holds less than it declares, 1000
    // bytes against 524288, is refused too.
    struct Case {
        const char* name;
        std::uint64_t bytes;     // really in the entry
        std::uint64_t declared;  // what its headers say
        std::uint64_t limit;
        bool extracted;
    } cases[] = {
        {"lying-small", 16 * kMiB, 1000, kMiB, false},
        {"lying-at-limit", 16 * kMiB, kMiB, kMiB, false},
        {"claims-more-than-it-holds", 1000, 512 * 1024, kMiB, false},
        {"honest-over-limit", 2 * kMiB, 2 * kMiB, kMiB, false},
        {"honest-at-limit", kMiB, kMiB, kMiB, true},
        {"honest-small", 1000, 1000, kMiB, true},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.name) + ".zip";
        const fs::path archive = MakeZerosArchive(name, c.bytes, c.declared);
        // A folder per case keeps the output of one case out of the emptiness check of another.
        const fs::path target = root_ / (std::string(c.name) + "-out");
        std::string error;
        EXPECT_EQ(zip::ExtractEntry(archive, "zavivuv.dat", target, c.limit, &error), c.extracted)
            << c.name << ": " << error;
        if (c.extracted) {
            EXPECT_EQ(fs::file_size(target / "zavivuv.dat"), c.bytes) << c.name;
        } else {
            EXPECT_FALSE(error.empty()) << c.name;
            // No partial file, no temporary left beside it.
            if (fs::exists(target)) EXPECT_TRUE(fs::is_empty(target)) << c.name;
        }
    }
}

TEST_F(ZipArchiveTest, SafeEntryNames) {
    // Names are judged by whole path parts: "..a" is fine, while a part that is exactly "..", "."
    // or empty is refused, the last covering "a//b" and "a/". Backslashes, a drive prefix and a
    // line break are refused wherever these cases place them.
    struct Case {
        const char* name;
        bool safe;
    } cases[] = {{"a.cfg", true}, {"Color/a.cfg", true}, {"..a", true},     {"", false},    {"/a", false},
                 {"\\a", false},  {"C:a", false},        {"a/../b", false}, {"..", false},  {"./a", false},
                 {"a//b", false}, {"a/", false},         {"a\\b", false},   {"a\nb", false}};
    for (const Case& c : cases) EXPECT_EQ(zip::IsSafeEntryName(c.name), c.safe) << c.name;
}

}  // namespace
