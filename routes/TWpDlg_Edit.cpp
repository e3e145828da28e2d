// The route table's cell editing: which cells may be edited, the keys, clicks and wheel
// steps on the table, storing an edited cell into the route record and the stored route,
// inserting and deleting waypoints and toggling the leg type.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTimer>
#include <QWheelEvent>

#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/DisplayGlobals.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/NavigationMath.h"
#include "frame/core/SettingsRecord.h"
#include "platform/libs/MessageBox.h"
#include "platform/libs/TypedNumber.h"
#include "routes/IRouteStoreAccess.h"
#include "routes/RouteActivation.h"
#include "routes/RouteCalculation.h"
#include "routes/RouteState.h"
#include "routes/TWpDlg.h"
#include "routes/TWpDlgHost.h"

namespace {

// A rhumb-line leg longer than this becomes a great circle when its type is toggled.
constexpr double kGreatCircleToggleNm = 300.0;

// The clamp keeps a count outside 0 to MaxWaypoints out of the loops, row tests and slot indexes
// built on it; with no route loaded the table counts as empty.
int WaypointCount() { return CurrentRoute != nullptr ? std::clamp<int>(CurrentRoute->count, 0, MaxWaypoints) : 0; }

// An empty slot is marked by both coordinates being 0, which is how GridMouseDown and
// CommitCellEdit clear the slot behind the last waypoint. One coordinate of 0 alone, on the
// equator or the zero meridian, still counts as a position.
bool HasPosition(const WP_typ& wp) { return wp.lat != 0 || wp.lon != 0; }

// A value that fits the record's unsigned 16-bit fields; a negative or huge entry is
// taken as 0 or the largest value.
std::uint16_t ToU16(double v) { return static_cast<std::uint16_t>(std::clamp(v, 0.0, 65535.0)); }

// A cell entry that cannot be taken: said with the column and what it takes, the cell
// keeps its value.
void RefuseCell(int column, const QString& text) {
    // These two words stand for columns without a case of their own below, so the message is
    // complete for whatever column is passed.
    const char* name = "Cell";
    const char* takes = "a number";
    switch (column) {
        case kColLatitude:
            name = "Latitude";
            takes = "degrees and minutes with N or S, as \"59 12.345 N\"";
            break;
        case kColLongitude:
            name = "Longitude";
            takes = "degrees and minutes with E or W, as \"010 30.500 E\"";
            break;
        case kColSpeed:
            name = "Speed";
            takes = "knots from 0.1 to 6553.5 (0 for the route's speed)";
            break;
        case kColLane:
            name = "Lane";
            takes = "nautical miles from 0.00 to 655.35";
            break;
        case kColTurnRadius:
            name = "Turn radius";
            takes = "nautical miles from 0.00 to 655.35";
            break;
        case kColRateOfTurn:
            name = "Rate of turn";
            takes = "degrees per minute above 0";
            break;
        case kColEta:
            name = "ETA";
            takes = "day, hour and minute (day 1 to 31, hour 0 to 23, minute 0 to 59), as \"14 08:30\"";
            break;
        case kColStop:
            name = "Stop";
            takes = "minutes from -32768 to 32767";
            break;
        default:
            break;
    }
    ShowMessageBox(std::string(name) + ": \"" + text.trimmed().toStdString() + "\" is not taken.\nType " + takes +
                       ".\nThe cell is unchanged.",
                   kNumberRefusalCaption, BoxIcon::Warning);
}

// A number that fits a field of `scale` steps per unit in 16 bits.
bool FitsU16(double number, double scale) { return number >= 0.0 && number * scale <= 65535.0; }

// A route loaded from the store with its great-circle legs divided into pieces: its
// positions and legs are the store's, not the table's.
bool LoadedWithGreatCircles(const R_typ& route) {
    for (int i = 0; i < std::clamp<int>(route.count, 0, MaxWaypoints); ++i) {
        // A leg type of 2 or more marks a piece of a divided great circle; types 0 and 1 are the
        // ones ToggleLegType sets. One such leg is enough to lock the positions and texts in
        // CellEditable.
        if (route.wp[i].legType >= 2) return true;
    }
    return false;
}

}  // namespace

