// The weather panel's parameter grid beside the meteogram: one row per forecast
// parameter the graph can draw plus the "(Rel.Dir)" and "(Periods)" switch rows; the
// check marks choose the series drawn, column 1 shows the graph's legends and column 2
// the values under the graph's time cursor or at the chart cursor.
#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <algorithm>
#include <cmath>

#include "platform/widgets/WeatherGraph.h"
#include "weather/panel/TWeatherDlg2.h"
#include "weather/panel/TWeatherDlg2_DataText.h"

namespace {

// Also used by FillParamGrid to work out whether the rows fit without a scroll bar, so the sum
// there holds only while the rows really have this height.
constexpr int kRowHeight = 21;
// Item data role for a cell's check box, packed into one number: the low 16 bits are non-zero when
// the cell has a box, and bits 16 to 23 are non-zero when it is marked. A marked box is stored as
// 0x00010001, an empty one as 0x00000001.
constexpr int kBoxRole = Qt::UserRole + 1;
// The zone code the alarm-zone row's value cell shows.
constexpr int kZoneCodeRole = Qt::UserRole + 2;

struct RowKind {
    std::int32_t kind;
    const char* caption;
    // How many entries of quantities are in use, 1 to 3. The drawing and value code picks its
    // layout by this number.
    std::int32_t count;
    // The order matters: the first is the main value, the second is the direction read for
    // relative directions (14 or 24), and the third is the period in seconds. Unused places hold 0
    // and are not copied into a row.
    std::int32_t quantities[3];
    // Such a row is marked again at each rebuild, even if the user had unmarked it; the other rows
    // keep the mark they had.
    bool alwaysMarked;
};
// The parameter kinds the grid shows, with their series (kind, quantity).
constexpr RowKind kRowKinds[] = {
    {1, "Pressure", 1, {5, 0, 0}, false},       {3, "Temp.", 1, {11, 0, 0}, false},
    {4, "Wind", 2, {15, 14, 0}, true},          {5, "Current", 2, {15, 14, 0}, false},
    {6, "Rain/Snow", 1, {18, 0, 0}, false},     {8, "Swell Waves", 3, {25, 24, 28}, false},
    {10, "Total Waves", 3, {25, 24, 28}, true}, {11, "Dew Point", 1, {11, 0, 0}, false},
    {12, "Cloud Cover", 1, {32, 0, 0}, false},  {14, "Water Level", 1, {35, 0, 0}, false},
    {15, "Alarm Zone", 1, {38, 0, 0}, true},
};

// These two captions identify the switch rows in comparisons throughout the grid code, so they
// stay English; RowName supplies the translated word when a cell is filled.
const char* const kRelDir = "(Rel.Dir)";
const char* const kPeriods = "(Periods)";

bool IsSwitchRow(const TWGraphParam& row) { return row.caption == kRelDir || row.caption == kPeriods; }

// A row's name in the language in use (section "WeatherDlg": "g<kind>" for a parameter's
// row, "g20" and "g21" for the two switch rows); the English caption where the file has none.
QString RowName(const TWGraphParam& row) {
    // The key stays empty for a row that is neither a switch row nor has a series, and the caption
    // is then used untranslated. A wind row, whose first series has kind 4, looks up "g4".
    std::string key;
    if (row.caption == kRelDir)
        key = "g20";
    else if (row.caption == kPeriods)
        key = "g21";
    else if (row.count > 0)
        key = "g" + std::to_string(row.attributes[0].kind);
    if (key.empty()) return QString::fromStdString(row.caption);
    return weatherdata::PanelQText(key.c_str(), row.caption);
}
// Both bounds are exclusive, and NaN fails both comparisons, so a value that is not a number
// counts as out of range too.
bool InRange(double v) { return v > -1e10 && v < 1e10; }
bool IsZoneRow(const TWGraphParam& row) { return row.count > 0 && row.attributes[0].kind == 15; }

// The alarm-zone row's value cell keeps the zone code it shows, so that its word can be
// coloured and worded anew in another language.
void SetZoneCell(QTableWidgetItem* cell, double code) {
    // A code beyond the known ones keeps the cell as it was.
    if (code < 4.0) cell->setData(kZoneCodeRole, code);
    // The present text is passed as the one to keep, so a code of 4 or more writes the cell's own
    // text back unchanged.
    cell->setText(TWeatherDlg2::AlarmZoneText(code, cell->text()));
}
bool ZoneCellAlarms(const QTableWidgetItem* cell) {
    // The text has to be tested as well as the code, because emptying a cell's text leaves its
    // stored code in place. A cell last showing code 2 and then cleared must not count as an
    // alarm.
    if (cell == nullptr || cell->text().isEmpty() || !cell->data(kZoneCodeRole).isValid()) return false;
    const double code = cell->data(kZoneCodeRole).toDouble();
    return code >= 2.0 && code < 4.0;
}
// Both wave kinds share one display rule: one decimal whatever precision the graph reports, and a
// period added when the periods row is marked.
bool IsWaves(std::int32_t kind) { return kind == 8 || kind == 10; }

// Every cell of the grid is drawn by the panel.
class ParamCellDelegate : public QStyledItemDelegate {
public:
    ParamCellDelegate(TWeatherDlg2* panel, QObject* parent) : QStyledItemDelegate(parent), panel_(panel) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // sgParamsDrawCell changes font and pen and leaves early for the legend column, so the
        // painter's state is saved and restored here, around all of its exits.
        painter->save();
        panel_->sgParamsDrawCell(*painter, index.column(), index.row(), option.rect,
                                 (option.state & QStyle::State_HasFocus) != 0);
        painter->restore();
    }

private:
    // Borrowed, not owned: the delegate belongs to the grid it is created for and calls back into
    // the panel for each cell.
    TWeatherDlg2* panel_;
};

