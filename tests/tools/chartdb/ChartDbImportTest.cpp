// chartdb import with damaged updates: an error naming the file and a failing exit code;
// with --keep-updates-before-failure the cell is stored with the updates before the
// failed one and reported as PARTIAL, still with a failing exit code.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/chartengine/ChartStore.h"
#include "tests/platform/chartengine/ChartTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Runs the chartdb import on a whole cell that is killed midway and on cells with a damaged
// update, then looks at the exit code, the printed report and the files left in the folder. Most
// runs go through a shell and come back as a ToolRun; the one to be killed is spawned directly.
// Databases that were made are read back with further chartdb commands, so the tests see them as
// an operator would.
struct ToolRun {
    int exitCode = -1;
    std::string output;  // standard output and error
};

// `environment`: assignments put before the command ("NAME='value' ").
ToolRun ChartdbWith(const std::string& environment, const std::string& arguments) {
    ToolRun run;
    // The assignments stand before the quoted program, so the shell sets them for this one command
    // and leaves the test's own environment alone.
    FILE* pipe = popen((environment + "'" CHARTDB_TOOL "' " + arguments + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buf;
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe)) run.output.append(buf.data(), n);
    const int status = pclose(pipe);
    // Only a normal exit carries a code; for other endings the result stays distinct from it as
    // -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

ToolRun Chartdb(const std::string& arguments) { return ChartdbWith({}, arguments); }

// Whether a folder holds a file whose name contains `part`.
bool HoldsFileNamed(const fs::path& folder, const std::string& part) {
    // With the error code a folder that is missing or cannot be read gives false where the plain
    // overloads would throw. This matters while another process is creating files in it.
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().find(part) != std::string::npos) return true;
    return false;
}

}  // namespace

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

// An import into a new database killed before its first cell is in leaves no database
// behind: not listed, its working file removed at the next listing; a whole import lists it.
TEST(ChartDbImportTest, NewDatabaseOfAKilledImportIsNeverListed) {
    const fs::path real = charttest::RealCellFolder();
    if (!fs::exists(real / "US4MD81M.000")) GTEST_SKIP() << "no real cell in " << charttest::SharedData();
    charttest::TempProgramFolder home;
    const std::string homeVar = "ZAVIVU_HOME=" + home.Path().string();
    const fs::path charts = home.Path() / "Charts";
    fs::create_directories(charts);

    // The child gets the test's environment with one ZAVIVU_HOME: an inherited one is left out, as
    // a duplicate name would leave it open which value counts. The entries are bare pointers into
    // environ and homeVar, so both must stay unchanged until the spawn.
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("ZAVIVU_HOME=", 0) != 0) env.push_back(*e);
    env.push_back(const_cast<char*>(homeVar.c_str()));
    env.push_back(nullptr);
    const std::string source = real.string();
    const char* argv[] = {CHARTDB_TOOL, "import", source.c_str(), "--name", "NEW", nullptr};
    pid_t pid = -1;
    // Spawned without a shell, so pid is the import itself and the SIGKILL reaches it. The call
    // returns 0 or an error number and does not set errno.
    ASSERT_EQ(posix_spawn(&pid, CHARTDB_TOOL, nullptr, nullptr, const_cast<char* const*>(argv), env.data()), 0);
    // Killed as soon as its working file is there, well before the cell can be in.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polling every 5 ms keeps the kill close to the file's first appearance; the deadline stops
    // the loop if the file never comes.
    while (!HoldsFileNamed(charts, "NEW.db.importing-") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(fs::exists(charts / "NEW.db"));
    kill(pid, SIGKILL);
    int status = 0;
    // Waiting also makes sure the process is gone before the listing below looks at its working
    // file.
    waitpid(pid, &status, 0);
    // Had the import ended by itself, the checks below would say nothing about a killed one.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the import ended before it was killed";
    // The file has to survive the kill, or its absence after the listing would prove nothing.
    EXPECT_TRUE(HoldsFileNamed(charts, "NEW.db.importing-"));

    const std::string prefix = "ZAVIVU_HOME='" + home.Path().string() + "' ";
    ToolRun run = ChartdbWith(prefix, "list");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("NEW"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(charts / "NEW.db"));
    EXPECT_FALSE(HoldsFileNamed(charts, "NEW.db.importing-")) << "the killed import's working file is left";

    run = ChartdbWith(prefix, "import '" + source + "' --name NEW");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    run = ChartdbWith(prefix, "list");
    // rfind from position 0 is a test for a prefix: the listing must begin with the name.
    EXPECT_EQ(run.output.rfind("NEW", 0), 0u) << run.output;
    EXPECT_NE(run.output.find("[1 datasets]"), std::string::npos) << run.output;
    EXPECT_FALSE(HoldsFileNamed(charts, ".importing-"));
}

TEST(ChartDbImportTest, DamagedUpdatesAreNamedAndNeverReportedOk) {
    const fs::path real = charttest::RealCellFolder(), faulty = charttest::SharedData() / "faulty";
    if (!fs::exists(real / "US4MD81M.003") || !fs::exists(faulty / "update-garbage.002"))
        GTEST_SKIP() << "no real cell or faulty files in " << charttest::SharedData();
    charttest::TempProgramFolder home;
    struct Case {
        const char* name;
        // The name a file gets in the cell folder, and the file it is copied from. This is how a
        // damaged file takes the place of a real update.
        std::vector<std::pair<const char*, fs::path>> files;
        const char* failedFile;
        // The update number the stored cell must show; 0 means the base cell alone.
        int keptUpdate;
    };
    // In the first case .001 is applied and .002 fails, so 1 is kept, and the whole .003 after the
    // gap must not count. In the second the first update already fails, which leaves 0.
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
        // Each case has its own folder, cell1 and cell2, so no update of one case is found by the
        // other.
        const fs::path folder = home.Path() / ("cell" + std::to_string(++n));
        fs::create_directories(folder);
        for (const auto& [name, source] : c.files) fs::copy_file(source, folder / name);

        const fs::path refused = home.Path() / ("refused" + std::to_string(n) + ".db");
        ToolRun run = Chartdb("import '" + folder.string() + "' --db '" + refused.string() + "'");
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find("US4MD81M - ERROR"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.failedFile), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find(" - OK"), std::string::npos) << run.output;
        // A new database that received no cell is not made.
        EXPECT_FALSE(fs::exists(refused));
        EXPECT_FALSE(HoldsFileNamed(home.Path(), ".importing-"));

        // A separate database, so that this result owes nothing to the refused import.
        const fs::path kept = home.Path() / ("kept" + std::to_string(n) + ".db");
        run = Chartdb("import '" + folder.string() + "' --db '" + kept.string() + "' --keep-updates-before-failure");
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find("US4MD81M - PARTIAL"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(std::string("ERROR ") + c.failedFile), std::string::npos) << run.output;
        run = Chartdb("info '" + kept.string() + "'");
        // The newline closes the number: without it an expected 1 would also match 10 or 12.
        EXPECT_NE(run.output.find("Update number: " + std::to_string(c.keptUpdate) + "\n"), std::string::npos)
            << run.output;
    }
}
