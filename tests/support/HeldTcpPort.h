#pragma once
// A TCP port held as another program would hold it: bound on every IPv4 address and
// listening, for the object's lifetime. Header only.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace testsupport {

class HeldTcpPort {
public:
    explicit HeldTcpPort(int port) : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        held_ = socket_ >= 0 && ::bind(socket_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                ::listen(socket_, 1) == 0;
    }
    ~HeldTcpPort() { Release(); }
    HeldTcpPort(const HeldTcpPort&) = delete;
    HeldTcpPort& operator=(const HeldTcpPort&) = delete;

    bool Held() const { return held_; }
    void Release() {
        if (socket_ >= 0) ::close(socket_);
        socket_ = -1;
        held_ = false;
    }

private:
    int socket_ = -1;
    bool held_ = false;
};

}  // namespace testsupport
