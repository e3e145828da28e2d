/*
 * Lists the points of the route or line being edited and stores positions typed into the rows.
 * Keys pass through the cell delegate, which commits the text to the grid and calls EndEntry; that
 * picks the next cell and has StoreEditedPosition parse the row, create the object if there is
 * none yet and write the point. FillGrid then rebuilds the rows from the store. typed_ tells
 * whether the open editor has had input, edited_ whether there is input still to be stored. A
 * timer refills the grid when the object or its point count changes elsewhere, but not while a
 * cell editor is open.
 */
#include "mariner/TListDlg.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <ctime>
#include <iterator>
#include <string>
#include <vector>

#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/IMarinerStore.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/LanguageTexts.h"
#include "frame/core/SettingsRecord.h"
#include "frame/core/TextFormat.h"
#include "frame/core/TextPlaces.h"
#include "frame/core/TypedPosition.h"
#include "mariner/MarinerObjectReader.h"
#include "mariner/MarinerRecords.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/win/Trace.h"

namespace {

constexpr int kNumberColumn = 0;
constexpr int kLatColumn = 1;
constexpr int kLonColumn = 2;
// A new object whose start position another object of its type already has is moved
// one unit east per try; this many tries and it is given up (the keys are unique).
constexpr int kMaxStartNudges = 1000;

// A table cell has no item until one is set, so it is made on first use and callers can read an
// empty row without a null check. The grid owns the item.
QTableWidgetItem* CellItem(QTableWidget* grid, int row, int column) {
    QTableWidgetItem* item = grid->item(row, column);
    if (item == nullptr) {
        item = new QTableWidgetItem;
        grid->setItem(row, column, item);
    }
    return item;
}

}  // namespace

// The cell editor: a masked line edit per coordinate column whose keys the window hears
// before the grid moves on.
class PositionListDelegate : public QStyledItemDelegate {
public:
    explicit PositionListDelegate(TListDlg* window) : QStyledItemDelegate(window), window_(window) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        if (index.column() != kLatColumn && index.column() != kLonColumn) return nullptr;
        auto* edit = new QLineEdit(parent);
        const bool lat = index.column() == kLatColumn;
        edit->setObjectName(lat ? QStringLiteral("edLat") : QStringLiteral("edLon"));
        // In Qt masks 0 and a accept a missing character, so an unfinished position can still be
        // committed; > turns the hemisphere letter into upper case.
        edit->setInputMask(lat ? QStringLiteral(" 00\u00B0 00.000' >a") : QStringLiteral("000\u00B0 00.000' >a"));
        edit->installEventFilter(const_cast<PositionListDelegate*>(this));
        // Kept in the window because the key filter is handed the editor without its cell;
        // eventFilter and StoreEditedPosition work from this row and column.
        window_->editedRow_ = index.row();
        window_->editedColumn_ = index.column();
        window_->editorOpen_ = true;
        window_->typed_ = false;
        return edit;
    }
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
        window_->editorOpen_ = false;
        QStyledItemDelegate::destroyEditor(editor, index);
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* edit = static_cast<QLineEdit*>(editor);
        edit->setText(index.data().toString());
        // Typing overwrites the cell from its first digit on.
        edit->setCursorPosition(0);
    }
    // Whatever was typed is taken: an unfinished position is judged when it is stored.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        model->setData(index, static_cast<QLineEdit*>(editor)->text());
    }

    // The order matters: the commit puts the text into the grid through setModelData, and EndEntry
    // or StoreEditedPosition, called next, read the grid and not the editor.
    void Finish(QWidget* editor) {
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* editor = qobject_cast<QLineEdit*>(watched);
        if (editor == nullptr || event->type() != QEvent::KeyPress)
            return QStyledItemDelegate::eventFilter(watched, event);
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        const int key = keyEvent->key();
        const int row = window_->editedRow_;
        const int column = window_->editedColumn_;
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter sets typed_ but leaves edited_ alone, so Enter on an untouched longitude moves
            // on without storing.
            window_->typed_ = true;
            Finish(editor);
            window_->EndEntry(row, column);
            return true;
        }
        if (key == Qt::Key_Right && window_->typed_) {
            // Typed into, the cell is left for the next field.
            Finish(editor);
            window_->EndEntry(row, column);
            return true;
        }
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            if (!window_->typed_) return QStyledItemDelegate::eventFilter(watched, event);
            // The cell is stored before the cursor could leave it.
            Finish(editor);
            window_->StoreEditedPosition();
            return true;
        }
        if (key == Qt::Key_Escape || key == Qt::Key_Tab || key == Qt::Key_Backtab)
            return QStyledItemDelegate::eventFilter(watched, event);
        window_->CellKeyTyped(-1, -1);
        const QString letter = keyEvent->text().toUpper();
        const bool hemisphere = column == kLatColumn ? (letter == QStringLiteral("N") || letter == QStringLiteral("S"))
                                                     : (letter == QStringLiteral("E") || letter == QStringLiteral("W"));
        if (hemisphere) {
            // The letter goes in first; then the entry ends as with Enter.
            QPointer<QLineEdit> guard(editor);
            // The filter sees the key before the line edit does, so finishing at once would commit
            // the position without its letter. The zero timer fires after this key has been
            // handled; the guard covers an editor deleted by then.
            QTimer::singleShot(0, window_, [this, guard, row, column] {
                // Ended meanwhile (Enter came first): the editor is closed.
                if (guard.isNull() || guard->isHidden()) return;
                Finish(guard.data());
                window_->EndEntry(row, column);
            });
        }
        return QStyledItemDelegate::eventFilter(watched, event);
    }

