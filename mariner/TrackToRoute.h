#pragma once
// Track to route conversion: a stored track (or line) becomes a stored route with far
// fewer points, none of the track's points lying farther than the maximum deviation
// from it. The simplification is a recursive farthest-point split with a refinement
// that moves a kept corner sideways when both of its legs then stay within the
// tolerance. GUI thread only (it writes through the mariner store).
#include <cstdint>
#include <string>
#include <vector>

#include "chartdisplay/IMarinerStore.h"

// A point of the simplification's plane. The conversion uses x = longitude x cos(phi0)
// and y = latitude, both in 1/600000 degree, so that one unit is about 0.0001 NM either
// way.
struct PlanePoint {
    double x = 0.0;
    double y = 0.0;
};

// Distance from `p` to segment A-B: perpendicular when the projection falls on the
// segment, else to the nearer end; to A when A equals B.
double SegmentPointDistance(const PlanePoint& p, const PlanePoint& a, const PlanePoint& b);

// The kept points of a polyline within `tolerance` (the points' unit). An open line
// keeps its first and last points in input order. A closed line (first point equal to
// the last) is simplified from its point of smallest y: the result starts there, goes
// round in input order and ends there again. Kept corners may have been moved sideways
// (never farther than needed to keep both legs within the tolerance).
std::vector<PlanePoint> SimplifyPolyline(const std::vector<PlanePoint>& points, double tolerance);

// Routes hold at most this many points; a longer result keeps its first 500.
constexpr std::size_t kRouteFromTrackMaxPoints = 500;
// Start positions tried when the route's start already holds another route.
constexpr int kRouteStartNudgeTries = 100;
// The route colour code of a new route.
constexpr std::uint16_t kRouteFromTrackColour = 2;

struct TrackToRouteResult {
    std::uint32_t routeId = 0;   // the new route; 0 when none was stored
    std::size_t keptPoints = 0;  // points the simplification kept
    std::size_t writtenPoints = 0;
    bool cutAt500 = false;  // more than 500 kept: the first 500 were written
    std::string message;    // what the navigator is told; empty when all went well
};

// Turns `track` (the picked header) with its `points` (ascending point number) into a
// new route in `store`: id from AllocateObjectId(2), start = the first kept point (its
// longitude raised by one unit while another route starts there, at most 100 tries),
// time `now`, colour 2; end, length and count are left 0 for the drawing to complete.
// maxDeviation: 0.01 NM. Nothing is stored for fewer than two points or no free id.
TrackToRouteResult MakeRouteFromTrack(const MarinerObjectHeader& track, const std::vector<MarinerObjectPoint>& points,
                                      int maxDeviation, std::uint32_t now, IMarinerStore& store);
