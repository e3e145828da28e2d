/*
 * Runs a loop that sleeps on the manager's wake event and composes the radar overlay when woken or
 * when the last echoes have outlived their time. Start clears the flags and launches Execute; Stop
 * sets stop_, wakes the loop and waits for ended_ before joining. Start works again only after
 * Stop, since the thread stays joinable until then.
 */
#include "sensors/RadarDrawThread.h"

#include <chrono>
#include <exception>
#include <string>

#include "chartview/MapView.h"
#include "platform/win/ThreadPriority.h"
#include "platform/win/Trace.h"
#include "sensors/RadarManager3.h"

RadarDrawThread::RadarDrawThread(RadarManager3& manager, MapView* view) : manager_(manager), view_(view) {}

RadarDrawThread::~RadarDrawThread() { Stop(RadarManager3::kStopBoundMs); }

bool RadarDrawThread::Start() {
    if (thread_.joinable()) return false;
    stop_ = false;
    ended_ = false;
    try {
        thread_ = std::thread([this] { Execute(); });
    } catch (const std::exception& e) {
        platform::Trace(std::string("<RadarDrawThread::Start> ") + e.what());
        return false;
    }
    return true;
}

void RadarDrawThread::RequestRedraw() { manager_.RequestRedraw(); }

bool RadarDrawThread::Stop(int boundMs) {
    if (!thread_.joinable()) return true;
    stop_ = true;
    // Set after stop_, so that the woken loop already sees the request to end.
    manager_.RedrawWake().Set();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    // std::thread has no timed join, so ended_ is polled to learn whether the bound was kept.
    while (!ended_ && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const bool inTime = ended_;
    if (!inTime) platform::Trace("<RadarDrawThread::Stop> The redraw thread did not end in time");
    thread_.join();
    return inTime;
}

void RadarDrawThread::Execute() {
    platform::LowerCurrentThreadPriority();
    platform::Event& wake = manager_.RedrawWake();
    while (view_ != nullptr && !stop_) {
        // A lost radar sends no more wakes: the time-out of its last picture is checked at
        // each wait, which lasts no longer than the picture has left.
        if (!wake.Wait(manager_.RedrawWaitMs())) {
            if (stop_) break;
            if (!manager_.EchoesOutlived()) continue;
        } else {
            if (stop_) break;
            // Reset before the drawing: a wake that arrives during the composition stays set and
            // brings another round.
            wake.Reset();
        }
        bool newPicture = false;
        try {
            // The lock ends with the try block, so the callback below runs without it. After an
            // exception the round is still counted and reported, with value1 0.
            std::lock_guard lock(manager_.DrawingLock());
            newPicture = view_->UpdateRadarOverlay();
        } catch (const std::exception& e) {
            platform::Trace(std::string("<RadarDrawThread::Execute> ") + e.what());
        }
        ++compositions_;
        if (ManagerCallback callback = view_->Callback())
            callback(viewevent::kPicture, newPicture ? 1 : 0, 0, 0, std::string());
    }
    ended_ = true;
}