private:
    TListDlg* window_;
};

TListDlg::TListDlg(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("TListDlg"));
    setWindowTitle(QStringLiteral("ListDlg"));
    Grid = new QTableWidget(10, 3, this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setHorizontalHeaderLabels({QStringLiteral("Pt."), QStringLiteral("Lat."), QStringLiteral("Lon.")});
    Grid->verticalHeader()->hide();
    Grid->verticalHeader()->setDefaultSectionSize(18);
    Grid->setColumnWidth(kNumberColumn, 30);
    Grid->setColumnWidth(kLatColumn, 110);
    Grid->setColumnWidth(kLonColumn, 110);
    Grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Grid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                          QAbstractItemView::EditKeyPressed);
    delegate_ = new PositionListDelegate(this);
    Grid->setItemDelegate(delegate_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Grid);
    resize(290, 200);
}

bool TListDlg::EditingRoute() { return CurrentRoute != nullptr && CurrentRoute->mode >= kRouteDrawing; }

// 0 means that nothing is stored for this edit yet, which includes a route that still has the
// temporary id. The first complete position then creates the object.
std::uint32_t TListDlg::EditedObjectId() {
    if (EditingRoute()) {
        const std::uint32_t id = CurrentRoute->id;
        return id == TemporaryRouteId ? 0 : id;
    }
    return EditedLineId;
}

void TListDlg::FillGrid() {
    const std::uint32_t id = EditedObjectId();
    std::vector<MarinerObjectPoint> points;
    if (id != 0) points = MarinerObjectReader().PointsOf(id);
    Grid->setHorizontalHeaderLabels({EditingRoute() ? QStringLiteral("WP") : QStringLiteral("Pt."),
                                     QStringLiteral("Lat."), QStringLiteral("Lon.")});
    Grid->clearContents();
    const int rows = static_cast<int>(points.size());
    // One empty row follows the points for the next entry: with 3 points the rows are 0..3, the
    // numbers 1..3 are shown and the cursor stands on row 2.
    Grid->setRowCount(rows + 1);
    for (int r = 0; r < rows; ++r) {
        const MarinerObjectPoint& p = points[static_cast<std::size_t>(r)];
        QTableWidgetItem* number = CellItem(Grid, r, kNumberColumn);
        number->setText(QString::number(r + 1));
        number->setFlags(number->flags() & ~Qt::ItemIsEditable);
        CellItem(Grid, r, kLatColumn)->setText(QString::fromStdString(FormatLatLon(p.lat, false)));
        CellItem(Grid, r, kLonColumn)->setText(QString::fromStdString(FormatLatLon(p.lon, true)));
    }
    QTableWidgetItem* next = CellItem(Grid, rows, kNumberColumn);
    next->setFlags(next->flags() & ~Qt::ItemIsEditable);
    Grid->setCurrentCell(rows > 0 ? rows - 1 : 0, kLatColumn);
    // Noted for timerEvent, which refills when either one differs; a fill made after the window's
    // own store is therefore not repeated.
    filledId_ = id;
    filledCount_ = EditPointCount;
}

void TListDlg::CellKeyTyped(int row, int column) {
    typed_ = true;
    edited_ = true;
    if (row >= 0) editedRow_ = row;
    if (column >= 0) editedColumn_ = column;
}

