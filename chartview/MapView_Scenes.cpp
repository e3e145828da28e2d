// MapView: the update protocol, the background drawing thread, the rendering pass and
// painting.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include <QGuiApplication>
#include <QPalette>

#include "chartdata/GeoObjectLookup.h"
#include "chartview/IChartCatalogueOverlay.h"
#include "chartview/IRadarOverlay.h"
#include "chartview/MapView.h"
#include "chartview/MapViewHelpers.h"
#include "chartview/MapViewPropertyCodes.h"

using namespace chartengine;

namespace {

// Background colours by palette index (red, green, blue).
constexpr QRgb kBackgroundColours[kPaletteCount] = {qRgb(171, 192, 177), qRgb(136, 152, 139), qRgb(149, 166, 153),
                                                    qRgb(56, 61, 55), qRgb(0, 0, 0)};
// The ring around a point of the highlighted dataset (pixels).
constexpr int kHighlightRadius = 15;
// The mini map's view never shows a busy cursor.
constexpr int kMiniMapViewId = 28;

double ToDouble(const MapViewValue& v) {
    return std::visit(
        [](auto x) -> double {
            if constexpr (std::is_same_v<decltype(x), std::monostate>)
                return 0.0;
            else
                return static_cast<double>(x);
        },
        v);
}

std::string Hex8(HRESULT hr) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%8x", static_cast<unsigned>(hr));
    return buf;
}

}  // namespace

SceneKey MapView::CurrentKey(QSize client, TGeoProjectionInit* parameters, double* rotation) const {
    std::lock_guard lock(stateLock_);
    SceneKey k;
    k.width = client.width();
    k.height = client.height();
    k.lon = centreLon;
    k.lat = centreLat;
    k.scale = scale;
    k.rotation = rotation_;
    k.density = densityX;
    k.palette = (palette_ ? palette_->generation << 3 : 0) | static_cast<std::uint64_t>(paletteIndex_ & 7);
    k.databaseCount = databaseCount_;
    if (parameters) *parameters = *this;
    if (rotation) *rotation = rotation_;
    return k;
}

QColor MapView::BackgroundColour() const {
    std::lock_guard lock(stateLock_);
    const int index = databaseCount_ > 0 ? std::clamp(paletteIndex_, 0, kPaletteCount - 1) : 0;
    return QColor::fromRgb(kBackgroundColours[index]);
}

// ---------------------------------------------------------------------------------
// Update bracket and notifications.

int MapView::BeginUpdate() {
    ++updateCounter_;
    return 0;
}

int MapView::EndUpdate(bool silent) {
    if (updateCounter_ <= 0) return 1;
    const int remaining = --updateCounter_;
    if (silent) {
        if (remaining > 0 || !wakeAtClose_.exchange(false)) return 0;
    } else {
        {
            std::lock_guard lock(drawer_.frontLock);
            drawer_.front.state |= Scene::kInvalidated;
            ++drawer_.invalidations;
        }
        if (remaining > 0) {
            wakeAtClose_ = true;
            return 0;
        }
        wakeAtClose_ = false;
    }
    IRadarOverlay* radar = radarOverlay_ ? g_RadarOverlay.load() : nullptr;
    if (radar && radar->IsCanvasHandedOut()) {
        radar->SetChartRepaintPending();
        return 0;
    }
    if (backgroundDrawing_) {
        if (drawer_.wake) drawer_.wake->Set();
    } else if (callback_) {
        callback_(viewevent::kRepaint, 0, 0, 0, std::string());
    }
    return 0;
}

void MapView::Refresh() {
    if (!initialized_ || !configured_) return;
    BeginUpdate();
    EndUpdate(false);
}

void MapView::NotifyViewChanged(bool forced) {
    double s = 0.0, r = 0.0;
    std::int32_t lon = 0, lat = 0;
    std::uint32_t v = 0;
    GetView(&s, &lon, &lat, &r, &v);
    SendViewChanged(static_cast<std::int32_t>(scale), lon, lat, static_cast<std::int32_t>(r), v, forced);
}

int MapView::SendViewChanged(std::int32_t s, std::int32_t lon, std::int32_t lat, std::int32_t /*rotation*/,
                             std::uint32_t /*second*/, bool forced) {
    if (!callback_) return 1;
    // In background mode the host learns of a new area with its picture.
    if (backgroundDrawing_ && !forced) return 0;
    callback_(viewevent::kViewChanged, s, lon, lat, std::string());
    return 0;
}

int MapView::NotifyDatabasesChanged() {
    if (!callback_) return 1;
    callback_(viewevent::kDatabasesChanged, 0, 0, 0, std::string());
    return 0;
}

// ---------------------------------------------------------------------------------
// Background drawing thread.

bool MapView::StartBackgroundDrawing() {
    if (drawer_.IsRunning()) return false;
    std::string error;
    if (!drawer_.Start([this] { BK_Body(); }, &error)) {
        Log("<MapView::StartBackgroundDrawing> Thread not started: " + error);
        return false;
    }
    return true;
}

