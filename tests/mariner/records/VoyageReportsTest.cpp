// The voyage text reports from synthetic replay files, against golden texts (TZ pinned
// to UTC, so the noon report's zone is 0h on every machine).
#include "mariner/records/VoyageReports.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "frame/core/R_typ.h"
#include "mariner/records/ReplayFile.h"
#include "platform/geodesy/Geodesy.h"
#include "tests/support/TempProgramFolder.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as empty text, so a missing golden turns up as a difference
// from the report's text and not as an error here.
std::string Read(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The own ship at 59°30'N 10°30'E moving north one cable a minute, on course 000.5,
// heading 359.0, 6 kn.
ReplayRecord Own(int minute, int step) {
    // One step is 1/600 degree, a tenth of a minute of latitude, so step 6 lies at 59.51°N. The
    // step is counted apart from the minute, which lets a test leave a gap in time without a jump
    // in the track. Speed, course and heading are in tenths: 60 is 6.0 kn, 5 is 000.5° and 3590 is
    // 359.0°.
    const double lat = 59.5 + step / 600.0;
    return ReplayRecord{static_cast<std::uint16_t>(minute),
                        kReplayOwnShip,
                        geodesy::LonToUnits(10.5),
                        geodesy::LatToUnits(lat),
                        60,
                        5,
                        3590};
}

void WriteDay(const fs::path& file, const std::vector<ReplayRecord>& records) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    // The file is the bare array of records as they lie in memory, with no header, so its layout
    // follows ReplayRecord. An empty vector leaves an empty file.
    out.write(reinterpret_cast<const char*>(records.data()),
              static_cast<std::streamsize>(records.size() * sizeof(ReplayRecord)));
}

