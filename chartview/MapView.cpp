// MapView: construction, engine objects, databases and symbolizations, parameters,
// drawing properties, the query filter and the radar hooks.
#include "chartview/MapView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>

#include "chartdata/MapManager.h"
#include "chartview/IChartCatalogueOverlay.h"
#include "chartview/IRadarOverlay.h"
#include "chartview/MapViewPropertyCodes.h"
#include "platform/win/Trace.h"

using namespace chartengine;

// Holds the state a chart is drawn from and changes it on request: engine objects, databases,
// parameters, palette, properties and dates. Init makes the projections and viewports; UnInit
// stops the drawing and both workers before it drops what they use, and serves as the clean-up of
// a failed Init. Setters write under a lock, and many changes to the picture are made inside a
// BeginUpdate/EndUpdate bracket or followed by an empty one. sceneLock_ guards the database list,
// parameters and properties, stateLock_ the palette and database count, scaleBandLock_ the scale
// bands. Where two are nested, sceneLock_ is taken before stateLock_.
std::atomic<IRadarOverlay*> g_RadarOverlay{nullptr};

namespace {
// Guards the factory while it is replaced and also while it runs. The mutex is not recursive, so a
// factory must not call SetChartCatalogueOverlayFactory or MakeChartCatalogueOverlay itself.
std::mutex g_catalogueFactoryLock;
ChartCatalogueOverlayFactory g_catalogueFactory;
}  // namespace

void SetChartCatalogueOverlayFactory(ChartCatalogueOverlayFactory factory) {
    std::lock_guard lock(g_catalogueFactoryLock);
    g_catalogueFactory = std::move(factory);
}

std::shared_ptr<IChartCatalogueOverlay> MakeChartCatalogueOverlay() {
    std::lock_guard lock(g_catalogueFactoryLock);
    return g_catalogueFactory ? g_catalogueFactory() : nullptr;
}

// 81 degrees in engine units, rounded, with a 64-bit intermediate.
const std::int32_t MapView::kWorldClampLatitude =
    static_cast<std::int32_t>((std::int64_t{81} * (std::int64_t{1} << 30) + 45) / 90);

namespace {

// One routine shared by all views. As a local static it is constructed on first use, so it can be
// set from another file's static initialisation without depending on the order of the two.
CThreadData::Routine& LookAheadRoutine() {
    static CThreadData::Routine routine;
    return routine;
}

}  // namespace

// Takes effect at the next start of a look-ahead worker: Start receives its own copy, so a worker
// already running keeps the routine it was started with. Install it before kLookAhead is switched
// on, or no worker starts.
void MapView::SetLookAheadRoutine(CThreadData::Routine routine) { LookAheadRoutine() = std::move(routine); }

// Only zeroes the view values. The projections and viewports are made by Init, which also applies
// the default view.
MapView::MapView() {
    scale = 0;
    centreLon = 0;
    centreLat = 0;
    densityX = 0;
    densityY = 0;
}

// UnInit runs here even if Init never did or failed, and it logs through callback_. Whatever the
// host's callback refers to must therefore still exist when the view is destroyed.
MapView::~MapView() { UnInit(); }

void MapView::Log(const std::string& text, std::int32_t value1) const {
    platform::Trace(text);
    if (callback_) callback_(viewevent::kTrace, value1, 0, 0, text);
}

// ---------------------------------------------------------------------------------
// Init and UnInit.

