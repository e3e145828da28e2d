/*
 * Forwards the calls of the chart core interface to one global chart manager and to at most three
 * chart views, each kept in a slot with its window, display interface and two workers. Calls about
 * databases go to g_MapManager; calls about a view find its slot by id and go on to the view or to
 * one of its workers. Where the needed object does not exist, a call does nothing or answers with
 * false, zero, an empty result or an error code. CreateManager and CreateView must come before
 * AddView, which joins the two. Teardown runs the other way: a view is detached from the manager,
 * its workers stop, and only then is it uninitialised and freed.
 */
#include "frame/app/ChartCoreAdapter.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "alarms/LookAheadWorker.h"
#include "alarms/RouteCheckWorker.h"
#include "chartdata/MapManager.h"
#include "chartview/MapView.h"
#include "chartview/MapWindow.h"
#include "frame/app/MapViewForDisplay.h"
#include "frame/core/LanguageTexts.h"
#include "platform/win/Trace.h"

namespace {

// Below it the look-ahead does not search (knots).
constexpr double kLookAheadMinimumSpeed = 1.0;
// The view properties the danger filter reads: safety contour and safety depth.
constexpr std::int32_t kPropertySafetyContour = 1;
constexpr std::int32_t kPropertySafetyDepth = 7;

// Turns a view id into an index of slots_ by its distance from Main: with Main 27, the mini map 28
// gives 28 - 27 = 1 and the server view 29 gives 2. An id outside these three gives 0, so the
// index stays inside the array, but such a call then acts on the main chart's slot.
int SlotIndex(ChartViewId id) {
    const int index = static_cast<int>(id) - static_cast<int>(ChartViewId::Main);
    return (index >= 0 && index < 3) ? index : 0;
}

}  // namespace

// Constructor and destructor are defined here because the header only forward-declares the classes
// held by the slots' unique_ptr members, and destroying those members needs the complete types.
ChartCoreAdapter::ChartCoreAdapter() = default;

// After an orderly shutdown most of this finds nothing to do: RemoveView returns when the slot is
// not attached, UnInitView when it has no view, and resetting an empty unique_ptr has no effect.
ChartCoreAdapter::~ChartCoreAdapter() {
    // The main window tears down in order; this only covers an early end (a failed
    // start-up): views stop drawing before the manager goes.
    for (ChartViewId id : {ChartViewId::Main, ChartViewId::Mini, ChartViewId::Server}) {
        RemoveView(id);
        UnInitView(id);
    }
    UnInitManager();
    // The views are freed after the manager is uninitialised but before it is deleted. They were
    // detached in the loop above, so the RemoveView inside DeleteView returns at once here.
    for (ChartViewId id : {ChartViewId::Server, ChartViewId::Mini, ChartViewId::Main}) DeleteView(id);
    DeleteManager();
}

ChartCoreAdapter::Slot& ChartCoreAdapter::Of(ChartViewId id) { return slots_[static_cast<std::size_t>(SlotIndex(id))]; }

const ChartCoreAdapter::Slot& ChartCoreAdapter::Of(ChartViewId id) const {
    return slots_[static_cast<std::size_t>(SlotIndex(id))];
}

// The pointer is borrowed: the slot keeps ownership, so it must not be deleted by the caller nor
// kept past DeleteView. The same holds for LookAhead and RouteCheck.
MapView* ChartCoreAdapter::View(ChartViewId id) const { return Of(id).view.get(); }

LookAheadWorker* ChartCoreAdapter::LookAhead(ChartViewId id) const { return Of(id).lookAhead.get(); }

RouteCheckWorker* ChartCoreAdapter::RouteCheck(ChartViewId id) const { return Of(id).routeCheck.get(); }

