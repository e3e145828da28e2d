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
// a listener would is dropped. A client that has not taken the feed for a while (data
// waits for it and none of it is acknowledged) is dropped, and gives its place to a
// newcomer first.
//
// A newcomer beyond the limit waits, unanswered, in arrival order for a place to free
// (at most `stalledSeconds`) and gets the refusal text only then: a client that leaves
// and reconnects queues behind those that were already waiting, so clients that never
// read and reconnect before the stall rule drops them cannot keep a new reader out. An
// address waits in one place of the line at most (its newest newcomer waits, at the end
// of the line, and the one before is refused), and no address keeps every place while a newcomer of another one waits:
// the newest client of the address holding the most places gives way to it. The line goes
// by how often each address connected in the last minute, fewest first (then by arrival):
// a newcomer finding it full takes the line place of one whose address connected more,
// which is refused. So one host, however many connections it opens and from however many
// addresses it cycles through, never keeps a reader that connects now and then off the
// feed.
//
// Not thread-safe: the owner serialises every call (the NMEA server is used under the
// global output lock by the GUI thread and the output thread).
#include <netinet/in.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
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
        // A client that sends more than this within `receiveWindowSeconds` is dropped.
        std::size_t maxReceivedPerWindow = 16 * 1024;
        int receiveWindowSeconds = 10;
        // A client that takes none of the feed waiting for it for this long is dropped;
        // a newcomer beyond maxClients waits as long for a place.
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

    // Accepts waiting clients (banner, allowed addresses, the queue of newcomers beyond the
    // limit and their refusal), reads and discards a few KB of what each client sent, and
    // drops clients that went away, send too much or have not taken the feed for too long.
    // Never blocks.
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
        // Not taking the feed: bytes wait for the client and its acknowledged count stands
        // still, since `notTakingSince`.
        bool notTaking = false;
        Clock::time_point notTakingSince{};
        std::uint64_t acked = 0;  // bytes the client acknowledged, at the last look
    };
    // A newcomer beyond the limit, waiting for a place.
    struct Waiting {
        int fd = -1;
        std::string address;
        Clock::time_point since{};
    };
    // Connections of one address in the minute since `since`, and in the minute before.
    struct Recent {
        Clock::time_point since{};
        int count = 0;
        int before = 0;
    };
    Options options_;
    int listener_ = -1;
    std::vector<Client> clients_;
    std::vector<Waiting> waiting_;  // in arrival order
    std::map<std::string, Recent> recent_;
    std::string lastError_;

    void AcceptWaiting();
    // Gives free places to the longest waiting newcomers; refuses those that waited too long.
    void AdmitWaiting(Clock::time_point now);
    void Admit(int fd, const std::string& address);
    void DropClient(std::size_t index, const std::string& reason);
    // Why client `c` is to be dropped; "" when it is kept.
    std::string ReadClient(Client& c, Clock::time_point now);
    std::string CheckTaking(Client& c, Clock::time_point now) const;
    bool Allowed(const std::string& address) const;
    int PlacesHeld(const std::string& address) const;
    // Counts a connection of `address`; RecentConnections: those of the last minute (an
    // address not counted, beyond the table's bound, counts 1).
    void CountConnection(const std::string& address, Clock::time_point now);
    int RecentConnections(const std::string& address) const;
    // The waiting newcomer that gets the next place: of the fewest recent connections, the
    // one waiting longest.
    std::size_t NextInLine() const;
};

}  // namespace platform
