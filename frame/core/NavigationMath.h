#pragma once
// Navigation computations shared by every navigation feature: bearing and distance,
// closest point of approach, the ship's reference-point offsets and the turn geometry
// of a route waypoint. Positions are engine units (2^30 = 90 degrees), distances
// nautical miles, courses and bearings degrees unless stated. GUI thread only.
#include <cstdint>
#include <functional>
#include <optional>

#include "frame/core/PlaneGeometry.h"
#include "platform/geodesy/Geodesy.h"

// Rhumb-line distance (NM) and bearing (degrees, (0, 360]: due north is 360) from
// `observer` to `target`. Equal positions give 0 and 0. The bearing takes the shorter
// way across the 180th meridian.
void BearingDistance(double& distanceNm, double& bearingDeg, const geodesy::UnitPoint& target,
                     const geodesy::UnitPoint& observer);

// Closest point of approach of the own ship and a target, in a flat local frame.
// Courses in degrees, speeds in knots. tcpaMinutes: time to the closest point
// (minutes, negative when the ships already separate); cpaNm: distance then (NM).
void CalcCpaTcpa(const geodesy::UnitPoint& own, float ownCourseDeg, float ownSpeedKn, const geodesy::UnitPoint& target,
                 float targetCourseDeg, float targetSpeedKn, float& tcpaMinutes, float& cpaNm);

// Converts a pixel of a chart view to a position (the view's PixelToPosition).
using PixelToPositionFn = std::function<geodesy::UnitPoint(const IntPoint&)>;

// True when the circle of `limitNm` around the pixel P separates the segment A-B
// (pixels of the same view) from the own ship: exactly one of "distance from P to
// the nearest point of A-B" and "distance from P to the own ship" is below the limit.
bool SegmentNearPosition(const IntPoint& a, const IntPoint& b, const IntPoint& p, double limitNm,
                         const PixelToPositionFn& toPosition, const geodesy::UnitPoint& ownShip);

// Ship dimensions of the settings record, metres. "bow" is the distance aft of the
// bow, "stbd" the distance to starboard of the centre line (negative to port).
struct ShipDimensions {
    std::int16_t boat_length = 0;
    std::int16_t boat_width = 0;
    std::int16_t conn_bow = 0;
    std::int16_t conn_stbd = 0;
    std::int16_t gps_bow1 = 0;
    std::int16_t gps_stbd1 = 0;
    std::int16_t gps_bow2 = 0;
    std::int16_t gps_stbd2 = 0;
    std::int16_t dpt_bow = 0;
    std::int16_t radar_bow1 = 0;
    std::int16_t radar_stbd1 = 0;
};

// Distances and bearings from the antenna of reference to the ship's reference points.
// Distances marked Nm are nautical miles (metres x 0.00054); angles are radians.
// Bow, shoulder, quarter, transducer and radar angles are relative bearings (0 ahead,
// positive to starboard) to be added to the heading; the conning, antenna-2 and
// centre angles have the opposite sign and are subtracted from the heading.
struct ShipOffsets {
    float antennaToBowM = 0, antennaToSternM = 0, antennaToStarboardM = 0, antennaToPortM = 0;
    float bowNm = 0, starboardShoulderNm = 0, starboardQuarterNm = 0, portQuarterNm = 0, portShoulderNm = 0;
    float bowAngle = 0, starboardShoulderAngle = 0, starboardQuarterAngle = 0, portQuarterAngle = 0,
          portShoulderAngle = 0;
    float transducerNm = 0, transducerAngle = 0;
    float conningNm = 0, conningAngle = 0;
    float antenna2ToConningNm = 0, antenna2ToConningAngle = 0;
    float radarNm = 0, radarAngle = 0;
    float centreNm = 0, centreAngle = 0;
};

// True while position 1 is the active position source (GPS antenna 1 is the antenna
// of reference). The display tick changes it and then recomputes ShipOffsetTable.
extern bool Position1Active;
// Written by the display tick through CalcSensorOffsets; read by the display tick and
// the overlay composition.
extern ShipOffsets ShipOffsetTable;

// The offsets for the hull outline: a pointed bow whose shoulders lie one beam aft of
// the bow. The antenna of reference is antenna 1 when position1Active, else antenna 2.
ShipOffsets CalcSensorOffsets(const ShipDimensions& ship, bool position1Active);

// What the turn geometry of one waypoint n (0 < n < count) of a route reads.
struct WaypointTurnInput {
    geodesy::UnitPoint position;         // the waypoint
    float previousLegCourse = 0;         // legCourse of waypoint n - 1 (degrees)
    float legCourse = 0;                 // legCourse of waypoint n (degrees)
    std::uint16_t turnRadius = 0;        // waypoint's radius (0.01 NM), 0 = route default
    std::int16_t defaultTurnRadius = 0;  // route's default radius (0.01 NM)
    std::int16_t stopTime = 0;           // minutes; a stop has no turn
    bool lastAndNotDrawing = false;      // n == count - 1 and the route mode is not 2
    geodesy::UnitPoint previousTurnEnd;  // turnEnd of waypoint n - 1
    // turnStart of waypoint n + 1 when n < count - 1 and that point is already set.
    std::optional<geodesy::UnitPoint> nextTurnStart;
    int minimumTurnRadius = 0;  // settings record minimum (0.01 NM)
};

struct WaypointTurnResult {
    geodesy::UnitPoint turnStart, turnEnd, arcCentre;
    bool invalidTurn = false;           // the waypoint's invalid-turn flag
    bool fitCheckFailed = false;        // a fit check failed: raise InvalidTurnFlag (panel "Invalid turn !")
    bool validBeforeMinRadius = false;  // valid after the fit checks: hide WpErrPanel if shown
};

// Turn start, turn end and arc centre of a waypoint and whether the turn fits.
WaypointTurnResult CalcWaypointTurnGeometry(const WaypointTurnInput& in);

// Set when a turn does not fit; the overlay composition shows WpErrPanel
// ("Invalid turn !") while it is set and clears it.
extern bool InvalidTurnFlag;

// Fills ShipOffsetTable from the ship dimensions of SettingsRecord and Position1Active.
void CalcSensorOffsets();

// Updates the turn points and invalid-turn flag of waypoint n of *CurrentRoute.
// n == 0: the first waypoint's turn end is its position. n == count (the point being
// placed while drawing): its turn start becomes `editPosition`. A next waypoint whose
// turn start is still (0, 0) has not been computed yet and is not checked against.
// Returns true when the turn was found valid by the fit checks (the caller then hides
// WpErrPanel if it is shown and lays out the floating panels again).
bool CalcWaypointTurn(int n, const geodesy::UnitPoint& editPosition);
