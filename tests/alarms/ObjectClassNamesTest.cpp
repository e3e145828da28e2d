#include "alarms/ObjectClassNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/chartengine/S57Dictionary.h"

namespace {

TEST(ObjectClassNamesTest, NamesByCode) {
    struct Case {
        std::int32_t code;
        const char* name;
    };
    const Case cases[] = {
        {1, "Administration area (Named)"},
        {112, "Restricted area"},
        {17005, "Restricted area"},
        {137, "Tidal stream - non-harmonic predic"},
        {160, "Tidal stream - flood/ebb"},
        {300, "Accuracy of data"},
        {312, "Vertical datum of data"},
        {402, "Stacked on/stacked under"},
        {504, "Text"},
        {17065, "Turning basin"},
        {53351, "Region"},
        {53355, "Seamless coverage"},
        {53357, "River current"},
        {53358, "River administration"},
    };
    for (const auto& c : cases) EXPECT_EQ(GetObjectClassName(c.code), c.name) << c.code;
    EXPECT_EQ(GetObjectClassName(137).size(), 34u);

    for (std::int32_t code : {0, 161, 313, 403, 499, 505, 16999, 17019, 17049, 17066, 53350, 53356, 53359, -1, -27000})
        EXPECT_EQ(GetObjectClassName(code), "Unknown object") << code;
}

// Lower case without blanks: GDAL's table writes "Sea area / named water area" and
// "Traffic Separation Line" where our names are "Sea area/named water area" and
// "Traffic separation line".
std::string Folded(const std::string& name) {
    std::string out;
    for (char c : name)
        if (c != ' ') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

TEST(ObjectClassNamesTest, AgreeWithGdalClassTable) {
    // GDAL's class table, code -> name, read through the chart engine's dictionary.
    chartengine::S57Dictionary dictionary;
    const auto folder = chartengine::S57Dictionary::GdalDataFolder();
    if (folder.empty() || !dictionary.Load(folder)) GTEST_SKIP() << "GDAL's s57objectclasses.csv is not installed";
    std::map<int, std::string> gdal;
    for (const std::uint16_t code : dictionary.ClassCodes()) gdal[code] = dictionary.FindClass(code)->name;
    ASSERT_GT(gdal.size(), 200u);

    // Codes whose name is deliberately a brief form of the catalogue name, or where
    // GDAL's table differs from the catalogue (142 is "Tide - time series").
    const std::map<int, std::string> briefForms = {
        {2, "Airport / airfield"},           {19, "Buoy, special purpose/general"}, {25, "Cargo transshipment area"},
        {142, "Tidal stream - time series"}, {153, "Underwater rock / awash rock"}, {17010, "Berth berths"},
    };
    int compared = 0;
    for (const auto& [code, gdalName] : gdal) {
        const std::string ours = GetObjectClassName(code);
        if (ours == "Unknown object") continue;
        ++compared;
        SCOPED_TRACE(code);
        if (const auto brief = briefForms.find(code); brief != briefForms.end()) {
            EXPECT_EQ(gdalName, brief->second);
            continue;
        }
        const std::string a = Folded(ours), b = Folded(gdalName);
        // Names cut at 34 characters are a prefix of the full name.
        const bool cut = ours.size() == 34 && b.compare(0, a.size(), a) == 0;
        EXPECT_TRUE(a == b || cut) << "ours \"" << ours << "\", GDAL \"" << gdalName << "\"";
    }
    EXPECT_GT(compared, 200);
}

}  // namespace
