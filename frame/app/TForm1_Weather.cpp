// The weather overlay's place in the main window: the weather manager is created with
// the chart views and deleted before them.
#include "frame/app/MessageBox.h"
#include "frame/app/TForm1.h"
#include "frame/app/TfrmSplash.h"
#include "platform/win/Trace.h"
#include "weather/WeatherManager2.h"

namespace {

// The main chart view as the weather manager sees it.
class MainWeatherView : public IWeatherChartView {
public:
    explicit MainWeatherView(ChartCore* chart) : chart_(chart) {}
    bool IsInitialized() const override { return chart_ && chart_->IsViewInitialised(ChartViewId::Main); }
    void SetProperty(std::int32_t id, std::int32_t value) override { properties_[id] = value; }
    void BeginUpdate() override {
        if (chart_) chart_->BeginUpdate(ChartViewId::Main);
    }
    void EndUpdate(bool silent) override {
        if (chart_) chart_->EndUpdate(ChartViewId::Main, silent);
    }
    void Refresh() override {
        if (!IsInitialized()) return;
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
    ChartCore* chart_;
    std::map<std::int32_t, std::int32_t> properties_;
};

}  // namespace

void TForm1::CreateWeatherManager() {
    weatherView_ = std::make_unique<MainWeatherView>(chart_.get());
    g_WeatherManager = new WeatherManager2();
    SplashProgress("Loading Weather");
    if (FAILED(g_WeatherManager->Init(weatherView_.get()))) {
        ShowMessageBox("Weather overlay components failed to initialize.", "Weather Overlay Error", BoxIcon::Error);
    }
}

void TForm1::DeleteWeatherManager() {
    delete g_WeatherManager;
    g_WeatherManager = nullptr;
    weatherView_.reset();
}
