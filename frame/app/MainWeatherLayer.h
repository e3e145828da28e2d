#pragma once
// The weather overlay as the main chart view draws it: the GUI thread publishes the
// weather manager's drawing snapshot here whenever the manager asks the view to
// redraw, and the view's drawing thread takes the published snapshot for its pass.
#include <memory>
#include <mutex>

#include "chartview/IWeatherLayer.h"

class MapView;
class WeatherManager2;
struct WeatherLayerSnapshot;

class MainWeatherLayer : public IWeatherLayer {
public:
    // GUI thread: takes the manager's snapshot (none while the overlay is hidden, the
    // manager holds no data or a forecast is loading). A null manager clears it.
    void Publish(WeatherManager2* manager);
    // GUI thread: drops the snapshot.
    void Clear();
    bool TakeLayer(chartengine::Guid* databaseGuid, chartengine::QueryDrawCallback* draw) override;
    // The view whose palette in use the layer's colours follow at every pass (a palette
    // switch redraws the chart without a new snapshot); null: the snapshot's colours.
    void SetView(const MapView* view) { view_ = view; }

private:
    const MapView* view_ = nullptr;
    std::mutex mutex_;
    std::shared_ptr<const WeatherLayerSnapshot> snapshot_;  // guarded by mutex_
    chartengine::Guid guid_{};                              // guarded by mutex_
};
