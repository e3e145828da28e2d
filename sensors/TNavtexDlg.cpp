/*
 * Lists the messages of the reception ring in a grid, filtered by what SettingsRecord holds, and
 * lets the user open one, keep it or move the chart to it. The filter handlers store their choice
 * in SettingsRecord first and then call RebuildList, which reads the settings, not the controls,
 * and fills the grid afresh. Each row carries its ring index in a hidden column, and openIndex_
 * names the open message by the same index, so it holds when rows move. Showing the window loads
 * the filters and forgets the open message; a newly filed message rebuilds the list while the
 * window is visible.
 */
#include "sensors/TNavtexDlg.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <span>

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QHideEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>

#include "chartdisplay/OverlayColors.h"
#include "chartdisplay/ReadableColours.h"
#include "frame/core/LanguageTexts.h"
#include "frame/core/Navtex.h"
#include "frame/core/OwnShipState.h"
#include "frame/core/SettingsRecord.h"
#include "platform/win/TextCodec.h"
#include "sensors/NavtexReception.h"

NavtexWindowLinks NavtexWindowHooks;

namespace {

constexpr int kFilterWidth = 84;
constexpr int kWindowHeight = 190;
constexpr int kMessageColumnMinimum = 160;  // pixels of a message's first words
constexpr int kScrollBarRoom = 26;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The order of the items is the order of their bits in the settings: CheckedBits and
// SetCheckedBits take row i as bit i, so a new item belongs at the end.
QListWidget* CheckList(QWidget* parent, const char* name, std::initializer_list<const char*> items) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    for (const char* text : items) {
        auto* item = new QListWidgetItem(QString::fromLatin1(text), list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return list;
}

// The keep button's caption in the language in use: "Keep" for a message not kept yet.
QString KeepCaption(bool keep) {
    return QString::fromStdString(keep ? LanguageFileText("NavtexDlg", "11", "Keep")
                                       : LanguageFileText("NavtexDlg", "12", "Hide"));
}

QPushButton* Button(QWidget* parent, const char* name, const char* text) {
    auto* b = new QPushButton(QString::fromLatin1(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

const char* FrequencyText(std::uint8_t frequency) {
    switch (frequency) {
        case kNavtex490:
            return "490";
        case kNavtex518:
            return "518";
        case kNavtex4209:
            return "4209";
        default:
            return "";
    }
}

}  // namespace

// Works in whole minutes, so that rounding cannot yield a minute 60. For 45000.5 and timeZone -6
// the local time is 60 minutes later, 64800780 minutes in all: day 45000 and minute 780, shown as
// "15/03 13:00".
std::string NavtexTimeText(double receiveTime, int timeZone) {
    using namespace std::chrono;
    // The bound of three million days keeps the rounding and the calendar year well inside the
    // ranges of their types.
    if (receiveTime == 0.0 || !std::isfinite(receiveTime) || std::fabs(receiveTime) > 3.0e6) return {};
    const double local = receiveTime - timeZone * 10.0 / 1440.0;
    const long long totalMinutes = std::llround(local * 1440.0);
    // Rounds down before the epoch too, so that the minute of the day stays in 0..1439: a total of
    // -1 gives day -1 and minute 1439, not day 0 and minute -1.
    const long long dayNumber = totalMinutes >= 0 ? totalMinutes / 1440 : -((-totalMinutes + 1439) / 1440);
    const int minuteOfDay = static_cast<int>(totalMinutes - dayNumber * 1440);
    const year_month_day date{sys_days{std::chrono::year(1899) / December / 30} + days(dayNumber)};
    char text[32];
    std::snprintf(text, sizeof text, "%02u/%02u %02d:%02d", static_cast<unsigned>(date.day()),
                  static_cast<unsigned>(date.month()), minuteOfDay / 60, minuteOfDay % 60);
    return text;
}

TNavtexDlg::TNavtexDlg(QWidget* parent) : QDialog(parent, Qt::Tool) {
    setObjectName(QStringLiteral("TNavtexDlg"));
    setWindowTitle(QStringLiteral("NavtexDlg"));
    // A hidden widget gets its resize event only when it is shown, so LayOut does not run here,
    // before the controls it places exist.
    resize(800, kWindowHeight);

    cklSelType = CheckList(this, "cklSelType", {"Nav.", "Met.", "Ice", "SAR", "Other"});
    cklSelXm = CheckList(this, "cklSelXm", {"490", "518", "4209"});
    ckAll = new QCheckBox(QStringLiteral("Old"), this);
    ckAll->setObjectName(QStringLiteral("ckAll"));

    Grid = new QTableWidget(0, 8, this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setHorizontalHeaderLabels({QStringLiteral("Id"), QStringLiteral("Code"), QStringLiteral("Country"),
                                     QStringLiteral("Station"), QStringLiteral("Time"), QStringLiteral("Freq."),
                                     QStringLiteral("Message"), QString()});
    Grid->setColumnHidden(kColRingIndex, true);
    Grid->verticalHeader()->hide();
    Grid->verticalHeader()->setDefaultSectionSize(20);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setWordWrap(false);
    // These add up to 415 pixels, which makes the minimum width below 84 + 415 + 160 + 26 = 685.
    const int widths[] = {40, 50, 90, 110, 80, 45};
    int columns = 0;
    for (int c = 0; c < 6; ++c) {
        Grid->setColumnWidth(c, widths[c]);
        columns += widths[c];
    }
    // Never narrowed below its columns and a readable start of each message: a window
    // giving way to the alarm list stands above it rather than hiding the list's columns.
    setMinimumWidth(kFilterWidth + columns + kMessageColumnMinimum + kScrollBarRoom);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    // The text box's mouse events go to its viewport, so a filter on Memo1 itself would miss the
    // click that closes the message.
    Memo1->viewport()->installEventFilter(this);
    btnPrint = Button(this, "btnPrint", "Print");
    btnKeep = Button(this, "btnKeep", "Keep");
    btnChart = Button(this, "btnChart", "Chart");
    for (QWidget* w : std::initializer_list<QWidget*>{Memo1, btnPrint, btnKeep, btnChart}) w->hide();

    connect(Grid, &QTableWidget::cellPressed, this, [this](int row, int) { GridMouseDown(row); });
    // itemChanged also fires when the program ticks an item; filling_ keeps such changes from
    // running the handler.
    connect(cklSelType, &QListWidget::itemChanged, this, [this] {
        if (!filling_) cklSelTypeClickCheck();
    });
    connect(cklSelXm, &QListWidget::itemChanged, this, [this] {
        if (!filling_) cklSelXmClickCheck();
    });
    // setChecked does not raise clicked, so FormShow can set this box without the filling_ guard.
    connect(ckAll, &QCheckBox::clicked, this, [this] { ckAllClick(); });
    connect(btnKeep, &QPushButton::clicked, this, [this] { btnKeepClick(); });
    connect(btnChart, &QPushButton::clicked, this, [this] { btnChartClick(); });
    // A new message while the list is shown appears at once.
    NavtexReceptionHooks.messageFiled = [this] {
        if (isVisible()) RebuildList();
    };
    LayOut();
}

// The hook holds a pointer to this window; left in place, it would call into a destroyed object
// when the next message is filed.
TNavtexDlg::~TNavtexDlg() { NavtexReceptionHooks.messageFiled = nullptr; }

// With rows 0 and 3 ticked the result is 1 + 8 = 9; an empty choice gives 0, which the click
// handlers test for.
std::int32_t TNavtexDlg::CheckedBits(const QListWidget* list) {
    std::int32_t bits = 0;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked) bits |= 1 << i;
    return bits;
}

void TNavtexDlg::SetCheckedBits(QListWidget* list, std::int32_t bits) {
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState((bits & (1 << i)) != 0 ? Qt::Checked : Qt::Unchecked);
}

// Needs all the controls to exist. At 800 by 190 pixels and the starting column widths, the grid
// is 716 wide and its message column 716 - 415 - 26 = 275. The text box starts at 84 + 415 = 499,
// ends at 771 and is 154 high, with the buttons below it at 160.
void TNavtexDlg::LayOut() {
    const int h = height();
    cklSelType->setGeometry(2, 2, kFilterWidth - 4, 5 * 18 + 4);
    cklSelXm->setGeometry(2, 5 * 18 + 10, kFilterWidth - 4, 3 * 18 + 4);
    ckAll->setGeometry(4, 8 * 18 + 18, kFilterWidth - 6, 20);
    Grid->setGeometry(kFilterWidth, 0, std::max(0, width() - kFilterWidth), h);
    // The message column takes what the others leave, less room for the scroll bar.
    int others = 0;
    for (int c = 0; c < kColMessage; ++c) others += Grid->columnWidth(c);
    Grid->setColumnWidth(kColMessage, std::max(60, Grid->width() - others - kScrollBarRoom));
    // The open message covers the message column, 29 pixels short of the right edge.
    const int memoLeft = kFilterWidth + std::min(others, std::max(0, width() - kFilterWidth - 200));
    const int memoRight = width() - 29;
    const int buttonsTop = h - 30;
    Memo1->setGeometry(memoLeft, 2, std::max(60, memoRight - memoLeft), std::max(20, buttonsTop - 6));
    int x = memoLeft;
    for (QPushButton* b : {btnPrint, btnKeep, btnChart}) {
        b->setGeometry(x, buttonsTop, 70, 26);
        x += 76;
    }
}

void TNavtexDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    LayOut();
}

void TNavtexDlg::Redraw() {
    if (NavtexWindowHooks.redraw) NavtexWindowHooks.redraw();
}

void TNavtexDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Restoring a minimised window also sends a show event, but a spontaneous one; without this
    // test it would close the open message and place the window again.
    if (!event->spontaneous()) FormShow();
}

void TNavtexDlg::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (!event->spontaneous()) FormHide();
}

void TNavtexDlg::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // A new colour scheme recolours the listed rows.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) && isVisible())
        RebuildList();
}

