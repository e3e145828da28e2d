// marinerdata killed with SIGKILL at random moments while it records a track: the store
// file stays whole and every point reported committed is stored. Also its listings.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "mariner/MarinerObjectStore.h"
#include "tests/support/TempProgramFolder.h"

namespace {

// A running marinerdata with its standard output on a pipe.
class Child {
public:
    Child(const std::filesystem::path& home, const std::vector<std::string>& args) {
        int fds[2];
        if (pipe(fds) != 0) return;
        // Everything the child needs is built before the fork.
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e)
            if (std::string(*e).rfind("ZAVIVU_HOME=", 0) != 0) env.emplace_back(*e);
        env.push_back("ZAVIVU_HOME=" + home.string());
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(MARINERDATA_PROGRAM));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            execve(MARINERDATA_PROGRAM, argv.data(), envp.data());
            _exit(127);
        }
        close(fds[1]);
        out_ = fdopen(fds[0], "r");
    }
    ~Child() {
        if (out_ != nullptr) std::fclose(out_);
        Kill();
    }
    // The next line of output; false at its end.
    bool Line(std::string& line) {
        line.clear();
        if (out_ == nullptr) return false;
        for (int c; (c = std::fgetc(out_)) != EOF;) {
            if (c == '\n') return true;
            line.push_back(static_cast<char>(c));
        }
        return !line.empty();
    }
    void Kill() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        Wait();
    }
    int Wait() {
        if (pid_ <= 0) return -1;
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    FILE* out_ = nullptr;
};

std::string IntegrityCheck(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return result;
}

TEST(MarinerDataKill, EveryCommittedPointSurvivesAKill) {
    testsupport::TempProgramFolder home("marinerdata-kill");
    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> linesBeforeKill(0, 150);
    std::uniform_int_distribution<int> extraMicroseconds(0, 3000);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::uint32_t id = 0;
        long committed = 0;
        {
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
            child.Kill();
            // Lines printed before the kill that were not read yet are committed too.
            while (child.Line(line)) {
                unsigned long lineId = 0;
                long number = 0;
                if (std::sscanf(line.c_str(), "committed %lu %ld", &lineId, &number) == 2) {
                    id = static_cast<std::uint32_t>(lineId);
                    committed = number;
                }
            }
        }
        EXPECT_EQ(IntegrityCheck(home.Path() / "Data_A" / "mariner.db"), "ok");
        if (id == 0) continue;
        MarinerObjectStore store;
        MarinerObjectStore::Folders f{home.Path() / "Data_A", home.Path() / "Data_A", home.Path() / "Replay"};
        ASSERT_TRUE(store.OpenStore(f));
        const auto points = store.ReadPoints(id);
        ASSERT_GE(points.size(), static_cast<std::size_t>(committed));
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
        EXPECT_EQ(record.Wait(), 0);
        EXPECT_EQ(lines, (std::vector<std::string>{"committed 1001 1", "committed 1001 2", "committed 1001 3"}));
    }
    std::string line;
    Child list(home.Path(), {"list"});
    ASSERT_TRUE(list.Line(line));
    EXPECT_EQ(line, "1 1001 1 3 ");
    EXPECT_EQ(list.Wait(), 0);
    Child points(home.Path(), {"points", "1001"});
    std::vector<std::string> lines;
    while (points.Line(line)) lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "1 54.0000000 10.0001667");
    EXPECT_EQ(points.Wait(), 0);
}

}  // namespace
