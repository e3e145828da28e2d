// The weather overlay's place in the main window: the weather manager is created with
// the chart views and deleted before them.
#include "chartview/MapView.h"
#include "frame/app/MainWeatherLayer.h"
#include "frame/app/MessageBox.h"
#include "frame/app/TForm1.h"
#include "frame/app/TfrmSplash.h"
#include "platform/win/Trace.h"
#include "weather/WeatherManager2.h"

namespace {

// The main chart view as the weather manager sees it.
class MainWeatherView : public IWeatherChartView {
public:
    // ---- weather layer ----
    MainWeatherView(ChartCore* chart, std::shared_ptr<MainWeatherLayer> layer)
        : chart_(chart), layer_(std::move(layer)) {}
    // ---- end of the weather layer ----
    bool IsInitialized() const override { return chart_ && chart_->IsViewInitialised(ChartViewId::Main); }
    void SetProperty(std::int32_t id, std::int32_t value) override { properties_[id] = value; }
    void BeginUpdate() override {
        if (chart_) chart_->BeginUpdate(ChartViewId::Main);
    }
    void EndUpdate(bool silent) override {
        Publish();
        if (chart_) chart_->EndUpdate(ChartViewId::Main, silent);
    }
    void Refresh() override {
        if (!IsInitialized()) return;
        Publish();
        chart_->BeginUpdate(ChartViewId::Main);
        chart_->EndUpdate(ChartViewId::Main, false);
    }
    geodesy::UnitPoint Centre() const override {
        geodesy::UnitPoint p;
        if (chart_) chart_->ViewCentre(ChartViewId::Main, p.lon, p.lat);
        return p;
    }
    std::optional<geodesy::LatLon> OwnShip() const override { return std::nullopt; }

private:
    // ---- weather layer ----
    // Every redraw the manager asks for comes here first: the picture it asks for is
    // drawn from the manager's state as it is now.
    void Publish() {
        if (layer_) layer_->Publish(g_WeatherManager);
    }
    // ---- end of the weather layer ----
    ChartCore* chart_;
    std::shared_ptr<MainWeatherLayer> layer_;
    std::map<std::int32_t, std::int32_t> properties_;
};

}  // namespace

void TForm1::CreateWeatherManager() {
    // ---- weather layer ----
    weatherLayer_ = std::make_shared<MainWeatherLayer>();
    if (MapView* main = chart_ ? chart_->RadarView(ChartViewId::Main) : nullptr) main->SetWeatherLayer(weatherLayer_);
    weatherView_ = std::make_unique<MainWeatherView>(chart_.get(), weatherLayer_);
    // ---- end of the weather layer ----
    g_WeatherManager = new WeatherManager2();
    SplashProgress("Loading Weather");
    if (FAILED(g_WeatherManager->Init(weatherView_.get()))) {
        ShowMessageBox("Weather overlay components failed to initialize.", "Weather Overlay Error", BoxIcon::Error);
    }
}

void TForm1::DeleteWeatherManager() {
    // ---- weather layer ----
    if (MapView* main = chart_ ? chart_->RadarView(ChartViewId::Main) : nullptr) main->SetWeatherLayer(nullptr);
    if (weatherLayer_) weatherLayer_->Clear();
    // ---- end of the weather layer ----
    delete g_WeatherManager;
    g_WeatherManager = nullptr;
    weatherView_.reset();
}
