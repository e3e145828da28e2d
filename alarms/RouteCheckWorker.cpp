/*
 * Checks queued route legs for dangers on a background thread. AddRouteCheckLeg fills a queue,
 * StartRouteCheck creates the thread if needed and wakes it, and Run takes the whole queue as one
 * batch, passing each leg to CheckLeg. The collected results go to the hand-over in one step,
 * after which the host is called and CopyRouteCheckResults can fetch them. Legs must be queued
 * before the wake-up, because an empty queue sends the thread back to waiting.
 */
#include "alarms/RouteCheckWorker.h"

#include <algorithm>
#include <exception>
#include <string>

#include "alarms/LocalDateTime.h"
#include "chartview/MapView.h"
#include "platform/win/Trace.h"

// Shared by the object and its thread. The settings are atomics because they may be changed while
// a batch is running; the queue and the results have separate locks.
struct RouteCheckWorker::Core {
    MapView* view = nullptr;
    DangerSearchFactory factory;
    std::atomic<std::int32_t> shipHeight{10};
    std::atomic<bool> skipNonEnc{false};
    std::atomic<std::uint64_t> batches{0};

    std::mutex legLock;  // the queued legs
    std::vector<TRouteCheckLeg> legs;
    DangerListHandOver results;  // under its own lock (the result lock)
};

RouteCheckWorker::RouteCheckWorker(MapView& view, DangerSearchFactory factory)
    : view_(view), core_(std::make_shared<Core>()) {
    core_->view = &view;
    core_->factory = std::move(factory);
}

// The thread uses the view through the core's plain pointer, so it has to stop while the view
// still exists.
RouteCheckWorker::~RouteCheckWorker() { view_.RouteCheckThreadData().Stop(); }

void RouteCheckWorker::SetShipHeight(std::int32_t metres) { core_->shipHeight = metres; }
void RouteCheckWorker::SetSkipNonEnc(bool on) { core_->skipNonEnc = on; }
std::uint64_t RouteCheckWorker::BatchCount() const { return core_->batches; }

bool RouteCheckWorker::IsRunning() const { return view_.RouteCheckThreadData().IsRunning(); }

int RouteCheckWorker::ClearRouteCheckLegs() {
    if (!view_.IsInitialized()) return 1;
    std::lock_guard lock(core_->legLock);
    // Empties the queue only: a batch the thread has already taken runs on, and finished results
    // stay.
    core_->legs.clear();
    return 0;
}

int RouteCheckWorker::AddRouteCheckLeg(const TRouteCheckLeg* leg) {
    if (!leg || !view_.IsInitialized()) return 1;
    std::lock_guard lock(core_->legLock);
    core_->legs.push_back(*leg);
    return 0;
}

// Returns 1 only when this call created the thread; 0 covers a thread already running, a failed
// start and an uninitialised view.
int RouteCheckWorker::StartRouteCheck() {
    if (!view_.IsInitialized()) return 0;
    CThreadData& thread = view_.RouteCheckThreadData();
    int created = 0;
    if (!thread.IsRunning()) {
        std::shared_ptr<Core> core = core_;
        created = thread.Start([core](std::shared_ptr<CThreadControl> control) { Run(control, core); }) ? 1 : 0;
    }
    thread.Wake();
    return created;
}

bool RouteCheckWorker::CopyRouteCheckResults(DangerList* dangers, DangerList* cautions) {
    if (!dangers || !cautions || !view_.IsInitialized()) return false;
    return core_->results.Take(*dangers, *cautions);
}

void RouteCheckWorker::CheckLeg(IDangerSearch* engine, const std::vector<SearchDatabase>& databases, double shipHeight,
                                const TRouteCheckLeg& leg, double now, DangerList& dangers, DangerList& cautions) {
    const std::int32_t legIndex = leg.value;
    const bool onWaypoint = leg.flag == 1;
    const auto failed = [&](const char* reason) {
        cautions.push_back(TDangerObject::FailureMarker(now, legIndex, onWaypoint, reason));
    };
    if (!engine) return failed("search failed");

    std::vector<geodesy::UnitPoint> polygon;
    // At most seven points are read, whatever the record says: a count of 9 becomes 7, a negative
    // one 0.
    const int count = std::clamp(std::int32_t{leg.count}, 0, 7);  // a copy: the leg record is packed
    for (int i = 0; i < count; ++i) polygon.push_back({leg.points[i][0], leg.points[i][1]});
    // A refused polygon is one failed check and nothing else for this leg.
    if (FAILED(engine->SetSearchArea(polygon))) return failed("leg too long");

    std::vector<FoundObject> foundDangers, foundCautions;
    std::vector<chartengine::DangerHit> hits;
    int failures = 0, searched = 0;
    for (const SearchDatabase& database : databases) {
        hits.clear();
        const HRESULT hr = engine->Search(database.view, hits);
        // Ends the leg with one marker and drops what earlier databases found, since nothing has
        // been moved to the output lists yet.
        if (hr == E_INVALIDARG) return failed("leg too long");
        if (SUCCEEDED(hr)) {
            SortDangerHits(hits, database.name, foundDangers, foundCautions);
            ++searched;
        } else if (hr != E_NOINTERFACE) {
            ++failures;
        }
    }
    // A leg no chart was searched for is not clear.
    const bool noChart = searched == 0 && failures == 0;
    // Example: if each database answers E_NOINTERFACE, both counters are 0 and the leg gets one
    // marker with the reason "no chart" instead of an empty result.
    if (noChart) failures = 1;

    const auto record = [&](const FoundObject& found, bool isDanger) {
        TDangerObject r = MakeDangerObject(found, isDanger, now);
        r.legIndex = legIndex;
        r.onWaypoint = onWaypoint;
        return r;
    };
    for (const FoundObject& found : foundDangers) {
        TDangerObject r = record(found, true);
        if (r.IsReported(DangerSearch::RouteCheck, shipHeight)) dangers.push_back(std::move(r));
    }
    for (const FoundObject& found : foundCautions) {
        TDangerObject r = record(found, false);
        if (r.IsReported(DangerSearch::RouteCheck, shipHeight)) cautions.push_back(std::move(r));
    }
    // Markers go last. Run looks at the last caution to see whether the leg already carries one,
    // so appending records after them could lead to a second marker.
    for (int i = 0; i < failures; ++i) failed(noChart ? "no chart" : "search failed");
}

