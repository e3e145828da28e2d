/*
 * Runs a background search ahead of the moving ship and draws what it found. SetOwnShipState and
 * SetParameter store their values in a shared state; Run wakes up periodically, takes copies of
 * them, lets Search query the databases and publishes the outcome before calling the host. The GUI
 * side then fetches the lists with TakeDangerLists, while DrawDangerHighlights paints from copies.
 * The thread shares ownership of the core but uses the view through a plain pointer, so the
 * destructor stops the thread first.
 */
#include "alarms/LookAheadWorker.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include <QBrush>
#include <QPainterPath>
#include <QPen>
#include <QPolygon>

#include "alarms/LocalDateTime.h"
#include "chartdata/IManagedView.h"
#include "chartview/MapView.h"
#include "platform/chartengine/ColourTokens.h"
#include "platform/win/Trace.h"

// What the thread and the worker object share. Both hold it by shared_ptr, so it lives as long as
// either; the view is not owned and must stay alive until the thread has stopped. The two atomics
// are read by the GUI thread without a lock.
struct LookAheadWorker::Core {
    MapView* view = nullptr;
    DangerSearchFactory factory;
    LookAheadState state;
    std::atomic<bool> working{false};
    std::atomic<std::uint64_t> searches{0};

    std::unique_ptr<IDangerSearch> CreateEngine() const {
        std::unique_ptr<IDangerSearch> engine;
        // The factory is the frame's, called on the look-ahead thread: nothing it throws
        // may end the thread.
        try {
            if (factory) engine = factory();
        } catch (const std::exception& e) {
            engine.reset();
            platform::Trace(std::string("<MapView::LookAheadThread> Caught from the danger query factory: ") +
                            e.what());
        } catch (...) {
            engine.reset();
            platform::Trace("<MapView::LookAheadThread> Caught from the danger query factory: unknown exception");
        }
        if (!engine) platform::Trace("<MapView::LookAheadThread> Could not create the danger query; retrying");
        return engine;
    }

    // Code 4 to the view's host: its handler hands the work to the GUI thread.
    void Notify(std::size_t dangers, std::size_t cautions) const {
        // The callback is fetched once into a local, so the one tested is the one called. Only the
        // counts travel here; the lists wait for TakeDangerLists.
        if (const ManagerCallback callback = view->Callback())
            callback(viewevent::kLookAheadResult, static_cast<std::int32_t>(dangers),
                     static_cast<std::int32_t>(cautions), 0, std::string());
    }
};

namespace {

// Applies to drawing only and is separate from minimumSpeed: with that at its default of 1 knot, a
// ship at 1.5 knots still gets searches, but the highlights of its own look-ahead are not drawn.
constexpr double kHighlightMinimumSpeed = 2.0;  // knots
constexpr int kPointFrame = 20;                 // pixels

// Exact comparison without tolerance: the smallest change of position counts as movement and
// allows a new search.
bool SamePosition(const geodesy::UnitPoint& a, const geodesy::UnitPoint& b) { return a.lon == b.lon && a.lat == b.lat; }

}  // namespace

LookAheadWorker::LookAheadWorker(MapView& view, DangerSearchFactory factory)
    : view_(view), core_(std::make_shared<Core>()) {
    core_->view = &view;
    core_->factory = std::move(factory);
}

LookAheadWorker::~LookAheadWorker() {
    // The thread holds the core, not this object; it must not outlive the view either.
    view_.LookAheadThreadData().Stop();
}

std::vector<geodesy::UnitPoint> LookAheadWorker::GetGuardPolygon() const { return core_->state.GuardPolygon(); }
void LookAheadWorker::SetGuardPolygon(const std::vector<geodesy::UnitPoint>& polygon) {
    core_->state.SetGuardPolygon(polygon);
}
std::vector<DangerHighlight> LookAheadWorker::DangerObjectRefs() const { return core_->state.Highlights(); }
std::vector<DangerHighlight> LookAheadWorker::TakenDangerObjectRefs() const { return core_->state.TakenHighlights(); }
void LookAheadWorker::SetDangerObjectRefs(std::vector<DangerHighlight> highlights) {
    core_->state.SetHighlights(std::move(highlights));
}
bool LookAheadWorker::IsWorking() const { return core_->working; }
std::uint64_t LookAheadWorker::SearchCount() const { return core_->searches; }
const LookAheadState& LookAheadWorker::State() const { return core_->state; }

