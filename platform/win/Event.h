#pragma once
// A Windows-style event over a mutex and a condition variable.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform {

class Event {
public:
    // manualReset: a set event stays set until Reset(); otherwise one successful
    // Wait() resets it (auto-reset, releases one waiter).
    explicit Event(bool manualReset, bool initiallySet = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;
    // Waits until set or until timeoutMs passes (negative: wait forever).
    // Returns true when the event was set.
    bool Wait(int timeoutMs = -1);

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool manualReset_;
    bool set_;
};

}  // namespace platform
