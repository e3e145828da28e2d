#pragma once
// One worker thread of a chart view (the look-ahead and the route-check worker of the
// anti-grounding subsystem): its settings, wake event, running flag and exchange
// values. Start and Stop run on the GUI thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <variant>

#include "platform/win/Event.h"

// What a worker shares with its owner. Held shared, so that a worker that outlives its
// stop (it ignored the running flag for the whole stop bound) touches nothing freed.
struct CThreadControl {
    std::atomic<bool> running{false};
    // Manual-reset; set to wake the worker. Created signalled.
    platform::Event wake{true, true};
    platform::Event finished{true, false};
};

class CThreadData {
public:
    using Value = std::variant<std::monostate, std::int32_t, double>;
    // The worker body; it runs while control->running is set and waits on control->wake.
    using Routine = std::function<void(std::shared_ptr<CThreadControl> control)>;

    CThreadData();
    ~CThreadData();
    CThreadData(const CThreadData&) = delete;
    CThreadData& operator=(const CThreadData&) = delete;

    // False when a worker exists; otherwise starts it at the lowest priority.
    bool Start(Routine routine);
    // False when no worker exists. Clears running, wakes the worker and waits up to
    // 5000 ms for its end (keeping the GUI thread's events flowing); a worker that
    // does not end is left running. The wake event is closed: the next Start makes a
    // new one, so that the worker can be started again.
    bool Stop();
    bool IsRunning() const { return thread_.joinable(); }
    // The current wake event's owner; none after Stop until the next Start.
    std::shared_ptr<CThreadControl> Control() const { return control_; }
    // Sets the wake event when there is one.
    void Wake();

    double lookAheadTime = 300.0;  // seconds
    std::uint32_t threadId = 0;
    Value values[2];                  // exchange values of the worker
    std::uint32_t wakePeriod = 1000;  // milliseconds
    double distanceValue = 50.0;
    std::int32_t widthValue = 500;

    static constexpr int kStopWaitMs = 5000;

private:
    std::shared_ptr<CThreadControl> control_;
    std::thread thread_;
};

// The leg record queued for the route-check worker (68 bytes): a value, a byte, seven
// unaligned points and at byte 64 the count of points in use.
#pragma pack(push, 1)
struct TRouteCheckLeg {
    std::int32_t value = 0;
    std::uint8_t flag = 0;
    std::int32_t points[7][2] = {};
    std::uint8_t reserved[3] = {};
    std::int32_t count = 0;

    TRouteCheckLeg() = default;
    // Copies the two leading values, the first `count` points and the count.
    TRouteCheckLeg(const TRouteCheckLeg& other);
    TRouteCheckLeg& operator=(const TRouteCheckLeg& other);
};
#pragma pack(pop)
static_assert(sizeof(TRouteCheckLeg) == 68);
