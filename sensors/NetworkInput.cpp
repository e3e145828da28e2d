/*
 * Moves what four polled network inputs receive into per-channel text buffers for the parser, and
 * sends text back out through the same sockets. ConnectNetworkInputs opens each active input as a
 * TCP client or a UDP listener, so it has to run before ReceiveNetworkInputs finds anything to
 * read. Received TCP lines go straight to AppendNetPiece, while datagrams pass through
 * TakeDatagram, which picks the channel by port and sender or sets a sonar block aside. A failed
 * socket is not reopened on the spot: its closed state makes the next ConnectNetworkInputs call
 * open it again.
 */
#include "sensors/NetworkInput.h"

#include <cstring>

#include "frame/core/SettingsRecord.h"
#include "platform/win/Trace.h"

std::array<NetTextBuffer, kNetTextChannelCount> NetChannelText;
// Holds one block at a time: until the reader empties it, further sonar blocks are dropped, not
// queued.
std::vector<std::uint8_t> PendingSonarBlock;

namespace {

// Datagrams taken from one socket per display tick; the rest waits in the socket.
constexpr int kDatagramsPerReceive = 128;
// Lines taken from one TCP input per display tick.
constexpr int kLinesPerReceive = 512;
// Input 3 takes the larger sonar blocks.
constexpr std::size_t kInput3MaxDatagram = 2176;

// Input 3 accepts any size from 376 to 2176 bytes, the others just three exact sizes: a 1000-byte
// block starting with "83P" passes on input 3 and is refused on input 1.
bool IsSonarBlock(int k, const std::string& data) {
    if (data.size() < 3 || data.compare(0, 3, "83P") != 0) return false;
    if (k == 3) return data.size() >= 376 && data.size() <= kInput3MaxDatagram;
    return data.size() == 736 || data.size() == 1216 || data.size() == 2176;
}

// strnlen stops at the field's size, so a setting that fills its whole array without a closing
// zero is still read within bounds.
std::string SettingText(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

}  // namespace

bool AppendNetPiece(int n, const char* data, std::size_t length) {
    if (n < 0 || n >= kNetTextChannelCount) return false;
    NetTextBuffer& buffer = NetChannelText[std::size_t(n)];
    // Text ends at a zero byte, as it did in the receive buffer.
    const void* zero = std::memchr(data, 0, length);
    if (zero != nullptr) length = std::size_t(static_cast<const char*>(zero) - data);
    // Tested after the cut at the zero byte but before leading characters are skipped: "xxxxxxx$A"
    // has 9 characters and passes, though just "$A" is appended.
    if (length < kNetMinPiece) {
        ++buffer.ignoredPieces;
        return false;
    }
    std::size_t start = 0;
    while (start < length && data[start] != '$' && data[start] != '!') ++start;
    if (start == length) {
        ++buffer.ignoredPieces;
        return false;
    }
    // Bounded for every channel, the radar channels too: a peer flooding us must not grow
    // the buffer without end. Counted, so that the loss shows.
    if (buffer.Unparsed() > kNetTextLimit) {
        // The trace below appears for the first dropped piece and then for every thousandth, so a
        // lasting overflow does not flood the log.
        ++buffer.droppedPieces;
        buffer.droppedCharacters += length - start;
        if (buffer.droppedPieces == 1 || buffer.droppedPieces % 1000 == 0)
            platform::Trace("<NetworkInputs> channel " + std::to_string(kFirstNetChannel + n) + ": buffer full, " +
                            std::to_string(buffer.droppedPieces) + " pieces dropped");
        return false;
    }
    // The limit was checked against the text already waiting, not the sum: with 12287 characters
    // unparsed, a piece of 1000 still goes in and leaves 13287.
    buffer.text.append(data + start, length - start);
    return true;
}

NetworkInputs::NetworkInputs() = default;

NetworkInputs::~NetworkInputs() { CloseAll(); }

void NetworkInputs::CloseAll() {
    for (Input& input : inputs_) {
        input.tcp.Close();
        input.udp.Close();
    }
}

bool NetworkInputs::Send(int k, const std::string& text) {
    if (k < 1 || k > kNetworkInputCount) return false;
    Input& input = inputs_[std::size_t(k - 1)];
    if (input.udpMode || !input.tcpProto || input.tcp.State() != platform::SocketState::Connected) return false;
    if (input.tcp.SendText(text)) return true;
    // A peer that takes nothing more is no use to us: start again with a fresh connection.
    const std::string error = input.tcp.LastError().empty() ? "send failed" : input.tcp.LastError();
    // The error text was copied before this, so the report does not depend on what Close does to
    // the client's last error.
    input.tcp.Close();
    ReportError(k, error);
    return false;
}

bool NetworkInputs::SendToTransponder(int k, const std::string& text) {
    if (k < 1 || k > kNetworkInputCount) return false;
    Input& input = inputs_[std::size_t(k - 1)];
    if (!input.udpMode) return Send(k, text);
    // Port 0 means no VDO report has arrived since the listener was opened, so there is nowhere to
    // send yet.
    if (!input.udp.IsListening() || input.transponderPort == 0) return false;
    if (input.udp.SendTo(input.transponderAddress, input.transponderPort, text)) return true;
    ReportError(k, input.udp.LastError());
    return false;
}

bool NetworkInputs::IsUdpMode(int k) const {
    return k >= 1 && k <= kNetworkInputCount && inputs_[std::size_t(k - 1)].udpMode;
}

platform::SocketState NetworkInputs::State(int k) {
    if (k < 1 || k > kNetworkInputCount) return platform::SocketState::Closed;
    Input& input = inputs_[std::size_t(k - 1)];
    if (input.udp.IsListening()) return platform::SocketState::Listening;
    return input.tcp.State();
}

// An input that was never opened has tcpProto false and no listener, so it counts as closed and
// gets its first opening this way.
bool NetworkInputs::IsClosed(Input& input) {
    if (input.tcpProto) return input.tcp.State() == platform::SocketState::Closed;
    return !input.udp.IsListening();
}

void NetworkInputs::ReportError(int k, const std::string& error) {
    if (onSocketError) onSocketError(k, error);
}

void NetworkInputs::ConnectNetworkInputs() {
    for (int k = 1; k <= kNetworkInputCount; ++k) {
        // The index is zero-based: input 1 reads entry 12, input 4 entry 15. An inactive input is
        // skipped entirely, so a socket it still has open is not closed here.
        if (SettingsRecord.port_active[11 + k] == 0) continue;
        Input& input = inputs_[std::size_t(k - 1)];
        if (IsClosed(input)) {
            // Address and port are read just when the input is closed; a changed setting has no
            // effect on a socket that is still open.
            const std::string address = SettingText(SettingsRecord.tcp_adr[k - 1], sizeof SettingsRecord.tcp_adr[0]);
            const int port = SettingsRecord.tcp_port[k - 1];
            input.port = port;
            // Both sockets are closed because the new address may switch the mode, and a listener
            // left open would take precedence in State and ReceiveNetworkInputs.
            input.tcp.Close();
            input.udp.Close();
            // The old peer is forgotten, so SendToTransponder returns false on UDP until the next
            // VDO datagram names one.
            input.transponderAddress.clear();
            input.transponderPort = 0;
            if (address == "0.0.0.0") {
                input.tcpProto = false;
                input.udpMode = true;
                if (!input.udp.Listen(address, port)) ReportError(k, input.udp.LastError());
            } else {
                input.tcpProto = true;
                input.udpMode = false;
                if (!input.tcp.Connect(address, port)) ReportError(k, input.tcp.LastError());
            }
        }
        if (input.tcpProto && input.tcp.State() == platform::SocketState::Connected) {
            // A failed keep-alive is reported only if it left the socket closed; otherwise the
            // next call simply tries again.
            if (!input.tcp.SendText(kKeepAliveText) && input.tcp.State() == platform::SocketState::Closed)
                ReportError(k, input.tcp.LastError());
        }
    }
}

void NetworkInputs::TakeDatagram(int k, Input& input, const std::string& data, const std::string& sender,
                                 int senderPort) {
    const int ownChannel = k - 1;  // text buffer index of channel 11 + k
    // The transponder is the station that reports the own ship: what goes to the
    // transponder goes back there.
    if (data.find("VDO,") != std::string::npos) {
        // The latest sender wins, and this happens before the port is looked at, so it applies
        // whichever channel the datagram ends up in.
        input.transponderAddress = sender;
        input.transponderPort = senderPort;
    }
    if (input.port == kRadarNetworkPort) {
        if (sender == radarPeer1) {
            // Buffer 4 is channel 16 and buffer 5 channel 17. Datagrams from other senders on the
            // radar port fall through to the input's own channel.
            AppendNetPiece(4, data.data(), data.size());
            return;
        }
        if (sender == radarPeer2) {
            AppendNetPiece(5, data.data(), data.size());
            return;
        }
    } else if (input.port == kSonarPort) {
        // Sonar blocks are binary: one waits at a time, anything else on this port is dropped.
        if (PendingSonarBlock.empty() && IsSonarBlock(k, data)) PendingSonarBlock.assign(data.begin(), data.end());
        return;
    }
    AppendNetPiece(ownChannel, data.data(), data.size());
}

void NetworkInputs::ReceiveNetworkInputs() {
    for (int k = 1; k <= kNetworkInputCount; ++k) {
        Input& input = inputs_[std::size_t(k - 1)];
        if (input.udp.IsListening()) {
            const std::size_t maxBytes = k == 3 ? kInput3MaxDatagram : kNetPieceLength;
            std::string data, sender;
            int senderPort = 0;
            // The count is tested before ReceiveFrom, so at the limit no further datagram is taken
            // from the socket and lost.
            for (int i = 0;
                 i < kDatagramsPerReceive && input.udp.ReceiveFrom(data, maxBytes, &sender, nullptr, &senderPort); ++i)
                TakeDatagram(k, input, data, sender, senderPort);
            continue;
        }
        if (!input.tcpProto) continue;
        std::string line;
        for (int i = 0; i < kLinesPerReceive; ++i) {
            const platform::TcpLineClient::ReadResult r = input.tcp.ReceiveLine(line);
            if (r == platform::TcpLineClient::ReadResult::Line) {
                AppendNetPiece(k - 1, line.data(), line.size());
                continue;
            }
            if (r == platform::TcpLineClient::ReadResult::LineLimitExceeded)
                platform::Trace("<NetworkInputs> input " + std::to_string(k) + ": line limit exceeded, closed");
            // Any result other than a line ends this input's turn for the tick; the loop then goes
            // on with the next input.
            break;
        }
    }
}