// Whether a worker runs is asked of the thread data inside the view, not of the worker objects.
// This must therefore be called while slot.view still exists; both callers do so before UnInit and
// before the view is reset.
void ChartCoreAdapter::StopWorkers(Slot& slot) {
    if (!slot.view) return;
    // The workers read the view's databases: they end before the view lets them go.
    if (slot.view->LookAheadThreadData().IsRunning()) slot.view->LookAheadThreadData().Stop();
    if (slot.view->RouteCheckThreadData().IsRunning()) slot.view->RouteCheckThreadData().Stop();
}

// A manager that already exists is used as it is, and ownsManager_ is then left unchanged, so
// DeleteManager does not delete one made elsewhere. The callback is replaced in either case.
bool ChartCoreAdapter::CreateManager(ManagerCallback callback) {
    if (g_MapManager == nullptr) {
        g_MapManager = new MapManager();
        ownsManager_ = true;
    }
    g_MapManager->SetCallback(callback);
    return true;
}

int ChartCoreAdapter::GetDatabaseCount() { return g_MapManager != nullptr ? g_MapManager->GetDatabaseCount() : 0; }

// An empty name from the manager counts as no database at that index. The caller's strings are
// written only on success, and a database without a caption is shown under its name.
bool ChartCoreAdapter::GetDatabaseName(int index, std::string& name, std::string& caption) {
    if (g_MapManager == nullptr) return false;
    std::string n, c;
    g_MapManager->GetDatabaseName(index, &n, &c);
    if (n.empty()) return false;
    name = n;
    caption = c.empty() ? n : c;
    return true;
}

bool ChartCoreAdapter::CanOpenDatabase(const std::string& name, std::string& why) {
    if (g_MapManager == nullptr) {
        why = AlarmText(alarmtext::kNoChartManager, "no chart manager");
        return false;
    }
    return g_MapManager->CanOpenDatabase(name, &why);
}

// A missing manager and a refusal by the manager both give E_FAIL, so the caller cannot tell them
// apart by the result. AddBase and RemoveBase answer the same way.
HRESULT ChartCoreAdapter::Init(const std::string& name) {
    return (g_MapManager != nullptr && g_MapManager->Init(name)) ? S_OK : E_FAIL;
}

HRESULT ChartCoreAdapter::AddBase(const std::string& name) {
    return (g_MapManager != nullptr && g_MapManager->AddBase(name)) ? S_OK : E_FAIL;
}

HRESULT ChartCoreAdapter::RemoveBase(const std::string& name) {
    return (g_MapManager != nullptr && g_MapManager->RemoveBase(name)) ? S_OK : E_FAIL;
}

void ChartCoreAdapter::SetBrandPalette(int set) {
    if (g_MapManager != nullptr) g_MapManager->SetBrandPalette(set != 0);
}

bool ChartCoreAdapter::HasSupplementaryData(const std::string& name) { return !GetSupplementaryData(name).empty(); }

// Calling it again for a view that exists returns true and changes nothing: the new callback and
// paint box are not taken over. A different paint box needs DeleteView first. The view is made
// before the display interface and the workers because each of them is built on a reference to it.
bool ChartCoreAdapter::CreateView(ChartViewId id, ManagerCallback callback, QWidget* paintBox) {
    Slot& slot = Of(id);
    if (slot.view) return true;
    const QSize size = paintBox != nullptr ? paintBox->size() : QSize(640, 480);
    // A widget can still have no extent at this point, so each side is raised to at least one
    // pixel: 0 x 300 becomes 1 x 300. InitView or ResizeView sets the real size later.
    slot.window = std::make_unique<MapWindow>(std::max(1, size.width()), std::max(1, size.height()));
    slot.view = std::make_unique<MapView>();
    slot.view->SetCallback(callback);
    slot.display = std::make_unique<MapViewForDisplay>(*slot.view, cursorOf_);
    // The paint box shows the arrow with the hourglass while a picture is drawn.
    slot.view->AttachPaintBox(QCursor(Qt::BusyCursor), paintBox);
    slot.lookAhead = std::make_unique<LookAheadWorker>(*slot.view);
    slot.routeCheck = std::make_unique<RouteCheckWorker>(*slot.view);
    return true;
}

