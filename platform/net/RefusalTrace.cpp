#include "platform/net/RefusalTrace.h"

namespace platform {

namespace {

constexpr auto kMinute = std::chrono::minutes(1);
// Addresses counted apart; refusals from further ones share one count, so that a sweep
// over many addresses cannot grow the table without end.
constexpr std::size_t kMaxAddresses = 1024;
constexpr char kOtherAddresses[] = "other addresses";

}  // namespace

void RefusalTrace::Refused(const std::string& address, const std::string& why, Clock::time_point now) {
    auto found = counted_.find(address);
    if (found == counted_.end() && counted_.size() >= kMaxAddresses) found = counted_.find(kOtherAddresses);
    if (found != counted_.end()) {
        ++found->second.count;
        found->second.why = why;
        return;
    }
    const bool other = counted_.size() >= kMaxAddresses;
    counted_[other ? kOtherAddresses : address] = Counted{now, 0, why};
    if (trace_) trace_("client " + address + " refused: " + why);
}

void RefusalTrace::TraceCount(const std::string& address, const Counted& c, Clock::time_point now) const {
    if (!trace_ || c.count == 0) return;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - c.since).count();
    const std::string span = seconds >= 60 ? "the last minute" : "the last " + std::to_string(seconds) + " s";
    trace_("refused " + std::to_string(c.count) + (c.count == 1 ? " connection" : " connections") + " from " + address +
           " in " + span + ": " + c.why);
}

void RefusalTrace::Poll(Clock::time_point now) {
    for (auto it = counted_.begin(); it != counted_.end();) {
        if (now - it->second.since < kMinute) {
            ++it;
            continue;
        }
        if (it->second.count == 0) {
            it = counted_.erase(it);
            continue;
        }
        // Refusals go on: the next minute is counted at once, so that a flood writes one
        // line a minute.
        TraceCount(it->first, it->second, now);
        it->second.since = now;
        it->second.count = 0;
        ++it;
    }
}

void RefusalTrace::Flush(Clock::time_point now) {
    for (const auto& [address, c] : counted_) TraceCount(address, c, now);
    counted_.clear();
}

}  // namespace platform
