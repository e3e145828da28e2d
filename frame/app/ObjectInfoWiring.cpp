// The object information window's connections to the main window and the program's store.
#include "frame/app/ObjectInfoWiring.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QTableWidget>
#include <QTimer>

#include "chartdata/windows/ChartWindowHost.h"
#include "chartdisplay/ChartPointer.h"
#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/ChartViewForDisplay.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/OverlayPainter.h"
#include "chartview/MapView.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/MainLoop.h"
#include "frame/app/MarinerStoreHost.h"
#include "frame/app/TForm1.h"
#include "frame/app/WindowsInSight.h"
#include "frame/core/DisplayStateRecord.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/LanguageTexts.h"
#include "frame/core/SettingsRecord.h"
#include "frame/core/TextFormat.h"
#include "platform/win/ProgramFolder.h"
#include "routes/RouteHost.h"

namespace {

// The track point the object information window shows; none while it shows another kind.
std::optional<TrackPointTime> shownTrackPoint;

// A null window counts as not shown, so the global window pointers can be passed in unchecked.
bool Shown(const QWidget* w) { return w != nullptr && w->isVisible(); }

// Answers the object information window from the main window and the program's globals. These are
// read at each call and not kept, so a window that is missing gives a default value or no action.
class MainWindowQueryHost : public IQueryDlgHost {
public:
    geodesy::UnitPoint ClickPosition() const override {
        return Form1 != nullptr ? Form1->Frame().items.cursorPos : geodesy::UnitPoint{};
    }
    IntPoint ClickPixel() const override { return CursorPixel; }
    // `pixel` is relative to the chart box, while QCursor::setPos takes screen coordinates. The
    // pointer stays where it is while the main window is hidden.
    void MovePointerTo(const IntPoint& pixel) override {
        if (Form1 == nullptr || Form1->MapBox == nullptr || !Form1->isVisible()) return;
        QCursor::setPos(Form1->MapBox->mapToGlobal(QPoint(pixel.x, pixel.y)));
    }
    void QueryChartAt(const geodesy::UnitPoint& position) override {
        if (Form1 == nullptr) return;
        // The display's second position is set first, so it is in place even when the inspector
        // cannot be opened.
        Form1->Frame().items.secondPos = position;
        ShowChartObjectInspectorAt(*Form1, position);
    }
    void HideChartObjectInspector() override {
        if (Shown(KV93Inspector)) KV93Inspector->hide();
    }
    void ShowPicture(const QString& file) override {
        if (ObjPic == nullptr) return;
        // A name without a folder is one of the picture folder's files.
        const std::filesystem::path path = file.toStdString();
        // "a.jpg" is looked for in the program folder's Info folder, while "sub/a.jpg" and
        // absolute paths are used as given. The title keeps the name as it was passed.
        const QString full = path.is_absolute() || path.has_parent_path()
                                 ? file
                                 : QString::fromStdString((platform::ProgramFolder() / "Info" / path).string());
        ObjPic->ShowPicture(full);
        ObjPic->setWindowTitle(file);
    }
    void HidePicture() override {
        if (Shown(ObjPic)) ObjPic->hide();
    }
    void FocusPositionWindow() override {
        if (Shown(PositionDlg)) PositionDlg->activateWindow();
        // The position list being typed into takes the keys back.
        if (Shown(ListDlg)) {
            // Activated after the position window, so that the list ends up with the keys when
            // both are shown.
            ListDlg->activateWindow();
            ListDlg->Grid->setFocus(Qt::OtherFocusReason);
        }
    }
    void PlaceAtBottomLeft(QWidget* w) override {
        if (Form1 == nullptr || w == nullptr) return;
        // The lower edges are lined up: a window 300 high over a main window 900 high goes to y
        // 600. One taller than the main window starts at 0, so its title bar is not pushed above
        // the main window.
        w->move(Form1->mapToGlobal(QPoint(0, std::max(0, Form1->height() - w->height()))));
    }
    // Looks for a place over the chart that leaves the route, the alarm windows and the tool
    // panels free, asking for less and less room around the route points. If even the smallest
    // demand cannot be met, the window goes to the bottom left.
    void PlaceClearOfRoute(QWidget* w) override {
        if (Form1 == nullptr || w == nullptr || !Shown(Form1->MapBox)) return;
        // A child widget's own geometry is relative to its parent; all rectangles here must be in
        // screen coordinates to be compared. The alarm windows use frameGeometry, which includes
        // the window frame.
        const auto global = [](const QWidget* x) { return QRect(x->mapToGlobal(QPoint(0, 0)), x->size()); };
        const QRect chart = global(Form1->MapBox);
        std::vector<QRect> kept;
        for (QWidget* alarm : {static_cast<QWidget*>(AlarmList), static_cast<QWidget*>(AlarmDlg)})
            if (Shown(alarm)) kept.push_back(alarm->frameGeometry());
        for (const QWidget* x : {Form1->MainPanel, static_cast<QWidget*>(Form1->Notice), Form1->WpPanel,
                                 Form1->RouteBar, Form1->SymbBar, Form1->LineBar})
            if (Shown(x)) kept.push_back(global(x));
        std::vector<QRect> others;
        for (QWidget* other : QApplication::topLevelWidgets()) {
            // The window being placed and the main window under it would block every place; popups
            // and tooltips are gone again shortly.
            if (other == w || other == Form1 || !Shown(other) || other->windowType() == Qt::Popup ||
                other->windowType() == Qt::ToolTip)
                continue;
            others.push_back(other->frameGeometry());
        }
        // The route's points so far and the point just clicked, with room around them for
        // the next ones: a quarter of the chart's shorter side, less where the chart is too
        // small for the window beside that.
        std::vector<QPoint> points;
        // The clamp keeps the index within the waypoint slots whatever the count holds.
        if (CurrentRoute != nullptr)
            for (int i = 0; i < std::clamp<int>(CurrentRoute->count, 0, MaxWaypoints); ++i)
                points.push_back(
                    Form1->MapBox->mapToGlobal(QPoint(CurrentRoute->wp[i].screenX, CurrentRoute->wp[i].screenY)));
        const QPoint clicked = Form1->MapBox->mapToGlobal(QPoint(CursorPixel.x, CursorPixel.y));
        points.push_back(clicked);
        // The corner of the chart farthest from the point clicked is looked at first.
        const QSize size = w->frameGeometry().size();
        // QRect::right() is the last pixel inside, hence the + 1. On a chart from x 0 to 999, a
        // click at 200 lies left of the centre at 499, so a window 300 wide is wanted at 700 and
        // covers 700 to 999.
        const QPoint wanted(clicked.x() < chart.center().x() ? chart.right() - size.width() + 1 : chart.left(),
                            clicked.y() < chart.center().y() ? chart.bottom() - size.height() + 1 : chart.top());
        // On a chart of 1000 by 800 the reach runs 200, 100, 50, 25, 12, 6, 3, 1, 0. The square
        // around a point is 401 pixels wide at first and a single pixel at the end. `keep` starts
        // afresh from `kept` each round, otherwise the larger squares of earlier rounds would
        // still block.
        for (int reach = std::min(chart.width(), chart.height()) / 4;; reach /= 2) {
            std::vector<QRect> keep = kept;
            for (const QPoint& p : points)
                keep.push_back(QRect(p - QPoint(reach, reach), QSize(2 * reach + 1, 2 * reach + 1)));
            if (const std::optional<QPoint> place = FreePlace(size, chart, keep, others, wanted)) {
                w->move(*place);
                return;
            }
            // Tested after the attempt, so that reach 0 is tried too; halving 0 would never end
            // the loop.
            if (reach == 0) break;
        }
        PlaceAtBottomLeft(w);
    }
    void ArrangePanels() override {
        if (Form1 != nullptr) Form1->ArrangeFloatingPanels();
    }
    int KeypadMode() const override { return Form1 != nullptr ? Form1->Keypad.KeypadMode : 0; }
    void SetKeypadMode(int mode) override {
        if (Form1 != nullptr) Form1->Keypad.KeypadMode = mode;
    }
    std::string LanguageEntry() const override {
        return Form1 != nullptr && Form1->cmbLanguage != nullptr ? Form1->cmbLanguage->currentText().toStdString()
                                                                 : std::string();
    }
    int ScreenWidth() const override { return Form1 != nullptr ? Form1->ScreenW() : 0; }
    bool RouteBeingDrawn() const override { return CurrentRoute != nullptr && CurrentRoute->mode == kRouteDrawing; }
    bool SecondPastTrackShown() const override { return SettingsRecord.ship_pos2_show != 0; }
    // The :: reaches the global counter; without it the name would mean this method.
    int TransferCountdown() const override { return ::TransferCountdown; }
    void SetTransferCountdown(int ticks) override { ::TransferCountdown = ticks; }
    void RouteReloaded(R_typ& route) override {
        // The monitored route is taken up again once its points are back.
        if (&route == &PrimaryRoute && Form1 != nullptr && Shown(Form1->WpPanel)) RouteActivationPending = true;
    }
    void RequestOverlayRedraw() override { OverlayRedrawPending = true; }
    void ShowTrackPointTime(const std::optional<TrackPointTime>& point) override {
        // Clearing what is already clear asks for no redraw. A point that is passed in does so
        // each time, even an unchanged one.
        if (!point && !shownTrackPoint) return;
        shownTrackPoint = point;
        OverlayRedrawPending = true;
    }
};

}  // namespace

