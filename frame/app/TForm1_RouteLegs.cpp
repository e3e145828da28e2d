// The main window's route legs: the leg painters over the main chart, the route check of
// the current route and its countdown in the 1 s tick.
#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPalette>

#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/RouteLegs.h"
#include "chartview/CThreadData.h"
#include "frame/app/AppWindows.h"
#include "frame/app/MainWindowIndicators.h"
#include "frame/app/RouteCheckResults.h"
#include "frame/app/TForm1.h"
#include "frame/core/DisplayStateRecord.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/LanguageTexts.h"
#include "frame/core/NavigationMath.h"
#include "frame/core/OwnShipState.h"
#include "frame/core/SettingsRecord.h"
#include "frame/core/TextPlaces.h"

namespace {

// Seconds the check panel shows a started check; the other route waits as long.
constexpr int kRouteCheckSeconds = 60;
// Kept in a route's checkTimer in place of seconds: above 0 a check is running and counts down, 0
// means none, and this value marks a route waiting for the other one's check to end.
constexpr int kCheckPending = -1;

// At most seven points are copied and leg.count is cut to match, so a polygon of nine points gives
// a leg of its first seven.
TRouteCheckLeg ToCheckLeg(const RouteCheckPolygon& polygon) {
    TRouteCheckLeg leg;
    leg.value = polygon.leg;
    leg.flag = polygon.corner ? 1 : 0;
    const int count = std::min<int>(static_cast<int>(polygon.points.size()), 7);
    for (int i = 0; i < count; ++i) {
        // Longitude goes into index 0 and latitude into index 1; swapping them would mirror the
        // leg's position.
        leg.points[i][0] = polygon.points[static_cast<std::size_t>(i)].lon;
        leg.points[i][1] = polygon.points[static_cast<std::size_t>(i)].lat;
    }
    leg.count = count;
    return leg;
}

}  // namespace

// Gathers the globals the leg painters need into one value. It is built anew for every leg, so a
// leg sees the route, scale and switches as they are at that call.
RouteLegScene TForm1::CurrentRouteLegScene() {
    RouteLegScene s;
    s.route = CurrentRoute;
    s.primary = CurrentRoute == &PrimaryRoute;
    IChartViewForDisplay* view = chart_ ? chart_->DisplayView(ChartViewId::Main) : nullptr;
    s.view = view;
    s.pixelsPerMile = PixelsPerMile;
    s.chartRotation = ChartRotation;
    s.scaleStep = Scale.scaleStep;
    s.textScale = TextScaleFactor;
    s.clientRect = MapBox != nullptr ? MapBox->rect() : QRect();
    // The route table's lane box follows the Boat page's switch; without the table the
    // switch itself counts.
    const QCheckBox* showLanes =
        WpDlg != nullptr ? WpDlg->findChild<QCheckBox*>(QStringLiteral("ckShowLanes")) : nullptr;
    s.lanesShown = showLanes != nullptr ? showLanes->isChecked() : DisplayStateRecord.routeLanesDrawn != 0;
    s.weatherWindowVisible = WeatherDlg2 != nullptr && WeatherDlg2->isVisible();
    s.infoLane = SettingsRecord.info_lane != 0;
    s.waypointPanelVisible = WpPanel != nullptr && WpPanel->isVisible();
    s.wheelOverSetting = SettingsRecord.wp_wol;
    s.activeWaypoint = ActiveWaypoint;
    s.wheelOverTime = WheelOverTime;
    s.enteringPointCount = EditPointCount;
    s.cornerBitsOnWaypoint = RouteOriginFlag != 0;
    s.extendBounds = true;
    s.ownShip = geodesy::ToUnits({OwnShipState.position1Lat, OwnShipState.position1Lon});
    const QPalette palette = QApplication::palette();
    s.grayText = palette.color(QPalette::Disabled, QPalette::Text);
    s.buttonFace = palette.color(QPalette::Button);
    // Without a chart or its main view the queue function stays unset, and no leg can be handed
    // over for a check.
    if (chart_ && view != nullptr) {
        ChartCore* chart = chart_.get();
        // The lambda holds a plain pointer to the chart, so a scene must not be kept longer than
        // chart_. Here each scene lives only for one painter call.
        s.queue = [chart](const RouteCheckPolygon& polygon) {
            return chart->AddRouteCheckLeg(ChartViewId::Main, ToCheckLeg(polygon));
        };
    }
    return s;
}

void TForm1::DrawRouteLeg(QPainter* canvas, int n, bool withCorridor, bool queueForCheck) {
    if (CurrentRoute == nullptr) return;
    ::DrawRouteLeg(canvas, CurrentRouteLegScene(), n, withCorridor, queueForCheck);
}

// False without a current route; otherwise the free painter's own result is passed on.
bool TForm1::DrawGreatCircleLeg(QPainter* canvas, int n, int width) {
    if (CurrentRoute == nullptr) return false;
    return ::DrawGreatCircleLeg(canvas, CurrentRouteLegScene(), n, width);
}

