#include "frame/core/NavigationMath.h"

#include <algorithm>
#include <cmath>

#include "frame/core/GlobalTables.h"
#include "frame/core/SettingsRecord.h"

bool Position1Active = true;
ShipOffsets ShipOffsetTable;
bool InvalidTurnFlag = false;

namespace {

constexpr double kPi = geodesy::kPi;

double Rad(double deg) { return deg * kPi / 180.0; }

geodesy::LatLon ToDegrees(const geodesy::UnitPoint& p) {
    return {geodesy::UnitsToDegrees(p.lat), geodesy::UnitsToDegrees(p.lon)};
}

geodesy::UnitPoint Direct(const geodesy::UnitPoint& from, double courseDeg, double distanceNm) {
    return geodesy::ToUnits(geodesy::GreatCircleDirect(ToDegrees(from), courseDeg, distanceNm));
}

float Angle(double y, double x) { return (y == 0.0 && x == 0.0) ? 0.0f : static_cast<float>(std::atan2(y, x)); }

float Nm(double metres) { return static_cast<float>(metres * 0.00054); }

// True when a bearing differs from a course by more than 10 degrees; a difference of
// 350 degrees or more is no difference (north on either side).
bool OffCourse(double bearingDeg, double courseDeg) {
    double diff = std::fabs(bearingDeg - courseDeg);
    if (diff >= 350.0) diff = 0.0;
    return diff > 10.0;
}

}  // namespace

void BearingDistance(double& distanceNm, double& bearingDeg, const geodesy::UnitPoint& target,
                     const geodesy::UnitPoint& observer) {
    if (target.lon == observer.lon && target.lat == observer.lat) {
        distanceNm = 0.0;
        bearingDeg = 0.0;
        return;
    }
    double lonO = geodesy::UnitsToDegrees(observer.lon), latO = geodesy::UnitsToDegrees(observer.lat);
    double lonT = geodesy::UnitsToDegrees(target.lon), latT = geodesy::UnitsToDegrees(target.lat);
    if (std::fabs(lonO - lonT) > 180.0) {
        if (lonO > 0.0 && lonT < 0.0) lonT += 360.0;
        if (lonO < 0.0 && lonT > 0.0) lonO += 360.0;
    }
    const double c = std::cos(Rad(90.0 - (latO + latT) * 0.5) - kPi / 2.0);
    bearingDeg = 180.0 + std::atan2((lonO - lonT) * c, latO - latT) * 180.0 / kPi;
    distanceNm = geodesy::RhumbInverse(ToDegrees(observer), ToDegrees(target)).distanceNm;
}

void CalcCpaTcpa(const geodesy::UnitPoint& own, float ownCourseDeg, float ownSpeedKn, const geodesy::UnitPoint& target,
                 float targetCourseDeg, float targetSpeedKn, float& tcpaMinutes, float& cpaNm) {
    // Local frame in metres: x north, y east, own ship at the origin.
    const double vo = ownSpeedKn * 0.51479, vt = targetSpeedKn * 0.51479;
    const double ovx = std::cos(Rad(ownCourseDeg)) * vo, ovy = std::sin(Rad(ownCourseDeg)) * vo;
    const double tvx = std::cos(Rad(targetCourseDeg)) * vt, tvy = std::sin(Rad(targetCourseDeg)) * vt;

    const geodesy::Inverse inv = geodesy::GreatCircleInverse(ToDegrees(own), ToDegrees(target));
    const double a = Rad(inv.courseDeg);
    const double tx = std::cos(a) * inv.distanceNm * 1851.851852;
    const double ty = std::sin(a) * inv.distanceNm * 1851.851852;

    const double dvx = ovx - tvx, dvy = ovy - tvy;
    const double q = dvx * dvx + dvy * dvy;
    const double rx = 0.0 - tx, ry = 0.0 - ty;  // own start minus target start
    const double t = q >= 1e-8 ? -(rx * dvx + ry * dvy) / q : 0.0;

    cpaNm = static_cast<float>(std::hypot(rx + dvx * t, ry + dvy * t) * 0.00054);
    tcpaMinutes = static_cast<float>(t / 60.0);
}

