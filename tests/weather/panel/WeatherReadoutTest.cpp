// The chart's weather read-out text for each "Cursor Info" mode, from the values the
// manager gives at a point of the GFS example forecast (or a small fixture without it).
#include "tests/weather/panel/PanelFixture.h"
#include "weather/panel/WeatherReadout.h"

using namespace paneltest;

namespace {

class WeatherReadout : public PanelTest {};

TEST_F(WeatherReadout, LinesFollowTheMode) {
    const std::filesystem::path gfs = weathertest::GribExamples() / "gfs.grb";
    if (std::filesystem::exists(gfs)) {
        ASSERT_EQ(manager->LoadGribFile(gfs.string()), S_OK);
    } else {
        WriteForecast(Path("f.grb"), {"prmsl", "2t", "10u", "10v"}, {{1}, {2}});
        ASSERT_EQ(manager->LoadGribFile(Path("f.grb")), S_OK);
    }
    // Nothing shown on the chart: only "All" and "Detailed" list values.
    for (WeatherParamKind kind = 1; kind <= 17; ++kind) manager->SetActive(kind, 0);
    geodesy::UnitPoint at = geodesy::ToUnits({11.0, 1.0});
    std::vector<TWValue> values;
    ASSERT_EQ(manager->GetValuesAt(&at, &values), S_OK);
    ASSERT_FALSE(values.empty());
    std::string all;
    for (const TWValue& v : values) {
        if (!all.empty()) all += "\n";
        all += v.shortName + (v.detailText.empty() ? ":" : ": " + v.valueText);
    }
    EXPECT_EQ(WeatherReadoutText(values, 3, true), all);
    EXPECT_EQ(WeatherReadoutText(values, 2, true), "") << "no parameter is shown";
    EXPECT_EQ(WeatherReadoutText(values, 1, true), "") << "cyclones only";
    EXPECT_EQ(WeatherReadoutText(values, 0, true), "");
    EXPECT_EQ(WeatherReadoutText(values, 3, false), "") << "no data";
    const std::string detailed = WeatherReadoutText(values, 4, true);
    EXPECT_NE(detailed.find(values[0].name + ": " + values[0].detailText), std::string::npos) << detailed;
}

TEST_F(WeatherReadout, ALoneCycloneShowsItsDescriptionInEveryMode) {
    TWValue cyclone;
    cyclone.kind = 17;
    cyclone.detailText = "DELTA\nCategory 3";
    for (int mode = 1; mode <= 4; ++mode) EXPECT_EQ(WeatherReadoutText({cyclone}, mode, false), cyclone.detailText);
}

}  // namespace
