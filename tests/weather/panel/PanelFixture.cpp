/*
 * Sets up what a panel test runs on: one application object for the process, a small GRIB file
 * written on demand, and for each test a manager and a panel wired to the fakes. A forecast goes
 * through a real file and the manager's loader before the panel is shown, and small readers then
 * report the panel's message and the manager's layers.
 */
#include "tests/weather/panel/PanelFixture.h"

#include <QLabel>
#include <QStackedWidget>

namespace paneltest {

QApplication& App() {
    // QApplication keeps using argc and argv after construction, so they are static like the
    // object itself.
    static int argc = 1;
    static char name[] = "weather_panel_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the widgets and Qt's own statics may outlive the tests.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

void WriteForecast(const std::filesystem::path& file, const std::vector<std::string>& shortNames,
                   const std::vector<Step>& steps) {
    std::vector<weathertest::GribField> fields;
    for (const Step& s : steps) {
        for (const std::string& n : shortNames) {
            weathertest::GribField f;
            f.shortName = n;
            // Builds yyyymmdd by addition: day 5 gives 20260105. The day must stay within 1 to 31.
            f.date = 20260100 + s.day;
            f.time = s.hhmm;
            // Nine values fill the 3 x 3 grid. Pressure climbs from 101000 to 101800 so that it
            // has a gradient; the other fields are uniform.
            for (int k = 0; k < 9; ++k) {
                double v = 10;
                if (n == "prmsl") v = 101000 + 100 * k;
                if (n == "2t") v = 290;
                if (n == "tcc") v = 50;
                f.values.push_back(v);
            }
            fields.push_back(f);
        }
    }
    // A failed ASSERT returns from this function only, so the caller still runs on.
    ASSERT_TRUE(weathertest::WriteGrib(file, fields));
}

PanelTest::PanelTest() {
    App();
    manager = std::make_unique<WeatherManager2>();
    // EXPECT is used because googletest's ASSERT macros return from the function, which a
    // constructor does not allow.
    EXPECT_EQ(manager->Init(&view), S_OK);
    // Set before the panel is built, since the panel is given no manager of its own here.
    g_WeatherManager = manager.get();
    panel = std::make_unique<TWeatherDlg2>();
    panel->SetHost(&host);
    panel->SetRouteTable(&routeTable);
}

PanelTest::~PanelTest() {
    // The panel goes first, while the manager and the global are still valid. The global is then
    // cleared before the manager is freed, so it does not dangle.
    panel.reset();
    g_WeatherManager = nullptr;
    manager.reset();
}

void PanelTest::LoadAndShow(const std::vector<std::string>& shortNames, const std::vector<Step>& steps) {
    WriteForecast(Path("f.grb"), shortNames, steps);
    ASSERT_EQ(manager->LoadGribFile(Path("f.grb")), S_OK);
    ASSERT_TRUE(manager->HasData());
    panel->show();
}

QString PanelTest::Message() const { return panel->StaticTextMessage->text(); }

bool PanelTest::OnMessagePage() const { return panel->PageControlLeft->currentWidget() == panel->TabSheetMessage; }

WeatherLayerFlags PanelTest::Layers(WeatherParamKind kind) const {
    WeatherLayerFlags flags = 0;
    if (manager->GetActive(kind) == 0) return 0;
    manager->GetLayerFlags(kind, &flags);
    return flags;
}

}  // namespace paneltest
