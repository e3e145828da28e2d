// The first start of the workstation as the navigator meets it: the real duvive3, offscreen,
// on a freshly seeded program folder (scripts/seed-program-folder, as run.sh seeds it) with
// nmeasim sending the simulated ship over UDP. Each run reads the program's own trace:
// "First chart picture (N ms after start)" (the first picture computed), "First chart
// picture at the own ship" and "First chart picture shown (N ms after start), centre ...,
// own ship ...". Goals on a quiet machine: the picture at the own ship computed within
// 800 ms and shown within 1500 ms of the start, at the own ship's position.
//
//   FirstPictureBench [--runs N] [--soak SECONDS] [--ais N]
//
// --soak keeps one more start running for SECONDS (120 for the 2-minute run) with nmeasim's
// --ais N targets (200 for the display tick goal) and reports the "Slow tick" lines (their
// longest step) and any "Boundary Drawing FAILED" line.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchMachine.h"

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kComputedGoalMs = 800.0;
constexpr double kShownGoalMs = 1500.0;
// A start that shows nothing within this is reported as failed.
constexpr int kStartBoundMs = 30000;
// The soak's steady state: the start's own work (the first picture taken over, the targets'
// first reports drawn) is over this long after the first picture was shown.
constexpr double kSteadyAfterSeconds = 10.0;

struct Child {
    pid_t pid = -1;
    int output = -1;  // read end of the child's stderr, or -1
};

