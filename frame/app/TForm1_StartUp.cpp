// Deferred start-up of the main window: the stages of the 1 s timer, the folders,
// libraries and settings, the managers and chart views, and applying the settings.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHostAddress>
#include <QLabel>
#include <QListWidget>
#include <QNetworkInterface>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "alarms/AlarmManager.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/OverlayColors.h"
#include "chartdisplay/PastTrack.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/AppPalette.h"
#include "frame/app/AppRouteOperations.h"
#include "frame/app/ColourSchemes.h"
#include "frame/app/MainLoop.h"
#include "frame/app/MessageBox.h"
#include "frame/app/ProgramNotices.h"
#include "frame/app/RouteDraftWiring.h"  // route drafts
#include "frame/app/SettingsGroups.h"
#include "frame/app/StartUpValues.h"
#include "frame/app/TForm1.h"
#include "frame/app/TfrmSplash.h"
#include "frame/app/VoyageRecords.h"
#include "frame/core/AlarmState.h"
#include "frame/core/ChartListItems.h"
#include "frame/core/DisplayStateRecord.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/LanguageTexts.h"
#include "frame/core/LayerSetDefaults.h"
#include "frame/core/MonitorColorFile.h"
#include "frame/core/NavigationMath.h"
#include "frame/core/Navtex.h"
#include "frame/core/RadarNetwork.h"
#include "frame/core/SettingsFile.h"
#include "frame/core/SettingsRecord.h"
#include "frame/core/ShipDraught.h"
#include "frame/core/WordedList.h"
#include "languages/LanguageMessages.h"
#include "platform/chartengine/EngineObjects.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/serial/SerialPortMap.h"
#include "platform/win/AtomicFile.h"
#include "platform/win/IniFile.h"
#include "platform/win/LanguageFileRefresh.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"
#include "routes/RouteState.h"
#include "sensors/DepthRecording.h"
#include "sensors/NetworkInput.h"
#include "sensors/OwnShipState.h"
#include "sensors/SensorAlarms.h"
#include "sensors/SensorConfig.h"
#include "sensors/SensorSupervision.h"
#include "sensors/SerialInput.h"

namespace fs = std::filesystem;

namespace {

// Whether the settings file names the 2D/3D option (on or off) at all: read by the
// start-up before the libraries are loaded.
bool g_link3DSettingGiven = false;

// The start view's scale: an approach chart fills the chart window.
constexpr double kStartScale = 40000.0;

// The sensor handling raises its alarms through the alarm manager.
class AlarmManagerSensorSink : public ISensorAlarms {
public:
    void RaiseAlarm(int key, int code, const std::string& text) override {
        if (TheAlarmManager != nullptr) TheAlarmManager->RaiseAlarm(key, static_cast<AlarmCode>(code), text);
    }
    void ClearAlarm(int key, int code) override {
        if (TheAlarmManager != nullptr) TheAlarmManager->ClearAlarm(key, static_cast<AlarmCode>(code));
    }
};

// The sensor slots and the settings the sentence handlers read, from the settings record.
void LoadSensorConfig() {
    const SettingsRecordData& s = SettingsRecord;
    for (int i = 0; i < kSensorSlotCount; ++i) {
        SensorSlotEntry& slot = SensorSlot[static_cast<std::size_t>(i)];
        slot.port = s.sensor_port[i];
        slot.code = s.sensor_id[i];
        std::memcpy(slot.description, s.sensor_txt[i], sizeof slot.description - 1);
        slot.description[sizeof slot.description - 1] = '\0';
    }
    SensorSettings.boatTransducer = static_cast<float>(s.boat_transducer);
    SensorSettings.draught = static_cast<float>(DraughtMetres(ShipDraughtsDm.draughtDm));  // metres, as typed
    SensorSettings.backward = s.backward != 0;
    SensorSettings.shipPosSwap = s.ship_pos_swap != 0;
    SensorSettings.monitorAlarm = MonitorAlarm;
    // The computer clock follows the fixes of Position 1 when that GPS is on a serial
    // port: a network peer is not trusted with the clock.
    const std::uint8_t gps = s.sensor_port[kSlotPosition1];
    SensorSettings.clockSetEnabled = gps >= 1 && gps <= 12;
    SensorSettings.clockSourcePort = SensorSettings.clockSetEnabled ? gps : 0;
}

void PutInt32(std::array<std::uint8_t, 124>& record, std::size_t offset, std::int32_t value) {
    std::memcpy(record.data() + offset, &value, sizeof value);
}

std::string CutCaptionSuffix(const std::string& name) {
    const auto pos = name.find(" [");
    return pos == std::string::npos ? name : name.substr(0, pos);
}

struct SectionNumber {
    const char* section;
    int number;
};

}  // namespace

void TForm1::iTimers1Timer3() {
    if (!FormsReady) return;
    // A modal box inside a start-up step lets the event loop run: do not start the tick again.
    if (inStartupTick_) return;
    inStartupTick_ = true;
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{inStartupTick_};
    RunStartupStage();
}

void TForm1::PaceStartUp() {
    if (startupPacer_ != nullptr) return;
    // Short enough that a stage follows its event at once, long enough to cost nothing.
    constexpr int kPacingMs = 20;
    startupPacer_ = new QTimer(this);
    startupPacer_->setInterval(kPacingMs);
    connect(startupPacer_, &QTimer::timeout, this, [this] { AdvanceStartUp(); });
    startupPacer_->start();
    QTimer::singleShot(0, this, [this] { AdvanceStartUp(); });
}

void TForm1::AdvanceStartUp() {
    if (startupPacer_ == nullptr) return;
    const bool done = FatalErrorShown || (thirdStageDone_ && !mainWindowShowPending_);
    if (done) {
        startupPacer_->stop();
        return;
    }
    if (!FormsReady || inStartupTick_) return;
    inStartupTick_ = true;
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{inStartupTick_};
    // The stages in their order; the supervision stays with the 1 s tick.
    if (!startupRan_) {
        RunStartupStage();
    } else if (ChartReady && !StartupComplete) {
        SecondStage();
    } else if (StartupComplete && !thirdStageDone_) {
        ThirdStage();
    } else if (mainWindowShowPending_) {
        ShowMainWindowWhenReady(false);
    }
}

