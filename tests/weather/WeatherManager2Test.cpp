// The weather manager over the engine, with a fake chart view: loading and its error
// texts and time range, the forecast time, the catalogue and its settings, the draw
// list, values at a point and along a route, and the loading thread.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <fstream>
#include <stdexcept>

#include "platform/chartengine/ColourTokens.h"
#include "platform/chartengine/Projection.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/weatherengine/ChartWeatherView.h"
#include "platform/win/IniFile.h"
#include "tests/platform/weatherengine/GribFixtures.h"
#include "tests/support/TempProgramFolder.h"
#include "weather/WeatherManager2.h"

using namespace weatherengine;
using weathertest::GribField;

namespace {

// Stands in for the chart and records what the manager sends: property messages in order, counts
// of updates and refreshes, and the palette calls as text. The public fields below steer its
// answers, so a test can play a view with or without a chart manager.
class FakeView : public IWeatherChartView {
public:
    bool IsInitialized() const override { return true; }
    void SetProperty(std::int32_t id, std::int32_t value) override { sent.push_back({id, value}); }
    void BeginUpdate() override { ++updates; }
    void EndUpdate(bool) override {}
    void Refresh() override { ++refreshes; }
    geodesy::UnitPoint Centre() const override { return {}; }
    std::optional<geodesy::LatLon> OwnShip() const override { return own; }
    // The answer has three forms that steer Init: no value for a view without a chart manager,
    // S_OK to go on with the palettes, and a failure code that Init hands back.
    std::optional<HRESULT> AddSymbolizations(const std::array<std::uint8_t, 16>&) override {
        calls.push_back("AddSymbolizations");
        return chartManager;
    }
    void BuildPresentationPalettes(const std::filesystem::path& file, const std::filesystem::path& folder,
                                   bool dimming) override {
        // The call is recorded before the exception is thrown, so a failed palette still appears
        // in the list that the palette test compares.
        calls.push_back(file.filename().string() + (dimming ? " dimmed" : "") + " from " + folder.filename().string());
        if (throws) throw std::runtime_error("colour table unreadable");
    }
    std::string PaletteFileName() const override { return paletteFile; }
    void ReapplyPalette() override { calls.push_back("ReapplyPalette"); }
    std::vector<std::uint32_t> ChartColours() const override { return colours; }
    std::vector<std::pair<std::int32_t, std::int32_t>> sent;
    int updates = 0, refreshes = 0;
    std::optional<geodesy::LatLon> own;
    std::optional<HRESULT> chartManager;  // none: a view without a chart manager
    std::string paletteFile;
    bool throws = false;
    std::vector<std::string> calls;
    std::vector<std::uint32_t> colours;
};

// Qt allows one application object per process, so it is created on first use and shared by the
// tests. It keeps referring to argc and argv for its whole life, which is why they are static as
// well.
QGuiApplication& App() {
    static int argc = 1;
    static char name[] = "weather_tests";
    static char* argv[] = {name, nullptr};
    // Offscreen: the layer test draws text.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(argc, argv);
    return app;
}

// Dates are counted in days, so hours become fractions: Day(1, 12) is Day(1) + 0.5.
double Day(int d, int hour = 0) { return OleDateFromCalendar(2026, 1, d, hour, 0, 0); }

// Temperature and wind on 3 x 3 nodes (10..12 N, 0..2 E) at the given days, 00 UTC.
void WriteForecast(const std::filesystem::path& file, std::vector<int> days) {
    std::vector<GribField> fields;
    for (int d : days) {
        GribField t, u, v;
        t.shortName = "2t";
        u.shortName = "10u";
        v.shortName = "10v";
        // The date is a number of the form yyyymmdd, so day 2 becomes 20260102.
        for (GribField* f : {&t, &u, &v}) f->date = 20260100 + d;
        for (int k = 0; k < 9; ++k) {
            t.values.push_back(290);
            u.values.push_back(0);
            // The first three values are the row at 10 N. With u at 0 and v positive the wind
            // blows toward the north, at 20 m/s there and at 5 m/s on the other two rows. The
            // alarm and point tests rely on this difference.
            v.values.push_back(k < 3 ? 20 : 5);  // the southern row blows hard, northward
        }
        fields.insert(fields.end(), {t, u, v});
    }
    // A failed ASSERT in a helper returns from the helper alone, so the calling test goes on and
    // fails again at its own checks.
    ASSERT_TRUE(weathertest::WriteGrib(file, fields));
}

void WriteCyclones(const std::filesystem::path& file, int firstDay, int lastDay) {
    char a[32], b[32];
    // Both points lie at 11 N 1 E, inside the forecast grid, so the storm stands still and the two
    // days alone set its time range.
    std::snprintf(a, sizeof a, "2026-01-%02dT00:00:00Z", firstDay);
    std::snprintf(b, sizeof b, "2026-01-%02dT00:00:00Z", lastDay);
    std::ofstream(file) << "<cyclones><cyclone name=\"DELTA\" category=\"3\" wmoHeader=\"WTNT\">"
                           "<point observation=\"3\" time=\""
                        << a << "\" lat=\"11\" lon=\"1\" course=\"90\" speed=\"5\" wind=\"40\"/>"
                        << "<point observation=\"2\" time=\"" << b << "\" lat=\"11\" lon=\"1\"/></cyclone></cyclones>";
}

// The order of the members matters. They are destroyed in reverse, so the manager goes first and
// can still write its settings into the temporary folder and use the view it was given. The
// manager is created in the constructor body, after App, because the application object must exist
// before it.
struct Manager {
    testsupport::TempProgramFolder folder{"weather-test"};
    FakeView view;
    std::unique_ptr<WeatherManager2> m;
    Manager() {
        App();
        m = std::make_unique<WeatherManager2>();
        EXPECT_EQ(m->Init(&view), S_OK);
    }
    std::string Path(const char* name) const { return (folder.Path() / name).string(); }
};

}  // namespace