bool LookAheadWorker::IsRunning() const { return view_.LookAheadThreadData().IsRunning(); }

int LookAheadWorker::SetOwnShipState(geodesy::UnitPoint position, double course, double speed, bool follow,
                                     double turnWidening) {
    if (!view_.IsInitialized() || view_.IsStopping()) return 1;
    LookAheadOwnShip ship;
    ship.position = position;
    ship.course = course;
    ship.speed = speed;
    ship.follow = follow;
    ship.turnWidening = turnWidening;
    ship.valid = true;
    // One snapshot: the worker never sees a position of one tick with the course of another.
    core_->state.SetOwnShip(ship);
    view_.SetOwnShip(true, position);
    return 0;
}

HRESULT LookAheadWorker::StartLookAhead(std::int32_t periodMs) {
    if (!view_.IsInitialized()) return 1;
    // The order matters: width 0 selects the sector half-angle, and the period is stored before
    // the thread starts, so its first wait already uses it. A thread that is already running is
    // kept.
    HRESULT hr = SetParameter(viewparam::kLookAheadWidth, 0);
    if (hr == S_OK) hr = SetParameter(viewparam::kLookAheadPeriod, periodMs);
    if (hr == S_OK) hr = SetParameter(viewparam::kLookAhead, 1);
    return hr;
}

HRESULT LookAheadWorker::StopLookAhead() {
    if (!view_.IsInitialized()) return 1;
    // If the period changes, a running thread is woken, reads -1, skips the search and then waits
    // without a time limit.
    return SetParameter(viewparam::kLookAheadPeriod, -1);
}

HRESULT LookAheadWorker::SetLookAheadParameters(std::int32_t shipHeight, double lookAheadTime, double sectorHalfAngle,
                                                double minimumSpeed, bool skipNonEnc) {
    if (!view_.IsInitialized()) return 1;
    // SetParameter has no case for these two, so they are stored directly and stay changed even if
    // a later step fails.
    core_->state.UpdateParameters([&](LookAheadParameters& p) {
        p.minimumSpeed = minimumSpeed;
        p.skipNonEnc = skipNonEnc;
    });
    HRESULT hr = SetParameter(viewparam::kLookAheadTime, static_cast<std::int32_t>(lookAheadTime));
    if (hr == S_OK) hr = SetParameter(viewparam::kShipHeight, shipHeight);
    if (hr == S_OK) {
        // Brings the value into a range the integer cast can hold while keeping bad input
        // recognisable: 359.7 becomes 359 and is accepted, 400 becomes 360 and NaN becomes -1,
        // both of which SetParameter rejects.
        const double sector = std::isfinite(sectorHalfAngle) ? std::trunc(sectorHalfAngle) : -1.0;
        hr = SetParameter(viewparam::kSectorAngle, static_cast<std::int32_t>(std::clamp(sector, -1.0, 360.0)));
    }
    return hr;
}

HRESULT LookAheadWorker::SetDangerHighlight(bool on, bool withoutOwnLookAhead) {
    if (!view_.IsInitialized()) return 1;
    // Stored before the parameter call, because that call redraws and the drawing reads this flag.
    core_->state.UpdateParameters(
        [&](LookAheadParameters& p) { p.highlightWithoutOwnLookAhead = withoutOwnLookAhead; });
    return SetParameter(viewparam::kDangerHighlight, on ? 1 : 0);
}

