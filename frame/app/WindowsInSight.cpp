#include "frame/app/WindowsInSight.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <map>
#include <utility>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>

#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/ChartViewForDisplay.h"
#include "chartdisplay/DisplayGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/BottomLeftStack.h"
#include "frame/app/ProcessWindows.h"
#include "frame/app/TForm1.h"
#include "frame/app/TOffDlg.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/OwnShipState.h"
#include "platform/widgets/OnScreenKeyboard.h"
#include "platform/widgets/ValueDisplay.h"

namespace {

bool Shown(const QWidget* w) { return w != nullptr && w->isVisible() && !w->testAttribute(Qt::WA_DontShowOnScreen); }

QRect GlobalRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

// Where the windows of the program may go: the main window's inside, in screen pixels.
QRect Room(const QWidget* main) {
    if (main == nullptr) return {};
    return QRect(main->mapToGlobal(QPoint(0, 0)), main->size());
}

bool TableKeys(const QWidget* w) {
    return w != nullptr && WpDlg != nullptr &&
           (w == static_cast<const QWidget*>(WpDlg->iKeyBoard1) || w == static_cast<const QWidget*>(WpDlg->iKeyBoard2));
}

// The windows that open over the chart with no place of their own among the others. The
// route table's keys stand above its right end, where the window stacked on the table
// may lie.
bool StandsFree(const QWidget* w) {
    if (w == nullptr) return false;
    if (TableKeys(w)) return true;
    return w == static_cast<const QWidget*>(TrackDlg) || w == static_cast<const QWidget*>(SymbDlg) ||
           w == static_cast<const QWidget*>(Legend) || w == static_cast<const QWidget*>(OffDlg);
}

// How far around the own ship's pixel its place reaches: with room for its symbol and the
// vectors' start, its symbol alone, or the ship's position at the symbol's middle.
constexpr int kShipAndVectorsReach = 60;
constexpr int kShipSymbolReach = 24;
constexpr int kShipPositionReach = 10;

// The own ship's place on the chart (screen pixels) while it is in view, `reach` pixels
// around it: a window opened over the chart's middle, where the ship stands while the
// chart follows it, leaves it in sight where the chart has room.
std::optional<QRect> OwnShipPlace(const TForm1* form, int reach = kShipAndVectorsReach) {
    if (form == nullptr || !Shown(form->MapBox)) return std::nullopt;
    if (OwnShipState.position1Lat == 0.0 && OwnShipState.position1Lon == 0.0) return std::nullopt;
    const QPoint pixel(OwnShipPixel.x, OwnShipPixel.y);
    if (!form->MapBox->rect().contains(pixel)) return std::nullopt;
    return QRect(form->MapBox->mapToGlobal(pixel) - QPoint(reach, reach), QSize(2 * reach + 1, 2 * reach + 1));
}

// A line on the chart from one pixel to another as it crosses the chart: squares along it,
// in screen pixels, `reach` pixels wider than the line on each side, so that the line and
// the chart just beside it stay in sight. Empty where the line misses the chart.
std::vector<QRect> LinePlaces(const TForm1* form, QPointF from, QPointF to, int reach) {
    std::vector<QRect> places;
    // The line clipped to the chart: a point far outside gives pixels far off it.
    const QRectF box(form->MapBox->rect());
    const double x0 = from.x(), y0 = from.y();
    const double dx = to.x() - x0, dy = to.y() - y0;
    double t0 = 0.0, t1 = 1.0;
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {x0 - box.left(), box.right() - x0, y0 - box.top(), box.bottom() - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return places;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0.0) {
            t0 = std::max(t0, r);
        } else {
            t1 = std::min(t1, r);
        }
    }
    if (t0 > t1) return places;
    // Pieces of at most kPiece pixels, each its bounding box widened by the reach: a few
    // rectangles, so that finding free room among them stays quick.
    constexpr double kPiece = 120.0;
    const double length = std::hypot(dx, dy) * (t1 - t0);
    const int pieces = std::max(1, static_cast<int>(std::ceil(length / kPiece)));
    const QPoint origin = form->MapBox->mapToGlobal(QPoint(0, 0));
    const auto pointAt = [&](int i) {
        const double t = t0 + (t1 - t0) * i / pieces;
        return origin + QPoint(static_cast<int>(std::lround(x0 + dx * t)), static_cast<int>(std::lround(y0 + dy * t)));
    };
    for (int i = 0; i < pieces; ++i) {
        const QRect piece = QRect(pointAt(i), pointAt(i + 1)).normalized();
        places.push_back(piece.adjusted(-reach, -reach, reach, reach));
    }
    return places;
}

IChartViewForDisplay* MainView(const TForm1* form) {
    ChartCore* chart = form->Chart();
    return chart != nullptr ? chart->DisplayView(ChartViewId::Main) : nullptr;
}

// A waypoint's pixel in the main view; none where the view cannot place it.
std::optional<QPointF> WaypointPixel(IChartViewForDisplay& view, const WP_typ& wp) {
    if (wp.lon == 0 && wp.lat == 0) return std::nullopt;
    geodesy::UnitPoint at;
    at.lon = wp.lon;
    at.lat = wp.lat;
    IntPoint pixel{};
    if (!view.PositionToPixel(at, pixel)) return std::nullopt;
    return QPointF(pixel.x, pixel.y);
}

bool Monitored(const TForm1* form) {
    return Shown(form->WpPanel) && PrimaryRoute.mode == kRouteReady && ActiveWaypoint >= 0 &&
           ActiveWaypoint < PrimaryRoute.count &&
           !(OwnShipState.position1Lat == 0.0 && OwnShipState.position1Lon == 0.0);
}

// The monitored route's active leg ahead of the ship (own ship to the waypoint steered to)
// as it crosses the chart, wide enough to keep the leg's line and the chart just beside it
// in sight. Empty while no route is monitored or the leg lies outside the chart.
std::vector<QRect> LegAheadPlaces(const TForm1* form) {
    if (form == nullptr || !Shown(form->MapBox) || !Monitored(form)) return {};
    IChartViewForDisplay* view = MainView(form);
    if (view == nullptr) return {};
    const std::optional<QPointF> next = WaypointPixel(*view, PrimaryRoute.wp[ActiveWaypoint]);
    if (!next) return {};
    return LinePlaces(form, QPointF(OwnShipPixel.x, OwnShipPixel.y), *next, 24);
}

