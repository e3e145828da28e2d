/*
 * Fills a grid with the cautions and dangers of the look-ahead or of one route check and turns a
 * selected row into actions on the chart. FormLoad rebuilds the rows through SetRow, which stores
 * each row's object beside its texts, so painting, selection and clicks can find the object again
 * by row number. A route listing goes through ListRoute, which also sets check bits on that
 * route's waypoints. Show, hide, resize, mouse and key events from Qt lead to the Form and Grid
 * methods, which reach the chart, inspector and buttons through AlarmWindowHost().
 * AlertsWindowMode must be set before the window is shown or refreshed, because it picks the lists
 * and the meaning of a click.
 */
#include "alarms/TAlarmDlg.h"

#include <algorithm>
#include <cctype>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTableWidget>

#include "alarms/AlarmWindowHost.h"
#include "alarms/ColouredGridDelegate.h"
#include "alarms/GridColumnsFit.h"
#include "alarms/ObjectClassNames.h"
#include "chartdisplay/OverlayColors.h"
#include "chartdisplay/RouteLegs.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/LanguageTexts.h"

std::uint8_t RouteWaypointOffsetFlag = 0;

namespace {

constexpr int kInspectorHeight = 212;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The number and " +  " or " =  " at the start of a route row; 0 when there is none.
std::size_t RoutePrefixLength(const QString& text) {
    // Both the digits and the sign with its blanks must match, so a class name that merely starts
    // with a number is not cut. For "12 +  Wreck" the digits end at 2 and the four characters
    // after them match, giving 6, the index of "W".
    int i = 0;
    while (i < text.size() && text[i].isDigit()) ++i;
    if (i == 0) return 0;
    if (text.mid(i, 4) == QStringLiteral(" +  ") || text.mid(i, 4) == QStringLiteral(" =  ")) return i + 4;
    return 0;
}

// Any mode but the secondary one gives the primary route, look-ahead included, so callers test for
// a route mode first.
R_typ& RouteOfMode(int mode) { return mode == TAlarmDlg::kSecondaryRouteMode ? SecondaryRoute : PrimaryRoute; }

}  // namespace

// The delegate's colour function reads rowObjects_, FirstRowCount and the cell texts at paint
// time, so those must agree with each other whenever the grid repaints.
TAlarmDlg::TAlarmDlg(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("TAlarmDlg"));
    setWindowTitle(QStringLiteral("Antigrounding alerts"));
    // Runs while Grid is still null. That works because Qt holds back the resize event of a hidden
    // widget until it is shown, and by then FormResize has a grid to size.
    resize(452, 212);
    QFont font(QStringLiteral("Haettenschweiler"));
    font.setPixelSize(20);
    setFont(font);

    Grid = new QTableWidget(7, 3, this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setGeometry(0, 0, 452, 212 - 27);
    Grid->verticalHeader()->hide();
    Grid->verticalHeader()->setDefaultSectionSize(24);
    Grid->horizontalHeader()->setFixedHeight(24);
    Grid->horizontalHeader()->setSectionsMovable(true);
    const int widths[] = {283, 66, 96};
    for (int c = 0; c < 3; ++c) Grid->setColumnWidth(c, widths[c]);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    WordColumnHeads();
    Grid->setItemDelegate(new ColouredGridDelegate(
        [this](int tableRow, int column) -> std::optional<GridCellColours> {
            // The tests below run in order of precedence: spare row, selected row, danger, caution
            // without a depth, failed check, other caution. Table row 0 is grid row 1.
            const int row = tableRow + 1;
            if (ObjectOfRow(row) == nullptr) return std::nullopt;
            const QPalette palette = QApplication::palette();
            if (Grid->currentRow() == tableRow) {
                return GridCellColours{palette.color(QPalette::Highlight), palette.color(QPalette::HighlightedText)};
            }
            const GridCellColours danger{OverlayColour(1), OverlayColour(30)};
            // With two cautions listed FirstRowCount is 3, so grid rows 1 and 2 pass on to the
            // next tests and row 3 is the first danger.
            if (row - HeaderOffset >= FirstRowCount) return danger;
            // A caution whose depth column reads "---" is drawn in the danger colours too.
            if (Cell(2, row) == QStringLiteral("---")) return danger;
            const QString text = Cell(column, row);
            // The route prefix is skipped first, since a failed check there reads "5 =  ! ...".
            // The test looks at the cell being painted, so the other columns of such a row don't
            // take this colour from it.
            if (text.mid(static_cast<int>(RoutePrefixLength(text))).startsWith(QLatin1Char('!'))) {
                return GridCellColours{palette.color(QPalette::Button), Qt::black};
            }
            return GridCellColours{OverlayColour(30), Qt::black};
        },
        true, Grid));
    // Mouse presses arrive at the viewport and keys at the table itself, hence a filter on both.
    Grid->viewport()->installEventFilter(this);
    Grid->installEventFilter(this);
}

