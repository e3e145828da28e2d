#include "platform/net/FtpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>

#include "platform/net/RefusalTrace.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kMaxCommandLine = 1024;
// Before its login a session sends its user name and password only: a longer line is no
// login, and a client sending without a line end is held to this much.
constexpr std::size_t kMaxLoginLine = 512;
// Replies a client leaves unread before it is closed. Before its login it gets a short
// line per command, so a few lines are plenty.
constexpr std::size_t kMaxUnreadReplies = 64 * 1024;
constexpr std::size_t kMaxUnreadLoginReplies = 4 * 1024;
// Connections taken from the listener per poll: a host that reconnects as fast as it is
// closed never keeps a poll long.
constexpr int kAcceptsPerPoll = 64;
// Connections the system holds for the control listener between polls: sessions closed
// together that reconnect at once do not overflow it, which would make the station's
// connection wait for the system's retry.
constexpr int kControlBacklog = 256;
constexpr int kPassiveBacklog = 4;

std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

std::string AddressText(const sockaddr_in& a) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
    return text;
}

// A listening non-blocking socket on the address and port (0: any free port); -1 on failure.
int ListenOn(const std::string& dotted, int port, int backlog, std::string& error) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (port < 0 || port > 65535 || inet_pton(AF_INET, dotted.c_str(), &address.sin_addr) != 1) {
        error = "not an IPv4 address and port: " + dotted + ":" + std::to_string(port);
        return -1;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = ErrnoText("socket");
        return -1;
    }
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, backlog) != 0) {
        error = "listen on " + dotted + ":" + std::to_string(port) + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

int BoundPort(int fd) {
    sockaddr_in a{};
    socklen_t length = sizeof a;
    if (fd < 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) return 0;
    return ntohs(a.sin_port);
}

// Accepts one waiting connection; -1 when none waits. `peer` is its dotted address.
int AcceptOne(int listener, std::string& peer) {
    for (;;) {
        sockaddr_in a{};
        socklen_t length = sizeof a;
        const int fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&a), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0 && (errno == EINTR || errno == ECONNABORTED)) continue;
        if (fd >= 0) peer = AddressText(a);
        return fd;
    }
}

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

struct FtpServer::Impl {
    struct Session {
        int fd = -1;
        std::string address;       // the client's
        std::string localAddress;  // ours, as the client reached us (passive listeners bind there)
        std::string in, out;
        bool closing = false;  // close once `out` is sent
        bool dead = false;
        bool spoke = false;      // the client sent something after the greeting
        bool commanded = false;  // ... and a complete command line
        std::string user;
        bool userGiven = false;  // USER taken, its PASS awaited
        bool loggedIn = false;
        // It logged in: it holds a place until it ends (a login begun again included).
        bool placed = false;
        bool waitsForPlace = false;  // its PASS waits, unanswered, for a place
        int failures = 0;
        int pasvFd = -1;
        int dataFd = -1;
        // The upload under way: STOR taken (waiting for its data connection or storing).
        bool storPending = false;
        bool storing = false;
        int fileFd = -1;
        std::string tempPath, finalPath;
        std::uint64_t bytes = 0;
        std::uint64_t limit = 0;  // bytes this upload may take
        Clock::time_point lastActivity = Clock::now();
        Clock::time_point connected = Clock::now();
    };

    // Failed logins of one address: their times within the lockout window.
    struct Failures {
        std::vector<Clock::time_point> times;
        Clock::time_point lockedUntil{};
    };

    FtpServer& owner;
    Options options;
    int listener = -1;
    std::vector<Session> sessions;  // in arrival order
    std::map<std::string, Failures> failures;
    std::string lastError;
    RefusalTrace refusals{[this](const std::string& text) { Trace(text); }};

    explicit Impl(FtpServer& o) : owner(o) {}

    void Trace(const std::string& text) const {
        if (owner.onTrace) owner.onTrace("<FtpServer> " + text);
    }
    static void Reply(Session& s, const std::string& line) { s.out += line + "\r\n"; }
    // A text as one reply line: control characters become spaces, at most 400 bytes.
    static std::string OneLine(std::string text) {
        for (char& c : text)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
        if (text.size() > 400) text.resize(400);
        return text;
    }

    bool Allowed(const std::string& address) const {
        return std::find(options.allowedClients.begin(), options.allowedClients.end(), address) !=
               options.allowedClients.end();
    }