// Fetches a cell's item and creates it at first use; the grid then owns it. The arguments run
// column first, the opposite of QTableWidget::item. Callers pass a cell inside the grid. The item
// is neither editable nor checkable for Qt, since the boxes are drawn and toggled by the panel.
QTableWidgetItem* CellItem(QTableWidget* grid, int column, int row) {
    QTableWidgetItem* item = grid->item(row, column);
    if (item == nullptr) {
        item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grid->setItem(row, column, item);
    }
    return item;
}

// Reads the packed box without creating an item, so it works on a const grid. A missing item or
// one without box data gives 0, which reads as no box and no mark.
std::uint32_t CellBox(const QTableWidget* grid, int column, int row) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item != nullptr ? item->data(kBoxRole).toUInt() : 0u;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Cell check boxes.

bool TWeatherDlg2::IsCellChecked(const QTableWidget* grid, int column, int row) {
    return ((CellBox(grid, column, row) >> 16) & 0xFFu) != 0;
}

bool TWeatherDlg2::HasCellCheckBox(const QTableWidget* grid, int column, int row) {
    return (CellBox(grid, column, row) & 0xFFFFu) != 0;
}

void TWeatherDlg2::SetCellChecked(QTableWidget* grid, int column, int row, bool checked) {
    if (row < 0 || row >= grid->rowCount() || column < 0 || column >= grid->columnCount()) return;
    // Just the mark's bits are cleared, so whether the cell has a box survives a change of mark.
    const std::uint32_t box = CellBox(grid, column, row) & ~0x00FF0000u;
    CellItem(grid, column, row)->setData(kBoxRole, box | (checked ? 0x00010000u : 0u));
}

void TWeatherDlg2::SetCellCheckBox(QTableWidget* grid, int column, int row, bool checked, bool hasBox) {
    if (row < 0 || row >= grid->rowCount() || column < 0 || column >= grid->columnCount()) return;
    // Overwrites the whole packed number, mark included, so the mark has to be set after this line
    // and not before it.
    CellItem(grid, column, row)->setData(kBoxRole, hasBox ? 1u : 0u);
    SetCellChecked(grid, column, row, checked);
}

// Turns a point in viewport coordinates into a cell. Either output may be null. The outputs can be
// written even when the final test of the cell's rectangle fails, so they count only when the
// result is true.
bool TWeatherDlg2::HitTestCell(const QTableWidget* grid, int x, int y, int* column, int* row) {
    const QModelIndex index = grid->indexAt(QPoint(x, y));
    if (!index.isValid()) return false;
    if (column != nullptr) *column = index.column();
    if (row != nullptr) *row = index.row();
    return grid->visualRect(index).contains(x, y);
}

// ---------------------------------------------------------------------------------------
// Rows.

