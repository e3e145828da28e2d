#pragma once
// Geodesy of the system: units and the direct and inverse problems on the great
// circle (geodesic on WGS 84) and the rhumb line, in nautical miles (1852 m).
#include <cstdint>
#include <vector>

namespace geodesy {

// The chart engine's normalised angle unit: 2^30 units = 90 degrees.
constexpr std::int64_t kUnitsPer90Degrees = std::int64_t{1} << 30;
constexpr double kMetresPerNauticalMile = 1852.0;
constexpr double kPi = 3.14159265358979323846;

// Degrees to engine units, rounded to nearest. Longitudes are wrapped into
// [-180, 180) degrees first (180 degrees itself becomes -2^31). Latitudes are clamped
// to +-90 degrees. NaN (and an infinite longitude) gives 0.
std::int32_t LonToUnits(double lonDegrees);
std::int32_t LatToUnits(double latDegrees);
// Engine units to degrees.
double UnitsToDegrees(std::int32_t units);
constexpr double DegreesToRadians(double deg) { return deg * kPi / 180.0; }
constexpr double RadiansToDegrees(double rad) { return rad * 180.0 / kPi; }
// Wraps a longitude into [-180, 180) degrees.
double NormalizeLon(double lonDegrees);
// Wraps a course into [0, 360) degrees.
double NormalizeCourse(double courseDegrees);

// A position in degrees (latitude north positive, longitude east positive).
struct LatLon {
    double lat = 0.0;  // latitude (degrees)
    double lon = 0.0;  // longitude (degrees)
};

// A position in engine units, as charts and views keep it.
struct UnitPoint {
    std::int32_t lon = 0;
    std::int32_t lat = 0;
};
UnitPoint ToUnits(const LatLon& p);
LatLon FromUnits(const UnitPoint& p);

// Result of an inverse computation.
struct Inverse {
    double distanceNm = 0.0;      // distance (nautical miles)
    double courseDeg = 0.0;       // initial course at point 1, [0, 360) (degrees)
    double finalCourseDeg = 0.0;  // course at point 2, [0, 360) (degrees); rhumb: same as courseDeg
};

// Great circle (geodesic on WGS 84): point 1 to point 2.
Inverse GreatCircleInverse(const LatLon& from, const LatLon& to);
// Great circle: position reached from `from` on initial course (degrees) after distance (NM).
LatLon GreatCircleDirect(const LatLon& from, double courseDeg, double distanceNm);
// Rhumb line on WGS 84: point 1 to point 2 (the shorter way round in longitude).
Inverse RhumbInverse(const LatLon& from, const LatLon& to);
// Rhumb line: position reached from `from` on constant course (degrees) after distance (NM).
// A rhumb line ends at the pole: a distance that would carry it beyond gives the pole
// (longitude of `from`).
LatLon RhumbDirect(const LatLon& from, double courseDeg, double distanceNm);

// A geographic rectangle in engine units. west may be greater than east when the
// rectangle crosses the 180th meridian.
struct GeoRect {
    std::int32_t south = 0;
    std::int32_t west = 0;
    std::int32_t north = 0;
    std::int32_t east = 0;

    bool CrossesAntimeridian() const { return west > east; }
    bool IsEmpty() const { return south > north; }
    bool Contains(const UnitPoint& p) const;
    bool Intersects(const GeoRect& other) const;
    // Grows the rectangle to include p (does not create antimeridian crossings).
    // An existing crossing is kept and grown on the side nearer p.
    void Include(const UnitPoint& p);
    // Inverted in both axes (south > north, west > east): contains and meets nothing.
    static GeoRect Empty();
};

// A cover: the union of rectangles.
struct GeoCover {
    std::vector<GeoRect> rects;
    bool Contains(const UnitPoint& p) const;
    bool Intersects(const GeoRect& r) const;

    // Longitude intervals (chart maintenance)
    // An arc of the longitude circle from west eastwards to east (engine units); it
    // crosses the 180th meridian when west > east.
    struct LonInterval {
        std::int32_t west = 0;
        std::int32_t east = 0;
    };
    // Merges arcs that overlap or touch, in ascending order of their west ends (an arc
    // across the 180th meridian comes last). True when together they close the whole
    // circle; `merged` is then empty.
    static bool MergeLongitudeIntervals(const std::vector<LonInterval>& intervals, std::vector<LonInterval>* merged);
};

}  // namespace geodesy
