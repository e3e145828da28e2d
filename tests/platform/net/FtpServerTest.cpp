// The FTP server's doors when more than one address may connect: the lockout of one
// address leaves the other its way in, and no address takes every place. Real clients on
// loopback addresses, the server polled on its own thread as the station link polls it.
#include "platform/net/FtpServer.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "LoopbackAddress.h"
#include "tests/support/LoopbackConnection.h"

namespace {

using namespace std::chrono_literals;

// The server polled every 2 ms on a thread of its own while the test's clients talk to it.
class PolledServer {
public:
    explicit PolledServer(platform::FtpServer::Options options) : server_(std::move(options)) {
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

}  // namespace