int MapView::Init(MapWindow* window, int viewId) {
    Log("<MapView::Init> Starting");
    // The id and the window are replaced before the initialised test, so a second Init still moves
    // the view to another window while keeping its objects and state.
    viewId_ = viewId;
    window_ = window;
    if (initialized_) {
        Log("<MapView::Init> Already Initialized, completed");
        return 1;
    }
    // Names the object being made next, so that the handler below can log which step threw. Set it
    // before the step it describes.
    const char* step = "GeoCanvas.GeoProjection";
    try {
        drawContext_.projection = std::make_shared<ProjectionObject>();
        step = "GeoProjection";
        projection_ = std::make_shared<ProjectionObject>();
        step = "GeoProjection2";
        projection2_ = std::make_shared<ProjectionObject>();
        step = "Canvas.MapViewport";
        drawContext_.viewport = std::make_shared<ViewportObject>();
        step = "MapViewport";
        viewport_ = std::make_shared<ViewportObject>();
        step = "other";
        const TMapViewInitialValues& defaults = DefaultInitialValues();
        ApplyInitialView(defaults);
        ApplyDisplaySettings(defaults.displaySettings);
        // Read after the defaults have been applied, so that only the two densities differ from
        // them when the parameters are stored again.
        TGeoProjectionInit t = drawContext_.projection->Projection().Parameters();
        // Without a window a width of 1600 is assumed, which gives 1600 * 10000 / 3238 = 4941.3,
        // rounded to 4941. The lower bound of 1 keeps a window that has no width yet from giving a
        // density of zero.
        const int screenWidth = window_ ? std::max(1, window_->ClientSize().width()) : 1600;
        const std::int32_t density =
            static_cast<std::int32_t>(std::llround(static_cast<double>(screenWidth) * 10000.0 / 3238.0));
        t.densityX = density;
        t.densityY = density;
        StoreState(t);
        SyncCanvasProjection();
        // Set last: until then UpdateRadarOverlay turns the radar away, and a step that throws
        // leaves the flag clear so that Init can be tried again.
        initialized_ = true;
    } catch (...) {
        // Called by the host: a failed step leaves nothing half made.
        Log(std::string("<MapView::Init> Exception (") + step + "), starting UnInit");
        UnInit();
        return 0;
    }
    Log("<MapView::Init> Completed successfully");
    return 1;
}

void MapView::UnInit() {
    Log("<MapView::UnInit> Starting");
    {
        std::lock_guard lock(sceneLock_);
        underlay_ = QImage();
    }
    // The threads stop before the objects they read are dropped. No lock is held here: the drawing
    // thread takes sceneLock_ itself, and waiting for it with that lock held could block both.
    StopBackgroundDrawing();
    // Each of these two stops can wait up to 5 seconds, so together they may hold the caller for
    // about 10. On the GUI thread, events are processed meanwhile, so other handlers can run in
    // the middle of UnInit.
    lookAhead_.Stop();
    routeCheck_.Stop();
    {
        std::lock_guard lock(sceneLock_);
        databases_.clear();
        symbolizations_.clear();
    }
    {
        std::lock_guard lock(scaleBandLock_);
        scaleBands_.clear();
    }
    {
        std::lock_guard lock(stateLock_);
        databaseCount_ = 0;
    }
    // A null object clears both the setting store and the named setting, in one update bracket.
    PutObject(kObjectDisplaySettingStore, nullptr);
    {
        std::lock_guard lock(sceneLock_);
        properties_.clear();
    }
    {
        std::lock_guard lock(sceneLock_);
        catalogue_.reset();
    }
    marinerDrawer_.reset();
    // A fresh context drops the canvas projection, the viewport and the draw object together.
    drawContext_ = MapDrawContext();
    symbolization_.reset();
    colourSource_.reset();
    projection_.reset();
    projection2_.reset();
    viewport_.reset();
    presentation_.reset();
    {
        // The radar's thread draws into the front picture under this lock. Since initialized_ is
        // cleared only afterwards, UpdateRadarOverlay can still get past its first test; it then
        // finds a null front image and draws nothing.
        std::lock_guard lock(drawer_.frontLock);
        drawer_.front.Release();
        drawer_.back.Release();
        drawer_.base.Release();
    }
    initialized_ = false;
    Log("<MapView::UnInit> Completed");
}

// ---------------------------------------------------------------------------------
// Engine objects by kind.

