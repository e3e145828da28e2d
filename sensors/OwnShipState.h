#pragma once
// The own ship's navigation values, the sensors' alive counters and the operations that
// turn a received position into the own-ship position.
//
// Threads: the sentence handlers write these globals on the GUI thread, and GUI-thread
// code reads them directly. Every other thread (output thread, drawing workers) reads
// ReadOwnShipSnapshot(), which the GUI thread publishes under a mutex after each parse
// and each supervision tick, so that a reader never sees a latitude of one fix with the
// longitude of another.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "frame/core/OwnShipState.h"
#include "sensors/SensorCounters.h"

// The record is in frame/core/OwnShipState.h; the global OwnShipState is defined in
// frame/core/GlobalTables.cpp.

// The alive counters (SensorTimeouts) and their table are in sensors/SensorCounters.h.

// heading1 while headingFresh is not 0, else cog1.
extern float CourseUsed;
// Wind as last received: angle (degrees; a relative wind becomes a direction) and speed (m/s).
extern float WindAngle;
extern float WindSpeedMs;
// A wind sentence has come and the wind sensor has not timed out since: only then are
// WindAngle and WindSpeedMs a wind to show.
extern bool WindValid;

struct UtcClockRecord {
    std::int32_t year = 0;  // two or four digits as received
    std::int32_t month = 0;
    std::int32_t day = 0;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t second = 0;
    bool dateApplied = false;
};
extern UtcClockRecord UtcClock;

// "%02d%06.3f,%1s,%03d%06.3f,%1s" of the last primary fix.
extern std::string PositionText;

struct ReceivedPosition {
    std::int32_t lonDegrees = 0;
    std::int32_t latDegrees = 0;
    float lonMinutes = 0.0f;
    float latMinutes = 0.0f;
    char lonLetter = 0;         // 'E' or 'W'
    char latLetter = 0;         // 'N' or 'S'
    std::int32_t lonUnits = 0;  // chart engine units
    std::int32_t latUnits = 0;
};
// Slot 0: the own-position candidate; 1..5: survey positions.
extern std::array<ReceivedPosition, 10> ReceivedPositionSlot;

// Values of the main window that the position handling reads and writes.
struct SensorFrameLinks {
    bool drActive = false;              // dead reckoning is on: received fixes are ignored
    bool drLeaveAtNextFix = false;      // the supervision asks to leave dead reckoning
    bool drPanelHideRequested = false;  // set when dead reckoning was left at a fix
    bool position1Valid = false;        // Position 1 alive (kept by the display tick)
    bool positionUnchanged = false;     // the last primary fix equalled the one before
    bool replayButtonDown = false;      // every parsed sentence is dropped while set
};
extern SensorFrameLinks SensorFrame;

// Own-ship values read by other threads, all from one moment.
struct OwnShipSnapshot {
    OwnShipStateRecord state;
    float courseUsed = 0.0f;
    UtcClockRecord utc;
    std::string positionText;                                  // PositionText
    std::array<std::int32_t, kSensorCounterCount> counters{};  // SensorTimeouts
    std::uint64_t sequence = 0;                                // grows with every publication
};
// GUI thread: copies the globals above into the published snapshot.
void PublishOwnShipState();
// Any thread: the last published snapshot.
OwnShipSnapshot ReadOwnShipSnapshot();

// Puts every value of this header back to its start-up value (program start, tests).
void ResetOwnShipState();
// Start-up: the position the last save stored becomes the own ship's reference position.
void RestoreOwnPosition(double lonDegrees, double latDegrees);
// The navigator switched to dead reckoning: the position source becomes DR without a fix
// quality or satellites, and the snapshot is published.
void EnterDeadReckoning();
// Dead reckoning by hand: the navigator's course and speed go into the own ship, which
// dead reckoning moves on, and the snapshot is published at once so that the outputs
// never see the new course with an old speed or heading. `source` as DrCourseSource and
// DrSpeedSource: 'X' the value itself, 'D' a correction to the sensor's value; any
// other source changes nothing (nullopt).
// Course: 'X' `degrees` is the course (wrapped into 0..359); 'D' a correction limited
// to -30..30 added to the heading. The course is also the one the chart is turned by.
// Returns the course set (degrees, 0 <= course < 360).
std::optional<float> EnterDeadReckoningCourse(char source, int degrees);
// Speed over ground: 'X' `tenths` is the speed in 0.1 kn (limited to 0..999); 'D' a
// correction in 0.1 kn limited to -100..100 added to the speed through water (the
// result not below 0). Returns the speed set (knots).
std::optional<float> EnterDeadReckoningSpeed(char source, int tenths);

// True when x is above 360 or below 0.
bool IsAngleOutOfRange(float x);
// Converts received-position slot n to degrees (east and north positive). False when the
// minutes are not in 0..60, the position is beyond 180/90 degrees, exactly 0/0, or
// further north or south than 85 degrees. Slots above 0 (and slot 0 while dead
// reckoning) also get their engine-unit pair.
bool ConvertReceivedPosition(int n, double& lon, double& lat);
// Sentence codes passed to AcceptPositionFix.
enum PositionSentenceCode : int { kFixGNS = 0, kFixGGA = 1, kFixGLL = 2, kFixRMC = 3 };
// Takes the position in received-position slot 0 as a fix from `channel`; `fixTime` is
// UTC as a fraction of a day, utcHour/utcMinute/utcSecond the sentence's time.
// Returns 1 when the fix became the primary position, 0 when it was taken otherwise (as
// Position 2, or not at all while dead reckoning), -1 when the position failed its checks
// (the caller then reloads no alive counter).
// `position` is the parsed candidate (degrees, minutes, letters); it goes into slot 0
// only when it converts.
int AcceptPositionFix(int channel, int sentenceCode, const ReceivedPosition& position, double fixTime, int utcHour,
                      int utcMinute, int utcSecond);
// Number of times position1Lon/Lat were written by a primary fix (replay and tests use
// it to tell an accepted position from a fix that only primed the fix quality).
extern std::uint64_t PrimaryPositionWrites;
// Places the own ship on the last fix taken from the position source while there is no own
// position at all (a new installation's first start): the fix that only primed the fix
// quality. False, and nothing written, when a position exists, no fix was taken yet or the
// fix had no quality.
bool PlaceOwnShipOnPrimingFix();
