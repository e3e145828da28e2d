// The route table's and the position entry's connections to the main window and the
// program's store.
#include "frame/app/RouteTableWiring.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include "chartdisplay/ChartPointer.h"
#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/IMarinerStore.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/MainLoop.h"
#include "frame/app/MarinerStoreHost.h"
#include "frame/app/RouteOperations.h"
#include "frame/app/TForm1.h"
#include "frame/core/DisplayStateRecord.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/SettingsRecord.h"
#include "languages/WidgetTexts.h"
#include "mariner/StoredRoutes.h"
#include "routes/RouteState.h"
#include "routes/TPositionDlg.h"
#include "routes/TWpDlg.h"
#include "routes/TWpDlgHost.h"

// The table sets this through SetChartPickMode and RouteTableTakesChartPicks reads it; a value
// outside 1 to 3 takes no clicks.
int RouteTablePickMode = 0;

namespace {

// What an edit of the route sets the export count-down to: a minute of 10 s ticks.
constexpr int kRouteExportTicks = 6;

// Turns null by itself when the window is destroyed, so every use tests isNull first.
QPointer<TWpDlg> g_table;

// The table lies along the bottom of the main window, on the weather panel's top while
// that shows its meteogram. Left where the window system put it, it opened over the tool
// bars and covered the route bar's buttons (its own Table button among them).
void DockRouteTable() {
    if (g_table.isNull() || !g_table->isVisible() || Form1 == nullptr) return;
    // With a screen height of 1000 and a table 300 high the table goes to y 700; with the
    // meteogram's top at 650 it goes to 350. A table taller than the space left stops at 0, so its
    // top edge stays reachable. The horizontal position is kept.
    int bottom = Form1->ScreenH();
    if (WeatherDlg2 != nullptr && WeatherDlg2->isVisible() && WeatherDlg2->FTimelineShown) bottom = WeatherDlg2->y();
    if (bottom <= 0) return;
    g_table->move(g_table->x(), std::max(0, bottom - g_table->height()));
}

// Null until both the main window and its chart exist, so callers test the result. A view that is
// not null also proves that Form1 is set.
IChartViewForDisplay* MainView() {
    return Form1 != nullptr && Form1->Chart() != nullptr ? Form1->Chart()->DisplayView(ChartViewId::Main) : nullptr;
}

// Looks among the bar buttons first and then among the tool buttons. A button found in neither
// place counts as up.
bool Down(const char* name) {
    QToolButton* b = Form1 != nullptr ? Form1->BarButton(QString::fromLatin1(name)) : nullptr;
    if (b == nullptr && Form1 != nullptr) b = Form1->ToolButton(QString::fromLatin1(name));
    return b != nullptr && b->isChecked();
}

class MainWindowTableHost : public IWpDlgHost {
public:
    bool FollowingShip() const override { return Down("AutoBtn"); }
    bool RouteEditToolDown() const override {
        return Down("btnDrawRt") || Down("btnDrawPlusRt") || Down("btnChangeRt");
    }
    void ReleaseTableButton() override {
        if (Form1 != nullptr) Form1->ReleaseButton("btnCalcRt");
    }
    void EditRoute() override {
        if (Form1 == nullptr) return;
        // Checking a button from code emits no clicked signal, so the edit command is called by
        // hand. With the button down first, RouteEditToolDown already answers true while the
        // command runs.
        if (QToolButton* b = Form1->BarButton(QStringLiteral("btnChangeRt"))) b->setChecked(true);
        Form1->RtEditExecute();
    }
    void FinishRoute() override {
        if (Form1 != nullptr) Form1->RtOkExecute(nullptr);
    }
    void SetChartPickMode(int mode) override { RouteTablePickMode = mode; }
    void SetKeypadMode(int mode) override {
        if (Form1 != nullptr) Form1->Keypad.KeypadMode = mode;
    }
    geodesy::UnitPoint ChartCursor() const override {
        return Form1 != nullptr ? Form1->Frame().items.cursorPos : geodesy::UnitPoint{};
    }
    void SetChartCursor(const geodesy::UnitPoint& position) override {
        if (Form1 == nullptr) return;
        // The position is kept even when the view can give no pixel for it; CursorPixel then keeps
        // its former value.
        Form1->Frame().items.cursorPos = position;
        IntPoint pixel{};
        if (IChartViewForDisplay* view = MainView(); view != nullptr && view->PositionToPixel(position, pixel))
            CursorPixel = pixel;
    }
    bool InChartView(const geodesy::UnitPoint& position) const override {
        IChartViewForDisplay* view = MainView();
        IntPoint pixel{};
        // Without a view, a chart box or a pixel for the position the answer is true, so the
        // unknown case counts as in view. Form1 needs no test of its own here, since MainView
        // returned a view. In a box 800 pixels wide, x 799 is inside and x 800 is not.
        if (view == nullptr || Form1->MapBox == nullptr || !view->PositionToPixel(position, pixel)) return true;
        return Form1->MapBox->rect().contains(pixel.x, pixel.y);
    }
    void CentreChartOn(const geodesy::UnitPoint& position) override {
        IChartViewForDisplay* view = MainView();
        if (view == nullptr) return;
        // Following is switched off before the move, because a chart that follows the ship could
        // leave the requested position again.
        Form1->ReleaseButton("AutoBtn");
        view->BeginUpdate();
        view->CenterOnPosition(position);
        view->EndUpdate(false);
        IntPoint pixel{};
        // The pixel is worked out only after the view has moved; one taken earlier would belong to
        // the old centre. MovePointer takes screen coordinates, hence the mapping from the chart
        // box.
        if (Form1->MapBox != nullptr && view->PositionToPixel(position, pixel)) {
            const QPoint global = Form1->MapBox->mapToGlobal(QPoint(pixel.x, pixel.y));
            Form1->MovePointer(global.x(), global.y());
        }
    }
    void SetTableRefreshDelay(int seconds) override {
        if (Form1 != nullptr) Form1->RouteTableRefreshDelay = seconds;
    }
    // The route is exported to its list file, and that file sent to the other station, a
    // minute after its last edit (the 10 s housekeeping counts down).
    void RouteChanged() override { RouteExportCountdown = kRouteExportTicks; }
    void RequestOverlayRedraw() override { OverlayRedrawPending = true; }
    void LayOutPanels() override {
        if (Form1 == nullptr) return;
        ToolImagesRecolourPending = true;
        Form1->ArrangeFloatingPanels();
        // Docking reads the weather panel's top edge, so it comes after the panels have been
        // arranged.
        DockRouteTable();
    }
    void SetRouteLanesShown(bool shown) override {
        // The check box and the display record change together or not at all: without the check
        // box the record keeps its value.
        if (Form1 == nullptr || Form1->ckRouteLane == nullptr) return;
        Form1->ckRouteLane->setChecked(shown);
        DisplayStateRecord.routeLanesDrawn = shown ? 1 : 0;
    }
    void SetWaypointInfoShown(bool shown) override { SettingsRecord.info_lane = shown ? 1 : 0; }
    bool DayColours() const override {
        // Index 0 and an empty selection (-1) both count as day, as does a missing window or
        // selector.
        return Form1 == nullptr || Form1->Daylight == nullptr || Form1->Daylight->currentIndex() <= 0;
    }
    // The global needs its :: prefix, because this method's own name hides it.
    int ScreenWidth() const override { return Form1 != nullptr ? Form1->ScreenW() : ::ScreenWidth; }
};

// Built on the first call and kept until the program ends, so the plain pointer handed to the
// window stays valid for as long as the window lives. StoreAccess and PositionHost follow the same
// pattern.
MainWindowTableHost& TableHost() {
    static MainWindowTableHost host;
    return host;
}

AppRouteStoreAccess& StoreAccess() {
    static AppRouteStoreAccess access;
    return access;
}

// Serves the position entry window from the main window's state. A typed position either centres
// the chart or, while a tool waits for a click, is passed to the same mouse handlers that a real
// click reaches. Each method copes with a main window that does not exist yet.
class MainWindowPositionHost : public IPositionDlgHost {
public:
    geodesy::UnitPoint ChartCentre() const override {
        geodesy::UnitPoint centre;
        if (Form1 != nullptr && Form1->Chart() != nullptr)
            Form1->Chart()->ViewCentre(ChartViewId::Main, centre.lon, centre.lat);
        return centre;
    }
    void StopFollowingShip() override {
        if (Form1 != nullptr && Down("AutoBtn")) Form1->ReleaseButton("AutoBtn");
    }
    // Unlike the route table's version this neither stops following the ship nor moves the
    // pointer; StopFollowingShip and RequestPointerRecentre are separate calls. The result tells
    // whether the view accepted the centre, and is false without a view.
    bool CentreChartOn(const geodesy::UnitPoint& position) override {
        IChartViewForDisplay* view = MainView();
        if (view == nullptr) return false;
        view->BeginUpdate();
        const bool moved = view->CenterOnPosition(position);
        view->EndUpdate(false);
        return moved;
    }
    void RequestPointerRecentre() override {
        if (Form1 == nullptr || Form1->MapBox == nullptr) return;
        const QPoint centre = Form1->MapBox->mapToGlobal(Form1->MapBox->rect().center());
        Form1->MovePointer(centre.x(), centre.y());
    }
    // Drawing takes a click at any moment, while moving or editing takes one only after something
    // has been picked up: a symbol with a non-zero id, or a point with MovingPointIndex above 0. A
    // route in edit mode with index 0 therefore answers false, and with index 3 true. Without a
    // current route its mode counts as 0.
    bool ToolWaitsForClick() const override {
        if (Form1 == nullptr) return false;
        const int mode = CurrentRoute != nullptr ? CurrentRoute->mode : 0;
        if (SymbolDrawMode) return true;
        if (SymbolMoveMode && MovingSymbolId != 0) return true;
        if (Form1->LineBar != nullptr && Form1->LineBar->isVisible() && LineEditState == kLineDrawing &&
            SettingsRecord.LineType > 1)
            return true;
        if (mode == kRouteDrawing || LineEditState == kLineDrawing) return true;
        return (mode == kRouteEditing || LineEditState == kLineEditing) && MovingPointIndex > 0;
    }
    void ClickChartAt(const geodesy::UnitPoint& position) override {
        if (Form1 == nullptr) return;
        // Stored before the view is asked, so the cursor position changes even when no pixel is
        // found and no click follows.
        Form1->Frame().items.cursorPos = position;
        IntPoint pixel{};
        IChartViewForDisplay* view = MainView();
        if (view == nullptr || !view->PositionToPixel(position, pixel)) return;
        CursorPixel = pixel;
        // As a click of the navigator: the pointer is there first, with its shape.
        Form1->MapBoxMouseMove(Form1->MapBox, Qt::NoModifier, pixel.x, pixel.y);
        // The cursor is updated between the move and the press, so it reflects the new place
        // before the tool acts on the click.
        Form1->UpdateChartCursor();
        Form1->MapBoxMouseDown(nullptr, Qt::LeftButton, Qt::NoModifier, pixel.x, pixel.y);
    }
    void FinishTool() override {
        if (Form1 == nullptr) return;
        // Only the first match is finished, in the order symbol, line, route. The route bar must
        // also have a route whose mode is past kRouteReady; a route that is merely ready is left
        // alone.
        if (Form1->SymbBar != nullptr && Form1->SymbBar->isVisible())
            Form1->SyOkExecute(nullptr);
        else if (Form1->LineBar != nullptr && Form1->LineBar->isVisible())
            Form1->LiOkExecute(nullptr);
        else if (Form1->RouteBar != nullptr && Form1->RouteBar->isVisible() && CurrentRoute != nullptr &&
                 CurrentRoute->mode > kRouteReady)
            Form1->RtOkExecute(nullptr);
    }
    void WindowShown(bool shown) override {
        if (Form1 == nullptr) return;
        // Keypad mode 1 lasts exactly as long as the window is shown. On hiding, both position
        // buttons are released, so neither stays down however the window was closed.
        Form1->Keypad.KeypadMode = shown ? 1 : 0;
        if (!shown) {
            Form1->ReleaseButton("btnPosition");
            Form1->ReleaseButton("btnPosition2");
        }
        Form1->ArrangeFloatingPanels();
    }
    void ClosePositionWindow() override {
        if (Form1 != nullptr) Form1->btnPositionClick();
    }
    // The OK captions are the words other windows already show in the language in use.
    std::string CentreCaption() const override {
        // Takes item 1 of the rgStart group. A missing window or an empty text falls back to the
        // base class's caption, so the button is not left blank by this lookup.
        const QString text = SarDlg != nullptr
                                 ? languages::ItemText(SarDlg->findChild<QObject*>(QStringLiteral("rgStart")), 1)
                                 : QString();
        return text.isEmpty() ? IPositionDlgHost::CentreCaption() : text.toStdString();
    }
    std::string ClickCaption() const override {
        return ArpaDlg != nullptr ? ArpaDlg->btnSave->text().toStdString() : IPositionDlgHost::ClickCaption();
    }
    std::string FinishCaption() const override {
        // The button is found by its object name; if that name changes, the caption quietly falls
        // back to the default.
        const auto* close =
            TideWin != nullptr ? TideWin->findChild<QPushButton*>(QStringLiteral("m_btnClose")) : nullptr;
        return close != nullptr ? close->text().toStdString() : IPositionDlgHost::FinishCaption();
    }
};

MainWindowPositionHost& PositionHost() {
    static MainWindowPositionHost host;
    return host;
}

}  // namespace

