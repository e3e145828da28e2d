// weatherdoc roundtrip IN OUT
//   Reads any of the five weather documents (the kind found from its root), takes it into
//   its record with the program's reader and writes it to OUT with the program's writer
//   and file layout. Prints the root's class code. Exit 0 on success, 1 when the document
//   is bad or cannot be written (with the reason on standard error), 2 on wrong usage.
#include <cstdio>
#include <cstring>

#include "platform/win/Trace.h"
#include "tools/weatherdoc/WeatherDocRoundTrip.h"

int main(int argc, char** argv) {
    if (argc != 4 || std::strcmp(argv[1], "roundtrip") != 0) {
        std::fprintf(stderr, "usage: weatherdoc roundtrip IN OUT\n");
        return 2;
    }
    platform::SetTraceToStderr(false);
    const WeatherDocRoundTripResult result = RoundTripWeatherDocument(argv[2], argv[3]);
    if (result.classCode != 0) std::printf("%d\n", result.classCode);
    if (!result.ok) {
        std::fprintf(stderr, "weatherdoc: %s\n", result.message.c_str());
        return 1;
    }
    return 0;
}