void TWeatherDlg2::SetupParamGrid() {
    // The option bar's smaller face: the captions fit their 80-pixel column.
    QFont small = font();
    small.setPixelSize(15);
    sgParams->setFont(small);
    sgParams->setColumnCount(3);
    sgParams->horizontalHeader()->hide();
    sgParams->verticalHeader()->hide();
    sgParams->verticalHeader()->setDefaultSectionSize(kRowHeight);
    // The header clamps row heights to its minimum section size, so a style with a larger minimum
    // would otherwise make the rows taller than kRowHeight.
    sgParams->verticalHeader()->setMinimumSectionSize(kRowHeight);
    sgParams->setShowGrid(false);
    sgParams->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgParams->setSelectionMode(QAbstractItemView::SingleSelection);
    sgParams->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgParams->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    sgParams->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgParams->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // The grid is the delegate's parent and so deletes it; setItemDelegate itself takes no
    // ownership.
    sgParams->setItemDelegate(new ParamCellDelegate(this, sgParams));
    // Two filters are needed: mouse presses go to the table's viewport, while key presses go to
    // the table itself. eventFilter tells them apart by the watched object.
    sgParams->viewport()->installEventFilter(this);
    sgParams->installEventFilter(this);
    FillParamGrid();
}

// Rebuilds FGraphRows from the forecast's parameters; the widget shows the result once
// FillParamGrid runs. Without a manager, data or parameters the former rows stay as they are.
void TWeatherDlg2::BuildParamGrid() {
    WeatherManager2* m = g_WeatherManager;
    if (m == nullptr || !m->HasData() || FParams.empty()) return;
    // The marked rows are copied before the list is emptied, so a parameter that is still in the
    // new forecast stays marked. Switch rows are left out: the relative directions row takes its
    // mark from FRelativeDirections, and the periods row's mark is not carried over.
    std::vector<TWGraphParam> marked;
    for (const TWGraphParam& row : FGraphRows) {
        if (row.shown && !IsSwitchRow(row)) marked.push_back(row);
    }
    FGraphRows.clear();
    bool wind = false, waves = false;
    for (const TWParam& param : FParams) {
        // The rows follow the order of FParams, not of kRowKinds. A parameter without an entry in
        // the table, such as kind 2 or 17, gets no row.
        const auto* kind = std::find_if(std::begin(kRowKinds), std::end(kRowKinds),
                                        [&](const RowKind& k) { return k.kind == param.kind; });
        if (kind == std::end(kRowKinds)) continue;
        TWGraphParam row;
        row.count = kind->count;
        for (int k = 0; k < kind->count; ++k) {
            row.attributes[static_cast<std::size_t>(k)] = TWAttribute{kind->kind, kind->quantities[k], {}};
        }
        row.caption = kind->caption;
        WeatherUnit unit = 0;
        if (SUCCEEDED(m->GetUnit(kind->kind, &unit))) row.unit = TWAlarmCondition::UnitName(unit, true);
        row.values = {0.0, 0.0, 0.0};
        row.shown = kind->alwaysMarked || std::any_of(marked.begin(), marked.end(), [&](const TWGraphParam& old) {
                        return old.count > 0 && old.attributes[0].kind == kind->kind && old.shown;
                    });
        wind = wind || kind->kind == 4;
        waves = waves || IsWaves(kind->kind);
        FGraphRows.push_back(std::move(row));
    }
    if (wind) {
        TWGraphParam row;
        row.caption = kRelDir;
        // Marked as relative directions stand, so row and graph never disagree.
        row.shown = FRelativeDirections;
        FGraphRows.push_back(std::move(row));
    } else {
        // Without a wind row nothing could switch relative directions off again.
        FRelativeDirections = false;
    }
    // The periods row is appended last of all. Drawing and both value methods look for it with
    // FGraphRows.back(), so a row added after it would hide its mark from them.
    if (waves) {
        TWGraphParam row;
        row.caption = kPeriods;
        FGraphRows.push_back(std::move(row));
    }
}

