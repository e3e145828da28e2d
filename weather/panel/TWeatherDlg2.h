#pragma once
// The weather panel: a stay-on-top tool window at the bottom left of the screen. Its left
// part holds the main page (forecast time, layers, option buttons) or the message page;
// its right part at most one of the Legend, Units, Alarms, Timeline and Data pages, and
// the panel widens to show it. It reaches the weather manager only through
// g_WeatherManager, which may be null, and never acts on a forecast being loaded: it
// reads the manager's published state and refreshes in OnGribLoaded.
//
// GUI thread only. Controls carry their form names as objectName.
#include <QColor>
#include <QDialog>
#include <QPixmap>
#include <QSize>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "weather/IWeatherDownloads.h"
#include "weather/WeatherManager2.h"
#include "weather/panel/TWeatherDlg2_DataHost.h"
#include "weather/panel/WeatherPanelHost.h"
class QButtonGroup;
class QGroupBox;
class QPlainTextEdit;
class QTableWidget;
class QTreeView;
class TiLedBar;
class TiLedSpiral;
#include <QString>
#include <memory>

#include "platform/weatherengine/TimeSeriesProviders.h"

class QPainter;
class QSpinBox;
class QTableWidget;
class WeatherGraph;

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QSlider;
class QStackedWidget;
class QTimeEdit;
class QTimer;
class QToolButton;
class QWidget;

// A rectangle in the chart engine's normalised unit (2^30 = 90 degrees).
struct WeatherUnitRect {
    std::int32_t west = -2147483647;
    std::int32_t south = -1073741824;
    std::int32_t east = 2147483647;
    std::int32_t north = 1073741824;
};

class TWeatherDlg2 : public QDialog {
    Q_OBJECT
    // The view-mode button's two captions; the language switch writes them, and the shown
    // button takes the new one at once.
    Q_PROPERTY(QString CustomViewCaption READ CustomViewCaption WRITE SetCustomViewCaption)
    Q_PROPERTY(QString EasyViewCaption READ EasyViewCaption WRITE SetEasyViewCaption)
public:
    // Panel sizes (pixels).
    static constexpr int kCompactWidth = 481;
    static constexpr int kShortHeight = 255;
    static constexpr int kTallHeight = 308;
    static constexpr int kLegendWidth = 954;
    static constexpr int kUnitsWidth = 847;
    static constexpr int kAlarmsMaxWidth = 1127;
    static constexpr int kDataWidth = 1080;

    explicit TWeatherDlg2(QWidget* parent = nullptr);
    ~TWeatherDlg2() override;

    // The main window and the route table; null when absent. Not owned.
    void SetHost(IWeatherPanelHost* host) { host_ = host; }
    void SetRouteTable(IWeatherRouteTable* table) { routeTable_ = table; }
    // The screen the panel sits at the bottom left of: the main window's when connected,
    // else the size set here (the primary screen's at first).
    void SetScreenSize(QSize size) { screen_ = size; }
    QSize ScreenSize() const;

    // Status and message pages.
    void ShowStatus();
    void ShowMessage(const std::string& text);
    void ShowProgressMessage(const std::string& text);
    void ShowMainPage();
    void btnMessageOkClick();
    // The forecast loading thread finished: the panel shows the new state.
    void OnGribLoaded();
    // Page buttons.
    void sbtLegendClick();
    void sbtUnitsClick();
    void sbtAlarmsClick();
    void sbtTimelineClick();
    void sbtDataClick();
    void RestoreCompactSize();
    void OpenAlarmsPage();
    void CloseAlarmsPage();
    void SetupGraph();
    void CloseTimeline();
    // The open Timeline takes the width left to it again (the alarm list showed, hid or
    // changed its size).
    void FitTimelineToRoom();
    void ShowDataPage();
    void HideDataPage();
    // Ends or starts picking the download area on the chart.
    void SetMapAreaSelection(bool on);
    // At the screen's bottom-left when the panel opens; once shown, it keeps the
    // bottom-left corner of `standing` (its frame before a size change) as its pages make
    // it taller or shorter, so that it moves only where it would cover the alarm list, the
    // own ship or the leg ahead.
    void PlaceBottomLeft(const QRect& standing);
    void PlaceBottomLeft() { PlaceBottomLeft(frameGeometry()); }
    // One of the five page buttons is down (the main window's bottom layout reads it).
    bool AnyPageButtonDown() const;