HRESULT LookAheadWorker::SetParameter(std::int8_t number, std::int32_t value) {
    if (!view_.IsInitialized()) return 1;
    LookAheadState& state = core_->state;
    // Cases that break go on to empty the highlights found under the old settings; cases that
    // return do not reach that step. The ship height therefore keeps them, and the highlight
    // switch empties them itself, before its redraw.
    switch (number) {
        case viewparam::kLookAhead: {
            view_.SetParameter(viewparam::kLookAhead, value);  // stores it; 0 stops the thread
            if (value && !view_.LookAheadThreadData().IsRunning()) {
                std::shared_ptr<Core> core = core_;
                view_.LookAheadThreadData().Start(
                    [core](std::shared_ptr<CThreadControl> control) { Run(control, core); });
            }
            break;
        }
        case viewparam::kLookAheadTime:
            if (value) state.UpdateParameters([&](LookAheadParameters& p) { p.lookAheadTime = value; });
            break;
        case viewparam::kLookAheadPeriod: {
            if (!value) return S_OK;
            bool changed = false;
            state.UpdateParameters([&](LookAheadParameters& p) {
                changed = p.wakePeriod != value;
                p.wakePeriod = value;
            });
            // A paused thread waits without a time limit and would not notice the new period on
            // its own. The wake-up also brings the next pass forward, which is why an unchanged
            // period does not send one.
            if (changed && IsRunning()) view_.LookAheadThreadData().Wake();
            break;
        }
        case viewparam::kLookAheadWidth:
            state.UpdateParameters([&](LookAheadParameters& p) { p.corridorWidth = value; });
            break;
        case viewparam::kShipHeight:
            state.UpdateParameters([&](LookAheadParameters& p) { p.shipHeight = value; });
            view_.SetParameter(viewparam::kShipHeight, value);
            return S_OK;
        case viewparam::kSectorAngle:
            if (value < 0 || value > 359) return E_INVALIDARG;
            state.UpdateParameters([&](LookAheadParameters& p) { p.sectorHalfAngle = value; });
            view_.SetParameter(viewparam::kSectorAngle, value);
            break;
        case viewparam::kDangerHighlight:
            state.UpdateParameters([&](LookAheadParameters& p) { p.highlightOn = value != 0; });
            state.ClearHighlights();
            view_.SetParameter(viewparam::kDangerHighlight, value);  // stores it and redraws
            return S_OK;
        default:
            return E_INVALIDARG;
    }
    state.ClearHighlights();
    return S_OK;
}

bool LookAheadWorker::TakeDangerLists(DangerList& dangers, DangerList& cautions) {
    return core_->state.TakeLists(dangers, cautions);
}

// Works on its arguments alone, so it takes no look-ahead lock and leaves publishing to the
// caller. A failed step does not end the pass: whatever the other steps found is still returned.
LookAheadPass LookAheadWorker::Search(IDangerSearch& engine, const std::vector<SearchDatabase>& databases,
                                      const DangerFilterSettings& settings, const LookAheadOwnShip& ship,
                                      const LookAheadParameters& parameters, double now,
                                      const std::atomic<bool>* running) {
    LookAheadPass pass;
    pass.guardPolygon = BuildGuardPolygon(ship, parameters);
    std::vector<FoundObject> dangers, cautions;
    if (FAILED(engine.SetFilterSettings(settings))) ++pass.failedSteps;
    if (FAILED(engine.SetSearchArea(pass.guardPolygon))) {
        ++pass.failedSteps;
    } else {
        engine.SetReferencePosition(ship.position);
        int searched = 0;
        std::vector<chartengine::DangerHit> hits;
        for (const SearchDatabase& database : databases) {
            // Checked between databases, so a stop waits for at most one database search. The
            // partial pass carries no records yet, and Run discards it.
            if (running && !*running) {
                pass.abandoned = true;
                return pass;
            }
            hits.clear();
            const HRESULT hr = engine.Search(database.view, hits);
            // E_NOINTERFACE passes over a database without counting it as searched or failed. If
            // every database answers so and nothing else failed, the check after the loop adds one
            // failure.
            if (hr == S_OK) {
                SortDangerHits(hits, database.name, dangers, cautions);
                ++searched;
            } else if (hr != E_NOINTERFACE) {
                ++pass.failedSteps;
            }
        }
        // No chart looked at is not "no danger ahead".
        if (searched == 0 && pass.failedSteps == 0) ++pass.failedSteps;
    }

    const double shipHeight = parameters.shipHeight;
    for (const FoundObject& found : dangers) {
        TDangerObject record = MakeDangerObject(found, true, now);
        // Dates and clearance decide before the highlight: an expired wreck is never drawn.
        if (!record.IsReported(DangerSearch::LookAhead, shipHeight)) continue;
        // The key is copied here because the next line moves the record away.
        pass.highlights.push_back({found.hit.dataset, found.hit.object, record.key});
        pass.dangers.push_back(std::move(record));
    }
    for (const FoundObject& found : cautions) {
        TDangerObject record = MakeDangerObject(found, false, now);
        if (record.IsReported(DangerSearch::LookAhead, shipHeight)) pass.cautions.push_back(std::move(record));
    }
    // Example: refused filter settings plus one failed database give two markers, so a failed pass
    // does not look like an empty one.
    for (int i = 0; i < pass.failedSteps; ++i) pass.cautions.push_back(TDangerObject::FailureMarker(now));
    return pass;
}