bool MapView::StopBackgroundDrawing() {
    if (!drawer_.IsRunning()) return false;
    drawer_.RequestStop();
    if (!drawer_.WaitEnded(kStopWaitMs))
        Log("<MapView::StopBackgroundDrawing> drawing thread did not end within 5000 ms");
    drawer_.Join();
    return true;
}

void MapView::GeoDrawSink::OnDrawLevel(int /*value*/, int level) {
    if (!view_) return;
    if (fired_ && level < lastLevel_) {
        fired_ = false;
        lastLevel_ = 0;
    }
    if (fired_ || level <= 5099) return;
    fired_ = true;
    lastLevel_ = level;
    ++fireCount_;
    if (picture_) view_->OnDrawLevel(*picture_, level);
}

namespace {

std::mutex gPassHookLock;
std::function<void(int)> gPassHook;

void RunPassHook(int viewId) {
    std::function<void(int)> hook;
    {
        std::lock_guard lock(gPassHookLock);
        hook = gPassHook;
    }
    if (hook) hook(viewId);
}

}  // namespace

void MapView::SetPassHookForTests(std::function<void(int viewId)> hook) {
    std::lock_guard lock(gPassHookLock);
    gPassHook = std::move(hook);
}

void MapView::BK_Body() {
    MapDrawContext context;
    auto cleanup = [&] {
        if (context.drawObject) context.drawObject->Unadvise();
        drawSink_.reset();
        std::lock_guard lock(drawer_.frontLock);
        drawer_.drawObject.reset();
    };
    try {
        Log("<MapView::BK_Execute> BK_Execute started");
        drawer_.ready->Wait();
        context.projection = std::make_shared<ProjectionObject>();
        context.viewport = std::make_shared<ViewportObject>();
        Log("<MapView::BK_Execute> Entering main loop", 1);
        while (drawer_.running) {
            drawer_.busy = false;
            drawer_.wake->Wait();
            if (!drawer_.running) break;
            RunPassHook(viewId_);
            if (!drawer_.running) break;
            PresentationPtr presentation;
            {
                std::lock_guard lock(sceneLock_);
                presentation = presentation_;
            }
            if (!context.drawObject && presentation) {
                context.drawObject = presentation->CreateDrawObject();
                std::lock_guard lock(drawer_.frontLock);
                drawer_.drawObject = context.drawObject;
                if (drawer_.stopping) drawer_.drawObject->RequestStop();
                drawSink_.reset();
            }
            if (drawSink_ && !radarOverlay_) {
                if (context.drawObject) context.drawObject->Unadvise();
                drawSink_.reset();
            }
            if (!drawSink_ && radarOverlay_ && context.drawObject) {
                drawSink_ = std::make_shared<GeoDrawSink>(this, nullptr);
                context.drawObject->Advise(drawSink_);
            }
            drawer_.busy = true;
            drawer_.wake->Reset();  // requests from here on start another pass
            std::uint64_t invalidations = 0;
            {
                std::lock_guard lock(drawer_.frontLock);
                invalidations = drawer_.invalidations;
            }

            TGeoProjectionInit t;
            double rotation = 0.0;
            const QSize client = window_ ? window_->ClientSize() : QSize();
            const SceneKey key = CurrentKey(client, &t, &rotation);
            t.value1 = 2000;
            t.value2 = 2000;
            context.projection->Projection().SetParameters(t);
            context.viewport->Viewport().SetRotation(rotation);

            bool mustDraw = true;
            QImage* picture = drawer_.back.Prepare(key, &mustDraw);
            if (picture) {
                drawer_.back.conversion = SceneConversion{context.projection->Projection().Parameters(), rotation};
                const QRect logical = ClientCentreRect(QRect(QPoint(0, 0), client), nullptr);
                bool underlay = false;
                {
                    std::lock_guard lock(sceneLock_);
                    underlay = underlayMode_;
                }
                // In underlay mode the picture is not erased before a pass.
                if (!underlay) {
                    QPainter fill(picture);
                    fill.fillRect(picture->rect(), BackgroundColour());
                }
                if (drawSink_) drawSink_->SetPicture(picture);
                const int firedBefore = drawSink_ ? drawSink_->FireCount() : 0;
                context.engineScene = drawer_.back.engineScene;
                if (context.drawObject && !drawer_.stopping) context.drawObject->ClearStop();
                ShowBusyCursor(true);
                const bool drawn = BackgroundDraw(*picture, logical, context, drawer_.back);
                ShowBusyCursor(false);
                const bool levelFired = drawSink_ && drawSink_->FireCount() != firedBefore;
                if (drawSink_) drawSink_->SetPicture(nullptr);
                if (!drawer_.running) break;
                // An abandoned pass waits for the symbolization that wakes it.
                if (!drawn) continue;
                // A picture with nothing drawn above the chart's own levels (or drawn before
                // the overlay was switched on) never passed the radar level: the whole
                // picture is the background, else the echoes would have none to go on.
                if (!levelFired && radarOverlay_) OnDrawLevel(*picture, 0);
                // A picture drawn for a key that changed during the pass is never shown.
                if (drawer_.back.Matches(CurrentKey(client))) {
                    PrepareForHost(context, drawer_.back);
                    CompleteBackgroundScene(client, invalidations);
                }
            }
            const QSize now = window_ ? window_->ClientSize() : QSize();
            const SceneKey current = CurrentKey(now);
            std::lock_guard lock(drawer_.frontLock);
            if (!drawer_.front.Matches(current)) drawer_.wake->Set();
        }
        drawer_.busy = false;
        Log("<MapView::BK_Execute> Exited main loop", 1);
        cleanup();
        Log("<MapView::BK_Execute> Terminated");
    } catch (const std::exception& e) {
        drawer_.busy = false;
        Log(std::string("<MapView::BK_Execute> CRASHED!! ") + e.what(), 1);
        drawer_.restart = true;
        cleanup();
    } catch (...) {
        drawer_.busy = false;
        Log("<MapView::BK_Execute> CRASHED!!", 1);
        drawer_.restart = true;
        cleanup();
    }
}

