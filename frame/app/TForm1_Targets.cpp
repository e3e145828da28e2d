// The target table and the AIS decoder connected to the main window: what they read of
// the window (own position known, main-view pixels, chart orientation) and the target
// work of the 1 s tick.
#include <ctime>

#include <QComboBox>
#include <QToolButton>

#include <QPushButton>
#include "alarms/AlarmManager.h"
#include "chartdisplay/ChartFrame.h"
#include "chartdisplay/ChartViewForDisplay.h"
#include "chartdisplay/DisplayGlobals.h"
#include "frame/app/AisMessageLinks.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/MainLoop.h"
#include "frame/app/MainWindowIndicators.h"
#include "frame/app/MarinerStoreHost.h"
#include "frame/app/TForm1.h"
#include "frame/app/TickTargets.h"
#include "frame/core/GlobalTables.h"
#include "platform/win/Trace.h"
#include "sensors/AisRadarHandlers.h"
#include "sensors/SerialInput.h"
#include "sensors/TargetUpdate.h"

#include "sensors/AisStationFile.h"
#include "sensors/TAisDbDlg.h"

namespace {
// Where a target lies when the main view cannot place it: far off any screen.
constexpr int kOffScreenPixel = 30000;
}  // namespace

void TForm1::ConnectTargetTable() {
    TargetLinks.ownPositionKnown = [] { return OwnPositionKnown; };
    // Through Form1, which is null once the window is gone.
    TargetLinks.positionToPixel = [](const EnginePosition& pos) {
        int x = 0, y = 0;
        ChartCore* chart = Form1 != nullptr ? Form1->Chart() : nullptr;
        if (chart == nullptr ||
            !chart->ViewPositionToPixel(ChartViewId::Main, geodesy::UnitPoint{pos.lon, pos.lat}, x, y))
            return PixelPoint{kOffScreenPixel, kOffScreenPixel};
        return PixelPoint{x, y};
    };
    AisRadarHooks.chartOrientationEntry = [] {
        return Form1 != nullptr && Form1->DispMode != nullptr ? Form1->DispMode->currentIndex() : 0;
    };
    // The radar's range scale or rotation changed: a radar-slaved chart follows it at the
    // next display tick.
    AisRadarHooks.radarDisplayChanged = [] {
        if (Form1 != nullptr) TakeRadarDisplay(*Form1);
    };
    // The station file as the mariner store opened it (AisFiles): a returning vessel gets
    // its stored static data back, and each first static data message stores them.
    static AisStationFile stationFile;
    TargetLinks.stations = &stationFile;
    AisDataWindowHooks.mainWindowFrame = [](QRect& mainWindow, int& mainPanelWidth) {
        if (Form1 == nullptr || Form1->MainPanel == nullptr) return false;
        mainWindow = Form1->geometry();
        // What lies right of the chart the navigator sees: the side panel, and the banner
        // and monitoring box, which reach a little further left.
        const QRect chart = Form1->isVisible() ? Form1->ChartPanelArea() : QRect();
        mainPanelWidth = chart.isValid() ? mainWindow.right() - chart.right() : Form1->MainPanel->width();
        return true;
    };
    AisDataWindowHooks.windowHidden = [] {
        if (Form1 != nullptr && Form1->btnAisDb != nullptr) Form1->btnAisDb->setChecked(false);
    };
    // stationForReplay and startReplay belong to the replay window, which connects them.
    ConnectTargetWindows();
}

void TakeRadarDisplay(TForm1& form) {
    ChartFrame& frame = form.Frame();
    form.Scale.radarRangeChanged = true;
    form.Scale.radarRangeNm = RadarRangeScale;
    form.ScaleApplyPending = true;
    const char letter = RadarDisplayRotation;
    const bool turned = letter != 0 && letter != frame.radarRotationLetter;
    if (letter != 0) frame.radarRotationLetter = letter;
    frame.autoFollowInputs.radarCourseUpReference = CourseUpReference;
    if (!form.ExternalOrientation) return;
    ChartPictureReady = true;
    // A slaved chart turns with the radar at once, not when the ship next leaves its margin.
    if (turned) form.FollowRecentrePending = true;
}

void TForm1::TargetsSecond() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    MoveSimulatedTargets(static_cast<std::int32_t>(now));
    // The chart follows the ship: the targets' pixels go with it.
    RefreshTargetPixels();
    AddTargetHistoryPoints(static_cast<std::int32_t>(now), local.tm_min, targetHistoryMinute_);
    // Radar targets are placed only in a second in which a position fix arrived.
    InputRequests.positionReceived = false;
}

