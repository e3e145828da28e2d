#pragma once
// The network NMEA inputs 1..4 (each a line-mode TCP client or, for the address
// "0.0.0.0", a UDP listener) and the text buffers of the network channels 12..17 that
// the display tick parses. GUI thread only: the sockets are polled, not event driven.
//
// Each display tick: ReceiveNetworkInputs() takes what the sockets hold into the text
// buffers, then PollNetChannels() (sensors/InputChannels.h) parses them. Every second:
// ConnectNetworkInputs().
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/net/TcpLineClient.h"
#include "platform/net/UdpListener.h"
#include "sensors/InputChannels.h"

constexpr int kNetworkInputCount = 4;    // inputs 1..4: channels 12..15
constexpr int kNetTextChannelCount = 6;  // channels 12..17 (16, 17: radar network peers)
constexpr int kFirstNetChannel = 12;
// One piece handed to the parser, and the most one receive takes.
constexpr std::size_t kNetPieceLength = 1536;
// A piece is refused while this many characters wait unparsed in the channel's buffer.
constexpr std::size_t kNetTextLimit = 12287;
// Pieces shorter than this are not sentence text.
constexpr std::size_t kNetMinPiece = 9;
constexpr int kRadarNetworkPort = 10028;
constexpr int kSonarPort = 4040;
constexpr const char* kKeepAliveText = "<<>>";

// The text buffer of one network channel.
struct NetTextBuffer {
    std::string text;
    std::size_t readPosition = 0;  // characters already handed to the parser
    // Counters for the sensor status and traces; never reset while the program runs.
    std::uint64_t droppedPieces = 0;  // refused because the buffer was full
    std::uint64_t droppedCharacters = 0;
    std::uint64_t ignoredPieces = 0;  // shorter than 9 bytes or without '$' or '!'

    std::size_t Unparsed() const { return text.size() > readPosition ? text.size() - readPosition : 0; }
};
// Channel 12 + n is NetChannelText[n].
extern std::array<NetTextBuffer, kNetTextChannelCount> NetChannelText;

// The sonar profile block waiting for the display tick (empty: none).
extern std::vector<std::uint8_t> PendingSonarBlock;

// Takes one received piece for channel 12 + n: pieces below 9 bytes and pieces without
// '$' or '!' are ignored, the text from the first '$' or '!' on is appended unless the
// buffer already holds more than kNetTextLimit unparsed characters (then it is dropped
// and counted). True when appended.
bool AppendNetPiece(int n, const char* data, std::size_t length);

class NetworkInputs {
public:
    NetworkInputs();
    ~NetworkInputs();
    NetworkInputs(const NetworkInputs&) = delete;
    NetworkInputs& operator=(const NetworkInputs&) = delete;

    // The watchdog, once a second: (re)opens closed sockets of active inputs from the
    // settings ("port_active" 13..16, "tcp_adr", "tcp_port") and sends the keep-alive
    // "<<>>" on connected TCP inputs.
    void ConnectNetworkInputs();
    // Takes every line or datagram the sockets hold into the text buffers (the sockets'
    // data handlers). A TCP line beyond 1536 bytes or a lost peer closes the socket; the
    // watchdog reopens it.
    void ReceiveNetworkInputs();
    void CloseAll();
    // Sends `text` on input k's TCP connection (the AIS transponder, or the answer to a request
    // that came in on it). False
    // when input k is no connected TCP input, or when the send failed: that socket is then
    // closed and the watchdog connects it again.
    bool Send(int k, const std::string& text);
    // Sends `text` to the AIS transponder on input k: on a TCP input over its connection
    // (as Send), on a UDP input from the listening socket to the address and port the
    // transponder's own-ship report (VDO) last came from. False when there is no such
    // peer yet or the send failed (a UDP listener stays open: it still receives).
    bool SendToTransponder(int k, const std::string& text);

    // Input k = 1..4.
    bool IsUdpMode(int k) const;
    platform::SocketState State(int k);

    // The two peers of the partner radar network (dotted IPv4); their datagrams to the
    // radar network port go to channels 16 and 17.
    std::string radarPeer1 = "172.31.254.1";
    std::string radarPeer2 = "172.31.254.2";
    // Called with the input number and the error text when a socket fails; the main
    // window shows it in service mode.
    std::function<void(int input, const std::string& error)> onSocketError;

private:
    struct Input {
        platform::TcpLineClient tcp{kNetPieceLength};
        platform::UdpListener udp;
        bool udpMode = false;
        bool tcpProto = false;
        int port = 0;
        // UDP: where the transponder sends from (its VDO reports); port 0 none yet.
        std::string transponderAddress;
        int transponderPort = 0;
    };
    std::array<Input, kNetworkInputCount> inputs_;

    bool IsClosed(Input& input);
    void ReportError(int k, const std::string& error);
    void TakeDatagram(int k, Input& input, const std::string& data, const std::string& sender, int senderPort);
};