    // Layers, forecast time, legend and units.
    void FillLayerControls(bool easy, bool custom);
    void ApplyEasyLayers();
    void ApplyCustomLayers();
    void btnViewModeClick();
    QString CustomViewCaption() const { return FCustomButtonCaption; }
    QString EasyViewCaption() const { return FEasyButtonCaption; }
    void SetCustomViewCaption(const QString& text);
    void SetEasyViewCaption(const QString& text);
    void InitTimeControls();
    void ShowCurrentTime(bool fromTrackBar, double time);
    void OpenLegendPage();
    void ShowLegend(WeatherParamKind kind, WeatherUnit unit);
    void cmbLegendChange();
    void OpenUnitsPage();
    // The legend picture file last loaded (empty when none).
    const QString& LegendFile() const { return legendFile_; }
    // Folder of the legend pictures; the program folder's "Weatherlegend" by default.
    void SetLegendFolder(const QString& folder) { legendFolder_ = folder; }

    // Alarm condition editor.
    void FillAlarmSets();
    void FillAlarmTerms();
    void SetupConditionEditor(const TWAlarmTerm* term);
    void UpdateConditionOkButton();
    void WAsbtAddSetClick();
    void WAsbtEditSetClick();
    void WAbtnDeleteSetClick();
    void WAclbSetsClick();
    void WAclbSetsClickCheck();
    void WAclbSetsDblClick();
    void WAsbtAddTermClick();
    void WAsbtEditTermClick();
    void WAbtnDeleteTermClick();
    void WAlstTermsClick();
    void WAlstTermsDblClick();
    void WAchbCondAllParamsClick();
    void WAcmbCondParamChange();
    void WAbtnCondOkClick();
    // Reads a threshold typed with a point or a comma as decimal mark.
    static bool ReadAlarmNumber(const QString& text, double* value);
    // A threshold limited to the range of its quantity code (directions wrapped).
    static double LimitAlarmValue(std::int32_t quantity, double value);

    // Route weather (departures and route points).
    void RefreshRouteAlarms();
    void UpdateRouteTimes(bool recalculateRoute);
    void dtpRouteChange(QWidget* picker);
    // The present local time (days since 30 December 1899); the system clock unless set.
    void SetClock(std::function<double()> clock) { clock_ = std::move(clock); }
    double Now() const;

    // Meteogram
    // The Timeline page: the meteogram and its parameter grid.
    void sbtFullGraphClick();
    void WGedtDaysChange();
    // Days shown (0 counts as 1, at most 10) and the matching grid step.
    void SetGraphDays(unsigned days);
    void SyncGraphTime();
    void SetupGraphUnits();
    void ShowCheckedSeries();
    // Point graph for a position (engine units); null: nothing happens.
    void RefreshPointGraph(const geodesy::UnitPoint* position, bool sendAlarmExpression);
    void cmbGraphTypeChange();
    // Sets the source box's index without its change handler.
    void SetGraphTypeIndex(int index);
    void SaveGraphImage();
    // Ctrl+S saves the graph; other keys are not the panel's.
    bool FormKeyDown(int key, Qt::KeyboardModifiers shift);
    // Asks for the snapshot's file name: title, folder, proposed name and filter in, the
    // chosen path out (empty: cancelled). A file dialog unless replaced (tests).
    using SaveDialog = std::function<QString(const QString& title, const QString& folder, const QString& proposed,
                                             const QString& filter)>;
    void SetSaveGraphDialog(SaveDialog dialog) { saveDialog_ = std::move(dialog); }
    // The file SaveGraphImage wrote last (empty when none).
    const QString& LastGraphImage() const { return lastGraphImage_; }
    // The parameter grid.
    void BuildParamGrid();
    void FillParamGrid();
    void sgParamsDrawCell(QPainter& painter, int column, int row, const QRect& rect, bool focused);
    // Inverts the check mark of column 0 in a grid row and applies it.
    void ToggleGridRow(int row);
    void KVWGraphMouseAction(double dDate);
    void ShowCursorValues(const geodesy::UnitPoint& position);
    // The text of an alarm-zone code; `keep` when the code leaves the cell as it was.
    static QString AlarmZoneText(double code, const QString& keep);
    // The bow-relative text of a direction value ("%3.0f° P" or "%3.0f° S").
    static QString RelativeDirectionText(double value);
    // The cell's check-box value: low 16 bits non-zero with a box, bits 16..23 the mark.
    static bool IsCellChecked(const QTableWidget* grid, int column, int row);
    static void SetCellChecked(QTableWidget* grid, int column, int row, bool checked);
    static bool HasCellCheckBox(const QTableWidget* grid, int column, int row);
    static void SetCellCheckBox(QTableWidget* grid, int column, int row, bool checked, bool hasBox);
    // The cell under a point of the grid's viewport; false outside every cell.
    static bool HitTestCell(const QTableWidget* grid, int x, int y, int* column, int* row);
    // The meteogram point (engine units) while the source is "Map Center".
    geodesy::UnitPoint FMeteogramPoint;
    std::shared_ptr<weatherengine::TimeSeriesProvider_FixedPoint> FPointProvider;
    std::shared_ptr<weatherengine::TimeSeriesProvider_Array> FRouteProvider;
    QWidget* PanelGraphLeft = nullptr;
    QWidget* PanelGraphLeftTop = nullptr;
    QWidget* PanelGraphClient = nullptr;
    QToolButton* sbtFullGraph = nullptr;
    QComboBox* cmbGraphType = nullptr;
    QLineEdit* WGedtDays = nullptr;
    QSpinBox* WGudDays = nullptr;
    QTableWidget* sgParams = nullptr;
    WeatherGraph* KVWGraph = nullptr;

