/*
 * Shows the state of 15 sensor slots in a read-only table and lets the user pick the primary
 * position. A show that the program asks for runs FormShow, which rewrites the whole table;
 * between shows Update rewrites the status column and opens or greys the position box. The user's
 * choices go straight into SettingsRecord, without waiting for OK. Keys from the controls and from
 * the window meet in FormKeyDown, and hideEvent tells the main window when this one goes, be it by
 * OK or Escape.
 */
#include "sensors/TSetupPort.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>

#include "chartdisplay/OverlayColors.h"
#include "chartdisplay/ReadableColours.h"
#include "frame/core/SettingsRecord.h"
#include "platform/widgets/FramedCellDelegate.h"
#include "sensors/OwnShipState.h"
#include "sensors/SensorConfig.h"
#include "sensors/SensorCounters.h"

SensorStatusLinks SensorStatusHooks;

namespace {

// The primary position box: with both receivers heard it shows the stored choice,
// otherwise the receiver that stands in. `filling` keeps the change from being stored.
void ShowPrimaryPosition(QComboBox* cbPos, bool& filling) {
    filling = true;
    if (cbPos->isEnabled())
        cbPos->setCurrentIndex(SettingsRecord.ship_pos_swap != 0 ? 1 : 0);
    else
        cbPos->setCurrentIndex(SensorFrame.position1Valid ? 0 : 1);
    filling = false;
}

// The sentence names of the sensor codes, kind by kind: position codes 0..4, course
// codes 10..13, heading codes 20..24, depth codes 30..31, water-speed codes 40..42.
struct CodeKind {
    int firstCode;
    int count;
    const char* names[5];
};
constexpr CodeKind kPositionCodes{0, 5, {"GNS", "GGA", "GLL", "RMC", "VDO"}};
constexpr CodeKind kCourseCodes{10, 4, {"VTG", "RMC", "OSD", "VDO", nullptr}};
constexpr CodeKind kHeadingCodes{20, 5, {"HDT", "OSD", "VHW", "VDO", "THS"}};
constexpr CodeKind kDepthCodes{30, 2, {"DPT", "DBT", nullptr, nullptr, nullptr}};
constexpr CodeKind kWaterCodes{40, 3, {"VHW", "OSD", "VBW", nullptr, nullptr}};

std::string NameOfCode(const CodeKind& kind, int code) {
    // Code 22 among the heading codes gives 22 - 20 = 2, "VHW"; the same code among the depth
    // codes gives -8 and so an empty text.
    const int i = code - kind.firstCode;
    // A code of another kind would index past the kind's names.
    if (i < 0 || i >= kind.count) return {};
    return kind.names[i];
}

// Indexed from 0, while SensorSentenceText counts rows from 1: "Depth" is entry 12 here and case
// 13 there. A row moved in one must move in the other.
constexpr const char* kRowTitles[TSetupPort::kRows] = {
    "Position 1", "Position 2", "COG/SOG 1",  "COG/SOG 2", "Heading 1", "Heading 2", "Speed Log", "Rd. Arpa 1",
    "Rd. Arpa 2", "Rd. curs.1", "Rd. curs.2", "AiS",       "Depth",     "Rel. wind", "Route"};
constexpr int kColumnWidths[] = {102, 61, 45, 148, 61};
constexpr int kRowHeight = 24;

QLabel* Label(QWidget* parent, const char* name, const char* text) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

std::string SensorPortText(int port) {
    if (port == 0) return " ---";
    if (port >= 1 && port <= 12) return "COM " + std::to_string(port);
    if (port >= 13 && port <= 16) return "IP " + std::to_string(port - 12);
    return {};
}

std::string SensorSentenceText(int row, int code) {
    switch (row) {
        case 1:
        case 2:
            return NameOfCode(kPositionCodes, code);
        case 3:
        case 4:
            return NameOfCode(kCourseCodes, code);
        case 5:
        case 6:
            return NameOfCode(kHeadingCodes, code);
        case 7:
            return NameOfCode(kWaterCodes, code);
        case 8:
        case 9:
            return "TTM";
        case 10:
        case 11:
            return "RSD";
        case 12:
            return "AIxx";
        case 13:
            return NameOfCode(kDepthCodes, code);
        case 14:
            return "MWV";
        case 15:
            return "RTE";
        default:
            return {};
    }
}

std::string SensorStatusText(int counter) { return counter >= 1 ? "OK !" : "no data"; }

TSetupPort::TSetupPort(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("TSetupPort"));
    setWindowTitle(QStringLiteral("Nmea data inputs"));
    setFixedSize(444, 484);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(2);
    Panel1->setGeometry(0, 0, 444, 484);