// Starts `argv` with `env` added to this process's environment; with `capture` its stderr
// comes through a pipe. The arguments never pass through a shell.
std::optional<Child> Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, bool capture) {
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
    const int rc = posix_spawn(&child.pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (capture) close(pipeFds[1]);
    if (rc != 0) {
        if (capture) close(pipeFds[0]);
        std::fprintf(stderr, "FirstPictureBench: cannot start %s: %s\n", args[0], std::strerror(rc));
        return std::nullopt;
    }
    child.output = capture ? pipeFds[0] : -1;
    return child;
}

void Stop(Child& child) {
    if (child.pid > 0) {
        kill(child.pid, SIGTERM);
        int status = 0;
        const auto bound = Clock::now() + std::chrono::seconds(10);
        while (waitpid(child.pid, &status, WNOHANG) == 0) {
            if (Clock::now() > bound) {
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

bool RunToEnd(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    std::optional<Child> child = Spawn(argv, env, false);
    if (!child) return false;
    int status = 0;
    waitpid(child->pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A UDP port free at the moment of asking.
int FreeUdpPort() {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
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

// The number before " ms after start" in a trace line; NaN when there is none.
double MsAfterStart(const std::string& line) {
    const std::size_t end = line.find(" ms after start");
    if (end == std::string::npos) return NAN;
    std::size_t begin = line.rfind('(', end);
    return begin == std::string::npos ? NAN : std::atof(line.c_str() + begin + 1);
}

struct StartResult {
    double computedMs = NAN;  // the first picture of the main view
    double ownShipMs = NAN;   // the first picture since the views were put on the own ship
    double shownMs = NAN;     // the first picture on the screen
    double wallMs = NAN;      // spawn to the shown line, as this program saw it
    double cpuMs = NAN;       // the program's CPU time (user + system, all threads) at the shown line
    std::string shownLine;
    std::vector<std::string> slowTicks;
    int boundaryFailures = 0;
};

// One start on the program folder `home` (seeded first: a new folder gets its charts and
// settings, one seeded before is left as it is) with the feed on `port`; with
// `soakSeconds` the program runs on that long after the first picture was shown.
std::optional<StartResult> OneStart(const fs::path& source, const fs::path& build, const fs::path& home, int port,
                                    int soakSeconds, int aisTargets) {
    const std::vector<std::string> env = {"ZAVIVU_HOME=" + home.string(), "QT_QPA_PLATFORM=offscreen"};
    std::optional<StartResult> result;
    if (!RunToEnd({(source / "scripts" / "seed-program-folder").string(), build.string(), std::to_string(port)}, env)) {
        std::fprintf(stderr, "FirstPictureBench: seeding the program folder failed\n");
    } else {
        std::optional<Child> sim = Spawn({(build / "tools" / "nmeasim" / "nmeasim").string(), "--udp",
                                          "127.0.0.1:" + std::to_string(port), "--ais", std::to_string(aisTargets)},
                                         env, false);
        const Clock::time_point spawned = Clock::now();
        std::optional<Child> program = Spawn({(build / "frame" / "app" / "duvive3").string()}, env, true);
        if (sim && program) {
            result = StartResult{};
            std::string pending;
            bool shown = false;
            Clock::time_point soakEnd{};
            Clock::time_point shownAt{};
            for (;;) {
                const Clock::time_point now = Clock::now();
                if (!shown && now - spawned > std::chrono::milliseconds(kStartBoundMs)) break;
                if (shown && now >= soakEnd) break;
                pollfd p{program->output, POLLIN, 0};
                if (poll(&p, 1, 100) <= 0) continue;
                char buffer[4096];
                const ssize_t n = read(program->output, buffer, sizeof buffer);
                if (n <= 0) break;
                pending.append(buffer, static_cast<std::size_t>(n));
                for (std::size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
                    const std::string line = pending.substr(0, eol);
                    pending.erase(0, eol + 1);
                    if (line.find("<TForm1::OnMainChartEvent> First chart picture (") != std::string::npos)
                        result->computedMs = MsAfterStart(line);
                    if (line.find("First chart picture at the own ship") != std::string::npos)
                        result->ownShipMs = MsAfterStart(line);
                    if (line.find("Slow tick") != std::string::npos) {
                        // Stamped with the seconds since the first picture was shown (negative:
                        // before it), so that the start can be told from the steady state.
                        const double after =
                            shown ? std::chrono::duration<double>(Clock::now() - shownAt).count() : -1.0;
                        char stamp[48];
                        std::snprintf(stamp, sizeof stamp, " [%+.1f s]", after);
                        result->slowTicks.push_back(line + stamp);
                    }
                    if (line.find("Boundary Drawing FAILED") != std::string::npos) ++result->boundaryFailures;
                    if (!shown && line.find("First chart picture shown (") != std::string::npos) {
                        shown = true;
                        result->shownMs = MsAfterStart(line);
                        result->cpuMs = BenchProcessCpuMs(program->pid);
                        result->wallMs = std::chrono::duration<double, std::milli>(Clock::now() - spawned).count();
                        result->shownLine = line;
                        shownAt = Clock::now();
                        soakEnd = shownAt + std::chrono::seconds(soakSeconds);
                    }
                }
            }
        }
        // Ended as the system ends it: the program saves its records (the own ship's
        // position among them) on the way.
        if (program) Stop(*program);
        if (sim) Stop(*sim);
    }
    return result;
}

// A new program folder, removed with the object.
struct TempHome {
    TempHome() {
        char pattern[] = "/tmp/firstpicture-XXXXXX";
        if (mkdtemp(pattern) != nullptr) path = pattern;
    }
    ~TempHome() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;
    fs::path path;
};

double Median(std::vector<double> values) {
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return std::isnan(v); }), values.end());
    if (values.empty()) return NAN;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// The longest of the "Slow tick N ms" lines stamped at least `fromSeconds` after the first
// picture was shown.
double LongestTick(const std::vector<std::string>& lines, double fromSeconds) {
    double longest = 0.0;
    for (const std::string& line : lines) {
        const std::size_t at = line.find("Slow tick ");
        const std::size_t stamp = line.rfind(" [");
        if (at == std::string::npos || stamp == std::string::npos) continue;
        if (std::atof(line.c_str() + stamp + 2) < fromSeconds) continue;
        longest = std::max(longest, std::atof(line.c_str() + at + 10));
    }
    return longest;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5, soakSeconds = 0, aisTargets = 20;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (option == "--runs" && value > 0) {
            runs = value;
        } else if (option == "--soak" && value >= 0) {
            soakSeconds = value;
        } else if (option == "--ais" && value >= 0) {
            aisTargets = value;
        } else {
            std::fprintf(stderr, "usage: FirstPictureBench [--runs N] [--soak SECONDS] [--ais N]\n");
            return 2;
        }
    }
    const fs::path source = ZAVIVU_SOURCE_DIR, build = ZAVIVU_BUILD_DIR;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each run's line as it comes, also into a file
    std::printf(
        "goal: the first picture at the own ship computed within %.0f ms and shown within %.0f ms of the "
        "start (median of %d runs, quiet machine)\n",
        kComputedGoalMs, kShownGoalMs, runs);
    std::printf("machine: %u cores, load average %s\n", std::thread::hardware_concurrency(),
                BenchLoadAverage().c_str());
    // Per run a first start on a new folder (the own ship comes with the feed's fixes) and
    // a restart on the folder it left (the own ship's position stored).
    struct Series {
        const char* name;
        std::vector<double> computed, ownShip, shown, wall, cpu;
    } series[2] = {{"first start", {}, {}, {}, {}, {}}, {"restart", {}, {}, {}, {}, {}}};
    for (int run = 1; run <= runs; ++run) {
        const TempHome home;
        const int port = FreeUdpPort();
        for (Series& kind : series) {
            const std::optional<StartResult> r = OneStart(source, build, home.path, port, 0, aisTargets);
            if (!r || std::isnan(r->shownMs)) {
                std::printf("run %d, %s: no picture shown within %d ms\n", run, kind.name, kStartBoundMs);
                continue;
            }
            std::printf(
                "run %d, %s: first picture computed %.0f ms, at the own ship %.0f ms, shown %.0f ms (%.0f "
                "ms from spawn, %.0f ms of CPU)\n  %s\n",
                run, kind.name, r->computedMs, r->ownShipMs, r->shownMs, r->wallMs, r->cpuMs, r->shownLine.c_str());
            kind.computed.push_back(r->computedMs);
            kind.ownShip.push_back(r->ownShipMs);
            kind.shown.push_back(r->shownMs);
            kind.wall.push_back(r->wallMs);
            kind.cpu.push_back(r->cpuMs);
        }
    }
    for (const Series& kind : series)
        std::printf(
            "median of the %s: first picture computed %.0f ms, at the own ship %.0f ms (goal %.0f), shown "
            "%.0f ms (goal %.0f), from spawn %.0f ms, CPU to the shown picture %.0f ms\n",
            kind.name, Median(kind.computed), Median(kind.ownShip), kComputedGoalMs, Median(kind.shown), kShownGoalMs,
            Median(kind.wall), Median(kind.cpu));
    if (soakSeconds > 0) {
        const TempHome home;
        const std::optional<StartResult> r = OneStart(source, build, home.path, FreeUdpPort(), soakSeconds, aisTargets);
        if (!r) {
            std::printf("soak: the program did not start\n");
            return 1;
        }
        std::printf(
            "soak of %d s with %d AIS targets: %zu slow tick line(s), longest %.1f ms, in the steady state "
            "(from %.0f s after the first picture) %.1f ms (goal under 10 ms), %d \"Boundary Drawing FAILED\" "
            "line(s)\n",
            soakSeconds, aisTargets, r->slowTicks.size(), LongestTick(r->slowTicks, -1e9), kSteadyAfterSeconds,
            LongestTick(r->slowTicks, kSteadyAfterSeconds), r->boundaryFailures);
        for (const std::string& line : r->slowTicks) std::printf("  %s\n", line.c_str());
    }
    return 0;
}
