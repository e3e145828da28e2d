/*
 * Serves the radar library calls from a simulator reached over TCP. InitRivlinkFunc connects and
 * starts one reader thread, which cuts the stream into messages, hands sweeps and events to the
 * registered callbacks and reconnects after a loss. mutex_ guards the addresses, the callbacks and
 * the stop flag. Callbacks are copied out and called without it, so they may use methods that lock
 * it.
 */
#include "platform/radar/SimulatorRadarLibrary.h"

#include <chrono>
#include <vector>

#include "platform/radar/RadarProtocol.h"
#include "platform/win/Trace.h"

namespace platform::radar {

SimulatorRadarLibrary::SimulatorRadarLibrary() = default;

// The reader uses the members, so it has to be joined before they are destroyed.
SimulatorRadarLibrary::~SimulatorRadarLibrary() { StopReader(); }

void SimulatorRadarLibrary::SetRadarAddress(const std::string& address, const std::string& port) {
    // Takes effect at the next InitRivlinkFunc; a running reader keeps its own copy of the
    // address.
    std::lock_guard<std::mutex> lock(mutex_);
    address_ = address;
    port_ = port;
}

std::int16_t SimulatorRadarLibrary::InitRivlinkFunc(const std::string& /*programName*/,
                                                    const std::uint8_t /*options*/[2]) {
    // Keeps two callers from stopping and starting the reader at once. It is separate from mutex_,
    // which StopReader and the reader need in the meantime.
    std::lock_guard<std::mutex> init(initMutex_);
    std::string address, port;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        address = address_;
        port = port_;
        // The same address while connected keeps the running connection. After a loss connected_
        // is false, so a call then reconnects at once instead of waiting for the reader's next
        // retry.
        if (connected_ && address == connectedAddress_ && port == connectedPort_) return 0;
    }
    // The socket allows one thread to connect and read, so the old reader must be gone before
    // Connect. If that fails, no reader runs and nothing retries until the next call.
    StopReader();
    std::string error;
    if (!socket_.Connect(address, port, kConnectTimeoutMs, error)) {
        platform::Trace("<SimulatorRadarLibrary::InitRivlinkFunc> no radar at " + address + ":" + port + " (" + error +
                        ")");
        return -1;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        connectedAddress_ = address;
        connectedPort_ = port;
    }
    // Set before the thread starts; done later, this could wipe out a state the reader has already
    // received.
    transmitState_ = -1;
    connected_ = true;
    connectPending_ = true;
    reader_ = std::thread(&SimulatorRadarLibrary::ReaderLoop, this, address, port);
    return 0;
}

std::int16_t SimulatorRadarLibrary::InitRadarFunc(const std::string& /*sourceName*/, RadarEventCallback events) {
    // The simulator serves one radar whatever its name.
    {
        std::lock_guard<std::mutex> lock(mutex_);
        events_ = events;
    }
    // A listener that registers after the connection was made still gets its connect event, from
    // the reader's next pass.
    if (connected_) connectPending_ = true;
    return 0;
}

std::int16_t SimulatorRadarLibrary::InitRadarEchoFunc(RadarEchoCallback echoes) {
    if (echoes == nullptr) return -1;
    std::lock_guard<std::mutex> lock(mutex_);
    echoes_ = echoes;
    return 0;
}

std::int16_t SimulatorRadarLibrary::RivlinkGetImoConnect(std::int32_t& connected) {
    connected = connected_ ? 1 : 0;
    return 0;
}

std::int16_t SimulatorRadarLibrary::RivlinkGetImoTxStby(std::int32_t& state) {
    // Read once, so that the value tested is the value returned. It is negative from a connect
    // until the first status message.
    const int known = transmitState_;
    if (!connected_ || known < 0) return -1;
    state = known;
    return 0;
}

std::int16_t SimulatorRadarLibrary::RivlinkPutImoTxStby(std::int32_t unit, std::int32_t state) {
    if (!connected_) return -1;
    // Unit and state are cut to one byte each: 258 would go out as 2. The known state is not
    // changed here; it follows when the simulator sends a status message.
    const Message request = EncodeTransmitRequest(std::uint8_t(unit), std::uint8_t(state));
    return socket_.Send(request.data(), request.size(), 1000) ? 0 : -1;
}