void RouteCheckWorker::Run(const std::shared_ptr<CThreadControl>& control, const std::shared_ptr<Core>& core) {
    std::unique_ptr<IDangerSearch> engine;
    while (control->running) {
        control->wake.Wait(-1);
        if (!control->running) break;
        // Reset before the queue is taken, so a wake-up for legs added afterwards is not lost.
        control->wake.Reset();
        std::vector<TRouteCheckLeg> batch;
        {
            std::lock_guard lock(core->legLock);
            // The swap keeps the lock short: new legs can be queued while this batch is being
            // searched.
            batch.swap(core->legs);
        }
        if (batch.empty()) continue;

        // Created at the first batch, and tried again at every later one after a failure.
        if (!engine) {
            // The factory is the frame's, called on the route-check thread: nothing it
            // throws may end the thread.
            try {
                if (core->factory) engine = core->factory();
            } catch (const std::exception& e) {
                engine.reset();
                platform::Trace(std::string("<MapView::RouteCheckThread> Caught from the danger query factory: ") +
                                e.what());
            } catch (...) {
                engine.reset();
                platform::Trace("<MapView::RouteCheckThread> Caught from the danger query factory: unknown exception");
            }
            if (!engine)
                platform::Trace("<MapView::RouteCheckThread> Could not create the danger query; legs not checked");
        }
        // Read once, so the whole batch is judged with the same ship height.
        const double shipHeight = core->shipHeight;
        bool settingsFailed = false;
        if (engine) {
            DangerFilterSettings settings;
            // If reading fails, the second test is skipped and the engine does not receive these
            // settings. The legs are still searched, and each one ends up with a failure marker.
            settingsFailed = ReadDangerFilterSettings(*core->view, shipHeight, &settings) > 0 ||
                             FAILED(engine->SetFilterSettings(settings));
        }
        const std::vector<SearchDatabase> databases = SearchDatabasesOf(*core->view, core->skipNonEnc);

        // The batch is handed over whole: results taken between two of its legs would
        // stand for the whole check, and the rest would replace them at the next take.
        DangerList batchDangers, batchCautions;
        for (const TRouteCheckLeg& leg : batch) {
            // Stopping in the middle drops the batch without handing over a part of it.
            if (!control->running) return;
            const double now = LocalDateTimeNow();
            DangerList dangers, cautions;
            // With a null engine each leg still gets its failure marker, so an unchecked route
            // does not look clear.
            CheckLeg(engine.get(), databases, shipHeight, leg, now, dangers, cautions);
            // Checked with settings the chart filter did not take: not a valid check.
            if (settingsFailed && (cautions.empty() || !cautions.back().IsFailureMarker()))
                cautions.push_back(TDangerObject::FailureMarker(now, leg.value, leg.flag == 1, "search failed"));
            batchDangers.insert(batchDangers.end(), std::make_move_iterator(dangers.begin()),
                                std::make_move_iterator(dangers.end()));
            batchCautions.insert(batchCautions.end(), std::make_move_iterator(cautions.begin()),
                                 std::make_move_iterator(cautions.end()));
        }
        core->results.Append(std::move(batchDangers), std::move(batchCautions));
        if (engine) engine->EndPass();
        // Counted after the results are handed over and before the callback, so the host finds
        // both up to date.
        ++core->batches;
        if (const ManagerCallback callback = core->view->Callback()) {
            // The sizes come from the hand-over, because the batch lists were moved away above.
            const auto [dangers, cautions] = core->results.Sizes();
            callback(viewevent::kRouteCheckDone, static_cast<std::int32_t>(dangers),
                     static_cast<std::int32_t>(cautions), 0, std::string());
        }
    }
}
