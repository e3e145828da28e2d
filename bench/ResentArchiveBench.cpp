// The other station sends the same archive again: the real duvive3, offscreen, on a
// freshly seeded program folder with nmeasim sending the simulated ship, receives an
// archive of long tracks by FTP (curl puts it as the other station's client does),
// restores it, and then receives it once more. Every object of the second archive is
// present already, so its restore compares the received tracks with the stored ones a
// piece at a time between display ticks. The program traces its count of display ticks
// every 10 s; the bench takes the ticks of each 10 s that overlaps a restore.
// Goal: 90 display ticks or more in every 10 s while a resent archive is restored.
//
//   ResentArchiveBench [--tracks N] [--points N] [--ais N]
#include <poll.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchMachine.h"
#include "bench/WorkstationProcess.h"
#include "mariner/records/BackupArchive.h"
#include "platform/zip/ZipArchive.h"
#include "sensors/StationLink.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kGoalTicks = 90.0;
constexpr int kStartBoundSeconds = 60;
// A restore that has not ended within this is reported as such.
constexpr int kRestoreBoundSeconds = 1800;

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// The archive of `tracks` tracks of `points` points each, as the other station's backup
// packs them; false when it cannot be written.
bool WriteTrackArchive(const fs::path& archive, const fs::path& scratch, int tracks, int points) {
    std::string data;
    for (int t = 0; t < tracks; ++t) {
        BackupBlock b;
        b.header.type = kObjectTrack;
        b.header.id = 1001 + static_cast<std::uint32_t>(t);
        b.header.startLat = 23100000 + t * 6000;
        b.header.startLon = -45900000;
        b.header.time = 1700000000u + static_cast<std::uint32_t>(t);
        b.header.colour = 1;
        std::snprintf(b.header.name, sizeof b.header.name, "Track %d", t);
        for (int i = 0; i < points; ++i) {
            MarinerObjectPoint p{};
            p.number = static_cast<std::uint16_t>(i + 1);
            p.lat = b.header.startLat + i * 3;
            p.lon = b.header.startLon + i * 5;
            p.time = b.header.time + static_cast<std::uint32_t>(i) * 10;
            p.values[0] = static_cast<std::uint16_t>(60 + i % 20);
            b.points.push_back(p);
        }
        data += EncodeBackupBlock(b);
    }
    const fs::path dat = scratch / kBackupDataName;
    {
        std::ofstream out(dat, std::ios::binary | std::ios::trunc);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        if (!out) return false;
    }
    std::string why;
    const bool packed = zip::PackFile(archive, dat, kBackupDataName, &why);
    if (!packed) std::fprintf(stderr, "ResentArchiveBench: %s\n", why.c_str());
    return packed;
}

// The running workstation's trace, read as it comes: the display tick counts of its 10 s
// timer, stamped as they arrive, and its slow ticks.
struct Trace {
    struct TickCount {
        Clock::time_point at;
        unsigned long long ticks = 0;
    };
    std::vector<TickCount> counts;
    std::vector<std::string> slowTicks;
    bool shown = false;
    std::string pending;

    // Reads what the program wrote until `done` holds or `seconds` pass; false when the
    // bound passed or the program ended.
    bool ReadUntil(int fd, const std::function<bool()>& done, int seconds) {
        const Clock::time_point bound = Clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (Clock::now() > bound) return false;
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            char buffer[8192];
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) return false;
            pending.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
                Take(pending.substr(0, eol));
                pending.erase(0, eol + 1);
            }
        }
        return true;
    }
    void Take(const std::string& line) {
        if (line.find("First chart picture shown (") != std::string::npos) shown = true;
        if (line.find("Slow tick") != std::string::npos) slowTicks.push_back(line);
        const std::size_t at = line.find(" display ticks, last ");
        if (at == std::string::npos) return;
        std::size_t begin = line.rfind(' ', at - 1);
        begin = begin == std::string::npos ? 0 : begin + 1;
        counts.push_back({Clock::now(), std::strtoull(line.c_str() + begin, nullptr, 10)});
    }
};

