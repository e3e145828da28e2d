#include "platform/chartengine/SpatialIndex.h"

#include <algorithm>
#include <limits>
#include <utility>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include "platform/chartengine/ChartModel.h"

namespace chartengine {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

// 64-bit corners for 32-bit engine units: the tree adds corners (centres) and subtracts
// them (extents), which overflows 32 bits for boxes near or across the 180th meridian.
using BoxPoint = bg::model::point<std::int64_t, 2, bg::cs::cartesian>;
using Box = bg::model::box<BoxPoint>;
using Entry = std::pair<Box, std::uint32_t>;

struct SpatialIndex::Impl {
    bgi::rtree<Entry, bgi::rstar<16>> tree;
};

SpatialIndex::SpatialIndex(const std::vector<ChartObject>& objects) : impl_(std::make_unique<Impl>()) {
    std::vector<Entry> entries;
    entries.reserve(objects.size());
    for (std::uint32_t i = 0; i < objects.size(); ++i) {
        const GeoRect& b = objects[i].bounds;
        if (b.IsEmpty()) continue;
        entries.emplace_back(Box(BoxPoint(b.west, b.south), BoxPoint(b.east, b.north)), i);
    }
    // Bulk loading (packing) gives a better tree than inserting one by one.
    impl_->tree = decltype(impl_->tree)(entries.begin(), entries.end());
}

SpatialIndex::SpatialIndex(const std::vector<geodesy::GeoRect>& rects) : impl_(std::make_unique<Impl>()) {
    std::vector<Entry> entries;
    entries.reserve(rects.size());
    for (std::uint32_t i = 0; i < rects.size(); ++i) {
        const GeoRect& b = rects[i];
        if (b.IsEmpty()) continue;
        if (b.CrossesAntimeridian()) {
            // Its two halves, as a query crossing the meridian is searched.
            entries.emplace_back(
                Box(BoxPoint(b.west, b.south), BoxPoint(std::numeric_limits<std::int32_t>::max(), b.north)), i);
            entries.emplace_back(
                Box(BoxPoint(std::numeric_limits<std::int32_t>::min(), b.south), BoxPoint(b.east, b.north)), i);
        } else {
            entries.emplace_back(Box(BoxPoint(b.west, b.south), BoxPoint(b.east, b.north)), i);
        }
    }
    impl_->tree = decltype(impl_->tree)(entries.begin(), entries.end());
}

SpatialIndex::~SpatialIndex() = default;

std::vector<std::uint32_t> SpatialIndex::Query(const geodesy::GeoRect& rect) const {
    std::vector<std::uint32_t> result;
    if (rect.IsEmpty()) return result;
    auto search = [&](std::int32_t west, std::int32_t east) {
        Box box(BoxPoint(west, rect.south), BoxPoint(east, rect.north));
        for (auto it = impl_->tree.qbegin(bgi::intersects(box)); it != impl_->tree.qend(); ++it)
            result.push_back(it->second);
    };
    if (rect.CrossesAntimeridian()) {
        search(rect.west, std::numeric_limits<std::int32_t>::max());
        search(std::numeric_limits<std::int32_t>::min(), rect.east);
    } else {
        search(rect.west, rect.east);
    }
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

std::size_t SpatialIndex::Size() const { return impl_->tree.size(); }

}  // namespace chartengine
