// The FTP server's doors: when more than one address may connect, the lockout of one
// address leaves the other its way in and no address takes every place; the places are
// for logins, so sessions that stall or never begin their logins do not keep the
// station's uploads out. Real clients on loopback addresses (the project's FTP client for
// the uploads), the server polled on its own thread as the station link polls it.
#include "platform/net/FtpServer.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackAddress.h"
#include "platform/net/FtpUpload.h"
#include "tests/support/HeldTcpPort.h"
#include "tests/support/LoopbackConnection.h"
#include "tests/support/StallingSessions.h"

namespace {

using namespace std::chrono_literals;

// The server polled every 2 ms on a thread of its own while the test's clients talk to it.
class PolledServer {
public:
    // Uploads are stored under `folder` when one is given; the server's trace lines go to
    // `trace` when one is given (it outlives the server).
    explicit PolledServer(platform::FtpServer::Options options, const std::filesystem::path& folder = {},
                          std::function<void(const std::string&)> trace = {})
        : server_(std::move(options)) {
        server_.onTrace = std::move(trace);
        if (!folder.empty())
            server_.onBuildFilePath = [folder](const std::string& name) { return (folder / name).string(); };
        server_.onLockout = [this](const std::string& address, int) {
            std::lock_guard<std::mutex> lock(mutex_);
            lockedOut_ = address;
        };
        listening_ = server_.Listen("127.0.0.1", 0);
        port_ = server_.Port();
        thread_ = std::thread([this] {
            while (!stop_) {
                server_.Poll();
                std::this_thread::sleep_for(2ms);
            }
        });
    }
    ~PolledServer() {
        stop_ = true;
        thread_.join();
    }
    bool Listening() const { return listening_; }
    int Port() const { return port_; }
    std::string LockedOut() {
        std::lock_guard<std::mutex> lock(mutex_);
        return lockedOut_;
    }

private:
    platform::FtpServer server_;
    bool listening_ = false;
    int port_ = 0;
    std::mutex mutex_;
    std::string lockedOut_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

platform::FtpServer::Options TwoStations() {
    platform::FtpServer::Options o;
    o.user = "station";
    o.password = "secret";
    o.allowedClients = {"127.0.0.1", "127.0.0.2"};
    return o;
}

const std::string kGuess = "USER station\r\nPASS guess\r\nQUIT\r\n";
const std::string kRight = "USER station\r\nPASS secret\r\nQUIT\r\n";

TEST(FtpServerDoors, ALockedOutAddressIsRefusedTheRightPasswordWhileTheOtherLogsIn) {
    PolledServer server(TwoStations());
    ASSERT_TRUE(server.Listening());
    for (int i = 0; i < 5; ++i) {
        const std::string answer = AskLoopback(server.Port(), kGuess, 5000ms, "127.0.0.2");
        EXPECT_NE(answer.find("530 "), std::string::npos) << "guess " << i + 1 << ": " << answer;
    }
    EXPECT_EQ(server.LockedOut(), "127.0.0.2");
    const std::string refused = AskLoopback(server.Port(), kRight, 5000ms, "127.0.0.2");
    EXPECT_EQ(refused, "421 Too many failed logins, try later\r\n");
    const std::string station = AskLoopback(server.Port(), kRight, 5000ms, "127.0.0.1");
    EXPECT_NE(station.find("230 "), std::string::npos) << station;
}

// Reads what the server sends on `fd` into `replies` until they hold `until` or the
// server closes; false when they do not hold it. The bound only guards a hang.
bool ReadUntil(int fd, const std::string& until, std::string& replies) {
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (replies.find(until) == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        char buffer[512];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        replies.append(buffer, static_cast<std::size_t>(n));
    }
    return replies.find(until) != std::string::npos;
}

// True when the server closes `fd`, whatever it sent before (the bound only guards a hang).
bool ClosedByServer(int fd) {
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        char buffer[512];
        if (::recv(fd, buffer, sizeof buffer, 0) <= 0) return true;
    }
    return false;
}

// What the server has sent on `fd` and not yet read, looked at for a moment: "" when
// nothing (a check that nothing came, which a busy machine cannot make fail).
std::string Unread(int fd) {
    std::string replies;
    pollfd p{fd, POLLIN, 0};
    char buffer[512];
    while (::poll(&p, 1, 100) > 0) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0) return replies + (n == 0 ? "<closed>" : "");
        replies.append(buffer, static_cast<std::size_t>(n));
    }
    return replies;
}

