#pragma once
// The docking conning computations: the ship's speed components and rates of turn that
// no sensor delivers (longitudinal speed, transverse speeds at bow and stern, rate of
// turn, smoothed rate of turn) and the direction bits of the own-ship status word. The
// display tick runs them on every tick that follows new sensor input or a second of the
// supervision, whether the conning window shows or not; the output thread and the
// own-ship vector read the results from the own-ship state. The time between two runs is
// taken as one second. Also the pure rules of the wind readout of the conning window.
// GUI thread only.
#include <array>
#include <cstdint>

#include "frame/core/OwnShipState.h"

// Speeds through the ship's axes, knots: positive to starboard and ahead.
struct ShipSpeedComponents {
    double bowTransverse = 0.0;
    double sternTransverse = 0.0;
    double longitudinal = 0.0;
};

// The change from heading `fromDeg` to heading `toDeg` (degrees), within -180..180:
// 359 to 1 is +2.
double HeadingChange(double fromDeg, double toDeg);

// Splits the speed over ground into its components along and across the ship and adds
// the transverse speed that turning gives at bow and stern.
// courseDeg: course over ground (degrees true); speedKn: speed over ground (knots);
// previousHeadingDeg, headingDeg: heading one second ago and now (degrees true);
// shipLengthM: length over all (metres); a turn moves bow and stern across by the length
// times the heading change (radians), the bow to the side of the turn.
ShipSpeedComponents ComputeTransverseSpeeds(double courseDeg, double speedKn, double previousHeadingDeg,
                                            double headingDeg, double shipLengthM);

// What one run needs besides the own-ship record.
struct ConningInputs {
    double headingDeg = 0.0;         // the heading in use (heading when fresh, else COG)
    double shipLengthM = 0.0;        // the boat_length setting
    bool longitudinalFresh = false;  // a sensor delivered the longitudinal speed
    bool bowTransverseFresh = false;
    bool sternTransverseFresh = false;
    bool rateOfTurnFresh = false;       // a sensor delivered the rate of turn
    bool finalWaypointPassed = false;   // route monitoring reports the route's end
    std::int32_t heading1Timeout = -1;  // alive counters of heading 1 and 2 (negative: lost)
    std::int32_t heading2Timeout = -1;
};

// Direction bits of the status word.
constexpr std::int32_t kStatusAhead = 0x4;
constexpr std::int32_t kStatusAstern = 0x8;
constexpr std::int32_t kStatusBowStarboard = 0x10;
constexpr std::int32_t kStatusBowPort = 0x20;
constexpr std::int32_t kStatusSternStarboard = 0x40;
constexpr std::int32_t kStatusSternPort = 0x80;
constexpr std::int32_t kStatusRouteEnd = 0x100;
constexpr std::int32_t kStatusOnHeading2 = 0x200;
// A speed below this (knots, magnitude) sets neither bit of its pair.
constexpr double kDirectionThresholdKn = 0.1;

// What lasts from one run to the next. Until the first run there is no heading: the
// first run starts every stored heading from the heading it is given, so that a ship
// lying on 270 does not seem to have turned 90 degrees in its first second.
struct ConningModuleState {
    bool started = false;
    double previousHeadingForSpeeds = 0.0;
    std::array<double, 9> headingChanges{};  // rate of turn: oldest first
    double previousHeadingForTurn = 0.0;
    std::array<double, 5> lastHeadings{};  // mean heading: oldest first
    std::array<double, 21> meanChanges{};  // D0 (oldest) .. D20 (newest)
    double previousMeanHeading = 0.0;
    double smoothedRateOfTurn = 0.0;  // degrees per minute, the last run's
};

// One run: writes the computed speeds (each only where its sensor is not fresh), the rate
// of turn (only when no rate-of-turn sensor is fresh) and the direction bits into `ship`,
// and the smoothed rate of turn into the state.
void RunConningComputations(ConningModuleState& state, const ConningInputs& in, OwnShipStateRecord& ship);

// The smoothed rate of turn of 21 changes of the mean heading, D0 oldest (degrees per
// minute): 0 while their mean is below 0.15 degree in magnitude, and values within
// +-0.45 become 0.
double SmoothedRateOfTurn(const std::array<double, 21>& meanChanges);

// The program's module state and its run over the global own-ship state: the heading in
// use is CourseUsed, the ship length the boat_length setting, the freshness and alive
// counters the sensors'. `finalWaypointPassed` comes from route monitoring.
extern ConningModuleState ConningState;
void UpdateConningComputations(bool finalWaypointPassed);
// Forgets the module state (program start, tests).
void ResetConningState();

// The wind readout
// The wind arrow picture (0..3) for the true wind speed (m/s): below 5, 9.5 and 14.5 m/s
// pictures 0, 1 and 2, else 3. The conning window adds its colour scheme's first picture.
int WindArrowPicture(double trueWindSpeedMs);
// The Beaufort number of a wind speed (m/s): how many of the limits 0.2, 1.5, 3.3 ... 32.6
// m/s it exceeds (0..12).
int BeaufortNumber(double windSpeedMs);
enum class WindUnit : int { MetresPerSecond = 0, Knots = 1, Beaufort = 2 };
// The value the wind readout shows for a speed in m/s.
double WindValueInUnit(double windSpeedMs, WindUnit unit);
// Decimals of the wind readout: one below 10, none from 10 upward.
int WindValueDecimals(double shownValue);
// The wind arrow's angle (degrees, 0..360, counter-clockwise): relative mode 360 - the
// relative wind angle, true mode heading - the true wind direction, 360 added when negative.
double WindArrowAngle(bool relative, double relativeWindAngleDeg, double headingDeg, double trueWindDirectionDeg);
