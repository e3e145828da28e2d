// Main window: the route bar with its two route buffers (draw, extend, edit, select,
// copy, delete, exchange and finish routes in the mariner store), the course-deviation
// panel's buttons and the route bar's 1 s supervision.
#include <algorithm>
#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QToolButton>

#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/ChartViewForDisplay.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/IMarinerStore.h"
#include "frame/app/AppWindows.h"
#include "frame/app/BarPictures.h"
#include "frame/app/ColourSchemes.h"
#include "frame/app/MainLoop.h"
#include "frame/app/MessageBox.h"
#include "frame/app/RouteCheckResults.h"
#include "frame/app/RouteDraftWindows.h"  // route-draft window and search patterns
#include "frame/app/RouteOperations.h"
#include "frame/app/TForm1.h"
#include "frame/app/VoyageRecordsWiring.h"  // voyage records
#include "frame/core/GlobalTables.h"
#include "frame/core/LanguageTexts.h"
#include "frame/core/SettingsRecord.h"
#include "languages/LanguageSwitch.h"
#include "mariner/MarinerDrawing.h"  // route length as the store list measures it
#include "mariner/MarinerRecords.h"
#include "platform/win/ProgramFolder.h"  // voyage records
#include "platform/win/Trace.h"
#include "routes/WpPanelView.h"

namespace {

// Idle time in calls of DrawingBarsSupervision. Opening the bar, choosing or swapping a buffer,
// and ongoing work on a route set the countdown back to this value; when it runs out, the
// supervision calls RtOkExecute itself.
constexpr int kRouteBarIdleSeconds = 60;
// ClearWaypointSlots indexes up to this number without a check, so it must never exceed the size
// of the slot array in R_typ.
constexpr int kClearedWaypointSlots = 550;
// A copied route whose key the store keeps refusing is given up after this many tries.
constexpr int kMaxRouteCopyAttempts = 1000;
// The stored points of a route are read back at most this far.
constexpr int kMaxStoredRoutePoints = RouteSlotCount;
// While RouteDangerImage has this value, a press on the check button starts the route check
// instead of opening the alarm window.
constexpr int kCheckPendingImage = 15;

// The route bar's buttons in their order on the bar, with their captions.
constexpr struct {
    // Object name under which the handlers and the supervision look the button up again; a rename
    // here has to be repeated in those tables. R1 and R2 must stay the first two entries, because
    // BuildRouteBar puts them side by side by their index.
    const char* name;
    const char* caption;
    // A checkable button has already changed its state when its click handler runs, so a handler
    // such as RtPrintExecute reads the new state, not the one before the press.
    bool checkable;
} kRouteBarButtons[] = {
    {"btnR1", "R1", true},         {"btnR2", "R2", true},         {"btnRx", "R1<>R2", false},
    {"btnPrintRt", "Print", true}, {"btnRtDng", "Check", true},   {"btnDelRt", "Delete", true},
    {"btnCopyRt", "Copy", true},   {"btnAddRt", "Add", true},     {"btnPickRt", "Select", true},
    {"btnCalcRt", "Table", true},  {"btnChangeRt", "Edit", true}, {"btnDrawPlusRt", "Draw+", true},
    {"btnDrawRt", "Draw", true},   {"btnCRoutes", "Draft", true}, {"btnActivate", "Partner", false},
    {"btnSar", "SAR", false},      {"btnRtOk", "OK", false},
};

// The route questions by their key in the language file's auxiliary texts.
std::string AuxText(int key) { return languages::AuxText(key); }

// Calls `click` on a mouse press in the watched widget.
class PressFilter : public QObject {
public:
    // The parent owns the filter, so it has to live as long as the watched widgets do. Installing
    // the filter on them is left to the caller.
    PressFilter(QObject* parent, std::function<void()> click) : QObject(parent), click_(std::move(click)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress) return QObject::eventFilter(watched, event);
        // Taken here: a press the child leaves would reach the panel again.
        click_();
        return true;
    }

private:
    std::function<void()> click_;
};

// Keeps a frame around the watched widgets whenever one of them moves or changes size;
// the frame lies below them.
class FrameFollower : public QObject {
public:
    // The frame and the framed widgets must share one parent, because Follow compares their
    // geometries directly and geometry() is relative to the parent. The follower is a child of the
    // frame and ends with it.
    FrameFollower(QWidget* frame, std::vector<QWidget*> framed)
        : QObject(frame), frame_(frame), framed_(std::move(framed)) {
        for (QWidget* w : framed_) w->installEventFilter(this);
        Follow();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) Follow();
        return QObject::eventFilter(watched, event);
    }

private:
    // Unites the rectangles, starting from an empty one, and adds a margin of 2 pixels. For the
    // ETA box the buttons cover x 2 to 62 and 66 to 166, so the union starts at 2 and is 164 wide,
    // and the frame starts at 0 and is 168 wide. The frame itself is not watched, so setting its
    // geometry does not call this again.
    void Follow() {
        QRect around;
        for (QWidget* w : framed_) around = around.united(w->geometry());
        frame_->setGeometry(around.adjusted(-2, -2, 2, 2));
        frame_->lower();
    }
    QWidget* frame_;
    std::vector<QWidget*> framed_;
};

bool Visible(const QWidget* w) { return w != nullptr && w->isVisible(); }

// Empties the slots only: the count, the id and the flags are left to the caller, which must set
// them to match.
void ClearWaypointSlots(R_typ& route) {
    for (int i = 0; i < kClearedWaypointSlots; ++i) route.wp[i].Clear();
}