// The waypoint steered to with its symbol and its name beside it (right of the symbol),
// while it is on the chart: the leg's pieces reach only just past its centre.
std::optional<QRect> WaypointAheadPlace(const TForm1* form) {
    if (form == nullptr || !Shown(form->MapBox) || !Monitored(form)) return std::nullopt;
    IChartViewForDisplay* view = MainView(form);
    if (view == nullptr) return std::nullopt;
    const std::optional<QPointF> next = WaypointPixel(*view, PrimaryRoute.wp[ActiveWaypoint]);
    if (!next || !QRectF(form->MapBox->rect()).contains(*next)) return std::nullopt;
    const QPoint at = form->MapBox->mapToGlobal(next->toPoint());
    return QRect(at - QPoint(32, 32), QSize(32 + 80, 2 * 32 + 1));
}

// What the officer watches ahead of the ship: the ship, the monitored leg ahead and the
// waypoint steered to, as far as they are on the chart.
std::vector<QRect> AheadPlaces(const TForm1* form) {
    std::vector<QRect> ahead = LegAheadPlaces(form);
    if (const std::optional<QRect> ship = OwnShipPlace(form)) ahead.push_back(*ship);
    if (const std::optional<QRect> waypoint = WaypointAheadPlace(form)) ahead.push_back(*waypoint);
    return ahead;
}

// The legs of a route as they cross the chart within kNear pixels of the own ship: the
// part of a checked route the navigator looks at while reading its alerts. Empty while the
// ship is not on the chart.
std::vector<QRect> RouteNearShipPlaces(const TForm1* form, const R_typ& route) {
    std::vector<QRect> places;
    if (form == nullptr || !Shown(form->MapBox)) return places;
    if (OwnShipState.position1Lat == 0.0 && OwnShipState.position1Lon == 0.0) return places;
    const QPoint shipPixel(OwnShipPixel.x, OwnShipPixel.y);
    if (!form->MapBox->rect().contains(shipPixel)) return places;
    IChartViewForDisplay* view = MainView(form);
    if (view == nullptr) return places;
    constexpr int kNear = 320;
    const QRect near(form->MapBox->mapToGlobal(shipPixel) - QPoint(kNear, kNear), QSize(2 * kNear + 1, 2 * kNear + 1));
    const int count = std::clamp(static_cast<int>(route.count), 0, static_cast<int>(RouteSlotCount));
    for (int i = 0; i + 1 < count; ++i) {
        const std::optional<QPointF> from = WaypointPixel(*view, route.wp[i]);
        const std::optional<QPointF> to = WaypointPixel(*view, route.wp[i + 1]);
        if (!from || !to) continue;
        for (const QRect& piece : LinePlaces(form, *from, *to, 16))
            if (piece.intersects(near)) places.push_back(piece);
    }
    return places;
}

// The program's questions and notices: the message boxes and the "Replace ?" question of
// a data copy.
bool IsQuestion(const QWidget* w) {
    return qobject_cast<const QMessageBox*>(w) != nullptr ||
           (w != nullptr && w == static_cast<const QWidget*>(DlgCopy));
}

// The windows whose own place at the chart's edge takes no heed of what floats there: the
// conning display (bottom left), the NAVTEX window (along the bottom), the sensor status
// window, the supplementary data and the INT-1 Dictionary (bottom right). Opened, each
// moves where it covers neither the own ship nor the windows already open.
bool OpensClearOfOthers(const QWidget* w) {
    if (w == nullptr) return false;
    for (const QWidget* fixed : {static_cast<const QWidget*>(DockingForm), static_cast<const QWidget*>(NavtexDlg),
                                 static_cast<const QWidget*>(SetupPort), static_cast<const QWidget*>(SupplementaryDlg),
                                 static_cast<const QWidget*>(Int1Dic)})
        if (w == fixed) return true;
    return false;
}

// The windows with a place of their own at the chart's edge: the left-edge stack and
// those the main window puts at the chart's top left, beside the bars (the route draft,
// the position entry, the target simulation, the search pattern, the object selection).
bool HasPlaceAtChartEdge(const QWidget* w) {
    if (w == nullptr) return false;
    if (StandsOnBottomWindows(w)) return true;
    for (const QWidget* besideBars : {static_cast<const QWidget*>(CRoutesDlg), static_cast<const QWidget*>(PositionDlg),
                                      static_cast<const QWidget*>(ArpaDlg), static_cast<const QWidget*>(SarDlg),
                                      static_cast<const QWidget*>(DbObj)})
        if (w == besideBars) return true;
    return false;
}

// A list whose items the officer ticks (a window's filters): a control, not rows.
bool IsCheckList(const QWidget* c) {
    const auto* list = qobject_cast<const QListWidget*>(c);
    return list != nullptr && list->count() > 0 && list->item(0)->data(Qt::CheckStateRole).isValid();
}

// The controls of a window (buttons, editors, lists to choose from or to tick, tab bars)
// and an instrument's readouts, one by one, in screen pixels. Its lists and tables of rows
// are not among them.
std::vector<std::pair<const QWidget*, QRect>> Controls(const QWidget* window) {
    std::vector<std::pair<const QWidget*, QRect>> controls;
    for (const QWidget* c : window->findChildren<QWidget*>()) {
        if (!c->isVisible() || c->window() != window || c->objectName().startsWith(QStringLiteral("qt_"))) continue;
        if (qobject_cast<const QAbstractButton*>(c) == nullptr && qobject_cast<const QLineEdit*>(c) == nullptr &&
            qobject_cast<const QComboBox*>(c) == nullptr && qobject_cast<const QAbstractSpinBox*>(c) == nullptr &&
            qobject_cast<const QTabBar*>(c) == nullptr && qobject_cast<const ValueDisplay*>(c) == nullptr &&
            !IsCheckList(c))
            continue;
        // A control inside another (a spin box's buttons) is part of that one.
        bool inner = false;
        for (const QWidget* p = c->parentWidget(); p != nullptr && p != window && !inner; p = p->parentWidget())
            inner = qobject_cast<const QAbstractSpinBox*>(p) != nullptr || qobject_cast<const QComboBox*>(p) != nullptr;
        if (inner) continue;
        controls.emplace_back(c, GlobalRect(c));
    }
    return controls;
}