// Returns true when the point was written; EndEntry stays on the row otherwise. False also covers
// having nothing to store (no input, an empty row), and then no message is given.
bool TListDlg::StoreEditedPosition() {
    const bool wasEdited = edited_;
    // Both flags fall before any check, so a refused row is not tried again until another key is
    // typed.
    edited_ = false;
    typed_ = false;
    if (!wasEdited || editedRow_ < 0 || editedRow_ >= Grid->rowCount()) return false;
    const int row = editedRow_;
    std::int32_t lat = 0, lon = 0;
    const QString latText = CellItem(Grid, row, kLatColumn)->text();
    const QString lonText = CellItem(Grid, row, kLonColumn)->text();
    const TypedPositionKind latKind = ParseTypedPosition(latText, false, lat);
    const TypedPositionKind lonKind = ParseTypedPosition(lonText, true, lon);
    const std::string pointNumber = std::to_string(row + 1);
    if (latKind == TypedPositionKind::Bad || lonKind == TypedPositionKind::Bad) {
        platform::Trace("<TListDlg::StoreEditedPosition> Row " + pointNumber +
                        " holds no position: " + latText.toStdString() + " " + lonText.toStdString());
        Refuse(latKind == TypedPositionKind::Bad ? TypedPositionRefusal(latText, false)
                                                 : TypedPositionRefusal(lonText, true));
        return false;
    }
    // An empty row (or one typed as all zeros) is no entry; half a position is said.
    if (latKind == TypedPositionKind::Zero && lonKind == TypedPositionKind::Zero) return false;
    if (latKind == TypedPositionKind::Zero) {
        Refuse(TextWithValues(
            LanguageFileText("ListDlg", "p3", "Point %1 has no latitude: type it in the Lat. column."), {pointNumber}));
        return false;
    }
    if (lonKind == TypedPositionKind::Zero) {
        Refuse(
            TextWithValues(LanguageFileText("ListDlg", "p4", "Point %1 has no longitude: type it in the Lon. column."),
                           {pointNumber}));
        return false;
    }
    const std::string notStored =
        TextWithValues(LanguageFileText("ListDlg", "p5", "Point %1 was not stored."), {pointNumber});

    IMarinerStore& store = MarinerStore();
    const bool route = EditingRoute();
    const std::uint32_t time = now ? now() : static_cast<std::uint32_t>(std::time(nullptr));
    std::uint32_t id = EditedObjectId();
    const bool drawing = route ? CurrentRoute->mode == kRouteDrawing : LineEditState != kLineEditing;
    const int newPointCount = EditPointCount;
    // A new object is made when there is no id, and also when drawing has not placed a point yet,
    // even if an id is set.
    if (id == 0 || (drawing && EditPointCount <= 0)) {
        MarinerObjectHeader header{};
        header.type = route ? kObjectRoute : kObjectLine;
        const bool replicated = route && routeReplication && routeReplication();
        if (route) {
            header.colour = replicated ? kRouteColourChanged : kRouteColourOrdinary;
            if (replicated && setTransferCountdown) setTransferCountdown(60);
        } else {
            header.colour = SettingsRecord.LineColour;
        }
        header.id = store.AllocateObjectId(header.type);
        if (header.id == 0) {
            platform::Trace("<TListDlg::StoreEditedPosition> No object id: nothing is stored");
            Refuse(notStored);
            return false;
        }
        header.startLat = header.endLat = lat;
        header.startLon = header.endLon = lon;
        header.time = time;
        IMarinerStore::AddResult added = IMarinerStore::AddResult::Failed;
        // Just the header's start longitude moves; its end and the point written below keep the
        // typed one. If lon and lon + 1 are taken, the third try is stored at lon + 2. A result
        // other than KeyExists ends the loop, since another place would not change it.
        for (int tries = 0; tries <= kMaxStartNudges; ++tries) {
            added = store.AddHeader(header);
            if (added != IMarinerStore::AddResult::KeyExists) break;
            ++header.startLon;
        }
        if (added != IMarinerStore::AddResult::Added) {
            platform::Trace("<TListDlg::StoreEditedPosition> The store refused the new object " +
                            std::to_string(header.id));
            Refuse(notStored);
            return false;
        }
        id = header.id;
        // The new id is handed to the route or line before the point is written, so FillGrid and
        // the next typed row work on this object.
        if (route) {
            CurrentRoute->id = id;
        } else {
            EditedLineId = id;
        }
        FirstLinePoint = EnginePosition{EngineUnitsFromStore(lon), EngineUnitsFromStore(lat)};
        PickedHeader = header;
        if (showObjectInformation) showObjectInformation(header);
    }

    MarinerObjectPoint point{};
    point.id = id;
    // Point numbers start at 1 and follow the row, so typing over row 0 rewrites point 1.
    point.number = static_cast<std::uint16_t>(row + 1);
    point.lat = lat;
    point.lon = lon;
    point.time = time;
    MarinerObjectPoint before{};
    const bool existed = store.ReadPoint(id, point.number, before);
    if (existed) {
        // A rewritten point keeps its other values (a waypoint's lane, speed, texts).
        std::copy(std::begin(before.values), std::end(before.values), std::begin(point.values));
    }
    const bool written = store.WritePoint(point);
    if (!written) {
        platform::Trace("<TListDlg::StoreEditedPosition> Point " + pointNumber + " not written");
        Refuse(notStored);
    }
    // A number the store did not have raises the count; rewriting point 2 of 3 leaves it at 3. A
    // negative count is taken as 0, so the first point makes it 1.
    if (written && !existed) EditPointCount = std::max(0, newPointCount) + 1;

    if (route) {
        R_typ& r = *CurrentRoute;
        // The route's counts date from before this write, so they are cleared and loadPending is
        // set before DrawObject is called with the load code. A line has no such step.
        r.count = 0;
        r.extraCount = 0;
        r.loadPending = 1;
        store.DrawObject(nullptr, kDrawRouteAndLoad, id);
    }
    OverlayRedrawPending = true;
    // Runs after a failed write too, putting the stored positions back in place of the typed text.
    // It moves the cursor to the last point, so EndEntry chooses its own cell afterwards.
    FillGrid();
    return written;
}