TEST(WeatherManager2, LoadsAndReportsErrors) {
    Manager t;
    WriteForecast(t.Path("f.grb"), {1, 2});
    EXPECT_FALSE(t.m->HasData());
    t.m->LoadGribFile(t.Path("f.grb"));
    EXPECT_TRUE(t.m->HasData());
    EXPECT_EQ(t.m->GribFileName(), t.Path("f.grb"));
    EXPECT_EQ(t.m->GetGribError(), "");
    std::vector<TWParam> params;
    ASSERT_EQ(t.m->GetParameterList(&params), S_OK);
    ASSERT_EQ(params.size(), 3u);  // temperature, wind, alarm zone
    EXPECT_EQ(params[1].name, "Wind");

    // A failed load does not keep the earlier forecast: the data and the file name are both gone
    // afterwards.
    t.m->LoadGribFile(t.Path("missing.grb"));
    EXPECT_EQ(t.m->GetGribError(), "File is not found.");
    EXPECT_FALSE(t.m->HasData());
    EXPECT_EQ(t.m->GribFileName(), "");
    std::ofstream(t.Path("bad.grb")) << "junk";
    t.m->LoadGribFile(t.Path("bad.grb"));
    EXPECT_EQ(t.m->GetGribError(), "Corrupted or wrong format file.");
    t.m->ClearErrors();
    EXPECT_EQ(t.m->GetGribError(), "");

    std::ofstream(t.Path("none.xml")) << "<cyclones/>";
    t.m->LoadCycloneFile(t.Path("none.xml"));
    // Reading this flag clears it, so the second call returns false without a new load in between.
    EXPECT_TRUE(t.m->TakeNoCyclonesFlag());
    EXPECT_FALSE(t.m->TakeNoCyclonesFlag());
    std::ofstream(t.Path("bad.xml")) << "<cyclones><cyclone name=\"X\"><point time=\"2026-01-01T00:00:00Z\" lat=\"99\" "
                                        "lon=\"1\"/></cyclone></cyclones>";
    t.m->LoadCycloneFile(t.Path("bad.xml"));
    EXPECT_EQ(t.m->GetCycloneError(), "Wrong point values in cyclones.");
    // A cyclone load that finds no storms leaves the cyclone file name empty.
    EXPECT_EQ(t.m->CycloneFileName(), "");
}

