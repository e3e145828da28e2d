// The ENC usage record: the ring of minutes, its report and its check-summed copy.
#include "mariner/records/EncUsageRecord.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "chartview/TMapLegendData.h"
#include "tests/support/TempProgramFolder.h"

namespace fs = std::filesystem;

namespace {

// std::tm counts years from 1900 and months from 0, so month 11 is December and the default date
// is 13 December 2026.
std::tm At(int hour, int minute, int day = 13) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    return t;
}

// The two day numbers reach the report as dates: 45000 prints as 15/03/2023 and 45100, a hundred
// days later, as 23/06/2023. inView decides whether the cell can be the one recorded for a minute.
TMapLegendData Cell(const std::string& name, bool inView) {
    TMapLegendData d;
    d.datasetName = name;
    d.agencyCode = 550;
    d.official = true;
    d.editionNumber = 31;
    d.editionDate = 45000.0;
    d.updateNumber = 3;
    d.updateDate = 45100.0;
    d.atPosition = inView;
    return d;
}

std::string Read(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class EncUsageRecordTest : public testing::Test {
protected:
    testsupport::TempProgramFolder folder{"enc-usage"};
    // Built from folder, so it has to stay declared after it: members are initialised in
    // declaration order.
    fs::path usage = folder.Path() / "Log" / "ENCused.dat";
};

// The ring has 720 slots, one for each minute of twelve hours. 23:59 gives 11 * 60 + 59 = 719, the
// last slot, so the end mark that follows it wraps round to slot 0.
TEST_F(EncUsageRecordTest, SlotsAroundMidnightAndTheEndMark) {
    const std::vector<TMapLegendData> legend{Cell("US5XXXXX.000", false), Cell("US4MD81M.000", true)};
    ASSERT_TRUE(RecordEncUsage(usage, legend, At(23, 59)));
    EXPECT_EQ(fs::file_size(usage), kEncUsageFileBytes);
    std::vector<EncUsageSlot> s = ReadEncUsage(usage);
    // Unary plus hands EXPECT_EQ a promoted copy of the field, where the bare name would be bound
    // by reference.
    EXPECT_EQ(+s[719].agency, 550);
    EXPECT_EQ(s[719].afternoon, 1);
    EXPECT_EQ(std::string(s[719].cell, 8), "US4MD81M") << "the first cell in view, cut to 8";
    EXPECT_EQ(+s[0].agency, kEncUsageEndMark);
    // Midnight falls in slot 0 and overwrites the end mark left there by 23:59; the mark moves on
    // to slot 1.
    ASSERT_TRUE(RecordEncUsage(usage, legend, At(0, 0, 14)));
    s = ReadEncUsage(usage);
    EXPECT_EQ(+s[0].agency, 550);
    EXPECT_EQ(s[0].afternoon, 0);
    EXPECT_EQ(+s[1].agency, kEncUsageEndMark);
    // A minute without a cell in view keeps agency 0.
    ASSERT_TRUE(RecordEncUsage(usage, {Cell("US4MD81M.000", false)}, At(0, 1, 14)));
    // Slot 1 held the end mark until now, so the 0 shows that the minute was written and not
    // skipped.
    EXPECT_EQ(+ReadEncUsage(usage)[1].agency, 0);
}

TEST_F(EncUsageRecordTest, ReportLines) {
    const std::vector<TMapLegendData> legend{Cell("US4MD81M.000", true)};
    // 13:05 goes to slot 1 * 60 + 5 = 65; the afternoon flag lets the report print 13:05 and not
    // 01:05.
    ASSERT_TRUE(RecordEncUsage(usage, legend, At(13, 5)));
    const fs::path report = folder.Path() / "Log" / "ENCused.txt";
    ASSERT_TRUE(WriteEncUsageReport(usage, report, "TESTSHIP", "211000000", QDate(2026, 12, 13)));
    const std::string text = Read(report);
    std::istringstream lines(text);
    std::vector<std::string> l;
    for (std::string line; std::getline(lines, line);) l.push_back(line);
    // Three heading lines, then one line for each slot, so slot n is found at l[3 + n].
    ASSERT_EQ(l.size(), 3u + 720u);
    EXPECT_EQ(l[0], "ENC 12 hr.log TESTSHIP  mmsi:211000000  Sunday, 13 December 2026");
    EXPECT_EQ(l[2], "time  Agency  Cell     ENC ed. date       upd  date");
    EXPECT_EQ(l[3], "---");
    EXPECT_EQ(l[3 + 65], "13:05    550  US4MD81M  X  31  15/03/2023   3  23/06/2023");
    // Slot 66 holds the end mark, which prints as a long rule, unlike the short dashes of a slot
    // never recorded.
    EXPECT_EQ(l[3 + 66], "---------------------------------------------------------");
    EXPECT_FALSE(WriteEncUsageReport(folder.Path() / "missing.dat", report, "", "", QDate(2026, 1, 1)));
}

TEST_F(EncUsageRecordTest, CopyCheckValueAndOneCopyAnHourAlsoAsRoot) {
    ASSERT_TRUE(RecordEncUsage(usage, {Cell("US4MD81M.000", true)}, At(10, 0)));
    const fs::path log = folder.Path() / "Log";
    ASSERT_TRUE(ArchiveEncUsageLog(usage, log, At(10, 30)));
    // The name is year, month, day and hour in two digits each: 26, 12, 13, 10. Minutes are left
    // out, which is what limits an hour to one copy.
    const fs::path copy = log / "26121310.enc";
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_EQ(fs::file_size(copy), kEncUsageFileBytes + 4);
    EXPECT_EQ(fs::status(copy).permissions() & fs::perms::owner_write, fs::perms::none) << "read-only";
    // Python works out the check value independently of the C++ code. The last four bytes are a
    // little-endian number that must equal the inverted zlib CRC-32 of the 15840 bytes before
    // them; the mask is needed because ~ gives a negative number in Python.
    const std::string script =
        "import struct,zlib\nd=open('" + copy.string() +
        "','rb').read()\nprint('ok' if struct.unpack('<I',d[15840:])[0]==(~zlib.crc32(d[:15840]))"
        "&0xffffffff else 'bad')\n";
    const fs::path py = folder.Path() / "check.py";
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before python3 opens it.
    std::ofstream(py) << script;
    FILE* p = popen(("python3 '" + py.string() + "' 2>&1").c_str(), "r");
    ASSERT_NE(p, nullptr);
    char out[64] = {};
    std::fgets(out, sizeof out, p);
    pclose(p);
    EXPECT_STREQ(out, "ok\n");
    // A second copy in the hour is refused, whatever the user may write.
    const std::string first = Read(copy);
    // Changes the usage file, so that a copy wrongly replaced at 10:45 would differ from the first
    // one.
    ASSERT_TRUE(RecordEncUsage(usage, {Cell("US4MD81M.000", true)}, At(10, 40)));
    EXPECT_FALSE(ArchiveEncUsageLog(usage, log, At(10, 45)));
    // Root can write to a read-only file, so the permission bits alone could not keep the first
    // copy unchanged.
    EXPECT_EQ(Read(copy), first) << (geteuid() == 0 ? "as root" : "as a user");
    // The next hour has its own copy.
    EXPECT_TRUE(ArchiveEncUsageLog(usage, log, At(11, 0)));
    EXPECT_TRUE(fs::exists(log / "26121311.enc"));
}

}  // namespace