void MapView::CompleteBackgroundScene(QSize client, std::uint64_t invalidations) {
    bool report = false;
    {
        // Radar drawing lock first, then the front-scene lock: the radar draw thread and
        // Paint take them in this order, so the opposite order here could deadlock.
        IRadarOverlay* radar = radarOverlay_ ? g_RadarOverlay.load() : nullptr;
        std::unique_lock<std::recursive_mutex> radarLock;
        if (radar) radarLock = std::unique_lock(radar->DrawingLock());
        std::lock_guard lock(drawer_.frontLock);
        if (!drawer_.front.Matches(CurrentKey(client))) {
            SwapScenes(drawer_.front, drawer_.back);
            // A change made during the pass (a property, the display date) is not in this
            // picture: without the mark the next pass's picture would match the key and
            // never be swapped in.
            if (drawer_.invalidations != invalidations) drawer_.front.state |= Scene::kInvalidated;
            // The conversions shown stay those of the picture on the screen until the host
            // takes this one to show it.
            pictureNotReported_ = true;
        }
        if (radar) radar->CaptureOverlayLayer(drawer_.front.image);
        // With the radar overlay on, its draw thread composes the echoes into this picture
        // with the view's conversions and shows it: they are this picture's from now on.
        if (radar && radar->IsOverlayActive()) ShowSceneLocked(drawer_.front);
        report = callback_ && !(radar && radar->IsOverlayActive());
        // Cleared under the lock: the radar draw thread must not report this picture too.
        if (report) pictureNotReported_ = false;
        if (drawer_.ready) drawer_.ready->Set();
    }
    // The host hears of the picture with no lock of the view held, so it may ask for it.
    if (report) callback_(viewevent::kPicture, 1, 0, 0, std::string());
    NotifyViewChanged(true);
}

// ---------------------------------------------------------------------------------
// The rendering pass.

DrawProperties PassProperties(const MapViewState& state, bool mixedScales) {
    DrawProperties p;
    for (const auto& [number, value] : state.properties) p.Set(number, ToDouble(value));
    // The presentation resolution sizes the symbols and texts on top of the view's own
    // symbol size.
    p.Set(23, p.symbolScale * state.presentationScale);
    p.Set(drawprop::kRecordValue27, 0);
    p.Set(drawprop::kRecordValue12, 0);
    // Text only where scales are mixed: a single-scale picture shows no names.
    p.Set(drawprop::kShowText, state.textSwitch && mixedScales && state.displayCategory != 0 ? 1 : 0);
    p.Set(drawprop::kRecordValue31, 0.0);
    return p;
}

MapViewState MapView::TakeState() const {
    // The front-scene lock is taken and left before the others.
    std::shared_ptr<EngineSceneObject> front;
    const MapViewCanvas canvas = FrontCanvas(&front);
    MapViewState s = TakePassState();
    s.frontScene = std::move(front);
    s.canvas = canvas;
    return s;
}

MapViewCanvas MapView::ShownCanvasLocked() const {
    MapViewCanvas c;
    c.projected = drawContext_.projection != nullptr;
    if (drawContext_.projection) c.parameters = drawContext_.projection->Projection().Parameters();
    c.rotation = drawContext_.viewport ? drawContext_.viewport->Viewport().Rotation() : 0.0;
    c.rotatable = drawContext_.viewport != nullptr;
    c.windowed = window_ != nullptr;
    if (window_) {
        c.client = window_->ClientSize();
        c.covered = window_->CoverMargins();
    }
    return c;
}