// Rewrites the whole grid from FGraphRows: items, marks and names anew, columns 1 and 2 without
// text, and the column widths last. Clearing the contents also drops the zone codes kept in the
// value cells.
void TWeatherDlg2::FillParamGrid() {
    sgParams->clearContents();
    if (FGraphRows.empty()) {
        sgParams->setRowCount(1);
        // The caption column takes the legend column's 50 pixels and the scroll bar's 17, making
        // 147. With the 88 of the value column the total is 235, the same as for a filled grid
        // without a scroll bar.
        sgParams->setColumnWidth(0, 80 + 17 + 50);
        sgParams->setColumnWidth(1, 0);
        sgParams->setColumnWidth(2, 88);
        // Without a box the row cannot be toggled, since ToggleGridRow turns away cells that have
        // none.
        SetCellCheckBox(sgParams, 0, 0, false, false);
        CellItem(sgParams, 0, 0)->setText(weatherdata::PanelQText("m61", "No Data!"));
        CellItem(sgParams, 1, 0)->setText(QString());
        CellItem(sgParams, 2, 0)->setText(QString());
        return;
    }
    const int rows = static_cast<int>(FGraphRows.size());
    sgParams->setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        sgParams->setRowHeight(r, kRowHeight);
        const TWGraphParam& row = FGraphRows[static_cast<std::size_t>(r)];
        SetCellCheckBox(sgParams, 0, r, row.shown, true);
        CellItem(sgParams, 0, r)->setText(RowName(row));
        CellItem(sgParams, 1, r)->setText(QString());
        CellItem(sgParams, 2, r)->setText(QString());
    }
    // Without a scroll bar its room goes to the captions.
    const int visible = sgParams->viewport()->height() > 0 ? sgParams->viewport()->height() : sgParams->height();
    // Ten rows need 210 pixels: with 210 or more visible the caption column becomes 97 wide, with
    // 209 it stays at 80 and leaves the 17 pixels to the scroll bar.
    const int extra = rows * kRowHeight <= visible ? 17 : 0;
    sgParams->setColumnWidth(0, 80 + extra);
    sgParams->setColumnWidth(1, 50);
    sgParams->setColumnWidth(2, 88);
}

// Rewords the grid after a change of language without touching marks or numbers. Row names come
// from the English captions, and the alarm word from the code stored in its cell.
void TWeatherDlg2::WordParamGrid() {
    if (sgParams == nullptr) return;
    if (FGraphRows.empty() && sgParams->rowCount() == 1)
        CellItem(sgParams, 0, 0)->setText(weatherdata::PanelQText("m61", "No Data!"));
    // BuildParamGrid can change the number of rows before the grid is refilled, so just the rows
    // both sides have are reworded.
    const int rows = std::min(sgParams->rowCount(), static_cast<int>(FGraphRows.size()));
    for (int r = 0; r < rows; ++r) {
        const TWGraphParam& row = FGraphRows[static_cast<std::size_t>(r)];
        CellItem(sgParams, 0, r)->setText(RowName(row));
        QTableWidgetItem* value = CellItem(sgParams, 2, r);
        // An emptied value cell stays empty here, although the code of its last value is still
        // stored in it.
        if (IsZoneRow(row) && !value->text().isEmpty() && value->data(kZoneCodeRole).isValid())
            value->setText(AlarmZoneText(value->data(kZoneCodeRole).toDouble(), value->text()));
    }
    sgParams->viewport()->update();
}

// ---------------------------------------------------------------------------------------
// Drawing.