// In a new row, Enter on the latitude leads to the longitude without storing; Enter there stores
// the row and leads to the next latitude. With 3 points, filling row 3 makes point 4, FillGrid
// adds an empty row 4 and the cursor goes there.
void TListDlg::EndEntry(int row, int column) {
    if (row < 0 || row >= Grid->rowCount()) return;
    std::int32_t value = 0;
    if (column == kLatColumn) {
        const QString typed = CellItem(Grid, row, kLatColumn)->text();
        if (ParseTypedPosition(typed, false, value) == TypedPositionKind::Bad) {
            Refuse(TypedPositionRefusal(typed, false));
            MoveTo(row, kLatColumn);
            return;
        }
        // The longitude is still to come: the row is stored once it is typed.
        if (ParseTypedPosition(CellItem(Grid, row, kLonColumn)->text(), true, value) == TypedPositionKind::Zero) {
            MoveTo(row, kLonColumn);
            return;
        }
        // The row already has a longitude, so a changed latitude is stored at once. With no input
        // since the last store this call does nothing.
        StoreEditedPosition();
        MoveTo(row, kLonColumn);
        return;
    }
    if (column != kLonColumn) return;
    if (!edited_) {
        MoveTo(row + 1, kLatColumn);
        return;
    }
    if (StoreEditedPosition()) {
        MoveTo(row + 1, kLatColumn);
    } else {
        // The cursor goes to the cell that needs mending: the longitude if the latitude reads as a
        // position, else the latitude.
        MoveTo(row,
               ParseTypedPosition(CellItem(Grid, row, kLatColumn)->text(), false, value) == TypedPositionKind::Position
                   ? kLonColumn
                   : kLatColumn);
    }
}

void TListDlg::MoveTo(int row, int column) {
    // Without rows the clamp below would have an upper bound of -1, under its lower one, which
    // std::clamp does not allow.
    if (Grid->rowCount() == 0) return;
    Grid->setCurrentCell(std::clamp(row, 0, Grid->rowCount() - 1), column);
    Grid->setFocus(Qt::OtherFocusReason);
}

void TListDlg::Refuse(const std::string& text) {
    platform::Trace("<TListDlg> " + text);
    if (refuse) refuse(text);
}

void TListDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FillGrid();
    // A second show without a hide in between must not start another timer: its id would replace
    // the first, which could then no longer be stopped.
    if (refreshTimer_ == 0) refreshTimer_ = startTimer(500);
    // The officer types into the list as soon as it opens, the control keyboard's keypad
    // too (positions with their hemisphere letters).
    activateWindow();
    Grid->setFocus(Qt::OtherFocusReason);
    // -1 means that no mode is saved. The check keeps a repeated show from saving the list's own
    // mode 3 as the one hideEvent restores.
    if (keypadBefore_ < 0 && keypadMode && setKeypadMode) {
        keypadBefore_ = keypadMode();
        setKeypadMode(3);
    }
}

void TListDlg::hideEvent(QHideEvent* event) {
    // Closed while it had the keys, the list gives them back to the chart window.
    if (!event->spontaneous() && windowHandle() != nullptr && QGuiApplication::focusWindow() == windowHandle() &&
        parentWidget() != nullptr)
        parentWidget()->window()->activateWindow();
    QDialog::hideEvent(event);
    if (refreshTimer_ != 0) killTimer(refreshTimer_);
    refreshTimer_ = 0;
    if (keypadBefore_ >= 0 && setKeypadMode) setKeypadMode(keypadBefore_);
    keypadBefore_ = -1;
}

void TListDlg::timerEvent(QTimerEvent* event) {
    if (event->timerId() != refreshTimer_) return QDialog::timerEvent(event);
    // Points placed on the chart show up here; a cell being typed into is left alone.
    if (editorOpen_) return;
    // A refill moves the cursor to the last point, so it is done on a change and not at each tick.
    if (EditedObjectId() != filledId_ || EditPointCount != filledCount_) FillGrid();
}
