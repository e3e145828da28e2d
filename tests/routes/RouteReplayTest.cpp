// A monitored run end to end: a received WPL/RTE route and a ship sailing it with one
// 0.3 NM excursion through the route replay; the course-deviation panel offscreen; and
// the route sentences of a monitored run read back by an independent NMEA parser.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <QGroupBox>
#include <QLabel>
#include <QToolButton>

#include "RouteTestSupport.h"
#include "chartdisplay/OverlayColors.h"
#include "routes/RouteActivation.h"
#include "routes/RouteMonitor.h"
#include "routes/RouteReplay.h"
#include "routes/WpPanelView.h"
#include "sensors/NavigationSentences.h"
#include "sensors/OwnShipState.h"
#include "tests/support/WidgetApplication.h"

using namespace routetest;

namespace {

// The four waypoints: east, north, east, about 3 NM each. No field has zero minutes
// (the position input takes such a fix for a missing one).
const std::vector<std::pair<double, double>> kWaypoints = {{10.01, 5.01}, {10.01, 5.06}, {10.06, 5.06}, {10.06, 5.11}};

// The route as WPL and RTE, then a ship at 12 kn along the legs, one RMC a second; on the
// second leg it swings 0.3 NM to starboard and back.
std::string SailingLog() {
    // The legs are worked out on a plane in nautical miles, and the clock t runs on across them,
    // so the sentences keep a spacing of one second from the first leg to the end.
    std::string log;
    // The names 1 to 4 written here are the ones the RTE sentence lists. A waypoint added to
    // kWaypoints needs its name added there as well.
    for (std::size_t i = 0; i < kWaypoints.size(); ++i) {
        log += Sentence("GPWPL," + Field(kWaypoints[i].first, 2, 'N', 'S') + "," +
                        Field(kWaypoints[i].second, 3, 'E', 'W') + "," + std::to_string(i + 1));
    }
    log += Sentence("GPRTE,1,1,c,CHECK,1,2,3,4");
    // The ship covers 12 / 3600 = 0.00333 NM between two RMC sentences, so a leg's length divided
    // by step is its duration in seconds.
    const double speed = 12.0, step = speed / 3600.0;
    // Taken at 10.035 degrees, halfway between the two latitudes of the route, where a minute of
    // longitude is about 0.985 NM.
    const double coslat = std::cos(10.035 * 3.14159265358979323846 / 180.0);
    int t = 12 * 3600;
    for (std::size_t k = 0; k + 1 < kWaypoints.size(); ++k) {
        const auto [la0, lo0] = kWaypoints[k];
        const auto [la1, lo1] = kWaypoints[k + 1];
        // On the first leg dn is 0 and de is 0.05 * 60 * 0.985 = 2.95 NM, which gives n = 886
        // sentences.
        const double dn = (la1 - la0) * 60.0, de = (lo1 - lo0) * 60.0 * coslat;
        const double length = std::hypot(dn, de);
        const int n = static_cast<int>(length / step);
        // East comes first in atan2, so the angle counts clockwise from north, and adding 360
        // before fmod keeps it from being negative. The eastbound legs give 90, the northbound one
        // 0. The reported course stays that of the leg during the swing.
        const double cog = std::fmod(std::atan2(de, dn) * 180.0 / 3.14159265358979323846 + 360.0, 360.0);
        for (int j = 0; j < n; ++j) {
            const double f = double(j) / n;
            // Half a sine wave over the middle 40 percent of the leg: 0 at f = 0.3, the full 0.3
            // NM at f = 0.5 and 0 again at f = 0.7, so the track has no sudden jump.
            const double off =
                (k == 1 && f > 0.3 && f < 0.7) ? 0.3 * std::sin(3.14159265358979323846 * (f - 0.3) / 0.4) : 0.0;
            // The offset is laid along (-de, dn) / length, the leg's direction turned 90 degrees
            // to the right. On the northbound leg de is 0 and the whole offset goes into east.
            const double north = la0 * 60.0 + dn * f - de / length * off;
            const double east = lo0 * 60.0 * coslat + de * f + dn / length * off;
            log += Rmc(t++, north / 60.0, east / (60.0 * coslat), speed, cog);
        }
    }
    // The ship sails on for 30 seconds beyond the last waypoint. Dividing by 60 * coslat turns the
    // NM run into degrees of longitude.
    for (int j = 0; j < 30; ++j)
        log += Rmc(t++, kWaypoints.back().first, kWaypoints.back().second + j * step / (60.0 * coslat), speed, 90.0);
    return log;
}

// Picks the replay's output lines that hold the word between two blanks and drops their first nine
// characters, so that what is left starts at the word, as in "active 2". A matching line must have
// at least nine characters, or substr throws.
std::vector<std::string> Lines(const std::string& text, const std::string& word) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.find(" " + word + " ") != std::string::npos) out.push_back(line.substr(9));
    }
    return out;
}