std::string TAlarmDlg::CaptionText(int number) {
    if (number == 14) return LanguageTextOr(langtext::kAlertsLookAhead, "Anti-grounding: look-ahead");
    if (number == 15) return LanguageTextOr(langtext::kAlertsRouteCheck, "Anti-grounding: route check");
    return "Anti-grounding";
}

// Without a reason in the marker the result is "! Invalid check! ( leg too long ) !" in English. A
// reason given by the marker is inserted as it stands, untranslated.
std::string TAlarmDlg::FailedCheckText(const TDangerObject& marker) {
    // The marks around the words stay: a row that starts with "!" is drawn as a failed check.
    const std::string reason =
        marker.failureReason.empty() ? LanguageFileText("AlarmList", "g5", "leg too long") : marker.failureReason;
    return "! " + LanguageFileText("AlarmList", "g4", "Invalid check!") + " ( " + reason + " ) !";
}

void TAlarmDlg::SetLookAheadLists(const DangerList& dangers, const DangerList& cautions) {
    LookAheadDangers = dangers;
    LookAheadCautions = cautions;
    // An open look-ahead listing shows the lists as they are now: a danger the look-ahead
    // no longer finds leaves the window with the alarm.
    if (isVisible() && AlertsWindowMode == kLookAheadMode) FormLoad(false);
}

int TAlarmDlg::RowCount() const { return Grid->rowCount() + 1; }

QString TAlarmDlg::Cell(int column, int row) const {
    if (row == 0) {
        const QTableWidgetItem* header = Grid->horizontalHeaderItem(column);
        return header != nullptr ? header->text() : QString();
    }
    const QTableWidgetItem* item = Grid->item(row - 1, column);
    return item != nullptr ? item->text() : QString();
}

// The pointer leads into rowObjects_, so it is valid only until the next FormLoad clears and
// refills that vector. Grid row 1 maps to element 0.
const TDangerObject* TAlarmDlg::ObjectOfRow(int row) const {
    const int r = row - HeaderOffset;
    if (r < 1 || r > static_cast<int>(rowObjects_.size())) return nullptr;
    return &rowObjects_[static_cast<std::size_t>(r - 1)];
}

// Call with consecutive rows from 1 after rowObjects_ is cleared: the object is appended, not
// stored by row, so a skipped or repeated row would pair later rows with the wrong object.
void TAlarmDlg::SetRow(int row, const std::string& first, const TDangerObject& object) {
    if (Grid->rowCount() < row) Grid->setRowCount(row);
    // A depth range ("3.6 to 5.4") is said in the language in use.
    std::string depth = object.depthText;
    if (const std::size_t to = depth.find(" to "); to != std::string::npos)
        depth.replace(to, 4, " " + LanguageFileText("AlarmList", "g6", "to") + " ");
    const QString texts[] = {Q(first), Q(depth), Q(object.databaseName)};
    for (int c = 0; c < 3; ++c) {
        QTableWidgetItem* item = Grid->item(row - 1, c);
        if (item == nullptr) Grid->setItem(row - 1, c, item = new QTableWidgetItem);
        item->setText(texts[c]);
    }
    rowObjects_.push_back(object);
}

