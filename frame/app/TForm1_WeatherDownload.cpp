// The weather download manager's place in the main window: created right after the
// weather manager, closed at the exit (storing a pending request) and deleted with the
// window; at start-up the newest forecasts still running are loaded. The weather panel
// reaches it through IWeatherDownloads, and the chart draws and picks the download area
// for the panel.
#include <QString>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/StaticLayerSources.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/MainLoop.h"
#include "frame/app/MessageBox.h"
#include "frame/app/ProgramNotices.h"
#include "frame/app/TForm1.h"
#include "frame/app/TfrmSplash.h"
#include "frame/app/WeatherDownloadAreas.h"
#include "frame/core/LanguageTexts.h"
#include "platform/win/Trace.h"
#include "weather/WeatherManager2.h"
#include "weatherdl/WeatherDLManager.h"
#include "weatherdl/xml/WeatherDocumentFiles.h"

namespace {

std::string UpperExtension(const std::string& path) {
    std::string e = std::filesystem::path(path).extension().string();
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return std::toupper(c); });
    return e;
}

WeatherUnitRect RectOf(const EnginePosition& min, const EnginePosition& max) {
    WeatherUnitRect r;
    r.west = min.lon;
    r.south = min.lat;
    r.east = max.lon;
    r.north = max.lat;
    return r;
}

// The areas the weather panel shows on the chart; the rest of the static layer's
// sources stay those installed before.
class WeatherAreaSources : public IStaticLayerSources {
public:
    explicit WeatherAreaSources(std::unique_ptr<IStaticLayerSources> before) : before_(std::move(before)) {}
    void SetBefore(std::unique_ptr<IStaticLayerSources> before) { before_ = std::move(before); }
    // The weather panel's rating of route 1 or 2 along its planned points, while the
    // panel is shown.
    std::vector<RatedRoutePoint> WeatherRating(int route) const override {
        if (WeatherDlg2 == nullptr || !WeatherDlg2->isVisible()) {
            return before_ ? before_->WeatherRating(route) : std::vector<RatedRoutePoint>{};
        }
        const std::vector<TWRoutePoint>& points = route == 1 ? WeatherDlg2->FRoute1Points : WeatherDlg2->FRoute2Points;
        std::vector<RatedRoutePoint> rated;
        rated.reserve(points.size());
        for (const TWRoutePoint& p : points) rated.push_back(RatedRoutePoint{EnginePosition{p.lon, p.lat}, p.result});
        return rated;
    }
    std::optional<RouteDraftOverlay> RouteDrafts() const override {
        return before_ ? before_->RouteDrafts() : std::nullopt;
    }
    WeatherAreaOverlay WeatherAreas() const override { return areas; }
    std::unique_ptr<IStaticLayerSources> TakeBefore() { return std::move(before_); }
    WeatherAreaOverlay areas;

private:
    std::unique_ptr<IStaticLayerSources> before_;
};

// The main window as the weather panel's download pages see it, and the panel as the
// download manager's events see it.
class WeatherDownloadLink : public QObject, public IWeatherAreaHost, public IWeatherDownloadPanel {
public:
    WeatherDownloadLink(TForm1* form, WeatherAreaSources* sources) : QObject(form), form_(form), sources_(sources) {}

