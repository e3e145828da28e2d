// chartdb professional: the tide-capable database "Professional+" built from the World
// shorelines and the stations of the installed harmonics file, opened by the chart
// manager under its name with its tide ports; a failed build keeps the database it
// would have replaced.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "chartdata/MapManager.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/DatabaseCatalog.h"
#include "platform/chartengine/WorldChart.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/tide/TideDatabase.h"
#include "tests/platform/chartengine/ChartTestSupport.h"
#include "tools/chartdb/ProfessionalChart.h"

namespace fs = std::filesystem;

namespace {

// Builds the tide-capable database with the chartdb program or by calling its builder directly,
// and checks the result from the outside in: the file, the datasets in it, the catalogue of
// databases and at last the chart manager with its tide ports. The second test makes a good
// database first and uses its bytes as the measure for the failed builds. Both need the installed
// source files and are skipped without them.
struct ToolRun {
    int exitCode = -1;
    std::string output;  // standard output and error
};

// chartdb with the given program folder, as an operator runs it with ZAVIVU_HOME set.
ToolRun Chartdb(const fs::path& home, const std::string& arguments) {
    ToolRun run;
    // The variable is set for this command alone. Both paths are in single quotes because the line
    // goes through the shell, and errors join the output.
    const std::string command = "ZAVIVU_HOME='" + home.string() + "' '" CHARTDB_TOOL "' " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buf;
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe)) run.output.append(buf.data(), n);
    const int status = pclose(pipe);
    // An ending without an exit code is reported as -1, so it cannot pass for success or for the
    // usage error 2.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string FileBytes(const fs::path& file) {
    // Binary mode keeps the bytes exact for the comparison. A file that cannot be opened gives an
    // empty string, which is why the caller checks that the first reading is not empty.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes the reason only when it returns false, naming the first source not found.
bool SourcesInstalled(std::string* why) {
    if (tide::TideDatabase::FindDefaultFile().empty()) {
        *why = "no tide harmonics file (xtide-data) installed";
        return false;
    }
    if (!chartengine::FindGshhgFile('c')) {
        *why = "no GSHHG shorelines (gmt-gshhg-low) installed";
        return false;
    }
    return true;
}

}  // namespace

TEST(ChartDbProfessionalTest, InstalledDatabaseOpensWithItsTidePorts) {
    std::string why;
    if (!SourcesInstalled(&why)) GTEST_SKIP() << why;
    charttest::TempProgramFolder home;
    // Asked for once home exists, because this must be the folder that the tool writes to when run
    // with the same home.
    const fs::path file = chartengine::ChartsFolder() / "Professional+.db";

    const ToolRun run = Chartdb(home.Path(), "professional");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(file.string()), std::string::npos) << run.output;
    ASSERT_TRUE(fs::exists(file));
    for (const fs::directory_entry& e : fs::directory_iterator(file.parent_path()))
        EXPECT_EQ(e.path().filename().string().find(".building"), std::string::npos) << e.path();

    {
        // The block ends the store's life before the catalogue and the manager turn to the same
        // file.
        chartengine::ChartStore store;
        ASSERT_TRUE(store.Open(file, false));
        EXPECT_EQ(store.DatabaseName(), "Professional+");
        EXPECT_TRUE(store.FindDataset(chartengine::kWorldCellName)) << "the World shorelines are missing";
        EXPECT_TRUE(store.FindDataset("TIDEINFO")) << "the tide stations are missing";
    }
    chartengine::DatabaseCatalog catalog;
    // A position of 0 is a valid find, hence the comparison with zero included.
    EXPECT_GE(catalog.IndexOf("Professional+"), 0);

    MapManager manager;
    // The manager is given the database's name and no path, so it has to find the file in the
    // charts folder by itself.
    ASSERT_TRUE(manager.Init("Professional+"));
    std::vector<TMapSupplementaryData> sets;
    manager.GetSupplementaryData("Professional+", &sets);
    const auto tideInfo = std::find_if(sets.begin(), sets.end(), [](const auto& s) { return s.number == 183u; });
    // Must stop the test here, as the next line reads through the iterator.
    ASSERT_NE(tideInfo, sets.end()) << "no supplementary data set 183";
    EXPECT_TRUE(tideInfo->on);
    ASSERT_TRUE(manager.TidePortsLoaded());
    EXPECT_GT(manager.TidePorts().size(), 1000u);  // the whole harmonics file, not a sample

    // Off Annapolis, Maryland the nearest port is the Annapolis station of xtide-data.
    chartengine::Guid reference{};
    std::string name;
    std::int32_t highs = -1, lows = -1;
    ASSERT_TRUE(manager.FindNearestTidePort(geodesy::ToUnits({38.983, -76.48}), &reference, &name, &highs, &lows));
    EXPECT_NE(name.find("Annapolis"), std::string::npos) << name;
    TMapGeoObject station;
    // The reference filled in by the search above is the key for this lookup, which shows that the
    // two calls agree on the station.
    EXPECT_TRUE(manager.GetTideStation(&reference, &station));
    // The manager is shut down before the cache is purged, and both happen while the program
    // folder object is still alive.
    manager.UnInit();
    chartengine::ChartStore::PurgeCache();
}

TEST(ChartDbProfessionalTest, FailedBuildKeepsTheDatabaseItWouldReplace) {
    std::string why;
    if (!SourcesInstalled(&why)) GTEST_SKIP() << why;
    charttest::TempProgramFolder home;
    const fs::path file = home.Path() / "Professional+.db";
    ASSERT_EQ(Chartdb(home.Path(), "professional --out '" + file.string() + "'").exitCode, 0);
    // Kept in memory, so that each failed build is compared with the good database and not with
    // what an earlier case left.
    const std::string before = FileBytes(file);
    ASSERT_FALSE(before.empty());

    const fs::path garbage = home.Path() / "garbage.tcd";
    // The unnamed stream is closed at the end of the statement, so the text is on disk before the
    // builder reads it.
    std::ofstream(garbage) << "not a harmonics file";
    struct Case {
        const char* name;
        fs::path harmonics;
    };
    const Case cases[] = {
        {"harmonics file missing", home.Path() / "absent.tcd"},
        {"harmonics file unreadable", garbage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        // Called directly, since here the harmonics file can be passed as an argument and each
        // kind of failure chosen.
        EXPECT_FALSE(chartdbtool::BuildProfessionalChart(file, 1.7e9, &error, {}, c.harmonics));
        EXPECT_FALSE(error.empty());
        // Comparing every byte also catches a database that still opens but was partly written
        // over.
        EXPECT_EQ(FileBytes(file), before);
        // The working file has a dot before the target's name and lies in the same folder; a
        // failed build must take it away.
        EXPECT_FALSE(fs::exists(home.Path() / ".Professional+.db.building"));
    }
    // A bad argument is refused with the usage and builds nothing.
    const ToolRun run = Chartdb(home.Path(), "professional --out");
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_NE(run.output.find("chartdb professional [--out FILE]"), std::string::npos) << run.output;
}