struct Window {
    double startSeconds = 0, lengthSeconds = 0;  // after the upload's start
    unsigned long long ticks = 0;
};

// One restore as the navigator's workstation meets it.
struct RestoreFigures {
    bool ended = false;
    double uploadSeconds = NAN;   // curl's put
    double restoreSeconds = NAN;  // from the upload's end until the archive was restored
    double cpuSeconds = NAN;      // the program's CPU time over both
    std::vector<Window> windows;  // the 10 s windows of the program's count overlapping both
    std::size_t slowTicks = 0;
};

// Puts `archive` on the program's FTP server and waits until its restore has ended (the
// received archive leaves Data/TransferArchives) and the program has counted its ticks
// once more.
RestoreFigures SendAndRestore(benchsupport::Child& program, Trace& trace, const fs::path& home, const fs::path& archive,
                              int ftpPort) {
    RestoreFigures f;
    const fs::path waiting = home / "Data" / "TransferArchives";
    const std::size_t countsBefore = trace.counts.size();
    const std::size_t slowBefore = trace.slowTicks.size();
    const double cpuBefore = BenchProcessCpuMs(program.pid);
    const Clock::time_point start = Clock::now();
    std::optional<benchsupport::Child> curl = benchsupport::Spawn(
        {"curl", "-sS", "--noproxy", "*", "-T", archive.string(), "--user",
         std::string(kStationFtpUser) + ":" + kStationFtpPassword, "ftp://127.0.0.1:" + std::to_string(ftpPort) + "/"},
        {}, false);
    if (!curl) return f;
    int status = 0;
    const bool put = trace.ReadUntil(
        program.output, [&] { return waitpid(curl->pid, &status, WNOHANG) == curl->pid; }, kRestoreBoundSeconds);
    if (!put || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "ResentArchiveBench: the upload failed (curl status %d)\n", status);
        return f;
    }
    const Clock::time_point uploaded = Clock::now();
    const auto restored = [&] {
        std::error_code ec;
        return fs::is_directory(waiting, ec) && fs::is_empty(waiting, ec);
    };
    f.ended = trace.ReadUntil(program.output, restored, kRestoreBoundSeconds);
    const Clock::time_point end = Clock::now();
    f.cpuSeconds = (BenchProcessCpuMs(program.pid) - cpuBefore) / 1000.0;
    f.uploadSeconds = Seconds(start, uploaded);
    f.restoreSeconds = Seconds(uploaded, end);
    // The count after the end closes the last window.
    trace.ReadUntil(
        program.output, [&] { return !trace.counts.empty() && trace.counts.back().at > end; }, 30);
    for (std::size_t i = std::max<std::size_t>(countsBefore, 1); i < trace.counts.size(); ++i) {
        const Trace::TickCount& from = trace.counts[i - 1];
        const Trace::TickCount& to = trace.counts[i];
        if (to.at <= start || from.at >= end) continue;
        f.windows.push_back({Seconds(start, from.at), Seconds(from.at, to.at), to.ticks - from.ticks});
    }
    f.slowTicks = trace.slowTicks.size() - slowBefore;
    return f;
}

void Report(const char* name, const RestoreFigures& f) {
    if (!f.ended) {
        std::printf("%s: the restore did not end within %d s\n", name, kRestoreBoundSeconds);
        return;
    }
    double least = INFINITY;
    std::string windows;
    for (const Window& w : f.windows) {
        const double per10 = static_cast<double>(w.ticks) * 10.0 / w.lengthSeconds;
        least = std::min(least, per10);
        char text[96];
        std::snprintf(text, sizeof text, " %llu in %.1f s from %+.1f s;", w.ticks, w.lengthSeconds, w.startSeconds);
        windows += text;
    }
    std::printf(
        "%s: upload %.1f s, restore %.1f s after it, total %.1f s, %.1f s of the program's CPU; display ticks in "
        "every 10 s: at least %.1f (goal %.0f), %zu window(s):%s %zu slow tick line(s) meanwhile\n",
        name, f.uploadSeconds, f.restoreSeconds, f.uploadSeconds + f.restoreSeconds, f.cpuSeconds, least, kGoalTicks,
        f.windows.size(), windows.c_str(), f.slowTicks);
}

}  // namespace