    void DropUpload(Session& s, const char* why) {
        CloseFd(s.fileFd);
        if (!s.tempPath.empty()) {
            std::error_code ec;
            std::filesystem::remove(s.tempPath, ec);
            if (why != nullptr) Trace(std::string("upload of ") + s.finalPath + " removed: " + why);
        }
        s.tempPath.clear();
        s.finalPath.clear();
        s.storPending = s.storing = false;
        s.bytes = 0;
        CloseFd(s.dataFd);
    }

    void EndSession(Session& s) {
        DropUpload(s, s.storing || s.storPending ? "session ended during the upload" : nullptr);
        CloseFd(s.pasvFd);
        CloseFd(s.fd);
    }

    bool LockedOut(const std::string& address) const {
        const auto found = failures.find(address);
        return found != failures.end() && Clock::now() < found->second.lockedUntil;
    }

    // Counts a failed login of `address`; true when it locks the address out now.
    bool CountFailure(const std::string& address) {
        const auto now = Clock::now();
        const auto window = std::chrono::seconds(options.lockoutSeconds);
        if (failures.size() > 256) {
            for (auto it = failures.begin(); it != failures.end();) {
                const bool over = now >= it->second.lockedUntil &&
                                  (it->second.times.empty() || now - it->second.times.back() > window);
                it = over ? failures.erase(it) : std::next(it);
            }
        }
        Failures& f = failures[address];
        f.times.erase(
            std::remove_if(f.times.begin(), f.times.end(), [&](Clock::time_point t) { return now - t > window; }),
            f.times.end());
        f.times.push_back(now);
        if (static_cast<int>(f.times.size()) < options.lockoutFailures) return false;
        f.times.clear();
        f.lockedUntil = now + window;
        return true;
    }

    int PlacesTaken() const {
        return static_cast<int>(
            std::count_if(sessions.begin(), sessions.end(), [](const Session& o) { return o.placed; }));
    }

    // Places one address may hold: when several addresses may connect, none holds them all.
    int PlacesPerAddress() const {
        return options.allowedClients.size() > 1 ? std::max(1, options.maxClients - 1) : options.maxClients;
    }
    int PlacesHeld(const std::string& address) const {
        return static_cast<int>(std::count_if(sessions.begin(), sessions.end(),
                                              [&](const Session& o) { return o.placed && o.address == address; }));
    }
    bool PlaceFree(const std::string& address) const {
        return PlacesTaken() < options.maxClients && PlacesHeld(address) < PlacesPerAddress();
    }
    // An address that holds every place it may have is refused at once: it is not kept
    // out by others.
    bool HoldsItsShare(const std::string& address) const {
        return options.allowedClients.size() > 1 && PlacesHeld(address) >= PlacesPerAddress();
    }

    // How far a session not logged in got, for the trace.
    static const char* LoginStage(const Session& s) {
        if (s.waitsForPlace) return "found no place for its login";
        if (s.commanded) return "did not log in";
        return s.spoke ? "sent no complete command" : "said nothing after the greeting";
    }

    // How readily a session not logged in is closed for a newcomer of its address: 0 first
    // (it failed a login, or is closing), then 1 (no complete command: silent, or
    // trickling bytes), then 2 (logging in), then 3 (its login waits for a place). The
    // station sends its user name within a round trip of the greeting, so its session is
    // never among the first.
    static int ClosingRank(const Session& s) {
        if (s.failures > 0 || s.closing) return 0;
        if (!s.commanded) return 1;
        return s.waitsForPlace ? 3 : 2;
    }

    // Sends a last reply (if the client takes it at once) and closes the session.
    void Dismiss(Session& s, const char* reply) {
        Reply(s, reply);
        SendReplies(s);
        s.dead = true;
    }

    // Keeps the sessions of `peer` not logged in below the cap, so that a flood of them
    // uses up neither descriptors nor memory: the one that goes first makes room.
    void MakeRoomFor(const std::string& peer, Clock::time_point now) {
        int pending = 0;
        auto chosen = sessions.end();
        for (auto it = sessions.begin(); it != sessions.end(); ++it) {
            if (it->placed || it->dead || it->address != peer) continue;
            ++pending;
            // In arrival order: of equal ranks the oldest goes.
            if (chosen == sessions.end() || ClosingRank(*it) < ClosingRank(*chosen)) chosen = it;
        }
        if (pending < std::max(1, options.maxPendingLogins) || chosen == sessions.end()) return;
        // Counted, not a line each: sessions that come back at once would fill the trace.
        refusals.Refused(peer, std::string(LoginStage(*chosen)) + ": closed for a newer connection", now);
        Dismiss(*chosen, "421 Too many connections");
        EndSession(*chosen);
        sessions.erase(chosen);
    }

