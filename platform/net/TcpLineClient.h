#pragma once
// A TCP client in line mode: connects without blocking, sends text and hands the received
// bytes back one line at a time (a line ends with LF, which is kept). Polled by its owner
// on one thread (the GUI thread for the network inputs); not thread-safe.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

enum class SocketState { Closed, Connecting, Connected, Listening };

class TcpLineClient {
public:
    // lineLimit: the longest line taken (bytes, LF included); a longer line closes the
    // connection (LineLimitExceeded) so that a peer sending no line ends cannot grow the
    // buffer.
    explicit TcpLineClient(std::size_t lineLimit = 1536);
    ~TcpLineClient();
    TcpLineClient(const TcpLineClient&) = delete;
    TcpLineClient& operator=(const TcpLineClient&) = delete;

    // Starts connecting to a dotted IPv4 address. False when the address or port is not
    // valid or the connection failed at once; the state is then Closed.
    bool Connect(const std::string& ipv4, int port);
    void Close();
    // The current state; a pending connection that completed or failed is settled here.
    SocketState State();

    // Sends the text; false when not connected or the peer is gone (the socket closes).
    bool SendText(std::string_view text);

    enum class ReadResult {
        Line,               // `line` holds one line, LF included
        None,               // no complete line yet
        Closed,             // the peer closed or the connection failed; now Closed
        LineLimitExceeded,  // a line grew beyond the limit; now Closed
    };
    // Reads what the socket holds and returns the next complete line, if any.
    ReadResult ReceiveLine(std::string& line);

    const std::string& LastError() const { return lastError_; }

private:
    int fd_ = -1;
    SocketState state_ = SocketState::Closed;
    std::size_t lineLimit_;
    std::string pending_;  // received bytes not yet returned as lines (at most lineLimit_)
    std::string lastError_;

    void Fail(const std::string& what);
};

}  // namespace platform
