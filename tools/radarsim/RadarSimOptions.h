#pragma once
// The command line of radarsim:
//
//   radarsim [--host ADDR] [--port N] [--rpm R] [--samples 512|1024] [--range-index I]
//            [--target NM:DEG[:STRENGTH]]...
//
// Defaults: 127.0.0.1 (--host 0.0.0.0 serves other machines), port 4567 (0: any free
// port, printed at start), 24 rpm, 1024 samples, range index 8 (4 NM), and without
// --target the targets of DefaultTargets().
#include <string>
#include <vector>

namespace radarsim {

struct Target {
    double rangeNm = 0;     // from the antenna (nautical miles)
    double bearingDeg = 0;  // true bearing (degrees); the simulated ship heads north
    int strength = 255;     // echo strength 1..255
};

struct Options {
    std::string host = "127.0.0.1";
    int port = 4567;
    double rpm = 24;
    int samples = 1024;
    int rangeIndex = 8;
    std::vector<Target> targets;  // never empty after a successful parse
};

// A few ships around the antenna: 1 NM at 045, 2 NM at 090, 3 NM at 200 (weaker).
std::vector<Target> DefaultTargets();

enum class ParseResult { Run, Help, Error };

// Reads the arguments that follow the program name. Error with a message in `error` for
// an unknown option, a missing or bad value: host not a dotted IPv4 address, port outside
// 0..65535, rpm outside 1..120, samples other than 512 and 1024, range index outside
// 0..18, a target without range and bearing, a range not above 0, a bearing outside
// 0..360 or a strength outside 1..255.
ParseResult ParseOptions(const std::vector<std::string>& args, Options& options, std::string& error);

// "NM:DEG[:STRENGTH]"; false for anything else.
bool ParseTarget(const std::string& text, Target& target);

const char* UsageText();

}  // namespace radarsim
