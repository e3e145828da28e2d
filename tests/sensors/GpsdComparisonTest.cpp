// The serial input against gpsd: one log of a moving ship (GGA, RMC, VTG, HDT, DBT, MWV)
// is fed to gpsd through its own test harness (gpsfake, read back with gpspipe -w) and,
// through a socat pseudo-terminal standing in for COM1, to our serial input. The own-ship
// snapshot must end where gpsd's last report ends: position, speed, course, heading, and
// the depth and relative wind that gpsd reports too.
//
// The log's heading comes from a satellite compass (GPHDT): gpsd 3.22 drops HDT from the
// gyro talker HE before decoding it, so a gyro heading would leave gpsd without one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "frame/core/SettingsRecord.h"
#include "platform/serial/SerialPortMap.h"
#include "sensors/NetworkInput.h"
#include "sensors/SerialInput.h"
#include "tests/platform/net/LoopbackAddress.h"
#include "tests/platform/serial/SocatPty.h"
#include "tests/sensors/SensorTestSupport.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const fs::path kLog = fs::path(SENSORS_LOG_DIR) / ".." / "data" / "gpsd-compare.nmea";
// UTC of the log's last RMC, as gpsd writes it: a report with this time shows that gpsd
// read the log to its end.
constexpr const char* kLastFixTime = "2024-05-14T08:32:24.000Z";
constexpr double kKnotsPerMs = 3600.0 / 1852.0;

// ---- Child processes --------------------------------------------------------------------