    // Fields other windows read.
    std::int32_t FCursorInfoMode = 1;
    bool FTimeUpdating = false;
    bool FLayersUpdating = false;
    std::vector<TWParam> FParams;
    std::vector<std::int32_t> FAlarmUnitBits;
    std::vector<TWRoutePoint> FRoute1Points, FRoute2Points;
    bool FGraphReady = false;
    bool FTimelineShown = false;
    bool FValuesFromChart = false, FRelativeDirections = false;
    QColor FChartValueColor, FAlarmTextColor, FAlarmRowColor;
    std::int32_t FGraphSource = 0;
    std::vector<TWGraphParam> FGraphRows;
    double FRoute1LastTime = 0.0, FRoute2LastTime = 0.0;
    WeatherUnitRect FModelCoverRect;
    double FModelMaxArea = 400.0;
    double FDownloadArea = 0.0;
    WeatherUnitRect FDownloadRect;
    WeatherUnitRect FScreenRect;
    bool FSelectingOnMap = false;
    std::string FRequestFileName, FRequestFolder;
    bool FSubscriptionRequested = false;
    std::vector<std::int32_t> FSelectedParamIds;
    // Captions of btnViewMode; set by the language switch (until then "Easy" and "Custom").
    QString FEasyButtonCaption = QStringLiteral("Easy");
    QString FCustomButtonCaption = QStringLiteral("Custom");