TEST(WeatherManager2, TimeRangeOfForecastAndCyclones) {
    struct Case {
        const char* name;
        std::vector<int> forecastDays;
        int cycloneFirst, cycloneLast;
        int start, end;
    };
    // Ranges that overlap are merged: days 5 to 15 with 1 to 6 give 1 to 15. Ranges that are apart
    // are not joined over the gap; the later one is taken, whether it comes from the cyclones or
    // from the forecast.
    const Case cases[] = {
        {"cyclones after the forecast", {1, 10}, 12, 14, 12, 14},
        {"cyclones before the forecast", {5, 15}, 1, 3, 5, 15},
        {"overlapping", {5, 15}, 1, 6, 1, 15},
    };
    for (const auto& c : cases) {
        Manager t;
        WriteForecast(t.Path("f.grb"), c.forecastDays);
        WriteCyclones(t.Path("c.xml"), c.cycloneFirst, c.cycloneLast);
        t.m->LoadGribFile(t.Path("f.grb"));
        t.m->LoadCycloneFile(t.Path("c.xml"));
        double start = 0, end = 0;
        ASSERT_EQ(t.m->GetForecastStart(&start), S_OK) << c.name;
        ASSERT_EQ(t.m->GetForecastEnd(&end), S_OK) << c.name;
        EXPECT_DOUBLE_EQ(start, Day(c.start)) << c.name;
        EXPECT_DOUBLE_EQ(end, Day(c.end)) << c.name;
        EXPECT_EQ(t.m->CycloneFileName(), t.Path("c.xml"));
    }
    // Exact ends are accepted, a second outside is refused; the current time follows.
    Manager t;
    WriteForecast(t.Path("f.grb"), {2, 4});
    t.m->LoadGribFile(t.Path("f.grb"));
    double now = 0;
    t.m->GetCurrentTime(&now);
    EXPECT_DOUBLE_EQ(now, Day(2));  // was before the start
    const double second = 1.0 / 86400;
    // Day(3) comes last on purpose: it is the current time that the offset check below starts
    // from. The refused values that follow must leave it alone.
    for (double ok : {Day(2), Day(4), Day(3)}) EXPECT_EQ(t.m->SetCurrentTime(&ok, false), S_OK);
    for (double bad : {Day(2) - second, Day(4) + second}) EXPECT_EQ(t.m->SetCurrentTime(&bad, false), E_INVALIDARG);
    EXPECT_EQ(t.m->SetCurrentTime(nullptr, false), E_INVALIDARG);
    // The offset shifts range and current time together.
    ASSERT_EQ(t.m->SetTimeOffset(0.5, false), S_OK);
    t.m->GetCurrentTime(&now);
    EXPECT_NEAR(now, Day(3) + 0.5, 1e-9);
    double end = 0;
    t.m->GetForecastEnd(&end);
    EXPECT_NEAR(end, Day(4) + 0.5, 1e-9);
    // A load that brings a later range moves the current time to its end... or start.
    WriteForecast(t.Path("g.grb"), {1});
    // The offset outlives the load, so the new range is the single moment Day(1) + 0.5. The
    // current time, Day(3) + 0.5, lies outside it and is moved there.
    t.m->LoadGribFile(t.Path("g.grb"));
    t.m->GetCurrentTime(&now);
    EXPECT_NEAR(now, Day(1) + 0.5, 1e-9);
}

