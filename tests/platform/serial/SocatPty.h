#pragma once
// A pair of connected pseudo-terminals made by socat, standing in for a serial cable:
// what is written to one end arrives at the other. The test owns the socat process and
// ends it (by its id) when the pair goes out of scope.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

extern char** environ;

class SocatPty {
public:
    // Starts `socat -d -d pty,raw,echo=0 pty,raw,echo=0` and waits (up to 5 s) for it to
    // name both ends. error() says why when it failed.
    SocatPty() {
        if (std::system("command -v socat >/dev/null 2>&1") != 0) {
            error_ = "socat is not installed (scripts/install-deps installs it)";
            return;
        }
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            error_ = "pipe failed";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        const char* argv[] = {"socat", "-d", "-d", "pty,raw,echo=0", "pty,raw,echo=0", nullptr};
        const int rc = posix_spawnp(&pid_, "socat", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            pid_ = -1;
            error_ = "socat could not be started";
            return;
        }
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while ((end1_.empty() || end2_.empty()) && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buffer[512];
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, std::size_t(n));
            ParseNames(text);
        }
        close(fds[0]);
        if (end1_.empty() || end2_.empty()) error_ = "socat did not name its pseudo-terminals: " + text;
    }
    ~SocatPty() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    SocatPty(const SocatPty&) = delete;
    SocatPty& operator=(const SocatPty&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    const std::string& end1() const { return end1_; }
    const std::string& end2() const { return end2_; }

private:
    pid_t pid_ = -1;
    std::string end1_, end2_, error_;

    void ParseNames(const std::string& text) {
        std::size_t at = 0;
        end1_.clear();
        end2_.clear();
        while ((at = text.find("PTY is ", at)) != std::string::npos) {
            at += 7;
            const std::size_t end = text.find_first_of("\r\n", at);
            if (end == std::string::npos) break;
            (end1_.empty() ? end1_ : end2_) = text.substr(at, end - at);
        }
    }
};