bool SegmentNearPosition(const IntPoint& a, const IntPoint& b, const IntPoint& p, double limitNm,
                         const PixelToPositionFn& toPosition, const geodesy::UnitPoint& ownShip) {
    if (!toPosition) return false;
    const double bx = double(b.x) - a.x, by = double(b.y) - a.y;
    const double lengthSq = bx * bx + by * by;
    // A zero-length segment is its start point (no division by zero).
    double t = lengthSq > 0.0 ? ((double(p.x) - a.x) * bx + (double(p.y) - a.y) * by) / lengthSq : 0.0;
    t = std::min(1.0, std::max(0.0, t));
    const IntPoint foot{TruncateToInt32(a.x + t * bx), TruncateToInt32(a.y + t * by)};

    const geodesy::LatLon pPos = ToDegrees(toPosition(p));
    const geodesy::LatLon fPos = ToDegrees(toPosition(foot));
    const double d1 = geodesy::GreatCircleInverse(pPos, fPos).distanceNm;
    const double d2 = geodesy::GreatCircleInverse(pPos, ToDegrees(ownShip)).distanceNm;
    return (d1 < limitNm && limitNm < d2) || (d2 < limitNm && limitNm < d1);
}

ShipOffsets CalcSensorOffsets(const ShipDimensions& ship, bool position1Active) {
    const double gb = position1Active ? ship.gps_bow1 : ship.gps_bow2;
    const double gs = position1Active ? ship.gps_stbd1 : ship.gps_stbd2;
    const double L = ship.boat_length;
    const double W = ship.boat_width * 0.5;
    const double halfL = ship.boat_length / 2;  // integer division, truncating

    ShipOffsets o;
    o.antennaToBowM = static_cast<float>(gb);
    o.antennaToSternM = static_cast<float>(L - gb);
    o.antennaToStarboardM = static_cast<float>(W - gs);
    o.antennaToPortM = static_cast<float>(W + gs);

    o.bowNm = Nm(gb);
    o.starboardShoulderNm = Nm(std::hypot(W - gs, gb - 2 * W));
    o.starboardQuarterNm = Nm(std::hypot(W - gs, -(L - gb)));
    o.portQuarterNm = Nm(std::hypot(W + gs, -(L - gb)));
    o.portShoulderNm = Nm(std::hypot(W + gs, gb - 2 * W));

    o.bowAngle = Angle(-gs, gb);
    o.starboardShoulderAngle = Angle(W - gs, gb - 2 * W);
    o.starboardQuarterAngle = Angle(W - gs, -(L - gb));
    o.portQuarterAngle = -Angle(W + gs, -(L - gb));
    o.portShoulderAngle = -Angle(W + gs, gb - 2 * W);

    o.transducerNm = Nm(std::hypot(gb - ship.dpt_bow, gs));
    o.transducerAngle = Angle(-gs, gb - ship.dpt_bow);
    o.conningNm = Nm(std::hypot(gb - ship.conn_bow, gs - ship.conn_stbd));
    o.conningAngle = Angle(gs - ship.conn_stbd, gb - ship.conn_bow);
    o.antenna2ToConningNm =
        Nm(std::hypot(double(ship.gps_bow2) - ship.conn_bow, double(ship.gps_stbd2) - ship.conn_stbd));
    o.antenna2ToConningAngle = Angle(double(ship.gps_stbd2) - ship.conn_stbd, double(ship.gps_bow2) - ship.conn_bow);
    o.radarNm = Nm(std::hypot(gb - ship.radar_bow1, gs - ship.radar_stbd1));
    o.radarAngle = Angle(ship.radar_stbd1 - gs, gb - ship.radar_bow1);
    o.centreNm = Nm(std::hypot(gb - halfL, gs));
    o.centreAngle = Angle(gs, gb - halfL);
    return o;
}

