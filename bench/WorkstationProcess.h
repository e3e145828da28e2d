#pragma once
// What the benchmarks that run the real workstation share: starting a program (the
// arguments never pass through a shell) with its standard error read through a pipe,
// stopping it as the system stops it, a free loopback port and a program folder of their
// own.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace benchsupport {

struct Child {
    pid_t pid = -1;
    int output = -1;  // read end of the child's stderr, or -1
};

// Starts `argv` with `env` added to this process's environment; with `capture` its stderr
// comes through a pipe.
inline std::optional<Child> Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                                  bool capture) {
    std::vector<std::string> environment = env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        const bool replaced = std::any_of(env.begin(), env.end(),
                                          [&](const std::string& mine) { return mine.rfind(name + "=", 0) == 0; });
        if (!replaced) environment.push_back(entry);
    }
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (capture) {
        if (pipe2(pipeFds, O_CLOEXEC) != 0) return std::nullopt;
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    Child child;
    // posix_spawnp: a bare name ("curl") is looked up in PATH.
    const int rc = posix_spawnp(&child.pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (capture) close(pipeFds[1]);
    if (rc != 0) {
        if (capture) close(pipeFds[0]);
        std::fprintf(stderr, "cannot start %s: %s\n", args[0], std::strerror(rc));
        return std::nullopt;
    }
    child.output = capture ? pipeFds[0] : -1;
    return child;
}

// Ends the child as the system ends it (the workstation saves its records on the way),
// killed when it has not ended within 10 s.
inline void Stop(Child& child) {
    if (child.pid > 0) {
        kill(child.pid, SIGTERM);
        int status = 0;
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (waitpid(child.pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > bound) {
                kill(child.pid, SIGKILL);
                waitpid(child.pid, &status, 0);
                break;
            }
            usleep(20000);
        }
    }
    if (child.output >= 0) close(child.output);
    child = Child{};
}

inline bool RunToEnd(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    std::optional<Child> child = Spawn(argv, env, false);
    if (!child) return false;
    int status = 0;
    waitpid(child->pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A loopback port of `type` (SOCK_DGRAM, SOCK_STREAM) free at the moment of asking.
inline int FreeLoopbackPort(int type) {
    const int s = socket(AF_INET, type, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(s);
    return port;
}

// A new program folder under /tmp named after `stem`, removed with the object.
struct TempHome {
    explicit TempHome(const std::string& stem) {
        std::string pattern = "/tmp/" + stem + "-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) path = pattern;
    }
    ~TempHome() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;
    std::filesystem::path path;
};

}  // namespace benchsupport
