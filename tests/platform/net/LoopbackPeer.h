#pragma once
// Test peers on the loopback address: a TCP server that accepts one client at a time and
// a UDP sender. Plain POSIX sockets, blocking waits bounded by a timeout. Free ports:
// LoopbackAddress.h.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "tests/platform/net/LoopbackAddress.h"

class LoopbackTcpServer {
public:
    // Listens on 127.0.0.1 at `port` (0: any free port).
    explicit LoopbackTcpServer(int port = 0) { Start(port); }
    ~LoopbackTcpServer() { Stop(); }
    LoopbackTcpServer(const LoopbackTcpServer&) = delete;
    LoopbackTcpServer& operator=(const LoopbackTcpServer&) = delete;

    bool Start(int port) {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a = LoopbackAddress(port);
        if (bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener_, 4) != 0) {
            Stop();
            return false;
        }
        socklen_t length = sizeof a;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
        return true;
    }
    // Closes the client and the listener (a peer that went away).
    void Stop() {
        DropClient();
        if (listener_ >= 0) close(listener_);
        listener_ = -1;
    }
    void DropClient() {
        if (client_ >= 0) close(client_);
        client_ = -1;
    }
    int port() const { return port_; }
    bool listening() const { return listener_ >= 0; }

    // Waits up to timeoutMs for a client.
    bool Accept(int timeoutMs = 2000) {
        pollfd p{listener_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return false;
        DropClient();
        client_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        return client_ >= 0;
    }
    bool Send(const std::string& text) {
        return client_ >= 0 && send(client_, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size());
    }
    // What the client sent within timeoutMs (waits for the first bytes, then takes what
    // has arrived).
    std::string Receive(int timeoutMs = 2000) {
        std::string text;
        if (client_ < 0) return text;
        pollfd p{client_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return text;
        char buffer[4096];
        const ssize_t n = recv(client_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) text.assign(buffer, std::size_t(n));
        return text;
    }

private:
    int listener_ = -1;
    int client_ = -1;
    int port_ = 0;
};

// Sends datagrams to 127.0.0.1.
class LoopbackUdpSender {
public:
    LoopbackUdpSender() : fd_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~LoopbackUdpSender() { close(fd_); }
    LoopbackUdpSender(const LoopbackUdpSender&) = delete;
    LoopbackUdpSender& operator=(const LoopbackUdpSender&) = delete;
    bool Send(int port, const std::string& data) const {
        sockaddr_in a = LoopbackAddress(port);
        return sendto(fd_, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a) ==
               ssize_t(data.size());
    }

private:
    int fd_;
};
