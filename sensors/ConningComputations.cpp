/*
 * Derives speeds, direction bits and rates of turn from the heading, and converts wind values for
 * display. UpdateConningComputations gathers the inputs and RunConningComputations works on them,
 * filling in own-ship fields whose sensors are silent and keeping heading histories in
 * ConningState between calls. The formulas take one call as one second, so the caller must keep
 * that pace. The order inside a run matters: speeds come before the status bits made from them,
 * and each previous heading is replaced only after its use.
 */
#include "sensors/ConningComputations.h"

#include <cmath>

#include "frame/core/SettingsRecord.h"
#include "sensors/OwnShipState.h"
#include "sensors/SensorCounters.h"

ConningModuleState ConningState;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegreesToRadians = kPi / 180.0;
constexpr double kMetresPerMile = 1852.0;

// The status word holds 12 bits: clearing any bit also clears bits 12 and above.
constexpr std::int32_t kStatusWordBits = 0xFFF;

void SetStatusBits(std::int32_t& word, std::int32_t bits) { word |= bits; }
void ClearStatusBits(std::int32_t& word, std::int32_t bits) { word &= ~bits & kStatusWordBits; }

// One pair of direction bits from a speed: none below the threshold, else the first for
// a positive speed and the second otherwise.
void SetDirectionPair(std::int32_t& word, double speedKn, std::int32_t positiveBit, std::int32_t negativeBit) {
    // Each branch also clears the opposite bit, so both directions are never set together. A speed
    // exactly at the threshold already counts as movement.
    if (std::fabs(speedKn) < kDirectionThresholdKn) {
        ClearStatusBits(word, positiveBit | negativeBit);
    } else if (speedKn > 0.0) {
        SetStatusBits(word, positiveBit);
        ClearStatusBits(word, negativeBit);
    } else {
        SetStatusBits(word, negativeBit);
        ClearStatusBits(word, positiveBit);
    }
}

void SetStatusBit(std::int32_t& word, std::int32_t bit, bool on) {
    if (on) {
        SetStatusBits(word, bit);
    } else {
        ClearStatusBits(word, bit);
    }
}

template <std::size_t N>
void Push(std::array<double, N>& history, double newest) {
    // The oldest value drops out at index 0 and the newest sits last; SmoothedRateOfTurn weights
    // by index and relies on this order.
    for (std::size_t i = 0; i + 1 < N; ++i) history[i] = history[i + 1];
    history[N - 1] = newest;
}

}  // namespace

// Signed shortest turn, positive to starboard. std::fmod keeps the sign of its first argument, so
// both corrections are needed: 350 to 10 gives -340, then 20, while 10 to 350 gives 340, then -20.
double HeadingChange(double fromDeg, double toDeg) {
    double d = std::fmod(toDeg - fromDeg, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d < -180.0) d += 360.0;
    return d;
}

// Splits the course speed into parts along and across the heading, then adds the turn to the bow
// and takes it from the stern. With a steady heading, 10 kn on a course 30 degrees to starboard of
// it gives 5 kn across at both ends and about 8.66 kn ahead.
ShipSpeedComponents ComputeTransverseSpeeds(double courseDeg, double speedKn, double previousHeadingDeg,
                                            double headingDeg, double shipLengthM) {
    const double v = speedKn / 3600.0;  // miles per second
    const double a = (courseDeg - headingDeg) * kDegreesToRadians;
    double t = 0.0, l = 0.0;
    if (v != 0.0) {
        t = v * std::sin(a);
        l = v * std::cos(a);
    }
    const double d = HeadingChange(previousHeadingDeg, headingDeg) * kDegreesToRadians;
    const double r = shipLengthM / kMetresPerMile * d;
    return ShipSpeedComponents{(t + r) * 3600.0, (t - r) * 3600.0, l * 3600.0};
}

// A weighted mean in which newer changes count more: the weights 0 to 20 add up to 210, and the
// factor 60 turns degrees per second into degrees per minute. A steady 0.5 gives a weighted sum of
// 105 and a rate of 30. Small means are cut to 0 first.
double SmoothedRateOfTurn(const std::array<double, 21>& meanChanges) {
    double sum = 0.0, weighted = 0.0;
    for (std::size_t i = 0; i < meanChanges.size(); ++i) {
        sum += meanChanges[i];
        weighted += static_cast<double>(i) * meanChanges[i];
    }
    if (std::fabs(sum / static_cast<double>(meanChanges.size())) < 0.15) return 0.0;
    const double rate = 60.0 * weighted / 210.0;
    // A second cut is needed because old changes weigh little: a single 4.2 in the oldest entry
    // has a mean of 0.2 and passes the first test, yet its weight is 0.
    return std::fabs(rate) <= 0.45 ? 0.0 : rate;
}