TEST(WeatherManager2, CatalogueDrawListAndSettings) {
    {
        Manager t;
        // Nothing loaded, no expression: the list stays empty.
        t.m->BuildDrawProperties();
        EXPECT_TRUE(t.m->GetDrawProperties().empty());
        WriteForecast(t.Path("f.grb"), {1});
        t.m->LoadGribFile(t.Path("f.grb"));
        t.m->BuildDrawProperties();
        EXPECT_TRUE(t.m->GetDrawProperties().empty());  // no kind visible yet

        TWParam wind;
        // The kind is the key: DescribeParameter fills in the rest of the record, and
        // ApplyParameter then hands the edited record back.
        wind.kind = 4;
        ASSERT_EQ(t.m->DescribeParameter(&wind), S_OK);
        wind.visible = true;
        wind.pointSymbols = wind.areaFill = true;
        wind.numericValues = false;
        wind.unit = 256;
        t.m->SetDetailedWindArrows(true);
        // Earlier calls may already have sent properties, so the record is emptied to leave just
        // what ApplyParameter sends.
        t.view.sent.clear();
        ASSERT_EQ(t.m->ApplyParameter(&wind), S_OK);
        // Style 2 goes out as 1; Beaufort is stored but knots are sent for the arrows.
        EXPECT_EQ(t.view.sent, (std::vector<std::pair<std::int32_t, std::int32_t>>{{1000, 1}, {1020, 0}}));
        WeatherUnit unit = 0;
        t.m->GetUnit(4, &unit);
        EXPECT_EQ(unit, 256);

        TWParam dew;
        // Symbols are asked for, yet 0 goes out under 1010, because this kind offers no choice of
        // symbols. The unit 8, Fahrenheit, goes out as 1 under 1021.
        dew.kind = 13;  // no symbol choice
        dew.pointSymbols = true;
        dew.unit = 8;
        t.view.sent.clear();
        ASSERT_EQ(t.m->ApplyParameter(&dew), S_OK);
        EXPECT_EQ(t.view.sent, (std::vector<std::pair<std::int32_t, std::int32_t>>{{1010, 0}, {1021, 1}}));

        t.m->BuildDrawProperties();
        const auto& list = t.m->GetDrawProperties();
        ASSERT_EQ(list.size(), 3u);
        EXPECT_EQ(list[0].id, 1);
        EXPECT_EQ(list[1].id, 100);
        EXPECT_EQ(list[2].kind, 4);
        EXPECT_EQ(list[2].id, 102);

        // An expression without a visible zone layer adds only the expression entry.
        auto& alarms = t.m->GetAlarmCondition();
        TWAlarmSet set;
        set.owner = &alarms;
        set.enabled = true;
        TWAlarmTerm term;
        term.owner = &alarms;
        term.kind = 4;
        term.quantity = 15;
        term.op = 1;
        term.value = 25;
        term.unit = 32;
        set.terms.push_back(term);
        alarms.sets.push_back(set);
        // Validation has to come before the expression is updated. It marks the term as present
        // and the set as valid, and sets without that mark add nothing to the expression.
        alarms.ValidateSets();
        t.m->UpdateAlarmExpression(false);
        EXPECT_EQ(t.m->GetAlarmExpression(), "4,15,>,12.861111");
        TWParam off = wind;
        off.visible = false;
        t.m->ApplyParameter(&off);
        t.m->BuildDrawProperties();
        ASSERT_EQ(t.m->GetDrawProperties().size(), 2u);
        EXPECT_EQ(t.m->GetDrawProperties()[1].id, 6);
        // Shown overlay: the drawing thread gets its own snapshot.
        t.m->ShowOverlay();
        // Showing an overlay that is already shown does nothing more: one update is counted for
        // the two calls.
        t.m->ShowOverlay();
        EXPECT_EQ(t.view.updates, 1);
        const auto snap = t.m->TakeDrawSnapshot();
        ASSERT_TRUE(snap);
        EXPECT_EQ(snap->settings.expression, "4,15,>,12.861111");
    }
    // The destructor wrote both sections; the next manager reads them back.
    testsupport::TempProgramFolder folder{"weather-test"};
    {
        // The view is declared before the manager so that it outlives it; the manager's destructor
        // writes the settings at the end of this block, before the file is opened below.
        FakeView view;
        WeatherManager2 m;
        ASSERT_EQ(m.Init(&view), S_OK);
        m.SetLayerFlags(3, 4);
        m.SetActive(3, 1);
    }
    platform::IniFile ini(folder.Path() / "Weather.ini");
    EXPECT_EQ(ini.ReadString("Weather Params", "NumParams", ""), "17");
    // Keys count from 0 while kinds count from 1, so the settings of kind 3 are stored under index
    // 2.
    EXPECT_EQ(ini.ReadString("Weather Params", "Metrics2", ""), "4");
    {
        // Without a chart view the settings are not read, and not written over.
        WeatherManager2 m;
        ASSERT_EQ(m.Init(nullptr), S_OK);
        // The file holds 1 for this kind, so 0 shows that it was not read. The check after the
        // block shows that the destructor did not replace the stored 1 with this 0.
        EXPECT_EQ(m.GetActive(3), 0);
    }
    platform::IniFile again(folder.Path() / "Weather.ini");
    EXPECT_EQ(again.ReadString("Weather Params", "Active2", ""), "1");
    FakeView view;
    WeatherManager2 m;
    m.Init(&view);
    EXPECT_EQ(m.GetActive(3), 1);
}

