// tools/marinerdata in and out: a list file in, GPX, RTZ and list files out, "Replace ?"
// answered No to all, kinds and dates chosen; routes of one start told apart by name and
// their versions replaced and counted; and the check script over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tests/mariner/exchange/PeerTools.h"
#include "tests/support/FreshTempFolder.h"
#include "tests/support/TempProgramFolder.h"

namespace {

class MarinerDataToolTest : public testing::Test {
protected:
    std::string Tool(const std::string& args, int* status) {
        return RunCommand(
            "ZAVIVU_HOME=" + Quoted(home.Path().string()) + " " + Quoted(MARINERDATA_TOOL) + " " + args + " 2>&1",
            status);
    }
    testsupport::TempProgramFolder home{"marinerdata-exchange"};
    const std::string list = Quoted(std::string(EXCHANGE_TEST_DATA) + "/harbour.lst");
};

}  // namespace

TEST_F(MarinerDataToolTest, InAndOut) {
    struct Case {
        const char* name;
        std::string args;
        int status;
        std::string output;
    };
    const std::string out = home.Path().string();
    const Case cases[] = {
        {"in: every kind but depths", "in " + list, 0, "tracks:1 routes:1 symbols:2 lines:2 error:0\n"},
        {"in again: the same objects are not stored twice", "in " + list, 0,
         "tracks:0 routes:0 symbols:0 lines:0 error:0\n6 already present\n"},
        {"out gpx", "out " + Quoted(out + "/all.gpx"), 0, "tracks:1 routes:1 symbols:2 lines:2 error:0\n"},
        {"out list, symbols only", "out " + Quoted(out + "/s.LST") + " --kinds symbols", 0,
         "tracks:0 routes:0 symbols:2 lines:0 error:0\n"},
        {"out since a day after everything", "out " + Quoted(out + "/none.gpx") + " --since 2030-01-01", 0,
         "tracks:0 routes:0 symbols:0 lines:0 error:0\n"},
        {"out rtz", "out " + Quoted(out + "/r.rtz"), 0, "tracks:0 routes:1 symbols:0 lines:0 error:0\n"},
        {"unknown kind", "out " + Quoted(out + "/x.gpx") + " --kinds boats", 2, ""},
        {"bad date", "out " + Quoted(out + "/x.gpx") + " --since 2030-13-01", 2, ""},
        {"unknown extension", "in " + Quoted(out + "/x.txt"), 2, ""},
        {"missing file", "in " + Quoted(out + "/missing.gpx"), 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int status = 0;
        const std::string text = Tool(c.args, &status);
        EXPECT_EQ(status, c.status) << text;
        if (!c.output.empty()) {
            EXPECT_EQ(text, c.output);
        }
    }
    // The symbols written as a list file come back as the same symbols.
    int status = 0;
    Tool("in " + Quoted(out + "/s.LST"), &status);
    EXPECT_EQ(status, 0);
    const std::string listing = Tool("list", &status);
    EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 6) << listing;
}

TEST(CheckExchangeFiles, ScriptPasses) {
    if (!ToolInstalled("ogrinfo") || !ToolInstalled("xmllint")) GTEST_SKIP() << "ogrinfo or xmllint is missing";
    const std::filesystem::path build =
        std::filesystem::path(MARINERDATA_TOOL).parent_path().parent_path().parent_path();
    int status = 0;
    const std::string out = RunCommand(Quoted(CHECK_EXCHANGE_SCRIPT) + " " + Quoted(build.string()) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("check-exchange-files: ok"), std::string::npos) << out;
}