// Drops the ship's start position that route activation put in front of the waypoints.
void DropInsertedStartPoint(R_typ& route) {
    // The flag makes the drop happen once; without it a second call would remove a real waypoint.
    // With count 4 and the flag set, slots 1 to 3 move to 0 to 2, slot 3 is cleared and the count
    // becomes 3.
    if (route.startPointInserted == 0) return;
    route.startPointInserted = 0;
    // Only slots 1..count-1 move: slot `count` may lie past the last slot.
    const int count = std::clamp(std::int32_t{route.count}, 0, RouteSlotCount);
    for (int k = 0; k + 1 < count; ++k) route.wp[k] = route.wp[k + 1];
    if (count > 0) {
        route.wp[count - 1].Clear();
        route.count = count - 1;
    }
}

std::uint32_t NowSeconds() { return static_cast<std::uint32_t>(std::time(nullptr)); }

}  // namespace

bool TForm1::MovePointer(int x, int y) {
    // Only X11 lets a program move the pointer; elsewhere the move is skipped.
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) return false;
    QCursor::setPos(x, y);
    return true;
}

// The number is the key of the question in the auxiliary texts. Only Yes gives true, so closing
// the box in some other way counts as a refusal. The pointer is first moved to just below the
// middle of the screen, where the platform allows it.
bool TForm1::AskRouteQuestion(int number, const std::string& caption) {
    MovePointer(ScreenW() / 2 - 25, ScreenH() / 2 + 60);
    return ShowMessageBox(AuxText(number), caption, BoxIcon::Question, BoxButtons::YesNo) == BoxAnswer::Yes;
}

// Creates the buttons from the table first and connects them afterwards by name, since the
// handlers find them through BarButton. The parts of the deviation panel are placed from WpPanel's
// width and height at this moment, so the panel must exist and have its size before the call.
void TForm1::BuildRouteBar() {
    RouteBar->setToolTip(QStringLiteral("Route"));
    auto* grid = new QGridLayout(RouteBar);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(1);
    int index = 0;
    for (const auto& def : kRouteBarButtons) {
        auto* b = new QToolButton(RouteBar);
        b->setObjectName(QString::fromUtf8(def.name));
        b->setText(QString::fromUtf8(def.caption));
        b->setToolTip(b->text());
        b->setCheckable(def.checkable);
        b->setAutoRaise(true);
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // R1 and R2 share a row; every other button has its own.
        if (index < 2) {
            grid->addWidget(b, 0, index);
        } else {
            // R1 and R2 fill row 0, so the row is one less than the index: btnRx with index 2 goes
            // to row 1, and the last button with index 16 to row 15, each across both columns.
            grid->addWidget(b, index - 1, 0, 1, 2);
        }
        ++index;
    }
    // An empty row below the last button takes the spare height, so the buttons stay together at
    // the top.
    grid->setRowStretch(index, 1);
    QToolButton* r1 = BarButton(QStringLiteral("btnR1"));
    // Auto-exclusive buttons of one parent release each other, so checking R1 pops R2 up and the
    // reverse. The other buttons lack the property and keep their own state.
    r1->setAutoExclusive(true);
    BarButton(QStringLiteral("btnR2"))->setAutoExclusive(true);
    r1->setChecked(true);
    ShowRouteDangerState(*this);
    const std::pair<const char*, std::function<void(QObject*)>> handlers[] = {
        {"btnR1", [this](QObject* s) { Rt1Execute(s); }},
        {"btnR2", [this](QObject* s) { Rt2Execute(s); }},
        {"btnRx", [this](QObject* s) { RtSwapExecute(s); }},
        {"btnPrintRt", [this](QObject*) { RtPrintExecute(); }},
        {"btnRtDng", [this](QObject*) { btnRtDngClick(); }},
        {"btnDelRt", [this](QObject* s) { RtDelExecute(s); }},
        {"btnCopyRt", [this](QObject*) { RtCopyExecute(); }},
        {"btnAddRt", [this](QObject*) { RtAddExecute(); }},
        {"btnPickRt", [this](QObject* s) { RtSelectExecute(s); }},
        {"btnCalcRt", [this](QObject*) { RtCalcExecute(); }},
        {"btnChangeRt", [this](QObject*) { RtEditExecute(); }},
        {"btnDrawPlusRt", [this](QObject*) { RtDrawPlusExecute(); }},
        {"btnDrawRt", [this](QObject*) { RtDrawExecute(); }},
        {"btnCRoutes", [this](QObject*) { btnCRoutesClick(); }},
        {"btnActivate", [this](QObject*) { btnActivateClick(); }},
        {"btnSar", [this](QObject*) { RtSarExecute(); }},
        {"btnRtOk", [this](QObject* s) { RtOkExecute(s); }},
    };
    for (const auto& [name, handler] : handlers) {
        QToolButton* b = BarButton(QString::fromUtf8(name));
        // The handler gets its button as the sender. Code that calls a handler itself passes
        // nullptr, and RtOkExecute uses the difference to tell a press by the user from a call by
        // the supervision.
        connect(b, &QToolButton::clicked, this, [b, handler] { handler(b); });
    }

    if (QToolButton* routeBtn = ToolButton(QStringLiteral("RouteBtn"))) {
        routeBtn->setText(QStringLiteral("Route"));
        connect(routeBtn, &QToolButton::clicked, this, [this, routeBtn] { RouteExecute(routeBtn); });
    }

    // The course-deviation panel: its full and compact forms, the ETA and speed buttons.
    auto* full = new QWidget(WpPanel);
    full->setObjectName(QStringLiteral("pnWpCts"));
    full->setGeometry(2, 2, WpPanel->width() - 4, WpPanel->height() - 30);
    auto* compact = new QWidget(WpPanel);
    compact->setObjectName(QStringLiteral("pnWpCtsX"));
    compact->setGeometry(2, 2, WpPanel->width() - 4, 24);
    // The panel starts in its full form. WpPanelClick reads the current form from whether the full
    // widget is hidden, so exactly one of the two should be shown.
    compact->hide();
    auto* eta = new QToolButton(WpPanel);
    eta->setObjectName(QStringLiteral("btnWpEta"));
    eta->setText(QStringLiteral("ETA"));
    eta->setGeometry(2, WpPanel->height() - 26, 60, 24);
    connect(eta, &QToolButton::clicked, this, [this] { btnWpEtaClick(); });
    auto* speed = new QToolButton(WpPanel);
    speed->setObjectName(QStringLiteral("btnWpSpd"));
    speed->setText(QStringLiteral("planned spd."));
    speed->setGeometry(66, WpPanel->height() - 26, 100, 24);
    connect(speed, &QToolButton::clicked, this, [this] { btnWpSpdClick(); });
    // The ETA box: a frame around the two buttons, with its own hint.
    auto* etaBox = new QGroupBox(WpPanel);
    etaBox->setObjectName(QStringLiteral("boxETA"));
    // The follower belongs to the box, so no pointer to it is kept. The box is created after the
    // buttons and would cover them; the follower lowers it at once.
    new FrameFollower(etaBox, {eta, speed});
    auto* filter = new PressFilter(WpPanel, [this] { WpPanelClick(); });
    // The two forms cover most of the panel, so each needs the filter as well as the panel itself.
    // The ETA and speed buttons are left out, so a click on them does their own work and does not
    // change the form.
    for (QWidget* w : {WpPanel, static_cast<QWidget*>(full), static_cast<QWidget*>(compact)}) {
        w->installEventFilter(filter);
    }
}

