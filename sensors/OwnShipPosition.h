#pragma once
// Where the own ship is drawn and how it goes on without fixes. The sensors write the
// reference position (the active GPS antenna) into OwnShipState; the display tick asks
// here for the position it draws, hands to the look-ahead and shows: the antenna
// position carried ahead over the fix's latency and moved from the antenna to the
// conning position. Dead reckoning advances the reference position itself by course
// and speed while no fix arrives. GUI thread only (as the own-ship globals are).
#include "frame/core/NavigationMath.h"
#include "frame/core/OwnShipState.h"

// Position source of OwnShipState.positionSource: 1 GPS ... 11 dead reckoning.
constexpr int kPositionSourceGps = 1;
constexpr int kPositionSourceDeadReckoning = 11;

// Where dead reckoning takes course and speed from: 'X' entered by hand, 'D' the sensor
// value plus a correction, anything else the sensor alone.
extern char DrCourseSource;
extern char DrSpeedSource;
// Set by the position handling when the fix arrives late: the drawn position is carried
// 1.5 s ahead instead of 0.5 s.
extern bool PositionLatencyLong;

// Advances a position (degrees) along a rhumb line by `speedKn` knots for `seconds`
// along `courseDeg` (degrees true). Nothing moves at speed 0 or below.
void DeadReckon(double& lonDeg, double& latDeg, double courseDeg, double speedKn, double seconds);

struct DrawnOwnPosition {
    double lon = 0.0, lat = 0.0;    // own position (conning position), degrees
    double lon2 = 0.0, lat2 = 0.0;  // second position sensor's, degrees (0, 0 when none)
    // Radar 1's antenna, placed from the reference position by its offsets (the reference
    // point of radar targets); 0, 0 with no position.
    double radarLon = 0.0, radarLat = 0.0;
};

// The reference positions of `state` (antenna 1 and 2, degrees; antenna 2 stands for
// both while position 1 is not active) projected ahead along COG by the latency (1.5 s
// when `latencyLong`, else 0.5 s) when SOG is above 1 kn, then moved to the conning
// position by the antenna offsets (distance and a bearing against `headingDeg`); the radar
// antenna is placed from the same projected reference by its own offsets.
// A reference latitude of exactly 0 is no position: it is returned unmoved.
DrawnOwnPosition ComputeDrawnOwnPosition(const OwnShipStateRecord& state, const ShipOffsets& offsets,
                                         bool position1Active, bool latencyLong, double headingDeg);

// The manual offset (degrees north and east, entered on the offset panel) added once to
// each new fix; a position already offset (the same fix again, or a dead-reckoned
// position) is left alone. `fixCount` counts the primary fixes written.
class ManualPositionOffset {
public:
    void Apply(OwnShipStateRecord& state, std::uint64_t fixCount, bool panelShown);

private:
    std::uint64_t appliedTo_ = 0;
};

// What the display tick does to the sensors' own ship, so that the window writes no sensor
// record itself. The first two publish the own-ship snapshot afterwards.
//
// A new position for the display: the manual offset moves a new fix once (`panelShown`:
// the offset panel is shown), and a COG outside 0..360 becomes 0.
void PrepareOwnShipForDisplay(ManualPositionOffset& offset, bool panelShown);
// One second without a fix: the own position goes on by COG and SOG 1, and becomes a
// dead-reckoned position once both position sources are lost.
void DeadReckonOwnShipOneSecond();
// Sets and clears bits of the own ship's status word.
void UpdateOwnShipStatusWord(std::int32_t set, std::int32_t clear);
