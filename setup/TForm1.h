#pragma once
// The setup program's main window: four pages (port data, ship data, chart
// installation and track control) over the settings record image, the port
// monitor's 100 ms tick, and the chart database and calibration tools. Controls carry
// the object names that tests and check scripts look them up by. GUI thread only.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include <QTcpSocket>
#include <QUdpSocket>

#include "platform/libs/RuntimeLibraries.h"
#include "platform/libs/TypedNumber.h"
#include "setup/PortMonitor.h"
#include "setup/SetupManager.h"
#include "setup/ShipDiagram.h"
#include "setup/TWaitWin.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTimer;

namespace setup {

constexpr const char* kSetupCaption = "Ruruza / Zavivu ECS Setup,     local Ip:";
constexpr const char* kSetupVersion = "ver. 1.7.6";

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // `manager` (may be null): the chart database manager the window uses and owns.
    explicit TForm1(std::unique_ptr<SetupManager> manager = nullptr, QWidget* parent = nullptr);
    ~TForm1() override;

    // Load (at the first show) and save (at close); public for the tests and the entry.
    void FormShow();
    void FormClose();
    void LoadControls();
    void StoreControls();
    void RefreshPortView();
    void DrawShipDiagram();
    void ShowCalibrationStatus();
    void Timer1Timer();

    // The page control's pages.
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QWidget* TabSheet3 = nullptr;
    QWidget* TabSheet5 = nullptr;

    int SelectedRow() const { return FSelectedRow; }
    void SelectRow(int row);
    PortMonitor& Monitor() { return monitor_; }
    SetupManager* Manager() const { return manager_.get(); }
    const ShipDiagram& Diagram() const { return diagram_; }
    TWaitWin* WaitWindow() const { return waitWin_.get(); }
    // Shows the received-data line on the panel (ShowSentenceHeader).
    void ShowSentenceHeader(const std::string& line);
    void btClearClick();

protected:
    void showEvent(QShowEvent* event) override;
    void CentreOnScreen();
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildNmeaPage();
    void BuildShipDataPage();
    void BuildChartPage();
    void BuildTrackControlPage();
    void ConnectShipData();
    void ConnectTrackControl();

    void udPortChangingEx(int value);
    void cbBaudChange(int index);
    void StoreIpInput();
    void rbTCPClick();
    void rbUDPClick();
    void btnTestIpClick();
    void CloseTestSocket();
    // The export address box turns red when an address is given but this machine has no
    // network to send to it; empty, no export is wanted and nothing is wrong.
    void ShowExportAddressState();
    void ckSaveClick(bool checked);
    void SentenceChanged(int sentenceRow, int index);
    void seRadiusMinChange(int value);
    void udRotMaxChangingEx(int value);
    void btnTrackEraseClick();
    void btnSaveDefaultsClick();
    void btnReadDefaultsClick();
    void ReportSaveFailures(const std::vector<std::filesystem::path>& failed);
    void ControlPortChanged();
    void UpdateLights();
    void CallKeyboardDriver(int port);
    void NetworkDataAvailable();
    void NetworkError(int code);

    // Chart database pages and tools.
    void TabDBMainShow();
    void TabDBDBShow();
    void UpdateDatabasePage();
    void RebuildDatabaseList(bool keepSelection);
    std::vector<std::string> InstalledDatabaseNames() const;
    // Ticks the databases installed since `before` and drops the ones removed since.
    void FollowInstalledDatabases(const std::vector<std::string>& before);
    void ListInstalledDBsTicked(QListWidgetItem* item);
    void DriveSelectChange();
    void btnDBOverrideClick();
    void ListInstalledDBsClick();
    void btnDBExecuteClick();
    void btnMonitorMenuClick();
    void btnMonitorDumpClick();
    void btnNewColorFilesClick();
    void btnStartGeoDBAdminClick();
    void TabSheet1Show();
    bool RunMonitorTool(const char* program);

public:
    // Nmea Data page.
    std::array<QRadioButton*, 15> rowRadio{};
    std::array<QLineEdit*, 15> rowPort{};
    std::array<QLineEdit*, 15> edTxt{};
    std::array<QComboBox*, 8> sentenceBoxes{};
    // The parts of the sensor rows besides their radio buttons, by row.
    std::map<QObject*, int> rowOfPart_;
    QSpinBox* udPort = nullptr;
    QComboBox* cbBaud = nullptr;
    QLabel* lblSpeed = nullptr;
    QRadioButton* rbTCP = nullptr;
    QRadioButton* rbUDP = nullptr;
    QLineEdit* edTcpIp = nullptr;
    QLineEdit* edIpPort = nullptr;
    QLabel* lblIpPort = nullptr;
    QPushButton* btnTestIp = nullptr;
    QFrame* pnIp = nullptr;
    QWidget* pnlTcpUdp = nullptr;
    std::array<std::array<QCheckBox*, 12>, 5> outputBoxes{};  // APB, RMB, RMC, RTE, Ex.input
    QCheckBox* ckConningServer = nullptr;
    QSpinBox* seMonitorPort = nullptr;
    QSpinBox* seControlPort = nullptr;
    QSpinBox* seAlarmPort = nullptr;
    QSpinBox* seFlirPort = nullptr;
    QCheckBox* ckAlrAck = nullptr;
    QLabel* txMonCtrl = nullptr;
    QLabel* txAlarmCtrl = nullptr;
    QLabel* txKbdCtrl = nullptr;
    QLabel* txFlirCtrl = nullptr;
    std::array<QFrame*, 12> portLights{};
    std::array<QLabel*, 15> panelLines{};
    QCheckBox* ckSave = nullptr;
    QPushButton* btClear = nullptr;
    QTimer* Timer1 = nullptr;