void TWeatherDlg2::sgParamsDrawCell(QPainter& painter, int column, int row, const QRect& rect, bool focused) {
    painter.setFont(sgParams->font());
    FAlarmTextColor = QColor(Qt::red);
    const QColor window = palette().color(QPalette::Base);
    // Derived from the palette at each paint, so the row follows a change of colour scheme. Each
    // channel is 25 darker than the base colour and stops at 0: 255 becomes 230, 10 becomes 0.
    FAlarmRowColor =
        QColor(std::max(0, window.red() - 25), std::max(0, window.green() - 25), std::max(0, window.blue() - 25));
    // The "No Data!" row has no entry in FGraphRows; it is drawn with a null param, so everything
    // below must allow for that.
    const bool hasRow = row >= 0 && row < static_cast<int>(FGraphRows.size());
    const TWGraphParam* param = hasRow ? &FGraphRows[static_cast<std::size_t>(row)] : nullptr;
    const QTableWidgetItem* item = sgParams->item(row, column);
    const QString text = item != nullptr ? item->text() : QString();
    const QColor fontColour = sgParams->palette().color(QPalette::Text);
    QColor background = sgParams->palette().color(QPalette::Base);
    QColor textColour = fontColour;
    if (param != nullptr && param->caption == "Alarm Zone") {
        background = FAlarmRowColor;
        if (column == 0) textColour = FAlarmTextColor;
        if (column == 2 && ZoneCellAlarms(item)) textColour = FAlarmTextColor;
    } else if (column == 2 && FValuesFromChart) {
        // Values taken at the chart cursor get their own colour to tell them from those under the
        // graph's time cursor. The alarm row is handled in the branch before and keeps its own
        // colours.
        textColour = FChartValueColor;
    }
    painter.fillRect(rect, background);

    if (column == 1) {
        // The background is already painted by now, so switch rows and the "No Data!" row get a
        // plain, filled legend cell.
        if (param == nullptr || param->count <= 0 || KVWGraph == nullptr) return;
        const QRect r = rect.adjusted(5, 2, -5, -2);
        const TWAttribute& s1 = param->attributes[0];
        const TWAttribute& s2 = param->attributes[1];
        if (param->count == 1) {
            QRect legend = r;
            // The bottom edge moves 2 pixels down, which undoes the inset above and lets this
            // legend reach the lower edge of the cell.
            if (s1.kind == 6) legend = r.adjusted(13, 4, -13, 2);
            if (s1.kind == 12) legend = r.adjusted(9, 3, -9, -3);
            KVWGraph->DrawLegend(s1.kind, s1.quantity, legend, painter);
            return;
        }
        const QRect wide(QPoint(r.left() + 15, r.top()), r.bottomRight());
        // With two or three series the second one is drawn in this 10 pixel strip at the left, and
        // the main legend starts 15 pixels in, which leaves a gap of 5 between them.
        const QRect strip(r.left(), r.top(), 10, r.height());
        const bool periods = !FGraphRows.empty() && FGraphRows.back().caption == kPeriods && FGraphRows.back().shown;
        if (param->count == 3 && periods) {
            const int split = r.bottom() - r.height() / 2;
            const TWAttribute& s3 = param->attributes[2];
            KVWGraph->DrawLegend(s1.kind, s1.quantity,
                                 QRect(QPoint(wide.left(), wide.top()), QPoint(wide.right(), split)), painter);
            KVWGraph->DrawLegend(s3.kind, s3.quantity,
                                 QRect(QPoint(wide.left(), split + 1), QPoint(wide.right(), wide.bottom())), painter);
        } else {
            KVWGraph->DrawLegend(s1.kind, s1.quantity, wide, painter);
        }
        KVWGraph->DrawLegend(s2.kind, s2.quantity, strip, painter);
        return;
    }

    int textLeft = rect.left() + 2;
    if (HasCellCheckBox(sgParams, column, row)) {
        QStyle* style = sgParams->style();
        const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, sgParams);
        const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, sgParams);
        QStyleOptionButton box;
        box.initFrom(sgParams);
        box.rect = QRect(rect.left() + 2, rect.top() + (rect.height() - h) / 2, w, h);
        box.state =
            QStyle::State_Enabled | (IsCellChecked(sgParams, column, row) ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &painter, sgParams);
        // The right edge of a QRect is inclusive, so this leaves two free pixels between box and
        // text.
        textLeft = box.rect.right() + 3;
    }
    // Plain text: captions and values are drawn as they stand.
    painter.setPen(textColour);
    painter.drawText(QRect(textLeft, rect.top(), std::max(0, rect.right() - textLeft), rect.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    if (focused) {
        QStyleOptionFocusRect focus;
        focus.initFrom(sgParams);
        focus.rect = rect;
        sgParams->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, sgParams);
    }
}

// ---------------------------------------------------------------------------------------
// Check marks.

void TWeatherDlg2::ToggleGridRow(int row) {
    // The test for a box also keeps the "No Data!" row from being toggled.
    if (row < 0 || row >= sgParams->rowCount() || !HasCellCheckBox(sgParams, 0, row)) return;
    const bool checked = !IsCellChecked(sgParams, 0, row);
    SetCellChecked(sgParams, 0, row, checked);
    sgParams->viewport()->update();
    if (row >= static_cast<int>(FGraphRows.size())) return;
    TWGraphParam& param = FGraphRows[static_cast<std::size_t>(row)];
    // The mark is held twice, in the cell for drawing the box and here for the rest of the panel.
    // Legends and values read the periods switch from FGraphRows, so both must change together.
    param.shown = checked;
    ShowCheckedSeries();
    if (param.caption == kRelDir) {
        // The flag is set before the graph is refreshed, and BuildParamGrid later takes this row's
        // mark from it.
        FRelativeDirections = checked;
        cmbGraphTypeChange();
    }
}

