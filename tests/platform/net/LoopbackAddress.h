#pragma once
// The loopback address for the socket peers of the tests, and free ports on it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <string>

// 127.0.0.1 at `port` (0: any port, for bind).
inline sockaddr_in LoopbackAddress(int port = 0) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A port on 127.0.0.1 of the socket type (SOCK_STREAM or SOCK_DGRAM) that is free at
// the moment of asking; -1 when the system gives none.
inline int FreeLoopbackPort(int type) {
    const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in a = LoopbackAddress();
    socklen_t length = sizeof a;
    int port = -1;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    close(fd);
    return port;
}

// A TCP port on 127.0.0.1 that is free at the moment of asking (-1: none).
inline int FreeTcpPort() { return FreeLoopbackPort(SOCK_STREAM); }
// A UDP port on 127.0.0.1 that is free at the moment of asking (-1: none).
inline int FreeUdpPort() { return FreeLoopbackPort(SOCK_DGRAM); }

// Connects to 127.0.0.1:`port` from the local address `from`, sends `request` and reads
// what comes back until the peer closes or `wait` has passed.
inline std::string AskLoopback(int port, const std::string& request, std::chrono::milliseconds wait,
                               const char* from = "127.0.0.1") {
    std::string answer;
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return answer;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in peer = LoopbackAddress(port);
    if (bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
        connect(s, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0) {
        (void)!send(s, request.data(), request.size(), MSG_NOSIGNAL);
        const auto deadline = std::chrono::steady_clock::now() + wait;
        char buffer[65536];
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{s, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            const ssize_t n = recv(s, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            answer.append(buffer, static_cast<std::size_t>(n));
        }
    }
    close(s);
    return answer;
}