void TForm1::RunStartupStage() {
    if (!startupRan_) {
        startupRan_ = true;
        StartUp();
        if (FatalErrorShown) return;
        if (SettingsRecord.show_navtex != 0) LoadNavtexMessages(NavtexMessageFile(), NavtexMessages);
        // As soon as the settings name them: what the sensors send while the charts load
        // waits in the sockets for the first display tick instead of being lost.
        OpenNetworkInputs();
        CreateManagers();
        if (FatalErrorShown || !chart_) return;
        chart_->BeginUpdate(ChartViewId::Main);
        chart_->BeginUpdate(ChartViewId::Mini);
    }
    if (!ChartReady) return;
    if (!StartupComplete) {
        SecondStage();
        if (StartupComplete && !FatalErrorShown) Supervision();
        return;
    }
    if (!thirdStageDone_) {
        ThirdStage();
    } else if (mainWindowShowPending_) {
        ++mainWindowWaitSeconds_;
        ShowMainWindowWhenReady();
    }
    if (!FatalErrorShown) Supervision();
}

void TForm1::SecondStage() {
    FormsReady = false;
    if (FatalErrorShown) return;
    SplashProgress("Load initials");
    ApplyStartSettings();
    if (FatalErrorShown) return;
    FillLanguageList();
    StartupComplete = true;
    ToolBar1->hide();
    ToolBar1->show();
    SplashProgress("Daylight");
    ApplyAlarmCounterColours(ApplyColourScheme(DayMode));
    // The chart frame draws the main view's pictures from now on.
    if (chart_) chartFrame_->SetMainView(chart_->DisplayView(ChartViewId::Main));
    chartFrame_->Resize(MapBox->size());
    chartFrame_->clientRect = MapBox->rect();
    if (chart_) chart_->ResizeView(ChartViewId::Main, MapBox->width(), MapBox->height());
    FormsReady = true;  // the palette command acts only once the forms are ready
    DaylightChange();
    FormsReady = false;
    if (chart_) {
        for (ChartViewId id : {ChartViewId::Main, ChartViewId::Mini}) {
            chart_->SetScreenGeometry(id, SettingsRecord.screen_size - 0.2, 4.0, 3.0, screenW_, screenH_);
        }
        chart_->SetDisplayCategory(ChartViewId::Mini, 0);
    }
    ApplyMiniMapDisplaySettings();
    ToolDlg->setCurrentIndex(kPageChart);
    SplashProgress("Ready");
    if (OwnShipState.position1Lat != 0.0) {
        // A stored own position: both views open there at the scale of its chart. A fresh
        // installation keeps its start view until the first position data.
        ZoomToOwnPositionLevel();
    } else {
        zoomOnFirstPosition_ = true;
    }
    ApplyLookAheadTime();
    SetDisplayDates();
    StartStationLink();
    AutoPressPending = true;
    FormsReady = true;
    // The Data page shows the start's mode In as its buttons do: the list of what can be
    // copied, "Display selection" and the date picker follow the mode only once the forms
    // are ready (before, the page would keep what its controls were built with).
    UpdateDataCopyPanel();
    platform::Trace("<TForm1::iTimers1Timer3> Start-up complete");
}

void TForm1::ThirdStage() {
    thirdStageDone_ = true;
    SplashProgress("Maximize");
    // Without a window manager (a bare X server) maximising does nothing: take the
    // screen's free area first.
    if (QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->availableGeometry());
    // Laid out at its size but kept off the screen: the navigator sees the splash alone
    // until the window's first picture (ShowMainWindowWhenReady).
    if (!isVisible()) {
        setAttribute(Qt::WA_DontShowOnScreen, true);
        mainWindowShowPending_ = true;
    }
    showMaximized();
    SlavePanel->raise();
    MainPanel->raise();
    ToolBar1->raise();
    // The alarm banner closes the side panel at the bottom and stays in front of it.
    Notice->raise();
    ArrangeFloatingPanels();
    if (chart_ && chart_->IsViewInitialised(ChartViewId::Main) && chart_->IsViewInitialised(ChartViewId::Mini)) {
        ApplySafetyPagesViewValues();
        ApplyChartPageViewValues();
        DisplaySettingsDelay = 2;
    }
    if (!mainWindowShowPending_ && frmSplash != nullptr) frmSplash->btnOKClick();
    pictureSinceThirdStage_ = false;
    mainWindowWaitSeconds_ = 0;
    if (chart_) {
        chart_->EndUpdate(ChartViewId::Main, false);
        chart_->EndUpdate(ChartViewId::Mini, false);
    }
    PanelsChanged = true;
    platform::Trace("<TForm1::iTimers1Timer3> Main window maximised");
}

void TForm1::ShowMainWindowWhenReady(bool secondTick) {
    if (!mainWindowShowPending_) return;
    if (!secondTick && !pictureSinceThirdStage_) return;
    // A new installation with a position input waits a few seconds for the first fix, so
    // that the first picture is drawn at the ship rather than at the chart's centre.
    constexpr int kFirstFixWaitSeconds = 5;
    // A chart engine that never draws must not leave the navigator without a window.
    constexpr int kFirstPictureWaitSeconds = 15;
    const bool positionInput = SettingsRecord.sensor_port[0] != 0;
    const bool fixAwaited = zoomOnFirstPosition_ && positionInput && mainWindowWaitSeconds_ < kFirstFixWaitSeconds;
    const bool ready = pictureSinceThirdStage_ && !fixAwaited;
    if (!ready && mainWindowWaitSeconds_ < kFirstPictureWaitSeconds) return;
    if (!ready && !secondTick) return;  // the bounds are the 1 s tick's
    if (!ready) platform::Trace("<TForm1::ShowMainWindowWhenReady> No chart picture yet: the window shows without");
    mainWindowShowPending_ = false;
    // The attribute is read when the window is mapped: hide and show again to map it.
    hide();
    setAttribute(Qt::WA_DontShowOnScreen, false);
    showMaximized();
    SlavePanel->raise();
    MainPanel->raise();
    ToolBar1->raise();
    Notice->raise();
    ArrangeFloatingPanels();
    if (frmSplash != nullptr) frmSplash->btnOKClick();
    char text[96];
    std::snprintf(text, sizeof text, "<TForm1::ShowMainWindowWhenReady> Main window shown (%.0f ms after start)",
                  MillisecondsSinceStart());
    platform::Trace(text);
    if (ready) TraceFirstPictureShown();
}

