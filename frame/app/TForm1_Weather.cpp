// The weather overlay's place in the main window: the weather manager is created with
// the chart views and deleted before them.
#include <algorithm>

#include <QPointer>
#include <QToolButton>
#include "chartdata/ColorCalibrator.h"
#include "chartdata/MapManager.h"
#include "chartview/MapView.h"
#include "frame/app/MainWeatherLayer.h"
#include "frame/app/MessageBox.h"
#include "frame/app/TForm1.h"

#include "alarms/TAlarmList.h"
#include "chartdisplay/DisplayGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/TfrmSplash.h"
#include "frame/app/WeatherControl.h"
#include "frame/app/WeatherDownloadAreas.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/OwnShipState.h"
#include "frame/core/SettingsRecord.h"
#include "frame/core/StaticLayerGlobals.h"
#include "platform/win/Trace.h"
#include "routes/RouteCalculation.h"
#include "weather/WeatherManager2.h"
#include "weather/panel/PanelRoom.h"
#include "weatherdl/WeatherDLManager.h"

namespace {

// The main chart view as the weather manager sees it.
class MainWeatherView : public IWeatherChartView {
public:
    MainWeatherView(ChartCore* chart, std::shared_ptr<MainWeatherLayer> layer)
        : chart_(chart), layer_(std::move(layer)) {}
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
    // The vessel as the meteogram's "Vessel Pos" takes it; none before the first fix.
    std::optional<geodesy::LatLon> OwnShip() const override {
        if (OwnShipState.position1Lat == 0.0 && OwnShipState.position1Lon == 0.0) return std::nullopt;
        return geodesy::LatLon{OwnShipState.position1Lat, OwnShipState.position1Lon};
    }
    // The chart manager when it is ready; nothing is registered or rebuilt without it.
    std::optional<HRESULT> AddSymbolizations(const std::array<std::uint8_t, 16>& guid) override {
        if (g_MapManager == nullptr || !g_MapManager->IsReady()) return std::nullopt;
        return g_MapManager->AddSymbolizations(guid, true);
    }
    void BuildPresentationPalettes(const std::filesystem::path& paletteFile, const std::filesystem::path& colourFolder,
                                   bool dimming) override {
        if (g_MapManager == nullptr) return;
        PresentationPaletteInput input;
        input.outputFile = paletteFile;
        input.colourFolder = colourFolder;
        input.symbolizations = &g_MapManager->Symbolizations();
        input.dimming = dimming;
        if (const HRESULT hr = ColorCalibrator::BuildPresentationPalettes(input); FAILED(hr)) {
            platform::Trace("<MainWeatherView::BuildPresentationPalettes> " + paletteFile.string() + " kept (" +
                            std::to_string(hr) + ")");
        }
    }
    void ReapplyPalette() override {
        if (g_MapManager != nullptr) g_MapManager->SetPalette(g_MapManager->PaletteIndex(), true);
    }
    std::vector<std::uint32_t> ChartColours() const override {
        const MapView* main = chart_ ? chart_->RadarView(ChartViewId::Main) : nullptr;
        if (main == nullptr) return {};
        const chartengine::ColourTable table = main->ColourTable();
        return std::vector<std::uint32_t>(table.begin(), table.end());
    }

private:
    // Every redraw the manager asks for comes here first: the picture it asks for is
    // drawn from the manager's state as it is now.
    void Publish() {
        if (layer_) layer_->Publish(g_WeatherManager);
    }
    ChartCore* chart_;
    std::shared_ptr<MainWeatherLayer> layer_;
    std::map<std::int32_t, std::int32_t> properties_;
};

// The main window as the weather panel and the weather command see it. A child of the
// main window, so it lives exactly as long as the form.
class MainWeatherPanelHost : public QObject,
                             public IWeatherPanelHost,
                             public IWeatherPanelBars,
                             public IWeatherControl {
public:
    explicit MainWeatherPanelHost(TForm1* form) : QObject(form), form_(form), panel_(WeatherDlg2) {
        // The open Timeline makes room for the alarm list whenever the list shows, hides
        // or grows.
        if (AlarmList != nullptr) AlarmList->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::Move:
            case QEvent::Resize:
                if (watched == AlarmList && panel_ != nullptr) panel_->FitTimelineToRoom();
                break;
            default:
                break;
        }
        return false;
    }
    void RaiseWeatherButton() override {
        if (QToolButton* b = form_->ToolButton(QStringLiteral("WeatherBtn"))) b->setChecked(false);
    }
    bool RouteButtonDown() const override {
        const QToolButton* b = form_->ToolButton(QStringLiteral("RouteBtn"));
        return b != nullptr && b->isChecked();
    }
    QSize ScreenSize() const override { return QSize(form_->ScreenW(), form_->ScreenH()); }
    int SidePanelLeft() const override {
        return form_->MainPanel != nullptr && form_->MainPanel->isVisible()
                   ? form_->MainPanel->mapToGlobal(QPoint(0, 0)).x()
                   : -1;
    }
    int AlarmListLeft() const override {
        return AlarmList != nullptr && AlarmList->isVisible() ? AlarmList->frameGeometry().left() : -1;
    }
    int LeftBarsRight(int top, int bottom) const override {
        int right = -1;
        for (const QWidget* bar : {form_->RouteBar, form_->SymbBar, form_->LineBar}) {
            if (bar == nullptr || !bar->isVisible()) continue;
            const QRect r(bar->mapToGlobal(QPoint(0, 0)), bar->size());
            if (r.top() <= bottom && r.bottom() >= top) right = std::max(right, r.right() + 1);
        }
        return right;
    }
    // The download area on the chart comes with the weather download pages; until then
    // there is no area to pick or draw.
    void SetWeatherAreaSelecting(bool on) override { areaSelecting_ = on; }
    void ClearWeatherAreas() override {
        areaShown_ = modelAreaShown_ = false;
        ClearWeatherDownloadAreas();
    }
    void RequestOverlayRedraw() override { OverlayRedrawPending = true; }
    bool DownloadManagerReady() const override {
        return g_WeatherDLManager != nullptr && g_WeatherDLManager->Initialized;
    }
    void SetTimeZoneOffset(double days) override {
        if (g_WeatherManager != nullptr) g_WeatherManager->SetTimeOffset(days, true);
    }
    void SetMeteogramPoint(std::int32_t lon, std::int32_t lat) override { WeatherPoint = EnginePosition{lon, lat}; }

private:
    TForm1* form_;
    // The panel the alarm list makes room in (gone first at shutdown).
    QPointer<TWeatherDlg2> panel_;
    bool areaSelecting_ = false;
    bool areaShown_ = false;
    bool modelAreaShown_ = false;
};

