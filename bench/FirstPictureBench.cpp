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
#include "bench/WorkstationProcess.h"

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

using benchsupport::Child;
using benchsupport::RunToEnd;
using benchsupport::Spawn;
using benchsupport::Stop;

int FreeUdpPort() { return benchsupport::FreeLoopbackPort(SOCK_DGRAM); }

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

struct TempHome : benchsupport::TempHome {
    TempHome() : benchsupport::TempHome("firstpicture") {}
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
