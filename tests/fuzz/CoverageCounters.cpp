#include "tests/fuzz/CoverageCounters.h"

// This file is built without coverage: in an instrumented file, naming the section
// bounds keeps the compiler from registering that file's counters with libFuzzer.
extern "C" __attribute__((visibility("hidden"))) std::uint8_t __start___sancov_cntrs[];
extern "C" __attribute__((visibility("hidden"))) std::uint8_t __stop___sancov_cntrs[];

namespace fuzz {
std::uint8_t* CoverageCountersBegin() { return __start___sancov_cntrs; }
std::uint8_t* CoverageCountersEnd() { return __stop___sancov_cntrs; }
}  // namespace fuzz