// The route table's computation as the weather panel uses it, and the panel as the route
// table's computation asks for it. The route table window itself comes later; its
// departures, markers and points live in the shared computation already.
class WeatherRouteLink : public QObject, public IWeatherRouteTable, public IRouteWeatherPanel {
public:
    explicit WeatherRouteLink(QObject* parent) : QObject(parent) {}
    // IWeatherRouteTable
    void SetWeatherDeparturesSet(bool on) override { RouteTableCalculation().departureTimesUsed = on; }
    void GetRouteProgressAt(int mask, double time) override {
        RouteTableCalculation().GetRouteProgressAt(mask, time);
        OverlayRedrawPending = true;
    }
    bool RoutePresent(int route) const override {
        const R_typ& r = route == 1 ? PrimaryRoute : SecondaryRoute;
        return r.id != 0 && r.count != 0 && r.mode != 0;
    }
    // A departure never set reads as 1.0 (the computation starts its fields at 0).
    double WeatherDeparture(int route) const override {
        const double d = RouteTableCalculation().departureTime[route == 1 ? 0 : 1];
        return d <= 1.0 ? 1.0 : d;
    }
    void SetWeatherDeparture(int route, double time) override {
        RouteTableCalculation().departureTime[route == 1 ? 0 : 1] = time;
    }
    int BuildRouteWeatherPoints(std::vector<TWRoutePoint>& points, int route, double start, double end) override {
        return RouteTableCalculation().BuildRouteWeatherPoints(points, route, start, end);
    }
    void RecalculateRoute(bool fill) override { RouteTableCalculation().RecalculateRoute(fill); }
    int ZoneSteps() const override { return SettingsRecord.time_zone; }
    // IRouteWeatherPanel
    bool IsShown() const override { return WeatherDlg2 != nullptr && WeatherDlg2->isVisible(); }
    bool MeteogramMode() const override { return WeatherDlg2 != nullptr && WeatherDlg2->FTimelineShown; }
    double PanelDateTime() const override {
        double t = 0.0;
        if (g_WeatherManager == nullptr || FAILED(g_WeatherManager->GetCurrentTime(&t))) return 0.0;
        return t;
    }
    void UpdateRouteTimes() override {
        if (WeatherDlg2 != nullptr) WeatherDlg2->UpdateRouteTimes(false);
    }
    void RefreshRouteAlarms() override {
        if (WeatherDlg2 != nullptr) WeatherDlg2->RefreshRouteAlarms();
    }
    int GraphSource() const override { return WeatherDlg2 != nullptr ? WeatherDlg2->FGraphSource : 0; }
    // The source box shows the route; the rebuild applies it (and remembers the old one).
    void SetGraphSource(int item) override {
        if (WeatherDlg2 != nullptr) WeatherDlg2->SetGraphTypeIndex(item);
    }
    void RebuildGraph() override {
        if (WeatherDlg2 != nullptr) WeatherDlg2->cmbGraphTypeChange();
    }
};

}  // namespace

