// Route legs on the chart and their route-check polygons.
#include "chartdisplay/RouteLegs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/OverlayColors.h"
#include "chartdisplay/OverlayPainter.h"
#include "frame/core/NavigationMath.h"
#include "frame/core/PlaneGeometry.h"

geodesy::UnitPoint WheelOverPoint{};
bool WheelOverAcross = true;
geodesy::UnitPoint GreatCircleNearest{};
int WheelOverTime = 0;

namespace {

constexpr double kPi = geodesy::kPi;
// Longest great-circle piece drawn as one straight segment (NM).
constexpr double kGreatCircleSegmentNm = 300.0;
// Plane coordinates for the segment intersection: 1/10000 NM per unit keeps legs of
// thousands of miles inside 32 bits and the corner points within a metre.
constexpr double kPlaneUnitsPerNm = 10000.0;

double Rad(double deg) { return deg * kPi / 180.0; }

// std::fmod keeps the sign of its first argument, so a negative remainder is lifted by one turn:
// -30 becomes 330.
double Wrap360(double deg) {
    deg = std::fmod(deg, 360.0);
    return deg < 0.0 ? deg + 360.0 : deg;
}

// Zero in both coordinates marks a turn point that has not been computed; a single zero still
// counts as a position.
bool IsZero(const geodesy::UnitPoint& p) { return p.lon == 0 && p.lat == 0; }
bool Same(const geodesy::UnitPoint& a, const geodesy::UnitPoint& b) { return a.lon == b.lon && a.lat == b.lat; }

geodesy::UnitPoint Position(const WP_typ& w) { return {w.lon, w.lat}; }
// A turn point, or the waypoint itself while the point has not been computed.
geodesy::UnitPoint TurnEnd(const WP_typ& w) {
    const geodesy::UnitPoint p{w.turnEndLon, w.turnEndLat};
    return IsZero(p) ? Position(w) : p;
}
geodesy::UnitPoint TurnStart(const WP_typ& w) {
    const geodesy::UnitPoint p{w.turnStartLon, w.turnStartLat};
    return IsZero(p) ? Position(w) : p;
}
geodesy::UnitPoint ArcCentre(const WP_typ& w) {
    const geodesy::UnitPoint p{w.arcCentreLon, w.arcCentreLat};
    return IsZero(p) ? Position(w) : p;
}

// Lane in NM to each side of the leg. The fields hold hundredths, and 0 on the waypoint means the
// route's default: 25 gives 0.25 NM.
double LaneNm(const R_typ& r, const WP_typ& w) { return (w.lane != 0 ? w.lane : r.defaultLane) * 0.01; }
double RadiusNm(const R_typ& r, const WP_typ& w) {
    return (w.turnRadius != 0 ? w.turnRadius : r.defaultTurnRadius) * 0.01;
}

// Course change from the previous leg to this one, 0..360 (above 180: to starboard).
double TurnDelta(double previousCourse, double course) { return Wrap360(previousCourse - course); }
// Size of the turn without its side, 0..180. From course 350 to course 20 TurnDelta gives 330,
// which folds to 30.
double FoldedTurn(double delta) { return delta > 180.0 ? 360.0 - delta : delta; }

// Callers pass sums such as course + 180 or course - 90 unwrapped, so the angle may lie outside
// 0..360.
geodesy::UnitPoint RhumbFrom(const geodesy::UnitPoint& from, double courseDeg, double nm) {
    return geodesy::ToUnits(geodesy::RhumbDirect(geodesy::FromUnits(from), courseDeg, nm));
}

// --- a local plane in NM around a waypoint (x east, y north) --------------------------------
struct PlanePoint {
    double x = 0.0, y = 0.0;
};
PlanePoint operator+(PlanePoint a, PlanePoint b) { return {a.x + b.x, a.y + b.y}; }
PlanePoint operator-(PlanePoint a, PlanePoint b) { return {a.x - b.x, a.y - b.y}; }
PlanePoint operator*(double k, PlanePoint a) { return {k * a.x, k * a.y}; }
PlanePoint Mid(PlanePoint a, PlanePoint b) { return 0.5 * (a + b); }
// Unit vector of a course (degrees true).
PlanePoint Along(double courseDeg) { return {std::sin(Rad(courseDeg)), std::cos(Rad(courseDeg))}; }

// Flat approximation: a minute of latitude is 1 NM, and longitude is shrunk by the cosine of the
// origin's latitude. It holds near the origin only, which is why the corner builder makes a new
// plane for each waypoint.
class LocalPlane {
public:
    explicit LocalPlane(const geodesy::UnitPoint& origin) : origin_(geodesy::FromUnits(origin)) {
        // ToUnits divides by this cosine; the lower bound keeps that division finite at the poles.
        cosLat_ = std::max(std::cos(Rad(origin_.lat)), 1e-6);
    }
    PlanePoint ToPlane(const geodesy::UnitPoint& p) const {
        const geodesy::LatLon d = geodesy::FromUnits(p);
        // Normalizing the difference keeps neighbours across the 180 degree meridian close: from
        // 179.9 to -179.9 is 0.2 degrees, not -359.8.
        const double dLon = geodesy::NormalizeLon(d.lon - origin_.lon);
        return {dLon * 60.0 * cosLat_, (d.lat - origin_.lat) * 60.0};
    }
    geodesy::UnitPoint ToUnits(const PlanePoint& p) const {
        return geodesy::ToUnits(
            {origin_.lat + p.y / 60.0, geodesy::NormalizeLon(origin_.lon + p.x / (60.0 * cosLat_))});
    }

private:
    geodesy::LatLon origin_;
    double cosLat_ = 1.0;
};

IntPoint Scaled(const PlanePoint& p) {
    return {TruncateToInt32(std::round(p.x * kPlaneUnitsPerNm)), TruncateToInt32(std::round(p.y * kPlaneUnitsPerNm))};
}

// IntersectSegments on plane segments; `at` gets the meeting point.
int IntersectPlane(PlanePoint a1, PlanePoint a2, PlanePoint b1, PlanePoint b2, PlanePoint& at) {
    // IntersectSegments works on integers, so the points are scaled up and the meeting point
    // scaled back. `at` is written for every result; look at the result before using it.
    const IntPoint p1 = Scaled(a1), p2 = Scaled(a2), q1 = Scaled(b1), q2 = Scaled(b2);
    IntPoint x;
    const int result = IntersectSegments(p1.x, p1.y, p2.x, p2.y, q1.x, q1.y, q2.x, q2.y, &x);
    at = {x.x / kPlaneUnitsPerNm, x.y / kPlaneUnitsPerNm};
    return result;
}

// Result of IntersectSegments for the inner side of a turn and for its outer side.
constexpr int kCrossWithinBoth = 1;
// The edges miss each other: their lines meet past the end of the previous edge and ahead of the
// start of the current one. That leaves a gap, to be filled by an arc or a curve.
constexpr int kBeyondPreviousBeforeCurrent = 7;

// Shortest signed sweep from angle a to angle b (radians), in (-pi, pi].
double Sweep(double a, double b) {
    // The remainder lies within one full turn either way, so a single correction is enough. From
    // 170 to -170 degrees the raw difference is -340, which becomes +20.
    double d = std::fmod(b - a, 2.0 * kPi);
    if (d > kPi) d -= 2.0 * kPi;
    if (d <= -kPi) d += 2.0 * kPi;
    return d;
}

// --- pixels ---------------------------------------------------------------------------------
IntPoint Pixel(const RouteLegScene& s, const geodesy::UnitPoint& p) {
    IntPoint px;
    if (s.view != nullptr) s.view->PositionToPixel(p, px);
    return px;
}
QPointF F(const IntPoint& p) { return QPointF(p.x, p.y); }

// Qt's arc angle (degrees, counter-clockwise from 3 o'clock on the screen) of p around c.
double ScreenAngle(const IntPoint& c, const IntPoint& p) {
    // Screen y grows downwards, so it is negated: a point straight above the centre gives 90.
    return std::atan2(-(static_cast<double>(p.y) - c.y), static_cast<double>(p.x) - c.x) * 180.0 / kPi;
}
double ShortestDegrees(double from, double to) {
    double d = std::fmod(to - from, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d <= -180.0) d += 360.0;
    return d;
}
// Arc around c of radius r from the angle of `from` to the angle of `to`, the short way.
void DrawArcBetween(QPainter& p, const IntPoint& c, double r, const IntPoint& from, const IntPoint& to) {
    if (r <= 0.0) return;
    const double start = ScreenAngle(c, from);
    const double span = ShortestDegrees(start, ScreenAngle(c, to));
    // Qt takes the full circle's bounding box and angles in sixteenths of a degree, so 90 degrees
    // is 1440. A positive span runs counter-clockwise, matching ScreenAngle.
    p.drawArc(QRectF(c.x - r, c.y - r, 2.0 * r, 2.0 * r), static_cast<int>(std::lround(start * 16.0)),
              static_cast<int>(std::lround(span * 16.0)));
}

// The shift is rounded, not the sum, so both ends of an edge move by the same whole pixels and the
// edge stays parallel to its leg. Sign 1 is starboard and -1 port, equally far out.
IntPoint Offset(const IntPoint& p, const QPointF& d, int sign) {
    return {p.x + static_cast<std::int32_t>(std::lround(sign * d.x())),
            p.y + static_cast<std::int32_t>(std::lround(sign * d.y()))};
}

// The order of the tests is the priority: a leg marked not checked shows grey whatever result bits
// it still carries, and danger wins over caution.
QColor CorridorColour(const RouteLegScene& s, std::uint8_t bits) {
    if (bits & kCheckNotChecked) return s.grayText;
    if (bits & kCheckDanger) return OverlayColour(29);
    if (bits & kCheckCaution) return OverlayColour(4);
    return OverlayColour(25);
}

// The not-checked bit is read from the leg's own waypoint, while the result bits may come from the
// waypoint before it; DrawRouteLeg picks the source.
QColor CornerColour(const RouteLegScene& s, std::uint8_t ownBits, std::uint8_t resultBits) {
    if (ownBits & kCheckCornerNotChecked) return s.buttonFace;
    if (resultBits & kCheckCornerDanger) return OverlayColour(29);
    if (resultBits & kCheckCornerCaution) return OverlayColour(4);
    return OverlayColour(25);
}

// Rebuilds both polygons of leg n and offers them to the scene's queue. Only the two not-checked
// bits change here; danger and caution bits stay as they are. A missing queue counts as a refusal,
// so the bit is set.
void QueueForCheck(const RouteLegScene& s, R_typ& route, int n) {
    const LegCheckPolygons polygons = BuildRouteCheckPolygons(route, n);
    WP_typ& w = route.wp[n];
    const auto hand = [&](const std::optional<RouteCheckPolygon>& polygon, std::uint8_t notChecked) {
        if (!polygon) {
            // Nothing to check (no corner at the first waypoint, a leg of no length).
            w.checkBits = static_cast<std::uint8_t>(w.checkBits & ~notChecked);
            return;
        }
        // A polygon that the worker never gets must not look clear on the chart.
        const bool queued = s.queue && s.queue(*polygon);
        if (queued)
            w.checkBits = static_cast<std::uint8_t>(w.checkBits & ~notChecked);
        else
            w.checkBits = static_cast<std::uint8_t>(w.checkBits | notChecked);
    };
    hand(polygons.corner, kCheckCornerNotChecked);
    hand(polygons.corridor, kCheckNotChecked);
}

// The wheel-over line of leg n (route mode 1, primary route): the point, the line's two
// ends (engine units) and whether it runs across the leg.
struct WheelOverLine {
    geodesy::UnitPoint point, end1, end2;
    bool across = true;
};
// Gives a line only on the approach to waypoint n, or to the route's last waypoint, where leg n is
// the final leg. With 5 waypoints the final leg is n = 3. The two cases exclude each other, and a
// result with n = 0 can only be the approach to the end of a two-waypoint route.
std::optional<WheelOverLine> WheelOver(const RouteLegScene& s, const R_typ& r, int n) {
    const bool lastLeg = n + 2 == r.count;
    const bool approachingN = n == s.activeWaypoint && n >= 1;
    const bool approachingEnd = lastLeg && n + 1 == s.activeWaypoint;
    if (!approachingN && !approachingEnd) return std::nullopt;
    const WP_typ& w = r.wp[n];
    // The setting is in hundredths of a mile. A negative one counts as no distance and also rules
    // out the slanted line below.
    const double wNm = std::max(s.wheelOverSetting, 0) * 0.01;
    const double laneNm = LaneNm(r, w);
    WheelOverLine line;
    if (approachingEnd && !approachingN) {
        // The last waypoint has no turn, so the distance is measured back from the waypoint itself
        // and the line runs straight across the leg, 1.5 lanes to each side.
        const double course = w.legCourse;
        line.point = RhumbFrom(Position(r.wp[n + 1]), course + 180.0, wNm);
        line.end1 = RhumbFrom(line.point, course - 90.0, 1.5 * laneNm);
        line.end2 = RhumbFrom(line.point, course + 90.0, 1.5 * laneNm);
        line.across = true;
        return line;
    }
    // The ship is still on the previous leg here, so the distance runs back from the turn start
    // along the previous course.
    const double previousCourse = r.wp[n - 1].legCourse;
    const double change = FoldedTurn(TurnDelta(previousCourse, w.legCourse));
    line.point = RhumbFrom(TurnStart(w), previousCourse + 180.0, wNm);
    if (change > 15.0 && s.wheelOverSetting >= 0) {
        // The line runs parallel to the new course. Dividing by the sine makes it reach 1.5 lanes
        // to each side of the old leg: lane 0.2 NM and a 30 degree turn give 0.3 / 0.5 = 0.6 NM
        // each way. It is at least 0.1 NM each way.
        const double half = std::max(1.5 * laneNm / std::sin(Rad(change)), 0.1);
        line.end1 = RhumbFrom(line.point, w.legCourse + 180.0, half);
        line.end2 = RhumbFrom(line.point, w.legCourse, half);
        line.across = false;
    } else {
        line.end1 = RhumbFrom(line.point, previousCourse - 90.0, 1.5 * laneNm);
        line.end2 = RhumbFrom(line.point, previousCourse + 90.0, 1.5 * laneNm);
        line.across = true;
    }
    return line;
}

// The corridor edges of one side at waypoint n in pixels and how they meet.
struct PixelCorner {
    IntPoint previousEnd, currentStart, crossing;
    int result = 0;
};

}  // namespace

