/*
 * Judges a way by asking the chart itself about points along it. FirstFault walks the legs,
 * fetches the objects around each sample and stops at the first one that breaks a rule, using
 * InsideRings for areas, ValueOf for charted depths and Metres for distances to dangers. Length
 * adds up the legs so that tests can compare a way with the straight distance. The functions keep
 * no state between calls.
 */
#pragma once
// Checks of a found way that do not rely on the router: the legs are sampled every few
// metres against the chart's own polygons and danger positions.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/chartengine/ChartQuery.h"
#include "platform/chartengine/Presentation.h"
#include "platform/chartengine/SpatialIndex.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/routing/SeaRouter.h"

namespace waycheck {

using geodesy::LatLon;
namespace s57 = chartengine::s57;

// Counts the edges, over all parts, that a ray towards greater longitude crosses; an odd count is
// inside. A point in a hole crosses both the outer ring and the hole's ring and so ends up
// outside.
inline bool InsideRings(const chartengine::ChartObject& o, const LatLon& p) {
    bool inside = false;
    for (std::size_t part = 0; part < o.PartCount(); ++part) {
        const auto [b, e] = o.PartRange(part);
        // Starting j at the last vertex closes the ring. If the ring already repeats its first
        // vertex, that extra edge has no length and is passed over.
        for (std::size_t i = b, j = e - 1; i < e; j = i++) {
            const LatLon a = geodesy::FromUnits(o.vertices[i]), c = geodesy::FromUnits(o.vertices[j]);
            // Comparing both ends with the same strict test counts a shared vertex once, and skips
            // edges of constant latitude, which would divide by zero below.
            if ((a.lat > p.lat) != (c.lat > p.lat) &&
                p.lon < (c.lon - a.lon) * (p.lat - a.lat) / (c.lat - a.lat) + a.lon)
                inside = !inside;
        }
    }
    return inside;
}

inline double Metres(const LatLon& a, const LatLon& b) { return geodesy::GreatCircleInverse(a, b).distanceNm * 1852.0; }

// A missing attribute gives NaN, which makes comparisons false: an area without DRVAL1 is not
// reported as shallow, while FirstFault tests a danger's NaN explicitly. A value that is present
// must begin with a number, or std::stod throws.
inline double ValueOf(const chartengine::ChartObject& o, std::uint16_t code) {
    const auto* a = o.FindAttribute(code);
    return a ? std::stod(a->value) : std::nan("");
}

// The first fault of a way over the datasets: a sample on land, in a depth or dredged
// area shallower than `depth`, or within 49.5 m of a danger shallower than the draught or
// of unknown depth. Samples every `step` metres.
inline std::optional<std::string> FirstFault(const std::vector<chartengine::DatasetPtr>& datasets,
                                             const std::vector<routing::SeaRoutePoint>& way, double draught,
                                             double depth, double step = 5.0) {
    // Written as k + 1 because size() - 1 would wrap around on an empty way. With fewer than two
    // points there is no leg and no fault.
    for (std::size_t k = 0; k + 1 < way.size(); ++k) {
        const LatLon a = way[k].position, b = way[k + 1].position;
        // At least one step, so a very short leg still has both ends sampled and t never divides
        // by zero. The count is cut to a whole number: 23 m at a step of 5 gives 4 steps of 5.75
        // m.
        const int n = std::max(1, static_cast<int>(Metres(a, b) / step));
        for (int i = 0; i <= n; ++i) {
            const double t = static_cast<double>(i) / n;
            const LatLon p{a.lat + t * (b.lat - a.lat), a.lon + t * (b.lon - a.lon)};
            const geodesy::UnitPoint u = geodesy::ToUnits(p);
            // The search box reaches 0.002 degrees of latitude, about 222 m, to the north and
            // south, well beyond the 49.5 m tested below.
            const std::int32_t r = geodesy::LatToUnits(0.002) - geodesy::LatToUnits(0.0);
            const geodesy::GeoRect box{u.lat - r, u.lon - r, u.lat + r, u.lon + r};
            for (const auto& ds : datasets)
                for (std::uint32_t idx : ds->ObjectsIn(box)) {
                    const chartengine::ChartObject& o = ds->objects[idx];
                    const bool area = o.primitive == chartengine::Primitive::Area;
                    if (o.classCode == s57::LNDARE && area && InsideRings(o, p))
                        return "leg " + std::to_string(k) + " on land";
                    if ((o.classCode == s57::DEPARE || o.classCode == s57::DRGARE) && area &&
                        ValueOf(o, s57::DRVAL1) < depth && InsideRings(o, p))
                        return "leg " + std::to_string(k) + " in shallow water";
                    if (o.classCode == s57::UWTROC || o.classCode == s57::WRECKS || o.classCode == s57::OBSTRN) {
                        const double v = ValueOf(o, s57::VALSOU);
                        if (!std::isnan(v) && v >= draught) continue;
                        for (const auto& vertex : o.vertices)
                            if (Metres(p, geodesy::FromUnits(vertex)) < 49.5)
                                return "leg " + std::to_string(k) + " near a danger";
                    }
                }
        }
    }
    return std::nullopt;
}

inline double Length(const std::vector<routing::SeaRoutePoint>& way) {
    double sum = 0;
    for (std::size_t k = 0; k + 1 < way.size(); ++k) sum += Metres(way[k].position, way[k + 1].position);
    return sum;
}

}  // namespace waycheck