// Call this before the window shows a pick: it supplies the store, the host and the picture
// folder. The hook for critical points is set only when the window exists.
void InstallObjectInfoWindow(TQueryDlg* window) {
    if (window == nullptr) return;
    window->SetStore(&ObjectStore());
    window->SetHost(std::make_shared<MainWindowQueryHost>());
    window->pictureFolder = QString::fromStdString((platform::ProgramFolder() / "Info").string());
    CriticalPointInfoHook = ShowCriticalPointInformation;
}

void ShowObjectInformation(const QueryPick& pick) {
    if (QueryDlg != nullptr) QueryDlg->ShowPick(pick);
}

// Shows an object known only by its header, with no point clicked. Apart from routes, the pick
// keeps its default point fields.
void ShowObjectInformation(const MarinerObjectHeader& header) {
    QueryPick pick;
    pick.header = header;
    // A new route is named at its first waypoint.
    if (header.type == kObjectRoute) {
        // `point` is a slot counted from 0 and `waypointNumber` is counted from 1, so slot 0 is
        // waypoint 1.
        pick.point = 0;
        pick.pointHit = true;
        pick.waypointNumber = 1;
    }
    ShowObjectInformation(pick);
}

// `slot` is the index into the route's point array and `pointNumber` the number to show for it.
// The header is read from the store by `storeId`, whereas the route is PrimaryRoute, so the slot
// has to belong to that route.
void ShowCriticalPointInformation(std::uint32_t storeId, int pointNumber, int slot) {
    MarinerObjectHeader header{};
    // An object that is gone from the store, or is not a route, shows nothing.
    if (!MarinerStore().ReadHeader(storeId, header) || header.type != kObjectRoute) return;
    QueryPick pick;
    pick.header = header;
    pick.point = slot;
    pick.pointHit = true;
    pick.waypointNumber = pointNumber;
    pick.route = &PrimaryRoute;
    ShowObjectInformation(pick);
}

