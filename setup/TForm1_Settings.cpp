// The settings pages' load and store: record image to controls and back, the show and
// close of the main window, the defaults buttons, and the change events of the
// ship data and track control pages.
#include <cmath>
#include <cstring>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

#include "frame/core/ShipDraught.h"
#include "platform/libs/MessageBox.h"
#include "platform/libs/RuntimeLibraries.h"
#include "platform/serial/SerialPortMap.h"
#include "platform/win/IniFile.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"
#include "sensors/StationLink.h"
#include "setup/PortView.h"
#include "setup/SetupManager.h"
#include "setup/SetupSettings.h"
#include "setup/TForm1.h"

namespace setup {

namespace {

// The whole-metre boxes of the ship data page with their fields, in the store order (the
// draughts, typed to a decimetre, are stored apart).
struct ShipDataField {
    TypedNumberBox* TForm1::*box;
    std::int16_t SettingsRecordData::*field;
    bool diagram;
};

// The row order carries meaning. StoreControls walks the first kStoredShipDataFields rows, while
// LoadControls and ConnectShipData walk the whole table, so a new box that is to be stored at
// closing goes before the last two rows.
const ShipDataField kShipDataFields[] = {
    {&TForm1::udLength, &SettingsRecordData::boat_length, true},
    {&TForm1::udWidth, &SettingsRecordData::boat_width, true},
    {&TForm1::udHeight, &SettingsRecordData::boat_height, false},
    {&TForm1::udConningBow, &SettingsRecordData::conn_bow, true},
    {&TForm1::udConningStbd, &SettingsRecordData::conn_stbd, true},
    {&TForm1::udGpsBow1, &SettingsRecordData::gps_bow1, true},
    {&TForm1::udGpsStbd1, &SettingsRecordData::gps_stbd1, true},
    {&TForm1::udGpsBow2, &SettingsRecordData::gps_bow2, true},
    {&TForm1::udGpsStbd2, &SettingsRecordData::gps_stbd2, true},
    {&TForm1::udRadarBow1, &SettingsRecordData::radar_bow1, true},
    {&TForm1::udRadarStbd1, &SettingsRecordData::radar_stbd1, true},
    {&TForm1::udRadarBow2, &SettingsRecordData::radar_bow2, true},
    {&TForm1::udRadarStbd2, &SettingsRecordData::radar_stbd2, true},
    {&TForm1::udDptBow, &SettingsRecordData::dpt_bow, true},
    {&TForm1::udDptDpt, &SettingsRecordData::boat_transducer, false},
    // Stored only by their change events, not by StoreControls.
    {&TForm1::udConningHeight, &SettingsRecordData::conn_height, false},
    {&TForm1::udScreen, &SettingsRecordData::screen_size, false},
};
// The table has 17 rows, and the first 15 end with udDptDpt. A row added before udConningHeight
// needs this number raised by one, or the last stored row drops out of StoreControls.
constexpr int kStoredShipDataFields = 15;

// Rounds instead of cutting off, because a typed decimal has no exact binary form: 7.4 m times 10
// must give 74 even if the product lands a hair below it.
int Decimetres(const TypedNumberBox* box) { return static_cast<int>(std::lround(box->value() * 10.0)); }

struct TrackField {
    QSpinBox* TForm1::*box;
    std::uint8_t SettingsRecordData::*field;
};
// Spin boxes whose value goes into its byte unchanged. The minimum radius, the rate of turn and
// the two combo boxes stay out of the table, since they need a bound, a text or an index check as
// well.
const TrackField kTrackFields[] = {
    {&TForm1::seCrsDelta, &SettingsRecordData::courseDifferenceLimit},
    {&TForm1::seSpeedMin, &SettingsRecordData::minimumSpeed},
    {&TForm1::seSpdStd, &SettingsRecordData::defaultLegSpeed},
    {&TForm1::seIndexStd, &SettingsRecordData::defaultLaneIndex},
    {&TForm1::seTurnStd, &SettingsRecordData::defaultTurnRadius},
    {&TForm1::seHDTdifference, &SettingsRecordData::headingDifferenceLimit},
    {&TForm1::sePosDifference, &SettingsRecordData::positionDifferenceLimit},
    {&TForm1::seMaxWol, &SettingsRecordData::maximumWheelOver},
};

struct CheckField {
    QCheckBox* TForm1::*box;
    std::uint8_t SettingsRecordData::*field;
};
const CheckField kCheckFields[] = {
    {&TForm1::ckBackward, &SettingsRecordData::backward},
    {&TForm1::ckHDTalarm, &SettingsRecordData::HDTalarm},
    {&TForm1::ckRemoteSilence, &SettingsRecordData::remote_silence},
    {&TForm1::ckAlrAck, &SettingsRecordData::remoteAcknowledge},
    {&TForm1::ckShiphandle, &SettingsRecordData::alarm_lane},
    {&TForm1::ckTrueRadar, &SettingsRecordData::true_radar},
    {&TForm1::ckRadarAtConning, &SettingsRecordData::conning_radar},
    {&TForm1::ckNavtex, &SettingsRecordData::show_navtex},
};

}  // namespace

void TForm1::ConnectShipData() {
    for (const ShipDataField& f : kShipDataFields) {
        TypedNumberBox* box = this->*f.box;
        const auto field = f.field;
        const bool diagram = f.diagram;
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, box, field, diagram] {
            // LoadControls sets the boxes one after another, and a changed value fires
            // valueChanged. Without this check a half-loaded page would write back into the record
            // it is being loaded from.
            if (loading_) return;
            SettingsRecord.*field = static_cast<std::int16_t>(box->WholeValue());
            if (diagram) DrawShipDiagram();
        });
    }
    connect(udDepthMin, &QDoubleSpinBox::valueChanged, this, [this] {
        if (!loading_) SetDraughtMinDm(SettingsRecord, Decimetres(udDepthMin));
    });
    connect(udDepthMax, &QDoubleSpinBox::valueChanged, this, [this] {
        if (!loading_) SetDraughtMaxDm(SettingsRecord, Decimetres(udDepthMax));
    });
    for (const CheckField& f : kCheckFields) {
        if (f.box == &TForm1::ckAlrAck) continue;  // connected with the control ports
        const auto field = f.field;
        connect(this->*f.box, &QCheckBox::toggled, this, [this, field](bool on) {
            if (!loading_) SettingsRecord.*field = on ? 1 : 0;
        });
    }
    const std::pair<QRadioButton*, int> alarms[] = {{rbPcAlarm, 0}, {rbMonitorAlarm, 1}, {rbKbdAlarm, 2}};
    for (const auto& alarm : alarms) {
        const int value = alarm.second;
        // clicked comes from the user's own press and not from setChecked, so LoadControls can set
        // these buttons without a loading_ check here.
        connect(alarm.first, &QRadioButton::clicked, this,
                [value] { SettingsRecord.AlarmSoundOutput = static_cast<std::int16_t>(value); });
    }
    connect(edExportIp, &QLineEdit::textEdited, this, [this] {
        CloseTestSocket();
        StoreIpInput();
        ShowExportAddressState();
    });
    connect(btnTrackErase, &QPushButton::clicked, this, &TForm1::btnTrackEraseClick);
    connect(btnSaveDefaults, &QPushButton::clicked, this, &TForm1::btnSaveDefaultsClick);
    connect(btnReadDefaults, &QPushButton::clicked, this, &TForm1::btnReadDefaultsClick);
    connect(edName, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Shown and typed in upper case.
        if (text != text.toUpper()) {
            // setText moves the cursor to the end, so its place is kept and put back; otherwise
            // typing a lower-case letter in the middle of a name would make the cursor jump.
            // setText emits no textEdited, so the handler does not call itself.
            const int cursor = edName->cursorPosition();
            edName->setText(text.toUpper());
            edName->setCursorPosition(cursor);
        }
    });
}