// Reads the stored point, changes only the parts that the update carries and writes the whole
// point back, so the other values survive. Numbers start at 1 and must fit the store's 16 bits.
// When the point cannot be read nothing is written and the result is false.
bool AppRouteStoreAccess::UpdateRoutePoint(std::uint32_t routeId, int number, const StoredPointUpdate& update) {
    if (number < 1 || number > 0xFFFF) return false;
    IMarinerStore& store = MarinerStore();
    MarinerObjectPoint point{};
    if (!store.ReadPoint(routeId, static_cast<std::uint16_t>(number), point)) return false;
    if (update.position) {
        // The store keeps positions in its own units, so engine units are converted on the way in.
        point.lat = StoreUnitsFromEngine(update.position->lat);
        point.lon = StoreUnitsFromEngine(update.position->lon);
    }
    if (update.leg) {
        point.values[kRouteLane] = update.leg->lane;
        point.values[kRouteSpeed] = update.leg->speed;
        point.values[kRouteLegType] = update.leg->legType;
        point.values[kRouteCheckBits] = update.leg->checkBits;
    }
    if (update.turn) {
        point.values[kRouteTurnRadius] = update.turn->turnRadius;
        point.values[kRouteStopTime] = static_cast<std::uint16_t>(update.turn->stopTime);
    }
    // Applied last, so a default turn radius wins over one from update.turn in the same call.
    if (update.defaults) {
        // The first point keeps the route's defaults in place of its own turn and leg.
        point.values[kRouteTurnRadius] = update.defaults->turnRadius;
        point.values[kRouteDefaultLane] = update.defaults->lane;
        point.values[kRouteDefaultSpeed] = update.defaults->speed;
        // The check value comes from the settings in force at this moment, not from the update.
        point.values[kRouteCheckValue] = RouteCheckValue(SettingsRecord.safety, SettingsRecord.ag_world != 0);
    }
    return store.WritePoint(point);
}

