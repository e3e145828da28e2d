#include "platform/net/TcpServer.h"

#include <linux/sockios.h>
#include <linux/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "platform/net/NetAddress.h"

namespace platform {

namespace {

// Bytes read (and discarded) from one client per poll.
constexpr std::size_t kReadPerPoll = 4 * 1024;
// Newcomers that may wait for a place; more are refused at once.
constexpr std::size_t kMaxWaiting = 8;
// Connections the system holds for us between polls: well above what one host's handful
// of connections can fill, so that another host's connection is not dropped meanwhile.
constexpr int kListenBacklog = 64;
// Connections taken from the listener per poll: a host that reconnects as fast as it is
// refused never keeps a poll (and the output lock it runs under) for long.
constexpr int kAcceptsPerPoll = 64;
// A client that has taken nothing of the feed waiting for it this long gives its place to a
// newcomer: well beyond any round trip of a client that reads.
constexpr auto kGivesPlaceAfter = std::chrono::seconds(2);
// Addresses whose connections are counted; beyond, a sweep over many addresses grows the
// table no further.
constexpr std::size_t kMaxCountedAddresses = 1024;
constexpr auto kRecentWindow = std::chrono::minutes(1);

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
        ::listen(listener_, kListenBacklog) != 0) {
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
    for (const Waiting& w : waiting_) ::close(w.fd);
    waiting_.clear();
    recent_.clear();
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
}

bool TcpServer::Allowed(const std::string& address) const {
    if (options_.allowedClients.empty()) return true;
    return std::find(options_.allowedClients.begin(), options_.allowedClients.end(), address) !=
           options_.allowedClients.end();
}

void TcpServer::AcceptWaiting() {
    for (int accepted = 0; listener_ >= 0 && accepted < kAcceptsPerPoll; ++accepted) {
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
        const Clock::time_point now = Clock::now();
        CountConnection(address, now);
        // One place in the line per address: a newcomer takes the place of the one of its
        // address already waiting, which is refused, so that a host that connects again
        // and again never fills the line and goes to its end each time. Those the free
        // places take at once do not wait.
        const std::size_t freePlaces =
            static_cast<std::size_t>(std::max(0, options_.maxClients - static_cast<int>(clients_.size())));
        const auto same = std::find_if(waiting_.begin(), waiting_.end(),
                                       [&address](const Waiting& w) { return w.address == address; });
        if (same != waiting_.end() && waiting_.size() >= freePlaces) {
            if (!options_.refusalBanner.empty()) SendWhole(same->fd, options_.refusalBanner + "\r\n");
            ::close(same->fd);
            waiting_.erase(same);
        }
        if (waiting_.size() >= kMaxWaiting) {
            // The line is full: the newcomer takes the place of the one whose address
            // connected most (of equals the newest), when that is more than its own.
            const int mine = RecentConnections(address);
            std::size_t busiest = waiting_.size();
            int most = mine;
            for (std::size_t i = 0; i < waiting_.size(); ++i) {
                const int theirs = RecentConnections(waiting_[i].address);
                if (theirs >= most && theirs > mine) {
                    busiest = i;
                    most = theirs;
                }
            }
            const int refused = busiest < waiting_.size() ? waiting_[busiest].fd : fd;
            if (!options_.refusalBanner.empty()) SendWhole(refused, options_.refusalBanner + "\r\n");
            ::close(refused);
            if (busiest == waiting_.size()) continue;
            waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(busiest));
        }
        waiting_.push_back(Waiting{fd, address, now});
    }
}

void TcpServer::Admit(int fd, const std::string& address) {
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (options_.clientSendBuffer > 0) {
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &options_.clientSendBuffer, sizeof options_.clientSendBuffer);
    }
    if (!options_.banner.empty() && !SendWhole(fd, options_.banner + "\r\n")) {
        ::close(fd);
        return;
    }
    Client client;
    client.fd = fd;
    client.address = address;
    client.windowStart = Clock::now();
    clients_.push_back(client);
    if (onClientConnect) onClientConnect(ClientCount());
}

void TcpServer::AdmitWaiting(Clock::time_point now) {
    // Newcomers that gave up while waiting are forgotten.
    for (std::size_t i = waiting_.size(); i-- > 0;) {
        char probe;
        const ssize_t n = ::recv(waiting_[i].fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            ::close(waiting_[i].fd);
            waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    // No host holds every place while a reader of another host waits: the newest client
    // of the host holding the most places gives way to the first such reader in line.
    for (std::size_t i = 0; i < waiting_.size() && static_cast<int>(clients_.size()) >= options_.maxClients; ++i) {
        if (PlacesHeld(waiting_[i].address) > 0) continue;
        std::size_t most = clients_.size();
        int mostHeld = 1;
        for (std::size_t c = clients_.size(); c-- > 0;) {
            const int held = PlacesHeld(clients_[c].address);
            if (held > mostHeld) {
                most = c;
                mostHeld = held;
            }
        }
        if (most == clients_.size()) break;
        DropClient(most, "its host holds every place; the place went to a client of another host");
        const Waiting next = waiting_[i];
        waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(i));
        Admit(next.fd, next.address);
        break;
    }
    while (!waiting_.empty()) {
        if (static_cast<int>(clients_.size()) >= options_.maxClients) {
            // A client that does not take the feed gives its place, the longest stalled first.
            const auto stalled =
                std::min_element(clients_.begin(), clients_.end(), [](const Client& a, const Client& b) {
                    if (a.notTaking != b.notTaking) return a.notTaking;
                    return a.notTakingSince < b.notTakingSince;
                });
            if (stalled == clients_.end() || !stalled->notTaking || now - stalled->notTakingSince < kGivesPlaceAfter)
                break;
            DropClient(static_cast<std::size_t>(stalled - clients_.begin()),
                       "does not take the feed; its place went to a new client");
            continue;
        }
        const std::size_t first = NextInLine();
        const Waiting next = waiting_[first];
        waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(first));
        Admit(next.fd, next.address);
    }
    // Those that waited as long as a stalled client is kept get the refusal.
    while (!waiting_.empty() && now - waiting_.front().since >= std::chrono::seconds(options_.stalledSeconds)) {
        if (!options_.refusalBanner.empty()) SendWhole(waiting_.front().fd, options_.refusalBanner + "\r\n");
        ::close(waiting_.front().fd);
        waiting_.erase(waiting_.begin());
    }
}

