#pragma once
// The hand-over of found dangers and cautions from a search worker (look-ahead or
// route check) to the GUI thread. The worker never calls the alarm manager or a
// window: it publishes here under the lock, and the GUI thread takes the lists and
// evaluates them (AlarmManager::EvaluateChartDangers, the alerts window).
#include <cstdint>
#include <mutex>
#include <utility>

#include "alarms/TDangerObject.h"

class DangerListHandOver {
public:
    // Worker thread. Replaces what is waiting with the result of a new pass
    // (the look-ahead: each pass supersedes the last).
    void Publish(DangerList dangers, DangerList cautions);
    // Worker thread. Adds results to what is waiting (the route check: batches
    // accumulate until the GUI thread takes them).
    void Append(DangerList dangers, DangerList cautions);

    // GUI thread. Empties both out lists and moves what is waiting into them, so
    // that nothing is left waiting. Returns true when something was published or
    // appended since the last take (also when the result was two empty lists).
    bool Take(DangerList& dangers, DangerList& cautions);
    // Any thread. Numbers of dangers and cautions waiting.
    std::pair<std::size_t, std::size_t> Sizes() const;

private:
    mutable std::mutex mutex_;
    DangerList dangers_;
    DangerList cautions_;
    std::uint64_t generation_ = 0;
    std::uint64_t takenGeneration_ = 0;
};
