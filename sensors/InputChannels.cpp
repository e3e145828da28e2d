/*
 * Moves received bytes from the serial ports and the network text buffers into the sentence
 * parser, and turns the parser's result flags into pending requests and hook calls.
 * PollInputChannels sets the order: ports, sockets, then buffers, so that text the sockets deliver
 * can be parsed in the same tick. Ports and network channels share one numbering, in which the
 * network channels start at kFirstNetChannel.
 */
#include "sensors/InputChannels.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "sensors/NetworkInput.h"
#include "sensors/NmeaParser.h"
#include "sensors/OwnShipState.h"
#include "sensors/SerialInput.h"

namespace {

constexpr int kFurtherPiecesPerTick = 5;

// Parses a chunk of `channel`; sentences are handled unless the replay button is down.
int ParseInput(int channel, const char* chunk, std::size_t length) {
    return ParseNmeaChannel(channel, chunk, length, !SensorFrame.replayButtonDown);
}

}  // namespace

void PollComPort(int index) {
    platform::SerialPort* port = OpenedComPort(index);
    if (port == nullptr) return;
    platform::SerialLineStatus status;
    port->ClearErrors(status);
    // kSerialPollLimit must not exceed kSerialReceiveBufferSize, since this count bounds the read
    // into the buffer below.
    const std::size_t count = status.bytesWaiting < kSerialPollLimit ? status.bytesWaiting : kSerialPollLimit;

    if (IsAlarmRelayPort(index)) {
        if (status.AnyError() || status.bytesWaiting > 0) PressRemoteButton(*port);
        return;
    }
    if (count == 0) return;
    char buffer[kSerialReceiveBufferSize];
    long got;
    {
        // The lock covers the read alone; parsing and the hooks run after it is released.
        std::lock_guard<std::mutex> guard(port->Lock());
        got = port->Read(buffer, count);
    }
    if (got <= 0) return;
    ApplyParseResult(ParseInput(index, buffer, std::size_t(got)));
}

bool PollNetChannel(int n) {
    if (n < 0 || n >= kNetTextChannelCount) return false;
    NetTextBuffer& buffer = NetChannelText[std::size_t(n)];
    const std::size_t length = buffer.text.size();
    // A read position beyond the text would make the unsigned subtraction below wrap.
    if (length == 0 || length < buffer.readPosition) return false;
    std::size_t piece = length - buffer.readPosition;
    if (piece > kNetPieceLength) piece = kNetPieceLength;
    char chunk[kNetPieceLength + 1];
    std::memcpy(chunk, buffer.text.data() + buffer.readPosition, piece);
    chunk[piece] = '\0';
    buffer.readPosition += piece;
    ApplyParseResult(ParseInput(kFirstNetChannel + n, chunk, piece));
    return buffer.readPosition < buffer.text.size();
}

void PollNetChannels() {
    // Shared by all channels: a long text on the first one can use its own piece plus these five,
    // and each later channel still gets one.
    int budget = kFurtherPiecesPerTick;
    for (int n = 0; n < kNetTextChannelCount; ++n) {
        bool more = PollNetChannel(n);
        while (more && budget > 0) {
            --budget;
            more = PollNetChannel(n);
        }
        // Keep what was not parsed for the next tick instead of throwing it away; the
        // limit in AppendNetPiece keeps the buffer bounded.
        NetTextBuffer& buffer = NetChannelText[std::size_t(n)];
        // Removes the parsed front only; a read position beyond the text removes all of it.
        buffer.text.erase(0, std::min(buffer.readPosition, buffer.text.size()));
        buffer.readPosition = 0;
    }
}

void PollInputChannels(NetworkInputs* sockets) {
    for (int index = 0; index < kComPortCount; ++index)
        if (ComPorts[std::size_t(index)].opened) PollComPort(index);
    if (sockets != nullptr) sockets->ReceiveNetworkInputs();
    PollNetChannels();
}

void ApplyParseResult(int flags) {
    if ((flags & kParsePosition) != 0) {
        // While drActive is set a fix makes no request, but the hook still runs.
        if (!SensorFrame.drActive) {
            InputRequests.newPositionPending = true;
            InputRequests.positionReceived = true;
        }
        if (InputHooks.positionFixTaken) InputHooks.positionFixTaken();
    }
    if ((flags & kParseTargets) != 0) InputRequests.targetRedrawPending = true;
    if ((flags & kParseHeading) != 0 && InputHooks.headingTaken) InputHooks.headingTaken();
    if ((flags & kParseDepth) != 0) InputRequests.depthRefreshPending = true;
}
