// The "Nmea Data" page: row selection, the port view, speeds, network inputs and their
// test, control ports, the received-data panel and the data log.
#include <algorithm>
#include <cerrno>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QFrame>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTcpSocket>
#include <QUdpSocket>

#include "platform/libs/RuntimeLibraries.h"
#include "setup/PortView.h"
#include "setup/SetupSettings.h"
#include "setup/TForm1.h"

namespace setup {

namespace {

// Red marks port conflicts and socket errors; lime marks the selected row and one phase of the
// blinking network light.
const char* kRed = "background:#ff0000";
const char* kLime = "background:#00ff00";

// errno of a Qt socket error, as the socket library would report it.
int ErrnoOf(QAbstractSocket::SocketError error) {
    switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
            return ECONNREFUSED;
        case QAbstractSocket::RemoteHostClosedError:
            return ECONNABORTED;
        case QAbstractSocket::HostNotFoundError:
            return EHOSTUNREACH;
        case QAbstractSocket::SocketAccessError:
            return EACCES;
        case QAbstractSocket::SocketTimeoutError:
            return ETIMEDOUT;
        case QAbstractSocket::NetworkError:
            return ENETUNREACH;
        case QAbstractSocket::AddressInUseError:
            return EADDRINUSE;
        case QAbstractSocket::SocketAddressNotAvailableError:
            return EADDRNOTAVAIL;
        // Zero is what NetworkError ignores, so an unmapped error gets no text of its own from
        // this table.
        default:
            return 0;
    }
}

const char* StateName(QAbstractSocket::SocketState state, bool udp) {
    switch (state) {
        case QAbstractSocket::UnconnectedState:
            return "wsClosed";
        case QAbstractSocket::HostLookupState:
        case QAbstractSocket::ConnectingState:
            return "wsConnecting";
        case QAbstractSocket::ConnectedState:
            return "wsConnected";
        case QAbstractSocket::BoundState:
            return udp ? "wsListening" : "wsBound";
        case QAbstractSocket::ListeningState:
            return "wsListening";
        default:
            return "";
    }
}

}  // namespace

// Makes one of the rows 0 to 14 current; other values are ignored. FSelectedRow has to change
// before the spin box does, because udPortChangingEx writes the new value to whichever row is
// selected. The view is refreshed explicitly as well, since setValue() is skipped when both rows
// hold the same port.
void TForm1::SelectRow(int row) {
    if (row < 0 || row >= 15) return;
    FSelectedRow = row;
    RefreshPortView();
    const int port = SettingsRecord.sensor_port[row];
    if (udPort->value() != port) {
        udPort->setValue(port);  // counts as a port change of the row: refreshes, ends a log
    }
    rowRadio[static_cast<std::size_t>(row)]->setChecked(true);
}

void TForm1::udPortChangingEx(int value) {
    value = std::clamp(value, 0, kMaxPort);
    SettingsRecord.sensor_port[FSelectedRow] = static_cast<std::uint8_t>(value);
    RefreshPortView();
    // A log belongs to the port it was started on, so a port change ends it. setChecked() does not
    // emit clicked(), hence the direct call to the handler.
    if (ckSave->isChecked()) {
        ckSave->setChecked(false);
        ckSaveClick(false);
    }
}