void RunConningComputations(ConningModuleState& state, const ConningInputs& in, OwnShipStateRecord& ship) {
    const double h = in.headingDeg;
    // A heading that is no number would poison every stored value from here on.
    if (!std::isfinite(h)) return;
    // The first run fills the histories with the present heading; starting from zeros would look
    // like a sudden turn.
    if (!state.started) {
        state.started = true;
        state.previousHeadingForSpeeds = h;
        state.previousHeadingForTurn = h;
        state.lastHeadings.fill(h);
        state.previousMeanHeading = h;
        state.headingChanges.fill(0.0);
        state.meanChanges.fill(0.0);
        state.smoothedRateOfTurn = 0.0;
    }

    // Speeds: each computed value stands in for its sensor while that sensor is silent.
    if (!(in.longitudinalFresh && in.bowTransverseFresh && in.sternTransverseFresh)) {
        const ShipSpeedComponents s =
            ComputeTransverseSpeeds(ship.cog1, ship.sog1, state.previousHeadingForSpeeds, h, in.shipLengthM);
        if (!in.longitudinalFresh) ship.longitudinalSpeed = static_cast<float>(s.longitudinal);
        if (!in.bowTransverseFresh) ship.transverseSpeed = static_cast<float>(s.bowTransverse);
        if (!in.sternTransverseFresh) ship.sternTransverseSpeed = static_cast<float>(s.sternTransverse);
    }
    // Stored even while all sensors are fresh, so when one falls silent the computed speed sees
    // one step of heading and not the change since the last computation.
    state.previousHeadingForSpeeds = h;

    std::int32_t& word = ship.statusWord;
    SetDirectionPair(word, ship.longitudinalSpeed, kStatusAhead, kStatusAstern);
    SetDirectionPair(word, ship.transverseSpeed, kStatusBowStarboard, kStatusBowPort);
    SetDirectionPair(word, ship.sternTransverseSpeed, kStatusSternStarboard, kStatusSternPort);
    SetStatusBit(word, kStatusRouteEnd, in.finalWaypointPassed);
    // Needs the first heading's counter at exactly -1 while the second's is 0 or more.
    SetStatusBit(word, kStatusOnHeading2, in.heading1Timeout == -1 && in.heading2Timeout >= 0);

    // Rate of turn over the last 9 seconds.
    Push(state.headingChanges, HeadingChange(state.previousHeadingForTurn, h));
    state.previousHeadingForTurn = h;
    // The history above is filled regardless of the sensor, so a full one is ready when the sensor
    // falls silent.
    if (!in.rateOfTurnFresh) {
        double sum = 0.0;
        for (const double c : state.headingChanges) sum += c;
        ship.rateOfTurn = static_cast<float>(6.0 * sum);
    }

    // Smoothed rate of turn from the mean of the last six headings. The stored headings
    // are brought within 180 degrees of the newest, so that the mean of 359 and 1 is 0,
    // not 180.
    double meanSum = h;
    for (double& previous : state.lastHeadings) {
        // The adjusted value is written back and may lie outside 0..360; HeadingChange folds it
        // again on the next run.
        previous = h + HeadingChange(h, previous);
        meanSum += previous;
    }
    const double mean = meanSum / static_cast<double>(state.lastHeadings.size() + 1);
    // Pushed only after the mean is taken, since `meanSum` already starts with `h` and would count
    // it twice.
    Push(state.lastHeadings, h);
    // The mean can also leave 0..360, so its change is folded: from 359 to -1 is no change.
    Push(state.meanChanges, HeadingChange(state.previousMeanHeading, mean));
    state.previousMeanHeading = mean;
    state.smoothedRateOfTurn = SmoothedRateOfTurn(state.meanChanges);
}

void UpdateConningComputations(bool finalWaypointPassed) {
    ConningInputs in;
    in.headingDeg = CourseUsed;
    in.shipLengthM = SettingsRecord.boat_length;
    // One sensor sentence gives the longitudinal and the bow transverse speed together.
    in.longitudinalFresh = OwnShipState.speedFresh > 0;
    // The results go back into the same OwnShipState fields the sensors use, so only these
    // freshness flags tell a measured value from a computed one.
    in.bowTransverseFresh = OwnShipState.speedFresh > 0;
    in.sternTransverseFresh = OwnShipState.sternSpeedFresh > 0;
    in.rateOfTurnFresh = OwnShipState.rotFresh > 0;
    in.finalWaypointPassed = finalWaypointPassed;
    in.heading1Timeout = SensorTimeouts[kCounterHeading1];
    in.heading2Timeout = SensorTimeouts[kCounterHeading2];
    RunConningComputations(ConningState, in, OwnShipState);
}

void ResetConningState() { ConningState = ConningModuleState{}; }

int WindArrowPicture(double trueWindSpeedMs) {
    // Each limit belongs to the stronger picture: 9.5 m/s gives 2.
    if (trueWindSpeedMs < 5.0) return 0;
    if (trueWindSpeedMs < 9.5) return 1;
    if (trueWindSpeedMs < 14.5) return 2;
    return 3;
}

// Counts the limits the speed exceeds, which gives 0 to 12. 6.0 m/s exceeds 0.2, 1.5, 3.3 and 5.4,
// so it is force 4; a speed equal to a limit stays in the lower force.
int BeaufortNumber(double windSpeedMs) {
    static constexpr double kLimits[] = {0.2, 1.5, 3.3, 5.4, 7.9, 10.7, 13.8, 17.1, 20.7, 24.4, 28.4, 32.6};
    int n = 0;
    for (const double limit : kLimits) {
        if (windSpeedMs > limit) ++n;
    }
    return n;
}

double WindValueInUnit(double windSpeedMs, WindUnit unit) {
    switch (unit) {
        case WindUnit::Knots:
            return windSpeedMs * 1.943846;
        case WindUnit::Beaufort:
            return BeaufortNumber(windSpeedMs);
        case WindUnit::MetresPerSecond:
            break;
    }
    return windSpeedMs;
}

// Expects the value already converted to the shown unit, because the limit of 10 applies to the
// displayed number.
int WindValueDecimals(double shownValue) { return shownValue < 10.0 ? 1 : 0; }

// One correction is enough while the inputs lie within 0..360. Heading 20 with true wind from 50
// gives -30, then 330. A relative angle of 0 gives 360, which is not folded to 0.
double WindArrowAngle(bool relative, double relativeWindAngleDeg, double headingDeg, double trueWindDirectionDeg) {
    double angle = relative ? 360.0 - relativeWindAngleDeg : headingDeg - trueWindDirectionDeg;
    if (angle < 0.0) angle += 360.0;
    return angle;
}
