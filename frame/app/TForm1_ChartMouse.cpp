// The mouse over the main chart: the pointer following (cursor position and readouts,
// the hovered light, the camera aim, the auto-hide of the tool bar and the side panel),
// the click dispatcher with its fixed order, the mini-map click, and the pointer shape
// that the display tick chooses. The rules themselves live in chartdisplay/ChartPointer.
// GUI thread only.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>

#include "chartdata/MapManager.h"
#include "chartdata/windows/ChartWindowHost.h"
#include "chartdisplay/ChartLights.h"
#include "chartdisplay/ChartPointer.h"
#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/PastTrack.h"
#include "chartview/MapView.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/ColourSchemes.h"
#include "frame/app/MainFrameItems.h"
#include "frame/app/MainLoop.h"
#include "frame/app/MeteogramLinks.h"
#include "frame/app/ObjectInfoWiring.h"     // object information window
#include "frame/app/ObjectWindowsWiring.h"  // object selection, position list, replace and depth dialogs
#include "frame/app/RouteOperations.h"
#include "frame/app/RouteTableWiring.h"
#include "frame/app/TForm1.h"
#include "frame/app/VoyageRecords.h"
#include "frame/core/AlarmState.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/NavigationMath.h"
#include "frame/core/Navtex.h"
#include "frame/core/SettingsRecord.h"
#include "frame/core/StaticLayerGlobals.h"
#include "frame/core/TextFormat.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"
#include "routes/LopTab.h"  // lines of position
#include "routes/RouteState.h"
#include "routes/TWpDlg.h"

