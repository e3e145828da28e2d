#pragma once
// The radar libraries' contract: what the radar link calls and what it relies on. A radar
// network library is initialised once per link; the radar library opens a named radar
// source, reports radar events through an event callback and, once asked, delivers echo
// lines through an echo callback. Both callbacks run on the library's own threads and stay
// registered for the life of the library (the callers route them, see sensors/RadarLink).
//
// Every call returns a signed 16-bit result, 0 for success. The process uses one library
// (ProcessRadarLibrary); tests install a fake in its place.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace platform::radar {

// One echo line as the library delivers it: `samples` points at `sampleCount` echo
// strengths (0..255) from the antenna outward; valid only during the echo callback.
struct EchoLine {
    std::uint16_t type = 1;  // 1 sweep
    const std::uint8_t* samples = nullptr;
    const std::uint8_t* secondSamples = nullptr;  // not used
    std::uint16_t sampleCount = 0;                // at most 1024
    std::uint16_t samplesPerRange = 0;            // samples spanning the range setting; 0 = 496
    std::uint16_t angle = 0;                      // 0..8192 antenna steps from the heading line
    std::uint16_t heading = 0;                    // ship's heading in antenna steps
    std::uint16_t rangeIndex = 0;                 // the radar's range setting
};

// Radar events reported through the event callback.
enum RadarEvent : std::int16_t {
    kRadarEventConnect = 0,  // the radar source is connected
    kRadarEventDisplayMode = 1,
    kRadarEventRange = 2,
    kRadarEventGain = 3,
    kRadarEventSeaClutter = 4,
    kRadarEventRainClutter = 5,
    kRadarEventPicture = 6,
    kRadarEventFunction = 7,
    kRadarEventPulse = 8,
    kRadarEventTransmitStandby = 9,  // the transmit state changed or was reported
    kRadarEventArpaMode = 10,
    kRadarEventModel = 11,
    kRadarEventTune = 12,
    kRadarEventBlind = 14,
    kRadarEventAntennaPosition = 15,
};

// Plain functions, as the libraries take them: they carry no context, so the caller routes
// them to whoever listens at the time.
using RadarEventCallback = void (*)(std::int16_t event);
using RadarEchoCallback = void (*)(const EchoLine& line);

// Transmit states 0 and 1 are standby; any other state transmits.
constexpr bool IsStandbyState(int state) { return state == 0 || state == 1; }

class IRadarLibrary {
public:
    IRadarLibrary();
    virtual ~IRadarLibrary() = default;
    IRadarLibrary(const IRadarLibrary&) = delete;
    IRadarLibrary& operator=(const IRadarLibrary&) = delete;

    // Distinct for every library made in the process (never reused), so that what was
    // done "once per process" can be tied to the library it was done with.
    std::uint64_t Id() const { return id_; }

    // Where the radar is reached: dotted IPv4 address and TCP port text. A network library
    // that finds its radars by itself may ignore it.
    virtual void SetRadarAddress(const std::string& address, const std::string& port) = 0;
    // Initialises the radar network for the program `programName` with two option bytes.
    virtual std::int16_t InitRivlinkFunc(const std::string& programName, const std::uint8_t options[2]) = 0;
    // Opens the radar source `sourceName`; its events go to `events` from now on.
    virtual std::int16_t InitRadarFunc(const std::string& sourceName, RadarEventCallback events) = 0;
    // Asks for echo lines; each arrives at `echoes`.
    virtual std::int16_t InitRadarEchoFunc(RadarEchoCallback echoes) = 0;
    // Connection state: nonzero while the radar is connected.
    virtual std::int16_t RivlinkGetImoConnect(std::int32_t& connected) = 0;
    // Transmit state; its low 16 bits are the state. Fails while the state is unknown.
    virtual std::int16_t RivlinkGetImoTxStby(std::int32_t& state) = 0;
    // Asks the radar of `unit` to go to transmit state `state`.
    virtual std::int16_t RivlinkPutImoTxStby(std::int32_t unit, std::int32_t state) = 0;

private:
    std::uint64_t id_;
};

// The library of this process: the one installed last, else the substitute that reaches a
// radar simulator over TCP (made on first use, stopped at process exit). Thread-safe.
std::shared_ptr<IRadarLibrary> ProcessRadarLibrary();
// Puts `library` in place of the process's library (nullptr: back to the substitute) and
// returns the one installed before (nullptr when that was the substitute). Tests only: a
// link already running keeps the library it started with.
std::shared_ptr<IRadarLibrary> InstallRadarLibrary(std::shared_ptr<IRadarLibrary> library);

}  // namespace platform::radar