// Makes the file-local message reachable through the class, so that an entry refused elsewhere in
// the window reads the same as one refused here.
void TWpDlg::RefuseCellEntry(int column, const QString& text) { RefuseCell(column, text); }

bool ParseTableNumber(const QString& text, double& value) {
    static const QRegularExpression number(QStringLiteral("^\\s*([-+]?\\d*(?:[.,]\\d*)?)"));
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch()) return false;
    QString digits = m.captured(1);
    digits.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    value = digits.toDouble(&ok);
    return ok && std::isfinite(value);
}

bool ParseTableLatitude(const QString& text, bool longitude, std::int32_t& units) {
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(\\d{1,3})\\D+?(\\d{1,2})(?:[.,](\\d{0,3}))?\\D*?([NSEWnsew])?\\s*$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch()) return false;
    const int degrees = m.captured(1).toInt();
    const int minutes = m.captured(2).toInt();
    const QString fraction = m.captured(3);
    const QString hemisphere = m.captured(4).toUpper();
    // Only whole degrees are limited here: "90 30 N" passes and is brought back to 90 by the clamp
    // further down.
    if (minutes > 59 || degrees > (longitude ? 180 : 90)) return false;
    if (!hemisphere.isEmpty() && hemisphere != (longitude ? QStringLiteral("E") : QStringLiteral("N")) &&
        hemisphere != (longitude ? QStringLiteral("W") : QStringLiteral("S")))
        return false;
    double value = degrees + minutes / 60.0;
    // The number of decimals sets the divisor, so "12.3" adds 3/(10 * 60) degrees and "12.300"
    // adds 300/(1000 * 60), the same amount.
    if (!fraction.isEmpty()) value += fraction.toInt() / (std::pow(10.0, fraction.size()) * 60.0);
    // A hair above the typed value: the engine unit's truncation must not show one
    // thousandth of a minute less than was typed.
    value += 0.000008;
    // The sign is applied after the small addition, so that the addition enlarges south and west
    // values too instead of shrinking them.
    const bool negative = hemisphere == QStringLiteral("S") || hemisphere == QStringLiteral("W");
    if (negative) value = -value;
    // The addition above takes an entry of exactly 90 or 180 degrees just past the range, so the
    // limit has to come after it.
    value = std::clamp(value, longitude ? -180.0 : -90.0, longitude ? 180.0 : 90.0);
    units = longitude ? geodesy::LonToUnits(value) : geodesy::LatToUnits(value);
    return true;
}

// Rows count from the route's sailing direction, stored points from the stored order. Forward,
// waypoint 0 is point 1; with a start point inserted at the front the numbers shift by one, so
// waypoint 1 is point 1 and the start itself gets 0, which is no stored point. A reversed route of
// 5 without a start point maps waypoint 0 to point 5 and waypoint 4 to point 1.
int TWpDlg::StoredPointNumber(int w) {
    if (CurrentRoute == nullptr) return w + 1;
    const bool start = CurrentRoute->startPointInserted != 0;
    if (RouteForward) return start ? w : w + 1;
    const int count = WaypointCount();
    return start ? count - w - 1 : count - w;
}

// Rows are 1-based here. Tests run from the fixed ones (columns that only show results) to those
// that depend on the edit box and the route's state, and the first that fails locks the cell.
bool TWpDlg::CellEditable(int row, int column) const {
    if (CurrentRoute == nullptr || row < 1) return false;
    if (column <= 1 || column == kColDistance || column == kColCourse || column == kColRowCode) return false;
    if ((column == kColLatitude || column == kColLongitude) && !ckEditWp->isChecked()) return false;
    const R_typ& route = *CurrentRoute;
    // Speed and the columns after it, except the text, stay editable on such a route.
    if (route.mode == kRouteReady && LoadedWithGreatCircles(route) && (column < kColSpeed || column == kColText))
        return false;
    // Rows beyond the waypoints hold nothing to edit, except the row of the next
    // waypoint while a route is drawn.
    const int count = WaypointCount();
    // With 3 waypoints, rows 1 to 3 can be edited, and row 4 as well while the route is being
    // drawn.
    if (row > count + (route.mode == kRouteDrawing ? 1 : 0)) return false;
    return true;
}

