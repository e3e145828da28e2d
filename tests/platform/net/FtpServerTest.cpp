// The FTP server's doors: when more than one address may connect, the lockout of one
// address leaves the other its way in and no address takes every place; sessions that
// stall their logins do not keep the station's uploads out. Real clients on loopback
// addresses (the project's FTP client for the uploads), the server polled on its own
// thread as the station link polls it.
#include "platform/net/FtpServer.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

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

// Connects from `from`, sends `commands` and keeps the connection; the first reply line
// comes back in `greeting`. -1 when the connection could not be made.
int Hold(int port, const char* from, const std::string& commands, std::string& greeting) {
    const int fd = testsupport::ConnectFrom(port, from);
    if (fd < 0) return -1;
    (void)!::send(fd, commands.data(), commands.size(), MSG_NOSIGNAL);
    greeting.clear();
    char c;
    while (greeting.find('\n') == std::string::npos && ::recv(fd, &c, 1, 0) == 1) greeting += c;
    std::this_thread::sleep_for(50ms);  // its commands are taken
    return fd;
}

// An address whose sessions logged in and stay keeps one place at most: its next
// connection is refused, and the other station gets the place that is left.
TEST(FtpServerDoors, OneAddressCannotTakeEveryPlace) {
    PolledServer server(TwoStations());
    ASSERT_TRUE(server.Listening());
    const std::string login = "USER station\r\nPASS secret\r\n";
    std::string first, second;
    const int a = Hold(server.Port(), "127.0.0.2", login, first);
    const int b = Hold(server.Port(), "127.0.0.2", login, second);
    EXPECT_EQ(first, "220 Ready\r\n");
    EXPECT_EQ(second, "421 Too many clients\r\n");
    const std::string station = AskLoopback(server.Port(), kRight, 5000ms, "127.0.0.1");
    EXPECT_NE(station.find("230 "), std::string::npos) << station;
    ::close(a);
    ::close(b);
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
// closed, beside the station's uploads one after another: a login begun again keeps no
// place beyond the first moments after its connection, and an upload that finds both
// places held waits for one instead of being turned away. The login limit is scaled down
// (5 s) so that the run stays short; the other limits follow it.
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
    options.loginSeconds = 5;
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

// Holds `count` sessions that say nothing: each connects, sends nothing and reads what
// comes, and when the server closes it, it connects again at once.
void SilentSessions(int port, int count, const std::atomic<bool>& stop) {
    std::vector<int> fds(static_cast<std::size_t>(count), -1);
    while (!stop) {
        for (int& fd : fds) {
            if (fd < 0) fd = testsupport::ConnectFrom(port, "127.0.0.1");
        }
        std::vector<pollfd> polled;
        for (int fd : fds) polled.push_back(pollfd{fd, POLLIN, 0});
        if (::poll(polled.data(), polled.size(), 20) <= 0) continue;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i] < 0 || (polled[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
            char buffer[512];
            if (::recv(fds[i], buffer, sizeof buffer, MSG_DONTWAIT) <= 0) {  // closed: back at once
                ::close(fds[i]);
                fds[i] = -1;
            }
        }
    }
    for (int fd : fds)
        if (fd >= 0) ::close(fd);
}

// Ten sessions from the station's own address that say nothing and come back the moment
// they are closed hold both places and the line of newcomers. The station's uploads, one
// after another, still get in: a silent session gives its place up after a round trip's
// grace, and an upload that finds the line full waits in the listener's queue behind it
// instead of being turned away. The trace tells of the silent sessions in a few lines.
TEST(FtpServerDoors, UploadsGetInBesideTenSilentSessionsThatComeBackAtOnce) {
    char pattern[] = "/tmp/ftpdoors-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path folder = pattern;
    const std::filesystem::path note = folder / "note.txt";
    std::ofstream(note) << "route exported";
    platform::FtpServer::Options options;
    options.user = "station";
    options.password = "secret";
    options.allowedClients = {"127.0.0.1"};
    std::mutex traceMutex;
    std::vector<std::string> traces;
    const auto trace = [&](const std::string& line) {
        std::lock_guard<std::mutex> lock(traceMutex);
        traces.push_back(line);
    };
    int stored = 0;
    std::string lastFailure;
    {
        PolledServer server(options, folder / "in", trace);
        ASSERT_TRUE(server.Listening());
        std::atomic<bool> stop{false};
        std::thread silent([&] { SilentSessions(server.Port(), 10, stop); });
        std::this_thread::sleep_for(1500ms);  // the places and the line are theirs
        for (int i = 0; i < 5; ++i) {
            if (Upload(server.Port(), note.string(), "note" + std::to_string(i) + ".txt", lastFailure)) ++stored;
        }
        stop = true;
        silent.join();
    }
    EXPECT_EQ(stored, 5) << "the last failure:\n" << lastFailure;
    EXPECT_TRUE(std::filesystem::exists(folder / "in" / "note4.txt"));
    int silentAtOnce = 0;
    bool counted = false;
    for (const std::string& line : traces) {
        if (line ==
            "<FtpServer> client 127.0.0.1 refused: said nothing after the greeting; its place went to a "
            "newcomer")
            ++silentAtOnce;
        if (line.rfind("<FtpServer> refused ", 0) == 0 &&
            line.find("said nothing after the greeting") != std::string::npos)
            counted = true;
    }
    EXPECT_EQ(silentAtOnce, 1) << "one address: its first silent session is traced, the rest counted";
    EXPECT_TRUE(counted) << "the silent sessions are counted in the trace";
    EXPECT_LE(traces.size(), 10u) << "a few trace lines, however often they come back";
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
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