// One spawned program in its own process group (so that what it starts, gpsd under
// gpsfake, is ended with it). Ended by its id when it goes out of scope.
class Child {
public:
    // `outputFd` receives stdout and stderr; -1 sends them to /dev/null. `extraEnv` entries
    // ("NAME=value") come before this process's environment and so take precedence.
    bool Start(const std::vector<std::string>& args, int outputFd, const std::vector<std::string>& extraEnv = {}) {
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& e : extraEnv) envp.push_back(const_cast<char*>(e.c_str()));
        for (char** e = environ; *e; ++e) envp.push_back(*e);
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (outputFd >= 0) {
            posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
            posix_spawn_file_actions_adddup2(&actions, outputFd, 2);
        } else {
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        }
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
        const int rc = posix_spawnp(&pid_, argv[0], &actions, &attr, argv.data(), envp.data());
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) pid_ = -1;
        return pid_ > 0;
    }
    // Waits up to `timeout` for the program to end, without reaping it: until Stop() reaps
    // it, its id (and so its group's id) cannot be given to another process.
    bool Ended(std::chrono::milliseconds timeout) {
        if (pid_ <= 0) return true;
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            siginfo_t info{};
            if (waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_) return true;
            if (Clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // Ends the program and its group (gpsd under gpsfake): a polite request, a kill after
    // 5 s, then a kill of whatever of the group is left, and the program is reaped.
    void Stop() {
        if (pid_ <= 0) return;
        if (!Ended(std::chrono::milliseconds(0))) {
            kill(-pid_, SIGTERM);
            Ended(std::chrono::seconds(5));
        }
        kill(-pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    ~Child() { Stop(); }

private:
    pid_t pid_ = -1;
};

bool OnPath(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Why gpsd's tools cannot run here, or "" when they can.
std::string MissingGpsdTool() {
    for (const char* tool : {"gpsfake", "gpspipe"})
        if (!OnPath(tool)) return std::string(tool) + " is not installed (scripts/install-deps installs gpsd-clients)";
    // gpsfake looks for the daemon on PATH and in /usr/sbin.
    if (!OnPath("gpsd") && access("/usr/sbin/gpsd", X_OK) != 0)
        return "the gpsd daemon is not installed (scripts/install-deps installs gpsd)";
    return "";
}

// Reads `fd` until end of file or `deadline`; true at end of file.
bool ReadUntilEnd(int fd, std::string& text, Clock::time_point deadline) {
    while (Clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return true;
        text.append(buffer, std::size_t(n));
    }
    return false;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// ---- gpsd's reports ---------------------------------------------------------------------

std::optional<double> JsonNumber(const std::string& record, const std::string& key) {
    const std::string tag = "\"" + key + "\":";
    const std::size_t at = record.find(tag);
    if (at == std::string::npos) return std::nullopt;
    return std::strtod(record.c_str() + at + tag.size(), nullptr);
}

std::string JsonText(const std::string& record, const std::string& key) {
    const std::string tag = "\"" + key + "\":\"";
    const std::size_t at = record.find(tag);
    if (at == std::string::npos) return "";
    const std::size_t end = record.find('"', at + tag.size());
    return end == std::string::npos ? "" : record.substr(at + tag.size(), end - at - tag.size());
}

// The last values gpsd reported: TPV for the fix, depth and wind, ATT for the heading.
struct GpsdFix {
    bool connected = false;                        // gpspipe got gpsd's VERSION greeting
    std::string time;                              // of the last TPV with a position
    double lat = 0, lon = 0;                       // degrees
    double speedMs = 0;                            // metres per second
    double track = 0;                              // degrees true
    std::optional<double> heading;                 // degrees true (ATT)
    std::optional<double> depth;                   // metres
    std::optional<double> windAngle, windSpeedMs;  // relative wind
    bool Complete() const { return time == kLastFixTime && heading && depth && windAngle && windSpeedMs; }
};

GpsdFix ParseGpsdReports(const std::string& text) {
    GpsdFix fix;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("{\"class\":\"VERSION\"", 0) == 0) fix.connected = true;
        if (line.rfind("{\"class\":\"ATT\"", 0) == 0) {
            if (const auto h = JsonNumber(line, "heading")) fix.heading = h;
            continue;
        }
        if (line.rfind("{\"class\":\"TPV\"", 0) != 0) continue;
        const auto lat = JsonNumber(line, "lat"), lon = JsonNumber(line, "lon");
        const auto speed = JsonNumber(line, "speed"), track = JsonNumber(line, "track");
        if (!lat || !lon || !speed || !track) continue;
        fix.time = JsonText(line, "time");
        fix.lat = *lat;
        fix.lon = *lon;
        fix.speedMs = *speed;
        fix.track = *track;
        if (const auto d = JsonNumber(line, "depth")) fix.depth = d;
        if (const auto a = JsonNumber(line, "wangler")) fix.windAngle = a;
        if (const auto s = JsonNumber(line, "wspeedr")) fix.windSpeedMs = s;
    }
    return fix;
}

// gpsd, as gpsfake starts it, keeps its reports in a shared-memory segment keyed by its
// port and leaves it behind when it ends; remove ours once nothing is attached to it.
void RemoveGpsdSharedMemory(int port) {
    const int id = shmget(key_t(0x47700000 | port), 0, 0);
    shmid_ds info{};
    if (id >= 0 && shmctl(id, IPC_STAT, &info) == 0 && info.shm_nattch == 0) shmctl(id, IPC_RMID, nullptr);
}

// Feeds the log once to a gpsd started by gpsfake on a free loopback port, one sentence
// every `cycleSeconds`, and collects what gpspipe -w receives until gpsd ends. gpsd reads
// the log without waiting for a client (-n); gpspipe is retried until gpsd listens, and
// the pacing leaves it seconds to connect before the log's last cycle. gpsfake's control
// socket and output go to a private folder, removed afterwards.
GpsdFix RunGpsd(double cycleSeconds, std::string& trace) {
    char folderPattern[] = "/tmp/gpsdcompare-XXXXXX";
    const int port = FreeTcpPort();
    if (port <= 0 || !mkdtemp(folderPattern)) {
        trace = "no free loopback port or temporary folder";
        return {};
    }
    const fs::path folder = folderPattern;
    const fs::path fakeOutPath = folder / "gpsfake.out";
    const int fakeOut = open(fakeOutPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    char cycle[16];
    std::snprintf(cycle, sizeof cycle, "%.2f", cycleSeconds);
    const std::string portText = std::to_string(port);

    std::string reports;
    {
        Child fake;
        if (fakeOut < 0 ||
            !fake.Start({"gpsfake", "-1", "-n", "-q", "-c", cycle, "-W", "2", "-P", portText, kLog.string()}, fakeOut,
                        {"TMPDIR=" + folder.string()})) {
            trace = "gpsfake could not be started";
        } else {
            const auto deadline = Clock::now() + std::chrono::seconds(40);
            while (Clock::now() < deadline) {
                int fds[2];
                if (pipe2(fds, O_CLOEXEC) != 0) break;
                Child reader;
                const bool started = reader.Start({"gpspipe", "-w", "127.0.0.1:" + portText}, fds[1]);
                close(fds[1]);
                std::string text;
                if (started) ReadUntilEnd(fds[0], text, deadline);
                close(fds[0]);
                reader.Stop();
                if (text.find("{\"class\":\"VERSION\"") != std::string::npos) {
                    reports = text;
                    break;
                }
                trace = text;  // gpsd not listening yet: gpspipe says so and ends
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        fake.Stop();
    }
    if (fakeOut >= 0) close(fakeOut);
    const GpsdFix fix = ParseGpsdReports(reports);
    if (!fix.Complete()) {
        std::string fakeText = ReadFile(fakeOutPath);
        trace = "gpsfake: " + fakeText.substr(0, 4096) + "\ngpspipe: " + (reports.empty() ? trace : reports);
    }
    RemoveGpsdSharedMemory(port);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return fix;
}

// gpsd's report of the log, run once per test program; a second, slower run when the first
// missed the end (gpsfake's pacing depends on the machine's load).
const GpsdFix& GpsdReport(std::string& trace) {
    static std::string savedTrace;
    static const GpsdFix fix = [] {
        GpsdFix first = RunGpsd(0.1, savedTrace);
        return first.Complete() ? first : RunGpsd(0.3, savedTrace);
    }();
    trace = savedTrace;
    return fix;
}

// ---- The test ---------------------------------------------------------------------------

class GpsdComparisonTest : public SensorTest {
protected:
    SettingsRecordData savedSettings{};

    void SetUp() override {
        SensorTest::SetUp();
        std::memcpy(&savedSettings, &SettingsRecord, sizeof SettingsRecord);
        SettingsRecord.port_alarm = 255;
        std::memset(SettingsRecord.port_active, 0, sizeof SettingsRecord.port_active);
        InputRequests = InputPollRequests{};
        InputHooks = InputPollHooks{};
        MakeSerialPort = [](int) -> std::unique_ptr<platform::SerialPort> {
            return std::make_unique<platform::TermiosSerialPort>();
        };
    }
    void TearDown() override {
        CloseComPorts();
        platform::ResetSerialPortMap();
        std::memcpy(&SettingsRecord, &savedSettings, sizeof SettingsRecord);
        SensorTest::TearDown();
    }
};

// True when the snapshot holds every value of gpsd's last report (the log's last cycle).
bool EndsLikeGpsd(const OwnShipSnapshot& s, const GpsdFix& g) {
    return std::fabs(s.state.position1Lat - g.lat) < 1e-6 && std::fabs(s.state.position1Lon - g.lon) < 1e-6 &&
           std::fabs(s.state.sog1 - g.speedMs * kKnotsPerMs) < 0.01 && std::fabs(s.state.cog1 - g.track) < 0.01 &&
           std::fabs(s.state.heading1 - *g.heading) < 0.01 && std::fabs(s.state.depth - *g.depth) < 0.01 &&
           std::fabs(s.state.relativeWindAngle - *g.windAngle) < 0.01;
}

TEST_F(GpsdComparisonTest, PseudoTerminalLogEndsWhereGpsdEnds) {
    const std::string missing = MissingGpsdTool();
    ASSERT_TRUE(missing.empty()) << missing;
    ASSERT_TRUE(fs::exists(kLog)) << kLog;
    const std::string log = ReadFile(kLog);

    std::string trace;
    const GpsdFix& gpsd = GpsdReport(trace);
    ASSERT_TRUE(gpsd.connected) << "gpspipe never reached gpsd\n" << trace;
    ASSERT_TRUE(gpsd.Complete()) << "gpsd's reports stop before the log's last fix (" << kLastFixTime << ")\n" << trace;

    // Position, speed and course from either sentence pair: in each cycle of the log, RMC
    // and VTG agree, and gpsd merges the two.
    struct Case {
        const char* name;
        int positionCode;
        int courseCode;
    };
    const Case cases[] = {
        {"position GGA, course VTG", kFixGGA, kCodeCourseVTG},
        {"position RMC, course RMC", kFixRMC, kCodeCourseRMC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CloseComPorts();
        ResetSensorInput();
        SensorSlot.fill(SensorSlotEntry{});
        SocatPty pty;
        ASSERT_TRUE(pty.ok()) << pty.error();
        ASSERT_TRUE(platform::SetSerialDevicePath(1, pty.end1()));
        SettingsRecord.port_baud[0] = 1;  // 4800 baud
        Slot(kSlotPosition1, 1, c.positionCode);
        Slot(kSlotCourse1, 1, c.courseCode);
        Slot(kSlotHeading1, 1, kCodeHeadingHDT);
        Slot(kSlotDepth, 1, kCodeDepthDBT);
        Slot(kSlotWind, 1);
        ASSERT_TRUE(OpenComPort(0));

        platform::TermiosSerialPort far;
        ASSERT_TRUE(far.Open(pty.end2(), 4800)) << far.LastError();
        ASSERT_EQ(far.Write(log.data(), log.size(), 5000), long(log.size()));

        OwnShipSnapshot snapshot = ReadOwnShipSnapshot();
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (!EndsLikeGpsd(snapshot, gpsd) && Clock::now() < deadline) {
            PollInputChannels();
            snapshot = ReadOwnShipSnapshot();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const OwnShipStateRecord& s = snapshot.state;
        EXPECT_NEAR(s.position1Lat, gpsd.lat, 1e-6);
        EXPECT_NEAR(s.position1Lon, gpsd.lon, 1e-6);
        EXPECT_NEAR(s.sog1, gpsd.speedMs * kKnotsPerMs, 0.01);  // gpsd: m/s to 1 mm/s
        EXPECT_NEAR(s.cog1, gpsd.track, 0.01);
        EXPECT_NEAR(s.heading1, *gpsd.heading, 0.01);
        EXPECT_NEAR(s.depth, *gpsd.depth, 0.01);
        EXPECT_NEAR(s.relativeWindAngle, *gpsd.windAngle, 0.01);
        EXPECT_NEAR(s.relativeWindSpeed, *gpsd.windSpeedMs, 0.051);  // gpsd rounds to 0.1 m/s
        // Eight fixes: the first only primes the fix quality, each later one moves the ship.
        EXPECT_EQ(PrimaryPositionWrites, 7u);
        CloseComPorts();
    }
}

}  // namespace