WaypointTurnResult CalcWaypointTurnGeometry(const WaypointTurnInput& in) {
    WaypointTurnResult r;
    r.turnStart = r.turnEnd = r.arcCentre = in.position;

    const double A = in.previousLegCourse, B = in.legCourse;
    double h = (B + 180.0 - A) * 0.5;
    double bisector = 0.0;
    if (h > 90.0) {
        h = 180.0 - h;
        bisector = B + h;
    } else {
        bisector = B - h;
    }
    h = std::fabs(h);
    if (h == 0.0) h = 0.1;

    const double radiusNm = (in.turnRadius != 0 ? in.turnRadius : in.defaultTurnRadius) * 0.01;

    if (in.stopTime > 0) {
        r.invalidTurn = true;  // no turn at a stop
    } else {
        const double dc = radiusNm / std::sin(Rad(h));
        const double dw = std::sin(Rad(90.0 - h)) * dc;
        if (!in.lastAndNotDrawing) {
            r.turnStart = Direct(in.position, A + 180.0, dw);
            r.turnEnd = Direct(in.position, B, dw);
            r.arcCentre = Direct(in.position, bisector, dc);
        }
        double distance = 0.0, bearing = 0.0;
        BearingDistance(distance, bearing, r.turnStart, in.previousTurnEnd);
        if (OffCourse(bearing, A)) {
            r.invalidTurn = true;
            r.fitCheckFailed = true;
        }
        if (in.nextTurnStart) {
            BearingDistance(distance, bearing, *in.nextTurnStart, r.turnEnd);
            if (OffCourse(bearing, B)) {
                r.invalidTurn = true;
                r.fitCheckFailed = true;
            }
        }
    }

    if (r.invalidTurn)
        r.turnStart = r.turnEnd = r.arcCentre = in.position;
    else
        r.validBeforeMinRadius = true;

    const bool tooTight =
        in.turnRadius > 0 ? in.turnRadius < in.minimumTurnRadius : in.defaultTurnRadius < in.minimumTurnRadius;
    if (tooTight) r.invalidTurn = true;
    return r;
}

void CalcSensorOffsets() {
    const SettingsRecordData& s = SettingsRecord;
    ShipDimensions d;
    d.boat_length = s.boat_length;
    d.boat_width = s.boat_width;
    d.conn_bow = s.conn_bow;
    d.conn_stbd = s.conn_stbd;
    d.gps_bow1 = s.gps_bow1;
    d.gps_stbd1 = s.gps_stbd1;
    d.gps_bow2 = s.gps_bow2;
    d.gps_stbd2 = s.gps_stbd2;
    d.dpt_bow = s.dpt_bow;
    d.radar_bow1 = s.radar_bow1;
    d.radar_stbd1 = s.radar_stbd1;
    ShipOffsetTable = CalcSensorOffsets(d, Position1Active);
}

bool CalcWaypointTurn(int n, const geodesy::UnitPoint& editPosition) {
    if (CurrentRoute == nullptr || n < 0 || n >= RouteSlotCount) return false;
    R_typ& route = *CurrentRoute;
    WP_typ& wp = route.wp[n];
    if (n == 0) {
        wp.turnEndLon = wp.lon;
        wp.turnEndLat = wp.lat;
        return false;
    }
    if (n == route.count) {
        wp.turnStartLon = editPosition.lon;
        wp.turnStartLat = editPosition.lat;
        return false;
    }
    if (n > route.count) return false;

    const WP_typ& previous = route.wp[n - 1];
    WaypointTurnInput in;
    in.position = {wp.lon, wp.lat};
    in.previousLegCourse = previous.legCourse;
    in.legCourse = wp.legCourse;
    in.turnRadius = wp.turnRadius;
    in.defaultTurnRadius = route.defaultTurnRadius;
    in.stopTime = wp.stopTime;
    in.lastAndNotDrawing = route.mode != 2 && n == route.count - 1;
    in.previousTurnEnd = {previous.turnEndLon, previous.turnEndLat};
    if (n < route.count - 1 && n + 1 < RouteSlotCount) {
        const WP_typ& next = route.wp[n + 1];
        if (next.turnStartLon != 0 || next.turnStartLat != 0)
            in.nextTurnStart = geodesy::UnitPoint{next.turnStartLon, next.turnStartLat};
    }
    in.minimumTurnRadius = SettingsRecord.minimumTurnRadius;

    const WaypointTurnResult r = CalcWaypointTurnGeometry(in);
    wp.turnStartLon = r.turnStart.lon;
    wp.turnStartLat = r.turnStart.lat;
    wp.turnEndLon = r.turnEnd.lon;
    wp.turnEndLat = r.turnEnd.lat;
    wp.arcCentreLon = r.arcCentre.lon;
    wp.arcCentreLat = r.arcCentre.lat;
    wp.invalidTurn = r.invalidTurn ? 1 : 0;
    if (r.fitCheckFailed) InvalidTurnFlag = true;
    return r.validBeforeMinRadius;
}