    // Form components.
    QStackedWidget* PageControlLeft = nullptr;
    QWidget* TabSheetLeftMain = nullptr;
    QWidget* TabSheetMessage = nullptr;
    QStackedWidget* PageControlClient = nullptr;
    QWidget* TabSheetLegend = nullptr;
    QWidget* TabSheetUnits = nullptr;
    QWidget* TabSheetAlarms = nullptr;
    QWidget* TabSheetGraph = nullptr;
    QWidget* TabSheetData = nullptr;
    QWidget* PanelTimeControl = nullptr;
    QStackedWidget* PageControlVisibility = nullptr;
    QWidget* TabSheetVisEasy = nullptr;
    QWidget* TabSheetVisCustom = nullptr;
    QWidget* pnlRouteTime = nullptr;
    QWidget* PanelOptions = nullptr;
    QPushButton* btnViewMode = nullptr;
    QLabel* lblCursorInfo = nullptr;
    QComboBox* cmbCursorInfo = nullptr;
    QToolButton* sbtLegend = nullptr;
    QToolButton* sbtData = nullptr;
    QToolButton* sbtUnits = nullptr;
    QToolButton* sbtTimeline = nullptr;
    QToolButton* sbtAlarms = nullptr;
    QWidget* PanelMessage = nullptr;
    QLabel* StaticTextMessage = nullptr;
    QWidget* PanelMessageButtons = nullptr;
    QPushButton* btnMessageOk = nullptr;
    QTimer* DLTimer = nullptr;
    // Time controls.
    QPushButton* WbtnTimeStepPrevDay = nullptr;
    QPushButton* WbtnTimeStepPrev = nullptr;
    QDateEdit* WdtpDate = nullptr;
    QTimeEdit* WdtpTime = nullptr;
    QPushButton* WbtnTimeNow = nullptr;
    QPushButton* WbtnTimeStepNext = nullptr;
    QPushButton* WbtnTimeStepNextDay = nullptr;
    QSlider* WtbTime = nullptr;
    QLabel* WlblStartTime = nullptr;
    QLabel* WlblEndTime = nullptr;
    // Easy and custom layers.
    QToolButton* sbtEasyPres = nullptr;
    QToolButton* sbtEasyWind = nullptr;
    QToolButton* sbtEasyAlarms = nullptr;
    QToolButton* sbtEasyCyclones = nullptr;
    QToolButton* sbtEasyWaves = nullptr;
    QToolButton* sbtEasyTemp = nullptr;
    QToolButton* sbtEasyClouds = nullptr;
    QToolButton* sbtEasyRain = nullptr;
    QComboBox* cmbCustomArea = nullptr;
    QComboBox* cmbCustomValues = nullptr;
    QComboBox* cmbCustomLines1 = nullptr;
    QComboBox* cmbCustomLines2 = nullptr;
    QCheckBox* chbCustomWind = nullptr;
    QCheckBox* chbCustomTotalWaves = nullptr;
    QCheckBox* chbCustomSwell = nullptr;
    QCheckBox* chbCustomAlarms = nullptr;
    QCheckBox* chbCustomCyclones = nullptr;
    // Legend and units.
    QComboBox* cmbLegend = nullptr;
    QLabel* ImageLegend = nullptr;
    QComboBox* WUcmbTemp = nullptr;
    QComboBox* WUcmbSpeedCurrent = nullptr;
    QComboBox* WUcmbCyclone = nullptr;
    QComboBox* WUcmbSpeedWind = nullptr;
    QComboBox* WUcmbPressure = nullptr;
    QComboBox* WUcmbHeights = nullptr;
    QComboBox* WUcmbRain = nullptr;
    QCheckBox* WUchbWindKnots = nullptr;
    // Alarm condition editor.
    QWidget* WApnlLeftTop = nullptr;
    QToolButton* WAsbtAddSet = nullptr;
    QToolButton* WAsbtEditSet = nullptr;
    QPushButton* WAbtnDeleteSet = nullptr;
    QLabel* LabelAlarmsTitle = nullptr;
    QListWidget* WAclbSets = nullptr;
    QWidget* WApnlRight = nullptr;
    QToolButton* WAsbtAddTerm = nullptr;
    QToolButton* WAsbtEditTerm = nullptr;
    QPushButton* WAbtnDeleteTerm = nullptr;
    QListWidget* WAlstTerms = nullptr;
    QWidget* WApnlBottom = nullptr;
    QCheckBox* WAchbCondAllParams = nullptr;
    QComboBox* WAcmbCondParam = nullptr;
    QRadioButton* WArbtCondAbove = nullptr;
    QRadioButton* WArbtCondBelow = nullptr;
    QLineEdit* WAedtCondValue = nullptr;
    QComboBox* WAcmbCondUnit = nullptr;
    QLabel* WAlblCondUnit = nullptr;
    QPushButton* WAbtnCondOk = nullptr;
    // Route departures.
    QLabel* lblRoute1Time = nullptr;
    QDateEdit* dtpRoute1Date = nullptr;
    QTimeEdit* dtpRoute1Time = nullptr;
    QLabel* lblRoute2Time = nullptr;
    QDateEdit* dtpRoute2Date = nullptr;
    QTimeEdit* dtpRoute2Time = nullptr;

