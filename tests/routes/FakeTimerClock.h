#pragma once
// A timer clock for tests: time stands still until Advance moves it, firing every due
// tick in time order (timers due at the same moment in the order they were made).
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/widgets/InstrumentTimers.h"

class FakeTimerClock : public ITimerClock {
public:
    std::unique_ptr<IRepeatingTimer> MakeTimer(int periodMs, std::function<void()> tick) override {
        auto timer = std::make_unique<Timer>(*this, std::max(1, periodMs), std::move(tick), next_++);
        timers_.push_back(timer.get());
        return timer;
    }

    // Moves time on by `ms`, running the ticks that fall due on the way (inclusive).
    void Advance(std::int64_t ms) {
        const std::int64_t target = now_ + ms;
        for (;;) {
            Timer* due = nullptr;
            for (Timer* t : timers_) {
                if (!t->running || t->due > target) continue;
                if (due == nullptr || t->due < due->due || (t->due == due->due && t->order < due->order)) due = t;
            }
            if (due == nullptr) break;
            now_ = due->due;
            due->due += due->period;
            due->tick();
        }
        now_ = target;
    }
    std::int64_t Now() const { return now_; }

private:
    struct Timer : IRepeatingTimer {
        Timer(FakeTimerClock& c, int p, std::function<void()> t, int o)
            : clock(c), period(p), tick(std::move(t)), order(o) {}
        ~Timer() override {
            auto& list = clock.timers_;
            list.erase(std::remove(list.begin(), list.end(), this), list.end());
        }
        void Start() override {
            running = true;
            due = clock.now_ + period;
        }
        void Stop() override { running = false; }
        bool IsRunning() const override { return running; }
        int PeriodMs() const override { return period; }

        FakeTimerClock& clock;
        int period;
        std::function<void()> tick;
        int order;
        bool running = false;
        std::int64_t due = 0;
    };

    std::vector<Timer*> timers_;
    std::int64_t now_ = 0;
    int next_ = 0;
};