TEST(WeatherManager2, ValuesAtAPointAndAlongARoute) {
    Manager t;
    WriteForecast(t.Path("f.grb"), {1, 2});
    WriteCyclones(t.Path("c.xml"), 1, 2);
    t.m->LoadGribFile(t.Path("f.grb"));
    t.m->SetUnit(3, 4);
    t.m->SetUnit(4, 32);
    std::vector<TWValue> values;
    // The point lies on the southern row between two nodes, so interpolation gives the row's own
    // values: 290 K, which is 16.85 C and shows as 16.9, and 20 m/s, which is 38.9 kn.
    const auto here = geodesy::ToUnits({10, 0.5});
    ASSERT_EQ(t.m->GetValuesAt(&here, &values), S_OK);
    ASSERT_EQ(values.size(), 2u);
    // The literal is split because a hex escape takes every hex digit that follows: without the
    // break, the C would be read as part of \xB0.
    EXPECT_EQ(values[0].valueText,
              "16.9 \xC2\xB0"
              "C");
    EXPECT_EQ(values[1].valueText, "38.9 kn");  // 20 m/s with 1852 m per nautical mile
    EXPECT_EQ(values[1].detailText, "38.9 kn   0\xC2\xB0");
    // A point off the grid is no error: the call succeeds and empties the list that the last call
    // filled.
    const auto away = geodesy::ToUnits({40, 40});
    ASSERT_EQ(t.m->GetValuesAt(&away, &values), S_OK);
    EXPECT_TRUE(values.empty());

    t.m->LoadCycloneFile(t.Path("c.xml"));
    const auto eye = geodesy::ToUnits({11, 1});
    ASSERT_EQ(t.m->GetValuesAt(&eye, &values), S_OK);
    // The forecast covers this point too, but at the eye the storm is the single entry and the
    // temperature and wind are left out.
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].kind, 17);
    EXPECT_EQ(values[0].detailText.substr(0, 16), "Hurricane DELTA\n");

    // Route: the southern row is in the alarm zone (20 m/s above 25 kn).
    auto& alarms = t.m->GetAlarmCondition();
    TWAlarmSet set;
    set.owner = &alarms;
    set.enabled = true;
    TWAlarmTerm term;
    term.owner = &alarms;
    term.kind = 4;
    term.quantity = 15;
    term.op = 1;
    term.value = 25;
    term.unit = 32;
    set.terms.push_back(term);
    alarms.sets = {set};
    alarms.ValidateSets();
    t.m->UpdateAlarmExpression(false);
    std::vector<TWRoutePoint> route;
    // The three points cover the three results: 20 m/s at 10 N is above 25 kn (12.86 m/s) and
    // gives 2, 5 m/s at 11.9 N gives 1, and 30 N lies off the grid and gives 0. Their time falls
    // midway between the two forecast days, whose values are equal.
    for (double lat : {10.0, 11.9, 30.0}) {
        TWRoutePoint p;
        p.time = Day(1, 12);
        const auto u = geodesy::ToUnits({lat, 2});
        p.lat = u.lat;
        p.lon = u.lon;
        p.course = 350;
        route.push_back(p);
    }
    ASSERT_EQ(t.m->AnalyzeRouteAlarms(&route), S_OK);
    EXPECT_EQ(route[0].result, 2);
    EXPECT_EQ(route[1].result, 1);
    EXPECT_EQ(route[2].result, 0);

    std::vector<TWAttribute> attributes;
    std::vector<std::vector<s_TimeSeriesPoint>> series;
    // The last argument asks for directions relative to the course: 0 - 350, brought back into the
    // circle, is 10. With false the same wind reads 0.
    ASSERT_EQ(t.m->GetRouteSeries(&route, &attributes, &series, true), S_OK);
    ASSERT_EQ(attributes.size(), 3u);  // temperature; wind direction and speed
    EXPECT_EQ(attributes[1].quantity, 14);
    ASSERT_EQ(series[1].size(), 3u);
    EXPECT_NEAR(series[1][0].value, 10.0, 1e-9);  // north-going wind, course 350: 10 to the right
    EXPECT_EQ(series[2][2].value, DBL_MAX);       // off the grid: missing, not calm
    ASSERT_EQ(t.m->GetRouteSeries(&route, &attributes, &series, false), S_OK);
    EXPECT_NEAR(series[1][0].value, 0.0, 1e-9);
    std::vector<TWRoutePoint> empty;
    // The two calls treat an empty route differently: the series needs at least one point, while
    // the alarm check simply has nothing to do.
    EXPECT_EQ(t.m->GetRouteSeries(&empty, &attributes, &series, false), E_INVALIDARG);
    EXPECT_EQ(t.m->AnalyzeRouteAlarms(&empty), S_OK);
}