HRESULT ChartCoreAdapter::InitView(ChartViewId id, QWidget* panel) {
    Slot& slot = Of(id);
    if (!slot.view) return E_POINTER;
    // A missing or empty panel leaves the window at the size CreateView gave it.
    if (panel != nullptr && panel->width() > 0 && panel->height() > 0) {
        slot.window->SetClientSize(panel->width(), panel->height());
    }
    // Only a result of exactly 1 counts as success. The number passed with the window is the same
    // one RemoveView later gives the manager to name the view.
    return slot.view->Init(slot.window.get(), static_cast<int>(id)) == 1 ? S_OK : E_FAIL;
}

HRESULT ChartCoreAdapter::AddView(ChartViewId id, const ChartViewStart& start) {
    Slot& slot = Of(id);
    if (!slot.view || g_MapManager == nullptr) return E_POINTER;
    TMapViewInitialValues values;
    values.centreLon = start.centreLon;
    values.centreLat = start.centreLat;
    values.scale = start.scale;
    values.rotation = start.rotation;
    values.databaseBoundaries = start.databaseBoundaries ? 1 : 0;
    values.scaleBoundRegions = start.scaleBoundRegions ? 1 : 0;
    values.northArrow = start.northArrow ? 1 : 0;
    values.displayCategory = start.displayCategory;
    values.presentationResolution = start.presentationResolution;
    // Without a primary screen, as can happen with no display connected, the two screen fields
    // keep the values the structure starts with.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        values.screenPixelsX = screen->size().width();
        values.screenPixelsY = screen->size().height();
    }
    if (!g_MapManager->AddView(slot.view.get(), &values)) return E_FAIL;
    // Set only once the manager has accepted the view, because RemoveView relies on this flag to
    // decide whether there is anything to detach.
    slot.attached = true;
    return S_OK;
}

void ChartCoreAdapter::BeginUpdate(ChartViewId id) {
    if (MapView* v = View(id)) v->BeginUpdate();
}

void ChartCoreAdapter::EndUpdate(ChartViewId id, bool silent) {
    if (MapView* v = View(id)) v->EndUpdate(silent);
}

bool ChartCoreAdapter::IsViewInitialised(ChartViewId id) {
    MapView* v = View(id);
    return v != nullptr && v->IsInitialized();
}

void ChartCoreAdapter::StartLookAhead(ChartViewId id, int periodMs) {
    if (LookAheadWorker* w = LookAhead(id)) w->StartLookAhead(periodMs);
}

void ChartCoreAdapter::StopLookAhead(ChartViewId id) {
    if (LookAheadWorker* w = LookAhead(id)) w->StopLookAhead();
}

void ChartCoreAdapter::SetLookAheadParameters(ChartViewId id, int boatHeight, int seconds, int sectorDegrees,
                                              bool skipNonEnc) {
    // A refusal is only traced; the caller is not told. The route check below still receives the
    // new height and database choice, so after a refusal the two workers may be working with
    // different values.
    if (LookAheadWorker* w = LookAhead(id)) {
        const HRESULT hr =
            w->SetLookAheadParameters(boatHeight, seconds, sectorDegrees, kLookAheadMinimumSpeed, skipNonEnc);
        if (FAILED(hr)) platform::Trace("<ChartCoreAdapter::SetLookAheadParameters> Refused by the view");
    }
    // The route check searches with the same ship height and databases.
    if (RouteCheckWorker* r = RouteCheck(id)) {
        r->SetShipHeight(boatHeight);
        r->SetSkipNonEnc(skipNonEnc);
    }
}

void ChartCoreAdapter::SetDangerHighlight(ChartViewId id, bool on, bool second) {
    if (LookAheadWorker* w = LookAhead(id)) w->SetDangerHighlight(on, second);
}

