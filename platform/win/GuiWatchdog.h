#pragma once
// The watchdog of the GUI thread: the display tick marks each run (Tick), and the gap
// between two runs says how long the display stood still, which the tick's own duration
// cannot show (work between ticks). A thread of its own notices a GUI thread that has not
// ticked for kStallTraceMs while it still stands, and traces it with what was running
// (the innermost Activity of the GUI thread); the tick that ends a gap of kStallTraceMs
// or more traces its length. Tick and Activity belong to the GUI thread; the readings
// may be taken on any thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

class GuiWatchdog {
public:
    // A GUI thread that has not ticked for this long is traced.
    static constexpr int kStallTraceMs = 200;

    static GuiWatchdog& Instance();
    ~GuiWatchdog();

    // The display tick ran: ends the current gap (its length is kept and traced when long).
    void Tick();
    // The display stops ticking on purpose (the main window closes): no gap is counted
    // until the next Tick, and the watching thread ends.
    void Pause();

    // The longest gap between two ticks since the last ResetReadings (milliseconds); the
    // gap running at ResetReadings counts from then.
    double LongestGapMs() const;
    // What was running during that gap ("" when nothing was named).
    std::string LongestGapActivity() const;
    void ResetReadings();

    // Names what the GUI thread does while it lives ("Restore of TransferData.zip"), for the
    // traces of a stall. Nested activities: the innermost is named.
    class Activity {
    public:
        explicit Activity(std::string what);
        ~Activity();
        Activity(const Activity&) = delete;
        Activity& operator=(const Activity&) = delete;

    private:
        std::string outer_;
    };

private:
    GuiWatchdog() = default;
    void Watch();

    using Clock = std::chrono::steady_clock;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::thread watcher_;
    bool stopping_ = false;
    bool ticking_ = false;          // a gap is being measured
    Clock::time_point lastTick_{};  // the end of the last tick
    bool stallTraced_ = false;      // the current gap was traced while it lasted
    std::string activity_;          // innermost Activity now
    std::string gapActivity_;       // the activity the watcher saw during the current gap
    double longestGapMs_ = 0.0;
    std::string longestGapActivity_;
};

}  // namespace platform