// Chooses how a corner's gap is rounded: true for a Bezier curve, false for an arc around the turn
// centre. With equal lanes and radius 0.3 NM the limit is 40 degrees, so a 35 degree turn gets the
// curve and a 45 degree turn the arc. BuildRouteCheckPolygons and DrawRouteLeg pass the same
// fields, which keeps the checked shape and the drawn one alike; change both calls together.
bool BezierCorners(std::uint16_t previousLane, std::uint16_t lane, double radiusNm, double turnDeg) {
    double threshold = 110.0;
    // Unequal lanes keep the limit of 110: their edge ends lie at different distances from the
    // turn centre, so one circle around it does not meet both.
    if (previousLane == lane) threshold = radiusNm < 0.2 ? 85.0 : radiusNm < 0.5 ? 40.0 : 25.0;
    return turnDeg < threshold;
}

// The corridor covers the straight part, from the turn end at n to the turn start at n + 1; the
// corner covers the turn at n. An index without a following waypoint in the route yields neither,
// and either one can be absent on its own.
LegCheckPolygons BuildRouteCheckPolygons(const R_typ& route, int n) {
    LegCheckPolygons out;
    if (n < 0 || n + 1 >= RouteSlotCount || n + 1 >= route.count) return out;
    const WP_typ& w = route.wp[n];
    const WP_typ& next = route.wp[n + 1];
    const geodesy::UnitPoint a = TurnEnd(w), b = TurnStart(next);
    const double course = w.legCourse;
    const double lane = LaneNm(route, w);

    if (!Same(a, b)) {
        RouteCheckPolygon corridor;
        corridor.leg = n;
        // Out along the starboard edge and back along the port edge, so the outline does not cross
        // itself. Unlike the corner's ring it does not repeat its first point.
        corridor.points = {RhumbFrom(a, course + 90.0, lane), RhumbFrom(b, course + 90.0, lane),
                           RhumbFrom(b, course - 90.0, lane), RhumbFrom(a, course - 90.0, lane)};
        out.corridor = std::move(corridor);
    }
    // A corner needs a previous leg, and the code below reads waypoint n - 1.
    if (n == 0) return out;

    // The corner: the previous leg's edges (from waypoint n - 1 to the turn start) meet
    // this leg's edges (from the turn end) in a plane around the waypoint.
    const WP_typ& previous = route.wp[n - 1];
    const LocalPlane plane(Position(w));
    const double previousCourse = previous.legCourse;
    const double previousLane = LaneNm(route, previous);
    // The previous edge reaches back to waypoint n - 1 itself, not to that waypoint's turn end.
    // DrawRouteLeg starts its previous edge at the same place.
    const double previousLength =
        geodesy::RhumbInverse(geodesy::FromUnits(Position(previous)), geodesy::FromUnits(TurnStart(w))).distanceNm;
    const double length = geodesy::RhumbInverse(geodesy::FromUnits(a), geodesy::FromUnits(b)).distanceNm;
    const PlanePoint s = plane.ToPlane(TurnStart(w)), e = plane.ToPlane(a), c = plane.ToPlane(ArcCentre(w));
    const double delta = TurnDelta(previousCourse, course);
    const double radius = RadiusNm(route, w);
    const bool bezier = BezierCorners(previous.lane, w.lane, radius, FoldedTurn(delta));

    struct Side {
        PlanePoint previousEnd, currentStart, crossing;
        int result = 0;
    };
    std::array<Side, 2> sides;  // 0 starboard, 1 port
    for (int i = 0; i < 2; ++i) {
        const double sign = i == 0 ? 1.0 : -1.0;
        Side& side = sides[static_cast<std::size_t>(i)];
        // The previous edge ends beside the turn start and the current one begins beside the turn
        // end, each at its own leg's lane width. The far ends follow from the leg lengths.
        side.previousEnd = s + sign * previousLane * Along(previousCourse + 90.0);
        const PlanePoint previousStart = side.previousEnd - std::max(previousLength, 0.0) * Along(previousCourse);
        side.currentStart = e + sign * lane * Along(course + 90.0);
        const PlanePoint currentEnd = side.currentStart + std::max(length, 0.0) * Along(course);
        side.result = IntersectPlane(previousStart, side.previousEnd, side.currentStart, currentEnd, side.crossing);
    }
    // A turn to starboard has its outer side to port.
    const Side& outer = sides[delta > 180.0 ? 1 : 0];
    // From course 0 to 90 delta is 270: a starboard turn, outer side port, inner side starboard. A
    // delta of 0 or exactly 180 takes starboard as the outer side.
    const Side& inner = sides[delta > 180.0 ? 0 : 1];

    std::vector<PlanePoint> ring;
    // The ring goes over the outer side in the direction of travel and returns by the inner side.
    // If the outer edges leave no gap of the expected kind, their ends are joined directly.
    ring.push_back(outer.previousEnd);
    if (outer.result == kBeyondPreviousBeforeCurrent) {
        if (bezier) {
            // These midpoints are the control points of the curve DrawRouteLeg draws. A cubic
            // Bezier stays within the hull of its ends and control points, so the polygon contains
            // the curve.
            ring.push_back(Mid(outer.previousEnd, outer.crossing));
            ring.push_back(Mid(outer.currentStart, outer.crossing));
        } else {
            // Two points of the arc, so that the polygon covers the arc drawn.
            const double r = radius + lane;
            const double a0 = std::atan2(outer.previousEnd.y - c.y, outer.previousEnd.x - c.x);
            // The short way round from one edge end to the other; a sweep of 90 degrees puts the
            // two points at 30 and 60 degrees from the start.
            const double sweep = Sweep(a0, std::atan2(outer.currentStart.y - c.y, outer.currentStart.x - c.x));
            for (double f : {1.0 / 3.0, 2.0 / 3.0})
                ring.push_back(c + r * PlanePoint{std::cos(a0 + f * sweep), std::sin(a0 + f * sweep)});
        }
    }
    ring.push_back(outer.currentStart);
    // Inner edges that cross are cut at the crossing, one point instead of two. Otherwise both
    // ends go in, the current leg's first, because the ring is on its way back.
    if (inner.result == kCrossWithinBoth) {
        ring.push_back(inner.crossing);
    } else {
        ring.push_back(inner.currentStart);
        ring.push_back(inner.previousEnd);
    }
    // The first point is repeated to close the ring.
    ring.push_back(outer.previousEnd);

    RouteCheckPolygon corner;
    corner.leg = n;
    corner.corner = true;
    for (const PlanePoint& p : ring) corner.points.push_back(plane.ToUnits(p));
    out.corner = std::move(corner);
    return out;
}