// The places of a window's controls: one rectangle per group of controls that share a
// parent, in screen pixels.
std::vector<QRect> ControlPlaces(const QWidget* window) {
    std::map<const QWidget*, QRect> groups;
    for (const auto& [c, rect] : Controls(window)) {
        QRect& group = groups[c->parentWidget()];
        group = group.united(rect);
    }
    std::vector<QRect> places;
    for (const auto& [parent, rect] : groups) places.push_back(rect);
    return places;
}

// The wide windows at the chart's bottom that reach to its right edge: beside an alarm
// window they are as narrow as the room left.
bool NarrowsToRoom(const QWidget* w) {
    for (const QWidget* wide : {static_cast<const QWidget*>(KV93Inspector), static_cast<const QWidget*>(QueryDlg),
                                static_cast<const QWidget*>(WpDlg), static_cast<const QWidget*>(NavtexDlg),
                                static_cast<const QWidget*>(WeatherDlg2)})
        if (w == wide) return true;
    return false;
}

// The windows whose groups of controls scroll only in a chart crowded with other windows:
// squeezed, a group showed its title alone and the officer had to find its controls by
// scrolling. They open whole where the chart has room for them beside the other windows.
bool OpensWhole(const QWidget* w) { return w != nullptr && w == static_cast<const QWidget*>(TrackDlg); }

// What a window's controls and texts need at the least (its inside, without the frame).
QSize NeededSize(const QWidget* w) { return w->minimumSize().expandedTo(w->minimumSizeHint()); }

// A window whose rows scroll when it is shorter than its whole size: it may take the room
// left in a crowded chart.
bool ScrollsWhenSmaller(const QWidget* w) {
    return w == static_cast<const QWidget*>(Legend) ||
           w->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly) != nullptr;
}

// The width (inside, without the frame) at which a window whose controls scroll shows
// them side by side whole, with room for the rows' scroll bar: its texts' width in the
// language in use. 0 when it has no such scroll area.
int WholeWidth(const QWidget* w) {
    const auto* scroll = w->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
    if (scroll == nullptr || scroll->widget() == nullptr) return 0;
    const QWidget* controls = scroll->widget();
    const int inner = controls->sizeHint().expandedTo(controls->minimumSizeHint()).width();
    return inner + 2 * scroll->frameWidth() + scroll->verticalScrollBar()->sizeHint().width() +
           (w->width() - scroll->width());
}

}  // namespace

std::optional<QPoint> FreePlace(QSize size, const QRect& room, const std::vector<QRect>& kept,
                                const std::vector<QRect>& others, QPoint wanted) {
    // The best place touches the room's edges or the edge of a rectangle, or is the
    // wanted one itself: only those corners are tried.
    std::vector<int> xs{wanted.x(), room.left(), room.right() - size.width() + 1};
    std::vector<int> ys{wanted.y(), room.top(), room.bottom() - size.height() + 1};
    for (const std::vector<QRect>* rects : {&kept, &others})
        for (const QRect& t : *rects) {
            xs.push_back(t.right() + 1);
            xs.push_back(t.left() - size.width());
            ys.push_back(t.bottom() + 1);
            ys.push_back(t.top() - size.height());
        }
    std::optional<QPoint> best;
    long long bestCovered = 0, bestDistance = 0;
    for (const int x : xs)
        for (const int y : ys) {
            const QRect frame(QPoint(x, y), size);
            if (!room.contains(frame)) continue;
            if (std::any_of(kept.begin(), kept.end(), [&](const QRect& t) { return t.intersects(frame); })) continue;
            long long covered = 0;
            for (const QRect& o : others) {
                const QRect common = o.intersected(frame);
                covered += static_cast<long long>(common.width()) * common.height();
            }
            const long long dx = x - wanted.x(), dy = y - wanted.y();
            const long long distance = dx * dx + dy * dy;
            if (!best || covered < bestCovered || (covered == bestCovered && distance < bestDistance)) {
                best = QPoint(x, y);
                bestCovered = covered;
                bestDistance = distance;
            }
        }
    return best;
}

std::optional<QRect> FreeRoom(QSize least, const QRect& room, const std::vector<QRect>& kept,
                              const std::vector<QRect>& others) {
    // A largest free rectangle has each of its sides on the room's edge or on an edge of
    // a rectangle: only those are tried.
    std::vector<QRect> blocks = kept;
    blocks.insert(blocks.end(), others.begin(), others.end());
    std::vector<int> lefts{room.left()}, rights{room.right()}, tops{room.top()}, bottoms{room.bottom()};
    for (const QRect& b : blocks) {
        lefts.push_back(b.right() + 1);
        rights.push_back(b.left() - 1);
        tops.push_back(b.bottom() + 1);
        bottoms.push_back(b.top() - 1);
    }
    std::optional<QRect> best;
    long long bestArea = 0;
    for (const int l : lefts)
        for (const int r : rights) {
            if (r - l + 1 < least.width()) continue;
            for (const int t : tops)
                for (const int b : bottoms) {
                    if (b - t + 1 < least.height()) continue;
                    const QRect free(QPoint(l, t), QPoint(r, b));
                    if (!room.contains(free)) continue;
                    const long long area = static_cast<long long>(free.width()) * free.height();
                    if (best && area <= bestArea) continue;
                    if (std::any_of(blocks.begin(), blocks.end(), [&](const QRect& k) { return k.intersects(free); }))
                        continue;
                    best = free;
                    bestArea = area;
                }
        }
    return best;
}