// `row` is the next free grid row on entry and on return. Cautions must be written before dangers,
// because a single boundary, FirstRowCount, separates the two.
void TAlarmDlg::ListRoute(int mode, int& row) {
    const bool primary = mode == kPrimaryRouteMode;
    R_typ& route = RouteOfMode(mode);
    const DangerList& cautions = primary ? Route1Cautions : Route2Cautions;
    const DangerList& dangers = primary ? Route1Dangers : Route2Dangers;
    // Clamping keeps every later waypoint index inside the route's slots, whatever count holds.
    const int count = std::clamp(std::int32_t{route.count}, 0, RouteSlotCount);
    // Index of the last leg: 5 waypoints have legs 0 to 3, so lastLeg is 3. With fewer than two
    // waypoints it is negative and no caution is listed.
    const int lastLeg = count - 2;

    // Adds to the bits already there, so one waypoint can carry caution, danger and failed marks
    // together. FormLoad has cleared them beforehand.
    const auto mark = [&](const TDangerObject& o, std::uint8_t bit) {
        int waypoint = o.legIndex;
        // With the flag at 0, a turning-area result of leg index 3 marks slot 2, while a leg
        // result of index 3 marks slot 3. Index 0 becomes -1 and the range test below drops the
        // mark, though the row is still listed.
        if (o.onWaypoint && RouteWaypointOffsetFlag == 0) --waypoint;
        if (waypoint >= 0 && waypoint < count) route.wp[waypoint].checkBits |= bit;
    };
    // Numbers are 1-based waypoint numbers that GridMouseDown reads back. Leg index 3 gives "4 +
    // " for a turning area and "5 =  " for the leg, named after the waypoint at its end.
    const auto prefix = [](const TDangerObject& o) {
        return o.onWaypoint ? std::to_string(o.legIndex + 1) + " +  " : std::to_string(o.legIndex + 2) + " =  ";
    };

    for (const TDangerObject& o : cautions) {
        if (o.legIndex < 0 || o.legIndex > lastLeg) continue;
        // A failed check is shown as failed on either route, never as an unknown object.
        if (o.IsFailureMarker()) {
            SetRow(row++, prefix(o) + FailedCheckText(o), o);
            mark(o, o.onWaypoint ? kCheckCornerNotChecked : kCheckNotChecked);
        } else {
            SetRow(row++, prefix(o) + GetObjectClassName(o.classCode), o);
            mark(o, o.onWaypoint ? kCheckCornerCaution : kCheckCaution);
        }
    }
    FirstRowCount = row;
    for (const TDangerObject& o : dangers) {
        if (o.legIndex < 0 || (primary && o.legIndex > lastLeg)) continue;
        const std::string name = o.IsFailureMarker() ? FailedCheckText(o) : GetObjectClassName(o.classCode);
        SetRow(row++, prefix(o) + name, o);
        mark(o, o.onWaypoint ? kCheckCornerDanger : kCheckDanger);
    }
    (primary ? Route1ResultRows : Route2ResultRows) = row - 1;
}

