#include "platform/win/GuiWatchdog.h"

#include <cstdio>

#include "platform/win/Trace.h"

namespace platform {

namespace {

// How often the watching thread looks.
constexpr auto kWatchPeriod = std::chrono::milliseconds(50);

std::string GapText(const char* what, double ms, const std::string& activity) {
    char text[96];
    std::snprintf(text, sizeof text, "<GuiWatchdog> %s %.0f ms", what, ms);
    return std::string(text) + (activity.empty() ? "" : ": " + activity);
}

}  // namespace

GuiWatchdog& GuiWatchdog::Instance() {
    static GuiWatchdog watchdog;
    return watchdog;
}

GuiWatchdog::~GuiWatchdog() { Pause(); }

void GuiWatchdog::Tick() {
    const Clock::time_point now = Clock::now();
    std::string traced;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (ticking_) {
            const double gap = std::chrono::duration<double, std::milli>(now - lastTick_).count();
            const std::string activity = gapActivity_.empty() ? activity_ : gapActivity_;
            if (gap > longestGapMs_) {
                longestGapMs_ = gap;
                longestGapActivity_ = activity;
            }
            if (gap >= kStallTraceMs) traced = GapText("Display ticks stood still for", gap, activity);
        }
        ticking_ = true;
        lastTick_ = now;
        stallTraced_ = false;
        gapActivity_.clear();
        if (!watcher_.joinable()) {
            stopping_ = false;
            watcher_ = std::thread([this] { Watch(); });
        }
    }
    if (!traced.empty()) Trace(traced);
}

void GuiWatchdog::Pause() {
    std::thread watcher;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ticking_ = false;
        stopping_ = true;
        watcher = std::move(watcher_);
    }
    wake_.notify_all();
    if (watcher.joinable()) watcher.join();
}

double GuiWatchdog::LongestGapMs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return longestGapMs_;
}

std::string GuiWatchdog::LongestGapActivity() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return longestGapActivity_;
}

void GuiWatchdog::ResetReadings() {
    std::lock_guard<std::mutex> lock(mutex_);
    longestGapMs_ = 0.0;
    longestGapActivity_.clear();
    // The gap running now counts from here: what came before is not read.
    lastTick_ = Clock::now();
    gapActivity_.clear();
}

void GuiWatchdog::Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        wake_.wait_for(lock, kWatchPeriod, [this] { return stopping_; });
        if (stopping_ || !ticking_) continue;
        const double gap = std::chrono::duration<double, std::milli>(Clock::now() - lastTick_).count();
        if (gap < kStallTraceMs) continue;
        // What runs while the display stands still is what held it.
        if (!activity_.empty()) gapActivity_ = activity_;
        if (stallTraced_) continue;
        stallTraced_ = true;
        const std::string text = GapText("GUI thread busy for", gap, gapActivity_);
        lock.unlock();
        Trace(text);
        lock.lock();
    }
}

GuiWatchdog::Activity::Activity(std::string what) {
    GuiWatchdog& w = Instance();
    std::lock_guard<std::mutex> lock(w.mutex_);
    outer_ = std::move(w.activity_);
    w.activity_ = std::move(what);
}

GuiWatchdog::Activity::~Activity() {
    GuiWatchdog& w = Instance();
    std::lock_guard<std::mutex> lock(w.mutex_);
    w.activity_ = std::move(outer_);
}

}  // namespace platform