HRESULT MapView::PutObject(std::uint8_t kind, EngineObjectPtr object) {
    // The usual pattern: the object is cast to the type its kind asks for, and one of the wrong
    // type is refused with E_INVALIDARG before anything changes. A null object passes the test and
    // empties the slot. The mariner drawer slot takes any object unchecked.
    switch (kind) {
        case kObjectChartDatabase: {
            // Null removes the entry whose name is "0". The comma operator drops the result of
            // LoadDatabases and returns S_OK.
            if (!object) return LoadDatabases("0", nullptr, nullptr, false), S_OK;
            auto db = std::dynamic_pointer_cast<GeoDatabase>(object);
            if (!db) return E_INVALIDARG;
            // The "0" plays no part here: a database that is given is filed under its own Name().
            LoadDatabases("0", db, db->Info(), false);
            return S_OK;
        }
        case kObjectPresentation: {
            auto p = std::dynamic_pointer_cast<Presentation>(object);
            if (object && !p) return E_INVALIDARG;
            BeginUpdate();
            {
                std::lock_guard lock(sceneLock_);
                presentation_ = p;
            }
            // Made anew from each presentation, so the draw object belongs to the one just stored.
            // GetObject hands it out while drawer_ has none of its own.
            drawContext_.drawObject = p ? p->CreateDrawObject() : nullptr;
            EndUpdate(false);
            return S_OK;
        }
        case kObjectSymbolization: {
            auto s = std::dynamic_pointer_cast<Symbolization>(object);
            if (object && !s) return E_INVALIDARG;
            BeginUpdate();
            {
                // The drawing thread reads it with the pass state.
                std::lock_guard lock(sceneLock_);
                symbolization_ = s;
            }
            // Files the object in the list kept by topic as well. A null is refused there, so
            // putting null clears the current symbolization but leaves the list as it is. The call
            // opens a bracket inside this one, so brackets must nest.
            SetSymbolization(s);
            EndUpdate(false);
            // A pass given up while the view had no symbolization is drawn again now,
            // even inside an outer bracket (start-up draws its first picture in one).
            if (s && passAbandoned_.exchange(false) && drawer_.wake) drawer_.wake->Set();
            return S_OK;
        }
        case kObjectColourMapSource: {
            auto c = std::dynamic_pointer_cast<ColourMapSource>(object);
            if (object && !c) return E_INVALIDARG;
            // Stored without an update bracket. SetPalette picks the source up when it rebuilds
            // the colour map.
            std::lock_guard lock(sceneLock_);
            colourSource_ = c;
            return S_OK;
        }
        case kObjectDisplaySettingStore: {
            // A named setting of the store, or a whole store (which shows everything).
            auto setting = std::dynamic_pointer_cast<DisplaySettingObject>(object);
            auto s = std::dynamic_pointer_cast<DisplaySettingStoreObject>(object);
            if (object && !s && !setting) return E_INVALIDARG;
            BeginUpdate();
            {
                std::lock_guard lock(sceneLock_);
                // A named setting brings its own store along; a whole store leaves displaySetting_
                // null, and the filter then asks no setting. Both change under one hold of the
                // lock, so a reader cannot pair the new store with the old setting.
                settingStore_ = setting ? setting->StoreObject() : s;
                displaySetting_ = setting;
            }
            EndUpdate(false);
            return S_OK;
        }
        case kObjectCanvasProjection: {
            auto p = std::dynamic_pointer_cast<ProjectionObject>(object);
            if (object && !p) return E_INVALIDARG;
            drawContext_.projection = p;
            return S_OK;
        }
        case kObjectMarinerDrawer:
            // The slot takes the object's answer to the drawer interface: none here yet.
            marinerDrawer_ = object;
            return S_OK;
        default:
            return E_INVALIDARG;
    }
}

HRESULT MapView::GetObject(std::uint8_t kind, EngineObjectPtr* object) {
    if (!object) return E_POINTER;
    // Cleared first, so an unknown kind or an empty slot ends as a null pointer with E_NOINTERFACE
    // and the caller never keeps a stale object.
    object->reset();
    switch (kind) {
        case kObjectPresentation:
            *object = presentation_;
            break;
        case kObjectSymbolization:
            *object = symbolization_;
            break;
        case kObjectColourMapSource:
            *object = colourSource_;
            break;
        case kObjectDisplaySettingStore: {
            std::lock_guard lock(sceneLock_);
            if (displaySetting_)
                *object = displaySetting_;
            else
                *object = settingStore_;
            break;
        }
        case kObjectCanvasProjection:
            *object = drawContext_.projection;
            break;
        case kObjectFrontEngineScene:
            *object = FrontEngineScene();
            break;
        case kObjectChartCatalogue: {
            // Created on the first request through the factory frame/app installs; the
            // drawing thread reads the pointer under the scene lock.
            std::lock_guard lock(sceneLock_);
            // The factory runs with sceneLock_ held, so it must not wait for a thread that needs
            // that lock. A null result is not remembered: the next request asks the factory again.
            if (!catalogue_) catalogue_ = MakeChartCatalogueOverlay();
            *object = catalogue_;
            break;
        }
        case kObjectDrawObject: {
            std::lock_guard lock(drawer_.frontLock);
            *object = drawer_.drawObject ? drawer_.drawObject : drawContext_.drawObject;
            break;
        }
        case kObjectCanvasViewport:
            *object = drawContext_.viewport;
            break;
        default:
            break;
    }
    return *object ? S_OK : E_NOINTERFACE;
}