// Rebuilds everything from the stored lists, so it can be called again at any time. The objects
// are cleared together with the cells to keep the two in step.
void TAlarmDlg::FormLoad(bool refresh) {
    int row = 1;
    HeaderOffset = 0;
    rowObjects_.clear();
    Grid->clearContents();
    Grid->setRowCount(1);

    const int mode = AlertsWindowMode;
    if (mode == kPrimaryRouteMode || mode == kSecondaryRouteMode) {
        // The marks of the route listed: clearing the current route's instead would wipe
        // the other route's marks when a pending check of that route reports.
        R_typ& route = RouteOfMode(mode);
        // Clears every slot, also those beyond the route's count, so no mark of an earlier, longer
        // route remains.
        for (WP_typ& wp : route.wp) {
            wp.checkBits = 0;
            wp.positionPending = 0;
        }
        // Must come before ListRoute, which reads these same lists. Without refresh the results
        // stored earlier are listed again.
        if (refresh) {
            DangerList& dangers = mode == kPrimaryRouteMode ? Route1Dangers : Route2Dangers;
            DangerList& cautions = mode == kPrimaryRouteMode ? Route1Cautions : Route2Cautions;
            AlarmWindowHost().CopyRouteCheckResults(dangers, cautions);
        }
        ListRoute(mode, row);
    } else {
        for (const TDangerObject& o : LookAheadCautions) {
            SetRow(row++, o.IsFailureMarker() ? FailedCheckText(o) : GetObjectClassName(o.classCode), o);
        }
        FirstRowCount = row;
        for (const TDangerObject& o : LookAheadDangers) {
            SetRow(row++, o.IsFailureMarker() ? FailedCheckText(o) : GetObjectClassName(o.classCode), o);
        }
    }

    // `row` is one past the last row filled, which equals the row count with the header. Three
    // objects give 4, so 3 table rows; an empty listing gives 2, leaving one blank table row.
    const int rows = std::max(row, 2);
    const int current = Grid->currentRow() + 1;
    Grid->setRowCount(rows - 1);
    if (current >= rows) Grid->setCurrentCell(rows - 2, 0);
    FitColumns();
    Grid->viewport()->update();
}

void TAlarmDlg::FitColumns() {
    // Every header and cell whole in the face in use ("US4MD8" was cut): the window grows
    // to the left, its right edge on the chart's, up to two thirds of the chart, beyond
    // which the object type gives up the difference.
    const int chartWidth = AlarmWindowHost().ChartPanelWidth();
    // A chart 900 wide allows 600; one 600 wide would allow 400 and is raised to 452. An unknown
    // chart width sets a limit too large to matter.
    const int widest = chartWidth > 0 ? std::max(452, chartWidth * 2 / 3) : 1 << 20;
    const int right = x() + width();
    const int wanted = std::max(452, FitGridColumns(Grid, {283, 66, 96}, 0, 0, widest));
    if (wanted == width()) return;
    // One change of place and size: the windows' keeper places the grown window where it
    // stays in sight, and no later move takes it back to where it was grown.
    setGeometry(right - wanted, y(), wanted, height());
}

// A caution is selected on the chart and shown in the inspector; a danger is only selected. A row
// at or above the header offset just hides the inspector.
void TAlarmDlg::SelectRow(int row) {
    IAlarmWindowHost& host = AlarmWindowHost();
    if (row <= HeaderOffset) {
        host.HideInspector();
        return;
    }
    const TDangerObject* object = ObjectOfRow(row);
    if (object == nullptr) return;  // an empty row: nothing to show
    const int r = row - HeaderOffset;
    if (r >= FirstRowCount) {
        host.HideInspector();
        host.SelectChartObject(object->key);
        host.RequestOverlayRedraw();
        return;
    }
    TMapObjectInfo info;
    // The first argument tells the host whether the object comes from the look-ahead or from a
    // route check. If the host has no information the inspector is hidden, so it can't go on
    // showing the previous row's object.
    if (!object->IsFailureMarker() && host.GetDangerObjectInfo(AlertsWindowMode == kLookAheadMode, *object, info)) {
        host.ShowInspector(info);
    } else {
        // A failed check has no object to inspect.
        host.HideInspector();
    }
    if (!object->IsFailureMarker()) host.SelectChartObject(object->key);
    host.RequestOverlayRedraw();
}

void TAlarmDlg::WordColumnHeads() {
    const auto head = [](const char* key, std::string_view english) {
        return QString::fromStdString(LanguageFileText("AlarmList", key, english));
    };
    Grid->setHorizontalHeaderLabels({head("g1", "Alert object type"), head("g2", "Depth"), head("g3", "Chart")});
}

