#pragma once
// The command line of nmeasim:
//
//   nmeasim (--udp ADDRESS:PORT | --device PATH [--baud 4800|9600|19200|38400])
//           [--speed KN] [--route "lat,lon;lat,lon;..." | --demo] [--count SECONDS] [--rate HZ]
//           [--ais N] [--navtex]
//
// Without --route or --demo the ship sails DefaultRoute(); --demo sails the demo harbour
// loop instead.
#include <string>
#include <vector>

#include "platform/geodesy/Geodesy.h"

namespace nmeasim {

struct Options {
    std::string udpTarget;               // --udp: "ADDRESS:PORT" as given, checked when the socket is made
    std::string device;                  // --device: serial device path
    int baud = 38400;                    // --baud: for --device
    double speedKn = 8.0;                // --speed: knots, 0..100
    double rateHz = 1.0;                 // --rate: reports per second, above 0 and up to 50
    double countSeconds = -1;            // --count: seconds of sailing before the end; negative: sail on
    std::vector<geodesy::LatLon> route;  // the loop to sail (never empty after a successful parse)
    int aisVessels = 0;                  // --ais: AIS vessels around the ship
    bool navtex = false;                 // --navtex: NAVTEX messages (NRX) now and then
};

constexpr int kMaxAisVessels = 1000;

enum class ParseResult { Run, Help, Error };

// Reads the arguments that follow the program name. Help for --help or -h; Error with a
// message in `error` for an unknown option, a missing or bad value, --route together
// with --demo, or not exactly one of --udp and --device.
ParseResult ParseOptions(const std::vector<std::string>& args, Options& options, std::string& error);

// The usage lines printed with an error or for --help.
const char* UsageText();

}  // namespace nmeasim