WindowsInSight::WindowsInSight(QWidget* mainWindow) : QObject(mainWindow), main_(mainWindow) {
    qApp->installEventFilter(this);
}

WindowsInSight::~WindowsInSight() {
    if (qApp != nullptr) qApp->removeEventFilter(this);
}

std::vector<QRect> WindowsInSight::LeftBars() const {
    std::vector<QRect> bars;
    const auto* form = static_cast<const TForm1*>(main_.data());
    if (!Shown(form)) return bars;
    for (const QWidget* bar : {form->RouteBar, form->SymbBar, form->LineBar}) {
        if (Shown(bar)) bars.push_back(GlobalRect(bar));
    }
    return bars;
}

std::vector<QWidget*> WindowsInSight::AlarmWindows() {
    return {static_cast<QWidget*>(AlarmList), static_cast<QWidget*>(AlarmDlg)};
}

void WindowsInSight::BringForward(QWidget* mainWindow) {
    if (mainWindow == nullptr) return;
    if (mainWindow->isMinimized()) mainWindow->setWindowState(mainWindow->windowState() & ~Qt::WindowMinimized);
    mainWindow->raise();
    mainWindow->activateWindow();
    const std::vector<QWidget*> alarms = AlarmWindows();
    std::vector<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == mainWindow || !Shown(w) || std::find(alarms.begin(), alarms.end(), w) != alarms.end()) continue;
        const Qt::WindowType type = w->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop || type == Qt::SplashScreen) continue;
        shown.push_back(w);
    }
    // Raised from the lowest to the highest as the display stacks them now: the window in
    // use stays above the others.
    if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
        std::vector<std::uint64_t> ids;
        std::map<std::uint64_t, QWidget*> byId;
        for (QWidget* w : shown) {
            const auto id = static_cast<std::uint64_t>(w->winId());
            ids.push_back(id);
            byId[id] = w;
        }
        const std::vector<std::uint64_t> ordered = InStackingOrder(ids);
        if (ordered.size() == shown.size()) {
            for (std::size_t i = 0; i < ordered.size(); ++i) shown[i] = byId[ordered[i]];
        }
    }
    for (QWidget* w : shown) w->raise();
    for (QWidget* w : alarms) {
        if (Shown(w)) w->raise();
    }
}

std::vector<QRect> WindowsInSight::ProtectedPlaces() const {
    std::vector<QRect> places;
    for (QWidget* w : AlarmWindows()) {
        if (Shown(w)) places.push_back(w->frameGeometry());
    }
    const auto* form = static_cast<const TForm1*>(main_.data());
    if (Shown(form)) {
        for (const QWidget* side : {form->MainPanel, static_cast<QWidget*>(form->Notice), form->WpPanel}) {
            if (Shown(side)) places.push_back(GlobalRect(side));
        }
    }
    return places;
}

bool WindowsInSight::GivesWay(const QWidget* w) const {
    if (w == nullptr || !w->isWindow() || w == main_ || !Shown(w) || !Shown(main_)) return false;
    switch (w->windowType()) {
        case Qt::Popup:
        case Qt::ToolTip:
        case Qt::SplashScreen:
        case Qt::Desktop:
            return false;
        default:
            break;
    }
    const std::vector<QWidget*> alarms = AlarmWindows();
    return std::find(alarms.begin(), alarms.end(), w) == alarms.end();
}

bool WindowsInSight::IsProtectedControl(const QObject* object) const {
    for (QWidget* w : AlarmWindows()) {
        if (object == w) return true;
    }
    const auto* form = static_cast<const TForm1*>(main_.data());
    if (form == nullptr) return false;
    return object == form || object == form->MainPanel || object == form->Notice || object == form->WpPanel;
}

void WindowsInSight::StandClearOfOthers(QWidget* w) {
    const QRect before = w->frameGeometry();
    const QPoint pointer = QCursor::pos();
    PlaceClearOfOthers(w);
    // The pointer the window put on one of its buttons goes with it.
    const QPoint moved = w->frameGeometry().topLeft() - before.topLeft();
    if (!moved.isNull() && before.contains(pointer)) QCursor::setPos(pointer + moved);
}

