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
#include <QSize>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "weather/WeatherManager2.h"
#include "weather/panel/WeatherPanelHost.h"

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
    void ShowDataPage();
    void HideDataPage();
    // Ends or starts picking the download area on the chart.
    void SetMapAreaSelection(bool on);
    // Placement: bottom left of the screen.
    void PlaceBottomLeft();
    // One of the five page buttons is down (the main window's bottom layout reads it).
    bool AnyPageButtonDown() const;

    // Layers, forecast time, legend and units.
    void FillLayerControls(bool easy, bool custom);
    void ApplyEasyLayers();
    void ApplyCustomLayers();
    void btnViewModeClick();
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

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void BuildForm();
    void BuildTimeControls(QWidget* parent);
    void BuildLayerPages();
    void BuildLegendAndUnits();
    void BuildAlarmsPage();
    void BuildRouteTimePanel();
    void FormShow();
    void FormHide();
    // Leaves the other right-hand pages before one opens.
    void LeaveOtherPages();
    void SetPanelSize(int width, int height);
    // Width of the pages that reach to the side panel or the screen edge.
    int WideWidth() const;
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
    bool alarmListUpdating_ = false;
    std::function<double()> clock_;
};