// Redraws everything that depends on the selected row and the port assignments. It also has side
// effects: it drops a running network test, moves the monitor to the row's channel and empties the
// data panel, so call it only where losing these is acceptable.
void TForm1::RefreshPortView() {
    const PortView view = ComputePortView(SettingsRecord, FSelectedRow);
    for (int row = 0; row < 15; ++row) {
        QLineEdit* box = rowPort[static_cast<std::size_t>(row)];
        box->setText(QString::fromStdString(view.portNames[static_cast<std::size_t>(row)]));
        const bool red = view.rowRed[static_cast<std::size_t>(row)];
        // A conflict outranks the selection: a selected row whose port clashes is shown red, not
        // lime.
        box->setStyleSheet(red ? kRed : (view.rowSelected[static_cast<std::size_t>(row)] ? kLime : ""));
        box->setProperty("conflict", red);
    }
    // The order must match the order of view.controlRed, because the two are paired by index
    // alone.
    QSpinBox* controls[kControlCount] = {seMonitorPort, seTrackPort, seControlPort, seFlirPort, seAlarmPort};
    for (int c = 0; c < kControlCount; ++c) {
        controls[c]->setStyleSheet(view.controlRed[static_cast<std::size_t>(c)] ? kRed : "");
        controls[c]->setProperty("conflict", view.controlRed[static_cast<std::size_t>(c)]);
    }
    for (int n = 0; n < 12; ++n) {
        for (int k = 0; k < 4; ++k) {
            outputBoxes[static_cast<std::size_t>(k)][static_cast<std::size_t>(n)]->setEnabled(
                view.outputsEnabled[static_cast<std::size_t>(n)]);
        }
    }
    const int monitorPort = SettingsRecord.sensor_port[kMonitorSlot];
    // Port numbers count from 1 and monitor channels from 0, so port 5 is channel 4. The range
    // test also keeps port 0 from becoming channel -1 in IsOpen.
    const bool monitorOpen = monitorPort >= 1 && monitorPort <= 12 && monitor_.IsOpen(monitorPort - 1);
    btnMonitorMenu->setEnabled(monitorOpen);
    btnMonitorDump->setEnabled(monitorOpen);
    CloseTestSocket();
    // CloseTestSocket detaches the signal handlers first, so the light does not turn grey by
    // itself and is reset here.
    pnIp->setStyleSheet("background:#808080");
    const int rowPortNumber = SettingsRecord.sensor_port[FSelectedRow];
    monitor_.SetSelectedChannel(rowPortNumber - 1);
    const bool network = view.networkRow;
    lblSpeed->setVisible(!network);
    cbBaud->setVisible(!network);
    for (QWidget* w :
         {static_cast<QWidget*>(pnlTcpUdp), static_cast<QWidget*>(edTcpIp), static_cast<QWidget*>(edIpPort),
          static_cast<QWidget*>(lblIpPort), static_cast<QWidget*>(btnTestIp)}) {
        w->setVisible(network);
    }
    if (network) {
        // Ports from 13 up are network inputs: port 14 gives input 1, the second entry of tcp_port
        // and tcp_adr. networkRow must therefore never be true for a port below 13, or the index
        // turns negative.
        const int input = rowPortNumber - 13;
        edIpPort->setText(QString::number(SettingsRecord.tcp_port[input]));
        const QString address =
            QString::fromStdString(RecordText(SettingsRecord.tcp_adr[input], sizeof SettingsRecord.tcp_adr[0]));
        edTcpIp->setText(address);
        edTcpIp->setEnabled(address != "0.0.0.0");
        rbTCP->setChecked(edTcpIp->isEnabled());
        rbUDP->setChecked(!edTcpIp->isEnabled());
    } else {
        const int baud = rowPortNumber >= 1 && rowPortNumber <= 12 ? SettingsRecord.port_baud[rowPortNumber - 1] : 0;
        // A stored speed index above 3 is displayed as the first entry.
        cbBaud->setCurrentIndex(baud <= 3 ? baud : 0);
    }
    const int keyboard = SettingsRecord.sensor_port[kKeyboardSlot];
    if (keyboardDriver_ && keyboard != 0) {
        using GetStat = int (*)();
        // The driver is asked only when it is loaded and a keyboard port is assigned. If the
        // function is not found, the label keeps its previous colour; status 2 turns it green.
        if (auto getStat = reinterpret_cast<GetStat>(keyboardDriver_->Function("_VIZOGetStat"))) {
            txKbdCtrl->setStyleSheet(getStat() == 2 ? "color:#008000" : "color:black");
        }
    }
    btClearClick();
}

// Index -1, an empty selection, is not stored, nor is a speed for a row without a COM port from 1
// to 12. The monitor is reopened in either case, and text received before the change is cleared.
void TForm1::cbBaudChange(int index) {
    const int port = SettingsRecord.sensor_port[FSelectedRow];
    if (port >= 1 && port <= 12 && index >= 0) SettingsRecord.port_baud[port - 1] = static_cast<std::uint8_t>(index);
    monitor_.Reopen();
    btClearClick();
}

