#include "platform/net/QueryServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {

QueryServer::~QueryServer() { Close(); }

void QueryServer::Trace(const std::string& text) const {
    if (onTrace) onTrace("<QueryServer> " + text);
}

bool QueryServer::Listen(const std::string& ipv4, int port) {
    Close();
    lastError_.clear();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (port < 0 || port > 65535 || inet_pton(AF_INET, ipv4.c_str(), &address.sin_addr) != 1) {
        lastError_ = "not an IPv4 address and port: " + ipv4 + ":" + std::to_string(port);
        return false;
    }
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener_ < 0) {
        lastError_ = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    const int one = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0) {
        lastError_ = "listen on " + ipv4 + ":" + std::to_string(port) + ": " + std::strerror(errno);
        ::close(listener_);
        listener_ = -1;
        return false;
    }
    return true;
}

int QueryServer::Port() const {
    sockaddr_in a{};
    socklen_t length = sizeof a;
    if (listener_ < 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length) != 0) return 0;
    return ntohs(a.sin_port);
}

void QueryServer::Close() {
    for (Client& c : clients_) ::close(c.fd);
    clients_.clear();
    refusals_.Flush();
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
}

void QueryServer::Accept() {
    // A host that reconnects as fast as it is refused never keeps a poll long.
    constexpr int kAcceptsPerPoll = 64;
    for (int accepted = 0; listener_ >= 0 && accepted < kAcceptsPerPoll; ++accepted) {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const int fd = ::accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
        const std::string address = text;
        if (std::find(options_.allowedClients.begin(), options_.allowedClients.end(), address) ==
            options_.allowedClients.end()) {
            refusals_.Refused(address, "not the configured station");
            ::close(fd);
            continue;
        }
        if (static_cast<int>(clients_.size()) >= options_.maxClients) {
            ::close(fd);
            continue;
        }
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        Client c;
        c.id = nextClientId_++;
        c.fd = fd;
        c.address = address;
        c.since = std::chrono::steady_clock::now();
        clients_.push_back(std::move(c));
    }
}

void QueryServer::Read(Client& c) {
    char buffer[512];
    for (;;) {
        const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            c.in.append(buffer, static_cast<std::size_t>(n));
            if (c.in.size() > 4 * options_.maxRequestBytes) break;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n < 0) {
            ClientFailed(c, errno);
            return;
        }
        // The peer closed. Lines already complete are still answered below, so
        // "printf ... | nc" that half-closes after its line gets its answer.
        if (c.in.find_first_of("\r\n") == std::string::npos) c.dead = true;
        break;
    }
    while (!c.dead && !c.answering) {
        const std::size_t end = c.in.find_first_of("\r\n");
        if (end == std::string::npos) {
            if (c.in.size() >= options_.maxRequestBytes) {
                Trace("request from " + c.address + " longer than " + std::to_string(options_.maxRequestBytes) +
                      " bytes: dropped");
                c.dead = true;
            }
            return;
        }
        if (end + 1 > options_.maxRequestBytes) {
            Trace("request from " + c.address + " too long: dropped");
            c.dead = true;
            return;
        }
        const std::string line = c.in.substr(0, end);
        std::size_t next = end + 1;
        if (c.in[end] == '\r' && next < c.in.size() && c.in[next] == '\n') ++next;
        c.in.erase(0, next);
        c.since = std::chrono::steady_clock::now();
        if (line.empty()) continue;
        std::optional<std::string> answer = onRequest ? onRequest(c.id, c.address, line) : std::nullopt;
        if (answer) StartAnswer(c, std::move(*answer));
    }
}

void QueryServer::StartAnswer(Client& c, std::string answer) {
    c.out = std::move(answer);
    c.sent = 0;
    c.answering = true;
    c.since = std::chrono::steady_clock::now();
    ::shutdown(c.fd, SHUT_RD);
}

bool QueryServer::Answer(std::uint64_t client, std::string answer) {
    for (Client& c : clients_) {
        if (c.id != client) continue;
        if (c.dead || c.answering) return false;
        StartAnswer(c, std::move(answer));
        return true;
    }
    return false;
}

int QueryServer::AnswerAll(const std::string& answer) {
    int count = 0;
    for (Client& c : clients_) {
        if (c.dead || c.answering) continue;
        StartAnswer(c, answer);
        ++count;
    }
    return count;
}

void QueryServer::Send(Client& c) {
    while (c.sent < c.out.size()) {
        const ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            c.sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n < 0) {
            ClientFailed(c, errno);
        } else {
            c.dead = true;
        }
        return;
    }
    c.dead = true;  // the answer is out: the connection is dropped after it
}

void QueryServer::ClientFailed(Client& c, int error) {
    c.dead = true;
    const std::string text = std::strerror(error);
    Trace("connection of " + c.address + " failed: " + text);
    if (onClientError) onClientError(c.address, text);
}

void QueryServer::Poll() {
    Accept();
    const auto now = std::chrono::steady_clock::now();
    refusals_.Poll(now);
    for (Client& c : clients_) {
        if (!c.answering) Read(c);
        if (!c.dead && c.answering) Send(c);
        if (c.dead) continue;
        if (!c.answering && c.in.empty() && now - c.since > std::chrono::seconds(60)) {
            c.dead = true;  // a silent client gives its place up
        } else if (!c.answering && !c.in.empty() && now - c.since > options_.requestTimeout) {
            Trace("request from " + c.address + " not ended within its time: dropped");
            c.dead = true;
        } else if (c.answering && now - c.since > options_.sendTimeout) {
            Trace("answer to " + c.address + " not taken in time: dropped");
            c.dead = true;
        }
    }
    for (std::size_t i = clients_.size(); i-- > 0;) {
        if (!clients_[i].dead) continue;
        ::close(clients_[i].fd);
        clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

}  // namespace platform
