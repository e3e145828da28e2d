#pragma once
// The inline coverage counters of this program, as the compiler lays them out for
// libFuzzer (fuzz build only). Lets a driver hand the counters of a forked child back
// to the fuzzer.
#include <cstdint>

namespace fuzz {
std::uint8_t* CoverageCountersBegin();
std::uint8_t* CoverageCountersEnd();
}  // namespace fuzz