void LookAheadWorker::Run(const std::shared_ptr<CThreadControl>& control, const std::shared_ptr<Core>& core) {
    std::unique_ptr<IDangerSearch> engine = core->CreateEngine();
    core->working = engine != nullptr;
    // The start position counts as searched, so the first search waits until the ship's position
    // differs from it.
    geodesy::UnitPoint lastSearched = core->state.OwnShip().position;

    while (control->running) {
        const std::int32_t period = core->state.Parameters().wakePeriod;
        // Any negative period waits without a limit; only a wake-up ends it.
        control->wake.Wait(period < 0 ? -1 : period);
        if (!control->running) break;
        // Reset before the parameters are read: a new period is stored first and signalled
        // afterwards, so one that arrives later leaves the signal set and cuts the next wait
        // short.
        control->wake.Reset();

        const LookAheadParameters parameters = core->state.Parameters();
        if (parameters.wakePeriod == -1) continue;  // paused
        if (!engine) {
            engine = core->CreateEngine();
            if (!engine) {
                // Not silent: the failure marker raises the "not working" alarm.
                core->working = false;
                // The empty polygon and highlights replace the last good result, so no outdated
                // one stays published beside the failure.
                core->state.Publish({}, {}, {}, {TDangerObject::FailureMarker(LocalDateTimeNow())});
                core->Notify(0, 1);
                continue;
            }
        }

        const LookAheadOwnShip ship = core->state.OwnShip();
        const bool moved = ship.valid && !SamePosition(ship.position, lastSearched);
        if (moved && ship.speed >= parameters.minimumSpeed) {
            // Set before the search, so the same position is not searched twice in a row, whatever
            // the outcome. While the position stays the same, the last results stay published.
            lastSearched = ship.position;
            DangerFilterSettings settings;
            const int readFailures = ReadDangerFilterSettings(*core->view, parameters.shipHeight, &settings);
            const double now = LocalDateTimeNow();
            LookAheadPass pass = Search(*engine, SearchDatabasesOf(*core->view, parameters.skipNonEnc), settings, ship,
                                        parameters, now, &control->running);
            if (pass.abandoned) break;
            for (int i = 0; i < readFailures; ++i) pass.cautions.push_back(TDangerObject::FailureMarker(now));
            core->working = pass.failedSteps + readFailures == 0;
            // A stop during the last database search is not seen inside Search, so it is checked
            // again before anything is published.
            if (!control->running) break;
            // Counted before the lists are moved into Publish.
            const std::size_t dangers = pass.dangers.size(), cautions = pass.cautions.size();
            core->state.Publish(std::move(pass.guardPolygon), std::move(pass.highlights), std::move(pass.dangers),
                                std::move(pass.cautions));
            ++core->searches;  // counted once its results are published
            core->Notify(dangers, cautions);
        } else if (moved) {
            // Too slow to search: nothing lies ahead within the look-ahead time.
            lastSearched = ship.position;
            // Publishing empty lists still counts as a result, so the next take returns true and
            // the GUI thread learns that earlier dangers are gone.
            core->state.Publish({}, {}, {}, {});
            core->Notify(0, 0);
        }
        engine->EndPass();
    }
}