TEST(WeatherManager2, FormatValue) {
    Manager t;
    WriteForecast(t.Path("f.grb"), {1});
    t.m->LoadGribFile(t.Path("f.grb"));
    struct Case {
        const char* name;
        std::int32_t kind, quantity, unit;
        WeatherValue value;
        const char* valueText;
        const char* detailText;
    };
    // A unit that does not fit the quantity falls back to the base unit, so pressure with unit 4
    // shows in Pa. 101325 Pa is 1013.25 hPa and shows as 1013.2, the tie going to the even digit.
    // Swell of 3.048 m is 10 ft. An integer in place of a double gives the name but no text.
    const Case cases[] = {
        {"Beaufort lower edge", 4, 15, 256, 0.25, " 1 Bft (Light Air)", " 1 Bft (Light Air)   0\xC2\xB0"},
        {"Beaufort top", 4, 15, 256, 32.65, "12 Bft (Hurricane)", "12 Bft (Hurricane)   0\xC2\xB0"},
        {"negative speed writes no text", 4, 15, 256, -1.0, "", "   0\xC2\xB0"},
        {"direction alone", 4, 14, 32, 90.0, "", "  90\xC2\xB0"},
        {"pressure in Pa for another unit", 1, 5, 4, 101325.0, "101325.0 Pa", "101325.0 Pa"},
        {"pressure in hPa", 1, 5, 1, 101325.0, "1013.2 hPa", "1013.2 hPa"},
        {"Kelvin", 3, 11, 16, 280.0, "280.0 \xC2\xB0K", "280.0 \xC2\xB0K"},
        {"not a number: names only", 3, 11, 4, std::int16_t{3}, "", ""},
        {"swell height", 8, 25, 2048, 3.048, "10.0 ft", "10.0 ft   0\xC2\xB0 0.0s"},
    };
    for (const auto& c : cases) {
        TWValue v;
        v.kind = c.kind;
        v.unit = c.unit;
        ASSERT_EQ(t.m->FormatValue(c.quantity, c.value, &v), S_OK) << c.name;
        EXPECT_EQ(v.valueText, c.valueText) << c.name;
        EXPECT_EQ(v.detailText, c.detailText) << c.name;
        EXPECT_FALSE(v.name.empty()) << c.name;
    }
    double x = 50;
    t.m->SetUnit(7, 0x4000);
    // The value is converted in place, so x serves as both input and result. Kind 0 is refused.
    ASSERT_EQ(t.m->ConvertFromBaseUnit(7, &x), S_OK);
    EXPECT_EQ(x, 50);
    x = 10;
    ASSERT_EQ(t.m->ConvertFromBaseUnit(9, &x), S_OK);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(t.m->ConvertFromBaseUnit(0, &x), E_INVALIDARG);
}