// One depth sets both properties: 10.0 metres makes the safety contour and the safety depth 10.
// The value is narrowed to float on the way.
void ChartCoreAdapter::SetSafetyDepth(ChartViewId id, double metres) {
    MapView* v = View(id);
    if (v == nullptr) return;
    v->SetProperty(kPropertySafetyContour, static_cast<float>(metres));
    v->SetProperty(kPropertySafetyDepth, static_cast<float>(metres));
}

// Feeds the look-ahead worker only. The ship position held by the view itself is set separately
// through SetOwnShip, so a caller that needs both must make both calls.
void ChartCoreAdapter::SetOwnShipState(ChartViewId id, const OwnShipForLookAhead& ship) {
    if (LookAheadWorker* w = LookAhead(id)) {
        w->SetOwnShipState(ship.position, ship.course, ship.speed, ship.follow, ship.turnWidening);
    }
}

// Without a worker the caller's lists are left as they were, unlike CopyRouteCheckResults, which
// empties them first. Look at the lists only when the result is true.
bool ChartCoreAdapter::TakeDangerLists(ChartViewId id, DangerList& dangers, DangerList& cautions) {
    LookAheadWorker* w = LookAhead(id);
    return w != nullptr && w->TakeDangerLists(dangers, cautions);
}

// Hands the object references already taken from the source worker, and its guard polygon, to the
// target worker, so the target can draw results it did not search for itself. Workers are compared
// rather than ids, which also covers two ids that fall on the same slot.
void ChartCoreAdapter::ShareDangerHighlights(ChartViewId from, ChartViewId to) {
    LookAheadWorker* source = LookAhead(from);
    LookAheadWorker* target = LookAhead(to);
    if (source == nullptr || target == nullptr || source == target) return;
    target->SetDangerObjectRefs(source->TakenDangerObjectRefs());
    target->SetGuardPolygon(source->GetGuardPolygon());
}

std::vector<geodesy::UnitPoint> ChartCoreAdapter::GuardPolygon(ChartViewId id) {
    LookAheadWorker* w = LookAhead(id);
    return w != nullptr ? w->GetGuardPolygon() : std::vector<geodesy::UnitPoint>{};
}

// True only when highlighting is switched on and at least one object reference is held; a guard
// polygon alone does not count.
bool ChartCoreAdapter::HasDangerHighlights(ChartViewId id) {
    LookAheadWorker* w = LookAhead(id);
    return w != nullptr && w->State().Parameters().highlightOn && !w->DangerObjectRefs().empty();
}

void ChartCoreAdapter::DrawDangerHighlights(ChartViewId id, QPainter& painter, const QRect& clip) {
    if (LookAheadWorker* w = LookAhead(id)) w->DrawDangerHighlights(painter, clip);
}

// False can also mean that there is no view or that it is not initialised yet, not just that no
// chart covers the position.
bool ChartCoreAdapter::IsPositionCovered(ChartViewId id, const geodesy::UnitPoint& position) {
    MapView* v = View(id);
    return v != nullptr && v->IsInitialized() && v->IsPositionCovered(&position);
}

void ChartCoreAdapter::ClearRouteCheckLegs(ChartViewId id) {
    if (RouteCheckWorker* r = RouteCheck(id)) r->ClearRouteCheckLegs();
}

// The worker reports success as 0, which is turned into true here.
bool ChartCoreAdapter::AddRouteCheckLeg(ChartViewId id, const TRouteCheckLeg& leg) {
    RouteCheckWorker* r = RouteCheck(id);
    return r != nullptr && r->AddRouteCheckLeg(&leg) == 0;
}

void ChartCoreAdapter::StartRouteCheck(ChartViewId id) {
    if (RouteCheckWorker* r = RouteCheck(id)) r->StartRouteCheck();
}

