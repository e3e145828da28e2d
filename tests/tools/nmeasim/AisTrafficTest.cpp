// The simulator's AIS vessels as gpsd's decoder reads them: thirty seconds of traffic of
// 20 vessels around a ship give every vessel's position reports (type 1 for class A, 18
// for class B) at its distance from the ship, and its name (type 5, or type 24 part A).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tools/nmeasim/AisTraffic.h"

namespace {

// The value of "key" in a line of gpsd's JSON output, as text ("" when absent).
std::string JsonValue(const std::string& line, const std::string& key) {
    const std::string tag = "\"" + key + "\":";
    const std::size_t at = line.find(tag);
    if (at == std::string::npos) return {};
    std::size_t start = at + tag.size();
    if (line[start] == '"') {
        const std::size_t end = line.find('"', start + 1);
        return line.substr(start + 1, end - start - 1);
    }
    const std::size_t end = line.find_first_of(",}", start);
    return line.substr(start, end - start);
}

TEST(AisTrafficTest, GpsdDecodesEveryVessel) {
    const geodesy::LatLon own{38.97, -76.45};
    nmeasim::AisTraffic traffic(20);
    std::string text;
    for (long second = 0; second < 30; ++second) text += traffic.SentencesAt(second, own, 7);
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("aistraffic-" + std::to_string(::getpid()) + ".nmea");
    std::ofstream(file) << text;
    std::FILE* pipe = ::popen(("gpsdecode < '" + file.string() + "' 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::map<std::string, int> reports;
    std::map<std::string, std::string> names;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        const std::string line = buffer;
        const std::string type = JsonValue(line, "type"), mmsi = JsonValue(line, "mmsi");
        if (type == "1" || type == "18") {
            ++reports[mmsi];
            const std::size_t i = std::stoul(mmsi) - 366000001u;
            ASSERT_LT(i, traffic.Vessels().size()) << line;
            const geodesy::LatLon p{std::stod(JsonValue(line, "lat")), std::stod(JsonValue(line, "lon"))};
            const double distance = geodesy::RhumbInverse(own, p).distanceNm;
            EXPECT_NEAR(distance, traffic.Vessels()[i].radiusNm, 1e-3) << line;
            EXPECT_EQ(type == "18", traffic.Vessels()[i].classB) << line;
        } else if (type == "5" || type == "24") {
            if (!JsonValue(line, "shipname").empty()) names[mmsi] = JsonValue(line, "shipname");
        }
    }
    const int status = ::pclose(pipe);
    std::filesystem::remove(file);
    ASSERT_EQ(status, 0) << "gpsdecode (gpsd-clients) must be installed";
    ASSERT_EQ(reports.size(), 20u);
    for (const nmeasim::AisVessel& v : traffic.Vessels()) {
        const std::string mmsi = std::to_string(v.mmsi);
        EXPECT_GE(reports[mmsi], 5) << mmsi;
        EXPECT_EQ(names[mmsi], v.name) << mmsi;
    }
}

}  // namespace
