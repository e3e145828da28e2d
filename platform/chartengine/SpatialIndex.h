#pragma once
// An R-tree over the bounding rectangles of a dataset's objects, built once when a
// dataset is loaded and then only read (safe to query from several threads at once).
// The same over the datasets of a chart database.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/geodesy/Geodesy.h"

namespace chartengine {

struct ChartObject;

class SpatialIndex {
public:
    // Indexes objects[i].bounds under the value i. Objects with empty bounds (no
    // geometry) are left out.
    explicit SpatialIndex(const std::vector<ChartObject>& objects);
    // Indexes rects[i] under the value i; empty rects are left out, and a rect crossing
    // the 180th meridian (west > east) is found from either side of it.
    explicit SpatialIndex(const std::vector<geodesy::GeoRect>& rects);
    ~SpatialIndex();
    SpatialIndex(const SpatialIndex&) = delete;
    SpatialIndex& operator=(const SpatialIndex&) = delete;

    // Indices of the objects whose bounds intersect rect, in ascending order. A rect
    // crossing the 180th meridian (west > east) is searched as its two halves.
    std::vector<std::uint32_t> Query(const geodesy::GeoRect& rect) const;
    std::size_t Size() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace chartengine