    SensorGrid = new QTableWidget(kRows, 5, Panel1);
    SensorGrid->setObjectName(QStringLiteral("SensorGrid"));
    SensorGrid->setHorizontalHeaderLabels({QStringLiteral("sensor"), QStringLiteral("port"), QStringLiteral("id"),
                                           QStringLiteral("describtion"), QStringLiteral("status")});
    SensorGrid->verticalHeader()->hide();
    SensorGrid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    SensorGrid->horizontalHeader()->setFixedHeight(kRowHeight);
    SensorGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    SensorGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SensorGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SensorGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SensorGrid->setItemDelegate(new FramedCellDelegate(SensorGrid));
    // The widths add up to 417, so the grid is 419 wide; 15 rows and the header at 24 make it 386
    // high. Both scroll bars are off, so it has to fit as it is.
    int gridWidth = 2;
    for (int c = 0; c < 5; ++c) {
        SensorGrid->setColumnWidth(c, kColumnWidths[c]);
        gridWidth += kColumnWidths[c];
    }
    SensorGrid->setGeometry(10, 10, gridWidth, kRowHeight * (kRows + 1) + 2);
    // item() returns null for a cell that was never set, and FormShow and Update write through it
    // unchecked, so all cells are made here.
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < 5; ++c) SensorGrid->setItem(r, c, new QTableWidgetItem());

    const int lineTop = SensorGrid->geometry().bottom() + 10;
    tx1 = Label(Panel1, "tx1", "Use");
    tx1->setGeometry(10, lineTop + 3, 30, 20);
    cbPos = new QComboBox(Panel1);
    cbPos->setObjectName(QStringLiteral("cbPos"));
    cbPos->addItems({QStringLiteral("Position 1"), QStringLiteral("Position 2"), QStringLiteral("Dead recon")});
    cbPos->setGeometry(44, lineTop, 110, 24);
    tx2 = Label(Panel1, "tx2", "as primary position");
    tx2->setGeometry(160, lineTop + 3, 200, 20);
    ckBoth = new QCheckBox(QStringLiteral("Display both primary and secondary position"), Panel1);
    ckBoth->setObjectName(QStringLiteral("ckBoth"));
    ckBoth->setGeometry(10, lineTop + 30, 420, 22);
    Button1 = new QPushButton(QStringLiteral("OK"), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    // A button in a QDialog is auto-default unless told otherwise, and Enter could then press OK
    // and close the window.
    Button1->setAutoDefault(false);
    Button1->setGeometry(444 - 10 - 80, 484 - 10 - 26, 80, 26);

    // Connected after addItems, because the first entry added moves the index from -1 to 0 and
    // that signal would store Position 1 over the setting.
    connect(cbPos, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) cbPosChange();
    });
    // clicked comes from the user and not from setChecked, so FormShow can set the box without
    // running ckBothClick.
    connect(ckBoth, &QCheckBox::clicked, this, [this] { ckBothClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    // The window sees every key first, as the main window would.
    for (QWidget* w : std::initializer_list<QWidget*>{SensorGrid, cbPos, ckBoth, Button1}) w->installEventFilter(this);
}

void TSetupPort::ColourPositionChoice() {
    // Greyed words on the greyed field, each kept in its hue and made to read 4.5:1; at
    // dusk and night the field stays dark.
    const QPalette app = QApplication::palette();
    const ReadablePair shown =
        ReadableInScheme(app.color(QPalette::Disabled, QPalette::Button),
                         app.color(QPalette::Disabled, QPalette::ButtonText), AppliedOverlayScheme());
    QPalette p = cbPos->palette();
    for (const QPalette::ColorRole role : {QPalette::Button, QPalette::Base, QPalette::Window})
        p.setColor(QPalette::Disabled, role, shown.field);
    for (const QPalette::ColorRole role : {QPalette::ButtonText, QPalette::Text, QPalette::WindowText})
        p.setColor(QPalette::Disabled, role, shown.text);
    cbPos->setPalette(p);
}

void TSetupPort::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange) {
        // Setting a palette can raise another palette event; the flag keeps that from starting the
        // colouring again inside itself.
        if (!colouring_) {
            colouring_ = true;
            ColourPositionChoice();
            colouring_ = false;
        }
    }
}

