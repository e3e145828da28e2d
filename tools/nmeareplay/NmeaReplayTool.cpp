// nmeareplay [--position GGA|GNS|GLL|RMC] [--course RMC|VTG] [--heading HDT|THS|VHW] FILE
// Replays FILE as if it came from COM1 and prints, per accepted own-ship position,
// "hh:mm:ss.sss,lat,lon,sog,cog,heading" (degrees, knots; empty where unknown).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/win/Trace.h"
#include "sensors/NmeaReplay.h"
#include "sensors/OwnShipState.h"
#include "sensors/SensorConfig.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: nmeareplay [--position GGA|GNS|GLL|RMC] [--course RMC|VTG] "
                 "[--heading HDT|THS|VHW] FILE\n");
    return 2;
}

// A name counts only together with its option: RMC stands under both --position and --course, with
// a constant of its own for each, so both strings have to match. An unknown option or an unknown
// pair gives -1, which main turns into the usage text.
int CodeOf(const char* option, const char* name) {
    struct Entry {
        const char* option;
        const char* name;
        int code;
    };
    static const Entry entries[] = {
        {"--position", "GNS", kFixGNS},        {"--position", "GGA", kFixGGA},
        {"--position", "GLL", kFixGLL},        {"--position", "RMC", kFixRMC},
        {"--course", "VTG", kCodeCourseVTG},   {"--course", "RMC", kCodeCourseRMC},
        {"--heading", "HDT", kCodeHeadingHDT}, {"--heading", "THS", kCodeHeadingTHS},
        {"--heading", "VHW", kCodeHeadingVHW},
    };
    for (const Entry& e : entries)
        if (std::strcmp(e.option, option) == 0 && std::strcmp(e.name, name) == 0) return e.code;
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    ReplayOptions options;
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strncmp(arg, "--", 2) == 0) {
            // An option in last place has no value; this check has to come before argv[++i] is
            // read.
            if (i + 1 >= argc) return Usage();
            const int code = CodeOf(arg, argv[++i]);
            if (code < 0) return Usage();
            // CodeOf has already refused unknown options, so the final else can only mean
            // --heading.
            if (std::strcmp(arg, "--position") == 0)
                options.positionCode = code;
            else if (std::strcmp(arg, "--course") == 0)
                options.courseCode = code;
            else
                options.headingCode = code;
        } else if (file == nullptr) {
            file = arg;
        } else {
            return Usage();
        }
    }
    if (file == nullptr) return Usage();
    // Binary mode keeps the CR LF line ends of the log as they were recorded.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "nmeareplay: cannot open %s\n", file);
        return 1;
    }
    std::ostringstream text;
    // An empty file inserts nothing and only sets the fail bit of text; str() then yields an empty
    // log.
    text << in.rdbuf();
    platform::SetTraceToStderr(false);
    for (const ReplayFix& fix : ReplayNmeaLog(text.str(), options)) std::cout << FormatReplayFix(fix) << '\n';
    // A log without any accepted position also ends with 0; 1 means that the file did not open, 2
    // a wrong command line.
    return 0;
}
