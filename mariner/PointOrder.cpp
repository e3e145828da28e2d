#include "mariner/PointOrder.h"

#include <algorithm>

namespace {

// Point numbers from here on order below 0 in the index.
constexpr std::uint16_t kFirstHighNumber = 0x8000;

bool High(std::uint16_t number) { return number >= kFirstHighNumber; }

// The first point of `id` in the high numbers (`from` among them): kOk or kNoSuchKey.
int FirstHighPoint(ctree::KeyedFile& points, std::uint32_t id, std::uint16_t from, MarinerObjectPoint& point) {
    MarinerObjectPoint p{};
    if (points.FirstAtOrAfter(kPointIndex, PointKey(id, from), &p, sizeof p) != ctree::kOk || p.id != id ||
        !High(p.number))
        return ctree::kNoSuchKey;
    point = p;
    return ctree::kOk;
}

}  // namespace

ctree::Key LowestPointKey(std::uint32_t id) { return PointKey(id, kFirstHighNumber); }

int FirstPointAtOrAfter(ctree::KeyedFile& points, std::uint32_t id, std::uint16_t number, MarinerObjectPoint& point) {
    if (High(number)) return FirstHighPoint(points, id, number, point);
    MarinerObjectPoint p{};
    if (points.FirstAtOrAfter(kPointIndex, PointKey(id, number), &p, sizeof p) == ctree::kOk && p.id == id) {
        point = p;
        return ctree::kOk;
    }
    return FirstHighPoint(points, id, kFirstHighNumber, point);
}

int NextPointInOrder(ctree::KeyedFile& points, const MarinerObjectPoint& current, MarinerObjectPoint& point) {
    const std::uint32_t id = current.id;
    const bool wasHigh = High(current.number);
    MarinerObjectPoint p{};
    if (points.Next(kPointIndex, &p, sizeof p) == ctree::kOk && p.id == id && High(p.number) == wasHigh) {
        point = p;
        return ctree::kOk;
    }
    // After 65535 the index comes to 0 of the same object: the walk has ended. After the
    // low numbers it goes on at 32768.
    if (wasHigh) return ctree::kNoSuchKey;
    return FirstHighPoint(points, id, kFirstHighNumber, point);
}

void PutPointsInNumberOrder(std::vector<MarinerObjectPoint>& points) {
    const auto low =
        std::find_if(points.begin(), points.end(), [](const MarinerObjectPoint& p) { return !High(p.number); });
    std::rotate(points.begin(), low, points.end());
}