void TSetupPort::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore after minimising;
    // refilling then would also move the window back to its corner.
    if (!event->spontaneous()) FormShow();
}

void TSetupPort::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (!event->spontaneous() && SensorStatusHooks.windowHidden) SensorStatusHooks.windowHidden();
}

void TSetupPort::FormShow() {
    ColourPositionChoice();
    for (int r = 0; r < kRows; ++r) {
        const SensorSlotEntry& slot = SensorSlot[static_cast<std::size_t>(r)];
        SensorGrid->item(r, kColSensor)->setText(QString::fromLatin1(kRowTitles[r]));
        SensorGrid->item(r, kColPort)->setText(QString::fromStdString(SensorPortText(slot.port)));
        SensorGrid->item(r, kColId)->setText(QString::fromStdString(SensorSentenceText(r + 1, slot.code)));
        // At most 20 bytes are read, so a description that fills them needs no closing zero.
        SensorGrid->item(r, kColDescription)
            ->setText(QString::fromUtf8(slot.description, static_cast<int>(qstrnlen(slot.description, 20))));
    }
    // Has to run before ShowPrimaryPosition, which reads the enabled state set here. Update itself
    // calls that function just when the state changes, so the call below is needed to pick up the
    // stored choice on an ordinary opening.
    Update();
    ckBoth->setChecked(SettingsRecord.ship_pos2_show != 0);
    ShowPrimaryPosition(cbPos, filling_);
    QRect main;
    int mapWidth = 0;
    // Lower right corner of the map panel: with the main window at 0, 0, 800 high and a map 1000
    // wide, the window goes to 556, 316.
    if (SensorStatusHooks.mainWindowFrame && SensorStatusHooks.mainWindowFrame(main, mapWidth))
        move(main.x() + mapWidth - width(), main.y() + main.height() - height());
}

void TSetupPort::Update() {
    for (int r = 0; r < kRows; ++r)
        SensorGrid->item(r, kColStatus)
            ->setText(QString::fromStdString(SensorStatusText(SensorTimeouts[static_cast<std::size_t>(r)])));
    // A counter of 0 already reads "no data" in the status column but still leaves the choice
    // open; a negative one closes it.
    const bool choice = SensorTimeouts[kCounterPosition1] >= 0 && SensorTimeouts[kCounterPosition2] >= 0;
    // Leaving when nothing changed keeps the user's selection: "Dead recon" is stored like
    // Position 1, so refilling the box at each call would turn it back to "Position 1".
    if (choice == cbPos->isEnabled()) return;
    cbPos->setEnabled(choice);
    // A receiver heard again or lost while the window is open: the box shows the position
    // that now moves the ship, as it would on opening.
    ShowPrimaryPosition(cbPos, filling_);
}

void TSetupPort::cbPosChange() {
    // "Position 1" and "Dead recon" both make Position 1 the primary position.
    const bool swap = cbPos->currentIndex() == 1;
    SettingsRecord.ship_pos_swap = swap ? 1 : 0;
    SensorSettings.shipPosSwap = swap;
}

void TSetupPort::ckBothClick() {
    SettingsRecord.ship_pos2_show = ckBoth->isChecked() ? 1 : 0;
    if (SettingsRecord.showBothPositions != 0) {
        SettingsRecord.PastTrackIndex = 0;
        for (PastTrackPoint& p : SettingsRecord.PastTrackRing) p.lat = 0;
    }
    if (SensorStatusHooks.bothPositionsChanged) SensorStatusHooks.bothPositionsChanged();
}

// close() hides the window without deleting it, so hideEvent still reports it and the same window
// can be shown again.
void TSetupPort::Button1Click() { close(); }

bool TSetupPort::FormKeyDown(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        hide();
        return true;
    }
    return SensorStatusHooks.passKey && SensorStatusHooks.passKey(event);
}

bool TSetupPort::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        // Returning true keeps the key from the control, so an arrow key the main window consumes
        // does not also change cbPos.
        if (FormKeyDown(static_cast<QKeyEvent*>(event))) return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TSetupPort::keyPressEvent(QKeyEvent* event) {
    if (FormKeyDown(event)) return;
    QDialog::keyPressEvent(event);
}
