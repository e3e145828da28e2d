// marinerdata killed with SIGKILL at random moments while it records a track: the store
// file stays whole and every point reported committed is stored. Also its listings and
// the lanes of its RTZ route files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "mariner/MarinerObjectStore.h"
#include "mariner/StoredRoutes.h"
#include "tests/support/TempProgramFolder.h"
#include "tests/tools/marinerdata/MarinerDataChild.h"

namespace {

// Runs marinerdata as a child process, kills it or lets it finish, and then compares what it
// printed with what its store holds, read through MarinerObjectStore, through SQLite itself or
// through further runs of the tool. In the kill test the printed lines are the promise and the
// stored points the proof. The other tests follow data through the tool: a short track to its
// listings, and route files into the store and out again.
std::string IntegrityCheck(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    // Without the create flag a missing file is an error and not a new, empty database that would
    // pass the check. Write access lets SQLite recover from a journal left by the kill.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        // A sound database gives the single row "ok"; otherwise the first row describes a problem.
        // The text is copied here because it belongs to the statement and goes with it.
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
    }
    // Needed after a failed open too, as SQLite usually hands out a handle even then. The
    // statement has to be finalized before this.
    sqlite3_close(db);
    return result;
}

TEST(MarinerDataKill, EveryCommittedPointSurvivesAKill) {
    testsupport::TempProgramFolder home("marinerdata-kill");
    // The fixed seed repeats the same line counts and delays in each run; where the kill falls
    // still depends on the scheduling.
    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> linesBeforeKill(0, 150);
    std::uniform_int_distribution<int> extraMicroseconds(0, 3000);
    // The rounds share one program folder, so each recording starts on the store that the earlier
    // kills left.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Stays 0 if the child is killed before it reports a point.
        std::uint32_t id = 0;
        long committed = 0;
        {
            // Far more points than the 150 lines read at most, so the recorder should still be
            // busy when the kill comes.
            Child child(home.Path(), {"record-track", "--points", "1000000"});
            const int wanted = linesBeforeKill(random);
            std::string line;
            for (int n = 0; n < wanted && child.Line(line); ++n) {
                unsigned long lineId = 0;
                long number = 0;
                ASSERT_EQ(std::sscanf(line.c_str(), "committed %lu %ld", &lineId, &number), 2) << line;
                id = static_cast<std::uint32_t>(lineId);
                committed = number;
            }
            // Somewhere in the next transaction, or between two.
            std::this_thread::sleep_for(std::chrono::microseconds(extraMicroseconds(random)));
            // Kill also waits for the process. The pipe keeps what was already written, and with
            // the writer gone the loop below reaches the end and does not block.
            child.Kill();
            // Lines printed before the kill that were not read yet are committed too.
            while (child.Line(line)) {
                unsigned long lineId = 0;
                long number = 0;
                // The last line may be cut, so one that does not parse is passed over and not
                // failed. A number cut short, such as 12 from 123, only lowers the count that must
                // be found.
                if (std::sscanf(line.c_str(), "committed %lu %ld", &lineId, &number) == 2) {
                    id = static_cast<std::uint32_t>(lineId);
                    committed = number;
                }
            }
        }
        EXPECT_EQ(IntegrityCheck(home.Path() / "Data_A" / "mariner.db"), "ok");
        // No point was promised, so there is no track to look up; the file itself has been checked
        // all the same.
        if (id == 0) continue;
        MarinerObjectStore store;
        MarinerObjectStore::Folders f{home.Path() / "Data_A", home.Path() / "Data_A", home.Path() / "Replay"};
        ASSERT_TRUE(store.OpenStore(f));
        const auto points = store.ReadPoints(id);
        // There may be more points than reported: the kill can fall after a commit and before its
        // line is printed.
        ASSERT_GE(points.size(), static_cast<std::size_t>(committed));
        // Numbers start at 1 and run without a gap, so point n stands at index n - 1.
        for (long n = 1; n <= committed; ++n) EXPECT_EQ(points[static_cast<std::size_t>(n - 1)].number, n);
        MarinerObjectHeader h;
        ASSERT_TRUE(store.ReadHeader(id, h));
        // The header's count went with each point.
        EXPECT_EQ(h.count, points.size());
    }
    // The tool's own check walks every index of what the kills left.
    Child check(home.Path(), {"check"});
    std::string line;
    ASSERT_TRUE(check.Line(line));
    EXPECT_EQ(line.rfind("ok ", 0), 0u) << line;
    EXPECT_EQ(check.Wait(), 0);
}

TEST(MarinerDataTool, ListsObjectsAndPoints) {
    testsupport::TempProgramFolder home("marinerdata-list");
    {
        Child record(home.Path(), {"record-track", "--points", "3"});
        std::string line;
        std::vector<std::string> lines;
        while (record.Line(line)) lines.push_back(line);
        // The output is read to its end first; waiting before that could block on a full pipe.
        EXPECT_EQ(record.Wait(), 0);
        EXPECT_EQ(lines, (std::vector<std::string>{"committed 1001 1", "committed 1001 2", "committed 1001 3"}));
    }
    std::string line;
    Child list(home.Path(), {"list"});
    ASSERT_TRUE(list.Line(line));
    // Type, id, colour, number of points and name. The track has no name, so the line ends with
    // the space before it.
    EXPECT_EQ(line, "1 1001 1 3 ");
    EXPECT_EQ(list.Wait(), 0);
    Child points(home.Path(), {"points", "1001"});
    std::vector<std::string> lines;
    while (points.Line(line)) lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u);
    // Point number, latitude and longitude in degrees with seven decimals; 0.0001667 of a degree
    // is 0.01 of a minute.
    EXPECT_EQ(lines[0], "1 54.0000000 10.0001667");
    EXPECT_EQ(points.Wait(), 0);
}