TEST(WeatherManager2, LoadingThreadHandsOverOnTheGuiThread) {
    Manager t;
    WriteForecast(t.Path("f.grb"), {1, 2});
    bool completed = false;
    // Start marks the manager as loading at once, so a second start is turned away with a null
    // pointer until the first has been handed over.
    auto* thread = TGribLoadThread::Start(t.m.get(), t.Path("f.grb"), [&] { completed = true; });
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(t.m->IsLoading());
    // One load at a time.
    EXPECT_EQ(TGribLoadThread::Start(t.m.get(), t.Path("f.grb"), {}), nullptr);
    // The result is handed over through the event loop of this thread, so waiting without
    // processing events would never end. The limit of 60 seconds turns a lost hand-over into a
    // failure instead of a hang.
    QElapsedTimer timer;
    timer.start();
    while (!completed && timer.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(completed);
    EXPECT_FALSE(t.m->IsLoading());
    EXPECT_TRUE(t.m->HasData());
    EXPECT_EQ(t.m->GribFileName(), t.Path("f.grb"));
}

namespace {

// A chart manager's presentation palettes are written again with the weather's
// symbolization and the current palette set from them; without a chart manager nothing
// is, and a palette that cannot be written leaves the manager working.
TEST(WeatherManager2, InitRebuildsTheChartPalettesWithAChartManager) {
    struct Case {
        const char* name;
        std::optional<HRESULT> chartManager;
        std::string paletteFile;
        bool throws;
        HRESULT result;
        std::vector<std::string> calls;
    };
    // The order of the calls is part of the check. When writing the first palette throws, the
    // second is not tried, but the current palette is still applied again and Init succeeds.
    // Refused symbolizations stop Init before any palette work.
    const Case cases[] = {
        {"no chart manager", std::nullopt, "", false, S_OK, {"AddSymbolizations"}},
        {"standard and brand files",
         S_OK,
         "",
         false,
         S_OK,
         {"AddSymbolizations", "Standard.pal from Color", "Ruruza.pal dimmed from Color", "ReapplyPalette"}},
        {"the chart manager's own file replaces the brand file",
         S_OK,
         "/pal/Own.pal",
         false,
         S_OK,
         {"AddSymbolizations", "Standard.pal from Color", "Own.pal dimmed from Color", "ReapplyPalette"}},
        {"a palette that cannot be written",
         S_OK,
         "",
         true,
         S_OK,
         {"AddSymbolizations", "Standard.pal from Color", "ReapplyPalette"}},
        {"symbolizations refused", E_FAIL, "", false, E_FAIL, {"AddSymbolizations"}},
    };
    App();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each row keeps the settings one manager writes on destruction from
        // reaching the next.
        testsupport::TempProgramFolder folder{"weather-palette-test"};
        FakeView view;
        view.chartManager = c.chartManager;
        view.paletteFile = c.paletteFile;
        view.throws = c.throws;
        WeatherManager2 m;
        EXPECT_EQ(m.Init(&view), c.result);
        EXPECT_EQ(m.IsInitialized(), c.result == S_OK);
        EXPECT_EQ(view.calls, c.calls);
    }
}

// The brightest value (largest channel) of an image or a palette.
int Brightest(const QImage& image) {
    int best = 0;
    for (int y = 0; y < image.height(); ++y) {
        // Reading the line as QRgb needs an image with 32 bits per pixel, which the layer image
        // below has.
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) best = std::max({best, qRed(line[x]), qGreen(line[x]), qBlue(line[x])});
    }
    return best;
}