bool TWpDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::LayoutRequest && watched->objectName() == QStringLiteral("pnStrip")) {
        // The window is never narrower than the widest group of the strip above the table
        // (the strip wraps the others): squeezed, its names ("Speed", "Lane", "Turn")
        // shrank to a few pixels and its editors overlapped.
        if (const QLayout* row = static_cast<QWidget*>(watched)->layout())
            setMinimumWidth(std::max(row->minimumSize().width(), keysOverRows_ ? minimumWidth() : 0));
        // The defaults' title (the language switch sets it) stands left of their editors
        // in the room it needs. A style sheet would pin the day colours on the editors and
        // their names, whatever palette the scheme sets later.
        if (QLayout* defaults = gbDefault->layout()) {
            const int room = QFontMetrics(gbDefault->font()).horizontalAdvance(gbDefault->title()) + 8;
            // Margins are set only when the needed room has changed, because new margins
            // invalidate the layout and can bring further layout requests.
            if (defaults->contentsMargins().left() != room) {
                defaults->setContentsMargins(room, 0, 2, 0);
                gbDefault->update();
            }
        }
        // New captions may take another row.
        LayOutStrip();
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (auto* editor = qobject_cast<QLineEdit*>(watched);
            editor != nullptr && watched->objectName() == QStringLiteral("GridEditor")) {
            // The key is judged by the grid's current column, since the editor itself does not
            // know which cell it edits.
            const int column = Grid->currentColumn();
            if (GridKeyPress(column, key->text())) {
                // The letter goes in first; then the entry ends as with Enter.
                QPointer<QLineEdit> guard(editor);
                // A zero timer runs once this key press has been delivered, when the line edit
                // already holds the letter. The editor may be gone by then, hence the guard.
                QTimer::singleShot(0, this, [this, guard] {
                    if (guard.isNull()) return;
                    enterPressed_ = true;
                    // Commit comes before close: the model has to take the text while the editor
                    // still exists.
                    emit Grid->itemDelegate()->commitData(guard.data());
                    emit Grid->itemDelegate()->closeEditor(guard.data(), QAbstractItemDelegate::SubmitModelCache);
                });
            }
            // False lets the line edit insert the character itself.
            return false;
        }
        if (watched == Grid) {
            switch (key->key()) {
                case Qt::Key_Insert:
                case Qt::Key_Delete:
                    GridKeyDown(key->key());
                    return true;
                case Qt::Key_Up:
                case Qt::Key_Right:
                case Qt::Key_Down:
                    // These arrow keys store a pending edit, such as one made with the wheel, and
                    // are then swallowed, so they do not move the selection.
                    if (EditPending) CommitCellEdit();
                    return true;
                case Qt::Key_Escape:
                    hide();
                    return true;
                default:
                    break;
            }
        }
    }
    if (event->type() == QEvent::KeyRelease) {
        // Releases are used rather than presses because the line edit's text already contains the
        // typed character by then.
        if (watched == edSpd) edSpdKeyUp();
        if (watched == edIdx) edIdxKeyUp();
        if (watched == edTurn) edTurnKeyUp();
        if (watched == edEta) edEtaKeyUp();
    }
    if (watched == Grid->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            // The chart's route highlight follows the table while the pointer is over it.
            RouteGridHover = 1;
            Host().PointerOverTable();
        } else if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex index = Grid->indexAt(mouse->position().toPoint());
            if (index.isValid() && mouse->button() == Qt::LeftButton) {
                if (event->type() == QEvent::MouseButtonPress) {
                    // Model rows count from 0, the window's handlers from 1. The pressed cell is
                    // remembered so that a release counts only on the same cell: a press on one
                    // row dragged to another toggles no leg type.
                    pressedCell_ = {index.row() + 1, index.column()};
                    GridMouseDown(index.row() + 1, index.column());
                } else if (pressedCell_ == std::pair{index.row() + 1, index.column()}) {
                    GridMouseUp(index.row() + 1, index.column());
                }
            }
        } else if (event->type() == QEvent::Wheel) {
            // Consumed here, so the wheel steps the selected cell's value instead of scrolling the
            // table.
            GridMouseWheel(static_cast<QWheelEvent*>(event)->angleDelta().y() > 0);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Keys without text, such as Shift or the arrows, leave both flags alone. Any other key sets them,
// and CommitCellEdit parses the cell's text only when Typing is set. A hemisphere letter ends the
// entry only in its own column: "N" does so in latitude but is plain text elsewhere.
bool TWpDlg::GridKeyPress(int column, const QString& text) {
    if (text.isEmpty()) return false;
    EditPending = true;
    Typing = true;
    const QString letter = text.toUpper();
    if (column == kColLatitude && (letter == QStringLiteral("N") || letter == QStringLiteral("S"))) return true;
    if (column == kColLongitude && (letter == QStringLiteral("E") || letter == QStringLiteral("W"))) return true;
    return false;
}

void TWpDlg::GridEnterPressed() {
    // Copied before the commit, which overwrites EditRow and EditColumn when the route's defaults
    // were changed.
    const int row = EditRow;
    const int column = EditColumn;
    CommitCellEdit();
    const int w = row - 1;
    // The chart moves only if it is not following the ship, no point is being moved, and the
    // waypoint lies outside the visible area; otherwise entering a value would disturb the view.
    if (CurrentRoute != nullptr && w >= 0 && w < WaypointCount() && !Host().FollowingShip() && MovingPointIndex <= 0) {
        const WP_typ& wp = CurrentRoute->wp[w];
        if (HasPosition(wp) && !Host().InChartView({wp.lon, wp.lat})) Host().CentreChartOn({wp.lon, wp.lat});
    }
    // Positions can be typed in one run: latitude of row 3, longitude of row 3, latitude of row 4.
    // On the last row the selection goes back to that row's latitude, and the inner maximum keeps
    // the row at 1 or more for an empty table.
    if (column == kColLatitude)
        SelectCell(row, kColLongitude);
    else if (column == kColLongitude)
        SelectCell(std::min(row + 1, std::max(Grid->rowCount(), 1)), kColLatitude);
    Host().SetTableRefreshDelay(1);
}

void TWpDlg::GridSelectCell(int row, int column) {
    // Leaving a cell with the mouse or by code stores its edit just as Enter does. The commit
    // works from EditRow and EditColumn, not from the selection, so it still hits the cell that
    // was edited.
    if (EditPending) {
        CommitCellEdit();
        Host().SetTableRefreshDelay(1);
    }
    SelectedRow = row;
    SelectedColumn = column;
    if (Shown) TakeKeypadFor(column);
    Grid->viewport()->update();
}

void TWpDlg::GridMouseDown(int row, int column) {
    if (CurrentRoute == nullptr) return;
    R_typ& route = *CurrentRoute;
    const int count = WaypointCount();
    // The row behind the last waypoint shows a slot that may hold leftovers, so it is emptied
    // before use. The count test keeps the index inside the slot array.
    if (row == count + 1 && count < RouteSlotCount) {
        route.wp[count].lon = route.wp[count].lat = 0;
        Calc().RecalculateLeg(count - 1);
    }
    const int w = row - 1;
    if (!Host().FollowingShip() && column > 1 && w >= 0 && w < count && MovingPointIndex <= 0) {
        const WP_typ& wp = route.wp[w];
        if (HasPosition(wp) && !Host().InChartView({wp.lon, wp.lat})) Host().CentreChartOn({wp.lon, wp.lat});
    }
    // The column decides what a pick on the chart will fill in. Column 0 matches no branch and
    // leaves the pick mode as it was.
    if (column == kColLatitude || column == kColLongitude)
        Host().SetChartPickMode(3);
    else if (column >= kColSpeed && column <= kColStop)
        Host().SetChartPickMode(1);
    else if (column == kColText)
        Host().SetChartPickMode(2);
    else if (column > 0)
        Host().SetChartPickMode(0);
}

void TWpDlg::GridMouseUp(int row, int column) {
    // Only column 1 reacts, and a route in mode kRouteReady keeps its leg types.
    if (column != 1 || CurrentRoute == nullptr || CurrentRoute->mode == kRouteReady) return;
    const int w = row - 1;
    if (w < 0 || w >= WaypointCount()) return;
    ToggleLegType(w);
}

void TWpDlg::ToggleLegType(int w) {
    R_typ& route = *CurrentRoute;
    WP_typ& wp = route.wp[w];
    // Any type other than 0 falls back to 0; type 0 becomes 1 only above the limit. A 450 NM leg
    // therefore alternates between 1 and 0, while a 120 NM leg stays 0 however often it is
    // clicked.
    wp.legType = (wp.legType == 0 && wp.legDistance > kGreatCircleToggleNm) ? 1 : 0;
    Calc().RecalculateLeg(w);
    WriteStoredPoint(w);
    Calc().RecalculateRoute(true);
    Host().RequestOverlayRedraw();
}

// Steps the selected cell's shown text, not the record: "12.5 kn" becomes "12.6 kn" and is marked
// as a pending edit. The record changes at the next CommitCellEdit, so several wheel steps end in
// one store and one recalculation.
void TWpDlg::GridMouseWheel(bool up) {
    const int row = SelectedRow;
    const int column = SelectedColumn;
    double step = 0;
    const char* format = nullptr;
    switch (column) {
        case kColSpeed:
            step = 0.1;
            format = "%.1f kn";
            break;
        case kColLane:
        case kColTurnRadius:
            step = 0.01;
            format = "%.2f NM";
            break;
        case kColStop:
            step = 1;
            format = "%.0f mi";
            break;
        default:
            return;
    }
    QTableWidgetItem* item = Grid->item(row - 1, column);
    if (item == nullptr || !CellEditable(row, column)) return;
    double value = 0;
    if (!ParseTableNumber(item->text(), value)) value = 0;
    if (up) {
        value += step;
    } else {
        // Downward steps stop at 0. A cell already at 0 or below is left as it is, with nothing
        // marked as pending.
        if (value < 0) value = 0;
        if (value == 0) return;
        value = std::max(0.0, value - step);
    }
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    const bool was = filling_;
    // Setting the text raises the table's change signal, which must not be taken for a user's
    // edit. The earlier state is restored rather than cleared, in case the grid was already being
    // filled.
    SetFilling(true);
    item->setText(QString::fromLatin1(text));
    SetFilling(was);
    EditRow = row;
    EditColumn = column;
    EditText = item->text();
    EditPending = true;
    // Without this flag the commit would skip StoreCellValue and the stepped value would be lost.
    Typing = true;
}

void TWpDlg::GridKeyDown(int key) {
    if (CurrentRoute == nullptr || SelectedColumn < kColLatitude) return;
    // Row 1 is excluded: InsertWaypoint needs a waypoint before the selected one to find the
    // midpoint.
    if (!ckEditWp->isChecked() || SelectedRow <= 1) return;
    const int w = SelectedRow - 1;
    if (key == Qt::Key_Insert && w < WaypointCount()) InsertWaypoint(w);
    if (key == Qt::Key_Delete && w < WaypointCount()) DeleteWaypoint(w);
}

void TWpDlg::InsertWaypoint(int w) {
    R_typ& route = *CurrentRoute;
    if (WaypointCount() >= MaxWaypoints) return;
    const WP_typ& a = route.wp[w - 1];
    const WP_typ& b = route.wp[w];
    // The sum is formed in 64 bits because two coordinates can exceed 32: 2,000,000,000 +
    // 1,000,000,000 does not fit, though their mean of 1,500,000,000 does.
    const geodesy::UnitPoint middle{static_cast<std::int32_t>((static_cast<std::int64_t>(a.lon) + b.lon) / 2),
                                    static_cast<std::int32_t>((static_cast<std::int64_t>(a.lat) + b.lat) / 2)};
    Host().SetChartCursor(middle);
    if (store_ != nullptr) store_->InsertDeletePoint(w, true, middle);
    // Raised before the recalculation, which has to cover the added waypoint.
    route.count = std::min(WaypointCount() + 1, MaxWaypoints);
    Calc().RecalculateRoute(true);
    if (store_ != nullptr) store_->RedrawRouteObject();
    Host().RequestOverlayRedraw();
}

void TWpDlg::DeleteWaypoint(int w) {
    R_typ& route = *CurrentRoute;
    if (store_ != nullptr) store_->InsertDeletePoint(w + 1, false, {});
    // Waypoints behind the deleted one move down an index, so these two indexes follow: deleting
    // waypoint 2 with the next stop at 5 makes it 4.
    if (w < NextStopWaypoint) {
        --NextStopWaypoint;
        --SelectedWaypoint;
    }
    // The required arrival stays on its waypoint: its row moves up with it, and goes
    // with the waypoint itself.
    RouteCalculation& calc = Calc();
    // requiredArrivalWaypoint is 1-based while w is 0-based. With the requirement on row 5,
    // deleting row 3 moves it to row 4, deleting row 5 clears it to -1, and deleting row 6 changes
    // nothing.
    if (calc.requiredArrivalWaypoint >= 1) {
        if (w + 1 < calc.requiredArrivalWaypoint)
            --calc.requiredArrivalWaypoint;
        else if (w + 1 == calc.requiredArrivalWaypoint)
            calc.requiredArrivalWaypoint = -1;
    }
    route.count = std::max(WaypointCount() - 1, 0);
    calc.RecalculateRoute(true);
    if (store_ != nullptr) store_->RedrawRouteObject();
    Host().RequestOverlayRedraw();
}

void TWpDlg::CentreOnWaypoint(int w) {
    if (CurrentRoute == nullptr || w < 0 || w >= WaypointCount()) return;
    const WP_typ& wp = CurrentRoute->wp[w];
    // Centres even when the waypoint is already in view, unlike the clicks and Enter, which test
    // InChartView first.
    if (HasPosition(wp)) Host().CentreChartOn({wp.lon, wp.lat});
}

// --- storing an edit ---------------------------------------------------------------------

void TWpDlg::StoreCellValue(int w, int column, const QString& text) {
    // The caller guarantees a route and a valid slot. A refused entry returns before any field is
    // changed. Apart from the text, which goes to the store here, values reach the stored route
    // through the WriteStoredPoint call that follows in CommitCellEdit.
    R_typ& route = *CurrentRoute;
    WP_typ& wp = route.wp[w];
    double number = 0;
    switch (column) {
        case kColLatitude:
        case kColLongitude: {
            std::int32_t units = 0;
            if (!ParseTableLatitude(text, column == kColLongitude, units)) return RefuseCell(column, text);
            (column == kColLatitude ? wp.lat : wp.lon) = units;
            break;
        }
        case kColSpeed:
            if (!ParseTableNumber(text, number) || !FitsU16(number, 10)) return RefuseCell(column, text);
            // Held in tenths of a knot, rounded by the added half: 12.36 gives 123.6 + 0.5, cut to
            // 124. At the top of the range 6553.5 gives 65535.5, which ToU16 holds at 65535.
            wp.speed = ToU16(number * 10 + 0.5);
            Host().RouteChanged();
            break;
        case kColLane:
            if (!ParseTableNumber(text, number) || !FitsU16(number, 100)) return RefuseCell(column, text);
            // Held in hundredths of a nautical mile: 0.25 becomes 25. Unlike a speed, a new lane
            // or turn radius also marks the route's check as pending.
            wp.lane = ToU16(number * 100 + 0.5);
            Host().RouteChanged();
            route.checkPending = 1;
            break;
        case kColTurnRadius:
            if (!ParseTableNumber(text, number) || !FitsU16(number, 100)) return RefuseCell(column, text);
            wp.turnRadius = ToU16(number * 100 + 0.5);
            Host().RouteChanged();
            route.checkPending = 1;
            break;
        case kColRateOfTurn: {
            if (!ParseTableNumber(text, number)) return RefuseCell(column, text);
            const double rate = std::trunc(number * 10 + 0.5);  // 0.1 degree per minute
            // A rate of 0 (or less) gives no radius: the turn stays as it was.
            if (rate <= 0 || rate > 2147483647.0) return RefuseCell(column, text);
            wp.rateOfTurn = static_cast<std::int32_t>(rate);
            const double speed = EffectiveSpeedKn(route, w) * 10.0;  // 0.1 kn
            // Radius is speed divided by angular rate. With both inputs in tenths, the factor 0.6
            // (60 minutes per hour over 100) gives hundredths of a nautical mile, and 0.0174533
            // turns degrees into radians. At 12 kn and 10 degrees per minute, 120 / (100 *
            // 0.0174533 * 0.6) is 114.6, stored as 114, or 1.14 NM.
            wp.turnRadius = ToU16(speed / (rate * 0.0174533 * 0.6));
            route.checkPending = 1;
            break;
        }
        case kColEta: {
            static const QRegularExpression eta(QStringLiteral("^\\s*(\\d{1,2})\\D+(\\d{1,2})\\D+(\\d{1,2})\\s*$"));
            const QRegularExpressionMatch m = eta.match(text);
            RouteCalculation& calc = Calc();
            // A cell of no digits but zeros, or a day 0, clears the required arrival; a
            // time half typed is refused.
            static const QRegularExpression nonZeroDigit(QStringLiteral("[1-9]"));
            // "00 00:00" matches and clears through its day 0, an empty cell clears because it has
            // no digit from 1 to 9, and "14 08:" is refused.
            if (!m.hasMatch() && text.contains(nonZeroDigit)) return RefuseCell(column, text);
            const int day = m.hasMatch() ? m.captured(1).toInt() : 0;
            if (day == 0) {
                calc.requiredArrivalWaypoint = -1;
                break;
            }
            const int hour = m.captured(2).toInt();
            const int minute = m.captured(3).toInt();
            if (day > 31 || hour > 23 || minute > 59) return RefuseCell(column, text);
            // A clock set on the calculation replaces the system time, so the date logic can run
            // at a chosen moment.
            const std::time_t now = calc.clock ? calc.clock() : std::time(nullptr);
            const int zone = SettingsRecord.wp_t_eta;
            // The table shows ETAs at UTC minus the zone value: the entry is read the same
            // way, so that it shows as typed.
            const std::time_t shownNow = now - static_cast<std::time_t>(zone) * 3600;
            std::tm today{};
            gmtime_r(&shownNow, &today);
            std::tm at{};
            at.tm_year = today.tm_year;
            at.tm_mon = today.tm_mon;
            // A day before today's day of the month is next month's: a required arrival
            // is never in the past.
            if (day < today.tm_mday) ++at.tm_mon;
            at.tm_mday = day;
            at.tm_hour = hour;
            at.tm_min = minute;
            at.tm_sec = 1;
            at.tm_isdst = 0;
            // timegm() reads the fields as UTC, so the computer's own time zone has no influence;
            // the table's zone is added separately below.
            const std::time_t t = timegm(&at);
            if (t == static_cast<std::time_t>(-1)) {
                calc.requiredArrivalWaypoint = -1;
                break;
            }
            // Undoes the shift made for shownNow. With a zone value of -1, "14 08:30" is 07:30 UTC
            // on the 14th.
            calc.requiredArrivalTime = t + static_cast<std::time_t>(zone) * 3600;
            // The calculation holds a single required arrival, so an entry in another row replaces
            // the earlier one.
            calc.requiredArrivalWaypoint = w + 1;
            break;
        }
        case kColStop: {
            if (!ParseTableNumber(text, number) || number < -32768.0 || number > 32767.0)
                return RefuseCell(column, text);
            // The range test above makes this cast fit; fractions are cut, so 12.9 becomes 12.
            wp.stopTime = static_cast<std::int16_t>(number);
            Host().RouteChanged();
            const int before = NextStopWaypoint;
            // A new stop time can change which waypoint is the next stop. It is looked up again
            // only for the primary route, and the chart is redrawn only if it moved.
            if (CurrentRoute == &PrimaryRoute) NextStopWaypoint = FindNextStopWaypoint();
            if (NextStopWaypoint != before) Host().RequestOverlayRedraw();
            break;
        }
        case kColText:
            // CellEditable does not ask for the edit box in the text column, so the test is made
            // here; without the tick the text is dropped without a message.
            if (!ckEditWp->isChecked()) return;
            wp.text.Assign(text.toStdString());
            if (store_ != nullptr && route.id != 0 && route.id != TemporaryRouteId)
                store_->WriteWaypointText(route.id, StoredPointNumber(w), text.toStdString());
            break;
        default:
            break;
    }
}

void TWpDlg::WriteStoredPoint(int w) {
    if (CurrentRoute == nullptr || w < 0 || w >= RouteSlotCount) return;
    R_typ& route = *CurrentRoute;
    const WP_typ& wp = route.wp[w];
    // Besides these conditions, ids 0 and TemporaryRouteId are left out below: edits to such
    // routes stay in the record.
    if (!HasPosition(wp) || !ckEditWp->isChecked() || TemporaryChange != 0 || store_ == nullptr) return;
    if (route.id == 0 || route.id == TemporaryRouteId) return;
    StoredPointUpdate update;
    const StoredPointUpdate::Leg leg{wp.lane, wp.speed, wp.legType, wp.checkBits};
    // With changed defaults the target is stored point 1, which need not be waypoint w, so sending
    // this position could move the wrong point.
    if (!DefaultsChanged) update.position = geodesy::UnitPoint{wp.lon, wp.lat};
    // In a reversed route the leg's values belong to the neighbouring stored point. With 5
    // waypoints and no start point, waypoint 1 is point 4 and its leg goes to point 5, in the
    // second update below.
    if (RouteForward) update.leg = leg;
    update.turn = StoredPointUpdate::Turn{wp.turnRadius, wp.stopTime};
    if (DefaultsChanged)
        update.defaults = StoredPointUpdate::Defaults{ToU16(route.defaultTurnRadius), ToU16(route.defaultLane),
                                                      ToU16(route.defaultSpeed)};
    const int p = DefaultsChanged ? 1 : StoredPointNumber(w);
    if (store_->UpdateRoutePoint(route.id, p, update)) {
        if (!RouteForward) {
            StoredPointUpdate following;
            following.leg = leg;
            store_->UpdateRoutePoint(route.id, p + 1, following);
        }
    } else if (route.mode == kRouteDrawing && w >= WaypointCount()) {
        // Reached when the update fails for the row behind the last waypoint of a route being
        // drawn: the typed position becomes a new waypoint.
        store_->AddDrawnWaypoint({wp.lon, wp.lat});
        store_->RedrawRouteObject();
    }
}

void TWpDlg::CommitCellEdit() {
    // Cleared first, so that a selection change during the store or the recalculation does not
    // start a second commit.
    EditPending = false;
    if (CurrentRoute == nullptr) return;
    R_typ& route = *CurrentRoute;
    // A change of the defaults passes through the same path as a cell edit. Row 1 leads to a valid
    // slot, and column 0 has no case in StoreCellValue, so no cell value is touched.
    if (DefaultsChanged) {
        EditRow = 1;
        EditColumn = 0;
    }
    const int w = EditRow - 1;
    if (w < 0 || w >= RouteSlotCount - 1) return;
    if (Typing) {
        Typing = false;
        StoreCellValue(w, EditColumn, EditText);
    }
    // Runs even when nothing was typed or the entry was refused; it then writes the values the
    // record already holds.
    WriteStoredPoint(w);
    const int count = WaypointCount();
    if (route.mode == kRouteDrawing) {
        // Must follow WriteStoredPoint, which reads the position typed into the row behind the
        // last waypoint from the record before the slot is emptied.
        route.wp[count].lon = route.wp[count].lat = 0;
        Calc().RecalculateLeg(count - 1);
        // The last waypoint of a route being drawn has no next waypoint yet, so its turn start is
        // set to the chart cursor.
        if (w == count - 1 && count > 0) {
            const geodesy::UnitPoint cursor = Host().ChartCursor();
            route.wp[w].turnStartLon = cursor.lon;
            route.wp[w].turnStartLat = cursor.lat;
        }
    }
    const geodesy::UnitPoint cursor = Host().ChartCursor();
    // All turns are computed again, because a moved waypoint also changes the course angles at its
    // neighbours.
    for (int i = 0; i < count; ++i) CalcWaypointTurn(i, cursor);
    Host().RequestOverlayRedraw();
    // Both flags are dropped only now, since WriteStoredPoint above still chooses its target and
    // contents by DefaultsChanged.
    DefaultsChanged = false;
    Calc().defaultsEdited = false;
    Calc().RecalculateRoute(true);
}
