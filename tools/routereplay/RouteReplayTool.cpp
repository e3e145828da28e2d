// routereplay LOG
// Replays LOG as the workstation would take it from one port, with a received route
// confirmed at once and monitored, and prints "hh:mm:ss active N" for each change of the
// active waypoint and "hh:mm:ss raise CODE KEY" / "hh:mm:ss clear CODE KEY" for each
// change of a route alarm.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/win/Trace.h"
#include "routes/RouteReplay.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: routereplay LOG\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "routereplay: cannot open %s\n", argv[1]);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    platform::SetTraceToStderr(false);
    std::cout << ReplayRouteLog(text.str());
    return 0;
}
