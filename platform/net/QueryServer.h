#pragma once
// A TCP server for one-line requests from known peers (the remote chart-view queries).
//
// A request is collected up to its line end (LF, or CR) within a byte limit and a time
// limit; a client that exceeds either is dropped without an answer. Each complete line
// goes to onRequest; when it returns an answer, the answer is sent (buffered, without
// blocking) and the connection is closed once it is out. An answer made elsewhere later
// (on another thread) is handed in with Answer(). Clients from addresses that are not
// allowed are closed at once, without a word (traced at most once a minute per address,
// with their count).
//
// Non-blocking and polled: the owner calls Poll() from its timer or thread. Not
// thread-safe: every call from the thread that polls.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/RefusalTrace.h"

namespace platform {

class QueryServer {
public:
    struct Options {
        std::vector<std::string> allowedClients;  // dotted IPv4; empty refuses every client
        int maxClients = 4;
        std::size_t maxRequestBytes = 256;  // line end included
        std::chrono::milliseconds requestTimeout{2000};
        std::chrono::milliseconds sendTimeout{10000};  // an answer not out by then is dropped
    };

    QueryServer() = default;
    explicit QueryServer(Options options) : options_(std::move(options)) {}
    ~QueryServer();
    QueryServer(const QueryServer&) = delete;
    QueryServer& operator=(const QueryServer&) = delete;

    // Port 0 picks a free port (see Port()). False with LastError() set when it cannot.
    bool Listen(const std::string& ipv4, int port);
    void Close();
    bool IsListening() const { return listener_ >= 0; }
    int Port() const;
    void Poll();
    int ClientCount() const { return static_cast<int>(clients_.size()); }
    const std::string& LastError() const { return lastError_; }

    // Sends `answer` to client `client` (as onRequest named it) and closes the connection
    // once it is out. False when that client is gone or already answered.
    bool Answer(std::uint64_t client, std::string answer);
    // Sends `answer` to every connected client that is not being answered yet, each
    // connection closed once it is out; the number of clients it went to.
    int AnswerAll(const std::string& answer);

    // One request line (without its line end) from `address`, of the connection `client`
    // (a number not used again); an answer to send and then close, or nothing to keep the
    // connection for further requests (or for an answer given later with Answer()).
    std::function<std::optional<std::string>(std::uint64_t client, const std::string& address,
                                             const std::string& request)>
        onRequest;
    std::function<void(const std::string& text)> onTrace;
    // A client's connection failed with a socket error (`error` is its text); the
    // connection is dropped. Called from Poll().
    std::function<void(const std::string& address, const std::string& error)> onClientError;

private:
    struct Client {
        std::uint64_t id = 0;
        int fd = -1;
        std::string address;
        std::string in;
        std::string out;
        std::size_t sent = 0;
        bool answering = false;
        bool dead = false;
        std::chrono::steady_clock::time_point since;  // start of the request or of the answer
    };
    void Accept();
    void Read(Client& c);
    void Send(Client& c);
    // Drops a connection that failed with socket error `error` and reports it.
    void ClientFailed(Client& c, int error);
    void Trace(const std::string& text) const;
    void StartAnswer(Client& c, std::string answer);

    Options options_;
    int listener_ = -1;
    std::vector<Client> clients_;
    std::uint64_t nextClientId_ = 1;
    std::string lastError_;
    RefusalTrace refusals_{[this](const std::string& text) { Trace(text); }};
};

}  // namespace platform