void WindowsInSight::PlaceClearOfOthers(QWidget* w) {
    const auto* form = static_cast<const TForm1*>(main_.data());
    if (form == nullptr || !Shown(form->MapPanel)) return;
    const QRect frame = w->frameGeometry();
    std::vector<QRect> others, controls, eachControl;
    // The others split by whether the officer works in them (buttons, editors) or only
    // reads them (an object's attributes).
    std::vector<QRect> working, readOnly;
    bool covers = false;
    // Keys standing over their table's own rows lie there by design.
    const bool overOwnRows = TableKeys(w) && WpDlg->KeysOverRowsShown();
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (other == w || other == main_ || !GivesWay(other)) continue;
        if (overOwnRows && other == static_cast<QWidget*>(WpDlg)) continue;
        // A window it owns lies over it by design.
        bool owned = false;
        for (QWidget* p = other->parentWidget(); p != nullptr && !owned; p = p->parentWidget()) owned = p == w;
        if (owned) continue;
        others.push_back(other->frameGeometry());
        const std::vector<QRect> places = ControlPlaces(other);
        controls.insert(controls.end(), places.begin(), places.end());
        for (const auto& [control, rect] : Controls(other)) eachControl.push_back(rect);
        (places.empty() ? readOnly : working).push_back(other->frameGeometry());
        covers = covers || other->frameGeometry().intersects(frame);
    }
    std::vector<QRect> kept = ProtectedPlaces();
    for (const QRect& bar : LeftBars()) kept.push_back(bar);
    if (!TableKeys(w)) {
        if (const std::optional<QRect> ship = OwnShipPlace(form)) kept.push_back(*ship);
    }
    // The monitored route's leg ahead stays in sight like the ship where the chart has room
    // for the window whole, over no other window, or for its scrolling rows.
    const std::vector<QRect> leg = TableKeys(w) ? std::vector<QRect>{} : LegAheadPlaces(form);
    std::vector<QRect> keptAndLeg = kept;
    keptAndLeg.insert(keptAndLeg.end(), leg.begin(), leg.end());
    // Over a protected place it must move too: lifted off it by the rules for every window
    // alone, it could land on the others' controls.
    covers = covers ||
             std::any_of(keptAndLeg.begin(), keptAndLeg.end(), [&](const QRect& k) { return k.intersects(frame); });
    if (!covers) return;
    const QRect chart(form->MapPanel->mapToGlobal(QPoint(0, 0)), form->MapPanel->size());
    const auto coversOthers = [&](const QRect& r) {
        return std::any_of(others.begin(), others.end(), [&](const QRect& o) { return o.intersects(r); });
    };
    if (!leg.empty()) {
        const std::optional<QPoint> clear = FreePlace(frame.size(), chart, keptAndLeg, others, frame.topLeft());
        if (clear && !coversOthers(QRect(*clear, frame.size()))) {
            w->move(*clear);
            return;
        }
    }
    const std::optional<QPoint> place = FreePlace(frame.size(), chart, kept, others, frame.topLeft());
    // Where the chart is too crowded for its whole size, a window that can be smaller
    // (its rows or controls scroll) takes the largest free room; else it lies over the
    // others' rows but not their controls, or, with no such place, over as little of the
    // others as it can.
    if (!place || coversOthers(QRect(*place, frame.size()))) {
        // The route table's keys rather cover the table's rows below the one typed into
        // than another window's controls; the windows stacked on the table give way to it.
        if (TableKeys(w)) {
            WpDlg->KeysOverRows();
            StackOnBottomWindows(WpDlg);
            return;
        }
        const QSize margins = frame.size() - w->size();
        const QSize least = w->minimumSize().expandedTo(w->minimumSizeHint()) + margins;
        // A window that opens whole and finds no room clear of the ship: whole at the
        // chart's top, where it opened before, over none of the other windows; the ship
        // and the leg ahead below it stay in sight where its height leaves them (a tall
        // window on a 1280 x 1024 screen covers the ship rather than cut its groups).
        if (OpensWhole(w)) {
            std::vector<QRect> fixed = ProtectedPlaces();
            for (const QRect& bar : LeftBars()) fixed.push_back(bar);
            if (const std::optional<QPoint> top =
                    FreePlace(frame.size(), chart, fixed, others, QPoint(frame.left(), chart.top()));
                top && !coversOthers(QRect(*top, frame.size()))) {
                w->move(*top);
                return;
            }
            // Else whole over the windows that are only read (an object's attributes),
            // clear of every window the officer works in and of the ship (and the leg
            // ahead where it can), or over the ship where the chart has no such place:
            // squeezed between the others, it cut its groups.
            for (const std::vector<QRect>* keep : {&keptAndLeg, &kept, &fixed}) {
                std::vector<QRect> clearOf = *keep;
                clearOf.insert(clearOf.end(), working.begin(), working.end());
                if (const std::optional<QPoint> over =
                        FreePlace(frame.size(), chart, clearOf, readOnly, frame.topLeft())) {
                    w->move(*over);
                    return;
                }
            }
        }
        if (ScrollsWhenSmaller(w) && (least.width() < frame.width() || least.height() < frame.height())) {
            // As wide as its texts first, only its rows scrolling: squeezed narrower, the
            // window cut its longer words (the Norwegian ones on a 1280-pixel screen).
            const QSize whole(std::max(least.width(), WholeWidth(w) + margins.width()), least.height());
            for (const auto& [need, keep] : {std::pair{whole, &keptAndLeg}, std::pair{least, &keptAndLeg},
                                             std::pair{whole, &kept}, std::pair{least, &kept}}) {
                if (keep == &keptAndLeg && leg.empty()) continue;
                const std::optional<QRect> room = FreeRoom(need, chart, *keep, others);
                if (!room) continue;
                const QSize size = frame.size().boundedTo(room->size()).expandedTo(QSize(need.width(), 0));
                const QPoint at(std::clamp(frame.left(), room->left(), room->right() - size.width() + 1),
                                std::clamp(frame.top(), room->top(), room->bottom() - size.height() + 1));
                if (size != frame.size()) w->resize(size - margins);
                w->move(at);
                return;
            }
        }
        // No room clear of the others: it may lie over their rows, never over their
        // controls (a table's strip of buttons and editors, an instrument's readouts);
        // where the chart has no such place with room around the own ship, the ship's
        // symbol alone stays clear, and then its position at the symbol's middle.
        std::vector<QRect> keptWithControls = kept;
        keptWithControls.insert(keptWithControls.end(), controls.begin(), controls.end());
        if (const std::optional<QPoint> clearOfControls =
                FreePlace(frame.size(), chart, keptWithControls, others, frame.topLeft())) {
            w->move(*clearOfControls);
            return;
        }
        for (const int reach : {kShipSymbolReach, kShipPositionReach}) {
            const std::optional<QRect> ship = OwnShipPlace(form, reach);
            if (!ship || TableKeys(w)) break;
            std::vector<QRect> keptNearShip = ProtectedPlaces();
            for (const QRect& bar : LeftBars()) keptNearShip.push_back(bar);
            keptNearShip.push_back(*ship);
            keptNearShip.insert(keptNearShip.end(), controls.begin(), controls.end());
            if (const std::optional<QPoint> besideShip =
                    FreePlace(frame.size(), chart, keptNearShip, others, frame.topLeft())) {
                w->move(*besideShip);
                return;
            }
        }
        // Else over as few of their controls as it can.
        if (const std::optional<QPoint> fewest = FreePlace(frame.size(), chart, kept, eachControl, frame.topLeft())) {
            w->move(*fewest);
            return;
        }
    }
    if (place) w->move(*place);
}