MapViewCanvas MapView::FrontCanvas(std::shared_ptr<EngineSceneObject>* record) const {
    std::lock_guard front(drawer_.frontLock);
    if (record) *record = drawer_.front.engineScene;
    std::lock_guard state(stateLock_);
    MapViewCanvas c = ShownCanvasLocked();
    const std::optional<SceneConversion>& drawnWith = drawer_.front.conversion;
    if (backgroundDrawing_ && drawnWith && !drawer_.front.image.isNull()) {
        c.parameters = drawnWith->parameters;
        c.rotation = drawnWith->rotation;
        c.client = QSize(drawer_.front.key.width, drawer_.front.key.height);
    }
    return c;
}

void MapView::ShowSceneLocked(const Scene& scene) {
    if (!backgroundDrawing_ || !scene.conversion || scene.image.isNull()) return;
    shownLights_ = scene.lights;
    std::lock_guard state(stateLock_);
    if (drawContext_.projection) drawContext_.projection->Projection().SetParameters(scene.conversion->parameters);
    if (drawContext_.viewport) drawContext_.viewport->Viewport().SetRotation(scene.conversion->rotation);
    drawContext_.engineScene = scene.engineScene;
}

MapViewState MapView::TakePassState() const {
    MapViewState s;
    s.ready = Ready();
    s.dataSet189 = dataSet189_;
    s.ownClassFilter = ownClassFilter_;
    s.callback = callback_;
    std::lock_guard scene(sceneLock_);
    s.symbolized = symbolization_ != nullptr;
    s.displaySetting = displaySetting_;
    s.viewingGroups = viewingGroups_;
    s.scaleLevels = scaleLevels_;
    s.categoryIndex = categoryIndex_;
    s.lightsIndex = lightsIndex_;
    s.safetyIndex = safetyIndex_;
    s.ownShipKnown = ownShipKnown_;
    s.ownShip = ownShip_;
    s.properties = properties_;
    s.textSwitch = textSwitch_;
    s.displayCategory = displayCategory_;
    s.databases = databases_;
    s.symbolizations = symbolizations_;
    s.weatherLayer = weatherLayer_;
    s.colourSource = colourSource_;
    s.overlaySource = colourSource_ ? colourSource_ : symbolization_;
    auto parameter = [&](std::int8_t number) { return ParameterLocked(number) != 0; };
    s.northArrow = parameter(viewparam::kNorthArrow);
    s.databaseBoundaries = parameter(viewparam::kDatabaseBoundaries);
    s.scaleBoundRegions = parameter(viewparam::kScaleBoundRegions);
    s.eraseWindow = parameter(viewparam::kEraseWindow);
    s.noDataFillOff = parameter(viewparam::kNoDataFillOff);
    s.coverageQueries = parameter(viewparam::kCoverageQueries);
    s.underlayMode = underlayMode_;
    if (underlayMode_) s.underlay = underlay_;
    std::lock_guard state(stateLock_);
    s.projection = *this;
    s.rotation = rotation_;
    s.paletteIndex = paletteIndex_;
    s.colours = ColourTableLocked();
    s.chartColours = s.colours;
    if (const SymbolizationPtr& presentation = symbolization_) {
        s.style = presentation->Style();
        s.presentationScale = presentation->SymbolScale();
        // A presentation with colours of its own (the paper chart) draws them: its
        // colour index map points into the same palette.
        if (presentation != colourSource_ && palette_) {
            const std::vector<std::uint16_t> map = presentation->ColourIndexMap();
            for (std::size_t t = 0; t < map.size() && t < s.chartColours.size(); ++t)
                if (map[t] < palette_->colours.size()) s.chartColours[t] = palette_->colours[map[t]];
        }
    }
    s.secondScale = secondScale_;
    s.canvas = ShownCanvasLocked();
    return s;
}

void MapView::DrawBaseLayer(QPainter& painter, QSize client, const MapViewState& state) {
    const chartengine::ColourTable& colours = state.chartColours;
    if (!state.noDataFillOff && state.colourSource) {
        // The background fill is drawn once per palette and size, then copied.
        SceneKey key;
        key.width = client.width();
        key.height = client.height();
        key.scale = 1;
        key.density = presentationResolution_;
        key.palette = CurrentKey(client).palette;
        bool mustDraw = true;
        QImage* base = drawer_.base.Prepare(key, &mustDraw);
        if (!base) return;
        if (mustDraw) {
            QPainter p(base);
            FillNoData(p, QRect(QPoint(0, 0), client), colours);
        }
        painter.drawImage(QPoint(0, 0), *base, QRect(QPoint(0, 0), client));
        return;
    }
    if (state.underlayMode && !state.underlay.isNull()) {
        const QImage& underlay = state.underlay;
        painter.drawImage(QPoint((client.width() - underlay.width()) / 2, (client.height() - underlay.height()) / 2),
                          underlay);
        return;
    }
    painter.fillRect(QRect(QPoint(0, 0), client), BackgroundColour());
}

