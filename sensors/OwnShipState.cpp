/*
 * Keeps the own ship's shared state and decides which received positions may change it.
 * AcceptPositionFix converts a candidate, picks its role as primary or second position, stores it,
 * and for a primary fix compares the computer clock. Sensor code works on the plain globals; other
 * readers get a locked copy, which is refreshed only when PublishOwnShipState runs. The operator's
 * dead-reckoning entries write the same globals and publish at once.
 */
#include "sensors/OwnShipState.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "platform/geodesy/Geodesy.h"
#include "sensors/OwnShipPosition.h"
#include "sensors/SensorAlarms.h"
#include "sensors/SensorConfig.h"
#include "sensors/SystemClock.h"

float CourseUsed = 0.0f;
float WindAngle = 0.0f;
float WindSpeedMs = 0.0f;
bool WindValid = false;
UtcClockRecord UtcClock;
std::string PositionText;
std::array<ReceivedPosition, 10> ReceivedPositionSlot{};
SensorFrameLinks SensorFrame;
// Counts own positions written from fixes, which lets the manual offset recognise a new fix.
// Restored and dead-reckoned positions do not count.
std::uint64_t PrimaryPositionWrites = 0;

namespace {

std::mutex g_snapshotMutex;
OwnShipSnapshot g_snapshot;
// The last primary fix in degrees, stored even when its quality kept it from moving the ship; 0, 0
// means none yet.
double g_previousFixLon = 0.0;
double g_previousFixLat = 0.0;

void ResetTimeouts() {
    StartSensorCounters();
    SensorTimeouts[kCounterOutsideAlarmSystem] = 0;
}

int SecondsOfDay(int h, int m, int s) { return h * 3600 + m * 60 + s; }

// The computer-clock step of a primary fix. The clock is set only from the configured
// serial source with setting enabled; from anywhere else only the offset is recorded,
// so that a network peer cannot move the station's clock.
void CompareWithComputerClock(int channel) {
    const bool datePending = UtcClock.day != 0 && !UtcClock.dateApplied;
    // At a full hour satellites is set to -1, which serves as a request to compare the time. From
    // 02:00 to 22:00 a clock less than two hours off still shows the same day, so the computer's
    // date can be kept.
    if (UtcClock.minute == 0 && UtcClock.second == 0 && UtcClock.hour >= 2 && UtcClock.hour <= 22)
        OwnShipState.satellites = -1;
    if (OwnShipState.satellites != -1 && !datePending) return;
    if (SensorSystemClock == nullptr) return;

    const SystemTimeUtc now = SensorSystemClock->Now();
    SystemTimeUtc target = now;
    if (datePending) {
        int year = UtcClock.year;
        // A two-digit year 24 becomes 2024, while 99 stays 99, fails the range check and leaves
        // the computer's date in the target.
        if (year < 70) year += 2000;
        if (year >= 2001 && year <= 2037 && UtcClock.month >= 1 && UtcClock.month <= 12 && UtcClock.day >= 1 &&
            UtcClock.day <= 31) {
            target.year = year;
            target.month = UtcClock.month;
            target.day = UtcClock.day;
        }
        // Set even for a date that failed the check, so it is not tried again with each fix. A
        // time request of -1 stays in place for the next fix.
        UtcClock.dateApplied = true;
    } else {
        OwnShipState.satellites = 0;
    }

    int offset =
        SecondsOfDay(UtcClock.hour, UtcClock.minute, UtcClock.second) - SecondsOfDay(now.hour, now.minute, now.second);
    // Brings the difference to the nearer side of midnight: a fix at 00:00:10 against a clock at
    // 23:59:50 gives -86380, which becomes 20 seconds.
    if (offset >= 43200) offset -= 86400;
    if (offset < -43200) offset += 86400;
    RecordedClockOffsetSeconds = offset;
    ClockOffsetRecorded = true;

    const bool timeClose =
        now.hour == UtcClock.hour && now.minute == UtcClock.minute && std::abs(now.second - UtcClock.second) <= 5;
    // A pending date is applied even when the time is already right; otherwise the date
    // would be marked applied without ever reaching the clock.
    const bool dateDiffers = target.year != now.year || target.month != now.month || target.day != now.day;
    if (timeClose && !dateDiffers) return;

    const int port = SensorSettings.clockSourcePort;
    // The configured port counts from 1 and the channel from 0, so COM1 is channel 0. The offset
    // has been recorded by now, whatever this decides.
    const bool allowed = SensorSettings.clockSetEnabled && port >= 1 && port <= 12 && channel == port - 1;
    if (!allowed) return;
    target.hour = UtcClock.hour;
    target.minute = UtcClock.minute;
    target.second = UtcClock.second;
    SensorSystemClock->SetTime(target);  // result ignored: the fix stands either way
}

}  // namespace

// Call this after a group of changes to the globals is complete; the lock then keeps state, clock,
// text and counters of one publication together.
void PublishOwnShipState() {
    std::lock_guard<std::mutex> lock(g_snapshotMutex);
    g_snapshot.state = OwnShipState;
    g_snapshot.courseUsed = CourseUsed;
    g_snapshot.utc = UtcClock;
    g_snapshot.positionText = PositionText;
    g_snapshot.counters = SensorTimeouts;
    ++g_snapshot.sequence;
}