bool TWeatherDlg2::eventFilter(QObject* watched, QEvent* event) {
    if (sgParams != nullptr && watched == sgParams->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        int column = -1, row = -1;
        const QPoint at = mouse->position().toPoint();
        // A press anywhere in the caption column toggles the row, not just one on the box. The
        // event still goes on to the table afterwards, so the row is selected as usual.
        if (HitTestCell(sgParams, at.x(), at.y(), &column, &row) && column == 0) ToggleGridRow(row);
    } else if (watched == sgParams && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            if (sgParams->currentColumn() == 0) ToggleGridRow(sgParams->currentRow());
            // Plain Space is consumed in every column, even where it toggles nothing, so the
            // table's own handling of the key does not run.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// Values.

QString TWeatherDlg2::AlarmZoneText(double code, const QString& keep) {
    // Each word covers a whole unit of the code: 2.0 up to just under 3.0 gives "Alarm", for
    // instance, and everything under 1, negative codes included, gives "Unknown". Code 1 has an
    // empty text, and 4 or more returns the text passed in.
    if (code < 1.0) return weatherdata::PanelQText("gz0", "Unknown");
    if (code < 2.0) return QString();
    if (code < 3.0) return weatherdata::PanelQText("gz2", "Alarm");
    if (code < 4.0) return weatherdata::PanelQText("gz3", "Cyclone!");
    return keep;
}

QString TWeatherDlg2::RelativeDirectionText(double value) {
    // The direction is turned round by half a circle and brought into 0 to under 360; above 180 it
    // is counted from the other side and marked P. 10 becomes 190 and shows as 170 P; 200 becomes
    // 380, then 20, and shows as 20 S. The value must be finite for the loops to end, and the
    // caller checks it with InRange first.
    double b = value + 180.0;
    while (b >= 360.0) b -= 360.0;
    while (b < 0.0) b += 360.0;
    return b > 180.0 ? QString::asprintf("%3.0f\xC2\xB0 P", 360.0 - b) : QString::asprintf("%3.0f\xC2\xB0 S", b);
}

// Fills column 2 with the values under the graph's time cursor. A date above kCursorLeft means the
// cursor has left the graph and empties the column. Where a reading fails, the cell keeps its
// former text.
void TWeatherDlg2::KVWGraphMouseAction(double dDate) {
    FValuesFromChart = false;
    const int gridRows = sgParams->rowCount();
    if (dDate > WeatherGraph::kCursorLeft) {
        for (int r = 0; r < gridRows; ++r) CellItem(sgParams, 2, r)->setText(QString());
        sgParams->viewport()->update();
        return;
    }
    // One grid row more than FGraphRows is tolerated; a larger difference means the two are out of
    // step, and nothing is written.
    if (FGraphRows.empty() || gridRows > static_cast<int>(FGraphRows.size()) + 1) return;
    const bool periods = FGraphRows.back().caption == kPeriods && FGraphRows.back().shown;
    for (int r = 0; r < gridRows && r < static_cast<int>(FGraphRows.size()); ++r) {
        const TWGraphParam& row = FGraphRows[static_cast<std::size_t>(r)];
        if (row.count <= 0 || IsSwitchRow(row)) continue;
        const TWAttribute& s1 = row.attributes[0];
        QTableWidgetItem* cell = CellItem(sgParams, 2, r);
        double value = 0.0;
        if (FAILED(KVWGraph->get_ValueUnderCursor(s1.kind, s1.quantity, &value))) continue;
        // The zone is shown as a word, so it is handled before the precision is asked for.
        if (s1.kind == 15) {
            SetZoneCell(cell, value);
            continue;
        }
        WeatherGraph::Value precision;
        if (FAILED(KVWGraph->get_TimeSeriesProperty(s1.kind, s1.quantity, 1, &precision)) ||
            !std::holds_alternative<std::uint32_t>(precision)) {
            continue;
        }
        // Waves get one decimal whatever the graph reports, yet their precision must still be
        // readable, or the row is skipped above.
        const int digits = IsWaves(s1.kind) ? 1 : static_cast<int>(std::get<std::uint32_t>(precision));
        // Series 1 decides the whole text; each added part is judged by its own value.
        if (!InRange(value)) {
            cell->setText(QString());
            continue;
        }
        QString text = QString::number(value, 'f', digits) + QLatin1Char(' ') + QString::fromStdString(row.unit);
        // With the periods row marked, a wave row with value 2.14 in m and a period of 8 reads
        // "2.1 m  8.0 s".
        if (periods && IsWaves(s1.kind) && row.count == 3) {
            double period = 0.0;
            const TWAttribute& s3 = row.attributes[2];
            if (SUCCEEDED(KVWGraph->get_ValueUnderCursor(s3.kind, s3.quantity, &period)) && InRange(period))
                text += QStringLiteral("  ") + QString::number(period, 'f', digits) + QStringLiteral(" s");
        }
        const TWAttribute& s2 = row.attributes[1];
        // Quantities 14 and 24 are the directions: 14 for wind and current, 24 for the two wave
        // kinds. Rows with a single series have none to add.
        if (FRelativeDirections && row.count > 1 && (s2.quantity == 14 || s2.quantity == 24)) {
            double direction = 0.0;
            if (SUCCEEDED(KVWGraph->get_ValueUnderCursor(s2.kind, s2.quantity, &direction)) && InRange(direction))
                text += QStringLiteral("  ") + RelativeDirectionText(direction);
        }
        cell->setText(text);
    }
    sgParams->viewport()->update();
}

// The counterpart of KVWGraphMouseAction for a position on the chart: the manager fills the values
// of each row in FGraphRows, and column 2 is written from them. No relative direction is added
// here, even when that switch is marked.
void TWeatherDlg2::ShowCursorValues(const geodesy::UnitPoint& position) {
    WeatherManager2* m = g_WeatherManager;
    if (m == nullptr || !m->HasData() || FGraphRows.empty() || !FGraphReady || !FTimelineShown) return;
    FValuesFromChart = true;
    const int gridRows = sgParams->rowCount();
    if (FAILED(m->GetGraphValues(&position, &FGraphRows))) {
        for (int r = 0; r < gridRows; ++r) CellItem(sgParams, 2, r)->setText(QString());
        sgParams->viewport()->update();
        return;
    }
    if (gridRows > static_cast<int>(FGraphRows.size()) + 1) return;
    const bool periods = FGraphRows.back().caption == kPeriods && FGraphRows.back().shown;
    for (int r = 0; r < gridRows && r < static_cast<int>(FGraphRows.size()); ++r) {
        const TWGraphParam& row = FGraphRows[static_cast<std::size_t>(r)];
        if (row.count <= 0 || IsSwitchRow(row)) continue;
        const TWAttribute& s1 = row.attributes[0];
        QTableWidgetItem* cell = CellItem(sgParams, 2, r);
        const double value = row.values[0];
        // In these values a number above kCursorLeft stands for no value, so the cell is emptied.
        // The period below is judged by the same limit and left out by itself.
        if (value > WeatherGraph::kCursorLeft) {
            cell->setText(QString());
            continue;
        }
        if (s1.kind == 15) {
            SetZoneCell(cell, value);
            continue;
        }
        WeatherGraph::Value precision;
        if (FAILED(KVWGraph->get_TimeSeriesProperty(s1.kind, s1.quantity, 1, &precision)) ||
            !std::holds_alternative<std::uint32_t>(precision)) {
            continue;
        }
        const int digits = IsWaves(s1.kind) ? 1 : static_cast<int>(std::get<std::uint32_t>(precision));
        QString text = QString::number(value, 'f', digits) + QLatin1Char(' ') + QString::fromStdString(row.unit);
        if (periods && IsWaves(s1.kind) && row.count == 3 && !(row.values[2] > WeatherGraph::kCursorLeft))
            text += QStringLiteral("  ") + QString::number(row.values[2], 'f', digits) + QStringLiteral(" s");
        cell->setText(text);
    }
    sgParams->viewport()->update();
}