// Connects from `from`, sends `commands` and keeps the connection; what the server
// answered up to the reply `until` comes back in `replies`. -1 when the connection could
// not be made.
int Hold(int port, const char* from, const std::string& commands, const std::string& until, std::string& replies) {
    const int fd = testsupport::ConnectFrom(port, from);
    if (fd < 0) return -1;
    (void)!::send(fd, commands.data(), commands.size(), MSG_NOSIGNAL);
    replies.clear();
    ReadUntil(fd, until, replies);
    return fd;
}

const std::string kLogin = "USER station\r\nPASS secret\r\n";

// An address whose session logged in and stays keeps one place at most: its next login
// is refused at once, and the other station logs in to the place that is left.
TEST(FtpServerDoors, OneAddressCannotTakeEveryPlace) {
    PolledServer server(TwoStations());
    ASSERT_TRUE(server.Listening());
    std::string first;
    const int a = Hold(server.Port(), "127.0.0.2", kLogin, "230 ", first);
    EXPECT_EQ(first, "220 Ready\r\n331 Password required\r\n230 Logged in\r\n");
    const std::string second = AskLoopback(server.Port(), kLogin, 5000ms, "127.0.0.2");
    EXPECT_EQ(second, "220 Ready\r\n331 Password required\r\n421 Too many clients\r\n");
    const std::string station = AskLoopback(server.Port(), kRight, 5000ms, "127.0.0.1");
    EXPECT_NE(station.find("230 "), std::string::npos) << station;
    ::close(a);
}

platform::FtpServer::Options OneStation() {
    platform::FtpServer::Options o;
    o.user = "station";
    o.password = "secret";
    o.allowedClients = {"127.0.0.1"};
    return o;
}

// A login that finds both places taken waits for one, unanswered, whatever its password,
// so that neither the wait nor the answer tells a right password from a wrong one. The
// places go to the waiting logins in the order they came, as the sessions holding them
// end.
TEST(FtpServerDoors, ALoginThatFindsThePlacesTakenWaitsForOneWhateverItsPassword) {
    platform::FtpServer::Options options = OneStation();
    options.loginSeconds = 600;  // the places end the wait here, not the login time
    PolledServer server(options);
    ASSERT_TRUE(server.Listening());
    std::string first, second, right, wrong;
    const int a = Hold(server.Port(), "127.0.0.1", kLogin, "230 ", first);
    const int b = Hold(server.Port(), "127.0.0.1", kLogin, "230 ", second);
    ASSERT_NE(second.find("230 "), std::string::npos) << second;
    // Each password comes with its user name: had it been answered, the answer would have
    // come with the 331.
    const int r = Hold(server.Port(), "127.0.0.1", kLogin, "331 ", right);
    const int w = Hold(server.Port(), "127.0.0.1", "USER station\r\nPASS guess\r\n", "331 ", wrong);
    EXPECT_EQ(right, "220 Ready\r\n331 Password required\r\n");
    EXPECT_EQ(wrong, right);
    EXPECT_EQ(Unread(r), "");
    EXPECT_EQ(Unread(w), "");

    (void)!::send(a, "QUIT\r\n", 6, MSG_NOSIGNAL);
    EXPECT_TRUE(ReadUntil(r, "230 ", right)) << "the first to wait takes the first place free: " << right;
    EXPECT_EQ(Unread(w), "") << "the later login still waits";
    (void)!::send(b, "QUIT\r\n", 6, MSG_NOSIGNAL);
    EXPECT_TRUE(ReadUntil(w, "530 ", wrong)) << wrong;
    for (int fd : {a, b, r, w}) ::close(fd);
}

// Holds one session that asks for the password again and again: it sends USER every
// 1.5 s and never a password, and when the server closes it, it connects again at once.
void RepeatUser(int port, const std::atomic<bool>& stop) {
    while (!stop) {
        const int fd = testsupport::ConnectFrom(port, "127.0.0.1");
        if (fd < 0) continue;
        bool open = true;
        auto nextUser = std::chrono::steady_clock::now();
        while (open && !stop) {
            if (std::chrono::steady_clock::now() >= nextUser) {
                static const char user[] = "USER someone\r\n";
                open = ::send(fd, user, sizeof user - 1, MSG_NOSIGNAL) == ssize_t(sizeof user - 1);
                nextUser += 1500ms;
            }
            pollfd p{fd, POLLIN, 0};
            if (open && ::poll(&p, 1, 20) > 0) {
                char buffer[512];
                open = ::recv(fd, buffer, sizeof buffer, 0) > 0;  // a reply, or the close
            }
        }
        ::close(fd);
    }
}

