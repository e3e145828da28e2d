#include "platform/net/RefusalTrace.h"

namespace platform {

namespace {

constexpr auto kMinute = std::chrono::minutes(1);
// Refusals traced at once in a minute, in all.
constexpr int kLinesAtOnce = 3;
// Addresses remembered as traced, and addresses told apart in a count: a sweep over many
// addresses grows neither without end.
constexpr std::size_t kMaxTraced = 64;
constexpr std::size_t kMaxCounted = 1024;

}  // namespace

void RefusalTrace::Refused(const std::string& address, const std::string& why, Clock::time_point now) {
    if (!since_) since_ = now;
    const bool known = traced_.count(address) != 0;
    if (!known && tracedThisMinute_ < kLinesAtOnce && traced_.size() < kMaxTraced) {
        ++tracedThisMinute_;
        traced_.insert(address);
        if (trace_) trace_("client " + address + " refused: " + why);
        return;
    }
    ++count_;
    if (countedFrom_.size() < kMaxCounted)
        countedFrom_.insert(address);
    else if (countedFrom_.count(address) == 0)
        moreAddresses_ = true;
    lastAddress_ = address;
    lastWhy_ = why;
}

void RefusalTrace::TraceCount(Clock::time_point now) const {
    if (!trace_ || count_ == 0 || !since_) return;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - *since_).count();
    const std::string span = seconds >= 60 ? "the last minute" : "the last " + std::to_string(seconds) + " s";
    const std::string connections = std::to_string(count_) + (count_ == 1 ? " connection" : " connections");
    if (countedFrom_.size() == 1 && !moreAddresses_) {
        trace_("refused " + connections + " from " + lastAddress_ + " in " + span + ": " + lastWhy_);
        return;
    }
    const std::string addresses =
        (moreAddresses_ ? "more than " : "") + std::to_string(countedFrom_.size()) + " addresses";
    trace_("refused " + connections + " from " + addresses + " in " + span + " (the last from " + lastAddress_ + ": " +
           lastWhy_ + ")");
}

void RefusalTrace::Poll(Clock::time_point now) {
    if (!since_ || now - *since_ < kMinute) return;
    if (count_ == 0) {
        // A quiet minute: the addresses traced are forgotten.
        since_.reset();
        traced_.clear();
        tracedThisMinute_ = 0;
        return;
    }
    // Refusals go on: the next minute is counted at once, so that a flood writes one
    // count line a minute.
    TraceCount(now);
    since_ = now;
    tracedThisMinute_ = 0;
    count_ = 0;
    countedFrom_.clear();
    moreAddresses_ = false;
}

void RefusalTrace::Flush(Clock::time_point now) {
    TraceCount(now);
    since_.reset();
    traced_.clear();
    tracedThisMinute_ = 0;
    count_ = 0;
    countedFrom_.clear();
    moreAddresses_ = false;
}

}  // namespace platform