int MapView::ReleaseSymbolizations() {
    // Clears the list, the current symbolization and the colour source as one step, without an
    // update bracket of its own.
    std::lock_guard lock(sceneLock_);
    symbolizations_.clear();
    symbolization_.reset();
    colourSource_.reset();
    return 0;
}

// ---------------------------------------------------------------------------------
// Databases and symbolizations.

std::string MapView::PreferredDatabaseName() const {
    // The loop only notes which of three fixed names are present; their rank is decided by the
    // tests after it, so the manager's order does not matter. The manager's answer for index -1
    // counts only when none of the three exists. Without a manager the result is empty, which
    // matches no entry because LoadDatabases refuses empty names.
    if (!manager_) return {};
    std::string preferred;
    manager_->GetDatabaseName(-1, &preferred);
    bool renc = false, professional = false, world = false;
    const int count = manager_->GetDatabaseCount();
    for (int i = 0; i < count; ++i) {
        std::string name;
        manager_->GetDatabaseName(i, &name);
        renc = renc || name == "KovireRENC";
        professional = professional || name == "Professional+";
        world = world || name == "World";
    }
    if (renc) return "KovireRENC";
    if (professional) return "Professional+";
    if (world) return "World";
    return preferred;
}

HRESULT MapView::LoadDatabases(const std::string& name, GeoDatabasePtr database, std::shared_ptr<GeoDatabaseInfo> info,
                               bool flag) {
    if (database && (!info || !database->IsOpen())) return E_INVALIDARG;
    activeDataset_ = Guid{};
    bool readBands = false;
    if (database) {
        const std::string dbName = database->Name();
        if (dbName.empty()) return E_INVALIDARG;
        // Asked before the lock is taken, so that the manager is not called with sceneLock_ held.
        const std::string preferred = PreferredDatabaseName();
        std::lock_guard lock(sceneLock_);
        // A database loaded again under the same name replaces its old entry instead of appearing
        // twice.
        std::erase_if(databases_, [&](const TMapViewDatabase& e) { return e.name == dbName; });
        TMapViewDatabase entry{database, info, dbName, flag};
        // The preferred database belongs at the back, where ReadScaleBands looks; others go to the
        // front. With P preferred, loading A, B and P in turn gives [A], then [B, A], then [B, A,
        // P], and only the last load reads the bands.
        if (dbName == preferred || databases_.empty()) {
            databases_.push_back(std::move(entry));
            readBands = dbName == preferred;
        } else {
            databases_.insert(databases_.begin(), std::move(entry));
        }
    } else {
        std::lock_guard lock(sceneLock_);
        // Without a database the call removes: an empty name takes off the back entry, any other
        // name the entry that matches it exactly. A name that is not found changes nothing in the
        // list.
        if (name.empty()) {
            if (!databases_.empty()) databases_.pop_back();
        } else {
            std::erase_if(databases_, [&](const TMapViewDatabase& e) { return e.name == name; });
        }
    }
    {
        std::lock_guard lock(sceneLock_);
        // The count is stored apart so that it can be read under stateLock_ alone. Keep this order
        // of the two locks wherever both are needed, or two threads can block each other.
        std::lock_guard state(stateLock_);
        databaseCount_ = static_cast<int>(databases_.size());
    }
    // Called after the locks are released, because it takes sceneLock_ itself.
    if (readBands) ReadScaleBands();
    scaleLevelsValid_ = false;
    BeginUpdate();
    EndUpdate(false);
    return S_OK;
}

// Returns a copy whose entries share ownership of the databases, so a caller can go through it
// without the lock while LoadDatabases changes the list.
std::vector<TMapViewDatabase> MapView::Databases() const {
    std::lock_guard lock(sceneLock_);
    return databases_;
}

std::vector<std::string> MapView::DatabaseNames() const {
    std::vector<std::string> names;
    for (const TMapViewDatabase& d : Databases()) names.push_back(d.name);
    return names;
}

// Keeps one symbolization per topic GUID: a new one replaces the old and goes to the back. One
// without a presentation name is refused before anything changes.
HRESULT MapView::SetSymbolization(SymbolizationPtr s) {
    if (!s || s->PresentationName().empty()) return E_INVALIDARG;
    {
        std::lock_guard lock(sceneLock_);
        std::erase_if(symbolizations_, [&](const TMapViewSymb& e) { return e.databaseGuid == s->TopicGuid(); });
        symbolizations_.push_back({s, s->PresentationName(), s->TopicGuid()});
    }
    BeginUpdate();
    EndUpdate(false);
    return S_OK;
}