bool TNavtexDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Memo1->viewport() && event->type() == QEvent::MouseButtonPress) {
        Memo1Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TNavtexDlg::FormShow() {
    // A list with no type or no frequency checked would stay empty whatever arrives: the
    // rule of the check lists (never all unchecked) holds from the first showing on.
    if ((SettingsRecord.navtexTypeBits & 0x1F) == 0) SettingsRecord.navtexTypeBits |= 1 << kNavtexTypeNav;
    // A frequency's row and bit number are its code less one. The mask leaves out higher bits,
    // which would match no item of the list.
    if ((SettingsRecord.navtexTransmitterBits & 0x7) == 0)
        SettingsRecord.navtexTransmitterBits |= 1 << (kNavtex518 - 1);
    // Without the guard the first tick that changes would store the half-set list over the saved
    // bits.
    filling_ = true;
    SetCheckedBits(cklSelType, SettingsRecord.navtexTypeBits);
    SetCheckedBits(cklSelXm, SettingsRecord.navtexTransmitterBits);
    filling_ = false;
    ckAll->setChecked(SettingsRecord.navtexShowAll != 0);
    QRect area;
    // The window keeps its own height and stands on the rectangle's bottom edge: y 500 and height
    // 300 with a window 190 high give a top of 610.
    if (NavtexWindowHooks.placement && NavtexWindowHooks.placement(area))
        setGeometry(area.x(), area.y() + area.height() - height(), std::max(200, area.width()), height());
    for (QWidget* w : std::initializer_list<QWidget*>{Memo1, btnPrint, btnKeep, btnChart}) w->hide();
    openIndex_ = -1;
    LayOut();
    if (NavtexWindowHooks.arrangeFloatingPanels) NavtexWindowHooks.arrangeFloatingPanels();
    RebuildList();
    Redraw();
}

void TNavtexDlg::FormHide() {
    if (NavtexWindowHooks.windowHidden) NavtexWindowHooks.windowHidden();
    if (NavtexWindowHooks.arrangeFloatingPanels) NavtexWindowHooks.arrangeFloatingPanels();
    Redraw();
}

// The station selection is made again as well, since it depends on the own ship's present
// position. A handler must store its choice in SettingsRecord, and set or clear openIndex_, before
// it calls this, or the list follows the old values.
void TNavtexDlg::RebuildList() {
    BuildNavtexStationSelection(NavtexStations,
                                geodesy::ToUnits({OwnShipState.position1Lat, OwnShipState.position1Lon}));
    NavtexListFilter filter;
    filter.typeBits = SettingsRecord.navtexTypeBits;
    filter.frequencyBits = SettingsRecord.navtexTransmitterBits;
    filter.showOld = SettingsRecord.navtexShowAll != 0;
    filter.openIndex = openIndex_;
    const std::vector<int> rows =
        ListNavtexMessages(std::span<navtexmsgtyp>(NavtexMessages, kNavtexRingSize), NavtexRingPosition, filter);

    // Kept and read messages keep their hues, as dark or light as the list's field needs
    // for them to read in the scheme in use.
    const QColor field = QApplication::palette().color(QPalette::Active, QPalette::Base);
    const int scheme = AppliedOverlayScheme();
    const QColor kept =
        ReadableInScheme(field, NavtexWindowHooks.keptColour ? NavtexWindowHooks.keptColour() : QColor(Qt::darkGreen),
                         scheme)
            .text;
    const QColor read =
        ReadableInScheme(field, QApplication::palette().color(QPalette::Disabled, QPalette::Text), scheme).text;
    const int selected = Grid->currentRow();
    Grid->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const int index = rows[static_cast<std::size_t>(r)];
        const navtexmsgtyp& m = NavtexMessages[index];
        const NavtexStation* station = NavtexStationOf(m, NavtexStations);
        QString message = Q(m.text);
        message.replace(QLatin1Char('\n'), QLatin1Char(' '));
        // In the order of enum Column, since the loop below uses the index as column number. A
        // message without a known station leaves the country and station cells empty.
        const QString cells[] = {
            QString::number(m.number),
            Q(platform::ReadSlot(m.id, sizeof m.id)),
            station != nullptr ? Q(platform::ReadSlot(station->text2, sizeof station->text2)) : QString(),
            station != nullptr ? Q(platform::ReadSlot(station->name, sizeof station->name)) : QString(),
            Q(NavtexTimeText(m.receptionTime, SettingsRecord.time_zone)),
            QString::fromLatin1(FrequencyText(m.frequency)),
            message,
            QString::number(index),
        };
        for (int c = 0; c <= kColRingIndex; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Kept wins over read: a message with both flags takes the kept colour, one with
            // neither the default.
            if (m.listFlag1 != 0)
                item->setForeground(kept);
            else if (m.listFlag2 != 0)
                item->setForeground(read);
            Grid->setItem(r, c, item);
        }
    }
    // Restores the highlight by row number, not by message. Setting the current cell raises no
    // cellPressed, so no message opens.
    if (selected >= 0 && selected < Grid->rowCount()) Grid->setCurrentCell(selected, kColCode);
}

