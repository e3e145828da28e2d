#pragma once
// The radar link: where the radar overlay's sweeps come from. In simulator mode a thread
// of its own reads 2060-byte sweep messages from a radar simulator over TCP; otherwise
// the radar libraries' contract (platform/radar) reports events and delivers echo lines
// on threads of its own. Either way each sweep reaches the owner's AddSweep, and the
// link's state changes reach the owner's other calls. The redraw thread recomposes the
// radar picture whenever it is woken.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// One echo line as the radar delivers it: `samples` points at `sampleCount` echo
// strengths (0..255) from the antenna outward, valid only during the AddSweep call.
struct RadarSweepDescriptor {
    std::uint16_t type = 1;  // 1 sweep
    const std::uint8_t* samples = nullptr;
    const std::uint8_t* secondSamples = nullptr;  // not used
    std::uint16_t sampleCount = 0;                // at most 1024
    std::uint16_t samplesPerRange = 0;            // 0 = 496
    std::uint16_t angle = 0;                      // 0..8192 antenna steps; larger: ignored
    std::uint16_t heading = 0;                    // ship's heading in antenna steps
    std::uint16_t rangeIndex = 0;
};

namespace platform::radar {
struct EchoLine;
}
// The descriptor of an echo line; it points into the line's samples.
RadarSweepDescriptor SweepDescriptorOf(const platform::radar::EchoLine& line);

constexpr int kRadarSimulatorMessageSize = 2060;
constexpr int kRadarMaxSamples = 1024;
constexpr int kRadarAngleSteps = 8192;

// What the link needs of the radar manager. Calls come from the link's threads (or the
// radar library's): the owner makes them safe.
class IRadarLinkOwner {
public:
    virtual ~IRadarLinkOwner() = default;
    virtual void AddSweep(const RadarSweepDescriptor& sweep) = 0;
    virtual void OnConnected() = 0;
    // The link ended (closed connection, failed initialisation): the owner reports code 1.
    virtual void OnDisconnected() = 0;
    // A status text (the owner's callback code 4).
    virtual void ReportText(const std::string& text) = 0;
    // Event 9's transmit state (code 5; 0 or 1 standby).
    virtual void OnTransmitState(int state) = 0;
    // A chart view is attached and its radar overlay is on: sweeps are wanted.
    virtual bool WantsSweeps() const = 0;
};

// The link thread (`RadarThread`). GUI thread calls; the owner outlives the link.
class RadarLink {
public:
    explicit RadarLink(IRadarLinkOwner& owner);
    ~RadarLink();  // stops and joins
    RadarLink(const RadarLink&) = delete;
    RadarLink& operator=(const RadarLink&) = delete;

    // Stores the address, port and source name (defaults "127.0.0.1", "4567", "RADAR1")
    // and starts the thread: simulator mode connects to the simulator, library mode
    // initialises the radar libraries' contract with the source name.
    void Configure(const std::string& address, const std::string& port, const std::string& sourceName,
                   bool simulatorMode);
    // Tells the thread to stop and joins it within `boundMs`; true when it ended. No call
    // reaches the owner after Stop returned true.
    bool Stop(int boundMs = 3000);
    bool IsRunning() const;
    // -1 in simulator mode, when not running, or when the query fails; else the state.
    int GetTransmitState() const;
    // Simulator messages dropped as malformed (sample count above 1024, angle above 8192).
    std::uint64_t DroppedMessages() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
