/*
 * Builds the setup program's four-page window in code and ties its controls to the settings record
 * and the port monitor. The constructor creates every page before any signal or callback can use
 * its widgets; the first show event then runs FormShow and starts a 100 ms timer. Each tick drives
 * the monitor, repaints the lights and, when the monitor asks for it, refreshes the port view.
 * Handlers on signals that also fire for changes made by the program return while loading_ is set,
 * so filling the controls does not write back into the record. FormClose runs from the close event
 * or, failing that, from the destructor.
 */
#include "setup/TForm1.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>
#include <QVBoxLayout>

#include "frame/core/ShipDraught.h"
#include "platform/libs/RuntimeLibraries.h"
#include "setup/PortView.h"
#include "setup/SentenceLabel.h"
#include "setup/SetupManager.h"
#include "setup/TWaitWin.h"

namespace setup {

namespace {

// The title the installer sees on the ship data page's tab (the ship's size, sensor
// places, alarm output and name).
constexpr const char* kShipDataTabTitle = "Ship data";

// The row number is the shared index of captions, names, rowRadio, rowPort, edTxt and the first 15
// parser lights. Moving or inserting a row means changing all of them, and the case numbers in
// FixedSentence, together.
constexpr const char* kRowCaptions[15] = {"Position 1",   "Position 2",     "COG/SOG 1",      "COG/SOG 2",
                                          "Heading 1",    "Heading 2",      "Water speed",    "Radar arpa 1",
                                          "Radar arpa 2", "Radar cursor 1", "Radar cursor 2", "AIS",
                                          "Depth",        "Rel. wind",      "Route"};
// Stems of the object names: row 0 gives rbPos1, cbPos1 and edPos1, while a row with a fixed
// sentence has an lb label in place of the cb box, as in lbAis.
constexpr const char* kRowNames[15] = {"Pos1", "Pos2", "Cog1", "Cog2", "Hdt1", "Hdt2", "Stw", "Ttm1",
                                       "Ttm2", "Rsd1", "Rsd2", "Ais",  "Dpt",  "Wnd",  "Rte"};
// The fixed sentence of the rows without a choice.
const char* FixedSentence(int row) {
    // A null result marks a row whose sentence is chosen in a combo box. These are rows 0 to 6 and
    // row 12, eight in all, and BuildNmeaPage numbers them 0 to 7 in that order to index
    // SentenceRows() and sentenceBoxes.
    switch (row) {
        case 7:
        case 8:
            return "TTM";
        case 9:
        case 10:
            return "RSD";
        case 11:
            return "AIxxx";
        case 13:
            return "MWV";
        case 14:
            return "WPL+RTE";
        default:
            return nullptr;
    }
}

// Returns the widget with its own type, so that creating, naming and storing it in a member fit in
// one expression.
template <typename T>
T* Named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel* PlainLabel(const QString& text, QWidget* parent, const char* name = nullptr) {
    auto* label = new QLabel(text, parent);
    // Without this Qt guesses the format and would render text that looks like markup as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    if (name) label->setObjectName(name);
    return label;
}

// The range is set first because setValue clamps to the range in force. Handlers are connected
// after this returns, so the start value triggers none of them.
QSpinBox* Spin(QWidget* parent, const char* name, int low, int high, int start) {
    auto* spin = Named(new QSpinBox(parent), name);
    spin->setRange(low, high);
    spin->setValue(start);
    return spin;
}

}  // namespace

TForm1::TForm1(std::unique_ptr<SetupManager> manager, QWidget* parent) : QWidget(parent), manager_(std::move(manager)) {
    setObjectName("Form1");
    setWindowTitle(kSetupCaption);
    // CustomizeWindowHint switches off the default title bar buttons; the hints after it bring
    // back only the title and the close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(885, 636);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    PageControl1 = Named(new QTabWidget(this), "PageControl1");
    layout->addWidget(PageControl1);
    TabSheet1 = Named(new QWidget, "TabSheet1");
    TabSheet2 = Named(new QWidget, "TabSheet2");
    TabSheet3 = Named(new QWidget, "TabSheet3");
    TabSheet5 = Named(new QWidget, "TabSheet5");
    PageControl1->addTab(TabSheet1, "Nmea Data");
    PageControl1->addTab(TabSheet2, kShipDataTabTitle);
    PageControl1->addTab(TabSheet3, "Chart Installation / Misc");
    PageControl1->addTab(TabSheet5, "Track Control");
    // The pages fill the widget members that the timer, the parser callbacks and the tab handler
    // use later, so they are built before any of those is set up.
    BuildNmeaPage();
    BuildShipDataPage();
    BuildChartPage();
    BuildTrackControlPage();
    // Chosen before currentChanged is connected, so opening on the ship data page does not run the
    // tab handler below.
    PageControl1->setCurrentWidget(TabSheet2);
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int) {
        if (PageControl1->currentWidget() == TabSheet3) ShowCalibrationStatus();
        if (PageControl1->currentWidget() == TabSheet1) TabSheet1Show();
    });

    waitWin_ = std::make_unique<TWaitWin>();
    Timer1 = Named(new QTimer(this), "Timer1");
    // Only the interval is set here. The timer starts in showEvent, after FormShow has returned,
    // so no tick meets a form that is still being filled.
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);

    monitor_.parser.showLine = [this](const std::string& line) { ShowSentenceHeader(line); };
    // Status text goes to the last of the 15 panel lines, the label named Tx15. The callback
    // writes through panelLines, which BuildNmeaPage has filled by now.
    monitor_.parser.showStatus = [this](const std::string& text) {
        panelLines[14]->setText(QString::fromStdString(text));
    };
}