int main(int argc, char** argv) {
    int tracks = 80, points = 5000, aisTargets = 20;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (option == "--tracks" && value > 0) {
            tracks = value;
        } else if (option == "--points" && value > 0 && value <= 65535) {
            points = value;
        } else if (option == "--ais" && value >= 0) {
            aisTargets = value;
        } else {
            std::fprintf(stderr, "usage: ResentArchiveBench [--tracks N] [--points N] [--ais N]\n");
            return 2;
        }
    }
    const fs::path source = ZAVIVU_SOURCE_DIR, build = ZAVIVU_BUILD_DIR;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("goal: %.0f display ticks or more in every 10 s while an archive sent again is restored\n", kGoalTicks);
    std::printf("machine: %u cores, load average %s\n", std::thread::hardware_concurrency(),
                BenchLoadAverage().c_str());
    const benchsupport::TempHome home("resentarchive");
    const benchsupport::TempHome scratch("resentarchive-data");
    if (home.path.empty() || scratch.path.empty()) return 1;
    const fs::path archive = scratch.path / "TransferData.zip";
    if (!WriteTrackArchive(archive, scratch.path, tracks, points)) return 1;
    std::error_code ec;
    std::printf("archive: %d tracks of %d points, %.1f MB packed\n", tracks, points,
                static_cast<double>(fs::file_size(archive, ec)) / 1e6);

    const int feedPort = benchsupport::FreeLoopbackPort(SOCK_DGRAM);
    const std::vector<std::string> env = {"ZAVIVU_HOME=" + home.path.string(), "QT_QPA_PLATFORM=offscreen"};
    if (!benchsupport::RunToEnd(
            {(source / "scripts" / "seed-program-folder").string(), build.string(), std::to_string(feedPort)}, env)) {
        std::fprintf(stderr, "ResentArchiveBench: seeding the program folder failed\n");
        return 1;
    }
    // The station link's ports: free ones, the same on both "stations" (loopback).
    const int ftpPort = benchsupport::FreeLoopbackPort(SOCK_STREAM);
    const int queryPort = benchsupport::FreeLoopbackPort(SOCK_STREAM);
    std::ofstream(home.path / "StationLink.ini")
        << "[StationLink]\nftp_port=" << ftpPort << "\nquery_port=" << queryPort << "\n";

    std::optional<benchsupport::Child> sim =
        benchsupport::Spawn({(build / "tools" / "nmeasim" / "nmeasim").string(), "--udp",
                             "127.0.0.1:" + std::to_string(feedPort), "--ais", std::to_string(aisTargets)},
                            env, false);
    std::optional<benchsupport::Child> program =
        benchsupport::Spawn({(build / "frame" / "app" / "duvive3").string()}, env, true);
    int rc = 1;
    if (sim && program) {
        Trace trace;
        // Shown, and counting its ticks.
        if (!trace.ReadUntil(
                program->output, [&] { return trace.shown && trace.counts.size() >= 2; }, kStartBoundSeconds)) {
            std::printf("the workstation showed no picture within %d s\n", kStartBoundSeconds);
        } else {
            const RestoreFigures first = SendAndRestore(*program, trace, home.path, archive, ftpPort);
            Report("first arrival (every track new)", first);
            const RestoreFigures again = SendAndRestore(*program, trace, home.path, archive, ftpPort);
            Report("sent again (every track present)", again);
            for (const std::string& line : trace.slowTicks) std::printf("  %s\n", line.c_str());
            rc = first.ended && again.ended ? 0 : 1;
        }
    }
    if (program) benchsupport::Stop(*program);
    if (sim) benchsupport::Stop(*sim);
    return rc;
}
