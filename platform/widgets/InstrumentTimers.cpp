/*
 * Runs repeating timers on Qt's event loop: the clock hands out stopped timers, each owning a
 * QTimer whose timeout calls the tick it was made with.
 */
#include "platform/widgets/InstrumentTimers.h"

#include <algorithm>

#include <QTimer>

namespace {

class QtRepeatingTimer : public IRepeatingTimer {
public:
    QtRepeatingTimer(int periodMs, std::function<void()> tick) {
        // A period of 0 or less becomes 1 ms, which PeriodMs then reports; a QTimer at 0 would
        // fire on every pass of the event loop.
        timer_.setInterval(std::max(1, periodMs));
        // Precise: a 100 ms count-down of seven ticks should take 0.7 s, not up to 5 % more.
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [tick = std::move(tick)] {
            if (tick) tick();
        });
    }
    void Start() override { timer_.start(); }
    void Stop() override { timer_.stop(); }
    bool IsRunning() const override { return timer_.isActive(); }
    int PeriodMs() const override { return timer_.interval(); }

private:
    QTimer timer_;
};

class QtClock : public ITimerClock {
public:
    std::unique_ptr<IRepeatingTimer> MakeTimer(int periodMs, std::function<void()> tick) override {
        return std::make_unique<QtRepeatingTimer>(periodMs, std::move(tick));
    }
};

}  // namespace

ITimerClock& QtTimerClock() {
    static QtClock clock;
    return clock;
}
