// chartdb import with damaged updates: an error naming the file and a failing exit code;
// with --keep-updates-before-failure the cell is stored with the updates before the
// failed one and reported as PARTIAL, still with a failing exit code.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/chartengine/ChartStore.h"
#include "tests/platform/chartengine/ChartTestSupport.h"

namespace fs = std::filesystem;

namespace {

struct ToolRun {
    int exitCode = -1;
    std::string output;  // standard output and error
};

ToolRun Chartdb(const std::string& arguments) {
    ToolRun run;
    FILE* pipe = popen(("'" CHARTDB_TOOL "' " + arguments + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buf;
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe)) run.output.append(buf.data(), n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace

TEST(ChartDbImportTest, DamagedUpdatesAreNamedAndNeverReportedOk) {
    const fs::path real = charttest::RealCellFolder(), faulty = charttest::SharedData() / "faulty";
    if (!fs::exists(real / "US4MD81M.003") || !fs::exists(faulty / "update-garbage.002"))
        GTEST_SKIP() << "no real cell or faulty files in " << charttest::SharedData();
    charttest::TempProgramFolder home;
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, fs::path>> files;
        const char* failedFile;
        int keptUpdate;
    };
    const Case cases[] = {
        {"random bytes as .002",
         {{"US4MD81M.000", real / "US4MD81M.000"},
          {"US4MD81M.001", real / "US4MD81M.001"},
          {"US4MD81M.002", faulty / "update-garbage.002"},
          {"US4MD81M.003", real / "US4MD81M.003"}},
         "US4MD81M.002",
         1},
        {"an update that crashes the reader",
         {{"US4MD81M.000", real / "US4MD81M.000"}, {"US4MD81M.001", faulty / "update-crashes-reader.001"}},
         "US4MD81M.001",
         0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = home.Path() / ("cell" + std::to_string(++n));
        fs::create_directories(folder);
        for (const auto& [name, source] : c.files) fs::copy_file(source, folder / name);

        const fs::path refused = home.Path() / ("refused" + std::to_string(n) + ".db");
        ToolRun run = Chartdb("import '" + folder.string() + "' --db '" + refused.string() + "'");
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find("US4MD81M - ERROR"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.failedFile), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find(" - OK"), std::string::npos) << run.output;
        {
            chartengine::ChartStore store;
            ASSERT_TRUE(store.Open(refused, false));
            EXPECT_FALSE(store.FindDataset("US4MD81M"));
        }

        const fs::path kept = home.Path() / ("kept" + std::to_string(n) + ".db");
        run = Chartdb("import '" + folder.string() + "' --db '" + kept.string() + "' --keep-updates-before-failure");
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find("US4MD81M - PARTIAL"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(std::string("ERROR ") + c.failedFile), std::string::npos) << run.output;
        run = Chartdb("info '" + kept.string() + "'");
        EXPECT_NE(run.output.find("Update number: " + std::to_string(c.keptUpdate) + "\n"), std::string::npos)
            << run.output;
    }
}
