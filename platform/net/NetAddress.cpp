#include "platform/net/NetAddress.h"

#include <arpa/inet.h>

#include <cstring>

namespace platform {

bool MakeIpv4Address(const std::string& dotted, int port, sockaddr_in& out) {
    std::memset(&out, 0, sizeof out);
    if (port < 1 || port > 65535) return false;
    out.sin_family = AF_INET;
    out.sin_port = htons(std::uint16_t(port));
    return inet_pton(AF_INET, dotted.c_str(), &out.sin_addr) == 1;
}

std::string Ipv4Text(const sockaddr_in& address) {
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &address.sin_addr, text, sizeof text) == nullptr) return {};
    return text;
}

}  // namespace platform
