#pragma once
// Refused connections in the trace without letting a host that connects in a loop, or a
// sweep over many addresses, fill it: in all, a few refusals a minute are traced at once
// (the first of an address), every other refusal is counted, and the counts of a minute
// go out as one line when the minute is over (or the server closes). A refusal flood
// writes at most a few lines and one count line a minute, however many addresses it
// comes from; a quiet minute forgets the addresses traced.
//
// Not thread-safe: called by the server that owns it, on the thread that polls it.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace platform {

class RefusalTrace {
public:
    using Clock = std::chrono::steady_clock;

    // `trace` writes one line (the server adds its own prefix).
    explicit RefusalTrace(std::function<void(const std::string& text)> trace) : trace_(std::move(trace)) {}

    // A connection from `address` was refused for `why` ("not the configured station").
    void Refused(const std::string& address, const std::string& why, Clock::time_point now = Clock::now());
    // Traces the count of the minute when it is over; the owner calls it on every poll.
    void Poll(Clock::time_point now = Clock::now());
    // Traces the count still open (the server closes).
    void Flush(Clock::time_point now = Clock::now());

private:
    void TraceCount(Clock::time_point now) const;

    std::function<void(const std::string& text)> trace_;
    std::optional<Clock::time_point> since_;  // the start of the minute counted; none while quiet
    int tracedThisMinute_ = 0;                // refusals traced at once in it
    std::set<std::string> traced_;            // addresses traced at once since the last quiet minute
    std::uint64_t count_ = 0;                 // refusals counted in the minute
    std::set<std::string> countedFrom_;       // their addresses, up to a bound
    bool moreAddresses_ = false;              // beyond that bound
    std::string lastAddress_, lastWhy_;
};

}  // namespace platform
