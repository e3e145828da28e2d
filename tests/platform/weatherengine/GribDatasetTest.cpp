// The GRIB reader: load results, the parameter map, bilinear and linear interpolation,
// longitude wrap and missing nodes, on small exact fixtures written with ecCodes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GribFixtures.h"
#include "platform/weatherengine/GribDataset.h"

using namespace weatherengine;
using weathertest::GribField;
using weathertest::TempDir;
using weathertest::WriteGrib;

namespace {

// 2t on a 3x3 grid, 10..12 N, 0..2 E: 280 + column + 10 * row, plus add.
GribField Temperature(long time, double add, int edition = 2) {
    // The grid and the date stay at the GribField defaults, which are the 3x3 grid and the day
    // that kT0 stands for.
    GribField f;
    f.shortName = "2t";
    f.edition = edition;
    f.time = time;
    // Rows are the outer loop because the values go in scan order from lat1: index 3 * j + i, so
    // values[4] is the node at 11 N, 1 E.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) f.values.push_back(280 + i + 10 * j + add);
    return f;
}

// A wrong result is recorded without ending the test, so callers still have to check the pointer
// before they use it.
std::shared_ptr<const GribDataset> Load(const std::filesystem::path& p, HRESULT expected = S_OK) {
    HRESULT hr = E_FAIL;
    auto ds = GribDataset::Load(p, &hr);
    EXPECT_EQ(hr, expected) << p;
    return ds;
}

// Times are in days, so an hour is 1/24. kT0 must match the default date and time of GribField, or
// every lookup falls outside the steps.
const double kT0 = OleDateFromCalendar(2026, 1, 1, 0, 0, 0);
const double kHour = 1.0 / 24.0;

}  // namespace

