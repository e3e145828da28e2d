#include "platform/net/UdpListener.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/net/NetAddress.h"

namespace platform {

UdpListener::~UdpListener() { Close(); }

bool UdpListener::Listen(const std::string& ipv4, int port) {
    Close();
    lastError_.clear();
    sockaddr_in address{};
    fd_ = OpenIpv4Socket(ipv4, port, SOCK_DGRAM, address, lastError_);
    if (fd_ < 0) return false;
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        lastError_ = std::string("bind: ") + std::strerror(errno);
        Close();
        return false;
    }
    port_ = port;
    return true;
}

void UdpListener::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    port_ = 0;
}

bool UdpListener::ReceiveFrom(std::string& data, std::size_t maxBytes, std::string* senderIpv4, bool* truncated,
                              int* senderPort) {
    data.clear();
    if (truncated != nullptr) *truncated = false;
    if (fd_ < 0) return false;
    // Received straight into the caller's string, which keeps its capacity from one
    // datagram to the next; one byte more than asked shows a longer datagram (the
    // kernel drops its rest).
    data.resize(maxBytes + 1);
    sockaddr_in sender{};
    socklen_t senderLength = sizeof sender;
    ssize_t n;
    do {
        n = ::recvfrom(fd_, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&sender), &senderLength);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        data.clear();
        if (errno != EAGAIN && errno != EWOULDBLOCK) lastError_ = std::string("recvfrom: ") + std::strerror(errno);
        return false;
    }
    std::size_t length = std::size_t(n);
    if (length > maxBytes) {
        length = maxBytes;
        if (truncated != nullptr) *truncated = true;
    }
    data.resize(length);
    if (senderIpv4 != nullptr) *senderIpv4 = Ipv4Text(sender);
    if (senderPort != nullptr) *senderPort = ntohs(sender.sin_port);
    return true;
}

bool UdpListener::SendTo(const std::string& ipv4, int port, const std::string& data) {
    if (fd_ < 0) {
        lastError_ = "not open";
        return false;
    }
    sockaddr_in to{};
    if (!MakeIpv4Address(ipv4, port, to)) {
        lastError_ = "not an IPv4 address and port: " + ipv4 + ":" + std::to_string(port);
        return false;
    }
    ssize_t n;
    do {
        n = ::sendto(fd_, data.data(), data.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    } while (n < 0 && errno == EINTR);
    if (n < 0 || std::size_t(n) != data.size()) {
        lastError_ = n < 0 ? std::string("sendto: ") + std::strerror(errno) : std::string("sendto: datagram cut");
        return false;
    }
    return true;
}

}  // namespace platform