bool MapView::BackgroundDraw(QImage& picture, const QRect& drawRect, MapDrawContext& context, Scene& scene,
                             PassTraces* traces) {
    if (!context.projection) return true;
    auto trace = [&](std::string text, std::int32_t value1) {
        if (traces)
            traces->emplace_back(std::move(text), value1);
        else
            Log(text, value1);
    };
    const QSize client(scene.key.width, scene.key.height);
    const TGeoProjectionInit parameters = context.projection->Projection().Parameters();
    const double rotation = context.viewport ? context.viewport->Viewport().Rotation() : 0.0;
    auto where = [&] {
        const geodesy::LatLon c = geodesy::FromUnits({parameters.centreLon, parameters.centreLat});
        return " Pos=" + mapview::FormatPositionText(c.lat, c.lon) + " Scl=" + std::to_string(parameters.scale);
    };

    QRect query = drawRect;
    if (rotation != 0.0) {
        const int half = static_cast<int>(std::hypot(drawRect.width(), drawRect.height())) / 2;
        query = QRect(QPoint(-half, -half), QPoint(half, half));
    }
    query.adjust(-10, -10, 10, 10);
    context.rect = drawRect.adjusted(-10, -10, 10, 10);
    // Everything the pass draws with, copied once (the queries add the scale levels).
    MapViewState state = TakePassState();
    // The manager replaces a view's symbolizations by releasing them and putting the new
    // ones in (a new symbol size or palette): a state taken in between has charts but
    // nothing to draw them with. Its picture would be an empty sea without its coverage
    // boundary; the pass is given up and the next symbolization wakes the thread again.
    if (!state.databases.empty() && (!state.symbolized || !state.overlaySource || state.symbolizations.empty())) {
        passAbandoned_ = true;
        // A symbolization put in since the state was taken has missed the mark: wake again.
        std::lock_guard lock(sceneLock_);
        if (symbolization_ && !symbolizations_.empty() && drawer_.wake) drawer_.wake->Set();
        return false;
    }
    const chartengine::ColourTable& colours = state.colours;

    QPainter painter(&picture);
    TMapViewQueries list;
    DrawBaseLayer(painter, client, state);
    bool mixed = false;
    std::string failure;
    createQueries(state, list, query, context, 0, &mixed, &failure);
    if (!failure.empty()) trace(failure, 2);
    if (context.engineScene) context.engineScene->Clear();
    const DrawProperties properties = PassProperties(state, mixed);
    RenderRequest request;
    request.view = ViewTransform(parameters, rotation, client.width(), client.height());
    request.properties = properties;
    request.colours = state.chartColours;
    request.style = state.style;
    request.fillNoData = false;
    request.scene = context.engineScene ? &context.engineScene->Scene() : nullptr;
    // Callback queries (the weather layer) are drawn once, over every chart database's
    // datasets, whether or not a symbolization names their database.
    std::vector<const ChartQuery*> callbacks;
    for (const auto& entry : list.Entries())
        for (const ChartQueryPtr& q : entry->queries)
            if (q && q->IsCallbackQuery()) callbacks.push_back(q.get());
    // Every symbolized database's queries in one drawing, in list order (most detailed
    // first): a chart claims its coverage before coarser ones, so the world's shorelines
    // never lie over water an official chart charts.
    std::vector<const ChartQuery*> queries;
    ForEachSymbolizedQueries(list, state.symbolizations, false,
                             [&](const TMapViewSymb&, const std::vector<const ChartQuery*>& all) {
                                 for (const ChartQuery* q : all)
                                     if (q && !q->IsCallbackQuery()) queries.push_back(q);
                                 return true;
                             });
    if (!queries.empty()) {
        const HRESULT hr = context.drawObject ? context.drawObject->Draw(painter, queries, request)
                                              : RenderChart(painter, queries, request);
        // A stop abandons the pass: not a failure worth a trace.
        if (FAILED(hr) && !(hr == E_ABORT && drawer_.stopping))
            trace("<MapView->BackgroundDraw> QueryDrawExt FAILED (Array size=" + std::to_string(queries.size()) +
                      " Result=0x" + Hex8(hr),
                  0);
    }
    // The weather layer over every chart.
    if (!callbacks.empty()) {
        const HRESULT hr = context.drawObject ? context.drawObject->Draw(painter, callbacks, request)
                                              : RenderChart(painter, callbacks, request);
        if (FAILED(hr) && !(hr == E_ABORT && drawer_.stopping))
            trace("<MapView->BackgroundDraw> weather layer FAILED (Result=0x" + Hex8(hr) + ")", 0);
    }
    if (context.drawObject) {
        const HRESULT hr = context.drawObject->Play();
        if (FAILED(hr)) {
            char buf[24];
            std::snprintf(buf, sizeof buf, "%#8.8x", static_cast<unsigned>(hr));
            trace(std::string("<MapView->BackgroundDraw> Play FAILED (Result=") + buf + where() + ")", 0);
        }
    }
    ReleaseQueries(list, false);
    scene.drawn = context.rect;
    list.ReleaseAll();

    // The scale-band borders are left out when the coverage boundary could not be drawn.
    bool overlays = true;
    if (state.databaseBoundaries)
        overlays = DrawDatabaseBoundaries(state.overlaySource.get(), context, painter, client);
    if (overlays && state.scaleBoundRegions)
        overlays = DrawScaleBoundsRegions(state.overlaySource.get(), context, painter, client);
    // A failure is traced once: it repeats with every pass and would flood the log.
    if (!overlays && !boundaryFailureTraced_.exchange(true))
        trace("<MapView->BackgroundDraw> Boundary Drawing FAILED" + where(), 0);
    std::shared_ptr<IChartCatalogueOverlay> catalogue;
    {
        std::lock_guard lock(sceneLock_);
        catalogue = std::dynamic_pointer_cast<IChartCatalogueOverlay>(catalogue_);
    }
    if (catalogue) {
        const HRESULT hr = catalogue->Draw(painter, request.view, QRect(QPoint(0, 0), client),
                                           colours[kCatalogueBoundaryColourIndex % colours.size()],
                                           colours[kCatalogueLabelColourIndex], colours[kCatalogueLabelColourIndex]);
        if (FAILED(hr)) trace("<MapView->BackgroundDraw> Chart catalogue FAILED (Result=0x" + Hex8(hr) + ")", 0);
    }
    if (context.drawObject) context.drawObject->Finish();
    if (state.northArrow) DrawNorthArrow(context, painter);
    return true;
}

