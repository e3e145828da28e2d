#pragma once
// The loopback address for the socket peers of the tests, and free ports on it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <set>
#include <string>

// 127.0.0.1 at `port` (0: any port, for bind).
inline sockaddr_in LoopbackAddress(int port = 0) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A port of the socket type (SOCK_STREAM or SOCK_DGRAM) free on every address at the
// moment of asking; -1 when none is found. Drawn at random below the system's ephemeral
// range: a port the system hands out may be taken by another process's outgoing
// connection before the program under test binds it, and a drawn one is not handed out.
inline int FreeLoopbackPort(int type) {
    static std::mt19937 draw{std::random_device{}()};
    static std::set<int> handedOut;  // one port per call, however close the calls
    std::uniform_int_distribution<int> below(20000, 32767);
    const auto freeAt = [type](int port) {
        const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        sockaddr_in a = LoopbackAddress(port);
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(fd);
        return bound;
    };
    for (int attempt = 0; attempt < 64; ++attempt) {
        const int port = below(draw);
        if (!handedOut.count(port) && freeAt(port)) {
            handedOut.insert(port);
            return port;
        }
    }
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