// Picks the view under sceneLock_ and copies the bands under scaleBandLock_, without holding both
// at once. If the back entry has no view, the old bands are still cleared and the answer is false.
bool MapView::ReadScaleBands() {
    ChartDatabasePtr view;
    {
        std::lock_guard lock(sceneLock_);
        if (!databases_.empty() && databases_.back().database) view = databases_.back().database->View();
    }
    std::lock_guard lock(scaleBandLock_);
    scaleBands_.clear();
    if (!view) return false;
    scaleBands_ = view->bands;
    return true;
}

std::uint32_t MapView::ScaleBand(std::uint32_t n) const { return ScaleBandCode(n); }

std::uint32_t MapView::ScaleBandLimit(int level, std::uint32_t n) const {
    std::lock_guard lock(scaleBandLock_);
    // The qualified name is needed: a plain ScaleBandLimit would find this two-argument method
    // instead of the engine's function.
    return chartengine::ScaleBandLimit(scaleBands_, level, n, scale);
}

// ---------------------------------------------------------------------------------
// Parameters, palette, display.

HRESULT MapView::SetParameter(std::int8_t number, std::int32_t value) {
    // Keeps one entry per number: a known number is overwritten in place, a new one appended. It
    // locks for itself, so it must not be called with sceneLock_ held.
    auto store = [&] {
        std::lock_guard lock(sceneLock_);
        for (auto& [n, v] : parameters_)
            if (n == number) return void(v = value);
        parameters_.emplace_back(number, value);
    };
    auto refresh = [&] {
        BeginUpdate();
        store();
        EndUpdate(false);
    };
    using namespace viewparam;
    // Values out of range return before store(), so GetParameter goes on reporting the last
    // accepted value.
    switch (number) {
        case kOverlayMode:
        case kOverlayOption45:
        case kNorthArrow:
        case kDatabaseBoundaries:
        case kScaleBoundRegions:
        case kNoDataFillOff:
            refresh();
            return S_OK;
        case kScreenFactor:
            store();
            SetScreenFactor(value, value);
            return S_OK;
        case kLookAhead:
            store();
            // Any nonzero value asks for the worker. Without an installed routine the value is
            // stored all the same, but no worker starts.
            if (value) {
                // A running worker is not started twice.
                if (!lookAhead_.IsRunning() && LookAheadRoutine()) lookAhead_.Start(LookAheadRoutine());
            } else {
                lookAhead_.Stop();
            }
            ClearHighlights();
            return S_OK;
        case kLookAheadTime:
            // Zero is stored as the parameter but leaves the worker's time unchanged.
            if (value != 0) lookAhead_.lookAheadTime = value;
            store();
            ClearHighlights();
            return S_OK;
        case kLookAheadPeriod: {
            // Zero is ignored yet reported as success, and unlike other values it is not stored.
            if (value == 0) return S_OK;
            // -1 makes the worker wait for its event without time-out.
            const auto period = static_cast<std::uint32_t>(value);
            const bool changed = lookAhead_.wakePeriod != period;
            lookAhead_.wakePeriod = period;
            store();
            // Wakes a worker still waiting out the old period. After a change from 60000 to 1000
            // ms it could otherwise sleep for up to a minute more, and after an endless wait the
            // new period might never be noticed.
            if (lookAhead_.IsRunning() && changed) lookAhead_.Wake();
            ClearHighlights();
            return S_OK;
        }
        case kBackgroundDrawing:
            store();
            backgroundDrawing_ = value != 0;
            if (value) {
                StartBackgroundDrawing();
            } else {
                StopBackgroundDrawing();
                // The conversions were those of the last picture shown; the pictures
                // painted from now on are drawn with the view's own.
                UpdateProjection(true);
            }
            return S_OK;
        case kLookAheadDistance:
            lookAhead_.distanceValue = value;
            store();
            ClearHighlights();
            return S_OK;
        case kLookAheadWidth:
            lookAhead_.widthValue = value;
            store();
            ClearHighlights();
            return S_OK;
        case kEraseWindow:
            store();
            return S_OK;
        case kShipHeight:
            shipHeight_ = value;
            store();
            return S_OK;
        case kSectorAngle:
            if (value < 0 || value > 359) return E_INVALIDARG;
            sectorAngle_ = value;
            store();
            ClearHighlights();
            return S_OK;
        case kDangerHighlight:
            dangerHighlight_ = value;
            ClearHighlights();
            refresh();
            return S_OK;
        case kWorldClamp:
            worldClamp_ = value != 0;
            store();
            return S_OK;
        case kLatitudeLimit: {
            // |value|, capped at 90 degrees; the 64-bit step keeps -2^31 from overflowing.
            const std::int64_t magnitude =
                std::min<std::int64_t>(std::llabs(std::int64_t{value}), std::int64_t{1} << 30);
            // The cap makes this cast fit: -2^31 becomes 2^31 in 64 bits, is cut to 2^30 and so
            // stays within 32 bits.
            latitudeLimit_ = static_cast<std::int32_t>(magnitude);
            store();
            UpdateProjection(false);
            return S_OK;
        }
        case kMaximumScale:
            // The second test is needed because of the cast: -1 becomes 4294967295 and would pass
            // as larger than any minimum.
            if (static_cast<std::uint32_t>(value) <= minimumScale_ || value <= 0) return E_INVALIDARG;
            maximumScale_ = static_cast<std::uint32_t>(value);
            store();
            UpdateProjection(false);
            return S_OK;
        case kMinimumScale:
            // The minimum stays strictly below the maximum, so the order matters when both move.
            // To go from 1000..5000 to 10000..50000, set the maximum first; a minimum of 10000 is
            // refused while the maximum is still 5000.
            if (value <= 0 || static_cast<std::uint32_t>(value) >= maximumScale_) return E_INVALIDARG;
            minimumScale_ = static_cast<std::uint32_t>(value);
            store();
            UpdateProjection(false);
            return S_OK;
        case kSendViewChanged: {
            // A command rather than a setting: the value is ignored and nothing is stored. The
            // casts cut off fractions, so a rotation of 359.9 is sent as 359.
            double scaleNow = 0.0, rotationNow = 0.0;
            std::int32_t lon = 0, lat = 0;
            std::uint32_t second = 0;
            GetView(&scaleNow, &lon, &lat, &rotationNow, &second);
            SendViewChanged(static_cast<std::int32_t>(scaleNow), lon, lat, static_cast<std::int32_t>(rotationNow),
                            second, true);
            BeginUpdate();
            EndUpdate(false);
            return S_OK;
        }
        default:
            // 1 (a palette) and 4 (a priority index) are objects, not numbers: they
            // arrive through SetPalette and SetCategoryPriorityIndex. Unknown numbers,
            // 0 and 3 among them, change nothing.
            return E_INVALIDARG;
    }
}

