#pragma once
// The main window of the workstation: the chart panels, the tool bar and the floating
// panels over the chart, the timers of the main loop, the deferred start-up (folders,
// libraries, settings, managers, chart views, applying the settings) and the ordered
// exit. GUI thread only; chart view callbacks arrive on other threads and are handed
// over with queued calls.
#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QCursor>
#include <QImage>
#include <QMainWindow>

#include "alarms/TDangerObject.h"
#include "alarms/VolumeManager.h"
#include "chartdisplay/ChartFrame.h"
#include "chartdisplay/ChartPointer.h"
#include "chartdisplay/ControlKeyboard.h"
#include "chartdisplay/IMarinerStore.h"
#include "chartdisplay/KeyShortcuts.h"
#include "chartdisplay/RouteLegs.h"
#include "chartdisplay/ScaleSteps.h"
#include "chartdisplay/SymbolBitmap.h"
#include "frame/app/ChartCore.h"
#include "frame/app/Clip3DFile.h"
#include "frame/app/PlaceNameLink.h"
#include "frame/app/RuntimeLibraries.h"
#include "frame/app/StartUpValues.h"
#include "platform/sound/AlarmSoundPlayer.h"
#include "platform/win/MountTableWatcher.h"
#include "platform/win/Process.h"
#include "routes/CursorReadouts.h"
#include "sensors/HeadingPositionSupervision.h"
#include "sensors/OwnShipPosition.h"
#include "sensors/StationLink.h"

#include <QPointer>
#include "weather/IWeatherChartView.h"

#include "chartmaint/ChartLibraryHost.h"
struct AlarmCounterColours;
struct ToolImagesRecolouring;
class NetworkInputs;
namespace platform {
class IniFile;
}
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPainter;
class QTimer;
class QToolBar;
class QToolButton;
class TUpDown;
class QKeyEvent;

// Used by the display, view, scale and scroll commands.
class IRadarControl;
class IWeatherControl;
class MainWeatherLayer;
class QSlider;
class QTabWidget;

class MainFrameItems;
struct MarinerDrawScene;
class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    explicit TForm1(QWidget* owner = nullptr);
    ~TForm1() override;

    // --- controls, each with its control name as objectName -------------------------
    QWidget* Client = nullptr;  // holds the chart panel and everything over it
    QToolBar* ToolBar1 = nullptr;
    QComboBox* Daylight = nullptr;
    QComboBox* DispMode = nullptr;
    QCheckBox* ckHide = nullptr;
    QWidget* tbSeparator = nullptr;
    QWidget* MapPanel = nullptr;
    QWidget* MiniPanel = nullptr;
    QWidget* ServPanel = nullptr;
    QWidget* MapBox = nullptr;  // the chart paint box (shows the frame bitmap)
    QWidget* MiniBox = nullptr;
    QWidget* ServBox = nullptr;
    QLabel* Notice = nullptr;
    QWidget* WpPanel = nullptr;
    QWidget* SymbBar = nullptr;
    QWidget* LineBar = nullptr;
    QWidget* RouteBar = nullptr;
    QWidget* MainPanel = nullptr;
    QWidget* SlavePanel = nullptr;
    QWidget* OffsetPanel = nullptr;
    QWidget* pnDR = nullptr;
    QWidget* EtaPanel = nullptr;
    QWidget* pnVRM1 = nullptr;
    QWidget* pnVRM2 = nullptr;
    QWidget* pnRadar = nullptr;
    QWidget* pnEBL1 = nullptr;
    QWidget* pnEBL2 = nullptr;
    QWidget* AlarmOffPanel = nullptr;
    QWidget* WpErrPanel = nullptr;
    QWidget* ServiceModePanel = nullptr;
    QLabel* txAlarms = nullptr;
    QLabel* txCautions = nullptr;
    QLabel* txMessages = nullptr;
    // Side panel readouts of the own ship.
    QLabel* txLat = nullptr;
    QLabel* txLon = nullptr;
    QLabel* txCOG = nullptr;
    QLabel* txSOG = nullptr;
    QLabel* txCOGref = nullptr;
    QLabel* txSOGref = nullptr;
    QLabel* txHDT = nullptr;
    QLabel* txSTW = nullptr;
    QLabel* txDpt = nullptr;
    // The depth readout with the tide button.
    QWidget* DepthPanel = nullptr;
    QLabel* txSats = nullptr;
    QLabel* txGPS = nullptr;
    QListWidget* cklDataSet = nullptr;
    // Wind readout (shown once wind data arrived).
    QWidget* WindPanel = nullptr;
    QLabel* txWndSpd = nullptr;
    QLabel* txWndDir = nullptr;
    // Dead-reckoning panel readouts.
    QLabel* txDRcrs = nullptr;
    QLineEdit* edDRcrs = nullptr;
    QLabel* txDRspd = nullptr;
    QLineEdit* edDRspd = nullptr;
    // The scale panel with the eight scale-level buttons (Wbtn Global .. Gbtn Plan).
    QLabel* ZoomPanel = nullptr;
    std::array<QToolButton*, kScaleLevelCount> LevelButtons{};
    // Seconds a chart picture has been drawing, shown from 6 s on.
    QLabel* pnChartTimer = nullptr;
    QLabel* TimeLabel = nullptr;  // the local date and time, refreshed each minute
    // The alarm list button beside the alarm counts.
    QToolButton* btnAlert = nullptr;
    QLabel* txAlert = nullptr;
    QListWidget* lbFiles = nullptr;
    // A tool-bar button by its control name (null when there is none).
    QToolButton* ToolButton(const QString& name) const;
    // Whether a tool-bar item (button or control of ToolBar1) is shown on the bar. The bar
    // decides the widgets' own visibility when it runs out of room, so this is kept apart.
    bool ToolBarItemShown(const QWidget* item) const;
    void ShowToolBarItem(QWidget* item, bool shown);

    // --- state read by other parts of the program -----------------------------------
    bool PanelsChanged = false;
    int ToolButtonCount = 0;
    int ToolButtonWidth = 0;   // pixels, the last FitToolBarToScreen result
    int ToolBarReserve = 0;    // R of the last FitToolBarToScreen
    std::string LocalAddress;  // this computer's IPv4 address (radar network first)
    bool HotKeyRegistered = false;

    // Screen size in pixels measured at start; tests set other sizes.
    int ScreenW() const { return screenW_; }
    int ScreenH() const { return screenH_; }
    void SetScreenSize(int width, int height);

    // --- start-up ---------------------------------------------------------------------
    void StartUp();
    void CreateManagers();
    void ApplyStartSettings();
    void FitToolBarToScreen();
    // Pixels the bar's items other than the buttons need: boxes, Hide, spacing, margins.
    int ToolBarFixedWidth() const;
    void PlaceWpPanel();
    // The chart picture on the screen less what the side panel covers of it (global
    // coordinates): the area the windows placed "on the chart panel" keep to.
    QRect ChartPanelArea() const;
    void ArrangeFloatingPanels();
    // Runs the 1 s timer's work now (tests drive the start-up tick by tick).
    void iTimers1Timer3();
    // The program's own start: each start-up stage runs as soon as what it waits for is
    // there (the first stage at once, the second at the main view's first picture, the
    // window at its picture at the own ship) instead of on the next 1 s tick; the 1 s
    // timer keeps the supervision and the bounds counted in seconds.
    void PaceStartUp();
    ChartCore* Chart() const { return chart_.get(); }
    // The main chart's picture and overlay frame.
    ChartFrame& Frame() { return *chartFrame_; }

    // The main loop's timers: message timers 1..5 and thread-paced timers 1..2.
    QTimer* MessageTimer(int n) const;
    QTimer* ThreadTimer(int n) const;

    // --- main loop ----------------------------------------------------------------------
    // The display tick (100 ms); public so that tests drive it tick by tick.
    void iTimers1Timer1();
    // The 10 s housekeeping tick.
    void iTimers1Timer4();
    // The 200 ms blink tick of the banner.
    void iThreadTimers1Timer2();
    // Recomputes the banner from the alarm manager (its callback, code 0).
    void UpdateAlarmBanner();
    // Gives the banner the colours of what it shows under the scheme in use (a change of
    // scheme recolours it at once, blink included).
    void ColourAlarmBanner();
    // The one operator acknowledge; true when it acknowledged, showed or hid something.
    bool AcknowledgeAlarm(bool showList, bool remote, std::int32_t sequence);
    // Frees a target slot whose alarm is over.
    void ReleaseTargetSlot(int slot);
    // Writes the screen to "Screens/YYMMDDhhmmss.jpg"; the path written, empty on failure.
    std::string SaveScreenShot();
    // Network inputs of the sensors (opened by the 1 s supervision's watchdog).
    NetworkInputs* NetInputs() const { return netInputs_.get(); }
    // Test hook: the addresses of this computer for the transfer-network check.
    static std::function<std::vector<std::string>()> HostAddressesHook;

    // --- chart scale, palette and following the ship ------------------------------------
    // The main chart's scale state (step, level, panel).
    ScaleController Scale;
    // The scale level whose button is down (0 Global .. 7 Plan).
    int PresetIndex = 0;
    bool AutoPressPending = false;   // the next display tick presses Auto
    bool ScaleApplyPending = false;  // the automatic scale must be applied again
    bool ScaleFollowsMode = true;    // the display mode lets the automatic scale follow the ship
    bool PaletteRefreshPending = false;
    // Scale fit, kept each second for the scale panel and the zoom buttons.
    bool ScaleCoarseOk = false;
    bool RightZoomAllowed = false;
    // Applies the main chart's scale step (or the radar-slaved scale) to the main view.
    void ApplyChartScale(bool withLevelScale);
    void UpdateScaleLevelButtons();
    void UpdateScalePanel(bool showLevelScale);
    // Auto pressed: follow the own ship at once.
    void AutoExecute();
    // Moves the main view when the own ship leaves its place; true when it asked for a move.
    bool AutoFollowOwnShip(bool force);
    // Day, dusk or night chosen in the Daylight box.
    void DaylightChange();
    // Dead reckoning takes over the own position's display.
    void ShowDrPanel();
    // Colours the dead-reckoning panel for the scheme in use.
    void ColourDrPanel();
    // Refills the chart list after the chart databases changed.
    void FillSupplementaryChartList();
    // Applies the settings groups (own-ship display, alarm switches, safety contour and
    // look-ahead); at start and by the hourly refresh.
    void ApplySettingsGroups();
    // The position the own ship is drawn at (degrees), from the last position data.
    const DrawnOwnPosition& DrawnPosition() const { return drawnPosition_; }
    // The alarm sound player's plays so far (diagnostics and tests).
    int AlarmSoundsRequested = 0;
    // Test hook: the sound device the alarm sound plays on (default: the sound card).
    static platform::SoundOutputFactory AlarmSoundFactory;
    // The alarm sound player (none before the first alarm sound).
    platform::AlarmSoundPlayer* AlarmSound() const { return alarmSound_.get(); }

    // --- anti-grounding -----------------------------------------------------------------
    // What the anti-grounding alerts window lists: the look-ahead's last result (taken on
    // each look-ahead notice) and the route check's results (taken by the 1 s tick after
    // the main view reported them).
    DangerList LookAheadDangers, LookAheadCautions;
    DangerList RouteCheckDangers, RouteCheckCautions;
    // Takes the route check's results when a check has ended since the last take; else
    // the lists keep what the last check found.
    void TakeNewRouteCheckResults();
    // Checks a route against the chart: replaces the main chart view's queued legs by
    // these (leg corridors and turning areas) and starts its route-check worker.
    void StartRouteCheck(const std::vector<TRouteCheckLeg>& legs);
    // Gives both views' look-ahead the settings' ship height, time and sector (the mini
    // map skips the non-ENC charts while an ENC covers the own ship, the main view unless
    // "Non-ENC dangers" is on) and the safety depth.
    void ApplyLookAheadSettings();

    // --- colour schemes ---------------------------------------------------------------
    // The two pictures the coloured cursors of the schemes are built from (0: the chart's
    // pointer, 1: its alternate shape), read from the Cursors folder on first use; a null
    // picture when its file is missing.
    QImage CursorPicture(int which);
    void SetSchemeCursor(int number, const QCursor& cursor) { cursors_[number] = cursor; }
    const std::map<int, QCursor>& SchemeCursors() const { return cursors_; }
    void ToolImagesRecoloured();
    // Places the readouts' name labels after a change of their texts or of the face.
    void FitReadoutNames();
    // The Safety page's check boxes, each caption set smaller where it would be cut.
    void FitSafePageCaptions();
    // Shows one of the main tool bar's recoloured pictures on a tool-bar button.
    void ShowToolBarPicture(QToolButton* button, int picture);
    // Takes a scheme's colours on the alarm counters.
    void ApplyAlarmCounterColours(const AlarmCounterColours& colours);
    // Takes what a recolouring of tool images changed: the scheme's cursors, the tool bar.
    void ApplyRecolouredToolImages(const ToolImagesRecolouring& recolouring);

    // --- exit ---------------------------------------------------------------------------
    // With a sender (the tool bar's exit button) opens the exit dialog; without one runs
    // the ordered exit.
    void ExitExecute(QObject* sender);
    // The ordered exit for a termination signal: settings saved, devices closed, the
    // program ends to the desktop (never a power-off).
    void ExitOnSignal(int signalNumber);
    // Closes the serial ports, the 3D programs and the object store; safe to call again.
    void CloseDevices();
    // The waits of the exit (500 ms each); tests shorten them.
    std::chrono::milliseconds ExitWait{500};
    // Set by the ordered exit with power-off: after the message loop the computer is
    // powered off.
    bool PowerOffRequested = false;

    // Counts of CloseDevices runs that did work (diagnostics and tests).
    int DevicesClosedCount = 0;

    // Test hook: called in the middle of applying the settings (may throw).
    static std::function<void()> ApplySettingsFaultHook;

    // Values derived when the settings are applied.
    WaypointWarningTimes WaypointTimes;
    RateOfTurnScales RotScales;

    // 2D/3D link record (124 bytes) and the two start records of the 3D programs.
    std::array<std::uint8_t, 124> Link3DRecord{};
    std::array<std::array<std::uint8_t, 68>, 2> ProcessStartRecords{};
    platform::ChildProgram Generator3D;  // "Q3DGen"
    platform::ChildProgram Viewer3D;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Places the tool bar, the chart, the side panel and the banner in the client area.
    void LayOutClient();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    void iTimers1Timer2();
    void iTimers1Timer5();
    void iThreadTimers1Timer1();

