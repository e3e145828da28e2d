#include "alarms/DangerListHandOver.h"

#include <iterator>
#include <utility>

void DangerListHandOver::Publish(DangerList dangers, DangerList cautions) {
    std::lock_guard lock(mutex_);
    dangers_ = std::move(dangers);
    cautions_ = std::move(cautions);
    ++generation_;
}

void DangerListHandOver::Append(DangerList dangers, DangerList cautions) {
    std::lock_guard lock(mutex_);
    dangers_.insert(dangers_.end(), std::make_move_iterator(dangers.begin()), std::make_move_iterator(dangers.end()));
    cautions_.insert(cautions_.end(), std::make_move_iterator(cautions.begin()),
                     std::make_move_iterator(cautions.end()));
    ++generation_;
}

bool DangerListHandOver::Take(DangerList& dangers, DangerList& cautions) {
    dangers.clear();
    cautions.clear();
    std::lock_guard lock(mutex_);
    dangers.swap(dangers_);
    cautions.swap(cautions_);
    const bool fresh = takenGeneration_ != generation_;
    takenGeneration_ = generation_;
    return fresh;
}

std::pair<std::size_t, std::size_t> DangerListHandOver::Sizes() const {
    std::lock_guard lock(mutex_);
    return {dangers_.size(), cautions_.size()};
}
