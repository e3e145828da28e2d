#pragma once
// A chart dataset moved by whole degrees under a name of its own: the way tests and
// benchmarks lay many charts out from one real cell.
#include <memory>
#include <string>

#include "platform/chartengine/ChartModel.h"
#include "platform/geodesy/Geodesy.h"

namespace testsupport {

// A copy of `cell` moved by (dLon, dLat) degrees, named `name` with its dataset GUID
// made from that name; its bounds follow and its spatial index is built anew on use.
inline chartengine::DatasetPtr MovedDataset(const chartengine::Dataset& cell, const std::string& name, double dLon,
                                            double dLat) {
    using chartengine::UnitPoint;
    auto d = std::make_shared<chartengine::Dataset>(cell);
    const std::int32_t ox = geodesy::LonToUnits(dLon), oy = geodesy::LatToUnits(dLat);
    auto move = [&](UnitPoint& p) {
        p.lon += ox;
        p.lat += oy;
    };
    d->header.cellName = name;
    d->guid = chartengine::DatasetGuid(name);
    d->bounds = chartengine::GeoRect::Empty();
    for (chartengine::ChartObject& o : d->objects) {
        o.bounds = chartengine::GeoRect::Empty();
        for (UnitPoint& p : o.vertices) move(p), o.bounds.Include(p), d->bounds.Include(p);
    }
    for (chartengine::Polygon& poly : d->coverage)
        for (auto& ring : poly.rings)
            for (UnitPoint& p : ring) move(p);
    d->index.reset();
    return d;
}

}  // namespace testsupport