// The lists are emptied before anything else, so results of an earlier check cannot remain in them
// when there is no worker.
bool ChartCoreAdapter::CopyRouteCheckResults(ChartViewId id, DangerList& dangers, DangerList& cautions) {
    dangers.clear();
    cautions.clear();
    RouteCheckWorker* r = RouteCheck(id);
    return r != nullptr && r->CopyRouteCheckResults(&dangers, &cautions);
}

// The null arguments are the parts of the view not wanted here. On false, lon and lat keep the
// caller's values.
bool ChartCoreAdapter::ViewCentre(ChartViewId id, std::int32_t& lon, std::int32_t& lat) {
    MapView* v = View(id);
    if (v == nullptr || !v->IsInitialized()) return false;
    v->GetView(nullptr, &lon, &lat, nullptr, nullptr);
    return true;
}

void ChartCoreAdapter::CentreOn(ChartViewId id, std::int32_t lon, std::int32_t lat) {
    if (MapView* v = View(id)) v->CenterOnPosition(geodesy::UnitPoint{lon, lat});
}

// An empty size, such as 0 x 600 from a collapsed panel, is ignored and the last usable size
// stays. An unchanged size returns before Refresh, so repeated resize events do not each cause a
// redraw. The window gets its new size first, so that the refresh works with it.
void ChartCoreAdapter::ResizeView(ChartViewId id, int width, int height) {
    Slot& slot = Of(id);
    if (!slot.window || width <= 0 || height <= 0) return;
    if (slot.window->ClientSize() == QSize(width, height)) return;
    slot.window->SetClientSize(width, height);
    if (slot.view) slot.view->Refresh();
}

IChartViewForDisplay* ChartCoreAdapter::DisplayView(ChartViewId id) { return Of(id).display.get(); }

bool ChartCoreAdapter::ViewPicture(ChartViewId id, QImage& picture) {
    MapView* v = View(id);
    if (v == nullptr) return false;
    // The caller shows the picture: the view's conversions are this picture's from now on.
    picture = v->FrontPicture();
    // The caller's image is overwritten even when the view has no picture yet; it is then a null
    // image and the result is false.
    return !picture.isNull();
}

void ChartCoreAdapter::SetOwnShip(ChartViewId id, bool known, std::int32_t lon, std::int32_t lat) {
    if (MapView* v = View(id)) v->SetOwnShip(known, geodesy::UnitPoint{lon, lat});
}

// Clearing the flag makes a second call do nothing, which lets UnInitView, DeleteView and the
// destructor all call it without checking first.
void ChartCoreAdapter::RemoveView(ChartViewId id) {
    Slot& slot = Of(id);
    if (!slot.attached || g_MapManager == nullptr) return;
    g_MapManager->RemoveView(static_cast<int>(id));
    slot.attached = false;
}

// The view and its workers stay in the slot afterwards, so View still returns a pointer; only
// DeleteView frees them.
void ChartCoreAdapter::UnInitView(ChartViewId id) {
    Slot& slot = Of(id);
    if (!slot.view) return;
    // A view still attached (the server view) is detached first: the manager must not
    // keep a pointer to a view that is about to go.
    RemoveView(id);
    StopWorkers(slot);
    slot.view->UnInit();
}

void ChartCoreAdapter::UnInitManager() {
    if (g_MapManager != nullptr) g_MapManager->UnInit();
}

// Repeats the detaching and stopping of UnInitView, so it can also be called without it.
void ChartCoreAdapter::DeleteView(ChartViewId id) {
    Slot& slot = Of(id);
    RemoveView(id);
    StopWorkers(slot);
    if (slot.view) slot.view->UnInit();
    // Freed in the reverse order of CreateView: the workers and the display interface were built
    // on a reference to the view, and the view was given a plain pointer to the window.
    slot.routeCheck.reset();
    slot.lookAhead.reset();
    slot.display.reset();
    slot.view.reset();
    slot.window.reset();
}

