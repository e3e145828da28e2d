// Lines of position: the automatic fix as a table of pixel cases, the age of a typed
// time, and the dead-reckoning log, whose check values a Python script verifies with
// zlib. The calculator's tab runs over a fake chart (1 pixel = 1000 engine units).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QProcess>
#include <fstream>
#include <sstream>

#include "frame/core/OwnShipState.h"
#include "frame/core/TextFormat.h"
#include "routes/CursorReadouts.h"
#include "routes/DrLog.h"
#include "routes/LopFix.h"
#include "routes/LopTab.h"
#include "tests/support/TempProgramFolder.h"
#include "tests/support/WidgetApplication.h"

namespace {

// The script is reached from the assets folder, one step up and then down into tests/routes/data,
// so moving either folder breaks the lookup. A trailing slash on ZAVIVU_SOURCE_ASSETS would break
// it too, because parent_path would then drop only the slash.
const std::filesystem::path kCheckScript =
    std::filesystem::path(ZAVIVU_SOURCE_ASSETS).parent_path() / "tests" / "routes" / "data" / "check_dr_log.py";

// Runs the zlib check over a log; its output, or "" when python3 is missing.
std::string CheckLog(const std::filesystem::path& log, int* exitCode) {
    // The function returns a value, so gtest's ASSERT macros cannot be used in it. A failed wait
    // is recorded by the expectation below and the function still runs on to read an exit code.
    QProcess p;
    p.start(QStringLiteral("python3"),
            {QString::fromStdString(kCheckScript.string()), QString::fromStdString(log.string())});
    // The limit is in milliseconds. The wait also returns false when python3 cannot be started, so
    // a missing interpreter fails the test here whatever exit code is read afterwards.
    EXPECT_TRUE(p.waitForFinished(60000)) << "python3 is needed for the check (scripts/install-deps)";
    *exitCode = p.exitCode();
    // Both streams are joined so that a Python traceback ends up in the failure message next to
    // the script's normal output.
    return p.readAllStandardOutput().toStdString() + p.readAllStandardError().toStdString();
}

// Every case fills a LopFixInput by slot and compares the fix in pixels. The part after the table
// checks which ticks survive when three ranges are given.
TEST(LopFix, FixTable) {
    struct Line {
        int slot;  // 1..6
        // In slots 1 to 3 these are the two ends of a bearing line. In slots 4 to 6 they are a
        // circle's centre and a point on its rim: {200, 100} and {250, 100} make a circle of
        // radius 50.
        IntPoint a, b;
    };
    struct Case {
        const char* name;
        std::vector<Line> lines;
        IntPoint ship;
        bool found;
        IntPoint fix;
    };
    // In the first case the lines meet at (100,100), (200,100) and (150,150), whose mean is (150,
    // 116.7). Bearings are finite segments: the pair that does not meet would cross at (100,100)
    // if extended, but they end at x = 50 and x = 40. The two overlapping ranges have radius 100
    // and centres 150 apart, so they cut at x = 175, 66 pixels above and below y = 100, and the
    // ship at y = 300 selects 166.
    const Case cases[] = {
        {"three bearings: the mean of three intersections",
         {{1, {0, 100}, {300, 100}}, {2, {0, 0}, {300, 300}}, {3, {300, 0}, {0, 300}}},
         {0, 0},
         true,
         {150, 116}},
        {"two of three parallel: the mean of the other two",
         {{1, {0, 100}, {300, 100}}, {2, {0, 120}, {300, 120}}, {3, {0, 0}, {300, 300}}},
         {0, 0},
         true,
         {110, 110}},
        {"two bearings", {{1, {0, 100}, {300, 100}}, {3, {0, 0}, {300, 300}}}, {0, 0}, true, {100, 100}},
        {"two bearings that do not meet", {{1, {0, 100}, {50, 100}}, {2, {0, 0}, {40, 40}}}, {0, 0}, false, {}},
        {"line and circle: the cut nearer the ship (east)",
         {{1, {0, 100}, {400, 100}}, {4, {200, 100}, {250, 100}}},
         {300, 300},
         true,
         {250, 100}},
        {"line and circle: the cut nearer the ship (west)",
         {{1, {0, 100}, {400, 100}}, {4, {200, 100}, {250, 100}}},
         {0, 0},
         true,
         {150, 100}},
        {"a line that misses the circle", {{1, {0, 100}, {400, 100}}, {5, {200, 300}, {250, 300}}}, {0, 0}, false, {}},
        {"one line and no range", {{2, {0, 100}, {400, 100}}}, {0, 0}, false, {}},
        {"two ranges: the cut nearer the ship",
         {{4, {100, 100}, {200, 100}}, {6, {250, 100}, {350, 100}}},
         {175, 300},
         true,
         {175, 166}},
        {"two ranges apart", {{4, {100, 100}, {110, 100}}, {5, {300, 100}, {310, 100}}}, {0, 0}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LopFixInput in;
        in.ownShip = c.ship;
        for (const Line& l : c.lines) {
            // Slots are counted from 1 as in the widget names, the arrays from 0.
            const auto i = static_cast<std::size_t>(l.slot - 1);
            in.ticked[i] = true;
            in.first[i] = l.a;
            in.second[i] = l.b;
        }
        const LopFixResult r = ComputeLopFix(in);
        // A wrong answer here ends the whole test, including the three-range part below, because
        // the fix would not be worth comparing.
        ASSERT_EQ(r.found, c.found);
        if (!c.found) continue;
        // One pixel of tolerance covers the fraction lost in whole-pixel expectations, such as
        // 116.7 written as 116.
        EXPECT_NEAR(r.fix.x, c.fix.x, 1);
        EXPECT_NEAR(r.fix.y, c.fix.y, 1);
    }
    // A third range is not used and loses its tick; a bearing fix clears the ranges.
    LopFixInput in;
    // Indices 3, 4 and 5 are slots 4, 5 and 6, the three ranges.
    for (int k : {3, 4, 5}) in.ticked[static_cast<std::size_t>(k)] = true;
    in.first[3] = {100, 100};
    in.second[3] = {200, 100};
    in.first[4] = {250, 100};
    in.second[4] = {350, 100};
    // This circle has radius 1 and lies far from the other two, so it meets neither of them. The
    // fix must come from the first two alone.
    in.first[5] = {900, 900};
    in.second[5] = {901, 900};
    in.ownShip = {175, 300};
    const LopFixResult r = ComputeLopFix(in);
    ASSERT_TRUE(r.found);
    // The result carries its own ticks, which tell the caller which lines the fix kept.
    EXPECT_TRUE(r.ticked[3] && r.ticked[4]);
    EXPECT_FALSE(r.ticked[5]);
}

// Ages and clock times are seconds, the clock counted from midnight. At noon 12:05 gives -300, and
// the expected 3300 is that plus one hour. For 23:50 seen at 00:10 the difference is 600 - 85800 =
// -85200, and a whole day added gives 1200.
TEST(LopTime, AgeOfATypedTime) {
    struct Case {
        const char* name;
        const char* text;
        int now;
        int age;
    };
    const int noon = 12 * 3600;
    const Case cases[] = {
        {"five minutes ahead of the clock", " 12:05", noon, 3300},
        {"ten minutes ago", " 11:50", noon, 600},
        {"yesterday evening, twenty minutes ago", " 23:50", 600, 1200},
        {"blanks count 0", " __:__", noon, noon},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing whole optionals makes a rejected text show up as a mismatch, without
        // dereferencing an empty value.
        EXPECT_EQ(LopTab::AgeFromTimeText(QString::fromLatin1(c.text), c.now), std::optional<int>(c.age));
    }
    // Beyond the clock is no time at all, never a time of some other hour.
    for (const char* text : {" 29:75", " 24:00", " 12:60"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(LopTab::AgeFromTimeText(QString::fromLatin1(text), noon).has_value());
    }
}

// Three entries made from one record go into one file. The test checks the visible text itself and
// leaves the check values to the script, then alters one digit to prove that the script notices.
TEST(DrLog, EntriesCarryZlibCheckValues) {
    testsupport::TempProgramFolder folder("zavivu-drlog");
    std::tm day{};
    // std::tm counts years from 1900 and months from 0, so month 2 is March and the file name
    // reads 260307.
    day.tm_year = 2026 - 1900;
    day.tm_mon = 2;
    day.tm_mday = 7;
    day.tm_hour = 9;
    day.tm_min = 5;
    const auto file = DrLogPath(folder.Path(), day);
    EXPECT_EQ(file.filename(), "DR260307.txt");
    EXPECT_EQ(file.parent_path().filename(), "Log");
    std::tm next = day;
    next.tm_mday = 8;
    EXPECT_NE(DrLogPath(folder.Path(), next), file) << "a new day, a new file";

    DrLogEntry e;
    e.local = day;
    e.position = geodesy::ToUnits({59.91234, 10.7456});
    e.cog = 5.04;  // printed 005.0, checked as 5.0
    // The double nearest to 12.35 lies slightly below it, so one decimal gives the 12.3 expected
    // further down.
    e.sog = 12.35;
    // The second line has a southern latitude and a western longitude, so negative coordinates go
    // through the check values as well.
    e.lines = {{"EBL 1", geodesy::ToUnits({59.9, 10.7}), " 045.0 \u00b0", "1:05"},
               {"VRM 2", geodesy::ToUnits({-33.5, -70.25}), "1.25 NM", "0:10"}};
    std::string error;
    ASSERT_TRUE(AppendDrLogEntry(file, DrLogEntryText(e), &error)) << error;
    // The same record is reused. The first entry was written before sensorPosition was set, and
    // the position then stays in place for the third entry.
    e.event = DrLogEvent::DrCancelled;
    e.sensorPosition = geodesy::ToUnits({59.95, 10.8});
    ASSERT_TRUE(AppendDrLogEntry(file, DrLogEntryText(e), &error)) << error;
    e.event = DrLogEvent::EpDrStart;
    ASSERT_TRUE(AppendDrLogEntry(file, DrLogEntryText(e), &error)) << error;

    std::stringstream text;
    // The temporary stream lives until the end of the statement, which is long enough for its
    // whole buffer to be copied.
    text << std::ifstream(file).rdbuf();
    const std::string log = text.str();
    // The expected text goes through the same unit conversion as the entry, so rounding to engine
    // units cannot make the two differ.
    const auto texts = [](double lat, double lon) {
        const geodesy::UnitPoint u = geodesy::ToUnits({lat, lon});
        return FormatLatLon(PositionTextUnits(u.lat), false) + "   " + FormatLatLon(PositionTextUnits(u.lon), true);
    };
    // Searching backwards from position 0 tests for a prefix, so only the start of the first entry
    // is compared. The bearing text begins with a blank of its own, which makes four spaces after
    // the position instead of three.
    EXPECT_EQ(log.rfind("Manual positioned EP symbol 07.03.26  09:05\nEP      " + texts(59.91234, 10.7456) +
                            "   COG:005.0\u00b0   SOG:12.3kn\nEBL 1   " + texts(59.9, 10.7) +
                            "    045.0 \u00b0   age: 1:05 min.\n",
                        0),
              0u)
        << log;
    EXPECT_NE(log.find("GPS     " + texts(59.95, 10.8) + "\n"), std::string::npos) << log;
    int code = -1;
    const std::string out = CheckLog(file, &code);
    EXPECT_EQ(code, 0) << out;
    // The count shows that the script recognised all three entries, which an exit code of 0 alone
    // would not tell.
    EXPECT_NE(out.find("entries 3"), std::string::npos) << out;

    // A corrupted entry fails the check.
    std::string broken = log;
    // 10.7456 degrees is 10 degrees and 0.7456 * 60 = 44.736 minutes. The first match is in the
    // first entry, and changing its degrees to 011 leaves the stored check value as it was.
    broken.replace(broken.find("010\u00b0 44.736'"), 3, "011");
    const auto brokenFile = folder.Path() / "broken.txt";
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the script opens the file.
    std::ofstream(brokenFile) << broken;
    CheckLog(brokenFile, &code);
    EXPECT_EQ(code, 1);
}

// A fake chart: 1 pixel per 1000 engine units.
struct FakeLopHost : LopHost {
    // Pixel y grows downwards while latitude grows northwards, hence the minus sign: latitude
    // 1000000 becomes y = -1000. The division drops any remainder, so positions made from whole
    // pixels come back exactly.
    bool PositionToPixel(const geodesy::UnitPoint& p, IntPoint& px) const override {
        px = {p.lon / 1000, -p.lat / 1000};
        return true;
    }
    bool PixelToPosition(const IntPoint& px, geodesy::UnitPoint& p) const override {
        p = {px.x * 1000, -px.y * 1000};
        return true;
    }
    IntPoint OwnShipPixel() const override { return ship; }
    // The host records its calls and acts on none of them, so the test can count how often a fix
    // was stored and dead reckoning was started.
    void StoreEpSymbol(const geodesy::UnitPoint& p) override { eps.push_back(p); }
    void StartDeadReckoning(const geodesy::UnitPoint& p) override { drFrom.push_back(p); }
    std::filesystem::path WorkingFolder() const override { return folder; }
    void LogWritten() override { ++logs; }

    IntPoint ship{};
    std::filesystem::path folder;
    std::vector<geodesy::UnitPoint> eps, drFrom;
    int logs = 0;
};

TEST(LopTabFix, AFixMarksTheEpStartsDrAndLogsOnce) {
    ASSERT_TRUE(testsupport::EnsureWidgetApplication());
    testsupport::TempProgramFolder folder("zavivu-loptab");
    // Own-ship data is global, so the test puts the defaults back at its end.
    OwnShipState.position1Lat = 10.0;
    OwnShipState.cog1 = 90.0f;
    OwnShipState.sog1 = 8.0f;
    FakeLopHost host;
    host.folder = folder.Path();
    LopTab tab;
    // The host is declared before the tab and so outlives it, which keeps the pointer valid while
    // the tab is destroyed.
    tab.SetHost(&host);
    // Positions go straight into the tab's line table and the box is ticked by its object name. A
    // later call for a slot already ticked only moves its line, as setChecked emits nothing when
    // the state stays the same.
    const auto set = [&](int slot, IntPoint a, IntPoint b) {
        const auto i = static_cast<std::size_t>(slot - 1);
        host.PixelToPosition(a, tab.Lines().start[i]);
        host.PixelToPosition(b, tab.Lines().end[i]);
        tab.findChild<QCheckBox*>(QStringLiteral("ckLop%1").arg(slot))->setChecked(true);
    };
    // A bearing line that misses the range circle: no EP, no entry.
    set(1, {100, -1000}, {5000, -1000});
    set(5, {2000, -3000}, {2100, -3000});
    // The circle has radius 100 around y = -3000 and the line runs along y = -1000, so they are
    // 2000 pixels apart.
    EXPECT_FALSE(tab.AutoDr(false));
    EXPECT_TRUE(host.eps.empty());
    EXPECT_EQ(host.logs, 0);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "Log"));

    // Circle moved onto the line: the cut nearer the ship.
    set(5, {2000, -1000}, {2500, -1000});
    // The moved circle has radius 500 and cuts the line at x = 1500 and x = 2500. The ship at x =
    // 3000 is nearer to the second.
    host.ship = {3000, -3000};
    ASSERT_TRUE(tab.AutoDr(false));
    ASSERT_EQ(host.eps.size(), 1u);
    EXPECT_EQ(host.eps[0].lon, 2500 * 1000);
    EXPECT_EQ(host.eps[0].lat, 1000 * 1000);
    ASSERT_EQ(host.drFrom.size(), 1u);
    EXPECT_EQ(host.logs, 1);
    std::vector<std::filesystem::path> files;
    // Listing the folder avoids having to know which date the tab put into the file name, and
    // shows that only one file was made.
    for (const auto& f : std::filesystem::directory_iterator(folder.Path() / "Log")) files.push_back(f.path());
    ASSERT_EQ(files.size(), 1u);
    std::stringstream text;
    text << std::ifstream(files[0]).rdbuf();
    EXPECT_EQ(text.str().rfind("Auto DR start from LOP's ", 0), 0u) << text.str();
    // Slot 1 is logged as EBL 1 and slot 5 as VRM 2, so the ranges have a numbering of their own.
    EXPECT_NE(text.str().find("EBL 1 "), std::string::npos);
    EXPECT_NE(text.str().find("VRM 2 "), std::string::npos);
    int code = -1;
    const std::string out = CheckLog(files[0], &code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("entries 1"), std::string::npos) << out;
    OwnShipState = OwnShipStateRecord{};
}

}  // namespace