void LookAheadWorker::DrawDangerHighlights(QPainter& painter, const QRect& clip) {
    const LookAheadParameters parameters = core_->state.Parameters();
    const bool own = !parameters.highlightWithoutOwnLookAhead;
    // With its own look-ahead the view needs a running, unpaused worker; otherwise it draws
    // highlights and a polygon set from outside. The highlight switch applies to both.
    if ((own && (!IsRunning() || parameters.wakePeriod == -1)) || !parameters.highlightOn) return;
    // Copy under the lock: the worker replaces the list while we draw.
    const std::vector<DangerHighlight> highlights = core_->state.Highlights();
    if (highlights.empty()) return;
    if (own && core_->state.OwnShip().speed < kHighlightMinimumSpeed) {
        core_->state.ClearHighlights();
        return;
    }
    const std::vector<geodesy::UnitPoint> guard = core_->state.GuardPolygon();
    // Fewer than three points enclose no area; the polygon is empty, for example, after a pass
    // below the minimum speed.
    if (guard.size() < 3) return;

    const auto pixel = [this](const geodesy::UnitPoint& position) {
        QPoint p;
        view_.PositionToPixel(position, &p);
        return p;
    };
    QPolygon guardPixels;
    for (const geodesy::UnitPoint& p : guard) guardPixels << pixel(p);
    QPainterPath clipPath;
    clipPath.addPolygon(guardPixels);
    clipPath.setFillRule(Qt::OddEvenFill);
    QPainterPath clipRect;
    clipRect.addRect(clip);

    const QColor colour = chartengine::TokenColour(view_.ColourTable(), chartengine::DNGHL);
    painter.save();
    // Highlights appear only inside the guard area.
    painter.setClipPath(clipPath.intersected(clipRect));
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QPen pen(colour, 2, Qt::SolidLine);
    for (const DangerHighlight& h : highlights) {
        if (!h.object || h.object->vertices.empty()) continue;
        const chartengine::ChartObject& o = *h.object;
        // An object without a part table is drawn as one part that covers its whole vertex list.
        const std::size_t parts = std::max<std::size_t>(1, o.PartCount());
        const auto partPolygon = [&](std::size_t k) {
            QPolygon polygon;
            std::size_t first = 0, end = o.vertices.size();
            if (o.PartCount() > 0) std::tie(first, end) = o.PartRange(k);
            // The second bound keeps a part range that runs past the vertex list from reading
            // beyond it.
            for (std::size_t v = first; v < end && v < o.vertices.size(); ++v) polygon << pixel(o.vertices[v]);
            return polygon;
        };
        switch (o.primitive) {
            case chartengine::Primitive::Point:
                painter.setPen(pen);
                painter.setBrush(Qt::NoBrush);
                for (const geodesy::UnitPoint& v : o.vertices) {
                    const QPoint c = pixel(v);
                    // Centred on the point: for x = 100 the frame starts at 90 and is 20 wide.
                    painter.drawRect(QRect(c.x() - kPointFrame / 2, c.y() - kPointFrame / 2, kPointFrame, kPointFrame));
                }
                break;
            case chartengine::Primitive::Line:
                painter.setPen(pen);
                painter.setBrush(Qt::NoBrush);
                // Each part is its own polyline, so no line joins the end of one part to the start
                // of the next.
                for (std::size_t k = 0; k < parts; ++k) painter.drawPolyline(partPolygon(k));
                break;
            case chartengine::Primitive::Area: {
                QPainterPath rings;
                rings.setFillRule(Qt::OddEvenFill);
                // The rings share one path, so the odd-even rule leaves inner rings unhatched;
                // filling them one by one would cover the holes.
                for (std::size_t k = 0; k < parts; ++k) rings.addPolygon(partPolygon(k));
                painter.setPen(Qt::NoPen);
                painter.fillPath(rings, QBrush(colour, Qt::DiagCrossPattern));
                break;
            }
            default:
                break;
        }
    }
    painter.restore();
}
