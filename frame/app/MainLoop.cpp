/*
 * Holds the shared state of the main loop and the small rules its timers apply. The state is plain
 * globals: the picture flags and the idle counter are atomics because drawing threads touch them,
 * the rest belongs to the GUI thread. The rules take their inputs as arguments and read none of
 * these globals, so the caller passes in the time, the last transfer day or the distance limit and
 * acts on the result. Ageing a target is the one rule that changes its argument.
 */
#include "frame/app/MainLoop.h"

#include <cmath>
#include <cstdio>

#include "frame/core/NavigationMath.h"

std::atomic<bool> MainPictureReported{false};
std::atomic<bool> MainRepaintReported{false};
std::atomic<bool> MiniPictureReported{false};
std::atomic<bool> ServerPictureReported{false};
std::atomic<int> ViewIdleSeconds{-1};

bool NewPositionData = false;
bool PositionReceived = false;
bool OwnPositionKnown = false;
bool AcknowledgeNextRequest = false;
bool MarinerDangerCheckPending = false;
bool DangerHighlightOn = false;
bool RouteCheckResultsPending = false;
bool DisplaySettingsChanged = false;
int DisplaySettingsDelay = 0;
// DtrPulseTicks belongs to the alarm port's outputs (sensors/AlarmOutputs.cpp).
int RelayPulseTicks = 0;
int AlarmSoundRequest = -1;
int TimeMarker = -1;
int HourTicks = 0;
int TransferCountdown = 0;
int TransferRetryCountdown = 0;
int LastTransferDay = -1;
bool ReplicationActive = false;
bool ToolImagesRecolourPending = false;
ViewExtent ChartExtent;
std::optional<StoreDrawLimit> ChartExtentWide;
std::chrono::system_clock::time_point LastSensorUpdate;
std::uint64_t InputCarriedOverTicks = 0;
std::uint64_t DisplayTickCount = 0;
double DisplayTickMaxMs = 0.0;
double DisplayTickLastMs = 0.0;
std::uint64_t DisplayTicksOver10Ms = 0;

// Steady clock, so a change of the system time does not disturb the measured intervals.
std::chrono::steady_clock::time_point ProgramStartTime = std::chrono::steady_clock::now();

double MillisecondsSinceStart() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - ProgramStartTime).count();
}

// ProgramStartTime keeps its value here. The atomics are cleared one by one, so another thread can
// see a half-reset set.
void ResetMainLoopState() {
    MainPictureReported = false;
    MainRepaintReported = false;
    MiniPictureReported = false;
    ServerPictureReported = false;
    ViewIdleSeconds = -1;
    NewPositionData = false;
    PositionReceived = false;
    OwnPositionKnown = false;
    AcknowledgeNextRequest = false;
    MarinerDangerCheckPending = false;
    DangerHighlightOn = false;
    RouteCheckResultsPending = false;
    DisplaySettingsChanged = false;
    DisplaySettingsDelay = 0;
    DtrPulseTicks = -1;
    RelayPulseTicks = 0;
    AlarmSoundRequest = -1;
    TimeMarker = -1;
    HourTicks = 0;
    TransferCountdown = 0;
    TransferRetryCountdown = 0;
    LastTransferDay = -1;
    ReplicationActive = false;
    ToolImagesRecolourPending = false;
    ChartExtent = ViewExtent{};
    ChartExtentWide.reset();
    InputCarriedOverTicks = 0;
    DisplayTickCount = 0;
    DisplayTickMaxMs = 0.0;
    DisplayTickLastMs = 0.0;
    DisplayTicksOver10Ms = 0;
    Position1Active = true;
}

// The order of the tests matters: kinds that match neither of the first two fall through to the
// AIS rules, including kind 3.
LostLimits TargetLostLimits(const Arpa_typ& target) {
    if (target.kind == kTargetAisStation) return {4500, 5400};
    if (target.kind >= 0 && target.kind <= 2) return {60, 90};
    const int status = target.ais.navStatus;
    // Moored, at anchor, aground or fixed: reports come seldom while it lies still.
    const bool lyingStill = status == 1 || status == 5 || status == 6 || status == 9 || target.ais.stat.epfd == 99;
    // Both conditions count: status 1 with sog 2.0 gives 420/600, but with sog 5.0 it gives
    // 120/180.
    if (lyingStill && target.sog <= 3.0f) return {420, 600};
    return {120, 180};
}

// Call once per second for each slot. The limits are exclusive: a kind 0 target turns "L" at age
// 61 and "X" at age 91. Nothing here takes a status back.
void AgeTarget(Arpa_typ& target, bool replayPaused, int lostRangeNm) {
    if (target.age < 0) target.age = 0;
    ++target.age;
    // A pause restarts the age, but a target already "L" can still become "X" below.
    if (replayPaused) target.age = 0;
    if (target.kind == kTargetSimulated) return;  // moved and freed by the caller
    const LostLimits limits = TargetLostLimits(target);
    if (target.age > limits.removeAfter) {
        target.status = 'X';
    } else if (target.age > limits.lostAfter && target.status != 'X') {
        // The test for "X" keeps a target marked for removal from falling back to "L".
        target.status = 'L';
    }
    // Lost beyond the distance limit, or lost, unmarked and not in alarm: remove it.
    if (target.status == 'L' &&
        (target.distance > static_cast<float>(lostRangeNm) || (target.activated == 0 && target.state < 4))) {
        // Beyond the distance limit even a target in alarm goes; within it, activation or a state
        // of 4 or more keeps it.
        target.status = 'X';
    }
}

std::string TransferNetworkPrefix(const std::string& address) {
    const auto first = address.find('.');
    if (first == std::string::npos) return {};
    const auto second = address.find('.', first + 1);
    if (second == std::string::npos) return {};
    return address.substr(0, second + 1);
}

int TransferNetworkScore(const std::string& prefix, const std::vector<std::string>& addresses) {
    int score = 0;
    for (const std::string& a : addresses) {
        // Leading octets only: "10.1." must not match "110.1.2.3" or "192.10.1.5".
        if (!prefix.empty() && a.rfind(prefix, 0) == 0) ++score;
        if (a == "127.0.0.1") --score;
    }
    return score;
}

// The start value -1 equals no tm_yday, so the first noon is due. The caller must store the day,
// or this stays true all hour.
bool NoonTransferDue(const std::tm& local, int lastTransferDay) {
    return local.tm_hour == 12 && local.tm_yday != lastTransferDay;
}

// Two shots within the same second get the same name.
std::string ScreenShotFileName(const std::tm& local) {
    char name[32];
    std::snprintf(name, sizeof name, "%02d%02d%02d%02d%02d%02d.jpg", (local.tm_year + 1900 - 2000) % 100,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return name;
}

// A base time ahead of now, as after the clock is set back, gives age 0.
std::int64_t LineOfPositionAge(std::int64_t takenAt, std::int64_t now) { return now > takenAt ? now - takenAt : 0; }