namespace {

// Route and track files of `n` points along the parallel `lat`, written at test time.
// Each case lies on a parallel of its own: an object met at a stored one's place would
// give way to it.
std::string GpxRoute(int n, double lat) {
    std::string s =
        "<?xml version=\"1.0\"?><gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\"><rte>"
        "<name>Long</name>";
    for (int i = 0; i < n; ++i)
        s += "<rtept lat=\"" + std::to_string(lat) + "\" lon=\"" + std::to_string(10.0 + i * 0.001) + "\"><name>W" +
             std::to_string(i + 1) + "</name></rtept>";
    return s + "</rte></gpx>";
}
std::string GpxTrack(int n, double lat) {
    std::string s =
        "<?xml version=\"1.0\"?><gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\"><trk>"
        "<name>Wake</name><trkseg>";
    for (int i = 0; i < n; ++i)
        s += "<trkpt lat=\"" + std::to_string(lat) + "\" lon=\"" + std::to_string(10.0 + (i % 1000) * 0.0001) + "\"/>";
    return s + "</trkseg></trk></gpx>";
}
std::string RtzRoute(int n, double lat) {
    std::string s = R"(<?xml version="1.0"?><route xmlns="http://www.cirm.org/RTZ/1/0" version="1.0">)"
                    R"(<routeInfo routeName="Long"/><waypoints>)";
    for (int i = 0; i < n; ++i)
        s += "<waypoint id=\"" + std::to_string(i + 1) + "\"><position lat=\"" + std::to_string(lat) + "\" lon=\"" +
             std::to_string(10.0 + i * 0.001) + "\"/></waypoint>";
    return s + "</waypoints></route>";
}
std::string ListRoute(int n, int latMinutes) {
    char head[96];
    std::snprintf(head, sizeof head, "$PZNQR,0,0,Long\n$PZNQP,8,59%02d.000,N,01030.000,E,20,30,120\n", latMinutes);
    std::string s = head;
    for (int i = 0; i < n; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "$PZNQP,9,59%02d.000,N,010%02d.%03d,E,20,0,0,0,L,N,0\n", latMinutes,
                      30 + i / 1000, i % 1000);
        s += line;
    }
    return s;
}

}  // namespace

// What the store cannot hold as it is: routes over 500 waypoints and tracks over 65 535
// points are stored in named parts and said so; a list route over 500 waypoints (its
// numbers would be those of critical points) and archives that are no backup are
// refused, counted as errors, exit 1 with the reason on stderr.
TEST_F(MarinerDataToolTest, LongObjectsAndRefusedArchives) {
    struct Case {
        const char* name;
        const char* file;
        std::string content;  // "" for an archive made by `script`
        const char* script;
        int status;
        const char* output;  // the start of what is printed
    };
    const Case cases[] = {
        {"gpx 500", "r500.gpx", GpxRoute(500, 59.1), "", 0, "tracks:0 routes:1 symbols:0 lines:0 error:0\n"},
        {"gpx 501", "r501.gpx", GpxRoute(501, 59.2), "", 0,
         "tracks:0 routes:2 symbols:0 lines:0 error:0\nroute Long: 501 waypoints stored in 2 parts\n"},
        {"rtz 500", "r500.rtz", RtzRoute(500, 59.3), "", 0, "tracks:0 routes:1 symbols:0 lines:0 error:0\n"},
        {"rtz 501", "r501.rtz", RtzRoute(501, 59.4), "", 0,
         "tracks:0 routes:2 symbols:0 lines:0 error:0\nroute Long: 501 waypoints stored in 2 parts\n"},
        {"lst 500", "r500.lst", ListRoute(500, 30), "", 0, "tracks:0 routes:1 symbols:0 lines:0 error:0\n"},
        {"lst 501", "r501.lst", ListRoute(501, 36), "", 1,
         "tracks:0 routes:0 symbols:0 lines:0 error:1\nroute Long: refused, more than 500 waypoints\n"},
        {"track 65535", "t65535.gpx", GpxTrack(65535, 59.7), "", 0, "tracks:1 routes:0 symbols:0 lines:0 error:0\n"},
        {"track 65536", "t65536.gpx", GpxTrack(65536, 59.8), "", 0,
         "tracks:2 routes:0 symbols:0 lines:0 error:0\ntrack Wake: 65536 points stored in 2 parts\n"},
        {"random bytes", "random.zip", "", "open(a,'wb').write(bytes(range(256))*4)", 1, ""},
        {"two entries", "two.zip", "",
         "import zipfile; z=zipfile.ZipFile(a,'w'); z.writestr('zavivuv.dat', b'x'*66); z.writestr('b', b'y'); "
         "z.close()",
         1, ""},
        {"not a backup", "zero.zip", "",
         "import zipfile; z=zipfile.ZipFile(a,'w'); z.writestr('zavivuv.dat', bytes(2000)); z.close()", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (home.Path() / c.file).string();
        if (c.content.empty()) {
            int made = 0;
            RunCommand("python3 -c " + Quoted(std::string("a=") + "'" + path + "'; " + c.script), &made);
            ASSERT_EQ(made, 0);
        } else {
            std::ofstream(path) << c.content;
        }
        int status = 0;
        const std::string text = Tool("in " + Quoted(path), &status);
        EXPECT_EQ(status, c.status) << text;
        if (*c.output) {
            // stdout (the counts, then the notes); stderr may come first.
            int listed = 0;
            EXPECT_NE(text.find(c.output), std::string::npos) << text << "stored:\n" << Tool("list", &listed);
        }
        if (c.status != 0) {
            EXPECT_NE(text.find("marinerdata: "), std::string::npos) << "the reason on stderr: " << text;
        }
    }
}

namespace {

// A GPX route from 58.5 N 10.5 E through `via` (degrees north on 10.5 E), its waypoints
// dated `day` (ISO).
std::string GpxRouteFromTheHarbour(const std::string& name, const std::string& day, double via, double to) {
    std::string s =
        "<?xml version=\"1.0\"?><gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\"><rte>"
        "<name>" +
        name + "</name>";
    for (const double lat : {58.5, via, to})
        s += "<rtept lat=\"" + std::to_string(lat) + "\" lon=\"10.500000\"><time>" + day + "T08:00:00Z</time></rtept>";
    return s + "</rte></gpx>";
}

// The routes of `list`'s output ("type id colour points name" lines): name and waypoints.
std::multimap<std::string, int> Routes(const std::string& listing) {
    std::multimap<std::string, int> routes;
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);) {
        unsigned type = 0, id = 0, colour = 0, points = 0;
        int used = 0;
        if (std::sscanf(line.c_str(), "%u %u %u %u %n", &type, &id, &colour, &points, &used) == 4 && type == 2)
            routes.emplace(line.substr(static_cast<std::size_t>(used)), static_cast<int>(points));
    }
    return routes;
}

}  // namespace

