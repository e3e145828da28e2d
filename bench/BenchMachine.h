#pragma once
// The lines every benchmark prints before its figures: its goal, and the machine it ran
// on (cores, load), since a figure means little without them.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

// The 1, 5 and 15 minute load averages as the kernel reports them; "unknown" elsewhere.
inline std::string BenchLoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    if (!(in >> one >> five >> fifteen)) return "unknown";
    return one + " " + five + " " + fifteen;
}

// Adds the goal and the machine to the context block the benchmark library prints.
inline void AddBenchMachineContext(const std::string& goal) {
    benchmark::AddCustomContext("goal", goal);
    benchmark::AddCustomContext("cores", std::to_string(std::thread::hardware_concurrency()));
    benchmark::AddCustomContext("load average", BenchLoadAverage());
}

// The CPU time (user + system, all threads) a running process has used so far, from
// /proc; NaN when it cannot be read. On a busy machine wall-clock time says little, the
// CPU time much more.
inline double BenchProcessCpuMs(pid_t pid) {
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (f == nullptr) return NAN;
    char text[1024] = {};
    const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    // The fields after the command name (in parentheses, which may hold spaces): state is
    // the 3rd field, utime and stime the 14th and 15th.
    const char* p = std::strrchr(text, ')');
    if (n == 0 || p == nullptr) return NAN;
    unsigned long utime = 0, stime = 0;
    if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2) return NAN;
    return static_cast<double>(utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}