public slots:
    // Chart view notices that must run on the GUI thread (codes 4, 5, 6), handed over
    // in the order they were sent.
    void HandleChartEvent(int view, int code, int value1, int value2);

    // --- side panels: cursor, bearing and range, wind, tide, mini-map speed, dead reckoning
public:
    // The cursor panel of the side panel, its compact form, and the controls of both and
    // of SlavePanel (the compact cursor panel while the side panel is hidden).
    QWidget* CursPanel = nullptr;
    QWidget* CursPanelX = nullptr;
    QLabel *txCursLat = nullptr, *txCursLon = nullptr, *txCursEBL = nullptr, *txCursVRM = nullptr;
    QLabel *txCursLatX = nullptr, *txCursLonX = nullptr, *txCursEBLX = nullptr, *txCursVRMX = nullptr;
    QLabel *txCursLat2 = nullptr, *txCursLon2 = nullptr, *txCursEBL2 = nullptr, *txCursVRM2 = nullptr;
    QLabel* txXTEXnm = nullptr;  // unit of the cursor distance and cross-track ("NM" / "mtr")
    QToolButton *btnBearTR = nullptr, *btnBearNm = nullptr, *btnBearNm2 = nullptr, *btnBearNmX = nullptr;
    QToolButton *btnPosition = nullptr, *btnPosition2 = nullptr, *btnPositionX = nullptr;
    // EBL and VRM panels.
    QLabel *txEBL1 = nullptr, *txEBL2 = nullptr, *txVRM1 = nullptr, *txVRM2 = nullptr;
    QToolButton *btnVRM1 = nullptr, *btnVRM2 = nullptr;
    // Wind unit, tide window, mini-map speed.
    QToolButton* btnWindKnot = nullptr;
    QToolButton* btnTide = nullptr;
    QLineEdit* edMiniSpeed = nullptr;
    TUpDown* udMiniSpeed = nullptr;
    // Dead reckoning by hand (with edDRcrs and edDRspd above).
    TUpDown* udDRcrs = nullptr;
    TUpDown* udDRspd = nullptr;
    // The bearing tool's hint panel (mouse buttons left, centre, right) and bearing entry.
    QWidget* pnBrgHint = nullptr;
    QLabel *txBrgHintL = nullptr, *txBrgHintC = nullptr, *txBrgHintR = nullptr;
    QWidget* CrossPanel = nullptr;
    QLineEdit* edCross = nullptr;

    // Units and references of the readouts (the display tick and the overlay read them).
    bool BearingRelative = false;  // cursor bearing relative to the heading
    bool DistanceMetric = false;   // cursor distance and cross-track in metres
    bool WindKnots = false;        // wind speed in knots instead of m/s
    bool Vrm1Metric = false, Vrm2Metric = false;
    float Vrm1Range = 0.0f, Vrm2Range = 0.0f;  // NM, radius of each variable range marker
    // The bearing tool's anchors in the chart input: origin taken, end fixed on a target.
    bool FBearingOriginSet = false;
    bool FBearingEndFixed = false;

    void btnPositionClick();
    void btnBearTRClick(QObject* sender);
    void btnBearNmClick();
    void btnWindKnotClick();
    void btnVRM1Click();
    void btnVRM2Click();
    void BearingExecute();
    void CursPanelXClick();
    void btnTideClick(QObject* sender);
    bool udMiniSpeedChangingEx(int newPosition);
    bool udDRcrsChangingEx(int newPosition);
    bool udDRspdChangingEx(int newPosition);
    void edDRcrsKeyUp();
    void edDRspdKeyUp();
    // Dead reckoning takes course (speed) from this source: 'X' by hand, 'D' sensor plus
    // correction; the panel's label, up-down and box follow.
    void SetDrCourseSource(char source);
    void WordDrSources();
    void SetDrSpeedSource(char source);

private:
    void BuildSidePanels();
    void ApplySidePanelStartValues();
    void VrmUnitClick(int marker);
    void WatchPositionWindow();
    void ShowDrCourseText(int value);
    void ShowDrSpeedText(int tenths);

    // --- display, view, scale and scroll commands (tool bar, radar panel, scroll panel) --
public:
    QCheckBox* ckHide2 = nullptr;    // hides the side panel
    QCheckBox* ckHideBar = nullptr;  // brings the hidden tool bar back
    void PlaceHideBarBox();
    QWidget* GpsPanel = nullptr;     // holds the own-ship readouts; a click follows the ship again
    QWidget* pnRadarCol = nullptr;   // colour mark of the radar panel
    QSlider* slRadarHiLi = nullptr;  // radar colours: 0 multi-colour, 1 normal, 2 high-light
    QSlider* slRadarTrans = nullptr;
    QWidget* pnScroll = nullptr;  // the scroll panel with its nine buttons
    // The radar and weather managers as the commands use them; none until they exist.
    IRadarControl* RadarControl = nullptr;
    IWeatherControl* WeatherControl = nullptr;
    float ChartRotation = 0.0f;          // degrees, given to the main view
    bool ExternalOrientation = false;    // orientation taken from the connected equipment
    bool FollowRecentrePending = false;  // the next following re-centres
    bool ForceRecentre = false;
    bool CloseRequested = false;      // the close request of the main window
    int PresetStep = 0;               // step of the last preset chosen
    double DensityFactor = 1.0;       // reference pixel density of the main view
    double WorldViewLongitude = 0.0;  // degrees: where the coarsest step centres the world view
    int AutoBtnImage = 16;            // picture of AutoBtn: 16 or 34, switched by the right button
    int MonitorBacklight = 200;       // control-keyboard backlight last sent
    // The target the target window shows and the overlay marks (id; radar 1 below 3000,
    // radar 2 from 3000), -1 none, and its kind (4 AIS).
    int SelectedTargetId = -1;
    int SelectedTargetKind = 0;
    // Day, dusk, night and orientation.
    void DispModeChange();
    void ConningBtnClick();
    void WeatherExecute();
    void RadarExecute();
    void slRadarHiLiPositionChangeUser();
    void slRadarTransPositionChangeFinished();
    void QueryExecute();
    void Arpa1Execute();
    void Arpa2Execute();
    void AisExecute();
    void CalcBtnClick();
    void NavtexBtnClick();
    void ToolsExecute();
    void ToolDlgChange();
    // With a sender (the box) or without (start-up).
    void ckHideClick();
    void ckHide2Click(bool withSender = true);
    void NoticeClick();
    void btnAlertClick();
    void GpsPanelClick();
    // Always allows the close; runs the exit when the close was requested.
    bool FormCloseQuery();
    // Chart scale: the mouse button decides how the zoom buttons apply the step.
    void ZoomInBtnMouseDown(Qt::MouseButton button);
    void ZoomOutBtnMouseDown(Qt::MouseButton button);
    void ZoomPanelClick();
    // The pointer came over the scale panel: it shows the level's scale until the pointer
    // moves on the chart again.
    void ZoomPanelMouseMove();
    // The eight presets by number 0 Global .. 7 Plan.
    void PresetExecute(int preset);
    void AutoBtnMouseDown(Qt::MouseButton button);
    // Scroll by half the chart: direction 0 N, 1 NE .. 7 NW.
    void ScrollClick(int direction);
    void btnScrollOffClick();
    // Pixel at the centre of the chart area.
    IntPoint ChartCentrePixel() const;
    // Pixels from the chart box's centre to the centre of the chart the side panel leaves
    // visible (0 without the panel).
    int VisibleCentreShift() const;
    // Each second while the radar overlay is on: the radar manager gets the heading.
    void RadarHeadingTick();

