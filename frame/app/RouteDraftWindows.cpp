#include "frame/app/RouteDraftWindows.h"

#include <QComboBox>
#include <QPushButton>
#include <QToolButton>
#include <memory>

#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/StaticLayerSources.h"
#include "frame/app/AppWindows.h"
#include "frame/app/ChartCore.h"
#include "frame/app/RouteOperations.h"
#include "frame/app/TForm1.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/R_typ.h"
#include "mariner/MarkEditing.h"
#include "routes/CRoutesManager.h"
#include "routes/IRouteDraftStore.h"
#include "routes/TCRoutesDlg.h"
#include "routes/TSarDlg.h"
#include "sensors/TSimDlg.h"

int DraftPointLane = -1;
std::uint8_t ChartPickPending = 0;

bool RouteDraftButtonAllowed() {
    if (RoutesManager == nullptr || !RoutesManager->Initialised() || CurrentRoute == nullptr) return false;
    if (CurrentRoute->loadPending != 0 || ObjectDeleteMode == kDeleteRoutePending) return false;
    return !(CurrentRoute->id != 0 && ChartPickPending != 0);
}

namespace {

// The main window's route drawing as the draft creation uses it.
class MainWindowDraftStore : public IRouteDraftStore {
public:
    explicit MainWindowDraftStore(TForm1& form) : form_(form) {}

    void HideRouteTable() override {
        if (WpDlg != nullptr && WpDlg->isVisible()) WpDlg->hide();
    }
    bool StartNewRoute() override {
        form_.RtDrawExecute();
        DraftPointLane = -1;
        return CurrentRoute != nullptr && CurrentRoute->id == 0;
    }
    void SetRouteHeader(int speed, int lane, int turnRadius, const std::string& name) override {
        if (CurrentRoute == nullptr) return;
        R_typ& route = *CurrentRoute;
        route.defaultSpeed = static_cast<std::int16_t>(speed);
        route.defaultLane = static_cast<std::int16_t>(lane);
        route.defaultTurnRadius = static_cast<std::int16_t>(turnRadius);
        std::snprintf(route.name, sizeof route.name, "%s", name.c_str());
    }
    void AddDraftPoint(const geodesy::UnitPoint& position, int counter, int lane) override {
        if (CurrentRoute == nullptr || counter < 1 || counter > MaxWaypoints) return;
        R_typ& route = *CurrentRoute;
        WP_typ& wp = route.wp[counter - 1];
        wp.lon = position.lon;
        wp.lat = position.lat;
        DraftPointLane = lane;
        form_.AddEditPoint({position.lon, position.lat}, kEditKindRouteDraft, false, counter);
        EditPointCount = counter;
        route.count = counter;
    }
    void RouteTableFollows(int counter) override {
        RouteOperations().RecalculateRoute(true);
        if (form_.SelectRouteTableRow) form_.SelectRouteTableRow(counter + 1);
    }
    void FinishRoute() override {
        DraftPointLane = -1;
        OverlayRedrawPending = true;
        form_.RtOkExecute(nullptr);
    }

private:
    TForm1& form_;
};

class DraftWindowHost : public RouteDraftWindowHost {
public:
    explicit DraftWindowHost(TForm1& form) : form_(form), store_(form) {}

    void DraftWindowShown(bool shown) override {
        // The control keyboard types letters and digits into the window while it shows.
        form_.Keypad.KeypadMode = shown ? 2 : 0;
        form_.ArrangeFloatingPanels();
        if (QToolButton* b = form_.BarButton(QStringLiteral("btnCRoutes"))) b->setChecked(shown);
        // The chart click no longer picks for a hidden window.
        if (!shown) RestrictionPickState = -1;
    }
    bool CentreMainChartOn(const geodesy::UnitPoint& position) override {
        ChartCore* chart = form_.Chart();
        if (chart == nullptr || chart->DisplayView(ChartViewId::Main) == nullptr) return false;
        if (QToolButton* autoBtn = form_.ToolButton(QStringLiteral("AutoBtn")); autoBtn && autoBtn->isChecked())
            autoBtn->click();
        chart->CentreOn(ChartViewId::Main, position.lon, position.lat);
        OverlayRedrawPending = true;
        return true;
    }
    std::string LanguageName() const override {
        const auto* box = form_.findChild<QComboBox*>(QStringLiteral("cmbLanguage"));
        return box != nullptr ? box->currentText().toStdString() : std::string();
    }
    IRouteDraftStore* DraftStore() override { return &store_; }

private:
    TForm1& form_;
    MainWindowDraftStore store_;
};

// The search patterns are stored through the main window's point entry.
class SarHost : public SarWindowHost {
public:
    explicit SarHost(TForm1& form) : form_(form) {}