namespace {

bool Down(const QToolButton* button) { return button != nullptr && button->isChecked(); }

// Hands the mouse events of a paint box to the main window.
class MouseHook : public QObject {
public:
    MouseHook(QObject* owner, std::function<bool(QEvent*)> hook) : QObject(owner), hook_(std::move(hook)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override { return hook_(event); }

private:
    std::function<bool(QEvent*)> hook_;
};

bool WindowShown(const char* objectName) {
    const QString name = QString::fromLatin1(objectName);
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible()) return true;
    return false;
}

QString NavtexCode(const navtexmsgtyp& message) {
    const char* end = std::find(message.id, message.id + sizeof message.id, '\0');
    return QString::fromLatin1(message.id, static_cast<qsizetype>(end - message.id));
}

// Cursor number, picture name and hot spot of the chart's own cursors.
struct ChartCursorFile {
    int number;
    const char* name;
};
constexpr ChartCursorFile kCursorPictures[] = {
    {chartcursor::kDelete, "DELETE"},       {chartcursor::kCut, "CUT"},
    {chartcursor::kHook, "HOOK"},           {chartcursor::kChart, "ECDIS"},
    {chartcursor::kChartWait, "ECDISWAIT"}, {chartcursor::kChartAlternate, "ECS"},
    {chartcursor::kDeleteArea, "DELAREA"},  {chartcursor::kMoveN, "MOVEN"},
    {chartcursor::kMoveNE, "MOVENE"},       {chartcursor::kMoveE, "MOVEE"},
    {chartcursor::kMoveSE, "MOVESE"},       {chartcursor::kMoveS, "MOVES"},
    {chartcursor::kMoveSW, "MOVESW"},       {chartcursor::kMoveW, "MOVEW"},
    {chartcursor::kMoveNW, "MOVENW"},
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Connections and pointer shapes.

void TForm1::InstallChartMouse() {
    if (chartMouseInstalled_ || MapBox == nullptr || MiniBox == nullptr) return;
    chartMouseInstalled_ = true;
    // The keyboard and the control keyboard click the chart like the mouse (a click with
    // no sender unless the key stands for a real click) and read the pointer shape.
    SimulatedChartClick = [this](Qt::MouseButton button, IntPoint pixel, bool withSender, Qt::KeyboardModifiers shift) {
        MapBoxMouseDown(withSender ? MapBox : nullptr, button, shift, pixel.x, pixel.y);
    };
    ChartPointerShape = [this] { return mapBoxCursor_; };
    // Moves without a button pressed must reach the handler too.
    MapBox->setMouseTracking(true);
    MapBox->installEventFilter(new MouseHook(MapBox, [this](QEvent* e) {
        // The pointer gone from the chart (to a question box, a bar, the side panel) takes
        // the label of the light it rested on with it: no move over the chart would.
        if (e->type() == QEvent::Leave) {
            LightHoverChanged = false;
            if (LightHoverIndex >= 0) {
                LightHoverIndex = -1;
                chartFrame_->ComposeChartFrame(false);
            }
            return false;
        }
        if (e->type() == QEvent::MouseMove) {
            auto* m = static_cast<QMouseEvent*>(e);
            const QPoint p = m->position().toPoint();
            MapBoxMouseMove(MapBox, m->modifiers(), p.x(), p.y());
            return false;
        }
        if (e->type() == QEvent::MouseButtonPress) {
            auto* m = static_cast<QMouseEvent*>(e);
            const QPoint p = m->position().toPoint();
            MapBoxMouseDown(MapBox, m->button(), m->modifiers(), p.x(), p.y());
            return true;
        }
        if (e->type() == QEvent::MouseButtonRelease) {
            auto* m = static_cast<QMouseEvent*>(e);
            const QPoint p = m->position().toPoint();
            // An area dragged out (pressed at one corner, let go at the other: a weather
            // area, or the area of a data copy) is ended where it is let go, as a second
            // click would end it.
            const IntPoint anchor = chartFrame_->items.anchorPixel;
            const bool dragged =
                std::abs(p.x() - anchor.x) + std::abs(p.y() - anchor.y) >= QApplication::startDragDistance();
            if (m->button() == Qt::LeftButton && (FAreaSelectMode || AreaPickArmed) && EditPointCount == 1 && dragged) {
                MapBoxMouseMove(MapBox, m->modifiers(), p.x(), p.y());
                MapBoxMouseDown(MapBox, Qt::LeftButton, m->modifiers(), p.x(), p.y());
                return true;
            }
        }
        return false;
    }));
    MiniBox->installEventFilter(new MouseHook(MiniBox, [this](QEvent* e) {
        if (e->type() != QEvent::MouseButtonPress) return false;
        auto* m = static_cast<QMouseEvent*>(e);
        const QPoint p = m->position().toPoint();
        MiniBoxMouseDown(MiniBox, m->button(), m->modifiers(), p.x(), p.y());
        return true;
    }));
}

// The chart's cursor folders: the program folder's first (seeded from the installed
// defaults), then the defaults.
static std::vector<std::filesystem::path> CursorFolders() {
    std::vector<std::filesystem::path> folders{platform::ProgramFolder() / "Cursors"};
    if (const auto assets = platform::AssetsFolder()) folders.push_back(*assets / "Cursors");
    return folders;
}

static QImage ReadCursorPicture(const std::vector<std::filesystem::path>& folders, const char* name) {
    QImage picture;
    for (const auto& folder : folders) {
        if (const auto file = platform::FindCaseInsensitive(folder, std::string(name) + ".xpm")) {
            if (picture.load(QString::fromStdString(file->string()))) break;
        }
    }
    if (picture.isNull()) platform::Trace(std::string("<TForm1::ChartCursor> Missing cursor picture ") + name);
    return picture;
}

QImage TForm1::CursorPicture(int which) {
    if (!cursorPicturesLoaded_) {
        cursorPicturesLoaded_ = true;
        const std::vector<std::filesystem::path> folders = CursorFolders();
        image1_ = ReadCursorPicture(folders, "SCHEME1");
        image2_ = ReadCursorPicture(folders, "SCHEME2");
    }
    return which == 0 ? image1_ : image2_;
}

QCursor TForm1::ChartCursor(int number) {
    switch (number) {
        case chartcursor::kArrow:
            return QCursor(Qt::ArrowCursor);
        case chartcursor::kDrag:
            return QCursor(Qt::DragMoveCursor);
        case chartcursor::kHelp:
            return QCursor(Qt::WhatsThisCursor);
        default:
            break;
    }
    if (const auto scheme = cursors_.find(number); scheme != cursors_.end()) return scheme->second;
    if (!chartCursorsLoaded_) {
        chartCursorsLoaded_ = true;
        const std::vector<std::filesystem::path> folders = CursorFolders();
        for (const ChartCursorFile& c : kCursorPictures) {
            const QImage picture = ReadCursorPicture(folders, c.name);
            if (picture.isNull()) continue;
            // Every picture is drawn around its centre, which is the point that clicks.
            chartCursors_[c.number] = QCursor(QPixmap::fromImage(picture), picture.width() / 2, picture.height() / 2);
        }
    }
    if (const auto found = chartCursors_.find(number); found != chartCursors_.end()) return found->second;
    return QCursor(number == chartcursor::kChart || number == chartcursor::kChartAlternate ? Qt::CrossCursor
                                                                                           : Qt::ArrowCursor);
}

void TForm1::UpdateChartCursor() {
    if (MapBox == nullptr) return;
    ++PointerRestTicks;
    PointerShapeInputs in = PointerShapeInputsAt(CursorPixel.x, CursorPixel.y);
    in.pointerMoved = FPointerMoved;
    FPointerMoved = false;
    const PointerShapeDecision d = ChoosePointerShape(in);
    if (d.showRouteBar) {
        RouteBarIdleCountdown = 60;
        RouteBar->show();
        RouteBar->raise();
        ArrangeFloatingPanels();
    }
    // The chart's own pointer and its alternate shape in the scheme's colour once the
    // scheme's cursors are built: a day pointer would glare on the night chart. The chosen
    // shape stays the chart's shape (what the pointer rules compare with); the picture
    // installed for it may be the scheme's, also for a shape kept while the scheme changes
    // or its cursors are built.
    const int shape = d.keepShape ? mapBoxCursor_ : d.shape;
    int installed = shape;
    const int scheme = std::clamp<int>(DayMode, 0, 2);
    if (shape == chartcursor::kChart && cursors_.count(chartcursor::kSchemeChart + scheme) != 0)
        installed = chartcursor::kSchemeChart + scheme;
    else if (shape == chartcursor::kChartAlternate && cursors_.count(chartcursor::kSchemeChartAlternate + scheme) != 0)
        installed = chartcursor::kSchemeChartAlternate + scheme;
    if (shape == mapBoxCursor_ && installed == mapBoxCursorInstalled_) return;
    mapBoxCursor_ = shape;
    mapBoxCursorInstalled_ = installed;
    MapBox->setCursor(ChartCursor(installed));
}

// ---------------------------------------------------------------------------------------
// Pointer moves.

void TForm1::MapBoxMouseMove(QObject*, Qt::KeyboardModifiers, int x, int y) {
    if ((x == CursorPixel.x && y == CursorPixel.y) || (ScreenWidth > 0 && x > ScreenWidth) || !StartupComplete) return;
    if (std::abs(x - CursorPixel.x) > 1 || std::abs(y - CursorPixel.y) > 1) FPointerMoved = true;
    if (FScalePanelHover) {
        FScalePanelHover = false;
        UpdateScalePanel(false);
    }
    PointerRestTicks = 0;
    RouteGridHover = 0;
    CursorPixel = {x, y};
    // The pointer moves over the chart: the cursor is ours again, not the 3D viewer's.
    CursorMoveTicks = 0;
    ViewerCursor.reset();
    if (chartFrame_->items.view3DMark) Refresh3DViewMark();
    FrameItemState& items = chartFrame_->items;
    IChartViewForDisplay* view = chart_ ? chart_->DisplayView(ChartViewId::Main) : nullptr;
    if (view != nullptr) view->PixelToPosition(CursorPixel, items.cursorPos);

    // The waypoint or line point being placed follows the pointer.
    if (CurrentRoute != nullptr && CurrentRoute->mode == kRouteDrawing && EditPointCount >= 0 &&
        EditPointCount < RouteSlotCount) {
        WP_typ& wp = CurrentRoute->wp[EditPointCount];
        wp.screenX = x;
        wp.screenY = y;
        wp.lon = items.cursorPos.lon;
        wp.lat = items.cursorPos.lat;
        // The leg to the pointer is measured again: the table and the turn check follow it.
        RouteOperations().RecalculateLeg(EditPointCount - 1);
        RouteOperations().RecalculateLeg(EditPointCount);
    }

    if (TideWin != nullptr && TideWin->isVisible()) TideWin->UpdateReadouts();
    ShowCursorPosition(items.cursorPos.lon, items.cursorPos.lat);
    UpdateBearingReadout();
    MeteogramChartMouseMove(items.cursorPos);

    // The light under the pointer; a light whose sector holds the observer wins.
    auto& frameItems = static_cast<MainFrameItems&>(*frameItems_);
    LightHoverIndex = -1;
    const QListWidgetItem* lightsItem = cklChart != nullptr ? cklChart->item(11) : nullptr;
    if (Scale.scaleStep < 13 && lightsItem != nullptr && lightsItem->checkState() == Qt::Checked) {
        const ChartLights& lights = frameItems.Lights;
        const std::size_t count =
            std::min<std::size_t>(static_cast<std::size_t>(std::max(0, lights.LightCount)), lights.FLights.size());
        LightHoverIndex = FindHoverLight(std::span<const ChartLight>(lights.FLights.data(), count), CursorPixel);
        if (LightHoverIndex >= 0) LightHoverChanged = true;
    }

    // A held waypoint follows the pointer; its rubber band starts at the one before it.
    if (MovingPointIndex > 0 && CurrentRoute != nullptr && CurrentRoute->mode == kRouteEditing &&
        MovingPointIndex <= RouteSlotCount) {
        const int n = MovingPointIndex;
        WP_typ& wp = CurrentRoute->wp[n - 1];
        wp.lon = items.cursorPos.lon;
        wp.lat = items.cursorPos.lat;
        wp.screenX = x;
        wp.screenY = y;
        const WP_typ& before = CurrentRoute->wp[n > 1 ? n - 2 : 0];
        items.anchorPixel = {before.screenX, before.screenY};
        // Both legs at the held waypoint are measured again.
        if (n > 1) RouteOperations().RecalculateLeg(n - 2);
        RouteOperations().RecalculateLeg(n - 1);
    }
    if (MovingPointIndex > 0 && LineEditState == kLineEditing && view != nullptr) FollowHeldLinePoint(*view);
    if (CameraPickPending) {
        CameraAimPos = items.cursorPos;
        items.cameraAimPixel = CursorPixel;
    }

    const bool bearingFollows = Down(ToolButton(QStringLiteral("BearingBtn"))) && !FBearingEndFixed;
    // The weather values beside the pointer follow it also where no new fix redraws the frame.
    if (bearingFollows || LightHoverIndex >= 0 || CameraPickPending || mapBoxCursor_ == chartcursor::kDrag ||
        mapBoxCursor_ == chartcursor::kDeleteArea || WeatherValuesFollowThePointer()) {
        chartFrame_->ComposeChartFrame(false);
    } else if (LightHoverChanged) {
        // One more frame takes the last hover label away.
        LightHoverChanged = false;
        chartFrame_->ComposeChartFrame(false);
    }

    if (ckHide != nullptr && ckHide->isChecked()) {
        if (const auto shown = ToolBarAutoHide(y, ToolBar1->height(), ToolBar1->isVisible())) {
            ToolBar1->setVisible(*shown);
            // The bar shown again brings its own Hide box: the chart's one would be a second
            // one lying over the bar's buttons.
            if (ckHideBar != nullptr) ckHideBar->setVisible(!*shown);
            PlaceHideBarBox();
            ArrangeFloatingPanels();
        }
    }
    if (ckHide2 != nullptr && ckHide2->isChecked()) {
        const bool alarmWaiting = BannerState > 0;
        if (const auto shown = SidePanelAutoHide(x, ScreenW(), MainPanel->isVisible(), alarmWaiting)) {
            MainPanel->setVisible(*shown);
            SlavePanel->setVisible(!*shown);
            if (*shown && !ToolBar1->isVisible()) SlavePanel->move(SlavePanel->x(), ToolBar1->height());
            if (!*shown) SlavePanel->raise();
            ArrangeFloatingPanels();
        }
    }
}

void TForm1::FollowHeldLinePoint(const IChartViewForDisplay& view) {
    FrameItemState& items = chartFrame_->items;
    // The line's points are read from the store once per held point.
    if (heldLine_.id != EditedLineId || heldLine_.point != MovingPointIndex) {
        heldLine_ = HeldLinePoint{EditedLineId, MovingPointIndex, {}};
        IMarinerStore& store = MarinerStore();
        MarinerObjectHeader header{};
        if (EditedLineId != 0 && store.ReadHeader(EditedLineId, header)) {
            for (int n = 1; n <= header.count; ++n) {
                MarinerObjectPoint point{};
                if (!store.ReadPoint(EditedLineId, static_cast<std::uint16_t>(n), point)) break;
                heldLine_.points.push_back({EngineUnitsFromStore(point.lon), EngineUnitsFromStore(point.lat)});
            }
        }
    }
    items.editedLine.clear();
    const std::size_t n = static_cast<std::size_t>(MovingPointIndex);
    if (n > heldLine_.points.size()) return;
    for (const geodesy::UnitPoint& position : heldLine_.points) {
        IntPoint pixel{};
        view.PositionToPixel(position, pixel);
        items.editedLine.push_back(pixel);
    }
    items.editedLine[n - 1] = CursorPixel;
    items.anchorPixel = items.editedLine[n > 1 ? n - 2 : 0];
}

void TForm1::ReleaseHeldLinePoint() {
    heldLine_ = HeldLinePoint{};
    chartFrame_->items.editedLine.clear();
}

// ---------------------------------------------------------------------------------------
// Clicks.

ChartClickTools TForm1::ClickTools() const {
    ChartClickTools t;
    t.routeDraftPositionPick = CRoutesDlg != nullptr && CRoutesDlg->isVisible() && CRoutesDlg->SetDown();
    t.areaSelect = AreaPickArmed || FAreaSelectMode;
    t.queryDown = Down(ToolButton(QStringLiteral("QueryBtn")));
    t.objectDeleteMode = ObjectDeleteMode;
    t.trackCutMode = TrackCutMode;
    t.trackColourMode = TrackColourMode;
    t.symbolDrawMode = SymbolDrawMode;
    t.symbolMoveMode = SymbolMoveMode;
    t.objectSelectMode = ObjectSelectMode;
    t.restrictionPickState = RestrictionPickState;
    t.lopPickSlot = LopPickSlot;
    t.bearingDown = Down(ToolButton(QStringLiteral("BearingBtn")));
    t.calcDown = Down(ToolButton(QStringLiteral("CalcBtn")));
    t.placeNameWaiting = PlaceNameLinkWaiting();
    t.lineBarVisible = LineBar != nullptr && LineBar->isVisible();
    t.editingActive = EditingActive;
    t.lineKind = LineKind;
    t.routeMode = CurrentRoute != nullptr ? CurrentRoute->mode : 0;
    t.lineEditState = LineEditState;
    t.movingPointIndex = MovingPointIndex;
    t.dataCopyMode = SettingsRecord.DataCopyMode;
    t.bearingOriginSet = FBearingOriginSet;
    return t;
}

int TForm1::VisibleCentreShift() const {
    // The side panel lies over the right part of the chart box: what the navigator sees
    // of the chart ends at the panel's left edge.
    const int width = MapBox->width();
    if (MainPanel == nullptr || !MainPanel->isVisible()) return 0;
    const int visibleRight = std::clamp(MainPanel->x() - MapPanel->x(), 1, width);
    return width / 2 - visibleRight / 2;
}

bool TForm1::CentreChartOn(int x, int y) {
    IChartViewForDisplay* main = chart_ ? chart_->DisplayView(ChartViewId::Main) : nullptr;
    if (main == nullptr) return false;
    // The view's centre goes as far right of the clicked point as the visible centre
    // lies left of it, so that the point comes to the middle of the visible chart.
    const bool moved = main->CenterOnPixel({x + VisibleCentreShift(), y});
    if (moved) ViewIdleSeconds = 0;
    return moved;
}

void TForm1::ZoomAtClick(const ChartClick& click, int stepChange) {
    IChartViewForDisplay* main = chart_ ? chart_->DisplayView(ChartViewId::Main) : nullptr;
    if (main == nullptr) return;
    // The chart is drawn in the background: pixels keep naming the positions of the
    // picture on the screen until the new one is taken, and that picture may still be
    // one of an earlier scale. The scale changes around the view's centre; the centre
    // then goes to the place that lies the visible centre's shift (in pixels of the new
    // scale) right of the clicked one, counted in pixels of the picture on the screen.
    const double before = main->ShownScale();
    main->BeginUpdate();
    Scale.scaleStep += stepChange;
    ApplyChartScale(false);
    const double after = main->GetScale();
    const double ratio = before > 0.0 && after > 0.0 ? after / before : 1.0;
    const int dx = static_cast<int>(std::lround(VisibleCentreShift() * ratio));
    if (main->CenterOnPixel({click.x + dx, click.y})) ViewIdleSeconds = 0;
    main->EndUpdate(false);
}

PointerShapeInputs TForm1::PointerShapeInputsAt(int x, int y) {
    PointerShapeInputs in;
    in.x = x;
    in.y = y;
    in.width = MapPanel->width();
    in.height = MapPanel->height();
    in.routeBarVisible = RouteBar->isVisible();
    in.symbolBarVisible = SymbBar->isVisible();
    in.lineBarVisible = LineBar->isVisible();
    in.routeBtnDown = Down(ToolButton(QStringLiteral("RouteBtn")));
    in.areaPickArmed = AreaPickArmed;
    in.dataCopyMode = SettingsRecord.DataCopyMode;
    in.routeDraftPickState = RestrictionPickState;
    in.queryDown = Down(ToolButton(QStringLiteral("QueryBtn")));
    in.objectDeleteMode = ObjectDeleteMode;
    in.trackCutMode = TrackCutMode;
    in.trackColourMode = TrackColourMode;
    in.symbolDrawMode = SymbolDrawMode;
    in.symbolMoveMode = SymbolMoveMode;
    in.symbolHeld = MovingSymbolId != 0;
    in.objectSelectMode = ObjectSelectMode;
    // The route table's pick mode (1 waypoint values, 2 texts, 3 positions) shows the
    // picking pointer like the store's selection does, while a click would pick.
    if (in.objectSelectMode == kSelectNone && RouteTableTakesChartPicks()) in.objectSelectMode = RouteTablePickMode;
    in.pickRouteButtonDown =
        Down(BarButton(QStringLiteral("btnPickRt"))) || Down(BarButton(QStringLiteral("btnAddRt")));
    in.routeMode = CurrentRoute != nullptr ? CurrentRoute->mode : 0;
    in.lineEditState = LineEditState;
    in.editPointCount = EditPointCount;
    in.movingPointIndex = MovingPointIndex;
    return in;
}

void TForm1::ReleaseAutoButton() {
    QToolButton* autoBtn = ToolButton(QStringLiteral("AutoBtn"));
    if (autoBtn == nullptr || !autoBtn->isChecked()) return;
    autoBtn->setChecked(false);
    AutoExecute();
}

void TForm1::ZoomInAt(const ChartClick& click) { ZoomAtClick(click, -1); }

void TForm1::ZoomOutAt(const ChartClick& click) { ZoomAtClick(click, +1); }

void TForm1::MapBoxMouseDown(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
    if (!StartupComplete || (ScreenWidth > 0 && x > ScreenWidth)) return;
    // A simulated click names its own place: the pointer values follow it.
    MapBoxMouseMove(sender, shift, x, y);
    // The zone of the click's own position decides, not the shape the last display tick
    // chose: a pointer that came in over the edge and clicked at once is inside.
    const PointerShapeDecision zone = ChoosePointerShape(PointerShapeInputsAt(x, y));
    if (!zone.keepShape && IsEdgeShape(zone.shape)) {
        // The edge zones pan whatever tool is active: the clicked point becomes the centre.
        CentreChartOn(x, y);
        ReleaseAutoButton();
        FChartMovedByHand = true;
        return;
    }
    ChartClick click;
    click.sender = sender;
    click.button = button;
    click.shift = shift;
    click.x = x;
    click.y = y;
    click.nearOwnShip = CloserThan({x, y}, OwnShipPixel, kTargetPickReach);
    const ChartClickTools tools = ClickTools();

    if (button == Qt::LeftButton) {
        // The meteogram point moves with the click; the click's tools go on after it.
        MeteogramChartClick(chartFrame_->items.cursorPos);
        using S = LeftClickStep;
        switch (ChooseLeftClickStep(tools)) {
            case S::RouteDraftPosition:
                if (CRoutesDlg != nullptr) CRoutesDlg->SetSpecifiedPosition(chartFrame_->items.cursorPos);
                return;
            case S::AreaSelect:
                AreaSelectClick(click);
                return;
            case S::Query:
                QueryClick(click);
                return;
            case S::Delete:
                DeleteClick(click);
                return;
            case S::TrackCutOrColour:
                TrackCutOrColourClick(click);
                return;
            case S::SymbolPlace:
                SymbolPlaceClick(click);
                return;
            case S::SymbolMove:
                SymbolMoveClick(click);
                return;
            case S::ObjectSelect:
                ObjectSelectClick(click);
                return;
            case S::RestrictionLine:
                RestrictionLineClick(click);
                return;
            case S::LineOfPosition:
                LineOfPositionClick(click);
                return;
            case S::BearingTool:
                BearingToolClick(click);
                return;
            case S::PlaceName:
                PlaceNameClick(click);
                return;
            case S::TwoClickShape:
                TwoClickShapeClick(click);
                return;
            case S::Drawing:
                DrawingClick(click);
                return;
            case S::PointEditing:
                PointEditingClick(click);
                return;
            case S::NoTool:
                if (LeftClickNoTool(click)) return;
                break;
        }
    } else if (button == Qt::RightButton) {
        using S = RightClickStep;
        switch (ChooseRightClickStep(tools)) {
            case S::RestrictionEnd:
                RestrictionEndClick(click);
                return;
            case S::RouteSelect:
                RouteSelectRightClick(click);
                return;
            case S::SymbolOk:
                SymbolOkRightClick(click);
                return;
            case S::RouteOk:
                RouteOkRightClick(click);
                return;
            case S::LineOk:
                LineOkRightClick(click);
                return;
            case S::QueryEnd: {
                if (QToolButton* query = ToolButton(QStringLiteral("QueryBtn"))) query->setChecked(false);
                if (Down(ToolButton(QStringLiteral("TrackBtn"))) || !AreaPickArmed) OverlayRedrawPending = true;
                for (QWidget* w : std::initializer_list<QWidget*>{KV93Inspector, QueryDlg})
                    if (w != nullptr && w->isVisible()) w->hide();
                return;
            }
            case S::TrackModesEnd:
                TrackModesEndRightClick(click);
                return;
            case S::WaypointDelete:
                WaypointDeleteRightClick(click);
                return;
            case S::LinePointDelete:
                LinePointDeleteRightClick(click);
                return;
            case S::SelectEnd:
                SelectEndRightClick(click);
                return;
            case S::BearingTool:
                BearingToolRightClick(click);
                return;
            case S::DataCopyDelete:
                rbDataIn->setChecked(true);
                rbDataInClick();
                pnBrgHint->hide();
                return;
            case S::LightsAndZoom:
                break;
        }
        if (static_cast<MainFrameItems&>(*frameItems_).SelectLightAt(1, CursorPixel.x, CursorPixel.y)) return;
        if (TakeMetricsPosition && WindowShown("TFormMU") && TakeMetricsPosition(chartFrame_->items.cursorPos)) return;
        if (Scale.scaleStep < kMaxScaleStep) {
            if (Down(ToolButton(QStringLiteral("AutoBtn"))) && AutoBtnImage == 34)
                ZoomOutBtnMouseDown(Qt::LeftButton);
            else
                ZoomOutAt(click);
        }
    } else if (button == Qt::MiddleButton) {
        if (ChooseMiddleClickStep(tools) == MiddleClickStep::KeepBearingLine) {
            KeepBearingLineClick(click);
            return;
        }
        CentreChartOn(x, y);
    }

    // The click moved the chart by hand (or tried to).
    if (button == Qt::MiddleButton || AutoBtnImage == 16) ReleaseAutoButton();
    FChartMovedByHand = true;
    // Keys reach the main window again.
    if (ToolBar1->isVisible() && ZoomPanel != nullptr) ZoomPanel->setFocus();
}

bool TForm1::LeftClickNoTool(const ChartClick& click) {
    const IntPoint at{click.x, click.y};
    const bool aisDown = Down(ToolButton(QStringLiteral("AisBtn")));
    // The own ship's AIS data.
    if (aisDown && click.nearOwnShip) {
        Arpa_typ& own = TargetTable[OwnAisSlot];
        own.kind = 6;
        OpenTargetWindow(OwnAisSlot);
        return true;
    }
    TargetPickRules rules;
    rules.aisDown = aisDown;
    rules.arpa1Down = Down(ToolButton(QStringLiteral("Arpa1Btn")));
    rules.arpa2Down = Down(ToolButton(QStringLiteral("Arpa2Btn")));
    rules.hideInactiveClassB = SettingsRecord.ais_hideB != 0;
    rules.aisRangeLimitNm =
        SettingsRecord.AisRangeLimit > 0 ? static_cast<float>(SettingsRecord.AisRangeLimit) : 9999.0f;
    rules.cameraTargetSlot = CameraTargetSlot;
    if (const int slot = PickTargetAt(std::span<const Arpa_typ>(TargetTable, OwnAisSlot), at, rules); slot >= 0) {
        if (CameraPickPending) {
            CameraTargetSlot = slot;
            CameraPickPending = false;
        } else {
            OpenTargetWindow(slot);
        }
        return true;
    }
    if (ckFlir != nullptr && ckFlir->isChecked() && WithinPickReach(at, chartFrame_->items.cameraAimPixel)) {
        if (CameraPickPending) CameraTargetSlot = -1;
        CameraPickPending = !CameraPickPending;
        return true;
    }
    if (NavtexClick(click)) return true;
    if (MonitoredRouteClick(click)) return true;
    // A click the route table is waiting for.
    if (RouteTablePickClick(click.x, click.y)) return true;
    if (TideStationClick(click)) return true;
    if (TakeMetricsPosition && WindowShown("TFormMU") && TakeMetricsPosition(chartFrame_->items.cursorPos)) return true;
    const bool routeUnderWork =
        CurrentRoute != nullptr && (CurrentRoute->mode == kRouteDrawing || CurrentRoute->mode == kRouteEditing);
    if (!routeUnderWork && static_cast<MainFrameItems&>(*frameItems_).SelectLightAt(0, CursorPixel.x, CursorPixel.y))
        return true;
    // A simulated click never zooms: the keyboard's clicks only pick.
    if (click.sender != nullptr && Scale.scaleStep >= 1) ZoomInAt(click);
    return false;
}

void TForm1::AreaSelectClick(const ChartClick&) {
    const FrameItemState& items = chartFrame_->items;
    const geodesy::UnitPoint at = items.cursorPos;
    if (FAreaSelectMode && EditPointCount == 0 &&
        (at.lon < FAreaMinLon || at.lon > FAreaMaxLon || at.lat < FAreaMinLat || at.lat > FAreaMaxLat))
        return;  // a weather area starts inside the forecast's limits
    ++EditPointCount;
    if (EditPointCount == 1) {
        chartFrame_->items.anchorPos = at;
        chartFrame_->items.anchorPixel = CursorPixel;
        return;
    }
    EditPointCount = 0;
    const geodesy::UnitPoint a = items.anchorPos;
    PickedDataArea.corner1 = EnginePosition{std::min(a.lon, at.lon), std::min(a.lat, at.lat)};
    PickedDataArea.corner2 = EnginePosition{std::max(a.lon, at.lon), std::max(a.lat, at.lat)};
    chartFrame_->ComposeChartFrame(false);
    if (FAreaSelectMode) {
        // The rubber band's clamped corner is the area's far corner.
        const geodesy::UnitPoint c = FAreaCorner.lon != 0 || FAreaCorner.lat != 0 ? FAreaCorner : at;
        TakeWeatherDownloadArea(EnginePosition{std::min(a.lon, c.lon), std::min(a.lat, c.lat)},
                                EnginePosition{std::max(a.lon, c.lon), std::max(a.lat, c.lat)}, true);
        return;
    }
    btnDataExecuteClick(false);
}

void TForm1::QueryClick(const ChartClick& click) {
    if (QueryDlg != nullptr && QueryDlg->isVisible()) QueryDlg->hide();
    if (EditDepthSoundingAt(*this, click.x, click.y)) return;
    FrameItemState& items = chartFrame_->items;
    items.secondPos = items.cursorPos;
    QueryPastTrackIndex = -1;
    // "Select EP for DR": an EP symbol picked starts dead reckoning from its position.
    if (MarCalc != nullptr && MarCalc->Lop()->SelectEpDown()) {
        const MarinerPick pick = PickUnderPointer(kPickObject + kObjectSymbol);
        if (ObjectHit && pick.header.count == 54) {
            ObjectHit = false;
            if (QToolButton* query = ToolButton(QStringLiteral("QueryBtn"))) query->setChecked(false);
            MarCalc->Lop()->EpPicked(
                {EngineUnitsFromStore(pick.header.startLon), EngineUnitsFromStore(pick.header.startLat)});
            return;
        }
    }
    // Stored objects under the pointer: shapes and symbols, the points and legs of the two
    // route buffers' routes, lines, then tracks. The first found is shown.
    {
        const bool symbols = Down(ToolButton(QStringLiteral("SymbolBtn")));
        QueryPick query;
        bool hit = false;
        for (int type = kObjectSymbol; symbols && !hit && type <= kObjectActualCurrent; ++type) {
            const MarinerPick pick = PickUnderPointer(kPickObject + type);
            if (ObjectHit) {
                hit = true;
                query.header = pick.header;
            }
        }
        IChartViewForDisplay* view = chart_ ? chart_->DisplayView(ChartViewId::Main) : nullptr;
        R_typ* const current = CurrentRoute;
        for (R_typ* route : {&PrimaryRoute, &SecondaryRoute}) {
            if (hit || route->id == 0) continue;
            RoutePointHit = false;
            CurrentRoute = route;
            const int slot = route->count > 0 && view != nullptr ? PickRoutePoint(*route, *view, CursorPixel) : -1;
            MarinerObjectHeader header{};
            if (slot >= 0 && MarinerStore().ReadHeader(route->wp[slot].storeId, header)) {
                hit = RoutePointHit = true;
                query.header = header;
                query.point = slot;
                query.pointHit = true;
                query.waypointNumber = route->wp[slot].pointNumber + 1;
                query.route = route;
            } else if (slot < 0) {
                const MarinerPick pick = PickUnderPointer(kPickObject + kObjectRoute);
                if (ObjectHit) {
                    hit = true;
                    query.header = pick.header;
                    query.point = pick.pointIndex;
                    query.pointHit = !pick.legHit;
                    query.waypointNumber = pick.pointIndex + 1;
                    query.route = route;
                }
            }
            CurrentRoute = current;
        }
        if (!hit && (symbols || LineEditState > 1)) {
            const MarinerPick pick = PickUnderPointer(kPickObject + kObjectLine);
            if (ObjectHit) {
                hit = true;
                query.header = pick.header;
            }
        }
        if (!hit && Down(ToolButton(QStringLiteral("TrackBtn")))) {
            const MarinerPick pick = PickUnderPointer(kPickObject + kObjectTrack);
            if (ObjectHit) {
                hit = true;
                query.header = pick.header;
                query.point = pick.pointIndex;
            }
        }
        if (hit) {
            ObjectHit = false;
            if (QueryDlg != nullptr) QueryDlg->ShowPick(query);
            return;
        }
    }
    // The own past-track points where the static layer draws them.
    IChartViewForDisplay* display = chart_ ? chart_->DisplayView(ChartViewId::Main) : nullptr;
    if (display != nullptr && Down(ToolButton(QStringLiteral("TrackBtn"))) && PastTrackMode != 0) {
        for (const int slot : PastTrackSlotsInTimeOrder()) {
            const PastTrackPoint& p = SettingsRecord.PastTrackRing[slot];
            IntPoint pixel;
            if (!display->PositionToPixel({p.lon, p.lat}, pixel) || !WithinPickReach(pixel, {click.x, click.y}))
                continue;
            QueryPastTrackIndex = slot;
            if (QueryDlg != nullptr) QueryDlg->ShowPastTrackPoint(slot);
            return;
        }
    }
    if (Down(ToolButton(QStringLiteral("AisBtn")))) {
        const int slot = PickTargetTrailAt(std::span<const Arpa_typ>(TargetTable, OwnAisSlot), {click.x, click.y},
                                           SettingsRecord.ais_hideB != 0);
        if (slot >= 0) {
            OpenTargetWindow(slot);
            return;
        }
    }
    // Chart objects around the click go to the object inspector.
    ShowChartObjectInspectorAt(*this, items.cursorPos);
}

bool TForm1::NavtexClick(const ChartClick& click) {
    if (!NavtexOnChart || !WindowShown("TNavtexDlg")) return false;
    const IntPoint at{click.x, click.y};
    if (Scale.scaleStep <= 16) {
        const int picked =
            PickNavtexMessage(std::span<const navtexmsgtyp>(NavtexMessages, kNavtexRingSize), NavtexLastPicked, at);
        if (picked < 0) return false;
        NavtexLastPicked = picked;
        const QString code = NavtexCode(NavtexMessages[picked]);
        if (!OpenNavtexMessage || !OpenNavtexMessage(code.toStdString()))
            platform::Trace("<TForm1::MapBoxMouseDown> NAVTEX message " + code.toStdString() + " not in the list");
        return true;
    }
    IChartViewForDisplay* view = chart_ ? chart_->DisplayView(ChartViewId::Main) : nullptr;
    if (view == nullptr) return false;
    const int toggled =
        ToggleNavtexStationsAt(NavtexStations, at, [view](const NavtexStation& s) -> std::optional<IntPoint> {
            IntPoint p;
            if (!view->PositionToPixel(geodesy::UnitPoint{s.lon, s.lat}, p)) return std::nullopt;
            return p;
        });
    if (toggled == 0) return false;
    // The selection is kept in the settings record, where the station list is read from
    // at the next start.
    for (int i = 0; i < kNavtexStationCount; ++i) SettingsRecord.navtexStationSelected[i] = NavtexStations[i].selected;
    OverlayRedrawPending = true;
    return true;
}

bool TForm1::MonitoredRouteClick(const ChartClick& click) {
    if (PrimaryRoute.mode != kRouteReady) return false;
    const int count = std::clamp<int>(PrimaryRoute.count, 0, RouteSlotCount);
    for (int i = 0; i < count; ++i) {
        const WP_typ& wp = PrimaryRoute.wp[i];
        if (!WithinPickReach({wp.screenX, wp.screenY}, {click.x, click.y})) continue;
        if (RouteRestartPending) {
            RestartRouteAt(i);
        } else if (i >= ActiveWaypoint) {
            // The waypoints already passed keep their ETA readout as it is.
            EtaTargetWaypoint = i;
            OverlayRedrawPending = true;
        }
        if (SelectRouteTableRow && CurrentRoute == &PrimaryRoute) SelectRouteTableRow(EtaTargetWaypoint);
        return true;
    }
    return false;
}

void TForm1::RestartRouteAt(int index) {
    R_typ& route = PrimaryRoute;
    const int count = std::clamp<int>(route.count, 0, MaxWaypoints);
    const int kept = count - index;
    if (index < 0 || kept <= 0 || kept + 1 > MaxWaypoints) return;
    RouteRestartPending = false;
    // The waypoints before the clicked one go; the ship's position becomes the first
    // waypoint, its leg the way from the ship to the clicked waypoint.
    const std::vector<WP_typ> ahead(route.wp + index, route.wp + count);
    for (int k = 0; k < kept; ++k) route.wp[k + 1] = ahead[static_cast<std::size_t>(k)];
    for (int k = kept + 1; k < count; ++k) route.wp[k] = WP_typ{};
    WP_typ& first = route.wp[0];
    first = WP_typ{};
    const geodesy::UnitPoint own = OwnPositionUnits();
    first.lon = own.lon;
    first.lat = own.lat;
    first.screenX = OwnShipPixel.x;
    first.screenY = OwnShipPixel.y;
    double distanceNm = 0.0, bearingDeg = 0.0;
    BearingDistance(distanceNm, bearingDeg, geodesy::UnitPoint{route.wp[1].lon, route.wp[1].lat}, own);
    first.legDistance = static_cast<float>(distanceNm);
    first.legCourse = static_cast<float>(bearingDeg);
    route.count = kept + 1;
    RouteChanged = true;
    CheckRoute();
    // The table keeps the change out of the store: the stored route stays as planned.
    if (WpDlg != nullptr) WpDlg->TemporaryChange = 2;
    EtaTargetWaypoint = route.count - 1;
    // Monitoring starts over on the new route without asking again: the navigator chose
    // the waypoint to steer to.
    RouteMonitor.panelReshowRequest = true;
    RouteMonitor.offTrackStartConfirmed = true;
    RouteActivationPending = true;
    OverlayRedrawPending = true;
    platform::Trace("<TForm1::RestartRouteAt> Route restarted from the own ship at waypoint " +
                    std::to_string(index + 1));
}

bool TForm1::TideStationClick(const ChartClick&) {
    MapView* view = ChartWindowHost().MainView();
    if (view == nullptr || TideWin == nullptr || g_MapManager == nullptr) return false;
    geodesy::UnitPoint at;
    if (view->PixelToPosition(CursorPixel.x, CursorPixel.y, &at) == false) return false;
    TMapTidePick pick;
    if (!view->PickTideObject(at, kPickReach, &pick)) return false;
    TMapGeoObject station;
    if (!g_MapManager->GetPickedGeoObject(&pick, &station)) {
        platform::Trace("<TForm1::MapBoxMouseDown> The chart manager has no tide object for the pick");
        return true;
    }
    TideWin->ShowTideInfo(station);
    return true;
}

// ---------------------------------------------------------------------------------------
// Mini map.

void TForm1::MiniBoxMouseDown(QObject*, Qt::MouseButton button, Qt::KeyboardModifiers, int, int) {
    IChartViewForDisplay* mini = chart_ ? chart_->DisplayView(ChartViewId::Mini) : nullptr;
    if (mini == nullptr) return;
    if (AcknowledgeAlarm(true, false, 0)) return;
    const int b = button == Qt::LeftButton ? kMouseLeft : (button == Qt::RightButton ? kMouseRight : kMouseMiddle);
    const std::optional<int> step = MiniMapClickStep(b, Scale.miniMapScaleStep, MiniPanel->height());
    if (!step) return;
    if (OwnPositionKnown) mini->CenterOnPosition(OwnPositionUnits());
    if (*step != Scale.miniMapScaleStep) {
        Scale.miniMapScaleStep = *step;
        Scale.ApplyMiniMapScale(*mini);
    }
}