void TForm1::OpenTargetWindow(int slot, bool navigatorOpened) {
    if (CheckedTargetSlot(slot) < 0) return;
    SelectedTargetSlot = slot;
    SelectedTargetId = TargetTable[slot].key;
    SelectedTargetKind = TargetTable[slot].kind;
    if (ArpaDlg != nullptr) ArpaDlg->ShowTarget(navigatorOpened);
}

void TForm1::ConnectTargetWindows() {
    TargetLinks.refreshTargetWindow = [](int) {
        if (ArpaDlg != nullptr && ArpaDlg->isVisible()) ArpaDlg->Update();
    };
    TargetWindowLinks& w = TargetWindowHooks;
    w.clearAlarm = [](int key, int code) {
        if (TheAlarmManager != nullptr) TheAlarmManager->ClearAlarm(key, static_cast<AlarmCode>(code));
    };
    w.acknowledgeByKey = [](int key) { return TheAlarmManager != nullptr && TheAlarmManager->AcknowledgeByKey(key); };
    w.releaseTargetSlot = [](int slot) {
        if (Form1 != nullptr) Form1->ReleaseTargetSlot(slot);
    };
    w.redraw = [] { OverlayRedrawPending = true; };
    w.refreshAlarmList = [] {
        if (AlarmList != nullptr && AlarmList->isVisible()) AlarmList->RefreshGrid();
    };
    w.arrangeFloatingPanels = [] {
        if (Form1 != nullptr) Form1->ArrangeFloatingPanels();
    };
    w.setKeypadMode = [](int mode) {
        if (Form1 != nullptr) Form1->Keypad.KeypadMode = mode;
    };
    w.targetOnScreen = [](int slot) -> std::optional<QPoint> {
        // Not while the program ends: the chart views may be gone already.
        if (Form1 == nullptr || Exiting || !Form1->isVisible() || Form1->MapBox == nullptr ||
            CheckedTargetSlot(slot) < 0 || !Form1->Chart())
            return std::nullopt;
        IChartViewForDisplay* view = Form1->Chart()->DisplayView(ChartViewId::Main);
        IntPoint pixel{};
        const Arpa_typ& t = TargetTable[slot];
        if (view == nullptr || !view->PositionToPixel(geodesy::UnitPoint{t.pos.lon, t.pos.lat}, pixel) ||
            !Form1->MapBox->rect().contains(QPoint(pixel.x, pixel.y)))
            return std::nullopt;
        return Form1->MapBox->mapToGlobal(QPoint(pixel.x, pixel.y));
    };
    // The mariner store keeps the target's history as a track.
    w.saveTargetTrack = [](int slot) {
        if (!ObjectStore().SaveTargetTrack(slot))
            platform::Trace("<TArpaDlg::SaveClick> The track of slot " + std::to_string(slot) + " was not stored");
        OverlayRedrawPending = true;
    };
    // The transponder link, the AIS messages and the transponder's alarms.
    ConnectAisMessageLinks();
    w.showSimulatedTargetWindow = [] {
        if (SimDlg != nullptr) SimDlg->show();
    };
    w.hideSimulatedTargetWindow = [] {
        if (SimDlg != nullptr) SimDlg->hide();
    };
    SimulatedTargetHooks.chartCentre = [](EnginePosition& centre) {
        ChartCore* chart = Form1 != nullptr ? Form1->Chart() : nullptr;
        return chart != nullptr && chart->ViewCentre(ChartViewId::Main, centre.lon, centre.lat);
    };
    SimulatedTargetHooks.chartArea = [] { return Form1 != nullptr ? Form1->ChartPanelArea() : QRect(); };
    SimulatedTargetHooks.showTargetButton = [] {
        if (Form1 != nullptr) ShowRadarTargetButton(*Form1);
    };
}

void ShowRadarTargetButton(TForm1& form) {
    QToolButton* button = form.ToolButton(QStringLiteral("Arpa1Btn"));
    if (button == nullptr) return;
    // The tool bar hides its buttons through their actions: the action is shown.
    if (!form.ToolBarItemShown(button)) {
        form.ShowToolBarItem(button, true);
        form.FitToolBarToScreen();
    }
    button->setEnabled(true);
    button->setChecked(true);
    OverlayRedrawPending = true;
}
