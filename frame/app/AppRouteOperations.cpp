#include "frame/app/AppRouteOperations.h"

#include <ctime>
#include <memory>

#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/RouteLegs.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/ExchangeFiles.h"
#include "frame/app/MainLoop.h"
#include "frame/app/MessageBox.h"
#include "frame/app/TForm1.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/LanguageTexts.h"
#include "frame/core/SettingsRecord.h"
#include "routes/ReceivedRouteActivation.h"
#include "routes/RouteActivation.h"
#include "routes/RouteCalculation.h"
#include "routes/RouteMonitor.h"
#include "routes/RouteState.h"
#include "routes/WpPanelView.h"
#include "sensors/AutopilotReports.h"
#include "sensors/OwnShipState.h"
#include "sensors/RouteOutputSnapshot.h"
#include "sensors/TrackControlOutput.h"

namespace {

// The language text of the warning about legs whose turns cannot be sailed, at the
// activation and after a recalculation alike.
constexpr int kRouteLegsWarningEntry = 36;

std::string RouteLegsWarning() {
    return LanguageTextOr(kRouteLegsWarningEntry, "The route has legs that cannot be sailed.\r\n Check the route!");
}

// The route questions in the language chosen; English while no language file was read.
struct QuestionText {
    std::string text;
    std::string caption;
    BoxIcon icon;
    BoxButtons buttons;
};
QuestionText TextOf(RouteQuestion question) {
    const std::string route = LanguageTextOr(langtext::kRouteCaption, "Route");
    switch (question) {
        case RouteQuestion::Activate:
            return {LanguageTextOr(langtext::kActivateRouteQuestion, "Activate the route and start monitoring it?"),
                    route, BoxIcon::Question, BoxButtons::YesNo};
        case RouteQuestion::OffTrackStart:
            return {LanguageTextOr(langtext::kOffTrackQuestion,
                                   "The ship is off the route's lane.\nSteer back to the route?"),
                    LanguageTextOr(langtext::kOffTrackCaption, "Off track"), BoxIcon::Question, BoxButtons::YesNo};
        case RouteQuestion::ReleaseRoute:
            return {LanguageTextOr(langtext::kDropMonitoredRoute, "The monitored route will be dropped. Continue?"),
                    route, BoxIcon::Question, BoxButtons::YesNo};
        case RouteQuestion::ReceivedRoute:
            return {LanguageTextOr(langtext::kReceivedRouteQuestion,
                                   "A route was received.\nTake it as the monitored route?"),
                    route, BoxIcon::Question, BoxButtons::YesNo};
    }
    return {"", "", BoxIcon::None, BoxButtons::Ok};
}

bool Shown(const QWidget* w) { return w != nullptr && w->isVisible(); }

// The route questions and warnings open with the pointer 25 pixels left of and 60 below
// the main window's message position, the screen centre, where the box comes up.
void PointerToMessagePosition() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QPoint centre = screen->geometry().center();
        QCursor::setPos(centre.x() - 25, centre.y() + 60);
    }
}

void ShowRouteLegsWarning() {
    PointerToMessagePosition();
    ShowMessageBox(RouteLegsWarning(), "Warning !", BoxIcon::Warning);
}

