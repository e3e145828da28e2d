/*
 * Works out the drawn positions from the reference position and advances that reference while
 * fixes are absent. Both rest on the same rhumb-line step. ComputeDrawnOwnPosition changes only
 * its own result, while the display functions write OwnShipState and then publish it; the status
 * word update does not publish.
 */
#include "sensors/OwnShipPosition.h"

#include <cmath>

#include "platform/geodesy/Geodesy.h"
#include "sensors/OwnShipState.h"

char DrCourseSource = 0;
char DrSpeedSource = 0;
bool PositionLatencyLong = false;

namespace {

// Moves a position (degrees) `distanceNm` along a rhumb line; a result that is no
// position leaves it where it was.
void MoveBy(double& lon, double& lat, double bearingDeg, double distanceNm) {
    // Written as a negated comparison so that a distance that is not a number also moves nothing.
    if (!(distanceNm > 0.0)) return;
    const geodesy::LatLon moved = geodesy::RhumbDirect(geodesy::LatLon{lat, lon}, bearingDeg, distanceNm);
    if (!std::isfinite(moved.lat) || !std::isfinite(moved.lon)) return;
    lon = geodesy::NormalizeLon(moved.lon);
    lat = moved.lat;
}

}  // namespace

void DeadReckon(double& lonDeg, double& latDeg, double courseDeg, double speedKn, double seconds) {
    if (!(speedKn > 0.0) || !(seconds > 0.0) || !std::isfinite(courseDeg)) return;
    // Knots times seconds over 3600 gives nautical miles: 12 kn for 1.5 s is 0.005 nm.
    MoveBy(lonDeg, latDeg, courseDeg, speedKn * seconds / 3600.0);
}

DrawnOwnPosition ComputeDrawnOwnPosition(const OwnShipStateRecord& s, const ShipOffsets& offsets, bool position1Active,
                                         bool latencyLong, double headingDeg) {
    DrawnOwnPosition p;
    p.lon2 = s.position2Lon;
    p.lat2 = s.position2Lat;
    if (position1Active) {
        p.lon = s.position1Lon;
        p.lat = s.position1Lat;
    } else {
        // Antenna 2 is the reference: its fix stands for both.
        p.lon = s.position2Lon != 0.0 || s.position2Lat != 0.0 ? s.position2Lon : s.position1Lon;
        p.lat = s.position2Lon != 0.0 || s.position2Lat != 0.0 ? s.position2Lat : s.position1Lat;
        p.lon2 = p.lon;
        p.lat2 = p.lat;
    }
    // Leaves before the radar position is set, so that stays 0, 0.
    if (p.lat == 0.0) return p;
    if (s.sog1 > 1.0f) {
        // The fix was taken a moment ago: draw where the ship is now.
        const double seconds = latencyLong ? 1.5 : 0.5;
        DeadReckon(p.lon, p.lat, s.cog1, s.sog1, seconds);
        if (p.lat2 != 0.0) DeadReckon(p.lon2, p.lat2, s.cog1, s.sog1, seconds);
    }
    // Copied before the conning offset is applied, because the radar offset also starts from the
    // reference antenna.
    p.radarLon = p.lon;
    p.radarLat = p.lat;
    // With heading 90 and both stored angles at 10 degrees, the radar lies on bearing 100 and the
    // conning position on bearing 80.
    MoveBy(p.radarLon, p.radarLat, headingDeg + geodesy::RadiansToDegrees(offsets.radarAngle), offsets.radarNm);
    // The conning and antenna-2 angles are stored against the heading's sense.
    MoveBy(p.lon, p.lat, headingDeg - geodesy::RadiansToDegrees(offsets.conningAngle), offsets.conningNm);
    if (p.lat2 != 0.0) {
        MoveBy(p.lon2, p.lat2, headingDeg - geodesy::RadiansToDegrees(offsets.antenna2ToConningAngle),
               offsets.antenna2ToConningNm);
    }
    return p;
}

void ManualPositionOffset::Apply(OwnShipStateRecord& s, std::uint64_t fixCount, bool panelShown) {
    if (fixCount == appliedTo_) return;
    // Marked as handled even while the panel is hidden; otherwise opening the panel later would
    // shift a fix that was already shown.
    appliedTo_ = fixCount;
    if (!panelShown) return;
    s.position1Lat += s.manualOffsetLat;
    s.position1Lon = geodesy::NormalizeLon(s.position1Lon + s.manualOffsetLon);
}

void PrepareOwnShipForDisplay(ManualPositionOffset& offset, bool panelShown) {
    OwnShipStateRecord& s = OwnShipState;
    offset.Apply(s, PrimaryPositionWrites, panelShown);
    if (s.cog1 < 0.0f || s.cog1 > 360.0f) s.cog1 = 0.0f;
    PublishOwnShipState();
}

void DeadReckonOwnShipOneSecond() {
    OwnShipStateRecord& s = OwnShipState;
    DeadReckon(s.position1Lon, s.position1Lat, s.cog1, s.sog1, 1.0);
    // A counter below 0 means its source has run out. Both must be lost before the source changes,
    // though the position above moves on every call.
    if (s.positionSource != kPositionSourceDeadReckoning && SensorTimeouts[kCounterPosition1] < 0 &&
        SensorTimeouts[kCounterPosition2] < 0)
        s.positionSource = kPositionSourceDeadReckoning;
    PublishOwnShipState();
}

void UpdateOwnShipStatusWord(std::int32_t set, std::int32_t clear) {
    // Clearing comes last, so a bit given in both masks ends up cleared.
    OwnShipState.statusWord = (OwnShipState.statusWord | set) & ~clear;
}