// Returns the slot of a point within kPickReach pixels of the pointer in both x and y, or -1. The
// first match wins, not the nearest, and critical points are tried before waypoints, so they win
// where both lie in reach.
int PickRoutePoint(const R_typ& route, const IChartViewForDisplay& view, const IntPoint& pointer) {
    const auto near = [&](const WP_typ& wp) {
        IntPoint pixel;
        // A position of 0, 0 marks an unused slot. The pixel is compared only once the conversion
        // has succeeded, as it is not set before that.
        return (wp.lon != 0 || wp.lat != 0) && view.PositionToPixel({wp.lon, wp.lat}, pixel) &&
               std::abs(pixel.x - pointer.x) <= kPickReach && std::abs(pixel.y - pointer.y) <= kPickReach;
    };
    // Critical points lie in the same array from FirstCriticalPointSlot on; the clamped count
    // keeps the loop inside their block.
    const int points = std::clamp<int>(route.extraCount, 0, MaxCriticalPoints);
    for (int slot = FirstCriticalPointSlot; slot < FirstCriticalPointSlot + points; ++slot)
        if (near(route.wp[slot])) return slot;
    const int count = std::clamp<int>(route.count, 0, MaxWaypoints);
    for (int slot = 0; slot < count; ++slot)
        if (near(route.wp[slot])) return slot;
    return -1;
}

void DrawShownTrackPointTime(QPainter& painter, const OverlayContext& context) {
    // The switch only suppresses the drawing: the point is kept, and its label returns when the
    // switch is on again.
    if (!shownTrackPoint || DisplayStateRecord.trackDialogSwitches[0] == 0 || context.view == nullptr) return;
    IntPoint pixel;
    if (!context.view->PositionToPixel(shownTrackPoint->position, pixel)) return;
    OverlayPainter op(painter, context);
    OverlayLabelMemory memory;
    op.DrawTrackTimeLabel(shownTrackPoint->course10, 3, shownTrackPoint->time, pixel.x, pixel.y, memory);
}

// Picks the chart objects at the position and shows them in the inspector, opening it when
// necessary. Without a main view or an inspector nothing changes.
void ShowChartObjectInspectorAt(TForm1& form, const geodesy::UnitPoint& position) {
    MapView* view = ChartWindowHost().MainView();
    if (view == nullptr || KV93Inspector == nullptr) return;
    std::vector<std::uint8_t> picked;
    // A failed pick still opens the window, with the position in its title and an empty list.
    if (!view->PickObjects(position, kPickReach, &picked)) picked.clear();
    if (KV93Inspector->isVisible()) {
        KV93Inspector->activateWindow();
    } else {
        // The object information window gives way only when the inspector opens; an inspector
        // already on screen is just activated and keeps its place.
        if (QueryDlg != nullptr) QueryDlg->hide();
        KV93Inspector->move(KV93Inspector->x(), std::max(0, form.height() - KV93Inspector->height()));
        KV93Inspector->show();
    }
    // 1/600000 degree, truncated.
    const auto tenThousandthMinutes = [](std::int32_t units) {
        // One minute is 10000 of these units, so 10.5 degrees become 6300000. The cast drops the
        // fraction towards zero, and 180 degrees give 108000000, well within 32 bits.
        return static_cast<std::int32_t>(geodesy::UnitsToDegrees(units) * 600000.0);
    };
    const std::string lat = FormatLatLon(tenThousandthMinutes(position.lat), false);
    const std::string lon = FormatLatLon(tenThousandthMinutes(position.lon), true);
    // Titled in the officer's language, as the language switch titles the window.
    const std::string at = LanguageFileText("Inspector", "t2", "Chart Object Inspector at");
    KV93Inspector->setWindowTitle(QString::fromStdString(at + " " + lat + "   " + lon));
    KV93Inspector->ShowPickedObjects(*view, picked);
}