bool WindowsInSight::KeepClear(QWidget* w) {
    if (!GivesWay(w)) return true;
    busy_ = true;
    if (StandsFree(w)) StandClearOfOthers(w);
    const std::vector<QRect> bars = LeftBars();
    // The windows at the chart's left edge stand on each other instead of over each
    // other's controls, and one lifted beside a bar at that edge (route, symbols, lines)
    // stands right of it; then they give way to the protected places like any window.
    if (StandsOnBottomWindows(w)) {
        StackOnBottomWindows(w);
        for (QWidget* stacked :
             {static_cast<QWidget*>(WpDlg), static_cast<QWidget*>(NavtexDlg), static_cast<QWidget*>(WeatherDlg2)}) {
            if (!Shown(stacked)) continue;
            for (const QRect& bar : bars) {
                if (bar.intersects(stacked->frameGeometry()))
                    stacked->move(bar.right() + 1, stacked->frameGeometry().top());
            }
        }
    }
    const std::vector<QRect> places = ProtectedPlaces();
    const QRect room = Room(main_);
    // The chart area, below the tool bar: a window lifted above an alarm window stays in it.
    const auto* form = static_cast<const TForm1*>(main_.data());
    const QRect chart = form != nullptr && Shown(form->MapPanel) ? GlobalRect(form->MapPanel) : room;
    const int chartTop = chart.top();
    std::vector<QRect> keptAndBars = places;
    keptAndBars.insert(keptAndBars.end(), bars.begin(), bars.end());
    bool clear = false;
    // Each step clears the window of the first place it covers (the alarm windows come
    // first, the bars at the chart's left edge last); moving it may bring it over another
    // one, so a few steps are allowed.
    for (int step = 0; step < 6 && !clear; ++step) {
        const QRect frame = w->frameGeometry();
        const auto over = [&](const QRect& p) { return p.intersects(frame); };
        const auto covered = std::find_if(places.begin(), places.end(), over);
        const auto bar = std::find_if(bars.begin(), bars.end(), over);
        if (covered == places.end() && bar == bars.end()) {
            clear = true;
            break;
        }
        const QSize margins = frame.size() - w->size();
        QRect next = frame;
        // Beside the bars at the rows the window lies at: the room's left edge for it.
        int left = room.left();
        for (const QRect& b : bars) {
            if (b.top() <= frame.bottom() && b.bottom() >= frame.top()) left = std::max(left, b.right() + 1);
        }
        if (covered == places.end()) {
            // Only a bar: right of it, as narrow as the room there when it must be.
            next.moveLeft(left);
            if (next.right() > room.right() && w->minimumWidth() <= room.right() - left + 1 - margins.width())
                next.setRight(room.right());
            if (next.size() != frame.size()) w->resize(next.size() - margins);
            if (next.topLeft() != frame.topLeft()) w->move(next.topLeft());
            if (w->frameGeometry() == frame) break;
            continue;
        }
        const int right = covered->left() - 1;
        const int top = covered->top() - 1;
        // Only the wide windows that reach the chart's right edge become narrower or
        // shorter, and never below what their controls and texts need: any other window
        // keeps the size its contents were given (a report squeezed to a sliver beside
        // the alarm list cut its lines).
        const bool narrows = NarrowsToRoom(w);
        const QSize needed = NeededSize(w);
        if (frame.width() <= right - left + 1) {
            next.moveRight(right);  // beside them, at the same height
        } else if (narrows && right > left && needed.width() <= right - left + 1 - margins.width()) {
            next.setLeft(std::max(left, frame.left()));
            next.setRight(right);  // as wide as the room left of them
        } else if (top >= chartTop && frame.height() <= top - chartTop + 1) {
            next.moveBottom(top);  // above them
            if (const std::optional<QPoint> away = AwayFromOwnShip(w, next, keptAndBars)) next.moveTopLeft(*away);
        } else if (narrows && top > frame.top() && needed.height() <= top - frame.top() + 1 - margins.height()) {
            next.setBottom(top);
        } else if (const std::optional<QPoint> over =
                       FreePlace(frame.size(), chart, keptAndBars, {}, frame.topLeft())) {
            next.moveTopLeft(*over);  // wherever the chart has room for it whole
            if (const std::optional<QPoint> away = AwayFromOwnShip(w, next, keptAndBars)) next.moveTopLeft(*away);
        } else {
            break;  // no room anywhere: left where it was put
        }
        if (next.size() != frame.size()) w->resize(next.size() - margins);
        if (next.topLeft() != frame.topLeft()) w->move(next.topLeft());
        if (w->frameGeometry() == frame) break;  // the window keeps its place
    }
    // A window left beside the alarm windows keeps the height it was put at; put at the
    // screen's foot, it would reach below the chart by the frame's width: it stands on the
    // chart's foot instead, where that covers nothing kept.
    if (clear) {
        const QRect frame = w->frameGeometry();
        if (chart.contains(frame.topLeft()) && frame.bottom() > chart.bottom() && frame.height() <= chart.height()) {
            QRect up = frame;
            up.moveBottom(chart.bottom());
            if (std::none_of(keptAndBars.begin(), keptAndBars.end(), [&](const QRect& p) { return p.intersects(up); }))
                w->move(up.topLeft());
        }
    }
    // Lifted above an alarm window, a window of the left-edge stack may now lie over the
    // others of it: it stands on them instead, which only takes it further up.
    if (clear && StandsOnBottomWindows(w)) {
        StackOnBottomWindows(w);
        const QRect frame = w->frameGeometry();
        clear = std::none_of(places.begin(), places.end(), [&](const QRect& p) { return p.intersects(frame); });
    }
    // The route table at the chart's foot lies over the own ship where the chart is short
    // (a 1024 x 600 screen): it shows fewer rows, its foot where it is, down to its least
    // height, so that the ship stays in sight.
    if (clear && w == static_cast<QWidget*>(WpDlg) && !WpDlg->KeysOverRowsShown()) ShortenOffOwnShip(w);
    // The weather panel grows over the chart with its pages, and opens with the room of its
    // largest: where that hides the own ship, the leg ahead or another open window, it
    // stands where the chart leaves them in sight.
    if (clear && w == static_cast<QWidget*>(WeatherDlg2)) PlaceWeatherPanel(w, keptAndBars);
    // The maritime calculator opens at the chart's bottom left, beside the alarm list when
    // it is open: on a smaller screen it lay there over the own ship. It stands where the
    // chart leaves the ship in sight, where the chart has such a place.
    if (clear && w == static_cast<QWidget*>(MarCalc)) {
        if (const std::optional<QPoint> away = AwayFromOwnShip(w, w->frameGeometry(), keptAndBars)) w->move(*away);
    }
    // A question or a notice comes up in the screen's middle, where the ship stands while
    // the chart follows it: it stands beside the ship instead where the chart has room,
    // and the pointer put on its buttons goes with it.
    if (clear && IsQuestion(w)) {
        const QRect frame = w->frameGeometry();
        if (const std::optional<QPoint> away = AwayFromOwnShip(w, frame, keptAndBars)) {
            const QPoint pointer = QCursor::pos();
            w->move(*away);
            if (frame.contains(pointer)) QCursor::setPos(pointer + (*away - frame.topLeft()));
        }
    }
    // The windows standing free over the chart (the route table's keys, the tracks, the
    // symbols, the legend), shown before a window with a place at the chart's edge came,
    // moved or grew under them (the route draft opened, the route table lifted by a growing
    // alarm list), find their place again: else that window would cover their controls.
    if (HasPlaceAtChartEdge(w)) {
        std::vector<QWidget*> free = {TrackDlg, SymbDlg, Legend};
        if (WpDlg != nullptr) {
            free.push_back(WpDlg->iKeyBoard1);
            free.push_back(WpDlg->iKeyBoard2);
        }
        for (QWidget* standing : free) {
            if (Shown(standing) && standing != w) StandClearOfOthers(standing);
        }
    }
    busy_ = false;
    return clear;
}