void TForm1::StartUp() {
    platform::Trace("<TForm1::StartUp> Starting");
    const fs::path folder = platform::ProgramFolder();
    platform::SeedProgramFolder();
    // The chart engine's presentations (S-52 and the paper chart) are registered as its
    // installation registers them, so that the Chart page can switch between them.
    if (!chartengine::Presentation::RegisterPresentations())
        platform::Trace("<TForm1::StartUp> The chart presentations could not be registered");
    // An updated program brings its language texts into a folder an older one made.
    platform::RefreshLanguageFiles();
    if (FatalErrorShown) return;
    if (const std::vector<fs::path> left = platform::FilesNotSeededForRoom(); !left.empty()) {
        // Listed, not a box: the start goes on to the chart; the NAVTEX station list is
        // read where it is installed, the rest is left out until there is room.
        std::string names;
        constexpr std::size_t kNamed = 5;
        for (std::size_t i = 0; i < left.size() && i < kNamed; ++i) names += (i > 0 ? ", " : "") + left[i].string();
        if (left.size() > kNamed) names += ", ...";
        RaiseProgramNotice(alarmcode::kStartUpNotice,
                           AlarmText(alarmtext::kSeedingNoRoom,
                                     "Disk full: %1 shipped file(s) could not be copied into %2; left out: %3",
                                     {std::to_string(left.size()), folder.string(), names}));
    }

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        SetScreenSize(screen->size().width(), screen->size().height());
    }
    if (screenW_ < 1280) {
        Options.link3D = false;
        Options.depthRecording = false;
        Options.radarOverlay = false;
        ShowToolBarItem(ToolButton(QStringLiteral("ToolBtn")), true);
    }

    for (const char* name : {"Log", "Temp", "Data", "Info", "Screens", "Replay", "Data_A", "Data_B", "Data_C", "Data_D",
                             "Data_E", "Data_F"}) {
        std::error_code ec;
        fs::create_directories(folder / name, ec);  // an existing or uncreatable folder is passed over
    }
    // The store starts in data folder A, before the settings record files are read.
    OpenMarinerStore();
    if (FatalErrorShown) return;

    SetInitialOverlayColours();
    OverlayColors[30] = RgbToTColor(255, 240, 0);
    ResetToolImageSets();
    {
        std::vector<fs::path> pictureFolders{platform::ProgramFolder()};
        if (const auto assets = platform::AssetsFolder()) pictureFolders.push_back(*assets);
        LoadMainToolBarMasters(pictureFolders);
        // The masters are new: the next display tick shows them in the scheme in use.
        ToolImagesRecolourPending = true;
    }
    for (auto& p : LopPoints) p.lat = 0;
    for (auto& p : BearingToolPositions) p.lat = 0;
    for (int i = 0; i < OwnAisSlot; ++i) TargetTable[i].key = -1;
    SplashProgress("Load libraries");

    const auto screens = QGuiApplication::screens();
    if (screens.size() == 2) {
        twoMonitors_ = true;
        const QRect v = screens.front()->virtualGeometry();
        virtualX_ = v.x();
        virtualY_ = v.y();
        virtualW_ = v.width();
        virtualH_ = v.height();
    }
    if (Options.link3D) {
        for (auto& record : ProcessStartRecords) {
            record.fill(0);
            record[0] = 68;
        }
        for (std::size_t offset : {16u, 20u, 24u, 28u}) PutInt32(Link3DRecord, offset, -1);
        if (twoMonitors_) {
            const WindowPlacement p =
                PlaceViewerOnSecondMonitor(screenW_, screenH_, virtualX_, virtualY_, virtualW_, virtualH_);
            PutInt32(Link3DRecord, 88, p.left);
            PutInt32(Link3DRecord, 92, p.top);
            PutInt32(Link3DRecord, 80, p.width);
            PutInt32(Link3DRecord, 84, p.height);
        }
    }
    // The 2D/3D link is an installed option: the settings file says whether it was
    // installed. Off there, its library is not looked for; on there, a missing library is
    // listed. Where the file says nothing (the setup program writes no options), the
    // installation has the option when its library is there, and says nothing otherwise.
    g_link3DSettingGiven = false;
    if (auto ini = platform::FindCaseInsensitive(folder, SettingsFileName)) {
        const platform::IniFile settings(*ini);
        if (settings.ValueExists("Options", "link3d")) {
            g_link3DSettingGiven = true;
            if (!settings.ReadBool("Options", "link3d", true)) Options.link3D = false;
        }
    }
    // The side of a depth tile (engine units).
    DepthGrid.gridUnit = 256000;
    LoadRuntimeLibraries();
    SaveAppPalette();

    SplashProgress("Init Db");
    RecordLoad settingsLoad = RecordLoad::Missing;
    RecordLoad displayLoad = RecordLoad::Missing;
    LoadSettingsRecord(&settingsLoad);
    LoadDisplayStateRecord(&displayLoad);
    // The current track's style of the last run; thin where the record never held one.
    PastTrackMode = DisplayStateRecord.pastTrackStyle != 0 ? DisplayStateRecord.pastTrackStyle - 1 : 1;
    if (settingsLoad == RecordLoad::SetAside || displayLoad == RecordLoad::SetAside) {
        // One box for both files: the loaders have set them aside and taken the defaults.
        std::string names;
        if (settingsLoad == RecordLoad::SetAside) names = SettingsRecordFileName;
        if (displayLoad == RecordLoad::SetAside) {
            names += std::string(names.empty() ? "" : ", ") + DisplayStateRecordFileName;
        }
        // Listed, not a box: an unattended restart after a power cut must come up to the chart.
        RaiseProgramNotice(
            alarmcode::kSettingsSetAside,
            AlarmText(alarmtext::kSettingsSetAside,
                      "Corrupted setup parameters: damaged settings (%1) kept aside. Defaults loaded.", {names}));
    }
    ReadSettingsFile(settingsLoad != RecordLoad::Loaded);
    // Which device stands for COM n (a USB adapter is no /dev/ttyS): read before any port
    // opens, so that the sensors are read where the installer put them.
    platform::LoadSerialPortMap(platform::IniFile(SettingsFilePath()));
    // The settings file may switch NAVTEX on: the station list is read after it.
    if (SettingsRecord.show_navtex != 0) {
        if (!ReadNavtexStations(NavtexStationFile(), NavtexStations, SettingsRecord.navtexStationSelected)) {
            ShowMessageBox("Missing Navtext station data", "Error", BoxIcon::Warning);
            SettingsRecord.show_navtex = 0;
        }
    }
    ClampSettingsRecord();
    ReadMonitorColorFile();
    {
        // The volume as the slider can show it: a new installation's "highest" becomes the
        // monitor file's MaxValue.
        SettingsRecordData& s = SettingsRecord;
        const std::int32_t lowest = s.MinValue;
        const std::int32_t highest = std::max(lowest, std::int32_t{s.MaxValue});
        s.AlarmVolume = std::clamp(std::int32_t{s.AlarmVolume}, lowest, highest);
    }
    FindLocalAddress();

    if (screenH_ <= 600) {
        Notice->setVisible(BannerState > 0);
        PanelsChanged = true;
        WpPanel->raise();
        SymbBar->resize(60, SymbBar->height());
    }
    platform::Trace("<TForm1::StartUp> Settings read");
}

