/*
 * Turns radarsim's arguments into a filled Options or an error message. ParseOptions() pairs each
 * option with the argument after it, and each value passes its own check before it is stored;
 * ParseNumber() reads the numbers, also for ParseTarget(). Parsing stops at the first problem, so
 * the options are complete only when the result is Run. A repeated option overrides the earlier
 * one, except --target, which adds up.
 */
#include "tools/radarsim/RadarSimOptions.h"

#include <arpa/inet.h>

#include <cmath>
#include <cstdlib>

namespace radarsim {

namespace {

bool ParseNumber(const std::string& text, double& value) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // The whole text must be a finite number: "24x", "inf" and an empty text fail, though `value`
    // may have been overwritten.
    return !text.empty() && end != text.c_str() && *end == '\0' && std::isfinite(value);
}

bool IsWhole(double value, double low, double high) {
    return value == std::floor(value) && value >= low && value <= high;
}

}  // namespace

std::vector<Target> DefaultTargets() { return {{1.0, 45.0, 255}, {2.0, 90.0, 255}, {3.0, 200.0, 180}}; }

bool ParseTarget(const std::string& text, Target& target) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = text.find(':', start);
        // For the last piece `colon` is npos, and the huge length makes substr take the rest.
        // Empty pieces are kept, so "1:45:" has three and fails on the third.
        parts.push_back(text.substr(start, colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    if (parts.size() < 2 || parts.size() > 3) return false;
    double range = 0, bearing = 0, strength = 255;
    if (!ParseNumber(parts[0], range) || !ParseNumber(parts[1], bearing)) return false;
    if (parts.size() == 3 && !ParseNumber(parts[2], strength)) return false;
    // 360 is accepted as well as 0; RadarScene wraps both to the same angle step.
    if (range <= 0 || bearing < 0 || bearing > 360 || !IsWhole(strength, 1, 255)) return false;
    target = Target{range, bearing, int(strength)};
    return true;
}

// The defaults are written out by hand here and must follow Options and DefaultTargets().
const char* UsageText() {
    return "usage: radarsim [--host ADDR] [--port N] [--rpm R] [--samples 512|1024] [--range-index I]\n"
           "                [--target NM:DEG[:STRENGTH]]...\n"
           "Serves the radar simulator protocol (2060-byte sweep messages, 2048 sweeps per revolution)\n"
           "to one client at a time. Defaults: --host 127.0.0.1 (0.0.0.0 serves other machines),\n"
           "--port 4567 (0: any free port), --rpm 24, --samples 1024, --range-index 8 (4 NM).\n"
           "Without --target: ships at 1 NM 045, 2 NM 090 and 3 NM 200; a coast lies to the north.\n";
}

ParseResult ParseOptions(const std::vector<std::string>& args, Options& options, std::string& error) {
    options = Options{};
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        if (option == "--help" || option == "-h") return ParseResult::Help;
        if (option.rfind("--", 0) != 0) {
            error = "unexpected argument: " + option;
            return ParseResult::Error;
        }
        // Checked before the value, so a misspelt last option is reported as unknown, not as
        // lacking a value. A new option must be added here and in the chain below, whose final
        // else takes whatever is left as --range-index.
        if (option != "--host" && option != "--port" && option != "--rpm" && option != "--samples" &&
            option != "--range-index" && option != "--target") {
            error = "unknown option: " + option;
            return ParseResult::Error;
        }
        if (i + 1 >= args.size()) {
            error = "missing value after " + option;
            return ParseResult::Error;
        }
        // Taken whatever it looks like: "--port --help" is a bad port, not a call for help.
        const std::string& value = args[++i];
        double number = 0;
        bool good = true;
        if (option == "--host") {
            in_addr address{};
            // Only a check; the text itself is stored, and Listen() converts it again.
            good = inet_pton(AF_INET, value.c_str(), &address) == 1;
            if (good) options.host = value;
        } else if (option == "--target") {
            Target target;
            good = ParseTarget(value, target);
            if (good) options.targets.push_back(target);
        } else if (!ParseNumber(value, number)) {
            good = false;
        } else if (option == "--port") {
            good = IsWhole(number, 0, 65535);
            if (good) options.port = int(number);
        } else if (option == "--rpm") {
            // Fractions such as 12.5 are fine. The lower limit also keeps ServeClient() from
            // dividing by zero.
            good = number >= 1 && number <= 120;
            if (good) options.rpm = number;
        } else if (option == "--samples") {
            good = number == 512 || number == 1024;
            if (good) options.samples = int(number);
        } else {  // --range-index
            good = IsWhole(number, 0, 18);
            if (good) options.rangeIndex = int(number);
        }
        if (!good) {
            error = "bad value for " + option + ": " + value;
            return ParseResult::Error;
        }
    }
    // Filled in only now, so that targets from the command line replace the default ones instead
    // of joining them.
    if (options.targets.empty()) options.targets = DefaultTargets();
    return ParseResult::Run;
}

}  // namespace radarsim