void TForm1::ConnectTrackControl() {
    for (const TrackField& f : kTrackFields) {
        const auto field = f.field;
        connect(this->*f.box, &QSpinBox::valueChanged, this, [this, field](int v) {
            if (!loading_) SettingsRecord.*field = static_cast<std::uint8_t>(v);
        });
    }
    connect(cbLaneDelta, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Index -1 means that no item is chosen. Cast to a byte it would be stored as 255.
        if (!loading_ && i >= 0) SettingsRecord.laneDifference = static_cast<std::uint8_t>(i);
    });
    connect(cbWpWarning, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!loading_ && i >= 0) SettingsRecord.waypointWarningClass = static_cast<std::uint8_t>(i);
    });
    // These two slots take the place of a table row, because part of their work, the bound and the
    // text, must run during loading too. They test loading_ themselves.
    connect(seRadiusMin, &QSpinBox::valueChanged, this, &TForm1::seRadiusMinChange);
    connect(udRotMax, &QSpinBox::valueChanged, this, &TForm1::udRotMaxChangingEx);
    connect(seTrackPort, &QSpinBox::valueChanged, this, [this](int v) {
        if (loading_) return;
        SettingsRecord.sensor_port[kTrackSlot] = static_cast<std::uint8_t>(v);
        RefreshPortView();
    });
}

