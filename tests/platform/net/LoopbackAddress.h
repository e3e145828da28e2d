#pragma once
// The loopback address for the socket peers of the tests, and free ports on it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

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
