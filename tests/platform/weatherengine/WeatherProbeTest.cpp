// weatherprobe on fixtures, and the engine against the peers on Debian's GFS and ECMWF
// examples: grib_ls for kinds and times, grib_get_data for node values, cdo remapbil
// for bilinear values (skipped when the examples are not installed).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "GribFixtures.h"
#include "platform/weatherengine/GribDataset.h"
#include "platform/weatherengine/ParameterMap.h"
#include "tests/support/CommaLocale.h"

using namespace weatherengine;
using weathertest::GribField;
using weathertest::TempDir;

namespace {

// Runs the weatherprobe program and the loading code on small fixtures and on installed example
// forecasts, and compares the answers with known numbers or with other GRIB tools. Shell commands
// go through one helper that returns their exit status and output; the output is split into lines
// and parsed into expected values. The fixture tests need nothing but the probe and, in one case,
// a locale built for the occasion. The example tests share a fixture class that finds the files
// and checks the tools before a test body runs.
struct Run {
    // Stays -1 if the shell could not be started; otherwise it is what pclose returns, where 0
    // means the command succeeded.
    int status = -1;
    std::string out;
};

// The command's error output is thrown away, so a failure shows only in the status or as missing
// output. The pipe is read to its end before pclose, which waits for the command and yields its
// status.
Run Command(const std::string& cmd) {
    Run r;
    FILE* p = popen((cmd + " 2>/dev/null").c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n = 0;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    r.status = pclose(p);
    return r;
}

// The environment text goes in front of the program in the shell line, so it holds for that one
// run and leaves the test process alone. The exit status is dropped: a failed run shows up as text
// that differs.
std::string Probe(const std::string& args, const std::string& env = "") {
    return Command(env + " '" WEATHERPROBE_PATH "' " + args).out;
}

bool Have(const char* tool) { return Command(std::string("command -v ") + tool).status == 0; }

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

}  // namespace

TEST(WeatherProbe, ListAtRenderOnAFixture) {
    TempDir dir;
    GribField a, b;
    a.shortName = b.shortName = "2t";
    a.time = 0;
    b.time = 600;
    // The nine values fill 3 x 3 nodes from 10 N 0 E, one degree apart. At 10.5 N 0.5 E the first
    // step gives (280 + 281 + 283 + 284) / 4 = 282. At 10 N 1 E, 03:00 is halfway between 281 and
    // 287, so 284.
    for (int k = 0; k < 9; ++k) {
        a.values.push_back(280 + k);
        b.values.push_back(286 + k);
    }
    // Only the 06:00 value at 10 N 0 E is missing. The first step keeps its 280 there, so 280.5
    // half a degree further east still holds.
    b.values[0] = NAN;
    ASSERT_TRUE(weathertest::WriteGrib(dir / "t.grib2", {a, b}));
    const std::string file = (dir / "t.grib2").string();
    EXPECT_EQ(Probe("list " + file), "3 2026-01-01 00:00 2026-01-01 06:00\n15 2026-01-01 00:00 2026-01-01 06:00\n");
    EXPECT_EQ(Probe("at " + file + " 10.5 0.5"), "3 11 282\n");
    EXPECT_EQ(Probe("at " + file + " 10 1 '2026-01-01 03:00'"), "3 11 284\n");
    EXPECT_EQ(Probe("at " + file + " 10 0 2026-01-01T06:00"), "3 11 none\n");
    EXPECT_EQ(Probe("at " + file + " 10 0.5"), "3 11 280.5\n");
    EXPECT_EQ(Probe("at " + file + " 50 0"), "3 11 none\n");
    EXPECT_NE(Command("'" WEATHERPROBE_PATH "' list " + (dir / "none.grib2").string()).status, 0);

    const auto png = dir / "t.png";
    Command("'" WEATHERPROBE_PATH "' render " + file +
            " --lat 11 --lon 1 --scale 2000000 --width 320 --height 200 -o " + png.string());
    std::ifstream in(png, std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}

TEST(WeatherProbe, ExpressionUnderACommaLocale) {
    TempDir dir;
    weathertest::CommaLocale locale;  // only for its LOCPATH folder
    if (!locale.Active()) GTEST_SKIP() << "localedef could not build de_DE.UTF-8 (install locales)";
    // The locale writes decimals with a comma, while this file uses points for decimals and commas
    // between fields. Reading and printing must both ignore the locale: 25.000000 has to come out
    // as 12.861111 and 3.000000 unchanged.
    std::ofstream(dir / "Weather.ini")
        << "[Alarm Conditions]\nNumSets=1\nSet0=1;4,15,1,25.000000,32;10,25,1,3.000000,1024;\n";
    const std::string env = "LOCPATH='" + locale.Folder().string() + "' LC_ALL=de_DE.UTF-8";
    EXPECT_EQ(Probe("expr --ini " + (dir / "Weather.ini").string(), env), "4,15,>,12.861111&10,25,>,3.000000\n");
}

namespace {

struct Examples : ::testing::Test {
    void SetUp() override {
        // Absent example files skip the test, but absent tools fail it; in both cases the test
        // body does not run.
        examples = weathertest::GribExamples();
        if (examples.empty()) GTEST_SKIP() << "python-grib-doc is not installed";
        ASSERT_TRUE(Have("grib_ls") && Have("grib_get_data") && Have("grib_copy") && Have("grib_set"))
            << "libeccodes-tools is not installed (scripts/install-deps)";
    }
    std::filesystem::path examples;
};

// Node values of one field as grib_get_data prints them.
std::vector<std::array<double, 3>> NodeValues(const std::filesystem::path& file, const std::string& shortName) {
    std::vector<std::array<double, 3>> out;
    // Seventeen significant digits carry a double through text unchanged, which the tight
    // tolerance on node values relies on. Heading lines do not parse as three numbers and drop out
    // below.
    const auto r = Command("grib_get_data -F '%.17g' -w shortName=" + shortName + " '" + file.string() + "'");
    for (const auto& line : Lines(r.out)) {
        std::array<double, 3> v{};
        if (std::sscanf(line.c_str(), "%lf %lf %lf", &v[0], &v[1], &v[2]) == 3) out.push_back(v);
    }
    return out;
}

}  // namespace

TEST_F(Examples, ListMatchesGribLs) {
    for (const char* name : {"gfs.t12z.pgrbf120.2p5deg.grib2", "gfs.grb", "regular_latlon_surface.grib1"}) {
        const auto file = examples / name;
        const auto r = Command("grib_ls -p shortName,typeOfLevel,validityDate,validityTime '" + file.string() + "'");
        std::map<std::int32_t, std::pair<std::string, std::string>> expected;
        for (const auto& line : Lines(r.out)) {
            char sn[64], level[64];
            long date = 0, time = 0;
            if (std::sscanf(line.c_str(), "%63s %63s %ld %ld", sn, level, &date, &time) != 4) continue;
            const auto* e = FindParameter(sn, level);
            if (!e) continue;
            char when[96];
            // Zero padding makes text order the same as time order, so the comparisons below find
            // the earliest and latest times. Date 20260101 with time 600 becomes 2026-01-01 06:00.
            std::snprintf(when, sizeof when, "%04ld-%02ld-%02ld %02ld:%02ld", date / 10000, date / 100 % 100,
                          date % 100, time / 100, time % 100);
            auto& range = expected[e->kind];
            if (range.first.empty() || when < range.first) range.first = when;
            if (when > range.second) range.second = when;
        }
        ASSERT_FALSE(expected.empty()) << name;
        if (expected.count(kKindPressure)) expected[kKindPressureHL] = expected[kKindPressure];
        std::string first = "9999", last = "0000";
        for (const auto& [k, range] : expected) {
            first = std::min(first, range.first);
            last = std::max(last, range.second);
        }
        // The alarm zone spans all the kinds together, so it is added after their common first and
        // last times are known. The map's order by kind number then gives the order of the printed
        // lines.
        expected[kKindAlarmZone] = {first, last};
        std::string want;
        for (const auto& [k, range] : expected)
            want += std::to_string(k) + " " + range.first + " " + range.second + "\n";
        EXPECT_EQ(Probe("list '" + file.string() + "'"), want) << name;
    }
}

TEST_F(Examples, NodeValuesEqualGribGetData) {
    struct Case {
        const char* file;
        const char* shortName;
        std::int32_t kind, quantity;
    };
    const Case cases[] = {
        {"gfs.t12z.pgrbf120.2p5deg.grib2", "prmsl", kKindPressure, kQtyPressure},
        {"gfs.t12z.pgrbf120.2p5deg.grib2", "2t", kKindTemperature, kQtyTemperature},
        {"gfs.grb", "prmsl", kKindPressure, kQtyPressure},
        {"regular_latlon_surface.grib1", "2t", kKindTemperature, kQtyTemperature},
    };
    for (const auto& c : cases) {
        HRESULT hr = E_FAIL;
        const auto ds = GribDataset::Load(examples / c.file, &hr);
        ASSERT_EQ(hr, S_OK) << c.file;
        const double t = ds->Kinds().front().first;
        const auto nodes = NodeValues(examples / c.file, c.shortName);
        ASSERT_GT(nodes.size(), 100u) << c.file;
        // Every seventh node is enough, and at a node the interpolation must give back the stored
        // value.
        for (size_t k = 0; k < nodes.size(); k += 7) {
            const auto v = ds->Value(c.kind, c.quantity, t, nodes[k][0], nodes[k][1]);
            ASSERT_TRUE(v) << c.file << " " << nodes[k][0] << " " << nodes[k][1];
            EXPECT_NEAR(*v, nodes[k][2], std::fabs(nodes[k][2]) * 1e-12)
                << c.file << " " << nodes[k][0] << " " << nodes[k][1];
        }
    }
}

TEST_F(Examples, BilinearValuesAgreeWithCdo) {
    if (!Have("cdo")) GTEST_SKIP() << "cdo is not installed (scripts/install-deps)";
    TempDir dir;
    const auto gfs = examples / "gfs.t12z.pgrbf120.2p5deg.grib2";
    // cdo reads neither the two-field wind message nor the original packing: give it
    // single fields in simple packing (the values stay the same), and GRIB 1 copies.
    const std::string sel = (dir / "sel.grib2").string(), simple = (dir / "simple.grib2").string(),
                      g1 = (dir / "copy.grib1").string();
    ASSERT_EQ(Command("grib_copy -w shortName=10u/10v/2t/prmsl '" + gfs.string() + "' " + sel).status, 0);
    ASSERT_EQ(Command("grib_set -r -s packingType=grid_simple " + sel + " " + simple).status, 0);
    ASSERT_EQ(Command("grib_copy -w shortName=10u/10v/2t " + simple + " " + (dir / "uvt.grib2").string()).status, 0);
    ASSERT_EQ(Command("grib_set -s edition=1 " + (dir / "uvt.grib2").string() + " " + g1).status, 0);

    std::vector<std::pair<double, double>> points;  // lon, lat
    // A fixed seed gives the same points on each run, so a failure can be repeated.
    std::mt19937 rng(35);
    std::uniform_real_distribution<double> lon(-180, 180), lat(-89, 89);
    for (int k = 0; k < 40; ++k) points.push_back({lon(rng), lat(rng)});
    for (double y : {-60.0, -10.0, 0.0, 33.3, 71.0}) {
        points.push_back({-180.0, y});
        points.push_back({180.0, y});
    }
    // Just west of 0 degrees, where the grid's last column joins its first.
    points.push_back({-0.3, 12.0});
    // On the 2.5-degree grid the last column is 357.5 E. This point is 358.1 E, between that
    // column and 0.
    points.push_back({-1.9, -40.0});
    {
        // The inner scope closes the file before cdo reads it. The stream prints six significant
        // digits, so cdo may get slightly rounded positions, which the tolerances below also have
        // to cover.
        std::ofstream rewrite(dir / "points.txt");
        rewrite << "gridtype = unstructured\ngridsize = " << points.size() << "\nxvals =";
        for (const auto& p : points) rewrite << ' ' << p.first;
        rewrite << "\nyvals =";
        for (const auto& p : points) rewrite << ' ' << p.second;
        rewrite << "\n";
    }
    const auto r =
        Command("cdo -s -outputtab,name,lon,lat,value -remapbil," + (dir / "points.txt").string() + " " + simple);
    // Values are kept in the order cdo prints them, so entry k belongs to point k.
    std::map<std::string, std::vector<double>> cdo;
    for (const auto& line : Lines(r.out)) {
        char name[32];
        double x = 0, y = 0, v = 0;
        if (std::sscanf(line.c_str(), "%31s %lf %lf %lf", name, &x, &y, &v) == 4) cdo[name].push_back(v);
    }
    for (const char* n : {"prmsl", "2t", "10u", "10v"})
        ASSERT_EQ(cdo[n].size(), points.size()) << "cdo gave no " << n << ": " << r.out.substr(0, 200);

    HRESULT hr = E_FAIL;
    const auto ds = GribDataset::Load(gfs, &hr);
    ASSERT_EQ(hr, S_OK);
    const auto copy = GribDataset::Load(g1, &hr);
    ASSERT_EQ(hr, S_OK);
    const double t = ds->Kinds().front().first;
    for (size_t k = 0; k < points.size(); ++k) {
        const double x = points[k].first, y = points[k].second;
        const auto p = ds->Value(kKindPressure, kQtyPressure, t, y, x);
        const auto temp = ds->Value(kKindTemperature, kQtyTemperature, t, y, x);
        const auto speed = ds->Value(kKindWind, kQtySpeed, t, y, x);
        ASSERT_TRUE(p && temp && speed) << x << " " << y;
        // cdo prints seven significant digits.
        EXPECT_NEAR(*p, cdo["prmsl"][k], std::fabs(*p) * 1e-5) << x << " " << y;
        EXPECT_NEAR(*temp, cdo["2t"][k], std::fabs(*temp) * 1e-5) << x << " " << y;
        // Wind must be interpolated by component and the speed taken afterwards: halfway between u
        // = 10 and u = -10 that gives 0, while averaging the speeds would give 10. The tolerance
        // is absolute because a speed can be near 0.
        EXPECT_NEAR(*speed, std::hypot(cdo["10u"][k], cdo["10v"][k]), 0.01) << x << " " << y;
        // The GRIB 1 copies read the same.
        EXPECT_NEAR(*copy->Value(kKindTemperature, kQtyTemperature, t, y, x), *temp, 1e-6) << x << " " << y;
        EXPECT_NEAR(*copy->Value(kKindWind, kQtySpeed, t, y, x), *speed, 1e-6) << x << " " << y;
    }
}
