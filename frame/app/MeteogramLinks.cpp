/*
 * Routes ship movement, chart mouse moves, clicks and route changes to the weather panel's graph.
 * FGraphSource decides which event may redraw it: 0 the clicked point, 1 the vessel, 2 the cursor.
 * The point graph follows these events mainly while the timeline is shown over a visible overlay.
 */
#include "frame/app/MeteogramLinks.h"

#include <QComboBox>
#include <QTableWidget>

#include "chartdisplay/DisplayGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/core/StaticLayerGlobals.h"
#include "platform/widgets/WeatherGraph.h"
#include "weather/WeatherManager2.h"

namespace {

bool TimelineOverOverlay() {
    return WeatherDlg2 != nullptr && WeatherDlg2->FTimelineShown && g_WeatherManager != nullptr &&
           g_WeatherManager->IsOverlayShown();
}

}  // namespace

void MeteogramFollowVessel(const geodesy::UnitPoint& ownShip) {
    if (TimelineOverOverlay() && WeatherDlg2->FGraphSource == 1) WeatherDlg2->RefreshPointGraph(&ownShip, true);
}

void MeteogramChartMouseMove(const geodesy::UnitPoint& cursor) {
    if (WeatherDlg2 == nullptr || g_WeatherManager == nullptr) return;
    // This part needs loaded data and a ready graph but not a visible overlay, so the cursor
    // values also work with the overlay hidden.
    if (WeatherDlg2->FGraphReady && WeatherDlg2->FTimelineShown && g_WeatherManager->HasData()) {
        WeatherDlg2->ShowCursorValues(cursor);
        if (WeatherDlg2->cmbGraphType->currentIndex() == 2) {
            WeatherDlg2->sgParams->viewport()->update();
            WeatherDlg2->RefreshPointGraph(&cursor, false);
            WeatherDlg2->KVWGraph->update();
        }
    }
    if (TimelineOverOverlay() && WeatherDlg2->FGraphSource == 2) WeatherDlg2->RefreshPointGraph(&cursor, true);
}

void MeteogramChartClick(const geodesy::UnitPoint& cursor) {
    if (!TimelineOverOverlay() || !WeatherDlg2->FGraphReady) return;
    // A click while the graph follows the cursor pins it to the clicked point: the source becomes
    // 0 and passes the next test. A vessel graph, source 1, ignores the click.
    if (WeatherDlg2->FGraphSource == 2) {
        WeatherDlg2->SetGraphTypeIndex(0);
        WeatherDlg2->FGraphSource = 0;
    }
    if (WeatherDlg2->FGraphSource != 0) return;
    // The point is stored for the chart and for the panel alike, and the redraw request brings the
    // chart up to date.
    WeatherPoint = EnginePosition{cursor.lon, cursor.lat};
    WeatherDlg2->FMeteogramPoint = cursor;
    WeatherDlg2->RefreshPointGraph(&cursor, true);
    OverlayRedrawPending = true;
}

bool MeteogramPointShown() {
    return WeatherDlg2 != nullptr && WeatherDlg2->FGraphReady && WeatherDlg2->FTimelineShown &&
           WeatherDlg2->FGraphSource == 0;
}

void MeteogramRouteChanged() {
    if (WeatherDlg2 == nullptr || !WeatherDlg2->isVisible()) return;
    WeatherDlg2->RefreshRouteAlarms();
    // Only graph types above 2 are rebuilt after a route change.
    if (WeatherDlg2->cmbGraphType->currentIndex() > 2) WeatherDlg2->cmbGraphTypeChange();
}