// Ends the reader wherever it waits: notify_all cuts the retry pause short, Wake the socket waits.
// It joins the reader, so it must not be reached from a callback, which runs on that very thread.
void SimulatorRadarLibrary::StopReader() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex so that the reader cannot test the flag, miss the notification and
        // then sleep out the whole interval.
        stopReader_ = true;
    }
    retryWait_.notify_all();
    socket_.Wake();
    if (reader_.joinable()) reader_.join();
    socket_.Close();
    connected_ = false;
    transmitState_ = -1;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopReader_ = false;
    }
    // Cleared only after the join; left set, it would make the next Connect give up at once with
    // "stopped".
    socket_.ClearWake();
}

void SimulatorRadarLibrary::ReportConnect() {
    if (!connectPending_) return;
    RadarEventCallback events = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        events = events_;
    }
    // Without a listener yet the report waits for InitRadarFunc.
    if (events == nullptr || !connectPending_.exchange(false)) return;
    events(kRadarEventConnect);
}

void SimulatorRadarLibrary::ReaderLoop(std::string address, std::string port) {
    MessageAssembler assembler;
    std::vector<std::uint8_t> buffer(4 * kMessageSize);
    for (;;) {
        if (!socket_.IsOpen()) {
            connected_ = false;
            transmitState_ = -1;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // The flag is tested before waiting too, so a stop that came during a failed
                // Connect ends the thread here without a pause.
                retryWait_.wait_for(lock, std::chrono::milliseconds(kRetryIntervalMs), [this] { return stopReader_; });
                if (stopReader_) return;
            }
            std::string error;
            if (!socket_.Connect(address, port, kConnectTimeoutMs, error)) continue;
            platform::Trace("<SimulatorRadarLibrary> radar at " + address + ":" + port + " connected again");
            // Part of a message from the lost connection would otherwise be joined to the new
            // stream and shift the messages after it.
            assembler.Clear();
            connected_ = true;
            connectPending_ = true;
        }
        ReportConnect();
        std::size_t received = 0;
        // The 200 ms limit brings the loop back to ReportConnect even when the radar is silent, so
        // a late listener is served soon.
        switch (socket_.Read(buffer.data(), buffer.size(), received, 200)) {
            case RadarSocket::ReadResult::Data:
                assembler.Feed(buffer.data(), received, [this](const std::uint8_t* message) { Dispatch(message); });
                break;
            // Read has already closed the socket, so the next pass takes the reconnect branch
            // above.
            case RadarSocket::ReadResult::Closed:
                platform::Trace("<SimulatorRadarLibrary> radar at " + address + ":" + port + " lost");
                break;
            case RadarSocket::ReadResult::Woken: {
                std::lock_guard<std::mutex> lock(mutex_);
                if (stopReader_) return;
                break;
            }
            case RadarSocket::ReadResult::Timeout:
                break;
        }
    }
}

// Runs on the reader thread, so a slow callback holds up the reading. The samples point into the
// receive memory and are gone after the return.
void SimulatorRadarLibrary::Dispatch(const std::uint8_t* message) {
    const std::uint16_t type = MessageTypeOf(message);
    if (type == kSweepMessage) {
        const EchoLine line = DecodeSweep(message);
        if (!IsValidSweep(line)) {
            ++dropped_;
            return;
        }
        RadarEchoCallback echoes = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            echoes = echoes_;
        }
        if (echoes != nullptr) echoes(line);
    } else if (type == kStatusMessage) {
        // Stored before the event, so a listener that asks RivlinkGetImoTxStby from its callback
        // gets the new state. The event goes out for a repeated state as well.
        transmitState_ = message[kTransmitStateOffset];
        RadarEventCallback events = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            events = events_;
        }
        if (events != nullptr) events(kRadarEventTransmitStandby);
    }
}

}  // namespace platform::radar