OwnShipSnapshot ReadOwnShipSnapshot() {
    std::lock_guard<std::mutex> lock(g_snapshotMutex);
    return g_snapshot;
}

// Places the ship on the remembered fix once quality has become positive, without waiting for the
// next sentence. It acts only while the own position is still 0, 0, and counts as a fix so that
// the manual offset applies.
bool PlaceOwnShipOnPrimingFix() {
    if (OwnShipState.position1Lat != 0.0 || OwnShipState.position1Lon != 0.0) return false;
    if (OwnShipState.fixQuality <= 0 || (g_previousFixLon == 0.0 && g_previousFixLat == 0.0)) return false;
    OwnShipState.position1Lon = g_previousFixLon;
    OwnShipState.position1Lat = g_previousFixLat;
    OwnShipState.positionSource = 1;
    ++PrimaryPositionWrites;
    PublishOwnShipState();
    return true;
}

void ResetOwnShipState() {
    OwnShipState = OwnShipStateRecord{};
    ResetTimeouts();
    CourseUsed = 0.0f;
    WindAngle = 0.0f;
    WindSpeedMs = 0.0f;
    WindValid = false;
    UtcClock = UtcClockRecord{};
    PositionText.clear();
    ReceivedPositionSlot.fill(ReceivedPosition{});
    SensorFrame = SensorFrameLinks{};
    PrimaryPositionWrites = 0;
    g_previousFixLon = g_previousFixLat = 0.0;
    RecordedClockOffsetSeconds = 0.0;
    ClockOffsetRecorded = false;
    {
        std::lock_guard<std::mutex> lock(g_snapshotMutex);
        g_snapshot = OwnShipSnapshot{};
    }
}

// Does not publish or count as a fix; the position reaches readers with the next publication.
void RestoreOwnPosition(double lonDegrees, double latDegrees) {
    OwnShipState.position1Lon = lonDegrees;
    OwnShipState.position1Lat = latDegrees;
}

void EnterDeadReckoning() {
    OwnShipState.positionSource = kPositionSourceDeadReckoning;
    // With quality 0, AcceptPositionFix leaves the own position alone until a positive quality is
    // reported.
    OwnShipState.fixQuality = 0;
    OwnShipState.satellites = 0;
    PublishOwnShipState();
}

// Returns the course stored, or nothing for another source letter, in which case no state changes.
std::optional<float> EnterDeadReckoningCourse(char source, int degrees) {
    float course = 0.0f;
    if (source == 'X') {
        // The remainder keeps the sign of a negative entry, hence the added 360: -10 becomes 350
        // and 370 becomes 10.
        course = static_cast<float>(((degrees % 360) + 360) % 360);
    } else if (source == 'D') {
        // The entry is a correction to the heading, held to 30 degrees either way: 355 plus 10
        // wraps to 5.
        const float corrected = OwnShipState.heading1 + static_cast<float>(std::clamp(degrees, -30, 30));
        course = std::fmod(std::fmod(corrected, 360.0f) + 360.0f, 360.0f);
        // A heading that is not a finite number would come through fmod as no number; it gives
        // course 0 instead.
        if (!std::isfinite(course) || course >= 360.0f) course = 0.0f;
    } else {
        return std::nullopt;
    }
    OwnShipState.cog1 = course;
    CourseUsed = course;
    PublishOwnShipState();
    return course;
}

// Entries are in tenths of a knot: 125 by hand is 12.5 kn, and a correction of -20 on a log speed
// of 8 kn gives 6 kn.
std::optional<float> EnterDeadReckoningSpeed(char source, int tenths) {
    float speed = 0.0f;
    if (source == 'X') {
        speed = static_cast<float>(std::clamp(tenths, 0, 999)) * 0.1f;
    } else if (source == 'D') {
        speed = static_cast<float>(std::clamp(tenths, -100, 100)) * 0.1f + OwnShipState.speedThroughWater;
        // A correction larger than the log's speed stops the ship, never turns it round.
        if (!(speed > 0.0f)) speed = 0.0f;
    } else {
        return std::nullopt;
    }
    OwnShipState.sog1 = speed;
    PublishOwnShipState();
    return speed;
}

// False for a value that is not a number, so callers must test for that separately.
bool IsAngleOutOfRange(float x) { return x > 360.0f || x < 0.0f; }

