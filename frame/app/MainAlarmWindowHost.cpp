#include "frame/app/MainAlarmWindowHost.h"

#include <cstring>

#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>

#include "chartdata/windows/ChartWindowHost.h"
#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartview/MapView.h"
#include "frame/app/AppWindows.h"
#include "frame/app/ChartCoreAdapter.h"
#include "frame/app/TForm1.h"
#include "frame/core/GlobalTables.h"

namespace {
chartengine::Guid GuidOf(const ObjectKey& key) {
    chartengine::Guid guid{};
    static_assert(sizeof(guid) == sizeof(key));
    std::memcpy(guid.data(), key.data(), key.size());
    return guid;
}
}  // namespace

MapView* MainAlarmWindowHost::View(bool lookAheadView) const {
    auto* core = dynamic_cast<ChartCoreAdapter*>(form_.Chart());
    return core != nullptr ? core->View(lookAheadView ? ChartViewId::Mini : ChartViewId::Main) : nullptr;
}

int MainAlarmWindowHost::ChartPanelWidth() const {
    // The alarm windows stand on the screen: where the chart ends there, or a main window
    // not at the screen's left edge puts their right edge over the side panel.
    if (form_.MainPanel != nullptr && !form_.MainPanel->isHidden())
        return form_.MainPanel->mapToGlobal(QPoint(0, 0)).x();
    if (form_.MapPanel == nullptr) return 0;
    return form_.MapPanel->mapToGlobal(QPoint(form_.MapPanel->width(), 0)).x();
}

int MainAlarmWindowHost::MainWindowHeight() const { return form_.height(); }

bool MainAlarmWindowHost::GetDangerObjectInfo(bool lookAheadView, const TDangerObject& object, TMapObjectInfo& info) {
    const MapView* view = View(lookAheadView);
    return view != nullptr && view->GetDangerObjectInfo(object.databaseName, GuidOf(object.key), &info);
}

bool MainAlarmWindowHost::GetAlarmObjectInfo(const TAlarm& alarm, TMapObjectInfo& info) {
    const MapView* view = View(false);
    return view != nullptr && view->GetAlarmObjectInfo(GuidOf(alarm.objectId), alarm.extraText, &info);
}

void MainAlarmWindowHost::SelectChartObject(const ObjectKey& key) {
    if (MapView* view = View(false)) view->SetActiveDatabaseGuid(GuidOf(key), true);
}

void MainAlarmWindowHost::ClearChartSelection() {
    if (MapView* view = View(false)) view->SetActiveDatabase(std::string(), false);
}

void MainAlarmWindowHost::SetDangerHighlight(bool on) {
    if (ChartCore* chart = form_.Chart()) chart->SetDangerHighlight(ChartViewId::Main, on, true);
}

void MainAlarmWindowHost::RequestOverlayRedraw() { OverlayRedrawPending = true; }

void MainAlarmWindowHost::RequestChartRepaint() { ChartRepaintRequested = true; }

void MainAlarmWindowHost::ShowInspector(const TMapObjectInfo& info) {
    if (KV93Inspector == nullptr) return;
    KV93Inspector->show();
    if (const MapView* view = View(false)) KV93Inspector->ShowPickedObjects(*view, info.InspectorRecords());
    // The display tick selects the first object with the next overlay redraw.
    InspectorClickPending = true;
    OverlayRedrawPending = true;
    // Activated by a call on the window at the next turn of the event loop, never by a
    // click sent to screen coordinates (which may hit another window).
    QTimer::singleShot(0, KV93Inspector, [] {
        if (KV93Inspector != nullptr && KV93Inspector->isVisible()) {
            KV93Inspector->raise();
            KV93Inspector->activateWindow();
        }
    });
}

void MainAlarmWindowHost::HideInspector() {
    if (KV93Inspector != nullptr) KV93Inspector->hide();
}

bool MainAlarmWindowHost::InspectorVisible() const { return KV93Inspector != nullptr && KV93Inspector->isVisible(); }

void MainAlarmWindowHost::SetInspectorHeight(int pixels) {
    if (KV93Inspector != nullptr) KV93Inspector->resize(KV93Inspector->width(), pixels);
}

bool MainAlarmWindowHost::AlertButtonDown() const { return form_.btnAlert != nullptr && form_.btnAlert->isChecked(); }

void MainAlarmWindowHost::ReleaseAlertButton() {
    if (form_.btnAlert == nullptr) return;
    const QSignalBlocker quiet(form_.btnAlert);
    form_.btnAlert->setChecked(false);
}

void MainAlarmWindowHost::ReleaseRouteDangerButton() { ChartWindowHost().ReleaseButton("btnRtDng"); }

bool MainAlarmWindowHost::MayCentreOnWaypoint() const {
    const QToolButton* autoButton = form_.ToolButton(QStringLiteral("AutoBtn"));
    return !(autoButton != nullptr && autoButton->isChecked()) && !EditingActive;
}

bool MainAlarmWindowHost::PixelInChartArea(std::int32_t x, std::int32_t y) const {
    return form_.MapBox != nullptr && form_.MapBox->rect().contains(x, y);
}

void MainAlarmWindowHost::CentreOn(std::int32_t lon, std::int32_t lat) {
    if (ChartCore* chart = form_.Chart()) chart->CentreOn(ChartViewId::Main, lon, lat);
}

void MainAlarmWindowHost::CopyRouteCheckResults(DangerList& dangers, DangerList& cautions) {
    // The main window keeps its copy too: its route painter and tests read it.
    form_.TakeNewRouteCheckResults();
    dangers = form_.RouteCheckDangers;
    cautions = form_.RouteCheckCautions;
}

void MainAlarmWindowHost::ShowTarget(int slot) {
    if (slot < 0 || slot >= TargetTableSize - 1) return;  // the last slot is the own AIS data
    form_.OpenTargetWindow(slot);
}