void TForm1::seRadiusMinChange(int value) {
    if (!loading_) SettingsRecord.minimumTurnRadius = static_cast<std::uint8_t>(value);
    // Raising the minimum raises the box (and so the stored default) when it lies below.
    seTurnStd->setMinimum(TurnRadiusLowerBound(value));
    // Read after setMinimum, which lifts a value below the new bound: a default of 3 under a bound
    // of 5 is stored as 5.
    if (!loading_) SettingsRecord.defaultTurnRadius = static_cast<std::uint8_t>(seTurnStd->value());
}

void TForm1::udRotMaxChangingEx(int value) {
    if (!loading_) SettingsRecord.maximumRateOfTurn = static_cast<std::uint8_t>(value);
    edRotMax->setText(QString::fromStdString(RateOfTurnText(value)));
}

void TForm1::DrawShipDiagram() {
    diagram_.Draw(SettingsRecord);
    Ship->setPixmap(QPixmap::fromImage(diagram_.Picture()));
}

// Puts the record into the controls and also adjusts it on the way: where a control limits what it
// shows, as for the track port and the track fields, the limited value is read back into the
// record. Up to the release of loading_, the handlers that test it are muted.
void TForm1::LoadControls() {
    loading_ = true;
    SettingsRecordData& r = SettingsRecord;
    for (std::size_t i = 0; i < sentenceBoxes.size(); ++i) {
        const SentenceRow& sr = SentenceRows()[i];
        // The combo index is the stored id less the row's base. With base 10 and 4 items, id 12
        // selects index 2, while 9 or 14 fall outside and leave the box empty.
        const int index = r.sensor_id[sr.slot] - sr.base;
        sentenceBoxes[i]->setCurrentIndex(index >= 0 && index < sr.itemCount ? index : -1);
    }
    // One bit per row of output boxes, the fifth being 0x80 and not 0x10. A port byte of 0x85
    // checks rows 0, 2 and 4. StoreControls has the same table and must stay in step.
    static constexpr int kBits[5] = {0x01, 0x02, 0x04, 0x08, 0x80};
    for (int k = 0; k < 5; ++k) {
        for (int n = 0; n < 12; ++n) {
            outputBoxes[static_cast<std::size_t>(k)][static_cast<std::size_t>(n)]->setChecked(
                (r.port_xmit[n] & kBits[k]) != 0);
        }
    }
    ckConningServer->setChecked(r.conning_ip != 0);
    // The record counts this port from 0 with 255 for none, the box from 1 with 0 for none: 255
    // shows 0, and 4 shows 5.
    seAlarmPort->setValue(r.port_alarm == 255 ? 0 : r.port_alarm + 1);
    seMonitorPort->setValue(r.sensor_port[kMonitorSlot]);
    seTrackPort->setValue(r.sensor_port[kTrackSlot]);
    r.sensor_port[kTrackSlot] = static_cast<std::uint8_t>(seTrackPort->value());
    seControlPort->setValue(r.sensor_port[kKeyboardSlot]);
    seFlirPort->setValue(r.sensor_port[kCameraSlot]);
    for (int row = 0; row < 15; ++row) {
        edTxt[static_cast<std::size_t>(row)]->setText(
            QString::fromStdString(RecordText(r.sensor_txt[row], sizeof r.sensor_txt[0])).left(20));
    }
    // A monitor size the start-up would not take (a new installation's 0) is the usual 20 inch.
    if (r.screen_size < 19 || r.screen_size > 23) r.screen_size = 20;
    for (const ShipDataField& f : kShipDataFields) (this->*f.box)->ShowStored(r.*f.field);
    // The draughts come from ShipDraughtsDm and not from the record, so the two must be matched
    // before this runs, as btnReadDefaultsClick does.
    udDepthMin->ShowStored(DraughtMetres(ShipDraughtsDm.minDm));
    udDepthMax->ShowStored(DraughtMetres(ShipDraughtsDm.maxDm));
    for (const CheckField& f : kCheckFields) (this->*f.box)->setChecked(r.*f.field != 0);
    // No MMSI given yet (0): an empty box.
    edMmsi->setText(r.mmsi > 0 ? QString::number(r.mmsi) : QString());
    edName->setText(QString::fromStdString(RecordText(r.name, sizeof r.name)).toUpper());
    // An exclusive group refuses to uncheck its checked button. Switching that off for the update
    // lets a stored value such as 3 leave the three buttons unchecked.
    rbPcAlarm->setAutoExclusive(false);
    rbMonitorAlarm->setAutoExclusive(false);
    rbKbdAlarm->setAutoExclusive(false);
    rbPcAlarm->setChecked(r.AlarmSoundOutput == 0);
    rbMonitorAlarm->setChecked(r.AlarmSoundOutput == 1);
    rbKbdAlarm->setChecked(r.AlarmSoundOutput == 2);
    rbPcAlarm->setAutoExclusive(true);
    rbMonitorAlarm->setAutoExclusive(true);
    rbKbdAlarm->setAutoExclusive(true);
    edExportIp->setText(QString::fromStdString(RecordText(r.otherStationAddress, sizeof r.otherStationAddress)));
    ShowExportAddressState();
    ckSave->setChecked(false);

    // Track control: each box shows the stored value, a value outside its range stored
    // back as the nearest bound.
    seCrsDelta->setValue(r.courseDifferenceLimit);
    // A value beyond the list shows as an empty box and stays in the record, unlike the spin
    // boxes, whose limited values are written back.
    cbLaneDelta->setCurrentIndex(r.laneDifference <= 5 ? r.laneDifference : -1);
    seSpeedMin->setValue(r.minimumSpeed);
    seSpdStd->setValue(r.defaultLegSpeed);
    seIndexStd->setValue(r.defaultLaneIndex);
    // Lowered first, because an earlier load or edit may have left a higher bound. With 10 still
    // standing, a stored radius of 5 would be shown, and then read back, as 10. The true bound
    // follows once seRadiusMin is set.
    seTurnStd->setMinimum(1);
    seTurnStd->setValue(r.defaultTurnRadius);
    cbWpWarning->setCurrentIndex(r.waypointWarningClass <= 4 ? r.waypointWarningClass : -1);
    udRotMax->setValue(r.maximumRateOfTurn);
    edRotMax->setText(QString::fromStdString(RateOfTurnText(udRotMax->value())));
    seRadiusMin->setValue(r.minimumTurnRadius);
    // Done here again because setValue emits no valueChanged when the value stays the same, and
    // seRadiusMinChange would then not have set the bound after it was lowered to 1.
    seTurnStd->setMinimum(TurnRadiusLowerBound(seRadiusMin->value()));
    seHDTdifference->setValue(r.headingDifferenceLimit);
    sePosDifference->setValue(r.positionDifferenceLimit);
    seMaxWol->setValue(r.maximumWheelOver);
    for (const TrackField& f : kTrackFields) r.*f.field = static_cast<std::uint8_t>((this->*f.box)->value());
    r.maximumRateOfTurn = static_cast<std::uint8_t>(udRotMax->value());
    r.minimumTurnRadius = static_cast<std::uint8_t>(seRadiusMin->value());
    loading_ = false;

    PageControl1->setCurrentWidget(TabSheet1);
    DrawShipDiagram();
}

