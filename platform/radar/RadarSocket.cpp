/*
 * Runs a TCP connection whose waits end on data, a deadline or a wake. Connect, Read and Send poll
 * the socket together with an eventfd, which Wake makes readable and which stays so until
 * ClearWake. The mutex guards the descriptor, so Close cannot take it away, or let its number be
 * reused, in the middle of a Send.
 */
#include "platform/radar/RadarSocket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/net/NetAddress.h"

namespace platform::radar {

namespace {

// Gives poll its timeout: -1 (no limit) for the far end that Deadline makes of a negative timeout,
// and 0 once the end has passed. Working from a fixed end keeps interrupted waits from adding up
// to more than the caller's limit.
int RemainingMs(std::chrono::steady_clock::time_point end) {
    if (end == std::chrono::steady_clock::time_point::max()) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    return left.count() < 0 ? 0 : int(left.count());
}

std::chrono::steady_clock::time_point Deadline(int timeoutMs) {
    if (timeoutMs < 0) return std::chrono::steady_clock::time_point::max();
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
}

}  // namespace

int ParsePort(const std::string& text) {
    // Five digits make at most 99999, so the sum below cannot overflow. "00080" gives 80; "70000"
    // passes this test but fails the range check at the end.
    if (text.empty() || text.size() > 5) return 0;
    int port = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return 0;
        port = port * 10 + (c - '0');
    }
    return port >= 1 && port <= 65535 ? port : 0;
}

// Nonblocking, so that ClearWake returns at once when no wake is pending.
RadarSocket::RadarSocket() : wakeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

RadarSocket::~RadarSocket() {
    Close();
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

bool RadarSocket::Connect(const std::string& address, const std::string& port, int timeoutMs, std::string& error) {
    Close();
    const int portNumber = ParsePort(port);
    if (portNumber == 0) {
        error = "not a port: " + port;
        return false;
    }
    sockaddr_in target{};
    const int fd = platform::OpenIpv4Socket(address, portNumber, SOCK_STREAM, target, error);
    if (fd < 0) return false;
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // EINPROGRESS is no failure: the handshake goes on and the poll below waits for its outcome.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0 && errno != EINPROGRESS) {
        error = std::string("connect: ") + std::strerror(errno);
        ::close(fd);
        return false;
    }
    const auto end = Deadline(timeoutMs);
    for (;;) {
        pollfd fds[2] = {{fd, POLLOUT, 0}, {wakeFd_, POLLIN, 0}};
        const int n = ::poll(fds, 2, RemainingMs(end));
        if (n < 0 && errno == EINTR) continue;
        // A pending wake wins even when the connection is ready at the same moment, so a stop is
        // not missed.
        if (n < 0 || fds[1].revents != 0 || n == 0) {
            error = n == 0 ? "connect: timed out" : n < 0 ? std::string("poll: ") + std::strerror(errno) : "stopped";
            ::close(fd);
            return false;
        }
        // A socket also becomes writable when the connection attempt failed; only SO_ERROR tells
        // the two apart.
        int socketError = 0;
        socklen_t length = sizeof socketError;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &socketError, &length);
        if (socketError != 0) {
            error = std::string("connect: ") + std::strerror(socketError);
            ::close(fd);
            return false;
        }
        break;
    }
    // The descriptor is published only once connected; until then Send from another thread finds
    // the socket closed and returns false.
    std::lock_guard<std::mutex> lock(mutex_);
    fd_ = fd;
    return true;
}

void RadarSocket::Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool RadarSocket::IsOpen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fd_ >= 0;
}

RadarSocket::ReadResult RadarSocket::Read(std::uint8_t* buffer, std::size_t capacity, std::size_t& received,
                                          int timeoutMs) {
    received = 0;
    // Only the reading thread changes the descriptor, so it needs no lock here.
    const int fd = fd_;
    if (fd < 0) return ReadResult::Closed;
    const auto end = Deadline(timeoutMs);
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        const int n = ::poll(fds, 2, RemainingMs(end));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            Close();
            return ReadResult::Closed;
        }
        // Looked at before the data, so a steady stream of sweeps cannot hold up a stop. Unread
        // bytes stay in the socket.
        if (fds[1].revents != 0) return ReadResult::Woken;
        if (n == 0) return ReadResult::Timeout;
        const ssize_t got = ::recv(fd, buffer, capacity, MSG_DONTWAIT);
        if (got > 0) {
            received = std::size_t(got);
            return ReadResult::Data;
        }
        // Readiness without data is no error, so wait again for the time left. A result of 0 means
        // the peer has closed and falls through to Close; `capacity` must therefore not be 0,
        // which would look the same.
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
        Close();
        return ReadResult::Closed;
    }
}

bool RadarSocket::Send(const std::uint8_t* data, std::size_t size, int timeoutMs) {
    // Held until all bytes are out, so messages from two threads cannot mix. Close waits for it,
    // at most about `timeoutMs` unless that is negative.
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ < 0) return false;
    const auto end = Deadline(timeoutMs);
    while (size > 0) {
        // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE that would
        // end the process.
        const ssize_t sent = ::send(fd_, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            data += sent;
            size -= std::size_t(sent);
            continue;
        }
        // A failed send leaves the socket open; closing it is up to the thread that reads.
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
        // Reached when the send buffer is full: wait for room, a wake or the deadline.
        pollfd fds[2] = {{fd_, POLLOUT, 0}, {wakeFd_, POLLIN, 0}};
        const int n = ::poll(fds, 2, RemainingMs(end));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || fds[1].revents != 0) return false;
    }
    return true;
}

void RadarSocket::Wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
}

void RadarSocket::ClearWake() {
    std::uint64_t value = 0;
    // One read sets the eventfd counter back to zero, however many times Wake was called.
    [[maybe_unused]] const ssize_t got = ::read(wakeFd_, &value, sizeof value);
}

bool RadarSocket::IsWoken() const {
    pollfd fd{wakeFd_, POLLIN, 0};
    return ::poll(&fd, 1, 0) > 0;
}

}  // namespace platform::radar
