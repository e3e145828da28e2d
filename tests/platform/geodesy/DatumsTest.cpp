// The datum table against PROJ's cs2cs on the same parameters, and the way back.
#include "platform/geodesy/Datums.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <string>

namespace {

using geodesy::LatLon;

// Collects the command's standard output in pieces of up to 255 characters. A failed popen gives
// an empty string, which Cs2cs turns into false because no number can be read from it.
std::string RunCommand(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    std::array<char, 256> buf{};
    while (fgets(buf.data(), buf.size(), p)) out += buf.data();
    pclose(p);
    return out;
}

// cs2cs from the datum to WGS 84 for one position (degrees).
bool Cs2cs(const geodesy::Datum& d, const LatLon& p, LatLon* out) {
    char params[512];
    std::snprintf(params, sizeof params,
                  "+proj=longlat +a=%.4f +rf=%.10f +towgs84=%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f +no_defs", d.a,
                  d.inverseFlattening, d.tx, d.ty, d.tz, d.rx, d.ry, d.rz, d.scalePpm);
    char cmd[1024];
    // PROJ's longlat takes longitude before latitude, the reverse of LatLon, and the output is
    // read back in the same order. The doubled percent sign leaves %.10f for cs2cs itself.
    std::snprintf(cmd, sizeof cmd,
                  "echo '%.10f %.10f 0' | cs2cs -f %%.10f %s +to +proj=longlat +datum=WGS84 +no_defs 2>&1", p.lon,
                  p.lat, params);
    std::istringstream in(RunCommand(cmd));
    return static_cast<bool>(in >> out->lon >> out->lat);
}

TEST(Datums, NumberingAndNames) {
    EXPECT_EQ(geodesy::GeodeticDatumName(1), "WGS 72");
    EXPECT_EQ(geodesy::GeodeticDatumName(2), "WGS 84");
    EXPECT_EQ(geodesy::GeodeticDatumName(0), "");
    EXPECT_EQ(geodesy::GeodeticDatumName(geodesy::DatumCount() + 1), "");
    LatLon p{10, 20}, out;
    // Number 0 is refused, yet the input is still copied to the output.
    EXPECT_FALSE(geodesy::DatumToWgs84(0, p, &out));
    EXPECT_DOUBLE_EQ(out.lat, 10.0) << "an unknown datum leaves the position alone";
    // Starting from 1 proves that the call writes the zeros itself.
    double dlat = 1, dlon = 1;
    ASSERT_TRUE(geodesy::DatumCorrection(2, p, &dlat, &dlon));
    EXPECT_NEAR(dlat, 0.0, 1e-9);
    EXPECT_NEAR(dlon, 0.0, 1e-9);
}

TEST(Datums, AgreeWithCs2csAndInvertExactly) {
    ASSERT_EQ(std::system("command -v cs2cs > /dev/null"), 0) << "cs2cs (proj-bin) is not installed";
    // None of these lies near the 180th meridian, so plain longitude differences are enough below.
    const LatLon positions[] = {{51.4778, -0.0014}, {-33.86, 151.21}, {35.68, 139.77}, {60.39, 5.32}, {-70.0, -60.0}};
    for (int n = 1; n <= geodesy::DatumCount(); ++n) {
        const geodesy::Datum& d = *geodesy::FindDatum(n);
        for (const LatLon& p : positions) {
            SCOPED_TRACE(std::string(d.name) + " at " + std::to_string(p.lat) + "," + std::to_string(p.lon));
            LatLon ours, theirs, back;
            ASSERT_TRUE(geodesy::DatumToWgs84(n, p, &ours));
            ASSERT_TRUE(Cs2cs(d, p, &theirs));
            // A thousandth of an arc second, about 3 cm of latitude.
            EXPECT_NEAR(ours.lat, theirs.lat, 0.001 / 3600);
            EXPECT_NEAR(ours.lon, theirs.lon, 0.001 / 3600);
            // Goes back from our own result rather than from cs2cs's, so the much tighter 1e-10
            // degree measures the inverse alone.
            ASSERT_TRUE(geodesy::Wgs84ToDatum(n, ours, &back));
            EXPECT_NEAR(back.lat, p.lat, 1e-10);
            EXPECT_NEAR(back.lon, p.lon, 1e-10);
        }
    }
}

}  // namespace