// --- the route button and the route buffers ---------------------------------------------

void TForm1::RouteExecute(QObject*) {
    // Opens a hidden bar, and otherwise closes it in steps. A loaded route 2 is dropped first and
    // the bar stays; the next press closes the bar at once if route 1 is empty, or after
    // DeactivateRouteForEdit has agreed. An unfinished selection is ended before either path, as
    // it would go on changing the current buffer.
    QToolButton* routeBtn = ToolButton(QStringLiteral("RouteBtn"));
    EndRouteSelection();
    if (Visible(DbObj)) DbObj->hide();
    if (SettingsRecord.DataCopyMode == 3) SettingsRecord.DataCopyMode = 1;
    RouteOperations().UpdateDataCopyPanel();

    if (!RouteBar->isVisible()) {
        if (routeBtn != nullptr) routeBtn->setChecked(true);
        // Symbol and line work ends before the route work begins.
        if (SymbBar->isVisible()) {
            SyOkExecute(nullptr);
            SymbBar->hide();
            SymbSelection->hide();
            ReleaseButton("SymbSelBtn");
        }
        if (LineBar->isVisible()) {
            LiOkExecute(nullptr);
            LineBar->hide();
        }
        RouteBarIdleCountdown = kRouteBarIdleSeconds;
        RouteBar->show();
        RouteBar->raise();
        ArrangeFloatingPanels();
        MovePointer(40, 400);
        EditingActive = false;
        if (SettingsRecord.DataCopyMode == 3) SettingsRecord.DataCopyMode = 1;
        // A route 1 that is loaded but has no deviation panel is not being followed, so its
        // activation is requested when the bar opens.
        if (!WpPanel->isVisible() && PrimaryRoute.id != 0) RouteActivationPending = true;
        if (QToolButton* query = ToolButton(QStringLiteral("QueryBtn")); query != nullptr && query->isChecked()) {
            query->setChecked(false);
            if (KV93Inspector != nullptr) KV93Inspector->hide();
        }
        if (const ToolImagesRecolouring recolouring = RecolourToolImages(kRouteBarPictures)) {
            ApplyRecolouredToolImages(recolouring);
            RecolourBarPictures(*this, kRouteBarPictures);
        }
        ObjectDeleteMode = kDeleteNone;
        return;
    }

    EditingActive = false;
    CurrentRoute->loadPending = 0;
    // Route 1 becomes current before route 2 is dropped, so CurrentRoute does not stay on an
    // emptied buffer. setChecked does not emit clicked, which is why Rt1Execute is called as well.
    if (QToolButton* r2 = BarButton(QStringLiteral("btnR2")); r2 != nullptr && r2->isChecked()) {
        BarButton(QStringLiteral("btnR1"))->setChecked(true);
        Rt1Execute(nullptr);
    }
    if (SecondaryRoute.id != 0) {
        // Route 2 is dropped; the bar stays open until the next press.
        EndRouteCheck(*this, SecondaryRoute);
        // The id goes only after EndRouteCheck has had the route, the same order as in
        // RtDelExecute and RtOkExecute.
        SecondaryRoute.id = 0;
        SecondaryRoute.mode = kRouteEmpty;
        SecondaryRoute.loadPending = 0;
    } else if (PrimaryRoute.id == 0) {
        RouteBar->hide();
    } else if (RouteOperations().DeactivateRouteForEdit()) {
        // Reached only when the deactivation was agreed to. After a refusal the bar and the
        // deviation panel stay as they were.
        CurrentRoute->loadPending = 0;
        RouteBar->hide();
        ArrangeFloatingPanels();
        WpPanel->hide();
        PanelsChanged = true;
    }
    // The click has already toggled the button, but the bar may still be open because route 2 was
    // dropped or the deactivation was refused. The button therefore takes its state from the bar.
    if (routeBtn != nullptr) routeBtn->setChecked(RouteBar->isVisible());
    OverlayRedrawPending = true;
    EditPointCount = 0;
    if (ObjectSelectMode != kSelectNone) {
        ObjectSelectMode = kSelectNone;
        for (const char* name : {"btnDelRt", "btnPickRt", "btnAddRt"}) ReleaseButton(name);
    }
    RouteOperations().UpdateDataCopyPanel();
    if (AlarmDlg != nullptr) AlarmDlg->hide();
}

