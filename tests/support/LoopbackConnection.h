#pragma once
// A TCP connection to a server of the test on 127.0.0.1 from another loopback address, so
// that the server sees two stations on one machine. Header only.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/platform/net/LoopbackAddress.h"

namespace testsupport {

// Connects from the local address `from` (127.x.y.z) to 127.0.0.1:`port`: the socket, or
// -1 when the connection could not be made. It closes with a reset, so that loops of
// connections do not use up the local ports.
inline int ConnectFrom(int port, const char* from) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    const sockaddr_in to = LoopbackAddress(port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace testsupport
