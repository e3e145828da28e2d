#pragma once
// State and rules of the main loop: the flags through which the chart views report
// pictures (set on their drawing threads, read and cleared on the GUI thread), the
// counters and requests of the display tick and the 1 s supervision, and the pure
// rules of the timers (target ageing, the transfer-network check, the noon transfer,
// screen-shot names, the banner's look), kept apart from the window so that they can
// be tested alone.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "chartdisplay/ChartViewForDisplay.h"
#include "chartdisplay/IMarinerStore.h"
#include "frame/core/Arpa_typ.h"

// --- picture flags: written by the views' drawing threads, atomics -------------------
// The main view has reported its first picture (the start-up waits for it).
extern std::atomic<bool> MainPictureReported;  // a new main picture since the last tick
extern std::atomic<bool> MainRepaintReported;  // the main view asks to show its picture again
extern std::atomic<bool> MiniPictureReported;
extern std::atomic<bool> ServerPictureReported;
// Seconds since a chart command started a picture; -1 when none is pending.
extern std::atomic<int> ViewIdleSeconds;

// --- requests and counters of the display tick (GUI thread) --------------------------
extern bool NewPositionData;   // the polls took position data
extern bool PositionReceived;  // position data flows
extern bool OwnPositionKnown;
extern bool AcknowledgeNextRequest;  // the banner asks for the next acknowledge
extern bool MarinerDangerCheckPending;
// The main chart's danger hatching is on (switched with hysteresis around 1 kn).
extern bool DangerHighlightOn;
extern bool RouteCheckResultsPending;
extern bool DisplaySettingsChanged;
extern int DisplaySettingsDelay;  // seconds
extern int DtrPulseTicks;         // -1 idle; defined with the alarm port's outputs
extern int RelayPulseTicks;       // 0 idle
extern int AlarmSoundRequest;     // -1 handled, 0 sound on, 1 sound off
extern int TimeMarker;            // minute of the last per-minute work; -1/-999 force it
extern int HourTicks;             // 10 s ticks since the last hourly refresh
extern int TransferCountdown;     // 10 s ticks; 0 idle
extern int LastTransferDay;       // day of the year of the last noon transfer, -1 none
// 10 s ticks until routes the other station did not take are sent again; 0 none.
extern int TransferRetryCountdown;
extern bool ReplicationActive;
extern bool ToolImagesRecolourPending;
// The main chart window's geographic extent, taken with each new picture (engine units).
extern ViewExtent ChartExtent;
// That extent widened: where the mariner store draws its objects; none before the first
// picture.
extern std::optional<StoreDrawLimit> ChartExtentWide;
// Time of the last processed position data (also set each second while none flows).
extern std::chrono::system_clock::time_point LastSensorUpdate;
extern std::uint64_t InputCarriedOverTicks;  // ticks that left unparsed input for the next
extern std::uint64_t DisplayTickCount;
extern double DisplayTickMaxMs;  // longest display tick so far
extern double DisplayTickLastMs;
extern std::uint64_t DisplayTicksOver10Ms;  // ticks that took 10 ms or more

// When the main window was created (start-up timing traces).
extern std::chrono::steady_clock::time_point ProgramStartTime;
// Milliseconds since ProgramStartTime.
double MillisecondsSinceStart();

// Puts the values of this header back to their start values (program start, tests).
void ResetMainLoopState();

// --- target ageing ---------------------------------------------------------------------
enum TargetKindCode : std::int8_t { kTargetSimulated = 3, kTargetAisStation = 7 };
struct LostLimits {
    int lostAfter = 0;    // seconds until "L"
    int removeAfter = 0;  // seconds until "X"
};
// The ageing limits of a target by kind (0..2 radar, 3 simulated, 4.. AIS, 7 station).
LostLimits TargetLostLimits(const Arpa_typ& target);
// One second of ageing of a slot in use (status and age only; the removal and alarms
// are the caller's). lostRangeNm: the lost-target distance limit.
void AgeTarget(Arpa_typ& target, bool replayPaused, int lostRangeNm);

// --- the 10 s timer ----------------------------------------------------------------------
// The leading two octets of a dotted address with their dots ("192.168."); empty when
// the address has fewer than two dots.
std::string TransferNetworkPrefix(const std::string& address);
// +1 per address in the prefix's network (compared by leading octets), -1 per loopback
// address 127.0.0.1.
int TransferNetworkScore(const std::string& prefix, const std::vector<std::string>& addresses);
// True when the noon transfer is due: local hour 12 and no transfer yet on that day.
bool NoonTransferDue(const std::tm& local, int lastTransferDay);

// --- screen shots ------------------------------------------------------------------------
// "YYMMDDhhmmss.jpg" of a local time.
std::string ScreenShotFileName(const std::tm& local);

// --- line of position age ----------------------------------------------------------------
// Seconds between a line's base time and now (both seconds since the epoch); never
// negative. The line is dropped at 86401 seconds.
std::int64_t LineOfPositionAge(std::int64_t takenAt, std::int64_t now);
constexpr std::int64_t kLineOfPositionLifetime = 86401;
