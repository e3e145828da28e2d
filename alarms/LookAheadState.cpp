/*
 * Turns the ship's course and speed into a closed guard polygon and holds the values that two
 * threads exchange. Inputs (own ship, parameters) are guarded by one mutex and results by another,
 * so handing over a ship position does not wait for a result being copied. Publish stores the
 * results of a pass together; TakeLists hands out the waiting lists and fixes which highlights
 * belong to them. The getters return copies, so callers hold no lock while using them.
 */
#include "alarms/LookAheadState.h"

#include <cmath>

double GuardHalfAngle(const LookAheadParameters& p, double distanceNm) {
    // The angle grows as the distance shrinks: 500 m is 0.27 NM, half of it 0.135 NM, so at 1 NM
    // the half-angle is atan(0.135), about 7.7 degrees, and at 0.5 NM about 15.1.
    if (p.corridorWidth != 0) {
        // Half the corridor (metres, 0.00054 NM per metre) seen from the look-ahead distance.
        return std::atan(p.corridorWidth * 0.00054 * 0.5 / distanceNm);
    }
    return geodesy::DegreesToRadians(p.sectorHalfAngle);
}

std::vector<geodesy::UnitPoint> BuildGuardPolygon(const LookAheadOwnShip& ship, const LookAheadParameters& p) {
    const double course = geodesy::DegreesToRadians(ship.course);
    // Nautical miles: 12 knots for 300 seconds gives 12 x 300 / 3600 = 1 NM.
    const double distance = ship.speed * (p.lookAheadTime / 3600.0);
    const double half = GuardHalfAngle(p, distance);
    const double turn = geodesy::DegreesToRadians(ship.turnWidening);
    // Only one edge is widened, by the sign: on course 90 with half-angle 10, a widening of -15
    // puts the port corner at 65 and leaves starboard at 100.
    const double port = ship.turnWidening < 0.0 ? turn : 0.0;
    const double starboard = ship.turnWidening >= 0.0 ? turn : 0.0;
    const geodesy::LatLon from = geodesy::FromUnits(ship.position);
    const auto at = [&](double bearing) {
        return geodesy::ToUnits(geodesy::GreatCircleDirect(from, geodesy::RadiansToDegrees(bearing), distance));
    };
    return {ship.position, at(course - half + port), at(course), at(course + half + starboard), ship.position};
}

void LookAheadState::SetOwnShip(const LookAheadOwnShip& ship) {
    std::lock_guard lock(stateLock_);
    ownShip_ = ship;
}

LookAheadOwnShip LookAheadState::OwnShip() const {
    std::lock_guard lock(stateLock_);
    return ownShip_;
}

LookAheadParameters LookAheadState::Parameters() const {
    std::lock_guard lock(stateLock_);
    return parameters_;
}

void LookAheadState::Publish(std::vector<geodesy::UnitPoint> polygon, std::vector<DangerHighlight> highlights,
                             DangerList dangers, DangerList cautions) {
    // One lock for the pass: a take never pairs these lists with another pass's highlights.
    std::lock_guard lock(listLock_);
    guardPolygon_ = std::move(polygon);
    highlights_ = std::move(highlights);
    // A second copy, because highlights_ may be cleared or replaced before the lists are taken.
    passHighlights_ = highlights_;
    lists_.Publish(std::move(dangers), std::move(cautions));
}

bool LookAheadState::TakeLists(DangerList& dangers, DangerList& cautions) {
    std::lock_guard lock(listLock_);
    if (!lists_.Take(dangers, cautions)) return false;
    takenHighlights_ = passHighlights_;
    return true;
}

std::vector<DangerHighlight> LookAheadState::TakenHighlights() const {
    std::lock_guard lock(listLock_);
    return takenHighlights_;
}

std::vector<geodesy::UnitPoint> LookAheadState::GuardPolygon() const {
    std::lock_guard lock(listLock_);
    return guardPolygon_;
}

void LookAheadState::SetGuardPolygon(const std::vector<geodesy::UnitPoint>& polygon) {
    if (polygon.empty()) return;
    std::lock_guard lock(listLock_);
    guardPolygon_ = polygon;
}

std::vector<DangerHighlight> LookAheadState::Highlights() const {
    std::lock_guard lock(listLock_);
    return highlights_;
}

void LookAheadState::SetHighlights(std::vector<DangerHighlight> highlights) {
    std::lock_guard lock(listLock_);
    highlights_ = std::move(highlights);
}

void LookAheadState::ClearHighlights() {
    std::lock_guard lock(listLock_);
    highlights_.clear();
}
