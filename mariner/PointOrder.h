#pragma once
// The points of one object in number order. The point index orders the number as a
// signed 16-bit value (as stored files have it), so numbers 32768..65535 come before 0
// there, while a track may hold up to 65535 points. These walks take 0..32767 and then
// 32768..65535. GUI thread only, as the store.
#include <cstdint>
#include <vector>

#include "mariner/MarinerRecords.h"

// The first point of `id` numbered `number` or above: kOk, or kNoSuchKey when none.
int FirstPointAtOrAfter(ctree::KeyedFile& points, std::uint32_t id, std::uint16_t number, MarinerObjectPoint& point);
// The point of the same object after `current` (the walk's last read): kOk, or kNoSuchKey
// after the object's last point. `point` may be `current`.
int NextPointInOrder(ctree::KeyedFile& points, const MarinerObjectPoint& current, MarinerObjectPoint& point);
// The key below every point of `id` in the point index (and below every text of `id` in
// the info index, keyed alike): a walk from it meets all of them, in index order.
ctree::Key LowestPointKey(std::uint32_t id);
// The points of one object as the index returns them (numbers 32768 and above first), put
// in number order.
void PutPointsInNumberOrder(std::vector<MarinerObjectPoint>& points);
