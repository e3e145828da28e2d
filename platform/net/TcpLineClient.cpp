#include "platform/net/TcpLineClient.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/net/NetAddress.h"

namespace platform {

namespace {
constexpr std::size_t kReadSize = 4096;
}

TcpLineClient::TcpLineClient(std::size_t lineLimit) : lineLimit_(lineLimit == 0 ? 1 : lineLimit) {}

TcpLineClient::~TcpLineClient() { Close(); }

void TcpLineClient::Fail(const std::string& what) {
    lastError_ = what;
    Close();
}

bool TcpLineClient::Connect(const std::string& ipv4, int port) {
    Close();
    lastError_.clear();
    sockaddr_in address{};
    fd_ = OpenIpv4Socket(ipv4, port, SOCK_STREAM, address, lastError_);
    if (fd_ < 0) return false;
    const int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        state_ = SocketState::Connected;
        return true;
    }
    if (errno == EINPROGRESS || errno == EINTR) {
        state_ = SocketState::Connecting;
        return true;
    }
    Fail(std::string("connect: ") + std::strerror(errno));
    return false;
}

void TcpLineClient::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    state_ = SocketState::Closed;
    pending_.clear();
}

SocketState TcpLineClient::State() {
    if (state_ != SocketState::Connecting) return state_;
    pollfd p{fd_, POLLOUT, 0};
    if (::poll(&p, 1, 0) <= 0) return state_;
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    if (error != 0) {
        Fail(std::string("connect: ") + std::strerror(error));
    } else {
        state_ = SocketState::Connected;
    }
    return state_;
}

bool TcpLineClient::SendText(std::string_view text) {
    if (State() != SocketState::Connected) return false;
    std::size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = ::send(fd_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A full send queue means the peer has not read for a long time; the short texts
        // we send are not worth blocking the GUI thread for.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
        Fail(std::string("send: ") + std::strerror(errno));
        return false;
    }
    return true;
}

TcpLineClient::ReadResult TcpLineClient::ReceiveLine(std::string& line) {
    line.clear();
    for (;;) {
        const std::size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            if (end + 1 > lineLimit_) {
                Fail("line limit exceeded");
                return ReadResult::LineLimitExceeded;
            }
            line.assign(pending_, 0, end + 1);
            pending_.erase(0, end + 1);
            return ReadResult::Line;
        }
        if (pending_.size() > lineLimit_) {
            Fail("line limit exceeded");
            return ReadResult::LineLimitExceeded;
        }
        const SocketState state = State();
        if (state == SocketState::Connecting) return ReadResult::None;
        if (state != SocketState::Connected) return ReadResult::Closed;

        char buffer[kReadSize];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n > 0) {
            pending_.append(buffer, std::size_t(n));
            continue;
        }
        if (n == 0) {
            Fail("closed by the peer");
            return ReadResult::Closed;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return ReadResult::None;
        Fail(std::string("recv: ") + std::strerror(errno));
        return ReadResult::Closed;
    }
}

}  // namespace platform