void AppRouteStoreAccess::WriteWaypointText(std::uint32_t routeId, int number, const std::string& text) {
    // Texts live in the program's store only; a store a test installed keeps none.
    if (number < 0 || number > 0xFFFF || !ProgramStoreAnswers()) return;
    ObjectStore().WriteText(routeId, static_cast<std::uint16_t>(number), text);
}

void AppRouteStoreAccess::AddDrawnWaypoint(const geodesy::UnitPoint& position) {
    if (CurrentRoute == nullptr) return;
    R_typ& route = *CurrentRoute;
    // The point count is also the index of the next free slot: with 3 points the new one goes to
    // slot 3 and the count becomes 4. A full route drops the point without changing anything.
    const int slot = std::max(0, EditPointCount);
    if (slot >= MaxWaypoints) return;
    route.wp[slot].lon = position.lon;
    route.wp[slot].lat = position.lat;
    RouteOperations().AddEditPoint(EnginePosition{position.lon, position.lat}, kObjectRoute, 0);
    // Set from the slot rather than incremented, so the count is right even if AddEditPoint has
    // changed it. The route's own count is kept equal to it.
    EditPointCount = slot + 1;
    route.count = EditPointCount;
}

void AppRouteStoreAccess::InsertDeletePoint(int number, bool insert, const geodesy::UnitPoint& position) {
    RouteOperations().InsertDeletePoint(kObjectRoute, number, insert, EnginePosition{position.lon, position.lat});
    // The operations only move the points, so the edit count is adjusted here and does not fall
    // below 0. The count inside the route itself is not touched.
    EditPointCount = std::max(0, EditPointCount + (insert ? 1 : -1));
}