// Collects from the controls what goes into the record at a save. The track fields and the
// kCheckFields boxes are not read here, as their handlers have already written them.
void TForm1::StoreControls() {
    SettingsRecordData& r = SettingsRecord;
    for (std::size_t i = 0; i < sentenceBoxes.size(); ++i) {
        const SentenceRow& sr = SentenceRows()[i];
        // An empty box has index -1 and is stored as base - 1, which LoadControls shows as empty
        // again; with base 0 the byte becomes 255.
        r.sensor_id[sr.slot] = static_cast<std::uint8_t>(sentenceBoxes[i]->currentIndex() + sr.base);
    }
    for (int row = 0; row < 15; ++row) {
        // A port taken as an input gives up its 0x80 output: port 3 clears box [4][2]. Port 0 and
        // numbers above 12 have no box. This has to come before the bits are gathered below.
        const int port = r.sensor_port[row];
        if (port >= 1 && port <= 12) outputBoxes[4][static_cast<std::size_t>(port - 1)]->setChecked(false);
    }
    static constexpr int kBits[5] = {0x01, 0x02, 0x04, 0x08, 0x80};
    for (int n = 0; n < 12; ++n) {
        // Rebuilt from the boxes, so a bit without a box, such as 0x10, is not carried over from
        // the old byte.
        r.port_xmit[n] = 0;
        for (int k = 0; k < 5; ++k) {
            if (outputBoxes[static_cast<std::size_t>(k)][static_cast<std::size_t>(n)]->isChecked())
                r.port_xmit[n] |= kBits[k];
        }
    }
    for (int row = 0; row < 15; ++row) {
        SetRecordText(r.sensor_txt[row], sizeof r.sensor_txt[0],
                      edTxt[static_cast<std::size_t>(row)]->text().toStdString());
    }
    for (int i = 0; i < kStoredShipDataFields; ++i)
        r.*kShipDataFields[i].field = static_cast<std::int16_t>((this->*kShipDataFields[i].box)->WholeValue());
    SetDraughtMinDm(r, Decimetres(udDepthMin));
    SetDraughtMaxDm(r, Decimetres(udDepthMax));
    bool ok = false;
    // An empty or non-numeric text gives 0, the value LoadControls shows as an empty box.
    const qlonglong mmsi = edMmsi->text().trimmed().toLongLong(&ok);
    r.mmsi = ok ? static_cast<std::int32_t>(mmsi) : 0;
    SetRecordText(r.name, sizeof r.name, edName->text().toUpper().toStdString());
    r.conning_ip = ckConningServer->isChecked() ? 1 : 0;
    // Called after the ids and output bits are stored, so that it works from the new values.
    DerivePortTables(r);
    if (manager_) StoreChartSelection(InstalledDatabaseNames(), chartSelection_);
}