private:
    void BuildViewControls();
    void BuildScaleControls();
    bool ApplyStepInOneUpdate(bool zoomIn, Qt::MouseButton button);
    void SetToolWindowShown(QWidget* window, bool shown);

public:
    // --- symbol, line, track, event-mark and route commands ----------------------------
    // The bar that gives a symbol button another picture (50 pictures).
    QWidget* SymbSelection = nullptr;
    // A button of the tool bar, the drawing bars or the route panel by its control name.
    QToolButton* BarButton(const QString& name) const;
    // Releases a checkable button by its control name (nothing when there is none).
    void ReleaseButton(const char* name);
    // Asks the question AuxText `number` (Yes/No); true on Yes. The pointer moves beside
    // the screen centre first where the platform allows.
    bool AskRouteQuestion(int number, const std::string& caption);
    // Moves the mouse pointer where the platform allows it (X11); false when skipped.
    bool MovePointer(int x, int y);
    // Picture index (0..64) of the symbol button with tag 0..16, checked against the bar.
    int SymbolButtonPicture(int tag) const;

    // The mariner objects window opens the symbol bar or the line bar for drawing.
    void ShowSymbolBar();
    void ShowLineBar();
    void SymbolExecute(QObject* sender = nullptr);
    void TrackExecute(QObject* sender = nullptr);
    void SyFixedClick(int button);  // SyBtn1 .. SyBtn4 (button 1..4)
    void SyExecute(QObject* sender);
    void SyChange();
    void SymbToolBtnClick(int picture);
    void SetSymbolColour(int colour);
    void sy_drawExecute();
    void sy_editExecute();
    void sy_delExecute();
    void SyOkExecute(QObject* sender = nullptr);
    void SetLineType(int lineType);
    void SetMarkLineType(int lineType);  // position line and currents: yellow
    void SetLineColour(int colour);
    void LiDrawExecute();
    void LiEditExecute();
    void LiDdelExecute();
    void btnLiListClick();
    void LiOkExecute(QObject* sender = nullptr);
    void EventMarkExecute(QObject* sender = nullptr);

    void RouteExecute(QObject* sender = nullptr);
    void Rt1Execute(QObject* sender = nullptr);
    void Rt2Execute(QObject* sender = nullptr);
    void RtSwapExecute(QObject* sender = nullptr);
    void RtPrintExecute();
    void btnRtDngClick();
    void RtDelExecute(QObject* sender = nullptr);
    void RtCopyExecute();
    void RtAddExecute();
    void RtSelectExecute(QObject* sender = nullptr);
    // Ends a route selection (Select or Add) that another command leaves: the store's list
    // closes as its OK closes it with nothing chosen, and the current route gets back the
    // id it had.
    void EndRouteSelection();
    void RtCalcExecute();
    void RtEditExecute();
    void RtDrawPlusExecute();
    void RtDrawExecute();
    void btnCRoutesClick();
    void btnActivateClick();
    void RtSarExecute();
    void RtOkExecute(QObject* sender = nullptr);
    void WpPanelClick();
    void btnWpEtaClick();
    void btnWpSpdClick();
    // The 1 s supervision of the drawing bars: idle close and button states of the route
    // bar, the symbol and line bars' button states, the route table refresh.
    void DrawingBarsSupervision();
    // Seconds until the visible route table is recalculated (0 idle).
    int RouteTableRefreshDelay = 0;
    // Image of btnRtDng: 4 the route check found dangers, 15 a check is pending.
    int RouteDangerImage = 15;

private:
    void BuildDrawingBars();  // the symbol, symbol selection, line and route bars
    void BuildRouteBar();
    void ApplyDrawingToolStartValues();
    void SetBarButtonPicture(QToolButton* button, int picture);

    // --- tool pages (ToolDlg): the navigator's settings, page by page -------------------
    // Each page's controls write their values at once into the settings records; changes
    // that cost a chart redraw go through the 1 s supervision's count-downs.
public:
    // Page indexes of ToolDlg.
    enum ToolPage { kPageSetup = 0, kPageChart, kPageBoat, kPageSafety, kPageAis, kPageData, kPage3D, kPageLog };
    QTabWidget* ToolDlg = nullptr;
    QWidget* TabSetup = nullptr;
    QWidget* TabChart = nullptr;
    QWidget* TabBoat = nullptr;
    QWidget* TabSafety = nullptr;
    QWidget* TabAis = nullptr;
    QWidget* TabData = nullptr;
    QWidget* Tab3D = nullptr;
    QWidget* TabLog = nullptr;
    // Places the tool pages in the side panel (1280 pixels wide or more) and lays out the
    // mini map above them.
    void LayOutToolPages();

private:
    void BuildToolPages();
    // The pages' controls take the stored values (after the settings are applied).
    void ApplyToolPageStartValues();
    // The pages' share of the 1 s supervision.
    void ToolPagesSupervision();

    // Languages
public:
    // The language list on the Setup page: one entry per language file; its index is the
    // `language` setting.
    QComboBox* cmbLanguage = nullptr;
    // The language switch: every window's texts and the message texts from the selected
    // language file. `sender` is not used (null from start-up and the track window).
    // The alarm banners of the file's language (the table's own where it has none).
    void ApplyAlarmBannerTexts(const platform::IniFile& file);
    void cmbLanguageChange(QObject* sender);
    // Start-up: lists the language files, selects the stored language and switches to it.
    void FillLanguageList();
    // The windows the switch writes into, by the names its rows use.
    std::map<std::string, QWidget*> LanguageWindowsNow() const;
    // The station's own address, dotted: the first on the radar network, else the host's
    // last; empty without one. The sensor-port window's title shows it.
    std::string OwnIpText;

private:
    void BuildLanguageList();
    void InstallLanguageMessages();

    // Manual updates
public:
    // The setup list: 0 heading, 1 chart library, 2 manual updates, 3 chart database
    // update, 4 INT 1 symbol dictionary, 5 radar overlay correction (with the radar
    // overlay only). Each choice acts and the list returns to its heading.
    QComboBox* cmbSetup = nullptr;
    void cmbSetupChange();
    // Places the setup list on the Setup page and connects the Manual Update window.
    void BuildManualUpdateSetup();

    // ---- Setup page: chart sets, draught, volume, hints, service actions; time zone,
    //      function keys, partner route program, device change -------------------------
public:
    // Item data of cklDataSet: the database's place in the chart set flags (chartset_N).
    static constexpr int kChartSetPlaceRole = Qt::UserRole + 1;
    TUpDown* udDraught = nullptr;
    QLineEdit* edDraught = nullptr;
    QSlider* tbAlarmVolume = nullptr;
    QLabel* txAlarmVolume = nullptr;
    QCheckBox* ckHints = nullptr;
    QToolButton* btnNmeaData = nullptr;
    QToolButton* btnPosOffset = nullptr;
    QLineEdit* mePosOffsN = nullptr;  // on OffsetPanel
    QLineEdit* mePosOffsE = nullptr;
    QComboBox* cmbAux = nullptr;
    TUpDown* udTimeZone = nullptr;
    QLineEdit* edTimeZone = nullptr;
    // The function-key panel (F1 and F2 of the control keyboard), over the chart.
    QWidget* pnF1F2 = nullptr;
    QComboBox* cbF1F2 = nullptr;
    class QRadioButton* rbF1 = nullptr;
    class QRadioButton* rbF2 = nullptr;
    QToolButton* btnX = nullptr;
    // The keypad mode an offset box found when a click gave it the control keyboard's
    // digits; -1 while neither box has them.
    int offsetKeypadReturn_ = -1;
    // Services of subsystems still to come; none until they are connected (traced then):
    // the wave output's volume (slider position), one monitor-control command, the
    // export of the chart database status.
    std::function<void(int position)> SetWaveVolume;
    std::function<void(int command)> SendMonitorCommand;
    std::function<void()> StartDatabaseExport;

    // A chart set of cklDataSet (row) was ticked or unticked.
    void cklDataSetClickCheck(int index);
    // The up-downs ask before each step; true lets the up-down take the position.
    // Position in decimetres.
    bool udDraughtChangingEx(int position);
    // A draught typed into edDraught: taken, or refused with a message.
    void edDraughtTyped();
    // Shows the draught set (or that none is) in the language in use.
    void WordDraught();
    // Lists "Ship's draught not set" while no draught is given.
    void ShowDraughtNotSet();
    bool udTimeZoneChangingEx(int value);
    void tbAlarmVolumeChange();
    void ckHintsClick();
    void btnNmeaDataClick();
    void btnPosOffsetClick();
    // A change of either offset box (the box that changed).
    void mePosOffsNChange(QLineEdit* box);
    void mePosOffsNClick();
    void mePosOffsEClick();
    void TakeKeypadForOffset();
    void ReturnKeypadFromOffset();
    void cmbAuxChange();
    void cbF1F2Change();
    void rbF1Click();
    void rbF2Click();
    void btnXClick();
    void HandleDeviceChange();
    // Stores what cklDataSet shows loaded: the chart set flags by place and the names.
    void StoreChartSetSelection();
    // Monitor commands of the service action still to be sent.
    bool MonitorCommandsPending() const { return nextMonitorCommand_ != 0; }

