#pragma once
// radarsim as a child process on a free loopback port, for the radar tests.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

class RadarSimProcess {
public:
    RadarSimProcess() = default;
    ~RadarSimProcess() { Kill(); }
    RadarSimProcess(const RadarSimProcess&) = delete;
    RadarSimProcess& operator=(const RadarSimProcess&) = delete;

    // The built tool (RADARSIM_PATH), or $ZAVIVU_RADARSIM.
    static std::filesystem::path Tool() {
        if (const char* env = std::getenv("ZAVIVU_RADARSIM")) return env;
        return RADARSIM_PATH;
    }

    // Starts radarsim on 127.0.0.1 at a free port with `arguments` and waits (up to 30 s)
    // for it to say where it serves. False with `error` set otherwise.
    bool Start(const std::vector<std::string>& arguments, std::string& error) {
        const std::string tool = Tool().string();
        if (!std::filesystem::exists(tool)) {
            error = "radarsim is not built (" + tool + "): build target radarsim";
            return false;
        }
        std::vector<std::string> args = {"radarsim", "--port", "0"};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) {
            error = "pipe";
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        const int spawned = posix_spawn(&pid_, tool.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (spawned != 0) {
            close(out[0]);
            pid_ = -1;
            error = "cannot start " + tool;
            return false;
        }
        std::string text;
        const std::string marker = "serving on 127.0.0.1:";
        while (text.find('\n') == std::string::npos) {
            pollfd p{out[0], POLLIN, 0};
            char buffer[256];
            if (poll(&p, 1, 30000) <= 0) break;
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, std::size_t(n));
        }
        close(out[0]);  // radarsim ignores a closed output
        const std::size_t at = text.find(marker);
        if (at == std::string::npos) {
            error = "radarsim did not start: " + text;
            Kill();
            return false;
        }
        port_ = std::atoi(text.c_str() + at + marker.size());
        return port_ > 0;
    }

    int port() const { return port_; }
    std::string portText() const { return std::to_string(port_); }

    // Kills it as a crash would (the kernel closes its connection).
    void Kill() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};