// Turns slot n into signed degrees. Both outputs may already be written when it returns false, so
// use them only after true.
bool ConvertReceivedPosition(int n, double& lon, double& lat) {
    if (n < 0 || n >= int(ReceivedPositionSlot.size())) return false;
    ReceivedPosition& p = ReceivedPositionSlot[n];
    // Minutes must lie below 60: "4760.0" is not a position, and a wider range would
    // place the ship up to six degrees away.
    if (IsAngleOutOfRange(p.lonMinutes) || IsAngleOutOfRange(p.latMinutes) || p.lonMinutes >= 60.0f ||
        p.latMinutes >= 60.0f || !std::isfinite(p.lonMinutes) || !std::isfinite(p.latMinutes))
        return false;
    // Whole degrees plus minutes over 60: 53 degrees 30 minutes is 53.5.
    lon = p.lonDegrees + double(p.lonMinutes) / 60.0;
    lat = p.latDegrees + double(p.latMinutes) / 60.0;
    if (std::abs(std::trunc(lon)) > 180.0 || std::abs(std::trunc(lat)) > 90.0) return false;
    // 0, 0 stands for "no position" throughout the state, so it cannot be accepted as a fix.
    if (lon == 0.0 && lat == 0.0) return false;
    if (std::abs(lat) > 85.0) return false;
    // The limits above work on unsigned values; the sign comes last, and any letter other than W
    // or S counts as east or north.
    if (p.lonLetter == 'W') lon = -lon;
    if (p.latLetter == 'S') lat = -lat;
    if (n > 0 || SensorFrame.drActive) {
        p.lonUnits = geodesy::LonToUnits(lon);
        p.latUnits = geodesy::LatToUnits(lat);
    }
    return true;
}

// Returns -1 when the candidate is no position, 0 when it is valid but not primary or dead
// reckoning holds it back, and 1 when it was taken as primary. It does not publish the snapshot
// itself.
int AcceptPositionFix(int channel, int code, const ReceivedPosition& position, double fixTime, int utcHour,
                      int utcMinute, int utcSecond) {
    // Convert a copy first: a candidate that fails its checks leaves slot 0 as it was.
    const ReceivedPosition previous = ReceivedPositionSlot[0];
    ReceivedPositionSlot[0] = position;
    double lon = 0.0, lat = 0.0;
    if (!ConvertReceivedPosition(0, lon, lat)) {
        ReceivedPositionSlot[0] = previous;
        return -1;
    }

    if (SensorFrame.drActive) {
        // While dead reckoning is to continue, a valid fix ends here, before it can clear an alarm
        // or write a position.
        if (!SensorFrame.drLeaveAtNextFix) return 0;
        SensorFrame.drActive = false;
        SensorFrame.drLeaveAtNextFix = false;
        SensorFrame.drPanelHideRequested = true;
    }

    const bool fromPosition1 = FeedsSlot(kSlotPosition1, channel, code);
    const bool fromPosition2 = FeedsSlot(kSlotPosition2, channel, code);
    if (fromPosition1) ClearSensorAlarm(sensoralarm::kPosition1Lost);
    if (fromPosition2) ClearSensorAlarm(sensoralarm::kPosition2Lost);
    bool primary = false;
    bool second = false;
    if (SensorSettings.shipPosSwap && SensorTimeouts[kCounterPosition2] >= 0) {
        // Position 2 chosen as the primary position while it is alive: only its fixes move
        // the own ship, and Position 1 takes the place of the second position.
        primary = fromPosition2;
        second = fromPosition1;
    } else {
        // Position 2 takes over only when Position 1's counter has run below 0; until then its
        // fixes go to the second position.
        primary = fromPosition1 || (fromPosition2 && SensorTimeouts[kCounterPosition1] < 0);
        second = fromPosition2 || SensorFrame.position1Valid;
    }

    if (!primary) {
        if (second) {
            OwnShipState.position2Lon = lon;
            OwnShipState.position2Lat = lat;
        }
        return 0;
    }

    // Without a positive quality the ship stays put, but the steps below still run and remember
    // the fix for PlaceOwnShipOnPrimingFix.
    if (OwnShipState.fixQuality > 0) {
        OwnShipState.position1Lon = lon;
        OwnShipState.position1Lat = lat;
        // A fix ends dead reckoning as the position's source.
        OwnShipState.positionSource = 1;
        ++PrimaryPositionWrites;
    }
    // Fresh heading is preferred; course over ground stands in when there is none.
    CourseUsed = OwnShipState.headingFresh != 0 ? OwnShipState.heading1 : OwnShipState.cog1;
    OwnShipState.fixTime = fixTime;
    // Must come before the previous fix is overwritten, or the comparison would always find them
    // equal.
    SensorFrame.positionUnchanged = lon == g_previousFixLon && lat == g_previousFixLat;
    g_previousFixLon = lon;
    g_previousFixLat = lat;

    char text[64];
    // Zero padding keeps the field widths fixed: 53 degrees 30.5 N, 8 degrees 12.25 E gives
    // "5330.500,N,00812.250,E".
    std::snprintf(text, sizeof text, "%02d%06.3f,%c,%03d%06.3f,%c", position.latDegrees, double(position.latMinutes),
                  position.latLetter, position.lonDegrees, double(position.lonMinutes), position.lonLetter);
    PositionText = text;

    // The fix's own time is used only when the UTC time counter has run out. This has to precede
    // the clock comparison, which reads UtcClock.
    if (SensorTimeouts[kCounterUtcTime] < 0) {
        UtcClock.hour = utcHour;
        UtcClock.minute = utcMinute;
        UtcClock.second = utcSecond;
    }
    CompareWithComputerClock(channel);
    return 1;
}