// The label is made at the first showing and reused afterwards; hiding never creates it. As a
// child of MapBox it is deleted with the chart widget.
void ShowCheckPanel(TForm1& form, bool shown, const QString& text) {
    // A reference to the form's pointer, so that the label created below is remembered there.
    QLabel*& panel = form.CheckPanel;
    QWidget* chart = form.MapBox;
    if (!shown) {
        if (panel != nullptr) panel->hide();
        return;
    }
    if (panel == nullptr && chart != nullptr) {
        panel = new QLabel(chart);
        panel->setObjectName(QStringLiteral("CheckPanel"));
        panel->setTextFormat(Qt::PlainText);
        panel->setAlignment(Qt::AlignCenter);
        panel->setAutoFillBackground(true);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Raised);
    }
    if (panel != nullptr) {
        // The tooltip colours are fetched at each showing, so a palette changed in between is
        // followed.
        QPalette palette = panel->palette();
        palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::ToolTipBase));
        palette.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::ToolTipText));
        panel->setPalette(palette);
        panel->setText(text);
        panel->adjustSize();
        // A margin is added, then a minimum size applied: a text of 100 x 14 pixels becomes 160 x
        // 24, one of 200 x 20 becomes 224 x 28.
        panel->resize(std::max(panel->width() + 24, 160), std::max(panel->height() + 8, 24));
        panel->move(std::max(0, (chart->width() - panel->width()) / 2), 40);
        panel->show();
        panel->raise();
        // Painted at once, because CheckRoute goes on working in the same call and the event loop
        // would show the panel only afterwards.
        panel->repaint();
    }
}

// Works on CurrentRoute, so a caller wanting the other route swaps that pointer around the call.
// If the other route's check is running, this one is only marked as waiting; if its own is
// running, it starts over with the full time.
void TForm1::CheckRoute() {
    if (CurrentRoute == nullptr) return;
    R_typ& route = *CurrentRoute;
    const int count = std::clamp(std::int32_t{route.count}, 0, MaxWaypoints);
    if (count == 0) return;
    const bool primary = &route == &PrimaryRoute;
    const R_typ& other = primary ? SecondaryRoute : PrimaryRoute;
    if (other.checkTimer > 0) {
        route.checkTimer = kCheckPending;
        return;
    }

    ShowCheckPanel(*this, true,
                   QString::fromStdString(
                       TextWithValues(LanguageFileText("Nmea", "c1", "Checking route %1"), {primary ? "1" : "2"})));
    route.checkTimer = kRouteCheckSeconds;

    if (chart_) chart_->ClearRouteCheckLegs(ChartViewId::Main);
    // The turns of all waypoints are calculated in a loop of their own, before the first leg is
    // queued.
    for (int n = 0; n < count; ++n) CalcWaypointTurn(n, geodesy::UnitPoint{});
    // The legs are queued from their positions alone: nothing needs drawing for the check.
    for (int n = 0; n + 1 < count; ++n) DrawRouteLeg(nullptr, n, true, true);
    if (chart_) chart_->StartRouteCheck(ChartViewId::Main);
}

// Looks at the primary route first and starts at most one waiting check.
void StartPendingRouteChecks(TForm1& form) {
    if (PrimaryRoute.checkTimer > 0 || SecondaryRoute.checkTimer > 0) return;
    R_typ* const kept = CurrentRoute;
    for (R_typ* route : {&PrimaryRoute, &SecondaryRoute}) {
        if (route->checkTimer != kCheckPending) continue;
        // Cleared before the call, since CheckRoute returns early for an empty route and would
        // otherwise leave it waiting forever.
        route->checkTimer = 0;
        CurrentRoute = route;
        form.CheckRoute();
        // One check at a time: the other waits for this one's results.
        break;
    }
    CurrentRoute = kept;
}

// A waiting check is merely cancelled. Ending a running one hides the panel and lets the other
// route start; the timer must be 0 by then, or StartPendingRouteChecks would return at once.
void EndRouteCheck(TForm1& form, R_typ& route) {
    if (route.checkTimer == 0) return;
    const bool running = route.checkTimer > 0;
    route.checkTimer = 0;
    if (!running) return;
    if (form.CheckPanel != nullptr) form.CheckPanel->hide();
    StartPendingRouteChecks(form);
}

void TForm1::RouteCheckTick() {
    R_typ* const routes[2] = {&PrimaryRoute, &SecondaryRoute};
    bool ended[2] = {false, false};
    // Both timers are counted before any end is handled. In a single loop, a check of the
    // secondary route started by the primary's end would lose its first second in the same tick.
    for (int i = 0; i < 2; ++i) {
        R_typ& r = *routes[i];
        // Only the step from 1 to 0 counts as an end; idle (0) and waiting (-1) timers are left
        // alone.
        if (r.checkTimer > 0) ended[i] = --r.checkTimer == 0;
    }
    for (int i = 0; i < 2; ++i) {
        if (!ended[i]) continue;
        // Hidden before the waiting check starts, because CheckRoute shows the same panel again
        // for the other route.
        if (CheckPanel != nullptr) CheckPanel->hide();
        R_typ& other = *routes[1 - i];
        if (other.checkTimer != kCheckPending) continue;
        other.checkTimer = 0;
        R_typ* const kept = CurrentRoute;
        CurrentRoute = &other;
        CheckRoute();
        CurrentRoute = kept;
    }
}
