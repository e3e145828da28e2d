#include "platform/geodesy/Geodesy.h"

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/Rhumb.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace geodesy {

namespace {

constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// Degrees to units, rounded to nearest. 2^30 is a power of two, so the product is
// exact and only the division by 90 rounds.
std::int64_t RoundToUnits(double degrees) {
    return std::llround(degrees * static_cast<double>(kUnitsPer90Degrees) / 90.0);
}

// A longitude range of a rectangle as at most two closed intervals without a wrap.
struct LonSpans {
    std::int64_t lo[2];
    std::int64_t hi[2];
    int count;
};

LonSpans SpansOf(const GeoRect& r) {
    if (r.CrossesAntimeridian()) return {{r.west, kInt32Min}, {kInt32Max, r.east}, 2};
    return {{r.west, 0}, {r.east, 0}, 1};
}

// GeographicLib works in metres; our callers in nautical miles.
double ToMetres(double nm) { return nm * kMetresPerNauticalMile; }
double ToNm(double metres) { return metres / kMetresPerNauticalMile; }

}  // namespace

double NormalizeLon(double lonDegrees) {
    // remainder() is exact and gives [-180, 180]; +180 belongs to the other end.
    double r = std::remainder(lonDegrees, 360.0);
    if (r >= 180.0) r -= 360.0;
    return r + 0.0;  // no negative zero
}

double NormalizeCourse(double courseDegrees) {
    double r = std::remainder(courseDegrees, 360.0);
    if (r < 0.0) r += 360.0;
    // A tiny negative remainder plus 360 rounds to 360 itself.
    if (r >= 360.0) r = 0.0;
    return r + 0.0;
}

std::int32_t LonToUnits(double lonDegrees) {
    // Not a position: 0 rather than an undefined conversion of NaN to an integer.
    if (!std::isfinite(lonDegrees)) return 0;
    std::int64_t units = RoundToUnits(NormalizeLon(lonDegrees));
    // Just below +180 degrees may round up to 2^31, which is -180 degrees.
    if (units > kInt32Max) units -= std::int64_t{4} * kUnitsPer90Degrees;
    return static_cast<std::int32_t>(units);
}

std::int32_t LatToUnits(double latDegrees) {
    if (std::isnan(latDegrees)) return 0;
    return static_cast<std::int32_t>(RoundToUnits(std::clamp(latDegrees, -90.0, 90.0)));
}

double UnitsToDegrees(std::int32_t units) {
    // Exact: units x 90 fits in a double's mantissa and 2^30 is a power of two.
    return static_cast<double>(units) * 90.0 / static_cast<double>(kUnitsPer90Degrees);
}

UnitPoint ToUnits(const LatLon& p) { return {LonToUnits(p.lon), LatToUnits(p.lat)}; }

LatLon FromUnits(const UnitPoint& p) { return {UnitsToDegrees(p.lat), UnitsToDegrees(p.lon)}; }

Inverse GreatCircleInverse(const LatLon& from, const LatLon& to) {
    double s12 = 0.0, azi1 = 0.0, azi2 = 0.0;
    GeographicLib::Geodesic::WGS84().Inverse(from.lat, from.lon, to.lat, to.lon, s12, azi1, azi2);
    // The library reports 180 degrees between identical points; callers expect 0.
    if (s12 == 0.0) return {};
    return {ToNm(s12), NormalizeCourse(azi1), NormalizeCourse(azi2)};
}

LatLon GreatCircleDirect(const LatLon& from, double courseDeg, double distanceNm) {
    double lat2 = 0.0, lon2 = 0.0;
    GeographicLib::Geodesic::WGS84().Direct(from.lat, from.lon, courseDeg, ToMetres(distanceNm), lat2, lon2);
    return {lat2, NormalizeLon(lon2)};
}

Inverse RhumbInverse(const LatLon& from, const LatLon& to) {
    double s12 = 0.0, azi12 = 0.0;
    // The library takes the longitude difference the shorter way round.
    GeographicLib::Rhumb::WGS84().Inverse(from.lat, from.lon, to.lat, to.lon, s12, azi12);
    if (s12 == 0.0) return {};
    const double course = NormalizeCourse(azi12);
    return {ToNm(s12), course, course};
}

LatLon RhumbDirect(const LatLon& from, double courseDeg, double distanceNm) {
    double lat2 = 0.0, lon2 = 0.0;
    GeographicLib::Rhumb::WGS84().Direct(from.lat, from.lon, courseDeg, ToMetres(distanceNm), lat2, lon2);
    // A rhumb line spirals into the pole and ends there; beyond it the library gives
    // no longitude (NaN), which would poison every later conversion. Stop at the pole.
    const bool validInput = std::isfinite(from.lat) && std::isfinite(from.lon) && std::abs(from.lat) <= 90.0 &&
                            std::isfinite(courseDeg) && std::isfinite(distanceNm);
    if (validInput && !std::isfinite(lon2)) {
        const double northward = std::cos(DegreesToRadians(courseDeg)) * distanceNm;
        return {northward >= 0.0 ? 90.0 : -90.0, NormalizeLon(from.lon)};
    }
    return {lat2, NormalizeLon(lon2)};
}

bool GeoRect::Contains(const UnitPoint& p) const {
    if (IsEmpty() || p.lat < south || p.lat > north) return false;
    if (CrossesAntimeridian()) return p.lon >= west || p.lon <= east;
    return p.lon >= west && p.lon <= east;
}

bool GeoRect::Intersects(const GeoRect& other) const {
    if (IsEmpty() || other.IsEmpty()) return false;
    if (other.north < south || other.south > north) return false;
    const LonSpans a = SpansOf(*this);
    const LonSpans b = SpansOf(other);
    for (int i = 0; i < a.count; ++i)
        for (int j = 0; j < b.count; ++j)
            if (a.lo[i] <= b.hi[j] && b.lo[j] <= a.hi[i]) return true;
    return false;
}

void GeoRect::Include(const UnitPoint& p) {
    if (IsEmpty()) {
        south = north = p.lat;
        west = east = p.lon;
        return;
    }
    south = std::min(south, p.lat);
    north = std::max(north, p.lat);
    if (!CrossesAntimeridian()) {
        west = std::min(west, p.lon);
        east = std::max(east, p.lon);
        return;
    }
    // Already across the 180th meridian: p outside lies in the gap (east, west);
    // close the nearer side of the gap so the rectangle grows the least.
    if (p.lon >= west || p.lon <= east) return;
    const std::int64_t growEast = std::int64_t{p.lon} - east;
    const std::int64_t growWest = std::int64_t{west} - p.lon;
    if (growEast <= growWest)
        east = p.lon;
    else
        west = p.lon;
}

GeoRect GeoRect::Empty() {
    // Inverted in both axes so that plain min/max growth works from here too.
    GeoRect r;
    r.south = static_cast<std::int32_t>(kInt32Max);
    r.north = static_cast<std::int32_t>(kInt32Min);
    r.west = static_cast<std::int32_t>(kInt32Max);
    r.east = static_cast<std::int32_t>(kInt32Min);
    return r;
}

bool GeoCover::Contains(const UnitPoint& p) const {
    return std::any_of(rects.begin(), rects.end(), [&](const GeoRect& r) { return r.Contains(p); });
}

bool GeoCover::Intersects(const GeoRect& r) const {
    return std::any_of(rects.begin(), rects.end(), [&](const GeoRect& c) { return c.Intersects(r); });
}

bool GeoCover::MergeLongitudeIntervals(const std::vector<LonInterval>& intervals, std::vector<LonInterval>* merged) {
    merged->clear();
    // Offsets from -180 degrees, so that the circle is one unsigned range [0, 2^32).
    using Arc = std::pair<std::uint32_t, std::uint32_t>;
    auto offset = [](std::int32_t lon) { return static_cast<std::uint32_t>(lon) ^ 0x80000000u; };
    auto lonOf = [](std::uint32_t u) { return static_cast<std::int32_t>(u ^ 0x80000000u); };
    std::vector<Arc> arcs;
    for (const LonInterval& i : intervals) {
        const std::uint32_t a = offset(i.west), b = offset(i.east);
        if (a <= b) {
            arcs.push_back({a, b});
        } else {
            arcs.push_back({a, 0xFFFFFFFFu});
            arcs.push_back({0, b});
        }
    }
    if (arcs.empty()) return false;
    std::sort(arcs.begin(), arcs.end());
    std::vector<Arc> joined;
    for (const Arc& arc : arcs) {
        if (!joined.empty() && arc.first <= joined.back().second)
            joined.back().second = std::max(joined.back().second, arc.second);
        else
            joined.push_back(arc);
    }
    if (joined.size() == 1 && joined[0].first == 0 && joined[0].second == 0xFFFFFFFFu) return true;
    // An arc ending at +180 and one starting at -180 are one arc across the meridian.
    bool wrap = joined.size() > 1 && joined.front().first == 0 && joined.back().second == 0xFFFFFFFFu;
    const std::size_t first = wrap ? 1 : 0, last = wrap ? joined.size() - 1 : joined.size();
    for (std::size_t i = first; i < last; ++i) merged->push_back({lonOf(joined[i].first), lonOf(joined[i].second)});
    if (wrap) merged->push_back({lonOf(joined.back().first), lonOf(joined.front().second)});
    return false;
}

}  // namespace geodesy