    // Data pages
    // The download manager and the chart's part in the download area; null when absent
    // (not owned). The Data button works only with an initialised manager.
    void SetDownloads(IWeatherDownloads* downloads) { downloads_ = downloads; }
    IWeatherDownloads* Downloads() const { return downloads_; }
    void SetAreaHost(IWeatherAreaHost* host) { areaHost_ = host; }
    // Asks Yes or No (the application's message box by default).
    void SetConfirm(std::function<bool(const std::string& text, const std::string& caption)> confirm) {
        confirm_ = std::move(confirm);
    }
    // Chooses a forecast file to import, starting in the folder; empty when cancelled.
    void SetImportChooser(std::function<std::string(const std::string& folder)> chooser) {
        importChooser_ = std::move(chooser);
    }
    // Forecast files and details.
    void FillFileList();
    void WDLsgrFilesSelectCell(int column, int row);
    void WDLbtnLoadClick();
    void WDLbtnImportClick();
    void WDLbtnDeleteClick();
    void WDLbtnDelOldClick();
    void WDLbtnSelInfoClick();
    void WDLbtnCurInfoClick();
    void ShowForecastDetails(bool current);
    void WDDbtnBackClick();
    void WDLbtnDownloadClick();
    // Forecast age of a record: 0 current, 1 past half its period, 2 expired.
    static int ForecastAge(const WeatherFileInfo& info, double now);
    // Download request and subscription pages.
    void FillRequestPage();
    void WDScmbModelClick();
    void UpdateRequestSelection();
    void UpdateSizeEstimate();
    void WDSbtnStartClick();
    void WDSVbtnSelectClick();
    void WDSVbtnCancelClick();
    void WDSbtnShowSubClick();
    void ShowSubscription();
    void WDSbtnConfigClick();
    void WDSbtnBackClick();
    // The language switch: the words the request pages set as their state changes
    // (area, map button, start button, periods, size) are worded anew for their state.
    void WordRequestPages();
    // The language switch: the legend page's list, the parameter grid's row names and the
    // condition editor's button are worded anew.
    void WordShownTexts();
    // Connection settings and request progress.
    void FillConfigPage();
    void WDCbtnSaveClick();
    void ShowRequestActive(bool newRequest);
    void WDAbtnLoadContinueClick();
    void WDAbtnCancelClick();
    void DLTimerTimer();
    void WDLRaxdDirectoryChange();
    void WDLRbtnSelectClick();
    void ShowDownloadComplete();
    void WDRCbtnLoadReturnClick();
    // Download area.
    void UseScreenArea(const WeatherUnitRect& screen);
    void SetDownloadArea(const WeatherUnitRect& rect);
    void WDSbtnMapCoverageClick();
    static double RectAreaSqDeg(const WeatherUnitRect& rect);
    // The request page is the Data page's active page while the Data button is down.
    bool RequestPageActive() const;
    // The request file the download engine saved (with a trailing separator on the folder).
    void SetRequestFile(const std::string& name, const std::string& folder);
    bool RequestFileLabelWanted() const;
    void ShowRequestFileLabel();