// At night the layer, drawn from the manager's snapshot over the chart's darkest ground,
// is no brighter than the brightest colour the chart itself is drawn with; by day the
// same layer is brighter than that.
TEST(WeatherManager2, TheLayerTakesItsBrightnessFromTheChartPalette) {
    Manager t;
    WriteForecast(t.Path("f.grb"), {1, 2});
    ASSERT_EQ(t.m->LoadGribFile(t.Path("f.grb")), S_OK);
    for (std::int32_t kind : {3, 4}) {  // temperature fill, wind fill and arrows
        TWParam p;
        p.kind = kind;
        ASSERT_EQ(t.m->DescribeParameter(&p), S_OK);
        p.visible = true;
        p.areaFill = true;
        p.pointSymbols = kind == 4;
        ASSERT_EQ(t.m->ApplyParameter(&p), S_OK);
    }
    t.m->ShowOverlay();
    const chartengine::ColourTable& night = chartengine::PaletteColours(chartengine::Night);
    int nightBrightest = 0;
    // The limit is taken from the palette itself, so the test follows any change to the night
    // colours.
    for (QRgb c : night) nightBrightest = std::max({nightBrightest, qRed(c), qGreen(c), qBlue(c)});

    chartengine::TGeoProjectionInit init;
    init.scale = 5000000;
    // The view is centred on the middle of the 3 x 3 grid, so the weather really falls inside the
    // picture.
    init.centreLat = geodesy::LatToUnits(11);
    init.centreLon = geodesy::LonToUnits(1);
    init.densityX = init.densityY = 3780;
    const chartengine::ViewTransform transform(init, 0.0, 400, 400);
    const ChartWeatherView view(transform);
    auto draw = [&](const std::vector<std::uint32_t>& colours) {
        // The colours must be set before the snapshot is taken, because the snapshot carries the
        // settings the layer is drawn with, including those drawn from the chart's colours.
        t.view.colours = colours;
        const auto snap = t.m->TakeDrawSnapshot();
        EXPECT_TRUE(snap && snap->data);
        QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents. Black adds nothing to the brightest channel, so
        // what is measured comes from the layer alone.
        image.fill(Qt::black);
        if (!snap || !snap->data) return image;
        QPainter painter(&image);
        DrawWeatherLayer(painter, view, *snap->data, snap->settings);
        return image;
    };
    EXPECT_LE(Brightest(draw(std::vector<std::uint32_t>(night.begin(), night.end()))), nightBrightest);
    // Without this check the night one would also pass for a layer that draws nothing: an empty
    // list of colours sets no limit, and the same weather must then exceed the night value.
    EXPECT_GT(Brightest(draw({})), nightBrightest) << "by day the layer keeps its colours";
}

}  // namespace
