// MapView: the update protocol, the background drawing thread, the rendering pass and
// painting.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "chartview/IRadarOverlay.h"
#include "chartview/MapView.h"
#include "chartview/MapViewHelpers.h"

using namespace chartengine;

namespace {

// Background colours by palette index (red, green, blue).
constexpr QRgb kBackgroundColours[kPaletteCount] = {qRgb(171, 192, 177), qRgb(136, 152, 139), qRgb(149, 166, 153),
                                                    qRgb(56, 61, 55), qRgb(0, 0, 0)};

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
    if (silent) return 0;
    {
        std::lock_guard lock(frontSceneLock_);
        front_.state |= Scene::kInvalidated;
        ++invalidations_;
    }
    if (remaining > 0) return 0;
    if (radarOverlay_ && g_RadarOverlay && g_RadarOverlay->IsCanvasHandedOut()) {
        g_RadarOverlay->SetChartRepaintPending();
        return 0;
    }
    if (backgroundDrawing_) {
        if (wakeEvent_) wakeEvent_->Set();
    } else if (callback_) {
        callback_(0, 0, 0, 0, std::string());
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
    callback_(2, s, lon, lat, std::string());
    return 0;
}

int MapView::NotifyDatabasesChanged() {
    if (!callback_) return 1;
    callback_(6, 0, 0, 0, std::string());
    return 0;
}

// ---------------------------------------------------------------------------------
// Background drawing thread.

bool MapView::StartBackgroundDrawing() {
    if (drawThread_.joinable()) return false;
    wakeEvent_ = std::make_unique<platform::Event>(true, false);
    readyEvent_ = std::make_unique<platform::Event>(true, false);
    threadEnded_ = std::make_unique<platform::Event>(true, false);
    stopping_ = false;
    // Set before the thread runs: a stop that comes before the thread's first step
    // must not be undone by it.
    running_ = true;
    try {
        drawThread_ = std::thread([this] { BK_Execute(); });
    } catch (...) {
        running_ = false;
        wakeEvent_.reset();
        readyEvent_.reset();
        threadEnded_.reset();
        return false;
    }
    return true;
}

bool MapView::StopBackgroundDrawing() {
    if (!drawThread_.joinable()) return false;
    running_ = false;
    readyEvent_->Set();
    wakeEvent_->Set();
    stopping_ = true;
    {
        std::lock_guard lock(frontSceneLock_);
        if (bgDrawObject_) bgDrawObject_->RequestStop();
    }
    if (!threadEnded_->Wait(kStopWaitMs))
        Log("<MapView::StopBackgroundDrawing> drawing thread did not end within 5000 ms");
    // The thread uses the view: it is always joined before the view goes on.
    drawThread_.join();
    // The stop answer is for the thread's pass only: left set, every later foreground
    // pass would have its objects refused and draw an empty chart.
    stopping_ = false;
    wakeEvent_.reset();
    readyEvent_.reset();
    threadEnded_.reset();
    return true;
}

void MapView::BK_Execute() {
    const pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
    setpriority(PRIO_PROCESS, static_cast<id_t>(tid), 19);  // lowest priority, this thread only
    do {
        restart_ = false;
        BK_Body();
    } while (running_ && restart_);
    threadEnded_->Set();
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

void MapView::BK_Body() {
    MapDrawContext context;
    auto cleanup = [&] {
        if (context.drawObject) context.drawObject->Unadvise();
        drawSink_.reset();
        std::lock_guard lock(frontSceneLock_);
        bgDrawObject_.reset();
    };
    try {
        Log("<MapView::BK_Execute> BK_Execute started");
        readyEvent_->Wait();
        context.projection = std::make_shared<ProjectionObject>();
        context.viewport = std::make_shared<ViewportObject>();
        Log("<MapView::BK_Execute> Entering main loop", 1);
        while (running_) {
            busy_ = false;
            wakeEvent_->Wait();
            if (!running_) break;
            PresentationPtr presentation;
            {
                std::lock_guard lock(sceneLock_);
                presentation = presentation_;
            }
            if (!context.drawObject && presentation) {
                context.drawObject = presentation->CreateDrawObject();
                std::lock_guard lock(frontSceneLock_);
                bgDrawObject_ = context.drawObject;
                if (stopping_) bgDrawObject_->RequestStop();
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
            busy_ = true;
            wakeEvent_->Reset();  // requests from here on start another pass
            std::uint64_t invalidations = 0;
            {
                std::lock_guard lock(frontSceneLock_);
                invalidations = invalidations_;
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
            QImage* picture = back_.Prepare(key, &mustDraw);
            if (picture) {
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
                context.engineScene = back_.engineScene;
                if (context.drawObject && !stopping_) context.drawObject->ClearStop();
                try {
                    BackgroundDraw(*picture, logical, context, back_);
                } catch (...) {
                }
                if (drawSink_) drawSink_->SetPicture(nullptr);
                if (!running_) break;
                // A picture drawn for a key that changed during the pass is never shown.
                if (back_.Matches(CurrentKey(client))) CompleteBackgroundScene(client, invalidations);
            }
            const QSize now = window_ ? window_->ClientSize() : QSize();
            const SceneKey current = CurrentKey(now);
            std::lock_guard lock(frontSceneLock_);
            if (!front_.Matches(current)) wakeEvent_->Set();
        }
        busy_ = false;
        Log("<MapView::BK_Execute> Exited main loop", 1);
        cleanup();
        Log("<MapView::BK_Execute> Terminated");
    } catch (...) {
        busy_ = false;
        Log("<MapView::BK_Execute> CRASHED!!", 1);
        restart_ = true;
        cleanup();
    }
}

void MapView::CompleteBackgroundScene(QSize client, std::uint64_t invalidations) {
    // Radar drawing lock first, then the front-scene lock: the radar draw thread and
    // Paint take them in this order, so the opposite order here could deadlock.
    IRadarOverlay* radar = radarOverlay_ ? g_RadarOverlay : nullptr;
    std::unique_lock<std::recursive_mutex> radarLock;
    if (radar) radarLock = std::unique_lock(radar->DrawingLock());
    std::lock_guard lock(frontSceneLock_);
    if (!front_.Matches(CurrentKey(client))) {
        SwapScenes(front_, back_);
        // A change made during the pass (a property, the display date) is not in this
        // picture: without the mark the next pass's picture would match the key and
        // never be swapped in.
        if (invalidations_ != invalidations) front_.state |= Scene::kInvalidated;
        std::lock_guard state(stateLock_);
        if (drawContext_.projection) {
            GeoProjection& p = drawContext_.projection->Projection();
            TGeoProjectionInit q = p.Parameters();
            q.centreLon = front_.key.lon;
            q.centreLat = front_.key.lat;
            q.scale = front_.key.scale;
            q.densityX = front_.key.density;
            q.densityY = front_.key.density;
            p.SetParameters(q);
        }
        if (drawContext_.viewport) drawContext_.viewport->Viewport().SetRotation(front_.key.rotation);
        drawContext_.engineScene = front_.engineScene;
        pictureNotReported_ = true;
    }
    if (radar) radar->CaptureOverlayLayer(front_.image);
    if (callback_ && !(radar && radar->IsOverlayActive())) {
        callback_(1, 1, 0, 0, std::string());
        pictureNotReported_ = false;
    }
    if (readyEvent_) readyEvent_->Set();
    NotifyViewChanged(true);
}

// ---------------------------------------------------------------------------------
// The rendering pass.

DrawProperties MapView::PassProperties(bool mixedScales) const {
    DrawProperties p;
    std::lock_guard lock(sceneLock_);
    for (const auto& [number, value] : properties_) p.Set(number, ToDouble(value));
    p.Set(27, 0);
    p.Set(12, 0);
    p.Set(15, textSwitch_ && mixedScales && displayCategory_ != 0 ? 1 : 0);
    p.Set(31, 0.0);
    return p;
}

void MapView::DrawBaseLayer(QPainter& painter, QSize client, const chartengine::ColourTable& colours) {
    std::shared_ptr<ColourMapSource> source;
    {
        std::lock_guard lock(sceneLock_);
        source = colourSource_;
    }
    if (GetParameter(76) == 0 && source) {
        // The background fill is drawn once per palette and size, then copied.
        SceneKey key;
        key.width = client.width();
        key.height = client.height();
        key.scale = 1;
        key.density = presentationResolution_;
        key.palette = CurrentKey(client).palette;
        bool mustDraw = true;
        QImage* base = base_.Prepare(key, &mustDraw);
        if (!base) return;
        if (mustDraw) {
            QPainter p(base);
            FillNoData(p, QRect(QPoint(0, 0), client), colours);
        }
        painter.drawImage(QPoint(0, 0), *base, QRect(QPoint(0, 0), client));
        return;
    }
    std::unique_lock lock(sceneLock_);
    if (underlayMode_ && !underlay_.isNull()) {
        const QImage underlay = underlay_;
        lock.unlock();
        painter.drawImage(QPoint((client.width() - underlay.width()) / 2, (client.height() - underlay.height()) / 2),
                          underlay);
        return;
    }
    lock.unlock();
    painter.fillRect(QRect(QPoint(0, 0), client), BackgroundColour());
}

void MapView::BackgroundDraw(QImage& picture, const QRect& drawRect, MapDrawContext& context, Scene& scene) {
    if (!context.projection) return;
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
    const chartengine::ColourTable colours = ColourTable();

    QPainter painter(&picture);
    TMapViewQueries list;
    try {
        DrawBaseLayer(painter, client, colours);
        bool mixed = false;
        createQueries(list, query, context, 0, &mixed);
        try {
            if (context.engineScene) context.engineScene->Clear();
        } catch (...) {
            Log("<MapView->BackgroundDraw> IGeoInfo::Clear exception");
        }
        try {
            const DrawProperties properties = PassProperties(mixed);
            std::vector<TMapViewSymb> symbolizations;
            {
                std::lock_guard lock(sceneLock_);
                symbolizations = symbolizations_;
            }
            RenderRequest request;
            request.view = ViewTransform(parameters, rotation, client.width(), client.height());
            request.properties = properties;
            request.colours = colours;
            request.fillNoData = false;
            request.scene = context.engineScene ? &context.engineScene->Scene() : nullptr;
            for (const auto& entry : list.Entries()) {
                for (const TMapViewSymb& symb : symbolizations) {
                    if (symb.databaseGuid != entry->databaseGuid) continue;
                    std::vector<const ChartQuery*> queries;
                    for (const ChartQueryPtr& q : entry->queries) queries.push_back(q.get());
                    if (!symb.symbolization || queries.empty() || !queries.front()) continue;
                    HRESULT hr = E_FAIL;
                    try {
                        hr = context.drawObject ? context.drawObject->Draw(painter, queries, request)
                                                : RenderChart(painter, queries, request);
                    } catch (...) {
                        hr = E_FAIL;
                    }
                    if (FAILED(hr) && !(hr == E_ABORT && stopping_))
                        Log("<MapView->BackgroundDraw> QueryDrawExt FAILED (Array size=" +
                            std::to_string(queries.size()) + " Result=0x" + Hex8(hr));
                }
            }
        } catch (...) {
            Log("<MapView->BackgroundDraw> QueryDraw exception" + where());
        }
        if (context.drawObject) {
            const HRESULT hr = context.drawObject->Play();
            if (FAILED(hr)) {
                char buf[24];
                std::snprintf(buf, sizeof buf, "%#8.8x", static_cast<unsigned>(hr));
                Log(std::string("<MapView->BackgroundDraw> Play FAILED (Result=") + buf + where() + ")");
            }
        }
        ReleaseQueries(list, false);
        scene.drawn = context.rect;
    } catch (...) {
        Log("<MapView->BackgroundDraw> QueryDraw Common exception");
    }
    list.ReleaseAll();
    try {
        std::shared_ptr<ColourMapSource> source;
        {
            std::lock_guard lock(sceneLock_);
            source = colourSource_ ? colourSource_ : symbolization_;
        }
        if (GetParameter(25) != 0) DrawDatabaseBoundaries(source.get(), context, painter, client);
        if (GetParameter(26) != 0) DrawScaleBoundsRegions(source.get(), context, painter, client);
    } catch (...) {
        Log("<MapView->BackgroundDraw> Boundary Drawing exception");
    }
    if (context.drawObject) context.drawObject->Finish();
    try {
        if (GetParameter(17) != 0) DrawNorthArrow(context, painter);
    } catch (...) {
        Log("<MapView->BackgroundDraw> North Arrow Drawing exception");
    }
}

void MapView::RenderSynchronous(QPainter* target) {
    if (!window_ || !target) return;
    const QSize client = window_->ClientSize();
    const SceneKey key = CurrentKey(client);
    QImage picture;
    std::shared_ptr<EngineSceneObject> engineScene;
    {
        std::lock_guard lock(frontSceneLock_);
        bool mustDraw = true;
        QImage* image = front_.Prepare(key, &mustDraw);
        if (!image) {
            target->fillRect(QRect(QPoint(0, 0), client), QColor(240, 240, 240));  // button face
            return;
        }
        if (mustDraw) {
            if (updateCounter_ == 0 && symbolization_ && drawContext_.projection) {
                {
                    QPainter fill(image);
                    fill.fillRect(image->rect(), BackgroundColour());
                }
                drawContext_.engineScene = front_.engineScene;
                BackgroundDraw(*image, ClientCentreRect(QRect(QPoint(0, 0), client), nullptr), drawContext_, front_);
                front_.state &= ~Scene::kInvalidated;
            } else {
                // With a bracket open nothing is drawn: the closing bracket repaints.
                front_.state |= Scene::kInvalidated;
            }
        }
        picture = front_.image;
        engineScene = front_.engineScene;
    }
    ComposeAndBlit(*target, picture.copy(QRect(QPoint(0, 0), client)), engineScene.get());
}

// ---------------------------------------------------------------------------------
// Painting.

QImage MapView::FrontPicture() const {
    std::lock_guard lock(frontSceneLock_);
    if (front_.image.isNull()) return QImage();
    if (front_.image.width() == front_.key.width && front_.image.height() == front_.key.height) return front_.image;
    return front_.image.copy(0, 0, front_.key.width, front_.key.height);
}

std::shared_ptr<EngineSceneObject> MapView::FrontEngineScene() const {
    std::lock_guard lock(frontSceneLock_);
    return front_.engineScene;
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
        RenderSynchronous(painter);
        return 0;
    }
    // The radar drawing lock is held around the copy, so that echoes drawn into the
    // front scene are never copied half-drawn; it comes before the view's locks.
    IRadarOverlay* radar = radarOverlay_ ? g_RadarOverlay : nullptr;
    std::unique_lock<std::recursive_mutex> radarLock;
    if (radar) radarLock = std::unique_lock(radar->DrawingLock());
    const SceneKey key = CurrentKey(client);
    QImage picture;
    SceneKey frontKey;
    std::shared_ptr<EngineSceneObject> engineScene;
    bool matches = false;
    {
        // A counted snapshot: the drawing thread swaps the scenes under this lock.
        std::lock_guard lock(frontSceneLock_);
        matches = front_.Matches(key);
        picture = front_.image;
        frontKey = front_.key;
        engineScene = front_.engineScene;
    }
    if (!busy_ && !matches && wakeEvent_) wakeEvent_->Set();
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
    }
    if (GetParameter(29) != 0) target.fillRect(QRect(QPoint(0, 0), size), BackgroundColour());
    target.drawImage(QPoint(0, 0), composite_, QRect(QPoint(0, 0), size));
}

void MapView::DrawDatasetHighlight(QPainter& painter, const EngineSceneObject* engineScene) {
    if (activeDataset_ == Guid{} || !engineScene) return;
    const QRegion region = engineScene->Scene().DrawnRegion(activeDataset_);
    if (region.isEmpty()) return;
    const chartengine::ColourTable colours = ColourTable();
    painter.save();
    painter.setClipRegion(region);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(QColor::fromRgb(colours[CHRED]), Qt::DiagCrossPattern));
    painter.drawRect(region.boundingRect());
    painter.restore();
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
