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
#include <deque>
#include <filesystem>
#include <map>
#include <random>

#include "platform/net/RefusalTrace.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kMaxCommandLine = 1024;
// A session logging in keeps its place for this long after it connected: the station logs
// in within a few round trips, so a session still at it after this long is stalling.
// Never more than a tenth of the login limit.
constexpr auto kLoginGrace = std::chrono::seconds(2);
// A session that has said nothing keeps its place this long after the greeting: the
// station sends its user name within a round trip of it, so one silent this long is not
// logging in. Never more than the login grace.
constexpr auto kSilentGrace = std::chrono::seconds(1);
// Newcomers that may wait for a place; more are refused at once.
constexpr std::size_t kMaxWaiting = 8;
// Connections taken from the listener per poll: a host that reconnects as fast as it is
// refused never keeps a poll long.
constexpr int kAcceptsPerPoll = 64;

std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

std::string AddressText(const sockaddr_in& a) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
    return text;
}

// A listening non-blocking socket on the address and port (0: any free port); -1 on failure.
int ListenOn(const std::string& dotted, int port, std::string& error) {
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
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0) {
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
        bool spoke = false;  // the client sent something after the greeting
        std::string user;
        bool userGiven = false;  // USER taken, its PASS awaited
        bool loggedIn = false;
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

    // A newcomer beyond the places, waiting unanswered for one.
    struct Waiting {
        int fd = -1;
        std::string address;
        Clock::time_point since{};
    };

    // Failed logins of one address: their times within the lockout window.
    struct Failures {
        std::vector<Clock::time_point> times;
        Clock::time_point lockedUntil{};
    };

    FtpServer& owner;
    Options options;
    int listener = -1;
    std::vector<Session> sessions;
    std::deque<Waiting> waiting;  // in arrival order
    std::map<std::string, Failures> failures;
    std::string lastError;
    RefusalTrace refusals{[this](const std::string& text) { Trace(text); }};

    explicit Impl(FtpServer& o) : owner(o) {}

    void Trace(const std::string& text) const {
        if (owner.onTrace) owner.onTrace("<FtpServer> " + text);
    }
    static void Reply(Session& s, const std::string& line) { s.out += line + "\r\n"; }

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

    // Marks a session whose client has gone (closed or reset, not yet read) dead.
    static void NoticeGone(Session& s) {
        char c;
        const ssize_t n = ::recv(s.fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) s.dead = true;
    }

    Clock::duration LoginGrace() const {
        return std::min<Clock::duration>(kLoginGrace,
                                         std::chrono::milliseconds(100) * std::max(options.loginSeconds, 1));
    }
    Clock::duration SilentGrace() const { return std::min<Clock::duration>(kSilentGrace, LoginGrace()); }

    // How readily a session gives its place to a newcomer: 0 first (gone, or failed a
    // login), then 1 (silent since the greeting), then 2 (slow to log in); -1 never (logged
    // in, or just connected: a silent one has had no round trip yet, one logging in no
    // time to end it). The time counts from the connection: a login begun again does not
    // renew it. Newcomers that find no place wait in line, so a session just given its
    // place is not pushed out by the one it took it from coming back.
    int PlaceRank(const Session& s, Clock::time_point now) const {
        if (s.dead) return 0;
        if (s.loggedIn) return -1;
        if (s.failures > 0) return 0;
        if (!s.spoke) return now - s.connected < SilentGrace() ? -1 : 1;
        return now - s.connected < LoginGrace() ? -1 : 2;
    }

    // Places one address may hold: when several addresses may connect, none holds them all.
    int PlacesPerAddress() const {
        return options.allowedClients.size() > 1 ? std::max(1, options.maxClients - 1) : options.maxClients;
    }
    int PlacesHeld(const std::string& address) const {
        return static_cast<int>(
            std::count_if(sessions.begin(), sessions.end(), [&](const Session& o) { return o.address == address; }));
    }
    bool NoPlaceFor(const std::string& peer) const {
        return PlacesHeld(peer) >= PlacesPerAddress() || static_cast<int>(sessions.size()) >= options.maxClients;
    }

    // The session whose place a newcomer from `peer` takes; sessions.end() when none gives
    // way. An address that holds all the places it may have gives way from its own.
    std::vector<Session>::iterator PlaceFor(const std::string& peer, Clock::time_point now) {
        const bool ownOnly = PlacesHeld(peer) >= PlacesPerAddress();
        auto chosen = sessions.end();
        int chosenRank = -1;
        for (auto it = sessions.begin(); it != sessions.end(); ++it) {
            if (ownOnly && it->address != peer) continue;
            if (!it->loggedIn && !it->dead) NoticeGone(*it);
            const int rank = PlaceRank(*it, now);
            if (rank < 0) continue;
            // Sessions are in arrival order: of equal ranks the oldest goes.
            if (chosen == sessions.end() || rank < chosenRank) {
                chosen = it;
                chosenRank = rank;
            }
        }
        return chosen;
    }

    // Makes a place for a newcomer from `peer`: a free one, or that of a session that
    // gives way. False when none is to be had now.
    bool MakePlaceFor(const std::string& peer, Clock::time_point now) {
        if (!NoPlaceFor(peer)) return true;
        const auto place = PlaceFor(peer, now);
        if (place == sessions.end()) return false;
        // Counted, not a line each: sessions that come back at once would fill the trace.
        if (!place->dead)
            refusals.Refused(place->address,
                             place->spoke ? "slow to log in; its place went to a newcomer"
                                          : "said nothing after the greeting; its place went to a newcomer",
                             now);
        EndSession(*place);
        sessions.erase(place);
        if (owner.onClientDisconnect) owner.onClientDisconnect(static_cast<int>(sessions.size()));
        return !NoPlaceFor(peer);
    }

    // An address that holds every place it may have, none of them giving way, is refused
    // at once: it is not kept out by others.
    bool HoldsItsShare(const std::string& peer) const {
        return options.allowedClients.size() > 1 && PlacesHeld(peer) >= PlacesPerAddress();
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
        if (owner.onClientConnect) owner.onClientConnect();
    }

    // The newcomers waiting get places in the order they came, as places free or
    // sessions give way; a session begun stalling its login cannot keep them out by
    // coming back at once, for it queues behind them.
    void AdmitWaiting(Clock::time_point now) {
        for (std::size_t i = waiting.size(); i-- > 0;) {
            char c;
            const ssize_t n = ::recv(waiting[i].fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                ::close(waiting[i].fd);
                waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        while (!waiting.empty()) {
            const Waiting next = waiting.front();
            if (LockedOut(next.address)) {
                Refuse(next.fd, "421 Too many failed logins, try later\r\n");
            } else if (MakePlaceFor(next.address, now)) {
                Admit(next.fd, next.address, now);
            } else if (HoldsItsShare(next.address)) {
                Refuse(next.fd, "421 Too many clients\r\n");
            } else {
                break;
            }
            waiting.pop_front();
        }
        // One that waited as long as a login may take is refused.
        while (!waiting.empty() && now - waiting.front().since >= std::chrono::seconds(options.loginSeconds)) {
            refusals.Refused(waiting.front().address, "no place within the login time", now);
            Refuse(waiting.front().fd, "421 Too many clients\r\n");
            waiting.pop_front();
        }
    }

    void AcceptClients(Clock::time_point now) {
        std::string peer;
        int fd;
        // While the line is full the rest stay in the system's queue, in the order they
        // came: a newcomer turned away here would lose its turn to sessions that come back
        // the moment they are closed.
        for (int accepted = 0; accepted < kAcceptsPerPoll && listener >= 0 && waiting.size() < kMaxWaiting &&
                               (fd = AcceptOne(listener, peer)) >= 0;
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
            // Those already waiting go first.
            if (waiting.empty() && MakePlaceFor(peer, now)) {
                Admit(fd, peer, now);
                continue;
            }
            if (waiting.empty() && HoldsItsShare(peer)) {
                Refuse(fd, "421 Too many clients\r\n");
                continue;
            }
            waiting.push_back(Waiting{fd, peer, now});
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
        s.pasvFd = ListenOn(s.localAddress, 0, error);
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

    void Command(Session& s, std::string line) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t blank = line.find(' ');
        std::string verb = line.substr(0, blank);
        const std::string argument = blank == std::string::npos ? std::string() : line.substr(blank + 1);
        for (char& c : verb) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

        if (verb == "USER") {
            if (s.userGiven) {
                // A login begun again before its password: the one begun failed. The
                // session gives its place first, and is closed as a guesser is.
                Trace("login from " + s.address + " begun again without its password");
                if (++s.failures >= options.maxLoginFailures) {
                    Reply(s, "530 Login incorrect");
                    s.closing = true;
                    return;
                }
            }
            s.user = argument;
            s.userGiven = true;
            s.loggedIn = false;
            Reply(s, "331 Password required");
        } else if (verb == "PASS") {
            if (!s.userGiven) {
                Reply(s, "503 Login with USER first");
                return;
            }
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
                return;
            }
            if (userOk && passwordOk && !options.user.empty()) {
                s.loggedIn = true;
                Reply(s, "230 Logged in");
                return;
            }
            Trace("login refused from " + s.address);
            Reply(s, "530 Login incorrect");
            if (++s.failures >= options.maxLoginFailures) s.closing = true;
            if (CountFailure(s.address)) {
                Trace("address " + s.address + " locked out after repeated failed logins");
                // Its other sessions still logging in end too; logged-in ones proved the password.
                for (Session& other : sessions) {
                    if (other.address != s.address || other.loggedIn || other.closing) continue;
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
    }

    void ReadCommands(Session& s) {
        char buffer[1024];
        for (;;) {
            const ssize_t n = ::recv(s.fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                s.in.append(buffer, static_cast<std::size_t>(n));
                s.spoke = true;
                s.lastActivity = Clock::now();
                if (s.in.size() > 4 * kMaxCommandLine) break;  // handled below
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            s.dead = true;  // closed by the client, or failed
            return;
        }
        std::size_t end;
        while (!s.closing && (end = s.in.find('\n')) != std::string::npos) {
            std::string line = s.in.substr(0, end);
            s.in.erase(0, end + 1);
            if (line.size() > kMaxCommandLine) {
                Reply(s, "500 Line too long");
                s.closing = true;
                break;
            }
            Command(s, std::move(line));
        }
        if (s.in.size() > kMaxCommandLine) {
            Reply(s, "500 Line too long");
            s.in.clear();
            s.closing = true;
        }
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
                if (s.out.size() > 64 * 1024) s.dead = true;  // a client that never reads
                return;
            }
            s.dead = true;
            return;
        }
        if (s.closing) s.dead = true;
    }

    void Poll() {
        const auto now = Clock::now();
        // The sessions are served first, so that what they sent (a login begun, a close)
        // counts when newcomers are given places.
        std::size_t budget = options.readBudgetPerPoll;
        for (Session& s : sessions) {
            AcceptData(s);
            ReadData(s, budget);
            if (!s.closing) ReadCommands(s);
            if (!s.dead) SendReplies(s);
            if (!s.dead && !s.loggedIn && now - s.connected > std::chrono::seconds(options.loginSeconds)) {
                Trace("session of " + s.address + " did not log in in time: closed");
                s.dead = true;
            }
            if (!s.dead && now - s.lastActivity > std::chrono::seconds(options.idleSeconds)) {
                Trace("session of " + s.address + " idle: closed");
                s.dead = true;
            }
        }
        for (std::size_t i = sessions.size(); i-- > 0;) {
            if (!sessions[i].dead) continue;
            EndSession(sessions[i]);
            sessions.erase(sessions.begin() + static_cast<std::ptrdiff_t>(i));
            if (owner.onClientDisconnect) owner.onClientDisconnect(static_cast<int>(sessions.size()));
        }
        AcceptClients(now);
        AdmitWaiting(now);
        refusals.Poll(now);
    }

    void Close() {
        for (Session& s : sessions) EndSession(s);
        sessions.clear();
        for (Waiting& w : waiting) ::close(w.fd);
        waiting.clear();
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
    impl_->listener = ListenOn(ipv4, port, impl_->lastError);
    return impl_->listener >= 0;
}

void FtpServer::Close() { impl_->Close(); }
bool FtpServer::IsListening() const { return impl_->listener >= 0; }
int FtpServer::Port() const { return BoundPort(impl_->listener); }
void FtpServer::Poll() { impl_->Poll(); }
int FtpServer::ClientCount() const { return static_cast<int>(impl_->sessions.size()); }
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
