/*
 * Joins one chart view, one weather layer and one weather manager so that a forecast file can be
 * drawn over the chart. The manager asks an adapter for redraws; the adapter first publishes the
 * manager's state to the layer, then lets the view draw. The layer is shared by the adapter and
 * the owning parts, while the manager is also reached through the global g_WeatherManager. That
 * global must be set before the first redraw and cleared before the manager is destroyed.
 */
#include "ViewerWeather.h"

#include <cstdio>
#include <map>

#include "chartview/MapView.h"
#include "frame/app/MainWeatherLayer.h"
#include "weather/WeatherManager2.h"
#include "weather/panel/TWeatherDlg2.h"

namespace {

// The viewer's chart view as the weather manager's main view: every redraw it asks for
// first publishes the manager's drawing snapshot to the view's weather layer.
class ViewerWeatherView : public IWeatherChartView {
public:
    ViewerWeatherView(MapView& view, std::shared_ptr<MainWeatherLayer> layer) : view_(view), layer_(std::move(layer)) {}
    bool IsInitialized() const override { return true; }
    void SetProperty(std::int32_t id, std::int32_t value) override { properties_[id] = value; }
    void BeginUpdate() override { view_.BeginUpdate(); }
    // Publishing comes before the view's EndUpdate, because that call may start the drawing, which
    // would otherwise show the previous snapshot.
    void EndUpdate(bool silent) override {
        layer_->Publish(g_WeatherManager);
        view_.EndUpdate(silent);
    }
    // An empty update bracket, not silent, makes the view draw again after the new snapshot is in
    // place.
    void Refresh() override {
        layer_->Publish(g_WeatherManager);
        view_.BeginUpdate();
        view_.EndUpdate(false);
    }
    geodesy::UnitPoint Centre() const override {
        geodesy::UnitPoint p;
        view_.GetView(nullptr, &p.lon, &p.lat, nullptr, nullptr);
        return p;
    }
    std::optional<geodesy::LatLon> OwnShip() const override { return std::nullopt; }

private:
    MapView& view_;
    std::shared_ptr<MainWeatherLayer> layer_;
    std::map<std::int32_t, std::int32_t> properties_;
};

}  // namespace

// Members are destroyed in reverse order, so the panel and the manager go before the adapter the
// manager was initialised with.
struct ViewerWeather::Parts {
    MapView& view;
    std::shared_ptr<MainWeatherLayer> layer = std::make_shared<MainWeatherLayer>();
    std::unique_ptr<ViewerWeatherView> weatherView;
    std::unique_ptr<WeatherManager2> manager;
    std::unique_ptr<TWeatherDlg2> panel;
    explicit Parts(MapView& v) : view(v) {}
};

ViewerWeather::ViewerWeather(MapView& view, const std::string& file, QSize screen)
    : parts_(std::make_unique<Parts>(view)) {
    Parts& p = *parts_;
    view.SetWeatherLayer(p.layer);
    p.weatherView = std::make_unique<ViewerWeatherView>(view, p.layer);
    p.manager = std::make_unique<WeatherManager2>();
    // Set before Init, since a redraw requested from there already publishes from this global.
    g_WeatherManager = p.manager.get();
    if (FAILED(p.manager->Init(p.weatherView.get()))) std::fprintf(stderr, "chartviewer: no weather components\n");
    p.panel = std::make_unique<TWeatherDlg2>();
    p.panel->SetScreenSize(screen);
    // The callback captures the bare panel pointer, which is why the destructor waits for the load
    // before it deletes the panel.
    TWeatherDlg2* panel = p.panel.get();
    // The panel shows what is loaded when the loading thread is done.
    if (TGribLoadThread::Start(p.manager.get(), file, [panel] { panel->OnGribLoaded(); }) == nullptr) {
        std::fprintf(stderr, "chartviewer: %s could not be loaded\n", file.c_str());
    }
    panel->show();
}

ViewerWeather::~ViewerWeather() {
    Parts& p = *parts_;
    // A load still running finishes into the manager before it goes.
    while (p.manager->IsLoading()) QThread::msleep(10);
    // The panel goes while its manager still exists. The layer is then taken off the view and
    // emptied, and the global is cleared, before the manager itself is deleted.
    p.panel.reset();
    p.view.SetWeatherLayer(nullptr);
    p.layer->Clear();
    g_WeatherManager = nullptr;
    p.manager.reset();
}