class MainWindowRouteHost : public IRouteHost {
public:
    bool WpPanelShown() const override { return Form1 != nullptr && Shown(Form1->WpPanel); }
    void ShowWpPanel() override {
        if (Form1 == nullptr) return;
        Form1->WpPanel->show();
        Form1->WpPanel->raise();
        Form1->PanelsChanged = true;
        ::OverlayRedrawPending = true;
    }
    void HideWpPanel() override {
        if (Form1 == nullptr) return;
        Form1->WpPanel->hide();
        Form1->PanelsChanged = true;
        if (Shown(WpDlg)) WpDlg->hide();
    }
    void HideWpPanelForEdit() override {
        if (Form1 == nullptr) return;
        Form1->WpPanel->hide();
        Form1->PanelsChanged = true;
    }
    void ShowReadouts(const MonitorReadouts& readouts) override {
        if (Form1 != nullptr) ShowMonitorReadouts(Form1->WpPanel, readouts);
    }
    bool Ask(RouteQuestion question, std::function<void(bool)> answered) override {
        if (questionOpen_) return false;
        questionOpen_ = true;
        // The box opens after the tick that asks: the ticks go on while it is open, and
        // the state it decides about is already set.
        QTimer::singleShot(0, [this, question, answered = std::move(answered)] {
            const QuestionText t = TextOf(question);
            PointerToMessagePosition();
            const BoxAnswer answer = ShowMessageBox(t.text, t.caption, t.icon, t.buttons);
            questionOpen_ = false;
            answered(answer == BoxAnswer::Yes || answer == BoxAnswer::Ok);
        });
        return true;
    }
    bool AskNow(RouteQuestion question) override {
        const QuestionText t = TextOf(question);
        PointerToMessagePosition();
        return ShowMessageBox(t.text, t.caption, t.icon, BoxButtons::YesNo) == BoxAnswer::Yes;
    }
    bool QuestionOpen() const override { return questionOpen_; }
    void ShowTurnWarning() override {
        QTimer::singleShot(0, [] { ShowRouteLegsWarning(); });
    }
    bool PartnerRouteProgramEnabled() const override {
        QToolButton* b = Form1 != nullptr ? Form1->BarButton(QStringLiteral("btnActivate")) : nullptr;
        return b != nullptr && b->isEnabled();
    }
    bool DeletePending() const override { return ObjectDeleteMode == kDeleteRoutePending; }
    void RunRouteDelete() override {
        if (Form1 != nullptr) Form1->RtDelExecute(nullptr);
    }
    void RecalculateRoute() override { RouteOperations().RecalculateRoute(true); }
    void ApplyChartDisplaySettings() override { RouteOperations().ApplyChartDisplaySettings(); }
    void ExportRouteList(int which) override { ::ExportRouteList(which); }
    void ShowMainPanel() override {
        if (Form1 == nullptr) return;
        Form1->MainPanel->show();
        Form1->ckHide2->setChecked(false);
        Form1->ckHide2Click(false);
    }
    void ReleaseRouteToolButtons() override {
        if (Form1 == nullptr) return;
        for (const char* name : {"btnDrawRt", "btnPickRt", "btnAddRt"}) Form1->ReleaseButton(name);
    }
    void RequestOverlayRedraw(int) override { ::OverlayRedrawPending = true; }
    std::optional<geodesy::UnitPoint> PlainWheelOverPoint() const override {
        // The leg painters place it for the active leg when its wheel-over line runs
        // across the leg; (0, 0) is no point.
        if (!WheelOverAcross || (WheelOverPoint.lon == 0 && WheelOverPoint.lat == 0)) return std::nullopt;
        return WheelOverPoint;
    }
    void SetWheelOverTime(int hhmm) override { WheelOverTime = hhmm; }
    // Activation carries a chart insertion into the monitored route over (2 becomes 1):
    // the table keeps its edits out of the store until the route is edited again.
    void ResetRequiredArrivalMode() override {
        if (WpDlg != nullptr) WpDlg->TemporaryChange = WpDlg->TemporaryChange == 2 ? 1 : 0;
    }
    // The required arrival typed into the table's ETA column; monitoring shows the time
    // and the speed needed while the next stop is that waypoint.
    int RequiredArrivalWaypoint() const override { return RouteTableCalculation().requiredArrivalWaypoint; }
    std::time_t RequiredArrivalTime() const override { return RouteTableCalculation().requiredArrivalTime; }
    bool MetricRanges() const override { return Form1 != nullptr && Form1->DistanceMetric; }
    WaypointApproachTimes ApproachTimes() const override {
        if (Form1 == nullptr) return {};
        return {Form1->WaypointTimes.warningSeconds, Form1->WaypointTimes.alarmSeconds};
    }
    std::string RouteEndText() const override { return LanguageTextOr(langtext::kRouteEnd, "end"); }
    RouteShipInputs Ship() const override {
        RouteShipInputs s = IRouteHost::Ship();
        s.dataArrived = OwnPositionKnown;
        return s;
    }
    bool MainLoopReady() const override { return StartupComplete; }
    bool OverlayRedrawPending() const override { return ::OverlayRedrawPending; }

private:
    bool questionOpen_ = false;
};

MainWindowRouteHost& Host() {
    static MainWindowRouteHost host;
    return host;
}

std::unique_ptr<ReceivedRouteActivation> g_receiver;

}  // namespace

void AppRouteOperations::ActivateRoute() { ::ActivateRoute(Host()); }
bool AppRouteOperations::DeactivateRouteForEdit() { return ::DeactivateRouteForEdit(Host()); }
int AppRouteOperations::FindNextStopWaypoint() { return ::FindNextStopWaypoint(); }
void AppRouteOperations::ResendRouteSentences() { RouteSentenceCountdown = 0; }

