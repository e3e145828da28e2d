#pragma once
// The real chart core: the chart manager (g_MapManager) and the three chart views
// (main chart 27, mini map 28, server view 29) behind the ChartCore seam. The program's
// entry installs it with SetChartCoreFactory; tests install it over a temporary program
// folder holding the demo chart.
//
// Each view draws for a MapWindow whose client size follows its panel; the view's
// background drawing thread reports pictures through the callback given at CreateView
// (on that thread). GUI thread only otherwise.
#include <array>
#include <memory>

#include "frame/app/ChartCore.h"

class MapView;
class MapWindow;
class MapViewForDisplay;

class ChartCoreAdapter : public ChartCore {
public:
    ChartCoreAdapter();
    ~ChartCoreAdapter() override;

    bool CreateManager(ManagerCallback callback) override;
    int GetDatabaseCount() override;
    bool GetDatabaseName(int index, std::string& name, std::string& caption) override;
    HRESULT Init(const std::string& name) override;
    HRESULT AddBase(const std::string& name) override;
    HRESULT RemoveBase(const std::string& name) override;
    void SetBrandPalette(int set) override;
    bool HasSupplementaryData(const std::string& name) override;

    bool CreateView(ChartViewId id, ManagerCallback callback, QWidget* paintBox) override;
    HRESULT InitView(ChartViewId id, QWidget* panel) override;
    HRESULT AddView(ChartViewId id, const ChartViewStart& start) override;
    void BeginUpdate(ChartViewId id) override;
    void EndUpdate(ChartViewId id, bool silent) override;
    bool IsViewInitialised(ChartViewId id) override;
    void StartLookAhead(ChartViewId id, int periodMs) override;
    void StopLookAhead(ChartViewId id) override;
    void SetLookAheadParameters(ChartViewId id, int boatHeight, int seconds, int sectorDegrees) override;
    void SetDangerHighlight(ChartViewId id, bool on, bool second) override;
    bool ViewCentre(ChartViewId id, std::int32_t& lon, std::int32_t& lat) override;
    void CentreOn(ChartViewId id, std::int32_t lon, std::int32_t lat) override;
    void ResizeView(ChartViewId id, int width, int height) override;
    IChartViewForDisplay* DisplayView(ChartViewId id) override;
    bool ViewPicture(ChartViewId id, QImage& picture) override;
    void SetOwnShip(ChartViewId id, bool known, std::int32_t lon, std::int32_t lat) override;

    void RemoveView(ChartViewId id) override;
    void UnInitView(ChartViewId id) override;
    void UnInitManager() override;
    void DeleteView(ChartViewId id) override;
    void DeleteManager() override;

    // The view behind an id (none before CreateView and after DeleteView).
    MapView* View(ChartViewId id) const;

private:
    struct Slot {
        std::unique_ptr<MapWindow> window;
        std::unique_ptr<MapView> view;
        std::unique_ptr<MapViewForDisplay> display;
        bool attached = false;
    };
    Slot& Of(ChartViewId id);
    const Slot& Of(ChartViewId id) const;

    std::array<Slot, 3> slots_;
    bool ownsManager_ = false;
};