    // Ship data page.
    // Each box takes the typed value or refuses it aloud; a stored value outside its range
    // is shown as stored and kept until edited. The draughts are typed to a decimetre.
    TypedNumberBox *udLength = nullptr, *udWidth = nullptr, *udDepthMin = nullptr, *udDepthMax = nullptr,
                   *udHeight = nullptr, *udScreen = nullptr, *udConningBow = nullptr, *udConningStbd = nullptr,
                   *udConningHeight = nullptr, *udGpsBow1 = nullptr, *udGpsStbd1 = nullptr, *udGpsBow2 = nullptr,
                   *udGpsStbd2 = nullptr, *udRadarBow1 = nullptr, *udRadarStbd1 = nullptr, *udRadarBow2 = nullptr,
                   *udRadarStbd2 = nullptr, *udDptBow = nullptr, *udDptDpt = nullptr;
    QCheckBox *ckBackward = nullptr, *ckTrueRadar = nullptr, *ckRadarAtConning = nullptr, *ckNavtex = nullptr,
              *ckShiphandle = nullptr, *ckHDTalarm = nullptr, *ckRemoteSilence = nullptr;
    QRadioButton *rbPcAlarm = nullptr, *rbMonitorAlarm = nullptr, *rbKbdAlarm = nullptr;
    QLineEdit *edName = nullptr, *edMmsi = nullptr, *edExportIp = nullptr;
    QPushButton *btnTrackErase = nullptr, *btnSaveDefaults = nullptr, *btnReadDefaults = nullptr;
    QLabel* Ship = nullptr;
    // Under the second station's address: the station link still takes the shipped FTP
    // password. Shown while an address is given and StationLink.ini sets no own password.
    QLabel* txLinkPassword = nullptr;

    // Track Control page.
    QSpinBox *seCrsDelta = nullptr, *seSpeedMin = nullptr, *seSpdStd = nullptr, *seIndexStd = nullptr,
             *seTurnStd = nullptr, *seRadiusMin = nullptr, *seMaxWol = nullptr, *udRotMax = nullptr,
             *seHDTdifference = nullptr, *sePosDifference = nullptr, *seTrackPort = nullptr;
    QComboBox *cbLaneDelta = nullptr, *cbWpWarning = nullptr;
    QLineEdit* edRotMax = nullptr;

    // Chart Installation / Misc page.
    QTabWidget* dbPages = nullptr;
    QWidget* TabDBMain = nullptr;
    QWidget* TabDBDB = nullptr;
    QLabel* statusText = nullptr;
    QLabel* imgMapsInstalled = nullptr;
    QPushButton* btnInstallMaps = nullptr;
    QPushButton* btnReturn = nullptr;
    QComboBox* DriveSelect = nullptr;
    QListWidget* ListInstalledDBs = nullptr;
    QLabel *InstalledMaps = nullptr, *Label37 = nullptr, *Label38 = nullptr, *FoundHeader = nullptr,
           *FoundText = nullptr, *lblAlternativer = nullptr, *imgCDReadValid = nullptr, *imgCDReadError = nullptr;
    QRadioButton *radInstall = nullptr, *radUpdate = nullptr, *radRemove = nullptr, *radSetStandard = nullptr;
    QLabel *lblInstall = nullptr, *lblUpdate = nullptr, *lblRemove = nullptr, *lblSetStandard = nullptr;
    QPushButton *btnDBExecute = nullptr, *btnDBOverride = nullptr;
    QFrame* bvlDivider = nullptr;
    QFrame* PanelMonitorStatus = nullptr;
    QLabel *txMonitor = nullptr, *txMonitorType = nullptr, *lblMonitorStatus = nullptr;
    QPushButton *btnMonitorDump = nullptr, *btnNewColorFiles = nullptr, *btnMonitorMenu = nullptr,
                *btnStartGeoDBAdmin = nullptr;

private:
    int FSelectedRow = 0;
    bool loading_ = false;
    bool shownOnce_ = false;
    bool closed_ = false;
    bool listMode_ = false;
    // The chart databases the workstation is to load (ticked in ListInstalledDBs).
    std::vector<std::string> chartSelection_;
    std::unique_ptr<SetupManager> manager_;
    std::unique_ptr<TWaitWin> waitWin_;
    PortMonitor monitor_;
    ShipDiagram diagram_;
    std::unique_ptr<RuntimeLibrary> keyboardDriver_;
    std::unique_ptr<QTcpSocket> tcpSocket_;
    std::unique_ptr<QUdpSocket> udpSocket_;
    bool ipLightOn_ = false;
    bool noNetwork_ = false;
    std::array<std::string, 15> sentenceHeaders_;
    QPoint savedPosition_;
    bool positionSaved_ = false;
};

}  // namespace setup