IRouteHost& AppRouteHost() { return Host(); }

void InstallRouteOperations() {
    // Operations installed before start-up (a test's fake) stay in place.
    if (std::unique_ptr<IRouteOperations> earlier = SetRouteOperations(std::make_unique<AppRouteOperations>()))
        SetRouteOperations(std::move(earlier));
    g_receiver = std::make_unique<ReceivedRouteActivation>([] {
        Host().Ask(RouteQuestion::ReceivedRoute, [](bool yes) {
            if (yes)
                ConfirmReceivedRoute();
            else
                RejectReceivedRoute();
        });
    });
    ReceivedRouteSink = g_receiver.get();
    if (Form1 != nullptr && Form1->WpPanel != nullptr) {
        // The panel grows to hold the monitoring readouts; its buttons stay at the bottom.
        QWidget* panel = Form1->WpPanel;
        if (panel->toolTip().isEmpty()) panel->setToolTip(QStringLiteral("Course deviation"));
        panel->resize(panel->width(), 170);
        if (auto* full = panel->findChild<QWidget*>(QStringLiteral("pnWpCts")))
            full->setGeometry(2, 2, panel->width() - 4, panel->height() - 30);
        for (const char* name : {"btnWpEta", "btnWpSpd"}) {
            if (auto* b = panel->findChild<QWidget*>(QString::fromLatin1(name))) b->move(b->x(), panel->height() - 26);
        }
        BuildWpPanelControls(Form1->WpPanel->findChild<QWidget*>(QStringLiteral("pnWpCts")),
                             Form1->WpPanel->findChild<QWidget*>(QStringLiteral("pnWpCtsX")));
    }
}

void RouteDisplayStep() {
    if (RouteActivationPending && CurrentRoute != nullptr && CurrentRoute->loadPending == 0) {
        RouteActivationPending = false;
        RouteOperations().ActivateRoute();
    }
    const bool panelShown = Host().WpPanelShown();
    if (panelShown) {
        MonitorRoute(Host());
        // The monitor's values travel with the own ship to the output thread.
        PublishOwnShipState();
    }
    PublishRouteMonitorSnapshot(panelShown, AutopilotPanelShown(), AutopilotSetCourse);
}

void RouteSecondStep() { BlinkCriticalPoint(Host()); }

void RouteTenSecondStep() { CheckCriticalPoints(Host()); }

bool AppRouteOperations::RecalculateRoute(bool toGrid) { return RouteTableCalculation().RecalculateRoute(toGrid); }

void AppRouteOperations::RecalculateLeg(int n) { RouteTableCalculation().RecalculateLeg(n); }

void ConnectRouteCalculation() {
    RouteCalculation& calc = RouteTableCalculation();
    calc.clock = [] { return std::time(nullptr); };
    // The window may go before the program does: every connection asks for it anew.
    calc.cursorPosition = [] { return Form1 != nullptr ? Form1->Frame().items.cursorPos : geodesy::UnitPoint{}; };
    calc.ownShipPosition = [] { return Form1 != nullptr ? Form1->Frame().ownShip.position1 : geodesy::UnitPoint{}; };
    calc.distanceToGo = [] { return ReadRouteOutput().distanceToWaypoint; };
    calc.routeMonitored = [] { return Form1 != nullptr && Form1->WpPanel != nullptr && Form1->WpPanel->isVisible(); };
    calc.clearPendingRefresh = [] {
        if (Form1 != nullptr) Form1->RouteTableRefreshDelay = 0;
    };
    calc.routeToolDown = [] {
        QToolButton* button = Form1 != nullptr ? Form1->ToolButton(QStringLiteral("RouteBtn")) : nullptr;
        return button != nullptr && button->isChecked();
    };
    calc.requestOverlayRedraw = [](int) { OverlayRedrawPending = true; };
    calc.composeFrame = [] {
        if (Form1 != nullptr) Form1->Frame().ComposeChartFrame(false);
    };
    // The warning waits for the recalculation to end: it runs inside chart clicks and
    // the 1 s tick, which a modal box must not hold up.
    calc.showTurnWarning = [] {
        if (Form1 == nullptr) return;
        QTimer::singleShot(0, Form1, [] { ShowRouteLegsWarning(); });
    };
}