void TForm1::ConnectInputHooks() {
    // What the sensor input asks of the main window and the alarm manager.
    SensorHooks.windLost = [] {
        // The last wind is no wind now: "---" until a wind sentence comes again.
        WindValid = false;
        if (Form1 == nullptr) return;
        Form1->txWndSpd->setText(QStringLiteral("---"));
        Form1->txWndDir->setText(QStringLiteral("---"));
    };
    // The survey system stopped sending: its line sets go.
    SensorHooks.lineSetsLost = [] {
        std::fill(&LineSetTables[0][0], &LineSetTables[0][0] + 2 * LineSetTableSize, 0.0);
    };
    // The alarm port: with remote silence its input silences, otherwise it acknowledges.
    InputHooks.silenceAllAlarms = [] {
        if (TheAlarmManager != nullptr) TheAlarmManager->SilenceAll();
    };
    InputHooks.acknowledgeAlarm = [](bool showList, bool remote, int alarmNumber) {
        return Form1 != nullptr && Form1->AcknowledgeAlarm(showList, remote, alarmNumber);
    };
    // A fix ends dead reckoning: the panel goes.
    InputHooks.positionFixTaken = [] {
        if (Form1 == nullptr || !Form1->pnDR->isVisible()) return;
        Form1->pnDR->hide();
        Form1->ArrangeFloatingPanels();
    };
    ConnectTargetTable();
    ConnectAlarmOutputs();
    ConnectDepthAndSurvey();
    ConnectNavtexAndSensorStatus();
    InstallRouteOperations();
    ConnectRouteCalculation();
}

void TForm1::LoadRuntimeLibraries() {
    if (Options.link3D) {
        if (!LoadLink3DLibrary()) {
            // An option set up without its library is no fault of the officer's: said
            // once, and the start goes on with the standard and user views. An
            // installation that never had the option has nothing to say.
            Options.link3D = false;
            if (g_link3DSettingGiven) {
                RaiseProgramNotice(
                    alarmcode::kStartUpNotice,
                    AlarmText(alarmtext::kNo3DView, "2D/3D view not installed: standard and user views only"));
            }
        } else {
            PutInt32(Link3DRecord, 0, 800);
            PutInt32(Link3DRecord, 4, 600);
            PutInt32(Link3DRecord, 8, 800000);
            PutInt32(Link3DRecord, 12, 600000);
            PutInt32(Link3DRecord, 76, 1);
        }
    }
    if (Options.placeNames) {
        placeNameLibrary_ = RuntimeLibrary::Load("XNAME.DLL");
        if (placeName_.Bind(placeNameLibrary_.get())) {
            placeName_.PutWPos(0, 18);
        } else {
            Options.placeNames = false;
            placeNameLibrary_.reset();
        }
    }
    logBookLibrary_ = RuntimeLibrary::Load("RuruzaELog.dll");
    logBookPutMessage_ =
        logBookLibrary_ ? reinterpret_cast<LogBookPutMessage>(logBookLibrary_->Function("_tePutMessage")) : nullptr;
    keyboardLibrary_ = RuntimeLibrary::Load("vizo.dll");
    if (!keyboardLibrary_) Options.remoteKeyboard = false;
}

void TForm1::FindLocalAddress() {
    LocalAddress.clear();
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.protocol() != QAbstractSocket::IPv4Protocol || address.isLoopback()) continue;
        LocalAddress = address.toString().toStdString();
        if (LocalAddress.rfind(kRadarNetworkPrefix, 0) == 0) break;
    }
}