private:
    void BuildSetupPage();
    void BuildFunctionKeyPanel();
    void ApplySetupPageStartValues();
    // What follows the loaded chart sets: "Non-ENC dangers", the Layers button, the tide button.
    void ChartSetsChanged();
    void SendNextMonitorCommand();
    QTimer* monitorCommandTimer_ = nullptr;
    int nextMonitorCommand_ = 0;  // 0: none pending
    bool hintsShown_ = true;      // the application shows tool tips

    // ---- Chart page: presentation, category, chart layers, display settings ----------
public:
    QListWidget* cklChart = nullptr;
    QToolButton* btnSupData = nullptr;     // supplementary data window ("Layers")
    QToolButton* btnLegend = nullptr;      // chart legend window ("?")
    QToolButton* btnS52 = nullptr;         // S-52 presentation
    QToolButton* btnInt1 = nullptr;        // paper-chart (INT 1) presentation
    class QRadioButton* rbBase = nullptr;  // declares the Qt class for this section
    QRadioButton* rbFull1 = nullptr;
    QRadioButton* rbFull2 = nullptr;
    QRadioButton* rbFull3 = nullptr;
    TUpDown* udXfact = nullptr;  // symbol size factor x 10, 5..15
    QLineEdit* edXfact = nullptr;
    // Main view's display category: 0 base, 2 other.
    int DisplayCategory = 2;
    // The viewing groups must be sent with the next display settings.
    bool FViewingGroupsPending = false;
    // The symbol size factor (x 10) remembered for each presentation.
    int S52SizeFactor = 10;
    int Int1SizeFactor = 10;
    // The mini map's display settings as last sent.
    TMapViewDisplaySettings FMiniMapDisplaySettings{};
    void EnableChartLayerItems();
    void ApplyChartDisplaySettings();
    void ApplyMiniMapDisplaySettings();
    void btnSupDataClick();
    void btnLegendClick();
    // With a sender (the navigator's press) the choice is stored in the presentation
    // bits; without one (start-up) only applied.
    void btnS52Click(QObject* sender = nullptr);
    void btnInt1Click(QObject* sender = nullptr);
    void rbBaseClick();
    void rbFull1Click();  // all three user sets
    void cklChartClickCheck(int item);
    // A user change of the symbol size factor; false refuses a position outside 5..15.
    bool udXfactChangingEx(int newPosition);
    // A danger arose or vanished: the "Safe Hazards" choice ticks or unticks items 2 and 3.
    void SafeHazardsAutomation(bool dangerNow);

private:
    void BuildChartPage();
    void ApplyChartPageStartValues();
    void KeepSymbolSizeInRange();
    // Once both views are initialised: symbol size, category and presentation.
    void ApplyChartPageViewValues();
    // DisplaySettingsDelay and DisplaySettingsChanged of the 1 s supervision.
    void DisplaySettingsSupervision();
    void SetPresentation(bool int1, QObject* sender);
    // The user set of the selected radio button: 1..3, 0 for Base.
    int SelectedLayerSet() const;
    // Ticks the list's items as a set stores them (Base: only the items it takes).
    void LoadLayerSet(int set);
    void SetChartLayerTick(int item, bool ticked);
    // Set while the program itself changes the list: its signals are no click.
    bool chartListFilling_ = false;

    // ---- Boat, Safe and Ais pages: own-ship display, safety, targets -----------------
public:
    // Boat page.
    QSlider* tbBoatOff = nullptr;
    QSlider* tbBoatSens = nullptr;
    QComboBox* cbBoatVector = nullptr;
    QCheckBox* ckCurvedVector = nullptr;
    TUpDown* udWheelover = nullptr;
    QLineEdit* edWheelover = nullptr;
    QCheckBox* ckShipsign = nullptr;
    QCheckBox* ckShipoutline = nullptr;
    QCheckBox* ckRouteLane = nullptr;
    // Safe page.
    QCheckBox* ckAlarmWp = nullptr;
    QCheckBox* ckWorldCheck = nullptr;
    QCheckBox* ckCautionAlarm = nullptr;
    QCheckBox* ckResareAlarm = nullptr;
    QCheckBox* ckPossibleAlarm = nullptr;
    QCheckBox* ckAGAlarm = nullptr;
    QCheckBox* ckLaneAlarm = nullptr;
    QComboBox* cmbSafeHazards = nullptr;
    QComboBox* cbSafety = nullptr;
    QComboBox* cbShallowCont = nullptr;
    QComboBox* cbDeepCont = nullptr;
    QComboBox* cbFwd = nullptr;
    QComboBox* cbSector = nullptr;
    QCheckBox* ckFlir = nullptr;
    // Ais page.
    QComboBox* cmbAisLost = nullptr;
    QCheckBox* ckLostAlarm = nullptr;
    QComboBox* cmbAisRange = nullptr;
    QCheckBox* ckAisActive = nullptr;
    QComboBox* cmbAisTrack = nullptr;
    QCheckBox* ckAisClassB = nullptr;
    QCheckBox* ckNoAisHdg = nullptr;
    // Target vectors relative to the own ship.
    QCheckBox* ckAisRelCrs = nullptr;
    QComboBox* cbCpaTime = nullptr;
    QComboBox* cbCpaDist = nullptr;
    QCheckBox* ckCpaShow = nullptr;
    QCheckBox* ckCpaAlarm = nullptr;

    // The CPA limits the target monitoring compares with: minutes and nautical miles.
    float CpaTimeLimitMinutes = 0.0f;
    float CpaDistanceLimitNm = 0.0f;
    // Camera control on the chart ("FLIR control"): the point the camera aims at and the
    // target it follows (-1 none). The aim point's pixel is kept by the chart frame.
    geodesy::UnitPoint CameraAimPos;
    int CameraTargetSlot = -1;
    bool CameraPickPending = false;

    void tbBoatOffChange();
    void tbBoatSensChange();
    void cbBoatVectorChange();
    void ckCurvedVectorClick();
    // Asked before each step of udWheelover; true lets it take the position.
    bool udWheeloverChangingEx(int newPosition);
    void ckShipsignClick();
    void ckShipoutlineClick();
    void ckRouteLaneClick();
    void ckAlarmWpClick();
    void ckWorldCheckClick();
    void ckCautionAlarmClick();
    void ckResareAlarmClick();
    void ckPossibleAlarmClick();
    void ckAGAlarmClick();
    void ckLaneAlarmClick();
    void cmbSafeHazardsChange();
    // Also run when the draught changes: the safety contour is never shallower.
    void cbSafetyChange();
    void cbShallowContChange();
    void cbDeepContChange();
    void cbFwdChange();
    void cbSectorChange();
    void ckFlirClick();
    void cmbAisLostChange();
    void ckLostAlarmClick();
    void cmbAisRangeChange();
    void ckAisActiveClick();
    void cmbAisTrackChange();
    void ckAisClassBClick();
    void ckNoAisHdgClick();
    void cbCpaTimeChange();
    void cbCpaDistChange();
    void ckCpaShowClick();
    void ckCpaAlarmClick();

private:
    void BuildSafetyPages();
    void BuildBoatPage();
    void BuildSafePage();
    void BuildAisPage();
    void ApplySafetyPagesStartValues();
    // Once both views are initialised: the safety contour entry and its handler.
    void ApplySafetyPagesViewValues();
    // The safety contour of `user_safe` (never shallower than the draught) to the record,
    // the box and the look-ahead.
    void ApplySafetyContour();
    // The CPA limits of the stored entries.
    void ApplyCpaLimits();
    // The own-ship display settings to the chart frame.
    void ApplyOwnShipDisplay();
    // The alarm switches of the record to the alarm manager (when there is one).
    void ApplyAlarmSwitchesNow();
    // Shows the alarm list when an entry waits for the navigator's acknowledge.
    void ShowWaitingAlarms();

    // ---- Data page: data folders, exchange archives, import list ---------------------
public:
    // Control types named with "class": declared here without touching the shared includes.
    QListWidget* cklDataCopy = nullptr;  // Routes, Tracks, Symbols, Line/areas, 3D depths
    QWidget* gbDataSelection = nullptr;
    QCheckBox* ckDataArea = nullptr;
    class QRadioButton* rbDataAll = nullptr;
    class QRadioButton* rbDataShown = nullptr;
    class QDateEdit* dtCopyFrom = nullptr;
    QWidget* gbDataBase = nullptr;
    std::array<QRadioButton*, 6> ckDb{};  // ckDbA .. ckDbF
    QWidget* gbDisplayData = nullptr;
    std::array<QCheckBox*, 6> ckDbx{};  // ckDbxA .. ckDbxF
    QWidget* gbFunction = nullptr;
    class QRadioButton* rbDataIn = nullptr;
    class QRadioButton* rbDataOut = nullptr;
    class QRadioButton* rbDelete = nullptr;
    class QPushButton* btnDataExecute = nullptr;
    class QPushButton* btnDataInfo = nullptr;
    class QPushButton* btnFiles = nullptr;
    QWidget* pnFiles = nullptr;  // holds lbFiles
    class QPushButton* btnFilesSelDel = nullptr;
    class QPushButton* btnFilesAllDel = nullptr;
    class QPushButton* btnFilesOk = nullptr;
    // The navigator agreed to pick the area of a limited copy on the chart.
    bool AreaPickArmed = false;
    // Test hook: answers the file dialogs (save: the save dialog) with the chosen file
    // name, empty for Cancel. Without it the dialogs are shown.
    static std::function<QString(bool save, const QString& folder, const QString& filter)> DataFileDialogHook;

    void UpdateDataCopyPanel();
    void SelectDataFolder(int n);
    void cklDataCopyClick();
    void ckDbAClick(int n);   // folder n = 1 A .. 6 F
    void ckDbxAClick(int n);  // folder n = 1 A .. 6 F
    void rbDataInClick();
    void rbDataAllClick();
    // withSender false: the chart input calls back after the area was picked.
    void btnDataExecuteClick(bool withSender = true);
    void btnDataInfoClick();
    void btnFilesClick();
    void btnFilesAllDelClick();
    void btnFilesSelDelClick();
    void btnFilesOkClick();
    // Locks the folder buttons while the own track or own depths are recorded.
    void ApplyDataFolderLocks();

