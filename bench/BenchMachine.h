#pragma once
// The lines every benchmark prints before its figures: its goal, and the machine it ran
// on (cores, load), since a figure means little without them.
#include <benchmark/benchmark.h>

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