// Only the pointer moves; the contents of both buffers stay where they are. The button is checked
// here too, because the method is also called from code without a click.
void TForm1::Rt1Execute(QObject*) {
    CurrentRoute = &PrimaryRoute;
    BarButton(QStringLiteral("btnR1"))->setChecked(true);
    // The alarm window shows the route that was current when btnRtDngClick opened it, so it is
    // closed on a change of buffer.
    if (AlarmDlg != nullptr) AlarmDlg->hide();
    RouteBarIdleCountdown = kRouteBarIdleSeconds;
}

void TForm1::Rt2Execute(QObject*) {
    CurrentRoute = &SecondaryRoute;
    BarButton(QStringLiteral("btnR2"))->setChecked(true);
    if (AlarmDlg != nullptr) AlarmDlg->hide();
    RouteBarIdleCountdown = kRouteBarIdleSeconds;
}

// Exchanges the contents of the two buffers and activates what is then in buffer 1. The question
// comes only while the deviation panel is shown, since the swap then replaces the route being
// followed.
void TForm1::RtSwapExecute(QObject*) {
    if (WpPanel->isVisible() && !AskRouteQuestion(17, LanguageTextOr(langtext::kRouteCaption, "Route"))) return;
    // CurrentRoute points to a buffer, not to a route. Going back to R1 first means that after the
    // swap the current route is the one just moved into buffer 1, and the buttons agree with it.
    if (BarButton(QStringLiteral("btnR2"))->isChecked()) {
        BarButton(QStringLiteral("btnR1"))->setChecked(true);
        Rt1Execute(nullptr);
    }
    // The whole buffers: every slot (texts by value), names, flags, counts and defaults.
    std::swap(PrimaryRoute, SecondaryRoute);
    WpPanel->hide();
    RouteOperations().ActivateRoute();
    OverlayRedrawPending = true;
    RouteBarIdleCountdown = kRouteBarIdleSeconds;
}

// The button toggles the text window: up closes it, down writes the printout and then shows it.
// The second writer is tried only when the first one returns false.
void TForm1::RtPrintExecute() {
    QToolButton* print = BarButton(QStringLiteral("btnPrintRt"));
    if (print == nullptr || DlgFileEdit == nullptr) return;
    if (!print->isChecked()) {
        DlgFileEdit->hide();
        return;
    }
    // The printout of the current route, in the text window, editable.
    if (!RouteOperations().WriteRoutePrintout() && !ProgramWriteRoutePrintout()) {
        // The file left by an earlier printout is not shown as if it were this route's.
        platform::Trace("<TForm1::RtPrintExecute> The route printout was not written");
        DlgFileEdit->hide();
        // The window is not shown, so the button must not stay down; otherwise the next press
        // would count as closing it.
        print->setChecked(false);
        ShowMessageBox(LanguageFileText("FileEdit", "5",
                                        "The route printout was not made: the current route is not a stored route "
                                        "with waypoints."),
                       LanguageTextOr(langtext::kRouteCaption, "Route"), BoxIcon::Warning);
        return;
    }
    TextWindowRequest request;
    request.width = 755;
    request.height = 400;
    request.readOnly = false;
    request.headingLines = 5;
    request.file = platform::ProgramFolder() / "Log" / "route.txt";
    ProgramShowTextWindow(request);
}

// One button with two uses: it starts a pending check, or it shows and hides the alarm window for
// the current buffer.
void TForm1::btnRtDngClick() {
    QToolButton* danger = BarButton(QStringLiteral("btnRtDng"));
    if (RouteDangerImage == kCheckPendingImage) {
        CheckRoute();
        // Starting the check opens no window, so the toggle made by the click is taken back.
        if (danger != nullptr) danger->setChecked(false);
        return;
    }
    if (AlarmDlg == nullptr) return;
    // The mode is set before the window is shown, so that it opens for the buffer that is current
    // now.
    AlarmDlg->AlertsWindowMode =
        CurrentRoute == &PrimaryRoute ? TAlarmDlg::kPrimaryRouteMode : TAlarmDlg::kSecondaryRouteMode;
    AlarmDlg->setVisible(!AlarmDlg->isVisible());
}

// With a route in the buffer it asks and deletes that one. With an empty buffer it marks a
// deletion as pending and lets the user pick the route from the list.
void TForm1::RtDelExecute(QObject*) {
    EditingActive = true;
    R_typ& route = *CurrentRoute;
    if (route.id != 0) {
        // The name is a fixed array that may be full without a terminating zero, so the length is
        // bounded by its size.
        const std::string name(route.name, strnlen(route.name, sizeof route.name));
        if (AskRouteQuestion(9, name)) {
            MarinerStore().DeleteObject(kObjectRoute, route.id);
            EndRouteCheck(*this, route);
            route.id = 0;
            route.mode = kRouteEmpty;
            EditPointCount = 0;
            OverlayRedrawPending = true;
            RouteOperations().ResendRouteSentences();
            RouteOperations().RefreshWeatherRoute();
            RouteOperations().ApplyChartDisplaySettings();
        }
        EditingActive = false;
        ReleaseButton("btnDelRt");
    } else {
        // Must be set before RtSelectExecute runs, which reads it to switch off the list's return
        // button. It also keeps the delete button enabled in DrawingBarsSupervision while
        // EditingActive is set.
        ObjectDeleteMode = kDeleteRoutePending;
    }
    if (ObjectDeleteMode == kDeleteRoutePending) {
        // The navigator picks the route to delete from the store's list.
        RtSelectExecute(nullptr);
        // RtSelectExecute requests a load for the picked route. A route picked for deletion is not
        // to be loaded, so the request is withdrawn.
        CurrentRoute->loadPending = 0;
    }
}