std::optional<QPoint> WindowsInSight::AwayFromOwnShip(const QWidget* w, const QRect& frame,
                                                      const std::vector<QRect>& kept) const {
    const auto* form = static_cast<const TForm1*>(main_.data());
    const std::optional<QRect> ship = OwnShipPlace(form);
    if (!ship || !ship->intersects(frame) || !Shown(form->MapPanel)) return std::nullopt;
    std::vector<QRect> keptAndShip = kept;
    keptAndShip.push_back(*ship);
    std::vector<QRect> others;
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (other != w && GivesWay(other)) others.push_back(other->frameGeometry());
    }
    // Over no other window where the chart has such a place, else over as little as it can.
    return FreePlace(frame.size(), GlobalRect(form->MapPanel), keptAndShip, others, frame.topLeft());
}

void WindowsInSight::PlaceWeatherPanel(QWidget* w, const std::vector<QRect>& kept) {
    const auto* form = static_cast<const TForm1*>(main_.data());
    if (form == nullptr || !Shown(form->MapPanel)) return;
    const QRect frame = w->frameGeometry();
    const std::optional<QRect> ship = OwnShipPlace(form);
    const std::vector<QRect> leg = LegAheadPlaces(form);
    const auto over = [](const std::vector<QRect>& places, const QRect& r) {
        return std::any_of(places.begin(), places.end(), [&](const QRect& p) { return p.intersects(r); });
    };
    // The other shown windows; those standing free over the chart move off the panel
    // themselves, so only the rest make it move.
    std::vector<QRect> others, fixedOthers;
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (other == w || !GivesWay(other)) continue;
        bool owned = false;
        for (QWidget* p = other->parentWidget(); p != nullptr && !owned; p = p->parentWidget()) owned = p == w;
        if (owned) continue;
        others.push_back(other->frameGeometry());
        if (!StandsFree(other)) fixedOthers.push_back(other->frameGeometry());
    }
    const bool overShip = ship && ship->intersects(frame);
    if (!overShip && !over(leg, frame) && !over(fixedOthers, frame)) return;
    const QRect chart = GlobalRect(form->MapPanel);
    std::vector<QRect> keptAndShip = kept;
    if (ship) keptAndShip.push_back(*ship);
    std::vector<QRect> keptAndRoute = keptAndShip;
    keptAndRoute.insert(keptAndRoute.end(), leg.begin(), leg.end());
    const auto coveredArea = [&](const QRect& r) {
        long long area = 0;
        for (const QRect& o : others) {
            const QRect common = o.intersected(r);
            area += static_cast<long long>(common.width()) * common.height();
        }
        return area;
    };
    // Whole, clear of the ship, the leg ahead and every other window; else clear of the
    // ship and the other windows, the leg covered.
    for (const std::vector<QRect>* keep : {&keptAndRoute, &keptAndShip}) {
        if (const std::optional<QPoint> clear = FreePlace(frame.size(), chart, *keep, others, frame.topLeft());
            clear && !over(others, QRect(*clear, frame.size()))) {
            w->move(*clear);
            return;
        }
    }
    // Else clear of the ship, over as little of the others as it can.
    if (const std::optional<QPoint> least = FreePlace(frame.size(), chart, keptAndShip, others, frame.topLeft());
        least && (overShip || coveredArea(QRect(*least, frame.size())) < coveredArea(frame)))
        w->move(*least);
}

void WindowsInSight::ShortenOffOwnShip(QWidget* w) {
    const std::optional<QRect> ship = OwnShipPlace(static_cast<const TForm1*>(main_.data()));
    const QRect frame = w->frameGeometry();
    if (!ship || !ship->intersects(frame) || ship->bottom() >= frame.bottom()) return;
    const int margins = frame.height() - w->height();
    const int height = std::max(w->minimumHeight(), frame.bottom() - ship->bottom() - margins);
    if (height >= w->height()) return;
    QRect inside = w->geometry();
    inside.setTop(inside.bottom() + 1 - height);
    w->setGeometry(inside);
}