void TForm1::CreateManagers() {
    platform::Trace("<TForm1::CreateManagers> Starting");
    if (TheAlarmManager == nullptr) TheAlarmManager = new AlarmManager();
    TheAlarmManager->Reset();
    TheAlarmManager->SetCallback(OnAlarmManagerEvent);
    ListPendingProgramNotices();
    static AlarmManagerSensorSink sensorSink;
    SensorAlarmSink = &sensorSink;
    ConnectInputHooks();

    chart_ = MakeChartCore();
    InstallRouteDraftHook();
    chart_->CreateManager(OnMapManagerEvent);
    chart_->SetChartCursors([this](int number) { return ChartCursor(number); });
    chart_->CreateView(ChartViewId::Main, OnMainChartEvent, MapBox);
    chart_->BeginUpdate(ChartViewId::Main);
    chart_->CreateView(ChartViewId::Mini, OnMiniChartEvent, MiniBox);
    chart_->BeginUpdate(ChartViewId::Mini);
    chart_->CreateView(ChartViewId::Server, OnServerChartEvent, nullptr);
    chart_->BeginUpdate(ChartViewId::Server);

    SplashProgress("Kovire manager init");
    // The list is filled here, not clicked: its handler would load what is being listed.
    const QSignalBlocker listing(cklDataSet);
    cklDataSet->clear();
    const int installed = chart_->GetDatabaseCount();
    if (installed <= 0) return languages::ShowLanguageMessage("Kovire", 102, languages::kMessageStop);
    // The stored names decide when one of them is installed; otherwise the flags by place.
    std::vector<std::string> installedNames;
    for (int i = 0; i < installed; ++i) {
        std::string name, caption;
        if (chart_->GetDatabaseName(i, name, caption)) installedNames.push_back(name);
    }
    const bool byName = std::any_of(ChartSetNames.begin(), ChartSetNames.end(), [&](const std::string& n) {
        return std::find(installedNames.begin(), installedNames.end(), n) != installedNames.end();
    });
    std::vector<std::string> wantedNames;
    if (byName) {
        wantedNames = ChartSetNames;
    } else {
        for (int i = 0, k = 0; i < installed; ++i) {
            std::string name, caption;
            if (!chart_->GetDatabaseName(i, name, caption) || IsInternalChartDatabase(name)) continue;
            if (const int at = k++;
                at < static_cast<int>(sizeof SettingsRecord.chartset) && SettingsRecord.chartset[at])
                wantedNames.push_back(name);
        }
    }
    wantedNames = WithNewBaseCharts(std::move(wantedNames), installedNames, ChartSetSeen);

    // A folder where none of the installed databases is ticked (an installation whose
    // charts were imported after its settings were made) shows them all and says so.
    const auto wantedAt = [&](const std::string& name) {
        return std::find(wantedNames.begin(), wantedNames.end(), name) != wantedNames.end();
    };
    bool noneWanted = true;
    for (int i = 0; i < installed && noneWanted; ++i) {
        std::string name, caption;
        if (!chart_->GetDatabaseName(i, name, caption) || IsInternalChartDatabase(name)) continue;
        noneWanted = !wantedAt(name);
    }
    if (noneWanted) {
        RaiseProgramNotice(alarmcode::kStartUpNotice,
                           AlarmText(alarmtext::kNoChartSelected, "No chart selected: all installed charts are shown"));
    }

    bool opened = false;
    int listed = 0;
    // Key chartset_(k+1) is byte k of the flags, k the database's place in the list. A
    // database left out keeps its place, or the flags of those after it would move on.
    int place = 0;
    // The databases that cannot be opened: left out, named once all are known.
    std::vector<std::string> refused;
    auto leaveOut = [&refused](const std::string& name, const std::string& why) {
        platform::Trace("<TForm1::CreateManagers> Chart database " + name + " left out: " + why);
        refused.push_back(name + " (" + why + ")");
    };
    for (int i = 0; i < installed; ++i) {
        std::string name, caption;
        if (!chart_->GetDatabaseName(i, name, caption)) continue;
        if (IsInternalChartDatabase(name)) continue;
        const int k = place++;
        std::string why;
        if (!chart_->CanOpenDatabase(name, why)) {
            leaveOut(name, why);
            continue;
        }
        SplashProgress(caption.c_str());
        const bool wanted = noneWanted || wantedAt(name);
        if (wanted) {
            if (!opened) {
                if (FAILED(chart_->Init(name))) {
                    leaveOut(name,
                             AlarmText(alarmtext::kChartManagerRefuses, "the chart manager cannot start with it"));
                    continue;
                }
                opened = true;
            } else {
                if (FAILED(chart_->AddBase(name))) {
                    leaveOut(name, AlarmText(alarmtext::kChartNotAdded, "cannot be added"));
                    continue;
                }
            }
        }
        auto* item = new QListWidgetItem(QString::fromStdString(caption), cklDataSet);
        item->setData(Qt::UserRole, QString::fromStdString(name));
        item->setData(kChartSetPlaceRole, k);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(wanted ? Qt::Checked : Qt::Unchecked);
        ++listed;
    }
    // Listed, not a box: the start goes on to the chart with the databases that open. Only
    // when none opens, and start-up stops on its fatal message, are they named in a box.
    auto refusedText = [&refused] {
        std::string names;
        for (const std::string& r : refused) names += (names.empty() ? "" : ", ") + r;
        return AlarmText(alarmtext::kChartsLeftOut, "These chart databases cannot be opened and are left out: %1",
                         {names});
    };
    auto nameRefused = [&] {
        if (!refused.empty()) RaiseProgramNotice(alarmcode::kStartUpNotice, refusedText());
    };
    auto stopNamingRefused = [&] {
        if (!refused.empty()) ShowMessageBox(refusedText(), "Kovire", BoxIcon::Warning);
        languages::ShowLanguageMessage("Kovire", 104, languages::kMessageStop);
    };
    if (listed == 0) {
        if (refused.empty()) return languages::ShowLanguageMessage("Kovire", 115, languages::kMessageStop);
        return stopNamingRefused();
    }

    QListWidgetItem* world = nullptr;
    QListWidgetItem* professional = nullptr;
    for (int i = 0; i < cklDataSet->count(); ++i) {
        QListWidgetItem* item = cklDataSet->item(i);
        const std::string name = CutCaptionSuffix(item->data(Qt::UserRole).toString().toStdString());
        if (item->checkState() != Qt::Checked) continue;
        if (name == "World") world = item;
        if (name == "Professional+") professional = item;
    }
    if (world != nullptr && professional != nullptr) {
        world->setCheckState(Qt::Unchecked);
        if (FAILED(chart_->RemoveBase("World")))
            languages::ShowLanguageMessage("Kovire", 113, languages::kMessageWarning);
    }

    if (!opened) {
        // The first database that opens; one that fails is left out like the others.
        while (cklDataSet->count() > 0) {
            QListWidgetItem* first = cklDataSet->item(0);
            const std::string name = first->data(Qt::UserRole).toString().toStdString();
            if (SUCCEEDED(chart_->Init(name))) {
                first->setCheckState(Qt::Checked);
                opened = true;
                RaiseProgramNotice(alarmcode::kStartUpNotice, AlarmText(alarmtext::kSelectedChartsRefused,
                                                                        "Selected charts cannot be opened: %1 shown",
                                                                        {first->text().toStdString()}));
                break;
            }
            leaveOut(name, AlarmText(alarmtext::kChartManagerRefuses, "the chart manager cannot start with it"));
            delete cklDataSet->takeItem(0);
            --listed;
        }
        if (!opened) return stopNamingRefused();
    }
    nameRefused();
    // What is loaded now is stored, by place and by name.
    StoreChartSetSelection();

    // The list stays on the Setup page even with one database: it shows what is loaded.
    // Whole rows in sight, as tall as the list draws them, above the draught's row.
    const int rows = std::max(1, DataSetListRows(listed, SettingsRecord.AlarmSoundOutput));
    const QWidget* below = cklDataSet->parentWidget()->findChild<QWidget*>(QStringLiteral("txDraught"));
    cklDataSet->setFixedHeight(ChartListHeightForRows(
        rows, {cklDataSet->count() > 0 ? cklDataSet->sizeHintForRow(0) : cklDataSet->fontMetrics().height(),
               cklDataSet->frameWidth(), below != nullptr ? below->y() - 2 - cklDataSet->y() : 1 << 16}));

    // The views open at the own position the last run stored; a new installation's
    // views are put on its first official chart below, and the first fix moves them.
    ChartViewStart start;
    const PastTrackPoint& stored = CurrentPastTrackSlot();
    const bool storedPosition = stored.lat != 0 || stored.lon != 0;
    start.centreLon = stored.lon;
    start.centreLat = stored.lat;
    start.scale = kStartScale;

    const struct {
        ChartViewId id;
        QWidget* panel;
        const char* initText;
        const char* addText;
        SectionNumber fatal;
    } views[] = {
        {ChartViewId::Main, MapPanel, "Kovire init g_map", "Kovire add g_map", {"Kovire", 105}},
        {ChartViewId::Mini, MiniPanel, "Kovire init g_mini", "Kovire add g_mini", {"Kovire", 106}},
        {ChartViewId::Server, ServPanel, "Kovire init g_serv", "Kovire add g_serv", {"Server", 106}},
    };
    for (const auto& v : views) {
        SplashProgress(v.initText);
        if (FAILED(chart_->InitView(v.id, v.panel)))
            return languages::ShowLanguageMessage(v.fatal.section, v.fatal.number, languages::kMessageStop);
        SplashProgress(v.addText);
        chart_->AddView(v.id, start);
    }
    geodesy::UnitPoint chartCentre;
    if (!storedPosition && chart_->OfficialChartCentre(ChartViewId::Main, chartCentre)) {
        for (ChartViewId id : {ChartViewId::Main, ChartViewId::Mini, ChartViewId::Server})
            chart_->CentreOn(id, chartCentre.lon, chartCentre.lat);
    }

    chart_->SetBrandPalette(1);
    // The Layers button stands above the chart layer list while a ticked database has
    // supplementary data sets.
    bool supplementary = false;
    for (int i = 0; i < cklDataSet->count() && !supplementary; ++i) {
        QListWidgetItem* item = cklDataSet->item(i);
        supplementary = item->checkState() == Qt::Checked &&
                        chart_->HasSupplementaryData(item->data(Qt::UserRole).toString().toStdString());
    }
    if (btnSupData != nullptr) {
        if (supplementary) btnSupData->setGeometry(4, btnSupData->y(), 153, btnSupData->height());
        btnSupData->setVisible(supplementary);
    }
    if (cklChart != nullptr) {
        cklChart->setGeometry(cklChart->x(), supplementary ? 28 : 7, cklChart->width(), supplementary ? 259 : 276);
    }

    PlaceWpPanel();

    CreateRadarManager();
    CreateWeatherManager();
    CreateWeatherDLManager();
    platform::Trace("<TForm1::CreateManagers> Managers and chart views created");
    // The banner shows its idle caption until the first alarm.
    UpdateAlarmBanner();
    chart_->EndUpdate(ChartViewId::Main, false);
    chart_->EndUpdate(ChartViewId::Mini, false);
    chart_->EndUpdate(ChartViewId::Server, false);
}