    // IWeatherAreaHost
    void SetWeatherArea(const WeatherUnitRect& a) override {
        sources_->areas.downloadMin = EnginePosition{a.west, a.south};
        sources_->areas.downloadMax = EnginePosition{a.east, a.north};
        OverlayRedrawPending = true;
    }
    void ShowWeatherArea(bool on) override {
        sources_->areas.downloadAreaShown = on;
        OverlayRedrawPending = true;
    }
    void SetWeatherModelArea(const WeatherUnitRect& a) override {
        sources_->areas.modelMin = EnginePosition{a.west, a.south};
        sources_->areas.modelMax = EnginePosition{a.east, a.north};
        form_->FAreaMinLon = a.west;
        form_->FAreaMinLat = a.south;
        form_->FAreaMaxLon = a.east;
        form_->FAreaMaxLat = a.north;
        OverlayRedrawPending = true;
    }
    void ShowWeatherModelArea(bool on) override {
        sources_->areas.modelAreaShown = on;
        OverlayRedrawPending = true;
    }
    void StartAreaSelection(double maxSqDeg) override {
        form_->FAreaMaxSqDeg = maxSqDeg;
        form_->FAreaSelectMode = true;
        EditPointCount = 0;
        OverlayRedrawPending = true;
    }
    void EndAreaSelection() override {
        if (form_->FAreaSelectMode) EditPointCount = 0;  // no rubber band any more
        form_->FAreaSelectMode = false;
        OverlayRedrawPending = true;
    }
    bool AreaSelecting() const override { return form_->FAreaSelectMode; }
    void VisibleChartRect(WeatherUnitRect& out) const override {
        out.west = ChartExtent.westLon;
        out.south = ChartExtent.southLat;
        out.east = ChartExtent.eastLon;
        out.north = ChartExtent.northLat;
    }
    double ChartScale() const override {
        IChartViewForDisplay* view = form_->Chart() ? form_->Chart()->DisplayView(ChartViewId::Main) : nullptr;
        const float scale = view != nullptr ? view->GetScale() : 0.0f;
        return scale > 0.0f ? scale : form_->Scale.scaleDenominator;
    }
    bool ChartCentre(std::int32_t& lon, std::int32_t& lat) const override {
        const ViewExtent& e = ChartExtent;
        if (e.westLon == 0 && e.eastLon == 0 && e.southLat == 0 && e.northLat == 0) return false;
        lat = static_cast<std::int32_t>((static_cast<std::int64_t>(e.southLat) + e.northLat) / 2);
        // Half way east of the west edge, across the 180th meridian too.
        const std::uint32_t width = static_cast<std::uint32_t>(e.eastLon) - static_cast<std::uint32_t>(e.westLon);
        lon = static_cast<std::int32_t>(static_cast<std::uint32_t>(e.westLon) + width / 2);
        return true;
    }

    // IWeatherDownloadPanel
    std::string RequestFileName() const override { return Panel() ? Panel()->FRequestFileName : std::string(); }
    std::string RequestFolder() const override { return Panel() ? Panel()->FRequestFolder : std::string(); }
    void SetRequestFile(const std::string& name, const std::string& folder) override {
        if (Panel()) Panel()->SetRequestFile(name, folder);
    }
    bool RequestFileLabelWanted() const override { return Panel() && Panel()->RequestFileLabelWanted(); }
    void ShowRequestFileLabel() override {
        if (Panel()) Panel()->ShowRequestFileLabel();
    }

private:
    static TWeatherDlg2* Panel() { return WeatherDlg2; }
    TForm1* form_;
    WeatherAreaSources* sources_;
};

}  // namespace

void ClearWeatherDownloadAreas() {
    if (auto* sources = dynamic_cast<WeatherAreaSources*>(&StaticLayerSources())) {
        sources->areas.downloadAreaShown = false;
        sources->areas.modelAreaShown = false;
        OverlayRedrawPending = true;
    }
}

namespace {

// The manager's own words for a failed start in the language in use; the engine's and the
// system's texts stay as they came.
std::string WeatherStartFailure(const std::string& error) {
    struct Wording {
        int number;
        const char* english;
    };
    for (const Wording w : {Wording{alarmtext::kNoSystemId, kNoSystemIdError},
                            Wording{alarmtext::kNoDownloadSettings, kNoConfigurationError},
                            Wording{alarmtext::kDownloadStartFailed, kInitExceptionError},
                            Wording{alarmtext::kDownloadStartUnknown, kInitUnspecifiedError}})
        if (error == w.english) return AlarmText(w.number, w.english);
    return error;
}

}  // namespace

void TForm1::CreateWeatherDLManager() {
    g_WeatherDLManager = new WeatherDLManager();
    g_WeatherDLManager->ClientName = "Zavivu ECS";
    g_WeatherDLManager->ClientVersion = "4.7.0.0";
    if (FAILED(g_WeatherDLManager->Init())) {
        // Start-up goes on without weather downloads: listed, not a box that would hold it.
        RaiseProgramNotice(alarmcode::kWeatherServiceUnavailable,
                           AlarmText(alarmtext::kWeatherDownloads, "Weather Download Error: %1",
                                     {WeatherStartFailure(g_WeatherDLManager->ErrorText)}));
        ConnectWeatherDownloads();
        return;
    }
    ConnectWeatherDownloads();
    LoadRunningForecasts();
}

