#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "SensorTestSupport.h"
#include "sensors/NmeaReplay.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

fs::path SharedData() {
    if (const char* env = std::getenv("ZAVIVU_SHARED_DATA")) return env;
    return fs::path(SENSORS_LOG_DIR) / "../../../../shared/data";
}

class NmeaReplayTest : public SensorTest {};

// Every tests/sensors/logs/NAME.nmea replays to exactly NAME.expected: its fixes and the
// changes of the sensor alarms.
TEST_F(NmeaReplayTest, LogsReplayToTheirExpectedFixes) {
    int logs = 0;
    for (const auto& entry : fs::directory_iterator(SENSORS_LOG_DIR)) {
        if (entry.path().extension() != ".nmea") continue;
        ++logs;
        SCOPED_TRACE(entry.path().filename().string());
        fs::path expectedPath = entry.path();
        expectedPath.replace_extension(".expected");
        ASSERT_TRUE(fs::exists(expectedPath));
        EXPECT_EQ(ReplayNmeaLogText(ReadFile(entry.path())), ReadFile(expectedPath));
    }
    EXPECT_GT(logs, 0) << "no logs found in " << SENSORS_LOG_DIR;
}

// The formatter scan that picks the slots must stay inside a log that ends in the
// middle of a sentence header.
TEST_F(NmeaReplayTest, LogCutInsideASentenceReplaysTheSentencesBeforeTheCut) {
    std::string log;
    for (const char* time : {"120000", "120001", "120002"})
        log += Nmea(std::string("$GPGGA,") + time + ",5430.0000,N,01010.0000,E,1,08,0.9,5.0,M,40.0,M,,");
    const std::size_t whole = ReplayNmeaLog(log).size();
    ASSERT_GT(whole, 0u);
    struct Case {
        const char* name;
        std::string tail;
    };
    const Case cases[] = {
        {"dollar", "$"},
        {"dollar and a letter", "$G"},
        {"dollar and talker", "$GP"},
        {"header one short", "$GPGG"},
        {"star", "$GPGGA,1*"},
        {"star and one digit", "$GPGGA,1*4"},
        {"carriage return", "\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ReplayFix> fixes;
        EXPECT_NO_THROW(fixes = ReplayNmeaLog(log + c.tail));
        EXPECT_EQ(fixes.size(), whole);
        EXPECT_NO_THROW(fixes = ReplayNmeaLog(c.tail));
        EXPECT_TRUE(fixes.empty());
    }
}

// Counts the lines of a replay's output that contain `what`.
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
    return n;
}