void TForm1::SentenceChanged(int sentenceRow, int index) {
    if (loading_) return;
    const SentenceRow& sr = SentenceRows()[static_cast<std::size_t>(sentenceRow)];
    // No selection stores the base minus 1 (255 for the position rows).
    SettingsRecord.sensor_id[sr.slot] = static_cast<std::uint8_t>(index + sr.base);
}

void TForm1::StoreIpInput() {
    bool reset = false;
    // The setup:: prefix selects the free function; without it the name would resolve to this
    // method. It reports through reset that the port box must go back to 0.
    setup::StoreIpInput(SettingsRecord, FSelectedRow, edIpPort->text().toStdString(), edTcpIp->text().toStdString(),
                        &reset);
    if (reset) edIpPort->setText("0");
}

void TForm1::rbTCPClick() { edTcpIp->setEnabled(true); }

void TForm1::rbUDPClick() {
    edTcpIp->setText("0.0.0.0");
    edTcpIp->setEnabled(false);
    StoreIpInput();
}

// Ends whichever test is running and does nothing if there is none. Signals are disconnected
// before the socket is closed, so that the closing state change cannot write to the panel or the
// light.
void TForm1::CloseTestSocket() {
    if (tcpSocket_) {
        tcpSocket_->disconnect(this);
        tcpSocket_->abort();
        tcpSocket_.reset();
    }
    if (udpSocket_) {
        udpSocket_->disconnect(this);
        udpSocket_->close();
        udpSocket_.reset();
    }
}

void TForm1::NetworkError(int code) {
    if (code == 0) return;
    pnIp->setStyleSheet(kRed);
    // Error text goes to the line above the last one, which leaves the last line for the socket
    // state.
    panelLines[13]->setText(QString::fromStdString(SocketErrorText(code)));
}

void TForm1::NetworkDataAvailable() {
    // One byte more than the largest read, leaving room for the terminator. A TCP backlog of 3000
    // bytes is taken as 1024, 1024 and 952; a datagram longer than 1024 loses its tail.
    char buffer[1025];
    auto take = [this, &buffer](qint64 n) {
        // A failed read returns -1, which would put the terminator before the buffer; an empty
        // datagram returns 0.
        if (n <= 0) return;
        buffer[n] = '\0';
        // The light toggles only for blocks that ReceiveNetwork accepts, so blinking shows
        // accepted data rather than mere traffic.
        if (monitor_.ReceiveNetwork(buffer, static_cast<std::size_t>(n))) {
            ipLightOn_ = !ipLightOn_;
            pnIp->setStyleSheet(ipLightOn_ ? kLime : "background:palette(button)");
        }
    };
    if (udpSocket_) {
        while (udpSocket_->hasPendingDatagrams()) take(udpSocket_->readDatagram(buffer, 1024));
    } else if (tcpSocket_) {
        while (tcpSocket_->bytesAvailable() > 0) take(tcpSocket_->read(buffer, 1024));
    }
}

// Starts a test with the values in the boxes, or ends a connected TCP test. The panel is cleared
// even if the port is then rejected for being outside 1 to 65535. A listening UDP test is not
// ended here; it runs until CloseTestSocket is called, for example by RefreshPortView.
void TForm1::btnTestIpClick() {
    btClearClick();
    bool ok = false;
    const int port = edIpPort->text().trimmed().toInt(&ok);
    if (!ok || port <= 0 || port > 65535) return;
    monitor_.ClearNetworkText();
    if (tcpSocket_ && tcpSocket_->state() == QAbstractSocket::ConnectedState) {
        CloseTestSocket();
        // Written by hand because CloseTestSocket has already cut off the stateChanged handler.
        panelLines[14]->setText("wsClosed");
        pnIp->setStyleSheet("background:#808080");
        return;
    }
    if (tcpSocket_ || udpSocket_) return;  // connecting or listening: a second press does nothing
    if (rbTCP->isChecked()) {
        tcpSocket_ = std::make_unique<QTcpSocket>();
        // Handlers are attached before connectToHost so that the first state changes also reach
        // the panel.
        connect(tcpSocket_.get(), &QTcpSocket::stateChanged, this, [this](QAbstractSocket::SocketState s) {
            panelLines[14]->setText(StateName(s, false));
            if (s == QAbstractSocket::UnconnectedState) pnIp->setStyleSheet("background:#808080");
        });
        connect(tcpSocket_.get(), &QTcpSocket::errorOccurred, this,
                [this](QAbstractSocket::SocketError e) { NetworkError(SocketErrorCode(ErrnoOf(e))); });
        connect(tcpSocket_.get(), &QTcpSocket::readyRead, this, &TForm1::NetworkDataAvailable);
        pnIp->setStyleSheet("background:palette(button)");
        tcpSocket_->connectToHost(edTcpIp->text(), static_cast<quint16>(port));
    } else if (rbUDP->isChecked()) {
        udpSocket_ = std::make_unique<QUdpSocket>();
        connect(udpSocket_.get(), &QUdpSocket::readyRead, this, &TForm1::NetworkDataAvailable);
        pnIp->setStyleSheet("background:palette(button)");
        if (!udpSocket_->bind(QHostAddress::AnyIPv4, static_cast<quint16>(port))) {
            // The error must be read before the socket is destroyed. Dropping the socket then lets
            // the next press try again instead of stopping at the check for an existing one.
            NetworkError(SocketErrorCode(ErrnoOf(udpSocket_->error())));
            udpSocket_.reset();
            return;
        }
        panelLines[14]->setText("wsListening");
    }
}

