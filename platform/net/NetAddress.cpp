#include "platform/net/NetAddress.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace platform {

bool MakeIpv4Address(const std::string& dotted, int port, sockaddr_in& out) {
    std::memset(&out, 0, sizeof out);
    if (port < 1 || port > 65535) return false;
    out.sin_family = AF_INET;
    out.sin_port = htons(std::uint16_t(port));
    return inet_pton(AF_INET, dotted.c_str(), &out.sin_addr) == 1;
}

int OpenIpv4Socket(const std::string& dotted, int port, int type, sockaddr_in& address, std::string& error) {
    if (!MakeIpv4Address(dotted, port, address)) {
        error = "not an IPv4 address and port: " + dotted + ":" + std::to_string(port);
        return -1;
    }
    const int fd = ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) error = std::string("socket: ") + std::strerror(errno);
    return fd;
}

std::string Ipv4Text(const sockaddr_in& address) {
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &address.sin_addr, text, sizeof text) == nullptr) return {};
    return text;
}

}  // namespace platform