void TForm1::ApplyStartSettings() {
    try {
        ApplyStartSettingsBody();
    } catch (const std::exception& e) {
        // Exceptions never leave a timer handler: the error is handled here.
        if (SettingsApplyMarker == kApplyingSettings) {
            RecoverFromCorruptSettings(e.what());
        } else {
            platform::Trace(std::string("<TForm1::ApplyStartSettings> ") + e.what());
            ShowMessageBox(e.what(), "Zavivu ECS", BoxIcon::Error);
        }
    }
}

void TForm1::RecoverFromCorruptSettings(const std::string& what) {
    platform::Trace("<TForm1::ApplyStartSettings> Corrupted setup parameters: " + what);
    // Set the settings aside so that the promised defaults are really used at the next
    // start; the files are kept under a new name, never deleted.
    const fs::path folder = platform::ProgramFolder();
    for (const char* name : {SettingsRecordFileName, DisplayStateRecordFileName, SettingsFileName}) {
        if (auto file = platform::FindCaseInsensitive(folder, name)) SetFileAside(*file);
    }
    StopTimers();
    FatalErrorShown = true;
    ShowMessageBox("Loading defaut. RESTART Zavivu ECS !", "Corrupted setup parameters", BoxIcon::Error);
    SettingsApplyMarker = -1;
    ExitExecute(nullptr);
}