// Each heading stands over its own column, whatever the face: the heading's left edge in
// the column of the first line's control, and the heading whole.
TEST(LopTabLayout, EachHeadingStandsOverItsColumn) {
    ASSERT_TRUE(testsupport::EnsureWidgetApplication());
    // Two font sizes make the column widths differ, which would expose headings placed at fixed
    // positions.
    for (const int pixels : {11, 18}) {
        SCOPED_TRACE(pixels);
        LopTab tab;
        QFont font = tab.font();
        font.setPixelSize(pixels);
        tab.setFont(font);
        // The size hint is taken after the font change and the tab is then shown, so that the
        // layout has placed the children before their positions are read.
        tab.resize(tab.sizeHint());
        tab.show();
        const char* controls[] = {"btnLop1", "ckLop1", "pnVal1", "edTime1", "pnAge1", "edText1"};
        for (int c = 0; c < 6; ++c) {
            auto* heading = tab.findChild<QLabel*>(QStringLiteral("lbLopHead%1").arg(c + 1));
            auto* control = tab.findChild<QWidget*>(QString::fromLatin1(controls[c]));
            ASSERT_NE(heading, nullptr);
            ASSERT_NE(control, nullptr);
            // x() counts from the parent widget, so the comparison holds as long as headings and
            // controls share one parent. One pixel of slack is allowed on the left.
            EXPECT_GE(heading->x(), control->x() - 1) << controls[c];
            EXPECT_LT(heading->x(), control->x() + control->width()) << controls[c];
            // The text is measured in the heading's own font, which may differ from the font set
            // on the tab.
            EXPECT_GE(heading->width(), QFontMetrics(heading->font()).horizontalAdvance(heading->text()));
        }
        tab.hide();
    }
}