std::int32_t MapView::GetParameter(std::int8_t number) const {
    std::lock_guard lock(sceneLock_);
    return ParameterLocked(number);
}

// For callers that already hold sceneLock_. A number that was never set reads as 0 and cannot be
// told from one set to 0.
std::int32_t MapView::ParameterLocked(std::int8_t number) const {
    for (const auto& [n, v] : parameters_)
        if (n == number) return v;
    return 0;
}

HRESULT MapView::SetPalette(ColourPalettePtr palette, int paletteIndex) {
    // An index outside 0..4 would pick no background colour and no engine mode.
    if (!palette || paletteIndex < 0 || paletteIndex >= kPaletteCount) return E_INVALIDARG;
    // The view keeps a copy of its own (a new generation, so that the scenes redraw).
    ColourPalettePtr copy = MakeColourPalette(palette->colours);
    BeginUpdate();
    {
        // Released before SetProperty takes sceneLock_, which keeps to the lock order of
        // LoadDatabases.
        std::lock_guard lock(stateLock_);
        palette_ = std::move(copy);
        paletteIndex_ = paletteIndex;
    }
    // Five palettes map to three engine modes: 0 gives 0, 1 and 3 give 3, 2 and 4 give 4.
    enginePaletteMode_ = paletteIndex == 0 ? 0 : (paletteIndex == 1 || paletteIndex == 3) ? 3 : 4;
    SetProperty(drawprop::kPaletteMode, static_cast<std::int32_t>(enginePaletteMode_));
    std::shared_ptr<ColourMapSource> source;
    {
        std::lock_guard lock(sceneLock_);
        source = colourSource_;
    }
    RebuildColourMap(source);
    EndUpdate(false);
    return S_OK;
}

chartengine::ColourTable MapView::ColourTable() const {
    std::lock_guard lock(stateLock_);
    return ColourTableLocked();
}