// TZ belongs to the whole process: what SetUp changes, TearDown has to put back, or later tests in
// the same program would run in UTC.
class VoyageReportsTest : public testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // The text is copied before setenv, which may invalidate the pointer from getenv. The flag
        // keeps an unset TZ apart from an empty one, since the two can mean different zones.
        oldTz_ = tz ? tz : "";
        hadTz_ = tz != nullptr;
        setenv("TZ", "UTC", 1);
        tzset();
        heading.shipName = "TESTSHIP";
        heading.mmsi = "211000000";
        heading.day = QDate(2026, 12, 13);
    }
    void TearDown() override {
        if (hadTz_)
            setenv("TZ", oldTz_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    // The report against data/<name>.golden; ZAVIVU_WRITE_GOLDEN=1 writes it instead.
    void ExpectGolden(const fs::path& report, const std::string& name) {
        const fs::path golden = fs::path(ZAVIVU_RECORDS_TEST_DATA) / (name + ".golden");
        const std::string text = Read(report);
        // The variable's presence decides, so even the value 0 writes the golden. The comparison
        // is then skipped, but the callers' own searches in the text still run.
        if (std::getenv("ZAVIVU_WRITE_GOLDEN") != nullptr) {
            std::ofstream(golden, std::ios::binary) << text;
            return;
        }
        EXPECT_EQ(text, Read(golden)) << name;
    }

    testsupport::TempProgramFolder folder{"voyage-reports"};
    LogHeading heading;
    // Built from folder, so it has to stay declared after it.
    fs::path replay = folder.Path() / "Replay";

private:
    std::string oldTz_;
    bool hadTz_ = false;
};

TEST_F(VoyageReportsTest, TwentyMinuteLogWithItsGap) {
    std::vector<ReplayRecord> day;
    int step = 0;
    // Every minute from 00:00 to 00:15, then from 01:07 to 01:45, with a chart state and
    // a target that the log leaves out.
    for (int m = 0; m <= 105; ++m) {
        if (m > 15 && m < 67) continue;
        // The step advances for recorded minutes alone: 00:15 is step 15 and 01:07 is step 16, one
        // cable apart across the gap of 52 minutes.
        day.push_back(Own(m, step++));
        day.push_back(ReplayRecord{static_cast<std::uint16_t>(m), kReplayChartState, 0, 0, 6, 0, 0});
        day.push_back(ReplayRecord{static_cast<std::uint16_t>(m), 123456789, 0, 0, 100, 900, 90});
    }
    WriteDay(ReplayFilePath(replay, heading.day), day);
    const fs::path report = folder.Path() / "Log" / "log20min.txt";
    ASSERT_TRUE(Write20MinLog(ReplayFilePath(replay, heading.day), report, heading));
    ExpectGolden(report, "log20min");
    const std::string text = Read(report);
    // 01:07 is no multiple of twenty minutes; it is listed as the first record after the gap.
    // 00:20 falls inside the gap and must not appear.
    for (const char* line : {"\n00:00  ", "\n01:07  ", "\n01:20  ", "\n01:40  "})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_EQ(text.find("\n00:20  "), std::string::npos);
    EXPECT_FALSE(Write20MinLog(replay / "missing.rpl", report, heading));
    EXPECT_EQ(Read(report), text) << "a report that fails leaves the previous one";
}

TEST_F(VoyageReportsTest, NoonReportOverTwoFilesAndWithoutTheDayBefore) {
    std::vector<ReplayRecord> before, day;
    // One counter runs through both days, so the track goes on over midnight: the last record of
    // the day before is step 47, the first of the day is step 48.
    int step = 0;
    for (int m = 0; m < 1440; m += 30) before.push_back(Own(m, step++));
    for (int m = 0; m < 1440; m += 30) day.push_back(Own(m, step++));
    WriteDay(ReplayFilePath(replay, heading.day.addDays(-1)), before);
    WriteDay(ReplayFilePath(replay, heading.day), day);
    const fs::path report = folder.Path() / "Log" / "logNoon.txt";
    ASSERT_TRUE(WriteNoonReport(ReplayFilePath(replay, heading.day.addDays(-1)), ReplayFilePath(replay, heading.day),
                                report, heading));
    ExpectGolden(report, "logNoon");
    const std::string both = Read(report);
    // Equal first and last positions mean that the line occurs no more than once. The 11:00 line
    // below comes from the second file, because 11:00 of the day before lies ahead of the noon
    // where the report starts.
    EXPECT_EQ(both.find("\n12:00  "), both.rfind("\n12:00  ")) << "only noon of the day before is listed";
    EXPECT_NE(both.find("\n11:00  "), std::string::npos);
    // Noon to noon: 48 half-hour legs of 0.1' of latitude; the noon record's leg counts.
    EXPECT_NE(both.find("Distance total: 4.8 NM"), std::string::npos) << both;

    // The path of the removed file is still passed on: one readable file is enough for a report.
    // It then leaves out 11:00 but keeps 23:00 of the day itself. With both files missing, the
    // call at the end fails.
    fs::remove(ReplayFilePath(replay, heading.day.addDays(-1)));
    ASSERT_TRUE(WriteNoonReport(ReplayFilePath(replay, heading.day.addDays(-1)), ReplayFilePath(replay, heading.day),
                                report, heading));
    ExpectGolden(report, "logNoonOneDay");
    const std::string one = Read(report);
    EXPECT_EQ(one.find("\n11:00  "), std::string::npos);
    EXPECT_NE(one.find("\n23:00  "), std::string::npos);
    EXPECT_FALSE(WriteNoonReport(replay / "a.rpl", replay / "b.rpl", report, heading));
}

TEST_F(VoyageReportsTest, DetailLogOfHour23EndsAtTheEndOfTheFile) {
    std::vector<ReplayRecord> day;
    int step = 0;
    // Starts at 22:58, so two minutes lie before the wanted hour and have to be skipped.
    for (int m = 22 * 60 + 58; m < 1440; ++m) {
        const auto mm = static_cast<std::uint16_t>(m);
        day.push_back(Own(m, step++));
        // The parentheses are needed because ?: binds more loosely than |. Even minutes show the
        // offset, and from 23:30 two more flags join in, so 23:30 carries all six.
        const std::uint16_t flags = (m % 2 == 0 ? kReplayOffsetShown | kReplayAutoFollow : 0) | kReplayPositionFix |
                                    kReplayPrimarySensor | (m >= 23 * 60 + 30 ? kReplayCovered | kReplayS52 : 0);
        // Runs through 0 to 16 and starts again; 23:00 is minute 1380 and gets 3, so the hour
        // covers all 17 values.
        const std::uint16_t scale = static_cast<std::uint16_t>(m % 17);
        day.push_back(ReplayRecord{mm, kReplayChartState, geodesy::LonToUnits(10.51), geodesy::LatToUnits(59.49), scale,
                                   flags, 0});
        if (flags & kReplayOffsetShown)
            day.push_back(ReplayRecord{mm, kReplayOffset, geodesy::LonToUnits(-0.25), geodesy::LatToUnits(-33.9), scale,
                                       flags, 0});
        day.push_back(ReplayRecord{mm, 12, 0, 0, 100, 900, 0});
    }
    WriteDay(ReplayFilePath(replay, heading.day), day);
    const fs::path report = folder.Path() / "Log" / "logDetail.txt";
    ASSERT_TRUE(WriteEcdisLog(ReplayFilePath(replay, heading.day), report, heading, 23));
    ExpectGolden(report, "logDetail23");
    const std::string text = Read(report);
    EXPECT_EQ(text.find("\n22:59"), std::string::npos);
    EXPECT_NE(text.find("\n23:59  "), std::string::npos);
}

TEST_F(VoyageReportsTest, RoutePrintoutOfThreeWaypoints) {
    auto route = std::make_unique<R_typ>();
    route->id = 5;
    route->count = 3;
    route->defaultSpeed = 120;
    route->defaultLane = 50;
    route->defaultTurnRadius = 20;
    std::snprintf(route->name, sizeof route->name, "Oslofjord");
    const double lats[] = {59.5, 59.7, 59.9};
    for (int i = 0; i < 3; ++i) {
        WP_typ& w = route->wp[i];
        w.lat = geodesy::LatToUnits(lats[i]);
        w.lon = geodesy::LonToUnits(10.5);
        // A leg is kept at the waypoint where it starts, so the last waypoint has none. 0.2° of
        // latitude makes 12 NM, due north.
        w.legDistance = i < 2 ? 12.0f : 0.0f;
        w.legCourse = i < 2 ? 0.0f : 0.0f;
    }
    route->wp[1].speed = 60;  // its own speed; the first leg takes the default
    route->wp[1].stopTime = 30;
    route->wp[1].text.Assign("Pilot on board");
    const fs::path report = folder.Path() / "Log" / "route.txt";
    std::tm t{};
    // tm counts years from 1900 and months from 0, so this is 13 December 2026, 08:05. timegm
    // takes it as UTC whatever TZ says.
    t.tm_year = 126;
    t.tm_mon = 11;
    t.tm_mday = 13;
    t.tm_hour = 8;
    t.tm_min = 5;
    ASSERT_TRUE(WriteRoutePrintout(*route, report, timegm(&t)));
    ExpectGolden(report, "route");
    const std::string text = Read(report);
    EXPECT_NE(text.find("\n003: "), std::string::npos);
    EXPECT_EQ(text.find("\n004: "), std::string::npos);
    // A route with id 0 is refused, though its waypoints are unchanged.
    route->id = 0;
    EXPECT_FALSE(WriteRoutePrintout(*route, folder.Path() / "none.txt", 0));
}

}  // namespace
