#pragma once
// The timers of the instrument pack, on a clock that can be replaced: panels make their
// repeating timers through an ITimerClock, so a test drives them with a fake clock
// instead of waiting. GUI thread only; a tick runs on the thread that made the timer.
#include <functional>
#include <memory>

// A timer that calls its tick every period while it runs. Stopping it from inside its
// own tick is allowed.
class IRepeatingTimer {
public:
    virtual ~IRepeatingTimer() = default;
    virtual void Start() = 0;  // the first tick one period after the start
    virtual void Stop() = 0;
    virtual bool IsRunning() const = 0;
    virtual int PeriodMs() const = 0;
};

class ITimerClock {
public:
    virtual ~ITimerClock() = default;
    // A stopped timer of `periodMs` milliseconds (at least 1) calling `tick`.
    virtual std::unique_ptr<IRepeatingTimer> MakeTimer(int periodMs, std::function<void()> tick) = 0;
};

// The program's clock: each timer is a QTimer of the calling thread's event loop.
ITimerClock& QtTimerClock();