// Builds the points in memory, measures them, stores the header and then writes the points under
// the header's id. The waypoints come from the current buffer, so unsaved changes there go into
// the copy.
void TForm1::RtCopyExecute() {
    if (!AskRouteQuestion(13, LanguageTextOr(langtext::kRouteCaption, "Route"))) {
        ReleaseButton("btnCopyRt");
        return;
    }
    IMarinerStore& store = MarinerStore();
    R_typ& route = *CurrentRoute;
    MarinerObjectHeader header{};
    header.type = kObjectRoute;
    header.id = store.AllocateObjectId(kObjectRoute);
    header.time = NowSeconds();
    if (ReplicationActive) {
        header.colour = kRouteColourChanged;
        TransferCountdown = 60;
    } else {
        header.colour = kRouteColourOrdinary;
    }
    // The points first: the header carries their number and length, which the name
    // window shows as soon as it opens (the drawing's repair of them comes later).
    const std::uint32_t now = NowSeconds();
    // The clamp keeps a wrong count from reading past the waypoints or turning into a huge
    // reservation, and a negative count becomes 0.
    const int count = std::clamp(std::int32_t{route.count}, 0, MaxWaypoints);
    std::vector<MarinerObjectPoint> points;
    points.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const WP_typ& wp = route.wp[i];
        MarinerObjectPoint point{};
        point.id = header.id;
        // Stored points are numbered from 1, so point n holds slot n - 1. RtOkExecute relies on
        // the same shift when it reads them back.
        point.number = static_cast<std::uint16_t>(i + 1);
        point.lat = StoreUnitsFromEngine(wp.lat);
        point.lon = StoreUnitsFromEngine(wp.lon);
        point.time = now;
        point.values[0] = wp.lane;
        point.values[2] = static_cast<std::uint16_t>(wp.stopTime);
        // Point 1 carries the route's defaults in place of its own values: the default turn radius
        // in value 3, the default lane in value 7 and the default speed in value 8. From point 2
        // on, these hold the waypoint's own turn radius, cpUnit and cpValue.
        point.values[3] = i == 0 ? static_cast<std::uint16_t>(route.defaultTurnRadius) : wp.turnRadius;
        point.values[4] = wp.checkBits;
        point.values[5] = wp.speed;
        point.values[6] = wp.legType;
        point.values[7] = static_cast<std::uint16_t>(i == 0 ? route.defaultLane : wp.cpUnit);
        point.values[8] = static_cast<std::uint16_t>(i == 0 ? route.defaultSpeed : wp.cpValue);
        points.push_back(point);
    }
    header.count = static_cast<std::uint16_t>(count);
    const double lengthNm = MeasuredLengthNm(points, kObjectRoute);
    // Ordinary routes are measured with factor 10 and long ones with factor 1, and the long-route
    // colour goes with the second. A copy already marked as changed keeps that colour, and
    // therefore factor 10, however long it is.
    if (lengthNm > kLongRouteNm && header.colour == kRouteColourOrdinary) {
        header.length = ClampedMeasure(lengthNm, 1.0);
        header.colour = kLongRouteColour;
    } else {
        header.length = ClampedMeasure(lengthNm, 10.0);
    }
    // Starts as a failure, so an id of 0, for which the store is not asked at all, ends in the
    // same message as a refusal.
    IMarinerStore::AddResult added = IMarinerStore::AddResult::Failed;
    if (header.id != 0) {
        // An existing key moves the header's longitude one unit on; a store that keeps
        // refusing is given up instead of asked forever.
        for (int attempt = 0; attempt < kMaxRouteCopyAttempts; ++attempt) {
            added = store.AddHeader(header);
            if (added != IMarinerStore::AddResult::KeyExists) break;
            ++header.startLon;
        }
    }
    // Also catches the case where the last try still gave KeyExists. Nothing has been written by
    // then, and the buffer keeps its old id.
    if (added != IMarinerStore::AddResult::Added) {
        platform::Trace("<TForm1::RtCopyExecute> The route could not be stored (id " + std::to_string(header.id) + ")");
        ShowMessageBox(LanguageFileText("BtnHint", "q1", "The route could not be stored."), "Warning !",
                       BoxIcon::Warning);
        ReleaseButton("btnCopyRt");
        return;
    }
    for (MarinerObjectPoint& point : points) {
        // The id is taken from the header again after AddHeader, so the points belong to the
        // header as it was stored. A point that fails is only traced and the rest are still
        // written.
        point.id = header.id;
        if (!store.WritePoint(point)) {
            platform::Trace("<TForm1::RtCopyExecute> Point " + std::to_string(point.number) + " was not written");
        }
    }
    RouteOperations().ShowObjectInfo(header);
    // From here on the buffer stands for the copy: later edits go to the new id and the original
    // stays in the store as it was.
    route.id = header.id;
    ReleaseButton("btnCopyRt");
}

// Prepares the choice of a stored route to add to the buffer. Unlike RtSelectExecute it leaves the
// count and the waypoints alone, and it keeps the old id in RestoreRouteId before clearing it.
void TForm1::RtAddExecute() {
    EditingActive = true;
    R_typ& route = *CurrentRoute;
    RestoreRouteId = route.id;
    route.id = 0;
    route.mode = kRouteEmpty;
    route.loadPending = 1;
    ObjectSelectMode = kSelectRoute;
    StoreSelectKind = kSelectKindRoutes;
    if (DbObj != nullptr) {
        DbObj->setProperty("retourEnabled", true);
        DbObj->show();
    }
    OverlayRedrawPending = true;
}