// Gives -1 for a row out of range (also the -1 of no current row), a missing item or a number
// outside the ring, so callers need only test for a negative index before using it on
// NavtexMessages.
int TNavtexDlg::RingIndexOfRow(int row) const {
    if (row < 0 || row >= Grid->rowCount()) return -1;
    const QTableWidgetItem* item = Grid->item(row, kColRingIndex);
    if (item == nullptr) return -1;
    bool ok = false;
    const int index = item->text().toInt(&ok);
    return ok && index >= 0 && index < kNavtexRingSize ? index : -1;
}

void TNavtexDlg::CloseMessage() {
    for (QWidget* w : std::initializer_list<QWidget*>{Memo1, btnPrint, btnKeep, btnChart}) w->hide();
    openIndex_ = -1;
    RebuildList();
}

// The row is turned into a ring index before anything else, because the rebuilds below may change
// what the row holds.
void TNavtexDlg::GridMouseDown(int row) {
    const int index = RingIndexOfRow(row);
    if (index < 0) return;
    if (index == openIndex_) {
        CloseMessage();
        return;
    }
    openIndex_ = index;
    navtexmsgtyp& m = NavtexMessages[index];
    Memo1->setPlainText(Q(m.text));
    btnKeep->setText(KeepCaption(m.listFlag1 == 0));
    // Opening a kept message does not mark it as read; any other is marked, and the list is
    // rebuilt to show its new colour.
    if (m.listFlag1 == 0) {
        m.listFlag2 = 1;
        RebuildList();
    }
    for (QWidget* w : std::initializer_list<QWidget*>{Memo1, btnPrint, btnKeep, btnChart}) w->show();
    Memo1->raise();
    // A zero coordinate2 stands for a message without a position, here and in the two button
    // handlers below.
    const bool hasPosition = m.coordinate2 != 0;
    btnChart->setEnabled(hasPosition);
    if (hasPosition) Redraw();
}

