// Fuzz driver of the sentence input: framing, the handler table and the navigation
// handlers. The input is received text; a hash of it picks the input channel, the sensor
// slots that channel feeds and the chunk sizes, so that plain sentence logs are seeds as
// they stand. Serial channels get chunks as a port poll reads them (at most 1023 bytes),
// network channels get pieces as the sockets deliver them and are polled like the
// display tick does. Every other input is also replayed as a log file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "frame/core/Navtex.h"
#include "frame/core/SettingsRecord.h"
#include "sensors/NavigationHandlers.h"
#include "sensors/NetworkInput.h"
#include "sensors/NmeaParser.h"
#include "sensors/NmeaReplay.h"
#include "sensors/SensorConfig.h"
#include "sensors/SerialInput.h"
#include "sensors/SystemClock.h"

namespace {

// A clock that is never set: the handlers may compare with it and try to set it.
class FrozenClock : public ISystemClock {
public:
    SystemTimeUtc Now() const override { return {2026, 12, 12, 12, 0, 0}; }
    bool SetTime(const SystemTimeUtc&) override { return false; }
};
FrozenClock Clock;

// Small deterministic generator (splitmix64) for choices that need not be stable under
// mutation of single bytes.
struct Choices {
    std::uint64_t state;
    std::uint64_t Next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int Below(int n) { return int(Next() % std::uint64_t(n)); }
};

std::uint64_t Hash(const std::uint8_t* data, std::size_t size) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
    return h;
}

constexpr std::uint8_t kPositionCodes[] = {kCodeGNS, kCodeGGA, kCodeGLL, kCodeRMC, kCodePositionVDO};
constexpr std::uint8_t kCourseCodes[] = {kCodeCourseVTG, kCodeCourseRMC, kCodeCourseOSD, kCodeCourseVDO};
constexpr std::uint8_t kHeadingCodes[] = {kCodeHeadingHDT, kCodeHeadingOSD, kCodeHeadingVHW, kCodeHeadingVDO,
                                          kCodeHeadingTHS};
constexpr std::uint8_t kDepthCodes[] = {kCodeDepthDPT, kCodeDepthDBT};
constexpr std::uint8_t kWaterCodes[] = {kCodeWaterVHW, kCodeWaterOSD, kCodeWaterVBW};

template <std::size_t N>
void Assign(Choices& c, int slot, int channel, const std::uint8_t (&codes)[N]) {
    SensorSlot[std::size_t(slot)] = SensorSlotEntry{};
    // Now and then the slot is fed by another channel, so the source checks are run too.
    if (c.Below(8) == 0) return;
    SensorSlot[std::size_t(slot)].port = std::uint8_t((c.Below(6) == 0 ? c.Below(16) : channel) + 1);
    SensorSlot[std::size_t(slot)].code = codes[std::size_t(c.Below(int(N)))];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Choices c{Hash(data, size)};
    ResetSensorInput();
    ResetNavigationHandlers();
    for (auto& buffer : NetChannelText) buffer = NetTextBuffer{};
    SensorSystemClock = &Clock;

    const int channel = c.Below(kNmeaChannelCount);
    SensorSlot.fill(SensorSlotEntry{});
    Assign(c, kSlotPosition1, channel, kPositionCodes);
    Assign(c, kSlotPosition2, channel, kPositionCodes);
    Assign(c, kSlotCourse1, channel, kCourseCodes);
    Assign(c, kSlotCourse2, channel, kCourseCodes);
    Assign(c, kSlotHeading1, channel, kHeadingCodes);
    Assign(c, kSlotHeading2, channel, kHeadingCodes);
    Assign(c, kSlotWaterSpeed, channel, kWaterCodes);
    Assign(c, kSlotDepth, channel, kDepthCodes);
    for (int slot : {int(kSlotAis), int(kSlotWind), int(kSlotRoute), int(kSlotRadar1Targets), int(kSlotRadar1Cursor),
                     int(kSlotMonitorControl)})
        if (c.Below(2) == 0) SensorSlot[std::size_t(slot)].port = std::uint8_t(channel + 1);
    SensorSettings = SensorSettingsValues{};
    SensorSettings.backward = c.Below(4) == 0;
    SensorSettings.shipPosSwap = c.Below(4) == 0;
    SensorSettings.boatTransducer = float(c.Below(10));
    SensorSettings.draught = float(c.Below(10));
    SensorSettings.clockSetEnabled = c.Below(2) == 0;
    SensorSettings.clockSourcePort = std::uint8_t(c.Below(14));
    // NAVTEX input is mostly on, so that NRX sentences reach their handling; the ring
    // starts empty, so that a finding replays from its input alone.
    SettingsRecord.show_navtex = c.Below(4) == 0 ? 0 : 1;
    for (navtexmsgtyp& m : NavtexMessages) m = navtexmsgtyp{};
    NavtexRingPosition = c.Below(kNavtexRingSize);
    NavtexStations[0].idLetter1 = 'H';  // station 'H' on both frequencies, selected
    NavtexStations[0].idLetter2 = 'H';
    NavtexStations[0].selected = 1;

    const char* text = reinterpret_cast<const char*>(data);
    std::size_t pos = 0;
    if (channel < kFirstNetChannel) {
        while (pos < size) {
            // Mostly small reads, as a poll of a slow port gives, sometimes a full one.
            const std::size_t want = c.Below(4) == 0 ? kSerialPollLimit : std::size_t(1 + c.Below(64));
            const std::size_t n = std::min(want, size - pos);
            ApplyParseResult(ParseNmeaChannel(channel, text + pos, n));
            pos += n;
        }
    } else {
        const int net = channel - kFirstNetChannel;
        while (pos < size) {
            const std::size_t want = c.Below(4) == 0 ? kNetPieceLength : std::size_t(1 + c.Below(200));
            const std::size_t n = std::min(want, size - pos);
            AppendNetPiece(net, text + pos, n);
            pos += n;
            if (c.Below(3) == 0) PollNetChannels();
        }
        PollNetChannels();
    }

    // Every other input is also replayed as a captured log, the way nmeareplay and the
    // log tests read one: line by line, slots picked from what the text holds.
    if (c.Below(2) == 0)
        for (const ReplayFix& fix : ReplayNmeaLog(std::string_view(text, size))) FormatReplayFix(fix);
    SensorSystemClock = nullptr;
    return 0;
}
