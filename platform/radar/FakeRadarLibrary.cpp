/*
 * Plays a radar library without a radar: the calls that return a result store what they are given
 * under the mutex, bump their counter and return what the test has set. FireEvent and DeliverEcho
 * then run the stored callbacks on the calling thread. Counters and results are atomics outside
 * the mutex, so a test can read and set them while other threads make calls.
 */
#include "platform/radar/FakeRadarLibrary.h"

namespace platform::radar {

void FakeRadarLibrary::SetRadarAddress(const std::string& address, const std::string& port) {
    std::lock_guard<std::mutex> lock(mutex_);
    arguments_.address = address;
    arguments_.port = port;
}

std::int16_t FakeRadarLibrary::InitRivlinkFunc(const std::string& programName, const std::uint8_t options[2]) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        arguments_.programName = programName;
        arguments_.options[0] = options[0];
        arguments_.options[1] = options[1];
    }
    // Counted after the arguments are stored, so a test that sees the count rise already finds
    // them in LastArguments.
    ++initRivlinkCalls;
    return initRivlinkResult;
}

std::int16_t FakeRadarLibrary::InitRadarFunc(const std::string& sourceName, RadarEventCallback events) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        arguments_.sourceName = sourceName;
        // Stored even when initRadarResult is set to a failure, so FireEvent reaches the callback
        // after a failed call too.
        events_ = events;
    }
    ++initRadarCalls;
    return initRadarResult;
}

std::int16_t FakeRadarLibrary::InitRadarEchoFunc(RadarEchoCallback echoes) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        echoes_ = echoes;
    }
    ++initEchoCalls;
    return initEchoResult;
}

std::int16_t FakeRadarLibrary::RivlinkGetImoConnect(std::int32_t& value) {
    ++getConnectCalls;
    value = connected;
    return getConnectResult;
}

std::int16_t FakeRadarLibrary::RivlinkGetImoTxStby(std::int32_t& state) {
    ++getTransmitCalls;
    state = transmitState;
    return getTransmitResult;
}

std::int16_t FakeRadarLibrary::RivlinkPutImoTxStby(std::int32_t unit, std::int32_t state) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        arguments_.putUnit = unit;
        arguments_.putState = state;
    }
    ++putTransmitCalls;
    return putTransmitResult;
}

FakeRadarLibrary::Arguments FakeRadarLibrary::LastArguments() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return arguments_;
}

bool FakeRadarLibrary::FireEvent(std::int16_t event) const {
    RadarEventCallback events = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Copied out so that the callback runs unlocked: it may call back into this object, whose
        // methods take the same non-recursive mutex.
        events = events_;
    }
    if (events == nullptr) return false;
    events(event);
    return true;
}

bool FakeRadarLibrary::DeliverEcho(const EchoLine& line) const {
    RadarEchoCallback echoes = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        echoes = echoes_;
    }
    if (echoes == nullptr) return false;
    echoes(line);
    return true;
}

}  // namespace platform::radar