// Empties the current buffer and opens the store's list for a new choice. For route 1 a refused
// deactivation returns before anything is changed, so the followed route stays whole.
void TForm1::RtSelectExecute(QObject*) {
    if (CurrentRoute == &PrimaryRoute && !RouteOperations().DeactivateRouteForEdit()) return;
    EditingActive = true;
    RestoreRouteId = 0;
    R_typ& route = *CurrentRoute;
    route.id = 0;
    RouteOriginFlag = 1;
    // The ETA target belongs to the monitored route: another route's edit leaves it alone.
    if (&route == &PrimaryRoute) EtaTargetWaypoint = -1;
    SelectedWaypoint = -1;
    route.count = 0;
    route.extraCount = 0;
    route.mode = kRouteEmpty;
    route.secondNameShown = 0;
    route.startPointInserted = 0;
    route.loadPending = 1;
    ObjectSelectMode = kSelectRoute;
    StoreSelectKind = kSelectKindRoutes;
    if (DbObj != nullptr) {
        // The return button is off while the list is open for a deletion.
        DbObj->setProperty("retourEnabled", ObjectDeleteMode != kDeleteRoutePending);
        DbObj->show();
    }
    OverlayRedrawPending = true;
    ClearWaypointSlots(route);
    RouteOperations().UpdateDataCopyPanel();
    RouteOperations().RefreshWeatherRoute();
    RouteOperations().ApplyChartDisplaySettings();
}

// Does nothing unless a route is being picked. The list's choice is cleared first, so the
// confirmation that follows does not take the entry that happened to be marked.
void TForm1::EndRouteSelection() {
    if (ObjectSelectMode != kSelectRoute) return;
    if (DbObj != nullptr) DbObj->lbListObj->setCurrentIndex(-1);
    RouteOperations().SelectionWindowOk(true);
}

void TForm1::RtCalcExecute() {
    if (WpDlg == nullptr) return;
    WpDlg->setVisible(!WpDlg->isVisible());
    // Set from the window and not toggled alongside it, so the button is right even if the window
    // was closed by other means.
    if (QToolButton* calc = BarButton(QStringLiteral("btnCalcRt"))) calc->setChecked(WpDlg->isVisible());
}

namespace {

// A route tool shows the compact cursor panel in place of the full one.
void SwapCursorPanelForRoute(QWidget* window) {
    auto* full = window->findChild<QWidget*>(QStringLiteral("CursPanel"));
    auto* compact = window->findChild<QWidget*>(QStringLiteral("CursPanelX"));
    // Records whether the full panel was really replaced. RtOkExecute brings it back only if this
    // is set, so a panel that was hidden before the tool began stays hidden.
    CursorPanelSwapped = full != nullptr && full->isVisible();
    if (CursorPanelSwapped) {
        full->hide();
        if (compact != nullptr) compact->show();
    }
}

// Empties the route in memory and has the store draw it and load its points again.
void ReloadRouteFromStore(R_typ& route) {
    // The count is 0 from here until the points are loaded, so a caller that needs the old number
    // must save it first, as RtEditExecute and RtDrawPlusExecute do with EditPointCount.
    route.count = 0;
    route.extraCount = 0;
    route.loadPending = 1;
    MarinerStore().DrawObject(nullptr, kDrawRouteAndLoad, route.id);
}

// The route table follows the route being edited.
void RouteTableFollowsEdit() {
    if (Visible(WpDlg)) {
        RouteOperations().RecalculateRoute(true);
        if (auto* edit = WpDlg->findChild<QCheckBox*>(QStringLiteral("ckEditWp"))) edit->setChecked(true);
    }
}

}  // namespace

void TForm1::RtEditExecute() {
    EditingActive = true;
    R_typ& route = *CurrentRoute;
    // Comes before the count is taken, so that EditPointCount does not include the inserted start
    // point.
    DropInsertedStartPoint(route);
    route.mode = kRouteEditing;
    if (&route == &PrimaryRoute) EtaTargetWaypoint = -1;
    SelectedWaypoint = -1;
    EditPointCount = route.count;
    // The temporary route lives only in memory; a reload would empty it with nothing to load back.
    if (route.id != TemporaryRouteId) ReloadRouteFromStore(route);
    // The route is edited from the store again: the table's edits are stored from now on.
    if (WpDlg != nullptr) WpDlg->TemporaryChange = 0;
    RouteTableFollowsEdit();
    SwapCursorPanelForRoute(this);
    OverlayRedrawPending = true;
}

void TForm1::RtDrawPlusExecute() {
    EditingActive = true;
    R_typ& route = *CurrentRoute;
    DropInsertedStartPoint(route);
    ReleaseButton("AutoBtn");
    if (route.count > 0 && chart_) {
        // The index stays within the waypoints even if the count is above MaxWaypoints, and the
        // test above rules out -1.
        const WP_typ& last = route.wp[std::min(std::int32_t{route.count}, MaxWaypoints) - 1];
        const int step = std::clamp<int>(route.scaleStep, 0, kMaxScaleStep);
        // Centre and scale are changed between BeginUpdate and EndUpdate, so every path from here
        // must reach EndUpdate.
        chart_->BeginUpdate(ChartViewId::Main);
        chart_->CentreOn(ChartViewId::Main, last.lon, last.lat);
        if (IChartViewForDisplay* view = chart_->DisplayView(ChartViewId::Main)) {
            view->SetScale(ScaleSteps[static_cast<std::size_t>(step)], 0);
            Scale.scaleStep = step;
        }
        chart_->EndUpdate(ChartViewId::Main, false);
    }
    route.mode = kRouteDrawing;
    EditPointCount = route.count;
    ReloadRouteFromStore(route);
    RouteTableFollowsEdit();
    SwapCursorPanelForRoute(this);
    OverlayRedrawPending = true;
    RouteOperations().RefreshWeatherRoute();
    RouteOperations().ApplyChartDisplaySettings();
}