// Deletes the manager only if this object made it. The global is set to null so that the checks
// throughout this class see that it is gone.
void ChartCoreAdapter::DeleteManager() {
    if (ownsManager_ && g_MapManager != nullptr) {
        delete g_MapManager;
        g_MapManager = nullptr;
    }
    ownsManager_ = false;
}

bool ChartCoreAdapter::SetColourScheme(ChartViewId id, int scheme) {
    MapView* v = View(id);
    return v != nullptr && v->SetColourScheme(scheme);
}

std::uint32_t ChartCoreAdapter::ZoomToScaleLevel(ChartViewId id, bool leaveOutWorld,
                                                 const geodesy::UnitPoint& position) {
    MapView* v = View(id);
    return v != nullptr ? v->ZoomToScaleLevel(leaveOutWorld, &position) : 0;
}

bool ChartCoreAdapter::OfficialChartCentre(ChartViewId id, geodesy::UnitPoint& centre) {
    MapView* v = View(id);
    return v != nullptr && v->OfficialChartCentre(centre);
}

void ChartCoreAdapter::SetDisplayCategory(ChartViewId id, int category) {
    if (MapView* v = View(id)) v->SetDisplayCategory(category);
}

void ChartCoreAdapter::SetScreenGeometry(ChartViewId id, double diagonalInches, double aspectW, double aspectH,
                                         int pixelsX, int pixelsY) {
    if (MapView* v = View(id)) v->SetScreenGeometry(diagonalInches, aspectW, aspectH, pixelsX, pixelsY);
}

void ChartCoreAdapter::SetDisplayDate(ChartViewId id, const QDateTime& local, const QDateTime& utc) {
    if (MapView* v = View(id)) v->SetDisplayDate(local, utc);
}

// Names are compared exactly, including case, so "Demo" does not match a loaded "demo".
bool ChartCoreAdapter::IsDatabaseLoaded(const std::string& name) {
    if (g_MapManager == nullptr) return false;
    for (const TMapGeoDatabase& database : g_MapManager->Databases()) {
        if (database.name == name) return true;
    }
    return false;
}

// 0.0 stands for a view that is missing or not initialised, so check for it before dividing by the
// result.
double ChartCoreAdapter::ViewScale(ChartViewId id) {
    MapView* v = View(id);
    return (v != nullptr && v->IsInitialized()) ? v->GetScale() : 0.0;
}

// ---------------------------------------------------------------------------------------
// Display settings, viewing groups, overlay switches, presentation.

// The defaults are the chart view's own and need no view: every chart core, the
// stand-in too, starts from them.
TMapViewDisplaySettings ChartCore::DefaultDisplaySettings() {
    TMapViewDisplaySettings settings;
    MapView::GetDefaultDisplaySettings(&settings);
    return settings;
}

void ChartCoreAdapter::SetDisplaySettings(ChartViewId id, const TMapViewDisplaySettings& settings) {
    if (MapView* v = View(id)) v->SetDisplaySettings(settings);
}

void ChartCoreAdapter::SetViewingGroups(ChartViewId id, const TMapViewGroupFlags& flags) {
    if (MapView* v = View(id)) v->SetViewingGroups(flags);
}

void ChartCoreAdapter::SetOverlayFlags(ChartViewId id, const TMapViewOverlayFlags& flags) {
    if (MapView* v = View(id)) v->SetOverlayFlags(flags);
}

void ChartCoreAdapter::SetPresentationLibrary(ChartViewId id, bool s52) {
    if (MapView* v = View(id)) v->SetPresentationLibrary(s52);
}

void ChartCoreAdapter::SetPresentationResolution(ChartViewId id, int a, int b) {
    if (MapView* v = View(id)) v->SetPresentationResolution(a, b);
}