void TForm1::ApplyStartSettingsBody() {
    SettingsRecordData& s = SettingsRecord;
    SettingsApplyMarker = kApplyingSettings;

    WaypointTimes = WaypointWarningTimesFor(s.waypointWarningClass);
    if (s.sensor_port[27] == 0) Options.remoteKeyboard = false;
    if (s.screen_size < 19 || s.screen_size > 23) s.screen_size = 20;
    SetDraughtDm(s, ShipDraughtsDm.maxDm);
    s.ag_world = 1;

    if (s.boat_length == 0) s.boat_length = 20;
    if (s.boat_width == 0) s.boat_width = 5;
    // The record is packed: its fields are copied out, never bound to a reference.
    const std::int16_t boatLength = s.boat_length;
    const std::int16_t boatWidth = s.boat_width;
    s.conn_bow = std::min(std::int16_t{s.conn_bow}, boatLength);
    s.gps_bow1 = std::min(std::int16_t{s.gps_bow1}, boatLength);
    s.gps_stbd1 = std::min(std::int16_t{s.gps_stbd1}, boatWidth);
    s.depthScaleMultiplier = 1;

    s.AppliedSymbolSize = -1;
    s.wp_wol = std::min<std::int16_t>(std::int16_t{s.wp_wol}, s.maximumWheelOver);

    s.DataCopyMode = 1;
    s.DataSelectionBits = 1;
    s.RecordingTrackId = 0;

    // Assigned one by one: a pointer to a field of the packed record would be misaligned.
    s.copy_after = ClampStoredDate(s.copy_after);
    s.trk_sel_from = ClampStoredDate(s.trk_sel_from);
    s.trk_sel_to = ClampStoredDate(s.trk_sel_to);
    s.trk_sel_after = ClampStoredDate(s.trk_sel_after);
    s.obj_sel_from = ClampStoredDate(s.obj_sel_from);
    s.obj_sel_to = ClampStoredDate(s.obj_sel_to);
    s.obj_sel_after = ClampStoredDate(s.obj_sel_after);
    ApplySidePanelStartValues();

    s.SymbolColour = 4;
    s.LineColour = 4;
    s.SymbolNumber = 51;
    s.LineType = 0;
    s.symb_imsge[0] = 61;
    s.symb_imsge[1] = 62;
    s.symb_imsge[2] = 63;
    s.symb_imsge[3] = 64;
    s.symb_btn = 0;

    s.wp_spd_std = static_cast<std::int16_t>(10 * s.defaultLegSpeed);
    s.wp_index_std = s.defaultLaneIndex;
    s.wp_turn_std = static_cast<std::int16_t>(10 * s.defaultTurnRadius);
    ApplyRouteDefaults(s.wp_spd_std, s.wp_index_std, s.wp_turn_std);
    s.Int1Symbols = 0;

    // Own position from the ring slot where the last save stored it.
    const PastTrackPoint& slot = CurrentPastTrackSlot();
    RestoreOwnPosition(slot.lon / 1073741824.0 * 90.0, slot.lat / 1073741824.0 * 90.0);

    RotScales = RateOfTurnScalesFor(s.maximumRateOfTurn);
    ApplyAutopilotStartSettings();
    if (ApplySettingsFaultHook) ApplySettingsFaultHook();

    SettingsApplyMarker = -1;
    if (FatalErrorShown) return;

    CalcSensorOffsets();
    Daylight->setCurrentIndex(0);
    DispMode->setCurrentIndex(0);
    // The buttons the bar really shows share the width: a fixed count of a bar with more
    // buttons left each too narrow for its word at 1280 px and the rest of the bar empty.
    ToolButtonCount = static_cast<int>(std::count_if(toolButtons_.begin(), toolButtons_.end(),
                                                     [this](QToolButton* b) { return ToolBarItemShown(b); }));
    auto hideButton = [this](const char* name) {
        QToolButton* b = ToolButton(QString::fromUtf8(name));
        if (b != nullptr && ToolBarItemShown(b)) {
            ShowToolBarItem(b, false);
            --ToolButtonCount;
        }
    };
    if (!Options.link3D) hideButton("Show2DBtn");
    // "User" starts the 3D viewer: without the viewer program it has nothing to show.
    if (!Options.depthRecording || !platform::ProgramFilePath("Q3DView")) hideButton("Show3DBtn");
    if (Options.link3D) Generator3D.Start("Q3DGen");
    // "Radar 1" keeps its place on the bar without a radar: a simulated or replayed target
    // shows it at any time, and a button appearing then moved every button right of it
    // under the officer's hand. Greyed until there is a target to show.
    if (s.sensor_port[7] == 0 && s.sensor_port[9] == 0) {
        if (QToolButton* radar = ToolButton(QStringLiteral("Arpa1Btn"))) {
            radar->setChecked(false);
            radar->setEnabled(false);
        }
    }
    if (s.sensor_port[8] == 0 && s.sensor_port[10] == 0) hideButton("Arpa2Btn");
    if (!Options.radarOverlay) hideButton("RadarBtn");
    if (s.show_navtex == 0) hideButton("NavtexBtn");
    FitToolBarToScreen();

    const int underToolBar = ToolBar1->isVisible() ? ToolBar1->height() : 0;
    for (QWidget* bar : {SymbBar, LineBar, RouteBar}) bar->move(0, underToolBar);

    if (auto paths = platform::FindCaseInsensitive(platform::ProgramFolder() / "Temp", "paths.txt")) {
        std::ifstream in(*paths);
        std::string line;
        lbFiles->clear();
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lbFiles->addItem(QString::fromStdString(line));
        }
    }

    // The folder's own bitmap, or the installed one where a first start found no room to copy it.
    const std::filesystem::path symbols = platform::ProgramFileOrShipped("\\symbols4.bmp");
    if (!symbols_.Load(symbols)) {
        platform::Trace("<TForm1::StartUp> The symbol bitmap " + symbols.string() + " cannot be read");
        return languages::ShowLanguageMessage("Critical", 1, languages::kMessageStop, {symbols.string()});
    }
    chartFrame_->SetSymbolBitmap(&symbols_);
    ApplyDrawingToolStartValues();

    if (chart_) {
        // The mini map searches ahead of the ship every 2 s; the main chart draws what it
        // finds.
        chart_->StartLookAhead(ChartViewId::Mini, 2000);
        ApplyLookAheadSettings();
        chart_->SetDangerHighlight(ChartViewId::Main, true, true);
        chart_->SetDangerHighlight(ChartViewId::Mini, true, false);
    }
    if (TheAlarmManager != nullptr) TheAlarmManager->SetCautionAreaAudible(s.alarm_caution != 0);
    // Own-ship display, alarm switches, safety contour and look-ahead.
    ApplySettingsGroups();
    ApplyToolPageStartValues();
    // Both charts start at the initial scale step; the main chart's scale is applied at
    // once. A new installation has no own position to zoom to afterwards: it keeps its
    // start view (a chart, not an empty ocean at 1:10 000 000) until the first position
    // arrives.
    Scale.scaleStep = kInitialScaleStep;
    Scale.miniMapScaleStep = kInitialScaleStep;
    if (OwnShipState.position1Lat != 0.0 || OwnShipState.position1Lon != 0.0) ApplyChartScale(false);

    // The chart area and side panel as the two Hide boxes leave them.
    ckHideClick();
    ckHide2Click(false);

    StartSensorCounters();

    LoadSensorConfig();
    StartOutputs();
    OpenSerialPorts();
    // Opened in the first stage; one that failed there gets its second try here, and the
    // network watchdog (every second) reopens a lost one.
    OpenNetworkInputs();

    if (Options.remoteKeyboard) {
        using GetStat = int (*)();
        auto status =
            keyboardLibrary_ ? reinterpret_cast<GetStat>(keyboardLibrary_->Function("_VIZOGetStat")) : nullptr;
        Options.remoteKeyboard = status != nullptr && status() == 2;
    }
    if (Options.remoteKeyboard && ControlKeyboard() == nullptr) ConnectControlKeyboardLibrary();

    for (int n : {1, 2, 4, 5}) MessageTimer(n)->start();
    if (Options.remoteKeyboard) ThreadTimer(1)->start();
    ThreadTimer(2)->start();
    platform::Trace("<TForm1::ApplyStartSettings> Settings applied, timers started");
}

