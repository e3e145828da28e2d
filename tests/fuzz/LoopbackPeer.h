#pragma once
// The far end of a loopback TCP connection for the drivers of our socket readers: a
// listening socket the code under test connects to, or a client that connects to the
// code under test, each sending the input and closing its side so the reader sees the
// end. Non-blocking, so that a reader that stops taking bytes never blocks the driver.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline void MakeNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

inline sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A listening socket on 127.0.0.1 at a free port, made once per process.
class LoopbackListener {
public:
    LoopbackListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = Loopback(0);
        socklen_t len = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            std::perror("fuzz: loopback listener");
            std::abort();
        }
        port_ = ntohs(a.sin_port);
    }
    ~LoopbackListener() { ::close(fd_); }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;
    int Port() const { return port_; }
    // The connection made to it (blocks until one comes); -1 when accept fails.
    int Accept() const {
        const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) MakeNonBlocking(fd);
        return fd;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A client connected to 127.0.0.1:port; -1 when the connection is refused. A driver that
// closes first makes thousands of connections a second, each leaving its local port
// waiting out the close: when no port to the server is free (EADDRNOTAVAIL), the
// connection is tried again for up to a few seconds.
inline int ConnectLoopback(int port) {
    const sockaddr_in a = Loopback(port);
    for (int attempt = 0; attempt < 3000; ++attempt) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return -1;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) {
            MakeNonBlocking(fd);
            return fd;
        }
        const int error = errno;
        ::close(fd);
        if (error != EADDRNOTAVAIL) return -1;
        ::usleep(1000);
    }
    return -1;
}

// Sends what the socket takes now from data[sent..size); after the last byte the sending
// side is shut, so the reader sees the end. False once the peer is gone.
inline bool SendSome(int fd, const std::uint8_t* data, std::size_t size, std::size_t& sent) {
    while (sent < size) {
        const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        return false;
    }
    ::shutdown(fd, SHUT_WR);
    return true;
}

// Drops whatever the peer sent back; false once the peer closed.
inline bool DrainReceived(int fd) {
    std::uint8_t buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

}  // namespace fuzz
