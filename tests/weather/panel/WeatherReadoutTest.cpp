// The chart's weather read-out text for each "Cursor Info" mode, from the values the
// manager gives at a point of the GFS example forecast (or a small fixture without it).
#include "frame/core/LanguageTexts.h"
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

// The program's own words in the read-out (the parameters' captions, the wind force in
// Beaufort) are the language file's in use, read afresh at each read-out; the values and
// their units stay as they are.
TEST_F(WeatherReadout, TheProgramsWordsComeFromTheLanguageFile) {
    WriteForecast(Path("f.grb"), {"prmsl", "2t", "10u", "10v"}, {{1}, {2}});
    ASSERT_EQ(manager->LoadGribFile(Path("f.grb")), S_OK);
    manager->SetUnit(4, 256);  // the wind, 10 m/s east and 10 m/s north, in Beaufort: force 7
    struct Case {
        const char* name;
        const char* file;  // shipped language file; none: no file set yet
        int mode;
        const char* text;
    };
    const Case cases[] = {
        {"no file yet: English", nullptr, 3,
         "Press   : 1014.0 hPa\nTemp   : 16.9 \u00b0C\nWind    :  7 Bft (Near Gale)"},
        {"English", "english.lng", 3, "Press   : 1014.0 hPa\nTemp   : 16.9 \u00b0C\nWind    :  7 Bft (Near Gale)"},
        {"Norwegian", "norsk.lng", 3, "Trykk   : 1014.0 hPa\nTemp   : 16.9 \u00b0C\nVind    :  7 Bft (Stiv kuling)"},
        {"Norwegian, detailed", "norsk.lng", 4,
         "Trykk: 1014.0 hPa\nTemperatur: 16.9 \u00b0C\nVind:  7 Bft (Stiv kuling)  45\u00b0"},
        {"English again, detailed", "english.lng", 4,
         "Pressure: 1014.0 hPa\nTemperature: 16.9 \u00b0C\nWind:  7 Bft (Near Gale)  45\u00b0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetAlarmTextFile(c.file != nullptr ? std::filesystem::path(ZAVIVU_SOURCE_ASSETS) / c.file
                                           : std::filesystem::path());
        geodesy::UnitPoint at = geodesy::ToUnits({11.0, 1.0});
        std::vector<TWValue> values;
        ASSERT_EQ(manager->GetValuesAt(&at, &values), S_OK);
        EXPECT_EQ(WeatherReadoutText(values, c.mode, true), c.text);
    }
    SetAlarmTextFile({});
}

TEST_F(WeatherReadout, ALoneCycloneShowsItsDescriptionInEveryMode) {
    TWValue cyclone;
    cyclone.kind = 17;
    cyclone.detailText = "DELTA\nCategory 3";
    for (int mode = 1; mode <= 4; ++mode) EXPECT_EQ(WeatherReadoutText({cyclone}, mode, false), cyclone.detailText);
}

}  // namespace
