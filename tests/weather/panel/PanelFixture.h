#pragma once
// The weather panel over a real weather manager (fake chart view) and a fake main window,
// with small GRIB forecasts written for each test.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QSize>
#include <memory>
#include <string>
#include <vector>

#include "tests/platform/weatherengine/GribFixtures.h"
#include "tests/support/TempProgramFolder.h"
#include "weather/WeatherManager2.h"
#include "weather/panel/TWeatherDlg2.h"

namespace paneltest {

class FakeChartView : public IWeatherChartView {
public:
    bool IsInitialized() const override { return true; }
    void SetProperty(std::int32_t, std::int32_t) override {}
    void BeginUpdate() override {}
    void EndUpdate(bool) override {}
    void Refresh() override { ++refreshes; }
    geodesy::UnitPoint Centre() const override { return {}; }
    std::optional<geodesy::LatLon> OwnShip() const override { return std::nullopt; }
    int refreshes = 0;
};

class FakeHost : public IWeatherPanelHost {
public:
    QSize screen{1280, 1024};
    int sidePanelLeft = -1;
    bool downloadReady = false;
    bool routeDown = false;
    int weatherButtonRaised = 0;
    int redraws = 0;
    void RaiseWeatherButton() override { ++weatherButtonRaised; }
    bool RouteButtonDown() const override { return routeDown; }
    QSize ScreenSize() const override { return screen; }
    int SidePanelLeft() const override { return sidePanelLeft; }
    void SetWeatherAreaSelecting(bool) override {}
    void ClearWeatherAreas() override {}
    void RequestOverlayRedraw() override { ++redraws; }
    bool DownloadManagerReady() const override { return downloadReady; }
};

class FakeRouteTable : public IWeatherRouteTable {
public:
    bool departuresSet = true;
    std::vector<std::pair<int, double>> progress;
    bool present[2] = {false, false};
    double departure[2] = {1.0, 1.0};
    int zone = 0;
    int recalculations = 0;
    std::vector<std::pair<double, double>> builtSpans;  // start and end asked for
    void SetWeatherDeparturesSet(bool on) override { departuresSet = on; }
    void GetRouteProgressAt(int mask, double time) override { progress.emplace_back(mask, time); }
    bool RoutePresent(int route) const override { return present[route - 1]; }
    double WeatherDeparture(int route) const override { return departure[route - 1]; }
    void SetWeatherDeparture(int route, double time) override { departure[route - 1] = time; }
    // One point at the start of each span for a present route.
    int BuildRouteWeatherPoints(std::vector<TWRoutePoint>& points, int route, double start, double end) override {
        builtSpans.emplace_back(start, end);
        points.clear();
        if (!present[route - 1]) return 0;
        TWRoutePoint p;
        p.time = start;
        points.push_back(p);
        return 1;
    }
    void RecalculateRoute(bool) override { ++recalculations; }
    int ZoneSteps() const override { return zone; }
};

QApplication& App();

// One forecast time: day of January 2026 and hhmm.
struct Step {
    int day;
    long hhmm = 0;
};
// Writes a 3 x 3 forecast (10..12 N, 0..2 E) of the given GRIB short names at the steps.
void WriteForecast(const std::filesystem::path& file, const std::vector<std::string>& shortNames,
                   const std::vector<Step>& steps);

class PanelTest : public ::testing::Test {
protected:
    PanelTest();
    ~PanelTest() override;
    std::string Path(const char* name) const { return (folder.Path() / name).string(); }
    // Loads a forecast of these fields and steps and shows the panel.
    void LoadAndShow(const std::vector<std::string>& shortNames, const std::vector<Step>& steps);
    template <class T = QAbstractButton>
    T* Find(const char* name) {
        T* w = panel->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString Message() const;
    bool OnMessagePage() const;
    WeatherLayerFlags Layers(WeatherParamKind kind) const;

    testsupport::TempProgramFolder folder{"weather-panel-test"};
    FakeChartView view;
    FakeHost host;
    FakeRouteTable routeTable;
    std::unique_ptr<WeatherManager2> manager;
    std::unique_ptr<TWeatherDlg2> panel;
};

}  // namespace paneltest