private:
    void BuildDataPage();
    void ApplyDataPageStartValues();
    QString AskDataFileName(bool save, const QString& filter);
    void StoreDataSelectionBits();
    bool SaveImportList();
    bool updatingDataCopy_ = false;  // UpdateDataCopyPanel changes the list's items

    // ---- Log page: reports, replay, recording, old files -----------------------------
public:
    QToolButton* btnTrack = nullptr;
    QComboBox* cmbDepthSave = nullptr;
    QWidget* gbLogData = nullptr;
    class QDateEdit* dtLogDate = nullptr;
    QComboBox* cbLogHr = nullptr;
    class QPushButton* btnLogLog = nullptr;
    class QPushButton* btnLogNoon = nullptr;
    class QPushButton* btnLogDetail = nullptr;
    class QPushButton* btn12hENC = nullptr;
    class QPushButton* btnDRfix = nullptr;
    QWidget* gbHistory = nullptr;
    class QPushButton* btnReplay = nullptr;  // down while the visual replay runs
    QWidget* gbAisData = nullptr;
    class QPushButton* btnAisDb = nullptr;
    class QPushButton* btnLogDelete = nullptr;
    // Test hook: the local date-time the Log page takes as now.
    static std::function<class QDateTime()> LogClockHook;

    void dtLogDateChange();
    void btnLogLogClick();
    void btnLogNoonClick();
    void btnLogDetailClick();
    void btn12hENCClick();
    void btnDRfixClick();
    void btnReplayClick();
    void btnAisDbClick();
    void btnLogDeleteClick();
    void btnTrackClick();
    void cmbDepthSaveChange();
    // The depth-recording box in its mode's colour of the current scheme.
    void RecolourDepthSaveBox();

private:
    void BuildLogPage();
    void ApplyLogPageStartValues();
    void ShowDayReport(const char* fileName, int headingLines, bool archive);
    void StopTrackRecording();

    // ---- 2D/3D page and link: Std/User views, the clip file, the link record ---------
public:
    // Seconds until changed 3D options are sent (0 idle).
    int Link3DDelay = 0;
    // The 3D options (DisplayStateRecord) of the 2D/3D page.
    QComboBox *cmb3Ddata = nullptr, *cmb3DPal = nullptr, *cmb3DCont = nullptr;
    QLineEdit *ed3DFrom = nullptr, *ed3DTo = nullptr, *ed3DCont = nullptr, *ed3DDepth = nullptr, *ed3DTide = nullptr;
    TUpDown *ud3DFrom = nullptr, *ud3DTo = nullptr, *ud3DCont = nullptr, *ud3DDepth = nullptr, *ud3DTide = nullptr;
    QCheckBox *ck3DCont = nullptr, *ck3DRelief = nullptr, *ck3DMark = nullptr;
    QToolButton *btn3DCheck = nullptr, *btn3DTide = nullptr;
    class QRadioButton *rb3DDot5 = nullptr, *rb3DDot10 = nullptr, *rb3DDot20 = nullptr;
    // "Check" asked the display tick for the depth-coverage check.
    bool Coverage3DCheckPending = false;
    // The tool bar's two 3D views: "Std" and "User" (the 3D viewer).
    void Show2DBtnClick();
    void Show3DBtnClick();
    // Writes Clip3D.vtk from the chart area on screen and tells the viewer.
    void ExportClip3D();
    // Writes the shared link record: the view extent when the size changed, cleared
    // clip bytes for a new clip, the own ship and cursor, the 3D options.
    void UpdateLink3D(bool sizeChanged, bool newClip);
    // Loads the link library from the program folder when it is not loaded (start-up
    // loads it with the 2D/3D option); false when it is missing or incomplete.
    bool LoadLink3DLibrary();
    // Whether the link library is loaded with all its functions.
    bool Link3DLoaded() const;
    // The electronic log book's message entry (_tePutMessage of its library): a text for
    // the log book. Null while the library or the function is missing.
    using LogBookPutMessage = void (*)(const char* text);
    LogBookPutMessage LogBookMessageEntry() const { return logBookPutMessage_; }
    // The display tick took over a new main picture (sceneChanged: the view's scene
    // changed): a new clip for the 3D views at 1:300 000 or larger; "User" is released
    // when the viewer has ended.
    void Link3DNewPicture(bool sceneChanged);
    // Set once the viewer offered its picture (status B bit 8) at 1:300 000 or larger;
    // from then on each position fix tells the viewer the own ship and the cursor.
    bool Link3DPictureLoaded = false;
    // Position fixes since the pointer last moved over the chart (counted up to 3): a
    // pointer at rest leaves the cursor to the viewer.
    int CursorMoveTicks = 0;
    // The viewer's cursor taken as the chart's cursor (engine units); none while the
    // pointer moves over the chart or the viewer shows no cursor.
    std::optional<geodesy::UnitPoint> ViewerCursor;
    // The position fix's part of the link: the own ship and the cursor as offsets in the
    // viewer's clip, and the viewer's cursor taken back.
    void Link3DCursorTick();
    // The frame's 3D view mark follows the viewer's cursor while "User" is down.
    void Refresh3DViewMark();
    // The 200 ms timer's part: the viewer's picture offered on the clipboard is taken
    // under the chart of the Std view.
    void Link3DPictureTick();
    // Handlers of the page's controls; the up-downs' answer whether the step is taken.
    void cmb3DdataChange();
    void cmb3DPalChange();
    bool ud3DFromChangingEx(int newPosition);
    bool ud3DToChangingEx(int newPosition);
    void ck3DContClick();
    void cmb3DContChange();
    bool ud3DContChangingEx(int newPosition);
    void ck3DMarkClick();
    void ck3DReliefClick();
    void btn3DCheckClick();
    bool ud3DDepthChangingEx(int newPosition);
    void btn3DTideClick(QObject* sender);
    bool ud3DTideChangingEx(int newPosition);
    void rb3DDot5Click();

private:
    void Build3DPage();
    void Apply3DPageStartValues();
    // The area of the viewer's clip (the view's when no clip was made yet).
    Clip3DArea Link3DClipArea() const;
    // The record's own-ship and cursor offsets in `clip`, or "not shown" in all four.
    void SetLink3DShipAndCursor(const Clip3DArea& clip, bool shown);
    // Link3DDelay of the 1 s supervision.
    void Link3DSupervision();
    // Back to orientation 0, and the orientation box only while neither 3D view is on.
    void Reset3DDisplayMode();
    // Shows the tool page `to` when `from` is the one shown.
    void SwitchToolPage(int from, int to);
    void ShowDepthLimit(QLineEdit* edit, std::int32_t metres);
    // The area of the last clip (the viewer's coordinates are offsets in it).
    geodesy::GeoRect clipRect_;
    double clipCosSouth_ = 0.0;  // 0: no clip yet

    // Keyboard: shortcuts, wheel, replication marker, control keyboard
public:
    // The key help panel (F1) over the chart.
    QWidget* F1Panel = nullptr;
    // Shift state of the last key that passed the guards; the control keyboard's chart
    // query clicks with it.
    Qt::KeyboardModifiers FLastKeyShift;
    // An event was opened by F6 or F7 and waits to be closed.
    bool EventMarkToggle = false;
    // The marker that the control keyboard's offset key acts on: 0 none, 1 EBL 1, 2 EBL 2,
    // 3 VRM 1, 4 VRM 2.
    int FEblVrmSelected = 0;
    // The LEDs of the EBL and VRM panels: the marker the rotary turns.
    std::array<bool, 2> EblActive{}, VrmActive{};
    // Radar echo transparency step the radar panel's keys last set.
    int RadarTransparencyLevel = 0;
    // The keypad as a typing keyboard and its multi-tap counters.
    MultiTapKeypad Keypad;
    // A click on the chart that no mouse made (Enter, numeric + and -, the control
    // keyboard's select): button, pixel, whether the key had a sender, shift state. The
    // chart's mouse handler is connected here; without one the click is traced.
    std::function<void(Qt::MouseButton, IntPoint, bool withSender, Qt::KeyboardModifiers)> SimulatedChartClick;
    // The autopilot window's knob (the keyboard's F1/F2 step it by -1 / +1 while the
    // window is shown); false when there is no such window shown.
    std::function<bool(double step)> AutopilotKnob;
    // The chart pointer's shape number (the chart's mouse handler keeps it); the control
    // keyboard's 9 and select keys click only over a target or an object. None: 0.
    std::function<int()> ChartPointerShape;

    // The main window's key handler. `key` is a virtual-key code, set to 0 when the key is
    // consumed. A null sender is a key forwarded by another window: it never takes the
    // focus.
    void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift);
    // "<" and ">" step the day/dusk/night box; other characters are ignored.
    void FormKeyPress(QObject* sender, QChar key);
    // The wheel steps the up-down of the focused draught, time zone, wheel-over or symbol
    // size box; the chart itself is never zoomed by the wheel. Sets `handled`.
    void FormMouseWheel(QObject* sender, Qt::KeyboardModifiers shift, int wheelDelta, QPoint mousePos, bool& handled);
    // Looks for the replication marker file: found, route replication is on from now on.
    void CheckReplicationFlag();

    // The control keyboard: the library's, or a simulated one (tests); null disconnects.
    void SetControlKeyboard(std::unique_ptr<IControlKeyboard> keyboard);
    IControlKeyboard* ControlKeyboard() const { return controlKeyboard_.get(); }
    // Connected: a keyboard is there and answered at start.
    bool ControlKeyboardConnected() const;
    // Fetches and executes one command; false when none was waiting.
    bool PollControlKeyboard();
    void ExecuteKeyboardCommand(int code, int value);
    // The 25 ms tick's work: ages the multi-tap counters and drains the keyboard.
    void ControlKeyboardTick();

