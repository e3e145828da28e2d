/*
 * Turns the command line of the simulator into Options, or into an error text for the user.
 * ParseOptions first deals with the arguments that stand alone, then takes every other option
 * together with its value, and checks rules between options only after the loop, so the arguments
 * may come in any order.
 */
#include "tools/nmeasim/NmeaSimOptions.h"

#include <cmath>
#include <cstdlib>

#include "platform/serial/SerialPort.h"
#include "tools/nmeasim/NmeaSimulator.h"

namespace nmeasim {

namespace {

// The whole text has to be a finite number: "", "5x", "nan" and "1e999" are refused. The value is
// written even when the result is false.
bool ParseNumber(const std::string& text, double& value) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end != text.c_str() && *end == '\0' && std::isfinite(value);
}

}  // namespace

const char* UsageText() {
    return "usage: nmeasim (--udp ADDRESS:PORT | --device PATH [--baud 4800|9600|19200|38400])\n"
           "               [--speed KN] [--route \"lat,lon;lat,lon;...\" | --demo] [--count SECONDS] [--rate HZ]\n"
           "               [--ais N] [--navtex]\n"
           "Without --route the ship sails a loop off Annapolis on the bundled chart US4MD81M;\n"
           "--demo sails the loop of the demo harbour instead.\n"
           "--ais N adds N AIS vessels (0..1000) moving around the ship, sent as VDM sentences.\n"
           "--navtex sends a NAVTEX message (NRX sentences) every 30 seconds, naming positions near the ship.\n";
}

// Options start from their defaults on each call. After Error they may be partly filled and error
// holds the reason; Help returns at once, without looking at later arguments.
ParseResult ParseOptions(const std::vector<std::string>& args, Options& options, std::string& error) {
    options = Options{};
    bool routeGiven = false, demo = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        if (option == "--help" || option == "-h") return ParseResult::Help;
        if (option == "--demo") {
            demo = true;
            continue;
        }
        if (option == "--navtex") {
            options.navtex = true;
            continue;
        }
        if (option.rfind("--", 0) != 0) {
            error = "unexpected argument: " + option;
            return ParseResult::Error;
        }
        // Comes before the name is checked, so an unknown option in last place is reported as
        // lacking a value.
        if (i + 1 >= args.size()) {
            error = "missing value after " + option;
            return ParseResult::Error;
        }
        const std::string& value = args[++i];
        double number = 0;
        if (option == "--udp") {
            options.udpTarget = value;
        } else if (option == "--device") {
            options.device = value;
        } else if (option == "--route") {
            if (!ParseRoute(value, options.route, error)) return ParseResult::Error;
            routeGiven = true;
        } else if (option != "--speed" && option != "--rate" && option != "--count" && option != "--baud" &&
                   option != "--ais") {
            error = "unknown option: " + option;
            return ParseResult::Error;
        } else if (!ParseNumber(value, number)) {
            error = "not a number: " + value;
            return ParseResult::Error;
        } else if (option == "--speed" && number >= 0 && number <= 100) {
            options.speedKn = number;
        } else if (option == "--rate" && number > 0 && number <= 50) {
            options.rateHz = number;
        } else if (option == "--ais" && number == std::floor(number) && number >= 0 && number <= kMaxAisVessels) {
            // The range test in the condition runs before this conversion, and the floor test
            // refuses a value such as 2.5.
            options.aisVessels = int(number);
        } else if (option == "--count" && number >= 0) {
            options.countSeconds = number;
        } else if (option == "--baud" && number == std::floor(number) && std::fabs(number) < 1e7 &&
                   platform::IsSupportedBaudRate(int(number))) {
            // The condition bounds the number before it converts it, as a double outside the range
            // of int has no defined conversion.
            options.baud = int(number);
        } else {
            // Only known options with a proper number get here, such as --rate 0 or --speed 101.
            error = "bad value for " + option + ": " + value;
            return ParseResult::Error;
        }
    }
    if (routeGiven && demo) {
        error = "give either --route or --demo";
        return ParseResult::Error;
    }
    // Equal means both missing or both given; exactly one target is required. An empty value
    // counts as missing.
    if (options.udpTarget.empty() == options.device.empty()) {
        error = "give either --udp or --device";
        return ParseResult::Error;
    }
    // Filled in last, since --demo may stand anywhere on the command line.
    if (!routeGiven) options.route = demo ? DemoHarbourLoop() : DefaultRoute();
    return ParseResult::Run;
}

}  // namespace nmeasim
