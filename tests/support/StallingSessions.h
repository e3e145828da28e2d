#pragma once
// Sessions that never log in, from one address, as a flood from the other station's
// address comes: all open at once, each sends its bytes (none: a silent session; one
// byte and no line end: a trickling one) and reads whatever comes, and when the server
// closes it, it connects again at once. Run on a thread of their own. Header only.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/LoopbackConnection.h"

namespace testsupport {

class StallingSessions {
public:
    // `count` sessions to 127.0.0.1:`port` from `from`, each sending `bytes` once connected.
    StallingSessions(int port, int count, std::string bytes, const char* from = "127.0.0.1")
        : port_(port), count_(count), bytes_(std::move(bytes)), from_(from) {
        thread_ = std::thread([this] { Run(); });
    }
    ~StallingSessions() { Stop(); }
    StallingSessions(const StallingSessions&) = delete;
    StallingSessions& operator=(const StallingSessions&) = delete;

    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // Sessions connected at the moment, and of them those the server has greeted.
    int Open() const { return open_; }
    int Greeted() const { return greeted_; }
    // Connections made so far, and the sessions the server has closed.
    int Connections() const { return connections_; }
    int Closed() const { return closed_; }

private:
    void Run() {
        std::vector<int> fds(static_cast<std::size_t>(count_), -1);
        std::vector<bool> greeted(fds.size(), false);
        while (!stop_) {
            for (std::size_t i = 0; i < fds.size(); ++i) {
                if (fds[i] >= 0) continue;
                fds[i] = ConnectFrom(port_, from_);
                greeted[i] = false;
                if (fds[i] < 0) continue;
                ++connections_;
                if (!bytes_.empty()) (void)!::send(fds[i], bytes_.data(), bytes_.size(), MSG_NOSIGNAL);
            }
            std::vector<pollfd> polled;
            for (int fd : fds) polled.push_back(pollfd{fd, POLLIN, 0});
            if (::poll(polled.data(), polled.size(), 20) > 0) {
                for (std::size_t i = 0; i < fds.size(); ++i) {
                    if (fds[i] < 0 || (polled[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
                    char buffer[512];
                    const ssize_t n = ::recv(fds[i], buffer, sizeof buffer, MSG_DONTWAIT);
                    if (n > 0) greeted[i] = true;  // the greeting, or a reply
                    if (n > 0 || (n < 0 && (errno == EAGAIN || errno == EINTR))) continue;
                    ::close(fds[i]);  // closed by the server: back at once
                    fds[i] = -1;
                    ++closed_;
                }
            }
            int open = 0, welcomed = 0;
            for (std::size_t i = 0; i < fds.size(); ++i) {
                if (fds[i] < 0) continue;
                ++open;
                if (greeted[i]) ++welcomed;
            }
            open_ = open;
            greeted_ = welcomed;
        }
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
        open_ = greeted_ = 0;
    }

    const int port_;
    const int count_;
    const std::string bytes_;
    const char* from_;
    std::atomic<bool> stop_{false};
    std::atomic<int> open_{0}, greeted_{0}, connections_{0}, closed_{0};
    std::thread thread_;
};

}  // namespace testsupport