void TcpServer::DropClient(std::size_t index, const std::string& reason) {
    if (index >= clients_.size()) return;
    ::close(clients_[index].fd);
    clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(index));
    if (onClientDisconnect) onClientDisconnect(ClientCount(), reason);
}

std::string TcpServer::ReadClient(Client& c, Clock::time_point now) {
    if (now - c.windowStart >= std::chrono::seconds(options_.receiveWindowSeconds)) {
        c.windowStart = now;
        c.receivedInWindow = 0;
    }
    char discard[1024];
    std::size_t left = kReadPerPoll;
    while (left > 0) {
        const ssize_t n = ::recv(c.fd, discard, std::min(sizeof discard, left), MSG_DONTWAIT);
        if (n > 0) {
            // What clients send is not used; a listener sends next to nothing.
            left -= static_cast<std::size_t>(n);
            c.receivedInWindow += static_cast<std::size_t>(n);
            if (c.receivedInWindow > options_.maxReceivedPerWindow) return "sends more than a listener would";
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        return n == 0 ? "client closed" : std::string("recv: ") + std::strerror(errno);
    }
    return {};
}

std::string TcpServer::CheckTaking(Client& c, Clock::time_point now) const {
    int queued = 0;
    if (::ioctl(c.fd, SIOCOUTQ, &queued) != 0) return {};
    // Whether the client acknowledged anything since the last look. Without the count (an
    // old kernel) waiting bytes alone tell.
    bool progressed = false;
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(c.fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 &&
        length >= offsetof(tcp_info, tcpi_bytes_acked) + sizeof info.tcpi_bytes_acked) {
        progressed = info.tcpi_bytes_acked != c.acked;
        c.acked = info.tcpi_bytes_acked;
    }
    if (queued <= 0 || progressed) {
        c.notTaking = false;
        return {};
    }
    if (!c.notTaking) {
        c.notTaking = true;
        c.notTakingSince = now;
        return {};
    }
    if (now - c.notTakingSince >= std::chrono::seconds(options_.stalledSeconds))
        return "does not take the feed (" + std::to_string(queued) + " bytes unsent)";
    return {};
}

void TcpServer::Poll() {
    const Clock::time_point now = Clock::now();
    for (std::size_t i = clients_.size(); i-- > 0;) {
        std::string why = ReadClient(clients_[i], now);
        if (why.empty()) why = CheckTaking(clients_[i], now);
        if (!why.empty()) DropClient(i, why);
    }
    // A place a client left goes to one that was waiting before the client came back.
    AdmitWaiting(now);
    AcceptWaiting();
    AdmitWaiting(now);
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

void TcpServer::CountConnection(const std::string& address, Clock::time_point now) {
    auto found = recent_.find(address);
    if (found == recent_.end() && recent_.size() >= kMaxCountedAddresses) {
        for (auto it = recent_.begin(); it != recent_.end();)
            it = now - it->second.since >= 2 * kRecentWindow ? recent_.erase(it) : std::next(it);
        if (recent_.size() >= kMaxCountedAddresses) return;
    }
    Recent& r = recent_[address];
    if (r.count == 0) {
        r = Recent{now, 0, 0};
    } else if (now - r.since >= kRecentWindow) {
        // The minute before is kept beside the new one: an address does not look new the
        // moment its minute turns.
        r = Recent{now, 0, now - r.since < 2 * kRecentWindow ? r.count : 0};
    }
    ++r.count;
}

int TcpServer::RecentConnections(const std::string& address) const {
    const auto found = recent_.find(address);
    if (found == recent_.end()) return 1;
    const Recent& r = found->second;
    const auto age = Clock::now() - r.since;
    if (age < kRecentWindow) return std::max(1, r.count + r.before);
    if (age < 2 * kRecentWindow) return std::max(1, r.count);
    return 1;
}

std::size_t TcpServer::NextInLine() const {
    std::size_t best = 0;
    int fewest = RecentConnections(waiting_.front().address);
    for (std::size_t i = 1; i < waiting_.size(); ++i) {
        const int n = RecentConnections(waiting_[i].address);
        if (n < fewest) {
            best = i;
            fewest = n;
        }
    }
    return best;
}

int TcpServer::PlacesHeld(const std::string& address) const {
    return static_cast<int>(
        std::count_if(clients_.begin(), clients_.end(), [&address](const Client& c) { return c.address == address; }));
}

std::vector<std::string> TcpServer::ClientAddresses() const {
    std::vector<std::string> addresses;
    for (const Client& c : clients_) addresses.push_back(c.address);
    return addresses;
}

}  // namespace platform