    std::optional<geodesy::UnitPoint> ChartCentre() const override {
        std::int32_t lon = 0, lat = 0;
        if (form_.Chart() == nullptr || !form_.Chart()->ViewCentre(ChartViewId::Main, lon, lat)) return std::nullopt;
        return geodesy::UnitPoint{lon, lat};
    }
    void AddPatternPoint(const geodesy::UnitPoint& position, int counter, bool asLine) override {
        const int kind = kEditKindSarOffset + (asLine ? kObjectLine : kObjectRoute);
        if (!asLine) {
            if (CurrentRoute == nullptr || counter < 1 || counter > MaxWaypoints) return;
            WP_typ& wp = CurrentRoute->wp[counter - 1];
            wp.lon = position.lon;
            wp.lat = position.lat;
        }
        form_.AddEditPoint({position.lon, position.lat}, kind, false, counter);
        EditPointCount = counter;
    }
    void FinishRoute() override {
        RouteForward = true;
        if (CurrentRoute != nullptr) CurrentRoute->mode = kRouteDrawing;
        form_.RtOkExecute(nullptr);
    }
    void FinishLine() override {
        form_.LiOkExecute(nullptr);
        if (QToolButton* symbols = form_.ToolButton(QStringLiteral("SymbolBtn"))) symbols->setChecked(true);
        RouteOperations().UpdateDataCopyPanel();
        OverlayRedrawPending = true;
    }
    void CancelPressed() override { form_.RtOkExecute(nullptr); }
    void Hidden() override {
        ChartPickPending = 0;
        if (QToolButton* b = form_.BarButton(QStringLiteral("btnSar"))) b->setChecked(false);
    }
    // The quadrant grids are drawn anew with the next picture.
    void RequestChartRefresh() override { OverlayRedrawPending = true; }
    std::string CancelCaption() const override {
        if (SimDlg != nullptr) {
            if (const auto* cancel = SimDlg->findChild<QPushButton*>(QStringLiteral("CancelBtn")))
                return cancel->text().toStdString();
        }
        return "Cancel";
    }

private:
    TForm1& form_;
};

// The drafts for the static layer, read from the manager while it draws; everything else
// from the sources installed before.
class DraftLayerSources : public IStaticLayerSources {
public:
    explicit DraftLayerSources(std::unique_ptr<IStaticLayerSources> previous) : previous_(std::move(previous)) {}

    std::vector<RatedRoutePoint> WeatherRating(int route) const override {
        return previous_ ? previous_->WeatherRating(route) : std::vector<RatedRoutePoint>{};
    }
    WeatherAreaOverlay WeatherAreas() const override {
        return previous_ ? previous_->WeatherAreas() : WeatherAreaOverlay{};
    }
    std::optional<RouteDraftOverlay> RouteDrafts() const override {
        if (RoutesManager == nullptr) return previous_ ? previous_->RouteDrafts() : std::nullopt;
        const CRoutesManager& m = *RoutesManager;
        RouteDraftOverlay o;
        o.outlineShown = m.PassageGeometryShown();
        for (const UnitPoint& p : m.PassageGeometry()) o.outline.push_back({p.lon, p.lat});
        o.windowVisible = CRoutesDlg != nullptr && CRoutesDlg->isVisible();
        for (const TCRoutesRestriction& r : m.Restrictions())
            o.restrictions.push_back({{r.start.lon, r.start.lat}, {r.end.lon, r.end.lat}});
        for (const TCRoutesLeg& leg : m.Legs()) {
            RouteDraftOverlay::Leg l;
            l.computed = leg.computed;
            for (const TCRoutesWaypoint& w : leg.waypoints) l.points.push_back({w.lon, w.lat});
            o.legs.push_back(std::move(l));
        }
        if (o.outline.empty() && !o.windowVisible) return std::nullopt;
        return o;
    }

private:
    std::unique_ptr<IStaticLayerSources> previous_;
};

}  // namespace

void InstallRouteDraftWindows(QWidget* mainWindow) {
    auto* form = qobject_cast<TForm1*>(mainWindow);
    if (form == nullptr) return;
    static DraftWindowHost* draftHost = nullptr;
    delete draftHost;
    draftHost = new DraftWindowHost(*form);
    if (CRoutesDlg != nullptr) CRoutesDlg->SetHost(draftHost);
    static SarHost* sarHost = nullptr;
    delete sarHost;
    sarHost = new SarHost(*form);
    if (SarDlg != nullptr) SarDlg->SetHost(sarHost);
    // Installed over whatever was there; a second call does not stack another layer.
    std::unique_ptr<IStaticLayerSources> previous = SetStaticLayerSources(nullptr);
    if (dynamic_cast<DraftLayerSources*>(previous.get()) != nullptr) {
        SetStaticLayerSources(std::move(previous));
        return;
    }
    SetStaticLayerSources(std::make_unique<DraftLayerSources>(std::move(previous)));
}
