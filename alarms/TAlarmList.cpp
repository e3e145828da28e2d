#include "alarms/TAlarmList.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QDateTime>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTableWidget>

#include "alarms/AlarmManager.h"
#include "alarms/AlarmWindowHost.h"
#include "alarms/ColouredGridDelegate.h"
#include "alarms/GridColumnsFit.h"
#include "alarms/TAlarmDlg.h"
#include "chartdisplay/OverlayColors.h"
#include "frame/core/DateTexts.h"

namespace {

constexpr int kShortHeight = 212;
constexpr int kRowHeight = 24;

// A listed alarm's time (local days since 30 December 1899) as "HH:mm:ss".
QString TimeOfDayText(double days) {
    if (!std::isfinite(days)) return {};
    const double fraction = days - std::floor(days);
    const int ms = std::clamp(static_cast<int>(std::lround(fraction * 86400000.0)), 0, 86399999);
    return TimeText(QTime::fromMSecsSinceStartOfDay(ms));
}

GridCellColours AlarmColours(const TAlarm& alarm) {
    const QPalette palette = QApplication::palette();
    const QColor window = palette.color(QPalette::Base);
    if (alarm.isAlarm) {
        // An acknowledged alarm keeps the alarm colour in its text, whether still active or not.
        return alarm.acknowledged ? GridCellColours{window, OverlayColour(1)}
                                  : GridCellColours{OverlayColour(1), OverlayColour(30)};
    }
    if (!alarm.acknowledged) return {OverlayColour(30), Qt::black};
    if (alarm.isIndication) return {window, palette.color(QPalette::Text)};
    return {window, OverlayColour(26)};
}

}  // namespace

TAlarmList::TAlarmList(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("TAlarmList"));
    setWindowTitle(QStringLiteral("Alarm list"));
    setGeometry(1104, 238, 452, kShortHeight);
    QFont font(QStringLiteral("Haettenschweiler"));
    font.setPixelSize(20);
    setFont(font);

    Grid = new QTableWidget(1, 3, this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setGeometry(0, 0, 442, 178);
    // The column heads read as the rows do in every scheme.
    Grid->setHorizontalHeader(new ReadableHeaderView(Qt::Horizontal, Grid));
    Grid->verticalHeader()->hide();
    Grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    Grid->horizontalHeader()->setSectionsMovable(true);
    Grid->horizontalHeader()->setFixedHeight(kRowHeight);
    Grid->setHorizontalHeaderLabels({QStringLiteral("Time"), QStringLiteral("Alarm type"), QStringLiteral("Status")});
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Grid->setItemDelegate(new ColouredGridDelegate(
        [this](int row, int) -> std::optional<GridCellColours> {
            const TAlarm* alarm = AlarmOfRow(row + 1);
            if (alarm == nullptr) return std::nullopt;
            return AlarmColours(*alarm);
        },
        false, Grid));
    Grid->viewport()->installEventFilter(this);
}

int TAlarmList::RowCount() const { return Grid->rowCount() + 1; }

const TAlarm* TAlarmList::AlarmOfRow(int row) const {
    if (row < 1 || row > static_cast<int>(alarms_.size())) return nullptr;
    return &alarms_[static_cast<std::size_t>(row - 1)];
}

void TAlarmList::RefreshGrid() {
    alarms_.clear();
    if (TheAlarmManager != nullptr) TheAlarmManager->CopyAlarms(&alarms_);

    const int rows = std::max(static_cast<int>(alarms_.size()) + 1, 2);
    const int current = Grid->currentRow() + 1;  // 0: none
    const int column = std::max(0, Grid->currentColumn());
    Grid->setRowCount(rows - 1);
    if (current >= rows) Grid->setCurrentCell(rows - 2, column);
    for (int r = 0; r < static_cast<int>(alarms_.size()); ++r) {
        const TAlarm& a = alarms_[static_cast<std::size_t>(r)];
        // A condition that is over stays listed until acknowledged: it says so, rather than
        // showing an empty status beside the active ones.
        const QString status = a.active ? activeText_ : a.isEvent ? newText_ : rectifiedText_;
        const QString texts[] = {TimeOfDayText(a.time), QString::fromStdString(a.text), status};
        for (int c = 0; c < 3; ++c) {
            QTableWidgetItem* item = Grid->item(r, c);
            if (item == nullptr) Grid->setItem(r, c, item = new QTableWidgetItem);
            item->setText(texts[c]);
        }
    }
    // The spare row of an empty list shows nothing rather than a removed alarm.
    if (alarms_.empty()) {
        for (int c = 0; c < 3; ++c)
            if (QTableWidgetItem* item = Grid->item(0, c)) item->setText(QString());
    }

    // The window grows to the left for wider columns: its right edge stays on the chart's.
    // While the list shows it never narrows: rows that go must not draw its left edge in
    // under the hand clicking the chart beside it; the alarm type column keeps the room.
    const int right = x() + width();
    const int wide = FitColumns(heldWidth_);
    if (isVisible()) heldWidth_ = wide;
    // Rows that wrapped a long text are taller than the others: the window holds them
    // whole, or the last one was cut at its bottom edge.
    int cells = Grid->horizontalHeader()->height() + 2 * Grid->frameWidth();
    for (int r = 0; r < Grid->rowCount(); ++r) cells += Grid->rowHeight(r);
    const int mainHeight = AlarmWindowHost().MainWindowHeight();
    int height = std::max(rows < 8 ? kShortHeight : 25 * rows + 37, cells + (kShortHeight - 178));
    // A quarter of the screen at the most: the rows beyond it scroll, newest first on top,
    // and the chart keeps the route ahead of the ship in sight.
    if (mainHeight > 0) height = std::min(height, std::max(kShortHeight, mainHeight / 4));
    // While the list shows, its top edge stays where it opened: a row that arrives must
    // not lift the list under the hand that is clicking the chart above it.
    if (heldHeight_ > 0) {
        height = heldHeight_;
    } else if (isVisible()) {
        heldHeight_ = height;
    }
    resize(wide, height);
    FitGrid();
    move(right - width(), mainHeight > 0 ? mainHeight - height : y());
    Grid->viewport()->update();
}

