#pragma once
// A UDP socket that sends datagrams to one IPv4 address and port (broadcast allowed), for
// the route sentences sent to the bridge network. Sends never block. Not thread-safe: the
// owner serialises the calls.
#include <netinet/in.h>

#include <string>
#include <string_view>

namespace platform {

class UdpSender {
public:
    UdpSender() = default;
    ~UdpSender();
    UdpSender(const UdpSender&) = delete;
    UdpSender& operator=(const UdpSender&) = delete;

    // Opens the socket for sending to the dotted IPv4 address and port (1..65535); the
    // broadcast permission is set so that 255.255.255.255 works. False with LastError()
    // set when the address is not valid or the socket cannot be made.
    bool Connect(const std::string& ipv4, int port);
    void Close();
    bool IsConnected() const { return fd_ >= 0; }

    // Sends the text as one datagram. False when not connected or the send failed (the
    // caller decides whether to close).
    bool Send(std::string_view text);

    const std::string& LastError() const { return lastError_; }

private:
    int fd_ = -1;
    sockaddr_in to_{};
    std::string lastError_;
};

// Splits "a.b.c.d:port" (or "a.b.c.d", which takes `defaultPort`) into its parts. False
// when the text is no dotted IPv4 address or the port is not a number in 1..65535.
bool ParseIpv4AndPort(const std::string& text, int defaultPort, std::string& ipv4, int& port);

}  // namespace platform