// Only raises flags; nothing is drawn during the call.
void AppRouteStoreAccess::RedrawRouteObject() {
    OverlayRedrawPending = true;
    if (CurrentRoute != nullptr) CurrentRoute->checkPending = 1;
}

bool RouteTableTakesChartPicks() {
    if (g_table.isNull() || !g_table->isVisible() || CurrentRoute == nullptr) return false;
    if (RouteTablePickMode < 1 || RouteTablePickMode > 3) return false;
    // A line tool in use blocks picking as well as a route being drawn or edited. A true result
    // also guarantees a live table and a current route, which RouteTablePickClick relies on when
    // it dereferences both.
    return CurrentRoute->mode != kRouteDrawing && CurrentRoute->mode != kRouteEditing && LineEditState == kLineToolNone;
}

bool RouteTablePickClick(int x, int y) {
    if (!RouteTableTakesChartPicks()) return false;
    const R_typ& route = *CurrentRoute;
    // Clamped so that a wrong count cannot lead the loop past the waypoint array.
    const int count = std::clamp<int>(route.count, 0, MaxWaypoints);
    for (int i = 0; i < count; ++i) {
        const WP_typ& wp = route.wp[i];
        // A slot with both coordinates zero holds no position and is skipped; a waypoint with just
        // one of them zero can still be picked.
        if (wp.lon == 0 && wp.lat == 0) continue;
        // Compares with the pixel kept in the waypoint and does not project the position again.
        // Where waypoints overlap, the lowest number wins.
        if (!WithinPickReach({wp.screenX, wp.screenY}, {x, y})) continue;
        // Table rows count from 1, so waypoint index 4 selects row 5.
        g_table->SelectRow(i + 1);
        return true;
    }
    return false;
}

void InstallRouteTableWiring(TWpDlg* table) {
    if (table == nullptr) return;
    g_table = table;
    table->SetHost(&TableHost());
    table->SetStoreAccess(&StoreAccess());
    if (Form1 != nullptr) {
        // The main window keeps this callback and may outlive the table, so it holds a guarded
        // pointer and does nothing once the table is gone. The callback is set only if Form1
        // exists at this point, so the main window must be created first.
        Form1->SelectRouteTableRow = [guard = QPointer<TWpDlg>(table)](int row) {
            if (!guard.isNull()) guard->SelectRow(row);
        };
    }
}

void InstallPositionDlgWiring(TPositionDlg* window) {
    if (window != nullptr) window->SetHost(&PositionHost());
}