void WindowsInSight::StackAlarmWindows() {
    QWidget* list = AlarmList;
    QWidget* alerts = AlarmDlg;
    if (!Shown(list) || !Shown(alerts)) return;
    const QRect under = list->frameGeometry();
    const QRect frame = alerts->frameGeometry();
    const auto* form = static_cast<const TForm1*>(main_.data());
    const QRect chart = form != nullptr && Shown(form->MapPanel) ? GlobalRect(form->MapPanel) : Room(main_);
    const auto over = [](const std::vector<QRect>& places, const QRect& r) {
        return std::any_of(places.begin(), places.end(), [&](const QRect& p) { return p.intersects(r); });
    };
    // Off the list it stays where it stands, unless it left the chart or a change of its
    // own size (its columns grew for new rows) took it over the ship, the leg ahead or
    // the waypoint steered to: then it is placed anew.
    if (!frame.intersects(under) && chart.contains(frame) && !(alertsResized_ && over(AheadPlaces(form), frame)))
        return;
    const QSize margins = frame.size() - alerts->size();
    // On the list, right edges together; where the list leaves too little room above it,
    // beside it at the chart's bottom, or on it with fewer rows shown.
    QRect next = frame;
    next.moveRight(under.right());
    next.moveBottom(under.top() - 1);
    if (next.top() < chart.top()) {
        QRect beside = frame;
        beside.moveRight(under.left() - 1);
        beside.moveBottom(under.bottom());
        // The header and three rows at the least.
        const int least = alerts->height() - AlarmDlg->Grid->height() + AlarmDlg->Grid->horizontalHeader()->height() +
                          3 * AlarmDlg->Grid->verticalHeader()->defaultSectionSize() + margins.height();
        if (beside.left() >= chart.left()) {
            next = beside;
        } else if (under.top() - chart.top() >= least) {
            next.setTop(chart.top());
        } else {
            return;  // a list taller than the chart: the alerts window stays where it is
        }
    } else {
        // On the list it would hide the ship, the leg ahead or the waypoint steered to, or
        // the checked route near the ship whose alerts it lists: beside the list at the
        // chart's foot instead, where that leaves them in sight and covers no other window;
        // else the nearest such place in the chart. Where the chart has no room for that,
        // the checked route gives way first, then the other windows (which give way to
        // the alerts window in turn).
        std::vector<QRect> ahead = AheadPlaces(form);
        std::vector<QRect> checked = ahead;
        if (AlarmDlg->AlertsWindowMode == TAlarmDlg::kPrimaryRouteMode ||
            AlarmDlg->AlertsWindowMode == TAlarmDlg::kSecondaryRouteMode) {
            const R_typ& route =
                AlarmDlg->AlertsWindowMode == TAlarmDlg::kPrimaryRouteMode ? PrimaryRoute : SecondaryRoute;
            const std::vector<QRect> near = RouteNearShipPlaces(form, route);
            checked.insert(checked.end(), near.begin(), near.end());
        }
        std::vector<QRect> others;
        for (QWidget* other : QApplication::topLevelWidgets()) {
            if (other != alerts && other != list && GivesWay(other)) others.push_back(other->frameGeometry());
        }
        QRect beside = frame;
        beside.moveRight(under.left() - 1);
        beside.moveBottom(under.bottom());
        std::vector<QRect> kept;
        for (const QRect& p : ProtectedPlaces()) {
            if (p != frame) kept.push_back(p);
        }
        for (const QRect& bar : LeftBars()) kept.push_back(bar);
        if (over(checked, next)) {
            bool placed = false;
            for (const std::vector<QRect>* route : {&checked, &ahead}) {
                if (route->empty() || !over(*route, next)) break;
                if (beside.left() >= chart.left() && !over(*route, beside) && !over(others, beside)) {
                    next = beside;
                    placed = true;
                    break;
                }
                std::vector<QRect> keep = kept;
                keep.insert(keep.end(), route->begin(), route->end());
                if (const std::optional<QPoint> free = FreePlace(frame.size(), chart, keep, others, next.topLeft());
                    free && !over(others, QRect(*free, frame.size()))) {
                    next.moveTopLeft(*free);
                    placed = true;
                    break;
                }
            }
            if (!placed && over(ahead, next)) {
                std::vector<QRect> keep = kept;
                keep.insert(keep.end(), ahead.begin(), ahead.end());
                if (const std::optional<QPoint> free = FreePlace(frame.size(), chart, keep, others, next.topLeft()))
                    next.moveTopLeft(*free);
            }
        }
    }
    busy_ = true;
    if (next.size() != frame.size()) alerts->resize(next.size() - margins);
    alerts->move(next.topLeft());
    busy_ = false;
}

void WindowsInSight::KeepAllClear() {
    if (busy_) return;
    StackAlarmWindows();
    for (QWidget* w : QApplication::topLevelWidgets()) KeepClear(w);
    // Above all others, whatever was shown or raised since.
    for (QWidget* w : AlarmWindows()) {
        if (Shown(w)) w->raise();
    }
}

bool WindowsInSight::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize) return false;
    if (busy_ || !watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    const auto* form = static_cast<const TForm1*>(main_.data());
    if (type == QEvent::Show && form != nullptr && (w == form->RouteBar || w == form->SymbBar || w == form->LineBar)) {
        // A bar shown at the chart's left edge under the windows standing free over the
        // chart: they move off its buttons.
        for (QWidget* standing : QApplication::topLevelWidgets()) {
            if (GivesWay(standing) && (StandsFree(standing) || OpensClearOfOthers(standing)))
                StandClearOfOthers(standing);
        }
        return false;
    }
    if (IsProtectedControl(w)) {
        alertsResized_ = type == QEvent::Resize && w == static_cast<QWidget*>(AlarmDlg);
        KeepAllClear();
        alertsResized_ = false;
    } else if (w->isWindow() && GivesWay(w)) {
        KeepClear(w);
        if (type == QEvent::Show) {
            for (QWidget* alarm : AlarmWindows()) {
                if (Shown(alarm)) alarm->raise();
            }
            // Its own showing puts it at its place after this: it stands clear of the
            // others once that is done.
            if (OpensClearOfOthers(w)) {
                QTimer::singleShot(0, this, [this, window = QPointer<QWidget>(w)] {
                    if (window != nullptr && GivesWay(window) && !busy_) StandClearOfOthers(window);
                });
            }
        }
    }
    return false;
}