void TAlarmList::FormShow() {
    // The header keeps the texts the language switch gave it.
    RefreshGrid();
    const int chartWidth = AlarmWindowHost().ChartPanelWidth();
    // The frame counts: its border would lie over the side panel otherwise.
    if (chartWidth > 0) move(chartWidth - frameGeometry().width(), y());
    AlarmWindowHost().SetInspectorHeight(kShortHeight);
}

void TAlarmList::FormHide() {
    heldHeight_ = 0;
    heldWidth_ = 0;
    IAlarmWindowHost& host = AlarmWindowHost();
    if (host.InspectorVisible()) host.HideInspector();
    host.ReleaseAlertButton();
}

void TAlarmList::GridMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
    const QModelIndex index = Grid->indexAt(QPoint(x, y));
    if (!index.isValid()) return;
    const TAlarm* alarm = AlarmOfRow(index.row() + 1);
    if (alarm == nullptr) return;
    IAlarmWindowHost& host = AlarmWindowHost();
    switch (alarm->code) {
        case alarmcode::kAntigrounding:
        case alarmcode::kPossibleDanger:
            if (AlertsWindow != nullptr) {
                AlertsWindow->AlertsWindowMode = TAlarmDlg::kLookAheadMode;
                AlertsWindow->show();
                AlertsWindow->raise();
            }
            break;
        case alarmcode::kCaution: {
            TMapObjectInfo info;
            if (host.GetAlarmObjectInfo(*alarm, info)) host.ShowInspector(info);
            break;
        }
        case alarmcode::kTargetCpa:
        case alarmcode::kAisTargetCpa:
            host.ShowTarget(alarm->key - alarmkey::Target(0));
            break;
        default:
            break;
    }
}

int TAlarmList::FitColumns(int held) {
    // The time column takes the widest time of day, the status
    // column its longest word; the alarm type the rest of the designed width.
    const QFontMetrics cells(Grid->font());
    const int timeWidth = std::max(69, cells.horizontalAdvance(TimeText(QTime(23, 59, 59))) + 12);
    const int statusWidth =
        std::max(91, std::max({cells.horizontalAdvance(activeText_), cells.horizontalAdvance(newText_),
                               cells.horizontalAdvance(rectifiedText_)}) +
                         12);
    const int typeWidth = std::max(150, 296 - (timeWidth - 69) - (statusWidth - 91));
    // Up to two thirds of the chart; the alarm type gives up the difference beyond that.
    const int chartWidth = AlarmWindowHost().ChartPanelWidth();
    const int widest = chartWidth > 0 ? std::max(452, chartWidth * 2 / 3) : 1 << 20;
    const int wide = std::max(452, FitGridColumns(Grid, {timeWidth, typeWidth, statusWidth}, 1, 452 - 442, widest));
    if (held <= wide) return wide;
    // Narrower texts in a held width: the alarm type column takes the rest.
    Grid->setColumnWidth(1, Grid->columnWidth(1) + held - wide);
    return held;
}

void TAlarmList::FitGrid() {
    // The grid keeps its margins to the window's edges on every side.
    Grid->resize(std::max(0, width() - (452 - 442)), std::max(0, height() - (kShortHeight - 178)));
}

void TAlarmList::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FitGrid();
}

void TAlarmList::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TAlarmList::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    FormHide();
}

bool TAlarmList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Grid->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        const QPoint at = press->position().toPoint();
        GridMouseDown(press->button(), press->modifiers(), at.x(), at.y());
    }
    return QDialog::eventFilter(watched, event);
}
