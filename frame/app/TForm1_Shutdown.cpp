// The ordered exit of the main window, fatal messages, the destructor and CloseDevices.
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "alarms/AlarmManager.h"
#include "chartdisplay/DisplayGlobals.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/AppPalette.h"
#include "frame/app/AppWindows.h"
#include "frame/app/FinalRouteOutput.h"
#include "frame/app/Link3DLink.h"
#include "frame/app/MainFrameItems.h"
#include "frame/app/MarinerStoreHost.h"
#include "frame/app/MessageBox.h"
#include "frame/app/ProcessWindows.h"
#include "frame/app/TForm1.h"
#include "frame/app/Viewer3DWindowFromLink.h"
#include "frame/app/VoyageRecordsWiring.h"
#include "languages/LanguageMessages.h"
#include "platform/win/GuiWatchdog.h"

#include "chartdata/windows/ChartWindowHost.h"
#include "frame/app/TOffDlg.h"
#include "frame/app/TfrmSplash.h"
#include "frame/app/VoyageRecords.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/Navtex.h"
#include "frame/core/SettingsFile.h"
#include "frame/core/SettingsRecord.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/win/PowerOff.h"
#include "platform/win/Trace.h"
#include "routes/RouteState.h"
#include "sensors/ComOutThread.h"
#include "sensors/DepthRecording.h"
#include "sensors/MonitorOutput.h"
#include "sensors/NetworkInput.h"
#include "sensors/OwnShipState.h"
#include "sensors/RadarManager3.h"
#include "sensors/SerialInput.h"

namespace {

void PointerBelowScreenCentre() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // The centre as half the screen's width and height (QRect::center() lies a pixel
        // left of and above it on a screen of even size).
        const QRect area = screen->geometry();
        QCursor::setPos(area.x() + area.width() / 2 - 25, area.y() + area.height() / 2 + 60);
    }
}

// The control keyboard's backlight level sent when the program ends.
constexpr int kExitBacklight = 10;
// The starter program that opened this one closes with it.
constexpr const char* kStarterWindowTitle = "Ruruzastart";

void Wait(std::chrono::milliseconds ms) {
    if (ms.count() > 0) std::this_thread::sleep_for(ms);
}

// The route and its monitoring end, and one output pass sends the route-cleared
// sentences; the pass runs on the output thread and is given ExitWait to send them
// before the ports close.
void EndRouteMonitoringForExit(TForm1& form) {
    PrimaryRoute.id = 0;
    PrimaryRoute.mode = kRouteEmpty;
    PrimaryRoute.loadPending = 0;
    RouteMonitor = RouteMonitorState{};
    form.WpPanel->hide();
    PublishClearedRoute();
    if (StartupComplete && ComOutThreadRunning()) {
        SignalComOut();
        Wait(form.ExitWait);
    }
}

}  // namespace

void TForm1::StopTimers() {
    for (QTimer* t : messageTimers_) t->stop();
    for (QTimer* t : threadTimers_) t->stop();
    platform::GuiWatchdog::Instance().Pause();
}

void TForm1::ExitExecute(QObject* sender) {
    if (Exiting) return;
    if (Options.placeNames) {
        const int state = placeName_.State();
        if (state == kPlaceNameBusy || state == kPlaceNameWaitsForPosition) return;  // the place-name program is busy
    }
    if (sender != nullptr) {
        ExitToDesktop = true;
        // A route-replication marker put into the program folder since start-up (by the
        // service engineer, with no volume mounted to announce it) takes effect here too.
        CheckReplicationFlag();
        if (OffDlg != nullptr) OffDlg->show();
        return;
    }
    OrderedExit();
}

void TForm1::ExitOnSignal(int signalNumber) {
    if (Exiting) return;  // an exit is already under way
    platform::Trace("<TForm1::ExitOnSignal> Signal " + std::to_string(signalNumber) + ": ordered exit");
    // The place-name program's busy state is not waited for: the signal's sender expects
    // the program to end. A signal never powers the computer off.
    ExitToDesktop = true;
    OrderedExit();
    StopTimers();
    CloseDevices();
}