void MapView::RenderSynchronous(QPainter* target) {
    if (!window_ || !target) return;
    const QSize client = window_->ClientSize();
    const SceneKey key = CurrentKey(client);
    QImage picture;
    std::shared_ptr<EngineSceneObject> engineScene;
    // The pass's traces reach the host after the front-scene lock is left.
    PassTraces traces;
    {
        std::lock_guard lock(drawer_.frontLock);
        bool mustDraw = true;
        QImage* image = drawer_.front.Prepare(key, &mustDraw);
        if (!image) {
            // No picture to draw into: the window shows the system button face, which the
            // colour schemes darken at dusk and night, rather than a bright fixed grey.
            target->fillRect(QRect(QPoint(0, 0), client), QGuiApplication::palette().color(QPalette::Button));
            return;
        }
        if (mustDraw) {
            if (updateCounter_ == 0 && symbolization_ && drawContext_.projection) {
                {
                    QPainter fill(image);
                    fill.fillRect(image->rect(), BackgroundColour());
                }
                drawContext_.engineScene = drawer_.front.engineScene;
                drawer_.front.conversion.reset();
                BackgroundDraw(*image, ClientCentreRect(QRect(QPoint(0, 0), client), nullptr), drawContext_,
                               drawer_.front, &traces);
                drawer_.front.state &= ~Scene::kInvalidated;
                // Searched and copied by the background drawing only.
                drawer_.front.lights.reset();
                shownLights_.reset();
                drawer_.front.hostCopy = QImage();
            } else {
                // With a bracket open nothing is drawn: the closing bracket repaints.
                drawer_.front.state |= Scene::kInvalidated;
            }
        }
        picture = drawer_.front.image;
        engineScene = drawer_.front.engineScene;
    }
    for (const auto& [text, value1] : traces) Log(text, value1);
    ComposeAndBlit(*target, picture.copy(QRect(QPoint(0, 0), client)), engineScene.get());
}

// ---------------------------------------------------------------------------------
// Painting.

bool MapView::FrontPictureIsCurrent() const {
    if (Window() == nullptr) return false;
    const QSize client = Window()->ClientSize();
    std::lock_guard lock(drawer_.frontLock);
    return !drawer_.front.image.isNull() && drawer_.front.Matches(CurrentKey(client));
}

QImage MapView::FrontPicture() {
    std::lock_guard lock(drawer_.frontLock);
    if (drawer_.front.image.isNull()) return QImage();
    ShowSceneLocked(drawer_.front);
    if (drawer_.front.image.width() == drawer_.front.key.width &&
        drawer_.front.image.height() == drawer_.front.key.height)
        return drawer_.front.image;
    return drawer_.front.image.copy(0, 0, drawer_.front.key.width, drawer_.front.key.height);
}

std::shared_ptr<EngineSceneObject> MapView::FrontEngineScene() const {
    std::lock_guard lock(drawer_.frontLock);
    return drawer_.front.engineScene;
}