void TForm1::ShowExportAddressState() {
    const QString address = edExportIp->text().trimmed();
    const bool red = noNetwork_ && !address.isEmpty();
    edExportIp->setStyleSheet(red ? "background:#ff0000" : "");
    // The workstation writes the shipped user and password into StationLink.ini when it
    // finds none; an empty one there also leaves the shipped ones in use.
    const platform::IniFile link(platform::ProgramFolder() / "StationLink.ini");
    const std::string user = link.ReadString("StationLink", "ftp_user", "");
    const std::string password = link.ReadString("StationLink", "ftp_password", "");
    const bool shipped =
        user.empty() || password.empty() || (user == kStationFtpUser && password == kStationFtpPassword);
    // The workstation's link needs an address of 7 characters at least.
    txLinkPassword->setVisible(address.size() >= 7 && shipped);
}

void TForm1::FormShow() {
    LoadSetupSettings();
    chartSelection_ = InstalledChartSelection(InstalledDatabaseNames());
    // Which device stands for COM n: the [SerialPorts] section of the settings file.
    platform::LoadSerialPortMap(platform::IniFile(SettingsFilePath()));
    monitor_.StopLog();
    ShowCalibrationStatus();
    LoadControls();
    SelectRow(0);
    // LoadControls has already called ShowExportAddressState, but with the old noNetwork_. The
    // flag is set here, hence the second call below.
    const std::string addresses = CaptionAddressText(LocalHostAddresses(), &noNetwork_);
    setWindowTitle(QString::fromUtf8(kSetupCaption) + QString::fromStdString(addresses));
    ShowExportAddressState();
    monitor_.SetRefreshCountdown(2);
    if (manager_ && !manager_->chartEngineFolder.empty()) {
        std::error_code ec;
        if (std::filesystem::exists(manager_->chartEngineFolder / "System" / "ChartManager", ec)) {
            btnStartGeoDBAdmin->setText("Start Kovire Chart Manager");
        }
    }
    if (manager_) TabDBMainShow();
    platform::Trace("<setup> Settings shown");
}

