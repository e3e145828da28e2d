#pragma once
// Shared set-up of the look-ahead and route-check tests: a temporary program folder
// with the demo chart, a configured chart view on it (no background drawing), a
// simulated own ship, and the danger filter's safety values the scenarios rely on
// (safety contour and safety depth 10 m: the 10-20 m water west of the demo harbour
// is clear, the wreck of 8.5 m and the 0-5 m and 5-10 m strips are dangers).
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "alarms/DangerSearch.h"
#include "chartdata/MapManager.h"
#include "chartview/MapView.h"
#include "platform/chartengine/DemoChart.h"
#include "platform/chartengine/EngineObjects.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"
#include "tests/support/GuiApplication.h"

namespace latest {

inline geodesy::UnitPoint Deg(double lat, double lon) { return geodesy::ToUnits({lat, lon}); }

// The demo wreck (8.5 m) and a point in the 0-5 m strip by the island.
constexpr double kWreckLat = -40.530, kWreckLon = -20.040;

// A temporary program folder holding Charts/Demo.db and a view configured on it.
class DemoView {
public:
    DemoView() {
        testsupport::EnsureGuiApplication();
        platform::SetTraceToStderr(false);
        std::string pattern = (std::filesystem::temp_directory_path() / "lookahead-XXXXXX").string();
        folder_ = mkdtemp(pattern.data()) ? pattern : std::string();
        setenv("ZAVIVU_HOME", folder_.c_str(), 1);
        platform::SetProgramFolder(folder_);
        std::filesystem::create_directories(folder_ / "Charts");
        const std::filesystem::path file = folder_ / "Charts" / "Demo.db";
        if (!chartengine::BuildDemoChart(file) || FAILED(database_->OpenFile(file))) return;
        view.BeginUpdate();
        view.Init(&window_, 28);
        view.SetManager(&manager_);
        view.LoadDatabases("Demo", database_, database_->Info(), false);
        view.SetConfigured(true);
        view.EndUpdate(true);
        view.SetProperty(1, 10.0f);  // safety contour (m)
        view.SetProperty(7, 10.0f);  // safety depth (m)
        ok_ = true;
    }
    ~DemoView() {
        view.UnInit();
        platform::SetProgramFolder({});
        unsetenv("ZAVIVU_HOME");
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    bool Ok() const { return ok_; }
    // The demo database as a search sees it.
    std::vector<SearchDatabase> Databases() const { return {{database_->View(), "Demo"}}; }

    MapView view;

private:
    std::filesystem::path folder_;
    MapWindow window_;
    MapManager manager_;
    chartengine::GeoDatabasePtr database_ = std::make_shared<chartengine::GeoDatabase>();
    bool ok_ = false;
};

// An own ship on a straight course, moved by dead reckoning.
struct SimulatedShip {
    geodesy::LatLon position;
    double course = 0.0;  // degrees
    double speed = 0.0;   // knots

    void Advance(double seconds) {
        if (speed > 0.0) position = geodesy::RhumbDirect(position, course, speed * seconds / 3600.0);
    }
    geodesy::UnitPoint Units() const { return geodesy::ToUnits(position); }
};

// Danger searches that fail, for the "not working" paths.
class FailingSearch : public IDangerSearch {
public:
    HRESULT SetFilterSettings(const DangerFilterSettings&) override { return S_OK; }
    HRESULT SetSearchArea(const std::vector<geodesy::UnitPoint>&) override { return S_OK; }
    void SetReferencePosition(const geodesy::UnitPoint&) override {}
    HRESULT Search(const chartengine::ChartDatabasePtr&, std::vector<chartengine::DangerHit>&) override {
        return E_FAIL;
    }
    void EndPass() override {}
};

}  // namespace latest