// Uploads `file` with the project's FTP client; true when the server stored it (226).
bool Upload(int port, const std::string& file, const std::string& name, std::string& failure) {
    platform::FtpUpload upload;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false, stored = false;
    std::string text;
    platform::FtpUpload::Request request;
    request.host = "127.0.0.1";
    request.port = port;
    request.user = "station";
    request.password = "secret";
    request.localFile = file;
    request.remoteName = name;
    const bool started = upload.Start(request, [&](const platform::FtpUpload::Event& e) {
        std::lock_guard<std::mutex> lock(mutex);
        if (e.kind == platform::FtpUpload::Event::Kind::Reply) {
            text += e.text + "\n";
            if (e.code == 226) stored = true;
            return;
        }
        if (e.error) text += "error: " + e.text + "\n";
        done = true;
        ended.notify_all();
    });
    if (!started) return false;
    std::unique_lock<std::mutex> lock(mutex);
    ended.wait_for(lock, 30s, [&] { return done; });
    if (!done || !stored) failure = text;
    return done && stored;
}

// Two sessions that send USER every 1.5 s and never a password, coming back at once when
// closed, beside the station's uploads one after another: a login begun again and again
// holds no place, so every upload logs in beside them.
TEST(FtpServerDoors, UploadsGetInBesideSessionsThatRepeatTheirUserName) {
    char pattern[] = "/tmp/ftpdoors-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path folder = pattern;
    const std::filesystem::path note = folder / "note.txt";
    std::ofstream(note) << "route exported";
    platform::FtpServer::Options options;
    options.user = "station";
    options.password = "secret";
    options.allowedClients = {"127.0.0.1"};
    int stored = 0;
    std::string lastFailure;
    {
        PolledServer server(options, folder / "in");
        ASSERT_TRUE(server.Listening());
        std::atomic<bool> stop{false};
        std::thread first([&] { RepeatUser(server.Port(), stop); });
        std::thread second([&] { RepeatUser(server.Port(), stop); });
        std::this_thread::sleep_for(300ms);  // both places are taken
        for (int i = 0; i < 30; ++i) {
            if (Upload(server.Port(), note.string(), "note" + std::to_string(i) + ".txt", lastFailure)) ++stored;
        }
        stop = true;
        first.join();
        second.join();
    }
    EXPECT_GE(stored, 27) << stored << " of 30 uploads got in; the last failure:\n" << lastFailure;
    EXPECT_TRUE(std::filesystem::exists(folder / "in" / "note29.txt"));
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

// Forty sessions from the station's own address that say nothing and twenty that send a
// byte and no line end, all opened at once and coming back the moment they are closed.
// Every one of them is greeted, and the station's uploads, one after another with the
// project's FTP client, log in and are stored beside them: a session that has not logged
// in holds no place.
TEST(FtpServerDoors, UploadsGetInBesideSilentAndTricklingSessionsThatComeBackAtOnce) {
    char pattern[] = "/tmp/ftpdoors-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path folder = pattern;
    const std::filesystem::path note = folder / "note.txt";
    std::ofstream(note) << "route exported";
    int stored = 0;
    std::string lastFailure;
    {
        PolledServer server(OneStation(), folder / "in");
        ASSERT_TRUE(server.Listening());
        testsupport::StallingSessions silent(server.Port(), 40, "");
        testsupport::StallingSessions trickling(server.Port(), 20, "U");
        const auto until = std::chrono::steady_clock::now() + 30s;
        while ((silent.Greeted() < 40 || trickling.Greeted() < 20) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(5ms);
        EXPECT_EQ(silent.Greeted(), 40) << "every connection is greeted";
        EXPECT_EQ(trickling.Greeted(), 20) << "every connection is greeted";
        for (int i = 0; i < 5; ++i) {
            if (Upload(server.Port(), note.string(), "note" + std::to_string(i) + ".txt", lastFailure)) ++stored;
        }
    }
    EXPECT_EQ(stored, 5) << "the last failure:\n" << lastFailure;
    EXPECT_TRUE(std::filesystem::exists(folder / "in" / "note4.txt"));
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

// Sessions of one address that have not logged in are capped (eight here): each newcomer
// beyond them closes the oldest that has sent no command, never one that began its login
// before it, so a flood costs a bounded number of sockets and the station's own login,
// which begins at once, still gets in.
TEST(FtpServerDoors, BeyondTheCapTheOldestSilentSessionsAreClosedFirst) {
    platform::FtpServer::Options options = OneStation();
    options.maxPendingLogins = 8;
    options.loginSeconds = 600;  // only the cap closes sessions here
    std::mutex traceMutex;
    std::vector<std::string> traces;
    PolledServer server(options, {}, [&](const std::string& line) {
        std::lock_guard<std::mutex> lock(traceMutex);
        traces.push_back(line);
    });
    ASSERT_TRUE(server.Listening());
    std::vector<int> loggingIn, silent;
    std::string replies;
    for (int i = 0; i < 4; ++i) {
        loggingIn.push_back(Hold(server.Port(), "127.0.0.1", "USER station\r\n", "331 ", replies));
        ASSERT_NE(replies.find("331 "), std::string::npos) << replies;
    }
    for (int i = 0; i < 8; ++i) {
        silent.push_back(Hold(server.Port(), "127.0.0.1", "", "220 ", replies));
        ASSERT_EQ(replies, "220 Ready\r\n") << "session " << i;
    }
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(ClosedByServer(silent[i])) << "the oldest silent session " << i;
    for (int i = 4; i < 8; ++i) EXPECT_EQ(Unread(silent[i]), "") << "silent session " << i;
    for (int fd : loggingIn) EXPECT_EQ(Unread(fd), "") << "a session that began its login went first";

    const std::string station = AskLoopback(server.Port(), kRight, 5000ms);
    EXPECT_NE(station.find("230 "), std::string::npos) << station;
    EXPECT_TRUE(ClosedByServer(silent[4])) << "the station's session made room too";
    for (int fd : loggingIn) ::close(fd);
    for (int fd : silent) ::close(fd);
    std::lock_guard<std::mutex> lock(traceMutex);
    EXPECT_EQ(std::count(traces.begin(), traces.end(),
                         "<FtpServer> client 127.0.0.1 refused: said nothing after the greeting: closed for a newer "
                         "connection"),
              1)
        << "the first is traced, the rest counted";
}

// The other station's program stops (its sockets still take connections): before its
// greeting, and in the middle of an upload, after its 150. Each upload ends on its own
// with an error once the server has said nothing for the stall time (2 s here), well
// within the bound of the wait; it never waits for ever.
TEST(FtpServerDoors, AnUploadToAServerThatStopsAnsweringEnds) {
    char pattern[] = "/tmp/ftpdoors-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path folder = pattern;
    const std::filesystem::path archive = folder / "TransferData.zip";
    std::ofstream(archive) << std::string(64 * 1024, 'x');
    // `answered150` is set when the server says 150 (on the upload's thread).
    const auto uploadTo = [&](int port, std::string& replies, std::atomic<bool>* answered150) {
        platform::FtpUpload upload;
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false, failed = false;
        platform::FtpUpload::Request request;
        request.host = "127.0.0.1";
        request.port = port;
        request.user = "station";
        request.password = "secret";
        request.localFile = archive.string();
        request.remoteName = "TransferData.zip";
        request.stallTimeoutSeconds = 2;
        const bool started = upload.Start(request, [&](const platform::FtpUpload::Event& e) {
            std::lock_guard<std::mutex> lock(mutex);
            if (e.kind == platform::FtpUpload::Event::Kind::Reply) {
                replies += e.text + "\n";
                if (e.code == 150 && answered150 != nullptr) *answered150 = true;
                return;
            }
            failed = e.error;
            done = true;
            ended.notify_all();
        });
        if (!started) return std::string("not started");
        std::unique_lock<std::mutex> lock(mutex);
        if (!ended.wait_for(lock, 60s, [&] { return done; })) return std::string("still waiting");
        return std::string(failed ? "failed" : "stored");
    };

    // Stopped before its greeting: the connection is taken by the system, never answered.
    const int silentPort = FreeTcpPort();
    testsupport::HeldTcpPort stopped(silentPort);
    ASSERT_TRUE(stopped.Held());
    std::string replies;
    EXPECT_EQ(uploadTo(silentPort, replies, nullptr), "failed");
    EXPECT_EQ(replies, "");

    // Stopped during the upload: the server is polled until it has said 150, then no more.
    platform::FtpServer::Options options;
    options.user = "station";
    options.password = "secret";
    options.allowedClients = {"127.0.0.1"};
    options.readBudgetPerPoll = 1024;  // the file is not taken whole in one poll
    platform::FtpServer server(options);
    server.onBuildFilePath = [&](const std::string& name) { return (folder / "in" / name).string(); };
    ASSERT_TRUE(server.Listen("127.0.0.1", 0));
    std::atomic<bool> stop{false};
    std::atomic<bool> storing{false};
    std::thread poller([&] {
        while (!stop && !storing) {
            server.Poll();
            std::this_thread::sleep_for(2ms);
        }
    });
    replies.clear();
    // The client's replies are read once its upload has ended.
    const std::string outcome = uploadTo(server.Port(), replies, &storing);
    stop = true;
    poller.join();
    EXPECT_TRUE(storing.load()) << replies;
    EXPECT_EQ(outcome, "failed") << replies;
    EXPECT_EQ(replies.find("226 "), std::string::npos) << replies;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

}  // namespace
