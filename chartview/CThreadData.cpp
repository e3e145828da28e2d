#include "chartview/CThreadData.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <string>

#include <QCoreApplication>
#include <QThread>

#include "platform/win/ThreadPriority.h"
#include "platform/win/Trace.h"

CThreadData::CThreadData() : control_(std::make_shared<CThreadControl>()) {}

CThreadData::~CThreadData() {
    Stop();
    values[0] = std::monostate{};
    values[1] = std::monostate{};
}

bool CThreadData::Start(Routine routine) {
    if (thread_.joinable() || !routine) return false;
    // A stopped worker closed its wake event: make a new one so it can run again.
    if (!control_) control_ = std::make_shared<CThreadControl>();
    control_->running = true;
    control_->finished.Reset();
    std::shared_ptr<CThreadControl> control = control_;
    try {
        thread_ = std::thread([control, routine = std::move(routine)] {
            platform::LowerCurrentThreadPriority();
            // The worker's border: nothing it throws leaves its thread.
            try {
                routine(control);
            } catch (const std::exception& e) {
                platform::Trace(std::string("<CThreadData> worker ended by an exception: ") + e.what());
            } catch (...) {
                platform::Trace("<CThreadData> worker ended by an exception");
            }
            control->finished.Set();
        });
    } catch (const std::exception& e) {
        platform::Trace(std::string("<CThreadData::Start> thread not started: ") + e.what());
        return false;  // running stays set, as the creation failure leaves it
    }
    threadId = static_cast<std::uint32_t>(std::hash<std::thread::id>{}(thread_.get_id()));
    return true;
}

bool CThreadData::Stop() {
    if (!thread_.joinable()) return false;
    std::shared_ptr<CThreadControl> control = control_;
    control->running = false;
    control->wake.Set();
    // Keep the GUI thread's events flowing while waiting: a worker that hands work to
    // the GUI thread with a queued call can still finish.
    QCoreApplication* app = QCoreApplication::instance();
    const bool onGuiThread = app && QThread::currentThread() == app->thread();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopWaitMs);
    bool ended = false;
    while (!(ended = control->finished.Wait(20))) {
        if (onGuiThread) QCoreApplication::processEvents();
        if (std::chrono::steady_clock::now() >= deadline) break;
    }
    if (ended) {
        thread_.join();
    } else {
        platform::Trace("<CThreadData::Stop> worker did not end within 5000 ms, left running");
        thread_.detach();
    }
    control_.reset();
    threadId = 0;
    return true;
}

void CThreadData::Wake() {
    if (control_) control_->wake.Set();
}

TRouteCheckLeg::TRouteCheckLeg(const TRouteCheckLeg& other) { *this = other; }

TRouteCheckLeg& TRouteCheckLeg::operator=(const TRouteCheckLeg& other) {
    if (this == &other) return *this;
    value = other.value;
    flag = other.flag;
    const int n = std::clamp(std::int32_t{other.count}, 0, 7);  // a copy: the record is packed
    std::memcpy(points, other.points, sizeof(points[0]) * static_cast<std::size_t>(n));
    count = other.count;
    return *this;
}