// Covers a form that is destroyed without having received a close event; closed_ keeps FormClose
// from running a second time after a normal close.
TForm1::~TForm1() {
    if (!closed_) FormClose();
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt sends a show event each time the window appears again, so the flag limits the start-up
    // work to the first one. It is set before FormShow, which keeps a nested show event from
    // starting that work twice.
    if (!shownOnce_) {
        shownOnce_ = true;
        CentreOnScreen();
        FormShow();
        Timer1->start();
    }
}

void TForm1::CentreOnScreen() {
    // At the size its pages need, centred on the screen it opens on (the window is
    // placed by the program itself: no window manager need be there to do it).
    resize(size().expandedTo(minimumSizeHint()));
    // A window may have no screen yet, in which case the primary one is used; with no screen at
    // all the position is left as it is.
    const QScreen* on = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (on == nullptr) return;
    const QRect room = on->availableGeometry();
    // Uses the frame rather than the client area, because move() places the frame's top-left
    // corner. On an 800 pixel wide screen a frame 885 wide would centre at x = -43, and the clamp
    // below brings it to the left edge of the available area.
    QRect placed = frameGeometry();
    placed.moveCenter(room.center());
    // On a screen smaller than the window its caption and top-left controls stay in sight.
    move(std::max(placed.left(), room.left()), std::max(placed.top(), room.top()));
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // Any mouse button counts. The event is passed on to the base filter and not swallowed, so the
    // same press that selects the row still opens the combo box or sets the text cursor.
    if (event->type() == QEvent::MouseButtonPress) {
        const auto part = rowOfPart_.find(watched);
        if (part != rowOfPart_.end()) SelectRow(part->second);
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::closeEvent(QCloseEvent* event) {
    // FormClose runs while the window and its controls still exist, and the close is then accepted
    // whatever FormClose did.
    if (!closed_) FormClose();
    event->accept();
}

void TForm1::Timer1Timer() {
    // Tested before Tick() is called, so this block belongs to the start of the first tick. By
    // then showEvent has centred the window, and the position saved here is the one it is held at
    // from now on.
    if (!monitor_.FirstTickDone()) {
        TabSheet5->setEnabled(true);
        ckHDTalarm->setEnabled(false);
        // The library may be absent; CallKeyboardDriver tests the pointer and does nothing without
        // it.
        keyboardDriver_ = RuntimeLibrary::Load("vizo.dll");
        savedPosition_ = pos();
        positionSaved_ = true;
    }
    // The lights are repainted on every tick, but the port view only when Tick() returns true. The
    // result is kept in a variable so that the lights are brought up to date first.
    const bool refresh = monitor_.Tick();
    UpdateLights();
    if (refresh) RefreshPortView();
    // The window stays where it was at the first tick.
    if (positionSaved_ && pos() != savedPosition_) move(savedPosition_);
}

void TForm1::UpdateLights() {
    for (int i = 0; i < 12; ++i) {
        // An idle port keeps this default, the button colour of the palette. Green means active
        // and grey means failed.
        QString colour = "palette(button)";
        switch (monitor_.Light(i)) {
            case PortMonitor::PortLight::Active:
                colour = "#00ff00";
                break;
            case PortMonitor::PortLight::Failed:
                colour = "#808080";
                break;
            case PortMonitor::PortLight::Idle:
                break;
        }
        portLights[static_cast<std::size_t>(i)]->setStyleSheet("background:" + colour);
        // The dynamic property repeats the state in a form that can be read without parsing the
        // style sheet; a failed port counts as not lit.
        portLights[static_cast<std::size_t>(i)]->setProperty("lit",
                                                             monitor_.Light(i) == PortMonitor::PortLight::Active);
    }
    const auto& lights = monitor_.parser.lights;
    for (int row = 0; row < 15; ++row) {
        // Only values above zero light a caption, so both 0 and the -1 set by the alarm port
        // handler show black.
        const bool lit = lights[static_cast<std::size_t>(row)] > 0;
        rowRadio[static_cast<std::size_t>(row)]->setStyleSheet(lit ? "color:#008000" : "color:black");
        rowRadio[static_cast<std::size_t>(row)]->setProperty("lit", lit);
    }
    const bool monitorLit = lights[kMonitorLight] > 0;
    txMonCtrl->setStyleSheet(monitorLit ? "color:#008000" : "color:black");
    txMonCtrl->setProperty("lit", monitorLit);
    const bool alarmLit = lights[kAlarmLight] > 0;
    txAlarmCtrl->setStyleSheet(alarmLit ? "color:#008000" : "color:black");
    txAlarmCtrl->setProperty("lit", alarmLit);
}

// Fills the widget arrays that UpdateLights and the row handlers index. Rows, ports and panel
// lines count from 0 in the arrays but from 1 in numbered object names: edTxt1 is edTxt[0] and
// pn12 is portLights[11].
void TForm1::BuildNmeaPage() {
    auto* grid = new QGridLayout(TabSheet1);
    auto* rows = new QGroupBox(" Sensor input ", TabSheet1);
    auto* rowGrid = new QGridLayout(rows);
    rowGrid->addWidget(PlainLabel("Sensor description", rows), 0, 3);
    // Counts only the rows with a combo box, so it falls behind row once fixed rows appear: the
    // depth row is row 12 but sentence 7.
    int sentenceIndex = 0;
    for (int row = 0; row < 15; ++row) {
        const std::string base = kRowNames[row];
        auto* radio = new QRadioButton(kRowCaptions[row], rows);
        radio->setObjectName(QString::fromStdString("rb" + base));
        rowRadio[static_cast<std::size_t>(row)] = radio;
        rowGrid->addWidget(radio, row + 1, 0);
        if (const char* fixed = FixedSentence(row)) {
            QLabel* label = PlainLabel(fixed, rows);
            label->setObjectName(QString::fromStdString("lb" + base));
            rowGrid->addWidget(label, row + 1, 1);
            rowOfPart_.emplace(label, row);
        } else {
            const SentenceRow& sr = SentenceRows()[static_cast<std::size_t>(sentenceIndex)];
            auto* box = new QComboBox(rows);
            box->setObjectName(QString::fromStdString("cb" + base));
            for (int i = 0; i < sr.itemCount; ++i) box->addItem(sr.items[static_cast<std::size_t>(i)]);
            // Adding the first item to an empty combo box selects it, so the choice is cleared
            // again. This happens before the connections below, and SentenceChanged is not called
            // for it.
            box->setCurrentIndex(-1);
            sentenceBoxes[static_cast<std::size_t>(sentenceIndex)] = box;
            // A copy for the lambda to capture, since sentenceIndex moves on with the loop. The
            // handler needs the sentence number, whereas SelectRow needs the row number.
            const int which = sentenceIndex;
            connect(box, &QComboBox::currentIndexChanged, this,
                    [this, which](int index) { SentenceChanged(which, index); });
            // activated comes only from the user, also when the same item is picked again.
            // Selecting the row from currentIndexChanged instead would move the selection whenever
            // the program sets a box.
            connect(box, &QComboBox::activated, this, [this, row] { SelectRow(row); });
            rowGrid->addWidget(box, row + 1, 1);
            rowOfPart_.emplace(box, row);
            ++sentenceIndex;
        }
        auto* port = new QLineEdit(rows);
        port->setObjectName(QString::fromStdString("ed" + base));
        port->setReadOnly(true);
        // Wide enough for the longest port name in the box's font ("COM 12", " COM 1"): a
        // squeezed box scrolls to the end and shows "M 1".
        int widest = 0;
        // Measures the names of ports 0 to 16, the same range that udPort offers below; if one
        // range grows, the other has to follow.
        for (int p = 0; p <= 16; ++p)
            widest = std::max(widest, port->fontMetrics().horizontalAdvance(QString::fromStdString(FormatPortName(p))));
        const QMargins margins = port->textMargins();
        const int needed = widest + 2 * port->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, port) +
                           margins.left() + margins.right() + 4 + 2;
        port->setMinimumWidth(needed);
        // The maximum is never below the minimum. A needed width of 60 gives a box of 60 to 70
        // pixels, and a needed width of 82 fixes it at 82.
        port->setMaximumWidth(std::max(70, needed));
        rowPort[static_cast<std::size_t>(row)] = port;
        rowGrid->addWidget(port, row + 1, 2);
        auto* text = new QLineEdit(rows);
        text->setObjectName(QString("edTxt%1").arg(row + 1));
        text->setMaxLength(20);
        edTxt[static_cast<std::size_t>(row)] = text;
        rowGrid->addWidget(text, row + 1, 3);
        // The radio buttons are not in rowOfPart_, because clicked covers them, including
        // selection by keyboard. The other parts of the row go through the event filter.
        connect(radio, &QRadioButton::clicked, this, [this, row] { SelectRow(row); });
        rowOfPart_.emplace(port, row);
        rowOfPart_.emplace(text, row);
    }
    // A press on any part of a row (sentence, port box, description) selects the row,
    // as its radio button does.
    for (const auto& [part, row] : rowOfPart_) part->installEventFilter(this);
    grid->addWidget(rows, 0, 0, 3, 1);

    auto* portBox = new QGroupBox(" Port ", TabSheet1);
    auto* portGrid = new QGridLayout(portBox);
    portGrid->addWidget(PlainLabel("Port", portBox), 0, 0);
    // The selector reaches 16 while the port use table below has 12 columns, so a value from here
    // needs a range check before it indexes a table of ports.
    udPort = Spin(portBox, "udPort", 0, 16, 0);
    portGrid->addWidget(udPort, 0, 1);
    lblSpeed = PlainLabel("Speed", portBox, "lblSpeed");
    portGrid->addWidget(lblSpeed, 1, 0);
    cbBaud = Named(new QComboBox(portBox), "cbBaud");
    cbBaud->addItems({" - - - -", "4800", "9600", "38400"});
    portGrid->addWidget(cbBaud, 1, 1);
    // The container makes TCP and UDP exclusive with each other only, as Qt groups radio buttons
    // by parent, and lets both be hidden in one step.
    pnlTcpUdp = Named(new QWidget(portBox), "pnlTcpUdp");
    auto* tcpUdp = new QHBoxLayout(pnlTcpUdp);
    rbTCP = Named(new QRadioButton("TCP", pnlTcpUdp), "rbTCP");
    rbUDP = Named(new QRadioButton("UDP", pnlTcpUdp), "rbUDP");
    tcpUdp->addWidget(rbTCP);
    tcpUdp->addWidget(rbUDP);
    portGrid->addWidget(pnlTcpUdp, 2, 0, 1, 2);
    edTcpIp = Named(new QLineEdit(portBox), "edTcpIp");
    portGrid->addWidget(edTcpIp, 3, 0, 1, 2);
    lblIpPort = PlainLabel("IP port", portBox, "lblIpPort");
    portGrid->addWidget(lblIpPort, 4, 0);
    edIpPort = Named(new QLineEdit(portBox), "edIpPort");
    portGrid->addWidget(edIpPort, 4, 1);
    btnTestIp = Named(new QPushButton("Test", portBox), "btnTestIp");
    portGrid->addWidget(btnTestIp, 5, 0);
    pnIp = Named(new QFrame(portBox), "pnIp");
    pnIp->setFixedSize(14, 14);
    pnIp->setFrameShape(QFrame::Box);
    portGrid->addWidget(pnIp, 5, 1);
    // Serial and network rows show different controls under the port selector; the hidden
    // ones keep their room, so the selector and its arrows stay where the installer clicks.
    for (QWidget* w :
         std::initializer_list<QWidget*>{lblSpeed, cbBaud, pnlTcpUdp, edTcpIp, lblIpPort, edIpPort, btnTestIp}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
    // The empty row 6 takes up the spare height, which keeps the controls together at the top of
    // the box.
    portGrid->setRowStretch(6, 1);
    grid->addWidget(portBox, 0, 1);

    // valueChanged also fires when the program sets the number, hence the test of loading_. The
    // connections below it use activated, clicked and textEdited, which only the user causes, and
    // need no such test.
    connect(udPort, &QSpinBox::valueChanged, this, [this](int v) {
        if (!loading_) udPortChangingEx(v);
    });
    connect(cbBaud, &QComboBox::activated, this, &TForm1::cbBaudChange);
    connect(rbTCP, &QRadioButton::clicked, this, &TForm1::rbTCPClick);
    connect(rbUDP, &QRadioButton::clicked, this, &TForm1::rbUDPClick);
    connect(btnTestIp, &QPushButton::clicked, this, &TForm1::btnTestIpClick);
    for (QLineEdit* edit : {edTcpIp, edIpPort}) {
        // The test connection belongs to the old address, so it is closed before the edited text
        // is stored.
        connect(edit, &QLineEdit::textEdited, this, [this] {
            CloseTestSocket();
            StoreIpInput();
        });
    }

    auto* use = new QGroupBox(" Port use ", TabSheet1);
    auto* useGrid = new QGridLayout(use);
    static const char* const kOutputRows[5] = {"APB", "RMB", "RMC", "RTE", "Ex.input"};
    static const char* const kOutputNames[5] = {"ckApb", "ckRmb", "ckRmc", "ckRte", "ckUse"};
    for (int n = 1; n <= 12; ++n) {
        useGrid->addWidget(PlainLabel(QString::number(n), use), 0, n);
        auto* light = new QFrame(use);
        light->setObjectName(QString("pn%1").arg(n));
        light->setFixedSize(12, 12);
        light->setFrameShape(QFrame::Box);
        portLights[static_cast<std::size_t>(n - 1)] = light;
        useGrid->addWidget(light, 1, n);
    }
    // The first index of outputBoxes is the row and the second is the port minus one: ckRmc3 is
    // outputBoxes[2][2]. Row 4, ckUse, marks an external input and is not an output sentence like
    // the four above it.
    for (int k = 0; k < 5; ++k) {
        useGrid->addWidget(PlainLabel(kOutputRows[k], use), k + 2, 0);
        for (int n = 1; n <= 12; ++n) {
            auto* box = new QCheckBox(use);
            box->setObjectName(QString("%1%2").arg(kOutputNames[k]).arg(n));
            outputBoxes[static_cast<std::size_t>(k)][static_cast<std::size_t>(n - 1)] = box;
            useGrid->addWidget(box, k + 2, n);
        }
    }
    ckConningServer = Named(new QCheckBox("Activate conning IP server port 2000", use), "ckConningServer");
    useGrid->addWidget(ckConningServer, 7, 0, 1, 13);
    grid->addWidget(use, 1, 1);

    auto* controls = new QGroupBox(" Control ports ", TabSheet1);
    auto* controlGrid = new QGridLayout(controls);
    txMonCtrl = PlainLabel("Monitor ctrl", controls, "txMonCtrl");
    txKbdCtrl = PlainLabel("KPX-620 ctrl", controls, "txKbdCtrl");
    txAlarmCtrl = PlainLabel("Alarm ctrl", controls, "txAlarmCtrl");
    txFlirCtrl = PlainLabel("FLIR control", controls, "txFlirCtrl");
    // In all four selectors 0 means no port. Two stop at 12 and two go up to 25, so their values
    // are not interchangeable as indexes into a 12-entry table.
    seMonitorPort = Spin(controls, "seMonitorPort", 0, 12, 0);
    seControlPort = Spin(controls, "seControlPort", 0, 25, 0);
    seAlarmPort = Spin(controls, "seAlarmPort", 0, 12, 0);
    seFlirPort = Spin(controls, "seFlirPort", 0, 25, 0);
    int line = 0;
    // Pairs each caption with its selector so that both land on one grid line; line then carries
    // on for the note and the check box beneath.
    for (auto [label, spin] : {std::pair{txMonCtrl, seMonitorPort}, std::pair{txKbdCtrl, seControlPort},
                               std::pair{txAlarmCtrl, seAlarmPort}, std::pair{txFlirCtrl, seFlirPort}}) {
        controlGrid->addWidget(label, line, 0);
        controlGrid->addWidget(PlainLabel("COM", controls), line, 1);
        controlGrid->addWidget(spin, line, 2);
        ++line;
    }
    controlGrid->addWidget(PlainLabel("( 0 : none )", controls), line++, 0, 1, 3);
    ckAlrAck = Named(new QCheckBox("ALR/ACK", controls), "ckAlrAck");
    controlGrid->addWidget(ckAlrAck, line, 0, 1, 3);
    grid->addWidget(controls, 0, 2);
    connect(seMonitorPort, &QSpinBox::valueChanged, this, [this](int v) {
        if (loading_) return;
        // Stored as shown, with 0 for none, unlike the alarm port below, which counts from zero.
        SettingsRecord.sensor_port[kMonitorSlot] = static_cast<std::uint8_t>(v);
        RefreshPortView();
    });
    connect(seAlarmPort, &QSpinBox::valueChanged, this, [this](int v) {
        if (loading_) return;
        // The record counts alarm ports from zero and keeps 255 for none: 0 is stored as 255, 1 as
        // 0 and 12 as 11. Code that loads the selector has to reverse this.
        SettingsRecord.port_alarm = static_cast<std::uint8_t>(v == 0 ? 255 : v - 1);
        RefreshPortView();
        // Drops the light left from the previous port. The caption is blackened at once as well,
        // without waiting for the next tick.
        monitor_.parser.lights[kAlarmLight] = -1;
        txAlarmCtrl->setStyleSheet("color:black");
    });
    connect(seFlirPort, &QSpinBox::valueChanged, this, [this](int v) {
        if (loading_) return;
        SettingsRecord.sensor_port[kCameraSlot] = static_cast<std::uint8_t>(v);
        RefreshPortView();
        txFlirCtrl->setStyleSheet("color:black");
    });
    connect(seControlPort, &QSpinBox::valueChanged, this, [this](int v) {
        if (loading_) return;
        SettingsRecord.sensor_port[kKeyboardSlot] = static_cast<std::uint8_t>(v);
        // Port 0 is stored but not passed to the driver, so choosing none leaves the driver with
        // the port it was given before.
        if (v != 0) CallKeyboardDriver(v);
        // Leaves the refresh of the port view to the monitor's countdown, where the other three
        // port handlers refresh it directly.
        monitor_.SetRefreshCountdown(5);
        txKbdCtrl->setStyleSheet("color:black");
    });
    // toggled also fires when the program sets the box, so loading_ is tested here too.
    connect(ckAlrAck, &QCheckBox::toggled, this, [this](bool on) {
        if (!loading_) SettingsRecord.remoteAcknowledge = on ? 1 : 0;
    });

    auto* panelBox = new QGroupBox("Received data on selected port", TabSheet1);
    auto* panel = new QVBoxLayout(panelBox);
    // The lines of long sentences take more room than the panel has: they scroll, each
    // line keeping the height its whole sentence needs.
    auto* panelScroll = Named(new QScrollArea(panelBox), "scPanel13");
    panelScroll->setFrameShape(QFrame::NoFrame);
    // The inner panel follows the width of the scroll area, and with the horizontal bar off it can
    // only scroll up and down.
    panelScroll->setWidgetResizable(true);
    panelScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* Panel13 = Named(new QFrame(panelScroll), "Panel13");
    auto* panelLayout = new QVBoxLayout(Panel13);
    panelLayout->setSpacing(0);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 15; ++i) {
        auto* label = new SentenceLabel(Panel13);
        label->setObjectName(QString("Tx%1").arg(i + 1));
        panelLines[static_cast<std::size_t>(i)] = label;
        panelLayout->addWidget(label);
    }
    // Takes the spare height below the last line; without it the layout would spread the 15 lines
    // over the panel.
    panelLayout->addStretch(1);
    panelScroll->setWidget(Panel13);
    panel->addWidget(panelScroll, 1);
    auto* buttons = new QHBoxLayout;
    btClear = Named(new QPushButton("Clear", panelBox), "btClear");
    ckSave = Named(new QCheckBox("Save to file", panelBox), "ckSave");
    buttons->addWidget(btClear);
    buttons->addWidget(ckSave);
    panel->addLayout(buttons);
    grid->addWidget(panelBox, 1, 2, 2, 1);
    connect(btClear, &QPushButton::clicked, this, &TForm1::btClearClick);
    connect(ckSave, &QCheckBox::clicked, this, &TForm1::ckSaveClick);
}

void TForm1::BuildShipDataPage() {
    auto* grid = new QGridLayout(TabSheet2);
    // box points to the form's member pointer, so the group lambda can create the widget and store
    // it in the right member. low and high are in metres, and decimals stays 0 for entries in
    // whole metres.
    struct Field {
        TypedNumberBox** box;
        const char* name;
        const char* label;
        int low, high;
        int decimals = 0;
    };
    // The message of a refused entry names the box by its group where the label alone
    // ("m. from bow") would not say which.
    auto group = [&](const char* caption, std::initializer_list<Field> fields, int row, int column, bool named) {
        auto* box = new QGroupBox(caption, TabSheet2);
        auto* g = new QGridLayout(box);
        int line = 0;
        for (const Field& f : fields) {
            g->addWidget(PlainLabel(f.label, box), line, 0);
            const std::string name =
                named ? QString::fromUtf8(caption).trimmed().toStdString() + ", " + f.label : std::string(f.label);
            *f.box = Named(new TypedNumberBox({name, "m", double(f.low), double(f.high), f.decimals}, box), f.name);
            g->addWidget(*f.box, line, 1);
            ++line;
        }
        grid->addWidget(box, row, column);
    };
    // The draught limits are constants in decimetres, divided here to give metres. The division is
    // between integers, so a limit that is not a whole number of metres would lose its tenths: 25
    // dm would become 2. The labels in this group differ from one another, so the group name is
    // not added to them.
    group(" Ship size (m.) ",
          {{&udLength, "udLength", "Length", 1, 500},
           {&udWidth, "udWidth", "Beam", 1, 100},
           {&udDepthMin, "udDepthMin", "Draught min.", kDraughtLowestDm / 10, kDraughtHighestDm / 10, 1},
           {&udDepthMax, "udDepthMax", "Draught max.", kDraughtLowestDm / 10, kDraughtHighestDm / 10, 1},
           {&udHeight, "udHeight", "Height", 0, 100}},
          0, 0, false);
    // Offsets across the ship count from the centre line, positive to starboard and negative to
    // port. MarkerPositions relies on the same sign to place the markers on the picture.
    group(" Position sensor 1 ",
          {{&udGpsBow1, "udGpsBow1", "m. from bow", 0, 500},
           {&udGpsStbd1, "udGpsStbd1", "m. center -> starbrd.", -50, 50}},
          1, 0, true);
    group(" Position sensor 2 ",
          {{&udGpsBow2, "udGpsBow2", "m. from bow", 0, 500},
           {&udGpsStbd2, "udGpsStbd2", "m. center -> starbrd.", -50, 50}},
          2, 0, true);
    group(" Conning position ",
          {{&udConningBow, "udConningBow", "m. from bow", 0, 500},
           {&udConningStbd, "udConningStbd", "m. center -> starbrd.", -50, 50},
           {&udConningHeight, "udConningHeight", "m. height", 0, 50}},
          0, 1, true);
    group(" Depth transducer ",
          {{&udDptBow, "udDptBow", "m. from bow", 0, 500}, {&udDptDpt, "udDptDpt", "m. above keel", 0, 20}}, 1, 1,
          true);
    group(" Radar antenna 1 ",
          {{&udRadarBow1, "udRadarBow1", "m. from bow", 0, 500},
           {&udRadarStbd1, "udRadarStbd1", "m. center -> starbrd.", -50, 50}},
          2, 1, true);
    group(" Radar antenna 2 ",
          {{&udRadarBow2, "udRadarBow2", "m. from bow", 0, 500},
           {&udRadarStbd2, "udRadarStbd2", "m. center -> starbrd.", -50, 50}},
          3, 1, true);

    auto* monitor = new QGroupBox(" Monitor", TabSheet2);
    auto* mg = new QGridLayout(monitor);
    mg->addWidget(PlainLabel("inch diagonal", monitor), 0, 0);
    udScreen = Named(new TypedNumberBox({"Monitor, inch diagonal", "inch", 19, 23, 0}, monitor), "udScreen");
    udScreen->setValue(20);
    mg->addWidget(udScreen, 0, 1);
    ckBackward = Named(new QCheckBox("backward (gyro - 180\u00b0)", monitor), "ckBackward");
    mg->addWidget(ckBackward, 1, 0, 1, 2);
    grid->addWidget(monitor, 3, 0);

    auto* options = new QGroupBox(" Options ", TabSheet2);
    auto* og = new QVBoxLayout(options);
    ckTrueRadar = Named(new QCheckBox("Radar use true EBL reference", options), "ckTrueRadar");
    ckRadarAtConning = Named(new QCheckBox("Arpa is conning referenced", options), "ckRadarAtConning");
    ckNavtex = Named(new QCheckBox("Activate Navtex presentation", options), "ckNavtex");
    ckShiphandle = Named(new QCheckBox("Allow Standby Mode", options), "ckShiphandle");
    ckHDTalarm = Named(new QCheckBox("Alarm if HDT1-HDT2>2.5\u00b0", options), "ckHDTalarm");
    ckRemoteSilence = Named(new QCheckBox("Remote silence only", options), "ckRemoteSilence");
    for (QCheckBox* c : {ckTrueRadar, ckRadarAtConning, ckNavtex, ckShiphandle, ckHDTalarm, ckRemoteSilence}) {
        og->addWidget(c);
    }
    grid->addWidget(options, 0, 2);

    auto* alarm = new QGroupBox(" Alarm ", TabSheet2);
    auto* ag = new QVBoxLayout(alarm);
    // The three buttons share the group box as parent, which is what makes them exclusive; a
    // button placed under another parent would no longer clear the others.
    rbPcAlarm = Named(new QRadioButton("PC speaker", alarm), "rbPcAlarm");
    rbMonitorAlarm = Named(new QRadioButton("Monitor buzzer", alarm), "rbMonitorAlarm");
    rbKbdAlarm = Named(new QRadioButton("Keyboard alarm", alarm), "rbKbdAlarm");
    for (QRadioButton* r : {rbPcAlarm, rbMonitorAlarm, rbKbdAlarm}) ag->addWidget(r);
    grid->addWidget(alarm, 1, 2);

    auto* ship = new QGroupBox(" Ship ", TabSheet2);
    auto* sg = new QGridLayout(ship);
    sg->addWidget(PlainLabel("Name", ship), 0, 0);
    edName = Named(new QLineEdit(ship), "edName");
    edName->setMaxLength(21);
    sg->addWidget(edName, 0, 1);
    sg->addWidget(PlainLabel("MMSI", ship), 1, 0);
    edMmsi = Named(new QLineEdit(ship), "edMmsi");
    // Up to nine digits; no mask, whose placeholders would show beside the number.
    edMmsi->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,9}"), edMmsi));
    edMmsi->setMaxLength(9);
    sg->addWidget(edMmsi, 1, 1);
    sg->addWidget(PlainLabel("Data export Ip:", ship), 2, 0);
    edExportIp = Named(new QLineEdit(ship), "edExportIp");
    // Fifteen characters hold the longest dotted IPv4 address, 255.255.255.255. Only the length is
    // limited here, not the form of the text.
    edExportIp->setMaxLength(15);
    sg->addWidget(edExportIp, 2, 1);
    sg->addWidget(PlainLabel("( Ip address to second Ecdis unit)", ship), 3, 0, 1, 2);
    txLinkPassword = Named(PlainLabel("The station link takes the shipped FTP password: set ftp_user and "
                                      "ftp_password in StationLink.ini, the same on both stations.",
                                      ship),
                           "txLinkPassword");
    txLinkPassword->setWordWrap(true);
    // A hidden widget takes no room in the layout, so the note leaves no gap in the group until it
    // is shown.
    txLinkPassword->hide();
    sg->addWidget(txLinkPassword, 4, 0, 1, 2);
    grid->addWidget(ship, 2, 2);

    auto* buttons = new QVBoxLayout;
    btnTrackErase = Named(new QPushButton("Erase Secondary past track", TabSheet2), "btnTrackErase");
    btnSaveDefaults = Named(new QPushButton("Save setup default values", TabSheet2), "btnSaveDefaults");
    btnReadDefaults = Named(new QPushButton("Restore saved default values", TabSheet2), "btnReadDefaults");
    for (QPushButton* b : {btnTrackErase, btnSaveDefaults, btnReadDefaults}) buttons->addWidget(b);
    buttons->addWidget(PlainLabel(kSetupVersion, TabSheet2));
    grid->addLayout(buttons, 3, 2);

    Ship = Named(new QLabel(TabSheet2), "Ship");
    Ship->setFixedSize(kShipPictureWidth, kShipPictureHeight);
    grid->addWidget(Ship, 0, 3, 3, 1);
    // Shows the ship without markers, since no record has been drawn into diagram_ at this point.
    Ship->setPixmap(QPixmap::fromImage(diagram_.Picture()));
    // Comes last because it needs the controls created above, and because the start values set
    // during building then reach no handler.
    ConnectShipData();
}