TEST(GribDataset, InterpolatesInSpaceAndTime) {
    TempDir dir;
    const auto file = dir / "t.grib2";
    // The time is written as hhmm, so 600 is 06:00. With 6 added over six hours, each node rises
    // by exactly 1 per hour.
    ASSERT_TRUE(WriteGrib(file, {Temperature(0, 0), Temperature(600, 6)}));
    const auto ds = Load(file);
    ASSERT_TRUE(ds);
    struct Case {
        const char* name;
        double utc, lat, lon;
        std::optional<double> expected;
    };
    // The cell centre is 280 + 0.5 + 10 * 0.5 = 285.5, and three hours later 288.5. Outside the
    // grid or the time span the answer is empty: nothing is extrapolated or clamped to the edge.
    const Case cases[] = {
        {"node at the first step", kT0, 11, 1, 291},
        {"node at the last step", kT0 + 6 * kHour, 12, 2, 302 + 6},
        {"cell centre", kT0, 10.5, 0.5, 285.5},
        {"halfway between steps is the mean", kT0 + 3 * kHour, 10.5, 0.5, 288.5},
        {"quarter of a step", kT0 + 1.5 * kHour, 12, 0, 300 + 1.5},
        {"north edge", kT0, 12, 1.25, 301.25},
        {"before the first step", kT0 - 1e-3, 11, 1, std::nullopt},
        {"after the last step", kT0 + 6 * kHour + 1e-3, 11, 1, std::nullopt},
        {"north of the grid", kT0, 12.01, 1, std::nullopt},
        {"east of a regional grid", kT0, 11, 2.01, std::nullopt},
        {"west of a regional grid", kT0, 11, -0.01, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto v = ds->Value(kKindTemperature, kQtyTemperature, c.utc, c.lat, c.lon);
        // Once both sides agree on having a value, the dereference of c.expected below is valid
        // whenever v is set.
        ASSERT_EQ(v.has_value(), c.expected.has_value()) << c.name;
        if (v) {
            EXPECT_NEAR(*v, *c.expected, 1e-9) << c.name;
        }
    }
    ASSERT_EQ(ds->Kinds().size(), 2u);
    EXPECT_EQ(ds->Kinds()[0].kind, kKindTemperature);
    EXPECT_DOUBLE_EQ(ds->Kinds()[0].first, kT0);
    EXPECT_NEAR(ds->Kinds()[0].last, kT0 + 6 * kHour, 1e-9);
    EXPECT_EQ(ds->Kinds()[1].kind, kKindAlarmZone);
}

TEST(GribDataset, Grib1ReadsLikeGrib2) {
    TempDir dir;
    ASSERT_TRUE(WriteGrib(dir / "a.grib2", {Temperature(0, 0, 2)}));
    ASSERT_TRUE(WriteGrib(dir / "a.grib1", {Temperature(0, 0, 1)}));
    const auto g2 = Load(dir / "a.grib2");
    const auto g1 = Load(dir / "a.grib1");
    ASSERT_TRUE(g1 && g2);
    // Nodes as well as points inside cells are compared, and for exact equality: the whole numbers
    // survive the packing of both editions, so the interpolation starts from identical values.
    for (double lat : {10.0, 10.7, 12.0})
        for (double lon : {0.0, 1.3, 2.0})
            EXPECT_EQ(g1->Value(kKindTemperature, kQtyTemperature, kT0, lat, lon),
                      g2->Value(kKindTemperature, kQtyTemperature, kT0, lat, lon));
}

TEST(GribDataset, GlobalGridWrapsAtTheLastColumn) {
    TempDir dir;
    GribField f;
    f.shortName = "prmsl";
    // Four columns 90 degrees apart: one more step from 270 reaches 360, which closes the circle
    // and makes the grid global.
    f.ni = 4;
    f.nj = 2;
    f.lat1 = 0;
    f.lat2 = 10;
    f.lon1 = 0;
    f.lon2 = 270;
    // Both rows are the same, so the latitude of 5 used below has no influence and only the
    // longitude is tested.
    f.values = {100000, 100100, 100200, 100300, 100000, 100100, 100200, 100300};
    ASSERT_TRUE(WriteGrib(dir / "p.grib2", {f}));
    const auto ds = Load(dir / "p.grib2");
    ASSERT_TRUE(ds);
    struct Case {
        const char* name;
        double lon;
        double expected;
    };
    // At 315 the neighbours are 100300 (270) and 100000 (0 again), mean 100150. At -0.009 the
    // point is 0.009 / 90 = 0.0001 of a column west of zero, so it takes that share of the 300
    // difference. 405 is the same as 45, halfway between 100000 and 100100.
    const Case cases[] = {
        {"between the last and the first column", 315, 100150},
        {"the same as a negative longitude", -45, 100150},
        {"just west of zero", -0.009, 100000 + 300 * 0.0001},
        {"on the first column", 0, 100000},
        {"longitude 360", 360, 100000},
        {"beyond 360", 405, 100050},
        {"180 east", 180, 100200},
        {"180 west", -180, 100200},
    };
    for (const auto& c : cases) {
        const auto v = ds->Value(kKindPressure, kQtyPressure, kT0, 5, c.lon);
        ASSERT_TRUE(v) << c.name;
        EXPECT_NEAR(*v, c.expected, 1e-6) << c.name;
    }
    // Pressure brings its highs and lows, and any forecast the alarm zone.
    ASSERT_EQ(ds->Kinds().size(), 3u);
    EXPECT_EQ(ds->Kinds()[0].kind, kKindPressure);
    EXPECT_EQ(ds->Kinds()[1].kind, kKindPressureHL);
    EXPECT_EQ(ds->Kinds()[2].kind, kKindAlarmZone);
}

TEST(GribDataset, MissingNodesStayMissing) {
    TempDir dir;
    GribField f = Temperature(0, 0);
    f.values[4] = NAN;  // the middle node (11 N, 1 E)
    ASSERT_TRUE(WriteGrib(dir / "m.grib2", {f}));
    const auto ds = Load(dir / "m.grib2");
    ASSERT_TRUE(ds);
    EXPECT_FALSE(ds->Value(kKindTemperature, kQtyTemperature, kT0, 11, 1));
    EXPECT_FALSE(ds->Value(kKindTemperature, kQtyTemperature, kT0, 10.5, 0.5));
    // The missing node is a corner of this cell with a weight of only 0.1 * 0.1 = 0.01, yet the
    // value is refused rather than formed from the other three.
    EXPECT_FALSE(ds->Value(kKindTemperature, kQtyTemperature, kT0, 11.9, 1.9));
    // Nodes and edges that do not lean on the missing node still answer.
    EXPECT_EQ(ds->Value(kKindTemperature, kQtyTemperature, kT0, 10, 0), 280.0);
    // This point is on the edge of a cell that has the missing node as a corner, but on the 10 N
    // row that corner has weight zero and must not count.
    EXPECT_EQ(ds->Value(kKindTemperature, kQtyTemperature, kT0, 10, 0.5), 280.5);
}

TEST(GribDataset, WindFromComponentsPointsWhereItGoes) {
    TempDir dir;
    GribField u, v;
    u.shortName = "10u";
    v.shortName = "10v";
    u.ni = v.ni = 2;
    // A single row at 50 N: a lookup on that latitude has to work without a second row to
    // interpolate to.
    u.nj = v.nj = 1;
    u.lat1 = u.lat2 = v.lat1 = v.lat2 = 50;
    u.lon1 = v.lon1 = 0;
    u.lon2 = v.lon2 = 1;
    u.values = {0, 3};  // west node: southerly wind; east node: from the south-west
    v.values = {5, 4};
    ASSERT_TRUE(WriteGrib(dir / "w.grib2", {u, v}));
    const auto ds = Load(dir / "w.grib2");
    ASSERT_TRUE(ds);
    EXPECT_NEAR(*ds->Value(kKindWind, kQtySpeed, kT0, 50, 0), 5.0, 1e-12);
    EXPECT_NEAR(*ds->Value(kKindWind, kQtyDirection, kT0, 50, 0), 0.0, 1e-12);
    EXPECT_NEAR(*ds->Value(kKindWind, kQtySpeed, kT0, 50, 1), 5.0, 1e-12);
    // The eastward component comes first in atan2, which gives the angle clockwise from north: u
    // 3, v 4 is about 36.9 degrees. The west node, u 0, v 5, points to 0, due north.
    EXPECT_NEAR(*ds->Value(kKindWind, kQtyDirection, kT0, 50, 1), std::atan2(3.0, 4.0) * 180 / M_PI, 1e-9);
    // Components are interpolated, not speeds: halfway u 1.5, v 4.5.
    EXPECT_NEAR(*ds->Value(kKindWind, kQtySpeed, kT0, 50, 0.5), std::hypot(1.5, 4.5), 1e-12);
    ASSERT_FALSE(ds->Kinds().empty());
    // The two messages are merged into one wind kind.
    EXPECT_EQ(ds->Kinds()[0].kind, kKindWind);
}

TEST(GribDataset, FractionsBecomePercentAndWaveDirectionsTurn) {
    TempDir dir;
    GribField c, d;
    c.shortName = "tcc";  // (0 - 1) in the template
    c.ni = d.ni = 2;
    c.nj = d.nj = 1;
    c.lat1 = c.lat2 = d.lat1 = d.lat2 = 0;
    c.lon1 = d.lon1 = 0;
    c.lon2 = d.lon2 = 1;
    c.values = {0, 1};
    d.shortName = "mwd";  // where the waves come from
    d.values = {270, 90};
    ASSERT_TRUE(WriteGrib(dir / "c.grib2", {c, d}));
    const auto ds = Load(dir / "c.grib2");
    ASSERT_TRUE(ds);
    // A quarter of the way from 0 to 1 is 0.25, reported as 25 percent.
    EXPECT_NEAR(*ds->Value(kKindCloudCover, kQtyCloudCover, kT0, 0, 0.25), 25.0, 1e-9);
    // Turned by 180 degrees to where the waves go: 270 becomes 90, and 90 becomes 270.
    EXPECT_NEAR(*ds->Value(kKindTotalWaves, kQtyWaveDirection, kT0, 0, 0), 90.0, 1e-9);
    EXPECT_NEAR(*ds->Value(kKindTotalWaves, kQtyWaveDirection, kT0, 0, 1), 270.0, 1e-9);
    // The file has a wave direction but no height, so the kind can be present while one of its
    // quantities has no value.
    EXPECT_FALSE(ds->Value(kKindTotalWaves, kQtyWaveHeight, kT0, 0, 0));
}

// Offset of the first section numbered `number` in the edition 2 message at `start`.
std::size_t SectionOffset(const std::string& bytes, std::size_t start, int number) {
    // Skips the 16 bytes of section 0. Each later section begins with a four byte big-endian
    // length and a one byte number, and the walk steps by that length, so the message must be well
    // formed.
    std::size_t at = start + 16;
    while (at + 5 <= bytes.size()) {
        const auto b = [&](std::size_t k) { return static_cast<unsigned char>(bytes[at + k]); };
        if (b(4) == number) return at;
        at += (std::size_t{b(0)} << 24) | (std::size_t{b(1)} << 16) | (std::size_t{b(2)} << 8) | b(3);
    }
    // The end mark has no section header: its four '7' characters read as a length of 0x37373737,
    // which carries the walk past the end of these small files.
    return std::string::npos;
}

void PutBigEndian(std::string* bytes, std::size_t at, std::uint64_t value, int n) {
    // Fills from the last byte backwards, taking the lowest eight bits each time: 0x000a0015 in 4
    // bytes becomes 00 0a 00 15. It overwrites in place, so at + n must lie within the string.
    for (int k = n - 1; k >= 0; --k, value >>= 8) (*bytes)[at + static_cast<std::size_t>(k)] = static_cast<char>(value);
}

// Message framing that does not add up (lengths past the end, a section chain that
// misses the end mark, a section too short to step over) is refused before the GRIB
// library reads it: such files made it allocate or copy by the bogus length and hand
// out the same field over and over, freeing one buffer many times. Bytes between
// well-formed messages are still skipped. An edition 1 time unit of unknown length is
// refused too: working out the validity time from it divides by zero.
TEST(GribDataset, RefusesMalformedMessages) {
    TempDir dir;
    ASSERT_TRUE(WriteGrib(dir / "two.grib2", {Temperature(0, 0), Temperature(600, 6)}));
    ASSERT_TRUE(WriteGrib(dir / "one.grib1", {Temperature(0, 0, 1)}));
    const auto read = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    const std::string good = read(dir / "two.grib2");
    const std::string grib1 = read(dir / "one.grib1");
    // The search starts at 4 to pass the first message's own mark.
    const std::size_t second = good.find("GRIB", 4);
    ASSERT_NE(second, std::string::npos);
    const std::size_t section4 = SectionOffset(good, 0, 4);
    ASSERT_NE(section4, std::string::npos);

    struct Case {
        const char* name;
        std::string bytes;
        HRESULT expected;
    };
    std::vector<Case> cases;
    // The bytes are taken by value, so each case damages its own copy in one place and the cases
    // do not affect each other.
    auto edited = [&](const char* name, std::string bytes, auto edit) {
        edit(&bytes);
        cases.push_back({name, std::move(bytes), WE_E_WRONG_FORMAT});
    };
    edited("huge-length", good, [](std::string* b) { PutBigEndian(b, 8, 0x0a000000000000b3ull, 8); });
    // Edition 2 keeps the total message length in the eight bytes from offset 8. One more than the
    // file size is the smallest length that runs past the end.
    edited("length-past-end", good, [&](std::string* b) { PutBigEndian(b, 8, good.size() + 1, 8); });
    // Eight is less than section 0 alone, which takes 16 bytes.
    edited("length-too-short", good, [](std::string* b) { PutBigEndian(b, 8, 8, 8); });
    edited("section-past-end", good, [&](std::string* b) { PutBigEndian(b, section4, 0x000a0015, 4); });
    edited("section-too-short", good, [&](std::string* b) { PutBigEndian(b, section4, 0, 4); });
    // The section number follows the four length bytes. Edition 2 numbers its sections 0 to 8, so
    // 9 is none of them.
    edited("section-number", good, [&](std::string* b) { (*b)[section4 + 4] = 9; });
    // WriteGrib puts the messages back to back, so the byte before the second one is the last '7'
    // of the first one's end mark.
    edited("no-end-mark", good, [&](std::string* b) { (*b)[second - 1] = 'x'; });
    edited("edition-3", good, [](std::string* b) { (*b)[7] = 3; });
    // An edition 1 time unit without a known length (ecCodes divides by it).
    edited("grib1-time-unit", grib1, [](std::string* b) { (*b)[8 + 17] = 68; });
    // Edition 1 has a length of only three bytes, at offset 4.
    edited("grib1-past-end", grib1, [&](std::string* b) { PutBigEndian(b, 4, grib1.size() + 40, 3); });
    cases.push_back({"junk-between.grib2", "junk" + good.substr(0, second) + "\n\n" + good.substr(second) + "x", S_OK});
    // Three messages but two valid times: the edition 1 field repeats the 00:00 field of the
    // edition 2 data, so the step count checked below stays 2.
    cases.push_back({"mixed-editions.grib", grib1 + good, S_OK});

    for (const auto& c : cases) {
        std::ofstream(dir / c.name, std::ios::binary) << c.bytes;
        HRESULT hr = E_FAIL;
        const auto ds = GribDataset::Load(dir / c.name, &hr);
        EXPECT_EQ(hr, c.expected) << c.name;
        if (!ds) continue;
        EXPECT_EQ(ds->Steps(Variable::Temperature).size(), 2u) << c.name;
        EXPECT_NEAR(*ds->Value(kKindTemperature, kQtyTemperature, kT0 + 0.25, 11, 1), 291.0 + 6, 1e-6) << c.name;
    }
}

TEST(GribDataset, LoadResults) {
    TempDir dir;
    ASSERT_TRUE(WriteGrib(dir / "good.grib2", {Temperature(0, 0), Temperature(600, 6)}));
    // A truncated copy: the second message loses its end.
    {
        std::ifstream in(dir / "good.grib2", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // Ten bytes take the end mark and a bit more. The first message is still whole, but the
        // file is refused altogether instead of loading in part.
        std::ofstream(dir / "truncated.grib2", std::ios::binary) << bytes.substr(0, bytes.size() - 10);
    }
    std::ofstream(dir / "text.grib") << "this is no forecast\n";
    std::ofstream(dir / "empty.grib");
    // This sample and the next are genuine GRIB messages, refused for their grids and not for
    // damaged bytes.
    std::filesystem::copy_file("/usr/share/eccodes/samples/reduced_gg_sfc_grib2.tmpl", dir / "gaussian.grib2");
    std::filesystem::copy_file("/usr/share/eccodes/samples/polar_stereographic_sfc_grib2.tmpl", dir / "polar.grib2");
    std::filesystem::create_directory(dir / "folder.grib");
    struct Case {
        const char* file;
        HRESULT expected;
    };
    const Case cases[] = {
        {"good.grib2", S_OK},
        {"missing.grib2", WE_E_FILE_NOT_FOUND},
        {"truncated.grib2", WE_E_WRONG_FORMAT},
        {"text.grib", WE_E_WRONG_FORMAT},
        {"empty.grib", WE_E_WRONG_FORMAT},
        {"gaussian.grib2", WE_E_WRONG_FORMAT},
        {"polar.grib2", WE_E_WRONG_FORMAT},
        {"folder.grib", WE_E_NO_ACCESS},
    };
    for (const auto& c : cases) {
        HRESULT hr = E_FAIL;
        const auto ds = GribDataset::Load(dir / c.file, &hr);
        EXPECT_EQ(hr, c.expected) << c.file;
        EXPECT_EQ(ds != nullptr, c.expected == S_OK) << c.file;
    }
    EXPECT_STREQ(LoadResultText(WE_E_WRONG_FORMAT), "Corrupted or wrong format file.");
    EXPECT_STREQ(LoadResultText(WE_E_FILE_NOT_FOUND), "File is not found.");

    // The refusals among Debian's GRIB examples: polar stereographic and Mercator grids.
    const auto examples = weathertest::GribExamples();
    // Skipping leaves the test here, so the checks that need no examples folder have to stay above
    // this line.
    if (examples.empty()) GTEST_SKIP() << "python-grib-doc is not installed";
    for (const char* name : {"CMC_reg_WIND_ISBL_300_ps60km_2010052400_P012.grib", "ds.waveh.bin"}) {
        HRESULT hr = E_FAIL;
        EXPECT_FALSE(GribDataset::Load(examples / name, &hr)) << name;
        EXPECT_EQ(hr, WE_E_WRONG_FORMAT) << name;
    }
}