// The caller holds stateLock_. Until a palette has been set, the built-in colours for the current
// index are returned.
chartengine::ColourTable MapView::ColourTableLocked() const {
    if (!palette_) return PaletteColours(paletteIndex_);
    // Token t is drawn with the palette entry the colour index map gives it.
    chartengine::ColourTable table = palette_->Table();
    // Tokens beyond the shorter of map and table keep the palette's own entry, as do tokens mapped
    // outside the palette. If token 5 maps to 12, it takes colour 12, but with only 10 colours it
    // stays as it was.
    const std::size_t n = std::min<std::size_t>(colourMap_.size(), table.size());
    for (std::size_t t = 0; t < n; ++t)
        if (colourMap_[t] < palette_->colours.size()) table[t] = palette_->colours[colourMap_[t]];
    return table;
}

void MapView::SetCategoryPriorityIndex(PriorityIndexPtr index) {
    {
        std::lock_guard lock(sceneLock_);
        // Compares pointers, not contents: an index edited in place and set again counts as
        // unchanged and opens no update bracket.
        if (categoryIndex_ == index) return;
    }
    BeginUpdate();
    {
        std::lock_guard lock(sceneLock_);
        categoryIndex_ = std::move(index);
    }
    EndUpdate(false);
}

PriorityIndexPtr MapView::CategoryPriorityIndex() const {
    std::lock_guard lock(sceneLock_);
    return categoryIndex_;
}

HRESULT MapView::SetSymbolProperty(int number, std::int32_t value) {
    BeginUpdate();
    const HRESULT hr = SetProperty(number, value);
    EndUpdate(false);
    return hr;
}

void MapView::SetPriorityIndexes(PriorityIndexPtr lights, PriorityIndexPtr safety) {
    // Both are replaced under one hold, so a reader that takes the lock gets a matching pair.
    std::lock_guard lock(sceneLock_);
    lightsIndex_ = std::move(lights);
    safetyIndex_ = std::move(safety);
}

// ---------------------------------------------------------------------------------
// Drawing properties and the query filter.

namespace {

bool NonZero(const MapViewValue& value) {
    return std::visit(
        [](auto x) {
            if constexpr (std::is_same_v<decltype(x), std::monostate>)
                return false;
            else
                return x != 0;
        },
        value);
}

}  // namespace

HRESULT MapView::SetProperty(std::int32_t number, const MapViewValue& value) {
    std::lock_guard lock(sceneLock_);
    SetPropertyLocked(number, value);
    return S_OK;
}

// The caller holds sceneLock_. The text switch is also mirrored in textSwitch_, where an empty
// value counts as off.
void MapView::SetPropertyLocked(std::int32_t number, const MapViewValue& value) {
    if (number == drawprop::kShowText) textSwitch_ = NonZero(value);
    for (auto& [n, v] : properties_)
        if (n == number) return void(v = value);
    properties_.emplace_back(number, value);
}

// An unset property gives S_FALSE and an empty value. S_FALSE passes the SUCCEEDED test, so
// compare with S_OK to learn whether the property exists.
HRESULT MapView::GetProperty(std::int32_t number, MapViewValue* out) const {
    if (!out) return E_INVALIDARG;
    *out = std::monostate{};
    std::lock_guard lock(sceneLock_);
    for (const auto& [n, v] : properties_)
        if (n == number) {
            *out = v;
            return S_OK;
        }
    return S_FALSE;
}

void MapView::SetViewingGroupFlag(std::uint16_t classCode, std::int32_t flag) {
    std::lock_guard lock(sceneLock_);
    ::SetViewingGroupFlag(viewingGroups_, classCode, flag);
}

FilterAnswer FilterByDisplaySetting(const DisplaySettingObject* setting, bool ownFilter, std::int32_t group,
                                    const Dataset& dataset, const ChartObject& object) {
    FilterAnswer answer = FilterAnswer::Draw;
    // The named setting in force answers (none, the full display: every class).
    if (setting && dataset.supplementarySet == 0 && !setting->IsDisplayed(object)) answer = FilterAnswer::Skip;
    // The view's own filter has the last word in both directions: an object the setting hides is
    // drawn with group 1, and one it shows is skipped with -1. Other values leave the setting's
    // answer. It also applies to supplementary datasets, which the setting is not asked about.
    if (ownFilter) {
        if (group == 1)
            answer = FilterAnswer::Draw;
        else if (group == -1)
            answer = FilterAnswer::Skip;
    }
    return answer;
}