void TNavtexDlg::Memo1Click() { CloseMessage(); }

// The last tick cannot be taken away: when none is left, the Nav. item is ticked again before the
// bits are stored, so that no empty choice reaches the settings.
void TNavtexDlg::cklSelTypeClickCheck() {
    if (CheckedBits(cklSelType) == 0) {
        filling_ = true;
        cklSelType->item(kNavtexTypeNav)->setCheckState(Qt::Checked);
        filling_ = false;
    }
    SettingsRecord.navtexTypeBits = CheckedBits(cklSelType);
    RebuildList();
    if (Grid->rowCount() > 1) Grid->setCurrentCell(1, kColCode);
    if (Grid->rowCount() > 0) Grid->setCurrentCell(0, kColCode);
    Redraw();
}

// Follows the same rule as the types, with 518 as the frequency that comes back.
void TNavtexDlg::cklSelXmClickCheck() {
    if (CheckedBits(cklSelXm) == 0) {
        filling_ = true;
        cklSelXm->item(kNavtex518 - 1)->setCheckState(Qt::Checked);
        filling_ = false;
    }
    SettingsRecord.navtexTransmitterBits = CheckedBits(cklSelXm);
    RebuildList();
    if (Grid->rowCount() > 1) Grid->setCurrentCell(1, kColCode);
    if (Grid->rowCount() > 0) Grid->setCurrentCell(0, kColCode);
    Redraw();
}

