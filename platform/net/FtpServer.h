#pragma once
// A minimal FTP server that takes uploads from one known peer and nothing else.
//
// Understood: USER, PASS, TYPE, PASV, EPSV, STOR, NOOP, SYST, PWD, QUIT. Every other
// command (RETR, LIST, CWD, MKD, RMD, DELE ...) is refused, so nothing can be read,
// listed or removed through it. Control and passive data connections are accepted only
// from the allowed addresses; the data connection of a session only from that session's
// own address. Refusals (an address not allowed, a session that gave its place away, a
// newcomer that found none) are traced a few a minute and counted in one line a minute
// beside them (RefusalTrace). There is no anonymous login
// and the password is compared in constant time.
//
// An upload is written under a temporary name beside its target and renamed when the
// sender closes the data connection; an upload above the size limit, or one cut off by
// its client, is removed. Which file an upload becomes is the owner's decision
// (onBuildFilePath); a name holding a path separator, "..", a leading dot or a control
// character never reaches it.
//
// Password guessing is stopped: after a few failed logins from one address every login
// from it is refused for a while, the right password included (onLockout). Right and
// wrong passwords are answered alike and at once, so the answer time tells nothing. The
// owner may cap the room uploads take (onUploadRoom): an upload beyond it is refused or
// removed with 552.
//
// Places: a newcomer beyond maxClients takes the place of a session that is not logging
// in: first one that failed a login or begun it again, then one that has said nothing
// since the greeting (the station answers it within a round trip: 1 s at most is given),
// then one slow to log in; never a logged-in one or one that connected a moment ago (a
// tenth of loginSeconds, 2 s at most, counted from the connection however often it sends
// USER). A newcomer that finds no such place waits, unanswered, in arrival order for one
// (at most loginSeconds); while that line is full the rest wait in the system's queue of
// the listener, also in arrival order, so that sessions which stall or say nothing and
// come back at once queue behind it and never turn it away. When more than one address
// is allowed, no address holds every place.
//
// Non-blocking and polled: the owner calls Poll() from its timer or its own thread. Not
// thread-safe: after Listen() every call, and every callback, on the thread that polls.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class FtpServer {
public:
    struct Options {
        std::string user;      // the only user name accepted
        std::string password;  // its password
        // Dotted IPv4 addresses allowed to connect. Empty refuses every client: a server
        // open to anyone is never what a caller means.
        std::vector<std::string> allowedClients;
        int maxClients = 2;
        std::uint64_t maxUploadBytes = 256ull * 1024 * 1024;
        int idleSeconds = 120;     // a session silent this long is closed
        int loginSeconds = 20;     // a session not logged in this long after it connected is closed
        int maxLoginFailures = 3;  // wrong passwords before the session is closed
        // Failed logins from one address within `lockoutSeconds` after which every login
        // from that address is refused for as long.
        int lockoutFailures = 5;
        int lockoutSeconds = 300;
        // Bytes read from data connections per Poll, so one poll never holds up its thread long.
        std::size_t readBudgetPerPoll = 8u * 1024 * 1024;
    };

    FtpServer();
    explicit FtpServer(Options options);
    ~FtpServer();
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    void SetOptions(Options options);
    const Options& GetOptions() const;

    // Listens on the dotted IPv4 address ("0.0.0.0" for every interface) and port (0 picks
    // a free one, see Port()). False with LastError() set when it cannot.
    bool Listen(const std::string& ipv4, int port);
    // Closes every session (partial uploads removed, no callbacks) and the listener.
    void Close();
    bool IsListening() const;
    int Port() const;  // the bound port; 0 when not listening

    // Accepts clients, reads commands and upload data, sends replies. Never blocks.
    void Poll();

    int ClientCount() const;
    const std::string& LastError() const;

    // A client was accepted (before its greeting).
    std::function<void()> onClientConnect;
    // The full path an upload of the plain file `name` is stored at; "" refuses it (553).
    std::function<std::string(const std::string& name)> onBuildFilePath;
    // The bytes an upload of `name` may still take (the owner's cap on what uploads keep);
    // unset: only maxUploadBytes holds. 0 refuses the upload with 552.
    std::function<std::uint64_t(const std::string& name)> onUploadRoom;
    // An address was locked out after repeated failed logins, for `seconds`.
    std::function<void(const std::string& address, int seconds)> onLockout;
    // An upload was stored completely at `path`.
    std::function<void(const std::string& path)> onStorSessionClosed;
    // A client's control connection ended, for whatever reason; `clients` are left.
    std::function<void(int clients)> onClientDisconnect;
    // Lines worth a trace (refusals, failures); the owner writes them.
    std::function<void(const std::string& text)> onTrace;

    // True when `name` may be stored: not empty, at most 255 bytes, no '/', '\\', "..",
    // leading dot or control character.
    static bool IsPlainFileName(const std::string& name);
    // Equal texts, compared without an early exit on the first difference.
    static bool ConstantTimeEquals(const std::string& a, const std::string& b);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