bool TForm1::SaveAll(bool restoreSystemColours) {
    SettingsSaveContext context;
    context.startupComplete = StartupComplete;
    // The own ship's position (the sensors' reference position, where start-up puts the
    // ship back); without one the chart centre keeps the place the navigator looked at.
    if (OwnShipState.position1Lat != 0.0 || OwnShipState.position1Lon != 0.0) {
        context.ownLon = geodesy::LonToUnits(OwnShipState.position1Lon);
        context.ownLat = geodesy::LatToUnits(OwnShipState.position1Lat);
    } else if (chart_) {
        chart_->ViewCentre(ChartViewId::Main, context.ownLon, context.ownLat);
    }
    context.copyAfter = SettingsRecord.copy_after;
    context.conningMode = SettingsRecord.conning;
    context.screenWidth = screenW_;
    context.screenHeight = screenH_;
    // Where the navigator left the 3D viewer's window, for the next start.
    context.viewer3D = Viewer3DWindowFromLink(*this);
    // The station selection goes to the record with the save, whoever changed it.
    std::vector<std::uint8_t> navtexSelection(kNavtexStationCount);
    for (int i = 0; i < kNavtexStationCount; ++i) navtexSelection[i] = NavtexStations[i].selected;
    context.navtexSelection = navtexSelection;
    context.restoreSystemColours = [] { RestoreAppPalette(); };
    const SaveSettingsResult saved = SaveSettings(restoreSystemColours, context);
    bool ok = !saved.refused && saved.settingsRecordWritten && saved.displayStateWritten && saved.settingsFileWritten;
    if (SettingsRecord.show_navtex != 0 && StartupComplete) {
        ok = SaveNavtexMessages(NavtexMessageFile(), NavtexMessages, NavtexRingPosition) && ok;
    }
    platform::Trace(std::string("<TForm1::ExitExecute> Settings ") + (ok ? "saved" : "not saved"));
    return ok;
}

void TForm1::OrderedExit() {
    PointerBelowScreenCentre();
    // The monitor is left at its night backlight.
    if (SendMonitorCommand) SendMonitorCommand(kMonitorBacklightNight);
    // The control keyboard's backlight goes down with the program.
    if (StartupComplete && ControlKeyboardConnected()) controlKeyboard_->PutString(BacklightCommand(kExitBacklight));
    // A track still being recorded is closed, so that its stored header holds its end,
    // length and point count; the next start records into no closed track.
    if (SettingsRecord.RecordingTrackId != 0) {
        VoyageRecords().CloseOwnTrack();
        SettingsRecord.RecordingTrackId = 0;
    }
    // The autopilot and the other systems learn that the route is no longer followed.
    if (WpPanel != nullptr && WpPanel->isVisible()) EndRouteMonitoringForExit(*this);
    // The tide data set the tide window switched on goes off again before the settings
    // are saved, so Supplementary.ini keeps the navigator's own choice.
    if (TideWin != nullptr) TideWin->ReleaseForExit();
    // A pending weather request is stored for the next start.
    CloseWeatherDLManager();
    if (ExitToDesktop) {
        Exiting = true;
        for (int n = 1; n <= 5; ++n) MessageTimer(n)->stop();
        SaveAll();
        Wait(ExitWait);
        if (AskLink3DProgramsToStop()) Wait(ExitWait);
        if (CloseWindowsTitled(kStarterWindowTitle) > 0)
            platform::Trace("<TForm1::ExitExecute> Starter asked to close");
        QApplication::quit();
        return;
    }
    PointerBelowScreenCentre();
    Exiting = true;
    for (int n = 1; n <= 5; ++n) MessageTimer(n)->stop();
    SaveAll();
    AskLink3DProgramsToStop();
    CloseDevices();
    Wait(ExitWait);
    QApplication::quit();
    PowerOffRequested = true;
    if (!platform::ThePowerOffService().PowerOff()) {
        platform::Trace("<TForm1::ExitExecute> Power-off refused; the program ends, the computer keeps running");
    }
}

