#pragma once
// The chart library over a real chart manager and chart view: what the workstation and
// chartviewer hand to the "Chart Library" window.
#include <functional>

#include "chartmaint/ChartLibraryHost.h"

class MapManager;
class MapView;

namespace chartmaint {

// Makes every chart view create its boundary overlay (view object kind 15) as a
// CXChartCatalogue. Called once at start by each program that shows the chart library.
void InstallChartCatalogueOverlay();

class ChartCatalogViewHost : public IChartLibraryHost {
public:
    // `view` gives the main chart view when it exists and is initialised, else null.
    ChartCatalogViewHost(std::function<MapManager*()> manager, std::function<MapView*()> view);

    // Raises the main window's "Auto" without its click action (none: nothing).
    std::function<void()> releaseAuto;

    bool Ready() const override;
    std::vector<std::string> DatabaseNames() override;
    chartengine::EngineObjectPtr Catalogue(const std::string& name) override;
    std::shared_ptr<CXChartCatalogue> Overlay() override;
    void RedrawChart() override;
    bool ShowDataset(const std::string& database, const std::string& guidText) override;
    std::filesystem::path ChartsFolder() const override;
    void SetDatabaseOffline(const std::string& name, bool offline) override;
    void ReloadDatabase(const std::string& name) override;
    bool AddDatabase(const std::string& name) override;
    bool SelectObject(const std::string& guidText) override;
    void ReleaseAutoFollow() override {
        if (releaseAuto) releaseAuto();
    }
    std::string ShownDatabase() override;
    // The importer is part of the chart library.
    bool ImportAvailable() const override { return true; }
    void BeginUpdateViews() override;
    void EndUpdateViews() override;

private:
    std::function<MapManager*()> manager_;
    std::function<MapView*()> view_;
};

}  // namespace chartmaint