// Works in a fixed order: course hand-over, queueing, then drawing. The first two happen before
// the canvas and view are tested, so a call without a canvas can still queue a check.
void DrawRouteLeg(QPainter* canvas, const RouteLegScene& scene, int n, bool withCorridor, bool queueForCheck) {
    if (scene.route == nullptr || n < 0 || n + 1 >= RouteSlotCount) return;
    R_typ& r = *scene.route;
    WP_typ& w = r.wp[n];
    WP_typ& next = r.wp[n + 1];

    // The open end of a route being entered keeps the last course.
    if (scene.enteringPointCount == n + 1) next.legCourse = w.legCourse;
    if (queueForCheck) QueueForCheck(scene, r, n);
    if (canvas == nullptr || scene.view == nullptr) return;

    // Skips a leg whose far waypoint has no screen position (0, 0) or whose ends share a pixel.
    if ((next.screenX == 0 && next.screenY == 0) || (w.screenX == next.screenX && w.screenY == next.screenY)) return;

    QPainter& p = *canvas;
    const int style = scene.primary ? kLineDash : kLineDot;
    const QColor routeColour = OverlayColour(scene.primary ? 27 : 28);
    SetStyledPen(p, routeColour, style, 1);

    const double course = w.legCourse;
    const double lane = LaneNm(r, w);
    // The first leg has no previous course, and reading wp[n - 1] would leave the array.
    const double delta = n >= 1 ? TurnDelta(r.wp[n - 1].legCourse, course) : 0.0;
    double radius = 0.0;
    bool bezier = true;
    if (n >= 1) {
        radius = RadiusNm(r, w);
        bezier = BezierCorners(r.wp[n - 1].lane, w.lane, radius, FoldedTurn(delta));
    }

    const IntPoint a = Pixel(scene, TurnEnd(w));
    const IntPoint b = Pixel(scene, TurnStart(next));
    if (a == b) return;

    IntPoint c, s;
    if (n >= 1) {
        c = Pixel(scene, ArcCentre(w));
        s = Pixel(scene, TurnStart(w));
        const double rPx = std::round(radius * scene.pixelsPerMile);
        if (!(s == a)) {
            p.setBrush(Qt::NoBrush);
            // Three copies, shifted by nothing, one pixel right and one pixel down, thicken the
            // arc while keeping the thin pen's pattern.
            for (const IntPoint shift : {IntPoint{0, 0}, IntPoint{1, 0}, IntPoint{0, 1}}) {
                const IntPoint cs{c.x + shift.x, c.y + shift.y}, ss{s.x + shift.x, s.y + shift.y},
                    as{a.x + shift.x, a.y + shift.y};
                DrawArcBetween(p, cs, rPx, ss, as);
            }
        }
        // Small boxes mark the turn's end and start. While the turn points are not computed, both
        // fall on the waypoint.
        p.drawRect(a.x - 2, a.y - 2, 4, 4);
        p.drawRect(s.x - 2, s.y - 2, 4, 4);
    }

    OverlayContext context;
    context.view = scene.view;
    context.clientRect = scene.clientRect;
    context.chartRotation = scene.chartRotation;
    context.scaleStep = scene.scaleStep;
    context.extendBounds = scene.extendBounds;
    OverlayPainter painter(p, context);
    if (scene.primary) {
        painter.DrawStyledLine(routeColour, kLineDash, a.x, a.y, b.x, b.y, 2);
        QPen pen = p.pen();
        pen.setWidth(2);
        p.setPen(pen);
    } else {
        painter.DrawStyledLine(routeColour, kLineDot, a.x, a.y, b.x, b.y, 1);
    }

    // On a rotated chart the course turns with it: course 90 under a rotation of 30 points to 60
    // on the screen.
    const double screenCourse = course - scene.chartRotation;
    const bool plain = scene.weatherWindowVisible && scene.scaleStep >= 15;
    if (!plain) painter.DrawArrowHeads(9, Rad(screenCourse), (a.x + b.x) / 2, (a.y + b.y) / 2);
    if (scene.primary && !plain && scene.infoLane) {
        char courseText[16], speedText[24];
        // The course is cut, not rounded: 359.7 reads 359T, where rounding would print 360T.
        std::snprintf(courseText, sizeof courseText, "%03dT", static_cast<int>(course));
        // Speeds are in tenths of a knot, and 0 takes the route's default: 125 reads 12.5kn.
        std::snprintf(speedText, sizeof speedText, "%.1fkn", (w.speed != 0 ? w.speed : r.defaultSpeed) * 0.1);
        painter.DrawLegLabel(QString::fromLatin1(courseText), QString::fromLatin1(speedText), screenCourse, b.x, b.y,
                             a.x, a.y);
    }

    if (scene.primary && r.mode == kRouteReady) {
        if (const std::optional<WheelOverLine> line = WheelOver(scene, r, n)) {
            if (scene.wheelOverAcross != nullptr) *scene.wheelOverAcross = line->across;
            // The point is handed out only for a line across the leg; with a slanted line the
            // caller's old value stays, so it has to be read together with the across flag.
            if (line->across && scene.wheelOverPoint != nullptr) *scene.wheelOverPoint = line->point;
            // The panel governs only the drawing; the values above are set without it. The
            // approach to the end of a two-waypoint route (n = 0) sets them but draws no line.
            if (scene.waypointPanelVisible && n >= 1) {
                const IntPoint e1 = Pixel(scene, line->end1), e2 = Pixel(scene, line->end2);
                p.setPen(QPen(routeColour, 2));
                p.drawLine(F(e1), F(e2));
                QFont font(QStringLiteral("Arial Narrow"));
                // Qt does not accept a point size of 0 or less, which a small text scale would
                // otherwise give.
                font.setPointSize(std::max(1, static_cast<int>(15.0f * scene.textScale)));
                p.setFont(font);
                p.setPen(OverlayColour(26));
                char text[24];
                std::snprintf(text, sizeof text, "WO %04d", scene.wheelOverTime);
                // drawText places the baseline; adding the ascent puts the top of the text 15
                // pixels above the line's end.
                p.drawText(e2.x + 11, e2.y - 15 + QFontMetrics(font).ascent(), QString::fromLatin1(text));
            }
        }
    }

    int grow = 1;
    if (withCorridor) {
        // Margin for the redraw box below: a lane of 0.2 NM at 100 pixels per mile gives 20 + 20 =
        // 40.
        grow = static_cast<int>(lane * scene.pixelsPerMile) + 20;
        const double offset = lane * scene.pixelsPerMile;
        // Shift to starboard, with screen y downwards: a leg straight up shifts right, and a leg
        // to the right shifts down.
        const QPointF d(std::cos(Rad(screenCourse)) * offset, std::sin(Rad(screenCourse)) * offset);
        IntPoint starboardStart = Offset(a, d, 1), portStart = Offset(a, d, -1);
        const IntPoint starboardEnd = Offset(b, d, 1), portEnd = Offset(b, d, -1);

        std::array<PixelCorner, 2> corners;  // 0 starboard, 1 port
        if (n >= 1) {
            const WP_typ& previous = r.wp[n - 1];
            const double previousOffset = LaneNm(r, previous) * scene.pixelsPerMile;
            const double previousScreenCourse = previous.legCourse - scene.chartRotation;
            const QPointF dp(std::cos(Rad(previousScreenCourse)) * previousOffset,
                             std::sin(Rad(previousScreenCourse)) * previousOffset);
            const IntPoint from = Pixel(scene, Position(previous));
            for (int i = 0; i < 2; ++i) {
                const int sign = i == 0 ? 1 : -1;
                PixelCorner& k = corners[static_cast<std::size_t>(i)];
                const IntPoint previousStart = Offset(from, dp, sign);
                k.previousEnd = Offset(s, dp, sign);
                k.currentStart = i == 0 ? starboardStart : portStart;
                const IntPoint currentEnd = i == 0 ? starboardEnd : portEnd;
                k.result =
                    IntersectSegments(previousStart.x, previousStart.y, k.previousEnd.x, k.previousEnd.y,
                                      k.currentStart.x, k.currentStart.y, currentEnd.x, currentEnd.y, &k.crossing);
                if (k.result == kCrossWithinBoth) {
                    // Both ends move to the crossing, so this leg's edge starts there instead of
                    // running on into the previous leg's corridor. The starts are copied back
                    // after the loop for the edge lines.
                    k.previousEnd = k.crossing;
                    k.currentStart = k.crossing;
                }
            }
            starboardStart = corners[0].currentStart;
            portStart = corners[1].currentStart;
        }

        if (lane > 0.0 && scene.lanesShown && !scene.weatherWindowVisible) {
            p.setBrush(Qt::NoBrush);
            SetStyledPen(p, CorridorColour(scene, w.checkBits), style, 1);
            // When the lane rounds to no pixels at all, the edges would cover the leg's own line.
            if (!(Offset(a, d, 1) == a)) {
                p.drawLine(F(starboardStart), F(starboardEnd));
                p.drawLine(F(portStart), F(portEnd));
            }
            if (n >= 1) {
                // Corner results are kept on either this waypoint or the previous one, and the
                // scene says which.
                const std::uint8_t resultBits = scene.cornerBitsOnWaypoint ? w.checkBits : r.wp[n - 1].checkBits;
                SetStyledPen(p, CornerColour(scene, w.checkBits, resultBits), style, 1);
                // An arc corner lies where its edges meet the turn: R + L from the turn
                // centre on the outer side (on either side of the ship), |R - L| on the
                // inner side when the edges there do not cross.
                const std::size_t outerSide = delta > 180.0 ? 1 : 0;
                for (std::size_t side = 0; side < corners.size(); ++side) {
                    const PixelCorner& k = corners[side];
                    // With R 0.1 and L 0.3 NM at 100 pixels per mile the outer arc has 40 pixels
                    // and the inner 20; the absolute value covers a lane wider than the radius.
                    const double arcRadius =
                        (side == outerSide ? radius + lane : std::fabs(radius - lane)) * scene.pixelsPerMile;
                    if (k.result == kCrossWithinBoth) continue;
                    if (k.result == kBeyondPreviousBeforeCurrent) {
                        if (bezier) {
                            QPainterPath path(F(k.previousEnd));
                            // Same control points as in BuildRouteCheckPolygons; moving them here
                            // alone would let the drawn curve leave the checked polygon.
                            path.cubicTo(0.5 * (F(k.previousEnd) + F(k.crossing)),
                                         0.5 * (F(k.currentStart) + F(k.crossing)), F(k.currentStart));
                            p.drawPath(path);
                        } else {
                            DrawArcBetween(p, c, arcRadius, k.previousEnd, k.currentStart);
                        }
                    } else {
                        p.drawLine(F(k.previousEnd), F(k.currentStart));
                    }
                }
            }
        }
    }
    // The corridor and corner pens may be dashed or dotted; later drawing on this painter starts
    // from a solid line.
    QPen pen = p.pen();
    pen.setStyle(Qt::SolidLine);
    p.setPen(pen);

    if (scene.extendBounds) {
        ExtendRedrawBounds(std::min(a.x, b.x) - grow, std::min(a.y, b.y) - grow, std::max(a.x, b.x) + grow,
                           std::max(a.y, b.y) + grow);
    }
}