bool TForm1::AskLink3DProgramsToStop() {
    if (!Options.link3D || !link3DLibrary_) return false;
    Link3DLink link;
    if (!link.Bind(link3DLibrary_.get())) return false;
    // The generator and the viewer end themselves when they see these bits; what is still
    // running afterwards is ended by CloseDevices.
    link.SetBits(Link3DWord::A, link3dbit::kStopPrograms);
    return true;
}

TForm1::~TForm1() {
    // Every timer stops first, so that no tick runs against a half-released view.
    StopTimers();
    // The FTP server's clients are disconnected and a running upload is ended.
    StopStationLink();
    // A restore still running leaves the object it was writing out; it is redone at the
    // next start when it came from the other station.
    CancelBackupRestores();
    // The chart information windows no longer reach this window.
    SetChartWindowHost(nullptr);
    // Language messages after this window read the first file and exit nothing.
    languages::SetLanguageMessageService({});
    if (!FatalErrorShown && SettingsRecord.PastTrackIndex > 0 && chart_) {
        PastTrackPoint& newest = SettingsRecord.PastTrackRing[SettingsRecord.PastTrackIndex - 1];
        std::int32_t lon = 0, lat = 0;
        if (newest.lat == 0 && chart_->ViewCentre(ChartViewId::Main, lon, lat)) {
            newest.lon = lon;
            newest.lat = lat;
        }
    }
    if (chart_) chart_->StopLookAhead(ChartViewId::Mini);
    unsetCursor();
    if (frmSplash != nullptr) {
        delete frmSplash;
        frmSplash = nullptr;
    }
    // Before the chart views go: its threads draw into the main view. The manager itself
    // goes after them, since a pass of the main view may still be in one of its hooks.
    if (g_RadarManager != nullptr) {
        g_RadarManager->Stop();
        if (g_RadarOverlay == g_RadarManager) g_RadarOverlay = nullptr;
    }
    DeleteWeatherDLManager();
    // Before the chart views go: the manager holds the main view.
    DeleteWeatherManager();
    // Before the chart views go: the library window reaches the main view through it.
    DisconnectChartLibrary();
    if (chart_) {
        std::lock_guard lock(frameLock_);
        chart_->RemoveView(ChartViewId::Main);
        chart_->RemoveView(ChartViewId::Mini);
        chart_->UnInitView(ChartViewId::Main);
        chart_->UnInitView(ChartViewId::Mini);
        chart_->UnInitView(ChartViewId::Server);
        chart_->UnInitManager();
    }
    if (chartFrame_) chartFrame_->SetMainView(nullptr);
    if (chart_) {
        chart_->DeleteView(ChartViewId::Server);
        chart_->DeleteView(ChartViewId::Mini);
        chart_->DeleteView(ChartViewId::Main);
        chart_->DeleteManager();
        chart_.reset();
    }
    DeleteRadarManager();
    if (TheAlarmManager != nullptr) {
        TheAlarmManager->Reset();
        delete TheAlarmManager;
        TheAlarmManager = nullptr;
    }
    symbols_ = SymbolBitmap();
    CloseDevices();
    DestroyAppWindows();
    if (Form1 == this) Form1 = nullptr;
}

void TForm1::CloseDevices() {
    // Runs from the power-off path and again from the destructor: only the first call works.
    if (devicesClosed_) return;
    devicesClosed_ = true;
    ++DevicesClosedCount;
    // The output thread writes to the ports and the network outputs: it ends first.
    StopOutputs();
    CloseComPorts();
    if (netInputs_) netInputs_->CloseAll();
    // Soundings not yet saved would be lost with the program.
    if (!WriteBackDepthTile(DepthTileDirty)) platform::Trace("<TForm1::CloseDevices> The depth tile was not written");
    DepthTileDirty = false;
    if (Options.link3D) {
        Generator3D.Stop(ExitWait);
        Viewer3D.Stop(ExitWait);
        Options.link3D = false;
    }
    link3DLibrary_.reset();
    placeName_.Unbind();
    placeNameLibrary_.reset();
    logBookPutMessage_ = nullptr;
    logBookLibrary_.reset();
    // The keyboard holds the library's functions: it goes first.
    SetControlKeyboard(nullptr);
    keyboardLibrary_.reset();
    ReleaseMarinerStoreAccess();
    ObjectStore().CloseStore();
}