void TAlarmDlg::FormShow() {
    IAlarmWindowHost& host = AlarmWindowHost();
    // Repeated at each show, so a language changed since the constructor ran reaches the heads.
    WordColumnHeads();
    // The window is placed before FormLoad, since FitColumns widens it leftwards from the right
    // edge it finds. Unknown host sizes leave it where it is.
    const int mainHeight = host.MainWindowHeight();
    const int chartWidth = host.ChartPanelWidth();
    // The frame counts: its border would lie over the side panel otherwise.
    if (mainHeight > 0 && chartWidth > 0) move(chartWidth - frameGeometry().width(), mainHeight - height());
    if (AlertsWindowMode == kPrimaryRouteMode || AlertsWindowMode == kSecondaryRouteMode) {
        setWindowTitle(Q(CaptionText(15)));
        FormLoad(false);
    } else {
        setWindowTitle(Q(CaptionText(14)));
        FormLoad(false);
        host.SetDangerHighlight(false);
    }
    // Needs the rows from FormLoad. The first row is acted on as if the user had picked it; on an
    // empty listing SelectRow finds no object and returns.
    Grid->setCurrentCell(0, 0);
    SelectRow(1);
    host.SetInspectorHeight(kInspectorHeight);
}

void TAlarmDlg::FormHide() {
    IAlarmWindowHost& host = AlarmWindowHost();
    host.HideInspector();
    host.ClearChartSelection();
    // The highlight that a look-ahead show switched off comes back only if the alert button is
    // still down; the route-danger button is released in either case.
    if (host.AlertButtonDown()) {
        host.ReleaseAlertButton();
        host.SetDangerHighlight(true);
    }
    host.ReleaseRouteDangerButton();
    host.RequestOverlayRedraw();
}

// Leaves the same 27 pixels below the grid as the constructor: a height of 212 gives a grid of
// 185.
void TAlarmDlg::FormResize() { Grid->resize(width(), std::max(0, height() - 27)); }

// Runs on key release, when the table has already moved its current row on the press. Without a
// current row, which Qt reports as -1, nothing happens.
void TAlarmDlg::GridKeyUp() {
    if (Grid->currentRow() >= 0) SelectRow(Grid->currentRow() + 1);
}

void TAlarmDlg::GridMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
    const QModelIndex index = Grid->indexAt(QPoint(x, y));
    if (!index.isValid()) return;
    const int row = index.row() + 1;
    // Set by hand because eventFilter consumes the press, so the table never makes the selection
    // itself.
    Grid->setCurrentCell(index.row(), index.column());
    SelectRow(row);
    if (AlertsWindowMode != kPrimaryRouteMode && AlertsWindowMode != kSecondaryRouteMode) return;
    if (ObjectOfRow(row) == nullptr) return;

    const QString first = Cell(0, row);
    // Reads back the number written by ListRoute: "5 =  Wreck" gives 5, which is slot 4. Without
    // digits the conversion fails and the chart stays put.
    int digits = 0;
    while (digits < first.size() && first[digits].isDigit()) ++digits;
    bool ok = false;
    const int number = first.left(digits).toInt(&ok);
    if (!ok || CurrentRoute == nullptr) return;
    IAlarmWindowHost& host = AlarmWindowHost();
    if (!host.MayCentreOnWaypoint()) return;
    // The row shows 1-based waypoint numbers; a number that names no waypoint does nothing.
    const int index0 = number - 1;
    const R_typ& route = *CurrentRoute;
    if (index0 < 0 || index0 >= std::clamp(std::int32_t{route.count}, 0, RouteSlotCount)) return;
    const WP_typ& wp = route.wp[index0];
    // A waypoint with both coordinates 0 is taken as having no position.
    if (wp.lon == 0 && wp.lat == 0) return;
    // A waypoint already in sight doesn't move the chart.
    if (host.PixelInChartArea(wp.screenX, wp.screenY)) return;
    host.CentreOn(wp.lon, wp.lat);
    host.RequestChartRepaint();
}

void TAlarmDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TAlarmDlg::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    FormHide();
}

void TAlarmDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FormResize();
}

bool TAlarmDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Grid->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        const QPoint at = press->position().toPoint();
        GridMouseDown(press->button(), press->modifiers(), at.x(), at.y());
        // Returning true keeps the press from the table, which would otherwise handle it a second
        // time. Key releases are only observed and continue on their way.
        return true;
    }
    if (watched == Grid && event->type() == QEvent::KeyRelease) GridKeyUp();
    return QDialog::eventFilter(watched, event);
}
