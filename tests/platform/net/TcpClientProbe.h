#pragma once
// A plain TCP client on the loopback address for tests of servers: connects, reads with a
// bounded wait, and can stop reading (a stalled repeater). FreeTcpPort is in
// LoopbackAddress.h.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/platform/net/LoopbackAddress.h"

class TcpClientProbe {
public:
    TcpClientProbe() = default;
    ~TcpClientProbe() { Close(); }
    TcpClientProbe(const TcpClientProbe&) = delete;
    TcpClientProbe& operator=(const TcpClientProbe&) = delete;

    // Connects to 127.0.0.1:port (blocking; loopback answers at once). `receiveBuffer`
    // (bytes, 0 the system's) shrinks the client's window for tests of stalled clients.
    bool Connect(int port, int receiveBuffer = 0) {
        Close();
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in a = LoopbackAddress(port);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            Close();
            return false;
        }
        return true;
    }
    void Close() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    // Drops the connection with a reset instead of an orderly close.
    void Reset() {
        if (fd_ < 0) return;
        const linger abort{1, 0};
        setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        Close();
    }
    bool Send(const std::string& text) const {
        return fd_ >= 0 && send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size());
    }
    // Reads until `until` is in what was received (or the peer closed, or timeoutMs
    // passed); returns everything received so far.
    const std::string& ReadUntil(const std::string& until, int timeoutMs = 10000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (fd_ >= 0 && received_.find(until) == std::string::npos && !closed_) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            char buffer[4096];
            const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) {
                closed_ = true;
                break;
            }
            received_.append(buffer, static_cast<std::size_t>(n));
        }
        return received_;
    }
    // True when the peer closed the connection within timeoutMs (what it sent is kept).
    bool WaitClosed(int timeoutMs = 10000) {
        ReadUntil("\x01\x02never", timeoutMs);
        return closed_;
    }
    const std::string& Received() const { return received_; }
    void Forget() { received_.clear(); }

private:
    int fd_ = -1;
    std::string received_;
    bool closed_ = false;
};