private:
    void BuildKeyboardInput();
    // Binds the keyboard library's functions (start-up, once it answered).
    void ConnectControlKeyboardLibrary();
    bool KeyPreview(QObject* watched, QKeyEvent* event);
    // A key stroke of the control keyboard, posted to our own focused widget.
    void SendKeyStroke(int virtualKey, bool release = false);
    void RunKeyAction(QObject* sender, const KeyDecision& decision, int key, Qt::KeyboardModifiers shift);
    bool DroppedDownBoxOpen() const;
    void CloseDroppedDownBoxes();
    void StartPlaceNameProgram();
    void EventToggleKey(QObject* sender, int key);
    void WithSymbolCode(int code, const std::function<void()>& run);
    void TurnEbl(int step);
    void TurnVrm(int step);
    void RadarTransparencyKey(int step);
    void EblVrmOff(bool vrm);
    void EblVrmOn(bool vrm);
    void DayNightStep();
    void OffsetKey();
    void RunFunctionKey(int function);
    void SelectKey();
    void ZoomKey(bool zoomIn);
    void ScrollPanelKey();
    std::unique_ptr<IControlKeyboard> controlKeyboard_;
    std::unique_ptr<platform::MountTableWatcher> mountWatcher_;
    // ---- chart mouse: pointer, clicks, mini map, pointer shapes ----------------------
