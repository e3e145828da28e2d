#pragma once
// A scripted radar library for tests: each call is counted and gives the result set for
// it; the test plays the library's threads with FireEvent and DeliverEcho.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/radar/RadarLibrary.h"

namespace platform::radar {

class FakeRadarLibrary : public IRadarLibrary {
public:
    // Results of the next calls (0 = success).
    std::atomic<std::int16_t> initRivlinkResult{0};
    std::atomic<std::int16_t> initRadarResult{0};
    std::atomic<std::int16_t> initEchoResult{0};
    std::atomic<std::int16_t> getConnectResult{0};
    std::atomic<std::int16_t> getTransmitResult{0};
    std::atomic<std::int16_t> putTransmitResult{0};
    // Values the queries hand out.
    std::atomic<std::int32_t> connected{1};
    std::atomic<std::int32_t> transmitState{2};

    // Calls made so far.
    std::atomic<int> initRivlinkCalls{0};
    std::atomic<int> initRadarCalls{0};
    std::atomic<int> initEchoCalls{0};
    std::atomic<int> getConnectCalls{0};
    std::atomic<int> getTransmitCalls{0};
    std::atomic<int> putTransmitCalls{0};

    void SetRadarAddress(const std::string& address, const std::string& port) override;
    std::int16_t InitRivlinkFunc(const std::string& programName, const std::uint8_t options[2]) override;
    std::int16_t InitRadarFunc(const std::string& sourceName, RadarEventCallback events) override;
    std::int16_t InitRadarEchoFunc(RadarEchoCallback echoes) override;
    std::int16_t RivlinkGetImoConnect(std::int32_t& connected) override;
    std::int16_t RivlinkGetImoTxStby(std::int32_t& state) override;
    std::int16_t RivlinkPutImoTxStby(std::int32_t unit, std::int32_t state) override;

    // The arguments of the last calls.
    struct Arguments {
        std::string address, port, programName, sourceName;
        std::uint8_t options[2] = {0, 0};
        std::int32_t putUnit = -1, putState = -1;
    };
    Arguments LastArguments() const;

    // Calls the event callback given to InitRadarFunc on the calling thread; false when
    // there is none.
    bool FireEvent(std::int16_t event) const;
    // Calls the echo callback given to InitRadarEchoFunc; false when there is none.
    bool DeliverEcho(const EchoLine& line) const;

private:
    mutable std::mutex mutex_;
    Arguments arguments_;
    RadarEventCallback events_ = nullptr;
    RadarEchoCallback echoes_ = nullptr;
};

}  // namespace platform::radar