// Answers from state_ without taking a lock, whereas MapView::Filter reads the view's live members
// under sceneLock_ for every object.
FilterAnswer MapViewStateFilter::Filter(const Dataset& dataset, const ChartObject& object) {
    const std::int32_t group = state_.ownClassFilter ? GetViewingGroupFlag(state_.viewingGroups, object.classCode) : 0;
    return FilterByDisplaySetting(state_.displaySetting.get(), state_.ownClassFilter, group, dataset, object);
}

FilterAnswer MapView::Filter(const Dataset& dataset, const ChartObject& object) {
    // A stop abandons the query at once, so the stop never waits for a long pass.
    if (drawer_.stopping) return FilterAnswer::Stop;
    // The shared pointer is copied under the lock and asked after its release, so the setting
    // stays alive even if PutObject replaces it meanwhile.
    std::shared_ptr<DisplaySettingObject> setting;
    bool ownFilter = false;
    std::int32_t group = 0;
    {
        std::lock_guard lock(sceneLock_);
        setting = displaySetting_;
        ownFilter = ownClassFilter_;
        if (ownFilter) group = GetViewingGroupFlag(viewingGroups_, object.classCode);
    }
    return FilterByDisplaySetting(setting.get(), ownFilter, group, dataset, object);
}

// The counterpart of MapView::Log for code that holds a MapViewState: it reports through the
// callback kept there.
void TraceToHost(const MapViewState& state, const std::string& text, std::int32_t value1) {
    platform::Trace(text);
    if (state.callback) state.callback(viewevent::kTrace, value1, 0, 0, text);
}

// ---------------------------------------------------------------------------------
// Radar hooks and the date window.

void MapView::SetRadarOverlay(std::int32_t on) {
    // The flag is kept even while no radar manager exists, so the other hooks work as soon as one
    // is installed.
    radarOverlay_ = on;
    if (IRadarOverlay* radar = g_RadarOverlay.load(); on && radar) radar->UpdateColours(*this);
}

int MapView::OnDrawLevel(const QImage& picture, int /*level*/) {
    if (IRadarOverlay* radar = g_RadarOverlay.load(); radarOverlay_ && radar) radar->CaptureChartBackground(picture);
    return 0;
}

// Takes only the front lock, so the caller must already hold the radar drawing lock, which comes
// first in the lock order. The result tells whether a picture was still unreported; the exchange
// clears that mark, so one caller alone gets true for it.
bool MapView::UpdateRadarOverlay() {
    if (!initialized_ || drawer_.stopping) return false;
    if (IRadarOverlay* radar = g_RadarOverlay.load(); radarOverlay_ && radar) {
        std::lock_guard lock(drawer_.frontLock);
        if (!drawer_.front.image.isNull()) radar->DrawEchoes(drawer_.front.image);
    }
    return pictureNotReported_.exchange(false);
}

namespace {

// A date-time in the OLE date form (days since 1899-12-30, the time of day as the
// fraction), taken from its calendar date and time of day as it shows them, to the
// second. Counting elapsed seconds from 1899 instead would shift local times by the
// zone's daylight saving and historical offsets. 0.0 for an invalid date-time.
double OleDateOf(const QDateTime& t) {
    if (!t.isValid()) return 0.0;
    static const QDate epoch(1899, 12, 30);
    const int seconds = t.time().msecsSinceStartOfDay() / 1000;
    // Example: 1900-01-01 06:00 lies 2 days after the epoch and 21600 s into the day, which gives
    // 2.25. Milliseconds were dropped by the integer division above.
    return static_cast<double>(epoch.daysTo(t.date())) + seconds / 86400.0;
}

}  // namespace

void MapView::SetDisplayDate(const QDateTime& local, const QDateTime& utc) {
    {
        // One hold of the lock a pass copies the properties under: a pass sees both
        // dates old or both new.
        std::lock_guard lock(sceneLock_);
        displayDateLocal_ = OleDateOf(local);
        displayDateUtc_ = OleDateOf(utc);
        // The locked form is needed because sceneLock_ is already held. The dates are kept twice:
        // the members answer DisplayDate, the properties go to the drawing pass.
        SetPropertyLocked(drawprop::kDisplayDateLocal, displayDateLocal_);
        SetPropertyLocked(drawprop::kDisplayDateUtc, displayDateUtc_);
    }
    BeginUpdate();
    EndUpdate(false);
}

std::pair<double, double> MapView::DisplayDate() const {
    std::lock_guard lock(sceneLock_);
    return {displayDateLocal_, displayDateUtc_};
}