// A WpPanel as the main window builds it: full and compact forms, the ETA button.
struct Panel {
    // Owns the child widgets created below, which are deleted with it.
    QWidget panel;
    Panel() {
        panel.resize(260, 142);
        auto* full = new QWidget(&panel);
        full->setObjectName(QStringLiteral("pnWpCts"));
        full->setGeometry(2, 2, 256, 112);
        auto* compact = new QWidget(&panel);
        compact->setObjectName(QStringLiteral("pnWpCtsX"));
        compact->setGeometry(2, 2, 256, 24);
        auto* eta = new QToolButton(&panel);
        eta->setObjectName(QStringLiteral("btnWpEta"));
        BuildWpPanelControls(full, compact);
    }
    // The search goes through nested children too. An unknown name gives a text that no
    // expectation matches, so a renamed control shows up as a failed comparison and not as a null
    // pointer.
    QString Text(const char* name) const {
        if (auto* box = panel.findChild<QGroupBox*>(QString::fromLatin1(name))) return box->title();
        if (auto* label = panel.findChild<QLabel*>(QString::fromLatin1(name))) return label->text();
        return QStringLiteral("<missing>");
    }
    // Null when there is no bar of that name, so the test asserts on it before use.
    const CrossTrackBar* Bar() const { return panel.findChild<CrossTrackBar*>(QStringLiteral("paintXTE")); }
};

}  // namespace

TEST(RouteReplay, SailedRoutePassesEachWaypointWithItsAlarms) {
    PinTimeZone();
    int ticks = 0;
    std::string firstBox;
    RouteReplayOptions options;
    // Keeps the first box text that is not empty; readouts with an empty text leave it waiting.
    options.readouts = [&](const MonitorReadouts& r) {
        if (firstBox.empty()) firstBox = r.ctsBox;
    };
    options.afterTick = [&](double) { ++ticks; };
    const std::string out = ReplayRouteLog(SailingLog(), options);
    // Whole vectors are compared here and below, so an extra, missing or reordered event fails as
    // well. The first target is waypoint 2, the end of the first leg.
    EXPECT_EQ(Lines(out, "active"), (std::vector<std::string>{"active 2", "active 3", "active 4"})) << out;
    EXPECT_EQ(Lines(out, "raise"),
              (std::vector<std::string>{"raise 540 1", "raise 541 1", "raise 262 2", "raise 261 1261", "raise 540 2",
                                        "raise 541 2", "raise 262 3", "raise 271 3"}))
        << out;
    EXPECT_EQ(Lines(out, "clear"), (std::vector<std::string>{"clear 261 1261"})) << out;
    EXPECT_EQ(firstBox, "To WOP 2");
    // The log lasts about 886 + 900 + 886 + 30 = 2700 seconds, or some 27000 ticks, so the limit
    // of 20000 leaves room for a late start.
    EXPECT_GT(ticks, 10 * 2000) << "ten display ticks a second of the log's clock";
    // The route state is global, so it is put back for the tests that run later in this process.
    ResetRouteState();
}