    static void Refuse(int fd, const char* reply) {
        (void)!::send(fd, reply, std::strlen(reply), MSG_NOSIGNAL | MSG_DONTWAIT);
        ::close(fd);
    }

    void Admit(int fd, const std::string& peer, Clock::time_point now) {
        Session s;
        s.fd = fd;
        s.address = peer;
        s.connected = s.lastActivity = now;
        sockaddr_in local{};
        socklen_t length = sizeof local;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0) s.localAddress = AddressText(local);
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        Reply(s, "220 Ready");
        SendReplies(s);
        sessions.push_back(std::move(s));
    }

    // Every connection of an allowed address is greeted at once: none waits for a place,
    // so sessions that say nothing, however many and however often they come back, never
    // keep the station's connection in the listener's queue.
    void AcceptClients(Clock::time_point now) {
        std::string peer;
        int fd;
        for (int accepted = 0; accepted < kAcceptsPerPoll && listener >= 0 && (fd = AcceptOne(listener, peer)) >= 0;
             ++accepted) {
            if (!Allowed(peer)) {
                refusals.Refused(peer, "not the configured station", now);
                ::close(fd);
                continue;
            }
            if (LockedOut(peer)) {
                Refuse(fd, "421 Too many failed logins, try later\r\n");
                continue;
            }
            MakeRoomFor(peer, now);
            Admit(fd, peer, now);
        }
    }

    void StartStoring(Session& s) {
        s.storPending = false;
        s.storing = true;
        Reply(s, "150 Ok to send data");
    }

    void OpenPassive(Session& s, bool extended) {
        DropUpload(s, s.storing || s.storPending ? "new passive request" : nullptr);
        CloseFd(s.pasvFd);
        std::string error;
        s.pasvFd = ListenOn(s.localAddress, 0, kPassiveBacklog, error);
        const int port = BoundPort(s.pasvFd);
        if (s.pasvFd < 0 || port == 0) {
            CloseFd(s.pasvFd);
            Trace("passive listener: " + error);
            Reply(s, "425 Cannot open a data connection");
            return;
        }
        if (extended) {
            Reply(s, "229 Entering Extended Passive Mode (|||" + std::to_string(port) + "|)");
            return;
        }
        std::string host = s.localAddress;
        std::replace(host.begin(), host.end(), '.', ',');
        Reply(s, "227 Entering Passive Mode (" + host + "," + std::to_string(port / 256) + "," +
                     std::to_string(port % 256) + ")");
    }

    void Store(Session& s, const std::string& name) {
        if (!IsPlainFileName(name)) {
            Trace("STOR refused: not a plain file name");
            Reply(s, "553 File name not allowed");
            return;
        }
        if (s.pasvFd < 0 && s.dataFd < 0) {
            Reply(s, "425 Use PASV or EPSV first");
            return;
        }
        const std::string path = owner.onBuildFilePath ? owner.onBuildFilePath(name) : std::string();
        if (path.empty()) {
            Trace("STOR refused: " + name);
            Reply(s, "553 File name not allowed");
            return;
        }
        const std::uint64_t room = owner.onUploadRoom ? owner.onUploadRoom(name) : options.maxUploadBytes;
        if (room == 0) {
            Trace("STOR refused: no room left for uploads");
            Reply(s, "552 Storage limit reached");
            return;
        }
        const std::filesystem::path target(path);
        std::error_code ec;
        std::filesystem::create_directories(target.parent_path(), ec);
        std::random_device random;
        const std::string temp = (target.parent_path() / (".upload-" + std::to_string(random()) + ".part")).string();
        s.fileFd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (s.fileFd < 0) {
            Trace("STOR: " + ErrnoText(temp.c_str()));
            Reply(s, "451 Cannot store the file");
            return;
        }
        s.tempPath = temp;
        s.finalPath = path;
        s.bytes = 0;
        s.limit = std::min(room, options.maxUploadBytes);
        if (s.dataFd >= 0) {
            StartStoring(s);
        } else {
            s.storPending = true;
        }
    }

    // Carries out one command line; false when it waits (a login for a place), to be
    // carried out at a later poll.
    bool Command(Session& s, std::string line) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t blank = line.find(' ');
        std::string verb = line.substr(0, blank);
        const std::string argument = blank == std::string::npos ? std::string() : line.substr(blank + 1);
        for (char& c : verb) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

        if (verb == "USER") {
            if (s.userGiven) {
                // A login begun again before its password: the one begun failed. The
                // session goes first for a newcomer, and is closed as a guesser is.
                if (++s.failures >= options.maxLoginFailures) {
                    refusals.Refused(s.address, "began its login again and again without a password");
                    Reply(s, "530 Login incorrect");
                    s.closing = true;
                    return true;
                }
            }
            s.user = argument;
            s.userGiven = true;
            s.loggedIn = false;
            Reply(s, "331 Password required");
        } else if (verb == "PASS") {
            if (!s.userGiven) {
                Reply(s, "503 Login with USER first");
                return true;
            }
            // Places are for logins. One that finds none waits for one before its password
            // is checked, so that neither the wait nor the answer tells a right password
            // from a wrong one.
            if (!s.placed && !LockedOut(s.address)) {
                if (HoldsItsShare(s.address)) {
                    refusals.Refused(s.address, "holds every place it may have");
                    Reply(s, "421 Too many clients");
                    s.closing = true;
                    return true;
                }
                if (!PlaceFree(s.address)) return false;
            }
            s.waitsForPlace = false;
            s.userGiven = false;
            // Both comparisons always run: the reply time tells nothing about which was wrong.
            const bool userOk = ConstantTimeEquals(s.user, options.user);
            const bool passwordOk = ConstantTimeEquals(argument, options.password);
            // A locked-out address is refused whatever it sends, the right password too, so
            // that guessing on through the lockout learns nothing.
            if (LockedOut(s.address)) {
                Trace("login refused from " + s.address + ": locked out");
                Reply(s, "421 Too many failed logins, try later");
                s.closing = true;
                return true;
            }
            if (userOk && passwordOk && !options.user.empty()) {
                s.loggedIn = true;
                Reply(s, "230 Logged in");
                if (!s.placed) {
                    s.placed = true;
                    if (owner.onClientConnect) owner.onClientConnect();
                }
                return true;
            }
            Trace("login refused from " + s.address);
            Reply(s, "530 Login incorrect");
            if (++s.failures >= options.maxLoginFailures) s.closing = true;
            if (CountFailure(s.address)) {
                Trace("address " + s.address + " locked out after repeated failed logins");
                // Its other sessions still logging in end too; logged-in ones proved the password.
                for (Session& other : sessions) {
                    if (other.address != s.address || other.placed || other.closing) continue;
                    Reply(other, "421 Too many failed logins, try later");
                    other.closing = true;
                }
                s.closing = true;
                if (owner.onLockout) owner.onLockout(s.address, options.lockoutSeconds);
            }
        } else if (verb == "QUIT") {
            Reply(s, "221 Goodbye");
            s.closing = true;
        } else if (verb == "NOOP") {
            Reply(s, "200 OK");
        } else if (verb == "SYST") {
            Reply(s, "215 UNIX Type: L8");
        } else if (!s.loggedIn) {
            Reply(s, "530 Please login with USER and PASS");
        } else if (verb == "TYPE") {
            std::string type = argument;
            for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (type == "I" || type == "A" || type == "L 8" || type == "A N") {
                Reply(s, "200 Type set");
            } else {
                Reply(s, "504 Type not supported");
            }
        } else if (verb == "PWD") {
            Reply(s, "257 \"/\" is the current directory");
        } else if (verb == "PASV") {
            OpenPassive(s, false);
        } else if (verb == "EPSV") {
            if (argument.empty() || argument == "1") {
                OpenPassive(s, true);
            } else {
                Reply(s, "522 Only IPv4 passive mode (1)");
            }
        } else if (verb == "STOR") {
            Store(s, argument);
        } else if (verb == "RETR" || verb == "LIST" || verb == "NLST" || verb == "CWD" || verb == "CDUP" ||
                   verb == "MKD" || verb == "RMD" || verb == "DELE" || verb == "RNFR" || verb == "RNTO" ||
                   verb == "APPE" || verb == "STOU" || verb == "SIZE" || verb == "MDTM") {
            Trace(verb + " refused");
            Reply(s, "550 Not allowed");
        } else {
            Reply(s, "502 Command not implemented");
        }
        return true;
    }

    // Before its login a session's line is short, and nothing is read beyond a few of
    // them (the rest waits in the system's buffer while its login waits for a place).
    static std::size_t LineLimit(const Session& s) { return s.placed ? kMaxCommandLine : kMaxLoginLine; }

    void LineTooLong(Session& s) {
        if (!s.placed) refusals.Refused(s.address, "sent a line too long for a login");
        Reply(s, "500 Line too long");
        s.in.clear();
        s.closing = true;
    }

    void ReadCommands(Session& s) {
        char buffer[1024];
        while (s.in.size() <= 4 * LineLimit(s)) {
            const ssize_t n = ::recv(s.fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                s.in.append(buffer, static_cast<std::size_t>(n));
                s.spoke = true;
                s.lastActivity = Clock::now();
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            s.dead = true;  // closed by the client, or failed
            return;
        }
        std::size_t end;
        while (!s.closing && (end = s.in.find('\n')) != std::string::npos) {
            if (end > LineLimit(s)) {
                LineTooLong(s);
                return;
            }
            s.commanded = true;
            if (!Command(s, s.in.substr(0, end))) {
                s.waitsForPlace = true;  // the line stays for the next poll
                return;
            }
            s.in.erase(0, end + 1);
        }
        if (!s.closing && s.in.size() > LineLimit(s)) LineTooLong(s);
    }

    void AcceptData(Session& s) {
        if (s.pasvFd < 0 || s.dataFd >= 0) return;
        std::string peer;
        const int fd = AcceptOne(s.pasvFd, peer);
        if (fd < 0) return;
        if (peer != s.address) {
            // Someone else raced for the passive port: never let it feed the upload.
            Trace("data connection from " + peer + " refused");
            ::close(fd);
            return;
        }
        s.dataFd = fd;
        CloseFd(s.pasvFd);  // one data connection per passive request
        if (s.storPending) StartStoring(s);
    }

    void FinishUpload(Session& s) {
        const bool synced = ::fsync(s.fileFd) == 0;
        const bool closed = ::close(s.fileFd) == 0;
        s.fileFd = -1;
        std::error_code ec;
        // The owner may find the whole upload one it can never take: refused with its
        // reason before the 226, so that the sender keeps it.
        if (synced && closed && owner.onUploadCheck) {
            const std::string refusal = owner.onUploadCheck(s.tempPath, s.finalPath);
            if (!refusal.empty()) {
                DropUpload(s, "refused by its owner");
                Reply(s, "552 " + OneLine(refusal));
                return;
            }
        }
        if (synced && closed) std::filesystem::rename(s.tempPath, s.finalPath, ec);
        if (!synced || !closed || ec) {
            Trace("upload of " + s.finalPath + " could not be stored");
            DropUpload(s, "not stored");
            Reply(s, "451 Cannot store the file");
            return;
        }
        const std::string path = s.finalPath;
        s.tempPath.clear();
        DropUpload(s, nullptr);
        Reply(s, "226 Transfer complete");
        if (owner.onStorSessionClosed) owner.onStorSessionClosed(path);
    }

    void ReadData(Session& s, std::size_t& budget) {
        if (!s.storing || s.dataFd < 0) return;
        char buffer[64 * 1024];
        while (budget > 0) {
            const ssize_t n = ::recv(s.dataFd, buffer, std::min(sizeof buffer, budget), MSG_DONTWAIT);
            if (n > 0) {
                s.lastActivity = Clock::now();
                budget -= static_cast<std::size_t>(n);
                s.bytes += static_cast<std::uint64_t>(n);
                if (s.bytes > s.limit) {
                    DropUpload(s, "over the size limit");
                    Reply(s, "552 Upload exceeds the size limit");
                    return;
                }
                const char* p = buffer;
                std::size_t left = static_cast<std::size_t>(n);
                while (left > 0) {
                    const ssize_t w = ::write(s.fileFd, p, left);
                    if (w < 0 && errno == EINTR) continue;
                    if (w <= 0) {
                        DropUpload(s, "write failed");
                        Reply(s, "451 Cannot store the file");
                        return;
                    }
                    p += w;
                    left -= static_cast<std::size_t>(w);
                }
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            if (n == 0) {
                FinishUpload(s);
            } else {
                DropUpload(s, "data connection failed");
                Reply(s, "426 Transfer aborted");
            }
            return;
        }
    }

    void SendReplies(Session& s) {
        while (!s.out.empty()) {
            const ssize_t n = ::send(s.fd, s.out.data(), s.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                s.out.erase(0, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                // A client that never reads.
                if (s.out.size() > (s.placed ? kMaxUnreadReplies : kMaxUnreadLoginReplies)) s.dead = true;
                return;
            }
            s.dead = true;
            return;
        }
        if (s.closing) s.dead = true;
    }

    // A session not logged in within its time is closed, and counted in the trace.
    void EndLoginTime(Session& s, Clock::time_point now) {
        if (s.closing) {
            s.dead = true;  // its last reply was not taken
            return;
        }
        refusals.Refused(s.address,
                         std::string(LoginStage(s)) + ": closed after " + std::to_string(options.loginSeconds) + " s",
                         now);
        Dismiss(s, s.waitsForPlace ? "421 Too many clients" : "421 Login time is over");
    }

    void Poll() {
        const auto now = Clock::now();
        const auto loginTime = std::chrono::seconds(options.loginSeconds);
        // The sessions are served in arrival order: of logins waiting for a place, the
        // first that came takes the first one free.
        std::size_t budget = options.readBudgetPerPoll;
        for (Session& s : sessions) {
            AcceptData(s);
            ReadData(s, budget);
            if (!s.closing) ReadCommands(s);
            if (!s.dead) SendReplies(s);
            if (!s.dead && !s.placed && now - s.connected > loginTime) EndLoginTime(s, now);
            if (!s.dead && now - s.lastActivity > std::chrono::seconds(options.idleSeconds)) {
                Trace("session of " + s.address + " idle: closed");
                s.dead = true;
            }
        }
        for (std::size_t i = sessions.size(); i-- > 0;) {
            if (!sessions[i].dead) continue;
            const bool placed = sessions[i].placed;
            EndSession(sessions[i]);
            sessions.erase(sessions.begin() + static_cast<std::ptrdiff_t>(i));
            if (placed && owner.onClientDisconnect) owner.onClientDisconnect(PlacesTaken());
        }
        AcceptClients(now);
        refusals.Poll(now);
    }

    void Close() {
        for (Session& s : sessions) EndSession(s);
        sessions.clear();
        refusals.Flush();
        CloseFd(listener);
    }
};

FtpServer::FtpServer() : impl_(std::make_unique<Impl>(*this)) {}
FtpServer::FtpServer(Options options) : FtpServer() { impl_->options = std::move(options); }
FtpServer::~FtpServer() { impl_->Close(); }

void FtpServer::SetOptions(Options options) { impl_->options = std::move(options); }
const FtpServer::Options& FtpServer::GetOptions() const { return impl_->options; }

bool FtpServer::Listen(const std::string& ipv4, int port) {
    Close();
    impl_->lastError.clear();
    impl_->listener = ListenOn(ipv4, port, kControlBacklog, impl_->lastError);
    return impl_->listener >= 0;
}

void FtpServer::Close() { impl_->Close(); }
bool FtpServer::IsListening() const { return impl_->listener >= 0; }
int FtpServer::Port() const { return BoundPort(impl_->listener); }
void FtpServer::Poll() { impl_->Poll(); }
int FtpServer::ClientCount() const { return impl_->PlacesTaken(); }
const std::string& FtpServer::LastError() const { return impl_->lastError; }

bool FtpServer::IsPlainFileName(const std::string& name) {
    if (name.empty() || name.size() > 255 || name.front() == '.') return false;
    if (name.find("..") != std::string::npos) return false;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':') return false;
    }
    return true;
}

bool FtpServer::ConstantTimeEquals(const std::string& a, const std::string& b) {
    // Walks the longer text whole, so the time depends on lengths only.
    const std::size_t n = std::max(a.size(), b.size());
    unsigned difference = a.size() == b.size() ? 0u : 1u;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        difference |= static_cast<unsigned>(x ^ y);
    }
    return difference == 0;
}

}  // namespace platform
