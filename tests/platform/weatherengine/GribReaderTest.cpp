// The GRIB load through the reader program: whatever happens to the reader (a crash, an
// abort, a hang, a garbled or cut answer) ends in "Corrupted or wrong format file.",
// never in a crash or a hang of the caller.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

#include "GribFixtures.h"
#include "platform/weatherengine/GribDataset.h"

using namespace weatherengine;
using weathertest::GribField;
using weathertest::TempDir;

namespace {

std::filesystem::path Script(const TempDir& dir, const std::string& name, const std::string& body) {
    const auto path = dir / name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
    return path;
}

std::string ReadBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

}  // namespace

TEST(GribReader, AnyFailureOfTheReaderRefusesTheFile) {
    TempDir dir;
    GribField f;
    f.values = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_TRUE(weathertest::WriteGrib(dir / "good.grib2", {f}));
    const auto reader = GribReaderProgram();
    ASSERT_TRUE(reader) << "the gribreader program is not built";
    // A true answer to cut and to extend.
    const std::string answer = dir.Path().string() + "/answer.bin";
    ASSERT_EQ(
        std::system(("'" + reader->string() + "' '" + (dir / "good.grib2").string() + "' > '" + answer + "'").c_str()),
        0);
    const std::size_t size = ReadBytes(answer).size();
    ASSERT_GT(size, 72u);

    struct Case {
        const char* name;
        std::string body;
    };
    const Case cases[] = {
        {"crash", "kill -SEGV $$"},
        {"abort", "kill -ABRT $$"},
        {"error exit", "echo 'out of memory' >&2; exit 1"},
        {"hang", "exec sleep 60"},
        {"garbage", "echo hello"},
        {"nothing", "exit 0"},
        {"cut answer", "head -c " + std::to_string(size - 8) + " '" + answer + "'"},
        {"answer and more", "cat '" + answer + "'; echo x"},
    };
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        HRESULT hr = E_FAIL;
        const auto ds = GribDataset::LoadWithReader(Script(dir, "reader.sh", c.body), dir / "good.grib2", &hr,
                                                    std::chrono::seconds(2));
        EXPECT_EQ(hr, WE_E_WRONG_FORMAT) << c.name;
        EXPECT_FALSE(ds) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << c.name;
    }
    // The true answer itself loads.
    HRESULT hr = E_FAIL;
    const auto ds = GribDataset::LoadWithReader(Script(dir, "reader.sh", "cat '" + answer + "'"), dir / "good.grib2",
                                                &hr, std::chrono::seconds(30));
    EXPECT_EQ(hr, S_OK);
    ASSERT_TRUE(ds);
    EXPECT_TRUE(ds->HasKind(kKindTemperature));
}

TEST(GribReader, CraftedFilesAreRefusedByTheProgramLoad) {
    struct Case {
        const char* file;
    };
    const Case cases[] = {
        // 179 bytes claiming a constant 60000 x 60000 field, whose decode asks for 28.8 GB
        // (ecCodes aborts when it cannot have it).
        {"huge-grid.grib2"},
        // A GRIB 1 message whose bitmap section makes ecCodes fail an assertion (abort)
        // while it opens the message; its framing is sound.
        {"bitmap-assertion.grib1"},
    };
    for (const auto& c : cases) {
        HRESULT hr = E_FAIL;
        const auto ds = GribDataset::Load(std::filesystem::path(TEST_DATA_DIR) / c.file, &hr);
        EXPECT_EQ(hr, WE_E_WRONG_FORMAT) << c.file;
        EXPECT_FALSE(ds) << c.file;
    }
}