void TForm1::RtDrawExecute() {
    if (CurrentRoute == &PrimaryRoute && !RouteOperations().DeactivateRouteForEdit()) return;
    EditingActive = true;
    ReleaseButton("AutoBtn");
    ObjectDeleteMode = kDeleteNone;
    EditPointCount = 0;
    DraftPointLane = -1;
    R_typ& route = *CurrentRoute;
    route.mode = kRouteDrawing;
    // With id 0 and count 0 the buffer stands for a new route that the store does not know yet.
    route.id = 0;
    route.count = 0;
    route.extraCount = 0;
    // A new route is loaded back in the order it was drawn, whatever the last pick was.
    RouteForward = true;
    if (&route == &PrimaryRoute) {
        ActiveWaypoint = 0;
        EtaTargetWaypoint = -1;
    }
    SelectedWaypoint = -1;
    RouteOriginFlag = 1;
    route.loadPending = 1;
    route.secondNameShown = 0;
    route.startPointInserted = 0;
    route.name[0] = '\0';
    route.secondName[0] = '\0';
    ClearWaypointSlots(route);
    OverlayRedrawPending = true;
    RouteOperations().ClearRouteTable();
    RouteOperations().RefreshWeatherRoute();
    RouteOperations().ApplyChartDisplaySettings();
    SwapCursorPanelForRoute(this);
}

void TForm1::btnCRoutesClick() {
    if (CRoutesDlg == nullptr) return;
    CRoutesDlg->setVisible(!CRoutesDlg->isVisible());
    if (QToolButton* b = BarButton(QStringLiteral("btnCRoutes"))) b->setChecked(CRoutesDlg->isVisible());
}

void TForm1::btnActivateClick() { RouteOperations().LaunchPartnerRouteProgram(); }

void TForm1::RtSarExecute() {
    ChartPickPending = 1;
    if (SarDlg != nullptr) SarDlg->show();
    EditingActive = true;
}

// Has three uses: it ends a running selection, ends an edit while the bar stays open, or closes
// the bar when nothing is edited. After the last two, the route's mode decides what is written to
// the store. The sender is null when the supervision or other code calls it.
void TForm1::RtOkExecute(QObject* sender) {
    if (ObjectSelectMode == kSelectRoute) {
        RouteOperations().SelectionWindowOk(sender != nullptr);
        return;
    }
    OverlayRedrawPending = true;
    if (EditingActive) {
        EditingActive = false;
        for (const char* name : {"btnDelRt", "btnDrawPlusRt", "btnDrawRt", "btnChangeRt"}) ReleaseButton(name);
        if (WpDlg != nullptr) {
            if (auto* edit = WpDlg->findChild<QCheckBox*>(QStringLiteral("ckEditWp"))) edit->setChecked(false);
        }
        ObjectDeleteMode = kDeleteNone;
        ObjectSelectMode = kSelectNone;
        CurrentRoute->loadPending = 0;
        if (Visible(DbObj)) RouteOperations().SelectionWindowOk(false);
    } else {
        RouteBar->hide();
        ArrangeFloatingPanels();
        if (sender != nullptr) MovePointer(45, 420);
        if (CurrentRoute->id == 0) ReleaseButton("RouteBtn");
    }

    IMarinerStore& store = MarinerStore();
    R_typ& route = *CurrentRoute;
    if (route.mode == kRouteDrawing) {
        // The stored points take the waypoints' route-check bits.
        for (int n = 1; n <= kMaxStoredRoutePoints; ++n) {
            MarinerObjectPoint point{};
            // Points are numbered without gaps, so the first one that cannot be read ends the
            // loop.
            if (!store.ReadPoint(route.id, static_cast<std::uint16_t>(n), point)) break;
            if (n - 1 >= RouteSlotCount) break;
            const std::uint8_t bits = route.wp[n - 1].checkBits;
            // Only points whose bits differ are written back, which spares the store needless
            // writes.
            if (point.values[4] != bits) {
                point.values[4] = bits;
                store.WritePoint(point);
            }
        }
        CheckRoute();
    }
    if (route.mode == kRouteEditing) {
        if (route.id == TemporaryRouteId) {
            // A route that lives only in memory is ready without the store.
            route.mode = kRouteReady;
            RouteActivationPending = true;
            OverlayRedrawPending = true;
            return;
        }
        MarinerObjectHeader header{};
        if (store.ReadHeader(route.id, header)) {
            // The store's count has 16 bits, so the clamp must come before the cast: a count of -1
            // would otherwise be stored as 65535.
            header.count = static_cast<std::uint16_t>(std::clamp(std::int32_t{route.count}, 0, MaxWaypoints));
            // The length measured before the edit no longer fits the points, so it is cleared.
            header.length = 0;
            if (header.colour == kRouteColourInStep) header.colour = kRouteColourChanged;
            header.time = NowSeconds();
            store.RewriteHeader(header);
        } else {
            platform::Trace("<TForm1::RtOkExecute> The header of route " + std::to_string(route.id) +
                            " was not found; it is not rewritten");
        }
        RouteActivationPending = true;
        CheckRoute();
    }
    if (route.mode > kRouteReady) {
        // EditPointCount decides here, not route.count, which a reload sets to 0 until the points
        // are back.
        if (EditPointCount > 1) {
            RouteActivationPending = true;
            route.mode = kRouteReady;
            ClearWaypointSlots(route);
            ReloadRouteFromStore(route);
            // The table is recalculated by the next call of DrawingBarsSupervision and not here,
            // because the points have only just been requested again.
            RouteTableRefreshDelay = 1;
            TransferCountdown = 1;
        } else {
            // A route of fewer than two points is no route.
            store.DeleteObject(kObjectRoute, route.id);
            EndRouteCheck(*this, route);
            route.id = 0;
            route.mode = kRouteEmpty;
        }
    }
    // Cleared only now, since the test for fewer than two points above still needs it.
    EditPointCount = 0;
    if (WpErrPanel->isVisible()) {
        WpErrPanel->hide();
        ArrangeFloatingPanels();
    }
    if (Visible(CRoutesDlg)) {
        // Withdraws the activation that the steps above may have requested, so finishing with the
        // draft window open does not activate the route.
        RouteActivationPending = false;
        CRoutesDlg->hide();
    }
    RouteOperations().ApplyChartDisplaySettings();
    auto* compact = findChild<QWidget*>(QStringLiteral("CursPanelX"));
    if (Visible(compact) && CursorPanelSwapped) {
        compact->hide();
        if (auto* full = findChild<QWidget*>(QStringLiteral("CursPanel"))) full->show();
    }
}

