#pragma once
// The substitute for the radar libraries: it reaches a radar over the radar simulator
// protocol (RadarProtocol.h) instead of a radar network.
//
// - InitRivlinkFunc connects to the address set with SetRadarAddress (within 2 s) and
//   fails with -1 when the radar cannot be reached; while connected it succeeds at once.
// - From then on a thread of its own reads the radar's messages: the connection, and
//   each new event callback given to InitRadarFunc while connected, is reported as event
//   0; every status message (type 2) sets the transmit state from its byte 2 and is
//   reported as event 9; sweeps (type 1) go to the echo callback once InitRadarEchoFunc
//   gave one. A lost connection is tried again every 2 s (and reported as event 0 when
//   it is back) until the library is destroyed.
// - RivlinkPutImoTxStby sends a transmit request message (type 3) to the radar.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "platform/radar/RadarLibrary.h"
#include "platform/radar/RadarSocket.h"

namespace platform::radar {

class SimulatorRadarLibrary : public IRadarLibrary {
public:
    SimulatorRadarLibrary();
    ~SimulatorRadarLibrary() override;  // ends and joins the reading thread

    void SetRadarAddress(const std::string& address, const std::string& port) override;
    std::int16_t InitRivlinkFunc(const std::string& programName, const std::uint8_t options[2]) override;
    std::int16_t InitRadarFunc(const std::string& sourceName, RadarEventCallback events) override;
    std::int16_t InitRadarEchoFunc(RadarEchoCallback echoes) override;
    std::int16_t RivlinkGetImoConnect(std::int32_t& connected) override;
    std::int16_t RivlinkGetImoTxStby(std::int32_t& state) override;
    std::int16_t RivlinkPutImoTxStby(std::int32_t unit, std::int32_t state) override;

    // Sweep messages dropped for a sample count above 1024 or an angle above 8192.
    std::uint64_t DroppedMessages() const { return dropped_.load(); }

    static constexpr int kConnectTimeoutMs = 2000;
    static constexpr int kRetryIntervalMs = 2000;

private:
    void StopReader();
    void ReaderLoop(std::string address, std::string port);
    void Dispatch(const std::uint8_t* message);
    void ReportConnect();

    std::mutex initMutex_;  // one InitRivlinkFunc at a time
    mutable std::mutex mutex_;
    std::condition_variable retryWait_;
    std::string address_ = "127.0.0.1";
    std::string port_ = "4567";
    std::string connectedAddress_, connectedPort_;  // where the reader connects
    RadarEventCallback events_ = nullptr;
    RadarEchoCallback echoes_ = nullptr;
    bool stopReader_ = false;

    RadarSocket socket_;
    std::thread reader_;
    std::atomic<bool> connected_{false};
    std::atomic<bool> connectPending_{false};  // event 0 still to report to a new event callback
    std::atomic<int> transmitState_{-1};       // -1: no status message since connecting
    std::atomic<std::uint64_t> dropped_{0};
};

}  // namespace platform::radar
