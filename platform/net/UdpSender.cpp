#include "platform/net/UdpSender.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/net/NetAddress.h"

namespace platform {

UdpSender::~UdpSender() { Close(); }

bool UdpSender::Connect(const std::string& ipv4, int port) {
    Close();
    lastError_.clear();
    fd_ = OpenIpv4Socket(ipv4, port, SOCK_DGRAM, to_, lastError_);
    if (fd_ < 0) return false;
    const int one = 1;
    if (setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0) {
        lastError_ = std::string("broadcast: ") + std::strerror(errno);
        Close();
        return false;
    }
    return true;
}

void UdpSender::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool UdpSender::Send(std::string_view text) {
    if (fd_ < 0) return false;
    for (;;) {
        const ssize_t n = ::sendto(fd_, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT,
                                   reinterpret_cast<const sockaddr*>(&to_), sizeof to_);
        if (n == static_cast<ssize_t>(text.size())) return true;
        if (n < 0 && errno == EINTR) continue;
        lastError_ = n < 0 ? std::string("sendto: ") + std::strerror(errno) : std::string("sendto: datagram cut");
        return false;
    }
}

bool ParseIpv4AndPort(const std::string& text, int defaultPort, std::string& ipv4, int& port) {
    const std::size_t colon = text.find(':');
    std::string address = text.substr(0, colon);
    int value = defaultPort;
    if (colon != std::string::npos) {
        const char* first = text.data() + colon + 1;
        const char* last = text.data() + text.size();
        const auto [end, ec] = std::from_chars(first, last, value);
        if (ec != std::errc{} || end != last || first == last) return false;
    }
    sockaddr_in probe{};
    if (!MakeIpv4Address(address, value, probe)) return false;
    ipv4 = address;
    port = value;
    return true;
}

}  // namespace platform
