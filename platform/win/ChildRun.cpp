#include "platform/win/ChildRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/win/AtomicFile.h"

extern char** environ;

namespace platform {

namespace fs = std::filesystem;

namespace {

bool IsExecutable(const fs::path& file) {
    std::error_code ec;
    return fs::is_regular_file(file, ec) && ::access(file.c_str(), X_OK) == 0;
}

// Reads what the pipe holds now; false at its end or on an error.
bool Drain(int fd, std::string& out, std::size_t limit, bool& tooLarge) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            if (out.size() + static_cast<std::size_t>(n) > limit) {
                tooLarge = true;
                return false;
            }
            out.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        return false;  // end of the pipe or an error
    }
}

}  // namespace

std::optional<fs::path> HelperProgram(std::string_view name, const char* builtPath) {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && IsExecutable(self.parent_path() / name)) return self.parent_path() / name;
    if (builtPath) {
        const fs::path built = builtPath;
        if (built.is_absolute() && IsExecutable(built)) return built;
    }
    return std::nullopt;
}

int SpawnChild(const ChildSpawn& spawn, int& error) {
    std::vector<std::string> args;
    args.push_back(spawn.program.string());
    args.insert(args.end(), spawn.arguments.begin(), spawn.arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (spawn.input >= 0)
        posix_spawn_file_actions_adddup2(&actions, spawn.input, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (spawn.output >= 0)
        posix_spawn_file_actions_adddup2(&actions, spawn.output, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (spawn.errorFile.empty())
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 2, spawn.errorFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC | (spawn.appendErrors ? O_APPEND : 0), 0600);
    // The helper needs none of our files (chart stores, sockets).
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // Signals the calling thread blocks (a program's ordered exit) are not the helper's.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    std::vector<std::string> environment;
    for (char** e = environ; e && *e; ++e) {
        const std::string_view v(*e);
        const bool replaced =
            std::any_of(spawn.environment.begin(), spawn.environment.end(), [v](const std::string& s) {
                const std::size_t eq = s.find('=');
                return v.substr(0, eq + 1) == std::string_view(s).substr(0, eq + 1);
            });
        if (!replaced) environment.emplace_back(*e);
    }
    environment.insert(environment.end(), spawn.environment.begin(), spawn.environment.end());
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, spawn.program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        error = spawned;
        return -1;
    }
    return pid;
}

ChildRunResult RunChild(const ChildRunRequest& request) {
    ChildRunResult result;
    if (!request.program.is_absolute() || !IsExecutable(request.program)) {
        result.startError = "the program is not there (" + request.program.string() + ")";
        return result;
    }
    int pipeFds[2] = {-1, -1};
    if (request.captureOutput && ::pipe2(pipeFds, O_CLOEXEC) != 0) {
        result.startError = std::string("no pipe: ") + strerror(errno);
        return result;
    }

    ChildSpawn spawn;
    spawn.program = request.program;
    spawn.arguments = request.arguments;
    if (request.captureOutput) spawn.output = pipeFds[1];
    spawn.errorFile = request.errorFile;
    if (!request.temporaryFolder.empty()) spawn.environment.push_back("TMPDIR=" + request.temporaryFolder.string());
    int error = 0;
    const int pid = SpawnChild(spawn, error);
    const int spawned = pid < 0 ? error : 0;
    if (request.captureOutput) ::close(pipeFds[1]);
    if (spawned != 0) {
        if (request.captureOutput) ::close(pipeFds[0]);
        result.startError = strerror(spawned);
        return result;
    }
    int readFd = request.captureOutput ? pipeFds[0] : -1;
    if (readFd >= 0) ::fcntl(readFd, F_SETFL, ::fcntl(readFd, F_GETFL) | O_NONBLOCK);

    // Wait for the helper, reading its output and polling the time limit and the cancel flag.
    const auto deadline = std::chrono::steady_clock::now() + request.timeLimit;
    int pause = 2;  // milliseconds
    int status = 0;
    bool tooLarge = false, timedOut = false, stopped = false, killed = false, lost = false;
    for (;;) {
        if (readFd >= 0) {
            pollfd p{readFd, POLLIN, 0};
            ::poll(&p, 1, pause);
            if (!Drain(readFd, result.output, request.outputLimit, tooLarge)) {
                ::close(readFd);
                readFd = -1;
            }
        }
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) {
            lost = true;
            break;
        }
        if (!killed) {
            if (tooLarge)
                killed = true;
            else if (request.cancelled && request.cancelled())
                killed = stopped = true;
            else if (std::chrono::steady_clock::now() >= deadline)
                killed = timedOut = true;
            if (killed) {
                kill(pid, SIGKILL);
                continue;
            }
        }
        if (readFd < 0) {
            timespec ts{0, static_cast<long>(pause) * 1000000L};
            nanosleep(&ts, nullptr);
        }
        if (pause < 50) pause *= 2;
    }
    if (readFd >= 0) {
        // The rest the helper wrote before it ended.
        if (!lost) Drain(readFd, result.output, request.outputLimit, tooLarge);
        ::close(readFd);
    }
    if (lost) {
        result.end = ChildRunResult::End::Lost;
    } else if (stopped) {
        result.end = ChildRunResult::End::Cancelled;
    } else if (timedOut) {
        result.end = ChildRunResult::End::TimedOut;
    } else if (tooLarge) {
        result.end = ChildRunResult::End::OutputTooLarge;
    } else if (WIFSIGNALED(status)) {
        result.end = ChildRunResult::End::Signalled;
        result.signal = WTERMSIG(status);
    } else {
        result.end = ChildRunResult::End::Exited;
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (result.end != ChildRunResult::End::Exited) result.output.clear();
    return result;
}

std::string ChildErrorSummary(const fs::path& errorFile) {
    std::string text;
    if (!ReadWholeFile(errorFile, text)) return {};
    if (const auto summary = text.rfind("SUMMARY:"); summary != std::string::npos)
        text.erase(0, summary);
    else {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
        if (const auto at = text.rfind('\n'); at != std::string::npos) text.erase(0, at + 1);
    }
    if (const auto end = text.find('\n'); end != std::string::npos) text.erase(end);
    if (text.size() > 300) text = text.substr(0, 300);
    return text;
}

std::string DescribeSignal(int signal) {
    const char* what = sigdescr_np(signal);
    return "signal " + std::to_string(signal) + (what ? std::string(", ") + what : std::string());
}

}  // namespace platform