// "#! tick" lines together run no longer than the log's sentences span (plus the minute in
// which the alive counters run out); a huge or malformed count runs what is left, or none.
TEST_F(NmeaReplayTest, TickLinesAreBoundByTheLogsOwnTimeSpan) {
    const std::string fix0 = Nmea("$GPGGA,120000,5430.0000,N,01010.0000,E,1,08,0.9,5.0,M,40.0,M,,");
    const std::string fix1 = Nmea("$GPGGA,120001,5430.0707,N,01010.1178,E,1,08,0.9,5.0,M,40.0,M,,");
    const std::string fix2 = Nmea("$GPGGA,120002,5430.1414,N,01010.2356,E,1,08,0.9,5.0,M,40.0,M,,");
    struct Case {
        const char* name;
        std::string log;
        int raised;  // times the position alarm is raised
    };
    const Case cases[] = {
        // The first tick line spends the whole budget: the second one runs nothing, so the
        // position lost once more after fix2 raises no second alarm.
        {"huge tick, then a second loss", fix0 + fix1 + "#! tick 88888880\n" + fix2 + "#! tick 20\n", 1},
        {"ticks inside the budget", fix0 + fix1 + "#! tick 20\n" + fix2 + "#! tick 20\n", 2},
        {"negative", fix0 + "#! tick -5\n", 0},
        {"not a number", fix0 + "#! tick lots\n", 0},
        {"beyond any integer", fix0 + "#! tick 99999999999999999999999\n", 0},
        {"no timed sentence: only the minute after it", "$HEHDT,49.0,T*12\r\n#! tick 88888880\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        ASSERT_NO_THROW(text = ReplayNmeaLogText(c.log));
        EXPECT_EQ(Count(text, " raised"), c.raised) << text;
    }
}

TEST_F(NmeaReplayTest, SharedLogEndingInDollarReplays) {
    const fs::path path = SharedData() / "faulty" / "ends-with-dollar.nmea";
    if (!fs::exists(path)) GTEST_SKIP() << "no " << path;
    std::vector<ReplayFix> fixes;
    EXPECT_NO_THROW(fixes = ReplayNmeaLog(ReadFile(path)));
    // Its one complete sentence carries a wrong checksum.
    EXPECT_TRUE(fixes.empty());
}

// A number field of a JSON record ("lat":-37.7847), if present.
std::optional<double> JsonNumber(const std::string& record, const std::string& key) {
    const std::string tag = "\"" + key + "\":";
    const std::size_t pos = record.find(tag);
    if (pos == std::string::npos) return std::nullopt;
    return std::strtod(record.c_str() + pos + tag.size(), nullptr);
}

// Logs whose fixes differ from the receiver's report for reasons the own-ship rules
// explain; the test still replays them.
const std::map<std::string, std::string> kExplainedDifferences = {
    // The receiver runs in simulator mode: GGA quality 8 and RMC status 'V'. gpsd reports
    // positions; the own ship takes no fix of quality outside 1..5 or with status 'V'.
    {"GPSmap-76S.log", "simulator mode"},
};

// Replays gpsd's captured receiver logs: none may crash or hang, and every accepted fix
// must agree with the TPV record that gpsd reported for the same sentence.
TEST_F(NmeaReplayTest, GpsdLogsAgreeWithTheirTpvRecords) {
    const fs::path folder = SharedData() / "nmea" / "gpsd";
    if (!fs::exists(folder)) GTEST_SKIP() << "no gpsd logs in " << folder;
    int logs = 0, compared = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".log") continue;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        ++logs;
        const std::vector<ReplayFix> fixes = ReplayNmeaLog(ReadFile(entry.path()));
        const fs::path chkPath = entry.path().string() + ".chk";
        if (!fs::exists(chkPath) || kExplainedDifferences.count(name)) continue;
        const std::vector<std::string> chk = Lines(ReadFile(chkPath));

        std::size_t cursor = 0;
        for (const ReplayFix& fix : fixes) {
            std::size_t at = cursor;
            while (at < chk.size() && chk[at] != fix.sentence) ++at;
            if (at == chk.size()) continue;  // gpsd did not echo this sentence
            cursor = at + 1;
            std::string tpv;
            for (std::size_t j = at + 1; j < chk.size() && !chk[j].empty() && chk[j][0] == '{'; ++j)
                if (chk[j].find("\"class\":\"TPV\"") != std::string::npos &&
                    chk[j].find("\"lat\"") != std::string::npos)
                    tpv = chk[j];
            if (tpv.empty()) continue;
            SCOPED_TRACE(fix.sentence);
            ++compared;
            EXPECT_NEAR(fix.lat, *JsonNumber(tpv, "lat"), 2e-7);
            EXPECT_NEAR(fix.lon, *JsonNumber(tpv, "lon"), 2e-7);
            const bool fromRmc = fix.sentence.find("RMC,") != std::string::npos;
            if (fromRmc && fix.courseKnown) {
                if (const auto speed = JsonNumber(tpv, "speed")) {
                    EXPECT_NEAR(fix.sog * 1852.0 / 3600.0, *speed, 0.002);
                }
                if (const auto track = JsonNumber(tpv, "track")) {
                    EXPECT_NEAR(fix.cog, *track, 0.001);
                }
            }
        }
    }
    EXPECT_GT(logs, 40);
    EXPECT_GT(compared, 300) << "too few fixes compared; logs " << logs;
}

}  // namespace
