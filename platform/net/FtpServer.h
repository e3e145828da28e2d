#pragma once
// A minimal FTP server that takes uploads from one known peer and nothing else.
//
// Understood: USER, PASS, TYPE, PASV, EPSV, STOR, NOOP, SYST, PWD, QUIT. Every other
// command (RETR, LIST, CWD, MKD, RMD, DELE ...) is refused, so nothing can be read,
// listed or removed through it. Control and passive data connections are accepted only
// from the allowed addresses; the data connection of a session only from that session's
// own address. Refusals (an address not allowed, a session closed before its login) are
// traced a few a minute and counted in one line a minute beside them (RefusalTrace).
// There is no anonymous login and the password is compared in constant time.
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
// removed with 552; and may refuse an upload received whole before its 226
// (onUploadCheck), also with 552.
//
// Sessions: every connection from an allowed address is greeted at once. The places
// (maxClients) are kept for sessions that have logged in (USER and PASS accepted); a
// session that has not holds none and costs a socket and a small buffer: before its login
// a line is at most 512 bytes, and one not logged in within loginSeconds of its
// connection is closed. Of one address at most maxPendingLogins sessions are not logged
// in; a newcomer beyond them closes the one that goes first: one that failed a login, then
// one that has sent no complete command (silent, or trickling bytes without a line end),
// then one slow at its login, each the oldest first. So sessions that stall or say
// nothing, however many, never keep the station's login out, nor use up descriptors or
// memory. A login that finds every place taken waits, unanswered, for one until its login
// time is over, right and wrong passwords alike (neither is checked before); when more
// than one address is allowed no address holds every place, and one that holds its share
// is refused at once. Sessions closed before their login are counted with the refusals.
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
        int maxClients = 2;  // sessions logged in at a time
        std::uint64_t maxUploadBytes = 256ull * 1024 * 1024;
        int idleSeconds = 120;  // a session silent this long is closed
        // A session not logged in this long after it connected is closed. The station logs
        // in within a few round trips.
        int loginSeconds = 5;
        // Sessions of one address not logged in (greeted, or logging in) at a time.
        int maxPendingLogins = 128;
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

    int ClientCount() const;  // sessions logged in: the places taken
    const std::string& LastError() const;

    // A client logged in (it takes a place).
    std::function<void()> onClientConnect;
    // The full path an upload of the plain file `name` is stored at; "" refuses it (553).
    std::function<std::string(const std::string& name)> onBuildFilePath;
    // The bytes an upload of `name` may still take (the owner's cap on what uploads keep);
    // unset: only maxUploadBytes holds. 0 refuses the upload with 552.
    std::function<std::uint64_t(const std::string& name)> onUploadRoom;
    // Looks at an upload received whole (`file`, to be stored at `path`) before it is
    // taken: a text refuses it with 552 and that text (the file is removed, nothing is
    // stored); "" takes it (226). Unset: every whole upload is taken.
    std::function<std::string(const std::string& file, const std::string& path)> onUploadCheck;
    // An address was locked out after repeated failed logins, for `seconds`.
    std::function<void(const std::string& address, int seconds)> onLockout;
    // An upload was stored completely at `path`.
    std::function<void(const std::string& path)> onStorSessionClosed;
    // A logged-in client's control connection ended, for whatever reason; `clients`
    // logged in are left.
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