void TForm1::OpenNetworkInputs() {
    if (!netInputs_) {
        netInputs_ = std::make_unique<NetworkInputs>();
        // In service mode a failing input says why; the watchdog retries every second,
        // so one box at a time.
        netInputs_->onSocketError = [](int input, const std::string& error) {
            static bool shown = false;
            if (!ServiceMode || shown) return;
            shown = true;
            ShowMessageBox(error, "Network input " + std::to_string(input), BoxIcon::Warning);
            shown = false;
        };
        netInputs_->ConnectNetworkInputs();
        platform::Trace("<TForm1::OpenNetworkInputs> Network inputs open");
        return;
    }
    netInputs_->ConnectNetworkInputs();
}

void TForm1::ApplyLookAheadSettings() {
    SettingsRecordData& s = SettingsRecord;
    // The stored seconds and degrees follow the boxes' entries.
    s.lookAheadSeconds = static_cast<std::int16_t>(LookAheadSecondsFor(s.safe_fwd));
    s.lookAheadHalfAngle = static_cast<std::int16_t>(LookAheadHalfAngleFor(s.safe_sector));
    if (!chart_) return;
    const double safety = SafetyContourEntry(s.safety);
    for (ChartViewId id : {ChartViewId::Main, ChartViewId::Mini}) chart_->SetSafetyDepth(id, safety);
    chart_->SetLookAheadParameters(ChartViewId::Main, s.boat_height, s.lookAheadSeconds, s.lookAheadHalfAngle,
                                   s.ag_world == 0);
    chart_->SetLookAheadParameters(ChartViewId::Mini, s.boat_height, s.lookAheadSeconds, s.lookAheadHalfAngle,
                                   positionCovered_);
}

namespace {

// The inputs that a port feeds, by sensor slot, as the officer calls them.
struct PortInput {
    int slot;  // index into the sensor slots
    const char* english;
};
constexpr PortInput kPortInputs[] = {
    {0, "position 1"},
    {1, "position 2"},
    {2, "COG/SOG 1"},
    {3, "COG/SOG 2"},
    {4, "heading 1"},
    {5, "heading 2"},
    {6, "water speed"},
    {7, "radar 1 targets"},
    {8, "radar 2 targets"},
    {9, "radar 1 cursor"},
    {10, "radar 2 cursor"},
    {11, "AIS"},
    {12, "depth"},
    {13, "wind"},
    {14, "route"},
    {26, "camera control"},
    {27, "control keyboard"},
    {28, "autopilot track control"},
    {29, "monitor control"},
};

// The names of the inputs the settings assign to COM port `com`, in the language in use.
std::vector<std::string> InputsOfComPort(int com) {
    std::vector<std::string> names;
    for (const PortInput& input : kPortInputs)
        if (SettingsRecord.sensor_port[input.slot] == com)
            names.push_back(SensorName(std::to_string(input.slot + 1), input.english));
    if (SettingsRecord.port_alarm != 255 && SettingsRecord.port_alarm + 1 == com)
        names.push_back(SensorName("alarm", "alarm control"));
    return names;
}

}  // namespace

void TForm1::OpenSerialPorts() {
    const int keyboardPort = SettingsRecord.sensor_port[27];
    for (int n = 1; n <= 12; ++n) {
        ComPorts[static_cast<std::size_t>(n - 1)].opened = false;
        if (SettingsRecord.port_active[n - 1] == 0 && SettingsRecord.port_xmit[n - 1] == 0) continue;
        const std::string text = "Open Comport " + std::to_string(n);
        SplashProgress(text.c_str());
        if (n == keyboardPort) continue;  // the control-keyboard library owns that port
        if (!OpenComPort(n - 1)) {
            // Listed, not a box: a box here would hold the chart, the display tick and every
            // alarm until it is answered.
            // Said with the inputs that now go without data: the officer sees which
            // readouts to distrust, not only a port number.
            const std::string port = "COM" + std::to_string(n);
            const std::string device = platform::SerialDevicePath(n);
            const std::vector<std::string> inputs = InputsOfComPort(n);
            RaiseProgramNotice(
                alarmcode::kStartUpNotice,
                inputs.empty()
                    ? AlarmText(alarmtext::kSerialPortNotOpenedNoInput,
                                "Port %1 (%2) cannot be opened: nothing is received or sent on it.", {port, device})
                    : AlarmText(alarmtext::kSerialPortNotOpened, "Port %1 (%2) cannot be opened: no data for %3.",
                                {port, device, WordedList(inputs)}));
        }
    }
}