// Runs the tool as its own process and compares its printout byte for byte with a replay of the
// same log inside the test.
TEST(RouteReplay, ToolPrintsTheReplayOfALogFile) {
    PinTimeZone();
    const std::string log = ::testing::TempDir() + "routereplay_sailing.log";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the tool opens it. Binary mode keeps the line ends as they are.
    std::ofstream(log, std::ios::binary) << SailingLog();
    const std::string out = ::testing::TempDir() + "routereplay_sailing.out";
    const std::string command = std::string("TZ=UTC0 ") + ROUTEREPLAY_PATH + " " + log + " > " + out;
    // Without a successful run there is no printout worth comparing, so the test stops here.
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(out);
    std::stringstream printed;
    printed << in.rdbuf();
    EXPECT_EQ(printed.str(), ReplayRouteLog(SailingLog()));
    // Guards against two replays that agree only because both came out empty.
    EXPECT_EQ(Lines(printed.str(), "active").size(), 3u) << printed.str();
    ResetRouteState();
    // A missing file is an error, not a crash.
    EXPECT_NE(std::system((std::string(ROUTEREPLAY_PATH) + " /nonexistent/log 2>/dev/null").c_str()), 0);
}

TEST(RouteReplay, PanelShowsCourseCrossTrackAndBarSide) {
    if (!testsupport::EnsureWidgetApplication()) GTEST_SKIP() << "no widget application";
    RouteWorld world;
    // The temporary id is what the panel's route name is checked against at the end of the test.
    MakeRoute({{10.01, 5.01}, {10.01, 5.06}, {10.06, 5.06}}, TemporaryRouteId);
    Panel panel;
    struct PanelHost : FakeHost {
        QWidget* target = nullptr;
        void ShowReadouts(const MonitorReadouts& r) override {
            // The base class keeps its record, and the same readouts then go to the real panel
            // controls.
            FakeHost::ShowReadouts(r);
            ShowMonitorReadouts(target, r);
        }
    } host;
    // Must be set before activation, since from then on readouts can arrive and are shown on this
    // widget.
    host.target = &panel.panel;
    // Puts the ship 1 NM along the eastbound first leg. North is port there, so a positive value
    // raises the latitude: 0.150 NM gives 10.01 + 0.0025 = 10.0125 degrees.
    const auto place = [&](double port) {
        host.ship.position = Offset(At(10.01 + port / 60.0, 5.01), 90.0, 1.0);
        host.ship.cog = host.ship.heading = 90.0;
        host.ship.sog = 10.0;
        host.ship.dataArrived = host.ship.validFix = true;
    };
    place(0.0);
    ActivateRoute(host);
    struct Case {
        double port;
        const char* xte;
        int colour;  // overlay colour of the bar
        bool left;
    } cases[] = {{0.150, "0.150", 1, true}, {-0.150, "0.150", 3, false}, {0.0, "0.000", 3, false}};
    for (const Case& c : cases) {
        place(c.port);
        MonitorRoute(host);
        EXPECT_EQ(panel.Text("boxCTS"), QStringLiteral("To WOP 2"));
        EXPECT_EQ(panel.Text("boxCTSX"), QStringLiteral("To WOP 2"));
        EXPECT_EQ(panel.Text("txXTE"), QString::fromLatin1(c.xte)) << c.port;
        EXPECT_EQ(panel.Text("txXTEX"), QString::fromLatin1(c.xte)) << c.port;
        ASSERT_NE(panel.Bar(), nullptr);
        EXPECT_EQ(panel.Bar()->BarColour(), OverlayColour(c.colour)) << c.port;
        // On the track the bar has no side, so its sign is left unchecked for that case.
        if (c.port != 0.0) {
            EXPECT_EQ(panel.Bar()->BarLength() < 0, c.left) << c.port;
        }
    }
    // The second leg runs due north, hence 000.0.
    EXPECT_EQ(panel.Text("txCTS2"), QStringLiteral("000.0 \u00b0"));
    EXPECT_EQ(panel.Text("pnRouteName"), QStringLiteral("Temporary route"));
    // Texts from other equipment are plain text.
    for (QLabel* label : panel.panel.findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST(RouteReplay, RouteSentencesOfAMonitoredRunParseWithTheMonitorsValues) {
    const char* python = "/usr/bin/python3";
    // The import is tried in a process of its own; without the module the test is skipped, not
    // failed.
    if (std::system("/usr/bin/python3 -c 'import pynmea2' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-nmea2 is not installed";
    RouteWorld world;
    MakeRoute({{10.01, 5.01}, {10.01, 5.06}, {10.06, 5.06}, {10.06, 5.11}}, TemporaryRouteId);
    FakeHost host;
    // 0.07 NM south of the eastbound first leg, on its starboard side: steer left.
    host.ship.position = Offset(Offset(At(10.01, 5.01), 90.0, 1.0), 0.0, -0.07);
    host.ship.cog = host.ship.heading = 90.0;
    host.ship.sog = 10.0;
    host.ship.dataArrived = host.ship.validFix = true;
    ActivateRoute(host);
    for (int i = 0; i < 4; ++i) MonitorRoute(host);
    // Published after the last monitoring pass and read back at once, so the sentences carry the
    // same pass as the RouteMonitor values compared below.
    PublishRouteMonitorSnapshot(true, false, 0.0);
    const RouteOutputSnapshot route = ReadRouteOutput();
    OwnShipSnapshot own;
    own.state.fixQuality = 1;
    own.state.position1Lat = 10.01;
    own.state.position1Lon = 5.02;
    float sent = 0.0f;
    const std::string text = BuildRmb(own, route) + BuildApb(own, route, sent) + BuildRouteBatch(route);
    const std::string file = ::testing::TempDir() + "route_sentences.txt";
    std::ofstream(file) << text;
    const std::string script = ::testing::TempDir() + "route_sentences.py";
    // The script splits its input at white space, one sentence a piece. With check=True the parser
    // also refuses a sentence that has no checksum; the exception ends the script with an error
    // code, which the assertion on the command catches.
    std::ofstream(script) << R"(import sys, pynmea2
kinds = []
for line in open(sys.argv[1]).read().split():
    s = pynmea2.parse(line, check=True)
    kinds.append(s.sentence_type)
    if s.sentence_type == 'RMB':
        print('RMB', s.cross_track_error, s.cte_correction_dir, s.dest_range, s.dest_true_bearing, s.dest_waypoint_id)
    if s.sentence_type == 'APB':
        print('APB', s.cross_track_err_mag, s.dir_steer, s.bearing_pres_dest)
print('KINDS', ','.join(sorted(set(kinds))))
)";
    // Error output goes into the same file, so a Python traceback lands beside the parsed values.
    const std::string command = std::string(python) + " " + script + " " + file + " > " + file + ".out 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << text;
    std::ifstream in(file + ".out");
    std::stringstream parsed;
    parsed << in.rdbuf();
    const std::string result = parsed.str();
    char expect[128];
    // The expected text is built from the monitor's own values, rounded as in the sentence. L is
    // the direction to steer, opposite to the side the ship is on.
    std::snprintf(expect, sizeof expect, "RMB %.3f L %.2f %.1f 2", std::fabs(RouteMonitor.crossTrack),
                  static_cast<double>(RouteMonitor.distanceToGo), static_cast<double>(SteeringCourse));
    EXPECT_NE(result.find(expect), std::string::npos) << result << "\nexpected " << expect;
    // The APB bearing has three digits before the point, padded with zeros: 88.0 is expected as
    // 088.0 here but as 88.0 in RMB.
    std::snprintf(expect, sizeof expect, "APB %.3f L %05.1f", std::fabs(RouteMonitor.crossTrack),
                  static_cast<double>(SteeringCourse));
    EXPECT_NE(result.find(expect), std::string::npos) << result << "\nexpected " << expect;
    // The script sorts the kinds and drops repeats, so neither the order nor the number of
    // sentences matters.
    EXPECT_NE(result.find("KINDS APB,RMB,RTE,WPL"), std::string::npos) << result;
}
