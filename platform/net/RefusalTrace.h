#pragma once
// Refused connections in the trace without letting a host that connects in a loop fill
// it: the first refusal of an address is traced at once, those that follow within the
// minute after it are counted and traced as one line with their count when the minute is
// over (or the server closes). Such a host writes about one line a minute, however fast
// it connects.
//
// Not thread-safe: called by the server that owns it, on the thread that polls it.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace platform {

class RefusalTrace {
public:
    using Clock = std::chrono::steady_clock;

    // `trace` writes one line (the server adds its own prefix).
    explicit RefusalTrace(std::function<void(const std::string& text)> trace) : trace_(std::move(trace)) {}

    // A connection from `address` was refused for `why` ("not the configured station").
    void Refused(const std::string& address, const std::string& why, Clock::time_point now = Clock::now());
    // Traces the counts of the minutes that are over; the owner calls it on every poll.
    void Poll(Clock::time_point now = Clock::now());
    // Traces every count still open (the server closes).
    void Flush(Clock::time_point now = Clock::now());

private:
    struct Counted {
        Clock::time_point since;  // the start of the minute
        std::uint64_t count = 0;  // refusals after the one traced
        std::string why;
    };
    void TraceCount(const std::string& address, const Counted& c, Clock::time_point now) const;

    std::function<void(const std::string& text)> trace_;
    std::map<std::string, Counted> counted_;
};

}  // namespace platform
