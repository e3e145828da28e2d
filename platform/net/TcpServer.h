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
// Not thread-safe: the owner serialises every call (the NMEA server is used under the
// global output lock by the GUI thread and the output thread).
#include <netinet/in.h>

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
    // what the clients sent and drops clients that went away. Never blocks.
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
    struct Client {
        int fd = -1;
        std::string address;
    };
    Options options_;
    int listener_ = -1;
    std::vector<Client> clients_;
    std::string lastError_;

    void AcceptWaiting();
    void DropClient(std::size_t index, const std::string& reason);
    bool Allowed(const std::string& address) const;
};

}  // namespace platform