    WeatherRequest FStoredRequest;
    // Data page controls.
    QStackedWidget* PageControlData = nullptr;
    QWidget *TabDataLoad = nullptr, *TabDataSetupReq = nullptr, *TabDataConfig = nullptr, *TabDataReqActive = nullptr,
            *TabDataDetails = nullptr, *TabDataSubscription = nullptr, *TabDataSaveReq = nullptr,
            *TabDataLoadResponse = nullptr, *TabDataReqComplete = nullptr;
    QTableWidget* WDLsgrFiles = nullptr;
    QLabel* WDLlblNoFiles = nullptr;
    QGroupBox* WDLgrpSelected = nullptr;
    QPushButton *WDLbtnLoad = nullptr, *WDLbtnDelete = nullptr, *WDLbtnSelInfo = nullptr, *WDLbtnCurInfo = nullptr,
                *WDLbtnDelOld = nullptr, *WDLbtnImport = nullptr, *WDLbtnDownload = nullptr;
    QGroupBox* WDDgrpDetails = nullptr;
    QLabel *WDDlblModelCaption = nullptr, *WDDlblModel = nullptr, *WDDlblDescCaption = nullptr, *WDDlblDesc = nullptr,
           *WDDlblPeriodCaption = nullptr, *WDDlblPeriod = nullptr, *WDDlblCyclonesCaption = nullptr,
           *WDDlblCyclones = nullptr, *WDDlblParamsCaption = nullptr, *WDDlblParams = nullptr,
           *WDDlblAreaCaption = nullptr, *WDDlblNorth = nullptr, *WDDlblSouth = nullptr, *WDDlblWest = nullptr,
           *WDDlblEast = nullptr;
    QPushButton* WDDbtnBack = nullptr;
    QComboBox *WDScmbModel = nullptr, *WDScmbPeriod = nullptr, *WDScmbTimeStep = nullptr;
    QLabel *WDSlblModelDesc = nullptr, *WDSlblParams = nullptr, *WDSlblPeriod = nullptr, *WDSlblTimeStep = nullptr,
           *WDSlblEstimatedSize = nullptr;
    QListWidget* WDSclbParams = nullptr;
    QCheckBox* WDSchbCyclones = nullptr;
    QWidget* WDSpnlArea = nullptr;
    QLabel *WDSlblAreaCaption = nullptr, *WDSlblAreaDegrees = nullptr, *WDSlblCovNorth = nullptr,
           *WDSlblCovSouth = nullptr, *WDSlblCovWest = nullptr, *WDSlblCovEast = nullptr;
    QPushButton *WDSbtnMapCoverage = nullptr, *WDSbtnShowSub = nullptr, *WDSbtnConfig = nullptr, *WDSbtnStart = nullptr,
                *WDSbtnBack = nullptr;
    QTreeView* WDSVaxdDirectory = nullptr;
    QPushButton *WDSVbtnSelect = nullptr, *WDSVbtnCancel = nullptr;
    QPlainTextEdit* WDSSmemSub = nullptr;
    QPushButton* WDSSbtnBack = nullptr;
    QButtonGroup *WDCrgpProtocol = nullptr, *WDCrgpHost = nullptr, *WDCrgpProxyType = nullptr;
    QWidget *WDCpnlCommon = nullptr, *WDCpnlHTTP = nullptr, *WDCpnlHTTPManual = nullptr,
            *WDCpnlHTTPManualBasic = nullptr;
    QLineEdit *WDCledTimeout = nullptr, *WDCledAttSize = nullptr, *WDCledProxyServer = nullptr,
              *WDCledProxyPort = nullptr, *WDCledProxyUser = nullptr, *WDCledProxyPassword = nullptr;
    QCheckBox* WDCchbProxyManual = nullptr;
    QLabel* WDClblNotSupported = nullptr;
    QPushButton *WDCbtnSave = nullptr, *WDCbtnBack = nullptr;
    QLabel *WDAlblCaption = nullptr, *WDAlblReqFileInfo = nullptr, *WDAlblInstructions = nullptr;
    TiLedBar* WDAprbProgress = nullptr;
    TiLedSpiral* WDAldsTimerActive = nullptr;
    QPushButton *WDAbtnLoadContinue = nullptr, *WDAbtnCancel = nullptr;
    QTreeView* WDLRaxdDirectory = nullptr;
    QListWidget* WDLRlsbFiles = nullptr;
    QPushButton *WDLRbtnSelect = nullptr, *WDLRbtnCancel = nullptr;
    QLabel *WDRClblFilesCaption = nullptr, *WDRClblFile1 = nullptr, *WDRClblFile2 = nullptr;
    QPushButton *WDRCbtnLoadReturn = nullptr, *WDRCbtnReturn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Meteogram
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A new colour scheme: the colours the panel sets on items and labels itself follow it.
    void changeEvent(QEvent* event) override;

private:
    // The parameter grid's row names in the language in use.
    void WordParamGrid();
    void BuildForm();
    void ShowViewModeCaption();
    void BuildTimeControls(QWidget* parent);
    void BuildLayerPages();
    void BuildLegendAndUnits();
    void BuildAlarmsPage();
    void BuildRouteTimePanel();
    // Meteogram
    void BuildGraphPage();
    // The grid's look, its cell drawing and its toggles by mouse and space key.
    void SetupParamGrid();
    // The one-time set-up of the graph: font, series, graph and series properties.
    void ConfigureGraph();
    // The graph's alarm-zone band in the colours of the scheme in use.
    void ColourZoneBand();
    // The legend picture as the scheme in use shows it: on a dark panel its light field
    // takes the panel's plot shade and every colour is darkened with it.
    void ShowLegendPicture();
    // The fixed position the graph falls back on without a chart centre or a vessel.
    static geodesy::UnitPoint DefaultGraphPoint();
    void FormShow();
    void FormHide();
    // Leaves the other right-hand pages before one opens.
    void LeaveOtherPages();
    void SetPanelSize(int width, int height);
    // The room the panel's pages take at the most: the widest of them (the Timeline, which
    // reaches to the side panel, aside) by the tallest.
    QSize LargestPageSize() const;
    // Width of the pages that reach to the side panel or the screen edge; beside the
    // alarm list (the Timeline), up to the list instead.
    int WideWidth(bool besideAlarmList = true) const;
    // Width the panel needs for the right-hand page `page` with every text whole.
    int NeededWidth(const QWidget* page) const;
    // Width of a page of at most `wanted` pixels: beside the alarm list when the room there
    // holds the page's texts, else up to the side panel, the window then standing where the
    // chart has room for it whole.
    int PageWidth(const QWidget* page, int wanted) const;
    // Raises every option button but the one given.
    void RaiseOtherOptionButtons(QToolButton* keep);
    void SetEasyButtonsEnabled(bool on);
    void SetTimeControlsEnabled(bool steps, bool pickers, bool now, bool track, bool labels);
    void EasyButtonClick(QToolButton* button);
    void CustomValuesChange();
    void UnitChange(QComboBox* list);
    void WUchbWindKnotsClick();
    void TimeStep(double days);
    void PickerChange();
    void WtbTimeChange();
    // Date value (days since 30 December 1899) in the pickers.
    void SetPickers(double time);
    void ShowNoPickerTime();
    double PickerTime() const;
    // The alarm refresh after a change of the alarm expression.
    void RefreshAlarms();
    void LeaveSetMode(bool addMode);
    void LeaveTermMode(bool addMode);
    void SetTermPanelWidth(const QString& longest);
    const std::vector<TWAttribute>* EditorAttributes() const;
    void FillAttributeList(const std::vector<TWAttribute>& list);
    void ShowUnitChoice();
    void MendSetPrefixes();