public:
    // One click on the chart as the dispatcher and its steps see it. `sender` is null for
    // the clicks that the keyboards and the position dialog simulate.
    struct ChartClick {
        QObject* sender = nullptr;
        Qt::MouseButton button = Qt::LeftButton;
        Qt::KeyboardModifiers shift;
        int x = 0, y = 0;
        bool nearOwnShip = false;  // X and Y each closer than 12 pixels to the own ship
    };
    // The pointer moved over the chart (also called by the click dispatcher, so that a
    // simulated click's place becomes the pointer's).
    void MapBoxMouseMove(QObject* sender, Qt::KeyboardModifiers shift, int x, int y);
    // A click on the chart: one click does one thing, chosen by button, pointer shape and
    // tool state in a fixed order.
    void MapBoxMouseDown(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    // A click on the mini map: acknowledge, re-centre on the own ship, mini-map scale.
    void MiniBoxMouseDown(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    // The display tick's pointer shape of MapBox (number of the chart cursors); counts
    // the ticks the pointer rests.
    void UpdateChartCursor();
    // The cursor of a chart cursor number (the pictures of the program folder, the
    // toolkit's shapes for the negative numbers).
    QCursor ChartCursor(int number);
    int MapBoxCursorNumber() const { return mapBoxCursor_; }

    // State kept between pointer events.
    bool FPointerMoved = false;      // moved more than 1 pixel since the last move; the tick clears it
    bool FChartMovedByHand = false;  // a click panned, re-centred or zoomed the chart
    bool FScalePanelHover = false;
    bool FAreaSelectMode = false;  // the area being picked is the weather download area
    // Limits inside which a weather download area may start (engine units).
    std::int32_t FAreaMinLon = -2147483647, FAreaMinLat = -1073741824;
    std::int32_t FAreaMaxLon = 2147483647, FAreaMaxLat = 1073741824;
    geodesy::UnitPoint FAreaCorner;  // clamped far corner of the weather area rubber band
    // The own past-track slot a query click found for the object dialog, -1 none.
    int QueryPastTrackIndex = -1;
    // The windows this program does not have yet are reached through these; each may be
    // empty. The NAVTEX window opens the message with the code of a ring record (false
    // when its list has no such row); the manual-update window takes a click for its
    // metrics grid; the route table selects a row of the primary route.
    std::function<bool(const std::string& code)> OpenNavtexMessage;
    std::function<bool(const geodesy::UnitPoint& position)> TakeMetricsPosition;
    std::function<void(int row)> SelectRouteTableRow;

private:
    void InstallChartMouse();
    bool LeftClickNoTool(const ChartClick& click);
    void QueryClick(const ChartClick& click);
    void AreaSelectClick(const ChartClick& click);
    bool NavtexClick(const ChartClick& click);
    bool MonitoredRouteClick(const ChartClick& click);
    // The monitored route starts again from the own ship at waypoint `index` (0-based).
    void RestartRouteAt(int index);
    // The held point of the line being edited follows the pointer (the frame draws the
    // line through it); released when the click stores it.
    void FollowHeldLinePoint(const IChartViewForDisplay& view);
    void ReleaseHeldLinePoint();
    struct HeldLinePoint {
        std::uint32_t id = 0;  // EditedLineId when read
        int point = -1;        // MovingPointIndex when read
        std::vector<geodesy::UnitPoint> points;
    } heldLine_;
    bool TideStationClick(const ChartClick& click);
    void ZoomInAt(const ChartClick& click);
    void ZoomOutAt(const ChartClick& click);
    bool CentreChartOn(int x, int y);
    void ZoomAtClick(const ChartClick& click, int stepChange);
    PointerShapeInputs PointerShapeInputsAt(int x, int y);
    void ReleaseAutoButton();
    ChartClickTools ClickTools() const;
    int mapBoxCursor_ = 9;
    int mapBoxCursorInstalled_ = 9;  // the cursor number whose picture the chart shows
    bool chartMouseInstalled_ = false;
    std::map<int, QCursor> chartCursors_;
    bool chartCursorsLoaded_ = false;

    // ---- chart editing clicks ----------------------------------------------------------
    // The steps of the click dispatcher that edit the navigator's own objects. Each is
    // called at its place in the order and ends the click; true when it did its action.
public:
    bool DeleteClick(const ChartClick& click);                // left 5: ObjectDeleteMode 1, 3, 5
    bool TrackCutOrColourClick(const ChartClick& click);      // left 6
    bool SymbolPlaceClick(const ChartClick& click);           // left 7
    bool SymbolMoveClick(const ChartClick& click);            // left 8
    bool ObjectSelectClick(const ChartClick& click);          // left 9
    bool RestrictionLineClick(const ChartClick& click);       // left 10
    bool LineOfPositionClick(const ChartClick& click);        // left 11
    bool BearingToolClick(const ChartClick& click);           // left 12
    bool PlaceNameClick(const ChartClick& click);             // left 13
    bool TwoClickShapeClick(const ChartClick& click);         // left 14
    bool DrawingClick(const ChartClick& click);               // left 15: route or line drawing
    bool PointEditingClick(const ChartClick& click);          // left 16: route or line editing
    bool RestrictionEndClick(const ChartClick& click);        // right 2
    bool RouteSelectRightClick(const ChartClick& click);      // right 3
    bool SymbolOkRightClick(const ChartClick& click);         // right 4
    bool RouteOkRightClick(const ChartClick& click);          // right 5
    bool LineOkRightClick(const ChartClick& click);           // right 6
    bool TrackModesEndRightClick(const ChartClick& click);    // right 8
    bool WaypointDeleteRightClick(const ChartClick& click);   // right 9
    bool LinePointDeleteRightClick(const ChartClick& click);  // right 10
    bool SelectEndRightClick(const ChartClick& click);        // right 11
    bool BearingToolRightClick(const ChartClick& click);      // right 12
    bool KeepBearingLineClick(const ChartClick& click);       // middle 1
    // The place-name link is loaded and waits for a position (state 2).
    bool PlaceNameLinkWaiting() const;

private:
    // Asks the store what lies under the pointer (pick code, see IMarinerStore) and sets
    // ObjectHit from the answer.
    MarinerPick PickUnderPointer(int code, std::uint32_t editedId = 0);
    // The bearing entry panel beside the click, emptied and focused; and hidden again.
    void ShowCrossPanelAt(const ChartClick& click);
    void HideCrossPanel();

public:
private:
    void BuildControls();
    void BuildToolBar();
    QWidget* MakePanel(const char* name, QWidget* parent, int width, int height);
    void RunStartupStage();
    // One step of the paced start-up (PaceStartUp): the next stage when it is due.
    void AdvanceStartUp();
    void SecondStage();
    void ThirdStage();
    // Shows the main window (maximised, the splash closed) once its first picture is taken
    // over after the third stage, and the first fix of a new installation is in it; after
    // a bound it shows without.
    // `secondTick`: called by the 1 s tick, which counts the seconds waited.
    void ShowMainWindowWhenReady(bool secondTick = true);
    // Traces, once, the time of the first chart picture on the screen with the picture's
    // centre and the own ship's position.
    void TraceFirstPictureShown();
    void ApplyStartSettingsBody();
    void RecoverFromCorruptSettings(const std::string& what);
    void LoadRuntimeLibraries();
    void ConnectInputHooks();
    void FindLocalAddress();
    void OpenSerialPorts();
    // Opens the active network inputs that are closed (creating them on the first call).
    void OpenNetworkInputs();
    void StopTimers();
    void TakeOverChartPicture();
    void ShowMiniMapPicture();
    // The mini map: the mini chart picture (FMiniMapBitmap) with the own ship, its vector
    // end and the look-ahead area, shown in MiniBox.
    void DrawMiniMap();
    void PollInputs();
    void ShowGnssStatus();
    void TakeNewPositionData();
    void AlarmOutputs();
    void Supervision();
    void PerMinuteWork();
    // "dd.mm.yy  hh:mm" of the local time in TimeLabel.
    void ShowClock(const std::tm& local);
    void SensorTimeoutsTick();
    void TransferNetworkCheck();
    void LookAheadResult(int dangers, int cautions);
    // The own ship, as built from this position update, to the chart views.
    void HandOverOwnShip(const OwnShipForLookAhead& ship);
    void TakeRouteCheckResults();
    void CheckChartCoverage();
    void TakeOverScaleAnswers();
    // The own position as drawn, in engine units.
    geodesy::UnitPoint OwnPositionUnits() const;
    void PlayAlarmSound();
    void SuperviseHeadingAndPosition();
    void ShowWindReadout();
    void TurnMiniMapCourseUp();
    void ShowDeadReckoningInputs();
    void SetDisplayDates();
    void HourlyRefresh();
    void ApplyPaletteNow();
    // Zooms the main view to the scale of the chart data at the own position and centres
    // both views there.
    void ZoomToOwnPositionLevel();
    // The look-ahead time's effect on the mini map: its look-ahead and its scale.
    void ApplyLookAheadTime();
    void DrawStaticLayer(QPainter& painter);
    // Whether the static layer has anything to draw over the chart picture.
    bool StaticLayerNeeded() const;
    // Static layer parts
    // The store's objects, the two routes (pixels, length, a pending check), the tool
    // pixels and the tracks.
    void DrawStoredObjectsAndRoutes(QPainter& painter, IChartViewForDisplay& view);
    // Lines of position, symbols, camera aim, other data folders and recorded soundings.
    void DrawSymbolsFoldersAndSoundings(QPainter& painter, IChartViewForDisplay& view);
    // The pixel of the place-name program's mark, when it has one.
    void RefreshPlaceNameMarkPixel(IChartViewForDisplay& view);
    // A new chart picture: the place-name program learns the chart's bounds and range.
    void PutPlaceNameLimit();
    // The display tick's part of the place-name link: the mark's blink while the program
    // is active, and its pixel when the program gives a new mark.
    void PlaceNameMarkTick();
    void OrderedExit();
    bool SaveAll(bool restoreSystemColours = true);
    // With the 2D/3D link on, tells the 3D programs through status word A to end; false
    // when there is no link to tell.
    bool AskLink3DProgramsToStop();

    int screenW_ = 0;
    int screenH_ = 0;
    bool twoMonitors_ = false;
    int virtualX_ = 0, virtualY_ = 0, virtualW_ = 0, virtualH_ = 0;
    bool startupRan_ = false;             // first stage done
    bool thirdStageDone_ = false;         // main window maximised
    bool mainWindowShowPending_ = false;  // laid out off screen, waiting for its first picture
    bool pictureSinceThirdStage_ = false;
    int mainWindowWaitSeconds_ = 0;   // 1 s ticks since the third stage
    bool inStartupTick_ = false;      // guards the 1 s tick against re-entry from a modal box
    QTimer* startupPacer_ = nullptr;  // PaceStartUp's short timer, until the window is shown
    bool devicesClosed_ = false;
    std::unique_ptr<ChartCore> chart_;
    std::recursive_mutex frameLock_;  // guards the teardown of the views and the chart manager
    std::vector<QToolButton*> toolButtons_;
    std::map<const QWidget*, QAction*> toolBarActions_;
    std::array<QTimer*, 5> messageTimers_{};
    std::array<QTimer*, 2> threadTimers_{};
    QImage image1_, image2_;
    bool cursorPicturesLoaded_ = false;
    std::map<int, QCursor> cursors_;
    SymbolBitmap symbols_;
    std::unique_ptr<ChartFrame> chartFrame_;
    std::unique_ptr<MainFrameItems> frameItems_;
    QImage miniMapBitmap_;  // FMiniMapBitmap: the mini-map view's last picture
    std::unique_ptr<NetworkInputs> netInputs_;
    bool inDisplayTick_ = false;
    bool firstPictureShown_ = false;
    // The banner's asked font size and width its text was last fitted to.
    int bannerFontAsked_ = -1;
    int bannerWidth_ = -1;
    bool ownShipPictureTraced_ = false;
    int gnssStatusWord_ = -1;
    DrawnOwnPosition drawnPosition_;
    ScaleLevelState levelState_;
    std::vector<DisplayScaleLevel> levelRecords_;
    ManualPositionOffset manualOffset_;
    std::uint64_t fixesTaken_ = 0;  // PrimaryPositionWrites at the last position data
    float shownWindSpeed_ = -1.0f;
    bool lonTextShifted_ = false;
    bool drShownOnTimeout_ = false;
    bool zoomOnFirstPosition_ = false;
    HeadingPositionSupervision headingPositionSupervision_;
    std::unique_ptr<platform::AlarmSoundPlayer> alarmSound_;
    float miniRotation_ =
        0.0f;  // degrees, the mini map's course-up rotation  // no stored position: zoom at the first position data
    bool position1Active_ = true;
    float shownDepth_ = -1.0f;
    std::array<std::int64_t, 6> lopTakenAt_{};
    bool positionCovered_ = false;  // an ENC covers the own ship (the mini map's look-ahead skips the rest)  // seconds
                                    // since the epoch a line was taken; 0 none
    std::unique_ptr<RuntimeLibrary> link3DLibrary_, placeNameLibrary_, logBookLibrary_, keyboardLibrary_;
    PlaceNameLink placeName_;
    PlaceNameMarkBlink placeNameBlink_;
    std::optional<geodesy::UnitPoint> placeNameMark_;  // the last mark given, 1/600000 degree
    LogBookPutMessage logBookPutMessage_ = nullptr;

    // Route legs
public:
    // Draws leg n (waypoint n to n + 1) of the current route; with queueForCheck also
    // hands its corridor and turn corner to the main view's route check. `canvas` may be
    // null (queue only).
    void DrawRouteLeg(QPainter* canvas, int n, bool withCorridor, bool queueForCheck);
    // Draws leg n of the current route along the great circle; false when the caller
    // must draw it straight.
    bool DrawGreatCircleLeg(QPainter* canvas, int n, int width);
    // Starts the route check of the current route, or marks it pending (-1) while the
    // other route's check is shown.
    void CheckRoute();
    // "Checking route 1" / "Checking route 2" over the chart while a check is shown;
    // created by the first check.
    QLabel* CheckPanel = nullptr;
    // The 1 s tick's share: counts the shown check down and, when it ends, hides the
    // panel and starts the other route's pending check.
    void RouteCheckTick();

private:
    // What the leg painters read of the window for the current route.
    RouteLegScene CurrentRouteLegScene();
    // Makes the window's painters reachable from the chart display (the stored-route
    // drawing) for the window's lifetime.
    class RouteLegLink : public IRouteLegDrawing {
    public:
        explicit RouteLegLink(TForm1* form) : form_(form) { SetRouteLegDrawing(this); }
        ~RouteLegLink() override {
            if (&RouteLegDrawing() == this) SetRouteLegDrawing(nullptr);
        }
        RouteLegLink(const RouteLegLink&) = delete;
        RouteLegLink& operator=(const RouteLegLink&) = delete;
        void DrawRouteLeg(QPainter* canvas, int n, bool withCorridor, bool queueForCheck) override {
            form_->DrawRouteLeg(canvas, n, withCorridor, queueForCheck);
        }
        bool DrawGreatCircleLeg(QPainter* canvas, int n, int width) override {
            return form_->DrawGreatCircleLeg(canvas, n, width);
        }

    private:
        TForm1* form_;
    };
    RouteLegLink routeLegLink_{this};

    // Alarm windows
public:
    // The speakers line's volume, set by the alarm volume slider; lives with the window.
    std::unique_ptr<VolumeManager> Volume;
    // Test hook: the mixer the volume managers open (default: the sound card's).
    static platform::MixerFactory VolumeMixerFactory;
    // The 1 s tick's share: takes a reported route check into the alerts window (mode 1
    // or 2 by the route checked), forgets the results of a route no longer there and
    // gives the route-danger button its picture.
    void AlarmWindowsTick();

private:
    void CreateAlarmWindowServices();
    // Uninstalls the alarm windows' host when the window goes.
    struct AlarmWindowHostRelease {
        ~AlarmWindowHostRelease();
    } alarmWindowHostRelease_;
    // AIS and targets
public:
    // Connects the target table and the AIS decoder to the window: own position, pixels
    // of the main view, the chart orientation for radar slaving. Called at start-up.
    void ConnectTargetTable();
    // The 1 s tick's share: moves the simulated targets, refreshes the targets' pixels,
    // adds history points once a minute, and ends the second in which radar targets
    // may be placed.
    void TargetsSecond();
    // Selects the target of `slot` (SelectedTargetSlot, and its key and kind for the
    // overlay) and shows the target window on it. `navigatorOpened` as TArpaDlg::ShowTarget.
    void OpenTargetWindow(int slot, bool navigatorOpened = true);
    // The 1 s tick's target ageing: lost and removed targets, their alarms and windows.
    void AgeTargets();

private:
    // The target window, the simulated target window and their hooks into the window,
    // the alarm manager and the chart.
    void ConnectTargetWindows();
    int targetHistoryMinute_ = -1;
    // Alarm and monitor outputs
public:
    // Connects the monitor buzzer-off of the alarm port's remote button, the alarm
    // sentences of the 1 s supervision and the alarm list they send. Called by the
    // constructor (which also connects SendMonitorCommand to the monitor port) and again
    // with the input hooks at start-up.
    void ConnectAlarmOutputs();
    // True when the alarm list would go out as other sentences than it last did.
    bool AlarmSentencesDue() const;
    // The 1 s tick's track steering: while the autopilot panel is shown and a course to
    // steer is set, the heading-steering sentence goes to the autopilot.
    void TrackSteeringSecond();
    // The alarm relay on "port_alarm" (line break), for the banner update and the
    // display tick.
    static void DriveAlarmRelay(bool on);
    // Outputs
public:
    // Start-up, before the serial ports open: starts the output thread and connects the
    // heading send to the NMEA server's clients.
    void StartOutputs();
    // The display tick's share: serves the NMEA server's clients, answers a bearing
    // request and publishes the window's values for the output passes.
    void OutputsDisplayTick();
    // A new own position was processed: one output pass (after start-up).
    void SignalOutputPass();
    // The 1 s share: the route batch countdown, the output ports' write supervision and
    // the network outputs' watchdog (route broadcast, NMEA server).
    void OutputsSecond();
    // Shutdown: the route state is cleared, the output thread makes its last pass (the
    // route-cleared batch) and is joined, then the network outputs close. Before the ports.
    void StopOutputs();
    // Depth recording and survey sentences
public:
    // Start-up: what the bearing and survey sentences ask of the window and the route
    // operations (survey lines into the store, the bearing line shown at once).
    void ConnectDepthAndSurvey();
    // The display tick's share before the input polling: the depth-recording settings
    // and the transducer's place, for the depths the polls record.
    void DepthRecordingBeforeInputs();
    // After the polling: the waiting sonar block into soundings, a pending tile change
    // (store the tile in memory, load the new one), and unsaved soundings marked.
    void DepthRecordingAfterInputs();
    // The 1 s supervision's share: the tile change countdown.
    void DepthRecordingSecond();
    // Radar overlay
public:
    // Creates the radar manager (after the chart views), connects the correction window
    // and loads its controls and the radar switches from the settings.
    void CreateRadarManager();
    // Stops and deletes the radar manager. At the end the window stops it before the chart
    // views go (its threads draw into the main view) and deletes it after them.
    void DeleteRadarManager();
    // The display tick's share: the radar layer on the lent canvas, the antenna
    // position, the correction window's read-outs. `newPicture`: a chart picture was
    // reported in this tick; `overlayRedrawn`: the overlays are drawn anew in it.
    void RadarTick(bool newPicture, bool overlayRedrawn);
    // The radar manager's notices on the GUI thread (codes 1 and 3).
    void HandleRadarEvent(int code);
    // Shows or hides the radar correction window (the radar panel's button).
    void RadarCorrectionClick();
    // FRadarLayerStale: the overlays over the radar echoes must be drawn anew.
    bool RadarLayerStale = false;
    // The radar panel's "Correction" button and its line saying that no picture comes.
    QToolButton* btnRadarDlg = nullptr;
    QLabel* lbRadarPicture = nullptr;

private:
    // RadarBtn and the radar panel say "No radar picture" (or not).
    void ShowRadarPictureMissing(bool missing);
    IRadarControl* ownRadarControl_ = nullptr;
    bool radarPictureMissingShown_ = false;
    // NAVTEX and sensor status
public:
    // Connects the NAVTEX window and the sensor status window to the window: placement,
    // buttons, keys, chart centring and redraws. Called at start-up.
    void ConnectNavtexAndSensorStatus();
    // Weather
public:
    // Start-up step of the weather overlay: creates the weather manager, keeps it in the
    // global pointer and initialises it with the main chart view ("Weather overlay
    // components failed to initialize." when that fails; start-up goes on).
    void CreateWeatherManager();
    // Shutdown: deletes the weather manager (which writes Weather.ini) and clears the
    // global pointer, before the chart views go.
    void DeleteWeatherManager();

private:
    std::unique_ptr<IWeatherChartView> weatherView_;
    // Weather download
public:
    // Start-up step after the weather manager: creates the weather download manager
    // (client "Zavivu ECS" 4.7.0.0) and initialises it ("Weather Download Error" box with
    // its text when that fails; start-up goes on), then loads the newest forecasts still
    // running.
    void CreateWeatherDLManager();
    // The newest GRIB and cyclone forecasts of the download list whose period has not ended.
    void LoadRunningForecasts();
    // Exit: stores a pending request and releases the engine.
    void CloseWeatherDLManager();
    // Destructor: deletes the manager (closing it first) and clears the global pointer.
    void DeleteWeatherDLManager();
    // Hands the weather panel the download manager (when it started), the chart's part
    // in the download area and the message box; the manager's events reach the panel.
    void ConnectWeatherDownloads();
    // After a new main-view picture: the request page follows the visible chart area.
    void WeatherDownloadAreaTick();
    // The area tool's rectangle (engine units) for the weather panel, while dragging
    // (finished false) and when the selection ends (finished true).
    void TakeWeatherDownloadArea(const EnginePosition& min, const EnginePosition& max, bool finished);
    // Largest weather download area the rubber band allows (square degrees).
    double FAreaMaxSqDeg = 0.0;

private:
    QObject* weatherDownloadLink_ = nullptr;  // child of the form

public:
    // The weather overlay of the main chart view, fed from the weather manager.
    std::shared_ptr<MainWeatherLayer> weatherLayer_;
    // Docking conning
public:
    // Connects the docking conning window to this window: its place, the Conning button,
    // forwarded keys, the colour scheme and the chart frame its drag outline is drawn in.
    void ConnectDockingWindow();
    // The conning update of a display tick with new own-ship data: the computations, then
    // the window's readouts while it shows.
    void ConningUpdate();
    // Mariner store
public:
    // Opens the mariner object store in data folder A at start-up (before the settings
    // record files) and connects it: the chart's store, the own track, the recent-track
    // ring and the target tracks. A store file that cannot be had ends the program with
    // the fatal "cTree" message.
    void OpenMarinerStore();
    // Drawing of stored objects
public:
    // What the store's drawing reads of this window before each pass (chart view, tool
    // buttons, track and object filters); false while the chart has no view.
    bool FillMarinerDrawScene(MarinerDrawScene& scene);
    // Connects the store's drawing to this window (OpenMarinerStore).
    void ConnectMarinerDrawing();
    // Autopilot panel
public:
    // The side panel's "AP" button beside the heading readout shows and hides the
    // autopilot panel; the panel's own close (its corner button, F4 or Esc) hides it and
    // releases the button. Shown only when an autopilot port (sensor slot 28) is set.
    QToolButton* btnAutopilot = nullptr;
    void btnAutopilotClick();
    // Builds the button and connects the panel: colour scheme, floating-panel layout,
    // the chart frame its drag outline is drawn in, and the control keyboard's knob.
    void ConnectAutopilotPanel();
    // Start-up: the set rate of turn and the slider's scale from the track-control
    // maximum rate of turn, and the button shown when the autopilot has a port.
    void ApplyAutopilotStartSettings();
    // Station link
public:
    // Starts the station link's FTP server and query port when another station is set
    // (start-up, after the first chart picture); StopStationLink ends it at shutdown.
    void StartStationLink();
    void StopStationLink();
    // Uploads this station's transfer archive (<program folder>/Temp/TransferData.zip)
    // to the other station; true when started.
    bool StartStationTransfer();
    StationLink* StationLinkObject() const { return stationLink_.get(); }
    // "IP", shown for 10 s after each remote chart-view query.
    QLabel* IpRqPanel = nullptr;

private:
    void StationLinkTick();    // display tick: the link's sockets
    void StationLinkSecond();  // 1 s timer: its watchdogs
    // Display tick, after the server view drew for a remote chart-view query: its picture
    // is kept, written to Screens/server.jpg and sent to the other station's waiting
    // connections; the server view returns to our colour scheme.
    void ServeRemoteChartView();
    // While the other station's view query with another colour scheme runs, the main
    // view's pictures are drawn in that scheme's colours and are not shown.
    bool RemoteViewHoldsMainPicture() const;
    QImage serverBitmap_;  // FServerBitmap: the server view's last picture served
    std::unique_ptr<IStationLinkHost> stationLinkHost_;
    std::unique_ptr<StationLink> stationLink_;
    // Mariner danger test and track to route
public:
    // The display tick's step after a look-ahead report of the mini map: the predicted
    // area from the own ship and the look-ahead settings, tested against the stored
    // danger objects on the mini map; alarm 1267/267 raised or cleared.
    void MarinerDangerCheck();
    // Route selection with track to route allowed and no route current: a click that
    // found no route turns the track under the pointer into a new route and selects it.
    // True when a route was made; `pick` then holds the new route as if it had been picked.
    bool TrackToRouteClick(MarinerPick& pick);
    // DR panel and cursor readouts
public:
    // The chart cursor's position (engine units) into the cursor readouts.
    void ShowCursorPosition(std::int32_t lon, std::int32_t lat);
    // Bearing, distance, ETA and the calculator's line-of-position value from origin to
    // target (engine units).
    void ShowBearingDistance(const geodesy::UnitPoint& origin, const geodesy::UnitPoint& target);
    // Chooses origin and target of the bearing readout and shows them; the frame
    // composition and the chart mouse call it.
    void UpdateBearingReadout();
    // The ETA at the cursor on EtaPanel, and the calculator's value panels pnVal1..pnVal6
    // (made at their first use while the calculator has none).
    QLabel* EtaReadout();
    QLabel* CalculatorValuePanel(int n);

private:
    LongitudeLabelShift cursorLonShift_;
    // Marks and point editing
public:
    // Stores a symbol mark at `position` (engine units) for mark kind `kind` (123
    // man-overboard, 81/116 depth marks, 999 event mark, else the symbol code) in `colour`.
    void AddSymbolMark(EnginePosition position, int kind, int colour);
    // Adds `position` as point `counter` (1 creates the object) of the route (kind 2) or
    // line (3) being drawn; false only when a single try found the start taken.
    bool AddEditPoint(EnginePosition position, int kind, bool singleTry, int counter);
    // Inserts a point at `position` after stored point `n`, or deletes point `n`, of the
    // edited line (`line`) or the current route; the caller changes the waypoint count.
    void InsertDeletePoint(int n, bool insert, bool line, EnginePosition position);
    // Splits a stored track at its point `pointIndex` (0-based).
    void SplitTrackAtPoint(std::uint32_t trackId, int pointIndex);
    // Gives a stored object the current track colour (the past-track window's choice).
    void SetPickedObjectStyle(std::uint32_t id, int colour);
    // Chart library
public:
    // Setup list entry 1: the chart library window.
    void ShowChartLibrary();
    // Closes the chart library window through its close rule (entries 2 and 3 open
    // windows in its place).
    void CloseChartLibrary();
    // Setup list entry 3: a new chart-database update window, shown.
    void ShowDatabaseUpdate();
    // The update window shown last (null when none was opened); it deletes itself on close.
    QPointer<QDialog> Kv93Update;

private:
    void ConnectChartLibrary();
    void DisconnectChartLibrary();
    std::unique_ptr<chartmaint::IChartLibraryHost> chartLibraryHost_;
};

// Chart view callbacks of the three views and the chart manager's callback.
std::int32_t OnMainChartEvent(int code, std::int32_t v1, std::int32_t v2, std::int32_t v3, std::string text);
std::int32_t OnMiniChartEvent(int code, std::int32_t v1, std::int32_t v2, std::int32_t v3, std::string text);
std::int32_t OnServerChartEvent(int code, std::int32_t v1, std::int32_t v2, std::int32_t v3, std::string text);
std::int32_t OnMapManagerEvent(int code, std::int32_t v1, std::int32_t v2, std::int32_t v3, std::string text);
std::int32_t OnRadarEvent(int code, std::int32_t v1, std::int32_t v2, std::int32_t v3, std::string text);
std::int32_t OnAlarmManagerEvent(int code, std::int32_t v1, std::int32_t v2, std::int32_t v3, std::string text);
