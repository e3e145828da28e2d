#include "platform/net/TcpServer.h"

#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/net/NetAddress.h"

namespace platform {

namespace {

// Sends the whole text without waiting; false when the socket could not take all of it.
bool SendWhole(int fd, std::string_view text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return false;  // would block (the client stopped reading), or the connection failed
    }
    return true;
}

}  // namespace

TcpServer::~TcpServer() { Close(); }

bool TcpServer::Listen(const std::string& ipv4, int port) {
    Close();
    lastError_.clear();
    sockaddr_in address{};
    listener_ = OpenIpv4Socket(ipv4, port, SOCK_STREAM, address, lastError_);
    if (listener_ < 0) return false;
    const int one = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0) {
        lastError_ = std::string("listen on ") + ipv4 + ":" + std::to_string(port) + ": " + std::strerror(errno);
        ::close(listener_);
        listener_ = -1;
        return false;
    }
    return true;
}

void TcpServer::Close() {
    for (const Client& c : clients_) ::close(c.fd);
    clients_.clear();
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
}

bool TcpServer::Allowed(const std::string& address) const {
    if (options_.allowedClients.empty()) return true;
    return std::find(options_.allowedClients.begin(), options_.allowedClients.end(), address) !=
           options_.allowedClients.end();
}

void TcpServer::AcceptWaiting() {
    while (listener_ >= 0) {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const int fd = ::accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) lastError_ = std::string("accept: ") + std::strerror(errno);
            return;
        }
        const std::string address = Ipv4Text(peer);
        if (!Allowed(address)) {
            ::close(fd);  // not one of the configured clients: no word to it
            continue;
        }
        if (static_cast<int>(clients_.size()) >= options_.maxClients) {
            if (!options_.refusalBanner.empty()) SendWhole(fd, options_.refusalBanner + "\r\n");
            ::close(fd);
            continue;
        }
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (options_.clientSendBuffer > 0) {
            setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &options_.clientSendBuffer, sizeof options_.clientSendBuffer);
        }
        if (!options_.banner.empty() && !SendWhole(fd, options_.banner + "\r\n")) {
            ::close(fd);
            continue;
        }
        clients_.push_back({fd, address});
        if (onClientConnect) onClientConnect(ClientCount());
    }
}

void TcpServer::DropClient(std::size_t index, const std::string& reason) {
    if (index >= clients_.size()) return;
    ::close(clients_[index].fd);
    clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(index));
    if (onClientDisconnect) onClientDisconnect(ClientCount(), reason);
}

void TcpServer::Poll() {
    AcceptWaiting();
    char discard[1024];
    for (std::size_t i = clients_.size(); i-- > 0;) {
        for (;;) {
            const ssize_t n = ::recv(clients_[i].fd, discard, sizeof discard, MSG_DONTWAIT);
            if (n > 0) continue;  // what clients send is not used
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            DropClient(i, n == 0 ? "client closed" : std::string("recv: ") + std::strerror(errno));
            break;
        }
    }
}

int TcpServer::SendToAll(std::string_view text) {
    int took = 0;
    for (std::size_t i = clients_.size(); i-- > 0;) {
        if (SendWhole(clients_[i].fd, text)) {
            ++took;
        } else {
            DropClient(i, "send failed or would block");
        }
    }
    return took;
}

std::vector<std::string> TcpServer::ClientAddresses() const {
    std::vector<std::string> addresses;
    for (const Client& c : clients_) addresses.push_back(c.address);
    return addresses;
}

}  // namespace platform