int MapView::Paint(QPainter* painter) {
    if (!painter || !window_) return 1;
    const QSize client = window_->ClientSize();
    if (!initialized_ || !symbolization_ || !drawContext_.projection) {
        QImage empty(client.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        empty.fill(BackgroundColour());
        ComposeAndBlit(*painter, empty, nullptr);
        return 0;
    }
    if (!backgroundDrawing_) {
        // The paint event is the border: nothing the drawing throws leaves it.
        try {
            RenderSynchronous(painter);
        } catch (const std::exception& e) {
            Log(std::string("<MapView::Paint> Drawing exception: ") + e.what());
        } catch (...) {
            Log("<MapView::Paint> Drawing exception");
        }
        return 0;
    }
    // The radar drawing lock is held around the copy, so that echoes drawn into the
    // front scene are never copied half-drawn; it comes before the view's locks.
    IRadarOverlay* radar = radarOverlay_ ? g_RadarOverlay.load() : nullptr;
    std::unique_lock<std::recursive_mutex> radarLock;
    if (radar) radarLock = std::unique_lock(radar->DrawingLock());
    const SceneKey key = CurrentKey(client);
    QImage picture;
    SceneKey frontKey;
    std::shared_ptr<EngineSceneObject> engineScene;
    bool matches = false;
    {
        // A counted snapshot: the drawing thread swaps the scenes under this lock.
        std::lock_guard lock(drawer_.frontLock);
        matches = drawer_.front.Matches(key);
        picture = drawer_.front.image;
        frontKey = drawer_.front.key;
        engineScene = drawer_.front.engineScene;
        // Blitted below: the highlights over it and the clicks on it take its positions.
        if (frontKey.width == client.width() && frontKey.height == client.height()) ShowSceneLocked(drawer_.front);
    }
    if (!drawer_.busy && !matches && drawer_.wake) drawer_.wake->Set();
    if (!picture.isNull() && frontKey.width == client.width() && frontKey.height == client.height())
        ComposeAndBlit(*painter, picture, engineScene.get());
    return 0;
}

void MapView::ComposeAndBlit(QPainter& target, const QImage& scene, const EngineSceneObject* engineScene) {
    std::lock_guard lock(sceneLock_);
    if (scene.isNull()) return;
    const QSize size = window_ ? window_->ClientSize().boundedTo(scene.size()) : scene.size();
    if (composite_.width() < size.width() || composite_.height() < size.height())
        composite_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&composite_);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QPoint(0, 0), scene, QRect(QPoint(0, 0), size));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        DrawDatasetHighlight(p, engineScene);
        DrawSelectedObject(p);
    }
    if (ParameterLocked(viewparam::kEraseWindow) != 0) target.fillRect(QRect(QPoint(0, 0), size), BackgroundColour());
    target.drawImage(QPoint(0, 0), composite_, QRect(QPoint(0, 0), size));
}

namespace {

// One chart object marked as the view's selection: a point (or each sounding of a group)
// ringed, a line traced, an area hatched; with the painter's pen and brush.
void DrawObjectHighlight(const MapView& view, QPainter& painter, const ChartObject& o) {
    for (std::size_t part = 0; part < std::max<std::size_t>(1, o.PartCount()); ++part) {
        const auto [from, to] = o.PartRange(part);
        QPolygon pixels;
        for (std::size_t v = from; v < to && v < o.vertices.size(); ++v) {
            QPoint px;
            if (view.PositionToPixel(o.vertices[v], &px)) pixels << px;
        }
        if (pixels.isEmpty()) continue;
        switch (o.primitive) {
            case Primitive::Point:
                for (const QPoint& p : pixels) painter.drawEllipse(p, kHighlightRadius, kHighlightRadius);
                break;
            case Primitive::Line:
                painter.drawPolyline(pixels);
                break;
            case Primitive::Area: {
                const QPen pen = painter.pen();
                painter.setPen(Qt::NoPen);
                painter.drawPolygon(pixels, Qt::OddEvenFill);
                painter.setPen(pen);
                break;
            }
            default:
                break;
        }
    }
}

}  // namespace