// Gives each distinct six-character header its own line, updated in place. For example, a second
// $GPGGA sentence overwrites the first. Slots fill from the top, so reaching an empty one proves
// the header is new. Once 14 headers are held, all further ones share the last line.
void TForm1::ShowSentenceHeader(const std::string& line) {
    const std::string header = line.substr(0, 6);
    const QString text = QString::fromLatin1(line.data(), static_cast<int>(line.size()));
    for (std::size_t slot = 0; slot < 14; ++slot) {
        if (sentenceHeaders_[slot].empty() || sentenceHeaders_[slot] == header) {
            sentenceHeaders_[slot] = header;
            panelLines[slot]->setText(text);
            return;
        }
    }
    sentenceHeaders_[14] = header;
    panelLines[14]->setText(text);
}

void TForm1::btClearClick() {
    for (QLabel* line : panelLines) line->clear();
    monitor_.parser.StopCapture();
    // Headers are cleared together with the labels; otherwise old sentences would keep their slots
    // and new ones would start further down.
    for (auto& header : sentenceHeaders_) header.clear();
}

void TForm1::ckSaveClick(bool checked) {
    if (!checked) {
        monitor_.StopLog();
        panelLines[14]->clear();
        return;
    }
    const QString file = QFileDialog::getSaveFileName(this, QString(), QString(), "Zavivu data (*.zip)");
    const int channel = monitor_.SelectedChannel();
    QString header = "\nRuruza/Zavivu";
    // Channels 0 to 11 are COM 1 to 12, and 12 to 15 are IP 1 to 4, so channel 13 is written as IP
    // 2. Any other channel leaves the name out.
    if (channel >= 0 && channel < 12) {
        header += QString(",  COM %1").arg(channel + 1);
    } else if (channel >= 12 && channel < 16) {
        header += QString(",  IP %1").arg(channel - 11);
    }
    header += ",  " + QLocale().toString(QDate::currentDate(), QLocale::LongFormat) + "  " +
              QTime::currentTime().toString("hh:mm:ss") + "\r\n";
    // A cancelled dialog gives an empty name and StartLog is not called. Cancelling and a failed
    // start both untick the box.
    if (file.isEmpty() || !monitor_.StartLog(file.toStdString(), header.toStdString())) {
        ckSave->setChecked(false);
        panelLines[14]->clear();
        return;
    }
    btClearClick();
    // Must follow btClearClick, which would wipe this line.
    panelLines[14]->setText("DATA LOG IN PROGRESS !");
}

void TForm1::TabSheet1Show() {
    const int monitorPort = SettingsRecord.sensor_port[kMonitorSlot];
    if (monitorPort < 1 || monitorPort > 12) return;
    const int index = monitorPort - 1;
    // Reopens the monitor port only if it carries the opened-by-monitor mark but is closed now.
    // The result becomes the new mark, so after a failed open the next showing of the page does
    // not retry.
    if (monitor_.OpenedByMonitor(index) && !monitor_.IsOpen(index)) {
        monitor_.SetOpenedByMonitor(index, monitor_.OpenComPort(index));
    }
}

}  // namespace setup