void TForm1::FormClose() {
    // A second close does nothing; without this the files would be written again after manager_ is
    // gone, and so without the chart selection.
    if (closed_) return;
    closed_ = true;
    Timer1->stop();
    // Saved only after the load: a window closed before it was ever shown holds nothing
    // of the files and must not overwrite them.
    if (shownOnce_) {
        StoreControls();
        const SaveReport report = SaveSetupSettings(edExportIp->text().toStdString());
        ReportSaveFailures(report.failed);
    }
    CloseTestSocket();
    monitor_.CloseAll();
    manager_.reset();
    monitor_.StopLog();
    const int keyboard = SettingsRecord.sensor_port[kKeyboardSlot];
    if (keyboard != 0) CallKeyboardDriver(keyboard);
}

void TForm1::ReportSaveFailures(const std::vector<std::filesystem::path>& failed) {
    if (failed.empty()) return;
    std::string text = "These files could not be written:";
    for (const auto& file : failed) text += "\n" + file.string();
    ShowMessageBox(text, "Error Encountered", BoxIcon::Error);
}

// Clears the record in memory; the files are not touched here.
void TForm1::btnTrackEraseClick() {
    SettingsRecord.PastTrackIndex = 0;
    std::memset(SettingsRecord.PastTrackRing, 0, sizeof SettingsRecord.PastTrackRing);
}

void TForm1::btnSaveDefaultsClick() {
    // The defaults take what the controls hold now, so the record is brought up to date first.
    StoreControls();
    ReportSaveFailures(SaveDefaults(edExportIp->text().toStdString()).failed);
}

void TForm1::btnReadDefaultsClick() {
    if (!RestoreDefaults()) return;
    MatchShipDraughts(SettingsRecord);
    LoadControls();
    RefreshPortView();
}

}  // namespace setup
