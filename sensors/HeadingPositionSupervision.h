#pragma once
// Supervision of the two headings, the two positions and the speed while track steering
// is fitted, run once a second by the main window's 1-s timer on the GUI thread (after
// the sensor time-outs have been counted down, so that a counter that just ran out
// reads 0 here):
//   - heading difference: alarm key 1268, code 268;
//   - position difference: alarm key 1272, code 272;
//   - low speed while track steering is selected: alarm key 1277, code 277.
// The class reads only the values handed to Tick, so the frame decides where the
// track-steering state comes from; HeadingPositionInputsFromGlobals fills the rest.
#include <cstdint>

#include "platform/geodesy/Geodesy.h"
#include "sensors/SensorAlarms.h"

struct HeadingPositionInputs {
    // Alive counters of the sources (seconds; 0 = ran out on this tick, negative = lost
    // or absent): kCounterHeading1/2 and kCounterPosition1/2 of SensorTimeouts.
    int heading1Alive = -1;
    int heading2Alive = -1;
    int position1Alive = -1;
    int position2Alive = -1;
    float heading1Deg = 0.0f;      // primary heading, degrees true
    float heading2Deg = 0.0f;      // secondary heading, degrees true
    geodesy::UnitPoint position1;  // Position 1, engine units
    geodesy::UnitPoint position2;  // Position 2, engine units
    float sogKn = 0.0f;            // speed over ground, knots (sign ignored)

    // Limits.
    float headingLimitDeg = 0.0f;  // heading difference alarm limit, degrees
    float positionLimitNm = 0.0f;  // position difference alarm limit, nautical miles
    float lowSpeedLimitKn = 0.0f;  // track steering needs at least this SOG, knots

    bool gyroComparisonOn = false;       // compare the headings without track steering (2.5 degrees)
    bool trackSteeringFitted = false;    // an autopilot for track steering is connected
    bool trackSteeringSelected = false;  // the navigator chose track steering
    bool trackGuardRunning = false;      // a track-steering guard counter is running
};

// Heading limit used when the headings are compared without track steering (degrees).
constexpr float kGyroComparisonLimitDeg = 2.5f;
// Consecutive seconds over the limit before the difference alarm is raised.
constexpr int kDifferenceAlarmSeconds = 5;
// A source must have been alive for longer than this (alive counter, seconds) to be compared.
constexpr int kCompareAliveAbove = 6;

// Alarm codes; each alarm's key is 1000 + code.
constexpr int kHeadingDifferenceAlarm = sensoralarm::kHeadingDifference;
constexpr int kPositionDifferenceAlarm = sensoralarm::kPositionDifference;
constexpr int kLowSpeedAlarm = sensoralarm::kLowSpeed;

class HeadingPositionSupervision {
public:
    // One second of supervision. Raises and clears through `alarms`; with none connected
    // the counts still run. Raising happens once, on the tick a count reaches exactly 5;
    // a count of 0 clears its alarm on every tick.
    void Tick(const HeadingPositionInputs& in, ISensorAlarms* alarms);

    // Consecutive seconds with a too large difference (GyroDiffCount, PositionDiffCount).
    int GyroDiffCount() const { return gyroDiffCount_; }
    int PositionDiffCount() const { return positionDiffCount_; }
    void Reset() { gyroDiffCount_ = positionDiffCount_ = 0; }

private:
    int gyroDiffCount_ = 0;
    int positionDiffCount_ = 0;
};

// Difference of two directions the short way round (degrees, 0..180): 359 and 1 give 2.
double DirectionDifferenceDeg(double a, double b);

// The inputs as the sensor state and the settings give them: the alive counters from
// SensorTimeouts, headings, positions and SOG 1 from OwnShipState, the heading limit
// (headingDifferenceLimit), the position limit (positionDifferenceLimit, 0.01 NM), the
// low-speed limit (minimumSpeed, knots) and the gyro comparison (HDTalarm) from
// SettingsRecord. trackSteeringFitted is true when the autopilot's port (sensor slot
// kSlotTrackControl) is set. trackSteeringSelected and trackGuardRunning are the
// frame's state and stay false for the caller to fill.
HeadingPositionInputs HeadingPositionInputsFromGlobals();