void TForm1::ConnectWeatherDownloads() {
    if (weatherDownloadLink_ == nullptr) {
        // Ours in front; the ones installed before keep the route ratings and drafts.
        auto* sources = new WeatherAreaSources(nullptr);
        sources->SetBefore(SetStaticLayerSources(std::unique_ptr<IStaticLayerSources>(sources)));
        weatherDownloadLink_ = new WeatherDownloadLink(this, sources);
    }
    auto* link = static_cast<WeatherDownloadLink*>(weatherDownloadLink_);
    const bool ready = g_WeatherDLManager != nullptr && g_WeatherDLManager->Initialized;
    if (g_WeatherDLManager != nullptr) g_WeatherDLManager->Panel = link;
    if (WeatherDlg2 == nullptr) return;
    WeatherDlg2->SetDownloads(ready ? g_WeatherDLManager : nullptr);
    WeatherDlg2->SetAreaHost(link);
    WeatherDlg2->SetConfirm([](const std::string& text, const std::string& caption) {
        return ShowMessageBox(text, caption, BoxIcon::Question, BoxButtons::YesNo) == BoxAnswer::Yes;
    });
    // The panel may have been shown before the manager started.
    if (ready) WeatherDlg2->sbtData->setEnabled(true);
}

void TForm1::WeatherDownloadAreaTick() {
    if (WeatherDlg2 == nullptr || !WeatherDlg2->RequestPageActive()) return;
    WeatherUnitRect screen;
    screen.west = ChartExtent.westLon;
    screen.south = ChartExtent.southLat;
    screen.east = ChartExtent.eastLon;
    screen.north = ChartExtent.northLat;
    WeatherDlg2->UseScreenArea(screen);
}

void TForm1::TakeWeatherDownloadArea(const EnginePosition& min, const EnginePosition& max, bool finished) {
    if (WeatherDlg2 == nullptr) return;
    WeatherDlg2->SetDownloadArea(RectOf(min, max));
    if (!finished) return;
    FAreaSelectMode = false;
    WeatherDlg2->SetMapAreaSelection(true);
}

void TForm1::LoadRunningForecasts() {
    if (g_WeatherDLManager == nullptr || g_WeatherManager == nullptr) return;
    const double now = CurrentLocalDateTime();
    bool gribDone = false, cycloneDone = false;
    for (const WeatherFileInfo& f : g_WeatherDLManager->ForecastFiles) {
        // A forecast without a start date counts from its send time, as the file list shows it.
        const double start = f.StartDate >= 0 ? f.StartDate : f.SendTime;
        if (start + std::max(0, f.Period) < now) continue;
        const std::string extension = UpperExtension(f.FileName);
        if (extension == ".GRB" && !gribDone) {
            gribDone = true;
            if (FAILED(g_WeatherManager->LoadGribFile(f.FileName)))
                platform::Trace("<TForm1::CreateWeatherDLManager> " + f.FileName + " is not loaded");
        } else if (extension == ".XML" && !cycloneDone) {
            cycloneDone = true;
            if (FAILED(g_WeatherManager->LoadCycloneFile(f.FileName)))
                platform::Trace("<TForm1::CreateWeatherDLManager> " + f.FileName + " is not loaded");
        }
        if (gribDone && cycloneDone) break;
    }
}

void TForm1::CloseWeatherDLManager() {
    if (g_WeatherDLManager != nullptr) g_WeatherDLManager->Close();
}

void TForm1::DeleteWeatherDLManager() {
    if (WeatherDlg2 != nullptr) {
        WeatherDlg2->DLTimer->stop();
        WeatherDlg2->SetDownloads(nullptr);
        WeatherDlg2->SetAreaHost(nullptr);
    }
    if (g_WeatherDLManager != nullptr) g_WeatherDLManager->Panel = nullptr;
    if (weatherDownloadLink_ != nullptr) {
        // Back to the sources installed before ours.
        auto ours = SetStaticLayerSources(nullptr);
        if (auto* mine = dynamic_cast<WeatherAreaSources*>(ours.get())) SetStaticLayerSources(mine->TakeBefore());
        delete weatherDownloadLink_;
        weatherDownloadLink_ = nullptr;
    }
    delete g_WeatherDLManager;
    g_WeatherDLManager = nullptr;
}