// Splits the great circle into equal pieces. 750 NM gives 2 + 1 = 3 pieces of 250 NM, so 4 points;
// below 300 NM only the two ends come back. The given ends are used as they are, not recomputed.
std::vector<geodesy::LatLon> GreatCirclePoints(const geodesy::LatLon& from, const geodesy::LatLon& to) {
    const geodesy::Inverse inverse = geodesy::GreatCircleInverse(from, to);
    const double d = inverse.distanceNm;
    // Converting a distance that is not finite to int would be undefined. The cap in the next step
    // keeps the conversion in range for large values.
    if (!std::isfinite(d)) return {from, to};
    const int k = static_cast<int>(std::min(d / kGreatCircleSegmentNm, 100000.0)) + 1;
    std::vector<geodesy::LatLon> points;
    points.reserve(static_cast<std::size_t>(k) + 1);
    points.push_back(from);
    // Each point is computed from the start with the initial course, so errors do not add up from
    // piece to piece.
    for (int i = 1; i < k; ++i) points.push_back(geodesy::GreatCircleDirect(from, inverse.courseDeg, d * i / k));
    points.push_back(to);
    return points;
}

// False means that nothing was drawn and the caller should draw a plain leg, as
// DrawCurrentRouteLegs does; legs under 300 NM end that way. Without a canvas a long leg still
// returns true.
bool DrawGreatCircleLeg(QPainter* canvas, const RouteLegScene& scene, int n, int width) {
    if (scene.route == nullptr || n < 0 || n + 1 >= RouteSlotCount) return false;
    const R_typ& r = *scene.route;
    const std::vector<geodesy::LatLon> points =
        GreatCirclePoints(geodesy::FromUnits(Position(r.wp[n])), geodesy::FromUnits(Position(r.wp[n + 1])));
    if (points.size() <= 2) return false;
    if (canvas == nullptr || scene.view == nullptr) return true;

    QPainter& p = *canvas;
    p.setPen(QPen(OverlayColour(scene.primary ? 27 : 28), std::max(width, 1)));
    const IntPoint start = Pixel(scene, Position(r.wp[n]));
    QPolygon line;
    line << QPoint(start.x, start.y);
    const geodesy::LatLon own = geodesy::FromUnits(scene.ownShip);
    // Starts above any distance on Earth, so the first point of the loop always counts. The
    // candidates are the computed points after the start, not places between them, and on a tie
    // the earlier one stays.
    double nearest = 99999.9;
    int top = start.y, left = start.x, right = start.x, bottom = start.y;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const geodesy::UnitPoint u = geodesy::ToUnits(points[i]);
        const IntPoint px = Pixel(scene, u);
        line << QPoint(px.x, px.y);
        const double d = geodesy::RhumbInverse(points[i], own).distanceNm;
        if (d < nearest) {
            nearest = d;
            if (scene.greatCircleNearest != nullptr) *scene.greatCircleNearest = u;
        }
        top = std::min(top, px.y);
        bottom = std::max(bottom, px.y);
        left = std::min(left, px.x);
        right = std::max(right, px.x);
    }
    p.drawPolyline(line);
    if (r.mode == kRouteEditing) {
        // The rhumb line for comparison.
        SetStyledPen(p, OverlayColour(scene.primary ? 27 : 28), kLineDot, 1);
        p.drawLine(line.back(), line.front());
        QPen pen = p.pen();
        pen.setStyle(Qt::SolidLine);
        p.setPen(pen);
    }
    if (scene.extendBounds) ExtendRedrawBounds(left, top - 4, right, bottom);
    return true;
}

