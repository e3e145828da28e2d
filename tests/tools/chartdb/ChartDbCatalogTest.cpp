// chartdb catalog: an exchange set made of the real cell at test time, its catalogue
// listed back with the files' CRC-32, imported whole, and refused for a changed byte.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/chartengine/S57CellFiles.h"
#include "tests/platform/chartengine/ChartTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Drives the chartdb program through the shell over one exchange set in a temporary folder and
// judges each run by its exit code and printed text. The steps build on one another: the set gets
// its catalogue, the listing is compared with checksums worked out here, the untouched set is
// imported, and only after that is a cell file altered for the import that must fail.
struct CatalogRun {
    int exitCode = -1;
    std::string output;
};

// The arguments reach the shell as they stand, so callers put their paths in single quotes. Errors
// are folded into the output, which lets a check find a message on either stream.
CatalogRun Tool(const std::string& arguments) {
    CatalogRun run;
    FILE* pipe = popen(("'" CHARTDB_TOOL "' " + arguments + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buf;
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe)) run.output.append(buf.data(), n);
    const int status = pclose(pipe);
    // WEXITSTATUS has a meaning only after a normal exit; other endings give -1, outside the 0 to
    // 255 of a real exit code.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string Hex8(std::uint32_t v) {
    char text[12];
    // Leading zeros are kept, so 0x1A2B becomes "00001A2B".
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

}  // namespace

TEST(ChartDbCatalogTest, WritesListsAndGuardsAnExchangeSet) {
    const fs::path real = charttest::RealCellFolder();
    if (!fs::exists(real / "US4MD81M.003")) GTEST_SKIP() << "no real cell in " << real;
    charttest::TempProgramFolder home;
    const fs::path set = home.Path() / "set", cell = set / "ENC_ROOT" / "US4MD81M";
    fs::create_directories(cell);
    for (const char* name : {"US4MD81M.000", "US4MD81M.001", "US4MD81M.002", "US4MD81M.003"})
        fs::copy_file(real / name, cell / name);

    const CatalogRun made = Tool("catalog '" + set.string() + "'");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const fs::path catalogue = set / "ENC_ROOT" / "CATALOG.031";
    ASSERT_TRUE(fs::exists(catalogue));
    const CatalogRun listed = Tool("catalog --list '" + catalogue.string() + "'");
    ASSERT_EQ(listed.exitCode, 0) << listed.output;
    std::string expected;
    // The listing must follow the order of the file names, with a backslash after the folder on
    // this platform too.
    for (const char* name : {"US4MD81M.000", "US4MD81M.001", "US4MD81M.002", "US4MD81M.003"})
        expected += std::string("US4MD81M\\") + name + " " + Hex8(*chartengine::FileCrc32(cell / name)) + "\n";
    EXPECT_EQ(listed.output, expected);

    const CatalogRun imported = Tool("import '" + set.string() + "' --db '" + (home.Path() / "a.db").string() + "'");
    EXPECT_EQ(imported.exitCode, 0) << imported.output;

    // One byte of the cell changed after the catalogue was made: refused, named, "CRC".
    {
        // Opening for reading as well as writing keeps the contents; writing alone would empty the
        // file. The size stays the same, and the block closes the stream so that the byte is on
        // disk before the import.
        std::fstream f(cell / "US4MD81M.000", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(2000);
        f.put('\x55');
    }
    const CatalogRun damaged = Tool("import '" + set.string() + "' --db '" + (home.Path() / "b.db").string() + "'");
    EXPECT_NE(damaged.exitCode, 0) << damaged.output;
    EXPECT_NE(damaged.output.find("US4MD81M.000"), std::string::npos) << damaged.output;
    EXPECT_NE(damaged.output.find("CRC"), std::string::npos) << damaged.output;

    EXPECT_NE(Tool("catalog --list '" + (home.Path() / "missing.031").string() + "'").exitCode, 0);
    EXPECT_NE(Tool("catalog '" + (home.Path() / "nothing-here").string() + "'").exitCode, 0);
}