// --- the course-deviation panel -----------------------------------------------------------

void TForm1::WpPanelClick() {
    auto* full = WpPanel->findChild<QWidget*>(QStringLiteral("pnWpCts"));
    auto* compact = WpPanel->findChild<QWidget*>(QStringLiteral("pnWpCtsX"));
    if (full == nullptr || compact == nullptr) return;
    // Asks for the form not shown at present. isHidden tells whether the widget itself was hidden,
    // while isVisible would also depend on its parents.
    LayOutWpPanel(WpPanel, !full->isHidden());
    // The panel keeps its foot above the banner; the tool pages end on its new top.
    PlaceWpPanel();
    PanelsChanged = true;
}

// Steps the ETA target through the selected waypoint, the next stop and the last waypoint. With 10
// waypoints, target 9, active 3, selected 5 and the next stop at 7, the presses give 5, then 7,
// then 9 again. A selection behind the active waypoint is passed over.
void TForm1::btnWpEtaClick() {
    const int last = PrimaryRoute.count - 1;
    if (EtaTargetWaypoint == last && SelectedWaypoint >= ActiveWaypoint) {
        EtaTargetWaypoint = SelectedWaypoint;
    } else {
        const int stop = RouteOperations().FindNextStopWaypoint();
        EtaTargetWaypoint = stop == EtaTargetWaypoint ? PrimaryRoute.count - 1 : stop;
    }
    OverlayRedrawPending = true;
}

void TForm1::btnWpSpdClick() {
    // Any value other than 0 counts as on and becomes 0, so the setting is only ever written as 0
    // or 1. The caption below follows the new value.
    SettingsRecord.wp_eta_curr = SettingsRecord.wp_eta_curr != 0 ? 0 : 1;
    if (QToolButton* speed = BarButton(QStringLiteral("btnWpSpd"))) {
        speed->setText(QString::fromStdString(LanguageTexts[SettingsRecord.wp_eta_curr != 0 ? 41 : 40]));
    }
}

// --- the 1 s supervision of the bars -------------------------------------------------------

void TForm1::DrawingBarsSupervision() {
    if (EditingActive) {
        TrackCutMode = false;
        TrackColourMode = false;
    }
    if (RouteBar->isVisible()) {
        // An edit or one of these windows holds the countdown at its full value, so the bar cannot
        // close under work in progress. Otherwise the 60th call in a row brings it to 0.
        if (EditingActive || Visible(WpDlg) || Visible(AlarmDlg) || Visible(CRoutesDlg)) {
            RouteBarIdleCountdown = kRouteBarIdleSeconds;
        } else if (--RouteBarIdleCountdown <= 0) {
            // The null sender tells RtOkExecute that nobody pressed the button, so the pointer is
            // not moved.
            RtOkExecute(nullptr);
        }
        const R_typ& route = *CurrentRoute;
        const bool loading = route.loadPending != 0;
        // A route still waiting to be loaded counts as busy too, so the buffers cannot be swapped
        // or copied half filled.
        const bool idle = !EditingActive && !loading;
        const bool hasWaypoints = route.count > 0;
        // The edit and draw buttons stay enabled during their own mode, while the other tools are
        // locked. The table, partner and OK buttons are not listed, so this never disables them
        // and an edit can always be ended.
        const std::pair<const char*, bool> states[] = {
            {"btnR1", idle},
            {"btnR2", idle},
            {"btnRx", idle},
            {"btnPrintRt", idle && hasWaypoints},
            {"btnRtDng", hasWaypoints},
            {"btnDelRt", idle || ObjectDeleteMode == kDeleteRoutePending},
            {"btnCopyRt", idle && hasWaypoints},
            {"btnAddRt", idle},
            {"btnPickRt", idle},
            {"btnChangeRt", hasWaypoints && (idle || route.mode == kRouteEditing)},
            {"btnDrawPlusRt", hasWaypoints && (idle || route.mode == kRouteDrawing)},
            {"btnDrawRt", idle || route.mode == kRouteDrawing},
            {"btnCRoutes", idle && RouteDraftButtonAllowed()},  // route-draft window and search patterns
            {"btnSar", idle},
        };
        for (const auto& [name, enabled] : states) {
            if (QToolButton* b = BarButton(QString::fromUtf8(name))) b->setEnabled(enabled);
        }
        ShowRouteDangerState(*this);
    }
    if (SymbBar->isVisible()) {
        for (const char* name : {"btnSyDraw", "btnSyEdit", "btnSyDel"}) {
            if (QToolButton* b = BarButton(QString::fromUtf8(name))) b->setEnabled(!EditingActive);
        }
    }
    if (LineBar->isVisible()) {
        for (const char* name : {"btnLiDraw", "btnLiEdit", "btnLiDel"}) {
            if (QToolButton* b = BarButton(QString::fromUtf8(name))) b->setEnabled(!EditingActive);
        }
        // These tools are locked while a line tool is down or a line is to be deleted, whatever
        // EditingActive says.
        const bool toolDown = LineEditState != kLineToolNone || ObjectDeleteMode == kDeleteLine;
        for (const char* name : {"btnPosLine", "btnCurrent1", "btnCurrent2"}) {
            if (QToolButton* b = BarButton(QString::fromUtf8(name))) b->setEnabled(!toolDown);
        }
    }
    // A delay of 0 means nothing is waiting. RtOkExecute sets 1, which reaches 0 on the next call
    // and recalculates the table once. This stands outside the bar's block, so it still happens
    // when the bar has been closed.
    if (RouteTableRefreshDelay > 0 && --RouteTableRefreshDelay == 0) {
        if (Visible(WpDlg)) RouteOperations().RecalculateRoute(true);
        OverlayRedrawPending = true;
    }
}