void TNavtexDlg::ckAllClick() {
    SettingsRecord.navtexShowAll = ckAll->isChecked() ? 1 : 0;
    RebuildList();
    Redraw();
}

void TNavtexDlg::btnKeepClick() {
    const int index = openIndex_ >= 0 ? openIndex_ : RingIndexOfRow(Grid->currentRow());
    if (index < 0) return;
    navtexmsgtyp& m = NavtexMessages[index];
    const bool wasKept = m.listFlag1 != 0;
    m.listFlag1 = wasKept ? 0 : 1;
    // The caption names what the next press does: wasKept true means the message is now no longer
    // kept, so the button offers "Keep".
    btnKeep->setText(KeepCaption(wasKept));
    RebuildList();
    openIndex_ = -1;
    if (m.coordinate2 != 0) Redraw();
}

void TNavtexDlg::btnChartClick() {
    const int index = openIndex_ >= 0 ? openIndex_ : RingIndexOfRow(Grid->currentRow());
    if (index < 0) return;
    const navtexmsgtyp& m = NavtexMessages[index];
    // The button's enabled state belongs to the message opened last, while the row used here can
    // be another one, so the position is tested again.
    if (m.coordinate2 == 0) return;
    if (NavtexWindowHooks.centreChartOn)
        NavtexWindowHooks.centreChartOn(geodesy::UnitPoint{m.coordinate1, m.coordinate2});
}

// Searches only the listed rows, so a message the filters hide gives false. If several rows have
// the code, the topmost is taken.
bool TNavtexDlg::OpenMessageByCode(const std::string& code) {
    const QString wanted = Q(code);
    for (int row = 0; row < Grid->rowCount(); ++row) {
        const QTableWidgetItem* item = Grid->item(row, kColCode);
        if (item == nullptr || item->text() != wanted) continue;
        Grid->setCurrentCell(row, kColCode);
        // Cleared first, so that the click opens the message rather than closing it.
        openIndex_ = -1;
        // This may rebuild the grid and so delete the item just found; the loop must not go on
        // after it.
        GridMouseDown(row);
        return true;
    }
    return false;
}