// Each leg's lanes are written as RTZ names them; files written before, with "portXTD",
// import with their lanes all the same.
TEST(MarinerDataTool, RtzLanesWrittenAndReadByTheirNames) {
    testsupport::TempProgramFolder home("marinerdata-rtz");
    // Each file's route starts at its own place (`start`, degrees east).
    const auto rtz = [&](const char* file, const char* portName, const char* lane, const char* start) {
        const std::filesystem::path path = home.Path() / file;
        // The stream is a temporary, closed at the end of this long statement, so the file is
        // complete when its path is returned. The second waypoint's leg carries its own lane; the
        // third has no leg element and falls back on the default.
        std::ofstream(path) << R"(<?xml version="1.0" encoding="UTF-8"?>)"
                               R"(<route xmlns="http://www.cirm.org/RTZ/1/0" version="1.0">)"
                               R"(<routeInfo routeName=")"
                            << file
                            << R"("/><waypoints>)"
                               R"(<defaultWaypoint radius="0.30"><leg )"
                            << portName
                            << R"(="0.30" starboardXTD="0.30" speedMax="8.0"/></defaultWaypoint>)"
                               R"(<waypoint id="1"><position lat="59.0" lon=")"
                            << start
                            << R"("/></waypoint>)"
                               R"(<waypoint id="2"><position lat="59.1" lon="10.1"/><leg )"
                            << portName << "=\"" << lane
                            << R"(" starboardXTD="0.10"/></waypoint>)"
                               R"(<waypoint id="3"><position lat="59.2" lon="10.1"/>)"
                               R"(</waypoint></waypoints></route>)";
        return path.string();
    };
    const auto run = [&](const std::vector<std::string>& args) {
        Child child(home.Path(), args);
        std::string line, all;
        while (child.Line(line)) all += line + "\n";
        EXPECT_EQ(child.Wait(), 0) << all;
        return all;
    };
    EXPECT_EQ(run({"in", rtz("old.rtz", "portXTD", "0.25", "9.9"), "--kinds", "routes"}),
              "tracks:0 routes:1 symbols:0 lines:0 error:0\n");
    EXPECT_EQ(run({"in", rtz("new.rtz", "portsideXTD", "0.40", "9.8"), "--kinds", "routes"}),
              "tracks:0 routes:1 symbols:0 lines:0 error:0\n");

    // The wider side is the lane: the first leg's own, the second the route's default.
    std::vector<unsigned> routes;
    std::istringstream listing(run({"list"}));
    for (std::string line; std::getline(listing, line);) {
        // Type 2 marks a route. The ids are kept in the order of the listing, which the expected
        // lanes below rely on: first the file with the old name, then the one with the new.
        unsigned type = 0, id = 0;
        if (std::sscanf(line.c_str(), "%u %u", &type, &id) == 2 && type == 2) routes.push_back(id);
    }
    ASSERT_EQ(routes.size(), 2u);
    {
        MarinerObjectStore store;
        MarinerObjectStore::Folders f{home.Path() / "Data_A", home.Path() / "Data_A", home.Path() / "Replay"};
        ASSERT_TRUE(store.OpenStore(f));
        // Lanes are stored in hundredths: port 0.25 against starboard 0.10 gives 25, and 0.40
        // against 0.10 gives 40.
        const int expected[] = {25, 40};
        for (std::size_t r = 0; r < routes.size(); ++r) {
            SCOPED_TRACE(r == 0 ? "portXTD" : "portsideXTD");
            const auto points = store.ReadPoints(routes[r]);
            ASSERT_GE(points.size(), 3u);
            EXPECT_EQ(points[0].values[kRouteDefaultLane], 30);
            // The file writes a leg at the waypoint it leads to, the store at the point it starts
            // from, so the lane of waypoint 2 is found at index 0.
            EXPECT_EQ(points[0].values[kRouteLane], expected[r]);
            EXPECT_EQ(points[1].values[kRouteLane], 0) << "the default lane";
        }
    }

    // Written out, every leg has both sides by their RTZ names and no old one.
    const std::filesystem::path out = home.Path() / "out.rtz";
    run({"out", out.string(), "--kinds", "routes"});
    std::ifstream in(out);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    std::size_t legs = 0;
    for (std::size_t at = text.find("<leg "); at != std::string::npos; at = text.find("<leg ", at + 1)) {
        // The text of one tag up to its closing bracket, so a name found in it cannot come from
        // the next leg.
        const std::string leg = text.substr(at, text.find('>', at) - at);
        EXPECT_NE(leg.find("portsideXTD=\""), std::string::npos) << leg;
        EXPECT_NE(leg.find("starboardXTD=\""), std::string::npos) << leg;
        ++legs;
    }
    EXPECT_EQ(legs, 3u) << text;  // the default and the two legs
    // A plain search is enough, because "portsideXTD" does not contain "portXTD".
    EXPECT_EQ(text.find("portXTD"), std::string::npos) << text;
    EXPECT_NE(text.find("portsideXTD=\"0.40\""), std::string::npos) << "the newest route: " << text;
}

}  // namespace
