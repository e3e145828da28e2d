#pragma once
// Geometry in the plane of the screen (pixels, y down) or of a local metric frame.
// No state; every function works on the caller's values.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/geodesy/Geodesy.h"

struct IntPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const IntPoint&, const IntPoint&) = default;
};
using IntPointList = std::vector<IntPoint>;

// The value limited to [lower, upper]; the upper bound is tested first, so with
// reversed bounds the upper bound wins.
int Clamp(int value, int lower, int upper);

// Where the lines through A-B (x1,y1 - x2,y2) and C-D (x3,y3 - x4,y4) meet.
// ua is the position along A-B (0 at A, 1 at B), ub along C-D:
//   1: ua 0..1, ub 0..1      2: ua > 1, ub 0..1      3: ua < 0, ub 0..1
//   4: ua 0..1, ub > 1       5: ua 0..1, ub < 0      6: ua > 1, ub > 1
//   7: ua > 1, ub < 0        8: ua < 0, ub > 1       9: ua < 0, ub < 0
//  -1: parallel, not on one line      -2: collinear
// `at`, when given and the lines are not parallel, receives the meeting point
// (truncated toward zero, saturated to the 32-bit range).
int IntersectSegments(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t x3,
                      std::int32_t y3, std::int32_t x4, std::int32_t y4, IntPoint* at = nullptr);

// Points where the segment A-B meets the circle (centre cx,cy, radius r). The list is
// cleared first. A line within `tolerance` of touching gives the foot of the
// perpendicular alone (wherever it lies). Otherwise each of the two points (nearer A
// first) is kept when it lies strictly between A and B, or past B with
// extendPastEnd, or before A with extendBeforeStart. Returns true when the list
// holds a point.
bool IntersectLineCircle(double x1, double y1, double x2, double y2, double cx, double cy, double r, double tolerance,
                         IntPointList& points, bool extendBeforeStart, bool extendPastEnd);

// Points where two circles meet; the list is cleared first. Two points closer than
// `tolerance` are given as their midpoint. False when the circles are apart, one lies
// inside the other, or the centres coincide.
bool IntersectCircles(double x1, double y1, double r1, double x2, double y2, double r2, double tolerance,
                      IntPointList& points);

// 1, -1 or 0: sign of (A.x - O.x)(B.y - O.y) - (B.x - O.x)(A.y - O.y).
int Orientation(const IntPoint& o, const IntPoint& a, const IntPoint& b);

// True when segment P-Q crosses segment A-B. Touching (an end point on the other
// segment's line) counts; collinear segments never cross.
bool SegmentsCross(const IntPoint& p, const IntPoint& q, const IntPoint& a, const IntPoint& b);

// Converts a position (engine units) to pixels of the view the segment is drawn in.
using PositionToPixelFn = std::function<IntPoint(const geodesy::UnitPoint&)>;

// True when the segment P-Q (pixels) crosses an edge of the geographic rectangle
// with opposite corners `corner1` and `corner2` (engine units), converted to pixels
// with `toPixel`. A segment wholly inside the rectangle does not cross.
bool SegmentCrossesRect(const IntPoint& p, const IntPoint& q, const geodesy::UnitPoint& corner1,
                        const geodesy::UnitPoint& corner2, const PositionToPixelFn& toPixel);

// Truncates toward zero into the 32-bit range (NaN gives 0).
std::int32_t TruncateToInt32(double value);