std::vector<TMapSupplementaryData> ChartCoreAdapter::GetSupplementaryData(const std::string& database) {
    std::vector<TMapSupplementaryData> list;
    if (g_MapManager != nullptr) g_MapManager->GetSupplementaryData(database, &list);
    return list;
}

bool ChartCoreAdapter::SetSupplementaryData(const std::string& database, int number, bool on, bool write) {
    return g_MapManager != nullptr && g_MapManager->SetSupplementaryData(database, number, on ? 1 : 0, write);
}

bool ChartCoreAdapter::RestoreSupplementaryData(const std::string& database, int number) {
    return g_MapManager != nullptr && g_MapManager->RestoreSupplementaryData(database, number);
}

bool ChartCoreAdapter::HasTidePorts() { return g_MapManager != nullptr && !g_MapManager->TidePorts().empty(); }

// ---------------------------------------------------------------------------------------
// 3D points, underlay, tide ports.

bool ChartCoreAdapter::ViewGeoRect(ChartViewId id, geodesy::GeoRect& rect) {
    MapView* v = View(id);
    return v != nullptr && v->IsInitialized() && v->VisibleGeoRect(&rect) != 0;
}

bool ChartCoreAdapter::ViewPositionToPixel(ChartViewId id, const geodesy::UnitPoint& position, int& x, int& y) {
    MapView* v = View(id);
    QPoint pixel;
    // The tests run left to right, so the view is asked to convert only when it exists and is
    // initialised. x and y are written only after a successful conversion.
    if (v == nullptr || !v->IsInitialized() || !v->PositionToPixel(position, &pixel)) return false;
    x = pixel.x();
    y = pixel.y();
    return true;
}

bool ChartCoreAdapter::Get3DPoints(ChartViewId id, float obstructionDepth, float depthFactor,
                                   std::list<TMap3DPoint>& points) {
    // Emptied first, so points from an earlier call do not remain when there is no view.
    points.clear();
    MapView* v = View(id);
    if (v == nullptr) return false;
    // Through the manager, which asks the view for local offsets.
    if (g_MapManager != nullptr) return g_MapManager->Get3DPoints(v, obstructionDepth, depthFactor, &points) != 0;
    // Reached only without a manager. The adapter checks here that the view is initialised; on the
    // path above it leaves that to the manager.
    return v->IsInitialized() && v->Get3DPoints(obstructionDepth, depthFactor, &points, false) != 0;
}

// Uses the same view call as SetUnderlay, with the switch off and a null picture.
void ChartCoreAdapter::ClearUnderlay(ChartViewId id) {
    if (MapView* v = View(id)) v->SetUnderlayBitmap(false, QImage());
}

bool ChartCoreAdapter::SetUnderlay(ChartViewId id, const QImage& picture) {
    MapView* v = View(id);
    return v != nullptr && v->SetUnderlayBitmap(true, picture);
}

void ChartCoreAdapter::Record3DScene(ChartViewId id) {
    if (MapView* v = View(id)) v->Record3DKey();
}

// Without a view the answer is false, so the caller treats the scene as changed.
bool ChartCoreAdapter::IsSceneUnchanged(ChartViewId id) {
    MapView* v = View(id);
    return v != nullptr && v->IsSceneUnchanged();
}

// Works in two steps: the search gives the nearest port's name and reference, and the reference
// then fetches the station object. portName is written only when both succeed. The two water
// counts are needed to make the call and are not used further.
bool ChartCoreAdapter::NearestTideStation(const geodesy::UnitPoint& position, std::string& portName,
                                          TMapGeoObject& station) {
    if (g_MapManager == nullptr) return false;
    chartengine::Guid reference{};
    std::string name;
    std::int32_t highWaters = 0, lowWaters = 0;
    if (!g_MapManager->FindNearestTidePort(position, &reference, &name, &highWaters, &lowWaters)) return false;
    if (!g_MapManager->GetTideStation(&reference, &station)) return false;
    portName = name;
    return true;
}