namespace {

// Stands in while no drawing is installed, so RouteLegDrawing can always return a reference. Its
// false for great circles sends callers on to DrawRouteLeg, which does nothing here.
class NoRouteLegDrawing : public IRouteLegDrawing {
public:
    void DrawRouteLeg(QPainter*, int, bool, bool) override {}
    bool DrawGreatCircleLeg(QPainter*, int, int) override { return false; }
};
NoRouteLegDrawing noDrawing;
IRouteLegDrawing* installedDrawing = nullptr;

}  // namespace

IRouteLegDrawing& RouteLegDrawing() { return installedDrawing != nullptr ? *installedDrawing : noDrawing; }

// Only the pointer is kept and nothing is deleted here, so the object must stay alive while
// installed. Passing null brings back the drawing that does nothing; the returned pointer lets a
// caller restore the previous one and may be null.
IRouteLegDrawing* SetRouteLegDrawing(IRouteLegDrawing* drawing) {
    IRouteLegDrawing* previous = installedDrawing;
    installedDrawing = drawing;
    return previous;
}

void DrawCurrentRouteLegs(QPainter* canvas, const R_typ& route, int enteringPointCount, int movingPoint,
                          IRouteLegDrawing& drawing) {
    // The count is held to the array's limits before it drives the loop; n waypoints have n - 1
    // legs.
    const int count = std::clamp(std::int32_t{route.count}, 0, MaxWaypoints);
    for (int i = 0; i + 1 < count; ++i) {
        // While a route is being entered its newest legs are left out: with 5 points entered, legs
        // 0 to 2 are drawn.
        if (route.mode == kRouteDrawing && i >= enteringPointCount - 2) continue;
        // Leaves out the legs around a waypoint being moved: for waypoint 5 these are legs 2 to 5.
        // A negative movingPoint means none is moved.
        if (route.mode == kRouteEditing && movingPoint >= 0 && i >= movingPoint - 3 && i <= movingPoint) continue;
        const bool greatCircle = route.wp[i].legType == 1;
        // The great circle is tried first, and a leg too short for it falls through to the plain
        // drawing, with its corridor but without queueing a check.
        if (greatCircle && drawing.DrawGreatCircleLeg(canvas, i, 2)) continue;
        drawing.DrawRouteLeg(canvas, i, true, false);
    }
}