void TForm1::CreateWeatherManager() {
    // The weather overlay of the main chart view, drawn in its background passes.
    weatherLayer_ = std::make_shared<MainWeatherLayer>();
    if (MapView* main = chart_ ? chart_->RadarView(ChartViewId::Main) : nullptr) {
        main->SetWeatherLayer(weatherLayer_);
        weatherLayer_->SetView(main);
    }
    weatherView_ = std::make_unique<MainWeatherView>(chart_.get(), weatherLayer_);
    g_WeatherManager = new WeatherManager2();
    SplashProgress("Loading Weather");
    if (FAILED(g_WeatherManager->Init(weatherView_.get()))) {
        ShowMessageBox("Weather overlay components failed to initialize.", "Weather Overlay Error", BoxIcon::Error);
    }
    // The chart manager rebuilds its symbolizations (a symbol size change) with the
    // weather database's, as long as the manager runs.
    if (g_MapManager != nullptr) {
        g_MapManager->SetWeatherDatabaseSource([]() -> std::optional<chartengine::Guid> {
            std::array<std::uint8_t, 16> guid{};
            if (g_WeatherManager == nullptr || FAILED(g_WeatherManager->GetDatabaseId(&guid))) return std::nullopt;
            return guid;
        });
    }
    auto* host = new MainWeatherPanelHost(this);
    if (WeatherControl == nullptr) WeatherControl = host;
    if (WeatherDlg2 != nullptr) {
        WeatherDlg2->SetHost(host);
        auto* link = new WeatherRouteLink(this);
        WeatherDlg2->SetRouteTable(link);
        RouteTableCalculation().weatherPanel = link;
    }
}

void TForm1::DeleteWeatherManager() {
    if (WeatherDlg2 != nullptr) {
        WeatherDlg2->SetHost(nullptr);
        WeatherDlg2->SetRouteTable(nullptr);
    }
    RouteTableCalculation().weatherPanel = nullptr;
    // The main view draws no weather once the manager is gone.
    if (MapView* main = chart_ ? chart_->RadarView(ChartViewId::Main) : nullptr) main->SetWeatherLayer(nullptr);
    if (weatherLayer_) weatherLayer_->Clear();
    delete g_WeatherManager;
    g_WeatherManager = nullptr;
    weatherView_.reset();
}