void MapView::DrawDatasetHighlight(QPainter& painter, const EngineSceneObject* engineScene) {
    if (activeDataset_ == Guid{}) return;
    DatasetPtr dataset;
    for (const TMapViewDatabase& entry : databases_) {
        if (entry.database && (dataset = chartdata::FindDatasetPtr(entry.database->View(), activeDataset_))) break;
    }
    // The selection may also be one chart object (the object inspector's choice, a danger
    // of the alerts window): the object itself is marked.
    TMapGeoObject object;
    if (!dataset) {
        for (const TMapViewDatabase& entry : databases_) {
            if (entry.database && (object = chartdata::FindGeoObject(entry.database->View(), activeDataset_))) break;
        }
        if (!object) return;
    }
    const QColor colour = QColor::fromRgb(ColourTable()[CHRED]);
    painter.save();
    painter.setPen(QPen(colour, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(QBrush(colour, Qt::DiagCrossPattern));
    // The part of the picture a cell was drawn into (where no other cell was drawn over
    // it), else its coverage; empty for a cell without coverage.
    const auto drawnPart = [&](const chartengine::Dataset& cell) {
        QRegion region = engineScene ? engineScene->Scene().DrawnRegion(cell.guid) : QRegion();
        if (region.isEmpty()) {
            for (const chartengine::Polygon& polygon : cell.coverage)
                for (const std::vector<geodesy::UnitPoint>& ring : polygon.rings) region ^= QRegion(PixelRing(ring));
        }
        return region;
    };
    if (object) {
        // Marked only where its cell shows: an area reaching under a cell drawn over its
        // own is not hatched over that one.
        if (const QRegion region = drawnPart(*object.dataset); !region.isEmpty()) painter.setClipRegion(region);
        DrawObjectHighlight(*this, painter, *object.object);
        painter.restore();
        return;
    }
    if (!dataset->coverage.empty()) {
        // A chart cell: the part of the picture it was drawn into, hatched without outline.
        const QRegion region = drawnPart(*dataset);
        if (!region.isEmpty()) {
            painter.setClipRegion(region);
            painter.setPen(Qt::NoPen);
            painter.drawRect(region.boundingRect());
        }
        painter.restore();
        return;
    }
    // A dataset without coverage (points and lines drawn at every scale): its objects in
    // view, a point ringed, a line traced, an area hatched.
    geodesy::GeoRect visible;
    const QSize client = window_ ? window_->ClientSize() : QSize();
    const QRect clientRect(QPoint(0, 0), client);
    if (!ScreenRectToGeo(&clientRect, &visible)) {
        painter.restore();
        return;
    }
    for (std::uint32_t index : dataset->ObjectsIn(visible))
        DrawObjectHighlight(*this, painter, dataset->objects[index]);
    painter.restore();
}

QPolygon MapView::PixelRing(const std::vector<geodesy::UnitPoint>& ring) const {
    QPolygon pixels;
    for (const geodesy::UnitPoint& u : ring) {
        QPoint px;
        if (PositionToPixel(u, &px)) pixels << px;
    }
    return pixels;
}

// The selected chart object: its outline or position ringed in the highlight colour.
// Called under sceneLock_.
void MapView::DrawSelectedObject(QPainter& painter) {
    if (selectedObject_ == Guid{}) return;
    TMapGeoObject found;
    for (const TMapViewDatabase& entry : databases_) {
        if (!entry.database) continue;
        found = chartdata::FindGeoObject(entry.database->View(), selectedObject_);
        if (found) break;
    }
    if (!found || found.object->vertices.empty()) return;
    const chartengine::ColourTable colours = ColourTable();
    QPolygon pixels;
    for (const UnitPoint& u : found.object->vertices) {
        QPoint px;
        if (PositionToPixel(u, &px)) pixels << px;
    }
    if (pixels.isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QColor::fromRgb(colours[CHRED]), 3));
    painter.setBrush(Qt::NoBrush);
    const QRect box = pixels.boundingRect().adjusted(-12, -12, 12, 12);
    painter.drawEllipse(box);
    painter.restore();
}

void MapView::AttachPaintBox(const QCursor& busyCursor, QWidget* paintBox) {
    std::lock_guard lock(paintBoxLock_);
    busyCursor_ = busyCursor;
    if (paintBox) paintBox_ = paintBox;
}

void MapView::ShowBusyCursor(bool busy) {
    if (viewId_ == kMiniMapViewId) return;
    QPointer<QWidget> box;
    std::optional<QCursor> waiting;
    {
        std::lock_guard lock(paintBoxLock_);
        box = paintBox_;
        waiting = busyCursor_;
    }
    if (!box || !waiting) return;
    const QCursor cursor = *waiting;
    // The paint box belongs to the GUI thread: the change is made there, in pass order.
    // What it showed before is kept on the widget itself, which outlives the call.
    QMetaObject::invokeMethod(
        box.data(),
        [box, cursor, busy] {
            if (!box) return;
            static constexpr const char* kShownBefore = "cursorBeforeChartPass";
            if (busy) {
                if (!box->property(kShownBefore).isValid())
                    box->setProperty(kShownBefore, QVariant::fromValue(box->cursor()));
                box->setCursor(cursor);
                return;
            }
            const QVariant before = box->property(kShownBefore);
            if (!before.isValid()) return;
            box->setProperty(kShownBefore, QVariant());
            if (box->cursor() == cursor) box->setCursor(before.value<QCursor>());
        },
        Qt::QueuedConnection);
}

namespace {
SceneKey Without3DColours(SceneKey key) {
    key.palette = 0;
    return key;
}
}  // namespace

void MapView::Record3DKey() {
    std::lock_guard lock(drawer_.frontLock);
    key3D_ = Without3DColours(drawer_.front.key);
}

bool MapView::IsSceneUnchanged() const {
    std::lock_guard lock(drawer_.frontLock);
    return key3D_.has_value() && *key3D_ == Without3DColours(drawer_.front.key);
}

bool MapView::UnderlayMode() const {
    std::lock_guard lock(sceneLock_);
    return underlayMode_;
}

bool MapView::SetUnderlayBitmap(bool on, QImage bitmap) {
    if (on && bitmap.isNull()) return false;
    {
        std::lock_guard lock(sceneLock_);
        underlayMode_ = on;
        underlay_ = on ? std::move(bitmap) : QImage();
        underlayPending_ = on;
    }
    if (on) Refresh();
    return true;
}