void TForm1::BuildTrackControlPage() {
    auto* grid = new QGridLayout(TabSheet5);
    auto* start = new QGroupBox(" Starting requirements ", TabSheet5);
    auto* sg = new QGridLayout(start);
    sg->addWidget(PlainLabel("max course deviation", start), 0, 0);
    seCrsDelta = Spin(start, "seCrsDelta", 5, 60, 5);
    sg->addWidget(seCrsDelta, 0, 1);
    sg->addWidget(PlainLabel("max lane deviation", start), 1, 0);
    cbLaneDelta = Named(new QComboBox(start), "cbLaneDelta");
    // The factors are not evenly spaced, so the index cannot be used as the factor: index 1 is 1.5
    // and index 3 is 3. Changing the order changes what a stored index means.
    cbLaneDelta->addItems({"x 1", "x 1.5", "x 2", "x 3", "x 4", "x 5"});
    sg->addWidget(cbLaneDelta, 1, 1);
    sg->addWidget(PlainLabel("min. speed", start), 2, 0);
    seSpeedMin = Spin(start, "seSpeedMin", 2, 12, 5);
    sg->addWidget(seSpeedMin, 2, 1);
    grid->addWidget(start, 0, 0);

    auto* route = new QGroupBox(" Default values new route ", TabSheet5);
    auto* rg = new QGridLayout(route);
    rg->addWidget(PlainLabel("speed kn", route), 0, 0);
    seSpdStd = Spin(route, "seSpdStd", 5, 60, 10);
    rg->addWidget(seSpdStd, 0, 1);
    rg->addWidget(PlainLabel("lane x 0.01 NM", route), 1, 0);
    // The unit is in the label, not in the control, and it differs between the boxes: 10 here is a
    // lane of 0.10 NM, 10 in seTurnStd is a radius of 1.0 NM, and 10 in seRadiusMin is 0.10 NM.
    seIndexStd = Spin(route, "seIndexStd", 5, 100, 10);
    rg->addWidget(seIndexStd, 1, 1);
    rg->addWidget(PlainLabel("turn radius x 0.1 NM", route), 2, 0);
    seTurnStd = Spin(route, "seTurnStd", 1, 10, 10);
    rg->addWidget(seTurnStd, 2, 1);
    grid->addWidget(route, 0, 1);

    auto* page = new QGridLayout;
    int line = 0;
    // Captures line by reference, so each call takes the next grid row and the notes after the
    // last call continue from there.
    auto add = [&](const char* label, QWidget* w) {
        page->addWidget(PlainLabel(label, TabSheet5), line, 0);
        page->addWidget(w, line, 1);
        ++line;
    };
    seRadiusMin = Spin(TabSheet5, "seRadiusMin", 1, 100, 10);
    add("min. allowed turn radius x 0.01 NM", seRadiusMin);
    seMaxWol = Spin(TabSheet5, "seMaxWol", 10, 100, 10);
    add("max. allowed WOL distance x 0.01 NM", seMaxWol);
    // Puts the text and its selector into one widget, because add() takes a single widget for each
    // row.
    auto* rot = new QWidget(TabSheet5);
    auto* rl = new QHBoxLayout(rot);
    rl->setContentsMargins(0, 0, 0, 0);
    edRotMax = Named(new QLineEdit(rot), "edRotMax");
    edRotMax->setReadOnly(true);
    udRotMax = Spin(rot, "udRotMax", 2, 35, 2);
    rl->addWidget(edRotMax);
    rl->addWidget(udRotMax);
    // Written by hand because the selector already stands at 2 and nothing is connected to it yet.
    // The argument has to match the start value given to udRotMax.
    edRotMax->setText(QString::fromStdString(RateOfTurnText(2)));
    add("max Remote Control ROT", rot);
    cbWpWarning = Named(new QComboBox(TabSheet5), "cbWpWarning");
    // The position in the list is the choice, from index 0 for 1 minute to index 4 for 5 minutes.
    // The alarm time does not grow evenly with it: the first two entries both give 30 seconds.
    cbWpWarning->addItems({" Warning 1 min.  Alarm 30 sec.", " Warning 2 min,  Alarm 30 sec.",
                           " Warning 3 min.  Alarm 40 sec.", " Warning 4 min.  Alarm 50 sec.",
                           " Warning 5 min.  Alarm 60 sec."});
    add("WP warning and alarm time", cbWpWarning);
    seHDTdifference = Spin(TabSheet5, "seHDTdifference", 1, 30, 10);
    add("Alarm limit difference primary and secondary heading", seHDTdifference);
    sePosDifference = Spin(TabSheet5, "sePosDifference", 1, 100, 10);
    add("Alarm limit difference primary and secondary position x 0.01 NM", sePosDifference);
    seTrackPort = Spin(TabSheet5, "seTrackPort", 0, 12, 12);
    add("Anschutz AP 2025 PLUS at port COM", seTrackPort);
    page->addWidget(PlainLabel("( 0 : none )", TabSheet5), line++, 1);
    page->addWidget(
        PlainLabel("Use common heading and log sensors for Ruruza primary input and autopilot !", TabSheet5), line++, 0,
        1, 2);
    grid->addLayout(page, 1, 0, 1, 2);
    // Runs after all controls of the page exist, so that their start values cause no handler to
    // run.
    ConnectTrackControl();
}

// Hands the port to the keyboard library if it is loaded, has both functions and reports a
// non-zero status. In every other case the call does nothing and the caller is not told.
void TForm1::CallKeyboardDriver(int port) {
    if (!keyboardDriver_) return;
    using GetStat = int (*)();
    using PutSPort = int (*)(int);
    // The casts are unchecked: the types above must match the library's real signatures, or the
    // calls are undefined. A name that is not found has to come back as null for the test below to
    // work.
    auto getStat = reinterpret_cast<GetStat>(keyboardDriver_->Function("_VIZOGetStat"));
    auto putSPort = reinterpret_cast<PutSPort>(keyboardDriver_->Function("_VIZOPutSPort"));
    // The order matters: both pointers are tested before getStat is called, and the port is passed
    // on only after the status is known to be non-zero.
    if (getStat && putSPort && getStat() != 0) putSPort(port);
}

}  // namespace setup
