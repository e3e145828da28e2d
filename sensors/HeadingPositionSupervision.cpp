/*
 * Compares the two headings and the two positions once per tick and warns of low speed under track
 * steering. Tick turns each difference into a count of seconds through CountDifference, and
 * ReportDifference turns that count into raising or clearing an alarm. The two counts are the only
 * state kept between ticks; everything else arrives with the inputs, most of which
 * HeadingPositionInputsFromGlobals copies from the global records.
 */
#include "sensors/HeadingPositionSupervision.h"

#include <climits>
#include <cmath>

#include "frame/core/NavigationMath.h"
#include "frame/core/SettingsRecord.h"
#include "sensors/OwnShipState.h"
#include "sensors/SensorConfig.h"

namespace {

void Raise(ISensorAlarms* alarms, int code) {
    if (alarms != nullptr) alarms->RaiseAlarm(1000 + code, code, std::string());
}

void Clear(ISensorAlarms* alarms, int code) {
    if (alarms != nullptr) alarms->ClearAlarm(1000 + code, code);
}

// One second of a difference count: up while the difference is above the limit, back
// to 0 below 0.8 x limit, unchanged in between (so that a difference hovering at the
// limit neither raises nor clears the alarm). A source that just ran out resets it.
void CountDifference(int& count, int aliveA, int aliveB, double difference, double limit) {
    if (aliveA > kCompareAliveAbove && aliveB > kCompareAliveAbove) {
        if (difference > limit) {
            // Stops at INT_MAX, because signed overflow is undefined.
            if (count < INT_MAX) ++count;
        } else if (difference < 0.8 * limit) {
            // With the 2.5 degree limit this needs a difference below 2.0; one of 2.2 leaves the
            // count where it was.
            count = 0;
        }
    }
    // Only a counter reading exactly 0 resets. A source that is already negative, or between 1 and
    // 6, leaves the count frozen.
    if (aliveA == 0 || aliveB == 0) count = 0;
}

void ReportDifference(int count, int code, ISensorAlarms* alarms) {
    // Tested for equality so that the alarm is raised once; the count grows by one per tick and
    // cannot jump over the value.
    if (count == kDifferenceAlarmSeconds) Raise(alarms, code);
    if (count == 0) Clear(alarms, code);
}

}  // namespace

double DirectionDifferenceDeg(double a, double b) {
    // fmod removes whole turns before the short way is chosen: 350 and 20 differ by 330, which
    // becomes 30.
    double d = std::fmod(std::fabs(a - b), 360.0);
    if (d > 180.0) d = 360.0 - d;
    return d;
}

void HeadingPositionSupervision::Tick(const HeadingPositionInputs& in, ISensorAlarms* alarms) {
    if (in.trackSteeringFitted || in.gyroComparisonOn) {
        // With track steering fitted the configured limit applies, even if the gyro comparison is
        // on as well.
        const double limit = in.trackSteeringFitted ? in.headingLimitDeg : kGyroComparisonLimitDeg;
        const double difference = DirectionDifferenceDeg(in.heading1Deg, in.heading2Deg);
        CountDifference(gyroDiffCount_, in.heading1Alive, in.heading2Alive, difference, limit);
        ReportDifference(gyroDiffCount_, kHeadingDifferenceAlarm, alarms);
    }

    if (in.trackSteeringFitted) {
        double distanceNm = 0.0;
        double bearingDeg = 0.0;
        // Only worth computing while both positions are compared.
        if (in.position1Alive > kCompareAliveAbove && in.position2Alive > kCompareAliveAbove)
            BearingDistance(distanceNm, bearingDeg, in.position2, in.position1);
        // When a position is not compared the distance is still 0, but CountDifference tests the
        // same alive limits and then ignores it.
        CountDifference(positionDiffCount_, in.position1Alive, in.position2Alive, distanceNm, in.positionLimitNm);
        ReportDifference(positionDiffCount_, kPositionDifferenceAlarm, alarms);
    }

    if (in.trackSteeringFitted && in.trackSteeringSelected) {
        if (!in.trackGuardRunning && std::fabs(in.sogKn) < in.lowSpeedLimitKn)
            Raise(alarms, kLowSpeedAlarm);
        else
            Clear(alarms, kLowSpeedAlarm);
    } else {
        // Not selected (or no autopilot to steer with): no low-speed warning.
        Clear(alarms, kLowSpeedAlarm);
    }
}

HeadingPositionInputs HeadingPositionInputsFromGlobals() {
    HeadingPositionInputs in;
    in.position1Alive = SensorTimeouts[kCounterPosition1];
    in.position2Alive = SensorTimeouts[kCounterPosition2];
    in.heading1Alive = SensorTimeouts[kCounterHeading1];
    in.heading2Alive = SensorTimeouts[kCounterHeading2];
    const OwnShipStateRecord& o = OwnShipState;
    in.heading1Deg = o.heading1;
    in.heading2Deg = o.heading2;
    in.position1 = {geodesy::LonToUnits(o.position1Lon), geodesy::LatToUnits(o.position1Lat)};
    in.position2 = {geodesy::LonToUnits(o.position2Lon), geodesy::LatToUnits(o.position2Lat)};
    in.sogKn = o.sog1;

    const SettingsRecordData& s = SettingsRecord;
    in.headingLimitDeg = s.headingDifferenceLimit;
    // The setting counts hundredths of a mile: 25 becomes 0.25.
    in.positionLimitNm = static_cast<float>(s.positionDifferenceLimit * 0.01);
    in.lowSpeedLimitKn = s.minimumSpeed;
    in.gyroComparisonOn = s.HDTalarm != 0;
    in.trackSteeringFitted = SensorSlot[kSlotTrackControl].port != 0;
    return in;
}