    IWeatherPanelHost* host_ = nullptr;
    IWeatherRouteTable* routeTable_ = nullptr;
    QSize screen_;
    QString legendFolder_;
    QString legendFile_;
    // The legend list holds the loaded forecast's parameters, not the fixed list.
    bool legendFromData_ = false;
    QPixmap legendPicture_;
    bool alarmListUpdating_ = false;
    std::function<double()> clock_;
    // Data pages
    void BuildDataPages();
    void BuildFilePages();
    void BuildRequestPages();
    void BuildProgressPages();
    bool DownloadsReady() const;
    bool WeatherReady() const;
    // Loads a forecast file as the load buttons do: GRIB on the loading thread behind
    // the progress message, cyclones at once; false for any other extension.
    bool LoadForecastFile(const std::string& path);
    void SetLoadButtonsEnabled(bool on);
    void ShowWeatherArea(const WeatherUnitRect& rect);
    void HideChartAreas();
    void SetAreaBounds(const WeatherUnitRect& rect);
    void SetSizeLabelError(bool error);
    void SetAreaLabelError(bool error);
    // The forecast list's rows in the colours of their forecast age, in the scheme in use.
    void ColourFileRows();
    // The alarm set list's items: greyed while their set is not valid.
    void ColourAlarmSets();
    bool sizeLabelError_ = false;
    bool areaLabelError_ = false;
    std::int32_t SelectedModel() const;
    void WDScmbPeriodChange();
    void WDScmbTimeStepChange();
    void WDSchbCyclonesClick();
    void WDSclbParamsClickCheck();
    void PrepareFolderPicker(QTreeView* picker);
    std::string PickerFolder(const QTreeView* picker) const;
    void ShowProgressState(const WeatherSubRequest* sub, const WeatherRequest* data);
    IWeatherDownloads* downloads_ = nullptr;
    IWeatherAreaHost* areaHost_ = nullptr;
    std::function<bool(const std::string&, const std::string&)> confirm_;
    std::function<std::string(const std::string&)> importChooser_;
    bool forecastLoading_ = false;
    // Placed since it was shown: its pages no longer take it back to the screen's foot.
    bool standing_ = false;
    // Meteogram
    SaveDialog saveDialog_;
    QString lastGraphImage_;
};