// Two routes that leave one harbour on two days under their own names are two routes:
// both are kept. A route of the same name from there is a version of the stored one: the
// newer one replaces it and is counted as replaced; the older one is refused ("Replace ?"
// answered No); the same one again is already present.
TEST_F(MarinerDataToolTest, RoutesFromOneStartAreKeptByNameAndANewerVersionReplaces) {
    struct Step {
        const char* name;
        const char* file;
        std::string content;
        const char* output;
        std::multimap<std::string, int> routes;  // stored afterwards: name, waypoints
    };
    const Step steps[] = {
        {"north",
         "north-dec01.gpx",
         GpxRouteFromTheHarbour("North", "2026-12-01", 58.7, 58.9),
         "tracks:0 routes:1 symbols:0 lines:0 error:0\n",
         {{"North", 3}}},
        {"south from the same start a day later",
         "south-dec02.gpx",
         GpxRouteFromTheHarbour("South", "2026-12-02", 58.3, 58.1),
         "tracks:0 routes:1 symbols:0 lines:0 error:0\n",
         {{"North", 3}, {"South", 3}}},
        {"south again: found beside north",
         "south-dec02.gpx",
         "",
         "tracks:0 routes:0 symbols:0 lines:0 error:0\n1 already present\n",
         {{"North", 3}, {"South", 3}}},
        {"a newer north",
         "north-dec03.gpx",
         GpxRouteFromTheHarbour("North", "2026-12-03", 58.6, 58.9),
         "tracks:0 routes:1 symbols:0 lines:0 error:0\n1 replaced\n",
         {{"North", 3}, {"South", 3}}},
        {"the older north again",
         "north-dec01.gpx",
         "",
         "tracks:0 routes:0 symbols:0 lines:0 error:0\n1 refused\n",
         {{"North", 3}, {"South", 3}}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const std::string path = (home.Path() / s.file).string();
        if (!s.content.empty()) std::ofstream(path) << s.content;
        int status = 0;
        EXPECT_EQ(Tool("in " + Quoted(path), &status), s.output);
        EXPECT_EQ(status, 0);
        const std::string listing = Tool("list", &status);
        EXPECT_EQ(Routes(listing), s.routes) << listing;
    }
    // North is the version of 3 December: its second waypoint at 58.6 N.
    int status = 0;
    const std::string listing = Tool("list", &status);
    std::istringstream in(listing);
    std::string points;
    for (std::string line; std::getline(in, line);) {
        unsigned type = 0, id = 0;
        if (line.size() > 6 && line.compare(line.size() - 6, 6, " North") == 0 &&
            std::sscanf(line.c_str(), "%u %u", &type, &id) == 2)
            points = Tool("points " + std::to_string(id), &status);
    }
    EXPECT_NE(points.find("2 58.6000000 10.5000000"), std::string::npos) << points;
}

// A route written as GPX and as RTZ and read back from both, in either order of their
// file times, is one route: the RTZ read after the GPX replaces the GPX's copy (the RTZ
// carries the legs' speeds the GPX has no place for) instead of storing it twice, and the
// GPX read again adds nothing: it is already present, whatever its file's time, and the
// legs keep the speeds only the RTZ carried.
TEST_F(MarinerDataToolTest, ARouteReadFromGpxAndRtzIsStoredOnce) {
    const std::string source = (home.Path() / "test1.rtz").string();
    std::ofstream(source) << R"(<?xml version="1.0"?><route xmlns="http://www.cirm.org/RTZ/1/0" version="1.0">)"
                             R"(<routeInfo routeName="TEST1"/><waypoints>)"
                             R"(<waypoint id="1"><position lat="57.2" lon="11.1"/></waypoint>)"
                             R"(<waypoint id="2"><position lat="57.3" lon="11.2"/><leg speedMax="9.5"/></waypoint>)"
                             R"(<waypoint id="3"><position lat="57.4" lon="11.2"/><leg speedMax="7.0"/></waypoint>)"
                             R"(</waypoints></route>)";
    int status = 0;
    ASSERT_EQ(Tool("in " + Quoted(source), &status), "tracks:0 routes:1 symbols:0 lines:0 error:0\n");
    const std::string gpx = (home.Path() / "out.gpx").string(), rtz = (home.Path() / "out.rtz").string();
    ASSERT_EQ(Tool("out " + Quoted(gpx) + " --kinds routes", &status), "tracks:0 routes:1 symbols:0 lines:0 error:0\n");
    ASSERT_EQ(Tool("out " + Quoted(rtz), &status), "tracks:0 routes:1 symbols:0 lines:0 error:0\n");

    struct Case {
        const char* name;
        const char* rtzTime;  // the GPX file's is 10:00
        const char* gpxAgain;
    };
    const Case cases[] = {
        {"written in one minute", "2026-12-01 10:00:30",
         "tracks:0 routes:0 symbols:0 lines:0 error:0\n1 already present\n"},
        {"the RTZ a minute later", "2026-12-01 10:01:00",
         "tracks:0 routes:0 symbols:0 lines:0 error:0\n1 already present\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::FreshTempFolder other{"marinerdata-gpx-rtz"};
        const auto In = [&](const std::string& file) {
            return RunCommand("ZAVIVU_HOME=" + Quoted(other.Path().string()) + " " + Quoted(MARINERDATA_TOOL) + " in " +
                                  Quoted(file) + " 2>&1",
                              &status);
        };
        const auto Stored = [&] {
            return Routes(RunCommand("ZAVIVU_HOME=" + Quoted(other.Path().string()) + " " + Quoted(MARINERDATA_TOOL) +
                                     " list 2>&1"));
        };
        const std::multimap<std::string, int> once{{"TEST1", 3}};
        ASSERT_EQ(std::system(("touch -d '2026-12-01 10:00:10' " + Quoted(gpx)).c_str()), 0);
        ASSERT_EQ(std::system(("touch -d '" + std::string(c.rtzTime) + "' " + Quoted(rtz)).c_str()), 0);
        EXPECT_EQ(In(gpx), "tracks:0 routes:1 symbols:0 lines:0 error:0\n");
        EXPECT_EQ(In(gpx), "tracks:0 routes:0 symbols:0 lines:0 error:0\n1 already present\n") << "GPX twice";
        EXPECT_EQ(In(rtz), "tracks:0 routes:1 symbols:0 lines:0 error:0\n1 replaced\n");
        EXPECT_EQ(Stored(), once);
        EXPECT_EQ(In(rtz), "tracks:0 routes:0 symbols:0 lines:0 error:0\n1 already present\n") << "RTZ twice";
        EXPECT_EQ(In(gpx), c.gpxAgain);
        EXPECT_EQ(Stored(), once);
        // Written out again, the legs still have the speeds only the RTZ carried.
        const std::string back = (other.Path() / "back.rtz").string();
        RunCommand("ZAVIVU_HOME=" + Quoted(other.Path().string()) + " " + Quoted(MARINERDATA_TOOL) + " out " +
                       Quoted(back) + " 2>&1",
                   &status);
        std::ifstream written(back);
        const std::string legs{std::istreambuf_iterator<char>(written), {}};
        EXPECT_NE(legs.find("speedMax=\"9.5\""), std::string::npos) << legs;
        EXPECT_NE(legs.find("speedMax=\"7.0\""), std::string::npos) << legs;
    }
}
