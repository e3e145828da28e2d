#pragma once
// A UDP socket bound to a local address and port that receives datagrams without
// blocking. Polled by its owner on one thread; not thread-safe.
#include <cstddef>
#include <string>

namespace platform {

class UdpListener {
public:
    UdpListener() = default;
    ~UdpListener();
    UdpListener(const UdpListener&) = delete;
    UdpListener& operator=(const UdpListener&) = delete;

    // Binds to the dotted IPv4 address ("0.0.0.0" for every interface) and port.
    bool Listen(const std::string& ipv4, int port);
    void Close();
    bool IsListening() const { return fd_ >= 0; }
    // The port bound (useful after Listen with port 0 is refused: always the asked port).
    int Port() const { return port_; }

    // Takes the next waiting datagram into `data`, at most `maxBytes` of it (the rest of a
    // longer datagram is discarded and `truncated` set). False when none is waiting.
    bool ReceiveFrom(std::string& data, std::size_t maxBytes, std::string* senderIpv4 = nullptr,
                     bool* truncated = nullptr, int* senderPort = nullptr);
    // Sends `data` as one datagram from this socket (its bound port) to the dotted IPv4
    // address and port. False with LastError() set when it was not sent.
    bool SendTo(const std::string& ipv4, int port, const std::string& data);

    const std::string& LastError() const { return lastError_; }

private:
    int fd_ = -1;
    int port_ = 0;
    std::string lastError_;
};

}  // namespace platform
