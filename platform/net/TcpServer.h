#pragma once
// A TCP server for line-oriented feeds to a few clients (the conning and repeater feed):
// it listens on an IPv4 address and port, greets each new client with a banner, refuses
// clients beyond its limit with a refusal text, reads and discards what clients send and
// sends text to every client.
//
// Sends never block: a client that cannot take a whole text at once (it stopped reading
// and its socket buffer is full) or whose send fails is closed alone, so one stalled
// client never holds up the sender or the other clients.
//
// Clients are listeners (repeaters send nothing): a poll reads at most a few KB from
// each, so a flooding client never makes a poll long, and a client that sends more than
// a listener would is dropped. A client that takes the feed too slowly to keep up (its
// unsent backlog stays above a few seconds of feed) is dropped after a while, so that
// clients that never read cannot hold the places of those that would.
//
// Not thread-safe: the owner serialises every call (the NMEA server is used under the
// global output lock by the GUI thread and the output thread).
#include <netinet/in.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class TcpServer {
public:
    struct Options {
        std::string banner;         // sent to a new client (CR LF appended); "" none
        std::string refusalBanner;  // sent to a client beyond maxClients before it is closed
        int maxClients = 2;         // clients kept at one time
        // Kernel send buffer of each client (bytes; 0 keeps the system's). Bounds how much
        // a client that stopped reading can hold back before it is dropped.
        int clientSendBuffer = 64 * 1024;
        // Dotted IPv4 addresses allowed to connect; empty allows any.
        std::vector<std::string> allowedClients;
        // Bytes read (and discarded) from one client per Poll.
        std::size_t readPerPoll = 4 * 1024;
        // A client that sends more than this within `receiveWindowSeconds` is dropped.
        std::size_t maxReceivedPerWindow = 16 * 1024;
        int receiveWindowSeconds = 10;
        // A client whose unsent backlog (bytes queued but not acknowledged) stays above
        // `stalledBacklogBytes` for `stalledSeconds` is dropped.
        int stalledBacklogBytes = 2048;
        int stalledSeconds = 15;
    };

    TcpServer() = default;
    explicit TcpServer(Options options) : options_(std::move(options)) {}
    ~TcpServer();
    TcpServer(const TcpServer&) = delete;
    TcpServer& operator=(const TcpServer&) = delete;

    void SetOptions(Options options) { options_ = std::move(options); }
    const Options& GetOptions() const { return options_; }

    // Listens on the dotted IPv4 address ("0.0.0.0" for every interface) and port (1..65535).
    // False with LastError() set when the address is not valid or the port cannot be bound.
    bool Listen(const std::string& ipv4, int port);
    // Closes every client and the listening socket (without the disconnect callback).
    void Close();
    bool IsListening() const { return listener_ >= 0; }

    // Accepts waiting clients (banner, refusal, allowed addresses), reads and discards
    // up to `readPerPoll` bytes of what each client sent, and drops clients that went
    // away, send too much or have not taken the feed for too long. Never blocks.
    void Poll();
    // Sends `text` to every client; a client that cannot take all of it at once is closed.
    // Returns the number of clients that took the text.
    int SendToAll(std::string_view text);

    int ClientCount() const { return static_cast<int>(clients_.size()); }
    // Dotted addresses of the connected clients, in connection order.
    std::vector<std::string> ClientAddresses() const;
    const std::string& LastError() const { return lastError_; }

    // Called (inside Poll or SendToAll) when a client was accepted, and when one left or
    // was dropped, with the number of clients kept afterwards.
    std::function<void(int clients)> onClientConnect;
    std::function<void(int clients, const std::string& reason)> onClientDisconnect;

private:
    using Clock = std::chrono::steady_clock;
    struct Client {
        int fd = -1;
        std::string address;
        Clock::time_point windowStart{};
        std::size_t receivedInWindow = 0;
        bool backlogged = false;
        Clock::time_point backlogSince{};
    };
    Options options_;
    int listener_ = -1;
    std::vector<Client> clients_;
    std::string lastError_;

    void AcceptWaiting();
    void DropClient(std::size_t index, const std::string& reason);
    // Why client `c` is to be dropped; "" when it is kept.
    std::string ReadClient(Client& c, Clock::time_point now);
    std::string CheckBacklog(Client& c, Clock::time_point now) const;
    bool Allowed(const std::string& address) const;
};

}  // namespace platform
